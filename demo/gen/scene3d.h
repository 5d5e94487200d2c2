// The demo's 3D scene, made by code: the models and the fountain, the robot's key file and
// the scene the viewer plays ("3D\Demo.ini").
#pragma once

#include "lib/ini_writer.h"
#include "lib/m3d_writer.h"

namespace demo {

// Frames of the robot's swing and of the scene; the flag waves over half of them.
inline constexpr int kSceneFrames = 60;
inline constexpr int kFlagFrames = 30;
inline constexpr int kFountainParticles = 200;

kt::M3DModelDesc GroundModel();  // a checker plane of 20 x 20 on z = 0
kt::M3DModelDesc CrateModel();   // a cube of side 1 over three texture slots
kt::M3DModelDesc RobotModel();   // body, head, leftarm, rightarm; the arms swing
kt::M3DModelDesc FlagModel();    // a deformable cloth
kt::M3DModelDesc GlowModel();    // an upright square, black-keyed
kt::M3DModelDesc BlobModel();    // a shadow square on the ground, white-keyed
kt::M3DParticleDesc FountainParticles();

kt::IniDoc RobotKeys();   // every key section and all nine keywords
kt::IniDoc WorldKeys();   // the ambient level of the ground and the crate
kt::IniDoc DemoScene();   // objects, cameras, the lamp, the fountain, frames and time

}  // namespace demo

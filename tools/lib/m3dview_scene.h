// The viewer's scene: objects, a camera set, a light set and particle objects read from a
// scene INI, played frame by frame through the engine's key evaluation and scene render.
//
// [Scene]    Frames, FrameTime (ms), Objects, Cameras, Lights, Particles
// [ObjectN]  Model, Keys ("" none), X, Y, Heading, Alpha (1: the alpha pass)
// [CameraN]  Name, From, FromEnd, To, ToEnd ("x y z"), Fov, Near, Far; From and To move
//            from their start to their end over the scene's frames
// [LightN]   Name, Colour ("r g b"), Position ("x y z"), Range, Shadow
// [ParticleN] File, X, Y, Z
// Keys are read in that order, each section's keys as listed. Object 0 is the robot: it
// takes the camera set with its key file's switch keys, the arrows drive it and its shadow
// falls on the ground. Every object is lit by the light set; object 0's key file holds the
// light keys.
#pragma once

#include <string>
#include <vector>

#include "3d/m3dcamera.h"
#include "3d/m3dobject.h"
#include "3d/m3dparticle.h"
#include "3d/m3dpick.h"
#include "3d/m3drender.h"

namespace kt {

class M3DScene {
public:
    M3DScene() = default;
    ~M3DScene() { Release(); }
    M3DScene(const M3DScene&) = delete;
    M3DScene& operator=(const M3DScene&) = delete;

    // 0 after a box naming the file and the field; nothing is kept then.
    bool Load(const char* file);
    void Release();

    int FrameTime() const { return m_frameTime; }
    // Draws scene frame `frame` (taken modulo the scene's frames) and presents it.
    void Draw(int frame);
    // Picks along the ray through the pixel; the hit object's sub-model boxes are drawn
    // from then on and the sub-model's name is written to the debugger output.
    void Click(int x, int y);
    // Arrows: forward, back, turn.
    void Key(int vk);

    CM3DObject* Robot() { return m_objects.empty() ? nullptr : m_objects[0].object; }
    int PickedObject() const { return m_picked; }

private:
    struct Object {
        CM3DObject* object = nullptr;
        CM3DModel* model = nullptr;
        CM3DAnimation* animation = nullptr;
    };

    // The box names the field of the scene file, or of `file` (a key file the scene names).
    bool Fail(const std::string& field, const std::string& file = "");
    void SetFrames(int frame);
    void SetCamera();

    std::string m_file;
    int m_frames = 1, m_frameTime = 50, m_frame = 0;
    std::vector<Object> m_objects;
    std::vector<CM3DParticle*> m_particles;
    CM3DCamera m_cameras;
    CM3DLight m_lights;
    CM3DShadow* m_shadow = nullptr;
    CM3DPickObject* m_pick = nullptr;
    int m_picked = -1;
    bool m_faces = false;
};

}  // namespace kt

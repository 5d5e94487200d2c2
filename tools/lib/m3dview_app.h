// The 3D viewer: a client of the engine's 3D layer that opens the window, enters the 3D
// graph mode and draws, from the data folder it runs in (the textures of "3D\Texture.pak"),
// either a lit, textured quad or the scene of a scene INI (lib/m3dview_scene.h), until its
// window closes or its frame count is done. In a scene a click picks, the arrows drive the
// robot and F2 shows the picked faces.
#pragma once

#include <functional>
#include <string>

#include "lib/picture.h"

namespace kt {

struct M3DViewOptions {
    int frames = 0;    // frames to draw before ending; 0: until the window closes
    std::string shot;  // host path of a 24-bit BMP of the front buffer after the last frame
    std::string scene;  // game path of a scene INI; empty: the quad
    // Called after each frame is shown, with its number (tests look at the screen and
    // queue input there).
    std::function<void(int frame)> onFrame;
};

// Runs in the current directory; 0 when it ran to its end, 1 when 3D mode, the texture or
// the scene could not start (the failure has been shown in its box).
int RunM3DView(const M3DViewOptions& opt);

// The picture the window shows now (the front buffer), empty without graph mode.
Picture FrontBufferPicture();

// The viewer's fixed scene, for tests: where the quad's centre lands and its spin per frame.
inline constexpr float kM3DViewSpinPerFrame = 0.03f;
inline constexpr unsigned kM3DViewClearColor = 0x00203050;

}  // namespace kt

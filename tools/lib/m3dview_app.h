// The 3D viewer: a client of the engine's 3D layer that opens the window, enters the 3D
// graph mode and draws a lit, textured quad every frame from the data folder it runs in
// (the textures of "3D\Texture.pak"), until its window closes or its frame count is done.
#pragma once

#include <string>

#include "lib/picture.h"

namespace kt {

struct M3DViewOptions {
    int frames = 0;    // frames to draw before ending; 0: until the window closes
    std::string shot;  // host path of a 24-bit BMP of the front buffer after the last frame
};

// Runs in the current directory; 0 when it ran to its end, 1 when 3D mode or the texture
// could not start (the failure has been shown in its box).
int RunM3DView(const M3DViewOptions& opt);

// The picture the window shows now (the front buffer), empty without graph mode.
Picture FrontBufferPicture();

// The viewer's fixed scene, for tests: where the quad's centre lands and its spin per frame.
inline constexpr float kM3DViewSpinPerFrame = 0.03f;
inline constexpr unsigned kM3DViewClearColor = 0x00203050;

}  // namespace kt

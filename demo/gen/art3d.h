// Textures of the 3D viewer, drawn by code, and the image packer that holds them.
#pragma once

#include "lib/pcx_writer.h"

namespace demo {

// Names of the pictures in "3D\Texture.pak".
inline constexpr const char* kCheckerTexture = "Checker";      // 64 x 64, opaque
inline constexpr const char* kBlobTexture = "Blob";            // 64 x 64, white is the key
inline constexpr const char* kGlowTexture = "Glow";            // 32 x 32, black is the key
inline constexpr const char* kParticleTexture = "Particles";   // 128 x 128, 4 x 2 cells on black

// Colours of the two checker squares.
inline const kt::Rgb kCheckerLight{224, 176, 64};
inline const kt::Rgb kCheckerDark{48, 96, 160};

kt::Picture CheckerTexture();
kt::Picture BlobTexture();
kt::Picture GlowTexture();
kt::Picture ParticleSheet();

kt::PcxPackerDesc TexturePacker();

}  // namespace demo

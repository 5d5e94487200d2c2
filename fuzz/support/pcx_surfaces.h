// Raw 16-bit surfaces that the PCX targets decode into: 64 x 64 and 8 x 3.
#pragma once

#include <array>

#include "platform/ddraw.h"

namespace fuzz {

std::array<LPDIRECTDRAWSURFACE7, 2> PcxSurfaces();

}  // namespace fuzz

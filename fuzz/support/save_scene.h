// The scene the saved-game targets check and load slots with: graph mode, the sample map
// with its pictures and the character file in place, made on the first call.
#pragma once

#include <cstddef>
#include <cstdint>

class CScene;

namespace fuzz {

CScene& SaveScene();

// Writes slot 1's main file: the sample save of two members with the input's patches
// (see patches.h).
void WritePatchedSave(const uint8_t* data, size_t size);

}  // namespace fuzz

// The key map KeyConfig.cfg: 60 bytes, fifteen little-endian signed 32-bit integers.
//
//   kt::KeyConfigDesc keys;             // the game's defaults
//   keys.scanCodes[6] = 0x39;           // slot 6 (Space) on the DIK code of Space
//   kt::WriteKeyConfig("data/KeyConfig.cfg", keys);
//
// Layout: 0 scan codes of the slots 0..6 (Left, Right, Up, Down, OK, Cancel, Space);
// 28 joystick values of the slots 0..6 (0..3 stick directions, 4..15 buttons 0..11,
// -1 unbound); 56 device choice (11 keyboard, 21 mouse, 31 + n joystick n).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "lib/bytes.h"

namespace kt {

inline constexpr std::size_t kKeyConfigSize = 60;
inline constexpr std::int32_t kKeyDeviceKeyboard = 11;
inline constexpr std::int32_t kKeyDeviceMouse = 21;
inline constexpr std::int32_t kKeyDeviceJoystick0 = 31;

struct KeyConfigDesc {
    std::array<std::int32_t, 7> scanCodes{203, 205, 200, 208, 28, 1, 57};
    std::array<std::int32_t, 7> joystick{0, 1, 2, 3, 4, 5, 6};
    std::int32_t device = kKeyDeviceKeyboard;
};

Bytes MakeKeyConfig(const KeyConfigDesc& keys);
bool WriteKeyConfig(const std::string& hostPath, const KeyConfigDesc& keys);

}  // namespace kt

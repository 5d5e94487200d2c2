/*
 * Writes seven scan codes, seven joystick values and the device choice, unchecked and in that
 * order: 15 * 4 = 60 bytes.
 */
#include "lib/keyconfig_writer.h"

namespace kt {

Bytes MakeKeyConfig(const KeyConfigDesc& keys) {
    Bytes out;
    ByteSink s(out);
    for (std::int32_t v : keys.scanCodes) s.I32(v);
    for (std::int32_t v : keys.joystick) s.I32(v);
    s.I32(keys.device);
    return out;
}

bool WriteKeyConfig(const std::string& hostPath, const KeyConfigDesc& keys) {
    return WriteFile(hostPath, MakeKeyConfig(keys));
}

}  // namespace kt

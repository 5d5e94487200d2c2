#include "patches.h"

#include <algorithm>
#include <cstring>

namespace fuzz {

void ApplyPatches(kt::Bytes& file, const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at + 4 <= size && !file.empty()) {
        const uint32_t raw = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16;
        const size_t length = data[at + 3];
        at += 4;
        const size_t offset = raw % file.size();
        if (length == 0) {
            file.resize(offset);
            continue;
        }
        if (at + length > size) break;
        std::memcpy(file.data() + offset, data + at, std::min(length, file.size() - offset));
        at += length;
    }
}

kt::Bytes Patch(uint32_t offset, const kt::Bytes& bytes) {
    kt::Bytes out = {uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16), uint8_t(bytes.size())};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

kt::Bytes Word(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

}  // namespace fuzz

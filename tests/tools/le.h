// Independent little-endian reads for checking writer output at documented offsets.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kt_test {

inline std::int32_t I32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::int32_t>(b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) |
                                     (static_cast<std::uint32_t>(b.at(at + 3)) << 24));
}

inline std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

// The NUL-terminated text of a field of `size` bytes.
inline std::string Text(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t size) {
    std::string s;
    for (std::size_t i = 0; i < size && b.at(at + i) != 0; ++i) s.push_back(static_cast<char>(b[at + i]));
    return s;
}

inline std::string AsString(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

}  // namespace kt_test

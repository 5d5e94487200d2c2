// Little-endian byte building shared by every writer, and the file helper that puts a
// finished file on disk.
//
// Every writer of this library builds its file in memory as a std::vector<uint8_t>,
// field by field at the documented offsets, so tests can use the bytes as fixtures
// without touching the disk. A description that the game could not read back (a name
// longer than its field, a count above the format's limit, ...) is refused with
// std::invalid_argument naming the problem; nothing is written then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kt {

using Bytes = std::vector<std::uint8_t>;

// Appends fields to a byte vector. Text is copied as the bytes it holds: game text is
// GBK, and string literals of this project already are GBK bytes.
class ByteSink {
public:
    explicit ByteSink(Bytes& out) : m_out(out) {}

    std::size_t Size() const { return m_out.size(); }

    void U8(std::uint8_t v) { m_out.push_back(v); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void Raw(const void* data, std::size_t n);
    void Raw(const Bytes& data) { Raw(data.data(), data.size()); }
    void Zeros(std::size_t n) { m_out.resize(m_out.size() + n, 0); }

    // A NUL-terminated text in a field of `size` bytes, zero-padded. The text must leave
    // room for its NUL; `what` names the field in the error.
    void FixedText(std::string_view text, std::size_t size, const char* what);

    // Overwrites a 32-bit field written earlier (sizes and offsets known only later).
    void PatchU32(std::size_t offset, std::uint32_t v);

private:
    Bytes& m_out;
};

// Refuses a text that does not fit a NUL-terminated field of `size` bytes.
void CheckFits(std::string_view text, std::size_t size, const char* what);

// Writes the bytes to a host path (UTF-8, slashes). The file is written beside the target
// under a temporary name and renamed over it, so a failed write leaves the old file.
// Missing parent folders are created. Returns false (with errno kept) on failure.
bool WriteFile(const std::string& hostPath, const Bytes& data);

// Reads a whole host file; false when it cannot be read.
bool ReadFile(const std::string& hostPath, Bytes& out);

}  // namespace kt

/*
 * Provides the field-level building blocks for binary files, plus whole-file reading and writing.
 * ByteSink appends to a vector owned by the caller, lowest byte first whatever the host's byte
 * order, and text fields pass through CheckFits before anything is appended.
 */
#include "lib/bytes.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace kt {

void ByteSink::U16(std::uint16_t v) {
    m_out.push_back(static_cast<std::uint8_t>(v));
    m_out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteSink::U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) m_out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteSink::Raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_out.insert(m_out.end(), p, p + n);
}

void CheckFits(std::string_view text, std::size_t size, const char* what) {
    // Equality is refused too, as the NUL needs a byte: a field of 256 takes at most 255.
    if (text.size() >= size)
        throw std::invalid_argument(std::string(what) + " \"" + std::string(text) +
                                    "\" is longer than " + std::to_string(size - 1) + " bytes");
    // An inner NUL would end the text early for a reader that stops at the first one.
    if (text.find('\0') != std::string_view::npos)
        throw std::invalid_argument(std::string(what) + " holds a NUL byte");
}

void ByteSink::FixedText(std::string_view text, std::size_t size, const char* what) {
    CheckFits(text, size, what);
    Raw(text.data(), text.size());
    Zeros(size - text.size());
}

void ByteSink::PatchU32(std::size_t offset, std::uint32_t v) {
    if (offset + 4 > m_out.size()) throw std::out_of_range("PatchU32 beyond the data");
    for (int i = 0; i < 4; ++i) m_out[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool WriteFile(const std::string& hostPath, const Bytes& data) {
    namespace fs = std::filesystem;
    const fs::path target(hostPath);
    std::error_code ec;
    // A failure here is not reported by itself; it shows when the temporary file cannot be opened.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

    const fs::path temp = target.string() + ".tmp-write";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    // Empty data skips fwrite, since an empty vector may have a null data pointer, and still
    // produces an empty file.
    const bool written = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Closing flushes buffered bytes, so a full disk may show only here. The rename waits for this
    // result.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool ReadFile(const std::string& hostPath, Bytes& out) {
    std::FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (!f) return false;
    // Cleared only after a successful open: a file that cannot be opened leaves the output
    // untouched, while a read error leaves the bytes read so far.
    out.clear();
    std::uint8_t chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace kt

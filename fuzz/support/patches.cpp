/*
 * Turns a fuzz input into patches on a good file and brings the file on disk up to date by writing
 * just the spans that may have changed. For each path a static table keeps the bytes now on disk
 * and the spans last patched; a call first undoes those, then applies the new patches and writes
 * both sets. The small builders at the end make input in the same format.
 */
#include "patches.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz_file.h"
#include "platform/files.h"

namespace fuzz {

// A patch is three bytes of offset, low byte first, one of length, then its bytes. The offset
// wraps at the current size: 105 in a file of 100 bytes lands on 5. Length 0 cuts the file at the
// offset, and a file cut to nothing ends the loop.
std::vector<Span> ApplyPatches(kt::Bytes& file, const uint8_t* data, size_t size) {
    std::vector<Span> wrote;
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
        // Clipped at the end, so a patch never grows the file.
        const size_t n = std::min(length, file.size() - offset);
        std::memcpy(file.data() + offset, data + at, n);
        wrote.push_back({offset, offset + n});
        at += length;
    }
    return wrote;
}

namespace {

// A patched file as it stands on disk: the good file with the last input's patches, which
// wrote `patched` and may have cut it.
struct Written {
    std::string hostPath;
    kt::Bytes bytes;
    std::vector<Span> patched;
};

void WriteSpan(int fd, const kt::Bytes& bytes, Span span) {
    // A later patch may have cut the file inside or before this span.
    const size_t to = std::min(span.second, bytes.size());
    for (size_t done = span.first; done < to;) {
        const ssize_t n = pwrite(fd, bytes.data() + done, to - done, static_cast<off_t>(done));
        if (n <= 0) Fail("cannot write the input file");
        done += static_cast<size_t>(n);
    }
}

}  // namespace

// Each path must come with the same good bytes every time, as they are stored in full on the first
// call only.
void WritePatched(const char* gamePath, const kt::Bytes& good, const uint8_t* data, size_t size) {
    static std::map<std::string, Written> written;
    auto [it, first] = written.try_emplace(gamePath);
    Written& w = it->second;
    if (first) {
        w.bytes = good;
        WriteFile(gamePath, good);
        w.hostPath = plat::ResolvePath(gamePath);
    }
    // Back to the good file: the last patches' bytes and whatever a cut took.
    std::vector<Span> spans = std::move(w.patched);
    const size_t had = w.bytes.size();
    for (Span& s : spans) {
        s.second = std::min(s.second, had);
        if (s.first < s.second) std::memcpy(w.bytes.data() + s.first, good.data() + s.first, s.second - s.first);
    }
    // After a cut from 100 bytes to 40, bytes 40 to 99 are copied back and become one more span to
    // write.
    if (had != good.size()) {
        w.bytes.resize(good.size());
        std::memcpy(w.bytes.data() + had, good.data() + had, good.size() - had);
        spans.push_back({had, good.size()});
    }
    w.patched = ApplyPatches(w.bytes, data, size);
    spans.insert(spans.end(), w.patched.begin(), w.patched.end());
    const int fd = open(w.hostPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) Fail("cannot open the input file");
    for (const Span& s : spans) WriteSpan(fd, w.bytes, s);
    if (ftruncate(fd, static_cast<off_t>(w.bytes.size())) != 0 || close(fd) != 0) Fail("cannot cut the input file");
}

// The length has one byte: up to 255 bytes fit, and none makes a cut.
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

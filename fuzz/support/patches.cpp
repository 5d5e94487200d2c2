#include "patches.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "fuzz_file.h"
#include "platform/files.h"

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

namespace {

constexpr size_t kBlock = 4096;

// The first and one past the last block of `a` and `b` (as long as the shorter) that differ.
std::pair<size_t, size_t> DifferingBlocks(const kt::Bytes& a, const kt::Bytes& b) {
    const size_t blocks = (std::min(a.size(), b.size()) + kBlock - 1) / kBlock;
    auto same = [&](size_t k) {
        const size_t at = k * kBlock;
        return std::memcmp(a.data() + at, b.data() + at, std::min({kBlock, a.size() - at, b.size() - at})) == 0;
    };
    size_t first = 0;
    while (first < blocks && same(first)) ++first;
    size_t end = blocks;
    while (end > first && same(end - 1)) --end;
    return {first, end};
}

}  // namespace

void WritePatched(const char* gamePath, const kt::Bytes& good, const uint8_t* data, size_t size) {
    static std::map<std::string, kt::Bytes> written;  // what each path holds
    static kt::Bytes file;
    file = good;
    ApplyPatches(file, data, size);
    const auto it = written.find(gamePath);
    if (it == written.end()) {
        WriteFile(gamePath, file);
        written.emplace(gamePath, file);
        return;
    }
    kt::Bytes& old = it->second;
    const auto [first, end] = DifferingBlocks(old, file);
    // Past the shorter one everything is new: what the file gained is written too.
    const bool grew = file.size() > old.size();
    const size_t from = grew ? std::min(first * kBlock, old.size()) : first * kBlock;
    const size_t to = grew || end * kBlock >= file.size() ? file.size() : end * kBlock;
    const int fd = open(plat::ResolvePath(gamePath).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) Fail("cannot open the input file");
    for (size_t done = from; done < to;) {
        const ssize_t n = pwrite(fd, file.data() + done, to - done, static_cast<off_t>(done));
        if (n <= 0) Fail("cannot write the input file");
        done += static_cast<size_t>(n);
    }
    if (ftruncate(fd, static_cast<off_t>(file.size())) != 0 || close(fd) != 0) Fail("cannot cut the input file");
    old.resize(file.size());
    if (to > from) std::memcpy(old.data() + from, file.data() + from, to - from);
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

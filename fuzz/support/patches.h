// Inputs that describe a large file by its changes: a target whose good file is hundreds of
// kilobytes (a map is 525,696 bytes) reads a short list of patches to the sample file
// instead, so libFuzzer mutates a few bytes and not the whole file, and an input costs
// what the reader costs.
//
// An input is a run of records, each a 24-bit little-endian offset into the file (taken
// modulo the file's size), a length byte and that many bytes written at the offset (cut at
// the file's end). A record of length 0 cuts the file at its offset. A record the input
// ends inside is dropped. The empty input is the good file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "lib/bytes.h"

namespace fuzz {

// A span of a file's bytes: the first and one past the last.
using Span = std::pair<size_t, size_t>;

// `file` with the input's patches applied; the spans they wrote, in order (a cut writes
// nothing).
std::vector<Span> ApplyPatches(kt::Bytes& file, const uint8_t* data, size_t size);

// Writes `good` with the input's patches applied to the game path. Only the spans the last
// call's patches and this one's wrote reach the file (the files are hundreds of
// kilobytes, an input changes a few bytes), so nothing else may write that path.
void WritePatched(const char* gamePath, const kt::Bytes& good, const uint8_t* data, size_t size);

// One record: `bytes` (at most 255) written at `offset`, or the cut at `offset` when empty.
kt::Bytes Patch(uint32_t offset, const kt::Bytes& bytes);
// A little-endian 32-bit word as patch bytes.
kt::Bytes Word(int32_t value);

}  // namespace fuzz

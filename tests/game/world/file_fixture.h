// Byte images of data files written at documented offsets, in a scratch folder, with the
// debugger output captured so tests can read what a reader reported.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "support/scratch_dir.h"

namespace worldtest {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}
inline void PutFloat(Bytes& b, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, at, v);
}
inline void PutText(Bytes& b, size_t at, const std::string& s) { std::memcpy(&b.at(at), s.data(), s.size()); }

inline void WriteFile(const std::string& name, const Bytes& b) {
    testsupport::WriteBytes(name, std::string(b.begin(), b.end()));
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::SetDebugEcho(false);
        plat::headless::ClearDebugOutput();
    }
    void TearDown() override { plat::headless::SetDebugEcho(true); }
    testsupport::ScratchDir dir;
};

}  // namespace worldtest

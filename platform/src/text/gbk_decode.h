// GBK text to Unicode code points for drawing. Game text arrives as GBK bytes in fixed
// buffers, often cut by byte count, so a lead byte whose trail byte was cut off is
// dropped rather than drawn as garbage.
#pragma once

#include <cstddef>
#include <string>

namespace plat::text {

// Appends the code points of len bytes of GBK text to out. A lead byte left without its
// trail byte at the end is dropped; a byte that starts no GBK character becomes '?'.
void DecodeGbk(const char* gbk, size_t len, std::u32string& out);

}  // namespace plat::text

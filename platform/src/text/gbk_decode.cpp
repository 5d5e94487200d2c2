#include "gbk_decode.h"

#include <iconv.h>

#include <cstdint>

namespace plat::text {

namespace {

constexpr unsigned kLeadFirst = 0x81, kLeadLast = 0xFE;
constexpr unsigned kTrailFirst = 0x40, kTrailLast = 0xFE;
constexpr unsigned kTrailSpan = kTrailLast - kTrailFirst + 1;
constexpr char32_t kUnknown = 0;           // not converted yet
constexpr char32_t kInvalid = 0xFFFFFFFF;  // no character at this code

bool IsLead(unsigned char c) { return c >= kLeadFirst && c <= kLeadLast; }
bool IsTrail(unsigned char c) { return c >= kTrailFirst && c <= kTrailLast && c != 0x7F; }

// Converts one double-byte code through iconv. The converter is opened on first use and
// kept for the life of the process, so text drawn by static objects at exit still works.
char32_t ConvertPair(unsigned char lead, unsigned char trail) {
    // Row A3 holds the full-width forms of ASCII; its A0, where the space would stand, is
    // unassigned in GBK but written by game texts as a wide space.
    if (lead == 0xA3 && trail == 0xA0) return U'\u3000';
    static iconv_t cd = iconv_open("UTF-32LE", "GBK");
    if (cd == (iconv_t)-1) return kInvalid;
    char in[2] = {(char)lead, (char)trail};
    unsigned char out[4] = {};
    char* inp = in;
    char* outp = (char*)out;
    size_t inLeft = 2, outLeft = 4;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == (size_t)-1 || outLeft != 0) return kInvalid;
    return (char32_t)out[0] | (char32_t)out[1] << 8 | (char32_t)out[2] << 16 | (char32_t)out[3] << 24;
}

// Every double-byte code is converted once and remembered: drawing a line costs table
// look-ups, not iconv calls. Built on first use and never freed (see ConvertPair).
char32_t LookupPair(unsigned char lead, unsigned char trail) {
    static char32_t* table = new char32_t[(kLeadLast - kLeadFirst + 1) * kTrailSpan]();
    char32_t& slot = table[(lead - kLeadFirst) * kTrailSpan + (trail - kTrailFirst)];
    if (slot == kUnknown) slot = ConvertPair(lead, trail);
    return slot;
}

}  // namespace

void DecodeGbk(const char* gbk, size_t len, std::u32string& out) {
    const auto* s = reinterpret_cast<const unsigned char*>(gbk);
    for (size_t i = 0; i < len; ++i) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c);
            continue;
        }
        if (!IsLead(c)) {
            out.push_back(U'?');
            continue;
        }
        if (i + 1 == len) break;  // half a character at the end of a cut buffer
        unsigned char t = s[i + 1];
        if (!IsTrail(t)) {
            out.push_back(U'?');  // the next byte starts a character of its own
            continue;
        }
        char32_t cp = LookupPair(c, t);
        out.push_back(cp == kInvalid ? U'?' : cp);
        ++i;
    }
}

}  // namespace plat::text

// GBK <-> UTF-8 at the platform boundary, through iconv. Each thread keeps its own pair
// of converters: an iconv descriptor is not safe to share between threads.
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace plat {

namespace {

class Converter {
public:
    Converter(const char* to, const char* from, bool fromUtf8)
        : m_cd(iconv_open(to, from)), m_fromUtf8(fromUtf8) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Invalid or incomplete input bytes become one '?' each and conversion goes on.
    std::string Run(const char* in, size_t len) {
        std::string out;
        if (!in) return out;
        if (len == std::string::npos) len = std::strlen(in);
        if (m_cd == reinterpret_cast<iconv_t>(-1)) return std::string(in, len);
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in);
        size_t srcLeft = len;
        char buf[256];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, dst - buf);
            if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                out.push_back('?');
                ++src;
                --srcLeft;
                // A UTF-8 character without a GBK form is one '?', not one per byte.
                while (m_fromUtf8 && srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80) {
                    ++src;
                    --srcLeft;
                }
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, dst - buf);
        return out;
    }

private:
    iconv_t m_cd;
    bool m_fromUtf8;
};

// This thread's converters. A thread's own objects end before its last code runs (on the
// window thread, static objects are destroyed after them), so once they are gone each
// conversion opens a converter of its own.
thread_local bool t_convertersGone = false;

struct ThreadConverters {
    Converter toUtf8{"UTF-8", "GBK", false};
    Converter toGbk{"GBK", "UTF-8", true};
    ~ThreadConverters() { t_convertersGone = true; }
};

ThreadConverters* ThisThreadsConverters() {
    if (t_convertersGone) return nullptr;
    thread_local ThreadConverters converters;
    return &converters;
}

bool IsAscii(const char* s, size_t len) {
    for (size_t i = 0; i < len; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

}  // namespace

std::string GbkToUtf8(const char* gbk, size_t len) {
    if (!gbk) return {};
    if (len == std::string::npos) len = std::strlen(gbk);
    if (IsAscii(gbk, len)) return std::string(gbk, len);
    if (ThreadConverters* c = ThisThreadsConverters()) return c->toUtf8.Run(gbk, len);
    return Converter("UTF-8", "GBK", false).Run(gbk, len);
}

std::string Utf8ToGbk(const char* utf8, size_t len) {
    if (!utf8) return {};
    if (len == std::string::npos) len = std::strlen(utf8);
    if (IsAscii(utf8, len)) return std::string(utf8, len);
    if (ThreadConverters* c = ThisThreadsConverters()) return c->toGbk.Run(utf8, len);
    return Converter("GBK", "UTF-8", true).Run(utf8, len);
}

}  // namespace plat

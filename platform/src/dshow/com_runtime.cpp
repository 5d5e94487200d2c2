// The little of the COM runtime the engine uses: per-thread initialisation and the two
// classes it creates by identifier.
#include "dshow_internal.h"
#include "platform/files.h"

namespace {

// Counts the open CoInitialize calls of this thread; CoCreateInstance refuses to work while it is
// zero.
thread_local int t_comInits = 0;

// Appends one code point as one to four UTF-8 bytes. U+4E2D takes the three-byte branch and
// becomes E4 B8 AD.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

// A nested call returns S_FALSE, which is still a success and still needs its own CoUninitialize.
HRESULT CoInitialize(LPVOID) { return t_comInits++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    if (t_comInits > 0) --t_comInits;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Checked after the output is cleared, so this and the later refusals leave the caller a null
    // pointer.
    if (t_comInits == 0) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    if (IsEqualGUID(clsid, CLSID_FilterGraph)) return plat::dshow::CreateFilterGraph(iid, out);
    if (IsEqualGUID(clsid, CLSID_AMMultiMediaStream)) return plat::dshow::CreateMultiMediaStream(iid, out);
    return REGDB_E_CLASSNOTREG;
}

namespace plat::dshow {

// Goes from UTF-16 through UTF-8 to GBK, the form passed to the file functions. `hostPath` is
// written only if the file exists.
bool HostPathOf(LPCWSTR file, std::string* hostPath) {
    if (!file) return false;
    std::string utf8;
    for (const WCHAR* p = file; *p; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step of p skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
            ++p;
        }
        AppendUtf8(utf8, c);
    }
    std::string gbk = Utf8ToGbk(utf8.c_str(), utf8.size());
    if (gbk.empty() || !FileExists(gbk.c_str())) return false;
    *hostPath = ResolvePath(gbk.c_str());
    return true;
}

}  // namespace plat::dshow

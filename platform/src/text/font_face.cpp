#include "font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fontconfig/fontconfig.h>

#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif
#include <utility>

#include "gbk_decode.h"
#include "platform/files.h"
#include "platform/text_test.h"
#include "platform/win.h"

namespace plat::text {

namespace {

// Where the default CJK font is looked for, by family first.
constexpr const char* kCjkFamily = "WenQuanYi Micro Hei";

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back((char)cp);
    } else if (cp < 0x800) {
        out.push_back((char)(0xC0 | cp >> 6));
        out.push_back((char)(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back((char)(0xE0 | cp >> 12));
        out.push_back((char)(0x80 | (cp >> 6 & 0x3F)));
        out.push_back((char)(0x80 | (cp & 0x3F)));
    } else {
        out.push_back((char)(0xF0 | cp >> 18));
        out.push_back((char)(0x80 | (cp >> 12 & 0x3F)));
        out.push_back((char)(0x80 | (cp >> 6 & 0x3F)));
        out.push_back((char)(0x80 | (cp & 0x3F)));
    }
}

// A name-table string as UTF-8, or empty when its encoding is not one we read.
std::string DecodeSfntName(const FT_SfntName& n) {
    std::string out;
    const FT_Byte* s = n.string;
    const bool utf16 = n.platform_id == TT_PLATFORM_APPLE_UNICODE ||
                       (n.platform_id == TT_PLATFORM_MICROSOFT &&
                        (n.encoding_id == TT_MS_ID_UNICODE_CS || n.encoding_id == TT_MS_ID_UCS_4));
    if (utf16) {
        for (FT_UInt i = 0; i + 1 < n.string_len; i += 2) {
            char32_t u = (char32_t)s[i] << 8 | s[i + 1];
            if (u >= 0xD800 && u < 0xDC00 && i + 3 < n.string_len) {
                char32_t lo = (char32_t)s[i + 2] << 8 | s[i + 3];
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
            AppendUtf8(out, u);
        }
    } else if (n.platform_id == TT_PLATFORM_MICROSOFT && n.encoding_id == TT_MS_ID_PRC) {
        // GB2312 stored in 16-bit units: a zero high byte for single-byte characters.
        std::string gbk;
        for (FT_UInt i = 0; i + 1 < n.string_len; i += 2) {
            if (s[i]) gbk.push_back((char)s[i]);
            gbk.push_back((char)s[i + 1]);
        }
        std::u32string cps;
        DecodeGbk(gbk.data(), gbk.size(), cps);
        for (char32_t c : cps) AppendUtf8(out, c);
    } else if (n.platform_id == TT_PLATFORM_MACINTOSH && n.encoding_id == TT_MAC_ID_SIMPLIFIED_CHINESE) {
        std::u32string cps;
        DecodeGbk((const char*)s, n.string_len, cps);
        for (char32_t c : cps) AppendUtf8(out, c);
    } else if (n.platform_id == TT_PLATFORM_MACINTOSH && n.encoding_id == TT_MAC_ID_ROMAN) {
        for (FT_UInt i = 0; i < n.string_len; ++i)
            if (s[i] < 0x80) out.push_back((char)s[i]);
    }
    return out;
}

void ReadNames(FaceFile& f) {
    auto add = [&](std::string name) {
        if (name.empty()) return;
        name = FoldName(std::move(name));
        for (const auto& n : f.names)
            if (n == name) return;
        f.names.push_back(std::move(name));
    };
    if (f.face->family_name) add(f.face->family_name);
    FT_UInt count = FT_Get_Sfnt_Name_Count(f.face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName n;
        if (FT_Get_Sfnt_Name(f.face, i, &n) != 0) continue;
        if (n.name_id == TT_NAME_ID_FONT_FAMILY || n.name_id == TT_NAME_ID_FULL_NAME ||
            n.name_id == TT_NAME_ID_TYPOGRAPHIC_FAMILY)
            add(DecodeSfntName(n));
    }
}

// Open faces by (host path, index); entries expire with their last user.
std::map<std::pair<std::string, int>, std::weak_ptr<FaceFile>>& FaceCache() {
    static auto* cache = new std::map<std::pair<std::string, int>, std::weak_ptr<FaceFile>>;
    return *cache;
}

struct RegisteredFile {
    std::string key;  // the game path, folded, with forward slashes
    int count = 0;
    std::vector<FaceRef> faces;
};

std::vector<RegisteredFile>& Registered() {
    static auto* files = new std::vector<RegisteredFile>;
    return *files;
}

std::string RegistryKey(const char* gamePath) {
    std::string key = FoldName(gamePath);
    for (char& c : key)
        if (c == '\\') c = '/';
    return key;
}

// Game paths of font files the game added that could not be read, for the word said when
// no face can draw Chinese.
std::vector<std::string>& UnreadableFiles() {
    static auto* files = new std::vector<std::string>;
    return *files;
}

// Fontconfig loses a few blocks while it parses its configuration files; the configuration
// lives as long as the process anyway, so the leak checker is told to look away.
FcConfig* LoadFontconfig(const char* file) {
#ifdef __SANITIZE_ADDRESS__
    __lsan_disable();
#endif
    FcConfig* c = nullptr;
    if (!file) {
        c = FcInitLoadConfigAndFonts();
    } else if ((c = FcConfigCreate())) {
        if (!FcConfigParseAndLoad(c, (const FcChar8*)file, FcTrue) || !FcConfigBuildFonts(c)) {
            FcConfigDestroy(c);
            c = nullptr;
        }
    }
#ifdef __SANITIZE_ADDRESS__
    __lsan_enable();
#endif
    return c;
}

FcConfig*& FontconfigSlot() {
    static FcConfig* config = LoadFontconfig(nullptr);
    return config;
}

FcConfig* Fontconfig() { return FontconfigSlot(); }

// The system's font for Chinese, looked up once per configuration, and whether the lack of
// any was said.
struct SystemCjk {
    bool looked = false;
    FaceRef face;
    bool saidNone = false;
};
SystemCjk& SystemCjkCache() {
    static auto* cache = new SystemCjk;
    return *cache;
}

// The font fontconfig matches for a family, but only when it knows that family or holds
// it as a strong alias: its own last-resort choices (any sans-serif font) do not count,
// so an unknown Chinese face name reaches the default CJK font instead.
FaceRef FontconfigFace(const std::string& utf8Family, bool bold, bool* gotBold) {
    FcConfig* config = Fontconfig();
    if (!config || utf8Family.empty()) return nullptr;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)utf8Family.c_str());
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);

    std::vector<std::string> known;
    FcPatternIter it;
    FcPatternIterStart(pat, &it);
    do {
        if (!FcPatternIterIsValid(pat, &it) || std::strcmp(FcPatternIterGetObject(pat, &it), FC_FAMILY) != 0)
            continue;
        int n = FcPatternIterValueCount(pat, &it);
        for (int i = 0; i < n; ++i) {
            FcValue v;
            FcValueBinding binding;
            if (FcPatternIterGetValue(pat, &it, i, &v, &binding) == FcResultMatch && v.type == FcTypeString &&
                binding != FcValueBindingWeak)
                known.push_back(FoldName((const char*)v.u.s));
        }
    } while (FcPatternIterNext(pat, &it));

    FaceRef result;
    FcResult res;
    FcPattern* match = FcFontMatch(config, pat, &res);
    if (match) {
        bool familyKnown = false;
        FcChar8* fam = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch && !familyKnown; ++i)
            for (const auto& k : known)
                if (k == FoldName((const char*)fam)) familyKnown = true;
        FcChar8* file = nullptr;
        int index = 0, weight = FC_WEIGHT_REGULAR;
        if (familyKnown && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
            result = OpenFace((const char*)file, index);
            if (gotBold) *gotBold = weight >= FC_WEIGHT_BOLD;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return result;
}

FaceRef FindSystemCjk() {
    if (FaceRef f = FontconfigFace(kCjkFamily, false, nullptr)) return f;
    // Any font fontconfig has for Chinese, then whatever it has at all.
    FcConfig* config = Fontconfig();
    if (!config) return nullptr;
    FcPattern* pat = FcNameParse((const FcChar8*)"sans-serif:lang=zh-cn");
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FaceRef result;
    if (FcPattern* match = FcFontMatch(config, pat, &res)) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            result = OpenFace((const char*)file, index);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return result;
}

}  // namespace

std::string FoldName(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return s;
}

FaceFile::~FaceFile() {
    if (face) FT_Done_Face(face);
}

bool FaceFile::HasName(const std::string& folded) const {
    for (const auto& n : names)
        if (n == folded) return true;
    return false;
}

FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

namespace {

// A face reads its file piece by piece as it needs it, not through a mapping of the whole
// file: the pages of a mapped CJK font of ten megabytes stay resident once touched.
unsigned long ReadFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    if (count == 0) return offset <= stream->size ? 0 : 1;  // a seek
    const ssize_t n = pread(int(stream->descriptor.value), buffer, count, off_t(offset));
    return n > 0 ? (unsigned long)n : 0;
}

void CloseFontFile(FT_Stream stream) {
    close(int(stream->descriptor.value));
    delete stream;
}

FT_Error OpenFaceFile(const std::string& hostPath, int index, FT_Face* face) {
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FT_Err_Cannot_Open_Resource;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return FT_Err_Cannot_Open_Resource;
    }
    auto* stream = new FT_StreamRec{};
    stream->size = (unsigned long)st.st_size;
    stream->descriptor.value = fd;
    stream->read = &ReadFontFile;
    stream->close = &CloseFontFile;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    // FreeType closes the stream with the face, or at once when the face cannot be opened.
    return FT_Open_Face(Library(), &args, index, face);
}

}  // namespace

FaceRef OpenFace(const std::string& hostPath, int index) {
    auto& cache = FaceCache();
    auto key = std::make_pair(hostPath, index);
    if (auto it = cache.find(key); it != cache.end())
        if (FaceRef f = it->second.lock()) return f;
    if (!Library()) return nullptr;
    FT_Face face = nullptr;
    if (OpenFaceFile(hostPath, index, &face) != 0) return nullptr;
    auto f = std::make_shared<FaceFile>();
    f->face = face;
    f->path = hostPath;
    f->index = index;
    f->bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    f->ascent = face->ascender;
    f->descent = -face->descender;
    // Windows sizes a font by its cell, which the OS/2 table's Windows metrics give.
    if (auto* os2 = (TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2); os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        f->ascent = os2->usWinAscent;
        f->descent = os2->usWinDescent;
    }
    if (f->ascent + f->descent <= 0) {
        f->ascent = face->units_per_EM;
        f->descent = 0;
    }
    ReadNames(*f);
    cache[key] = f;
    return f;
}

int AddFontFile(const char* gamePath) {
    if (!gamePath || !*gamePath) return 0;
    std::string key = RegistryKey(gamePath);
    for (auto& r : Registered())
        if (r.key == key) {
            ++r.count;
            return (int)r.faces.size();
        }
    // Absolute, so that the shared face cache never confuses files of two current directories.
    std::error_code ec;
    std::string host = std::filesystem::absolute(plat::ResolvePath(gamePath), ec).string();
    RegisteredFile r;
    r.key = key;
    r.count = 1;
    for (int index = 0;; ++index) {
        FaceRef f = OpenFace(host, index);
        if (!f) break;
        long total = f->face->num_faces;
        r.faces.push_back(std::move(f));
        if (index + 1 >= total) break;
    }
    if (r.faces.empty()) {
        auto& unreadable = UnreadableFiles();
        if (std::find(unreadable.begin(), unreadable.end(), gamePath) == unreadable.end())
            unreadable.emplace_back(gamePath);
        return 0;
    }
    auto& unreadable = UnreadableFiles();
    unreadable.erase(std::remove(unreadable.begin(), unreadable.end(), gamePath), unreadable.end());
    int n = (int)r.faces.size();
    Registered().push_back(std::move(r));
    return n;
}

bool RemoveFontFile(const char* gamePath) {
    if (!gamePath) return false;
    std::string key = RegistryKey(gamePath);
    auto& files = Registered();
    for (auto it = files.begin(); it != files.end(); ++it)
        if (it->key == key) {
            if (--it->count <= 0) files.erase(it);
            return true;
        }
    return false;
}

bool DrawsChinese(const FaceRef& f) { return f && FT_Get_Char_Index(f->face, U'中') != 0; }

// The system's Chinese font; where fontconfig has none (a system without Chinese fonts, or a
// bare configuration), the data folder's own: the game ships its fonts under Misc, and text
// drawn from them beats blank labels. Among those, the family the system would have given
// first, so the picture is the same either way.
FaceRef DefaultCjkFace() {
    SystemCjk& sys = SystemCjkCache();
    if (!sys.looked) {
        sys.face = FindSystemCjk();
        sys.looked = true;
    }
    if (DrawsChinese(sys.face)) return sys.face;
    const std::string preferred = FoldName(kCjkFamily);
    FaceRef any;
    for (const auto& r : Registered())
        for (const auto& f : r.faces) {
            if (!DrawsChinese(f)) continue;
            if (f->HasName(preferred)) return f;
            if (!any) any = f;
        }
    return any ? any : sys.face;
}

void SayNoChineseFont() {
    bool& said = SystemCjkCache().saidNone;
    if (said) return;
    said = true;
    std::string missing;  // GBK, as the game named the files
    for (const auto& name : UnreadableFiles()) missing += (missing.empty() ? "" : ", ") + name;
    std::string text = "Kelvarin found no font for Chinese text: fontconfig offers none";
    text += missing.empty() ? " and the data folder's fonts hold none" : " and the data folder's " + missing +
                                                                            (UnreadableFiles().size() > 1 ? " are" : " is") +
                                                                            " missing or unreadable";
    text += "; the game's words stay blank. Installing a Chinese font (Debian: fonts-wqy-microhei) mends it.\n";
    OutputDebugString(text.c_str());
    std::fputs(GbkToUtf8(text.c_str()).c_str(), stderr);
}

FaceChoice FindFace(const char* gbkName, int weight) {
    const bool bold = weight >= 700;
    std::string utf8;
    if (gbkName) {
        std::u32string cps;
        DecodeGbk(gbkName, std::strlen(gbkName), cps);
        for (char32_t c : cps) AppendUtf8(utf8, c);
    }
    const std::string folded = FoldName(utf8);

    FaceChoice choice;
    if (!folded.empty()) {
        // Registered files, first registered first; a face of the asked weight wins.
        FaceRef first, sameWeight;
        for (const auto& r : Registered())
            for (const auto& f : r.faces)
                if (f->HasName(folded)) {
                    if (!first) first = f;
                    if (!sameWeight && f->bold == bold) sameWeight = f;
                }
        choice.face = sameWeight ? sameWeight : first;
        if (choice.face) {
            choice.embolden = bold && !choice.face->bold;
            return choice;
        }
        bool gotBold = false;
        if ((choice.face = FontconfigFace(utf8, bold, &gotBold))) {
            choice.embolden = bold && !gotBold;
            return choice;
        }
    }
    choice.face = DefaultCjkFace();
    choice.embolden = bold && !(choice.face && choice.face->bold);
    return choice;
}

}  // namespace plat::text

namespace plat::texttest {

void UseFontconfigFile(const char* file) {
    using namespace plat::text;
    FcConfig*& config = FontconfigSlot();
    if (config) FcConfigDestroy(config);
    config = LoadFontconfig(file);
    SystemCjkCache() = SystemCjk{};
}

}  // namespace plat::texttest

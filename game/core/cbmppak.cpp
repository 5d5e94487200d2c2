/*
 * Turns one picture, from a pack or a plain bitmap file, into 24-bit bottom-up rows that the
 * reader owns. Both ways fill a Layout with size, depth and masks and end in ReadRows, which
 * checks the range, flips and converts. For a pack, OpenPack reads the count and data base,
 * ReadEntry loads a table entry into m_Entry, and ReadPackRows works from those members, so they
 * must run in that order. A load frees the previous buffer first, and the size members change only
 * on success.
 */
#include "core/cbmppak.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "tools/zestring.h"

namespace {

// The table follows the header directly and its entries have a fixed size, so entry 2 lies at 92 +
// 2 * 276 = 644.
constexpr long kHeaderSize = 92;
constexpr long kEntrySize = 276;
// Pictures are screen-sized; anything far beyond is a damaged header.
constexpr int kMaxSide = 16384;

const char* const kNoPackText = " the bmp or BmpPackage file was not found \n";
const char* const kNotPackText = " Error 不是一个bmp打包文件 \n ";

int32_t LE32(const unsigned char* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

long FileSize(FILE* fp) {
    long here = std::ftell(fp);
    if (std::fseek(fp, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(fp);
    std::fseek(fp, here, SEEK_SET);
    return size;
}

void Report(const char* what, const char* name) {
    char text[600];
    std::snprintf(text, sizeof text, "CBmpPak::LoadBmp() Error (%s) : <%s>\n", what, name ? name : "");
    OutputDebugString(text);
}

// How the stored pixels are laid out.
struct Layout {
    int width = 0;
    int height = 0;       // rows, always positive
    bool topDown = false;
    int bpp = 0;          // 16, 24 or 32
    DWORD masks[3] = {};  // red, green, blue of the 16- and 32-bit layouts
};

// Position of the lowest set bit: 0x7C00 gives 10. The test for zero keeps an empty mask from
// looping forever.
int MaskShift(DWORD mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
}

int MaskBits(DWORD mask) {
    mask >>= MaskShift(mask);
    int b = 0;
    while (mask & 1) mask >>= 1, ++b;
    return b;
}

// Red of the 555 pixel 0x7FFF: masked and shifted down it is 31, then 31 << 3 = 248. Masks wider
// than 8 bits lose their low bits, and an empty mask gives 0.
BYTE Channel(DWORD pixel, DWORD mask) {
    int bits = MaskBits(mask);
    if (bits == 0) return 0;
    DWORD v = (pixel & mask) >> MaskShift(mask);
    // Widened to 8 bits by shifting (5-bit 31 becomes 248), as the display converts.
    return static_cast<BYTE>(bits >= 8 ? v >> (bits - 8) : v << (8 - bits));
}

// The upper bound also keeps the sizes in ReadRows within 32 bits: 16384 rows of 65536 bytes are
// 2^30.
bool CheckSize(int width, int height, const char* name) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        char what[64];
        std::snprintf(what, sizeof what, "bad size %d x %d", width, height);
        Report(what, name);
        return false;
    }
    return true;
}

// Reads the stored rows at `offset` and hands back 24-bit bottom-up rows (MEM_Malloc),
// or null when they do not lie wholly in the file.
BYTE* ReadRows(FILE* fp, long offset, const Layout& in, const char* name) {
    // Stored rows are padded to 4 bytes: 5 pixels at 24 bits take 15 bytes and occupy 16.
    const long storedRow = ((static_cast<long>(in.width) * in.bpp / 8) + 3) & ~3L;
    const long fileSize = FileSize(fp);
    // Tested before allocating, so a damaged header costs no memory. offset is compared with the
    // file size first, so that the subtraction cannot go negative.
    if (offset < 0 || fileSize < 0 || offset > fileSize || storedRow * in.height > fileSize - offset) {
        Report("picture rows lie past the end of the file", name);
        return nullptr;
    }
    const int outRow = CBmpPak::RowBytes(in.width);
    BYTE* out = static_cast<BYTE*>(MEM_ALLOC(static_cast<DWORD>(outRow) * in.height));
    if (out == nullptr) return nullptr;
    // Gives the padding bytes a fixed value, as only width * 3 bytes of each row are written
    // below.
    std::memset(out, 0xFF, static_cast<size_t>(outRow) * in.height);
    if (std::fseek(fp, offset, SEEK_SET) != 0) {
        MEM_FREE(out);
        return nullptr;
    }
    BYTE* row = static_cast<BYTE*>(MEM_ALLOC(static_cast<DWORD>(storedRow)));
    for (int r = 0; r < in.height; ++r) {
        if (std::fread(row, 1, storedRow, fp) != static_cast<size_t>(storedRow)) {
            Report("picture rows cut short", name);
            MEM_FREE(row);
            MEM_FREE(out);
            return nullptr;
        }
        // Output is bottom row first: of 4 top-down rows, stored row 0 goes to output row 3.
        BYTE* dst = out + static_cast<size_t>(in.topDown ? in.height - 1 - r : r) * outRow;
        if (in.bpp == 24) {
            std::memcpy(dst, row, static_cast<size_t>(in.width) * 3);
            continue;
        }
        for (int x = 0; x < in.width; ++x) {
            DWORD p = in.bpp == 16 ? DWORD(row[2 * x]) | DWORD(row[2 * x + 1]) << 8 : DWORD(LE32(row + 4 * x));
            dst[3 * x] = Channel(p, in.masks[2]);
            dst[3 * x + 1] = Channel(p, in.masks[1]);
            dst[3 * x + 2] = Channel(p, in.masks[0]);
        }
    }
    MEM_FREE(row);
    return out;
}

// Fills the masks of a depth stored without its own (BI_RGB): 555 for 16 bits, 888 for 32.
bool DefaultLayout(int bpp, Layout* l, const char* name) {
    l->bpp = bpp;
    if (bpp == 16) {
        l->masks[0] = 0x7C00, l->masks[1] = 0x03E0, l->masks[2] = 0x001F;
    } else if (bpp == 32) {
        l->masks[0] = 0xFF0000, l->masks[1] = 0x00FF00, l->masks[2] = 0x0000FF;
    } else if (bpp != 24) {
        char what[64];
        std::snprintf(what, sizeof what, "%d bits per pixel cannot be read", bpp);
        Report(what, name);
        return false;
    }
    return true;
}

}  // namespace

CBmpPak::CBmpPak()
    : m_pBuffer(nullptr), m_pPak(nullptr), m_nWidth(0), m_nHeight(0), m_nBpp(0), m_nDataBase(0), m_nCount(0), m_Entry{} {
    // Only the low byte is used later, so the key wraps: k = 164 gives 256, low byte 0, and leaves
    // that name byte unchanged.
    for (DWORD k = 0; k < 256; ++k) m_Table[k] = k + kNameKey;
}

CBmpPak::~CBmpPak() { FreeBuffer(); }

void CBmpPak::FreeBuffer() {
    if (m_pBuffer != nullptr) MEM_FREE(m_pBuffer);
    m_pBuffer = nullptr;
}

// XOR undoes itself, so a second call on the same entry would garble the name again: call it once
// after each ReadEntry. The last byte is then forced to zero to end the string.
void CBmpPak::Unscramble(char* name) const {
    for (int k = 0; k < 256; ++k) name[k] = static_cast<char>(name[k] ^ static_cast<BYTE>(m_Table[k]));
    name[255] = 0;
}

// Opens the pack and checks its magic; with readHeader, reads the count and data base.
FILE* CBmpPak::OpenPack(const char* notFoundText, bool readHeader) {
    FILE* fp = m_pPak != nullptr ? plat::OpenFile(m_pPak, "rb") : nullptr;
    if (fp == nullptr) {
        OutputDebugString(notFoundText);
        return nullptr;
    }
    char magic[20] = {};
    if (std::fread(magic, 1, sizeof magic, fp) != sizeof magic || std::strncmp(magic, "BmpPackage", sizeof magic) != 0) {
        OutputDebugString(kNotPackText);
        std::fclose(fp);
        return nullptr;
    }
    if (readHeader) {
        unsigned char head[8];
        if (std::fseek(fp, 84, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, fp) != sizeof head) {
            OutputDebugString(kNotPackText);
            std::fclose(fp);
            return nullptr;
        }
        m_nCount = LE32(head);
        m_nDataBase = LE32(head + 4);
    }
    return fp;
}

// The name is left as stored; callers that need it run Unscramble. m_Entry changes only when the
// whole entry was read, and checking index is the caller's part.
bool CBmpPak::ReadEntry(FILE* fp, int index) {
    unsigned char rec[kEntrySize];
    if (std::fseek(fp, kHeaderSize + index * kEntrySize, SEEK_SET) != 0 || std::fread(rec, 1, sizeof rec, fp) != sizeof rec)
        return false;
    std::memcpy(m_Entry.szName, rec, 256);
    m_Entry.nWidth = LE32(rec + 256);
    m_Entry.nHeight = LE32(rec + 260);
    m_Entry.nBpp = LE32(rec + 264);
    m_Entry.nOffset = LE32(rec + 268);
    m_Entry.nReserved = LE32(rec + 272);
    return true;
}

BYTE* CBmpPak::ReadPackRows(FILE* fp, const char* name) {
    // topDown stays false and the default masks apply: rows in a pack are taken as bottom-up,
    // 16-bit ones as 555.
    Layout l;
    l.width = m_Entry.nWidth;
    l.height = m_Entry.nHeight;
    if (!CheckSize(l.width, l.height, name) || !DefaultLayout(m_Entry.nBpp, &l, name)) return nullptr;
    BYTE* rows = ReadRows(fp, static_cast<long>(m_nDataBase) + m_Entry.nOffset, l, name);
    if (rows == nullptr) return nullptr;
    m_nWidth = l.width;
    m_nHeight = l.height;
    m_nBpp = 24;
    return rows;
}

BYTE* CBmpPak::LoadBmp(const char* name) {
    // Rows from an earlier load are gone from here on, even when this one fails.
    FreeBuffer();
    if (name == nullptr) return nullptr;
    if (m_pPak == nullptr) {
        FILE* fp = plat::OpenFile(name, "rb");
        if (fp == nullptr) {
            OutputDebugString(
                " ************* Error! in CBmpPak::LoadBmp() the bmp file was not foundor you didn't setpak() \n");
            return nullptr;
        }
        // 14 bytes of file header, 40 of picture header, 12 for masks. Fewer than 66 may arrive: a
        // 1 x 1 picture at 24 bits is 58 bytes in all, so only 54 are demanded.
        unsigned char head[54 + 12];
        size_t got = std::fread(head, 1, sizeof head, fp);
        if (got < 54 || head[0] != 'B' || head[1] != 'M' || LE32(head + 14) < 40) {
            Report("not a bitmap file", name);
            std::fclose(fp);
            return nullptr;
        }
        Layout l;
        l.width = LE32(head + 18);
        int32_t height = LE32(head + 22);
        int bpp = head[28] | head[29] << 8;
        int32_t compression = LE32(head + 30);
        l.topDown = height < 0;
        // INT32_MIN has no positive counterpart; it stays negative and CheckSize refuses it.
        l.height = height < 0 && height != INT32_MIN ? -height : height;
        bool ok = CheckSize(l.width, l.height, name) && DefaultLayout(bpp, &l, name);
        // Compression 3 (BI_BITFIELDS) means the file brings its own masks, which replace the
        // defaults just set.
        if (ok && compression == 3 && (bpp == 16 || bpp == 32) && got >= 54 + 12) {
            // The three masks follow a 40-byte header.
            for (int i = 0; i < 3; ++i) l.masks[i] = static_cast<DWORD>(LE32(head + 54 + 4 * i));
        } else if (ok && compression != 0) {
            Report("compressed bitmaps cannot be read", name);
            ok = false;
        }
        m_pBuffer = ok ? ReadRows(fp, LE32(head + 10), l, name) : nullptr;
        std::fclose(fp);
        if (m_pBuffer != nullptr) {
            m_nWidth = l.width;
            m_nHeight = l.height;
            m_nBpp = 24;
        }
        return m_pBuffer;
    }

    FILE* fp = OpenPack(kNoPackText, true);
    if (fp == nullptr) return nullptr;
    // Searched in table order, so of two equal names the first wins, and a match whose rows cannot
    // be read ends the search with null.
    for (int i = 0; i < m_nCount; ++i) {
        if (!ReadEntry(fp, i)) break;
        Unscramble(m_Entry.szName);
        if (!StrSameNoCase(m_Entry.szName, name)) continue;
        m_pBuffer = ReadPackRows(fp, name);
        std::fclose(fp);
        return m_pBuffer;
    }
    if (m_nCount > 0) OutputDebugString("\n\n\nError!!! 在指定的 GD 包中找不到需要的bmp文件 \n\n\n");
    std::fclose(fp);
    return nullptr;
}

BYTE* CBmpPak::LoadBmp(int index) {
    FreeBuffer();
    // GetEntry has checked the pack and left m_Entry and m_nDataBase filled, so a plain reopening
    // is enough for the rows.
    if (!GetEntry(index)) return nullptr;
    FILE* fp = plat::OpenFile(m_pPak, "rb");
    if (fp == nullptr) return nullptr;
    m_pBuffer = ReadPackRows(fp, m_Entry.szName);
    std::fclose(fp);
    return m_pBuffer;
}

const BMPPAK_Entry* CBmpPak::GetEntry(int index) {
    if (m_pPak == nullptr) {
        OutputDebugString(
            " \n\n\n ========Error On LoadBmp( int id ),Because you didn't call Set( bmppakfilename ) !!! ========\n\n\n");
        return nullptr;
    }
    FILE* fp = OpenPack(" \n\n\n=======the bmp or BmpPackage file was not found=======\n\n\n", true);
    if (fp == nullptr) return nullptr;
    bool ok = index >= 0 && index < m_nCount && ReadEntry(fp, index);
    std::fclose(fp);
    if (!ok) {
        OutputDebugString("\n\n\n ======== LoadBmp( int id ) 输入的 ID 非法 ======== \n\n\n");
        return nullptr;
    }
    Unscramble(m_Entry.szName);
    // Points into the reader; the next entry read overwrites it.
    return &m_Entry;
}

bool CBmpPak::IsWhole() {
    FILE* fp = OpenPack(kNoPackText, true);
    if (fp == nullptr) return false;
    const long fileSize = FileSize(fp);
    // The table itself must fit before its entries are walked: 3 entries need 92 + 828 = 920
    // bytes.
    bool whole = m_nCount > 0 && fileSize >= kHeaderSize + static_cast<long>(m_nCount) * kEntrySize;
    for (int i = 0; whole && i < m_nCount; ++i) {
        if (!ReadEntry(fp, i)) {
            whole = false;
            break;
        }
        const int bpp = m_Entry.nBpp;
        const int w = m_Entry.nWidth, h = m_Entry.nHeight;
        if ((bpp != 16 && bpp != 24 && bpp != 32) || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
            whole = false;
            break;
        }
        // The same row and range arithmetic as in ReadRows; the two must stay in step, or a pack
        // that passes here could fail to load. A 10 x 10 picture at 16 bits needs 20 * 10 = 200
        // bytes.
        const long row = ((static_cast<long>(w) * bpp / 8) + 3) & ~3L;
        const long offset = static_cast<long>(m_nDataBase) + m_Entry.nOffset;
        whole = offset >= 0 && offset <= fileSize && row * h <= fileSize - offset;
    }
    std::fclose(fp);
    return whole;
}

int CBmpPak::IsPackage() {
    FILE* fp = OpenPack(kNoPackText, true);
    if (fp == nullptr) return 0;
    std::fclose(fp);
    // The count as the header states it; no entry has been read.
    return m_nCount;
}

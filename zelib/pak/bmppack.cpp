/*
 * Builds and reads packs of uncompressed 8-bit bitmaps: a header, an index of named entries, then
 * for each entry a record with its pixels. Package goes through a list file and has PackageSingle
 * append each bitmap to a TMP file and its entry to an IDX file, then joins the two behind a
 * header. The readers open the pack anew in each call, check it in OpenPack, pick an entry by
 * number or name and pass the open file to ReadRecord, which closes it. No file stays open between
 * calls, and the pixel memory of a loaded bitmap belongs to the caller until FreeBitmap.
 */
#include "pak/bmppack.h"

#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "tools/pakio.h"
#include "platform/files.h"

static_assert(std::endian::native == std::endian::little, "info headers are copied as they are stored");
// The palette must follow the info header without padding, as it does in a BITMAPINFO.
static_assert(offsetof(LWC_Bitmap, bmiColors) == sizeof(BITMAPINFOHEADER));

namespace {

// Copies at most size - 1 characters and terminates.
void CopyText(char* out, std::size_t size, const char* text) {
    std::snprintf(out, size, "%s", text);
}

bool ReadHead(FILE* fp, LWC_Head* pHead) {
    BYTE b[LWC_HEAD_SIZE];
    if (std::fread(b, 1, sizeof b, fp) != sizeof b) return false;
    std::memcpy(pHead->szMagic, b, 8);
    // This makes the copy a proper string whatever the file held, which is why the test at the end
    // looks at the raw byte b[7] instead of the copy.
    pHead->szMagic[7] = 0;
    pHead->dwVersion = PAK_GetLE32(b + 8);
    pHead->dwFileSize = PAK_GetLE32(b + 12);
    pHead->dwHeadSize = PAK_GetLE32(b + 16);
    pHead->dwCount = PAK_GetLE32(b + 20);
    pHead->dwIndexSize = PAK_GetLE32(b + 24);
    pHead->dwDataSize = PAK_GetLE32(b + 28);
    std::memcpy(pHead->reserved, b + 32, 32);
    // The magic is compared as a string: its eighth byte must end it.
    return b[7] == 0 && std::strcmp(reinterpret_cast<const char*>(b), LWC_MAGIC) == 0;
}

bool WriteHead(FILE* fp, const LWC_Head& head) {
    // The reserved bytes are not taken from head; they reach the file as the zeros set here.
    BYTE b[LWC_HEAD_SIZE] = {};
    std::memcpy(b, LWC_MAGIC, sizeof LWC_MAGIC);
    PAK_PutLE32(b + 8, head.dwVersion);
    PAK_PutLE32(b + 12, head.dwFileSize);
    PAK_PutLE32(b + 16, head.dwHeadSize);
    PAK_PutLE32(b + 20, head.dwCount);
    PAK_PutLE32(b + 24, head.dwIndexSize);
    PAK_PutLE32(b + 28, head.dwDataSize);
    return std::fwrite(b, 1, sizeof b, fp) == sizeof b;
}

bool ReadIndex(FILE* fp, LWC_Index* pIndex) {
    BYTE b[LWC_INDEX_SIZE];
    if (std::fread(b, 1, sizeof b, fp) != sizeof b) return false;
    pIndex->dwOffset = PAK_GetLE32(b);
    pIndex->dwSize = PAK_GetLE32(b + 4);
    std::memcpy(pIndex->szName, b + 8, LWC_NAME_SIZE);
    pIndex->szName[LWC_NAME_SIZE - 1] = 0;
    return true;
}

bool WriteIndex(FILE* fp, const LWC_Index& index) {
    BYTE b[LWC_INDEX_SIZE] = {};
    PAK_PutLE32(b, index.dwOffset);
    PAK_PutLE32(b + 4, index.dwSize);
    // Only the characters of the name are copied, so bytes behind its NUL in memory do not reach
    // the file. The last byte of the field stays zero.
    std::memcpy(b + 8, index.szName, strnlen(index.szName, LWC_NAME_SIZE - 1));
    return std::fwrite(b, 1, sizeof b, fp) == sizeof b;
}

// The stored record: info header and palette as in the bitmap file, the pixel byte count,
// and four bytes that hold a pointer only in memory (written as zero).
void EncodeRecord(const LWC_Bitmap& bitmap, BYTE* b) {
    std::memcpy(b, &bitmap.bmiHeader, sizeof bitmap.bmiHeader);
    // The info header takes 40 bytes and the 256 palette entries 1024, so the pixel count lies at
    // 1064 and the pointer's place at 1068.
    std::memcpy(b + 40, bitmap.bmiColors, sizeof bitmap.bmiColors);
    PAK_PutLE32(b + 1064, bitmap.dwDataSize);
    PAK_PutLE32(b + 1068, 0);
}

void DecodeRecord(const BYTE* b, LWC_Bitmap* pBitmap) {
    std::memcpy(&pBitmap->bmiHeader, b, sizeof pBitmap->bmiHeader);
    std::memcpy(pBitmap->bmiColors, b + 40, sizeof pBitmap->bmiColors);
    pBitmap->dwDataSize = PAK_GetLE32(b + 1064);
    // A decoded record has no pixels yet; the caller attaches a buffer afterwards.
    pBitmap->bufData = nullptr;
}

// Bytes of one stored row of 8-bit pixels.
long long RowBytes(long long width) { return (width + 3) / 4 * 4; }

// Whether GDI can take the record's info header with its pixels: an uncompressed 8-bit
// picture whose rows all lie inside the pixel block, and at most 256 colours.
bool RecordFitsData(const LWC_Bitmap& bitmap) {
    const BITMAPINFOHEADER& h = bitmap.bmiHeader;
    if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biBitCount != 8 || h.biCompression != BI_RGB) return false;
    // The palette has 256 entries, so a larger biClrUsed would send GDI past its end.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biClrUsed > 256) return false;
    // A negative height marks a picture stored from the top row down. It is widened before the
    // sign changes, because the lowest 32-bit value has no positive counterpart in 32 bits.
    const long long rows = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    // Rows are padded to four bytes: a width of 5 takes 8 bytes a row, so a height of 3 or -3
    // needs 24 bytes of pixels.
    return RowBytes(h.biWidth) * rows <= bitmap.dwDataSize;
}

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The next blank-separated word of a list file: 1, 0 at the end of the file, -1 when the
// word does not fit out (size bytes with its terminator).
int ReadWord(FILE* fp, char* out, int size) {
    int c;
    while ((c = std::fgetc(fp)) != EOF && IsBlank(c)) {
    }
    if (c == EOF) return 0;
    int n = 0;
    for (; c != EOF && !IsBlank(c); c = std::fgetc(fp)) {
        // With a size of 128 the 128th character is refused, which keeps room for the NUL. The
        // rest of the word is still unread then, so the caller cannot go on with the list.
        if (n >= size - 1) return -1;
        out[n++] = static_cast<char>(c);
    }
    out[n] = 0;
    return 1;
}

bool IsBmpName(const char* name) {
    char ext[LWC_NAME_SIZE] = "";
    GetFileExt(name, ext, sizeof ext);
    return StrSameNoCase(ext, "BMP");
}

}  // namespace

// Here n counts from one and is passed on as n - 1; anything below 1 gives the whole path, cut to
// size.
void GetPathTail(const char* path, char* out, int n, int size) {
    if (size <= 0) return;
    out[0] = 0;
    if (n < 1) {
        CopyText(out, static_cast<std::size_t>(size), path);
        return;
    }
    GetPathSegment(path, out, size, n - 1);
}

// ================================================================ names

CLwcPackage::CLwcPackage() : m_hWnd(nullptr) { SetName(""); }

CLwcPackage::CLwcPackage(const char* name) : m_hWnd(nullptr) { SetName(name); }

// Derives the three file names from one: "ART" becomes ART.LWC, ART.TMP and ART.IDX, while
// "ART.PAK" keeps its own name and has ART.TMP and ART.IDX beside it. A null name counts as empty.
void CLwcPackage::SetName(const char* name) {
    CopyText(m_szName, sizeof m_szName, name ? name : "");
    m_szTmpName[0] = 0;
    m_szIdxName[0] = 0;
    // An empty name stays empty: the builder and the readers refuse to work without one.
    if (m_szName[0] == 0) return;
    std::size_t cut = std::strlen(m_szName);
    const char* dot = std::strrchr(m_szName, '.');
    // A dot in first place does not count as the start of an extension.
    if (dot == nullptr || dot == m_szName) {
        // Four characters and the NUL must fit; a name too long for that stays without the
        // extension.
        if (cut + 4 < sizeof m_szName) std::strcat(m_szName, ".LWC");
    } else {
        cut = static_cast<std::size_t>(dot - m_szName);
    }
    std::snprintf(m_szTmpName, sizeof m_szTmpName, "%.*s.TMP", static_cast<int>(cut), m_szName);
    std::snprintf(m_szIdxName, sizeof m_szIdxName, "%.*s.IDX", static_cast<int>(cut), m_szName);
}

// Returns 0 in each case, so that a failing method can report and return in one statement. When a
// name is given, the closing bracket and line end are added here, which is why such texts end in
// an opening bracket. Messages longer than 127 characters are cut.
int CLwcPackage::Fail(unsigned number, const char* text, const char* name) {
    char message[128];
    std::snprintf(message, sizeof message, "%s%s%s", text, name ? name : "", name ? ">\n" : "");
    OutputDebugString(message);
    DEBUG_Error(m_hWnd, number, message, nullptr);
    return 0;
}

// ================================================================ builder

int CLwcPackage::LoadBitmap(const char* bmpFile, LWC_Index* pIndex, LWC_Bitmap* pBitmap) {
    FILE* fp = plat::OpenFile(bmpFile, "rb");
    if (!fp) return Fail(610, "CLwcPackage LoadBitmap() Error (0) : Bitmap File not found : <", bmpFile);

    BYTE fileHead[14];
    // Zeroed so that decoding below works on defined bytes even when the file was too short.
    BYTE record[LWC_BITMAP_SIZE] = {};
    // The info header decides what kind of bitmap this is; an 8-bit one must then hold its
    // whole colour table as well.
    const bool headers = std::fread(fileHead, 1, sizeof fileHead, fp) == sizeof fileHead &&
                         std::fread(record, 1, 40, fp) == 40;
    LWC_Bitmap bitmap;
    // This first decoding sees only the info header, the palette being still zero. The checks need
    // no more, and h refers into bitmap, so it stays valid when the record is decoded again with
    // its colours.
    DecodeRecord(record, &bitmap);
    const BITMAPINFOHEADER& h = bitmap.bmiHeader;
    // 19778 is 0x4D42, the letters "BM" that start a bitmap file, read as a little-endian word.
    if (!headers || PAK_GetLE16(fileHead) != 19778) {
        std::fclose(fp);
        return Fail(611, "CLwcPackage LoadBitmap() Error (1) : Not a valid bitmap file : <", bmpFile);
    }
    if (h.biCompression != BI_RGB) {
        std::fclose(fp);
        return Fail(612, "CLwcPackage LoadBitmap() Error (2) : We does not support compressed bitmap : <", bmpFile);
    }
    if (h.biBitCount != 8) {
        std::fclose(fp);
        return Fail(613, "CLwcPackage LoadBitmap() Error (3) : Not a 256 color bitmap, we need only 256 color bitmaps : <",
                    bmpFile);
    }
    // Only bottom-up pictures are accepted for packing. The limits keep the pixel size within a
    // DWORD: 65535 by 65535 gives rows of 65536 bytes and 4294901760 bytes in all, just below 2 to
    // the power of 32. The palette is read only after the dimensions have passed.
    if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > 65535 || h.biHeight > 65535 ||
        std::fread(record + 40, 1, 1024, fp) != 1024) {
        std::fclose(fp);
        return Fail(611, "CLwcPackage LoadBitmap() Error (1) : Not a valid bitmap file : <", bmpFile);
    }
    DecodeRecord(record, &bitmap);

    const DWORD dataSize = static_cast<DWORD>(RowBytes(h.biWidth) * h.biHeight);
    BYTE* data = static_cast<BYTE*>(MEM_ALLOC(dataSize));
    if (!data) {
        std::fclose(fp);
        return Fail(614, "CLwcPackage LoadBitmap() Error (4) : Not enough memory to load bitmap data");
    }
    // The start of the pixels is taken from offset 10 of the file header, as other data may lie
    // between palette and pixels.
    const bool read = std::fseek(fp, static_cast<long>(PAK_GetLE32(fileHead + 10)), SEEK_SET) == 0 &&
                      std::fread(data, 1, dataSize, fp) == dataSize;
    std::fclose(fp);
    if (!read) {
        MEM_FREE(data);
        return Fail(611, "CLwcPackage LoadBitmap() Error (1) : Not a valid bitmap file : <", bmpFile);
    }

    // The caller's structures are filled only from here on, when nothing can fail any more; the
    // pixel buffer passes to the caller with them.
    bitmap.dwDataSize = dataSize;
    bitmap.bufData = data;
    *pBitmap = bitmap;
    // A placeholder: PackageSingle sets the offset once it knows where the record goes.
    pIndex->dwOffset = 0;
    // The size covers record and pixels together; ReadRecord later holds it against the pixel
    // count in the record.
    pIndex->dwSize = LWC_BITMAP_SIZE + dataSize;
    CopyText(pIndex->szName, sizeof pIndex->szName, bmpFile);
    return 1;
}

// Appends record and pixels to the TMP file and then the entry to the IDX file. The entry is
// written only when the data file has been closed without error, so an entry does not describe a
// half-written record. Offsets count from the start of the TMP file until Package shifts them.
int CLwcPackage::PackageSingle(const char* bmpFile) {
    if (m_szName[0] == 0)
        return Fail(606, "CLwcPackage PackageSingle() Error (0) : No LWC file name specified, Need LWC file name!\n");
    LWC_Index index;
    LWC_Bitmap bitmap;
    // The name is stored in a field of 128 characters and must come back whole.
    if (std::strlen(bmpFile) >= LWC_NAME_SIZE || !LoadBitmap(bmpFile, &index, &bitmap))
        return Fail(607, "CLwcPackage PackageSingle() Error (1) : Read bitmap file error : <", bmpFile);

    FILE* data = plat::OpenFile(m_szTmpName, "ab");
    if (!data) {
        FreeBitmap(&bitmap);
        return Fail(608, "CLwcPackage PackageSingle() Error (2) : write LWC file error, cannot open TMP file <",
                    m_szTmpName);
    }
    // A file opened for appending need not report its end as the position before the first write,
    // so the seek comes before ftell.
    std::fseek(data, 0, SEEK_END);
    index.dwOffset = static_cast<DWORD>(std::ftell(data));
    BYTE record[LWC_BITMAP_SIZE];
    EncodeRecord(bitmap, record);
    const bool written = std::fwrite(record, 1, sizeof record, data) == sizeof record &&
                         std::fwrite(bitmap.bufData, 1, bitmap.dwDataSize, data) == bitmap.dwDataSize;
    FreeBitmap(&bitmap);
    // Closing flushes buffered bytes, so its result counts as part of the write. It stands first
    // in the condition so that the file is closed even after a failed write.
    if (std::fclose(data) != 0 || !written)
        return Fail(608, "CLwcPackage PackageSingle() Error (2) : write LWC file error, cannot open TMP file <",
                    m_szTmpName);

    FILE* idx = plat::OpenFile(m_szIdxName, "ab");
    if (!idx)
        return Fail(609, "CLwcPackage PackageSingle() Error (3) : write LWC file error, cannot open LWC file <",
                    m_szIdxName);
    const bool indexed = WriteIndex(idx, index);
    if (std::fclose(idx) != 0 || !indexed)
        return Fail(609, "CLwcPackage PackageSingle() Error (3) : write LWC file error, cannot open LWC file <",
                    m_szIdxName);
    return 1;
}

// The list holds a count and then that many bitmap names, separated by blanks. The pack is written
// front to back as header, index and data, which is why the sizes have to be known before the
// first byte goes out.
int CLwcPackage::Package(const char* listFile) {
    if (m_szName[0] == 0)
        return Fail(600, "CLwcPackage Package() Error (0) : No LWC file name specified, Need LWC file name!\n");
    FILE* list = plat::OpenFile(listFile, "rt");
    if (!list) return Fail(601, "CLwcPackage Package() Error (1) : List file not found : <", listFile);
    int dwNum = -1;
    // A list that does not begin with a number gets the same refusal as a negative count.
    if (std::fscanf(list, "%d", &dwNum) != 1) dwNum = -1;
    DEBUG_Assert(dwNum >= 0 && dwNum < 65535);
    if (dwNum < 0 || dwNum > LWC_MAX_COUNT) {
        std::fclose(list);
        return Fail(602, "CLwcPackage Package() Error (2) : Package bitmap error : <", listFile);
    }

    // The temporary files start empty, so a list of no bitmaps still makes an (empty) pack.
    DeleteFile(m_szTmpName);
    // PackageSingle appends to both files, so leftovers of an earlier run would slip into the new
    // pack and shift its offsets.
    DeleteFile(m_szIdxName);
    auto failTemp = [&](unsigned number, const char* text, const char* name) {
        DeleteFile(m_szTmpName);
        DeleteFile(m_szIdxName);
        return Fail(number, text, name);
    };
    for (const char* temp : {m_szTmpName, m_szIdxName}) {
        FILE* fp = plat::OpenFile(temp, "wb");
        if (fp) std::fclose(fp);
    }

    for (int i = 0; i < dwNum; ++i) {
        // A name with blanks comes as several words: join them until the name ends in .BMP.
        char name[LWC_NAME_SIZE] = "";
        int got = ReadWord(list, name, sizeof name);
        // "MY PIC.BMP" arrives as "MY", which has no BMP extension, and "PIC.BMP", which completes
        // it. The words are joined with one space, so a longer run of blanks in a name is not
        // kept.
        while (got == 1 && !IsBmpName(name)) {
            char word[LWC_NAME_SIZE];
            got = ReadWord(list, word, sizeof word);
            if (got != 1) break;
            // The 1 is for the space; the joined length must stay below the buffer size to leave
            // room for the NUL.
            if (std::strlen(name) + 1 + std::strlen(word) >= sizeof name) {
                got = -1;
                break;
            }
            std::strcat(name, " ");
            std::strcat(name, word);
        }
        if (got != 1 || !PackageSingle(name)) {
            std::fclose(list);
            return failTemp(602, "CLwcPackage Package() Error (2) : Package bitmap error : <", name);
        }
    }
    std::fclose(list);

    // Opening for writing empties an existing pack, so this waits until the whole list has been
    // packed.
    FILE* pack = plat::OpenFile(m_szName, "wb");
    if (!pack) return failTemp(603, "CLwcPackage Package() Error (3) : Combine LWC file error, cannot open LWC file <",
                               m_szName);
    FILE* data = plat::OpenFile(m_szTmpName, "rb");
    // The index file is opened only when the data file was, so failPack can tell by the null
    // pointers what there is to close.
    FILE* idx = data ? plat::OpenFile(m_szIdxName, "rb") : nullptr;
    // Every later failure leaves no pack behind: a half-written one would be taken as whole.
    auto failPack = [&](unsigned number, const char* text, const char* name) {
        if (idx) std::fclose(idx);
        if (data) std::fclose(data);
        std::fclose(pack);
        DeleteFile(m_szName);
        return failTemp(number, text, name);
    };
    if (!data) return failPack(604, "CLwcPackage Package() Error (4) : Combine LWC file error, cannot open TMP file <",
                               m_szTmpName);
    if (!idx) return failPack(605, "CLwcPackage Package() Error (5) : Combine IDX file error, cannot open TMP file <",
                              m_szIdxName);
    const char* combineError = "CLwcPackage Package() Error (3) : Combine LWC file error, cannot open LWC file <";

    LWC_Head head = {};
    head.dwVersion = LWC_VERSION;
    head.dwHeadSize = LWC_HEAD_SIZE;
    head.dwCount = static_cast<DWORD>(dwNum);
    // A first pass over the entries adds up the sizes for the header. The sums have 64 bits so
    // that they cannot wrap before the limit is checked.
    unsigned long long indexSize = 0, dataSize = 0;
    LWC_Index index;
    for (int i = 0; i < dwNum; ++i) {
        if (!ReadIndex(idx, &index))
            return failPack(605, "CLwcPackage Package() Error (5) : Combine IDX file error, cannot open TMP file <",
                            m_szIdxName);
        indexSize += LWC_INDEX_SIZE;
        dataSize += index.dwSize;
    }
    const unsigned long long fileSize = LWC_HEAD_SIZE + indexSize + dataSize;
    // The readers seek with a long, which has 32 bits on Windows, so a pack must not grow past
    // what that can address.
    if (fileSize > 0x7FFFFFFF) return failPack(603, combineError, m_szName);
    head.dwIndexSize = static_cast<DWORD>(indexSize);
    head.dwDataSize = static_cast<DWORD>(dataSize);
    head.dwFileSize = static_cast<DWORD>(fileSize);
    if (!WriteHead(pack, head)) return failPack(603, combineError, m_szName);

    // The second pass needs the entries again from the start, this time to write them out with
    // their final offsets.
    std::rewind(idx);
    for (int i = 0; i < dwNum; ++i) {
        if (!ReadIndex(idx, &index))
            return failPack(605, "CLwcPackage Package() Error (5) : Combine IDX file error, cannot open TMP file <",
                            m_szIdxName);
        // Turns an offset in the TMP file into one in the pack. With two entries, the record at 0
        // moves to LWC_HEAD_SIZE + 2 * LWC_INDEX_SIZE, directly behind the index.
        index.dwOffset += LWC_HEAD_SIZE + head.dwIndexSize;
        if (!WriteIndex(pack, index)) return failPack(603, combineError, m_szName);
    }

    std::rewind(data);
    BYTE block[16384];
    // Copies exactly the bytes the entries add up to: 40000 go as 16384, 16384 and 7232. A shorter
    // TMP file fails here.
    for (unsigned long long left = dataSize; left > 0;) {
        const std::size_t n = left < sizeof block ? static_cast<std::size_t>(left) : sizeof block;
        if (std::fread(block, 1, n, data) != n)
            return failPack(604, "CLwcPackage Package() Error (4) : Combine LWC file error, cannot open TMP file <",
                            m_szTmpName);
        if (std::fwrite(block, 1, n, pack) != n) return failPack(603, combineError, m_szName);
        left -= n;
    }

    std::fclose(idx);
    std::fclose(data);
    idx = data = nullptr;
    // The file counts as closed even when this reports an error, so the pack is deleted here and
    // the failure goes through failTemp; failPack would close it a second time.
    if (std::fclose(pack) != 0) {
        DeleteFile(m_szName);
        return failTemp(603, combineError, m_szName);
    }
    DeleteFile(m_szTmpName);
    DeleteFile(m_szIdxName);
    return 1;
}

// ================================================================ readers

void CLwcPackage::FreeBitmap(LWC_Bitmap* pData) {
    DEBUG_Assert(pData);
    if (!pData) return;
    DEBUG_Assert(pData->bufData);
    if (pData->bufData) MEM_FREE(pData->bufData);
    // Clearing the pointer keeps a second call from freeing the same block again.
    pData->bufData = nullptr;
}

// On success the file is open just behind the header, at the first index entry, and the caller has
// to close it. On failure the error has already been reported under the caller's own numbers and
// texts.
FILE* CLwcPackage::OpenPack(LWC_Head* pHead, unsigned notFound, const char* notFoundText, unsigned badFormat,
                            const char* badFormatText) {
    FILE* fp = plat::OpenFile(m_szName, "rb");
    if (!fp) {
        Fail(notFound, notFoundText, m_szName);
        return nullptr;
    }
    // The index follows the header; a count that puts it past the end is damage too.
    const long length = PAK_FileLength(fp);
    // The index size is worked out in 64 bits, so a huge count cannot wrap round to a small one
    // that seems to fit.
    if (!ReadHead(fp, pHead) ||
        LWC_HEAD_SIZE + static_cast<long long>(pHead->dwCount) * LWC_INDEX_SIZE > static_cast<long long>(length)) {
        std::fclose(fp);
        Fail(badFormat, badFormatText, m_szName);
        return nullptr;
    }
    return fp;
}

// Takes over fp and closes it on success as well as on failure, so callers must not touch it
// afterwards. The caller's bitmap is written only when the pixels have been read whole.
int CLwcPackage::ReadRecord(FILE* fp, const LWC_Index& index, LWC_Bitmap* pBitmap, unsigned badFormat,
                            const char* badFormatText, unsigned noMemory, const char* noMemoryText) {
    const long length = PAK_FileLength(fp);
    BYTE record[LWC_BITMAP_SIZE];
    LWC_Bitmap bitmap;
    // The order matters: the size is tested first so that the subtraction below cannot go under
    // zero, and the range is tested before the seek.
    bool valid = index.dwSize >= LWC_BITMAP_SIZE &&
                 static_cast<long long>(index.dwOffset) + index.dwSize <= static_cast<long long>(length) &&
                 std::fseek(fp, static_cast<long>(index.dwOffset), SEEK_SET) == 0 &&
                 std::fread(record, 1, sizeof record, fp) == sizeof record;
    if (valid) {
        DecodeRecord(record, &bitmap);
        // The two stored sizes must agree: an entry of LWC_BITMAP_SIZE + 24 bytes needs a pixel
        // count of 24. Only then is the count used for allocating and reading.
        valid = bitmap.dwDataSize == index.dwSize - LWC_BITMAP_SIZE && RecordFitsData(bitmap);
    }
    if (!valid) {
        std::fclose(fp);
        return Fail(badFormat, badFormatText, m_szName);
    }
    bitmap.bufData = static_cast<BYTE*>(MEM_ALLOC(bitmap.dwDataSize));
    if (!bitmap.bufData) {
        std::fclose(fp);
        return Fail(noMemory, noMemoryText);
    }
    // The file still stands right behind the record, where its pixels begin.
    const bool read = std::fread(bitmap.bufData, 1, bitmap.dwDataSize, fp) == bitmap.dwDataSize;
    std::fclose(fp);
    if (!read) {
        MEM_FREE(bitmap.bufData);
        return Fail(badFormat, badFormatText, m_szName);
    }
    *pBitmap = bitmap;
    return 1;
}

// Returns the open pack with the entry in pIndex; closing it is up to the caller. Error numbers
// run on from firstCode: with 615, a missing file is 615, a bad format 616 and an index out of
// range 617.
FILE* CLwcPackage::OpenAtIndex(int nIndex, LWC_Index* pIndex, const char* func, unsigned firstCode,
                               const char* badFormatText) {
    char notFound[96];
    std::snprintf(notFound, sizeof notFound, "CLwcPackage %s() Error (0) : LWC File not found : ", func);
    LWC_Head head;
    FILE* fp = OpenPack(&head, firstCode, notFound, firstCode + 1, badFormatText);
    if (!fp) return nullptr;
    // The cast turns a negative index into a very large number, -1 into 4294967295, so this one
    // comparison refuses both ends.
    if (static_cast<DWORD>(nIndex) >= head.dwCount) {
        std::fclose(fp);
        char text[128];
        std::snprintf(text, sizeof text,
                      "CLwcPackage %s() Error (2) : Index is too large!\n Index is <%d>\n Total File Count is <%d>",
                      func, nIndex, static_cast<int>(head.dwCount));
        Fail(firstCode + 2, text);
        return nullptr;
    }
    // OpenPack has checked that dwCount entries fit in the file, so an index below the count gives
    // an offset inside it.
    if (std::fseek(fp, LWC_HEAD_SIZE + static_cast<long>(nIndex) * LWC_INDEX_SIZE, SEEK_SET) != 0 ||
        !ReadIndex(fp, pIndex)) {
        std::fclose(fp);
        Fail(firstCode + 1, badFormatText, m_szName);
        return nullptr;
    }
    return fp;
}

int CLwcPackage::GetBitmapByIndex(int nIndex, LWC_Bitmap* pBitmap) {
    DEBUG_Assert(strcmp( m_szName, "" ) != 0);
    DEBUG_Assert(nIndex >= 0);
    const char* badFormat = "CLwcPackage GetBitmapByIndex() Error (1) : Format error, this file is not a valid LWC file : <";
    LWC_Index index;
    FILE* fp = OpenAtIndex(nIndex, &index, "GetBitmapByIndex", 615, badFormat);
    if (!fp) return 0;
    // ReadRecord closes the file, so there is no fclose here.
    return ReadRecord(fp, index, pBitmap, 616, badFormat, 618,
                      "CLwcPackage GetBitmapByIndex() Error (3) : Not enough memory to load bitmap data!\n ");
}

int CLwcPackage::GetBitmapByName(const char* bmpfile, LWC_Bitmap* pBitmap) {
    DEBUG_Assert(bmpfile != NULL && strcmp(bmpfile, "") != 0);
    // The comparison and the error text below need a string even where the assertion does not stop
    // the program.
    if (!bmpfile) bmpfile = "";
    const char* badFormat = "CLwcPackage GetBitmapByName() Error (1) : Format error, this file is not a valid LWC file : <";
    LWC_Head head;
    FILE* fp = OpenPack(&head, 619, "CLwcPackage GetBitmapByName() Error (0) : LWC File not found : <", 620, badFormat);
    if (!fp) return 0;
    LWC_Index index;
    // OpenPack left the file at the first entry, so the index is read straight through. When a
    // name occurs twice, the first entry wins, and a match hands the file to ReadRecord to close.
    for (DWORD i = 0; i < head.dwCount; ++i) {
        if (!ReadIndex(fp, &index)) {
            std::fclose(fp);
            return Fail(620, badFormat, m_szName);
        }
        if (StrSameNoCase(index.szName, bmpfile))
            return ReadRecord(fp, index, pBitmap, 620, badFormat, 622,
                              "CLwcPackage GetBitmapByName() Error (3) : Not enough memory to load bitmap data!\n ");
    }
    std::fclose(fp);
    return Fail(621, "CLwcPackage GetBitmapByName() Error (2) : File not found in the package : <", bmpfile);
}

int CLwcPackage::GetFileCount() {
    LWC_Head head;
    FILE* fp = OpenPack(&head, 623, "CLwcPackage GetFileCount() Error (0) : LWC File not found : ", 624,
                        "CLwcPackage GetFileCount() Error (1) : Format error, this file is not a valid LWC file : <");
    // Failure is -1 here, not 0, because an empty pack is valid and has a count of 0.
    if (!fp) return -1;
    std::fclose(fp);
    return static_cast<int>(head.dwCount);
}

int CLwcPackage::GetFileName(int nIndex, char* out) {
    LWC_Index index;
    FILE* fp = OpenAtIndex(nIndex, &index, "GetFileName", 625,
                           "CLwcPackage GetFileName() Error (1) : Format error, this file is not a valid LWC file : <");
    if (!fp) return 0;
    // OpenAtIndex has already read the entry, so the file is no longer needed.
    std::fclose(fp);
    // The caller's buffer must hold LWC_NAME_SIZE bytes, since no size is passed in.
    CopyText(out, LWC_NAME_SIZE, index.szName);
    return 1;
}

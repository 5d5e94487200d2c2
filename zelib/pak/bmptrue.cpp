/*
 * Reads named 16- and 24-bit pictures out of one pack file and copies their rows into memory or a
 * locked surface. Open loads the header and the whole index and keeps the file open; from then on
 * a non-null index buffer is the sign that the bag is usable. A load finds its record in that
 * buffer by number or name, checks its size and place against the file length, seeks, and reads
 * the rows, clipped or only on an exact fit. The file can still be open after a failed Open, so
 * Close or the destructor has to follow in that case too.
 */
#include "pak/bmptrue.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "draw/ddsurface.h"
#include "tools/pakio.h"
#include "platform/files.h"
#include "tools/debugapi.h"
#include "tools/zestring.h"

// Set at the end of a successful Open and cleared only by an object that holds an index, so
// closing a bag that failed to open leaves another bag's mark alone.
int Bag_Mark = 0;

namespace {

// Reports a fault of the program (a caller's wrong number, a surface that does not lock,
// memory) with its own expression text. Faults of the file are the file's: FileFault.
#define BAG_ASSERT(text) (DEBUG_Assert)(text, __FILE__, __LINE__, nullptr)

// Takes one index record apart field by field, so the struct need not have the layout of the file.
// All 284 bytes of the record must be readable at b.
Compress_Info_Data DecodeRecord(const BYTE* b) {
    Compress_Info_Data info;
    info.nBits = static_cast<int>(PAK_GetLE32(b));
    info.nWidth = static_cast<int>(PAK_GetLE32(b + 4));
    info.nHeight = static_cast<int>(PAK_GetLE32(b + 8));
    std::memcpy(info.szName, b + 12, sizeof info.szName);
    // A name that fills all 256 bytes has no terminator in the file; its last character is given
    // up so that comparing and printing stop inside the array.
    info.szName[sizeof info.szName - 1] = 0;
    info.Dat_address = static_cast<int>(PAK_GetLE32(b + 268));
    info.nSize = static_cast<int>(PAK_GetLE32(b + 276));
    return info;
}

// Width and height from 1 to 32767, so that row bytes and picture sizes stay small numbers.
bool SizeIsSound(const Compress_Info_Data& info) {
    return info.nWidth > 0 && info.nHeight > 0 && info.nWidth <= 0x7FFF && info.nHeight <= 0x7FFF;
}

// 0 stands for a depth that is not copied; ReadPicture and LoadExact turn it into success without
// reading. The width must have passed SizeIsSound first, or the product could overflow an int.
int RowBytesOf(const Compress_Info_Data& info) {
    if (info.nBits == 16) return info.nWidth * 2;
    if (info.nBits == 24) return info.nWidth * 3;
    return 0;
}

}  // namespace

CBmpBag::CBmpBag()
    : Compress_Head{}, Compress_Files(nullptr), Compress_Idx_Buf(nullptr), address(0), m_nFileLength(0), m_szFile{} {}

// Only logs and changes no state, so the caller still has to return its own failure. The text uses
// m_szFile, which is why Open fills that in before its first check.
void CBmpBag::FileFault(const char* what, const char* picture) const {
    std::string text = "CBmpBag Error : the bitmap pack <";
    text += m_szFile;
    text += "> ";
    text += what;
    if (picture != nullptr) {
        text += " <";
        text += picture;
        text += ">";
    }
    text += "\n";
    OutputDebugString(text.c_str());
}

CBmpBag::~CBmpBag() {
    if (Compress_Idx_Buf) {
        MEM_FREE(Compress_Idx_Buf);
        Bag_Mark = 0;
    }
    // Tested apart from the index: an Open that failed after opening the file leaves the file here
    // without an index.
    if (Compress_Files) std::fclose(Compress_Files);
}

// Each check must pass before the next value is used, and the index buffer is non-null only when
// the whole index was read. On failure the file may stay open until Close, the destructor or the
// next Open.
int CBmpBag::Open(const char* name) {
    DEBUG_Assert(!Bag_Mark);
    // An object opened again gives up what it held first.
    if (Compress_Idx_Buf) MEM_FREE(Compress_Idx_Buf);
    Compress_Idx_Buf = nullptr;
    if (Compress_Files) std::fclose(Compress_Files);
    Compress_Files = nullptr;
    // Clears what an earlier Open left, so that a failure further down does not leave the old
    // picture count or file length behind.
    std::memset(Compress_Head.szMagic, 0, sizeof Compress_Head.szMagic);
    Compress_Head.File_Number = 0;
    m_nFileLength = 0;
    std::snprintf(m_szFile, sizeof m_szFile, "%s", name != nullptr ? name : "");
    // A null name takes the same path as a file that cannot be opened.
    Compress_Files = name != nullptr ? plat::OpenFile(name, "rb") : nullptr;
    if (!Compress_Files) {
        FileFault("is missing");
        return 0;
    }
    // Measured once here; every later range check compares with this value.
    m_nFileLength = PAK_FileLength(Compress_Files);
    BYTE head[BMPBAG_HEAD_SIZE];
    if (std::fread(head, 1, sizeof head, Compress_Files) != sizeof head) {
        FileFault("is too short for its header");
        return 0;
    }
    std::memcpy(Compress_Head.szMagic, head, sizeof Compress_Head.szMagic);
    // The stored magic may lack a terminator, and strcmp would then run past the array.
    Compress_Head.szMagic[sizeof Compress_Head.szMagic - 1] = 0;
    if (std::strcmp(Compress_Head.szMagic, BMPBAG_MAGIC) != 0) {
        FileFault("is not a bitmap pack (its header is damaged)");
        return 0;
    }
    Compress_Head.File_Number = static_cast<int>(PAK_GetLE32(head + 20));
    Compress_Head.nIndexSize = static_cast<int>(PAK_GetLE32(head + 32));

    // The index must hold every record and lie inside the file.
    const long long need = static_cast<long long>(Compress_Head.File_Number) * BMPBAG_RECORD_SIZE;
    // The count is tested for below zero because a stored value of 2^31 or more turns negative in
    // the cast, which would make need negative and let the size test pass.
    if (Compress_Head.File_Number < 0 || Compress_Head.nIndexSize < need ||
        Compress_Head.nIndexSize > m_nFileLength - BMPBAG_HEAD_SIZE) {
        FileFault("is damaged: its index does not fit its pictures or the file");
        Compress_Head.File_Number = 0;
        return 0;
    }
    // The extra byte keeps the request above zero for a bag without pictures, which still needs a
    // non-null buffer to count as open.
    Compress_Idx_Buf = static_cast<BYTE*>(MEM_ALLOC(static_cast<DWORD>(Compress_Head.nIndexSize) + 1));
    if (!Compress_Idx_Buf) {
        BAG_ASSERT("Compress_Idx_Buf != NULL");
        return 0;
    }
    if (std::fread(Compress_Idx_Buf, 1, static_cast<std::size_t>(Compress_Head.nIndexSize), Compress_Files) !=
        static_cast<std::size_t>(Compress_Head.nIndexSize)) {
        FileFault("is damaged: its index does not read");
        Compress_Head.File_Number = 0;
        MEM_FREE(Compress_Idx_Buf);
        Compress_Idx_Buf = nullptr;
        return 0;
    }
    // Set last, so that no failure above can leave the mark standing for a bag that is not usable.
    Bag_Mark = 1;
    return Compress_Head.File_Number;
}

// Releases the file even when there is no index, so it serves after a failed Open as well. Only
// the index decides the answer and whether the mark is cleared. A second call finds both pointers
// null and returns 0.
int CBmpBag::Close() {
    // A bag whose Open failed holds no index: closing it is what every caller does.
    const bool open = Compress_Idx_Buf != nullptr;
    if (Compress_Idx_Buf) MEM_FREE(Compress_Idx_Buf);
    Compress_Idx_Buf = nullptr;
    if (Compress_Files) std::fclose(Compress_Files);
    Compress_Files = nullptr;
    if (!open) return 0;
    Bag_Mark = 0;
    return 1;
}

// ================================================================ index

int CBmpBag::GetInfo(Compress_Info_Data* pRecord, int n) {
    if (!Compress_Idx_Buf) return 0;  // the failed Open said why
    if (n < 1 || n > Compress_Head.File_Number) {
        // The assertion box can return when the user chooses to go on, so the failure is still
        // returned to the caller.
        BAG_ASSERT("n >= 1 && n <= Compress_Head.File_Number");
        return 0;
    }
    *pRecord = DecodeRecord(Record(n - 1));
    return 1;
}

// Searches from the first record and decodes each one, so the cost grows with the count and the
// first of several equal names wins. The answer is the record's position plus 1, which leaves 0
// free for not found.
int CBmpBag::GetIndexByName(const char* name) {
    if (!Compress_Idx_Buf) return 0;
    for (int i = 0; i < Compress_Head.File_Number; ++i) {
        if (StrSameNoCase(DecodeRecord(Record(i)).szName, name)) return i + 1;
    }
    return 0;
}

int CBmpBag::GetInfoByName(Compress_Info_Data* pRecord, const char* name) {
    const int n = GetIndexByName(name);
    if (n == 0) {
        // A bag that did not open said so already.
        if (Compress_Idx_Buf) FileFault("holds no picture", name);
        return 0;
    }
    *pRecord = DecodeRecord(Record(n - 1));
    return 1;
}

// Works from the length and name kept by this object's last Open, so info has to come from the
// same bag. Another depth counts as 0 bytes and passes if its size and offset are sound.
int CBmpBag::CheckPicture(const Compress_Info_Data& info, int is555) {
    return CopyFits(info, is555 ? Copy::Layout555 : Copy::Layout565) ? 1 : 0;
}

// ================================================================ loaders

long long CBmpBag::CopyStart(const Compress_Info_Data& info, Copy copy) {
    // Only a 16-bit picture has a second copy; its place follows from the first one.
    long long start = info.Dat_address;
    // For 100 x 50 pixels at offset 1000 the first copy takes 100 * 2 * 50 = 10000 bytes, so the
    // 565 copy starts at 11000. A 24-bit picture keeps its one offset.
    if (copy == Copy::Layout565 && info.nBits == 16) start += static_cast<long long>(info.nWidth) * 2 * info.nHeight;
    return start;
}

bool CBmpBag::CopyFits(const Compress_Info_Data& info, Copy copy) const {
    if (!SizeIsSound(info)) {
        FileFault("is damaged: the size of a picture is out of range:", info.szName);
        return false;
    }
    // 64 bits are needed: 32767 * 3 * 32767 is more than an int holds. The size is checked first
    // because it bounds this product.
    const long long bytes = static_cast<long long>(RowBytesOf(info)) * info.nHeight;
    if (info.nSize < bytes || info.Dat_address < 0 || CopyStart(info, copy) + bytes > m_nFileLength) {
        FileFault("is damaged: a picture lies outside the file:", info.szName);
        return false;
    }
    return true;
}

// Leaves the file positioned on the first byte of the chosen copy, so the read must follow before
// anything else moves the file.
int CBmpBag::SeekPicture(const Compress_Info_Data& info, Copy copy, int* pRowBytes) {
    if (!Compress_Files) {
        BAG_ASSERT("Compress_Files != NULL");  // no loader runs on a bag that did not open
        return 0;
    }
    if (!CopyFits(info, copy)) return 0;
    const int rowBytes = RowBytesOf(info);
    const long long start = CopyStart(info, copy);
    if (std::fseek(Compress_Files, info.Dat_address, SEEK_SET) != 0) {
        FileFault("does not read at a picture:", info.szName);
        return 0;
    }
    // True only for the 565 copy of a 16-bit picture; the other choices are already in place.
    if (start != info.Dat_address) {
        address = static_cast<long>(start);
        if (std::fseek(Compress_Files, address, SEEK_SET) != 0) {
            FileFault("does not read at a picture:", info.szName);
            return 0;
        }
    }
    *pRowBytes = rowBytes;
    return 1;
}

// The destination must have pitch * rows writable bytes. A picture wholly outside it, or of
// another depth, succeeds without a copy. When a read fails, the direct path leaves the rows read
// so far in dest, while the clipped path has not touched it.
int CBmpBag::ReadPicture(const Compress_Info_Data& info, int x, int y, BYTE* dest, long pitch, long rows,
                         Copy copy) {
    // Clipping cuts only at the right and bottom; a negative offset would write in front of dest.
    if (x < 0 || y < 0) {
        BAG_ASSERT("x >= 0 && y >= 0");
        return 0;
    }
    int rowBytes = 0;
    if (!SeekPicture(info, copy, &rowBytes)) return 0;
    if (rowBytes == 0) return 1;

    // Rows straight from the file when the picture fills the destination's rows exactly.
    if (rowBytes == pitch && x == 0 && y == 0 && info.nHeight <= rows) {
        for (int i = 0; i < info.nHeight; ++i) {
            if (std::fread(dest + static_cast<long>(i) * pitch, 1, static_cast<std::size_t>(rowBytes),
                           Compress_Files) != static_cast<std::size_t>(rowBytes)) {
                FileFault("does not read a picture whole:", info.szName);
                return 0;
            }
        }
        return 1;
    }

    // Otherwise the part inside the destination: (x, y, x + row bytes, y + height) cut by
    // (0, 0, pitch, rows).
    const long right = x + static_cast<long>(rowBytes) < pitch ? x + static_cast<long>(rowBytes) : pitch;
    const long bottom = y + static_cast<long>(info.nHeight) < rows ? y + static_cast<long>(info.nHeight) : rows;
    const long width = right - x, height = bottom - y;
    if (width <= 0 || height <= 0) return 1;
    // Rows lie back to back in the file, so they are read at full width and cut in memory; rows
    // below the destination are not read. The example above reads 200 * 80 = 16000 bytes.
    const std::size_t bytes = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height);
    BYTE* Bmp_Data_Buf_Change = static_cast<BYTE*>(MEM_ALLOC(static_cast<DWORD>(bytes)));
    if (!Bmp_Data_Buf_Change) {
        BAG_ASSERT("Bmp_Data_Buf_Change != NULL");
        return 0;
    }
    const bool read = std::fread(Bmp_Data_Buf_Change, 1, bytes, Compress_Files) == bytes;
    if (read) {
        for (long i = 0; i < height; ++i)
            std::memcpy(dest + x + (y + i) * pitch, Bmp_Data_Buf_Change + i * rowBytes, static_cast<std::size_t>(width));
    } else {
        FileFault("does not read a picture whole:", info.szName);
    }
    MEM_FREE(Bmp_Data_Buf_Change);
    return read ? 1 : 0;
}

// Takes pitch and row count from the lock, so clipping follows the real surface. Once locked, the
// surface is unlocked whether or not the read succeeded.
int CBmpBag::LoadSurface(const Compress_Info_Data& info, int x, int y, CDDSurface* surface, Copy copy) {
    DDSURFACEDESC2 ddsd;
    std::memset(&ddsd, 0, sizeof ddsd);
    if (!surface || !surface->Lock(&ddsd)) {
        BAG_ASSERT("DD_Surface->Lock( &ddsd )");
        return 0;
    }
    const int result = ReadPicture(info, x, y, static_cast<BYTE*>(ddsd.lpSurface), ddsd.lPitch,
                                   static_cast<long>(ddsd.dwHeight), copy);
    surface->Unlock();
    return result;
}

// Gets no buffer size, so the caller must provide pitch * nHeight bytes. The size is checked
// before RowBytesOf because the width may be damaged.
int CBmpBag::LoadExact(const Compress_Info_Data& info, int pitch, BYTE* buffer, int is555) {
    if (!SizeIsSound(info)) {
        FileFault("is damaged: the size of a picture is out of range:", info.szName);
        return 0;
    }
    // Nothing is copied unless the caller's rows are exactly the picture's.
    if (RowBytesOf(info) != pitch || pitch == 0) return 1;
    int rowBytes = 0;
    if (!SeekPicture(info, is555 ? Copy::Layout555 : Copy::Layout565, &rowBytes)) return 0;
    const std::size_t bytes = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(info.nHeight);
    if (std::fread(buffer, 1, bytes, Compress_Files) != bytes) {
        FileFault("does not read a picture whole:", info.szName);
        return 0;
    }
    return 1;
}

int CBmpBag::LoadToBuffer(int x, int y, SIZE dims, BYTE* buffer, int n) {
    Compress_Info_Data info;
    // The && keeps ReadPicture from running on a record that was not filled in. cx is the pitch in
    // bytes, not a width in pixels.
    return GetInfo(&info, n) && ReadPicture(info, x, y, buffer, dims.cx, dims.cy, Copy::First);
}

int CBmpBag::LoadToBufferByName(int x, int y, SIZE dims, BYTE* buffer, const char* name) {
    Compress_Info_Data info;
    return GetInfoByName(&info, name) && ReadPicture(info, x, y, buffer, dims.cx, dims.cy, Copy::First);
}

int CBmpBag::LoadToSurfacePlain(int x, int y, CDDSurface* surface, int n) {
    Compress_Info_Data info;
    return GetInfo(&info, n) && LoadSurface(info, x, y, surface, Copy::First);
}

int CBmpBag::LoadToSurfacePlainByName(int x, int y, CDDSurface* surface, const char* name) {
    Compress_Info_Data info;
    return GetInfoByName(&info, name) && LoadSurface(info, x, y, surface, Copy::First);
}

int CBmpBag::LoadToSurface(int x, int y, CDDSurface* surface, int n, int is555) {
    Compress_Info_Data info;
    return GetInfo(&info, n) && LoadSurface(info, x, y, surface, is555 ? Copy::Layout555 : Copy::Layout565);
}

int CBmpBag::LoadToSurfaceByName(int x, int y, CDDSurface* surface, const char* name, int is555) {
    Compress_Info_Data info;
    return GetInfoByName(&info, name) && LoadSurface(info, x, y, surface, is555 ? Copy::Layout555 : Copy::Layout565);
}

int CBmpBag::LoadToBufferExact(const int& pitch, BYTE* buffer, int n, int is555) {
    Compress_Info_Data info;
    return GetInfo(&info, n) && LoadExact(info, pitch, buffer, is555);
}

int CBmpBag::LoadToBufferExactByName(const int& pitch, BYTE* buffer, const char* name, int is555) {
    Compress_Info_Data info;
    return GetInfoByName(&info, name) && LoadExact(info, pitch, buffer, is555);
}

// Bitmap bags ("BmpBag2.0"): named true-colour pictures stored ready to copy byte for byte
// into a 16-bit (or 24-bit) surface. A 16-bit picture is stored twice, in the 555 layout
// and then in the 565 layout, and the caller picks the copy of the display's layout.
//
// File (little-endian, signed 32-bit numbers):
//   header, 40 bytes: magic "BmpBag2.0" in 16 bytes, -, picture count at 20, -, index
//                     size at 32, -
//   index at 40: one record of 284 bytes a picture, picture 1 first: bits (16 or 24),
//                width, height, name[256], absolute offset of the first pixel byte, -,
//                size of one copy in bytes, -
//   pixels: rows top to bottom, width * 2 (or * 3) bytes each, no padding; for 16 bits
//           the 565 copy follows the 555 copy at offset + width * height * 2.
//
// One bag is open at a time in the whole program (Bag_Mark). A fault of the file (missing,
// cut, a damaged header, index or record, a name it does not hold) is written to the debug
// log with the file's name and the operation fails; faults of the caller (a number out of
// range, a surface that does not lock) are reported through DEBUG_Assert.
#pragma once

#include <cstdio>

#include "platform/wintypes.h"

class CDDSurface;

#define BMPBAG_MAGIC "BmpBag2.0"
#define BMPBAG_HEAD_SIZE 40
#define BMPBAG_RECORD_SIZE 284

// 1 while a bag is open.
extern int Bag_Mark;

struct BmpBag_Head {
    char szMagic[16];
    int File_Number;
    int nIndexSize;
};

// One index record as the callers see it.
struct Compress_Info_Data {
    int nBits;    // 16 or 24
    int nWidth;   // pixels
    int nHeight;  // rows
    char szName[256];
    int Dat_address;  // absolute offset of the first pixel byte
    int nSize;        // bytes of one copy (at least row bytes * height)
};

class CBmpBag {
public:
    CBmpBag();
    // Gives back what an unclosed bag still holds.
    ~CBmpBag();
    CBmpBag(const CBmpBag&) = delete;
    CBmpBag& operator=(const CBmpBag&) = delete;

    // Reads header and index; the picture count, or 0 on failure (a bag of no pictures
    // opens but answers 0 too). The caller calls Close after either answer.
    int Open(const char* name);
    // 1 when a bag was open, 0 after a failed Open (nothing to close).
    int Close();

    // Pictures are numbered from 1.
    int GetInfo(Compress_Info_Data* pRecord, int n);
    // The first record whose name matches without regard to case.
    int GetInfoByName(Compress_Info_Data* pRecord, const char* name);
    // The number of the first picture of that name, or 0.
    int GetIndexByName(const char* name);
    // 1 when the record's size is sound and the copy LoadToSurface would take (is555 as
    // there) lies inside the file, so a surface of its size is worth making; otherwise
    // reported as the loaders report it.
    int CheckPicture(const Compress_Info_Data& info, int is555);

    // ---- loaders: x is a byte offset and y a row offset in the destination, both 0 or more.
    // Pictures are clipped to the destination; a buffer's dims are {pitch in bytes, rows}.
    // The plain loaders take the first copy; the others the 555 copy when is555 is not 0,
    // else the 565 copy. A picture of other bits than 16 or 24 copies nothing and succeeds.
    int LoadToBuffer(int x, int y, SIZE dims, BYTE* buffer, int n);
    int LoadToBufferByName(int x, int y, SIZE dims, BYTE* buffer, const char* name);
    int LoadToSurfacePlain(int x, int y, CDDSurface* surface, int n);
    int LoadToSurfacePlainByName(int x, int y, CDDSurface* surface, const char* name);
    int LoadToSurface(int x, int y, CDDSurface* surface, int n, int is555);
    int LoadToSurfaceByName(int x, int y, CDDSurface* surface, const char* name, int is555);
    // Whole rows into a buffer of the caller's pitch; copies only when the pitch equals the
    // picture's row bytes (and then returns 1 all the same otherwise).
    int LoadToBufferExact(const int& pitch, BYTE* buffer, int n, int is555);
    int LoadToBufferExactByName(const int& pitch, BYTE* buffer, const char* name, int is555);

private:
    // Which stored copy a loader reads.
    enum class Copy { First, Layout555, Layout565 };

    // Where the chosen copy's pixels start in the file.
    static long long CopyStart(const Compress_Info_Data& info, Copy copy);
    // Whether the record's size is sound and the chosen copy lies inside the file (reported
    // when not).
    bool CopyFits(const Compress_Info_Data& info, Copy copy) const;
    // Seeks to the chosen copy after checking the record against the file; the copy's
    // row bytes in *pRowBytes (0 for bits other than 16 and 24).
    int SeekPicture(const Compress_Info_Data& info, Copy copy, int* pRowBytes);
    // Reads the picture into destination memory of the given pitch and rows.
    int ReadPicture(const Compress_Info_Data& info, int x, int y, BYTE* dest, long pitch, long rows, Copy copy);
    int LoadSurface(const Compress_Info_Data& info, int x, int y, CDDSurface* surface, Copy copy);
    int LoadExact(const Compress_Info_Data& info, int pitch, BYTE* buffer, int is555);
    const BYTE* Record(int i) const { return Compress_Idx_Buf + static_cast<long>(i) * BMPBAG_RECORD_SIZE; }
    // One line in the debug log naming the file, what is wrong and the picture it concerns.
    void FileFault(const char* what, const char* picture = nullptr) const;

    BmpBag_Head Compress_Head;
    FILE* Compress_Files;
    BYTE* Compress_Idx_Buf;
    long address;  // offset of the second copy last sought
    long m_nFileLength;
    char m_szFile[260];  // the name Open was given
};

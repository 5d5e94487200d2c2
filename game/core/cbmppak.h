// Reads one picture's pixels from a ".GD" bitmap pack ("BmpPackage": many pictures in one
// file, by name or by index) or, with no pack set, from a plain ".bmp" file. The pixels come
// back as 24-bit rows, bottom row first, blue-green-red, each row padded to 4 bytes: the
// form CDDSurface::LoadBuffer takes. Pictures stored at 16 or 32 bits, or top-down, are
// converted; other depths are refused.
//
// Short-lived: construct one, set the pack, load, read the size, let it go. The buffer
// belongs to the reader and lives until its next load or its end.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tools/debugapi.h"

// One entry of a pack's table (276 bytes in the file).
struct BMPPAK_Entry {
    char szName[256];
    int32_t nWidth;
    int32_t nHeight;
    int32_t nBpp;
    int32_t nOffset;  // of the rows, from the pack's data base
    int32_t nReserved;
};

class CBmpPak : public CMemObject {
public:
    // Name byte k of a pack entry is stored XORed with the low byte of k + this key; the
    // pack writer of the data tools scrambles with the same constant.
    static constexpr DWORD kNameKey = 0x5C;

    CBmpPak();
    virtual ~CBmpPak();
    CBmpPak(const CBmpPak&) = delete;
    CBmpPak& operator=(const CBmpPak&) = delete;

    // The caller's text is kept, not copied; null reads plain ".bmp" files.
    void SetPak(const char* pak) { m_pPak = pak; }
    const char* GetPak() const { return m_pPak; }

    // The picture's rows, or null (with a debug text). Names are matched without regard
    // to letter case.
    BYTE* LoadBmp(const char* name);
    BYTE* LoadBmp(int index);
    // The entry with its name readable, or null; no pixels are read.
    const BMPPAK_Entry* GetEntry(int index);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetBpp() const { return m_nBpp; }

    // The pack's entry count; 0 when it is missing or not a pack.
    int IsPackage();
    // A pack with at least one entry whose every entry reads: a known depth, a sane size
    // and rows that lie wholly in the file. No pixels are read.
    bool IsWhole();

    // Bytes of one 24-bit row as handed back.
    static int RowBytes(int width) { return (width * 3 + 3) & ~3; }

private:
    void FreeBuffer();
    FILE* OpenPack(const char* notFoundText, bool readHeader);
    bool ReadEntry(FILE* fp, int index);
    void Unscramble(char* name) const;
    BYTE* ReadPackRows(FILE* fp, const char* name);

    DWORD m_Table[256];
    BYTE* m_pBuffer;
    const char* m_pPak;
    int m_nWidth;
    int m_nHeight;
    int m_nBpp;
    int m_nDataBase;
    int m_nCount;
    BMPPAK_Entry m_Entry;
};

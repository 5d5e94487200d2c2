// 256-colour packs ("LWCFILE", ".LWC"): uncompressed 8-bit Windows bitmaps kept with their
// own info header and palette, so that a bitmap read back can go to GDI unchanged. The
// builder gathers the bitmaps of a list file; the readers fetch one bitmap by index or by
// name. Every operation opens the pack, does its work and closes it again.
//
// File (little-endian):
//   header, 64 bytes: "LWCFILE\0", version 10, file size, header size 64, count,
//                     index size (count * 136), data size, 32 reserved bytes
//   index at 64, count * 136 bytes: offset of the bitmap record, record size
//                     (1072 + pixel bytes), name[128] (the bitmap's file name as listed)
//   data: each bitmap record, 40-byte info header, 256 palette entries (blue, green,
//         red, 0), pixel byte count, 4 unused bytes, then the pixel rows as in the file
//         (bottom row first, rows padded to 4 bytes)
//
// Failures are written to the debugger output and shown in the numbered error box
// (600 to 627) over the pack's owner window.
#pragma once

#include "platform/gdi.h"
#include "tools/debugapi.h"
#include "tools/zestring.h"  // GetFileExt

#define LWC_MAGIC "LWCFILE"
#define LWC_VERSION 10
#define LWC_HEAD_SIZE 64
#define LWC_INDEX_SIZE 136
#define LWC_NAME_SIZE 128
// Info header, palette, pixel byte count and the unused pointer slot, as stored.
#define LWC_BITMAP_SIZE 1072
#define LWC_MAX_COUNT 65534

struct LWC_Head {
    char szMagic[8];
    DWORD dwVersion;
    DWORD dwFileSize;
    DWORD dwHeadSize;
    DWORD dwCount;
    DWORD dwIndexSize;
    DWORD dwDataSize;
    BYTE reserved[32];
};

struct LWC_Index {
    DWORD dwOffset;  // absolute offset of the bitmap record
    DWORD dwSize;    // LWC_BITMAP_SIZE + pixel bytes
    char szName[LWC_NAME_SIZE];
};

// One bitmap in memory. Its first members are laid out as a BITMAPINFO with a full
// colour table, so (BITMAPINFO*)&bitmap and bufData go to CreateDIBitmap as they are.
struct LWC_Bitmap {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
    DWORD dwDataSize;
    BYTE* bufData;  // pixel rows, from the tracked allocator; CLwcPackage::FreeBitmap frees it
};

class CLwcPackage {
public:
    CLwcPackage();
    explicit CLwcPackage(const char* name);
    ~CLwcPackage() {}

    // The pack's name; a name without an extension gets ".LWC". The builder's temporary
    // files take the name with its extension replaced by ".TMP" and ".IDX".
    void SetName(const char* name);
    void SetWindow(HWND hWnd) { m_hWnd = hWnd; }
    HWND GetWindow() const { return m_hWnd; }

    // ---- builder
    // Builds the pack from a list file: a count, then that many bitmap file names.
    int Package(const char* listFile);
    // Appends one bitmap to the two temporary files.
    int PackageSingle(const char* bmpFile);
    // Reads an 8-bit uncompressed bitmap file; the index record gets offset 0.
    int LoadBitmap(const char* bmpFile, LWC_Index* pIndex, LWC_Bitmap* pBitmap);

    // ---- readers (the caller frees what they load with FreeBitmap)
    static void FreeBitmap(LWC_Bitmap* pData);
    int GetBitmapByIndex(int nIndex, LWC_Bitmap* pBitmap);
    int GetBitmapByName(const char* bmpfile, LWC_Bitmap* pBitmap);
    // The number of bitmaps, or -1.
    int GetFileCount();
    // out holds at least LWC_NAME_SIZE characters.
    int GetFileName(int nIndex, char* out);

    const char* GetName() const { return m_szName; }

private:
    // Writes the message (text, then the name and ">\n" when one is given) to the debugger
    // output and the error box; always 0.
    int Fail(unsigned number, const char* text, const char* name = nullptr);
    // Opens the pack and checks its header; the file, or null after the error box.
    FILE* OpenPack(LWC_Head* pHead, unsigned notFound, const char* notFoundText, unsigned badFormat,
                   const char* badFormatText);
    // Opens the pack and reads index entry nIndex; the file (placed after that entry), or
    // null after the error box. The messages name func; their numbers start at firstCode.
    FILE* OpenAtIndex(int nIndex, LWC_Index* pIndex, const char* func, unsigned firstCode, const char* badFormatText);
    // Reads the record an index entry points at and its pixels, after checking both
    // against the pack; 1, or 0 after the error box.
    int ReadRecord(FILE* fp, const LWC_Index& index, LWC_Bitmap* pBitmap, unsigned badFormat,
                   const char* badFormatText, unsigned noMemory, const char* noMemoryText);

    char m_szName[LWC_NAME_SIZE];
    char m_szTmpName[LWC_NAME_SIZE];
    char m_szIdxName[LWC_NAME_SIZE];
    HWND m_hWnd;
};

// The part of path after the n-th backslash from the right, or the whole path when it has
// fewer; GetPathTail(path, out, 1) is the file name. out holds size characters.
void GetPathTail(const char* path, char* out, int n, int size = LWC_NAME_SIZE);

// Sound packs: one read-only file of many sounds, with a table of wave formats ("FOMT"),
// an index of named entries ("INDE") and the samples of all entries ("DATA"). The chunks
// follow an 8-byte header in any order. One reader, g_WAPFile, serves every sound-effect
// player; at most one pack is open in it at a time.
#pragma once

#include <cstdio>

#include "platform/mmio.h"
#include "tools/debugapi.h"

#define WAP_NOENTRY 65535
#define WAP_NAMESIZE 256

// Header of a chunk: its id, the bytes of its body, and (for the tables) the number and
// size of its records.
struct WAPCHUNKHEADER {
    char szID[4];
    DWORD dwSize;
    DWORD dwCount;
    DWORD dwRecordSize;
};

// An index record: where the entry's samples begin in the "DATA" body, how many bytes
// they are, the number of their format record, and the entry's name (a relative path).
struct WAPINDEX {
    DWORD dwOffset;
    DWORD dwLength;
    DWORD dwFormat;
    char szName[WAP_NAMESIZE];
};

class CWAPFile : public CMemObject {
public:
    // The destructor leaves an open pack open: the players' pack operations close it.
    constexpr CWAPFile() = default;
    CWAPFile(const CWAPFile&) = delete;
    CWAPFile& operator=(const CWAPFile&) = delete;

    BOOL Open(const char* fileName);
    void Close();
    BOOL IsOpen() const { return m_fp != nullptr; }
    // The name the open pack was opened by (empty when none is open).
    const char* GetFileName() const { return m_szFileName; }

    // Positions the file at the chunk: at its header when bBack is set, else at its body.
    BOOL FindChunk(const char* id, BOOL bBack);
    BOOL ReadFormatHeader(WAPCHUNKHEADER* header);
    BOOL ReadIndexHeader(WAPCHUNKHEADER* header);
    BOOL ReadDataHeader(WAPCHUNKHEADER* header);

    // Records are copied field by field; a record shorter than ours is zero-filled and a
    // longer one cut, and the name always ends in a NUL.
    BOOL ReadFormat(DWORD dwFormat, WAVEFORMATEX* format);
    BOOL ReadIndex(DWORD dwEntry, WAPINDEX* index);
    // dwCount bytes of the entry's samples from dwOffset on; fails when the range leaves
    // the entry or the pack's data.
    BOOL ReadData(DWORD dwEntry, DWORD dwOffset, DWORD dwCount, void* buffer);
    // The first entry named so (ASCII case ignored); WAP_NOENTRY when there is none.
    DWORD FindByName(const char* name);

private:
    BOOL ReadHeader(const char* id, WAPCHUNKHEADER* header);
    // Reads record n of a table chunk into a zeroed buffer of `size` bytes.
    BOOL ReadRecord(const char* id, DWORD n, BYTE* out, DWORD size, BOOL checkCount);

    FILE* m_fp = nullptr;
    char m_szFileName[MAX_PATH] = {};
};

extern CWAPFile g_WAPFile;

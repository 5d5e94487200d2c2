// Little-endian fields of the pack files. Records are read into byte buffers and taken
// apart field by field, so no file layout depends on the compiler's struct layout.
#pragma once

#include <cstdio>

#include "platform/wintypes.h"

inline DWORD PAK_GetLE32(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}
inline WORD PAK_GetLE16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
inline void PAK_PutLE32(BYTE* p, DWORD v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
    p[2] = BYTE(v >> 16);
    p[3] = BYTE(v >> 24);
}

// Length of an open file in bytes (its position is kept); -1 when it cannot be told.
long PAK_FileLength(FILE* fp);

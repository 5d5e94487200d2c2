// RIFF files through buffered multimedia I/O, the way the engine's WAVE code reads and
// writes them: open with an I/O buffer the caller may fill or drain directly (GetInfo,
// Advance, SetInfo), descend into and ascend out of chunks, create chunks whose sizes are
// fixed up on the way out. Also the PCM wave format record shared with DirectSound.
#pragma once

#include "platform/win.h"

// ---------------------------------------------------------------- wave format
#define WAVE_FORMAT_PCM 1

// 18 bytes, packed as the files and the engine's records hold it.
#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

// ---------------------------------------------------------------- four-character codes
using FOURCC = DWORD;
#define MAKEFOURCC(a, b, c, d) \
    ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))
#define mmioFOURCC MAKEFOURCC
#define FOURCC_RIFF mmioFOURCC('R', 'I', 'F', 'F')
#define FOURCC_LIST mmioFOURCC('L', 'I', 'S', 'T')

// ---------------------------------------------------------------- handles and records
struct HMMIO__;
using HMMIO = HMMIO__*;
using HPSTR = char*;

struct MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;      // form type of "RIFF" and "LIST" chunks
    DWORD dwDataOffset;  // file offset of the chunk's data (for RIFF/LIST: of the form type)
    DWORD dwFlags;       // MMIO_DIRTY once created: the size is fixed up on ascent
};
using LPMMCKINFO = MMCKINFO*;
using LPCMMCKINFO = const MMCKINFO*;

// The buffer window of an open file. pchNext is the current position; bytes up to
// pchEndRead are valid; writing may go up to pchEndWrite. lBufOffset is the file offset of
// pchBuffer[0]. A caller that wrote into the buffer sets MMIO_DIRTY before SetInfo or Advance.
struct MMIOINFO {
    DWORD dwFlags;
    FOURCC fccIOProc;
    void* pIOProc;
    UINT wErrorRet;
    HANDLE htask;
    LONG cchBuffer;
    HPSTR pchBuffer;
    HPSTR pchNext;
    HPSTR pchEndRead;
    HPSTR pchEndWrite;
    LONG lBufOffset;
    LONG lDiskOffset;
    DWORD adwInfo[3];
    DWORD dwReserved1;
    DWORD dwReserved2;
    HMMIO hmmio;
};
using LPMMIOINFO = MMIOINFO*;
using LPCMMIOINFO = const MMIOINFO*;

// ---------------------------------------------------------------- flags and results
#define MMIO_READ 0x00000000
#define MMIO_WRITE 0x00000001
#define MMIO_READWRITE 0x00000002
#define MMIO_CREATE 0x00001000
#define MMIO_ALLOCBUF 0x00010000
#define MMIO_DIRTY 0x10000000

#define MMIO_FINDCHUNK 0x0010
#define MMIO_FINDRIFF 0x0020
#define MMIO_FINDLIST 0x0040
#define MMIO_CREATERIFF 0x0020
#define MMIO_CREATELIST 0x0040

#define MMIO_DEFAULTBUFFER 8192

#define MMSYSERR_NOERROR 0
#define MMSYSERR_INVALPARAM 11
#define MMIOERR_FILENOTFOUND 257
#define MMIOERR_OUTOFMEMORY 258
#define MMIOERR_CANNOTOPEN 259
#define MMIOERR_CANNOTCLOSE 260
#define MMIOERR_CANNOTREAD 261
#define MMIOERR_CANNOTWRITE 262
#define MMIOERR_CANNOTSEEK 263
#define MMIOERR_CANNOTEXPAND 264
#define MMIOERR_CHUNKNOTFOUND 265
#define MMIOERR_UNBUFFERED 266

#ifndef SEEK_SET
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#endif

// ---------------------------------------------------------------- operations
// The file name goes through the platform's path resolver. MMIO_CREATE truncates or
// creates; without it the file must exist. Every handle has its own buffer.
HMMIO mmioOpen(LPCSTR fileName, LPMMIOINFO info, DWORD flags);
MMRESULT mmioClose(HMMIO h, UINT flags);
LONG mmioRead(HMMIO h, HPSTR dst, LONG count);    // bytes read, 0 at the end, -1 on error
LONG mmioWrite(HMMIO h, const char* src, LONG count);  // bytes written, -1 on error
LONG mmioSeek(HMMIO h, LONG offset, int origin);  // new position, -1 on error

// Descend: reads the chunk header at the current position (with MMIO_FINDCHUNK,
// MMIO_FINDRIFF or MMIO_FINDLIST: the first such chunk with ck->ckid / ck->fccType, not
// going beyond the parent's end) and leaves the file at the chunk's data.
MMRESULT mmioDescend(HMMIO h, LPMMCKINFO ck, LPCMMCKINFO parent, UINT flags);
// Ascend: moves past the end of the chunk (and its pad byte); a chunk made by CreateChunk
// gets its size written from how far the file was written into it.
MMRESULT mmioAscend(HMMIO h, LPMMCKINFO ck, UINT flags);
MMRESULT mmioCreateChunk(HMMIO h, LPMMCKINFO ck, UINT flags);

MMRESULT mmioGetInfo(HMMIO h, LPMMIOINFO info, UINT flags);
MMRESULT mmioSetInfo(HMMIO h, LPCMMIOINFO info, UINT flags);
// Writes a dirty buffer out and moves the buffer window to the current position; with
// MMIO_READ it is filled from the file (pchEndRead == pchNext afterwards means the end).
MMRESULT mmioAdvance(HMMIO h, LPMMIOINFO info, UINT flags);

#define mmioOpenA mmioOpen

// RIFF WAVE files through the buffered multimedia file functions: whole loads and saves,
// and piecewise reads for streamed sounds. Every function returns 0 or one of the error
// codes below.
//
// Reading: WaveOpenFile -> WaveStartDataRead -> WaveReadFile ... -> WaveCloseReadFile.
// Writing: WaveCreateFile -> WaveStartDataWrite -> WaveWriteFile ... -> WaveCloseWriteFile.
// Format blocks and sample buffers handed out are tracked blocks: free them with MEM_Free
// (WaveCloseReadFile frees the format block it is given).
#pragma once

#include "platform/mmio.h"

#define WAVEERR_NOMEMORY 0xE000     // out of memory
#define WAVEERR_CANNOTOPEN 0xE100   // the file cannot be opened for reading
#define WAVEERR_NOTWAVE 0xE101      // not a valid WAVE file
#define WAVEERR_BADFORMAT 0xE102    // the format cannot be read
#define WAVEERR_CORRUPT 0xE103      // the data chunk ends before the bytes asked for
#define WAVEERR_CANNOTWRITE 0xE104  // the file cannot be created or written

// The format block: WAVEFORMATEX (18 bytes, cbSize = extra bytes) followed by the extra bytes.
int WaveOpenFile(const char* fileName, HMMIO* phmmioIn, WAVEFORMATEX** ppwfxInfo, MMCKINFO* pckInRIFF);
// Positions the file at the first sample; pckIn describes the "data" chunk, its size
// counting the bytes not yet read.
int WaveStartDataRead(HMMIO* phmmioIn, MMCKINFO* pckIn, MMCKINFO* pckInRIFF);
int WaveReadFile(HMMIO hmmioIn, UINT cbRead, BYTE* pbDest, MMCKINFO* pckIn, UINT* cbActualRead);
int WaveCloseReadFile(HMMIO* phmmio, WAVEFORMATEX** ppwfxSrc);
int WaveLoadFile(const char* fileName, UINT* cbSize, WAVEFORMATEX** ppwfxInfo, BYTE** ppbData);

int WaveCreateFile(const char* fileName, HMMIO* phmmioOut, WAVEFORMATEX* pwfxDest, MMCKINFO* pckOut,
                   MMCKINFO* pckOutRIFF);
int WaveStartDataWrite(HMMIO* phmmioOut, MMCKINFO* pckOut, MMIOINFO* pmmioinfoOut);
int WaveWriteFile(HMMIO hmmioOut, UINT cbWrite, const BYTE* pbSrc, MMCKINFO* pckOut, UINT* cbActualWrite,
                  MMIOINFO* pmmioinfoOut);
// Fixes the chunk sizes and writes the sample count into "fact".
int WaveCloseWriteFile(HMMIO* phmmioOut, MMCKINFO* pckOut, MMCKINFO* pckOutRIFF, MMIOINFO* pmmioinfoOut,
                       DWORD cSamples);
int WaveSaveFile(const char* fileName, UINT cbSize, DWORD cSamples, WAVEFORMATEX* pwfxDest, BYTE* pbData);

// The first 16 bytes of a format as files store them (little-endian); cbSize becomes 0.
void WaveDecodeFormat(const BYTE* b, WAVEFORMATEX* f);

// Copies the "DISP" and "plst" chunks of an input file's RIFF chunk to an output file.
int WaveCopyUselessChunks(HMMIO* phmmioIn, MMCKINFO* pckInRIFF, HMMIO* phmmioOut, MMCKINFO* pckOut);
int RiffCopyChunk(HMMIO hmmioIn, HMMIO hmmioOut, const MMCKINFO* lpck);

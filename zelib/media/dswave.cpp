/*
 * Reads and writes RIFF WAVE files through the buffered multimedia I/O of Windows. To read,
 * WaveOpenFile checks the file and yields its format, WaveStartDataRead moves to the samples and
 * WaveReadFile hands them out until the chunk is used up. To write, WaveCreateFile lays down the
 * headers, WaveStartDataWrite and WaveWriteFile add the samples, and WaveCloseWriteFile completes
 * the sizes and the sample count. WaveLoadFile and WaveSaveFile run these sequences in one call.
 * The state between calls lies in the handle and chunk records of the caller, which must be passed
 * on unchanged; results are 0 or an error code.
 */
#include "media/dswave.h"

#include <algorithm>
#include <cstring>

#include "tools/debugapi.h"

namespace {

constexpr DWORD kPcmFormatBytes = 16;  // the "fmt " body of a PCM file
constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kFact = mmioFOURCC('f', 'a', 'c', 't');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

// WAVE files store the low byte first: 0x44, 0xAC gives 0xAC44, which is 44100.
WORD Le16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
DWORD Le32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
void Put16(BYTE* p, WORD v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}
void Put32(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

// Writes 18 bytes, the extra size last; a PCM file takes only the first 16 of them.
void EncodeFormat(const WAVEFORMATEX* f, BYTE* b) {
    Put16(b, f->wFormatTag);
    Put16(b + 2, f->nChannels);
    Put32(b + 4, f->nSamplesPerSec);
    Put32(b + 8, f->nAvgBytesPerSec);
    Put16(b + 12, f->nBlockAlign);
    Put16(b + 14, f->wBitsPerSample);
    Put16(b + 16, f->cbSize);
}

// Bytes between the current position and the end of the file (-1 when unknown).
LONG BytesLeft(HMMIO h) {
    LONG here = mmioSeek(h, 0, SEEK_CUR);
    LONG end = mmioSeek(h, 0, SEEK_END);
    // The old position must be restored, because callers go on reading from it.
    if (here < 0 || end < 0 || mmioSeek(h, here, SEEK_SET) != here) return -1;
    return end - here;
}

}  // namespace

// Needs 16 bytes at b. The extra size is not among them, so it is set to 0 here and WaveOpenFile
// fills it in.
void WaveDecodeFormat(const BYTE* b, WAVEFORMATEX* f) {
    f->wFormatTag = Le16(b);
    f->nChannels = Le16(b + 2);
    f->nSamplesPerSec = Le32(b + 4);
    f->nAvgBytesPerSec = Le32(b + 8);
    f->nBlockAlign = Le16(b + 12);
    f->wBitsPerSample = Le16(b + 14);
    f->cbSize = 0;
}

// On success the caller owns the handle and the format block and gives both back with
// WaveCloseReadFile; on failure both are null. pckInRIFF is needed later to find the data chunk.
int WaveOpenFile(const char* fileName, HMMIO* phmmioIn, WAVEFORMATEX** ppwfxInfo, MMCKINFO* pckInRIFF) {
    *ppwfxInfo = nullptr;
    // MMIO_ALLOCBUF gives the handle the buffer that WaveReadFile copies from directly.
    HMMIO h = mmioOpen(fileName, nullptr, MMIO_ALLOCBUF | MMIO_READ);
    int err = 0;
    WAVEFORMATEX* block = nullptr;
    if (!h) {
        err = WAVEERR_CANNOTOPEN;
    } else if (mmioDescend(h, pckInRIFF, nullptr, 0) != 0 || pckInRIFF->ckid != FOURCC_RIFF ||
               pckInRIFF->fccType != kWave) {
        err = WAVEERR_NOTWAVE;
    } else {
        MMCKINFO ckIn{};
        ckIn.ckid = kFmt;
        BYTE head[kPcmFormatBytes];
        WAVEFORMATEX pcm{};
        WORD extra = 0;
        if (mmioDescend(h, &ckIn, pckInRIFF, MMIO_FINDCHUNK) != 0 || ckIn.cksize < kPcmFormatBytes) {
            err = WAVEERR_NOTWAVE;
        } else if (mmioRead(h, reinterpret_cast<HPSTR>(head), kPcmFormatBytes) != LONG(kPcmFormatBytes)) {
            err = WAVEERR_BADFORMAT;
        } else {
            WaveDecodeFormat(head, &pcm);
            // Only a non-PCM format has an extra size, and only inside its own chunk.
            if (pcm.wFormatTag != WAVE_FORMAT_PCM && ckIn.cksize >= kPcmFormatBytes + 2) {
                BYTE size[2];
                if (mmioRead(h, reinterpret_cast<HPSTR>(size), 2) != 2)
                    err = WAVEERR_BADFORMAT;
                else
                    extra = Le16(size);
                // Keeps the extra bytes inside the chunk: one of 50 bytes has room for 50 - 16 - 2
                // = 32, so an extra size of 33 is refused.
                if (!err && extra > ckIn.cksize - kPcmFormatBytes - 2) err = WAVEERR_NOTWAVE;
            }
        }
        if (!err) {
            // One block holds the format and, right behind it, the extra bytes, so a single
            // MEM_FREE releases both.
            block = static_cast<WAVEFORMATEX*>(MEM_ALLOC(DWORD(sizeof(WAVEFORMATEX) + extra)));
            if (!block) {
                err = WAVEERR_NOMEMORY;
            } else {
                *block = pcm;
                block->cbSize = extra;
                char* extraBytes = reinterpret_cast<char*>(block) + sizeof(WAVEFORMATEX);
                if (extra && mmioRead(h, extraBytes, extra) != extra) err = WAVEERR_NOTWAVE;
            }
        }
        if (!err && mmioAscend(h, &ckIn, 0) != 0) err = WAVEERR_BADFORMAT;
    }
    // All failures meet here, so neither the block nor the open file is left behind.
    if (err) {
        if (block) MEM_FREE(block);
        if (h) mmioClose(h, 0);
        h = nullptr;
        block = nullptr;
    }
    *phmmioIn = h;
    *ppwfxInfo = block;
    return err;
}

int WaveStartDataRead(HMMIO* phmmioIn, MMCKINFO* pckIn, MMCKINFO* pckInRIFF) {
    // The data offset of the RIFF chunk points at the form type, four bytes before the first inner
    // chunk: for a RIFF header at 0 it is 8, and the search starts at 12. Since the position is
    // set anew, the function also serves to rewind.
    if (mmioSeek(*phmmioIn, LONG(pckInRIFF->dwDataOffset + sizeof(FOURCC)), SEEK_SET) == -1) DEBUG_Assert(FALSE);
    pckIn->ckid = kData;
    return int(mmioDescend(*phmmioIn, pckIn, pckInRIFF, MMIO_FINDCHUNK));
}

// Uses pckIn->cksize as the count of bytes still unread. With 50000 bytes of data, reads of 35280
// yield 35280, then 14720, then 0 with no error, so the end shows only in cbActualRead.
int WaveReadFile(HMMIO hmmioIn, UINT cbRead, BYTE* pbDest, MMCKINFO* pckIn, UINT* cbActualRead) {
    *cbActualRead = 0;
    MMIOINFO info;
    int err = int(mmioGetInfo(hmmioIn, &info, 0));
    if (err) return err;
    UINT count = std::min<UINT>(cbRead, pckIn->cksize);
    pckIn->cksize -= count;
    for (UINT done = 0; done < count;) {
        if (info.pchNext == info.pchEndRead) {
            if ((err = int(mmioAdvance(hmmioIn, &info, MMIO_READ))) != 0) return err;
            // Still nothing after refilling the buffer: the file is shorter than its chunk claims.
            if (info.pchNext == info.pchEndRead) return WAVEERR_CORRUPT;
        }
        UINT run = std::min<UINT>(count - done, UINT(info.pchEndRead - info.pchNext));
        std::memcpy(pbDest + done, info.pchNext, run);
        info.pchNext += run;
        done += run;
    }
    // Hands the advanced read pointer back to the handle; without it the next read would deliver
    // the same bytes again.
    if ((err = int(mmioSetInfo(hmmioIn, &info, 0))) != 0) return err;
    *cbActualRead = count;
    return 0;
}

int WaveCloseReadFile(HMMIO* phmmio, WAVEFORMATEX** ppwfxSrc) {
    // Both pointers are tested and then cleared, so a half-opened file or a second call is fine.
    if (*ppwfxSrc) MEM_FREE(*ppwfxSrc);
    *ppwfxSrc = nullptr;
    if (*phmmio) mmioClose(*phmmio, 0);
    *phmmio = nullptr;
    return 0;
}

// On success the caller owns the format and the data and frees each with MEM_FREE; on failure both
// are null and the size is 0.
int WaveLoadFile(const char* fileName, UINT* cbSize, WAVEFORMATEX** ppwfxInfo, BYTE** ppbData) {
    *cbSize = 0;
    *ppwfxInfo = nullptr;
    *ppbData = nullptr;
    HMMIO h = nullptr;
    MMCKINFO ckRiff{}, ckData{};
    int err = WaveOpenFile(fileName, &h, ppwfxInfo, &ckRiff);
    if (!err) err = WaveStartDataRead(&h, &ckData, &ckRiff);
    // A size the file cannot hold is refused before anything is allocated for it.
    if (!err) {
        LONG left = BytesLeft(h);
        if (left < 0 || ckData.cksize > DWORD(left)) err = WAVEERR_CORRUPT;
    }
    // At least one byte is requested, so an empty data chunk still gets a block and is not taken
    // for lack of memory.
    if (!err) {
        *ppbData = static_cast<BYTE*>(MEM_ALLOC(std::max<DWORD>(ckData.cksize, 1)));
        if (!*ppbData) err = WAVEERR_NOMEMORY;
    }
    UINT read = 0;
    // The size goes in by value before WaveReadFile lowers it through the chunk record.
    if (!err) err = WaveReadFile(h, ckData.cksize, *ppbData, &ckData, &read);
    if (!err) {
        *cbSize = read;
    } else {
        if (*ppbData) MEM_FREE(*ppbData);
        *ppbData = nullptr;
        if (*ppwfxInfo) MEM_FREE(*ppwfxInfo);
        *ppwfxInfo = nullptr;
    }
    if (h) mmioClose(h, 0);
    return err;
}

// Leaves the file open inside its RIFF chunk, ready for WaveStartDataWrite. pckOutRIFF has to be
// kept until WaveCloseWriteFile, which ascends from it to complete the size.
int WaveCreateFile(const char* fileName, HMMIO* phmmioOut, WAVEFORMATEX* pwfxDest, MMCKINFO* pckOut,
                   MMCKINFO* pckOutRIFF) {
    HMMIO h = mmioOpen(fileName, nullptr, MMIO_ALLOCBUF | MMIO_READWRITE | MMIO_CREATE);
    *phmmioOut = h;
    if (!h) return WAVEERR_CANNOTWRITE;
    bool ok = true;
    pckOutRIFF->fccType = kWave;
    pckOutRIFF->cksize = 0;
    ok = mmioCreateChunk(h, pckOutRIFF, MMIO_CREATERIFF) == 0;

    pckOut->ckid = kFmt;
    pckOut->cksize = kPcmFormatBytes;
    ok = ok && mmioCreateChunk(h, pckOut, 0) == 0;
    if (ok) {
        BYTE head[sizeof(WAVEFORMATEX)];
        EncodeFormat(pwfxDest, head);
        bool pcm = pwfxDest->wFormatTag == WAVE_FORMAT_PCM;
        // Other formats need the 18-byte form, as their extra size has to be stored in front of
        // the extra bytes.
        LONG n = pcm ? LONG(kPcmFormatBytes) : LONG(sizeof head);
        ok = mmioWrite(h, reinterpret_cast<const char*>(head), n) == n;
        if (ok && !pcm && pwfxDest->cbSize) {
            const char* extra = reinterpret_cast<const char*>(pwfxDest) + sizeof(WAVEFORMATEX);
            ok = mmioWrite(h, extra, pwfxDest->cbSize) == LONG(pwfxDest->cbSize);
        }
    }
    // The chunk was announced with 16 bytes; ascending corrects the size in its header if more
    // were written.
    ok = ok && mmioAscend(h, pckOut, 0) == 0;

    // "fact" holds the sample count, written when the file is closed.
    pckOut->ckid = kFact;
    pckOut->cksize = 0;
    ok = ok && mmioCreateChunk(h, pckOut, 0) == 0;
    BYTE placeholder[4];
    // Reserves the four bytes that WaveCloseWriteFile overwrites in place, so the data behind them
    // need not move.
    Put32(placeholder, 0xFFFFFFFF);
    ok = ok && mmioWrite(h, reinterpret_cast<const char*>(placeholder), 4) == 4;
    ok = ok && mmioAscend(h, pckOut, 0) == 0;
    if (!ok) {
        mmioClose(h, 0);
        *phmmioOut = nullptr;
        return WAVEERR_CANNOTWRITE;
    }
    return 0;
}

int WaveStartDataWrite(HMMIO* phmmioOut, MMCKINFO* pckOut, MMIOINFO* pmmioinfoOut) {
    pckOut->ckid = kData;
    pckOut->cksize = 0;
    int err = int(mmioCreateChunk(*phmmioOut, pckOut, 0));
    if (err) return err;
    // WaveWriteFile fills the buffer through this record, and the handle learns of it only at an
    // advance or at the mmioSetInfo on closing. No other I/O may use the handle in between.
    return int(mmioGetInfo(*phmmioOut, pmmioinfoOut, 0));
}

int WaveWriteFile(HMMIO hmmioOut, UINT cbWrite, const BYTE* pbSrc, MMCKINFO*, UINT* cbActualWrite,
                  MMIOINFO* pmmioinfoOut) {
    *cbActualWrite = 0;
    for (UINT done = 0; done < cbWrite;) {
        if (pmmioinfoOut->pchNext == pmmioinfoOut->pchEndWrite) {
            // Only a buffer marked dirty is written to disk when mmioAdvance moves on.
            pmmioinfoOut->dwFlags |= MMIO_DIRTY;
            if (int err = int(mmioAdvance(hmmioOut, pmmioinfoOut, MMIO_WRITE))) return err;
        }
        UINT run = std::min<UINT>(cbWrite - done, UINT(pmmioinfoOut->pchEndWrite - pmmioinfoOut->pchNext));
        std::memcpy(pmmioinfoOut->pchNext, pbSrc + done, run);
        pmmioinfoOut->pchNext += run;
        pmmioinfoOut->dwFlags |= MMIO_DIRTY;
        done += run;
        *cbActualWrite = done;
    }
    return 0;
}

// Closes the file whatever fails on the way, and clears the handle; a null handle counts as
// already closed.
int WaveCloseWriteFile(HMMIO* phmmioOut, MMCKINFO* pckOut, MMCKINFO* pckOutRIFF, MMIOINFO* pmmioinfoOut,
                       DWORD cSamples) {
    HMMIO h = *phmmioOut;
    if (!h) return 0;
    bool ok = true;
    // Marks the last, partly filled buffer so that it is flushed too.
    pmmioinfoOut->dwFlags |= MMIO_DIRTY;
    ok = mmioSetInfo(h, pmmioinfoOut, 0) == 0;
    // The call stands before the test of ok so that it runs even after an earlier failure. Data is
    // ascended first and RIFF second, from the inner chunk to the outer, which writes their final
    // sizes.
    ok = mmioAscend(h, pckOut, 0) == 0 && ok;
    ok = mmioAscend(h, pckOutRIFF, 0) == 0 && ok;

    // The sizes are complete now, so the file can be walked from its start like one being read, to
    // find the fact chunk.
    mmioSeek(h, 0, SEEK_SET);
    ok = mmioDescend(h, pckOutRIFF, nullptr, 0) == 0 && ok;
    pckOut->ckid = kFact;
    if (mmioDescend(h, pckOut, pckOutRIFF, MMIO_FINDCHUNK) == 0) {
        BYTE count[4];
        Put32(count, cSamples);
        ok = mmioWrite(h, reinterpret_cast<const char*>(count), 4) == 4 && ok;
        mmioAscend(h, pckOut, 0);
    } else {
        DEBUG_Assert(FALSE);
    }
    mmioAscend(h, pckOutRIFF, 0);
    ok = mmioClose(h, 0) == 0 && ok;
    *phmmioOut = nullptr;
    return ok ? 0 : WAVEERR_CANNOTWRITE;
}

int WaveSaveFile(const char* fileName, UINT cbSize, DWORD cSamples, WAVEFORMATEX* pwfxDest, BYTE* pbData) {
    HMMIO h = nullptr;
    MMCKINFO ckOut{}, ckRiff{};
    MMIOINFO info{};
    UINT written = 0;
    int err = WaveCreateFile(fileName, &h, pwfxDest, &ckOut, &ckRiff);
    if (!err) err = WaveStartDataWrite(&h, &ckOut, &info);
    if (!err) err = WaveWriteFile(h, cbSize, pbData, &ckOut, &written, &info);
    // WaveCloseWriteFile closes the file even when it fails, so the mmioClose below is only for
    // errors before it.
    if (!err) return WaveCloseWriteFile(&h, &ckOut, &ckRiff, &info, cSamples);
    if (h) mmioClose(h, 0);
    return err;
}

// Copies the DISP and plst chunks and skips the others. The output must stand where a new chunk
// may begin; the input is put back to its first inner chunk afterwards.
int WaveCopyUselessChunks(HMMIO* phmmioIn, MMCKINFO* pckInRIFF, HMMIO* phmmioOut, MMCKINFO*) {
    const LONG start = LONG(pckInRIFF->dwDataOffset + sizeof(FOURCC));
    if (mmioSeek(*phmmioIn, start, SEEK_SET) == -1) return WAVEERR_BADFORMAT;
    int err = 0;
    MMCKINFO ck{};
    while (!err && mmioDescend(*phmmioIn, &ck, pckInRIFF, 0) == 0) {
        if (ck.ckid == mmioFOURCC('D', 'I', 'S', 'P') || ck.ckid == mmioFOURCC('p', 'l', 's', 't'))
            err = RiffCopyChunk(*phmmioIn, *phmmioOut, &ck);
        // Moves to the end of the chunk whether or not it was copied, so the next descend finds
        // its neighbour.
        if (mmioAscend(*phmmioIn, &ck, 0) != 0) break;
    }
    mmioSeek(*phmmioIn, start, SEEK_SET);
    return err;
}

// The input must stand at the start of the chunk's data, as it does right after a descend. A size
// larger than the rest of the file is refused before memory is taken for it.
int RiffCopyChunk(HMMIO hmmioIn, HMMIO hmmioOut, const MMCKINFO* lpck) {
    LONG left = BytesLeft(hmmioIn);
    if (left < 0 || lpck->cksize > DWORD(left)) return WAVEERR_CORRUPT;
    char* bytes = static_cast<char*>(MEM_ALLOC(std::max<DWORD>(lpck->cksize, 1)));
    if (!bytes) return WAVEERR_NOMEMORY;
    MMCKINFO out{};
    out.ckid = lpck->ckid;
    out.cksize = lpck->cksize;
    int err = 0;
    if (mmioCreateChunk(hmmioOut, &out, 0) != 0) err = WAVEERR_CANNOTWRITE;
    if (!err && mmioRead(hmmioIn, bytes, LONG(lpck->cksize)) != LONG(lpck->cksize)) err = WAVEERR_CORRUPT;
    if (!err && mmioWrite(hmmioOut, bytes, LONG(lpck->cksize)) != LONG(lpck->cksize)) err = WAVEERR_CANNOTWRITE;
    // Ascending also adds the padding byte that RIFF requires after a chunk of odd size.
    if (!err && mmioAscend(hmmioOut, &out, 0) != 0) err = WAVEERR_CANNOTWRITE;
    MEM_FREE(bytes);
    return err;
}

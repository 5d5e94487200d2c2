// Buffered RIFF file I/O. One buffer window per handle; the caller may work on the window
// directly (GetInfo/Advance/SetInfo), so all positions are derived from it:
// the logical position is lBufOffset + (pchNext - pchBuffer), and bytes up to pchEndRead
// are valid (read from the file or written by the caller).
#include "platform/mmio.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"

// Created by mmioOpen and deleted by mmioClose. The pointers in info lead into buffer, so buffer
// must not be resized while the handle lives.
struct HMMIO__ {
    FILE* file = nullptr;
    bool writable = false;
    std::vector<char> buffer;
    MMIOINFO info{};
};

namespace {

LONG Position(const HMMIO__* h) { return h->info.lBufOffset + LONG(h->info.pchNext - h->info.pchBuffer); }

// Bytes the caller wrote beyond the read data count as valid from now on.
void NoteWrites(HMMIO__* h) {
    if (h->info.pchNext > h->info.pchEndRead) h->info.pchEndRead = h->info.pchNext;
}

// Writes the window from pchBuffer to pchEndRead, not just the changed bytes, back at lBufOffset.
// The dirty mark is dropped before the write, so a failed flush is reported once and not retried.
bool Flush(HMMIO__* h) {
    if (!(h->info.dwFlags & MMIO_DIRTY)) return true;
    NoteWrites(h);
    size_t n = size_t(h->info.pchEndRead - h->info.pchBuffer);
    h->info.dwFlags &= ~DWORD(MMIO_DIRTY);
    if (!h->writable) return false;
    // C stdio requires a seek between reading and writing on one stream, and the last fill left
    // the file position past this window's start.
    if (std::fseek(h->file, h->info.lBufOffset, SEEK_SET) != 0) return false;
    if (std::fwrite(h->info.pchBuffer, 1, n, h->file) != n) return false;
    return std::fflush(h->file) == 0;
}

// Moves the window to a file position, empty or filled from the file.
bool MoveWindow(HMMIO__* h, LONG pos, bool fill) {
    // Must come first, since it relies on the offset and pointers reset below. A failed flush does
    // not stop the move; it only shows in the result.
    bool ok = Flush(h);
    h->info.lBufOffset = pos;
    h->info.pchNext = h->info.pchEndRead = h->info.pchBuffer;
    if (!fill) return ok;
    if (std::fseek(h->file, pos, SEEK_SET) != 0) return false;
    size_t n = std::fread(h->info.pchBuffer, 1, size_t(h->info.cchBuffer), h->file);
    h->info.pchEndRead += n;
    h->info.lDiskOffset = pos + LONG(n);
    // A short fread at the end of the file is a success with few or no valid bytes; only a stream
    // error fails the fill.
    if (std::ferror(h->file)) {
        std::clearerr(h->file);
        return false;
    }
    return ok;
}

DWORD GetLE32(const unsigned char* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
void PutLE32(unsigned char* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

// Reads one chunk header at the current position into ck.
bool ReadHeader(HMMIO h, MMCKINFO* ck) {
    unsigned char head[8];
    LONG start = Position(h);
    if (mmioRead(h, reinterpret_cast<HPSTR>(head), 8) != 8) return false;
    ck->ckid = GetLE32(head);
    ck->cksize = GetLE32(head + 4);
    ck->fccType = 0;
    // The data offset is start + 8 even for RIFF and LIST: their four-byte type counts in cksize,
    // though the position ends up after it.
    ck->dwDataOffset = DWORD(start + 8);
    ck->dwFlags = 0;
    if (ck->ckid == FOURCC_RIFF || ck->ckid == FOURCC_LIST) {
        unsigned char type[4];
        if (mmioRead(h, reinterpret_cast<HPSTR>(type), 4) != 4) return false;
        ck->fccType = GetLE32(type);
    }
    return true;
}

// File offset just past a chunk and its pad byte; -1 when it lies beyond what a LONG holds.
int64_t ChunkEnd(const MMCKINFO* ck) {
    // Summed in 64 bits so that a large cksize cannot wrap. Data at 20 with size 5 ends at 26: 20
    // + 5 + 1 pad byte.
    int64_t end = int64_t(ck->dwDataOffset) + ck->cksize + (ck->cksize & 1);
    return end > INT32_MAX ? -1 : end;
}

}  // namespace

HMMIO mmioOpen(LPCSTR fileName, LPMMIOINFO info, DWORD flags) {
    if (!fileName) return nullptr;
    const char* mode = "rb";
    bool writable = false;
    // Create wins over the write flags and empties an existing file. Both writable modes also
    // permit reading, which mmioWrite needs when it refills the window.
    if (flags & MMIO_CREATE) {
        mode = "w+b";
        writable = true;
    } else if (flags & (MMIO_WRITE | MMIO_READWRITE)) {
        mode = "r+b";
        writable = true;
    }
    FILE* f = plat::OpenFile(fileName, mode);
    if (!f) {
        if (info) info->wErrorRet = MMIOERR_CANNOTOPEN;
        return nullptr;
    }
    auto* h = new HMMIO__;
    h->file = f;
    h->writable = writable;
    LONG size = (info && info->cchBuffer > 0) ? info->cchBuffer : MMIO_DEFAULTBUFFER;
    h->buffer.assign(size_t(size), 0);
    h->info.cchBuffer = size;
    h->info.pchBuffer = h->buffer.data();
    h->info.pchNext = h->info.pchEndRead = h->info.pchBuffer;
    h->info.pchEndWrite = h->info.pchBuffer + size;
    h->info.dwFlags = flags & ~DWORD(MMIO_DIRTY);
    h->info.hmmio = h;
    return h;
}

MMRESULT mmioClose(HMMIO h, UINT) {
    if (!h) return MMSYSERR_INVALPARAM;
    bool ok = Flush(h);
    if (std::fclose(h->file) != 0) ok = false;
    delete h;
    return ok ? MMSYSERR_NOERROR : MMIOERR_CANNOTWRITE;
}

LONG mmioRead(HMMIO h, HPSTR dst, LONG count) {
    if (!h || count < 0 || (count > 0 && !dst)) return -1;
    LONG done = 0;
    while (done < count) {
        LONG avail = LONG(h->info.pchEndRead - h->info.pchNext);
        // Nothing valid is left, so the window moves to start at the current position. If it is
        // still empty then, the file has ended, and the returned count may be short or 0.
        if (avail == 0) {
            if (!MoveWindow(h, Position(h), true)) return -1;
            avail = LONG(h->info.pchEndRead - h->info.pchNext);
            if (avail == 0) break;
        }
        LONG n = std::min(avail, count - done);
        std::memcpy(dst + done, h->info.pchNext, size_t(n));
        h->info.pchNext += n;
        done += n;
    }
    return done;
}

LONG mmioWrite(HMMIO h, const char* src, LONG count) {
    if (!h || !h->writable || count < 0 || (count > 0 && !src)) return -1;
    LONG done = 0;
    while (done < count) {
        LONG room = LONG(h->info.pchEndWrite - h->info.pchNext);
        if (room == 0) {
            // The window is full: it is flushed and refilled from the current position, which puts
            // pchNext at the start and makes the whole buffer room again.
            if (!MoveWindow(h, Position(h), true)) return -1;
            room = LONG(h->info.pchEndWrite - h->info.pchNext);
        }
        LONG n = std::min(room, count - done);
        std::memcpy(h->info.pchNext, src + done, size_t(n));
        h->info.pchNext += n;
        h->info.dwFlags |= MMIO_DIRTY;
        NoteWrites(h);
        done += n;
    }
    return done;
}

LONG mmioSeek(HMMIO h, LONG offset, int origin) {
    if (!h) return -1;
    int64_t target;
    switch (origin) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = int64_t(Position(h)) + offset; break;
    case SEEK_END: {
        // Buffered bytes may reach past the end of the file on disk, so they are written before
        // its size is taken.
        if (!Flush(h) || std::fseek(h->file, 0, SEEK_END) != 0) return -1;
        target = int64_t(std::ftell(h->file)) + offset;
        break;
    }
    default: return -1;
    }
    if (target < 0 || target > INT32_MAX) return -1;
    LONG pos = LONG(target);
    LONG validEnd = h->info.lBufOffset + LONG(h->info.pchEndRead - h->info.pchBuffer);
    // Within the valid bytes only pchNext moves, without file access, and dirty data stays
    // buffered. With lBufOffset 4096 and 100 valid bytes, 4196 still stays in the window and 4197
    // moves it.
    if (pos >= h->info.lBufOffset && pos <= validEnd) {
        NoteWrites(h);
        h->info.pchNext = h->info.pchBuffer + (pos - h->info.lBufOffset);
        return pos;
    }
    if (!MoveWindow(h, pos, false)) return -1;
    return pos;
}

// Scans forward from the current position, so earlier chunks are not found, and a failed search
// may leave the position moved. ck brings the wanted id and type and is overwritten only on
// success; without a find flag the next chunk is taken, whatever it is.
MMRESULT mmioDescend(HMMIO h, LPMMCKINFO ck, LPCMMCKINFO parent, UINT flags) {
    if (!h || !ck) return MMSYSERR_INVALPARAM;
    int64_t limit = parent ? int64_t(parent->dwDataOffset) + parent->cksize : INT64_MAX;
    FOURCC wantId = ck->ckid, wantType = ck->fccType;
    if (flags & MMIO_FINDRIFF) wantId = FOURCC_RIFF;
    if (flags & MMIO_FINDLIST) wantId = FOURCC_LIST;
    bool find = flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST);
    bool byType = flags & (MMIO_FINDRIFF | MMIO_FINDLIST);
    for (;;) {
        // A whole header must fit inside the parent. Parent data at 8 with size 36 gives limit 44:
        // a header at 36 is read, one at 37 is not.
        if (int64_t(Position(h)) + 8 > limit) return MMIOERR_CHUNKNOTFOUND;
        MMCKINFO found;
        if (!ReadHeader(h, &found)) return MMIOERR_CHUNKNOTFOUND;
        if (!find || (found.ckid == wantId && (!byType || found.fccType == wantType))) {
            *ck = found;
            return MMSYSERR_NOERROR;
        }
        int64_t next = ChunkEnd(&found);
        if (next < 0 || mmioSeek(h, LONG(next), SEEK_SET) == -1) return MMIOERR_CHUNKNOTFOUND;
    }
}

MMRESULT mmioAscend(HMMIO h, LPMMCKINFO ck, UINT) {
    if (!h || !ck) return MMSYSERR_INVALPARAM;
    // A chunk from mmioCreateChunk carries this mark, and its size is measured up to the current
    // position, so the caller must stand at the end of the data. Data at 20 and position 25 give
    // size 5, stored at 16; back at 25 a pad byte follows, leaving the position at 26.
    if (ck->dwFlags & MMIO_DIRTY) {
        LONG end = Position(h);
        if (end < LONG(ck->dwDataOffset)) return MMIOERR_CANNOTSEEK;
        DWORD size = DWORD(end - LONG(ck->dwDataOffset));
        if (size != ck->cksize) {
            unsigned char field[4];
            PutLE32(field, size);
            if (mmioSeek(h, LONG(ck->dwDataOffset) - 4, SEEK_SET) == -1) return MMIOERR_CANNOTSEEK;
            if (mmioWrite(h, reinterpret_cast<const char*>(field), 4) != 4) return MMIOERR_CANNOTWRITE;
            if (mmioSeek(h, end, SEEK_SET) == -1) return MMIOERR_CANNOTSEEK;
            ck->cksize = size;
        }
        // The pad byte is not counted in this chunk's size, but it is in the parent's, which is
        // measured from a later position.
        if (size & 1) {
            char pad = 0;
            if (mmioWrite(h, &pad, 1) != 1) return MMIOERR_CANNOTWRITE;
        }
        ck->dwFlags &= ~DWORD(MMIO_DIRTY);
        return MMSYSERR_NOERROR;
    }
    int64_t next = ChunkEnd(ck);
    if (next < 0 || mmioSeek(h, LONG(next), SEEK_SET) == -1) return MMIOERR_CANNOTSEEK;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioCreateChunk(HMMIO h, LPMMCKINFO ck, UINT flags) {
    if (!h || !ck) return MMSYSERR_INVALPARAM;
    if (flags & MMIO_CREATERIFF) ck->ckid = FOURCC_RIFF;
    if (flags & MMIO_CREATELIST) ck->ckid = FOURCC_LIST;
    bool typed = flags & (MMIO_CREATERIFF | MMIO_CREATELIST);
    unsigned char head[12];
    PutLE32(head, ck->ckid);
    // This size is provisional: mmioAscend rewrites it when the measured one differs.
    PutLE32(head + 4, ck->cksize);
    PutLE32(head + 8, ck->fccType);
    LONG start = Position(h);
    LONG n = typed ? 12 : 8;
    if (mmioWrite(h, reinterpret_cast<const char*>(head), n) != n) return MMIOERR_CANNOTWRITE;
    ck->dwDataOffset = DWORD(start + 8);
    ck->dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}

// The copy's pointers lead into the handle's own buffer, where the caller may read or write; it is
// out of date once the window moves.
MMRESULT mmioGetInfo(HMMIO h, LPMMIOINFO info, UINT) {
    if (!h || !info) return MMSYSERR_INVALPARAM;
    *info = h->info;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO h, LPCMMIOINFO info, UINT) {
    if (!h || !info) return MMSYSERR_INVALPARAM;
    // Only the position and the dirty mark are the caller's to change.
    HPSTR next = info->pchNext;
    if (next < h->info.pchBuffer || next > h->info.pchEndWrite) return MMSYSERR_INVALPARAM;
    h->info.pchNext = next;
    if (info->dwFlags & MMIO_DIRTY) {
        h->info.dwFlags |= MMIO_DIRTY;
        NoteWrites(h);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO h, LPMMIOINFO info, UINT flags) {
    if (!h) return MMSYSERR_INVALPARAM;
    if (info) {
        MMRESULT r = mmioSetInfo(h, info, 0);
        if (r != MMSYSERR_NOERROR) return r;
    }
    bool wasDirty = h->info.dwFlags & MMIO_DIRTY;
    // The logical position stays and the window slides to begin there: offset 0 with pchNext 4096
    // bytes in becomes offset 4096 with pchNext at pchBuffer. At the end of the file this succeeds
    // with no valid bytes.
    bool ok = MoveWindow(h, Position(h), true);
    if (info) *info = h->info;
    // MoveWindow does not tell a failed flush from a failed fill, so a dirty window or the write
    // flag decides the code.
    if (!ok) return (wasDirty || (flags & MMIO_WRITE)) ? MMIOERR_CANNOTWRITE : MMIOERR_CANNOTREAD;
    return MMSYSERR_NOERROR;
}

/*
 * Reads chunk headers, table records and sample bytes from a sound pack through one shared FILE
 * pointer. A lookup walks the chunks from the first one on, decodes the 16-byte header it finds
 * and leaves the file at that chunk's body, from where relative seeks reach a record or a range of
 * samples. ReadData looks up the index entry first and the data header second, so that its seek
 * starts in the right body. Each read moves the shared position, so only code that runs directly
 * after a header read may rely on it.
 */
#include "media/wapfile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "media/dswave.h"
#include "platform/files.h"
#include "tools/zestring.h"

CWAPFile g_WAPFile;

namespace {

constexpr long kFirstChunk = 8;
constexpr DWORD kFormatBytes = sizeof(WAVEFORMATEX);
constexpr DWORD kIndexBytes = 12 + WAP_NAMESIZE;

DWORD Le32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
WORD Le16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }

void DecodeHeader(const BYTE* b, WAPCHUNKHEADER* h) {
    std::memcpy(h->szID, b, 4);
    h->dwSize = Le32(b + 4);
    h->dwCount = Le32(b + 8);
    h->dwRecordSize = Le32(b + 12);
}

void DecodeIndex(const BYTE* rec, WAPINDEX* index) {
    index->dwOffset = Le32(rec);
    index->dwLength = Le32(rec + 4);
    index->dwFormat = Le32(rec + 8);
    std::memcpy(index->szName, rec + 12, WAP_NAMESIZE);
    index->szName[WAP_NAMESIZE - 1] = 0;
}

}  // namespace

BOOL CWAPFile::Open(const char* fileName) {
    if (m_fp) {
        OutputDebugString("CWAPFile Open Error (0) : Did not close LXW file previously!\n");
        return FALSE;
    }
    m_fp = fileName ? plat::OpenFile(fileName, "rb") : nullptr;
    if (!m_fp) {
        std::string text = "CWAPFile Open Error (1) : WAP file not found : ";
        text += fileName ? fileName : "";
        text += "\n";
        OutputDebugString(text.c_str());
        return FALSE;
    }
    std::strncpy(m_szFileName, fileName, sizeof m_szFileName - 1);
    m_szFileName[sizeof m_szFileName - 1] = 0;
    return TRUE;
}

void CWAPFile::Close() {
    if (m_fp) std::fclose(m_fp);
    m_fp = nullptr;
    m_szFileName[0] = 0;
}

// A chunk takes 16 bytes of header plus dwSize bytes of body: one at offset 8 with a size of 100
// is followed by the next at 124. An id that is not there ends in a short read at the end of the
// file, which returns FALSE.
BOOL CWAPFile::FindChunk(const char* id, BOOL bBack) {
    if (!m_fp || std::fseek(m_fp, kFirstChunk, SEEK_SET) != 0) return FALSE;
    for (;;) {
        BYTE head[16];
        if (std::fread(head, 1, 16, m_fp) != 16) return FALSE;
        if (std::memcmp(head, id, 4) == 0) {
            if (bBack && std::fseek(m_fp, -16, SEEK_CUR) != 0) return FALSE;
            return TRUE;
        }
        if (std::fseek(m_fp, long(Le32(head + 4)), SEEK_CUR) != 0) return FALSE;
    }
}

BOOL CWAPFile::ReadHeader(const char* id, WAPCHUNKHEADER* header) {
    BYTE head[16];
    if (!FindChunk(id, TRUE) || std::fread(head, 1, 16, m_fp) != 16) return FALSE;
    DecodeHeader(head, header);
    return TRUE;
}

BOOL CWAPFile::ReadFormatHeader(WAPCHUNKHEADER* header) { return ReadHeader("FOMT", header); }
BOOL CWAPFile::ReadIndexHeader(WAPCHUNKHEADER* header) { return ReadHeader("INDE", header); }
BOOL CWAPFile::ReadDataHeader(WAPCHUNKHEADER* header) { return ReadHeader("DATA", header); }

BOOL CWAPFile::ReadRecord(const char* id, DWORD n, BYTE* out, DWORD size, BOOL checkCount) {
    WAPCHUNKHEADER h;
    if (!ReadHeader(id, &h) || h.dwRecordSize == 0) return FALSE;
    // Format records are bounded by the chunk size alone; index records must also be among those
    // counted.
    if (checkCount && n >= h.dwCount) return FALSE;
    // The record must lie inside the chunk's body.
    if ((uint64_t(n) + 1) * h.dwRecordSize > h.dwSize) return FALSE;
    if (std::fseek(m_fp, long(uint64_t(n) * h.dwRecordSize), SEEK_CUR) != 0) return FALSE;
    std::memset(out, 0, size);
    DWORD take = h.dwRecordSize < size ? h.dwRecordSize : size;
    return std::fread(out, 1, take, m_fp) == take;
}

BOOL CWAPFile::ReadFormat(DWORD dwFormat, WAVEFORMATEX* format) {
    BYTE rec[kFormatBytes];
    if (!ReadRecord("FOMT", dwFormat, rec, kFormatBytes, FALSE)) return FALSE;
    WaveDecodeFormat(rec, format);
    // WaveDecodeFormat sets cbSize to 0, so the stored value has to be put in afterwards.
    format->cbSize = Le16(rec + 16);
    return TRUE;
}

BOOL CWAPFile::ReadIndex(DWORD dwEntry, WAPINDEX* index) {
    BYTE rec[kIndexBytes];
    if (!ReadRecord("INDE", dwEntry, rec, kIndexBytes, TRUE)) return FALSE;
    DecodeIndex(rec, index);
    return TRUE;
}

BOOL CWAPFile::ReadData(DWORD dwEntry, DWORD dwOffset, DWORD dwCount, void* buffer) {
    WAPINDEX index;
    WAPCHUNKHEADER data;
    if (!ReadIndex(dwEntry, &index) || !ReadDataHeader(&data)) return FALSE;
    // Summed in 64 bits so that a large offset and count cannot wrap. For an entry at 1000 with
    // 500 bytes, offset 400 and count 100 give an end of 500, which passes, and the read starts at
    // 1400 in the body.
    uint64_t end = uint64_t(dwOffset) + dwCount;
    if (end > index.dwLength || uint64_t(index.dwOffset) + end > data.dwSize) return FALSE;
    // ReadDataHeader left the file at the body.
    if (std::fseek(m_fp, long(uint64_t(index.dwOffset) + dwOffset), SEEK_CUR) != 0) return FALSE;
    return std::fread(buffer, 1, dwCount, m_fp) == dwCount;
}

DWORD CWAPFile::FindByName(const char* name) {
    WAPCHUNKHEADER h;
    if (!name || !ReadIndexHeader(&h)) return WAP_NOENTRY;
    if (h.dwRecordSize == 0) return WAP_NOENTRY;
    // The records one after another from the body, where ReadIndexHeader left the file; as
    // ReadIndex, only those counted and lying whole inside the chunk.
    const uint64_t fit = h.dwSize / h.dwRecordSize;
    // Capping at WAP_NOENTRY keeps a found number from being the same as the value for no match.
    const DWORD count = DWORD(std::min<uint64_t>({h.dwCount, fit, WAP_NOENTRY}));
    const DWORD take = h.dwRecordSize < kIndexBytes ? h.dwRecordSize : kIndexBytes;
    // Zeroed once before the loop: records shorter than ours fill only the first take bytes, so
    // the rest stays zero in each round.
    BYTE rec[kIndexBytes] = {};
    WAPINDEX index;
    for (DWORD n = 0; n < count; ++n) {
        if (std::fread(rec, 1, take, m_fp) != take) break;
        if (h.dwRecordSize > take && std::fseek(m_fp, long(h.dwRecordSize - take), SEEK_CUR) != 0) break;
        DecodeIndex(rec, &index);
        if (StrSameNoCase(index.szName, name)) return n;
    }
    return WAP_NOENTRY;
}

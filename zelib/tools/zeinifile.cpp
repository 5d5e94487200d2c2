/*
 * Reads and writes text made of [section] headers and key=value lines. Opening for reading loads
 * the plain file, or its scrambled .gd twin when the plain one cannot be opened, into one heap
 * buffer. Searches then move a shared cursor forward through that buffer, so what a read finds
 * depends on the reads before it until Rewind. Writing goes line by line straight to the stream,
 * and CloseFile ends either mode.
 */
#include "tools/zeinifile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "tools/debugapi.h"
#include "tools/zestring.h"

namespace {

constexpr unsigned char kTwinKey = 0xB9;
// Both limits leave out the terminating zero, so the arrays built from them are one larger.
constexpr int kMaxKeyLength = 1280;
constexpr int kMaxSectionLength = 128;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The format must hold exactly one %s; longer messages are cut to 1023 characters.
void DebugLine(const char* fmt, const char* name) {
    char text[1024];
    std::snprintf(text, sizeof text, fmt, name);
    OutputDebugStringA(text);
}

}  // namespace

// Applying it twice restores the data, so one routine both scrambles and unscrambles: 0x41 becomes
// 0xF8 and then 0x41 again, while 0x0A, 0x0D, 0xB3 and 0xB4 never change.
void IniTwinScramble(unsigned char* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char b = data[i];
        // CR and LF stay readable line ends; their images under the key stay too, which
        // keeps every other byte value reachable.
        if (b == 0x0A || b == 0x0D || b == (0x0A ^ kTwinKey) || b == (0x0D ^ kTwinKey)) continue;
        data[i] = static_cast<unsigned char>(b ^ kTwinKey);
    }
}

// m_bRead has three states: -1 for nothing open, 0 for writing, 1 for reading.
CIniFile::CIniFile() : m_fp(nullptr), lpBuf(nullptr), m_nCursor(0), m_bRead(-1), m_bScrambled(0), FileLength(0) {}

CIniFile::~CIniFile() {
    if (m_fp != nullptr) {
        DEBUG_Assert(m_fp==NULL);
        std::fclose(m_fp);
        m_fp = nullptr;
    }
    FreeBuffer();
}

void CIniFile::FreeBuffer() {
    if (lpBuf != nullptr) MEM_FREE(lpBuf);
    lpBuf = nullptr;
}

// Returns 1 even for an empty plain file; CanRead then refuses the reads. The plain file wins over
// the twin whenever it opens.
int CIniFile::OpenFileRead(const char* name) {
    DEBUG_Assert(m_fp == NULL);
    if (m_fp != nullptr || lpBuf != nullptr) CloseFile();

    FILE* fp = plat::OpenFile(name, "rt");
    if (fp != nullptr) {
        FileLength = FileGetLength(name);
        lpBuf = static_cast<char*>(MEM_ALLOC(static_cast<DWORD>(FileLength) + 1));
        std::size_t got = std::fread(lpBuf, 1, static_cast<std::size_t>(FileLength), fp);
        // As a text-mode read: CR LF becomes LF, and the zeroed tail ends the shorter data.
        std::size_t out = 0;
        // Compacts in place, since out never passes in. The four bytes "a", CR, LF, "b" become
        // three and a zero, while FileLength stays 4; readers therefore stop at a zero as well as
        // at FileLength. A lone CR is kept.
        for (std::size_t in = 0; in < got; ++in) {
            if (lpBuf[in] == '\r' && in + 1 < got && lpBuf[in + 1] == '\n') continue;
            lpBuf[out++] = lpBuf[in];
        }
        std::memset(lpBuf + out, 0, got - out);
        m_fp = fp;
        m_bRead = 1;
        m_bScrambled = 0;
        m_nCursor = 0;
        if (FileLength == 0) DebugLine("CIniFile::OpenFileRead() Error (1) : The file is empty : <%s>\n", name);
        return 1;
    }

    char twin[256 + 4];
    GetFileMainName(name, twin, 256);
    std::strcat(twin, ".gd");
    FileLength = FileGetLength(twin);
    lpBuf = static_cast<char*>(MEM_ALLOC(static_cast<DWORD>(FileLength) + 1));
    fp = plat::OpenFile(twin, "rb");
    if (fp != nullptr) {
        std::size_t got = std::fread(lpBuf, 1, static_cast<std::size_t>(FileLength), fp);
        IniTwinScramble(reinterpret_cast<unsigned char*>(lpBuf), got);
        // The twin is read whole; only the buffer stays for CloseFile to release.
        std::fclose(fp);
        m_bScrambled = 1;
        m_bRead = 1;
        m_nCursor = 0;
        return 1;
    }

    FreeBuffer();
    FileLength = 0;
    DebugLine("CIniFile::OpenFileRead() Error (0) : Could not open file for read : <%s>\n", name);
    return 0;
}

bool CIniFile::IsWholeText() const {
    if (m_bRead != 1 || lpBuf == nullptr || FileLength <= 0) return false;
    const std::size_t length = strnlen(lpBuf, static_cast<std::size_t>(FileLength));
    // Line ends read as one LF leave zeros after the text; a zero with bytes after it is no text.
    if (length == 0 || std::any_of(lpBuf + length, lpBuf + FileLength, [](char c) { return c != 0; })) return false;
    // The loop below tests a line only when it meets its end, so an unfinished last line must be
    // refused here.
    if (!IsLineEnd(lpBuf[length - 1])) return false;
    std::string line;
    for (std::size_t i = 0; i < length; ++i) {
        if (!IsLineEnd(lpBuf[i])) {
            line += lpBuf[i];
            continue;
        }
        if (!StrIsText(line.c_str())) return false;
        line.clear();
    }
    return true;
}

int CIniFile::OpenFileWrite(const char* name) {
    DEBUG_Assert(m_fp == NULL);
    if (m_fp != nullptr || lpBuf != nullptr) CloseFile();
    m_fp = plat::OpenFile(name, "wt");
    if (m_fp == nullptr) {
        DebugLine("CIniFile::OpenFileWrite() Error (0) : Could not open file for write : <%s>\n", name);
        return 0;
    }
    m_bRead = 0;
    return 1;
}

// Serves both modes and resets the state, so the object can open another file afterwards.
void CIniFile::CloseFile() {
    // A twin was closed when it was read: then only the buffer is left to release.
    if (lpBuf == nullptr) DEBUG_Assert(m_fp != NULL);
    if (m_fp != nullptr) std::fclose(m_fp);
    m_fp = nullptr;
    FreeBuffer();
    m_bRead = -1;
    m_nCursor = 0;
    FileLength = 0;
}

// With nothing open m_bRead is -1, which passes the assertion but still gives false.
bool CIniFile::CanRead() {
    // A missing or empty file is the data's fault, said when it was opened: its reads just
    // find nothing. Reading a file opened for writing is the program's.
    DEBUG_Assert(m_bRead != FALSE);
    return lpBuf != nullptr && m_bRead == TRUE && FileLength != 0;
}

bool CIniFile::CanWrite() {
    DEBUG_Assert(m_fp);
    DEBUG_Assert(m_bRead == FALSE);
    return m_fp != nullptr && m_bRead == FALSE;
}

// Searches from the cursor, not from the top. An empty name accepts the next section and receives
// its title, so that buffer needs room for 129 bytes. On success the cursor stands just after the
// bracket.
int CIniFile::ReadSection(char* name) {
    if (!CanRead()) return 0;
    const int saved = m_nCursor;
    bool inName = false;
    char collected[kMaxSectionLength + 1];
    int length = 0;
    while (m_nCursor < FileLength) {
        char c = lpBuf[m_nCursor++];
        if (c == 0) break;
        if (c == '[') {
            inName = true;
        } else if (c == ']') {
            collected[length] = 0;
            length = 0;
            inName = false;
            if (name[0] == 0) {
                std::strcpy(name, collected);
                return 1;
            }
            if (StrSameNoCase(collected, name)) return 1;
        } else if (inName && length < kMaxSectionLength) {
            collected[length++] = c;
        }
    }
    // A failed search leaves the position as it was, so the caller can try another name.
    m_nCursor = saved;
    return 0;
}

// Finds the key at or after the cursor and copies the rest of its line, cut to size - 1
// characters. Section headers do not stop the search: a key missing from one section can be found
// in a later one.
int CIniFile::ReadLine(const char* key, char* value, int size) {
    if (!CanRead()) {
        if (size > 0) value[0] = 0;
        return 0;
    }
    const int saved = m_nCursor;
    char collected[kMaxKeyLength + 1];
    int length = 0;
    while (m_nCursor < FileLength) {
        char c = lpBuf[m_nCursor++];
        if (c == 0) break;
        if (c == '=') {
            collected[length] = 0;
            length = 0;
            // After a mismatch the value is collected like a key until the line ends, so in
            // "a=b=c" a search for b yields c.
            if (!StrSameNoCase(collected, key)) continue;
            int kept = 0;
            while (m_nCursor < FileLength) {
                char v = lpBuf[m_nCursor++];
                if (v == 0 || IsLineEnd(v)) break;
                // Characters that do not fit are still consumed, which leaves the cursor at the
                // next line.
                if (kept < size - 1) value[kept++] = v;
            }
            if (size > 0) value[kept] = 0;
            return 1;
        }
        if (IsLineEnd(c))
            length = 0;
        else if (length < kMaxKeyLength)
            collected[length++] = c;
    }
    DebugLine("CIniFile::ReadLine() Error(0) : Reach the end of the file in reading named <%s>\n", key);
    m_nCursor = saved;
    return 0;
}

// When the key is not found *value is untouched, so a default set beforehand survives; text that
// is no number gives 0.
int CIniFile::ReadInt(const char* key, int* value) {
    char text[128];
    if (!ReadLine(key, text, sizeof text)) return 0;
    *value = std::atoi(text);
    return 1;
}

int CIniFile::ReadFloat(const char* key, float* value) {
    char text[128];
    if (!ReadLine(key, text, sizeof text)) return 0;
    *value = static_cast<float>(std::atof(text));
    return 1;
}

int CIniFile::ReadDouble(const char* key, double* value) {
    char text[128];
    if (!ReadLine(key, text, sizeof text)) return 0;
    *value = std::atof(text);
    return 1;
}

// Returns 1 with an empty string at the end of the data too, so the result cannot end a loop; 0
// means only that reading is not possible.
int CIniFile::ReadNextLine(char* buffer, int size) {
    if (!CanRead()) {
        if (size > 0) buffer[0] = 0;
        return 0;
    }
    int kept = 0;
    while (m_nCursor < FileLength) {
        char c = lpBuf[m_nCursor];
        // The cursor stays on the zero, so further calls keep giving empty lines.
        if (c == 0) break;
        ++m_nCursor;
        // One line end only: a CR LF pair (kept in a twin) gives an empty line next time.
        if (IsLineEnd(c)) break;
        if (kept < size - 1) buffer[kept++] = c;
    }
    if (size > 0) buffer[kept] = 0;
    return 1;
}

int CIniFile::ReadNextInt(int* value) {
    char text[128];
    if (!ReadNextLine(text, sizeof text)) return 0;
    *value = std::atoi(text);
    return 1;
}

int CIniFile::ReadNextFloat(float* value) {
    char text[128];
    if (!ReadNextLine(text, sizeof text)) return 0;
    *value = static_cast<float>(std::atof(text));
    return 1;
}

int CIniFile::ReadNextDouble(double* value) {
    char text[128];
    if (!ReadNextLine(text, sizeof text)) return 0;
    *value = std::atof(text);
    return 1;
}

// Needed before looking for a section or key that lies behind the cursor.
void CIniFile::Rewind() {
    DEBUG_Assert(lpBuf);
    DEBUG_Assert(m_bRead == TRUE);
    m_nCursor = 0;
}

void CIniFile::WriteSection(const char* name) {
    if (CanWrite()) std::fprintf(m_fp, "[%s]\n", name);
}

// The text should hold no line end, because ReadLine stops the value at the first one.
void CIniFile::WriteString(const char* key, const char* text) {
    if (CanWrite()) std::fprintf(m_fp, "%s=%s\n", key, text);
}

void CIniFile::WriteInt(const char* key, int value) {
    if (CanWrite()) std::fprintf(m_fp, "%s=%d\n", key, value);
}

// Keeps six decimals, so 0.0000001 is written as 0.000000; WriteExp writes it as 1.000000e-07.
void CIniFile::WriteFloat(const char* key, float value) {
    if (CanWrite()) std::fprintf(m_fp, "%s=%f\n", key, static_cast<double>(value));
}

void CIniFile::WriteExp(const char* key, double value) {
    if (CanWrite()) std::fprintf(m_fp, "%s=%e\n", key, value);
}

void CIniFile::WriteNewLine() {
    if (CanWrite()) std::fputc('\n', m_fp);
}

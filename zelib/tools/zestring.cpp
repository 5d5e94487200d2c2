/*
 * Works on zero-terminated byte strings and on text files, and keeps no state between calls.
 * StrCopy and the path functions find a start and a length and leave the size limit and the
 * terminator to CopyBounded, while GetSegment, StrPrintable and FileReadLine count their written
 * bytes themselves. StrPrintable asks StrIsText first, and the answer for the whole text decides
 * how each of its bytes is shown. Functions given a file name open and close the file; those given
 * a FILE pointer advance it and leave it open.
 */
#include "tools/zestring.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "tools/debugapi.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Copies n characters (at most size - 1) and terminates.
void CopyBounded(char* out, int size, const char* src, std::size_t n) {
    // Must come first: for a size of 0 the limit size - 1, converted to size_t, would become huge
    // and cap nothing.
    if (size <= 0) return;
    if (n > static_cast<std::size_t>(size - 1)) n = static_cast<std::size_t>(size - 1);
    // memmove allows out and src to overlap, as when a path is cut within its own buffer.
    std::memmove(out, src, n);
    out[n] = 0;
}

}  // namespace

void StrCopy(char* out, int size, const char* text) {
    if (text == nullptr) text = "";
    // strnlen looks at no more than size - 1 bytes, so a long source is not read beyond what can
    // be kept.
    CopyBounded(out, size, text, strnlen(text, static_cast<std::size_t>(size > 0 ? size - 1 : 0)));
}

int GetSegmentCount(const char* text, char separator) {
    int count = 0;
    bool inSeparator = true;
    const char* p = text;
    for (; *p != 0; ++p) {
        if (*p == separator) {
            if (!inSeparator) ++count;
            inSeparator = true;
        } else {
            inSeparator = false;
        }
    }
    // The loop counts a word at the separator after it, so a last word that runs to the end of the
    // text is added here. "a  b" gives 1 in the loop and 1 here.
    if (p != text && p[-1] != separator) ++count;
    return count;
}

int GetSegment(const char* text, char* out, int size, int index, char separator) {
    int word = 0;
    bool inSeparator = true;
    bool reached = false;
    int copied = 0;
    // The write position never passes the read position, so out may alias text.
    for (const char* p = text; *p != 0; ++p) {
        if (*p == separator) {
            if (!inSeparator) {
                if (reached) {
                    if (size > 0) out[copied] = 0;
                    return 1;
                }
                // Counts finished words, and only the first separator of a run gets here. In "a
                // bc" the first blank makes word 1, the second changes nothing, and index 1 then
                // copies "bc".
                ++word;
            }
            inSeparator = true;
            continue;
        }
        inSeparator = false;
        if (word != index) continue;
        reached = true;
        if (copied < size - 1) out[copied++] = *p;
    }
    // The flag decides, not the number of bytes copied: with size 1 nothing of the word fits, yet
    // it exists and the result is 1 with an empty string.
    if (!reached) return 0;
    if (size > 0) out[copied] = 0;
    return 1;
}

void StrDropHalfChar(char* text) {
    // Characters are told apart from the start: a lead byte takes the byte after it.
    auto* p = reinterpret_cast<unsigned char*>(text);
    while (*p != 0) {
        if (*p >= 0x81 && *p <= 0xFE) {
            // For the bytes B0 A1 B0 the first two are passed as a pair and the last B0, followed
            // by the zero, is cut. Looking at the last byte alone would not do, since trail bytes
            // can have lead byte values.
            if (p[1] == 0) {
                *p = 0;
                return;
            }
            ++p;
        }
        ++p;
    }
}

namespace {

bool PrintableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }
bool GbkPair(const unsigned char* p) {
    return p[0] >= 0x81 && p[0] <= 0xFE && p[1] >= 0x40 && p[1] <= 0xFE && p[1] != 0x7F;
}

}  // namespace

bool StrIsText(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    long marks = 0;
    for (; *p != 0; ++p) {
        // A '?' is 0x3F, below the range of trail bytes, so the marks counted here are ASCII ones
        // and not halves of a pair.
        marks += *p == '?';
        if (PrintableAscii(*p)) continue;
        // A lead byte at the very end fails here because the zero is no trail byte, so the extra
        // step below cannot pass the terminator.
        if (!GbkPair(p)) return false;
        ++p;
    }
    // GbkPair checks byte ranges only. The test relies on the conversion giving '?' for a pair
    // that has no character, so more marks after it than before mean unreadable text.
    const std::string decoded = plat::GbkToUtf8(text);
    return std::count(decoded.begin(), decoded.end(), '?') == marks;
}

void StrPrintable(char* out, int size, const char* text) {
    if (size <= 0) return;
    if (text == nullptr) text = "";
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const bool whole = StrIsText(text);
    int n = 0;
    while (*p != 0) {
        char piece[5];
        int length = 1;
        if (PrintableAscii(*p)) {
            piece[0] = static_cast<char>(*p);
        } else if (whole) {
            piece[0] = static_cast<char>(p[0]);
            piece[1] = static_cast<char>(p[1]);
            length = 2;
        } else {
            std::snprintf(piece, sizeof piece, "\\x%02X", *p);
            length = 4;
        }
        // A piece is written whole or not at all. With size 6 and n at 3 a pair still fits, ending
        // at 5; with n at 4 the copy stops.
        if (n + length > size - 1) break;
        std::memcpy(out + n, piece, static_cast<std::size_t>(length));
        n += length;
        // Only a pair uses up two source bytes; an escape writes four characters for one byte.
        p += length == 2 ? 2 : 1;
    }
    out[n] = 0;
}

void StrUpper(char* text) {
    for (; *text != 0; ++text) *text = UpperAscii(*text);
}

int StrFind(char* text, char* pattern) {
    for (char* p = text; *p != 0; ++p) *p = LowerAscii(*p);
    for (char* p = pattern; *p != 0; ++p) *p = LowerAscii(*p);
    std::size_t textLen = std::strlen(text);
    std::size_t patLen = std::strlen(pattern);
    // An empty pattern counts as not found, but by now both strings have been lower-cased all the
    // same.
    if (patLen == 0 || textLen == 0 || patLen > textLen) return -1;
    for (std::size_t i = 0; i + patLen <= textLen; ++i)
        if (std::memcmp(text + i, pattern, patLen) == 0) return static_cast<int>(i);
    return -1;
}

int StrToInt(const char* text) {
    if (text == nullptr) return 0;
    const long long v = std::strtoll(text, nullptr, 10);
    // "3000000000" becomes 2147483647. strtoll stops at its own limits for still longer numbers,
    // so these checks catch them too.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool StrSameNoCase(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
    // At least one string has ended here, so the bytes are equal only if both have; "ab" and "abc"
    // differ.
    return *a == *b;
}

void GetPathSegment(const char* path, char* out, int size, int index) {
    DEBUG_Assert(index >= 0);
    if (index < 0) return;
    const char* tail = path;
    int found = 0;
    for (const char* p = path + std::strlen(path); p != path;) {
        --p;
        // Counts backslashes from the right: for "a\b\c.txt", index 0 gives "c.txt" and index 1
        // gives "b\c.txt". With too few backslashes tail stays at the start and the whole path is
        // copied.
        if (*p == '\\' && found++ == index) {
            tail = p + 1;
            break;
        }
    }
    // A path that ends in the chosen backslash has no tail, and out is left untouched.
    if (*tail == 0) return;
    CopyBounded(out, size, tail, std::strlen(tail));
}

void GetFilePath(const char* path, char* out, int size) {
    const char* last = std::strrchr(path, '\\');
    // Without a backslash there is no folder part and out keeps its content.
    if (last == nullptr) return;
    CopyBounded(out, size, path, static_cast<std::size_t>(last - path + 1));
}

void GetFileMainName(const char* name, char* out, int size) {
    const char* dot = std::strchr(name, '.');
    CopyBounded(out, size, name, dot != nullptr ? static_cast<std::size_t>(dot - name) : std::strlen(name));
}

void GetFileExt(const char* name, char* out, int size) {
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr || dot[1] == 0) return;
    CopyBounded(out, size, dot + 1, std::strlen(dot + 1));
}

void FileReadLine(FILE* file, char* buffer, int size) {
    int kept = 0;
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n' && c != '\r') {
        if (kept < size - 1) buffer[kept++] = static_cast<char>(c);
    }
    // The LF of a CR LF pair; anything else after a lone CR belongs to the next line.
    if (c == '\r') {
        // One character of look-ahead is enough, and ungetc guarantees one pushed back.
        int next = std::fgetc(file);
        if (next != '\n' && next != EOF) std::ungetc(next, file);
    }
    // A blank line and the end of the file both give an empty string, so a caller that must tell
    // them apart has to test the file.
    if (size > 0) buffer[kept] = 0;
}

int FileSeekString(FILE* file, const char* text) {
    DEBUG_Assert(file != NULL);
    DEBUG_Assert(text != NULL);
    if (file == nullptr || text == nullptr) return 0;
    if (*text == 0) return 1;
    std::size_t match = 0;
    int c;
    // A zero byte ends the search just as the end of the file does.
    while ((c = std::fgetc(file)) != EOF && c != 0) {
        // fgetc returns 0 to 255 while char may be signed, so without the cast bytes of 0x80 and
        // above might never match.
        if (static_cast<char>(c) == text[match]) {
            if (text[++match] == 0) return 1;
        } else {
            match = 0;
        }
    }
    return 0;
}

int FileGetLineCount(const char* name) {
    FILE* fp = plat::OpenFile(name, "r");
    if (fp == nullptr) {
        char text[512];
        std::snprintf(text, sizeof text, "FileGetLineCount() Error (0) : Cannot Open File named <%s>\n", name);
        OutputDebugStringA(text);
        return -1;
    }
    int lines = 0;
    for (int c; (c = std::fgetc(fp)) != EOF;)
        if (c == '\n') ++lines;
    std::fclose(fp);
    // An empty file gives 1, and two lines that both end in LF give 3.
    return lines + 1;
}

int FileGetLength(const char* name) {
    char text[512];
    FILE* fp = plat::OpenFile(name, "rb");
    if (fp == nullptr) {
        std::snprintf(text, sizeof text, "FileGetLength() Error (0) : Cannot Open File named <%s>\n", name);
        OutputDebugStringA(text);
        return 0;
    }
    struct stat st {};
    // A folder or a file too large for the callers' int is no readable text file.
    bool ok = fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= INT_MAX;
    std::fclose(fp);
    if (!ok) {
        std::snprintf(text, sizeof text, "FileGetLength() Error (1) : Get file length error in file <%s>\n", name);
        OutputDebugStringA(text);
        return 0;
    }
    return static_cast<int>(st.st_size);
}

int StrClosingMarkBytes(const char* text) {
    if (text == nullptr || text[0] == 0) return 0;
    static const char* const kMarks[] = {"，", "。", "、", "；", "：", "！", "？", "）", "」", "』",
                                         "”", "’", "》", "〉", "】", "…", "—", "．", "～"};
    for (const char* mark : kMarks)
        if (text[0] == mark[0] && text[1] == mark[1]) return 2;
    // The zero was ruled out at the top; strchr would find it as the list's own terminator and
    // return 1 for an empty text.
    return std::strchr(",.;:!?)", text[0]) != nullptr ? 1 : 0;
}

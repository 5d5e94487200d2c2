// Splitting command lines into words, cutting file names apart and reading text files a
// line or a character at a time. Texts are zero-terminated GBK bytes; every test is on
// single bytes and letter case folds ASCII letters only. Output buffers come with their
// size: a copy keeps at most size - 1 characters and a terminating zero, except where a
// function leaves its output untouched (callers clear output buffers beforehand).
#pragma once

#include <cstdio>

// Words are maximal runs of characters other than the separator.
int GetSegmentCount(const char* text, char separator = ' ');
// Copies word `index` (from 0); 0 with the output untouched when there is no such word. The
// output may be the text's own buffer.
int GetSegment(const char* text, char* out, int size, int index, char separator = ' ');

// The standard decimal conversion (leading blanks, a sign, digits up to the first other
// character; no digits read as 0), saturated to the 32-bit range instead of overflowing.
int StrToInt(const char* text);
// Bytes of the GBK character at text when it is a mark that closes a phrase or sentence
// (，。、！？ and the like, or one of , . ; : ! ? ) ), which a reader never meets at the start
// of a line; 0 for any other character.
int StrClosingMarkBytes(const char* text);

// Copies the text up to its zero, at most size - 1 bytes, and terminates the copy; a null
// text gives an empty string.
void StrCopy(char* out, int size, const char* text);

void StrUpper(char* text);
// Lower-cases both strings in place, then returns the index of the first match or -1.
int StrFind(char* text, char* pattern);
// ASCII letters compared without regard to case, every other byte exactly.
bool StrSameNoCase(const char* a, const char* b);
// Drops the lead byte of a double-byte character that a cut by byte count left at the end
// without its trail byte: joined to more text it would swallow the next byte.
void StrDropHalfChar(char* text);
// Copies text read from a data file for a box or a debug line to show. Text of printable
// ASCII and whole GBK characters is copied as it is; text with any other byte (a control
// character, a lead byte without its trail) is a damaged file's bytes, whose double-byte
// "characters" would be noise too: every byte of it but printable ASCII shows as \xNN. At
// most size - 1 bytes, cut after a whole character or escape; a null text gives "".
void StrPrintable(char* out, int size, const char* text);
// The text is readable: printable ASCII and whole GBK characters (a lead byte of 0x81 to
// 0xFE, a trail byte of 0x40 to 0xFE but 0x7F, a pair that stands for a character). Random
// bytes of a damaged file almost never are.
bool StrIsText(const char* text);

// The tail of the path after the (index + 1)-th backslash from the right.
void GetPathSegment(const char* path, char* out, int size, int index);
// The folder part, last backslash included.
void GetFilePath(const char* path, char* out, int size);
// The part before the first ".".
void GetFileMainName(const char* name, char* out, int size);
// The part after the last ".".
void GetFileExt(const char* name, char* out, int size);

// One line without its end (LF, CR or CR LF); the rest of a long line is read and dropped.
void FileReadLine(FILE* file, char* buffer, int size);
// Reads on until the text has been read; 1 with the file just after it, 0 at the end.
int FileSeekString(FILE* file, const char* text);
// Count of LF characters plus one; -1 when the file cannot be opened.
int FileGetLineCount(const char* name);
// Length in bytes; 0 when the file cannot be opened or measured.
int FileGetLength(const char* name);

// Reader and writer of the INI-style text files of the whole system (picture lists, string
// sheets, battle scripts, the event file). A file is read whole and searched forward from a
// cursor; writing streams formatted lines.
//
// Syntax as the reader sees it: "[name]" opens a section, "key=value" to the end of the line
// is a key line; no comments, no quoting, no trimming of blanks. A key search is not bounded
// by the current section, so a repeated key yields its values one after another in file
// order (the event file relies on that).
//
// When the named file is missing, its ".gd" twin (the name up to its first "." plus ".gd")
// is read instead: the same text with every byte scrambled by IniTwinScramble.
#pragma once

#include <cstddef>
#include <cstdio>

// The twin's scrambling: every byte except CR, LF and their two images 0xB3 and 0xB4 is
// combined with 0xB9 by exclusive or. The mapping is its own inverse and loses no byte, so
// the same call scrambles and unscrambles (the data builders write twins with it).
void IniTwinScramble(unsigned char* data, std::size_t length);

class CIniFile {
public:
    CIniFile();
    ~CIniFile();
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    int OpenFileRead(const char* name);
    int OpenFileWrite(const char* name);
    void CloseFile();

    // name: at least 129 characters; an empty name asks for the next section's name.
    int ReadSection(char* name);
    int ReadLine(const char* key, char* value, int size);
    int ReadInt(const char* key, int* value);
    int ReadFloat(const char* key, float* value);
    int ReadDouble(const char* key, double* value);
    int ReadNextLine(char* buffer, int size);
    int ReadNextInt(int* value);
    int ReadNextFloat(float* value);
    int ReadNextDouble(double* value);
    void Rewind();

    void WriteSection(const char* name);
    void WriteString(const char* key, const char* text);
    void WriteInt(const char* key, int value);
    void WriteFloat(const char* key, float value);
    void WriteExp(const char* key, double value);
    void WriteNewLine();

    // The file read holds text lines only, the last one ended (StrIsText of zestring.h for
    // each line): false for an empty file, a cut inside a line, or the random bytes of a
    // damaged one, which a key search would read as keys and values.
    bool IsWholeText() const;

    FILE* GetFile() const { return m_fp; }
    char* GetBuffer() const { return lpBuf; }
    int GetLength() const { return FileLength; }
    // Where the next search starts: a byte offset into GetBuffer().
    int GetCursor() const { return m_nCursor; }
    int GetMode() const { return m_bRead; }
    int IsScrambled() const { return m_bScrambled; }
    void SetScrambled(int flag) { m_bScrambled = flag; }

private:
    bool CanRead();
    bool CanWrite();
    void FreeBuffer();

    FILE* m_fp;
    char* lpBuf;  // FileLength bytes and one more zero, so no scan runs past the data
    int m_nCursor;
    int m_bRead;  // -1 no file, 1 reading, 0 writing
    int m_bScrambled;
    int FileLength;
};

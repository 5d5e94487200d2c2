// The string sheet: labels by key from "Pictures\StringSheet.ini". Users open it, fetch
// their labels in the order the keys stand in the file (the search runs forward, so a key
// that stands several times yields its values one after another) and close it again.
#pragma once

#include "tools/zeinifile.h"

class CStringSheet : public CIniFile {
public:
    int Open();
    // Null for an empty key; otherwise the key's next value, at most 63 bytes of whole
    // characters, or an empty text when the key is not found. Valid until the next call.
    char* GetString(const char* key);
    void Close();
    // What is wrong with the sheet's file (missing or empty), or null when it can be read.
    const char* Fault();

    static const char* const kFile;

private:
    char m_szValue[64] = {};
};

extern CStringSheet g_StringSheet;

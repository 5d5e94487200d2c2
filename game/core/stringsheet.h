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
    // What is wrong with the sheet's file (missing, empty, or without a label the menus or
    // the battle read), or null when it can be read. Valid until the next call.
    const char* Fault();
    // The sheet is whole text (CIniFile::IsWholeText): values overwritten with random bytes
    // would draw as garbage, and the keys among them would be lost with their rows.
    bool WholeText();

    static const char* const kFile;
    // The keys the start menu, the system menu, the inn, the shops and the battle read;
    // Fault names the first one the sheet lacks.
    static const char* const kNeeded[17];

private:
    char m_szValue[64] = {};
    char m_szFault[96] = {};
};

extern CStringSheet g_StringSheet;

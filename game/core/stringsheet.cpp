#include "core/stringsheet.h"

#include <cstring>

#include "tools/zestring.h"

CStringSheet g_StringSheet;

int CStringSheet::Open() { return OpenFileRead("Pictures\\StringSheet.ini"); }

char* CStringSheet::GetString(const char* key) {
    if (key == nullptr || key[0] == 0) return nullptr;
    std::memset(m_szValue, 0, sizeof m_szValue);
    ReadLine(key, m_szValue, sizeof m_szValue);
    StrDropHalfChar(m_szValue);
    return m_szValue;
}

void CStringSheet::Close() { CloseFile(); }

#include "core/stringsheet.h"

#include <cstring>

#include "tools/zestring.h"

CStringSheet g_StringSheet;

const char* const CStringSheet::kFile = "Pictures\\StringSheet.ini";

int CStringSheet::Open() { return OpenFileRead(kFile); }

char* CStringSheet::GetString(const char* key) {
    if (key == nullptr || key[0] == 0) return nullptr;
    std::memset(m_szValue, 0, sizeof m_szValue);
    ReadLine(key, m_szValue, sizeof m_szValue);
    StrDropHalfChar(m_szValue);
    return m_szValue;
}

// A sheet that could not be opened has nothing to close.
void CStringSheet::Close() {
    if (GetMode() != -1) CloseFile();
}

const char* CStringSheet::Fault() {
    const char* fault = nullptr;
    if (!Open())
        fault = "文件不见了";
    else if (GetLength() == 0)
        fault = "文件是空的";
    Close();
    return fault;
}

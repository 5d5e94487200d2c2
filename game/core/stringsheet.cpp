#include "core/stringsheet.h"

#include <cstdio>
#include <cstring>

#include "tools/zestring.h"

CStringSheet g_StringSheet;

const char* const CStringSheet::kFile = "Pictures\\StringSheet.ini";

const char* const CStringSheet::kNeeded[17] = {
    "StartFucList",  "StartFucListEx", "SysFoodMakeTitle", "SysWeaponTitle", "SysStatusTitle", "SysCheckText",
    "SysFucList",    "SysMissionText", "SysFoodFull",      "HotelFucList",   "HotelPrompt1",   "HotelPrompt2",
    "HotelPrompt3",  "SaleFucList",    "SaleLabel",        "BattleFucList",  "BattleFucListEx"};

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
    // A sheet cut short or changed loses some of the keys, and their lists show blank rows.
    const char* fault = nullptr;
    if (!Open())
        fault = "文件不见了";
    else if (GetLength() == 0)
        fault = "文件是空的";
    Close();
    for (const char* key : kNeeded) {
        if (fault != nullptr) break;
        // Each key is looked for from the start: the order is the users' business.
        Open();
        if (GetString(key)[0] == 0) {
            std::snprintf(m_szFault, sizeof m_szFault, "文件已损坏：没有 %s", key);
            fault = m_szFault;
        }
        Close();
    }
    return fault;
}

bool CStringSheet::WholeText() {
    const bool whole = Open() && IsWholeText();
    Close();
    return whole;
}

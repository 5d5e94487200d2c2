#include "menukit/menuini.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "menukit/menuglobals.h"
#include "pak/bmptrue.h"
#include "platform/files.h"
#include "tools/zeinifile.h"
#include "tools/zestring.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The values of the key on the lines from p up to the next section's header, each into
// its buffer; the number taken. The reader's own key search would run on into the
// sections that follow.
int ReadSectionValues(const char* p, const char* end, const char* szKey, char* pBuffers, int nSize, int nCount) {
    // The rest of the header's line.
    while (p < end && *p != 0 && !IsLineEnd(*p)) ++p;
    int read = 0;
    while (p < end && *p != 0 && read < nCount) {
        if (IsLineEnd(*p)) {
            ++p;
            continue;
        }
        if (*p == '[') break;
        const char* line = p;
        while (p < end && *p != 0 && !IsLineEnd(*p)) ++p;
        const char* eq = static_cast<const char*>(std::memchr(line, '=', static_cast<size_t>(p - line)));
        if (eq == nullptr || !StrSameNoCase(std::string(line, eq).c_str(), szKey)) continue;
        const size_t length = std::min(static_cast<size_t>(p - eq - 1), static_cast<size_t>(nSize - 1));
        std::memcpy(pBuffers + read * nSize, eq + 1, length);
        ++read;
    }
    return read;
}

}  // namespace

int MENU_ReadIniValues(const char* szSection, const char* szKey, char* pBuffers, int nSize, int nCount) {
    const int read = MENU_ReadIniFileValues(MENU_INI_FILE, szSection, szKey, pBuffers, nSize, nCount);
    return read < 0 ? 0 : read;
}

int MENU_ReadIniFileValues(const char* szFile, const char* szSection, const char* szKey, char* pBuffers, int nSize,
                           int nCount) {
    if (nSize <= 0 || nCount <= 0) return 0;
    for (int i = 0; i < nCount; ++i) std::memset(pBuffers + i * nSize, 0, static_cast<size_t>(nSize));
    CIniFile ini;
    if (!ini.OpenFileRead(szFile)) return -1;
    // A section that is not there must not lend the menu another section's values.
    char section[256] = {};
    std::strncpy(section, szSection, sizeof section - 1);
    int read = -1;
    if (ini.ReadSection(section)) {
        const char* buffer = ini.GetBuffer();
        read = ReadSectionValues(buffer + ini.GetCursor(), buffer + ini.GetLength(), szKey, pBuffers, nSize, nCount);
    }
    ini.CloseFile();
    return read;
}

bool MENU_CheckIniFile(char* szWhy, int nSize) {
    // What the menus (start, save, inn, system, shops, credits) and the battle's screens read.
    static const struct {
        const char* section;
        const char* key;
    } kNeeded[] = {{"START_BMP", "NAME"},  {"SAVE_BMP", "NAME"}, {"HOTEL_BMP", "NAME"},  {"SYSTEM_BMP", "NAME"},
                   {"SALE_BMP", "NAME"},   {"WORKGROUP", "TEXT"}, {"SIGLE_ROLE", "NAME"}, {"COMBAT_BMP", "NAME"}};
    CIniFile ini;
    if (!ini.OpenFileRead(MENU_INI_FILE)) {
        std::snprintf(szWhy, static_cast<size_t>(nSize), "文件不见了");
        return false;
    }
    const bool empty = ini.GetLength() == 0;
    ini.CloseFile();
    if (empty) {
        std::snprintf(szWhy, static_cast<size_t>(nSize), "文件是空的");
        return false;
    }
    for (const auto& n : kNeeded) {
        char value[8];
        if (MENU_ReadIniValues(n.section, n.key, value, sizeof value, 1) == 0) {
            std::snprintf(szWhy, static_cast<size_t>(nSize), "文件已损坏：没有 [%s] 一节的 %s", n.section, n.key);
            return false;
        }
    }
    return true;
}

bool MENU_CheckPicturePack(char* szWhy, int nSize) {
    if (!plat::FileExists(MENU_PICTURE_PACK)) {
        std::snprintf(szWhy, static_cast<size_t>(nSize), "文件不见了");
        return false;
    }
    CBmpBag bag;
    const int pictures = bag.Open(MENU_PICTURE_PACK);
    bag.Close();
    if (pictures <= 0) {
        std::snprintf(szWhy, static_cast<size_t>(nSize), "文件已损坏");
        return false;
    }
    return true;
}

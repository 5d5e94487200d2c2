#include "menu/menuini.h"

#include <cstring>

#include "tools/zeinifile.h"

int MENU_ReadIniValues(const char* szSection, const char* szKey, char* pBuffers, int nSize, int nCount) {
    for (int i = 0; i < nCount; ++i) std::memset(pBuffers + i * nSize, 0, static_cast<size_t>(nSize));
    CIniFile ini;
    if (!ini.OpenFileRead(MENU_INI_FILE)) return 0;
    // A section that is not there must not lend the menu another section's values.
    char section[256] = {};
    std::strncpy(section, szSection, sizeof section - 1);
    int read = 0;
    if (ini.ReadSection(section)) {
        while (read < nCount && ini.ReadLine(szKey, pBuffers + read * nSize, nSize)) ++read;
    }
    ini.CloseFile();
    return read;
}

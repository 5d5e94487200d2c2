// The menus' picture names and texts in "Pictures\QEL_Menu.INI": each menu reads one key
// of its section several times, taking the values in file order.
#pragma once

#define MENU_INI_FILE "Pictures\\QEL_Menu.INI"

// Whether the file holds a value for every section and key the menus and the battle read;
// when not, what is wrong (missing, empty, or the first section or key not found) goes into
// szWhy. The menus cannot be drawn without them.
bool MENU_CheckIniFile(char* szWhy, int nSize);
// Whether the menus' picture pack (MENU_PICTURE_PACK) opens and holds pictures; when not,
// whether it is missing or damaged goes into szWhy (the pack names its fault in the debug
// log). The menus cannot be drawn without it.
bool MENU_CheckPicturePack(char* szWhy, int nSize);

// Reads up to nCount values of the key from the section's own lines (up to the next
// section's header) into successive buffers of nSize bytes starting at pBuffers; buffers
// without a value are left empty. The number of values read; 0 when the file or the
// section is missing.
int MENU_ReadIniValues(const char* szSection, const char* szKey, char* pBuffers, int nSize, int nCount);
// The same from another INI file; -1 when the file or the section is missing.
int MENU_ReadIniFileValues(const char* szFile, const char* szSection, const char* szKey, char* pBuffers, int nSize,
                           int nCount);

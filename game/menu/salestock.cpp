/*
 * Turns one section of the stock file into item records in two passes: TYPENUM first, then up to
 * that many ITEM lines, each parsed, looked up in the item database and added. The caller's list
 * is emptied before anything is read, so a refused section never leaves old goods behind. A fault
 * in TYPENUM ends the read, while a faulty line is reported and the loop goes on.
 */
#include "menu/salestock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "menukit/menuini.h"
#include "core/gameglobals.h"
#include "world/itemlist.h"

namespace {

constexpr int kValueSize = 64;

void Report(const char* file, const char* section, const char* value, const char* what) {
    char line[512];
    std::snprintf(line, sizeof line, "%s [%s] %s: %s\n", file, section, value, what);
    PrintErrorWithTime(line);
}

// A decimal number at p (leading blanks allowed); false when there is none or it leaves
// the int range. p moves behind it.
bool ReadNumber(const char*& p, int& out) {
    char* end = nullptr;
    // strtol sets errno only on failure, so an old ERANGE would otherwise condemn a good number.
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L) return false;
    out = static_cast<int>(v);
    p = end;
    return true;
}

// "id count": two numbers separated by blanks, nothing else behind them but blanks.
bool ParseLine(const char* text, int& id, int& count) {
    const char* p = text;
    if (!ReadNumber(p, id)) return false;
    // The blank must be tested because strtol accepts a sign: "12-5" would otherwise read as 12
    // and -5.
    if (*p != ' ' && *p != '\t') return false;
    if (!ReadNumber(p, count)) return false;
    while (*p == ' ' || *p == '\t') ++p;
    return *p == 0;
}

}  // namespace

int SALE_ReadStock(const char* szFile, const char* szSection, CItemList& stock, bool* pDamaged) {
    bool unused = false;
    bool& damaged = pDamaged ? *pDamaged : unused;
    // Starts as damaged so that both early returns below report it; it is cleared once TYPENUM has
    // proved readable.
    damaged = true;
    stock.Clear();
    char value[kValueSize];
    const int found = MENU_ReadIniFileValues(szFile, szSection, "TYPENUM", value, sizeof value, 1);
    if (found < 0) {
        Report(szFile, szSection, "", "no such file or section");
        return 0;
    }
    int lines = 0;
    const char* p = value;
    if (found == 0 || !ReadNumber(p, lines) || *p != 0 || lines < 0 || lines > SALE_MAX_LINES) {
        Report(szFile, szSection, found ? value : "TYPENUM", "TYPENUM must be a number from 0 to 1000");
        return 0;
    }
    damaged = false;
    if (lines == 0) return 0;

    std::vector<char> items(static_cast<size_t>(lines) * kValueSize);
    const int read = MENU_ReadIniFileValues(szFile, szSection, "ITEM", items.data(), kValueSize, lines);
    for (int i = 0; i < read; ++i) {
        const char* text = items.data() + static_cast<size_t>(i) * kValueSize;
        int id = 0, count = 0;
        if (!ParseLine(text, id, count)) {
            damaged = true;
            Report(szFile, szSection, text, "an ITEM needs an id and a count");
            continue;
        }
        const ITEM_Struct* record = id > 0 ? g_ItemList.Get(id, ITEM_CATEGORY_ALL) : nullptr;
        if (!record || record->nID != id) {
            Report(szFile, szSection, text, "no such item");
            continue;
        }
        if (count < 1 || count > SALE_MAX_COUNT) {
            Report(szFile, szSection, text, "the count must be from 1 to 1000");
            continue;
        }
        // The last line that fits is cut, not dropped: with room for 10 more, a count of 25 adds
        // 10, and with no room it adds nothing.
        const int room = ITEM_MAX_RECORDS - stock.GetCount(ITEM_CATEGORY_ALL);
        if (count > room) {
            Report(szFile, szSection, text, "the stock is full");
            count = room;
        }
        if (count > 0) stock.AddItem(id, count);
    }
    return stock.GetCount(ITEM_CATEGORY_ALL);
}

// The item database: up to 1,000 item records of 1,808 bytes kept sorted by id, loaded once
// at start-up from "Object.QEL" (a 72-byte header: the GBK magic "Kelvarin物品文件"
// NUL-padded to 64 bytes, the version 2001 and the record count, then the records).
#pragma once

#include <cstdint>

#define ITEM_MAX_RECORDS 1000
#define ITEM_RECORD_SIZE 1808

class CItemList {
public:
    CItemList();

    // Takes the file's records as they stand; a missing file, a wrong magic or version, a
    // count out of range or a short file changes nothing.
    void Load(const char* file);
    int GetCount() const { return m_nCount; }
    // The raw bytes of record n (0-based), or null.
    const uint8_t* GetRecord(int n) const;

private:
    uint8_t m_Records[ITEM_MAX_RECORDS][ITEM_RECORD_SIZE];
    int32_t m_nCount;
};

extern CItemList g_ItemList;

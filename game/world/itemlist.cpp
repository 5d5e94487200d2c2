#include "world/itemlist.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files.h"

CItemList g_ItemList;

namespace {

constexpr char kMagic[] = "Kelvarin物品文件";
constexpr int32_t kVersion = 2001;

int32_t ReadInt(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

CItemList::CItemList() : m_Records{}, m_nCount(0) {}

void CItemList::Load(const char* file) {
    if (file == nullptr || file[0] == 0) return;
    FILE* fp = plat::OpenFile(file, "rb");
    if (fp == nullptr) return;
    uint8_t header[72];
    bool ok = std::fread(header, 1, sizeof header, fp) == sizeof header;
    ok = ok && std::strncmp(reinterpret_cast<const char*>(header), kMagic, 64) == 0 && ReadInt(header + 64) == kVersion;
    const int32_t count = ok ? ReadInt(header + 68) : -1;
    if (count < 0 || count > ITEM_MAX_RECORDS) {
        std::fclose(fp);
        return;
    }
    // Read aside first, so a short file leaves the list as it was.
    auto records = std::make_unique<uint8_t[]>(size_t(count) * ITEM_RECORD_SIZE + 1);
    const size_t bytes = size_t(count) * ITEM_RECORD_SIZE;
    ok = std::fread(records.get(), 1, bytes, fp) == bytes;
    std::fclose(fp);
    if (!ok) return;
    std::memcpy(m_Records, records.get(), bytes);
    m_nCount = count;
}

const uint8_t* CItemList::GetRecord(int n) const { return n >= 0 && n < m_nCount ? m_Records[n] : nullptr; }

/*
 * Keeps item records sorted by id in a fixed array and moves them between memory, the database
 * file and saved games. Most edits go through the scratch record: Fetch or AddItem fills it, the
 * setters change it at index -1, and Append or Store copies it into a slot and sorts. AddItem
 * takes its records from g_ItemList, so that list must be loaded first. An index or a pointer from
 * Get names a slot, not a record: after an Append, Store, Delete or RemoveItem another record may
 * lie there.
 */
#include "world/itemlist.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "core/gameglobals.h"
#include "platform/files.h"

// Records and counts go to and from files as the bytes they are in memory.
static_assert(std::endian::native == std::endian::little);

// Static storage holds its 1.8 MB. AddItem on other lists looks its ids up here.
CItemList g_ItemList;

namespace {

constexpr char kMagic[] = "Kelvarin物品文件";
constexpr int32_t kVersion = 2001;
constexpr size_t kMagicSize = 64;

// A full list of 1,000 is valid. Loops over the records trust the count, so one read from a file
// must pass here before it is stored.
bool ValidCount(int32_t count) { return count >= 0 && count <= ITEM_MAX_RECORDS; }

// Copies a text into a buffer, cut so its NUL fits; false (nothing stored) for no text.
template <size_t N>
bool CopyText(char (&field)[N], const char* text) {
    if (text == nullptr || text[0] == 0) return false;
    // At most N - 1 bytes are taken, which leaves room for the NUL. The memmove allows a text that
    // points into the field itself, and the rest is zeroed so that no old bytes reach a file.
    const size_t n = strnlen(text, N - 1);
    std::memmove(field, text, n);
    std::memset(field + n, 0, N - n);
    return true;
}

}  // namespace

void ITEM_Struct::Reset() {
    // Clearing the raw bytes is allowed because the record is trivially copyable, which the header
    // asserts. Id 0 lies in none of the categories 0 to 9.
    std::memset(this, 0, sizeof *this);
    nRate = 100;
}

void ITEM_Struct::Terminate() {
    szName[sizeof szName - 1] = 0;
    szDescription[sizeof szDescription - 1] = 0;
    szShortText[sizeof szShortText - 1] = 0;
    szText3[sizeof szText3 - 1] = 0;
    szText4[sizeof szText4 - 1] = 0;
}

bool ITEM_InCategory(int32_t id, int category) {
    if (category == ITEM_CATEGORY_ALL) return true;
    if (category == ITEM_CATEGORY_EQUIPMENT) return id > 10000 && id < 50000;
    // Category 3 gives low = 40000 and so holds 40001 to 49999; 40000 and 50000 themselves belong
    // to no category. The 64-bit sum keeps a large category number from overflowing.
    const int64_t low = (int64_t(category) + 1) * 10000;
    return id > low && id < low + 10000;
}

// ---------------------------------------------------------------- whole list

CItemList::CItemList() : m_nCount(0) {
    // The party's saved inventory is this object's members in this order.
    static_assert(offsetof(CItemList, m_Scratch) == 0);
    // One scratch record of 1,808 bytes comes first, then 1,000 x 1,808 = 1,808,000 bytes of
    // slots, which puts the count at 1,809,808.
    static_assert(offsetof(CItemList, m_Records) == 1808);
    static_assert(offsetof(CItemList, m_nCount) == 1809808);
    static_assert(sizeof(CItemList) == 1809812);
}

CItemList::~CItemList() { Clear(); }

void CItemList::Construct() { Clear(); }

void CItemList::Clear() {
    m_nCount = 0;
    m_Scratch.Reset();
    ClearRecords();
}

void CItemList::ClearRecords() {
    for (ITEM_Struct& r : m_Records) r.Reset();
}

void CItemList::Load(const char* file) {
    if (file == nullptr || file[0] == 0) return;
    FILE* fp = plat::OpenFile(file, "rb");
    if (fp == nullptr) return;
    char magic[kMagicSize];
    int32_t head[2];  // version, count
    bool ok = std::fread(magic, 1, sizeof magic, fp) == sizeof magic && std::fread(head, 1, sizeof head, fp) == sizeof head;
    // The comparison stops at the NUL of the magic, so the padding behind it is not checked. The
    // && chain looks at magic and head only when both were read whole.
    ok = ok && std::strncmp(magic, kMagic, kMagicSize) == 0 && head[0] == kVersion && ValidCount(head[1]);
    // Read aside first, so a short file leaves the list as it was.
    std::vector<ITEM_Struct> records;
    if (ok) {
        // The count has passed ValidCount, so this reserves at most 1,000 records.
        records.resize(size_t(head[1]));
        ok = std::fread(records.data(), sizeof(ITEM_Struct), records.size(), fp) == records.size();
    }
    std::fclose(fp);
    if (!ok) return;
    for (size_t i = 0; i < records.size(); ++i) {
        // A negative price would make buying pay and selling cost, down below no money: the
        // shops do not trade such an item, but it stays an item (a member may wear it).
        if (records[i].nPrice < 0) {
            char text[160];
            std::snprintf(text, sizeof text, "物品数据库：物品 %d 的价格为负 (%d)，不能买卖\n", records[i].nID,
                          records[i].nPrice);
            PrintErrorWithTime(text);
        }
        // The texts come from a file and may lack their NUL; Terminate sets it before anything
        // reads them as strings. The records are not sorted here, so the file's order stands.
        m_Records[i] = records[i];
        m_Records[i].Terminate();
    }
    m_nCount = head[1];
}

int CItemList::Save(const char* file) const {
    if (file == nullptr || file[0] == 0) return 0;
    return plat::ReplaceFile(file, [this](FILE* fp) {
        char magic[kMagicSize] = {};
        // The copy includes the NUL, and the zeroed buffer supplies the padding up to 64 bytes.
        // Only used records follow the header: a list of 2 makes a file of 72 + 2 x 1,808 = 3,688
        // bytes.
        std::memcpy(magic, kMagic, sizeof kMagic);
        const int32_t head[2] = {kVersion, m_nCount};
        return std::fwrite(magic, 1, sizeof magic, fp) == sizeof magic && std::fwrite(head, 1, sizeof head, fp) == sizeof head &&
               std::fwrite(m_Records, sizeof(ITEM_Struct), size_t(m_nCount), fp) == size_t(m_nCount);
    }) ? 1 : 0;
}

int CItemList::Write(FILE* fp) const {
    if (fp == nullptr) return 0;
    // Unlike Save, this writes the unused slots too, so the block has the same size whatever the
    // count and Read can take it in fixed pieces.
    return std::fwrite(&m_Scratch, sizeof m_Scratch, 1, fp) == 1 && std::fwrite(m_Records, sizeof m_Records, 1, fp) == 1 &&
                   std::fwrite(&m_nCount, sizeof m_nCount, 1, fp) == 1
               ? 1
               : 0;
}

int CItemList::Read(FILE* fp) {
    if (fp == nullptr) return 0;
    auto block = std::make_unique<CItemList>();  // 1.8 MB: never on the stack
    if (std::fread(&block->m_Scratch, sizeof m_Scratch, 1, fp) != 1 || std::fread(block->m_Records, sizeof m_Records, 1, fp) != 1 ||
        std::fread(&block->m_nCount, sizeof m_nCount, 1, fp) != 1 || !ValidCount(block->m_nCount))
        return 0;
    // From here on nothing can fail, so the list changes either completely or not at all.
    m_Scratch = block->m_Scratch;
    m_Scratch.Terminate();
    for (int i = 0; i < ITEM_MAX_RECORDS; ++i) {
        m_Records[i] = block->m_Records[i];
        m_Records[i].Terminate();
    }
    m_nCount = block->m_nCount;
    return 1;
}

// ---------------------------------------------------------------- records

int CItemList::Append() {
    if (m_nCount >= ITEM_MAX_RECORDS) return 0;
    m_Records[m_nCount++] = m_Scratch;
    Sort();
    return 1;
}

void CItemList::Sort() {
    const int n = m_nCount;
    // Mostly in order already (an Append or a Store that keeps the id): that costs one pass.
    bool sorted = true;
    // Only a smaller id behind a larger one counts as disorder; equal ids side by side are in
    // order, as several pieces of one item are.
    for (int i = 1; i < n && sorted; ++i) sorted = !(m_Records[i].nID < m_Records[i - 1].nID);
    if (sorted) return;
    auto byId = [this](int a, int b) { return m_Records[a].nID < m_Records[b].nID; };
    // Indices are sorted instead of the 1,808-byte records. Afterwards order[k] is the present
    // place of the record that belongs in slot k, and the stable sort keeps records of equal id in
    // their old sequence.
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), byId);
    // Put the records in place cycle by cycle, so each displaced record moves once: after
    // an Append only the records behind the new one's place move.
    std::vector<bool> done(static_cast<size_t>(n), false);
    auto temp = std::make_unique<ITEM_Struct>();
    for (int start = 0; start < n; ++start) {
        if (done[size_t(start)] || order[size_t(start)] == start) continue;
        *temp = m_Records[start];
        int at = start;
        // Ids 20001, 30001, 10001 give order 2, 0, 1. From start 0, 20001 is set aside, slot 0
        // takes 10001 from slot 2, slot 2 takes 30001 from slot 1, and slot 1, whose source is the
        // start, gets 20001 back.
        while (order[size_t(at)] != start) {
            m_Records[at] = m_Records[order[size_t(at)]];
            done[size_t(at)] = true;
            at = order[size_t(at)];
        }
        m_Records[at] = *temp;
        done[size_t(at)] = true;
    }
}

void CItemList::Delete(int index) {
    if (index < 0 || index >= m_nCount) return;
    for (int i = index; i + 1 < m_nCount; ++i) m_Records[i] = m_Records[i + 1];
    m_Records[--m_nCount].Reset();
    // Closing the gap keeps the order, so this is normally one checking pass. It matters when
    // SetID has changed an id in place, since the setters do not sort.
    Sort();
}

void CItemList::Store(int index) {
    if (index < 0 || index >= m_nCount) return;
    m_Records[index] = m_Scratch;
    // A changed id can move the record, so it need not be at index afterwards.
    Sort();
}

void CItemList::Fetch(int index) {
    // Unused slots are allowed as well, unlike in Delete and Store.
    if (index < 0 || index >= ITEM_MAX_RECORDS) return;
    m_Scratch = m_Records[index];
}

void CItemList::ResetScratch() { m_Scratch.Reset(); }

// ---------------------------------------------------------------- lookups

int CItemList::GetCount(int category) const {
    if (category == ITEM_CATEGORY_ALL) return m_nCount;
    return int(std::count_if(m_Records, m_Records + m_nCount, [category](const ITEM_Struct& r) { return ITEM_InCategory(r.nID, category); }));
}

const ITEM_Struct* CItemList::Get(int n, int category) const {
    if (n == -1) return &m_Scratch;
    if (category != ITEM_CATEGORY_ALL) {
        int position = 0;
        // The position advances only on records of the category. With ids 10001, 20001, 20005,
        // category 1 and n = 1, the first is passed over, the second is position 0 and the third
        // is returned.
        for (int i = 0; i < m_nCount; ++i)
            if (ITEM_InCategory(m_Records[i].nID, category) && position++ == n) return &m_Records[i];
        return nullptr;
    }
    if (n >= 0 && n < m_nCount) return &m_Records[n];
    // Ids lie above 10,000 and indices below 1,000, so n is an id here.
    for (int i = 0; i < m_nCount; ++i)
        if (m_Records[i].nID == n) return &m_Records[i];
    return nullptr;
}

// The search exists once, in the const version. Casting const away is sound because this object is
// not const.
ITEM_Struct* CItemList::Get(int n, int category) { return const_cast<ITEM_Struct*>(std::as_const(*this).Get(n, category)); }

ITEM_Struct* CItemList::FindByName(const char* name, int category) {
    if (name == nullptr || name[0] == 0) return nullptr;
    for (int i = 0; i < m_nCount; ++i)
        if (ITEM_InCategory(m_Records[i].nID, category) && std::strcmp(m_Records[i].szName, name) == 0) return &m_Records[i];
    return nullptr;
}

int CItemList::AddItem(int32_t id, int n) {
    for (int i = 0; i < n; ++i) {
        const ITEM_Struct* source = g_ItemList.Get(id, ITEM_CATEGORY_ALL);
        // A missing id fails alike for every copy, and once the list is full every later
        // copy would be refused too: stop at once either way.
        if (source == nullptr) return 1;
        // The scratch record is overwritten, so unsaved edits in it are lost. Copies already added
        // stay when the list fills: with 998 records and n = 5, two go in and the result is 0.
        m_Scratch = *source;
        if (Append() == 0) return 0;
    }
    return 1;
}

void CItemList::RemoveItem(int32_t id, int n) {
    int kept = 0;
    int removed = 0;
    for (int i = 0; i < m_nCount; ++i) {
        // One pass closes all gaps. With 10001 three times, then 20001, and n = 2, slots 0 and 1
        // are skipped, the other two records move down to 0 and 1, and slots 2 and 3 are reset.
        // The sequence is kept, so no sort is needed.
        if (removed < n && m_Records[i].nID == id) {
            ++removed;
            continue;
        }
        if (kept != i) m_Records[kept] = m_Records[i];
        ++kept;
    }
    for (int i = kept; i < m_nCount; ++i) m_Records[i].Reset();
    m_nCount = kept;
}

int CItemList::CountItem(int32_t id) const {
    return int(std::count_if(m_Records, m_Records + m_nCount, [id](const ITEM_Struct& r) { return r.nID == id; }));
}

int CItemList::GetKindCount() const {
    if (m_nCount == 0 || m_Records[0].nID < 1) return 0;
    int kinds = 1;
    // Counts the changes of id between neighbours, which is right only while equal ids lie
    // together: 10001, 10001, 20001 gives 2.
    for (int i = 1; i < m_nCount; ++i) kinds += m_Records[i].nID != m_Records[i - 1].nID;
    return kinds;
}

// ---------------------------------------------------------------- field family

ITEM_Struct* CItemList::Slot(int index) {
    // Slots behind the count are reachable too, and no id is looked up, unlike in Get.
    if (index == -1) return &m_Scratch;
    return index >= 0 && index < ITEM_MAX_RECORDS ? &m_Records[index] : nullptr;
}

const ITEM_Struct* CItemList::Slot(int index) const { return const_cast<CItemList*>(this)->Slot(index); }

// The getter falls back to the row's last column when Slot finds nothing; the setter then does
// nothing.
#define ITEM_DEFINE_INT(Name, member, none)                     \
    int32_t CItemList::Get##Name(int index) const {             \
        const ITEM_Struct* r = Slot(index);                     \
        return r != nullptr ? r->member : (none);               \
    }                                                           \
    void CItemList::Set##Name(int index, int32_t value) {       \
        if (ITEM_Struct* r = Slot(index)) r->member = value;    \
    }
// The row X(Price, nPrice, 0) becomes GetPrice and SetPrice: GetPrice(-1) reads the scratch
// record, GetPrice(1000) gives 0.
ITEM_INT_FIELDS(ITEM_DEFINE_INT)
#undef ITEM_DEFINE_INT

#define ITEM_DEFINE_TEXT(Name, member)                                 \
    const char* CItemList::Get##Name(int index) const {                \
        const ITEM_Struct* r = Slot(index);                            \
        return r != nullptr ? r->member : nullptr;                     \
    }                                                                  \
    int CItemList::Set##Name(int index, const char* text) {            \
        ITEM_Struct* r = Slot(index);                                  \
        return r != nullptr && CopyText(r->member, text) ? 1 : 0;      \
    }
ITEM_TEXT_FIELDS(ITEM_DEFINE_TEXT)
#undef ITEM_DEFINE_TEXT

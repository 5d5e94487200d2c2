/*
 * Holds the party: members in the first half of one pointer array, each one's alternate form
 * PARTY_MAX places further on, beside a common inventory, money and recipes. Members stand without
 * gaps, so the first null ends the party and m_nCount is also the next free slot. A joining
 * member's own items and money go into the common stock. Load reads the whole block aside, then
 * resets the party and rebuilds it through AddMember before laying the saved values over it. The
 * recipes are not in that block, and a successful load leaves them empty.
 */
#include "world/humanqueue.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/gameglobals.h"
#include "world/human.h"
#include "world/saveformat.h"

// Records and equipment lie in the block as they lie in memory: little-endian, no pointers.
static_assert(std::endian::native == std::endian::little);
static_assert(PARTY_MAX == SAVE_MAX_MEMBERS);
// A member is stored as its id, two records and its equipment. If one of these structures changes
// size, the build stops here instead of shifting everything after it in saved games.
static_assert(SAVE_MEMBER_SIZE == 4 + 2 * sizeof(CRoleRecord) + ROLE_EQUIPS * sizeof(EQUIP_Struct));
static_assert(SAVE_INVENTORY_SIZE == (ITEM_MAX_RECORDS + 1) * sizeof(ITEM_Struct) + 4);
// The 20 bytes are the five int32 of the head: the count, three values and the money.
static_assert(SAVE_OFFSET_FIRST_MEMBER - SAVE_OFFSET_PARTY == 20);

namespace {

int ClampToInt(int64_t v) {
    // The sum is formed in 64 bits and then limited: 2,000,000,000 plus 2,000,000,000 gives
    // 2,147,483,647 instead of overflowing.
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void PartyError(const char* format, int value) {
    char text[256];
    std::snprintf(text, sizeof text, format, value);
    PrintErrorWithTime(text);
}

// One member as the block holds it.
struct MemberBlock {
    int32_t nId;
    CRoleRecord Member;
    CRoleRecord Form;
    EQUIP_Struct Equip[ROLE_EQUIPS];
};

}  // namespace

CHumanQueue::CHumanQueue() : m_nCount(0), m_nValue{}, m_nMoney(0), m_pHumans{} {}

CHumanQueue::~CHumanQueue() {
    for (CHuman*& h : m_pHumans) {
        delete h;
        h = nullptr;
    }
    m_FoodTable.Reset();
}

void CHumanQueue::Reset() {
    for (CHuman*& h : m_pHumans) {
        delete h;
        h = nullptr;
    }
    m_nCount = 0;
    std::fill(std::begin(m_nValue), std::end(m_nValue), 0);
    m_nMoney = 0;
    m_Inventory.Clear();
    // A new game, or a loaded one without its recipe file, must not know the last game's
    // recipes.
    m_FoodTable.Reset();
}

bool CHumanQueue::AddMember(int id) {
    int slot = 0;
    while (slot < PARTY_MAX && m_pHumans[slot] != nullptr) ++slot;
    if (slot == PARTY_MAX) return false;
    CHuman* member = ZE_NEW CHuman;
    CHuman* form = ZE_NEW CHuman;
    // Nothing of the party has changed yet, so a failed load only has to free the two new objects.
    if (!member->Load(id)) {
        delete member;
        delete form;
        return false;
    }
    // No id above 0 names no form; the form then keeps an empty record.
    const int formId = member->GetRecord().m_nAltForm;
    if (formId > 0) form->Load(formId);
    m_pHumans[slot] = member;
    m_pHumans[PARTY_MAX + slot] = form;
    for (const ROLE_ItemEntry& e : member->GetRecord().m_Items) {
        // The first entry with count 0 ends the list; entries after it are not looked at.
        if (e.nCount == 0) break;
        m_Inventory.AddItem(e.nId, e.nCount);
    }
    m_Inventory.Sort();
    AddMoney(member->GetRecord().m_nMoney);
    ++m_nCount;
    return true;
}

bool CHumanQueue::RemoveMember(int id) {
    int found = -1;
    for (int i = 0; i < PARTY_MAX && m_pHumans[i] != nullptr; ++i)
        if (m_pHumans[i]->GetId() == id) {
            found = i;
            break;
        }
    if (found < 0) return false;
    // The form goes with its member, but the items and money the member brought stay with the
    // party.
    delete m_pHumans[found];
    delete m_pHumans[PARTY_MAX + found];
    // Both halves move down together so that each form stays PARTY_MAX places behind its member.
    // Removing slot 1 of three moves slot 2 to slot 1.
    for (int i = found; i < PARTY_MAX - 1; ++i) {
        m_pHumans[i] = m_pHumans[i + 1];
        m_pHumans[PARTY_MAX + i] = m_pHumans[PARTY_MAX + i + 1];
    }
    // In a full party the last place still holds the pointer just moved down; left there, the same
    // character would be deleted twice.
    m_pHumans[PARTY_MAX - 1] = nullptr;
    m_pHumans[2 * PARTY_MAX - 1] = nullptr;
    --m_nCount;
    return true;
}

int CHumanQueue::AddItem(int id, int count, int) { return m_Inventory.AddItem(id, count); }

void CHumanQueue::RemoveItem(int id, int count) { m_Inventory.RemoveItem(id, count); }

int CHumanQueue::CountItem(int id) const { return m_Inventory.CountItem(id); }

int CHumanQueue::SortItem() {
    m_Inventory.Sort();
    return 1;
}

int CHumanQueue::AddMoney(int n) {
    // A negative amount takes money, down to none, as spending does: no game holds less.
    m_nMoney = std::max(ClampToInt(int64_t(m_nMoney) + n), 0);
    return m_nMoney;
}

int CHumanQueue::SpendMoney(int n) {
    // Spending more than there is empties the purse: with 50, spending 80 leaves 0.
    m_nMoney = m_nMoney >= n ? ClampToInt(int64_t(m_nMoney) - n) : 0;
    return m_nMoney;
}

bool CHumanQueue::Save(FILE* fp) const {
    if (fp == nullptr) return false;
    const int32_t head[5] = {m_nCount, m_nValue[0], m_nValue[1], m_nValue[2], m_nMoney};
    bool ok = std::fwrite(head, sizeof head, 1, fp) == 1;
    for (int i = 0; i < m_nCount && ok; ++i) {
        CHuman* member = m_pHumans[i];
        CHuman* form = m_pHumans[PARTY_MAX + i];
        // The id is written ahead of the record because Load hands it to AddMember to build the
        // member anew.
        const int32_t id = member->GetId();
        ok = std::fwrite(&id, sizeof id, 1, fp) == 1 &&
             std::fwrite(&member->GetRecord(), ROLE_RECORD_SIZE, 1, fp) == 1 &&
             std::fwrite(&form->GetRecord(), ROLE_RECORD_SIZE, 1, fp) == 1;
        for (int k = 0; k < ROLE_EQUIPS && ok; ++k)
            ok = std::fwrite(&member->GetEquip(k), sizeof(EQUIP_Struct), 1, fp) == 1;
    }
    return ok && m_Inventory.Write(fp) == 1;
}

bool CHumanQueue::Load(FILE* fp) {
    if (fp == nullptr) return false;
    int32_t head[5];
    if (std::fread(head, sizeof head, 1, fp) != 1) {
        PartyError("存档中的队伍数据不完整 (%d)\n", 0);
        return false;
    }
    const int n = head[0];
    // The count is checked before it governs the reading loop, and 0 is allowed: an empty party
    // still has an inventory to read.
    if (n < 0 || n > PARTY_MAX) {
        PartyError("存档中的队伍人数错误：%d\n", n);
        return false;
    }
    // Every member and the inventory are read before the party changes, so a short or bad
    // block leaves the game as it was.
    std::vector<std::unique_ptr<MemberBlock>> blocks;
    for (int i = 0; i < n; ++i) {
        auto b = std::make_unique<MemberBlock>();
        bool ok = std::fread(&b->nId, sizeof b->nId, 1, fp) == 1 && std::fread(&b->Member, ROLE_RECORD_SIZE, 1, fp) == 1 &&
                  std::fread(&b->Form, ROLE_RECORD_SIZE, 1, fp) == 1;
        for (int k = 0; k < ROLE_EQUIPS && ok; ++k) ok = std::fread(&b->Equip[k], sizeof(EQUIP_Struct), 1, fp) == 1;
        if (!ok) {
            PartyError("存档中的队伍数据不完整 (%d)\n", i + 1);
            return false;
        }
        b->Member.Terminate();
        b->Form.Terminate();
        for (EQUIP_Struct& e : b->Equip) e.Item.Terminate();
        blocks.push_back(std::move(b));
    }
    auto inventory = std::make_unique<CItemList>();
    if (inventory->Read(fp) != 1) {
        PartyError("存档中的物品数据错误 (%d)\n", n);
        return false;
    }

    Reset();
    for (const auto& b : blocks) {
        // AddMember builds the animations, which the block does not hold, from the character file;
        // the saved records and equipment then replace what it loaded.
        if (!AddMember(b->nId)) {
            // The character file no longer has this member (or the party is full): the
            // saved member is left out and the others load.
            PartyError("存档中的队员ID:%d 无法载入，已跳过\n", b->nId);
            continue;
        }
        // Slots fill without gaps, so the member just added is the last one. If the second of
        // three saved members is skipped, the third lands in slot 1, which is why the block's own
        // position cannot be used.
        const int i = m_nCount - 1;
        m_pHumans[i]->GetRecord() = b->Member;
        m_pHumans[PARTY_MAX + i]->GetRecord() = b->Form;
        for (int k = 0; k < ROLE_EQUIPS; ++k) m_pHumans[i]->GetEquip(k) = b->Equip[k];
    }
    // AddMember has put the members' starting items and money into the stock again. The saved
    // inventory and money replace them, so both must be set after the loop.
    m_Inventory = *inventory;
    std::copy(head + 1, head + 4, m_nValue);
    m_nMoney = head[4];
    return true;
}

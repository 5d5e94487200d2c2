// The party: up to five characters in marching order, each with its alternate form (the
// shape the battle's transformation switches to), the shared inventory, the known recipes
// and the money. The scene owns the one party and mirrors its ten character pointers into
// role slots 0 to 9. About 2 MB: it lives on the heap, inside the scene.
//
// Save and Load write and read the party block of a saved game (world/saveformat.h): the
// member count, three values, the money, each member with its form and equipment, and the
// inventory.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tools/debugapi.h"
#include "world/foodtable.h"
#include "world/itemlist.h"

class CHuman;

#define PARTY_MAX 5

class CHumanQueue : public CMemObject {
public:
    CHumanQueue();
    virtual ~CHumanQueue();
    CHumanQueue(const CHumanQueue&) = delete;
    CHumanQueue& operator=(const CHumanQueue&) = delete;

    // Deletes every member and form; count, the three values and money 0; the inventory
    // and the known recipes emptied.
    void Reset();
    // Adds a character by record id at the end, with its form, its starting items and its
    // money. False, with the party unchanged, when it is full or the id does not load.
    bool AddMember(int id);
    // False when no member has the id. Inventory and money stay.
    bool RemoveMember(int id);

    // Members 0 to 4, then forms 0 to 4.
    CHuman* const* GetMembers() const { return m_pHumans; }
    CHuman* GetMember(int i) const { return i >= 0 && i < PARTY_MAX ? m_pHumans[i] : nullptr; }
    CHuman* GetForm(int i) const { return i >= 0 && i < PARTY_MAX ? m_pHumans[PARTY_MAX + i] : nullptr; }
    int GetMemberCount() const { return m_nCount; }

    CItemList& GetInventory() { return m_Inventory; }
    CFoodTable& GetFoodTable() { return m_FoodTable; }
    // The third argument is not used.
    int AddItem(int id, int count, int flag);
    void RemoveItem(int id, int count);
    int CountItem(int id) const;
    int SortItem();

    // The sum kept from 0 to the top of the int32 range (a negative n takes money).
    int AddMoney(int n);
    int GetMoney() const { return m_nMoney; }
    // Money minus n, or 0 when n is more than the party has; kept inside the int32 range.
    int SpendMoney(int n);
    int GetValue(int i) const { return m_nValue[i]; }

    // The party block at the file's position. Save: false when a write fails. Load: a block
    // that is short or holds a member count outside 0..5 or a bad inventory is refused
    // (false) before the party changes; a member whose id no longer loads is reported and
    // left out, the others load.
    bool Save(FILE* fp) const;
    bool Load(FILE* fp);

private:
    int32_t m_nCount;
    int32_t m_nValue[3];
    int32_t m_nMoney;
    CItemList m_Inventory;
    CFoodTable m_FoodTable;
    CHuman* m_pHumans[2 * PARTY_MAX];
};

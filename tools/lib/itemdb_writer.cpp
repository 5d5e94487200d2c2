/*
 * Serialises items into fixed-size records and puts them, sorted, behind a header. A record is
 * built the same way whether alone or for the database, and its write order is its layout.
 */
#include "lib/itemdb_writer.h"

#include <algorithm>
#include <stdexcept>

namespace kt {

Bytes MakeItemRecord(const ItemDesc& item) {
    Bytes out;
    ByteSink s(out);
    s.I32(item.id);
    // The menus' item lists keep 63 bytes of a name and find the item again by it.
    if (item.name.size() > kItemNameMax) throw std::invalid_argument("item name longer than 63 bytes: " + item.name);
    s.FixedText(item.name, 128, "item name");
    s.FixedText(item.description, 256, "item description");
    s.FixedText(item.shortText, 128, "item short text");
    s.I32(item.price);
    s.I32(item.spare1);
    s.I32(item.tradeKind);
    s.I32(item.spare2);
    s.I32(item.targetMode);
    s.I32(item.spare3);
    for (std::int32_t v : item.deltas) s.I32(v);
    for (std::int32_t v : item.multiply) s.I32(v);
    for (std::int32_t v : item.spare4to9) s.I32(v);
    s.I32(item.rate);
    for (std::int32_t v : item.values) s.I32(v);
    s.FixedText(item.text3, 128, "item text 3");
    s.FixedText(item.text4, 1024, "item text 4");
    return out;
}

Bytes MakeItemDb(const ItemDbDesc& db) {
    if (db.items.size() > kItemDbMaxItems) throw std::invalid_argument("the item database holds at most 1000 items");
    // Sorting pointers leaves the caller's list in its own order and avoids copying the items with
    // their strings.
    std::vector<const ItemDesc*> sorted;
    for (const ItemDesc& item : db.items) sorted.push_back(&item);
    // A stable sort keeps items that share an id in the order given; none is dropped.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ItemDesc* a, const ItemDesc* b) { return a->id < b->id; });

    Bytes out;
    ByteSink s(out);
    s.FixedText("Kelvarin物品文件", 64, "magic");
    s.I32(db.version);
    s.I32(static_cast<std::int32_t>(sorted.size()));
    for (const ItemDesc* item : sorted) s.Raw(MakeItemRecord(*item));
    return out;
}

bool WriteItemDb(const std::string& hostPath, const ItemDbDesc& db) { return WriteFile(hostPath, MakeItemDb(db)); }

// Both bounds are strict: 80001 lies between 80000 and 90000 and gives 7, while 80000 is the upper
// bound of 6 and the lower bound of 7, so it gives -1.
int ItemCategory(std::int32_t id) {
    for (int c = 0; c <= 9; ++c)
        if (id > (c + 1) * 10000 && id < (c + 2) * 10000) return c;
    return -1;
}

}  // namespace kt

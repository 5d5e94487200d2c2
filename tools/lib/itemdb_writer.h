// The item database Object.QEL: a 72-byte header and 1,808-byte item records sorted by id.
//
//   kt::ItemDbDesc db;
//   kt::ItemDesc potion;
//   potion.id = 80001;
//   potion.name = "止血草";
//   potion.price = 20;
//   potion.tradeKind = 7;
//   potion.deltas[kt::kStatHp] = 50;
//   db.items.push_back(potion);
//   kt::WriteItemDb("data/Object.QEL", db);
//
// Header: 0 magic "Kelvarin物品文件" (GBK) NUL-padded to 64 bytes; 64 version (2001);
// 68 record count (0..1000); 72 the records in ascending id order.
// Record (1,808 bytes): 0 id; 4 name[128]; 132 description[256]; 388 short text[128];
// 516 price; 520 spare 1; 524 trade kind; 528 spare 2; 532 target mode; 536 spare 3;
// 540 nine stat deltas; 576 nine multiply flags; 612 six spare values; 636 rate;
// 640 four values; 656 text 3[128]; 784 text 4[1024].
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/bytes.h"

namespace kt {

inline constexpr std::size_t kItemDbHeaderSize = 72;
inline constexpr std::size_t kItemRecordSize = 1808;
inline constexpr std::size_t kItemDbMaxItems = 1000;
inline constexpr std::int32_t kItemDbVersion = 2001;
// The longest name a record may have: the menus' lists hold 63 bytes of it.
inline constexpr std::size_t kItemNameMax = 63;

// Order of the nine stat deltas and multiply flags.
enum ItemStat { kStatAttack, kStatDefence, kStatSpeed, kStatHp, kStatMaxHp, kStatMp, kStatMaxMp, kStatRage, kStatMaxRage };

// Shops that buy an item back.
inline constexpr std::int32_t kTradeWeaponShop = 0;
inline constexpr std::int32_t kTradeJadeShop = 4;
inline constexpr std::int32_t kTradeFoodShop = 7;

struct ItemDesc {
    std::int32_t id = 0;       // category c holds (c + 1) * 10000 < id < (c + 2) * 10000
    std::string name;          // GBK, at most kItemNameMax bytes
    std::string description;   // at most 255 bytes
    std::string shortText;     // at most 127 bytes
    std::int32_t price = 0;
    std::int32_t spare1 = 0;
    std::int32_t tradeKind = -1;  // 0 weapon shop, 4 jade shop, 7 food shop, other: none
    std::int32_t spare2 = 0;
    std::int32_t targetMode = 0;  // non-zero: one target picked by the player
    std::int32_t spare3 = 0;
    std::array<std::int32_t, 9> deltas{};
    std::array<std::int32_t, 9> multiply{};  // 1: the delta is a multiple of the value
    std::array<std::int32_t, 6> spare4to9{};
    std::int32_t rate = 100;
    std::array<std::int32_t, 4> values{};
    std::string text3;         // at most 127 bytes
    std::string text4;         // at most 1,023 bytes
};

struct ItemDbDesc {
    std::vector<ItemDesc> items;  // any order: the file holds them sorted by id
    std::int32_t version = kItemDbVersion;
};

// One 1,808-byte record, as the database, saved inventories and equipment slots hold it.
// Refuses (std::invalid_argument) a name longer than kItemNameMax bytes and texts longer
// than their fields.
Bytes MakeItemRecord(const ItemDesc& item);

Bytes MakeItemDb(const ItemDbDesc& db);
bool WriteItemDb(const std::string& hostPath, const ItemDbDesc& db);

// Category of an id (0..9), or -1 for a multiple of 10,000 or an id outside them all.
int ItemCategory(std::int32_t id);

}  // namespace kt

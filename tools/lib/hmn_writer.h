// The character file QEL.hmn: every character of the game as one 9,980-byte record.
//
//   kt::HmnDesc file;
//   kt::RoleDesc hero;
//   hero.id = 1;
//   hero.name = "林风";
//   hero.hp = hero.maxHp = 120;
//   hero.aniPack = "HumanAni.GD";
//   hero.aniNames[0][kt::kDirDown] = "HeroStandDown";
//   file.roles.push_back(hero);
//   kt::WriteHmnFile("data/QEL.hmn", file);
//
// File: 0 uint32 0; 4 magic "Kelvarin人物文件" (GBK) NUL-padded to 64 bytes; 68 int32 count;
// 72 the records in the order given.
// Record: 0, 4, 8 int32; 12 id; 16 name[128]; 144 turn order; 148 talk command[128];
// 276 byte and 3 zero bytes; 280 HP; 284 max HP; 288 MP; 292 max MP; 296 attack;
// 300 defence; 304 int32[4] battle values; 320 int32[4] equipment ids; 336 128 items
// {id, count, percent}; 1872 int32; 1876 40 bytes; 1916 animation pack[128];
// 2044 animation names [30 actions][4 directions][64]; 9724 48 bytes; 9772 rage;
// 9776 max rage; 9780 alternate-form id; 9784 money; 9788 attack animation[64];
// 9852 enemy picture[128].
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/bytes.h"

namespace kt {

inline constexpr std::size_t kRoleRecordSize = 9980;
inline constexpr std::size_t kHmnHeaderSize = 72;

// Directions of the animation names.
enum RoleDir { kDirRight, kDirDown, kDirLeft, kDirUp };

struct RoleItemDesc {
    std::int32_t id = 0, count = 0, percent = 0;
};

struct RoleDesc {
    std::array<std::int32_t, 3> word0to8{};  // the three leading words
    std::int32_t id = 0;
    std::string name;         // at most 127 bytes
    std::int32_t turnOrder = 0;
    std::string talk;         // at most 127 bytes
    std::uint8_t byte276 = 0;
    std::int32_t hp = 0, maxHp = 0, mp = 0, maxMp = 0, attack = 0, defence = 0;
    std::array<std::int32_t, 4> battle{};
    // Item ids in the record's stored order: weapon, armour, then the ids of the fourth and
    // third slots (the game exchanges the last two as it loads); the fourth is the treasure.
    std::array<std::int32_t, 4> equip{};
    // Joining items up to the first count of 0, or an enemy's drops; at most 128.
    std::vector<RoleItemDesc> items;
    std::int32_t word1872 = 0;
    std::string aniPack;      // at most 127 bytes
    std::array<std::array<std::string, 4>, 30> aniNames;  // [action][direction], 63 bytes each
    std::int32_t rage = 0, maxRage = 0, altForm = 0, money = 0;
    std::string attackAni;    // at most 63 bytes
    std::string enemyPic;     // at most 127 bytes
};

struct HmnDesc {
    std::vector<RoleDesc> roles;  // a repeated id is written as it stands: the first one counts
};

// Refuses (std::invalid_argument) texts longer than their fields and more than 128 items.
Bytes MakeRoleRecord(const RoleDesc& role);
Bytes MakeHmnFile(const HmnDesc& file);
bool WriteHmnFile(const std::string& hostPath, const HmnDesc& file);

}  // namespace kt

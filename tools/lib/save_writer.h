// A saved game's main file ("Save\SaveFile<n>"), for fixtures and for the `savefile` command.
//
//   kt::SaveDesc save;
//   save.mapFile = "Map\\Village.map";
//   save.flags.push_back({"Started", 1});
//   save.members.push_back(kt::SaveMemberFromHmn(hmnBytes, 1));
//   save.roleCells[0] = {30, 22};
//   save.money = 500;
//   kt::WriteFile("data/Save/SaveFile1", kt::MakeSaveFile(save));
//
// Layout (little-endian, no alignment: the byte at 212 leaves every later field odd):
// 0 banner[64] "《Kelvarin二》存盘文件" (GBK); 64 notice[128]; 192 int32 version 2001;
// 196 eight uint16 time (year, month, day of week, day, hour, minute, second, ms);
// 212 one byte; 213 map file[260]; 473 128 flags {name[64], int32}; 9177 30 int32
// world-map points; 9297 5 role cells {int32 x, int32 y}; 9337 int32 member count n;
// 9341 three int32; 9353 int32 money; 9357 n members of 27,228 bytes {int32 id, record
// 9,980, alternate form's record 9,980, four equipment slots of 1,816 (item record 1,808,
// int32, int32)}; then the inventory of 1,809,812 bytes (scratch item record 1,808, 1,000
// item records of 1,808, int32 count); then int32 quest count q and q {int32 id, int32
// state}. Size 9,357 + 27,228 n + 1,809,812 + 4 + 8 q.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/bytes.h"

namespace kt {

inline constexpr std::size_t kSaveHeaderSize = 9337;
inline constexpr std::size_t kSaveMemberSize = 27228;
inline constexpr std::size_t kSaveItemSize = 1808;
inline constexpr std::size_t kSaveInventorySize = 1809812;

struct SaveMemberDesc {
    std::int32_t id = 1;
    Bytes record;  // 9,980 bytes; empty: zeros
    Bytes form;    // 9,980 bytes; empty: zeros
    // Item records of 1,808 bytes (empty: zeros) and the two values beside each.
    std::array<Bytes, 4> equip;
    std::array<std::pair<std::int32_t, std::int32_t>, 4> equipValues{{{0, 100}, {0, 100}, {0, 100}, {0, 100}}};
};

struct SaveDesc {
    std::string banner = "《Kelvarin二》存盘文件";  // at most 63 bytes
    std::string notice = "本存盘文件由游戏写出，请勿修改。";  // at most 127 bytes; the game writes this one
    std::int32_t version = 2001;
    std::array<std::uint16_t, 8> time{{2026, 1, 4, 1, 12, 0, 0, 0}};
    std::uint8_t randomByte = 5;
    std::string mapFile;  // at most 259 bytes
    std::vector<std::pair<std::string, std::int32_t>> flags;  // at most 128; names at most 63 bytes
    std::array<std::int32_t, 30> worldPoints{};
    std::array<std::pair<std::int32_t, std::int32_t>, 5> roleCells{{{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}};
    std::array<std::int32_t, 3> values{};
    std::int32_t money = 0;
    std::vector<SaveMemberDesc> members;  // at most 5
    std::vector<Bytes> items;             // item records of 1,808 bytes, at most 1,000
    std::int32_t itemCount = -1;          // -1: the number of items
    std::vector<std::pair<std::int32_t, std::int32_t>> quests;  // {mission id, state}, at most 255
};

// Refuses (std::invalid_argument) texts longer than their fields, records of a wrong size
// and lists longer than their tables.
Bytes MakeSaveFile(const SaveDesc& save);

// A member whose record and alternate form's record are taken from the bytes of a character
// file (QEL.hmn): the record with the id and the one its alternate-form id names (zeros when
// it has none). Throws when the file lacks the id.
SaveMemberDesc SaveMemberFromHmn(const Bytes& hmn, std::int32_t id);

}  // namespace kt

// Map files (*.map): one walkable place.
//
//   kt::MapDesc map;
//   map.name = "青石村";
//   map.picPack = "Map\\MapPic.GD";
//   map.background = "Village";
//   map.SetSize(60, 45);                 // the grid rows and columns described
//   map.Cell(10, 4).level = 10;
//   map.roles.push_back({201, 20, 12, 0});
//   map.entries.push_back({{{30, 22}, {31, 22}}});
//   kt::WriteMapFile("data/Map/Village.map", map);
//
// File: 0 magic "Kelvarin地图文件" (GBK) NUL-padded to 64 bytes; 64 int32 0; 68 the body.
// Body (525,628 bytes): 0 name[64]; 64 int32 -1; 68 int32 0; 72 picture pack[260];
// 332 background[260]; 592 int32[20] encounter ids; 672 20 characters x 24 {id, cell x,
// cell y, 0, wander, 0}; 1152 64 objects x 528 {pack[260], animation[260], x offset,
// y offset}; 34944 32 triggers x 288 {kind, activation, text[280]}; 44160 90 rows x 120
// cells x 44 {level, 0, 0, 0, trigger, occupant, object, -1, -1, float sub x, float sub y};
// 519360 20 entries x 120 {5 x {cell x, cell y}, 80 zero bytes}; 521760 music[260];
// 522020 ambient pack[260]; 522280 ambient name[780]; 523060 260 zero bytes;
// 523320 battle background[260]; 523580 2,048 zero bytes.
// In the file a cell's occupant is the index of the map character standing on it, and an
// object's cell holds the object's index; the writer sets both from the lists.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/bytes.h"

namespace kt {

inline constexpr std::size_t kMapFileSize = 68 + 525628;
inline constexpr int kMapCols = 120;
inline constexpr int kMapRows = 90;

struct MapCellDesc {
    std::int32_t level = 0;    // steps between levels 10 or more apart are refused
    std::int32_t trigger = -1; // index into the triggers, or -1
};

struct MapRoleDesc {
    std::int32_t id = 0;       // a record id of the character file, 1 or more
    int cellX = 0, cellY = 0;
    std::int32_t wander = 0;   // 1: walks about
};

struct MapObjectDesc {
    int cellX = 0, cellY = 0;
    std::string pack;          // animation pack
    std::string animation;     // not empty
    std::int32_t offsetX = 0, offsetY = 0;  // drawn at the cell's corner plus these
    float subX = 0, subY = 0;  // the cell's sub-cell offsets, 0 to under 16; y orders drawing
};

struct MapTriggerDesc {
    std::int32_t kind = 1;        // 1: a command line; anything else: a script file name
    std::int32_t activation = 0;  // 0: stepped on; 1: Space facing the cell
    std::string text;
    std::vector<std::pair<int, int>> cells;  // cells that name it (besides the grid's)
};

struct MapEntryDesc {
    std::vector<std::pair<int, int>> places;  // party slots 0..4; fewer end with -1
};

struct MapDesc {
    std::string name;           // at most 63 bytes (the scene shows 31)
    std::string picPack, background;
    std::vector<std::int32_t> encounters;  // at most 20 ids, each 1 or more
    std::string music, ambientPack, ambient, battleBackground;
    std::vector<MapRoleDesc> roles;        // at most 20, ids distinct
    std::vector<MapObjectDesc> objects;    // at most 64
    std::vector<MapTriggerDesc> triggers;  // at most 32
    std::vector<MapEntryDesc> entries;     // at most 20
    // rows[y][x]; at most 90 rows of at most 120 cells; cells not described are level 0
    // without trigger.
    std::vector<std::vector<MapCellDesc>> rows;

    void SetSize(int cols, int rows);
    MapCellDesc& Cell(int x, int y) { return rows.at(y).at(x); }
};

// Refuses (std::invalid_argument naming the problem) a map the game could not read back:
// too many entries in a list, a character id below 1 or used twice, a cell outside the
// 120 x 90 grid, two characters or objects on one cell, a trigger index that names no
// trigger, sub-cell offsets outside 0 to under 16, texts longer than their fields.
Bytes MakeMapFile(const MapDesc& map);
bool WriteMapFile(const std::string& hostPath, const MapDesc& map);

}  // namespace kt

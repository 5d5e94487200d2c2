// World-map INI files, written with their keys in exactly the order the game's reader asks
// for them (it searches forward, so a key out of order is never found):
//
//   kt::WorldMapDesc w;
//   w.picPak = "Map\\WorldPic.GD"; w.background = "World"; ...
//   w.points.push_back({"村", 100, 200, 1, "", "Map\\Village.map", 2, 1});
//   w.lines.push_back({1, 2});
//   kt::WriteWorldMapIni("data/Map/WorldMap.ini", w);
//
// CheckWorldMap refuses (std::invalid_argument) what the game's reader refuses: more than
// 29 places, 9 background or 4 top animations, 5 figure animations or 29 lines; a line
// naming a place that is not there or joining a place to itself; more than 9 lines at one
// place; a place outside 0..640 x 0..480; a place that can be entered with no map or with
// an entry outside 0..19 (1..29 for a map whose name holds "WorldMap"); a text longer than
// its field. WorldMapIniDoc writes without checking, for fixtures of damaged files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lib/ini_writer.h"

namespace kt {

struct WorldMapAniDesc {
    std::string name;  // GBK
    int x = 0, y = 0;
};

struct WorldMapPointDesc {
    std::string name;  // GBK, at most 31 bytes
    int x = 0, y = 0;
    int visible = 1;          // what the file says; the game takes the story's flag instead
    std::string entryAni;     // empty: no key (the default point animation)
    std::string connectedMap;  // empty: no key
    int sceneEntry = 0;
    int canEnter = 0;
};

struct WorldMapDesc {
    std::string picPak, aniPak, soundPak;
    std::string defaultPointAni, selectAni;
    std::vector<std::string> roleAnis;  // "RoleAni" 1 to 5
    std::string defaultRoleAni;
    std::string music, background, nameDialog;
    std::vector<WorldMapAniDesc> bgAnis;   // at most 9
    std::vector<WorldMapAniDesc> topAnis;  // at most 4
    std::vector<WorldMapPointDesc> points;  // numbered from 1, at most 29
    std::vector<std::pair<int, int>> lines;  // numbered from 1, at most 29
};

void CheckWorldMap(const WorldMapDesc& desc);
IniDoc WorldMapIniDoc(const WorldMapDesc& desc);
// Checked, then written.
Bytes MakeWorldMapIni(const WorldMapDesc& desc);
bool WriteWorldMapIni(const std::string& hostPath, const WorldMapDesc& desc);

}  // namespace kt

// Map files: one walkable place as a raw little-endian image. A file is the 64-byte GBK
// magic "Kelvarin地图文件" (NUL-padded), an unused int32 and one MAP_Struct body of
// 525,628 bytes: names of the background, music and sounds, the map's characters, animated
// objects, script triggers, a grid of 120 x 90 cells of 16 x 16 pixels and the entry points.
//
// MAP_ReadFile takes a file into a heap MAP_Struct and checks it whole; the scene then
// copies it into its own MAP_SceneCopy, so a refused file never reaches the scene.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tools/debugapi.h"

class CBmpAni;

#define MAP_MAGIC "Kelvarin地图文件"
#define MAP_MAGIC_SIZE 64
#define MAP_BODY_OFFSET 68
#define MAP_BODY_SIZE 525628
#define MAP_FILE_SIZE (MAP_BODY_OFFSET + MAP_BODY_SIZE)

#define MAP_CELL_PIXELS 16
#define MAP_COLS 120
#define MAP_ROWS 90
#define MAP_ENCOUNTERS 20
#define MAP_ROLES 20
#define MAP_OBJECTS 64
#define MAP_TRIGGERS 32
#define MAP_ENTRIES 20
#define MAP_ENTRY_PLACES 5
// Map character i stands in role slot MAP_ROLE_SLOT_FIRST + i of the scene.
#define MAP_ROLE_SLOT_FIRST 10

// Trigger kinds and activations.
#define MAP_TRIGGER_COMMAND 1  // the text is one command line; anything else: a script file
#define MAP_TRIGGER_ON_STEP 0
#define MAP_TRIGGER_ON_TALK 1

struct MAP_Cell {
    int32_t nLevel;        // a step between levels 10 or more apart is refused
    int32_t reserved0[3];
    int32_t nTrigger;      // -1 or 0..31
    int32_t nOccupant;     // role slot on the cell; in the file the map character 0..19; -1 none
    int32_t nObject;       // -1 or 0..63; a cell with an object cannot be entered
    int32_t reserved1[2];
    float fSubX;           // the occupant's or object's offset in the cell, 0 to under 16
    float fSubY;           // also the drawing order key

    void Clear();
};
static_assert(sizeof(MAP_Cell) == 44);
static_assert(offsetof(MAP_Cell, nLevel) == 0);
static_assert(offsetof(MAP_Cell, reserved0) == 4);
static_assert(offsetof(MAP_Cell, nTrigger) == 16);
static_assert(offsetof(MAP_Cell, nOccupant) == 20);
static_assert(offsetof(MAP_Cell, nObject) == 24);
static_assert(offsetof(MAP_Cell, reserved1) == 28);
static_assert(offsetof(MAP_Cell, fSubX) == 36);
static_assert(offsetof(MAP_Cell, fSubY) == 40);

// One of the map's own characters; the list ends at the first id below 1.
struct MAP_RoleInfo {
    int32_t nRoleId;  // a record id of the character file
    int32_t nCellX;
    int32_t nCellY;
    int32_t reserved0;
    int32_t nWander;  // 1: walks about at random; anything else: stands
    int32_t reserved1;
};
static_assert(sizeof(MAP_RoleInfo) == 24);

// An animated map object; the list ends at the first empty animation name.
struct MAP_ObjectInfo {
    char szPack[260];
    char szAni[260];
    int32_t nOffsetX;  // pixels added to the cell's top-left corner when drawn
    int32_t nOffsetY;
};
static_assert(sizeof(MAP_ObjectInfo) == 528);
static_assert(offsetof(MAP_ObjectInfo, nOffsetX) == 520);

struct MAP_Trigger {
    int32_t nKind;        // MAP_TRIGGER_COMMAND or a script file
    int32_t nActivation;  // MAP_TRIGGER_ON_STEP or MAP_TRIGGER_ON_TALK
    char szText[280];
};
static_assert(sizeof(MAP_Trigger) == 288);

struct MAP_Place {
    int32_t nCellX;
    int32_t nCellY;
};

// Where the party is put: the places of party slots 0 to 4; a coordinate of -1 ends them.
struct MAP_Entry {
    MAP_Place Places[MAP_ENTRY_PLACES];
    char reserved[80];
};
static_assert(sizeof(MAP_Entry) == 120);

struct MAP_Struct : CMemObject {
    char szMapName[64];           // the place name
    int32_t nWord64;              // cleared to -1; copied, never used
    int32_t nWord68;              // cleared to 0; copied, never used
    char szPicPack[260];          // .GD bitmap pack of the background
    char szBackground[260];       // the background's name in that pack
    int32_t nEncounter[MAP_ENCOUNTERS];  // enemy ids; the list ends at the first below 1
    MAP_RoleInfo Roles[MAP_ROLES];
    MAP_ObjectInfo Objects[MAP_OBJECTS];
    MAP_Trigger Triggers[MAP_TRIGGERS];
    MAP_Cell Cells[MAP_ROWS][MAP_COLS];  // [cell y][cell x]
    MAP_Entry Entries[MAP_ENTRIES];
    char szMusic[260];            // empty for silence
    char szAmbientPack[260];      // sound pack of the looping ambient sound
    char szAmbient[780];          // its name in the pack; the scene keeps 384 bytes
    char reserved0[260];
    char szBattleBack[260];       // empty: the default battle background
    char reserved1[2048];

    // Zeroes every text and table, word 64 becomes -1, every cell is cleared.
    void Clear();
};
static_assert(sizeof(MAP_Struct) == 525628);
static_assert(offsetof(MAP_Struct, szMapName) == 0);
static_assert(offsetof(MAP_Struct, nWord64) == 64);
static_assert(offsetof(MAP_Struct, nWord68) == 68);
static_assert(offsetof(MAP_Struct, szPicPack) == 72);
static_assert(offsetof(MAP_Struct, szBackground) == 332);
static_assert(offsetof(MAP_Struct, nEncounter) == 592);
static_assert(offsetof(MAP_Struct, Roles) == 672);
static_assert(offsetof(MAP_Struct, Objects) == 1152);
static_assert(offsetof(MAP_Struct, Triggers) == 34944);
static_assert(offsetof(MAP_Struct, Cells) == 44160);
static_assert(offsetof(MAP_Struct, Entries) == 519360);
static_assert(offsetof(MAP_Struct, szMusic) == 521760);
static_assert(offsetof(MAP_Struct, szAmbientPack) == 522020);
static_assert(offsetof(MAP_Struct, szAmbient) == 522280);
static_assert(offsetof(MAP_Struct, reserved0) == 523060);
static_assert(offsetof(MAP_Struct, szBattleBack) == 523320);
static_assert(offsetof(MAP_Struct, reserved1) == 523580);

// Reads and checks a map file. Null after an error through the error print: the file cannot
// be opened, its magic differs, it is shorter than a whole body, or a field is out of range
// (a cell's trigger, occupant, object or sub-cell offset; the cell of a listed character or
// of an entry place), the message naming the file and the first bad field. Every text is
// terminated inside its field.
std::unique_ptr<MAP_Struct> MAP_ReadFile(const char* szFile);
// The same into the caller's map, which holds no meaning after a refused file.
bool MAP_ReadFileInto(const char* szFile, MAP_Struct& map);

// Whether a sub-cell offset lies inside its cell: 0 up to, not including, MAP_CELL_PIXELS.
// The offset is also the position of the role standing on the cell, so one from outside
// (a map file, a script) is refused rather than moving the role off its cell.
bool MAP_IsSubCell(float v);

// The scene's copy of the current map, in the order the scene keeps its members. Texts are
// cut to these shorter fields, keeping their terminating zero.
struct MAP_SceneCopy : CMemObject {
    char szMapFile[260];       // the current map file (saved with the game); set by the scene
    int32_t nWord68;
    char szMapName[32];
    int32_t nWord64;
    char szPicPack[128];
    char szBackground[128];
    int32_t nEncounter[MAP_ENCOUNTERS];
    MAP_RoleInfo Roles[MAP_ROLES];
    MAP_ObjectInfo Objects[MAP_OBJECTS];
    CBmpAni* pObjectAni[MAP_OBJECTS];  // made and freed by the scene change, not by this copy
    MAP_Trigger Triggers[MAP_TRIGGERS];
    MAP_Cell Cells[MAP_ROWS][MAP_COLS];  // occupants are role slots here
    MAP_Entry Entries[MAP_ENTRIES];
    char szMusic[128];
    char szAmbientPack[128];
    char szAmbient[384];
    char szBattleBack[128];

    // Empty texts and tables, cleared cells, no animations.
    MAP_SceneCopy();
    // Takes a read map: names, words, encounters, characters, objects, triggers and cells,
    // map character i becoming the occupant slot 10 + i, then the entries and the sound and
    // battle names. The map file name and the animations stay as they are.
    void TakeMap(const MAP_Struct& map);
    // MAP_ReadFile, then TakeMap; false (the copy unchanged) when the file was refused.
    bool LoadFile(const char* szFile);
};

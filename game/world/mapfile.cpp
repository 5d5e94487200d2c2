/*
 * Reads a map file into memory, refuses one whose indices or positions leave the game's tables,
 * and fills the scene's working copy from it. LoadFile runs the whole path: MAP_ReadFile allocates
 * a map, MAP_ReadFileInto reads, checks and terminates it, and TakeMap copies it over with the
 * occupants renumbered. Failures to read are reported through SCRIPT_Error where they are found,
 * so callers only pass the result on.
 */
#include "world/mapfile.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "world/scriptcmd.h"

// The body is read as it lies in the file: the layout is little-endian and pointer-free.
static_assert(std::endian::native == std::endian::little);

namespace {

template <size_t N>
void Terminate(char (&text)[N]) {
    text[N - 1] = 0;
}

// Copies a text into a shorter field, keeping its terminating zero.
template <size_t N, size_t M>
void CopyText(char (&dst)[N], const char (&src)[M]) {
    // The limit keeps the read inside src and leaves a byte for the zero in dst. From 64 bytes
    // into 32 at most 31 are copied; from 32 into 64 at most 32.
    const size_t n = strnlen(src, M < N ? M : N - 1);
    std::memcpy(dst, src, n);
    std::memset(dst + n, 0, N - n);
}

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
// -1 stands for none, so the valid values run from -1 to count - 1.
bool IndexOrNone(int32_t v, int32_t count) { return InRange(v, -1, count - 1); }
bool CellOrNone(int32_t x, int32_t y) {
    return IndexOrNone(x, MAP_COLS) && IndexOrNone(y, MAP_ROWS);
}

// The first field that would take the game outside its tables, written into `what`;
// false when there is one.
bool CheckMap(const MAP_Struct& map, char* what, size_t size) {
    for (int y = 0; y < MAP_ROWS; ++y) {
        for (int x = 0; x < MAP_COLS; ++x) {
            const MAP_Cell& c = map.Cells[y][x];
            const char* field = nullptr;
            // The chain stops at the first bad field, and the message names only that one with its
            // cell.
            if (!IndexOrNone(c.nTrigger, MAP_TRIGGERS)) field = "trigger";
            else if (!IndexOrNone(c.nOccupant, MAP_ROLES)) field = "occupant";
            else if (!IndexOrNone(c.nObject, MAP_OBJECTS)) field = "object";
            else if (!MAP_IsSubCell(c.fSubX)) field = "sub-cell x";
            else if (!MAP_IsSubCell(c.fSubY)) field = "sub-cell y";
            if (field) {
                std::snprintf(what, size, "cell (%d,%d) %s", x, y, field);
                return false;
            }
        }
    }
    // The list of characters ends at the first role id below 1. A cell of -1 is accepted here.
    for (int i = 0; i < MAP_ROLES && map.Roles[i].nRoleId >= 1; ++i) {
        if (!CellOrNone(map.Roles[i].nCellX, map.Roles[i].nCellY)) {
            std::snprintf(what, size, "character %d cell", i);
            return false;
        }
    }
    for (int e = 0; e < MAP_ENTRIES; ++e) {
        for (int k = 0; k < MAP_ENTRY_PLACES; ++k) {
            const MAP_Place& p = map.Entries[e].Places[k];
            // A -1 in either coordinate ends this entry's places, so the check below only meets
            // places that are meant to be real cells.
            if (p.nCellX == -1 || p.nCellY == -1) break;
            if (!CellOrNone(p.nCellX, p.nCellY)) {
                std::snprintf(what, size, "entry %d place %d cell", e, k);
                return false;
            }
        }
    }
    return true;
}

// Texts are read as raw bytes and may fill their fields without a zero. This must run before one
// of them is used as a string.
void TerminateTexts(MAP_Struct& map) {
    Terminate(map.szMapName);
    Terminate(map.szPicPack);
    Terminate(map.szBackground);
    for (MAP_ObjectInfo& o : map.Objects) {
        Terminate(o.szPack);
        Terminate(o.szAni);
    }
    for (MAP_Trigger& t : map.Triggers) Terminate(t.szText);
    Terminate(map.szMusic);
    Terminate(map.szAmbientPack);
    Terminate(map.szAmbient);
    Terminate(map.szBattleBack);
}

}  // namespace

void MAP_Cell::Clear() {
    nLevel = 0;
    std::memset(reserved0, 0, sizeof reserved0);
    // Index 0 is a real trigger, character or object, so an empty cell needs -1 and zeroed memory
    // would not do.
    nTrigger = -1;
    nOccupant = -1;
    nObject = -1;
    reserved1[0] = reserved1[1] = -1;
    fSubX = 0;
    fSubY = 0;
}

void MAP_Struct::Clear() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    nWord64 = -1;
    // The memset left 0 in the cells' indices; this sets them to none.
    for (auto& row : Cells)
        for (MAP_Cell& c : row) c.Clear();
}

// The upper bound is excluded, since an offset of a full cell would belong to the next one. NaN
// and infinities are refused.
bool MAP_IsSubCell(float v) { return std::isfinite(v) && v >= 0.0f && v < float(MAP_CELL_PIXELS); }

bool MAP_ReadFileInto(const char* szFile, MAP_Struct& map) {
    // The open call and the error message below then both get a real string.
    if (szFile == nullptr) szFile = "";
    FILE* fp = plat::OpenFile(szFile, "rb");
    if (fp == nullptr) {
        SCRIPT_Error("Error!!! 不能打开地图文件：%s,", szFile);
        return false;
    }
    char magic[MAP_MAGIC_SIZE];
    if (std::fread(magic, 1, sizeof magic, fp) != sizeof magic || std::strncmp(magic, MAP_MAGIC, sizeof magic) != 0) {
        SCRIPT_Error("Error!!!指定的文件：%s不是地图文件", szFile);
        std::fclose(fp);
        return false;
    }
    int32_t unused;
    // The number between the magic and the body is read only to step over it. The body goes
    // straight into map as one item, so after a false result map may already be partly or wholly
    // overwritten and must not be used.
    const bool whole = std::fread(&unused, sizeof unused, 1, fp) == 1 && std::fread(&map, MAP_BODY_SIZE, 1, fp) == 1;
    std::fclose(fp);
    if (!whole) {
        SCRIPT_Error("Error!!!地图文件：%s不完整", szFile);
        return false;
    }
    char what[64];
    if (!CheckMap(map, what, sizeof what)) {
        SCRIPT_Error("Error!!!地图文件：%s的%s超出范围", szFile, what);
        return false;
    }
    TerminateTexts(map);
    return true;
}

std::unique_ptr<MAP_Struct> MAP_ReadFile(const char* szFile) {
    std::unique_ptr<MAP_Struct> map(ZE_NEW MAP_Struct);
    // On failure the unique_ptr frees the half-read map, so a caller gets a checked map or null.
    if (!MAP_ReadFileInto(szFile, *map)) return nullptr;
    return map;
}

MAP_SceneCopy::MAP_SceneCopy() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    for (auto& row : Cells)
        for (MAP_Cell& c : row) c.Clear();
}

void MAP_SceneCopy::TakeMap(const MAP_Struct& map) {
    CopyText(szMapName, map.szMapName);
    nWord64 = map.nWord64;
    CopyText(szPicPack, map.szPicPack);
    CopyText(szBackground, map.szBackground);
    nWord68 = map.nWord68;
    std::memcpy(nEncounter, map.nEncounter, sizeof nEncounter);
    std::memcpy(Roles, map.Roles, sizeof Roles);
    std::memcpy(Objects, map.Objects, sizeof Objects);
    std::memcpy(Triggers, map.Triggers, sizeof Triggers);
    std::memcpy(Cells, map.Cells, sizeof Cells);
    // The file counts its characters from 0, while the scene's slots for them start at
    // MAP_ROLE_SLOT_FIRST: occupant 3 becomes MAP_ROLE_SLOT_FIRST + 3 and -1 stays. Only the copy
    // is shifted, so the same map can be taken again.
    for (auto& row : Cells)
        for (MAP_Cell& c : row)
            if (c.nOccupant >= 0) c.nOccupant += MAP_ROLE_SLOT_FIRST;
    std::memcpy(Entries, map.Entries, sizeof Entries);
    CopyText(szMusic, map.szMusic);
    CopyText(szAmbientPack, map.szAmbientPack);
    CopyText(szAmbient, map.szAmbient);
    CopyText(szBattleBack, map.szBattleBack);
}

bool MAP_SceneCopy::LoadFile(const char* szFile) {
    const std::unique_ptr<MAP_Struct> map = MAP_ReadFile(szFile);
    // The scene copy is still untouched here, so a failed load keeps the previous map.
    if (!map) return false;
    TakeMap(*map);
    return true;
}

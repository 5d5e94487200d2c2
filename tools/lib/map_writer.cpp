/*
 * Checks a MapDesc and lays it out as the fixed-size bytes of a map file. The grid, triggers,
 * characters and objects are first placed on a full 120 x 90 working grid, where clashes over a
 * cell show up. Then the records are written in file order, with unused slots filled up. The list
 * limits come first because the writing loops run over fixed slot counts and would silently drop
 * extra items. A failed check throws, so no partial file is returned.
 */
#include "lib/map_writer.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kt {

namespace {

// A cell as the file stores it. Trigger, occupant and object are indexes into the map's lists,
// with -1 for none. The sub-cell offsets sit here because the file keeps them with the cell, not
// with the object.
struct Cell {
    std::int32_t level = 0, trigger = -1, occupant = -1, object = -1;
    float subX = 0, subY = 0;
};

void Fail(const std::string& what) { throw std::invalid_argument("map: " + what); }

std::string Where(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

// Has to run before the grid is indexed, since that lookup is unchecked: x = 120 in row 0 would
// land on cell (0,1).
void CheckCell(int x, int y, const std::string& what) {
    if (x < 0 || x >= kMapCols || y < 0 || y >= kMapRows) Fail(what + " cell " + Where(x, y) + " outside the 120 x 90 grid");
}

// The isfinite test is needed for NaN, which would slip through both comparisons.
void CheckSubCell(float v, const std::string& what) {
    if (!std::isfinite(v) || v < 0 || v >= 16) Fail(what + " sub-cell offset outside 0 to under 16");
}

// With 3 triggers, -1 to 2 pass. The cast can't overflow, as the count was limited to 32
// beforehand.
void CheckTrigger(std::int32_t t, std::size_t count, const std::string& what) {
    if (t < -1 || t >= static_cast<std::int32_t>(count)) Fail(what + " names trigger " + std::to_string(t) + ", which does not exist");
}

void Limit(std::size_t n, std::size_t most, const char* what) {
    if (n > most) Fail(std::string("at most ") + std::to_string(most) + " " + what);
}

}  // namespace

// Replaces all rows, so levels and triggers set earlier are lost; call it before editing cells.
void MapDesc::SetSize(int cols, int nRows) {
    if (cols < 0 || cols > kMapCols || nRows < 0 || nRows > kMapRows) Fail("the grid is at most 120 x 90 cells");
    rows.assign(nRows, std::vector<MapCellDesc>(cols));
}

Bytes MakeMapFile(const MapDesc& map) {
    Limit(map.encounters.size(), 20, "encounter ids");
    Limit(map.roles.size(), 20, "characters");
    Limit(map.objects.size(), 64, "objects");
    Limit(map.triggers.size(), 32, "triggers");
    Limit(map.entries.size(), 20, "entries");
    Limit(map.rows.size(), kMapRows, "rows");

    std::vector<Cell> grid(kMapCols * kMapRows);
    // Row by row, as in the file: cell (10,4) is at 4 * 120 + 10 = 490.
    auto at = [&](int x, int y) -> Cell& { return grid[static_cast<std::size_t>(y) * kMapCols + x]; };
    for (std::size_t y = 0; y < map.rows.size(); ++y) {
        // Rows may be shorter than 120 or differ in length; cells they don't reach keep the
        // defaults.
        Limit(map.rows[y].size(), kMapCols, "cells in a row");
        for (std::size_t x = 0; x < map.rows[y].size(); ++x) {
            const MapCellDesc& d = map.rows[y][x];
            CheckTrigger(d.trigger, map.triggers.size(), "cell " + Where(int(x), int(y)));
            at(int(x), int(y)).level = d.level;
            at(int(x), int(y)).trigger = d.trigger;
        }
    }
    for (std::size_t t = 0; t < map.triggers.size(); ++t) {
        const MapTriggerDesc& d = map.triggers[t];
        const std::string what = "trigger " + std::to_string(t);
        if (d.activation != 0 && d.activation != 1) Fail(what + ": activation is 0 (step) or 1 (talk)");
        for (const auto& [x, y] : d.cells) {
            CheckCell(x, y, what);
            Cell& c = at(x, y);
            // Naming the same trigger both in the grid and in its own cell list is fine; only a
            // different index is a clash.
            if (c.trigger != -1 && c.trigger != static_cast<std::int32_t>(t))
                Fail(what + ": cell " + Where(x, y) + " already names trigger " + std::to_string(c.trigger));
            c.trigger = static_cast<std::int32_t>(t);
        }
    }
    for (std::size_t i = 0; i < map.roles.size(); ++i) {
        const MapRoleDesc& r = map.roles[i];
        const std::string what = "character " + std::to_string(r.id);
        if (r.id < 1) Fail("character ids are 1 or more (the list ends at the first below 1)");
        for (std::size_t j = 0; j < i; ++j)
            if (map.roles[j].id == r.id) Fail(what + " is listed twice");
        CheckCell(r.cellX, r.cellY, what);
        Cell& c = at(r.cellX, r.cellY);
        if (c.occupant != -1) Fail(what + ": cell " + Where(r.cellX, r.cellY) + " holds another character");
        // The position in the list, not the id: the first character is 0 even if its id is 201.
        c.occupant = static_cast<std::int32_t>(i);
    }
    for (std::size_t i = 0; i < map.objects.size(); ++i) {
        const MapObjectDesc& o = map.objects[i];
        const std::string what = "object " + std::to_string(i);
        if (o.animation.empty()) Fail(what + ": the animation name is empty (that ends the list)");
        CheckCell(o.cellX, o.cellY, what);
        CheckSubCell(o.subX, what);
        CheckSubCell(o.subY, what);
        Cell& c = at(o.cellX, o.cellY);
        // Characters are already placed, so this refuses an object on a character's cell as well
        // as on another object's.
        if (c.occupant != -1 || c.object != -1) Fail(what + ": cell " + Where(o.cellX, o.cellY) + " is taken");
        c.object = static_cast<std::int32_t>(i);
        c.subX = o.subX;
        c.subY = o.subY;
    }
    for (std::int32_t id : map.encounters)
        if (id < 1) Fail("encounter ids are 1 or more (the list ends at the first below 1)");

    Bytes out;
    out.reserve(kMapFileSize);
    ByteSink s(out);
    s.FixedText("Kelvarin地图文件", 64, "magic");
    s.I32(0);

    s.FixedText(map.name, 64, "map name");
    s.I32(-1);
    s.I32(0);
    s.FixedText(map.picPack, 260, "picture pack");
    s.FixedText(map.background, 260, "background");
    for (std::size_t i = 0; i < 20; ++i) s.I32(i < map.encounters.size() ? map.encounters[i] : 0);
    for (std::size_t i = 0; i < 20; ++i) {
        // A default record has id 0, which ends the list for a reader.
        const MapRoleDesc r = i < map.roles.size() ? map.roles[i] : MapRoleDesc{};
        for (std::int32_t v : {r.id, std::int32_t(r.cellX), std::int32_t(r.cellY), 0, r.wander, 0}) s.I32(v);
    }
    for (std::size_t i = 0; i < 64; ++i) {
        const MapObjectDesc o = i < map.objects.size() ? map.objects[i] : MapObjectDesc{};
        s.FixedText(o.pack, 260, "object pack");
        s.FixedText(o.animation, 260, "object animation");
        s.I32(o.offsetX);
        s.I32(o.offsetY);
    }
    for (std::size_t i = 0; i < 32; ++i) {
        // Spelled out because a default MapTriggerDesc has kind 1, while unused slots are written
        // with kind 0.
        const MapTriggerDesc t = i < map.triggers.size() ? map.triggers[i] : MapTriggerDesc{0, 0, "", {}};
        s.I32(t.kind);
        s.I32(t.activation);
        s.FixedText(t.text, 280, "trigger text");
    }
    for (const Cell& c : grid) {
        for (std::int32_t v : {c.level, 0, 0, 0, c.trigger, c.occupant, c.object, -1, -1}) s.I32(v);
        for (float f : {c.subX, c.subY}) {
            // Copies the float's bit pattern; a plain conversion would store 8.0 as the integer 8.
            std::uint32_t bits;
            static_assert(sizeof bits == sizeof f);
            std::memcpy(&bits, &f, 4);
            s.U32(bits);
        }
    }
    for (std::size_t e = 0; e < 20; ++e) {
        const MapEntryDesc d = e < map.entries.size() ? map.entries[e] : MapEntryDesc{};
        // This limit and the cell check run during writing; a throw here discards the bytes
        // gathered so far.
        Limit(d.places.size(), 5, "places in an entry");
        for (std::size_t k = 0; k < 5; ++k) {
            if (k < d.places.size()) {
                CheckCell(d.places[k].first, d.places[k].second, "entry " + std::to_string(e));
                s.I32(d.places[k].first);
                s.I32(d.places[k].second);
            } else {
                // Unused places need -1, since 0,0 is a valid cell.
                s.I32(-1);
                s.I32(-1);
            }
        }
        s.Zeros(80);
    }
    // From here the fields add up to 3,868 bytes, taking the body from offset 521,760 to its full
    // 525,628.
    s.FixedText(map.music, 260, "music");
    s.FixedText(map.ambientPack, 260, "ambient sound pack");
    s.FixedText(map.ambient, 780, "ambient sound");
    s.Zeros(260);
    s.FixedText(map.battleBackground, 260, "battle background");
    s.Zeros(2048);
    return out;
}

// The map is built before WriteFile is called, so a refused map throws without touching the file.
bool WriteMapFile(const std::string& hostPath, const MapDesc& map) { return WriteFile(hostPath, MakeMapFile(map)); }

}  // namespace kt

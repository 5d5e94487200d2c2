/*
 * Turns the parsed sections of a description into a MapDesc. The first pass over the sections
 * fills the general fields and the lists, noting the index of each named trigger. Grid sections
 * wait for a second pass, which builds the legend and swaps trigger names for those indexes; only
 * then are the rows turned into cells. Bad input throws std::invalid_argument, so a caller gets a
 * whole map or none. List limits, cell ranges and clashes between cells are left to MakeMapFile.
 */
#include "lib/map_text.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace kt {

namespace {

// The count is checked before any word is parsed, so callers may index the result without a check
// of their own.
std::vector<std::int32_t> Ints(const std::string& text, std::size_t count, const std::string& what) {
    const auto words = SplitList(text);
    if (words.size() != count)
        throw std::invalid_argument(what + ": \"" + text + "\" needs " + std::to_string(count) + " numbers");
    std::vector<std::int32_t> out;
    for (const std::string& w : words) out.push_back(ParseInt32(w, what));
    return out;
}

// Reads "x y", column first. No range is applied, which lets the object offset use it too: "-8
// -24" gives {-8, -24}.
std::pair<int, int> CellOf(const std::string& text, const std::string& what) {
    const auto v = Ints(text, 2, what);
    return {v[0], v[1]};
}

// std::stof stops at the first character it can't use, so the used length is compared with the
// whole text: "8px" uses 1 of 3 characters and is refused. The range is checked later, in
// MakeMapFile.
float SubCell(const std::string& text, const std::string& what) {
    std::size_t used = 0;
    float v = 0;
    try {
        v = std::stof(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size()) throw std::invalid_argument(what + ": \"" + text + "\" is not a number");
    return v;
}

}  // namespace

// Rows of several grid sections are joined in the order given. Lengths and characters are not
// checked here but in MapFromDesc.
std::vector<std::string> MapGridRows(const std::vector<DescSection>& sections) {
    std::vector<std::string> rows;
    for (const DescSection& s : sections)
        if (s.name == "grid")
            for (const std::string& r : s.All("row")) rows.push_back(r);
    return rows;
}

MapDesc MapFromDesc(const std::vector<DescSection>& sections) {
    MapDesc map;
    std::map<std::string, std::int32_t> triggerNames;
    for (const DescSection& s : sections) {
        const std::string where = s.Where();
        // An unnamed section is skipped only while it has no keys; with keys it falls through to
        // the unknown-section error below.
        if (s.name.empty() && s.keys.empty()) continue;
        if (s.name == "map") {
            s.OnlyKeys({"name", "picpack", "background", "encounters", "music", "ambientpack", "ambient", "battleback"});
            map.name = s.Get("name");
            map.picPack = s.Get("picpack");
            map.background = s.Get("background");
            for (const std::string& id : SplitList(s.Get("encounters"))) map.encounters.push_back(ParseInt32(id, where + " encounters"));
            map.music = s.Get("music");
            map.ambientPack = s.Get("ambientpack");
            map.ambient = s.Get("ambient");
            map.battleBackground = s.Get("battleback");
        } else if (s.name == "character") {
            s.OnlyKeys({"id", "cell", "wander"});
            MapRoleDesc r;
            r.id = ParseInt32(s.Get("id"), where + " id");
            std::tie(r.cellX, r.cellY) = CellOf(s.Get("cell"), where + " cell");
            r.wander = ParseInt32(s.Get("wander", "0"), where + " wander");
            map.roles.push_back(r);
        } else if (s.name == "object") {
            s.OnlyKeys({"cell", "pack", "animation", "offset", "sub"});
            MapObjectDesc o;
            std::tie(o.cellX, o.cellY) = CellOf(s.Get("cell"), where + " cell");
            o.pack = s.Get("pack");
            o.animation = s.Get("animation");
            std::tie(o.offsetX, o.offsetY) = CellOf(s.Get("offset", "0 0"), where + " offset");
            // Not read through CellOf, because these are floats: "0 7.5" is allowed.
            const auto sub = SplitList(s.Get("sub", "0 0"));
            if (sub.size() != 2) throw std::invalid_argument(where + " sub: two numbers");
            o.subX = SubCell(sub[0], where + " sub");
            o.subY = SubCell(sub[1], where + " sub");
            map.objects.push_back(o);
        } else if (s.name == "trigger") {
            s.OnlyKeys({"name", "kind", "activation", "text", "cell"});
            MapTriggerDesc t;
            t.kind = ParseInt32(s.Get("kind", "1"), where + " kind");
            t.activation = ParseInt32(s.Get("activation", "0"), where + " activation");
            t.text = s.Get("text");
            for (const std::string& c : s.All("cell")) t.cells.push_back(CellOf(c, where + " cell"));
            // The index is the list's size before the push_back below, so the first trigger gets
            // 0; pushing first would shift every name by one. Unnamed triggers take an index too,
            // but no legend can refer to them.
            if (s.Has("name") && !triggerNames.emplace(s.Get("name"), std::int32_t(map.triggers.size())).second)
                throw std::invalid_argument(where + ": a second trigger named " + s.Get("name"));
            map.triggers.push_back(t);
        } else if (s.name == "entry") {
            s.OnlyKeys({"place"});
            MapEntryDesc e;
            for (const std::string& p : s.All("place")) e.places.push_back(CellOf(p, where + " place"));
            map.entries.push_back(e);
        } else if (s.name != "grid") {
            throw std::invalid_argument(where + ": unknown section");
        }
    }

    // The grid last: its legend may name any trigger.
    std::map<char, MapCellDesc> legend;
    // All grid sections share one legend, so a character may be defined in one and used in
    // another, and defining it in both is refused.
    for (const DescSection& s : sections) {
        if (s.name != "grid") continue;
        const std::string where = s.Where();
        s.OnlyKeys({"legend", "row"});
        for (const std::string& l : s.All("legend")) {
            const auto words = SplitList(l);
            // The cast matters where char is signed: bytes from 128 up would be negative there and
            // pass the comparison with 126.
            if (words.size() < 2 || words.size() > 3 || words[0].size() != 1 || static_cast<unsigned char>(words[0][0]) > 126)
                throw std::invalid_argument(where + " legend \"" + l + "\": one character, a level and optionally a trigger");
            // With two words the trigger keeps its default of -1, meaning none.
            MapCellDesc cell;
            cell.level = ParseInt32(words[1], where + " legend level");
            if (words.size() == 3) {
                const auto it = triggerNames.find(words[2]);
                if (it == triggerNames.end()) throw std::invalid_argument(where + " legend: no trigger named " + words[2]);
                cell.trigger = it->second;
            }
            if (!legend.emplace(words[0][0], cell).second)
                throw std::invalid_argument(where + " legend: " + words[0] + " is given twice");
        }
    }
    const std::vector<std::string> rows = MapGridRows(sections);
    if (rows.size() > static_cast<std::size_t>(kMapRows)) throw std::invalid_argument("grid: at most 90 rows");
    // The first row sets the width. Without rows the map's grid stays empty, and MakeMapFile
    // writes default cells.
    if (!rows.empty()) {
        if (rows[0].size() > static_cast<std::size_t>(kMapCols)) throw std::invalid_argument("grid: at most 120 cells a row");
        map.SetSize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    }
    // The length check must come before the cells are written: map.rows was sized from the first
    // row, and a longer one would write past its end. Row numbers in the messages count from 0.
    for (std::size_t y = 0; y < rows.size(); ++y) {
        if (rows[y].size() != rows[0].size())
            throw std::invalid_argument("grid row " + std::to_string(y) + ": every row has as many cells as the first");
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const auto it = legend.find(rows[y][x]);
            if (it == legend.end())
                throw std::invalid_argument("grid row " + std::to_string(y) + ": \"" + std::string(1, rows[y][x]) +
                                            "\" is not in the legend");
            map.rows[y][x] = it->second;
        }
    }
    return map;
}

}  // namespace kt

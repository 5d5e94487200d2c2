/*
 * Turns the parsed sections of a description file into a WorldMapDesc. Each section is matched by
 * name, its keys are checked against the allowed list, and its values are copied or converted to
 * numbers. Places and lines are appended in the order they are read, which gives them their
 * numbers. Limits and cross-references are left to CheckWorldMap, which runs once after the last
 * section.
 */
#include "lib/worldmap_text.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace kt {

namespace {

// The section's place and the key go into the error text, so a bad number can be found in the
// description file.
std::pair<int, int> Two(const DescSection& s, const char* key) {
    const auto words = SplitList(s.Get(key));
    const std::string what = s.Where() + " " + key;
    if (words.size() != 2) throw std::invalid_argument(what + ": needs two numbers");
    return {ParseInt32(words[0], what), ParseInt32(words[1], what)};
}

// The fallback applies only when the key is absent; a key that is present goes through ParseInt32.
int Int(const DescSection& s, const char* key, int fallback) {
    return s.Has(key) ? ParseInt32(s.Get(key), s.Where() + " " + key) : fallback;
}

}  // namespace

WorldMapDesc WorldMapFromDesc(const std::vector<DescSection>& sections) {
    WorldMapDesc w;
    for (const DescSection& s : sections) {
        // Skips a nameless section without keys, which would otherwise be refused as unknown.
        if (s.name.empty() && s.keys.empty()) continue;
        if (s.name == "worldmap") {
            s.OnlyKeys({"picpack", "anipack", "soundpack", "pointani", "selectani", "roleani", "defaultroleani", "music",
                         "background", "namedialog"});
            // These are assignments, so a second [worldmap] section replaces the values of the
            // first.
            w.picPak = s.Get("picpack");
            w.aniPak = s.Get("anipack");
            w.soundPak = s.Get("soundpack");
            w.defaultPointAni = s.Get("pointani");
            w.selectAni = s.Get("selectani");
            w.roleAnis = s.All("roleani");
            w.defaultRoleAni = s.Get("defaultroleani");
            w.music = s.Get("music");
            w.background = s.Get("background");
            w.nameDialog = s.Get("namedialog");
        } else if (s.name == "bgani" || s.name == "topani") {
            s.OnlyKeys({"name", "pos"});
            WorldMapAniDesc a;
            a.name = s.Get("name");
            std::tie(a.x, a.y) = Two(s, "pos");
            (s.name == "bgani" ? w.bgAnis : w.topAnis).push_back(a);
        } else if (s.name == "point") {
            s.OnlyKeys({"name", "pos", "visible", "entryani", "map", "entry", "enter"});
            WorldMapPointDesc p;
            p.name = s.Get("name");
            std::tie(p.x, p.y) = Two(s, "pos");
            p.visible = Int(s, "visible", 1);
            p.entryAni = s.Get("entryani");
            p.connectedMap = s.Get("map");
            p.sceneEntry = Int(s, "entry", 0);
            p.canEnter = Int(s, "enter", 0);
            w.points.push_back(p);
        } else if (s.name == "line") {
            s.OnlyKeys({"points"});
            w.lines.push_back(Two(s, "points"));
        } else {
            throw std::invalid_argument(s.Where() + ": unknown section");
        }
    }
    // Checking after the loop lets a [line] section stand before the [point] sections it names.
    CheckWorldMap(w);
    return w;
}

}  // namespace kt

/*
 * Checks a world-map description against the limits of the game's reader and turns it into an INI
 * document. CheckWorldMap throws on the first broken rule, WorldMapIniDoc lays out sections and
 * keys, and MakeWorldMapIni and WriteWorldMapIni run the check before the layout. The vectors
 * count from 0, while key names, error texts and line ends count places from 1.
 */
#include "lib/worldmap_writer.h"

#include <stdexcept>

#include "lib/bytes.h"

namespace kt {

namespace {

// Also joins the two place numbers of a line, so a line from place 1 to place 2 is written as
// "1,2".
std::string Pos(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// A text as long as the field is refused too, which leaves one byte for the terminator: a 32-byte
// field takes at most 31 bytes. The length is in bytes, so a two-byte GBK character counts twice.
void Fits(const std::string& text, size_t field, const std::string& what) {
    if (text.size() >= field)
        throw std::invalid_argument(what + ": \"" + text + "\" is longer than " + std::to_string(field - 1) + " bytes");
}

}  // namespace

void CheckWorldMap(const WorldMapDesc& w) {
    // The pairs hold references, so the texts are checked in place without copies.
    for (const auto& [text, what] : std::initializer_list<std::pair<const std::string&, const char*>>{
             {w.picPak, "picture pack"}, {w.aniPak, "animation pack"}, {w.soundPak, "sound pack"},
             {w.defaultPointAni, "default point animation"}, {w.selectAni, "select animation"},
             {w.defaultRoleAni, "default figure"}, {w.music, "music"}, {w.background, "background"},
             {w.nameDialog, "name dialog"}})
        Fits(text, 64, what);
    if (w.roleAnis.size() > 5) throw std::invalid_argument("more than 5 figure animations");
    for (const std::string& r : w.roleAnis) Fits(r, 64, "figure animation");
    if (w.bgAnis.size() > 9) throw std::invalid_argument("more than 9 background animations");
    if (w.topAnis.size() > 4) throw std::invalid_argument("more than 4 top animations");
    for (const auto* list : {&w.bgAnis, &w.topAnis})
        for (const WorldMapAniDesc& a : *list) Fits(a.name, 64, "animation");
    if (w.points.size() > 29) throw std::invalid_argument("more than 29 places");
    for (size_t i = 0; i < w.points.size(); ++i) {
        const WorldMapPointDesc& p = w.points[i];
        const std::string what = "place " + std::to_string(i + 1);
        Fits(p.name, 32, what + " name");
        Fits(p.entryAni, 64, what + " animation");
        Fits(p.connectedMap, 64, what + " map");
        // Both edges are allowed, so a place at 640,480 passes.
        if (p.x < 0 || p.x > 640 || p.y < 0 || p.y > 480) throw std::invalid_argument(what + " lies outside 0..640 x 0..480");
        // For a place that cannot be entered, neither a missing map nor the entry number is
        // checked.
        if (p.canEnter > 0) {
            if (p.connectedMap.empty()) throw std::invalid_argument(what + " can be entered but names no map");
            // The search is case-sensitive and matches anywhere in the path. Entry 0 is therefore
            // accepted for "Map\Village.map" but refused for "Map\WorldMap.ini".
            const bool world = p.connectedMap.find("WorldMap") != std::string::npos;
            const int lo = world ? 1 : 0, hi = world ? 29 : 19;
            if (p.sceneEntry < lo || p.sceneEntry > hi) throw std::invalid_argument(what + " has an entry out of range");
        }
    }
    if (w.lines.size() > 29) throw std::invalid_argument("more than 29 lines");
    // One slot more than there are places, so that place numbers from 1 index it directly; slot 0
    // stays unused.
    std::vector<int> atPlace(w.points.size() + 1, 0);
    const int count = static_cast<int>(w.points.size());
    for (size_t i = 0; i < w.lines.size(); ++i) {
        const auto [a, b] = w.lines[i];
        const std::string what = "line " + std::to_string(i + 1);
        // This test has to come before the counting below, which uses both numbers as indexes.
        if (a < 1 || a > count || b < 1 || b > count) throw std::invalid_argument(what + " names a place that is not there");
        if (a == b) throw std::invalid_argument(what + " joins a place to itself");
        // Both ends of a line count, and the same pair listed twice counts twice. The tenth line
        // at a place is the one refused.
        if (++atPlace[a] > 9 || ++atPlace[b] > 9) throw std::invalid_argument(what + ": more than 9 lines at one place");
    }
}

IniDoc WorldMapIniDoc(const WorldMapDesc& w) {
    IniDoc doc;
    // Each section reference is used up before the next doc.Add call, so nothing here relies on a
    // reference outliving a later addition.
    IniSection& pack = doc.Add("Package");
    pack.Add("UsePicPak", w.picPak).Add("UseAniPak", w.aniPak).Add("UseSoundEffectPak", w.soundPak);
    IniSection& pics = doc.Add("Pictures");
    pics.Add("ReachablePointDefaultAni", w.defaultPointAni).Add("SelectPointAni", w.selectAni);
    for (size_t i = 0; i < w.roleAnis.size(); ++i) pics.Add("RoleAni" + std::to_string(i + 1), w.roleAnis[i]);
    pics.Add("DefaultRoleAni", w.defaultRoleAni);
    IniSection& back = doc.Add("BackGround");
    back.Add("BGMusic", w.music).Add("BackGroundPic", w.background).Add("SceneNameDialog", w.nameDialog);
    // Name and position keys alternate, giving BGAni1, BGAniPos1, BGAni2 and so on; two separate
    // loops would change the key order.
    for (size_t i = 0; i < w.bgAnis.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        back.Add("BGAni" + n, w.bgAnis[i].name).Add("BGAniPos" + n, Pos(w.bgAnis[i].x, w.bgAnis[i].y));
    }
    for (size_t i = 0; i < w.topAnis.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        back.Add("TopAni" + n, w.topAnis[i].name).Add("TopAniPos" + n, Pos(w.topAnis[i].x, w.topAnis[i].y));
    }
    IniSection& points = doc.Add("ReachablePoint");
    for (size_t i = 0; i < w.points.size(); ++i) {
        const WorldMapPointDesc& p = w.points[i];
        const std::string n = std::to_string(i + 1);
        points.Add("Name" + n, p.name).Add("Pos" + n, Pos(p.x, p.y)).Add("VisibleFlag" + n, p.visible);
        // An empty animation or map leaves its key out altogether instead of writing an empty
        // value.
        if (!p.entryAni.empty()) points.Add("EntryAni" + n, p.entryAni);
        if (!p.connectedMap.empty()) points.Add("ConnectedMap" + n, p.connectedMap);
        points.Add("ToSceneEntry" + n, p.sceneEntry).Add("IfCanGoIn" + n, p.canEnter);
    }
    IniSection& lines = doc.Add("Lines");
    for (size_t i = 0; i < w.lines.size(); ++i)
        lines.Add("Line" + std::to_string(i + 1), Pos(w.lines[i].first, w.lines[i].second));
    return doc;
}

Bytes MakeWorldMapIni(const WorldMapDesc& desc) {
    CheckWorldMap(desc);
    return MakeIni(WorldMapIniDoc(desc));
}

// The check runs before WriteIni, so a refused description leaves a file already at that path
// untouched.
bool WriteWorldMapIni(const std::string& hostPath, const WorldMapDesc& desc) {
    CheckWorldMap(desc);
    return WriteIni(hostPath, WorldMapIniDoc(desc));
}

}  // namespace kt

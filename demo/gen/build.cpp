/*
 * Generates the demo game's data directory as a series of named jobs, each writing its own group
 * of files from text descriptions, system fonts and content drawn or composed in code. BuildDemo
 * walks the job table in order, hashes what each job depends on and skips the job when its stamp
 * matches and its outputs exist. Every job gets the same Context, which joins paths and turns a
 * failed write into an exception. A stamp is removed before its job runs and written after it
 * returns, so an interrupted job runs again next time.
 */
#include "gen/build.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "lib/anipack_writer.h"
#include "lib/attackani_writer.h"
#include "gen/art.h"
#include "gen/art3d.h"
#include "gen/battle_art.h"
#include "gen/scene3d.h"
#include "gen/story_art.h"
#include "lib/bmpbag_writer.h"
#include "lib/bmppack_writer.h"
#include "lib/combatscript_text.h"
#include "lib/desc_text.h"
#include "lib/event_writer.h"
#include "lib/foodtable_writer.h"
#include "lib/hmn_text.h"
#include "lib/ini_writer.h"
#include "lib/itemdb_text.h"
#include "lib/keyconfig_writer.h"
#include "lib/map_text.h"
#include "lib/media_writer.h"
#include "lib/script_writer.h"
#include "gen/sound.h"
#include "gen/sysmenu_art.h"
#include "gen/world_art.h"
#include "lib/soundpack_writer.h"
#include "lib/worldmap_text.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace demo {

// Folds the bytes into `seed` by xor and multiply, in the manner of FNV-1a. The result can be the
// seed of the next call, which gives the same value as hashing the joined bytes, so the order of
// calls matters. With n = 0 the seed comes back unchanged.
std::uint64_t HashBytes(const void* data, std::size_t n, std::uint64_t seed) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) seed = (seed ^ p[i]) * 1099511628211ull;
    return seed;
}

// Hashes the whole content, so touching a source without changing it does not trigger a rebuild.
// An unreadable file throws instead of hashing as empty.
std::uint64_t HashFile(const std::string& hostPath, std::uint64_t seed) {
    kt::Bytes data;
    if (!kt::ReadFile(hostPath, data)) throw std::runtime_error("cannot read " + hostPath);
    return HashBytes(data.data(), data.size(), seed);
}

namespace {

// The fonts the game opens under Misc\, each a copy of a Debian font file.
const struct {
    // Path below the data directory; the "fonts" job takes its output list from this field.
    const char* name;
    // Points at the variable that holds the path, so the path itself is read when the job runs,
    // not when this table is set up.
    const char* const* source;
} kFontCopies[] = {
    {"Misc/font2.TTF", &kHeiFontFile},   {"Misc/FZCQJW.TTF", &kKaiFontFile}, {"Misc/FZZQJW.TTF", &kKaiFontFile},
    {"Misc/GGTR00U.TTF", &kHeiFontFile}, {"Misc/GPSK00B.TTF", &kHeiFontFile},
};

// The maps: description, map file, background picture in Map\MapPic.GD, paint seed.
const struct {
    // Looked up in the source directory. The "maps" job must list the same name among its sources,
    // or edits to it go unnoticed.
    const char* source;
    // Written below the data directory and repeated in the outputs of the "maps" job.
    const char* out;
    // The entry's name inside the picture pack, not a path on disk.
    const char* picture;
    // Handed to MapBackground along with the map's grid rows.
    unsigned seed;
} kMaps[] = {
    {"Village.map.desc", "Map/Village.map", "Village.bmp", 3},
    {"Field.map.desc", "Map/Field.map", "Field.bmp", 5},
};

// The battlefields: the one of maps that name none (the field) and the boss's cave.
const std::vector<std::string> kBattlefields = {"menu\\combatbk\\贝飒家战斗场景 .bmp", "menu\\combatbk\\洞窟战斗场景.bmp"};

// Size and time of a system file: enough to notice a package update without reading it.
std::uint64_t HashFileStat(const std::string& path, std::uint64_t seed) {
    // Only the file's metadata is asked for, which keeps the check cheap for large font files.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) throw std::runtime_error("missing " + path + " (scripts/deps.sh installs it)");
    // The path is hashed as well, so switching to another font file changes the result even when
    // size and time happen to agree.
    seed = HashBytes(path.data(), path.size(), seed);
    seed = HashBytes(&st.st_size, sizeof st.st_size, seed);
    return HashBytes(&st.st_mtime, sizeof st.st_mtime, seed);
}

// Returns the bytes as they are, line ends included; ScriptFromSource does the splitting and the
// conversion.
std::string ReadText(const std::string& path) {
    kt::Bytes data;
    if (!kt::ReadFile(path, data)) throw std::runtime_error("cannot read " + path);
    return std::string(data.begin(), data.end());
}

// What a job gets to work with. It keeps a reference to the caller's options, so it must not
// outlive them.
struct Context {
    const BuildOptions& opt;
    std::string Src(const std::string& name) const { return opt.sourceDir + "/" + name; }
    std::string Out(const std::string& name) const { return opt.dataDir + "/" + name; }
    // Throws on failure, which ends the job at once and keeps BuildDemo from writing its stamp.
    void Write(const std::string& name, const kt::Bytes& data) const {
        if (!kt::WriteFile(Out(name), data)) throw std::runtime_error("cannot write " + Out(name));
    }
};

// Carries sections and keys over in file order, without checking or interpreting them.
kt::IniDoc IniFromDesc(const std::vector<kt::DescSection>& sections) {
    kt::IniDoc doc;
    for (const kt::DescSection& s : sections) {
        // The reference is used only until the next section is added.
        kt::IniSection& out = doc.Add(s.name);
        for (const auto& [k, v] : s.keys) out.Add(k, v);
    }
    return doc;
}

// The values of `key` in `section` of a description, in order.
std::vector<std::string> Values(const std::vector<kt::DescSection>& sections, const std::string& section, const std::string& key) {
    // The first section of that name decides; a later one with the same name is not looked at. A
    // missing section gives an empty list, which the count check in BuildMenus then reports.
    for (const kt::DescSection& s : sections)
        if (s.name == section) return s.All(key);
    return {};
}

// A script of demo/text: UTF-8 source lines to GBK.
kt::Bytes ScriptFromSource(const Context& c, const std::string& name) {
    // Splits at line feeds and keeps blank lines: "a\n\nb\n" becomes the three lines "a", "" and
    // "b", with no extra line after the final line feed. An empty file gives a script without
    // lines.
    kt::ScriptDesc scr;
    const std::string text = ReadText(c.Src(name));
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        // A last line without a line feed runs to the end of the text; pos then passes the size
        // and the loop ends.
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(pos, eol - pos);
        // Sources saved with CRLF line ends give the same script as those with LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        scr.lines.push_back(kt::ToGbkText(line, name + " line " + std::to_string(scr.lines.size() + 1)));
        pos = eol + 1;
    }
    return kt::MakeScript(scr);
}

// Converts the plain descriptions one after another. Each file read here has to stand in the
// "texts" job's sources, and each one written in its outputs.
void BuildTexts(const Context& c) {
    c.Write("Script/Title.scr", ScriptFromSource(c, "Title.scr"));
    c.Write("Script/GameStart.scr", ScriptFromSource(c, "GameStart.scr"));

    // BuildMenus reads the same description for its picture names, so the names in this INI and
    // those in the bitmap bag come from one place.
    c.Write("Pictures/QEL_Menu.INI", kt::MakeIni(IniFromDesc(kt::LoadDescFile(c.Src("QEL_Menu.ini")))));
    c.Write("Pictures/StringSheet.ini", kt::MakeIni(IniFromDesc(kt::LoadDescFile(c.Src("StringSheet.ini")))));
    c.Write("Pictures/GameMission.ini", kt::MakeIni(IniFromDesc(kt::LoadDescFile(c.Src("GameMission.ini")))));
    c.Write("Pictures/ItemSale.InI", kt::MakeIni(IniFromDesc(kt::LoadDescFile(c.Src("ItemSale.ini")))));

    kt::EventFileDesc eve;
    for (const kt::DescSection& s : kt::LoadDescFile(c.Src("QEL.EVE.desc"))) {
        // Without a section name there is no event name, so such a section is passed over.
        if (s.name.empty()) continue;
        // A missing id or hittype counts as 0. The function key may be repeated; all its values go
        // in, in file order.
        eve.events.push_back({s.name, static_cast<std::int32_t>(s.GetInt("id", 0)),
                              static_cast<std::int32_t>(s.GetInt("hittype", 0)), s.All("function")});
    }
    c.Write("Misc/QEL.EVE", kt::MakeEventFile(eve));

    c.Write("KeyConfig.cfg", kt::MakeKeyConfig({}));

    // Kept in a variable because the food table below is resolved against this same database.
    const kt::ItemDbDesc db = kt::ItemDbFromDesc(kt::LoadDescFile(c.Src("items.desc")));
    c.Write("Object.QEL", kt::MakeItemDb(db));

    // Recipes address ingredients by their place among the database's ingredients.
    try {
        c.Write("Food.fod", kt::MakeFoodTable(kt::FoodTableFromDesc(db, kt::LoadDescFile(c.Src("food.desc")))));
    } catch (const std::invalid_argument& e) {
        // Puts the description's name in front of the converter's message. Only invalid_argument
        // is caught, so the runtime_error of a failed write passes through unchanged.
        throw std::invalid_argument(std::string("food.desc: ") + e.what());
    }

    // No file goes in here, but the directory counts as an output, so deleting it makes the job
    // run again. An existing directory is left as it is, with the saves in it.
    fs::create_directories(c.Out("Save"));
}

// Copies the font files byte for byte. The table draws on two system fonts, and the job lists
// exactly those two; a row with another font needs that font added to the job's systemFiles.
void BuildFonts(const Context& c) {
    for (const auto& f : kFontCopies) {
        kt::Bytes data;
        if (!kt::ReadFile(*f.source, data)) throw std::runtime_error(std::string("cannot read ") + *f.source);
        c.Write(f.name, data);
    }
}

// Puts each animation's frame pictures into `frames` and the animation itself into `anis`. The
// pack name given to the function that made the list must be the name under which the caller
// writes `frames`, because the animations refer to their pictures through it.
void AddAnimations(kt::AniPackDesc& anis, kt::BmpPackDesc& frames, std::vector<kt::AnimationDesc> list) {
    for (kt::AnimationDesc& a : list) {
        // Has to come before the move below, which leaves `a` without its frames.
        kt::AddFramePictures(frames, a);
        anis.animations.push_back(std::move(a));
    }
}

// Still pictures and animation frames share one pack. ToPicture is used for pictures that cover
// their whole rectangle, ToSprite where the key colour has to mark see-through pixels.
void BuildProgramm(const Context& c) {
    const ArtFonts fonts;
    kt::BmpPackDesc pack;
    pack.entries.push_back({"Pictures\\Title\\TitleBackground.bmp", TitleScene(fonts, true).ToPicture()});
    pack.entries.push_back({"Pictures\\Programm\\Debug\\StepPrint.bmp", StepMarker().ToSprite()});
    pack.entries.push_back({"Pictures\\Programm\\Debug\\grid.bmp", GridCell().ToSprite()});
    pack.entries.push_back({"Pictures\\Programm\\DialogBGPic.bmp", DialogBackground().ToPicture()});
    pack.entries.push_back({"Pictures\\Programm\\LeftL.bmp", NamePlate().ToPicture()});
    pack.entries.push_back({"Pictures\\Programm\\Right.bmp", NamePlate().ToPicture()});
    kt::AniPackDesc anis;
    AddAnimations(anis, pack, ProgramAnimations(fonts, "Programm.GD"));
    // Written only after AddAnimations has put the frames in; an earlier call would leave the
    // animations without pictures.
    c.Write("Programm.GD", kt::MakeBmpPack(pack));
    c.Write("ProgrammAni.GD", kt::MakeAniPack(anis));
}

// Two animation packs draw on one picture pack, so both lists are added before RolePic.GD is made.
void BuildRoles(const Context& c) {
    kt::BmpPackDesc pics;
    kt::AniPackDesc emotions, portraits;
    AddAnimations(emotions, pics, EmotionAnimations("RolePic.GD"));
    AddAnimations(portraits, pics, PortraitAnimations("RolePic.GD"));
    c.Write("RolePic.GD", kt::MakeBmpPack(pics));
    c.Write("Roleani.GD", kt::MakeAniPack(emotions));
    c.Write("RoleSpeani.GD", kt::MakeAniPack(portraits));
}

// Collects the menu pictures in one bag under the names QEL_Menu.ini gives them. The NAME values
// are matched by position: moving a line in the description gives a picture another name without
// any error here.
void BuildMenus(const Context& c) {
    const ArtFonts fonts;
    const auto ini = kt::LoadDescFile(c.Src("QEL_Menu.ini"));
    const auto start = Values(ini, "START_BMP", "NAME");
    const auto save = Values(ini, "SAVE_BMP", "NAME");
    const auto hotel = Values(ini, "HOTEL_BMP", "NAME");
    const auto sale = Values(ini, "SALE_BMP", "NAME");
    const auto panel = Values(ini, "SIGLE_ROLE", "NAME");
    // The indexes below rely on these counts, up to panel[12]. Adding a picture to a section means
    // changing its count here, the message and the list of pictures together.
    if (start.size() != 3 || save.size() != 2 || hotel.size() != 5 || sale.size() != 8 || panel.size() != 13)
        throw std::invalid_argument(
            "QEL_Menu.ini: START_BMP needs three NAME keys, SAVE_BMP two, HOTEL_BMP five, SALE_BMP eight and "
            "SIGLE_ROLE thirteen");
    kt::BmpBagDesc bag;
    bag.pictures.push_back({"menu\\bk.bmp", MenuBackground(fonts).ToPicture()});
    bag.pictures.push_back({start[0], TitleScene(fonts, true).ToPicture()});
    bag.pictures.push_back({start[1], StartMenuListBackground().ToSprite()});
    bag.pictures.push_back({start[2], StartMenuListRows().ToSprite()});
    bag.pictures.push_back({save[0], SaveMenuBackground(fonts).ToPicture()});
    bag.pictures.push_back({save[1], SaveMenuRows().ToSprite()});
    bag.pictures.push_back({"menu\\workgroup.bmp", CreditsBackground(fonts).ToPicture()});
    // The inn: picture, list background and rows, thumb, prompt.
    bag.pictures.push_back({hotel[0], InnBackground(fonts).ToPicture()});
    // Nothing is drawn on this canvas, so the list background adds no picture of its own. The rows
    // that go over it are 180 wide against its 200.
    bag.pictures.push_back({hotel[1], Canvas(200, 140).ToSprite()});
    bag.pictures.push_back({hotel[2], MenuListRows(180, 34).ToSprite()});
    bag.pictures.push_back({hotel[3], ListThumb().ToSprite()});
    bag.pictures.push_back({hotel[4], PromptPanel().ToSprite()});
    // The shops: picture, function list, item list, information and money lines, thumb.
    bag.pictures.push_back({sale[0], ShopBackground(fonts).ToPicture()});
    // Another canvas left blank, 110 wide for rows of 96.
    bag.pictures.push_back({sale[1], Canvas(110, 130).ToSprite()});
    bag.pictures.push_back({sale[2], MenuListRows(96, 34).ToSprite()});
    bag.pictures.push_back({sale[3], ShopItemListBackground().ToSprite()});
    bag.pictures.push_back({sale[4], MenuListRows(460, 34).ToSprite()});
    bag.pictures.push_back({sale[5], TextLine(370, 26).ToPicture()});
    bag.pictures.push_back({sale[6], TextLine(200, 26).ToPicture()});
    bag.pictures.push_back({sale[7], ListThumb().ToSprite()});
    // The party panels, the members' heads and the pointer over a panel.
    for (int i = 0; i < 4; ++i) {
        // Names 0 to 3 belong to the panels drawn with false, 4 to 7 to the same panels drawn with
        // true; i = 2 fills panel[2] and panel[6].
        bag.pictures.push_back({panel[static_cast<size_t>(i)], PartyPanel(false).ToSprite()});
        bag.pictures.push_back({panel[static_cast<size_t>(4 + i)], PartyPanel(true).ToSprite()});
    }
    // The last five names follow the eight panels: the value, three bars that differ only in
    // colour, and the bar label.
    bag.pictures.push_back({panel[8], PanelValue().ToSprite()});
    bag.pictures.push_back({panel[9], PanelBar({220, 60, 50}).ToSprite()});
    bag.pictures.push_back({panel[10], PanelBar({60, 110, 230}).ToSprite()});
    bag.pictures.push_back({panel[11], PanelBar({240, 190, 40}).ToSprite()});
    bag.pictures.push_back({panel[12], PanelBarLabel().ToSprite()});
    // The member's id becomes part of the name, as in menu\RolePic\head_2.bmp.
    for (int id : {1, 2, 3}) bag.pictures.push_back({"menu\\RolePic\\head_" + std::to_string(id) + ".bmp", RoleHead(id).ToSprite()});
    bag.pictures.push_back({"menu\\blood\\RolePointer.bmp", RolePointer().ToSprite()});
    // The numbers that rise over panels and enemies: HP gained and lost, MP gained and
    // lost, poison.
    const std::pair<const char*, kt::Rgb> digits[] = {{"upblood", {120, 255, 120}}, {"downblood", {255, 90, 70}},
                                                      {"upmagic", {120, 190, 255}}, {"downmagic", {200, 120, 255}},
                                                      {"poisonblood", {170, 230, 40}}};
    for (const auto& [name, colour] : digits)
        bag.pictures.push_back({std::string("menu\\blood\\") + name + ".bmp", FloatingDigits(fonts, colour).ToSprite()});
    bag.pictures.push_back({"worldmap\\name.bmp", WorldMapNamePanel().ToSprite()});
    AddSystemMenuPictures(bag, Values(ini, "SYSTEM_BMP", "NAME"), fonts);
    AddBattlePictures(bag);
    // The battlefields' names come from the table above and not from the INI.
    AddBattleScreenPictures(bag, Values(ini, "COMBAT_BMP", "NAME"), kBattlefields);
    // Everything goes out in a single write at the end, so an exception while drawing leaves the
    // previous bag on disk.
    c.Write("Pictures/bitmap.gd", kt::MakeBmpBag(bag));
}

void BuildSounds(const Context& c) {
    // The menus' player plays a blow's sound from this pack by the animation's name.
    kt::SoundPackDesc effects = EffectPack();
    // The names come from BattleAnimationNames, so the sounds follow the list of animations
    // without a second list here. They must be in before the pack is made.
    for (kt::SoundPackEntry& e : BattleSounds(BattleAnimationNames())) effects.entries.push_back(std::move(e));
    c.Write("SoundEffect/QEL.GD", kt::MakeSoundPack(effects));
    c.Write("SoundEffect/Ambient.GD", kt::MakeSoundPack(AmbientPack()));
}

// Takes nothing from the source directory, so with stamps in use the job runs again only when the
// identity or its own name changes, or when its stamp or output is gone.
void Build3DTextures(const Context& c) { c.Write("3D/Texture.pak", kt::MakePcxPacker(TexturePacker())); }

// The 3D scene: models and the fountain drawn by code, the key files and the scene the
// viewer plays.
void Build3DScene(const Context& c) {
    c.Write("3D/Ground.m3d", kt::MakeM3DModel(GroundModel()));
    c.Write("3D/Crate.m3d", kt::MakeM3DModel(CrateModel()));
    c.Write("3D/Robot.m3d", kt::MakeM3DModel(RobotModel()));
    c.Write("3D/Flag.m3d", kt::MakeM3DModel(FlagModel()));
    c.Write("3D/Glow.m3d", kt::MakeM3DModel(GlowModel()));
    c.Write("3D/Blob.m3d", kt::MakeM3DModel(BlobModel()));
    c.Write("3D/Fountain.m3p", kt::MakeM3DParticle(FountainParticles()));
    // These three are put together in code as INI documents; no description is read for them,
    // unlike the INI files of BuildTexts.
    c.Write("3D/Robot.ini", kt::MakeIni(RobotKeys()));
    c.Write("3D/World.ini", kt::MakeIni(WorldKeys()));
    c.Write("3D/Demo.ini", kt::MakeIni(DemoScene()));
}

// The only job that uses tuneSeconds, which is why BuildDemo adds that value to this job's hash
// alone. A new tune also has to be added to the job's outputs.
void BuildMusic(const Context& c) {
    c.Write("Music/Title.mp3", kt::EncodeMp3(TitleTune(c.opt.tuneSeconds), 160));
    c.Write("Music/Village.mp3", kt::EncodeMp3(VillageTune(c.opt.tuneSeconds), 128));
    c.Write("Music/Field.mp3", kt::EncodeMp3(FieldTune(c.opt.tuneSeconds), 128));
    c.Write("Music/WorldMap.mp3", kt::EncodeMp3(WorldMapTune(c.opt.tuneSeconds), 128));
    c.Write("Music/combat_back.mp3", kt::EncodeMp3(CombatTune(c.opt.tuneSeconds), 128));
    c.Write("Music/combat_back1.mp3", kt::EncodeMp3(CombatTune2(c.opt.tuneSeconds), 128));
}

// The battles' animations, their frames and the index of their hit frames.
void BuildBattle(const Context& c) {
    kt::BmpPackDesc frames;
    kt::AniPackDesc anis;
    AddAnimations(anis, frames, BattleAnimations("FightFxPic.GD"));
    // The packed bytes are kept because the frame counts for AttackAni.GD are read back from them.
    // The index is thus made against the very pack that is written.
    const kt::Bytes pack = kt::MakeAniPack(anis);
    c.Write("FightFxAni.GD", pack);
    c.Write("FightFxPic.GD", kt::MakeBmpPack(frames));
    try {
        c.Write("AttackAni.GD", kt::MakeAttackAni(kt::AttackAniFromDesc(kt::LoadDescFile(c.Src("AttackAni.desc"))),
                                                  kt::AniFrameCounts(pack)));
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string("AttackAni.desc: ") + e.what());
    }
}

// The characters: their records and their walking figures.
void BuildCharacters(const Context& c) {
    try {
        // The records come first, so a mistake in characters.desc stops the job before any figure
        // is drawn.
        c.Write("QEL.hmn", kt::MakeHmnFile(kt::HmnFromDesc(kt::LoadDescFile(c.Src("characters.desc")))));
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string("characters.desc: ") + e.what());
    }
    kt::BmpPackDesc pics;
    kt::AniPackDesc anis;
    AddAnimations(anis, pics, HumanAnimations("HumanPic.GD"));
    c.Write("HumanPic.GD", kt::MakeBmpPack(pics));
    c.Write("HumanAni.GD", kt::MakeAniPack(anis));
}

// The maps, their backgrounds painted from their grids, the map objects and the scripts the
// maps and their characters run.
void BuildMaps(const Context& c) {
    // One pack takes both the backgrounds and the frames of the map objects, so it is written only
    // after the loop and after AddAnimations.
    kt::BmpPackDesc pics;
    for (const auto& [source, out, picture, seed] : kMaps) {
        const auto desc = kt::LoadDescFile(c.Src(source));
        try {
            c.Write(out, kt::MakeMapFile(kt::MapFromDesc(desc)));
        } catch (const std::invalid_argument& e) {
            // Tells which of the maps is at fault, since the loop handles them all.
            throw std::invalid_argument(std::string(source) + ": " + e.what());
        }
        // Painted from the description that was just turned into the map file, so picture and grid
        // agree.
        pics.entries.push_back({picture, MapBackground(kt::MapGridRows(desc), seed).ToPicture()});
    }
    kt::AniPackDesc objects;
    AddAnimations(objects, pics, MapObjectAnimations("Map\\MapPic.GD"));
    c.Write("Map/MapPic.GD", kt::MakeBmpPack(pics));
    c.Write("MapObjAni.GD", kt::MakeAniPack(objects));
    // A new script has to be named in three places: here, and in both the outputs and the sources
    // of the "maps" job.
    for (const char* script : {"Elder.scr", "Board.scr", "Inn.scr", "Well.scr", "Boss.scr"})
        c.Write(std::string("Script/") + script, ScriptFromSource(c, script));
}

// The world map: its INI, its background painted with roads along its lines and landmarks
// at its places, and its animations.
void BuildWorldMap(const Context& c) {
    kt::WorldMapDesc w;
    try {
        // Everything below, names included, depends on this description, so an error in it ends
        // the job before anything is written.
        w = kt::WorldMapFromDesc(kt::LoadDescFile(c.Src("WorldMap.desc")));
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string("WorldMap.desc: ") + e.what());
    }
    std::vector<WorldMapSpot> spots;
    const char kinds[] = "VCFRH";
    // The place's position in the description picks its landmark letter: the first four get V, C,
    // F and R, and any further ones H. Seven places give V C F R H H H. Reordering the places
    // therefore changes the picture.
    for (size_t i = 0; i < w.points.size(); ++i) spots.push_back({w.points[i].x, w.points[i].y, kinds[std::min<size_t>(i, 4)]});
    kt::BmpPackDesc pics;
    pics.entries.push_back({w.background, WorldMapBackground(spots, w.lines).ToPicture()});
    kt::AniPackDesc anis;
    // The frames refer to the pack by the description's picPak, while the file below is written
    // under a fixed name; the two have to mean the same pack.
    AddAnimations(anis, pics, WorldMapAnimations(w.picPak));
    c.Write("Map/WorldMap.ini", kt::MakeWorldMapIni(w));
    c.Write("Map/WorldMapPic.GD", kt::MakeBmpPack(pics));
    c.Write("Map/WorldMapAni.GD", kt::MakeAniPack(anis));
}

// The story's later places: the harbour and the ruins with their pictures, the chest and
// the seal, the scripts their characters and triggers run, and the film between chapters.
const char* const kStoryScripts[] = {"Captain.scr", "Cook.scr", "Fisher.scr", "Chest.scr", "RuinsBoss.scr", "Net.scr"};

void BuildStory(const Context& c) {
    kt::BmpPackDesc pics;
    // Same pattern as BuildMaps, but without a seed column, since just one of these maps goes
    // through MapBackground.
    const struct {
        const char* source;
        const char* out;
        const char* picture;
    } maps[] = {{"Harbour.map.desc", "Map/Harbour.map", "Harbour.bmp"}, {"Ruins.map.desc", "Map/Ruins.map", "Ruins.bmp"}};
    for (const auto& [source, out, picture] : maps) {
        const auto desc = kt::LoadDescFile(c.Src(source));
        try {
            c.Write(out, kt::MakeMapFile(kt::MapFromDesc(desc)));
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument(std::string(source) + ": " + e.what());
        }
        const auto rows = kt::MapGridRows(desc);
        // The picture's name selects the painter: Ruins.bmp gets its own, any other map the common
        // one with seed 7. Renaming the ruins' picture in the table alone would switch its
        // painter.
        pics.entries.push_back({picture, (std::string(picture) == "Ruins.bmp" ? RuinsBackground(rows) : MapBackground(rows, 7)).ToPicture()});
    }
    kt::AniPackDesc anis;
    AddAnimations(anis, pics, StoryAnimations("Map\\StoryPic.GD"));
    c.Write("Map/StoryPic.GD", kt::MakeBmpPack(pics));
    c.Write("StoryAni.GD", kt::MakeAniPack(anis));
    for (const char* script : kStoryScripts) c.Write(std::string("Script/") + script, ScriptFromSource(c, script));
    // Makes sure the folder is there before the film is written into it.
    fs::create_directories(c.Out("Video"));
    c.Write("Video/Chapter2.mpg", kt::EncodeVideo(ChapterVideo(ArtFonts())));
}

// The battles that scripts start by name.
void BuildCombatScript(const Context& c) {
    kt::CombatScriptDesc desc;
    try {
        desc = kt::CombatScriptFromDesc(kt::LoadDescFile(c.Src("CombatScript.desc")));
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string("CombatScript.desc: ") + e.what());
    }
    // Reached only when the description converted, so a mistake in it leaves the previous INI in
    // place.
    c.Write("Pictures/CombatScript.ini", kt::MakeCombatScript(desc));
}

// One row of the job table. BuildDemo decides from these lists whether the job is up to date, so
// they must match what `run` really reads and writes.
struct Job {
    // Also the stamp's file name and part of the hash, so it must be unique.
    const char* name;
    // Files or directories below the data directory. They are checked for existence only; an
    // edited output is not noticed.
    std::vector<std::string> outputs;
    std::vector<std::string> sources;      // files of demo/text
    // Font paths by pointer, as in kFontCopies. Size and time are hashed, not the content.
    std::vector<const char* const*> systemFiles;
    // A plain function pointer, which lets BuildDemo recognise the music job by comparing it.
    void (*run)(const Context&);
};

// Makes the table afresh on each call. A source left out here means edits that cause no rebuild;
// an output left out means a deleted file that is not restored.
std::vector<Job> Jobs() {
    std::vector<std::string> fontOutputs;
    for (const auto& f : kFontCopies) fontOutputs.push_back(f.name);
    // For the "programm" and "menus" jobs, both of which construct ArtFonts.
    const std::vector<const char* const*> artFonts{&kKaiFontFile, &kHeiFontFile, &kSerifFontFile};
    return {
        {"texts",
         {"Script/Title.scr", "Script/GameStart.scr", "Pictures/QEL_Menu.INI", "Pictures/StringSheet.ini", "Pictures/GameMission.ini", "Misc/QEL.EVE", "KeyConfig.cfg",
          "Object.QEL", "Food.fod", "Save", "Pictures/ItemSale.InI"},
         {"Title.scr", "GameStart.scr", "QEL_Menu.ini", "StringSheet.ini", "GameMission.ini", "QEL.EVE.desc", "items.desc", "food.desc", "ItemSale.ini"},
         {},
         BuildTexts},
        {"fonts", fontOutputs, {}, {&kKaiFontFile, &kHeiFontFile}, BuildFonts},
        {"programm", {"Programm.GD", "ProgrammAni.GD"}, {}, artFonts, BuildProgramm},
        {"roles", {"RolePic.GD", "Roleani.GD", "RoleSpeani.GD"}, {}, {&kHeiFontFile}, BuildRoles},
        {"menus", {"Pictures/bitmap.gd"}, {"QEL_Menu.ini"}, artFonts, BuildMenus},
        {"sounds", {"SoundEffect/QEL.GD", "SoundEffect/Ambient.GD"}, {}, {}, BuildSounds},
        {"music",
         {"Music/Title.mp3", "Music/Village.mp3", "Music/Field.mp3", "Music/WorldMap.mp3", "Music/combat_back.mp3",
          "Music/combat_back1.mp3"},
         {},
         {},
         BuildMusic},
        {"characters", {"QEL.hmn", "HumanPic.GD", "HumanAni.GD"}, {"characters.desc"}, {}, BuildCharacters},
        {"maps",
         {"Map/Village.map", "Map/Field.map", "Map/MapPic.GD", "MapObjAni.GD", "Script/Elder.scr", "Script/Board.scr",
          "Script/Inn.scr", "Script/Well.scr", "Script/Boss.scr"},
         {"Village.map.desc", "Field.map.desc", "Elder.scr", "Board.scr", "Inn.scr", "Well.scr", "Boss.scr"},
         {},
         BuildMaps},
        {"3d-textures", {"3D/Texture.pak"}, {}, {}, Build3DTextures},
        {"3d-scene",
         {"3D/Ground.m3d", "3D/Crate.m3d", "3D/Robot.m3d", "3D/Flag.m3d", "3D/Glow.m3d", "3D/Blob.m3d", "3D/Fountain.m3p",
          "3D/Robot.ini", "3D/World.ini", "3D/Demo.ini"},
         {},
         {},
         Build3DScene},
        {"story",
         {"Map/Harbour.map", "Map/Ruins.map", "Map/StoryPic.GD", "StoryAni.GD", "Script/Captain.scr", "Script/Cook.scr",
          "Script/Fisher.scr", "Script/Chest.scr", "Script/RuinsBoss.scr", "Script/Net.scr", "Video/Chapter2.mpg"},
         {"Harbour.map.desc", "Ruins.map.desc", "Captain.scr", "Cook.scr", "Fisher.scr", "Chest.scr", "RuinsBoss.scr", "Net.scr"},
         {&kKaiFontFile, &kHeiFontFile},
         BuildStory},
        {"worldmap", {"Map/WorldMap.ini", "Map/WorldMapPic.GD", "Map/WorldMapAni.GD"}, {"WorldMap.desc"}, {}, BuildWorldMap},
        {"combatscript", {"Pictures/CombatScript.ini"}, {"CombatScript.desc"}, {}, BuildCombatScript},
        {"battle", {"FightFxAni.GD", "FightFxPic.GD", "AttackAni.GD"}, {"AttackAni.desc"}, {}, BuildBattle},
    };
}

}  // namespace

// Names in the order of the table, which is also the order in which BuildDemo runs the jobs.
std::vector<std::string> JobNames() {
    std::vector<std::string> out;
    for (const Job& j : Jobs()) out.push_back(j.name);
    return out;
}

// Runs the selected jobs that are not up to date and reports which were built and which skipped.
// Any exception from a job ends the whole build; jobs finished before it keep their stamps and are
// skipped next time.
BuildReport BuildDemo(const BuildOptions& opt) {
    const Context c{opt};
    BuildReport report;
    // All requested names are checked before the first job starts, so a misspelt one throws with
    // nothing written.
    for (const std::string& want : opt.only) {
        const auto names = JobNames();
        if (std::find(names.begin(), names.end(), want) == names.end()) throw std::invalid_argument("no demo job named " + want);
    }
    fs::create_directories(opt.dataDir);
    for (const Job& job : Jobs()) {
        // An empty `only` selects every job. Otherwise the table still sets the order, and a name
        // given twice runs once.
        if (!opt.only.empty() && std::find(opt.only.begin(), opt.only.end(), job.name) == opt.only.end()) continue;
        // The identity comes first, so a new one makes every stamp stale.
        std::uint64_t h = HashBytes(opt.identity.data(), opt.identity.size());
        h = HashBytes(job.name, std::strlen(job.name), h);
        // A missing source throws here, before the old stamp is removed and before any output is
        // touched.
        for (const std::string& s : job.sources) h = HashFile(c.Src(s), h);
        for (const char* const* f : job.systemFiles) h = HashFileStat(*f, h);
        // The length of the tunes affects no other job; hashing it for all would rebuild
        // everything when it changes.
        if (job.run == BuildMusic) h = HashBytes(&opt.tuneSeconds, sizeof opt.tuneSeconds, h);
        char stamp[17];
        // Padded to 16 hex digits, so the text plus its terminator fills the 17 characters: 42
        // becomes 000000000000002a.
        std::snprintf(stamp, sizeof stamp, "%016llx", static_cast<unsigned long long>(h));
        const std::string stampPath = c.Out(std::string(".stamps/") + job.name);
        bool fresh = false;
        // Without an identity stamps are neither read nor written, and each selected job runs
        // every time.
        if (!opt.identity.empty()) {
            kt::Bytes old;
            fresh = kt::ReadFile(stampPath, old) && std::string(old.begin(), old.end()) == stamp;
            // A matching stamp is not enough: one missing output makes the job run again.
            for (const std::string& o : job.outputs) fresh = fresh && fs::exists(c.Out(o));
        }
        if (fresh) {
            report.skipped.push_back(job.name);
            continue;
        }
        if (opt.log) opt.log(job.name);
        // The overload with an error code does not throw, so a first build without a stamp goes
        // on.
        std::error_code ec;
        fs::remove(stampPath, ec);  // a job that fails half-way must not look finished
        job.run(c);
        // Written only once the job has returned. The 16 digits go in without the terminator,
        // which is what the comparison above expects.
        if (!opt.identity.empty()) c.Write(std::string(".stamps/") + job.name, kt::Bytes(stamp, stamp + 16));
        report.built.push_back(job.name);
    }
    // Comes after the loop because the jobs may have added files; it is not reached when one of
    // them throws.
    plat::FlushPathCache();
    return report;
}

}  // namespace demo

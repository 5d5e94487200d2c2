/*
 * Builds small sample files in memory: the helpers describe a model, map, script or animation as a
 * plain structure, and the kt writers turn it into bytes. AllSamples gathers the results by target
 * name, while the other Sample functions hand out single files. The samples refer to each other by
 * name (the save names the map, the map its picture pack, the characters the animation pack), so a
 * renamed entry must change wherever it is used.
 */
#include "samples.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "lib/anipack_writer.h"
#include "lib/attackani_writer.h"
#include "lib/bmp8_file.h"
#include "lib/bmp_file.h"
#include "lib/bmpbag_writer.h"
#include "lib/combatscript_writer.h"
#include "lib/bmppack_writer.h"
#include "lib/event_writer.h"
#include "lib/foodtable_writer.h"
#include "lib/hmn_writer.h"
#include "lib/ini_writer.h"
#include "lib/itemdb_writer.h"
#include "lib/keyconfig_writer.h"
#include "lib/m3d_writer.h"
#include "lib/map_writer.h"
#include "lib/pcx_writer.h"
#include "lib/save_writer.h"
#include "lib/script_writer.h"
#include "lib/soundpack_writer.h"
#include "lib/wave_writer.h"
#include "lib/worldmap_writer.h"
#include "pak/bmppack.h"
#include "patches.h"
#include "platform/recording.h"

namespace fuzz {

namespace {

// A small picture of a few colours, so that run-length coders and palettes have work.
kt::Picture Pattern(int w, int h, int seed) {
    // Pixels where x + y + seed divides by 3 keep the fill, which makes diagonal stripes: with
    // seed 1, (0,0) gives 1 and is painted {0, 0, 50}, while (1,1) gives 3 and stays {0, 255, 0}.
    // Four x steps times three y steps plus the fill is at most 13 colours, few enough for an
    // 8-bit palette.
    kt::Picture pic(w, h, {0, 255, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x + y + seed) % 3 != 0)
                pic.At(x, y) = {static_cast<uint8_t>(40 * (x % 4)), static_cast<uint8_t>(60 * (y % 3)),
                                static_cast<uint8_t>(seed * 50)};
    return pic;
}

// Number stands in two sections with different values, and Title is both a section and a key, so a
// lookup has to keep the two levels apart. 1e300 fits a double but not a float, and 2147483647 is
// the largest 32-bit int.
kt::IniDoc IniDocument(bool crlf) {
    kt::IniDoc doc;
    doc.crlf = crlf;
    doc.Add("Main").Add("Count", 3).Add("Number", -17).Add("Real", "2.5").Add("Wide", "1e300");
    doc.Add("列表").Add("名字", "测试").Add("Number", 2147483647);
    doc.Add("Title").Add("Title", "标题").Add("Label", "按钮").Add("Money", "钱");
    return doc;
}

// The ITEM key repeats within a section, and TYPENUM equals the number of its ITEM lines, 2 and 1.
// Ids 10001 and 80001 are the two that ItemDbSample defines.
kt::IniDoc StockDocument(bool crlf) {
    kt::IniDoc doc;
    doc.crlf = crlf;
    doc.Add("WeaponShop").Add("TYPENUM", 2).Add("ITEM", "10001 3").Add("ITEM", "80001 1000");
    doc.Add("FoodShop").Add("TYPENUM", 1).Add("ITEM", "80001 5");
    return doc;
}

kt::CombatScriptDesc CombatScriptSample() {
    kt::CombatScriptDesc f;
    kt::CombatBattleDesc& boss = f.battles.emplace_back();
    boss.name = "Boss";
    boss.background = "bk.bmp";
    boss.enemies = {301, 301, 302, 303};
    boss.disableKeys = {0, 0, 0, 0, 0, 1, 0};
    boss.entries.push_back({"1", {"Speak(3010,走开)", "Sleep(200)", "RandomAttack(3010)"}});
    boss.entries.push_back({"HP 3010 < 50", {"AddEnemy(302,0,303)", "Message(援军到了)"}});
    boss.entries.push_back({"TIMES 2", {"SetFlag(true)", "GotItem(10,80001,2)"}});
    boss.entries.push_back({"GetFlag TRUE", {"Attack(10,0,3010)", "Animal(10,1)"}});
    // If the battles are held in a vector, this emplace_back may move the first one, so boss must
    // not be used past here.
    kt::CombatBattleDesc& plain = f.battles.emplace_back();
    plain.name = "Plain";
    plain.enemies = {301};
    return f;
}

// The events run each other by name and third field: Door has "runsection Inner 1" and Inner has
// "runsection Door 0", so renaming or renumbering one means changing the other's line.
kt::Bytes EventSample(bool crlf) {
    kt::EventFileDesc eve;
    eve.crlf = crlf;
    eve.events.push_back({"Door", 1, 0, {"setalias Door Open", "runsection Inner 1", "restorealias Door"}});
    eve.events.push_back({"Inner", 2, 1, {"setalias Deep 7", "runsection Door 0"}});
    return kt::MakeEventFile(eve);
}

kt::ScriptDesc ScriptSample() {
    kt::ScriptDesc scr;
    scr.lines = {"// 测试", ":Start", "IF(1)", "Goto(End)", "ELSE", "NULL()", ":End", "NULL()"};
    return scr;
}

kt::WaveDesc WaveSample(uint32_t rate, uint16_t channels, uint16_t bits) {
    kt::WaveDesc wave;
    wave.format = kt::PcmFormat(rate, channels, bits);
    wave.samples = kt::Tone(wave.format, 440.0, 0.01);
    return wave;
}

kt::ItemDbDesc ItemDbSample() {
    kt::ItemDbDesc db;
    kt::ItemDesc sword;
    sword.id = 10001;
    sword.name = "剑";
    sword.price = 100;
    db.items.push_back(sword);
    kt::ItemDesc rice;
    rice.id = 80001;
    rice.name = "米";
    rice.tradeKind = 7;
    db.items.push_back(rice);
    return db;
}

kt::RoleDesc Role(int id) {
    kt::RoleDesc r;
    r.id = id;
    r.name = "角色" + std::to_string(id);
    r.hp = r.maxHp = 100;
    // The path is kSampleAniPack's, and Stand and Walk are names AniSample defines; a change there
    // must be made here too.
    r.aniPack = "Ani\\Role.ani";
    r.aniNames[0][2] = "Stand";
    r.aniNames[1][2] = "Walk";
    return r;
}

// Both animations have three frames, 6, 7 and 8 pixels wide and 5 high. The hot spot (3,4) lies
// inside even the narrowest, and i - 1 gives the draw modes -1, 0 and 1.
kt::AniPackDesc AniSample() {
    kt::AniPackDesc pack;
    for (const char* name : {"Walk", "Stand"}) {
        kt::AnimationDesc ani;
        ani.name = name;
        ani.bitmapPack = kSampleAniPictures;
        ani.framePrefix = std::string(name) + "_";
        for (int i = 0; i < 3; ++i) {
            kt::AniFrame f;
            f.picture = Pattern(6 + i, 5, i);
            f.hotX = 3;
            f.hotY = 4;
            f.drawMode = i - 1;
            ani.frames.push_back(f);
        }
        pack.animations.push_back(ani);
    }
    return pack;
}


// Four places on the sample map picture; place 1 can be entered.
kt::WorldMapDesc WorldMapSample() {
    kt::WorldMapDesc w;
    w.picPak = kSampleMapPictures;
    w.aniPak = kSampleAniPack;
    w.nameDialog = kSampleWorldNameDialog;
    w.background = "Small";
    w.defaultPointAni = "Stand";
    w.roleAnis = {"Walk"};
    w.defaultRoleAni = "Walk";
    w.bgAnis = {{"Stand", 40, 50}};
    w.topAnis = {{"Walk", 300, 20}};
    w.points = {{"村", 100, 100, 1, "", "Map\\Home.map", 2, 1},
                {"路口", 300, 130, 1, "Walk", "", 0, 0},
                {"田野", 250, 300, 0, "", "Map\\B.map", 0, 1},
                {"废墟", 500, 300, 1, "", "", 0, 0}};
    // The ends are place numbers counted from 1, so 4 is the last place; the lines make a ring,
    // 1-2-3-4-1.
    w.lines = {{1, 2}, {2, 3}, {3, 4}, {1, 4}};
    return w;
}

kt::M3DVertex Vertex(float x, float y, float z, float u, float v) {
    kt::M3DVertex p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.u = u;
    p.v = v;
    return p;
}

// Two frames: a textured still part and a deformable one.
kt::M3DModelDesc ModelSample() {
    // Each part carries one matrix for each of the two frames, and its triangles index its own
    // vertices: 0 to 3 for the body, 0 to 2 for the flag.
    kt::M3DModelDesc m;
    m.frames = 2;
    kt::M3DPart& body = m.parts.emplace_back();
    body.name = "Body";
    body.vertices = {Vertex(0, 0, 0, 0, 0), Vertex(1, 0, 0, 1, 0), Vertex(0, 1, 0, 0, 1), Vertex(1, 1, 0, 1, 1)};
    body.slots.push_back({"Checker", kt::kNoKey, 2, {{0, 1, 2}, {1, 3, 2}}});
    body.slots.push_back({"", 0xFF00FF00u, 0, {{0, 2, 3}}});
    body.matrices = {kt::Identity(), kt::Identity()};
    // Element 12 is the x translation in Direct3D's matrix layout, so the body stands 2 further
    // along x in the second frame.
    body.matrices[1][12] = 2.f;
    kt::M3DPart& flag = m.parts.emplace_back();
    flag.name = "Flag";
    flag.vertices = {Vertex(0, 0, 1, 0, 0), Vertex(1, 0, 1, 1, 0), Vertex(0, 1, 1, 0, 1)};
    flag.slots.push_back({"Cloth", kt::kNoKey, 0, {{0, 1, 2}}});
    flag.matrices = {kt::Identity(), kt::Identity()};
    // One full vertex set per frame; the next line lifts vertex 2 of the second from y 1 to y 2,
    // which is the deformation.
    flag.frameVertices = {flag.vertices, flag.vertices};
    flag.frameVertices[1][2].y = 2.f;
    flag.pickPositions = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    return m;
}

kt::M3DParticleDesc ParticleSample(bool textured) {
    kt::M3DParticleDesc p;
    p.frames = 2;
    p.textured = textured;
    kt::M3DParticleSystem& s = p.systems.emplace_back();
    s.name = "Sparks";
    s.texture = textured ? "Spark" : "";
    s.columns = 2;
    s.cells = 4;
    s.capacity = 3;
    // One element per frame, with as many numbers as positions: two of each in the first, one in
    // the second, both within the capacity of 3.
    s.frames = {{{{0, 0, 0}, {1, 1, 1}}, {1.f, 0.5f}}, {{{0, 2, 0}}, {0.25f}}};
    return p;
}

// The engine's own packer builds the pack from 8-bit bitmap files in the current folder.
kt::Bytes LwcSample() {
    // The list opens with the count of names after it, so this 2 must match the loop's bound.
    std::string list = "2\n";
    for (int i = 0; i < 2; ++i) {
        const std::string name = "lwc" + std::to_string(i) + ".bmp";
        kt::WriteFile(name, kt::MakeBmp8(kt::ToBmp8(Pattern(5 + i, 3, i))));
        list += name + "\n";
    }
    kt::WriteFile("lwc.txt", kt::Bytes(list.begin(), list.end()));
    CLwcPackage pack("lwcseed");
    kt::Bytes out;
    // When packing fails, out stays empty and the lwc targets get an empty seed.
    if (pack.Package("lwc.txt")) kt::ReadFile("lwcseed.LWC", out);
    for (const char* f : {"lwc0.bmp", "lwc1.bmp", "lwc.txt", "lwcseed.LWC"}) std::remove(f);
    return out;
}

}  // namespace

kt::Bytes SampleItemDb() { return kt::MakeItemDb(ItemDbSample()); }

kt::Bytes SampleKeyConfig() { return kt::MakeKeyConfig(kt::KeyConfigDesc{}); }

kt::Bytes SampleSave(int members) {
    kt::SaveDesc save;
    save.mapFile = "Map\\Home.map";
    save.flags = {{"Started", 1}, {"Door", 7}};
    save.roleCells[0] = {5, 6};
    const kt::Bytes hmn = SampleHmn();
    // Member i comes from character i + 1. SampleHmn holds ids 1, 2, 3 and 201, so more than three
    // members would ask for number 4, which is not among them.
    for (int i = 0; i < members; ++i) save.members.push_back(kt::SaveMemberFromHmn(hmn, i + 1));
    save.money = 500;
    save.quests = {{1, 1}};
    return kt::MakeSaveFile(save);
}

kt::Bytes SampleFoodTable() {
    kt::FoodTableDesc food;
    food.SetPair(0, 1, 2, 90001);
    food.SetSingle(3, 0, 90002);
    return kt::MakeFoodTable(food);
}

kt::Bytes SampleMap() {
    kt::MapDesc m;
    m.name = "Home";
    m.picPack = kSampleMapPictures;
    m.background = "Small";
    // 20 x 15 cells over the 320 x 240 picture come to 16 pixels a cell each way.
    m.SetSize(20, 15);
    m.roles.push_back({201, 2, 10, 0});
    // A mapfile patch in AllSamples overwrites the 9 of the second place with 120, one past the
    // last column of the file's 120-cell rows.
    m.entries.push_back({{{8, 8}, {9, 8}}});
    // Cell (4,4) is the one whose trigger word the mapfile patches set to 31 and 32, at 68 + 44160
    // + (4 x 120 + 4) x 44 + 16 = 65540. Moving the trigger means changing those offsets.
    m.triggers.push_back({1, 0, "setalias Door 1", {{4, 4}}});
    m.Cell(2, 9).level = 10;
    return kt::MakeMapFile(m);
}

kt::Bytes SampleMapPictures() {
    kt::BmpPackDesc pics;
    pics.entries.push_back({"Small", kt::Picture(320, 240, {10, 20, 30})});
    return kt::MakeBmpPack(pics);
}

kt::Bytes SampleHmn() { return kt::MakeHmnFile(kt::HmnDesc{{Role(1), Role(2), Role(3), Role(201)}}); }

kt::Bytes SampleAniPack() { return kt::MakeAniPack(AniSample()); }

kt::Bytes SampleAttackAni() {
    return kt::MakeAttackAni({{{"Walk", 1}, {"Stand", 2}}}, kt::AniFrameCounts(SampleAniPack()));
}

kt::Bytes SampleWorldPictures() {
    kt::BmpBagDesc bag;
    bag.pictures.push_back({kSampleWorldNameDialog, Pattern(60, 20, 1), 16});
    return kt::MakeBmpBag(bag);
}

kt::Bytes SampleAniPictures() {
    kt::BmpPackDesc pictures;
    // The loop's range binds to a data member of the temporary, which keeps the whole pack
    // description alive until the loop ends.
    for (const kt::AnimationDesc& a : AniSample().animations) kt::AddFramePictures(pictures, a);
    return kt::MakeBmpPack(pictures);
}

kt::Bytes SampleRecording() {
    using K = plat::rec::Event::Kind;
    plat::rec::Recording r;
    r.seed = 7001;
    r.calendarMs = 1714564807001;
    // The first field never falls from one event to the next, though two may share it, as the Esc
    // press and release (0x1B) do at 47. The Calendar value is 2,999 ms after calendarMs, and End
    // comes last.
    r.events = {{1, K::Step, 0, {}},          {3, K::Step, 30, {}},          {47, K::KeyDown, 0x1B, {}},
                {47, K::KeyUp, 0x1B, {}},     {80, K::Mark, 0, "village"},   {90, K::KeyRepeat, 0x25, {}},
                {91, K::Focus, 0, {}},        {92, K::Calendar, 1714564810000, {}}, {120, K::End, 0, {}}};
    const std::string text = plat::rec::Format(r);
    return kt::Bytes(text.begin(), text.end());
}

namespace {

// The bag with its first record claiming 20,000 pixels of width that its pixels cannot have
// (records from offset 40, the width 4 bytes in).
kt::Bytes HugeRecordBag(const kt::BmpBagDesc& desc) {
    kt::Bytes bytes = kt::MakeBmpBag(desc);
    // 20000 is 0x4E20, stored low byte first: 20 4E 00 00 at offsets 44 to 47. The bag must hold
    // at least one picture, or there is no record here to change.
    for (int i = 0; i < 4; ++i) bytes[40 + 4 + i] = static_cast<std::uint8_t>(20000 >> (8 * i));
    return bytes;
}

}  // namespace

std::vector<TargetSamples> AllSamples() {
    kt::BmpBagDesc bag;
    bag.pictures.push_back({"One", Pattern(7, 3, 1), 16});
    bag.pictures.push_back({"两", Pattern(4, 5, 2), 24});

    kt::BmpPackDesc pack;
    pack.entries.push_back({"Pictures\\One.bmp", Pattern(7, 3, 1), 24});
    pack.entries.push_back({"Pictures\\Two.bmp", Pattern(3, 4, 2), 16});

    kt::PcxPackerDesc packer;
    packer.pictures.push_back({"Wall.pcx", Pattern(9, 4, 1), false});
    packer.pictures.push_back({"Floor.pcx", Pattern(5, 6, 2), true});

    kt::SoundPackDesc sounds;
    // The format and the samples must be made with the same rate, channels and bits, or the entry
    // would misdescribe its own data.
    sounds.entries.push_back({"soundeffect\\a.wav", kt::PcmFormat(22050, 1, 16), WaveSample(22050, 1, 16).samples});
    sounds.entries.push_back({"soundeffect\\b.wav", kt::PcmFormat(11025, 2, 8), WaveSample(11025, 2, 8).samples});
    kt::SoundPackDesc reordered = sounds;
    reordered.chunkOrder = {"DATA", "INDE", "FOMT"};

    kt::ScriptDesc crlf = ScriptSample();
    kt::ScriptDesc lf = ScriptSample();
    lf.crlf = false;

    // The foodtable, mapfile, save and savemenu seeds are patches to a sample file; the rest are
    // files as a reader takes them. The patch offsets are fixed numbers, so a change to a writer's
    // layout must be followed here. For example, the save patch at 9353 turns SampleSave's money
    // from 500 into 600.
    std::vector<TargetSamples> all = {
        {"alias", {kt::MakeAliasTable({{"Door", "Open"}, {"名字", "值"}}), kt::MakeAliasTable({})}},
        {"anipack", {kt::MakeAniPack(AniSample())}},
        {"attackani", {SampleAttackAni()}},
        {"bmp",
         {kt::MakeBmp(Pattern(5, 3, 1), 24), kt::MakeBmp(Pattern(3, 2, 0), 16),
          kt::MakeBmp(Pattern(6, 2, 1), 24, true), kt::MakeBmp8(kt::ToBmp8(Pattern(5, 3, 2)))}},
        {"bmpbag", {kt::MakeBmpBag(bag), HugeRecordBag(bag)}},
        {"bmppack", {kt::MakeBmpPack(pack)}},
        {"combatscript", {kt::MakeCombatScript(CombatScriptSample())}},
        {"event", {EventSample(false), EventSample(true)}},
        // Patches to the sample table: pair cell [0][1]'s tool 2 at (0 x 99 + 1) x 16 + 8,
        // and a cut.
        {"foodtable", {Patch(24, Word(90003)), Patch(158000, {})}},
        {"hmn", {SampleHmn()}},
        {"ini", {kt::MakeIni(IniDocument(false)), kt::MakeIni(IniDocument(true))}},
        {"ini_twin", {kt::MakeIniTwin(IniDocument(false)), kt::MakeIniTwin(IniDocument(true))}},
        {"itemdb", {SampleItemDb()}},
        {"keymap", {SampleKeyConfig()}},
        {"recording", {SampleRecording()}},
        {"lwc", {LwcSample()}},
        // Patches to the sample map (see patches.h); the file offsets are the body's at 68
        // plus the field's: a cell (x,y) at 44160 + (y * 120 + x) * 44, its trigger at +16;
        // the first character's cell x at 672 + 4; the first entry's second place at 519360 + 8;
        // the name at 0.
        {"mapfile",
         {Patch(68, {'H', 'o', 'm', 'e', 0}),  // the good map as it is
          Patch(68 + 44160 + (4 * 120 + 4) * 44 + 16, Word(31)),
          Patch(68 + 44160 + (4 * 120 + 4) * 44 + 16, Word(32)),
          Patch(68 + 672 + 4, Word(-2)),
          Patch(68 + 519360 + 8, Word(120)),
          Patch(0, {'X'}),
          Patch(4000, {})}},
        {"mapfile_load", {SampleMap()}},
        {"pcx", {kt::MakePcx(Pattern(9, 4, 1), false), kt::MakePcx(Pattern(70, 3, 2), true)}},
        {"pcxpack", {kt::MakePcxPacker(packer)}},
        {"salestock", {kt::MakeIni(StockDocument(false)), kt::MakeIni(StockDocument(true))}},
        // The save targets' inputs patch the sample saves: the money at 9353, the member
        // count at 9337, the version at 192, the map name at 213.
        {"save",
         {Patch(9353, Word(600)), Patch(9337, Word(6)), Patch(192, Word(2000)), Patch(213, {'X', 0}),
          Patch(9357 + 27228 * 2 + 1000, {})}},
        {"savemenu", {Patch(9353, Word(600)), Patch(9337, Word(0)), Patch(213, {'X', 0}), Patch(9000, {})}},
        {"script", {kt::MakeScript(crlf), kt::MakeScript(lf), kt::MakeScrambledScript(crlf)}},
        {"soundpack", {kt::MakeSoundPack(sounds), kt::MakeSoundPack(reordered)}},
        {"stringsheet", {kt::MakeIni(IniDocument(true))}},
        {"m3d",
         {kt::MakeM3DModel(ModelSample()), kt::MakeM3DParticle(ParticleSample(true)),
          kt::MakeM3DParticle(ParticleSample(false))}},
        {"wave", {kt::MakeWave(WaveSample(22050, 1, 16)), kt::MakeWave(WaveSample(8000, 2, 8))}},
        {"worldmap", {kt::MakeWorldMapIni(WorldMapSample())}},
    };
    // A reader's slower target of the whole load or run starts from the reader's samples.
    for (const auto& [reader, whole] : {std::pair{"event", "event_run"}, std::pair{"lwc", "lwc_load"},
                                        std::pair{"save", "save_load"}, std::pair{"script", "script_run"},
                                        std::pair{"wave", "wave_load"}, std::pair{"worldmap", "worldmap_load"}}) {
        for (size_t i = 0; i < all.size(); ++i)
            if (std::string_view(all[i].name) == reader) {
                // The new element copies the samples before push_back can move the array, so
                // reading all[i] here is sound. An iterator or reference into the vector could
                // dangle afterwards, hence the index and the break. A reader name that matches
                // nothing adds no target.
                all.push_back({whole, all[i].samples});
                break;
            }
    }
    return all;
}

}  // namespace fuzz

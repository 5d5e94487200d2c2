// Map files and the character file: the builders' bytes at the documented offsets, their
// description texts and what they refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "le.h"
#include "lib/desc_text.h"
#include "lib/hmn_text.h"
#include "lib/map_text.h"

using namespace kt_test;

namespace {

// Checks map files and character files in two steps: description text goes through ParseDesc and
// then MapFromDesc or HmnFromDesc to a struct, and MakeMapFile or MakeHmnFile turns a struct into
// bytes. The writer tests fill the structs by hand and read fields at fixed offsets, while the
// text tests look at the parsed structs. Bad input is refused at both steps with
// std::invalid_argument. U8 passes a u8 literal on as a plain string, so the Chinese names are
// UTF-8 whatever the compiler's own character set.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The 64-byte title and one 4-byte word come before the body; the map tests count their offsets
// from here.
constexpr std::size_t kBody = 68;
// The grid is stored row by row, always 120 cells wide, at 44 bytes (11 ints) a cell. Cell(5, 6)
// is 68 + 44160 + 725 * 44 = 76128. Nothing checks the range: x must be 0 to 119 and y 0 to 89.
std::size_t Cell(int x, int y) { return kBody + 44160 + (std::size_t(y) * 120 + x) * 44; }

float F32(const kt::Bytes& b, std::size_t at) {
    const std::uint32_t v = static_cast<std::uint32_t>(I32(b, at));
    // Copying the bits keeps the float exactly as stored; a cast from v would convert the
    // integer's value instead.
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

}  // namespace

TEST(MapWriter, EmptyMapHoldsClearedValues) {
    const kt::Bytes f = kt::MakeMapFile({});
    ASSERT_EQ(f.size(), 525696u);
    // "Kelvarin" then 地图文件 as GBK bytes, then NUL up to 64.
    const std::uint8_t magic[16] = {'K', 'e', 'l', 'v', 'a', 'r', 'i', 'n', 0xB5, 0xD8, 0xCD, 0xBC, 0xCE, 0xC4, 0xBC, 0xFE};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(f[i], magic[i]) << i;
    for (int i = 16; i < 64; ++i) ASSERT_EQ(f[i], 0) << i;
    EXPECT_EQ(I32(f, 64), 0);
    EXPECT_EQ(I32(f, kBody + 64), -1);
    EXPECT_EQ(I32(f, kBody + 68), 0);
    EXPECT_EQ(I32(f, kBody + 592), 0);
    EXPECT_EQ(I32(f, kBody + 672), 0);
    EXPECT_EQ(f[kBody + 1152 + 260], 0);
    // The first and last cells of the 120 by 90 grid, so a grid cleared only in part is noticed.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{119, 89}}) {
        // Words 4, 5 and 6 are the indexes of the cell's trigger, character and object. Index 0 is
        // a real entry, so an empty cell needs -1 there.
        const std::int32_t cleared[11] = {0, 0, 0, 0, -1, -1, -1, -1, -1, 0, 0};
        for (int i = 0; i < 11; ++i) EXPECT_EQ(I32(f, Cell(x, y) + 4 * i), cleared[i]) << x << "," << y << " " << i;
    }
    // Twenty entry slots of 120 bytes: five places of two ints, -1 when unused, then 80 zero
    // bytes.
    for (int e = 0; e < 20; ++e) {
        for (int k = 0; k < 10; ++k) ASSERT_EQ(I32(f, kBody + 519360 + 120 * e + 4 * k), -1) << e;
        for (int k = 40; k < 120; ++k) ASSERT_EQ(f[kBody + 519360 + 120 * e + k], 0) << e;
    }
}

TEST(MapWriter, FieldsAtDocumentedOffsets) {
    kt::MapDesc m;
    m.name = "青石村";
    m.picPack = "Map\\MapPic.GD";
    m.background = "Village";
    m.encounters = {301, 302};
    m.music = "Music\\Field.mp3";
    m.ambientPack = "SoundEffect\\Ambient.GD";
    // One byte short of the 780-byte field, which leaves room for just the NUL.
    m.ambient = std::string(779, 'w');
    m.battleBackground = "menu\\combatbk\\field.bmp";
    m.roles = {{201, 10, 4, 0}, {202, 119, 89, 1}};
    m.objects = {{}, {}};
    m.objects[0] = {3, 2, "MapObjAni.GD", "Tree", -8, -24, 0, 8.5f};
    m.objects[1] = {4, 2, "MapObjAni.GD", "Well", 1, 2, 15.5f, 0};
    // The first trigger names its cell (59, 20) itself; the second has no cells and reaches the
    // grid through Cell(7, 8) below. Both routes end in the same word of the cell.
    m.triggers = {{1, 0, "LoadScene(Map\\Field.map,0)", {{59, 20}}}, {0, 1, "Script\\Board.scr", {}}};
    m.entries = {{{{30, 22}, {31, 22}, {32, 22}, {33, 22}, {34, 22}}}, {{{58, 20}}}};
    // The described part may be smaller than the stored grid: the second character stands at (119,
    // 89), outside these 60 by 45 cells, and is still accepted.
    m.SetSize(60, 45);
    m.Cell(5, 6).level = 10;
    m.Cell(7, 8).trigger = 1;

    const kt::Bytes f = kt::MakeMapFile(m);
    ASSERT_EQ(f.size(), 525696u);
    EXPECT_EQ(Text(f, kBody, 64), "青石村");
    EXPECT_EQ(Text(f, kBody + 72, 260), "Map\\MapPic.GD");
    EXPECT_EQ(Text(f, kBody + 332, 260), "Village");
    EXPECT_EQ(I32(f, kBody + 592), 301);
    EXPECT_EQ(I32(f, kBody + 596), 302);
    EXPECT_EQ(I32(f, kBody + 600), 0);
    // The second character's record, 24 bytes after the first. The wander flag is its fifth int,
    // after a zero.
    const std::int32_t role1[6] = {202, 119, 89, 0, 1, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(I32(f, kBody + 672 + 24 + 4 * i), role1[i]) << i;
    EXPECT_EQ(I32(f, kBody + 672 + 48), 0);
    // The second object: records are 528 bytes, with the pack at 0, the animation at 260 and the
    // two offsets at 520 and 524. Room for 64 of them brings the triggers to 1152 + 64 * 528 =
    // 34944.
    EXPECT_EQ(Text(f, kBody + 1152 + 528, 260), "MapObjAni.GD");
    EXPECT_EQ(Text(f, kBody + 1152 + 528 + 260, 260), "Well");
    EXPECT_EQ(I32(f, kBody + 1152 + 520), -8);
    EXPECT_EQ(I32(f, kBody + 1152 + 524), -24);
    EXPECT_EQ(I32(f, kBody + 34944), 1);
    EXPECT_EQ(I32(f, kBody + 34944 + 4), 0);
    EXPECT_EQ(Text(f, kBody + 34944 + 8, 280), "LoadScene(Map\\Field.map,0)");
    // Trigger records are 288 bytes, two ints and a text of 280, and 32 of them end at 44160,
    // where the grid begins.
    EXPECT_EQ(I32(f, kBody + 34944 + 288), 0);
    EXPECT_EQ(I32(f, kBody + 34944 + 288 + 4), 1);
    EXPECT_EQ(Text(f, kBody + 34944 + 288 + 8, 280), "Script\\Board.scr");
    EXPECT_EQ(I32(f, Cell(5, 6)), 10);
    EXPECT_EQ(I32(f, Cell(7, 8) + 16), 1);
    EXPECT_EQ(I32(f, Cell(59, 20) + 16), 0);
    // The writer puts the index of a character or object on its cell, so these words come from the
    // lists and not from the grid description.
    EXPECT_EQ(I32(f, Cell(10, 4) + 20), 0);   // map character 0
    EXPECT_EQ(I32(f, Cell(119, 89) + 20), 1);
    EXPECT_EQ(I32(f, Cell(4, 2) + 24), 1);    // object 1
    // The position inside the cell is kept in the grid, not in the object's record: x at 36 and y
    // at 40.
    EXPECT_EQ(F32(f, Cell(4, 2) + 36), 15.5f);
    EXPECT_EQ(F32(f, Cell(3, 2) + 40), 8.5f);
    EXPECT_EQ(I32(f, Cell(3, 2) + 20), -1);
    // The fifth place of the first entry, (34, 22), takes ints 8 and 9, so it starts at 32.
    EXPECT_EQ(I32(f, kBody + 519360 + 32), 34);
    EXPECT_EQ(I32(f, kBody + 519360 + 36), 22);
    EXPECT_EQ(I32(f, kBody + 519360 + 120), 58);
    // The second entry has one place; the next stays at -1.
    EXPECT_EQ(I32(f, kBody + 519360 + 120 + 8), -1);
    EXPECT_EQ(Text(f, kBody + 521760, 260), "Music\\Field.mp3");
    EXPECT_EQ(Text(f, kBody + 522020, 260), "SoundEffect\\Ambient.GD");
    EXPECT_EQ(Text(f, kBody + 522280, 780), std::string(779, 'w'));
    EXPECT_EQ(Text(f, kBody + 523320, 260), "menu\\combatbk\\field.bmp");
}

TEST(MapWriter, RefusesWhatTheGameCouldNotReadBack) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*spoil)(kt::MapDesc&);
    };
    // Each case makes one change to the valid base map. The base has a character with id 201 on
    // (1, 1) and a single trigger, so another character or an object on that cell clashes, and
    // trigger index 1 points at nothing. An id or encounter of 0 is refused because unused slots
    // hold 0.
    const Case cases[] = {
        {"duplicate character id", [](kt::MapDesc& m) { m.roles.push_back({201, 9, 9, 0}); }},
        {"character id 0", [](kt::MapDesc& m) { m.roles[0].id = 0; }},
        {"character outside", [](kt::MapDesc& m) { m.roles[0].cellX = 120; }},
        {"character at -1", [](kt::MapDesc& m) { m.roles[0].cellY = -1; }},
        {"two characters on a cell", [](kt::MapDesc& m) { m.roles.push_back({202, 1, 1, 0}); }},
        {"object on a character", [](kt::MapDesc& m) { m.objects.push_back({1, 1, "P", "A"}); }},
        {"object without animation", [](kt::MapDesc& m) { m.objects.push_back({2, 2, "P", ""}); }},
        {"sub-cell 16", [](kt::MapDesc& m) { m.objects.push_back({2, 2, "P", "A", 0, 0, 16.0f, 0}); }},
        {"grid trigger unknown", [](kt::MapDesc& m) { m.Cell(3, 3).trigger = 1; }},
        {"trigger cell outside", [](kt::MapDesc& m) { m.triggers[0].cells.push_back({0, 90}); }},
        {"activation 2", [](kt::MapDesc& m) { m.triggers[0].activation = 2; }},
        {"33 triggers", [](kt::MapDesc& m) { m.triggers.resize(33); }},
        {"21 characters", [](kt::MapDesc& m) {
             // With the base map's own character this makes 21. Ids and cells all differ, so only
             // the number can be at fault.
             for (int i = 0; i < 20; ++i) m.roles.push_back({300 + i, i, 5, 0});
         }},
        {"65 objects", [](kt::MapDesc& m) {
             // Each object has its own cell, so again only the count, one over 64, is wrong.
             for (int i = 0; i < 65; ++i) m.objects.push_back({i, 7, "P", "A"});
         }},
        {"21 encounters", [](kt::MapDesc& m) { m.encounters.assign(21, 301); }},
        {"encounter 0", [](kt::MapDesc& m) { m.encounters = {301, 0}; }},
        {"six places", [](kt::MapDesc& m) { m.entries.push_back({{{1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}}}); }},
        {"place outside", [](kt::MapDesc& m) { m.entries.push_back({{{120, 2}}}); }},
        {"21 entries", [](kt::MapDesc& m) { m.entries.resize(21); }},
        {"name of 64 bytes", [](kt::MapDesc& m) { m.name = std::string(64, 'n'); }},
        {"trigger text of 280 bytes", [](kt::MapDesc& m) { m.triggers[0].text = std::string(280, 't'); }},
        {"ambient of 780 bytes", [](kt::MapDesc& m) { m.ambient = std::string(780, 'a'); }},
    };
    kt::MapDesc base;
    base.roles = {{201, 1, 1, 0}};
    base.triggers = {{1, 0, "Go()", {}}};
    base.SetSize(10, 10);
    // The base must pass by itself, or the refusals below would prove nothing.
    EXPECT_NO_THROW(kt::MakeMapFile(base));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy, so that one case's damage does not reach the next.
        kt::MapDesc m = base;
        c.spoil(m);
        EXPECT_THROW(kt::MakeMapFile(m), std::invalid_argument);
    }
    // The width limit is enforced when the size is set, before a file is built.
    EXPECT_THROW(base.SetSize(121, 1), std::invalid_argument);
}

TEST(MapText, DescriptionToMap) {
    // A legend line gives a character its level and, if wanted, the name of a trigger; the rows
    // then draw the map with these characters. The raw literal keeps the backslashes in the paths
    // single.
    const auto secs = kt::ParseDesc(U8(u8R"(
[map]
name=青石村
picpack=Map\MapPic.GD
background=Village
encounters=301, 302
music=Music\Village.mp3
ambientpack=SoundEffect\Ambient.GD
ambient=birds
[character]
id=201
cell=2 1
wander=1
[object]
cell=0 1
pack=MapObjAni.GD
animation=Tree
offset=-8 -24
sub=0 8.5
[trigger]
name=gate
text=LoadScene(Map\Field.map,0)
[trigger]
name=board
kind=2
activation=1
text=Script\Board.scr
cell=1 0
[entry]
place=1 1
place=2 2
[grid]
legend=. 0
legend=# 10
legend=G 0 gate
row=#.G
row=..#
)"));
    const kt::MapDesc m = kt::MapFromDesc(secs);
    EXPECT_EQ(m.name, "青石村");
    EXPECT_EQ(m.encounters, (std::vector<std::int32_t>{301, 302}));
    EXPECT_EQ(m.ambient, "birds");
    ASSERT_EQ(m.roles.size(), 1u);
    EXPECT_EQ(m.roles[0].cellX, 2);
    EXPECT_EQ(m.roles[0].wander, 1);
    ASSERT_EQ(m.objects.size(), 1u);
    EXPECT_EQ(m.objects[0].offsetY, -24);
    EXPECT_EQ(m.objects[0].subY, 8.5f);
    ASSERT_EQ(m.triggers.size(), 2u);
    // The first trigger gives no kind, so this is the default.
    EXPECT_EQ(m.triggers[0].kind, 1);
    EXPECT_EQ(m.triggers[1].activation, 1);
    EXPECT_EQ(m.triggers[1].cells, (std::vector<std::pair<int, int>>{{1, 0}}));
    ASSERT_EQ(m.entries.size(), 1u);
    EXPECT_EQ(m.entries[0].places.size(), 2u);
    ASSERT_EQ(m.rows.size(), 2u);
    ASSERT_EQ(m.rows[0].size(), 3u);
    // Rows come first, then columns: '#' at the start of the first row has level 10.
    EXPECT_EQ(m.rows[0][0].level, 10);
    // Trigger names serve only to link the text: 'G' names "gate", the first trigger, and the cell
    // stores its index 0. Cells without one keep -1.
    EXPECT_EQ(m.rows[0][2].trigger, 0);
    EXPECT_EQ(m.rows[1][2].level, 10);
    EXPECT_EQ(m.rows[1][2].trigger, -1);
    EXPECT_EQ(kt::MapGridRows(secs), (std::vector<std::string>{"#.G", "..#"}));
    EXPECT_NO_THROW(kt::MakeMapFile(m));

    // In turn: a character without a legend, rows of unequal length, an unknown trigger name, a
    // character defined twice, a legend of two characters, an unknown key, an unknown section, a
    // cell with one number, an id too large for 32 bits, a word for a number and a trigger name
    // used twice.
    for (const char* bad : {"[grid]\nlegend=. 0\nrow=.x\n", "[grid]\nlegend=. 0\nrow=..\nrow=.\n",
                            "[grid]\nlegend=. 0 nowhere\n", "[grid]\nlegend=. 0\nlegend=. 5\n",
                            "[grid]\nlegend=.. 0\n", "[map]\ncolour=1\n", "[room]\n",
                            "[character]\nid=1\ncell=1\n", "[character]\nid=3000000000\ncell=1 1\n",
                            "[object]\ncell=1 1\nanimation=A\nsub=x 1\n", "[trigger]\nname=a\n[trigger]\nname=a\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(kt::MapFromDesc(kt::ParseDesc(bad)), std::invalid_argument);
    }
}

TEST(HmnWriter, HeaderAndRecordAtDocumentedOffsets) {
    kt::RoleDesc r;
    r.word0to8 = {1, 2, 3};
    r.id = 1049;
    r.name = "林风";
    r.turnOrder = 12;
    r.talk = "RunScriptFile Script\\Elder.scr";
    r.byte276 = 9;
    r.hp = 100;
    r.maxHp = 101;
    r.mp = 102;
    r.maxMp = 103;
    r.attack = 104;
    r.defence = 105;
    r.battle = {106, 107, 108, 109};
    // The struct's order is the order in the file. The exchange of the third and fourth slots
    // belongs to the description text, not to this writer.
    r.equip = {10001, 20001, 30001, 40001};
    r.items = {{80001, 3, 100}, {80002, 1, 50}};
    r.word1872 = 110;
    r.aniPack = "HumanAni.GD";
    r.aniNames[0][0] = "StandRight";
    r.aniNames[1][2] = "WalkLeft";
    r.aniNames[29][3] = std::string(63, 'z');
    r.rage = 111;
    r.maxRage = 112;
    r.altForm = 1;
    r.money = 500;
    r.attackAni = "Slash";
    r.enemyPic = "wolf.bmp";
    kt::RoleDesc other;
    other.id = 2;
    const kt::Bytes f = kt::MakeHmnFile({{r, other}});
    ASSERT_EQ(f.size(), 72u + 2 * 9980);
    // A leading int comes before the title here, so the title starts at 4 and the count is at 68.
    EXPECT_EQ(I32(f, 0), 0);
    // "Kelvarin" then 人物文件 as GBK bytes, then NUL.
    const std::uint8_t magic[16] = {'K', 'e', 'l', 'v', 'a', 'r', 'i', 'n', 0xC8, 0xCB, 0xCE, 0xEF, 0xCE, 0xC4, 0xBC, 0xFE};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(f[4 + i], magic[i]) << i;
    EXPECT_EQ(f[20], 0);
    EXPECT_EQ(I32(f, 68), 2);
    const std::size_t b = 72;
    EXPECT_EQ(I32(f, b + 0), 1);
    EXPECT_EQ(I32(f, b + 8), 3);
    EXPECT_EQ(I32(f, b + 12), 1049);
    EXPECT_EQ(Text(f, b + 16, 128), "林风");
    EXPECT_EQ(I32(f, b + 144), 12);
    EXPECT_EQ(Text(f, b + 148, 128), "RunScriptFile Script\\Elder.scr");
    EXPECT_EQ(f[b + 276], 9);
    EXPECT_EQ(f[b + 277], 0);
    // Ten neighbouring ints with rising values, so two fields swapped by mistake would show.
    const std::int32_t stats[10] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(I32(f, b + 280 + 4 * i), stats[i]) << i;
    EXPECT_EQ(I32(f, b + 320), 10001);
    EXPECT_EQ(I32(f, b + 332), 40001);
    EXPECT_EQ(I32(f, b + 336), 80001);
    EXPECT_EQ(I32(f, b + 340), 3);
    // An item is three ints: id, count and percent. The second starts at 336 + 12 = 348, and 128
    // slots end at 1872.
    EXPECT_EQ(I32(f, b + 344), 100);
    EXPECT_EQ(I32(f, b + 348), 80002);
    EXPECT_EQ(I32(f, b + 356), 50);
    EXPECT_EQ(I32(f, b + 360), 0);
    EXPECT_EQ(I32(f, b + 1872), 110);
    EXPECT_EQ(Text(f, b + 1916, 128), "HumanAni.GD");
    EXPECT_EQ(Text(f, b + 2044, 64), "StandRight");
    // Thirty rows of four names, 64 bytes each: row 1 starts 256 bytes in, and its third name 128
    // bytes further.
    EXPECT_EQ(Text(f, b + 2044 + 256 + 2 * 64, 64), "WalkLeft");
    EXPECT_EQ(Text(f, b + 2044 + 29 * 256 + 3 * 64, 64), std::string(63, 'z'));
    EXPECT_EQ(I32(f, b + 9772), 111);
    EXPECT_EQ(I32(f, b + 9776), 112);
    EXPECT_EQ(I32(f, b + 9780), 1);
    EXPECT_EQ(I32(f, b + 9784), 500);
    EXPECT_EQ(Text(f, b + 9788, 64), "Slash");
    EXPECT_EQ(Text(f, b + 9852, 128), "wolf.bmp");
    // The second character's id. Records stay in the order given, 1049 before 2, unlike the item
    // database.
    EXPECT_EQ(I32(f, b + 9980 + 12), 2);

    kt::RoleDesc longName = other;
    longName.name = std::string(128, 'n');
    EXPECT_THROW(kt::MakeRoleRecord(longName), std::invalid_argument);
    kt::RoleDesc longAni = other;
    // A name of 64 bytes fills its field and leaves no room for the NUL.
    longAni.aniNames[3][1] = std::string(64, 'a');
    EXPECT_THROW(kt::MakeRoleRecord(longAni), std::invalid_argument);
    kt::RoleDesc many = other;
    // One more than the record's 128 item slots.
    many.items.resize(129, {80001, 1, 0});
    EXPECT_THROW(kt::MakeRoleRecord(many), std::invalid_argument);
}

TEST(HmnText, DescriptionToRecords) {
    // The section heading is the character's id, and fields left out keep their defaults, as in
    // [1], which gives only a name.
    const auto secs = kt::ParseDesc(U8(u8R"(
[201]
name=村长
talk=RunScriptFile Script\Elder.scr
hp=50
maxhp=60
battle=1 2 3 4
equip=10001 0 0 40001
item=80001 3 100
item=80002 0 0
altform=2010
money=7
anipack=HumanAni.GD
ani=1 WR WD WL WU
attackani=Slash
enemypic=elder.bmp
words=5 6 7
byte276=255
word1872=-3
[1]
name=林风
)"));
    const kt::HmnDesc h = kt::HmnFromDesc(secs);
    ASSERT_EQ(h.roles.size(), 2u);
    const kt::RoleDesc& r = h.roles[0];
    EXPECT_EQ(r.id, 201);
    EXPECT_EQ(r.name, "村长");
    EXPECT_EQ(r.talk, "RunScriptFile Script\\Elder.scr");
    EXPECT_EQ(r.maxHp, 60);
    EXPECT_EQ(r.battle[3], 4);
    // Listed slot by slot, stored with the third and fourth slots' ids exchanged.
    EXPECT_EQ(r.equip[0], 10001);
    // The line "10001 0 0 40001" is stored as 10001, 0, 40001, 0.
    EXPECT_EQ(r.equip[2], 40001);
    EXPECT_EQ(r.equip[3], 0);
    // An item with a count of 0 is kept, not dropped.
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0].percent, 100);
    EXPECT_EQ(r.altForm, 2010);
    // The first number of an ani line picks the row, 0 to 29; the four names fill it from left to
    // right.
    EXPECT_EQ(r.aniNames[1][0], "WR");
    EXPECT_EQ(r.aniNames[1][3], "WU");
    EXPECT_EQ(r.aniNames[0][0], "");
    EXPECT_EQ(r.word0to8[2], 7);
    EXPECT_EQ(r.byte276, 255);
    EXPECT_EQ(r.word1872, -3);
    EXPECT_EQ(h.roles[1].id, 1);

    // Several of these sit one step past a limit: percent 101, animation row 30, hp 2147483648,
    // byte276 256 and a count of 1001. Others clash with a second value, as hp 61 does with maxhp
    // 60, or give an id without a category, such as 110000 or 5.
    for (const char* bad : {"[1]\nhat=1\n", "[x]\n", "[1]\nitem=80001 -1 0\n", "[1]\nitem=80001 1 101\n",
                            "[1]\nani=30 a b c d\n", "[1]\nani=0 a b c\n", "[1]\nhp=2147483648\n",
                            "[1]\nequip=1 2 3\n", "[1]\nbyte276=256\n", "[1]\nhp=61\nmaxhp=60\n", "[1]\nhp=-1\n",
                            "[1]\nmp=5\n", "[1]\nrage=101\nmaxrage=100\n", "[1]\nequip=0 0 0 -1\n", "[1]\nequip=0 0 110000 0\n",
                            "[1]\nitem=80001 1001 0\n", "[1]\nitem=5 1 0\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(kt::HmnFromDesc(kt::ParseDesc(bad)), std::invalid_argument);
    }
}

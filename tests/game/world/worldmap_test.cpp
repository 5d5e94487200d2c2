// The world map on small INI files from the data builder: what Load reads and refuses, the
// drawing, the cursor and its keys, the route over the lines and the party figure's walk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "media/dmapi.h"
#include "support/media_files.h"
#include "worldmap_fixture.h"

namespace {

namespace hl = plat::headless;
using wmtest::WorldMapTest;

WORD To565(kt::Rgb c) { return WORD((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)); }
WORD BackPixel(int x, int y) { return drawtest::ReadPixel(DD_GetBackScreen(), x, y); }

// Where the walk puts the figure on frame k (1..40) of the segment a -> b, counted apart
// from the code: it moves on even frames by 0.05 of the segment, truncated toward zero.
POINT Expected(POINT a, POINT b, int k) {
    double t = 0;
    for (int i = 2; i <= k; i += 2) t = std::min(1.0, t + 0.05);
    return POINT{static_cast<LONG>(a.x + (b.x - a.x) * t), static_cast<LONG>(a.y + (b.y - a.y) * t)};
}

TEST_F(WorldMapTest, LoadReadsPlacesLinesAnimationsAndTheStoryFlags) {
    kt::WorldMapDesc w = wmtest::BaseDesc();
    w.defaultPointAni = "Cloud";
    w.bgAnis = {{"Cloud", 40, 50}, {"Cloud", 140, 60}, {"Cloud", 240, 70}};
    w.topAnis = {{"Cloud", 600, 20}};
    w.points[1].name = std::string(40, 'x');  // cut to its 32-byte field
    w.points[3].visible = 1;                  // the file says shown; the story says not
    ASSERT_TRUE(Load(w));
    EXPECT_EQ(map->GetPointCount(), 4);
    EXPECT_STREQ(map->GetPoint(1).szName, "村");
    EXPECT_EQ(std::string(map->GetPoint(2).szName), std::string(31, 'x'));
    EXPECT_EQ(map->GetPoint(3).x, 250);
    EXPECT_EQ(map->GetPoint(3).y, 300);
    EXPECT_STREQ(map->GetPoint(1).szConnectedMap, "Map\\A.map");
    EXPECT_EQ(map->GetPoint(1).nSceneEntry, 2);
    EXPECT_EQ(map->GetPoint(2).nCanEnter, 0);
    EXPECT_STREQ(map->GetPoint(3).szEntryAni, "Marker");
    EXPECT_STREQ(map->GetPoint(4).szEntryAni, "Cloud") << "no EntryAni4 key: the default";

    // Background animations 1 to 3 at the positions of their own numbers.
    ASSERT_EQ(map->GetBGAniCount(), 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(map->GetBGAni(i).x, 40 + 100 * (i - 1));
        EXPECT_EQ(map->GetBGAni(i).y, 40 + 10 * i);
    }
    EXPECT_EQ(map->GetTopAniCount(), 1);

    // Place 4's flag is 0: hidden, no square, its line not drawn.
    EXPECT_EQ(map->GetPoint(4).nShown, 0);
    EXPECT_EQ(map->GetPoint(1).nShown, 1);
    const RECT hot1 = map->GetHotRect(1);
    EXPECT_EQ(hot1.left, 78);
    EXPECT_EQ(hot1.top, 78);
    EXPECT_EQ(hot1.right, 122);
    EXPECT_EQ(hot1.bottom, 122);
    const RECT hot4 = map->GetHotRect(4);
    EXPECT_TRUE(hot4.right <= hot4.left);
    EXPECT_TRUE(map->IsLineDrawn(1));
    EXPECT_TRUE(map->IsLineDrawn(2));
    EXPECT_FALSE(map->IsLineDrawn(3));
    // Neighbours in line order, hidden ones too.
    EXPECT_EQ(map->GetNeighbours(2)[0], 1);
    EXPECT_EQ(map->GetNeighbours(2)[1], 3);
    EXPECT_EQ(map->GetNeighbours(2)[2], 0);
    EXPECT_EQ(map->GetNeighbours(3)[1], 4);
    // The cursor and the figure start on the party's place.
    EXPECT_EQ(map->GetCursor().x, 100);
    EXPECT_EQ(map->GetCursor().y, 100);
    EXPECT_EQ(map->GetRolePos().x, 100);
    EXPECT_EQ(map->GetNameDialog().GetID(), 9876);

    // Drawn: the background, the lines of shown places in 0xFF0000, none toward place 4.
    DD_EraseBackScreen(0, nullptr);
    map->Draw();
    EXPECT_EQ(BackPixel(630, 470), To565(wmtest::kGround));
    const WORD line = To565({0, 0, 255});
    EXPECT_EQ(BackPixel(200, 115), line) << "on line 1-2";
    EXPECT_EQ(BackPixel(200, 116), line) << "3 pixels wide";
    EXPECT_EQ(BackPixel(275, 215), line) << "on line 2-3";
    EXPECT_EQ(BackPixel(375, 300), To565(wmtest::kGround)) << "line 3-4 leads to a hidden place";
    // Background animation 2 (12 x 12, hot spot at its bottom centre) at (140, 60).
    EXPECT_EQ(BackPixel(140, 55), To565({0, 0, 200}));
}

// Every file Load refuses: a MapError line naming the file, section and key, and no map.
TEST_F(WorldMapTest, DamagedFilesAreRefusedWithTheirPlaceNamed) {
    struct Case {
        const char* what;
        std::function<void(kt::WorldMapDesc&)> desc;          // a description the writer refuses too
        std::function<void(kt::IniDoc&)> raw;                  // or a text edit of a good file
        int hot;
        const char* said;
    };
    auto setKey = [](kt::IniDoc& doc, const std::string& key, const std::string& value) {
        for (auto& s : doc.sections)
            for (auto& kv : s.keys)
                if (kv.first == key) kv.second = value;
    };
    auto manyPoints = [](kt::WorldMapDesc& w, int n) {
        w.points.clear();
        for (int i = 0; i < n; ++i) w.points.push_back({"p", 10 + 20 * i % 600, 10 + i, 1, "", "", 0, 0});
        w.lines.clear();
    };
    const std::vector<Case> cases = {
        {"30 places", [&](auto& w) { manyPoints(w, 30); }, nullptr, 1, "[ReachablePoint] Pos30"},
        {"10 background animations", [](auto& w) { w.bgAnis.assign(10, {"Cloud", 1, 1}); }, nullptr, 1, "[BackGround] BGAni10"},
        {"5 top animations", [](auto& w) { w.topAnis.assign(5, {"Cloud", 1, 1}); }, nullptr, 1, "[BackGround] TopAni5"},
        {"30 lines",
         [&](auto& w) {
             manyPoints(w, 10);
             for (int k = 1; k <= 3; ++k)
                 for (int i = 0; i < 10; ++i) w.lines.push_back({i + 1, (i + k) % 10 + 1});
         },
         nullptr, 1, "[Lines] Line30"},
        {"a line to a place not read", [](auto& w) { w.lines[1] = {2, 7}; }, nullptr, 1, "[Lines] Line2"},
        {"a line from a place to itself", [](auto& w) { w.lines[1] = {2, 2}; }, nullptr, 1, "[Lines] Line2"},
        {"10 lines at one place",
         [&](auto& w) {
             manyPoints(w, 11);
             for (int i = 2; i <= 11; ++i) w.lines.push_back({1, i});
         },
         nullptr, 1, "[Lines] Line10"},
        {"a place left of the screen", [](auto& w) { w.points[2].x = -1; }, nullptr, 1, "[ReachablePoint] Pos3"},
        {"a place below the screen", [](auto& w) { w.points[2].y = 481; }, nullptr, 1, "[ReachablePoint] Pos3"},
        {"an enterable place without a map", [](auto& w) { w.points[2].connectedMap.clear(); }, nullptr, 1,
         "[ReachablePoint] ConnectedMap3"},
        {"an entry past 19", [](auto& w) { w.points[2].sceneEntry = 20; }, nullptr, 1, "[ReachablePoint] ToSceneEntry3"},
        {"a negative entry", [](auto& w) { w.points[2].sceneEntry = -1; }, nullptr, 1, "[ReachablePoint] ToSceneEntry3"},
        {"a world map's entry 0",
         [](auto& w) {
             w.points[2].connectedMap = "Map\\WorldMap2.ini";
             w.points[2].sceneEntry = 0;
         },
         nullptr, 1, "[ReachablePoint] ToSceneEntry3"},
        {"a world map's entry 30",
         [](auto& w) {
             w.points[2].connectedMap = "Map\\WorldMap2.ini";
             w.points[2].sceneEntry = 30;
         },
         nullptr, 1, "[ReachablePoint] ToSceneEntry3"},
        {"one number for a place", nullptr, [&](auto& d) { setKey(d, "Pos2", "300"); }, 1, "[ReachablePoint] Pos2"},
        {"three numbers for a place", nullptr, [&](auto& d) { setKey(d, "Pos2", "300,130,5"); }, 1, "[ReachablePoint] Pos2"},
        {"words for a place", nullptr, [&](auto& d) { setKey(d, "Pos2", "east,north"); }, 1, "[ReachablePoint] Pos2"},
        {"a number too long", nullptr, [&](auto& d) { setKey(d, "Pos2", "000000300,130"); }, 1, "[ReachablePoint] Pos2"},
        {"a line of words", nullptr, [&](auto& d) { setKey(d, "Line1", "1,b"); }, 1, "[Lines] Line1"},
        {"an animation at words",
         [](auto& w) { w.bgAnis = {{"Cloud", 1, 1}}; },
         [&](auto& d) { setKey(d, "BGAniPos1", "a,b"); }, 1, "[BackGround] BGAniPos1"},
        {"the party on place 5 of 4", nullptr, [](auto&) {}, 5, "[ReachablePoint] Pos"},
        {"the party on place 0", nullptr, [](auto&) {}, 0, "[ReachablePoint] Pos"},
        {"no Lines section", nullptr, [](auto& d) { d.sections.pop_back(); }, 1, "[Lines]"},
        {"no background picture", [](auto& w) { w.background = "Missing"; }, nullptr, 1,
         "open background BMP pack path or BMP file name error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kt::WorldMapDesc w = wmtest::BaseDesc();
        kt::IniDoc doc;
        if (c.desc) {
            c.desc(w);
            // The builder refuses what the game refuses (a missing picture it cannot know).
            if (std::strstr(c.said, "BMP") == nullptr && !c.raw) {
                EXPECT_ANY_THROW(kt::CheckWorldMap(w));
            }
        }
        doc = kt::WorldMapIniDoc(w);
        if (c.raw) c.raw(doc);
        ASSERT_TRUE(kt::WriteIni("Map/World.ini", doc));
        plat::FlushPathCache();
        hl::ClearDebugOutput();
        hl::ClearMessageBoxes();
        CWorldMap m;
        EXPECT_EQ(m.Load(flags, 1, c.hot, "Map\\World.ini"), 0);
        const std::string said = hl::DebugOutput();
        EXPECT_NE(said.find(">>>>>MapError>>>>>"), std::string::npos) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (std::strstr(c.said, "BMP") == nullptr) {
            EXPECT_NE(said.find("Map\\World.ini"), std::string::npos) << said;
        }
        EXPECT_FALSE(m.IsReady());
        EXPECT_EQ(m.GetMusic(), nullptr);
    }
    hl::ClearDebugOutput();
    CWorldMap missing;
    EXPECT_EQ(missing.Load(flags, 1, 1, "Map\\Nowhere.ini"), 0);
    EXPECT_NE(hl::DebugOutput().find(">>>>>MapError>>>>>Open world map error!>>>>>"), std::string::npos);

    // No animation pack: the map comes without its animations, with no assertion.
    kt::WorldMapDesc bare = wmtest::BaseDesc();
    bare.aniPak.clear();
    hl::ClearDebugOutput();
    ASSERT_TRUE(Load(bare));
    EXPECT_NE(hl::DebugOutput().find("no UseAniPak"), std::string::npos);

    // At the limits every table holds: 29 places, 9 and 4 animations, 29 lines, 9 at a place.
    kt::WorldMapDesc full = wmtest::BaseDesc();
    full.points.clear();
    full.lines.clear();
    for (int i = 0; i < 29; ++i) full.points.push_back({"p", 20 + 20 * i, 10 + 15 * i, 1, "", "Map\\WorldMap2.ini", 29, 1});
    for (int i = 2; i <= 10; ++i) full.lines.push_back({1, i});
    for (int i = 11; i <= 27; ++i) full.lines.push_back({i, i + 1});
    full.lines.resize(29, {28, 29});
    full.lines[27] = {27, 29};
    full.lines[28] = {28, 29};
    full.bgAnis.assign(9, {"Cloud", 1, 1});
    full.topAnis.assign(4, {"Cloud", 1, 1});
    EXPECT_NO_THROW(kt::CheckWorldMap(full));
    for (int i = 1; i <= 29; ++i) flags[i] = 1;
    ASSERT_TRUE(Load(full, 29));
    EXPECT_EQ(map->GetPointCount(), 29);
    EXPECT_EQ(map->GetLineCount(), 29);
    EXPECT_EQ(map->GetNeighbours(1)[8], 10);
}

// ---------------------------------------------------------------- keys and cursor

TEST_F(WorldMapTest, ArrowRepeatsSpeedUpAndDiagonalsGoByTheLiveKeys) {
    ASSERT_TRUE(Load(wmtest::BaseDesc()));
    map->SetCursor(0, 240);
    std::vector<int> deltas;
    for (int i = 0; i < 100; ++i) {
        const int before = map->GetCursor().x;
        Key(VK_RIGHT);
        deltas.push_back(map->GetCursor().x - before);
    }
    // The first move takes the step set at construction; repeat n then moves by the speed
    // of count n: 4 below 20, 7 to 29, 9 to 59, 19 to 89, 29 beyond.
    EXPECT_EQ(deltas[0], 5);
    for (int n = 1; n < 100; ++n) {
        const int want = n < 20 ? 4 : n < 30 ? 7 : n < 60 ? 9 : n < 90 ? 19 : 29;
        EXPECT_EQ(deltas[n], want) << "repeat " << n;
    }
    // Releasing the key starts the count again.
    Key(VK_RIGHT, WM_KEYUP);
    EXPECT_EQ(map->GetStepCount(), 1);
    Key(VK_RIGHT);
    EXPECT_EQ(map->GetStep(), 4);

    // Left and Up held: the cursor goes up-left whatever key the message names.
    hl::InjectKeyDown(VK_LEFT);
    hl::InjectKeyDown(VK_UP);
    wmtest::WorldMapTest::m_window->Drain();
    map->SetCursor(400, 400);
    Key(VK_DOWN);
    const POINT c = map->GetCursor();
    EXPECT_EQ(c.x, 400 - map->GetStep());
    EXPECT_EQ(c.y, 400 - map->GetStep());
    Key(VK_SPACE);
    EXPECT_EQ(map->GetCursor().x, c.x - map->GetStep());
    hl::InjectKeyUp(VK_LEFT);
    hl::InjectKeyUp(VK_UP);
    wmtest::WorldMapTest::m_window->Drain();
    const POINT before = map->GetCursor();
    const int step = map->GetStep();
    Key(VK_DOWN);
    EXPECT_EQ(map->GetCursor().x, before.x);
    EXPECT_EQ(map->GetCursor().y, before.y + step);
}

TEST_F(WorldMapTest, TheCursorSnapsOntoAPlaceItMovesTowardAndNotOneItLeaves) {
    ASSERT_TRUE(Load(wmtest::BaseDesc()));
    map->Update();
    EXPECT_EQ(map->GetSelected(), 1);
    // Away from place 1 inside its square: no pull back.
    Key(VK_RIGHT);
    map->Update();
    EXPECT_EQ(map->GetCursor().x, 107);
    EXPECT_EQ(map->GetCursor().y, 100);
    EXPECT_EQ(map->GetSelected(), 1);
    // Out of the square, then toward place 2 (300,130): the first position inside its
    // square is nearer than the last one inside place 1's, so the cursor jumps onto it.
    map->SetCursor(276, 130);
    map->Update();
    EXPECT_EQ(map->GetSelected(), 1) << "no square holds it: the party's place";
    EXPECT_FALSE(map->IsNameShown());
    Key(VK_RIGHT);
    map->Update();
    EXPECT_EQ(map->GetCursor().x, 300);
    EXPECT_EQ(map->GetCursor().y, 130);
    EXPECT_EQ(map->GetSnap().x, 300);
    EXPECT_EQ(map->GetSelected(), 2);
    EXPECT_TRUE(map->IsNameShown());
    EXPECT_EQ(map->GetStep(), 7);
}

// The cursor rests on a place as it enters the place's square from any side, also back
// into the square it has just left on the side it left it.
TEST_F(WorldMapTest, TheCursorRestsOnAPlaceAsItEntersItsSquareFromAnySide) {
    ASSERT_TRUE(Load(wmtest::BaseDesc()));
    map->Update();
    // Place 2 at (300,130), its square 22 pixels round it.
    const POINT place{300, 130};
    const POINT sides[] = {{21, 0}, {-21, 0}, {0, 21}, {0, -21}, {15, 15}};
    for (const POINT& d : sides) {
        SCOPED_TRACE(std::to_string(d.x) + "," + std::to_string(d.y));
        // Out through the side, then in again where it went out.
        map->SetCursor(place.x + d.x, place.y + d.y);
        map->Update();
        map->SetCursor(place.x + d.x * 2, place.y + d.y * 2);
        map->Update();
        ASSERT_FALSE(map->IsNameShown());
        map->SetCursor(place.x + d.x, place.y + d.y);
        map->Update();
        EXPECT_EQ(map->GetCursor().x, place.x);
        EXPECT_EQ(map->GetCursor().y, place.y);
        EXPECT_EQ(map->GetSnap().x, place.x);
        EXPECT_EQ(map->GetSelected(), 2);
    }
}

// Space travels whenever the place's name and route show, wherever in its square the cursor
// rests; on the party's own place it enters at once.
TEST_F(WorldMapTest, SpaceTravelsWheneverTheNameShows) {
    for (int hot : {1, 3}) {
        SCOPED_TRACE(hot);
        wmtest::g_enterCount = 0;
        ASSERT_TRUE(Load(wmtest::BaseDesc(), hot));
        map->SetCursor(250, 300);  // place 3
        map->Update();
        map->SetCursor(257, 293);
        map->Update();
        ASSERT_EQ(map->GetSelected(), 3);
        ASSERT_TRUE(map->IsNameShown());
        ASSERT_EQ(map->GetCursor().x, 257);
        Key(VK_SPACE);
        Key(VK_SPACE, WM_KEYUP);
        for (int i = 0; i < 100 && wmtest::g_enterCount == 0; ++i) map->Update();
        EXPECT_EQ(wmtest::g_enterCount, 1);
        EXPECT_EQ(map->GetRolePos().x, 250);
        EXPECT_EQ(map->GetRolePos().y, 300);
    }
}

// The cursor's picture stays whole on the screen, however long an arrow (held since the
// map before) pushes it against an edge. The fixture's ring is 8 x 8 with its hot spot at
// (4, 7): it reaches 4 left, 7 up, 4 right and 1 down of the cursor's point.
TEST_F(WorldMapTest, TheCursorKeepsItsPictureWholeOnTheScreen) {
    ASSERT_TRUE(Load(wmtest::BaseDesc()));
    struct Case {
        POINT pushed, kept;
    };
    for (const Case& c : {Case{{120, 600}, {120, 479}}, Case{{700, -10}, {636, 7}}, Case{{-5, 240}, {4, 240}}}) {
        map->SetCursor(c.pushed.x, c.pushed.y);
        map->Update();
        EXPECT_EQ(map->GetCursor().x, c.kept.x);
        EXPECT_EQ(map->GetCursor().y, c.kept.y);
        EXPECT_EQ(map->GetSnap().y, c.kept.y);
    }
}

TEST_F(WorldMapTest, TheNameDialogStaysOnTheScreenNearEachCorner) {
    kt::WorldMapDesc w = wmtest::BaseDesc();
    w.points = {{"a", 5, 5, 1, "", "", 0, 0}, {"b", 635, 5, 1, "", "", 0, 0}, {"c", 5, 475, 1, "", "", 0, 0},
                {"d", 635, 475, 1, "", "", 0, 0}, {"e", 320, 240, 1, "", "", 0, 0}};
    w.lines.clear();
    for (int i = 1; i <= 5; ++i) flags[i] = 1;
    ASSERT_TRUE(Load(w, 5));
    const POINT want[] = {{45, 45}, {440, 45}, {45, 430}, {440, 430}, {360, 280}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        map->SetCursor(map->GetPoint(i + 1).x, map->GetPoint(i + 1).y);
        map->Update();
        ASSERT_EQ(map->GetSelected(), i + 1);
        const POINT at = map->GetNameDialog().GetPosition();
        EXPECT_EQ(at.x, want[i].x);
        EXPECT_EQ(at.y, want[i].y);
        map->Draw();
    }
}

// ---------------------------------------------------------------- routes

TEST_F(WorldMapTest, FindWayTakesTheFewestPointsThenLineOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> lines;
        int dest;
        std::vector<int> way;  // empty: no route
    };
    const std::vector<Case> cases = {
        {"1-2-3 with 1-3", {{1, 2}, {2, 3}, {1, 3}}, 3, {1, 3}},
        {"two of equal length: the first line's", {{1, 2}, {2, 4}, {1, 3}, {3, 4}}, 4, {1, 2, 4}},
        {"the same, lines the other way", {{1, 3}, {3, 4}, {1, 2}, {2, 4}}, 4, {1, 3, 4}},
        {"the long way round", {{1, 2}, {2, 3}, {3, 4}}, 4, {1, 2, 3, 4}},
        {"the party's own place", {{1, 2}}, 1, {1}},
        {"a place no line reaches", {{1, 2}, {2, 3}}, 4, {}},
    };
    flags[4] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kt::WorldMapDesc w = wmtest::BaseDesc();
        w.lines = c.lines;
        ASSERT_TRUE(Load(w));
        map->FindWay(1, c.dest);
        EXPECT_TRUE(map->IsWayFound());
        const int32_t* way = map->GetWay();
        if (c.way.empty()) {
            EXPECT_EQ(way, nullptr);
            continue;
        }
        ASSERT_NE(way, nullptr);
        std::vector<int> got;
        for (int i = 0; i < 21 && way[i] != 0; ++i) got.push_back(way[i]);
        EXPECT_EQ(got, c.way);
    }
    // A hidden destination changes nothing.
    flags[4] = 0;
    ASSERT_TRUE(Load(wmtest::BaseDesc()));
    map->FindWay(1, 3);
    const int32_t* before = map->GetWay();
    ASSERT_NE(before, nullptr);
    const std::vector<int32_t> copy(before, before + 21);
    map->FindWay(1, 4);
    ASSERT_EQ(map->GetWay(), before);
    EXPECT_EQ(std::vector<int32_t>(before, before + 21), copy);
}

// A route through every place keeps its closing 0.
TEST_F(WorldMapTest, ARouteThroughEveryPlaceKeepsItsEnd) {
    kt::WorldMapDesc w = wmtest::BaseDesc();
    w.points.clear();
    w.lines.clear();
    for (int i = 1; i <= 29; ++i) {
        w.points.push_back({"p", 20 + 20 * (i - 1), 100 + 10 * (i % 2), 1, "", "Map\\A.map", 0, 1});
        if (i > 1) w.lines.push_back({i - 1, i});
        flags[i] = 1;
    }
    ASSERT_TRUE(Load(w));
    map->FindWay(1, 29);
    const int32_t* way = map->GetWay();
    ASSERT_NE(way, nullptr);
    for (int i = 0; i < 29; ++i) EXPECT_EQ(way[i], i + 1);
    EXPECT_EQ(way[29], 0);
}

// 15 places and 29 lines: the levels of paths from place 1 soon hold more than 100 each,
// and the shortest route to place 13 (4 lines) still comes out, not a longer one.
TEST_F(WorldMapTest, ADenseMapFindsItsShortestRoute) {
    kt::WorldMapDesc w = wmtest::BaseDesc();
    w.points.clear();
    for (int i = 0; i < 15; ++i) {
        w.points.push_back({"p", 60 + 100 * (i % 5), 80 + 120 * (i / 5), 1, "", "Map\\A.map", 0, 1});
        flags[i + 1] = 1;
    }
    w.lines = {{14, 15}, {9, 15}, {4, 6},  {10, 12}, {7, 10}, {7, 11}, {3, 12}, {1, 6},  {6, 7},  {5, 9},
               {12, 14}, {7, 14}, {5, 14}, {3, 14},  {1, 15}, {2, 11}, {11, 14}, {5, 8}, {2, 9},  {7, 15},
               {6, 9},   {8, 13}, {5, 7},  {12, 15}, {2, 4},  {3, 5},  {8, 12}, {6, 15}, {3, 6}};
    ASSERT_TRUE(Load(w));
    hl::ClearDebugOutput();
    map->FindWay(1, 13);
    const int32_t* way = map->GetWay();
    ASSERT_NE(way, nullptr);
    std::vector<int> got;
    for (int i = 0; i < 30 && way[i] != 0; ++i) got.push_back(way[i]);
    EXPECT_EQ(got, (std::vector<int>{1, 15, 12, 8, 13}));
    EXPECT_EQ(hl::DebugOutput().find(">>>>>MapError>>>>>"), std::string::npos);
}

// ---------------------------------------------------------------- travel

TEST_F(WorldMapTest, SpaceWalksTheFigureAlongTheRouteAndEntersOnArrival) {
    ASSERT_TRUE(Load(wmtest::BaseDesc()));
    map->SetCursor(250, 300);
    map->Update();
    ASSERT_EQ(map->GetSelected(), 3);
    Key(VK_SPACE);
    ASSERT_TRUE(map->IsTravelling());
    const POINT p1{100, 100}, p2{300, 130}, p3{250, 300};
    for (int seg = 0; seg < 2; ++seg) {
        const POINT a = seg == 0 ? p1 : p2, b = seg == 0 ? p2 : p3;
        for (int k = 1; k <= 40; ++k) {
            map->Update();
            const POINT want = Expected(a, b, k);
            ASSERT_EQ(map->GetRolePos().x, want.x) << "segment " << seg << " frame " << k;
            ASSERT_EQ(map->GetRolePos().y, want.y) << "segment " << seg << " frame " << k;
            ASSERT_TRUE(map->IsBusy());
            // Keys are ignored on the way.
            Key(VK_LEFT);
            Key(VK_LEFT, WM_KEYUP);
            ASSERT_EQ(map->GetCursor().x, 250);
            // The place is entered the frame the figure stands on it.
            ASSERT_EQ(wmtest::g_enterCount, seg == 1 && k == 40 ? 1 : 0) << "segment " << seg << " frame " << k;
        }
    }
    EXPECT_EQ(map->GetMusic(), nullptr);
    // Left alive (the scene would have deleted it), the map ends the walk on its next frame.
    map->Update();
    EXPECT_EQ(map->GetHotScene(), 3);
    EXPECT_FALSE(map->IsBusy());
    char name[64];
    int entry = -1;
    EXPECT_EQ(map->GetDestination(name, &entry), 1);
    EXPECT_STREQ(name, "Map\\B.map");
    EXPECT_EQ(entry, 0);
    map->Update();
    EXPECT_EQ(wmtest::g_enterCount, 1) << "once";
}

TEST_F(WorldMapTest, SpaceOnThePartysOwnPlaceEntersAtOnce) {
    ASSERT_TRUE(Load(wmtest::BaseDesc()));
    map->Update();
    Key(VK_SPACE);
    Key(VK_SPACE, WM_KEYUP);
    map->Update();
    EXPECT_EQ(wmtest::g_enterCount, 1);
    EXPECT_FALSE(map->IsBusy());
    char name[64];
    int entry = -1;
    map->GetDestination(name, &entry);
    EXPECT_STREQ(name, "Map\\A.map");
    EXPECT_EQ(entry, 2);
}

TEST_F(WorldMapTest, SpaceDoesNothingWhereThePartyCannotGo) {
    // Place 2 cannot be entered: its dialog says so, and Space (down or up) does nothing,
    // on the party's own place as on another.
    for (int hot : {1, 2}) {
        SCOPED_TRACE(hot);
        ASSERT_TRUE(Load(wmtest::BaseDesc(), hot));
        map->SetCursor(300, 130);
        map->Update();
        ASSERT_EQ(map->GetSelected(), 2);
        Key(VK_SPACE);
        Key(VK_SPACE, WM_KEYUP);
        EXPECT_EQ(map->GetEnterFlag(), 0);
        for (int i = 0; i < 5; ++i) map->Update();
        EXPECT_FALSE(map->IsTravelling());
        EXPECT_EQ(wmtest::g_enterCount, 0);
    }
    // A shown place that no route reaches starts nothing.
    kt::WorldMapDesc w = wmtest::BaseDesc();
    w.lines = {{1, 2}};
    ASSERT_TRUE(Load(w));
    map->SetCursor(250, 300);
    map->Update();
    ASSERT_EQ(map->GetSelected(), 3);
    Key(VK_SPACE);
    Key(VK_SPACE, WM_KEYUP);
    for (int i = 0; i < 5; ++i) map->Update();
    EXPECT_FALSE(map->IsBusy());
    EXPECT_EQ(wmtest::g_enterCount, 0);
    Key(VK_LEFT);
    EXPECT_EQ(map->GetCursor().x, 243) << "keys still work";
}

// The name dialog of a place that cannot be entered reads "无法进入" in the font's own
// encoding.
TEST_F(WorldMapTest, TheDialogOfAClosedPlaceSaysSoReadably) {
    ASSERT_TRUE(Load(wmtest::BaseDesc()));
    map->SetCursor(300, 130);
    map->Update();
    map->Draw();
    EXPECT_STREQ(map->GetNameText(), "\xCE\xDE\xB7\xA8\xBD\xF8\xC8\xEB");
    // Text was drawn inside the dialog at (340, 170), 200 x 50.
    int lit = 0;
    for (int y = 181; y < 210; ++y)
        for (int x = 355; x < 530; ++x) lit += BackPixel(x, y) != To565({40, 40, 40});
    EXPECT_GT(lit, 20);
    map->SetCursor(250, 300);
    map->Update();
    map->Draw();
    EXPECT_STREQ(map->GetNameText(), "田野");
}

TEST_F(WorldMapTest, AStepIntoANeighboursSquareFindsTheNewRoute) {
    kt::WorldMapDesc w = wmtest::BaseDesc();
    w.points.push_back({"east", 344, 130, 1, "", "Map\\E.map", 0, 1});  // its square touches place 2's
    w.lines.push_back({2, 5});
    flags[5] = 1;
    ASSERT_TRUE(Load(w));
    map->SetCursor(300, 130);
    map->Update();
    ASSERT_EQ(map->GetSelected(), 2);
    Steer(VK_RIGHT, 344, 130);
    ASSERT_EQ(map->GetSelected(), 5);
    const int32_t* way = map->GetWay();
    ASSERT_NE(way, nullptr);
    EXPECT_EQ(way[0], 1);
    EXPECT_EQ(way[1], 2);
    EXPECT_EQ(way[2], 5);
    Key(VK_SPACE);
    for (int i = 0; i < 100 && wmtest::g_enterCount == 0; ++i) map->Update();
    EXPECT_EQ(wmtest::g_enterCount, 1);
    EXPECT_EQ(map->GetRolePos().x, 344);
    char name[64];
    int entry = -1;
    map->GetDestination(name, &entry);
    EXPECT_STREQ(name, "Map\\E.map");
}

TEST_F(WorldMapTest, TheMusicStartsOverAtItsEnd) {
    testsupport::MediaSpec clip;
    clip.toneMs = 500;
    ASSERT_TRUE(testsupport::WriteMp3("Music/WorldMap.mp3", clip));
    kt::WorldMapDesc w = wmtest::BaseDesc();
    w.music = "Music\\WorldMap.mp3";
    ASSERT_TRUE(Load(w));
    ASSERT_NE(map->GetMusic(), nullptr);
    auto state = [&] {
        OAFilterState s = -1;
        map->GetMusic()->GetControl()->GetState(0, &s);
        return s;
    };
    EXPECT_EQ(state(), State_Running);
    auto deliver = [&] {
        MSG m;
        int n = 0;
        while (PeekMessage(&m, nullptr, 2341, 2341, PM_REMOVE)) {
            map->OnMessage(m.hwnd, m.message, m.wParam, m.lParam);
            ++n;
        }
        return n;
    };
    deliver();
    for (int round = 0; round < 2; ++round) {
        hl::AdvanceTime(800);
        EXPECT_EQ(deliver(), 1);
        EXPECT_EQ(state(), State_Running) << "round " << round;
    }
}

}  // namespace

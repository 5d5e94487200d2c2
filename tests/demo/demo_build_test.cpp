// The demo data set, built into a temporary directory the way scripts/run.sh builds it,
// then opened with the game's own readers: every file the game reads up to its start menu
// must be there under the name the game asks for, and every reader must take it.
#include <gtest/gtest.h>


#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "demo/demo_fixture.h"
#include "event/element.h"
#include "world/foodtable.h"
#include "world/gamemission.h"
#include "world/itemlist.h"
#include "gen/build.h"
#include "media/wapfile.h"
#include "menukit/menuini.h"
#include "menu/salestock.h"
#include "pak/bmptrue.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/headless.h"
#include "core/stringsheet.h"
#include "support/scratch_dir.h"
#include "tools/zeinifile.h"

namespace fs = std::filesystem;

namespace {

using DemoData = demotest::DemoSetTest;

// Asks for the same key up to `count` times, relying on each ReadLine to move on to the section's
// next line with that key. A section that isn't found gives an empty list, and a failed read ends
// it early, so callers compare the size with what they asked for. The section name must fit the
// 256-byte buffer with its terminating zero.
std::vector<std::string> IniValues(CIniFile& ini, const char* section, const char* key, int count) {
    std::vector<std::string> out;
    char name[256] = {};
    std::strcpy(name, section);
    if (!ini.ReadSection(name)) return out;
    for (int i = 0; i < count; ++i) {
        char value[256] = {};
        if (!ini.ReadLine(key, value, sizeof value)) break;
        out.push_back(value);
    }
    return out;
}

// Names of the menu pictures as the menus read them from the menu INI.
std::vector<std::string> MenuPictureNames() {
    // The result is positional: places 0 to 2 come from START_BMP, 3 and 4 from SAVE_BMP. A
    // missing value would shift the later ones, so the caller must check for five names before it
    // indexes. The file is opened anew for the second section, so that read doesn't depend on
    // where the first one stopped.
    CIniFile ini;
    EXPECT_TRUE(ini.OpenFileRead("Pictures\\QEL_Menu.INI"));
    std::vector<std::string> names = IniValues(ini, "START_BMP", "NAME", 3);
    ini.CloseFile();
    EXPECT_TRUE(ini.OpenFileRead("Pictures\\QEL_Menu.INI"));
    for (const std::string& n : IniValues(ini, "SAVE_BMP", "NAME", 2)) names.push_back(n);
    ini.CloseFile();
    return names;
}

}  // namespace

// The names are relative and written with backslashes, as the game writes them, so the test
// depends on the fixture having made the built data set the current directory.
TEST_F(DemoData, EveryFileTheGameOpensIsThereAndASecondBuildDoesNothing) {
    for (const char* name : {"Script\\Title.scr", "Programm.GD", "ProgrammAni.GD", "Roleani.GD", "RoleSpeani.GD",
                             "SoundEffect\\QEL.GD", "Pictures\\bitmap.gd", "Pictures\\QEL_Menu.INI",
                             "Pictures\\StringSheet.ini", "Misc\\font2.TTF", "Misc\\FZCQJW.TTF", "Misc\\FZZQJW.TTF",
                             "Misc\\GGTR00U.TTF", "Misc\\GPSK00B.TTF", "Music\\Title.mp3", "KeyConfig.cfg",
                             "Misc\\QEL.EVE", "Object.QEL", "Food.fod", "Pictures\\GameMission.ini",
                             "SoundEffect\\Ambient.GD", "Music\\Village.mp3", "Music\\Field.mp3", "QEL.hmn", "HumanAni.GD",
                             "HumanPic.GD", "Map\\Village.map", "Map\\Field.map", "Map\\MapPic.GD", "MapObjAni.GD",
                             "Script\\Elder.scr", "Script\\Board.scr", "Script\\Well.scr"}) {
        FILE* f = plat::OpenFile(name, "rb");
        EXPECT_NE(f, nullptr) << name;
        if (f) std::fclose(f);
    }
    EXPECT_TRUE(fs::is_directory(s_dir / "Save"));

    // Same options and same output directory as the shared build, with nothing touched in between:
    // each job must be reported as skipped, in the order JobNames gives.
    const demo::BuildReport again = demo::BuildDemo(demotest::SharedBuild(s_dir));
    EXPECT_TRUE(again.built.empty());
    EXPECT_EQ(again.skipped, demo::JobNames());
}

// Works on a private copy of the sources and a private output directory, because the build in
// s_dir is shared with the other tests. The steps depend on their order: each BuildDemo call
// leaves the outputs up to date, so the next call reports only what the change just before it
// caused.
TEST_F(DemoData, AChangedSourceOrAMissingOutputRebuildsOnlyItsJobs) {
    const testsupport::ScratchDir scratch;
    const fs::path src = scratch.Path() / "src", out = scratch.Path() / "copy";
    fs::create_directories(src);
    // The copy is flat: copy_file accepts regular files only, so a subdirectory among the demo
    // texts would make this line throw.
    for (const auto& e : fs::directory_iterator(KEL_DEMO_TEXT_DIR)) fs::copy_file(e.path(), src / e.path().filename());
    demo::BuildOptions opt;
    opt.sourceDir = src.string();
    opt.dataDir = out.string();
    opt.identity = "test";
    opt.only = {"texts", "menus", "sounds"};
    // Nothing has been built into the empty directory yet, so all three jobs run. The comparison
    // covers the order of the jobs too.
    EXPECT_EQ(demo::BuildDemo(opt).built, opt.only);

    // The temporary stream is closed at the end of this statement, so the added line is on disk
    // before the build looks at the file. Two jobs depend on this source; "sounds" must stay
    // untouched.
    std::ofstream(src / "QEL_Menu.ini", std::ios::app) << "TEXT=extra\n";
    EXPECT_EQ(demo::BuildDemo(opt).built, (std::vector<std::string>{"texts", "menus"}));

    // Here the sources stay as they are and only an output disappears, which must be enough to run
    // its job again.
    fs::remove(out / "SoundEffect" / "QEL.GD");
    EXPECT_EQ(demo::BuildDemo(opt).built, std::vector<std::string>{"sounds"});

    // The identity stands for the builder itself: changing it alone makes all the selected outputs
    // out of date.
    opt.identity = "rebuilt builder";
    EXPECT_EQ(demo::BuildDemo(opt).built, opt.only);

    // The bad line stays in the copied food.desc, so a step that needs "texts" to build has to
    // come before this one.
    std::ofstream(src / "food.desc", std::ios::app) << "pair=80101 10001 0 80103\n";
    opt.only = {"texts"};
    EXPECT_THROW(demo::BuildDemo(opt), std::invalid_argument);  // 10001 is no ingredient
    opt.only = {"nonsense"};
    EXPECT_THROW(demo::BuildDemo(opt), std::invalid_argument);
}

// Takes the picture names from the menu INI and looks them up in the picture bag, so a name
// changed on one side only is caught here.
TEST_F(DemoData, MenuIniNamesPicturesOfTheBagAndHoldsTheCredits) {
    const std::vector<std::string> names = MenuPictureNames();
    ASSERT_EQ(names.size(), 5u);

    CBmpBag bag;
    ASSERT_GT(bag.Open("Pictures\\bitmap.gd"), 0);
    struct Want {
        std::string name;
        int width, height;  // 0: any
    };
    // Heights written as a product are strips of equal frames: 3 * 34 is 102 pixels for the list
    // rows, 2 * 116 is 232. Indexing `names` relies on the size check above.
    const std::vector<Want> wants = {
        {"menu\\bk.bmp", 640, 480},   {"menu\\workgroup.bmp", 640, 480}, {names[0], 640, 480}, {names[1], 0, 0},
        {names[2], 260, 3 * 34},      {names[3], 640, 480},              {names[4], 630, 2 * 116},
    };
    for (const Want& w : wants) {
        Compress_Info_Data info{};
        ASSERT_TRUE(bag.GetInfoByName(&info, w.name.c_str())) << w.name;
        EXPECT_EQ(info.nBits, 16) << w.name;
        if (w.width) {
            EXPECT_EQ(info.nWidth, w.width) << w.name;
            EXPECT_EQ(info.nHeight, w.height) << w.name;
        }
    }
    // The list rows are keyed green: their rounded corners must be the key in both layouts,
    // and the row's middle must not be.
    Compress_Info_Data rows{};
    ASSERT_TRUE(bag.GetInfoByName(&rows, names[2].c_str()));
    for (int is555 : {0, 1}) {
        // One WORD per pixel, while the pitch passed below is in bytes: a width of 260 gives a
        // pitch of 520.
        std::vector<WORD> px(static_cast<std::size_t>(rows.nWidth) * rows.nHeight);
        ASSERT_TRUE(bag.LoadToBufferExactByName(rows.nWidth * 2, reinterpret_cast<BYTE*>(px.data()), names[2].c_str(), is555));
        // Pure green in each layout: 565 has six green bits (0x07E0), 555 has five (0x03E0).
        const WORD key = is555 ? 0x03E0 : 0x07E0;
        for (int frame = 0; frame < 3; ++frame) {
            // The top left pixel of each frame. For frame 2 that is row 68, index 68 * 260 =
            // 17680.
            EXPECT_EQ(px[static_cast<std::size_t>(frame * 34) * rows.nWidth], key) << frame;
            // Row 17 of the frame's 34 and column 130 of 260. For frame 2 that is row 85, index 85
            // * 260 + 130 = 22230.
            EXPECT_NE(px[static_cast<std::size_t>(frame * 34 + 17) * rows.nWidth + 130], key) << frame;
        }
    }
    bag.Close();

    CIniFile ini;
    ASSERT_TRUE(ini.OpenFileRead("Pictures\\QEL_Menu.INI"));
    const std::vector<std::string> credits = IniValues(ini, "WORKGROUP", "TEXT", 14);
    ini.CloseFile();
    ASSERT_EQ(credits.size(), 14u);
    for (const std::string& line : credits) EXPECT_FALSE(line.empty());
}

TEST_F(DemoData, TheInnShopsAndPanelsHaveTheirPicturesLabelsAndStock) {
    struct Section {
        const char* name;
        int count;
    };
    CBmpBag bag;
    ASSERT_GT(bag.Open("Pictures\\bitmap.gd"), 0);
    for (const Section& s : {Section{"HOTEL_BMP", 5}, Section{"SALE_BMP", 8}, Section{"SIGLE_ROLE", 13}}) {
        // Room for 14 names, one more than the largest count expected, so that a surplus entry can
        // show up in the returned count instead of being cut off.
        char names[14][128];
        EXPECT_EQ(MENU_ReadIniValues(s.name, "NAME", names[0], sizeof names[0], 14), s.count) << s.name;
        for (int i = 0; i < s.count; ++i) {
            Compress_Info_Data info{};
            EXPECT_TRUE(bag.GetInfoByName(&info, names[i])) << s.name << " " << names[i];
        }
    }
    for (const char* head : {"menu\\RolePic\\head_1.bmp", "menu\\RolePic\\head_2.bmp", "menu\\blood\\RolePointer.bmp"}) {
        Compress_Info_Data info{};
        EXPECT_TRUE(bag.GetInfoByName(&info, head)) << head;
    }
    bag.Close();

    // Each menu opens the sheet afresh and reads its keys in order.
    const std::vector<std::vector<std::pair<const char*, int>>> menus = {
        {{"SaleFucList", 3}, {"SaleLabel", 4}},
        {{"HotelFucList", 3}},
        {{"HotelPrompt1", 1}},
        {{"HotelPrompt2", 1}},
        {{"HotelPrompt3", 1}},
    };
    for (const auto& reads : menus) {
        ASSERT_TRUE(g_StringSheet.Open());
        for (const auto& [key, count] : reads)
            for (int i = 0; i < count; ++i) EXPECT_STRNE(g_StringSheet.GetString(key), "") << key << " " << i;
        g_StringSheet.Close();
    }

    // The item list is global and shared with other tests, so it is emptied before loading and
    // again at the end.
    g_ItemList.Clear();
    g_ItemList.Load("Object.QEL");
    struct Stock {
        const char* section;
        std::vector<std::pair<int, int>> pieces;
    };
    for (const Stock& s : {Stock{"VillageWeapon", {{10001, 3}, {10002, 1}}}, Stock{"VillageJade", {{50001, 2}}},
                           Stock{"VillageFood", {{80101, 10}, {80102, 5}, {80104, 5}}}}) {
        CItemList stock;
        int total = 0;
        for (auto [id, n] : s.pieces) total += n;
        // The expected result is the number of pieces, not of different items: VillageFood gives
        // 10 + 5 + 5 = 20 for three ids.
        EXPECT_EQ(SALE_ReadStock(SALE_STOCK_FILE, s.section, stock), total) << s.section;
        for (auto [id, n] : s.pieces) EXPECT_EQ(stock.CountItem(id), n) << s.section << " " << id;
    }
    g_ItemList.Clear();
}

TEST_F(DemoData, StringSheetGivesEveryLabelInTheOrderTheMenusAsk) {
    const struct {
        const char* key;
        int count;
    } reads[] = {{"StartFucList", 4}, {"StartFucListEx", 5}, {"SysFoodMakeTitle", 7}, {"SysWeaponTitle", 4},
                 {"SysStatusTitle", 6}, {"SysWeaponTitle", 4}, {"SysCheckText", 1}, {"SysFucList", 8},
                 {"SysMissionText", 2}};
    // All the keys are read from a single opening, so their order in the table matters;
    // SysWeaponTitle is asked for again after SysStatusTitle and must still have four labels to
    // give.
    ASSERT_TRUE(g_StringSheet.Open());
    for (const auto& r : reads)
        for (int i = 0; i < r.count; ++i) EXPECT_STRNE(g_StringSheet.GetString(r.key), "") << r.key << " " << i;
    g_StringSheet.Close();
    // After reopening, the first read of StartFucList must give its first label again, although
    // the earlier pass had moved beyond it.
    ASSERT_TRUE(g_StringSheet.Open());
    EXPECT_STREQ(g_StringSheet.GetString("StartFucList"), "开始新游戏");
    g_StringSheet.Close();
}

TEST_F(DemoData, SoundPackHoldsTheMenuClickAndTheEmotionSounds) {
    CWAPFile pack;
    ASSERT_TRUE(pack.Open("SoundEffect\\QEL.GD"));
    for (const char* name : {"SOUNDEFFECT\\COMBATSOUND\\SELECTED.WAV", "SoundEffect\\情节音效\\冒火.wav",
                             "SoundEffect\\情节音效\\冒问号.wav", "SoundEffect\\情节音效\\冒星星.wav",
                             "SoundEffect\\情节音效\\冒叹号.wav", "SoundEffect\\情节音效\\冒螺旋.wav"}) {
        // The lookup goes in three steps: the name gives an entry, the entry's index record gives
        // the length and a format number, and that number gives the wave format.
        const DWORD entry = pack.FindByName(name);
        ASSERT_NE(entry, static_cast<DWORD>(WAP_NOENTRY)) << name;
        WAPINDEX index{};
        ASSERT_TRUE(pack.ReadIndex(entry, &index));
        WAVEFORMATEX fmt{};
        ASSERT_TRUE(pack.ReadFormat(index.dwFormat, &fmt));
        // Format tag 1 is plain PCM, which is what allows the data to be read below as 16-bit
        // samples.
        EXPECT_EQ(fmt.wFormatTag, 1);
        EXPECT_EQ(fmt.nSamplesPerSec, 22050u);
        EXPECT_EQ(fmt.wBitsPerSample, 16);
        ASSERT_GT(index.dwLength, 2000u) << name;
        // dwLength is in bytes. Halving rounds down, so an odd length of 2001 gives 1000 samples
        // and a read of 2000 bytes, which fits the buffer.
        std::vector<std::int16_t> samples(index.dwLength / 2);
        ASSERT_TRUE(pack.ReadData(entry, 0, static_cast<DWORD>(samples.size() * 2), samples.data()));
        int loud = 0;
        // Widened to int first, because the magnitude of -32768 doesn't fit in 16 bits.
        for (std::int16_t s : samples) loud = std::max(loud, std::abs(static_cast<int>(s)));
        EXPECT_GT(loud, 8000) << name;  // audible, not silence
    }
    pack.Close();
}

TEST_F(DemoData, FontsOpenInTheTextLayerAndTheMusicIsMp3) {
    for (const char* name : {"Misc\\font2.TTF", "Misc\\FZCQJW.TTF", "Misc\\FZZQJW.TTF", "Misc\\GGTR00U.TTF", "Misc\\GPSK00B.TTF"})
        EXPECT_GT(AddFontResource(name), 0) << name;

    for (const char* tune : {"Title.mp3", "Village.mp3", "Field.mp3"}) {
        SCOPED_TRACE(tune);
        AVFormatContext* ctx = nullptr;
        // FFmpeg opens the file itself, so it gets a native path built from s_dir and not a game
        // name with backslashes.
        ASSERT_EQ(avformat_open_input(&ctx, (s_dir / "Music" / tune).c_str(), nullptr, nullptr), 0);
        ASSERT_GE(avformat_find_stream_info(ctx, nullptr), 0);
        // Exactly one stream: a cover picture embedded in the MP3 would appear as a second one.
        ASSERT_EQ(ctx->nb_streams, 1u);
        EXPECT_EQ(ctx->streams[0]->codecpar->codec_id, AV_CODEC_ID_MP3);
        EXPECT_EQ(ctx->streams[0]->codecpar->ch_layout.nb_channels, 2);
        // FFmpeg gives the duration in units of 1/AV_TIME_BASE second, so this asks for more than
        // one second.
        EXPECT_GT(ctx->duration, AV_TIME_BASE);  // the shortened test tunes last 2 s
        avformat_close_input(&ctx);
    }
}

TEST_F(DemoData, EventFileRunsItsCommandLines) {
    // Static, so that the lambda below can reach it without a capture. It outlives the test body,
    // hence the clear before use in case the test is repeated in one process.
    static std::vector<std::string> seen;
    seen.clear();
    EVE_CMDInit("Misc\\QEL.EVE");
    EVE_AddAction("ScriptCmd", [](const char* line) { seen.push_back(line); });
    EXPECT_EQ(EVE_Compile("Misc\\QEL.EVE"), 1);
    EXPECT_EQ(EVE_RunSection("Misc\\QEL.EVE", "GameStart"), 1);
    // The action must run exactly once and receive the whole command line, its own name included.
    EXPECT_EQ(seen, std::vector<std::string>{"ScriptCmd NULL(0)"});
    EVE_CMDDestory();
}

// The food page always teaches the recipe 80101 + 80102 with the first tool giving 80103,
// so the database must hold those items and four cooking tools; the table's recipes must
// give dishes the database knows.
TEST_F(DemoData, QuestLogFindsTheTextsOfBothMissions) {
    // The log is read in two ways: by position, counted from 0 in the loop, and by mission id, so
    // id 1 is not index 1.
    auto log = std::make_unique<CGameMission>();
    log->Add(1);
    log->Add(2);
    for (int i = 0; i < 2; ++i) EXPECT_GT(std::strlen(log->GetTextByIndex(i)), 10u) << i;
    EXPECT_STREQ(log->GetTextById(1), "拜访村长，听听他有什么吩咐。");
}

TEST_F(DemoData, ItemDatabaseAndRecipesLoadIntoTheGame) {
    g_ItemList.Load("Object.QEL");
    ASSERT_GT(g_ItemList.GetCount(-1), 10);
    std::vector<std::int32_t> ids;
    for (int n = 0; n < g_ItemList.GetCount(-1); ++n) {
        const ITEM_Struct* rec = g_ItemList.Get(n, -1);
        // The first record has no predecessor. From then on each id must be greater than the last,
        // which rules out duplicates as well as disorder.
        if (!ids.empty()) {
            EXPECT_GT(rec->nID, ids.back());  // sorted, no id twice
        }
        ids.push_back(rec->nID);
        EXPECT_NE(rec->szName[0], 0) << rec->nID;  // named
    }
    EXPECT_EQ(g_ItemList.GetCount(6), 4);  // cooking tools
    // The number of category 7 items is also the side of the recipe table walked below, where
    // cells are addressed by ingredient index and not by item id.
    const int ingredients = g_ItemList.GetCount(7);
    EXPECT_GE(FOOD_IngredientIndex(80101), 0);
    EXPECT_GE(FOOD_IngredientIndex(80102), 0);
    auto food = std::make_unique<CFoodTable>();
    ASSERT_EQ(food->Load("Food.fod"), 1);
    // Get takes item ids, and the order of the two ingredients must not matter, so the pair is
    // asked both ways round.
    EXPECT_EQ(food->Get(80101, 80102, 0), 80103);
    EXPECT_EQ(food->Get(80102, 80101, 0), 80103);
    // Every dish the table names is in the database (pair cells [a][0] mirror [0][a]). Cooking
    // keeps its ingredients, so no shop may buy a dish back for money: the shop that deals in
    // the dish's category buys only its own trade kind (weapons 0, jade 4, food 7).
    const std::map<int, int> shopTrade = {{0, 0}, {4, 4}, {7, 7}};
    int recipes = 0;
    for (int a = 0; a < ingredients; ++a)
        for (int b = 0; b < ingredients; ++b)
            for (int tool = 0; tool < FOOD_TOOLS; ++tool)
                if (const std::int32_t dish = food->GetCell(a, b, tool); dish != 0) {
                    // Counts filled cells, not distinct recipes: a pair stored in both orders
                    // counts twice.
                    ++recipes;
                    EXPECT_NE(std::find(ids.begin(), ids.end(), dish), ids.end()) << dish;
                    const ITEM_Struct* item = g_ItemList.Get(dish, -1);
                    ASSERT_NE(item, nullptr) << dish;
                    // A dish counts as bought when one shop matches both its category and its
                    // trade kind and half its price is above zero. The halving is in integers, so
                    // a price of 1 brings 0 and passes.
                    bool bought = false;
                    for (const auto& [category, trade] : shopTrade)
                        bought |= ITEM_InCategory(dish, category) && item->nTradeKind == trade && item->nPrice / 2 > 0;
                    EXPECT_FALSE(bought) << item->szName << " (" << dish << ") sells for " << item->nPrice / 2;
                }
    EXPECT_GE(recipes, 3);
    g_ItemList.Clear();
}

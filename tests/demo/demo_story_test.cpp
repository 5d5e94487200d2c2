// The story's scripts against the rest of the demo data set: every mission a script adds
// has its text and is completed by the story, a text that sends the player into the system
// menu names the entry as the menu shows it, every item it gives is in the database, every character it loads is in the
// character file, every shop a character opens has its stock, every animation and film it
// plays is there, every world-map place it opens exists, and every dialogue fits the box
// (each part within 255 bytes, portraits that load under names the markup can hold) and
// reads in one body colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "demo/demo_display_fixture.h"
#include "menu/salestock.h"
#include "menu/sysmenu.h"
#include "core/stringsheet.h"
#include "draw/ttffont.h"
#include "platform/files.h"
#include "ui/uisurface.h"
#include "world/gamemission.h"
#include "world/itemlist.h"
#include "world/mapfile.h"
#include "world/dialog.h"
#include "world/rolerecord.h"
#include "world/worldmap.h"

namespace fs = std::filesystem;

namespace {

struct Call {
    std::string file, name;
    std::vector<std::string> args;  // split at runs of commas, as the commands split them
};

std::vector<std::string> SplitArgs(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == ',') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Every innermost call "Name(args)" of every stored line of the data set's scripts, and the
// command lines that the maps' triggers run.
std::vector<Call> StoryCalls() {
    std::vector<Call> calls;
    const std::regex call("([A-Za-z]+)\\(([^()]*)\\)");
    auto add = [&](const std::string& file, const std::string& line) {
        for (std::sregex_iterator m(line.begin(), line.end(), call), end; m != end; ++m)
            calls.push_back({file, (*m)[1], SplitArgs((*m)[2])});
    };
    for (const auto& e : fs::directory_iterator("Script")) {
        std::ifstream in(e.path(), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("//", 0) == 0 || line.rfind(":", 0) == 0) continue;
            add(e.path().filename().string(), line);
        }
    }
    for (const auto& e : fs::directory_iterator("Map")) {
        if (e.path().extension() != ".map") continue;
        const std::string name = "Map\\" + e.path().filename().string();
        std::unique_ptr<MAP_Struct> map = MAP_ReadFile(name.c_str());
        EXPECT_NE(map, nullptr) << name;
        if (map == nullptr) continue;
        for (const MAP_Trigger& t : map->Triggers)
            if (t.nKind == MAP_TRIGGER_COMMAND) add(name, t.szText);
    }
    return calls;
}

bool Exists(const std::string& name) {
    FILE* f = plat::OpenFile(name.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// A page reads in the box's own colour, with each marked word in its colour: every run of
// cells in another colour has body text, or the end of the text, on both sides of it. (A
// "/Def" after a marked word would turn the rest of the page white.)
void ExpectOneBodyColour(const std::string& speaker, const std::string& text) {
    std::unique_ptr<CDialog> box(ZE_NEW CDialog);
    ASSERT_EQ(box->SetPortraitPack("RoleSpeani.GD"), 1);
    box->SetText(speaker.c_str(), text.c_str());
    std::vector<COLORREF> runs;
    for (int i = 0; i < box->GetLength(); ++i)
        if (runs.empty() || runs.back() != box->GetCell(i).crColor) runs.push_back(box->GetCell(i).crColor);
    for (size_t k = 0; k < runs.size(); ++k) {
        if (runs[k] == DIALOG_DEFAULT_COLOR) continue;
        if (k > 0) {
            EXPECT_EQ(runs[k - 1], DIALOG_DEFAULT_COLOR) << text << " run " << k;
        }
        if (k + 1 < runs.size()) {
            EXPECT_EQ(runs[k + 1], DIALOG_DEFAULT_COLOR) << text << " run " << k;
        }
    }
}

class DemoStory : public demotest::DemoDisplayTest {};

TEST_F(DemoStory, WhatTheScriptsNameIsInTheDataSet) {
    const std::vector<Call> calls = StoryCalls();
    ASSERT_GT(calls.size(), 100u);
    g_ItemList.Load("Object.QEL");
    auto missions = std::make_unique<CGameMission>();
    int32_t flags[30]{};
    CUISurface::SetPackFile("Pictures\\bitmap.gd");
    std::unique_ptr<CWorldMap> world(ZE_NEW CWorldMap);
    ASSERT_EQ(world->Load(flags, 1, 1, "Map\\WorldMap.ini"), 1);
    std::set<std::string> seen;
    for (const Call& c : calls) {
        SCOPED_TRACE(c.file + ": " + c.name);
        seen.insert(c.name);
        const std::string first = c.args.empty() ? "" : c.args[0];
        if (c.name == "AddMission" || c.name == "CompleteMission") {
            EXPECT_GT(std::string(missions->GetTextById(std::stoi(first))).size(), 10u) << first;
        } else if (c.name == "ItemGot" || c.name == "ItemLose") {
            EXPECT_GT(g_ItemList.CountItem(std::stoi(first)), 0) << first;
        } else if (c.name == "RoleLoad") {
            auto r = std::make_unique<CRoleRecord>();
            EXPECT_TRUE(ROLE_ReadFromFile(std::stoi(first), nullptr, r.get())) << first;
        } else if (c.name == "AniLoad") {
            ASSERT_EQ(c.args.size(), 2u);
            CBmpAni ani;
            ExpectLoads(ani, c.args[1].c_str(), first);
        } else if (c.name == "VideoPlay" || c.name == "MusicPlay") {
            EXPECT_TRUE(Exists(first)) << first;
        } else if (c.name == "SetWorldMapPointUsable") {
            EXPECT_GE(std::stoi(first), 1);
            EXPECT_LE(std::stoi(first), world->GetPointCount());
        } else if (c.name == "EnterWeaponShopMenu" || c.name == "EnterFoodShopMenu" || c.name == "EnterJadeShopMenu") {
            CItemList stock;
            EXPECT_GT(SALE_ReadStock(SALE_STOCK_FILE, first.c_str(), stock), 0) << first;
        } else if (c.name == "DIALOG") {
            ASSERT_EQ(c.args.size(), 2u);
            for (const std::string& part : c.args) EXPECT_LE(part.size(), 255u) << part;
            // Portraits: "/P<side;name>" or "/P<name>", at most 7 characters between the marks.
            const std::regex portrait("/P<([^>]*)>");
            for (std::sregex_iterator m(c.args[1].begin(), c.args[1].end(), portrait), end; m != end; ++m) {
                const std::string inner = (*m)[1];
                EXPECT_LE(inner.size(), 7u) << inner;
                const auto semi = inner.find(';');
                CBmpAni face;
                ExpectLoads(face, "RoleSpeani.GD", semi == std::string::npos ? inner : inner.substr(semi + 1));
            }
            ExpectOneBodyColour(c.args[0], c.args[1]);
        }
    }
    // The road uses them all.
    for (const char* name : {"AddMission", "CompleteMission", "ItemGot", "RoleLoad", "AniLoad", "VideoPlay", "DIALOG",
                             "SetWorldMapPointUsable", "RoleMove", "RoleSetEmotion", "EnterCombat", "EnterCreditMenu",
                             "ShowPostAndExit"})
        EXPECT_EQ(seen.count(name), 1u) << name;
    world.reset();
    CUISurface::SetPackFile("");
    g_ItemList.Clear();
}

// A mission the story adds and nothing completes stays "in progress" in the quest log for
// good: every one added by a script or a map's trigger is completed by one.
TEST_F(DemoStory, EveryMissionTheStoryAddsItAlsoCompletes) {
    std::map<int, std::string> added;
    std::set<int> completed;
    for (const Call& c : StoryCalls()) {
        if (c.name == "AddMission" && !c.args.empty()) added.emplace(std::stoi(c.args[0]), c.file);
        if (c.name == "CompleteMission" && !c.args.empty()) completed.insert(std::stoi(c.args[0]));
    }
    EXPECT_GE(added.size(), 5u);
    for (const auto& [id, file] : added) EXPECT_EQ(completed.count(id), 1u) << "mission " << id << " added in " << file;
}

// A text that sends the player to an entry of the system menu names it as the menu's main
// list shows it (read from the string sheet as the menu reads it): what the text asks for
// there is done under that entry.
TEST_F(DemoStory, TextsNameTheSystemMenuEntriesAsTheMenuShowsThem) {
    ASSERT_TRUE(g_StringSheet.Open());
    std::vector<std::string> rows;
    for (int i = 0; i < SYS_MAIN_ROWS; ++i) rows.emplace_back(g_StringSheet.GetString("SysFucList"));
    g_StringSheet.Close();
    // What a text says the player does there, and the entry it is done under.
    const struct {
        const char* deed;
        int row;
    } deeds[] = {{"调和", SYS_ROW_COOKING}, {"穿上", SYS_ROW_EQUIP}, {"吃", SYS_ROW_FOOD}};
    const std::string menu = "菜单的“", close = "”";
    int named = 0;
    for (const Call& c : StoryCalls()) {
        if (c.name != "DIALOG" || c.args.size() != 2) continue;
        const std::string& text = c.args[1];
        for (size_t at = text.find(menu); at != std::string::npos; at = text.find(menu, at + 1)) {
            const size_t from = at + menu.size(), to = text.find(close, from);
            ASSERT_NE(to, std::string::npos) << text;
            const std::string entry = text.substr(from, to - from), after = text.substr(to, 24);
            SCOPED_TRACE(c.file + ": " + text);
            ++named;
            EXPECT_NE(std::find(rows.begin(), rows.end(), entry), rows.end()) << entry << " is no entry of the menu";
            for (const auto& d : deeds) {
                if (after.find(d.deed) != std::string::npos) {
                    EXPECT_EQ(entry, rows[d.row]) << d.deed;
                }
            }
        }
    }
    EXPECT_GE(named, 2);
}

// Every item's description fits the system menu's description box: its text stands 10
// pixels inside the picture (at most in 230 x 230), in lines of 22-pixel characters 28
// pixels apart, so a line holds (width - 20) / 22 characters and the box
// (height - 20 - 22) / 28 + 1 lines.
TEST_F(DemoStory, EveryItemDescriptionFitsTheDescriptionBox) {
    CUISurface::SetPackFile("Pictures\\bitmap.gd");
    CUISurface box;
    ASSERT_TRUE(box.Create("menu\\system\\Describe.bmp", 1, DDSURF_SYSTEMMEMORY));
    int w = 0, h = 0;
    box.GetSize(&w, &h);
    const int perLine = (std::min(240, w - 10) - 10) / 22, lines = (std::min(240, h - 10) - 10 - 22) / 28 + 1;
    ASSERT_GE(lines, 3);
    g_ItemList.Load("Object.QEL");
    ASSERT_GT(g_ItemList.GetCount(ITEM_CATEGORY_ALL), 10);
    for (int i = 0; i < g_ItemList.GetCount(ITEM_CATEGORY_ALL); ++i) {
        const char* text = g_ItemList.GetDescription(i);
        EXPECT_LE(TTF_CountLines(text, 2 * perLine), lines) << g_ItemList.GetName(i) << ": " << text;
    }
    box.Destroy();
    CUISurface::SetPackFile("");
    g_ItemList.Clear();
}

// The shops that characters open when talked to have their stock too.
TEST_F(DemoStory, EveryShopACharacterOpensHasItsStock) {
    g_ItemList.Load("Object.QEL");
    int shops = 0;
    for (int32_t id : {204, 205, 206, 213, 214}) {
        auto r = std::make_unique<CRoleRecord>();
        ASSERT_TRUE(ROLE_ReadFromFile(id, nullptr, r.get())) << id;
        const std::string talk = r->m_szTalk;
        const auto open = talk.find('('), close = talk.rfind(')');
        ASSERT_NE(open, std::string::npos) << talk;
        CItemList stock;
        EXPECT_GT(SALE_ReadStock(SALE_STOCK_FILE, talk.substr(open + 1, close - open - 1).c_str(), stock), 0) << talk;
        ++shops;
    }
    EXPECT_EQ(shops, 5);
    g_ItemList.Clear();
}

}  // namespace

// The demo's maps and characters through the game's readers: every map and every record
// of QEL.hmn loads, and everything they name (pictures, animations, scripts, music, sounds,
// other maps and their entries, characters, items) is there for the game to open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "demo/demo_display_fixture.h"
#include "media/wapfile.h"
#include "platform/files.h"
#include "core/bmpani.h"
#include "core/cbmppak.h"
#include "world/itemlist.h"
#include "world/mapfile.h"
#include "world/rolerecord.h"
#include "world/worldmap.h"
#include "ui/uisurface.h"

namespace {

const char* const kMaps[] = {"Map\\Village.map", "Map\\Field.map", "Map\\Harbour.map", "Map\\Ruins.map"};
const int32_t kCharacters[] = {1, 2, 3, 1049, 1050, 201, 202, 203, 211, 212, 215, 216, 220, 301, 302};

class DemoWorld : public demotest::DemoDisplayTest {
protected:
    static void ExpectAnimation(const char* pack, const char* name) {
        CBmpAni ani;
        ExpectLoads(ani, pack, name);
    }
    // The places the opening script opens (1 to 3) shown.
    static bool LoadsWorldMap(const char* name, int place) {
        int32_t flags[30] = {0, 1, 1, 1};
        CUISurface::SetPackFile("Pictures\\bitmap.gd");
        std::unique_ptr<CWorldMap> map(ZE_NEW CWorldMap);
        const bool loaded = map->Load(flags, 1, place, name) == 1;
        CUISurface::SetPackFile("");
        return loaded;
    }
};

bool Exists(const char* name) {
    FILE* f = plat::OpenFile(name, "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// The loudest sample of a pack's sound, or -1 when the pack or the sound is missing.
int SoundPeak(const char* pack, const char* name) {
    CWAPFile wap;
    if (!wap.Open(pack)) return -1;
    int peak = -1;
    const DWORD entry = wap.FindByName(name);
    WAPINDEX index{};
    if (entry != static_cast<DWORD>(WAP_NOENTRY) && wap.ReadIndex(entry, &index)) {
        std::vector<int16_t> samples(index.dwLength / 2);
        if (wap.ReadData(entry, 0, static_cast<DWORD>(samples.size() * 2), samples.data()))
            for (int16_t v : samples) peak = std::max(peak, std::abs(int(v)));
    }
    wap.Close();
    return peak;
}

std::unique_ptr<CRoleRecord> Character(int32_t id) {
    std::unique_ptr<CRoleRecord> r(ZE_NEW CRoleRecord);
    EXPECT_TRUE(ROLE_ReadFromFile(id, nullptr, r.get())) << id;
    return r;
}

// "Name(a,b)" split into the name and its arguments.
// Whether a trigger under an entry place would run as the party arrives and take it
// elsewhere at once: any that changes the map or runs a script (which may). One that only
// notes the arrival in the quest log may lie there.
bool SendsAway(const MAP_Trigger& t) {
    return t.nKind != MAP_TRIGGER_COMMAND || std::string(t.szText).rfind("CompleteMission(", 0) != 0;
}

bool EntryIsClear(const MAP_SceneCopy& map, const MAP_Place& p) {
    const int t = map.Cells[p.nCellY][p.nCellX].nTrigger;
    return t < 0 || (t < MAP_TRIGGERS && !SendsAway(map.Triggers[t]));
}

bool SplitCall(const std::string& line, std::string& name, std::string& a, std::string& b) {
    const auto open = line.find('('), comma = line.find(','), close = line.rfind(')');
    if (open == std::string::npos || comma == std::string::npos || close == std::string::npos) return false;
    name = line.substr(0, open);
    a = line.substr(open + 1, comma - open - 1);
    b = line.substr(comma + 1, close - comma - 1);
    return true;
}

}  // namespace

TEST_F(DemoWorld, EveryMapLoadsAndWhatItNamesExists) {
    g_ItemList.Clear();
    for (const char* file : kMaps) {
        SCOPED_TRACE(file);
        std::unique_ptr<MAP_SceneCopy> scene(ZE_NEW MAP_SceneCopy);
        ASSERT_TRUE(scene->LoadFile(file));
        EXPECT_STRNE(scene->szMapName, "");

        // The background: as big as the map's grid needs, whole cells.
        CBmpPak pak;
        pak.SetPak(scene->szPicPack);
        ASSERT_NE(pak.LoadBmp(scene->szBackground), nullptr);
        EXPECT_EQ(pak.GetWidth() % 16, 0);
        EXPECT_EQ(pak.GetHeight() % 16, 0);
        const int cols = pak.GetWidth() / 16, rows = pak.GetHeight() / 16;
        EXPECT_LE(cols, 120);
        EXPECT_LE(rows, 90);

        EXPECT_TRUE(Exists(scene->szMusic)) << scene->szMusic;
        EXPECT_GT(SoundPeak(scene->szAmbientPack, scene->szAmbient), 3000) << scene->szAmbient;  // audible
        for (int i = 0; i < MAP_OBJECTS && scene->Objects[i].szAni[0]; ++i)
            ExpectAnimation(scene->Objects[i].szPack, scene->Objects[i].szAni);

        // Characters stand on their cells inside the map and are in the character file;
        // so are the enemies of the encounter list.
        int characters = 0;
        for (int i = 0; i < MAP_ROLES && scene->Roles[i].nRoleId >= 1; ++i, ++characters) {
            const MAP_RoleInfo& r = scene->Roles[i];
            EXPECT_LT(r.nCellX, cols);
            EXPECT_LT(r.nCellY, rows);
            EXPECT_EQ(scene->Cells[r.nCellY][r.nCellX].nOccupant, MAP_ROLE_SLOT_FIRST + i);
            EXPECT_EQ(Character(r.nRoleId)->m_nId, r.nRoleId);
        }
        for (int i = 0; i < MAP_ENCOUNTERS && scene->nEncounter[i] >= 1; ++i)
            EXPECT_EQ(Character(scene->nEncounter[i])->m_nId, scene->nEncounter[i]);

        // Triggers named by cells run scripts that exist or change to maps and entries
        // that exist; no trigger that sends the party away lies under an entry place.
        std::set<int> used;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                if (scene->Cells[y][x].nTrigger >= 0) used.insert(scene->Cells[y][x].nTrigger);
        EXPECT_FALSE(used.empty());
        for (int t : used) {
            const MAP_Trigger& trig = scene->Triggers[t];
            if (trig.nKind != MAP_TRIGGER_COMMAND) {
                EXPECT_TRUE(Exists(trig.szText)) << trig.szText;
                continue;
            }
            // The save stone opens the save menu when talked to.
            if (std::string(trig.szText) == "EnterSaveMenu()") {
                EXPECT_EQ(trig.nActivation, 1);
                continue;
            }
            // Arriving somewhere completes the mission that asks to go there.
            if (std::string(trig.szText).rfind("CompleteMission(", 0) == 0) {
                EXPECT_EQ(trig.nActivation, 0);
                continue;
            }
            std::string name, target, entry;
            ASSERT_TRUE(SplitCall(trig.szText, name, target, entry)) << trig.szText;
            EXPECT_EQ(name, "LoadScene");
            if (target.find("WorldMap") != std::string::npos) {
                // The world map, with the party on the place it names.
                EXPECT_TRUE(LoadsWorldMap(target.c_str(), std::stoi(entry))) << target;
                continue;
            }
            std::unique_ptr<MAP_SceneCopy> next(ZE_NEW MAP_SceneCopy);
            ASSERT_TRUE(next->LoadFile(target.c_str())) << target;
            const MAP_Entry& e = next->Entries[std::stoi(entry)];
            EXPECT_GE(e.Places[0].nCellX, 1) << target << " entry " << entry;
            for (const MAP_Place& p : e.Places) {
                if (p.nCellX >= 0) {
                    EXPECT_TRUE(EntryIsClear(*next, p)) << target << " " << p.nCellX << "," << p.nCellY;
                }
            }
        }

        // Entry 0 exists; its places are free cells inside the map, off its first row and
        // column, level with each other.
        const MAP_Entry& first = scene->Entries[0];
        for (const MAP_Place& p : first.Places) {
            ASSERT_GE(p.nCellX, 1);
            ASSERT_GE(p.nCellY, 1);
            ASSERT_LT(p.nCellX, cols);
            ASSERT_LT(p.nCellY, rows);
            const MAP_Cell& c = scene->Cells[p.nCellY][p.nCellX];
            EXPECT_EQ(c.nObject, -1);
            EXPECT_EQ(c.nOccupant, -1);
            EXPECT_EQ(c.nLevel, scene->Cells[first.Places[0].nCellY][first.Places[0].nCellX].nLevel);
        }
        EXPECT_GT(characters + static_cast<int>(scene->nEncounter[0] >= 1), 0);
    }
}

TEST_F(DemoWorld, EveryCharacterLoadsAndWhatItNamesExists) {
    g_ItemList.Load("Object.QEL");
    ASSERT_GT(g_ItemList.GetCount(-1), 0);
    for (int32_t id : kCharacters) {
        SCOPED_TRACE(id);
        const auto r = Character(id);
        ASSERT_EQ(r->m_nId, id);
        EXPECT_STRNE(r->m_szName, "");
        EXPECT_GT(r->m_nMaxHP, 0);
        // The record keeps the ids of the third and fourth slots exchanged: each id belongs to
        // the category of the slot it is loaded into (ids of category c lie between
        // (c + 1) x 10000 and (c + 2) x 10000).
        const int slotOf[4] = {0, 1, 3, 2};
        for (int stored = 0; stored < 4; ++stored) {
            const int32_t id = r->m_nEquip[stored];
            if (id == 0) continue;
            EXPECT_GT(g_ItemList.CountItem(id), 0) << id;
            EXPECT_EQ(id / 10000 - 1, slotOf[stored]) << "item " << id << " stored at " << stored;
        }
        for (const ROLE_ItemEntry& item : r->m_Items) {
            if (item.nCount == 0) break;
            EXPECT_GT(g_ItemList.CountItem(item.nId), 0) << item.nId;
        }
        for (int a = 0; a < ROLE_ACTIONS; ++a)
            for (int d = 0; d < ROLE_DIRS; ++d)
                if (r->m_szAniNames[a][d][0]) ExpectAnimation(r->m_szAniPack, r->m_szAniNames[a][d]);
        if (r->m_szTalk[0]) {
            const std::string talk = r->m_szTalk;
            ASSERT_EQ(talk.rfind("RunScriptFile ", 0), 0u) << talk;
            EXPECT_TRUE(Exists(talk.substr(14).c_str())) << talk;
        }
    }

    // The party: standing and walking figures in four directions, starting items and
    // money, and beast forms whose battle ids (id x 10) lie above 10400 and which name
    // their member back.
    for (int32_t id : {1, 2}) {
        const auto member = Character(id);
        for (int a : {ROLE_ACTION_STAND, ROLE_ACTION_WALK})
            for (int d = 0; d < ROLE_DIRS; ++d) EXPECT_STRNE(member->m_szAniNames[a][d], "") << id;
        EXPECT_GT(member->m_Items[0].nCount, 0) << id;
        EXPECT_GT(member->m_nMoney, 0) << id;
        const auto beast = Character(member->m_nAltForm);
        EXPECT_GT(beast->m_nId * 10, 10400) << id;
        EXPECT_EQ(beast->m_nAltForm, id);
    }
    // The villagers: the elder stands, the two others wander.
    std::unique_ptr<MAP_SceneCopy> village(ZE_NEW MAP_SceneCopy);
    ASSERT_TRUE(village->LoadFile("Map\\Village.map"));
    for (const MAP_RoleInfo& r : village->Roles) {
        if (r.nRoleId == 201 || r.nRoleId == 202 || r.nRoleId == 203) {
            EXPECT_EQ(r.nWander, r.nRoleId == 201 ? 0 : 1) << r.nRoleId;
        }
    }
    // The field's enemies drop items.
    for (int32_t id : {301, 302}) EXPECT_GT(Character(id)->m_Items[0].nPercent, 0) << id;
    g_ItemList.Clear();
}

// The world map's places lead to maps and entries that exist; its pictures, animations,
// name dialog and music are there.
TEST_F(DemoWorld, TheWorldMapLoadsAndItsPlacesLeadToMapsThatExist) {
    int32_t flags[30] = {0, 1, 1, 1};
    CUISurface::SetPackFile("Pictures\\bitmap.gd");
    std::unique_ptr<CWorldMap> map(ZE_NEW CWorldMap);
    ASSERT_EQ(map->Load(flags, 1, 1, "Map\\WorldMap.ini"), 1);
    EXPECT_EQ(map->GetPointCount(), 5);
    EXPECT_TRUE(map->GetNameDialog().IsCreated());
    EXPECT_EQ(map->GetBGAniCount(), 1);
    EXPECT_EQ(map->GetTopAniCount(), 1);
    EXPECT_TRUE(Exists(map->GetMusicName())) << map->GetMusicName();
    for (int i = 1; i <= map->GetPointCount(); ++i) {
        const WMAP_Point& p = map->GetPoint(i);
        SCOPED_TRACE(p.szName);
        EXPECT_STRNE(p.szName, "");
        EXPECT_TRUE(p.EntryAni.GetFrameCount() > 0);
        if (p.nCanEnter <= 0) continue;
        std::unique_ptr<MAP_SceneCopy> next(ZE_NEW MAP_SceneCopy);
        ASSERT_TRUE(next->LoadFile(p.szConnectedMap)) << p.szConnectedMap;
        for (const MAP_Place& at : next->Entries[p.nSceneEntry].Places)
            if (at.nCellX >= 0) {
                EXPECT_TRUE(EntryIsClear(*next, at)) << p.szConnectedMap << " " << at.nCellX << "," << at.nCellY;
            }
        EXPECT_GE(next->Entries[p.nSceneEntry].Places[0].nCellX, 1);
    }
    EXPECT_EQ(map->GetPoint(4).nShown, 0) << "the ruin stays closed";
    EXPECT_EQ(map->GetPoint(5).nShown, 0) << "so does the harbour, until the story opens them";
    map.reset();
    CUISurface::SetPackFile("");
}

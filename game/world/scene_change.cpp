// Changing the map: the new map is read whole first, so a map that does not read leaves the
// scene as it was; then the old map's characters and objects go and the new ones come.
#include <cstdio>
#include <cstring>
#include <memory>

#include "draw/ddapi.h"
#include "media/dmapi.h"
#include "media/dsapi.h"
#include "core/cbmppak.h"
#include "core/console.h"
#include "core/gameglobals.h"
#include "core/keyflags.h"
#include "world/human.h"
#include "world/scene.h"
#include "world/worldmap.h"

namespace {

void ChangeError(const char* text) {
    PrintErrorWithTime(text);
    if (g_Console != nullptr) g_Console->Print(text);
}

// Music names compare without regard to ASCII case, a run of backslashes counting as one
// (the maps write the folder separator either way).
void FoldMusicName(const char* in, char* out, size_t size) {
    size_t n = 0;
    for (const char* p = in; *p != 0 && n + 1 < size; ++p) {
        char c = *p;
        if (c == '\\' && n > 0 && out[n - 1] == '\\') continue;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        out[n++] = c;
    }
    out[n] = 0;
}

bool SameMusic(const char* a, const char* b) {
    char fa[260], fb[260];
    FoldMusicName(a, fa, sizeof fa);
    FoldMusicName(b, fb, sizeof fb);
    return std::strcmp(fa, fb) == 0;
}

template <size_t N>
void CopyCut(char (&to)[N], const char* from) {
    std::snprintf(to, N, "%s", from);
}

}  // namespace

bool CScene::LoadScene(const char* name, int entry) {
    char text[512];
    if (name == nullptr || name[0] == 0) {
        ChangeError("装载地图文件时没有指定文件名!!!\n");
        TellPlayer("没有指定要装载的地图文件。", !HasMap());
        return false;
    }
    if (std::strstr(name, "WorldMap") != nullptr) return OpenWorldMap(name, entry);
    // The entry indexes a table of 20; anything else would read past it.
    if (entry < 0 || entry >= MAP_ENTRIES) {
        std::snprintf(text, sizeof text, "装载地图文件：%s 时入口编号 %d 错误 (0-19)!!!\n", name, entry);
        ChangeError(text);
        std::snprintf(text, sizeof text, "地图文件 %s 没有入口 %d。", name, entry);
        TellPlayer(text, !HasMap());
        return false;
    }
    const std::unique_ptr<MAP_Struct> map = MAP_ReadFile(name);
    if (!map || !SCENE_BackgroundReadable(*map)) {
        std::snprintf(text, sizeof text, "装载地图文件：%s 时候出现错误!!!", name);
        ChangeError(text);
        if (map)
            std::snprintf(text, sizeof text, "地图 %s 的背景 %s 无法从 %s 读取。", name, map->szBackground, map->szPicPack);
        else
            std::snprintf(text, sizeof text, "地图文件 %s 缺失或已损坏，无法装载。", name);
        TellPlayer(text, !HasMap());
        return false;
    }
    return ChangeMap(*map, name, entry, true);
}

bool SCENE_BackgroundReadable(const MAP_Struct& map) {
    CBmpPak pak;
    pak.SetPak(map.szPicPack);
    return pak.LoadBmp(map.szBackground) != nullptr;
}

bool CScene::ChangeMap(const MAP_Struct& map, const char* name, int entry, bool placeParty) {
    char previous[sizeof m_Map.szMusic];
    std::memcpy(previous, m_Map.szMusic, sizeof previous);
    CopyCut(m_Map.szMapFile, name);
    m_bOnMap = 1;
    m_Switch.Start("CellRect");
    DeleteObjectAnis();
    m_Map.TakeMap(map);
    // Every cell of the new grid is free but for the map's own characters.
    ClearRoleCells();
    KEYFLAG_ClearAll();
    m_ptScroll = POINT{0, 0};
    for (CHuman* role : m_pRoles) {
        if (role == nullptr) continue;
        role->SetAction(0);
        role->GetSlotList().Init(0, 0);
    }
    int count = 0;
    while (count < MAP_ROLES && m_Map.Roles[count].nRoleId > 0) ++count;
    MakeRoomForMapRoles(count);
    LoadBackground();
    LoadObjectAnis();
    LoadMapRoles();
    if (placeParty) PlaceParty(entry);
    ChangeMusic(previous);
    StartAmbient();
    TellUndrawableRoles();
    return true;
}

void CScene::DeleteObjectAnis() {
    for (CBmpAni*& ani : m_Map.pObjectAni) {
        delete ani;
        ani = nullptr;
    }
}

void CScene::MakeRoomForMapRoles(int count) {
    // Only the last map's characters go; roles that scripts added stay.
    for (int slot = SCENE_SCRIPT_SLOT_FIRST; slot <= SCENE_MAP_ROLE_LAST; ++slot)
        if (dynamic_cast<CWanderHuman*>(m_pRoles[slot]) != nullptr) SetRole(slot, nullptr);
    // Map character i stands in slot 10 + i: a script role there moves up, keeping its id.
    for (int i = 0; i < count; ++i) {
        const int slot = SCENE_SCRIPT_SLOT_FIRST + i;
        CHuman* role = m_pRoles[slot];
        if (role == nullptr) continue;
        m_pRoles[slot] = nullptr;
        int to = SCENE_SCRIPT_SLOT_FIRST + count;
        while (to < SCENE_ROLES && m_pRoles[to] != nullptr) ++to;
        if (to < SCENE_ROLES) {
            m_pRoles[to] = role;
            continue;
        }
        char text[160];
        std::snprintf(text, sizeof text, "场景中没有空位，脚本人物ID:%d 已删除\n", role->GetId());
        ChangeError(text);
        delete role;
    }
}

void CScene::LoadBackground() {
    m_Background.Release();
    CBmpPak pak;
    pak.SetPak(m_Map.szPicPack);
    const BYTE* rows = pak.LoadBmp(m_Map.szBackground);
    if (rows == nullptr || !m_Background.LoadBuffer(pak.GetWidth(), pak.GetHeight(), rows, FALSE, 0)) {
        char text[400];
        std::snprintf(text, sizeof text, "装载地图背景：%s (%s) 时候出现错误!!!\n", m_Map.szBackground, m_Map.szPicPack);
        ChangeError(text);
        SetMapSize(0, 0);
        return;
    }
    SetMapSize(pak.GetWidth(), pak.GetHeight());
    if (pak.GetWidth() / MAP_CELL_PIXELS > MAP_COLS || pak.GetHeight() / MAP_CELL_PIXELS > MAP_ROWS) {
        char text[400];
        std::snprintf(text, sizeof text, "地图背景 %s 大于 %d x %d 格，只用其左上部分\n", m_Map.szBackground, MAP_COLS, MAP_ROWS);
        ChangeError(text);
    }
}

void CScene::LoadObjectAnis() {
    for (int i = 0; i < MAP_OBJECTS && m_Map.Objects[i].szAni[0] != 0; ++i) {
        CBmpAni* ani = ZE_NEW CBmpAni;
        if (ani->Load(m_Map.Objects[i].szPack, m_Map.Objects[i].szAni, 0)) {
            m_Map.pObjectAni[i] = ani;
            continue;
        }
        // One missing animation leaves its object bare; the rest of the map still comes.
        char text[700];
        std::snprintf(text, sizeof text, "装载地图物件动画：%s (%s) 时候出现错误!!!\n", m_Map.Objects[i].szAni,
                      m_Map.Objects[i].szPack);
        ChangeError(text);
        delete ani;
    }
}

void CScene::LoadMapRoles() {
    for (int i = 0; i < MAP_ROLES && m_Map.Roles[i].nRoleId > 0; ++i) {
        const MAP_RoleInfo& info = m_Map.Roles[i];
        const int slot = SCENE_SCRIPT_SLOT_FIRST + i;
        CWanderHuman* role = ZE_NEW CWanderHuman;
        if (!role->Load(info.nRoleId)) {
            char text[160];
            std::snprintf(text, sizeof text, "地图人物ID:%d 不在人物文件中，未能载入\n", info.nRoleId);
            ChangeError(text);
            delete role;
            if (MAP_Cell* cell = GetCell(info.nCellX, info.nCellY); cell != nullptr && cell->nOccupant == slot)
                cell->nOccupant = -1;
            continue;
        }
        SetRole(slot, role);
        // By slot: a party member with the same id must not be moved instead.
        PutRoleInScene(slot, info.nCellX * MAP_CELL_PIXELS, info.nCellY * MAP_CELL_PIXELS, FALSE);
        role->SetWander(info.nWander == 1 ? 1 : 0);
    }
}

void CScene::PlaceParty(int entry) {
    const MAP_Entry& e = m_Map.Entries[entry];
    for (int i = 0; i < MAP_ENTRY_PLACES; ++i) {
        const MAP_Place& p = e.Places[i];
        if (p.nCellX == -1 || p.nCellY == -1 || m_pRoles[i] == nullptr) break;
        PutRoleInScene(i, p.nCellX * MAP_CELL_PIXELS, p.nCellY * MAP_CELL_PIXELS, FALSE);
    }
}

void CScene::ChangeMusic(const char* previous) {
    if (m_pMusic == nullptr) return;
    if (m_Map.szMusic[0] == 0) {
        m_pMusic->Stop();
        m_pMusic->Close();
        return;
    }
    if (SameMusic(previous, "music\\worldmap.mp3")) {
        if (m_pMusic->OpenFile(DD_GetMainWindow(), m_Map.szMusic, FALSE)) m_pMusic->Play();
        return;
    }
    if (SameMusic(previous, m_Map.szMusic)) return;
    if (SameMusic(m_Map.szMusic, "music\\default.mp3")) {
        // The map keeps whatever plays, and remembers it as its own.
        CopyCut(m_Map.szMusic, previous);
        return;
    }
    m_pMusic->Close();
    if (m_pMusic->OpenFile(DD_GetMainWindow(), m_Map.szMusic, FALSE)) {
        m_pMusic->Play();
        return;
    }
    ChangeError("没有找到指定的音乐文件");
    m_pMusic->Stop();
    m_pMusic->Close();
}

void CScene::StartAmbient() {
    if (m_pAmbient == nullptr) return;
    m_pAmbient->Stop();
    m_pAmbient->Init();
    if (m_Map.szAmbientPack[0] == 0 || m_Map.szAmbient[0] == 0) return;
    if (m_pAmbient->ReopenPack(m_Map.szAmbientPack)) m_pAmbient->Play(m_Map.szAmbient, TRUE);
}

void CScene::StopSceneAudio() {
    if (m_pMusic != nullptr) {
        m_pMusic->Stop();
        m_pMusic->Close();
    }
    if (m_pAmbient != nullptr) {
        m_pAmbient->Stop();
        m_pAmbient->Init();
    }
}

int CScene::SetWorldMapPointUsable(int i) {
    if (i < 1 || i >= SCENE_WORLD_POINTS) return 0;
    m_WorldPoints[i] = 1;
    return i;
}

int CScene::SetWorldMapPointUnusable(int i) {
    if (i < 1 || i >= SCENE_WORLD_POINTS) return 0;
    m_WorldPoints[i] = 0;
    return i;
}

// ---------------------------------------------------------------- the world map

bool CScene::OpenWorldMap(const char* name, int entry) {
    DeleteWorldMap();
    m_pWorldMap = ZE_NEW CWorldMap;
    // Read before the map's sound stops: a world map that does not load leaves it playing.
    if (!m_pWorldMap->Load(m_WorldPoints, 1, entry, name)) {
        DeleteWorldMap();
        char text[512];
        std::snprintf(text, sizeof text, "装载大地图：%s (%d) 时候出现错误!!!\n", name, entry);
        ChangeError(text);
        std::snprintf(text, sizeof text, "大地图文件 %s 缺失或已损坏，无法装载。", name);
        TellPlayer(text, !HasMap());
        return false;
    }
    StopSceneAudio();
    m_State.SetState(CSceneState::WORLDMAP);
    CopyCut(m_szMusicBeforeWorld, m_Map.szMusic);
    CopyCut(m_Map.szMusic, "music\\WorldMap.mp3");
    m_Switch.Start("CellRect");
    return true;
}

void CScene::DeleteWorldMap() {
    delete m_pWorldMap;
    m_pWorldMap = nullptr;
}

int CScene::EnterWorldMapPlace() {
    char name[64] = {};
    int entry = 0;
    if (m_pWorldMap != nullptr) m_pWorldMap->GetDestination(name, &entry);
    // The world map is still inside its own send of 3024; it touches nothing after it.
    DeleteWorldMap();
    m_State.SetState(CSceneState::MAP);
    if (LoadScene(name, entry)) return 1;
    // The party stays on the map it left (a map change reads the new map before changing
    // anything), and that map's sound comes back.
    CopyCut(m_Map.szMusic, m_szMusicBeforeWorld);
    ChangeMusic("music\\WorldMap.mp3");
    StartAmbient();
    return 1;
}

void CScene::UpdateWorldMap() {
    DEBUG_Assert(m_pWorldMap);
    if (m_pWorldMap != nullptr) m_pWorldMap->Update();
}

void CScene::DrawWorldMap() {
    DEBUG_Assert(m_pWorldMap);
    if (m_pWorldMap == nullptr) return;
    const struct {
        const int* flag;
        int vk;
    } keys[] = {{&g_KeySpace, VK_SPACE}, {&g_KeyLeft, VK_LEFT}, {&g_KeyRight, VK_RIGHT}, {&g_KeyUp, VK_UP}, {&g_KeyDown, VK_DOWN}};
    for (const auto& k : keys) {
        if (*k.flag == 0) continue;
        m_pWorldMap->OnMessage(DD_GetMainWindow(), WM_KEYDOWN, static_cast<WPARAM>(k.vk), 0);
        break;
    }
    m_pWorldMap->Draw();
}

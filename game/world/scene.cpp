#include "world/scene.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "draw/ddapi.h"
#include "event/element.h"
#include "media/dmapi.h"
#include "media/dsapi.h"
#include "world/menuhost.h"
#include "core/cbmppak.h"
#include "core/console.h"
#include "core/eventqueue.h"
#include "core/gameglobals.h"
#include "core/gamestate.h"
#include "core/stringsheet.h"
#include "world/foodtable.h"
#include "world/gamemission.h"
#include "world/human.h"
#include "world/itemlist.h"
#include "world/rolerecord.h"
#include "world/saveformat.h"
#include "world/scriptcmd.h"

CScene* g_pScene = nullptr;
CMenuHost* g_pMenuHost = nullptr;

namespace {

void (*g_pfnTitleStartMenu)() = nullptr;

void PostScriptText(const char* line) { EVENT_PostScriptText(line); }
void PostScriptFile(const char* line) { EVENT_PostScriptFile(line); }

// After the slot or the opening is in: the load restored its aliases, which stay.
void InitEventMachine() {
    EVE_CMDInit(SCENE_EVENT_FILE);
    EVE_AddAction("ScriptCmd", PostScriptText);
    EVE_AddAction("RunScriptFile", PostScriptFile);
    if (g_Console != nullptr) g_Console->Print("Event System Init Complete");
}

// The console's "/ShowGridInfo" reaches the scene of the running game.
void ShowSceneDebugGrid(int mode) {
    if (g_pScene != nullptr) g_pScene->ShowDebugGrid(mode);
}

void SceneError(const char* format, const char* text) {
    char line[512];
    std::snprintf(line, sizeof line, format, text);
    PrintErrorWithTime(line);
    if (g_Console != nullptr) g_Console->Print(line);
}

}  // namespace

CScene::CScene(int)
    : m_nMapWidth(0),
      m_nMapHeight(0),
      m_nCellWidth(0),
      m_nCellHeight(0),
      m_ptScroll{0, 0},
      m_pRoles{},
      m_bFocus(1),
      m_nFocusRole(0),
      m_pMusic(nullptr),
      m_pAmbient(nullptr),
      m_pWorldMap(nullptr),
      m_szMusicBeforeWorld{},
      m_WorldPoints{},
      m_bPoster(0),
      m_nDebugGridMode(0),
      m_bDebugGrid(0),
      m_nHotelResult(0) {
    ClearRoleCells();
    m_Font.Create("Misc\\font2.TTF", 18, 0, 0, "创艺简中圆", 1, 134, 0, 0, 0, 0);
    m_Font.SetSurface(DD_GetFrontScreen());
    if (g_pMenuHost != nullptr) g_pMenuHost->SetParty(&m_Party);
    m_GameOverAni.Load("ProgrammAni.GD", "GAMEOVER", 0);
    CBmpPak pak;
    pak.SetPak("Programm.GD");
    if (const BYTE* rows = pak.LoadBmp("Pictures\\Programm\\Debug\\grid.bmp"))
        m_GridPicture.LoadBuffer(pak.GetWidth(), pak.GetHeight(), rows, TRUE, 0);
    m_pMusic = ZE_NEW CDMDevice;
    m_pAmbient = ZE_NEW CDSSound;
    m_Dialog.Init();
    const int rtn = m_Dialog.SetPortraitPack("RoleSpeani.GD");
    DEBUG_Assert(rtn == 1);
    // The story's commands reach the scene's own transition and engine.
    g_ScriptCmdTable.SetScreenSwitch(&m_Switch);
    SCRIPT_SetSceneEngine(&m_Script);
    CONSOLE_SetDebugGridSwitch(ShowSceneDebugGrid);
}

CScene::~CScene() {
    if (g_ScriptCmdTable.GetScreenSwitch() == &m_Switch) g_ScriptCmdTable.SetScreenSwitch(nullptr);
    if (SCRIPT_GetSceneEngine() == &m_Script) SCRIPT_SetSceneEngine(nullptr);
    if (g_pScene == this || g_pScene == nullptr) CONSOLE_SetDebugGridSwitch(nullptr);
    if (g_pMenuHost != nullptr && g_pMenuHost->GetParty() == &m_Party) g_pMenuHost->SetParty(nullptr);
    DeleteWorldMap();
    m_Background.Release();
    DeleteObjectAnis();
    if (m_pMusic != nullptr) {
        m_pMusic->Stop();
        m_pMusic->Close();
    }
    delete m_pMusic;
    m_pMusic = nullptr;
    delete m_pAmbient;
    m_pAmbient = nullptr;
    m_GridPicture.Release();
    // Slots 0 to 9 belong to the party, which deletes its own characters.
    for (int slot = SCENE_PARTY_SLOTS; slot < SCENE_ROLES; ++slot) {
        delete m_pRoles[slot];
        m_pRoles[slot] = nullptr;
    }
}

void CScene::SetMapSize(int width, int height) {
    m_nMapWidth = width < 0 ? 0 : width;
    m_nMapHeight = height < 0 ? 0 : height;
    // A background larger than the grid must not let a role walk past the grid's end.
    m_nCellWidth = std::min(m_nMapWidth / MAP_CELL_PIXELS, MAP_COLS);
    m_nCellHeight = std::min(m_nMapHeight / MAP_CELL_PIXELS, MAP_ROWS);
}

MAP_Cell* CScene::GetCell(int x, int y) {
    if (x < 0 || y < 0 || x >= MAP_COLS || y >= MAP_ROWS) return nullptr;
    return &m_Map.Cells[y][x];
}

// ---------------------------------------------------------------- a game

void CScene::Reset() {
    m_Script.StopRunning();
    // A box of the last game never shows in the next.
    m_Dialog.Hide();
    m_bPoster = 0;
    m_bFocus = 1;
    m_nFocusRole = 0;
    m_nDebugGridMode = 0;
    m_bDebugGrid = 0;
    DeleteWorldMap();
    m_Map.szMusic[0] = 0;
    m_Party.Reset();
    MirrorParty();
    for (int slot = SCENE_PARTY_SLOTS; slot < SCENE_ROLES; ++slot) {
        delete m_pRoles[slot];
        m_pRoles[slot] = nullptr;
    }
    ClearRoleCells();
    std::fill(std::begin(m_WorldPoints), std::end(m_WorldPoints), 0);
    m_bOnMap = 0;
    m_bTitleAfterNotice = 0;
    m_szGameStart[0] = 0;
    m_State.SetState(CSceneState::MAP);
    m_State.SetState(CSceneState::MAP);
}

void CScene::StartGame(int slot) {
    Reset();
    // The queue and the aliases of the last game go; a new game also starts with no story
    // flag set (a loaded slot brings its own).
    EVENT_Clear();
    g_GameMission.Clear();
    // A new game; a slot loaded into the running one is the same game.
    m_FilesTold.clear();
    if (slot == 0 || slot == -1)
        for (SCRIPT_FLAG& f : g_ScriptFlags) f = SCRIPT_FLAG{};
    // Without the character file the party and every villager would be missing from an
    // empty map.
    if (!ROLE_FileReadable(nullptr)) {
        InitEventMachine();
        char text[160];
        std::snprintf(text, sizeof text, "人物文件 %s 缺失或已损坏，游戏无法开始。", ROLE_FILE);
        TellPlayer(text, true);
        return;
    }
    TellDamagedGameFiles();
    bool started = true;
    char file[64] = {};
    if (slot == -1) {
        std::snprintf(file, sizeof file, "%s", SCENE_SECOND_OPENING_SCRIPT);
        started = m_Script.RunScript(SCENE_SECOND_OPENING_SCRIPT) != FALSE;
    } else if (slot == 0) {
        std::snprintf(file, sizeof file, "%s", SCENE_OPENING_SCRIPT);
        started = m_Script.RunScript(SCENE_OPENING_SCRIPT) != FALSE;
    } else if (slot >= 1 && slot <= SAVE_LAST_SLOT) {
        std::snprintf(file, sizeof file, SAVE_MAIN_FILE, slot);
        started = LoadGame(slot);
    }
    std::snprintf(m_szGameStart, sizeof m_szGameStart, "%s", file);
    InitEventMachine();
    if (!started) {
        // Game mode 1 with an empty scene would leave the player before a black screen.
        char text[160];
        std::snprintf(text, sizeof text, "%s 缺失或已损坏，游戏无法开始。", file);
        TellPlayer(text, true);
    }
}

bool CScene::LoadRunningGame(int slot) {
    char unfit[SAVE_UNFIT_SIZE];
    bool dataDamaged = false;
    if (!LoadOverRunningGame(slot, unfit, sizeof unfit, &dataDamaged)) {
        char text[200];
        const SAVE_SlotFiles files = SAVE_FilesToRead(slot);
        if (GetFileAttributes(files.main) == INVALID_FILE_ATTRIBUTES)
            std::snprintf(text, sizeof text, "没有可读取的存档 %s。", files.main);
        else if (dataDamaged)
            std::snprintf(text, sizeof text, "存档 %s 无法读取，%s。", files.main, unfit);
        else if (unfit[0] != 0)
            std::snprintf(text, sizeof text, "存档 %s 与游戏数据不符，%s。", files.main, unfit);
        else
            std::snprintf(text, sizeof text, "存档 %s 已损坏，无法读取。", files.main);
        TellPlayer(text, false);
        return false;
    }
    InitEventMachine();
    TellDamagedGameFiles();
    return true;
}

void CScene::TellDamagedGameFiles() {
    // The characters whose records were lost with the cut are missing from the maps, and
    // slots whose members they were do not load.
    if (ROLE_FileCut(nullptr)) TellDamagedFile("人物文件", ROLE_FILE, "人物无法显示");
    // Without the item database every item, the party's and the shops', is a blank row.
    if (g_ItemList.GetCount(ITEM_CATEGORY_ALL) == 0) TellDamagedFile("物品文件", ITEM_DATABASE_FILE, "物品无法显示");
    // The recipes the party knows still cook; mixing finds no new dish.
    if (g_FoodTable.Empty()) TellDamagedFile("食谱文件", FOOD_TABLE_FILE, "尝试调和得不到新的菜肴");
    // The missions' page leaves out a mission without its text.
    if (!CGameMission::FileWhole()) TellDamagedFile("任务文件", MISSION_FILE, "任务无法显示");
    // A sheet that lacks a label was told by the start-up's box; values that are no text
    // draw as garbage, and a key among them is lost with its row.
    if (g_StringSheet.Fault() == nullptr && !g_StringSheet.WholeText())
        TellDamagedFile("文字表", CStringSheet::kFile, "菜单里的部分文字无法显示");
}

void CScene::TellUndrawableRoles() {
    for (int slot = 0; slot < SCENE_ROLES; ++slot) {
        // The party's other forms (slots 5 to 9) are never drawn.
        if (slot == PARTY_MAX) slot = SCENE_PARTY_SLOTS;
        const CHuman* role = m_pRoles[slot];
        if (role == nullptr || role->GetPictureFault()[0] == 0) continue;
        const char* file = role->GetPictureFault();
        TellDamagedFile(std::strcmp(file, ROLE_FILE) == 0 ? "人物文件" : "人物图片包", file, "人物无法显示");
    }
}

void CScene::ShowPoster() {
    m_bPoster = m_PosterAni.Load("ProgrammAni.GD", "正式版海报", 0) ? 1 : 0;
    if (!m_bPoster) SceneError("无法装载结束画面 %s\n", "正式版海报");
    ShowEndScreen();
}

void CScene::ShowEndScreen() {
    m_bEndKeysFree = 0;
    m_State.SetState(CSceneState::ENDING);
}

void SCENE_SetTitleStartMenu(void (*pfnStartMenu)()) { g_pfnTitleStartMenu = pfnStartMenu; }

void CScene::TellPlayer(const char* text, bool toTitle) {
    SceneError("%s\n", text);
    if (toTitle) {
        m_Script.StopRunning();
        m_bTitleAfterNotice = 1;
    }
    if (g_pMenuHost != nullptr && g_pMenuHost->ShowNotice(text)) {
        m_State.SetState(CSceneState::MENU);
        return;
    }
    if (m_bTitleAfterNotice) {
        m_bTitleAfterNotice = 0;
        ReturnToTitle(true);
    }
}

void CScene::TellDamagedFile(const char* what, const char* file, const char* loss) {
    if (std::find(m_FilesTold.begin(), m_FilesTold.end(), file) != m_FilesTold.end()) return;
    m_FilesTold.emplace_back(file);
    char text[400];
    std::snprintf(text, sizeof text, "%s %s 缺失或已损坏，%s。", what, file, loss);
    TellPlayer(text, false);
}

void CScene::ReturnToTitle(bool stopAudio) {
    // The poster was for the end it came with; a later end screen is "GAMEOVER" again.
    m_bPoster = 0;
    m_bEndKeysFree = 0;
    m_bTitleAfterNotice = 0;
    m_Dialog.Hide();
    if (stopAudio) StopSceneAudio();
    m_State.SetState(CSceneState::MAP);
    if (g_GameState != nullptr) g_GameState->SetState(CGameState::TITLE);
    if (g_pfnTitleStartMenu != nullptr) g_pfnTitleStartMenu();
    if (g_pMenuHost != nullptr) g_pMenuHost->OpenStartMenu();
}

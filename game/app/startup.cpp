// Entry, start-up, the main objects and the shutdown.
#include <cstdarg>
#include <cstdio>

#include "draw/ddapi.h"
#include "draw/ddfade.h"
#include "draw/ddsurface.h"
#include "media/dmapi.h"
#include "media/dsapi.h"
#include "menu/gamemenu.h"
#include "core/bmpani.h"
#include "core/console.h"
#include "core/gameglobals.h"
#include "app/gamemain.h"
#include "core/gamestate.h"
#include "core/input.h"
#include "app/sceneseam.h"
#include "core/random.h"
#include "core/stringsheet.h"
#include "menukit/menuglobals.h"
#include "menukit/menuini.h"
#include "app/title.h"
#include "world/foodtable.h"
#include "world/itemlist.h"
#include "world/scene.h"

CKeySequence g_KeySequence;

CTitle* g_pTitle = nullptr;

HWND g_hWndMain = nullptr;
BYTE g_bFullScreen = 0;
BYTE g_bInitDone = 0;
BYTE g_bAppActive = 1;

namespace {

// The scene's return to the title puts the title screen back at its start menu.
void TitleStartMenu() {
    if (g_pTitle != nullptr) g_pTitle->SetState(CTitle::START_MENU);
}

HANDLE g_hSingleInstance = nullptr;

// The menus' files, before anything shows: without the picture list or the picture pack no
// menu can be drawn, and the game ends saying which file is at fault; without the string
// sheet the labels are blank, and the game says so and goes on.
bool CheckMenuFiles() {
    char why[160], text[320];
    const char* file = MENU_INI_FILE;
    bool sound = MENU_CheckIniFile(why, sizeof why);
    if (sound) {
        file = MENU_PICTURE_PACK;
        sound = MENU_CheckPicturePack(why, sizeof why);
    }
    if (!sound) {
        std::snprintf(text, sizeof text, "%s：%s。游戏无法显示菜单，将会退出。", file, why);
        MessageBoxA(g_hWndMain, text, "Error", MB_OK | MB_ICONEXCLAMATION);
        SendMessageA(DD_GetMainWindow(), WM_DESTROY, 0, 0);
        return false;
    }
    if (const char* fault = g_StringSheet.Fault()) {
        std::snprintf(text, sizeof text, "%s：%s。菜单和战斗里的文字将是空白。", CStringSheet::kFile, fault);
        MessageBoxA(g_hWndMain, text, "Error", MB_OK | MB_ICONEXCLAMATION);
    }
    return true;
}

constexpr const char* kGameName = "Kelvarin2";
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kIconResource = 101;

template <class T>
void DeleteAndClear(T*& object) {
    T* doomed = object;
    object = nullptr;
    delete doomed;
}

}  // namespace

bool CreateSingleInstanceMutex(const char* name) {
    g_hSingleInstance = CreateMutexA(nullptr, FALSE, name);
    if (g_hSingleInstance == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        if (g_hSingleInstance != nullptr) CloseHandle(g_hSingleInstance);
        g_hSingleInstance = nullptr;
        return true;
    }
    return false;
}

void CloseSingleInstanceMutex() {
    if (g_hSingleInstance != nullptr) CloseHandle(g_hSingleInstance);
    g_hSingleInstance = nullptr;
}

int WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
    if (CreateSingleInstanceMutex(kGameName)) {
        // Leaving without a window or a box: the terminal at least says why.
        std::fputs("Kelvarin2 is already running: only one copy of the game may run at a time.\n", stderr);
        return -2;
    }

    g_bFullScreen = 0;
    if (MessageBoxA(nullptr, "使用全屏幕方式运行游戏么？", "《Kelvarin II》", MB_YESNO | MB_ICONQUESTION) == IDYES)
        g_bFullScreen = 1;

    if (!InitGame(hInstance, nCmdShow)) return -1;
    return GAME_MainLoop();
}

bool InitGame(HINSTANCE hInstance, int nCmdShow) {
    DDAPI_WindowClass wc;
    wc.dwFlags = DDWC_STYLE | DDWC_WNDPROC | DDWC_ICON | DDWC_CLASSNAME;
    wc.nStyle = CS_VREDRAW | CS_HREDRAW;
    wc.lpfnWndProc = MainWndProc;
    wc.hIcon = LoadIconA(hInstance, reinterpret_cast<LPCSTR>(static_cast<intptr_t>(kIconResource)));
    wc.hCursor = nullptr;
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kGameName;
    wc.bFramed = 0;
    wc.lpszMenuName = nullptr;
    g_hWndMain = DD_InitMainWindow(hInstance, nCmdShow, &wc, kScreenWidth, kScreenHeight);
    if (g_hWndMain == nullptr) return false;

    // The game runs without input devices: the key test then reports nothing held.
    g_Input.GetInput()->Init(hInstance, g_hWndMain);
    g_Input.SelectDevice();

    // Sound starts before the display, so it takes its cooperative level from the mode
    // the player chose. A failure closes the game as soon as the loop runs.
    if (DS_InitSound(g_hWndMain, 0, g_bFullScreen ? FALSE : TRUE) != 1) {
        if (MessageBoxA(GetActiveWindow(), "初始化 Direct Sound 声音出错!!请检查您的系统设置是否符合要求", "Error",
                        MB_OK | MB_ICONEXCLAMATION) == IDOK)
            PostMessageA(DD_GetMainWindow(), WM_DESTROY, 0, 0);
    }

    if (DD_InitGraph(kScreenWidth, kScreenHeight, 16, g_bFullScreen ? FALSE : TRUE) != 1) {
        if (MessageBoxA(g_hWndMain, "初始化 Direct Draw 显示出错!!请检查您的系统设置是否符合要求", "Error",
                        MB_OK | MB_ICONEXCLAMATION) == IDOK)
            SendMessageA(DD_GetMainWindow(), WM_DESTROY, 0, 0);
        // The shutdown has run (or the box was not confirmed): no game object may be made
        // on a display that is not there.
        return false;
    }

    DD_FadeSaveGama();
    if (!CheckMenuFiles()) return false;
    return CreateGameObjects();
}

void GAME_UnlockPhrase(const SYSTEMTIME& date, char* buffer, int size) {
    std::snprintf(buffer, static_cast<size_t>(size), "zorqel%d", (date.wYear * 7 + date.wMonth * 31 + date.wDay) % 97);
}

bool CreateGameObjects() {
    // Every run draws its own numbers from here on; tests that need a replay seed again.
    RandomInit();

    SYSTEMTIME today;
    GetLocalTime(&today);
    char phrase[16];
    GAME_UnlockPhrase(today, phrase, sizeof phrase);
    g_KeySequence.SetSequence(phrase);

    // A file that does not load leaves them empty, not as an earlier start in this process
    // left them: the game tells the player from what they hold.
    g_ItemList.Clear();
    g_ItemList.Load(ITEM_DATABASE_FILE);
    if (!g_FoodTable.Load(FOOD_TABLE_FILE)) g_FoodTable.Reset();

    // No menu shows yet, whatever a run before this one in the same process left behind.
    g_MenuStatus = CMenuStatus{};

    g_Console = ZE_NEW CConsole;
    g_MediaPlayer = ZE_NEW CDMDevice;
    g_SoundPlayer = ZE_NEW CDSSound;
    g_GameMenu = ZE_NEW CGameMenu;
    SCENE_Create();
    g_pTitle = ZE_NEW CTitle;
    SCENE_SetTitleStartMenu(TitleStartMenu);

    g_bInitDone = 1;
    return true;
}

void ReleaseGameObjects() {
    // Nothing may reach an object from here on, not even a message sent while it goes.
    g_bInitDone = 0;

    DeleteAndClear(g_GameState);
    DeleteAndClear(g_Console);
    DeleteAndClear(g_MediaPlayer);
    if (g_SoundPlayer != nullptr) {
        g_SoundPlayer->Stop();
        DS_ReleaseAllSounds();
        DeleteAndClear(g_SoundPlayer);
    }
    SCENE_SetTitleStartMenu(nullptr);
    DeleteAndClear(g_pTitle);
    SCENE_Release();
    DeleteAndClear(g_GameMenu);

    DD_QuitGraph();
    DS_QuitSound();
    MEM_CheckFreed();
    MEM_ReportLeaks();
}

int FatalError(int code, const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ReleaseGameObjects();
    MessageBoxA(g_hWndMain, text, kGameName, MB_OK);
    DestroyWindow(g_hWndMain);
    return code;
}

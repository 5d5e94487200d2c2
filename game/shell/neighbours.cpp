#include "shell/neighbours.h"

#include "shell/gamemain.h"

CGameMenu* g_GameMenu = nullptr;
CScene* g_pScene = nullptr;

// ---- the scene
// NOT BUILT YET: the world and story subsystem has no scene, so g_pScene stays null and
// every call below does nothing. When the scene exists these become the calls on
// g_pScene (made with the argument 0, after the menu manager and before the title).
void SCENE_Create() {}
void SCENE_Release() { g_pScene = nullptr; }
bool SCENE_Exists() { return g_pScene != nullptr; }
void SCENE_Update() {}
void SCENE_Draw() {}
void SCENE_OnMessage(HWND, UINT, WPARAM, LPARAM) {}
void SCENE_StartGame(int) {}

// ---- the menu manager
// NOT BUILT YET: the menus land on their own; until then g_GameMenu stays null and the
// title has no start menu to open. These become the calls on g_GameMenu (made after the
// sound-effect player, deleted last of the main objects).
void MENU_Create() {}
void MENU_Release() { g_GameMenu = nullptr; }
void MENU_OpenStartMenu() {}
void MENU_OnMessage(HWND, UINT, WPARAM, LPARAM) {}
void MENU_Update() {}

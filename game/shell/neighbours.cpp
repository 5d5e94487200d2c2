#include "shell/neighbours.h"

#include "shell/gamemain.h"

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


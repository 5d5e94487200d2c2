#include "shell/neighbours.h"

#include "shell/gamemain.h"
#include "shell/screenswitch.h"
#include "world/scriptcmd.h"

CScene* g_pScene = nullptr;

namespace {
// The scene owns the screen transition through which the story's gamma fades run, and it
// exists before the title starts its intro. Until there is a scene, the seam keeps one so
// the title's fades work.
CScreenSwitch* g_pSeamSwitch = nullptr;
}  // namespace

// ---- the scene
// NOT BUILT YET: the world and story subsystem has no scene, so g_pScene stays null and
// every call below does nothing. When the scene exists these become the calls on
// g_pScene (made with the argument 0, after the menu manager and before the title).
void SCENE_Create() {
    if (g_pSeamSwitch == nullptr) g_pSeamSwitch = ZE_NEW CScreenSwitch;
    g_ScriptCmdTable.SetScreenSwitch(g_pSeamSwitch);
}
void SCENE_Release() {
    g_pScene = nullptr;
    if (g_ScriptCmdTable.GetScreenSwitch() == g_pSeamSwitch) g_ScriptCmdTable.SetScreenSwitch(nullptr);
    delete g_pSeamSwitch;
    g_pSeamSwitch = nullptr;
}
bool SCENE_Exists() { return g_pScene != nullptr; }
void SCENE_Update() {}
void SCENE_Draw() {}
void SCENE_OnMessage(HWND, UINT, WPARAM, LPARAM) {}
void SCENE_StartGame(int) {}


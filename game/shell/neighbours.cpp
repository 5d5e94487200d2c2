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
CSceneSeam* g_pStandIn = nullptr;
}  // namespace

void SCENE_SetStandIn(CSceneSeam* standIn) { g_pStandIn = standIn; }

// ---- the scene
// NOT BUILT YET: the world and story subsystem has no scene, so g_pScene stays null and,
// without a stand-in, every call below does nothing. When the scene exists these become
// the calls on g_pScene (made with the argument 0, after the menu manager and before the
// title); a stand-in still answers first.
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
bool SCENE_Exists() { return g_pStandIn != nullptr || g_pScene != nullptr; }
void SCENE_Update() {
    if (g_pStandIn != nullptr) g_pStandIn->Update();
}
void SCENE_Draw() {
    if (g_pStandIn != nullptr) g_pStandIn->Draw();
}
void SCENE_OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_pStandIn != nullptr) g_pStandIn->OnMessage(hWnd, msg, wParam, lParam);
}
void SCENE_StartGame(int n) {
    if (g_pStandIn != nullptr) g_pStandIn->StartGame(n);
}


#include "app/sceneseam.h"

#include "world/scene.h"

namespace {
CSceneSeam* g_pStandIn = nullptr;
}  // namespace

void SCENE_SetStandIn(CSceneSeam* standIn) { g_pStandIn = standIn; }

// ---- the scene
// A stand-in answers in place of the real scene; the real one exists from start-up to
// shutdown all the same, because its transition and script engine serve the title too.
void SCENE_Create() {
    if (g_pScene == nullptr) g_pScene = ZE_NEW CScene(0);
}
void SCENE_Release() {
    delete g_pScene;
    g_pScene = nullptr;
}
bool SCENE_Exists() { return g_pStandIn != nullptr || g_pScene != nullptr; }
void SCENE_Update() {
    if (g_pStandIn != nullptr)
        g_pStandIn->Update();
    else if (g_pScene != nullptr)
        g_pScene->Update();
}
void SCENE_Draw() {
    if (g_pStandIn != nullptr)
        g_pStandIn->Draw();
    else if (g_pScene != nullptr)
        g_pScene->Draw();
}
void SCENE_OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_pStandIn != nullptr)
        g_pStandIn->OnMessage(hWnd, msg, wParam, lParam);
    else if (g_pScene != nullptr)
        g_pScene->OnMessage(hWnd, msg, wParam, lParam);
}
void SCENE_StartGame(int n) {
    if (g_pStandIn != nullptr)
        g_pStandIn->StartGame(n);
    else if (g_pScene != nullptr)
        g_pScene->StartGame(n);
}

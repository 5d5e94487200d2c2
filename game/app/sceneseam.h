// What the program (start-up, main loop, title) asks of the scene (world and story),
// gathered in one place. Every call copes with the scene being
// absent: without a scene no game can start.
#pragma once

#include "platform/win.h"

// ---- the scene (g_pScene)
// What game mode 1 asks of its scene each frame and on each message. The real scene
// answers through g_pScene; a stand-in set by SCENE_SetStandIn answers in its place, so
// the program's routing runs without a world.
class CSceneSeam {
public:
    virtual ~CSceneSeam() = default;
    virtual void Update() = 0;
    virtual void Draw() = 0;
    virtual void OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    virtual void StartGame(int n) = 0;
};
// Not owned; null gives the calls back to the real scene. SCENE_Create and SCENE_Release
// still make and delete the real scene's parts.
void SCENE_SetStandIn(CSceneSeam* standIn);

void SCENE_Create();
void SCENE_Release();
bool SCENE_Exists();
void SCENE_Update();
void SCENE_Draw();
void SCENE_OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// n: -1 the extra start entry, 0 a new game, 1 to 4 a save slot.
void SCENE_StartGame(int n);


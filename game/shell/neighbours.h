// What the shell asks of the scene (world and story), gathered in one place so the shell
// does not depend on how far that subsystem is built. Every call copes with the scene being
// absent: without a scene no game can start.
#pragma once

#include "platform/win.h"

// ---- the scene (g_pScene)
void SCENE_Create();
void SCENE_Release();
bool SCENE_Exists();
void SCENE_Update();
void SCENE_Draw();
void SCENE_OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// n: -1 the extra start entry, 0 a new game, 1 to 4 a save slot.
void SCENE_StartGame(int n);


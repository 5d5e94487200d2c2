// What the shell asks of the scene (world and story) and of the menu manager, gathered in
// one place so the shell does not depend on how far those subsystems are built. Every call
// copes with its object being absent: without a scene no game can start, and without a menu
// manager the title shows no start menu.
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

// ---- the menu manager (g_GameMenu)
void MENU_Create();
void MENU_Release();
void MENU_OpenStartMenu();
void MENU_OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
void MENU_Update();

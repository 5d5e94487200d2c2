// The program's entry and its frame: the single-instance guard, the full-screen question,
// the start-up of window, input, sound and display, the game's main objects, the message
// loop with one update and one draw per frame, the main window's procedure and the orderly
// shutdown. Window thread only.
#pragma once

#include "platform/win.h"
#include "core/keyflags.h"
#include "draw/zeframe.h"

class CTitle;

// ---------------------------------------------------------------- main objects and switches
// Made by CreateGameObjects, deleted (and cleared) by ReleaseGameObjects. The scene g_pScene
// lives in world/scene.h, the console, the media player and the sound-effect player in
// core/gameglobals.h, the menu manager g_GameMenu in menu/gamemenu.h.
extern CTitle* g_pTitle;

extern HWND g_hWndMain;
extern BYTE g_bFullScreen;
// Set once every main object exists; the window procedure forwards nothing before.
extern BYTE g_bInitDone;
// Frames run only while the application is active.
extern BYTE g_bAppActive;
extern CKeySequence g_KeySequence;

// ---------------------------------------------------------------- start-up and shutdown
// -2 when another copy runs, -1 when start-up fails, else the quit message's code.
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
// True when the program must not run: the lock could not be made or is held already.
bool CreateSingleInstanceMutex(const char* name);
void CloseSingleInstanceMutex();
bool InitGame(HINSTANCE hInstance, int nCmdShow);
bool CreateGameObjects();
// Safe to run again: a second run only leaves the display and sound and reports leaks.
void ReleaseGameObjects();
int FatalError(int code, const char* format, ...);
// The console's unlock phrase for a date: six letters and a number of one or two digits.
void GAME_UnlockPhrase(const SYSTEMTIME& date, char* buffer, int size);

// ---------------------------------------------------------------- the frame
// The message loop; returns the quit message's wParam.
int GAME_MainLoop();
void UpdateFrame();
void GameDrawFrame();
LRESULT MainWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The title screen, game mode 0: plays the intro script on its own script engine, then
// hands the screen to the start menu and turns the menu's choice into a new game, a loaded
// game or the end of the program.
#pragma once

#include "draw/ddsurface.h"
#include "core/bmpani.h"
#include "world/scriptengine.h"

class CTitle : public CMemObject {
public:
    enum { INTRO = 0, PRESS_START = 1, START_MENU = 2 };

    // Loads the pictures and starts the intro script.
    CTitle();
    virtual ~CTitle();
    CTitle(const CTitle&) = delete;
    CTitle& operator=(const CTitle&) = delete;

    // Always 1.
    int OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Update();
    void Draw();

    // The scene sets the state when it brings the player back to the title.
    int GetState() const { return m_nState; }
    void SetState(int state) { m_nState = state; }
    CScriptEngine& GetScript() { return m_Script; }

private:
    void OpenStartMenu();
    void OnMenuResult(LPARAM result);
    void StartGame(int n);

    CScriptEngine m_Script;
    CDDSurface m_Background;
    CBmpAni m_PressStart;
    int m_nState;
    bool m_bSkipIntro;  // the intro's pictures pack does not read whole
};

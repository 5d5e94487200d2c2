// Which top-level mode runs (the title screen or the scene), and the scene's own sub-state.
// Both holders remember the state they replaced.
#pragma once

#include "tools/debugapi.h"

class CGameState : public CMemObject {
public:
    enum { TITLE = 0, SCENE = 1 };

    CGameState() = default;
    virtual ~CGameState() = default;

    int GetState() const { return m_nState; }
    int GetPrevState() const { return m_nPrevState; }
    bool SetState(int mode);

private:
    int m_nState = TITLE;
    int m_nPrevState = TITLE;
};

// Created before the entry function; the shutdown deletes it.
extern CGameState* g_GameState;

class CSceneState {
public:
    enum { MAP = 0, MENU = 1, WORLDMAP = 2, ENDING = 3 };

    CSceneState() = default;
    virtual ~CSceneState() = default;

    CSceneState& SetState(int state);
    int GetState() const { return m_nState; }
    int GetPrevState() const { return m_nPrevState; }

private:
    int m_nState = MAP;
    int m_nPrevState = MAP;
};

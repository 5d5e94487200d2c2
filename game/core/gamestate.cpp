/*
 * Saving the outgoing state comes first; setting one state twice makes both fields equal.
 */
#include "core/gamestate.h"

CGameState* g_GameState = ZE_NEW CGameState;

bool CGameState::SetState(int mode) {
    m_nPrevState = m_nState;
    m_nState = mode;
    return true;
}

CSceneState& CSceneState::SetState(int state) {
    m_nPrevState = m_nState;
    m_nState = state;
    return *this;
}

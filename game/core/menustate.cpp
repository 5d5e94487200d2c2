/*
 * Holds the current and previous menu state and announces each change with a posted message, which
 * the receiver handles later from its queue, not inside SetState.
 */
#include "core/menustate.h"

#include <cstring>

#include "tools/debugapi.h"

constinit CMenuStatus g_MenuStatus;

void CMenuStatus::SetState(int nState, HWND hWnd) {
    m_nPrevState = m_nState;
    m_nState = nState;
    PostMessageA(hWnd, WM_COMMAND, static_cast<WPARAM>(m_nChangeKind), nState);
}

void CMenuStatus::SetChangeKind(int nState) {
    DEBUG_Assert(PLAY_STATE_RUN_CHANGED == nState || PROGRAM_STATE_CHANGED == nState);
    if (nState == PLAY_STATE_RUN_CHANGED || nState == PROGRAM_STATE_CHANGED) m_nChangeKind = nState;
}

void CMenuStatus::SetParam(const MENU_Param* par) {
    DEBUG_Assert(par != NULL);
    if (!par) return;
    std::memcpy(m_Param.nArg, par->nArg, sizeof m_Param.nArg);
    if (par->szText[0]) {
        std::memcpy(m_Param.szText, par->szText, sizeof m_Param.szText);
        // The source may fill the array without a terminator, so the last byte is forced to zero.
        m_Param.szText[sizeof m_Param.szText - 1] = 0;
    }
}

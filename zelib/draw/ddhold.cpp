/*
 * Keeps the holds that have a surface in one doubly linked list, so that releasing a surface can
 * empty whichever objects still point to it. A non-null m_lpSurface marks a hold as linked, so Set
 * must unlink before it stores the new pointer. DD_ForgetSurface walks the list and flags matching
 * holds as gone.
 */
#include "draw/ddhold.h"

#include "draw/ddglobals.h"

namespace {

// Constant-initialised: holds that are static objects link and unlink into it at any time.
constinit CDDSurfaceHold* s_pFirst = nullptr;

}  // namespace

CDDSurfaceHold::~CDDSurfaceHold() { Unlink(); }

void CDDSurfaceHold::Set(LPDIRECTDRAWSURFACE7 lpSurface) {
    Unlink();
    m_lpSurface = lpSurface;
    m_bGone = 0;
    if (m_lpSurface) Link();
}

void CDDSurfaceHold::Link() {
    m_pPrev = nullptr;
    m_pNext = s_pFirst;
    if (s_pFirst) s_pFirst->m_pPrev = this;
    s_pFirst = this;
}

void CDDSurfaceHold::Unlink() {
    if (!m_lpSurface) return;
    if (m_pPrev)
        m_pPrev->m_pNext = m_pNext;
    else if (s_pFirst == this)
        s_pFirst = m_pNext;
    if (m_pNext) m_pNext->m_pPrev = m_pPrev;
    m_pPrev = m_pNext = nullptr;
}

void DD_ForgetSurface(LPDIRECTDRAWSURFACE7 lpSurface) {
    if (!lpSurface) return;
    if (D3D_lpCurrentTexture == lpSurface) D3D_lpCurrentTexture = nullptr;
    for (CDDSurfaceHold* hold = s_pFirst; hold;) {
        // Read before Unlink, which clears m_pNext and would end the walk early.
        CDDSurfaceHold* next = hold->m_pNext;
        if (hold->m_lpSurface == lpSurface) {
            hold->Unlink();
            hold->m_lpSurface = nullptr;
            hold->m_bGone = 1;
        }
        hold = next;
    }
}

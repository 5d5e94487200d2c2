// A DirectDraw surface kept by an object beyond one call: the surface a font draws on,
// the one a movie's frames are copied to. When the display layer releases a surface (its
// surface objects, or the screens when graph mode ends) it empties every hold of that
// surface first, so the holder finds the surface gone instead of reading freed memory.
// Window thread only.
#pragma once

#include "platform/ddraw.h"
#include "platform/wintypes.h"

class CDDSurfaceHold {
public:
    constexpr CDDSurfaceHold() = default;
    ~CDDSurfaceHold();
    CDDSurfaceHold(const CDDSurfaceHold&) = delete;
    CDDSurfaceHold& operator=(const CDDSurfaceHold&) = delete;

    // Holds the surface (null: none); forgets that an earlier one was released.
    void Set(LPDIRECTDRAWSURFACE7 lpSurface);
    // The surface held; null when none was set or it has been released since.
    LPDIRECTDRAWSURFACE7 Get() const { return m_lpSurface; }
    // Whether the surface last set was released by the display layer.
    BOOL IsGone() const { return m_bGone; }

private:
    friend void DD_ForgetSurface(LPDIRECTDRAWSURFACE7 lpSurface);
    void Link();
    void Unlink();

    LPDIRECTDRAWSURFACE7 m_lpSurface = nullptr;
    BOOL m_bGone = 0;
    // Holds of a surface are linked in one list while they hold one.
    CDDSurfaceHold* m_pPrev = nullptr;
    CDDSurfaceHold* m_pNext = nullptr;
};

// Empties every hold of the surface; the display layer calls it before the surface's last
// reference goes.
void DD_ForgetSurface(LPDIRECTDRAWSURFACE7 lpSurface);

// Presenting the back buffer and projecting points with the device's view.
#include "3d/d3dpresent.h"

#include <cstdio>
#include <cstring>

#include "3d/d3dapi.h"
#include "draw/ddinternal.h"

// Presents the back buffer by copying it to the front surface, and turns world points into screen
// pixels with values cached from the device. D3D_UpdateProjection fills the cache and
// D3D_ProjectXYZ works from it without asking the device, so the update must follow a change of
// camera or viewport. D3D_ShadePoints makes that call itself, then recolours the pixels around its
// points in the locked back buffer.
int D3D_nScreenWidth = 0, D3D_nScreenHeight = 0;
int D3D_nHalfWidth = 0, D3D_nHalfHeight = 0;
D3DXMATRIX D3D_ViewProjection;

namespace {

void LogFlipFailure(HRESULT hr) {
    char text[256];
    std::strcpy(text, "FlipScreen Window Mode - ");
    D3D_LogError(hr, text);
}

// Without a back buffer the 2D layer's screen update stands in.
void UpdateWithoutBackBuffer() {
    DD_UpdateScreen(nullptr);
    OutputDebugStringA("No Double Buffering, but flip screen!\n");
}

int Min(int a, int b) { return a < b ? a : b; }

}  // namespace

void D3D_FlipScreen(const RECT* sourceRect, const RECT* destRect) {
    if (!DD_lpDDSFront) return;
    if (!DD_bDoubleBuffer) {
        UpdateWithoutBackBuffer();
        return;
    }
    // A source rectangle gives only its size: the picture is always taken from the back
    // buffer's top-left corner.
    RECT src = {0, 0, DD_nGraphWidth, DD_nGraphHeight};
    // {100, 50, 420, 290} becomes {0, 0, 320, 240}; a size beyond the graph mode is cut to it.
    if (sourceRect) {
        src.right = Min(sourceRect->right - sourceRect->left, DD_nGraphWidth);
        src.bottom = Min(sourceRect->bottom - sourceRect->top, DD_nGraphHeight);
    }
    RECT dest;
    if (destRect) {
        dest = *destRect;
    } else {
        const RECT client = DD_ClientRectOnScreen();
        // The graph mode's size, not the window's, so a whole picture is copied pixel for pixel.
        // D3D_FlipBackScreen passes the client area itself, and Blt stretches the picture to it.
        dest = {client.left, client.top, client.left + DD_nGraphWidth, client.top + DD_nGraphHeight};
    }
    HRESULT hr = DD_lpDDSFront->Blt(&dest, DD_lpDDSBack, &src, DDBLT_WAIT, nullptr);
    if (hr != DD_OK) LogFlipFailure(hr);
}

BOOL D3D_FlipBackScreen() {
    if (!DD_lpDDSFront) return 0;
    if (!DD_bDoubleBuffer) {
        UpdateWithoutBackBuffer();
        return 1;
    }
    RECT src = {0, 0, DD_nGraphWidth, DD_nGraphHeight};
    RECT dest = DD_ClientRectOnScreen();
    HRESULT hr = DD_lpDDSFront->Blt(&dest, DD_lpDDSBack, &src, DDBLT_WAIT, nullptr);
    if (hr != DD_OK) {
        LogFlipFailure(hr);
        return 0;
    }
    return 1;
}

void D3D_WaitBltDone() {
    // Only a blit still under way is waited for: any other answer (a lost surface) would
    // never change by waiting.
    auto wait = [](LPDIRECTDRAWSURFACE7 surface) {
        while (surface->GetBltStatus(DDGBS_ISBLTDONE) == DDERR_WASSTILLDRAWING) {
        }
    };
    if (D3D_lpDDSZBuffer) wait(D3D_lpDDSZBuffer);
    DEBUG_Assert(DD_GetBackScreen());
    if (DD_GetBackScreen()) wait(DD_GetBackScreen());
}

void D3D_UpdateProjection() {
    LPDIRECT3DDEVICE7 device = D3D_GetDevice();
    if (!device) return;
    D3DVIEWPORT7 viewport{};
    device->GetViewport(&viewport);
    D3D_nScreenWidth = static_cast<int>(viewport.dwX + viewport.dwWidth);
    D3D_nScreenHeight = static_cast<int>(viewport.dwY + viewport.dwHeight);
    D3D_nHalfWidth = static_cast<int>(static_cast<unsigned>(D3D_nScreenWidth) >> 1);
    D3D_nHalfHeight = static_cast<int>(static_cast<unsigned>(D3D_nScreenHeight) >> 1);
    D3DXMATRIX world, view, projection;
    device->GetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    device->GetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    device->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
    // Direct3D multiplies row vectors, so the view comes first. The world matrix takes no part,
    // and D3D_ProjectXYZ therefore expects world coordinates.
    D3DXMatrixMultiply(&D3D_ViewProjection, &view, &projection);
}

// Divides by w and maps -1..1 to pixels, with y turned over because screen rows count downwards.
// On a 640 by 480 viewport at the origin, x/w = 0.5 and y/w = 0.5 give 1.5 * 320 = 480 and 0.5 *
// 240 = 120. The right and bottom edges count as inside, so x may come back as 640, one past the
// last pixel.
BOOL D3D_ProjectXYZ(D3DVECTOR* out, float x, float y, float z) {
    const D3DXVECTOR3 in(x, y, z);
    D3DXVECTOR4 h;
    D3DXVec3Transform(&h, &in, &D3D_ViewProjection);
    const float sx = (h.x / h.w + 1.f) * static_cast<float>(D3D_nHalfWidth);
    const float sy = (1.f - h.y / h.w) * static_cast<float>(D3D_nHalfHeight);
    out->x = sx;
    out->y = sy;
    out->z = z;
    return sx >= 0.f && sx <= static_cast<float>(D3D_nScreenWidth) && sy >= 0.f &&
           sy <= static_cast<float>(D3D_nScreenHeight);
}

BOOL D3D_ProjectPoint(D3DVECTOR* point) { return D3D_ProjectXYZ(point, point->x, point->y, point->z); }

D3DXVECTOR4* D3D_ShadowPoint(D3DXVECTOR4* point, D3DXVECTOR4 light) {
    const D3DXPLANE ground(0.f, 0.f, 1.f, 0.f);
    D3DXMATRIX shadow;
    D3DXMatrixShadow(&shadow, &light, &ground);
    const D3DXVECTOR3 position(point->x, point->y, point->z);
    D3DXVec3Transform(point, &position, &shadow);
    return point;
}

namespace {

// 555: every channel an eighth; 565: red and green raised by 9, blue by 1, each stopping at
// the top of its field.
WORD Shade(WORD pixel, bool is555) {
    if (is555) {
        const int r = (pixel >> 10) & 31, g = (pixel >> 5) & 31, b = pixel & 31;
        return static_cast<WORD>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    }
    int r = (pixel >> 11) & 31, g = (pixel >> 5) & 63, b = pixel & 31;
    // The integer division drops the fraction of 9.56: red 20 gives 2956 / 100 = 29, and red 25
    // gives 34, held at 31.
    r = Min((r * 100 + 956) / 100, 31);
    g = Min((g * 100 + 936) / 100, 63);
    b = Min((b * 100 + 120) / 100, 31);
    return static_cast<WORD>(r << 11 | g << 5 | b);
}

}  // namespace

void D3D_ShadePoints(const D3DVECTOR* points, int count) {
    D3D_UpdateProjection();
    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    // The lock is tried last, so an empty list returns with nothing to unlock. Past this line the
    // unlock at the end must be reached.
    if (!points || count <= 0 || !DD_LockBackScreen(&ddsd)) return;
    auto* bits = static_cast<BYTE*>(ddsd.lpSurface);
    const int width = static_cast<int>(ddsd.dwWidth), height = static_cast<int>(ddsd.dwHeight);
    const bool is555 = DD_bIs555 == 1;
    for (int i = 0; i < count; ++i) {
        D3DVECTOR screen = points[i];
        // A point off the screen is dropped whole, even where its rectangle would still reach in.
        if (!D3D_ProjectPoint(&screen)) continue;
        const int px = static_cast<int>(screen.x), py = static_cast<int>(screen.y);
        // The rectangle covers 150 rows, from 70 above the point to 79 below, and 210 columns,
        // from 100 left to 109 right; parts beyond the surface are skipped. Where rectangles
        // overlap, a pixel is shaded once for each.
        for (int y = py - 70; y < py - 70 + 150; ++y) {
            if (y < 0 || y >= height) continue;
            // Rows lie a pitch apart, whatever the graph mode's width.
            WORD* row = reinterpret_cast<WORD*>(bits + static_cast<long>(y) * ddsd.lPitch);
            for (int x = px - 100; x < px - 100 + 210; ++x) {
                if (x >= 0 && x < width) row[x] = Shade(row[x], is555);
            }
        }
    }
    DD_UnlockBackScreen();
}

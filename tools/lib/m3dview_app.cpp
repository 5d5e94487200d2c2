/*
 * Runs one viewer session: opens the window, enters graph mode, loads either one texture for a
 * spinning quad or a scene, and draws a frame whenever no message is waiting. The window procedure
 * reaches the scene through g_scene, which is set only after a successful load and cleared before
 * the release. The loop ends on WM_QUIT alone, so a closed window and a finished frame count leave
 * by the same path. What was loaded is then released before graph mode ends, and the window goes
 * last.
 */
#include "lib/m3dview_app.h"

#include <cmath>
#include <cstdio>

#include "3d/d3dapi.h"
#include "3d/d3dpresent.h"
#include "3d/d3dstate.h"
#include "3d/d3dtexture.h"
#include "draw/ddapi.h"
#include "draw/ddsurface.h"
#include "draw/mpcxfile.h"
#include "lib/bmp_file.h"
#include "lib/m3dview_scene.h"
#include "platform/d3dx.h"
#include "platform/win.h"

namespace kt {

namespace {

constexpr const char* kPacker = "3D\\Texture.pak";
constexpr const char* kTexture = "Checker";
constexpr int kMipLevels = 2;

// Position, normal, colour and one texture pair: the untransformed vertex the models use.
struct QuadVertex {
    float x, y, z;
    float nx, ny, nz;
    DWORD diffuse;
    float tu, tv;
};
// 12 bytes of position, 12 of normal, 4 of colour and 8 of texture pair make the 36 that Direct3D
// steps by for kQuadFormat. The check catches padding but not two fields swapped.
static_assert(sizeof(QuadVertex) == 36);
constexpr DWORD kQuadFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The scene being played, for the window procedure; null while the quad is shown.
M3DScene* g_scene = nullptr;

LRESULT ViewerProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) DestroyWindow(hWnd);
        else if (g_scene) g_scene->Key(int(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        // The halves of lParam are signed: through short, 0xFFFF becomes -1 and not 65535.
        if (g_scene) g_scene->Click(int(short(LOWORD(lParam))), int(short(HIWORD(lParam))));
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of wParam itself, so they are masked off before the
        // compare. Other system commands end here without default handling.
        if ((wParam & 0xFFF0) == SC_CLOSE) DestroyWindow(hWnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_DD_SURFACELOST:
        if (D3D_RestoreSurfaces()) D3D_RestoreTextures();
        return 0;
    default:
        return DefWindowProc(hWnd, msg, wParam, lParam);
    }
}

// Camera, light and material of the quad; set once, the states stay.
void SetUpScene() {
    LPDIRECT3DDEVICE7 device = D3D_GetDevice();
    D3DXMATRIX view, projection;
    // The eye is about 3.2 from the quad's centre and the corners lie 1.4 from it, so the whole
    // turn stays between the near plane at 0.5 and the far one at 20.
    const D3DXVECTOR3 eye(0.f, -1.6f, -2.8f), at(0.f, 0.f, 0.f), up(0.f, -1.f, 0.f);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 3.f, 640.f / 480.f, 0.5f, 20.f);
    D3D_SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    D3D_SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);

    D3DMATERIAL7 material{};
    material.diffuse = {{1.f}, {1.f}, {1.f}, {1.f}};
    material.ambient = {{1.f}, {1.f}, {1.f}, {1.f}};
    D3D_TRY(D3D_GetDevice()->SetMaterial ( &material ));
    D3DLIGHT7 light{};
    light.dltType = D3DLIGHT_POINT;
    light.dcvDiffuse = {{1.f}, {1.f}, {0.95f}, {1.f}};
    light.dvPosition = {{0.6f}, {-1.2f}, {-2.2f}};
    light.dvRange = D3DLIGHT_RANGE_MAX;
    // Light falls off as 1 / (0.9 + 0.3 d): at the quad's centre, about 2.58 away, roughly 0.6 of
    // it arrives.
    light.dvAttenuation0 = 0.9f;
    light.dvAttenuation1 = 0.3f;
    D3D_TRY(D3D_GetDevice()->SetLight ( 0, &light ));
    D3D_TRY(D3D_GetDevice()->LightEnable ( 0, TRUE ));
    D3D_SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    D3D_SetRenderState(D3DRENDERSTATE_AMBIENT, 0x303030);
    // Both sides of the quad show as it turns.
    D3D_SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    D3D_SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
    D3D_TRY(D3D_GetDevice()->SetTextureStageState ( 0, D3DTSS_COLOROP, D3DTOP_MODULATE ));
    (void)device;
}

void DrawFrame(CDDSurface* texture, int frame) {
    D3D_ClearScreen(0xFF000000u | kM3DViewClearColor);
    if (D3D_GetDevice()->BeginScene() != D3D_OK) return;
    D3DXMATRIX world;
    // The angle comes from the frame number and not from a running sum, so a given frame looks the
    // same in each run; a full turn takes about 209 frames.
    D3DXMatrixRotationZ(&world, kM3DViewSpinPerFrame * static_cast<float>(frame));
    D3D_SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    D3D_SetTexture(0, texture->GetSurface());
    // The quad lies on the ground, its normal facing the sky (negative z); the texture
    // repeats twice across it.
    QuadVertex quad[4] = {
        {-1.f, -1.f, 0.f, 0.f, 0.f, -1.f, 0xFFFFFFFF, 0.f, 0.f},
        {1.f, -1.f, 0.f, 0.f, 0.f, -1.f, 0xFFFFFFFF, 2.f, 0.f},
        {-1.f, 1.f, 0.f, 0.f, 0.f, -1.f, 0xFFFFFFFF, 0.f, 2.f},
        {1.f, 1.f, 0.f, 0.f, 0.f, -1.f, 0xFFFFFFFF, 2.f, 2.f},
    };
    D3D_DrawPrimitive(D3DPT_TRIANGLESTRIP, kQuadFormat, quad, 4, D3DDP_WAIT);
    D3D_GetDevice()->EndScene();
    D3D_FlipBackScreen();
}

bool WriteShot(const std::string& path) {
    const Picture pic = FrontBufferPicture();
    if (pic.pixels.empty()) return false;
    return WriteBmp(path, pic);
}

// Unbinds the texture from stage 0 before giving up the reference, and deletes the object only
// when its count has reached zero. The caller's pointer is nulled, so a second call does nothing.
void ReleaseTexture(CDDSurface*& texture) {
    if (!texture) return;
    D3D_SetTexture(0, nullptr);
    texture->Release();
    if (texture->m_nRefCount == 0) delete texture;
    texture = nullptr;
}

}  // namespace

Picture FrontBufferPicture() {
    Picture pic;
    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    if (!DD_GetFrontScreen() || !DD_LockFrontScreen(&ddsd)) return pic;
    const bool is555 = ddsd.ddpfPixelFormat.dwRBitMask == 0x7C00;
    pic = Picture(static_cast<int>(ddsd.dwWidth), static_cast<int>(ddsd.dwHeight));
    for (int y = 0; y < pic.height; ++y) {
        // lPitch counts bytes and may exceed the width times two, so the row is found before the
        // cast to WORD.
        const WORD* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(ddsd.lpSurface) + y * ddsd.lPitch);
        for (int x = 0; x < pic.width; ++x) {
            const WORD p = row[x];
            const int r = is555 ? (p >> 10) & 31 : (p >> 11) & 31;
            // Five-bit green is widened to six by repeating its top bit: 31 becomes 63 and 16
            // becomes 33, so both formats share the scaling below.
            const int g = is555 ? ((p >> 5) & 31) << 1 | ((p >> 9) & 1) : (p >> 5) & 63;
            const int b = p & 31;
            // The top bits are repeated in the low ones so that full range is reached: 31 gives
            // 248 | 7 = 255, and 0 stays 0.
            pic.At(x, y) = {static_cast<std::uint8_t>(r << 3 | r >> 2), static_cast<std::uint8_t>(g << 2 | g >> 4),
                            static_cast<std::uint8_t>(b << 3 | b >> 2)};
        }
    }
    DD_UnlockFrontScreen();
    return pic;
}

int RunM3DView(const M3DViewOptions& opt) {
    DDAPI_WindowClass wc;
    wc.dwFlags = DDWC_WNDPROC | DDWC_CLASSNAME;
    wc.lpfnWndProc = ViewerProc;
    wc.lpszClassName = "Kelvarin 3D Viewer";
    wc.bFramed = 1;
    HWND hwnd = DD_InitMainWindow(GetModuleHandle(nullptr), SW_SHOW, &wc, 640, 480);
    if (!hwnd) return 1;
    if (!D3D_InitGraph(640, 480, 16, 1, 1)) {
        D3D_QuitGraph();
        DD_DestroyWindow(hwnd);
        return 1;
    }
    CDDSurface* texture = nullptr;
    M3DScene scene;
    const bool packer = MPCXF_OpenPacker(kPacker) != 0;
    bool loaded = false;
    // Just one of the two loads runs, and it must finish while the pack is open.
    if (packer && opt.scene.empty()) loaded = MD_CreateSurfaceFromPCX(&texture, kTexture, 1, 1, kMipLevels, CLR_INVALID);
    if (packer && !opt.scene.empty()) loaded = scene.Load(opt.scene.c_str());
    if (packer) MPCXF_ClosePacker();
    int result = loaded ? 0 : 1;
    if (loaded) {
        if (opt.scene.empty()) SetUpScene();
        else g_scene = &scene;
        int frame = 0;
        MSG msg{};
        for (;;) {
            if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) break;
                TranslateMessage(&msg);
                DispatchMessage(&msg);
                continue;
            }
            if (g_scene) g_scene->Draw(frame);
            else DrawFrame(texture, frame);
            if (opt.onFrame) opt.onFrame(frame);
            ++frame;
            // With frames = 3, frames 0, 1 and 2 are drawn before this holds. The shot is taken
            // while the window still exists; DestroyWindow then leads to WM_QUIT, which the next
            // pass of the loop picks up.
            if (opt.frames > 0 && frame >= opt.frames) {
                if (!opt.shot.empty() && !WriteShot(opt.shot)) result = 1;
                DestroyWindow(hwnd);
                continue;
            }
            Sleep(g_scene ? DWORD(g_scene->FrameTime()) : 30);
        }
    }
    g_scene = nullptr;
    // Released by hand because the destructor would run only after graph mode has ended; its own
    // Release then finds an empty scene.
    scene.Release();
    ReleaseTexture(texture);
    D3D_QuitGraph();
    // Also when the window is gone already: its class and the display's hold on it go too.
    DD_DestroyWindow(hwnd);
    MSG msg;
    // Messages left over are dropped, above all a WM_QUIT posted when the window went after a
    // failed load: it would end the loop of a later run in this process at once.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    return result;
}

}  // namespace kt

// The widget base: creation from a BMP file, a 256-colour pack or the bitmap bag, drawing
// with clipping and the frame grid, hit tests, hot keys, dialog membership and the list of
// every created widget.
#include "ui/uisurface.h"

#include <cstdio>
#include <cstring>

#include "draw/ddapi.h"
#include "pak/bmppack.h"
#include "platform/files.h"
#include "tools/zestring.h"
#include "ui/uimdialog.h"

constinit CContainer<CUISurface*, 256> g_SurfaceList;

CDSSound& UI_GetSound() {
    static CDSSound sound;
    return sound;
}
CDSSound& g_UISound = UI_GetSound();

char CUISurface::s_szPackFile[UI_NAME_SIZE];
char CUISurface::s_szLWCFile[UI_NAME_SIZE];
char CUISurface::s_szSoundFile[UI_NAME_SIZE];

namespace {

void CopyName(char* dst, const char* src) { std::snprintf(dst, UI_NAME_SIZE, "%s", src ? src : ""); }

bool IsEmptyRect(const RECT& rc) { return rc.right <= rc.left || rc.bottom <= rc.top; }

// Library blit flags for a picture drawn with or without its colour key.
DWORD KeyFlags(BOOL bColorKey) { return (bColorKey ? DDBLTFAST_SRCCOLORKEY : 0) | DDBLTFAST_WAIT; }

bool IsLost(LPDIRECTDRAWSURFACE7 lpSurface) { return lpSurface && lpSurface->IsLost() == DDERR_SURFACELOST; }

}  // namespace

// ---------------------------------------------------------------- hot keys and sounds

BOOL UI_HotKeyMatches(int nHotKey, int nKey) {
    if (nKey == nHotKey) return 1;
    if ((nHotKey & UI_HOTKEY_FLAGS) != UI_HOTKEY_FLAGS) return 0;
    struct Named {
        int flag;
        int key;
    };
    static const Named named[] = {{UI_HOTKEY_SPACE, VK_SPACE}, {UI_HOTKEY_ENTER, VK_RETURN},
                                  {UI_HOTKEY_ESC, VK_ESCAPE},  {UI_HOTKEY_YES, 'Y'},
                                  {UI_HOTKEY_NO, 'N'}};
    for (const Named& n : named)
        if ((nHotKey & n.flag) && nKey == n.key) return 1;
    return 0;
}

void UI_PlaySound(int nID) {
    if (!CUISurface::GetSoundFile()[0] || nID == UI_NO_SOUND) return;
    UI_GetSound().PlayID(static_cast<DWORD>(nID), FALSE);
}

// ---------------------------------------------------------------- the list of widgets

void RestoreAllWidgets() {
    DWORD seen = 0;
    for (DWORD i = 0; i < g_SurfaceList.GetMax() && seen < g_SurfaceList.GetCount(); ++i) {
        CUISurface* widget = nullptr;
        if (!g_SurfaceList.Get(i, &widget)) continue;
        ++seen;
        widget->RestoreBitmap();
    }
}

// Every slot, not only as many as the count says: slots are not kept together, so a
// listed widget may stand above the count.
void ClearSurfaceList() { g_SurfaceList.Clear(); }

// ---------------------------------------------------------------- process-wide packs

void CUISurface::SetPackFile(const char* name) { CopyName(s_szPackFile, name); }

BOOL CUISurface::SetLWCFile(const char* name) {
    if (!name || !name[0]) {
        s_szLWCFile[0] = 0;
        return 0;
    }
    char cwd[MAX_PATH] = {};
    GetCurrentDirectory(sizeof cwd, cwd);
    FILE* fp = plat::OpenFile(name, "rb");
    SetCurrentDirectory(cwd);
    if (!fp) {
        OutputDebugString("CUISurface Error : LWC File does not exists : ");
        OutputDebugString(name);
        OutputDebugString("\n");
        return 0;
    }
    std::fclose(fp);
    CopyName(s_szLWCFile, name);
    return 1;
}

void CUISurface::GetLWCFile(char* buffer) { std::strcpy(buffer, s_szLWCFile); }

void CUISurface::SetSoundFile(const char* name) {
    CopyName(s_szSoundFile, name);
    if (s_szSoundFile[0]) UI_GetSound().OpenPack(s_szSoundFile);
}

// ---------------------------------------------------------------- life

CUISurface::CUISurface() {
    UI_GetSound();
    Init();
}

CUISurface::~CUISurface() {
    Unlist();
    Init();
}

void CUISurface::Init() {
    m_bAnimation = 0;
    m_nAnimSteps = 1;
    m_nAnimStep = 0;
    m_nAnimReserved = 0;
    m_dwAnimDelay = 0;
    m_dwAnimLastTime = 0;
    m_nID = -1;
    m_szPackFile[0] = 0;
    m_szLWCFile[0] = 0;
    m_nWidth = m_nHeight = 0;
    m_bCreated = 0;
    m_bSaveBackground = 0;
    m_nDrawFlag = 0;
    m_nHotKey = 0;
    m_bKeyHeld = 0;
    m_nFrameCount = 1;
    m_nFrame = 0;
    m_nX = m_nY = 0;
    m_rcWidget = RECT{0, 0, 0, 0};
    m_bColorKey = 0;
    m_bFramesStacked = 1;
    m_bEnabled = 1;
    m_nUserData[0] = m_nUserData[1] = 0;
    m_pDialog = nullptr;
    m_nHoverSound = m_nClickSound = UI_NO_SOUND;
    m_bHoverArmed = 0;
    m_bNoRestore = 0;
    m_szFileName[0] = 0;
}

void CUISurface::Unlist() {
    // By address: two widgets may well show the same picture.
    g_SurfaceList.Remove(this);
    if (m_pDialog) m_pDialog->RemoveControl(this);
    m_BitmapSurface.Release();
    m_BackSurface.Release();
}

BOOL CUISurface::Create(const char* szFile, BOOL bColorKey, int nMemory) {
    // A second creation starts afresh and keeps the one list entry.
    if (m_bCreated) {
        Unlist();
        InitKeepingLayout();
    }
    if (!szFile) szFile = "";
    BOOL ok;
    if (s_szLWCFile[0]) {
        ok = LoadFromLWC(szFile, bColorKey);
    } else if (s_szPackFile[0]) {
        ok = LoadFromBag(szFile, bColorKey, nMemory);
    } else {
        // A missing or broken picture fails this widget only; the display logs it.
        ok = m_BitmapSurface.LoadBitmap(szFile, bColorKey, nMemory);
    }
    if (!ok) {
        m_BitmapSurface.Release();
        return 0;
    }
    SIZE size = m_BitmapSurface.GetSize();
    m_nWidth = size.cx;
    m_nHeight = size.cy;
    CopyName(m_szFileName, szFile);
    m_bCreated = 1;
    m_nDrawFlag = 0;
    m_bColorKey = bColorKey;
    // Graph mode's end releases every surface: the list is forgotten with them.
    DD_SetReleaseAllHook(ClearSurfaceList);
    if (g_SurfaceList.Add(this) < 0) OutputDebugString("CUISurface::Create() : the widget list is full\n");
    return 1;
}

BOOL CUISurface::LoadFromLWC(const char* szFile, BOOL bColorKey) {
    CopyName(m_szLWCFile, s_szLWCFile);
    CLwcPackage pack(m_szLWCFile);
    pack.SetWindow(DD_GetMainWindow());
    char entry[LWC_NAME_SIZE];
    GetPathTail(szFile, entry, 1);
    LWC_Bitmap bitmap{};
    char message[UI_NAME_SIZE + 80];
    if (!pack.GetBitmapByName(entry, &bitmap)) {
        std::snprintf(message, sizeof message, "CUISurface Create Error (0) : load bitmap error : <%s>", szFile);
        OutputDebugString(message);
        return 0;
    }
    HWND hWnd = DD_GetMainWindow();
    HDC hdc = GetDC(hWnd);
    HBITMAP hBitmap = CreateDIBitmap(hdc, &bitmap.bmiHeader, CBM_INIT, bitmap.bufData,
                                     reinterpret_cast<const BITMAPINFO*>(&bitmap), DIB_RGB_COLORS);
    ReleaseDC(hWnd, hdc);
    CLwcPackage::FreeBitmap(&bitmap);
    if (!hBitmap) {
        std::snprintf(message, sizeof message, "CUISurface Create Error (1) : CreateDIBitmap Error : <%s>", szFile);
        OutputDebugString(message);
        return 0;
    }
    BITMAP info{};
    GetObject(hBitmap, sizeof info, &info);
    BOOL ok = info.bmWidth > 0 && info.bmHeight > 0 &&
              m_BitmapSurface.Create(info.bmWidth, info.bmHeight, bColorKey, DDSURF_SYSTEMMEMORY);
    if (ok) ok = m_BitmapSurface.CopyBitmap(hBitmap) == DD_OK;
    DeleteObject(hBitmap);
    return ok;
}

void CUISurface::Destroy() {
    Unlist();
    UI_GetSound().Release();
    InitKeepingLayout();
}

bool CUISurface::FileOpens(const char* name) {
    FILE* fp = name != nullptr && name[0] != 0 ? plat::OpenFile(name, "rb") : nullptr;
    if (fp == nullptr) return false;
    std::fclose(fp);
    return true;
}

void CUISurface::InitKeepingLayout() {
    // Where the widget stands and how its frames lie belong to whoever laid it out (its own
    // class, or its owner before creating it): a new picture takes the same place.
    const int x = m_nX, y = m_nY, frames = m_nFrameCount;
    const BOOL stacked = m_bFramesStacked;
    Init();
    m_nX = x;
    m_nY = y;
    m_nFrameCount = frames;
    m_bFramesStacked = stacked;
}

// ---------------------------------------------------------------- drawing

void CUISurface::FrameCell(int* pWidth, int* pHeight) const {
    // A count below 1 draws the bitmap as one frame (or one step).
    const int frames = m_nFrameCount < 1 ? 1 : m_nFrameCount;
    const int steps = m_nAnimSteps < 1 ? 1 : m_nAnimSteps;
    if (m_bFramesStacked) {
        *pHeight = m_nHeight / frames;
        *pWidth = m_bAnimation ? m_nWidth / steps : m_nWidth;
    } else {
        *pWidth = m_nWidth / frames;
        *pHeight = m_bAnimation ? m_nHeight / steps : m_nHeight;
    }
}

void CUISurface::GetFrameSize(int* pWidth, int* pHeight) const { FrameCell(pWidth, pHeight); }

BOOL CUISurface::Draw() {
    if (!m_bCreated || !m_BitmapSurface.GetSurface()) return 0;
    int fw, fh;
    FrameCell(&fw, &fh);
    const int frame = (m_nFrame >= 0 && m_nFrame < m_nFrameCount) ? m_nFrame : 0;
    const int step = m_bAnimation ? m_nAnimStep : 0;

    int clipWidth = 0, clipHeight = 0;
    LPDIRECTDRAWSURFACE7 lpDest = nullptr;
    if (m_pDialog) {
        m_pDialog->GetSize(&clipWidth, &clipHeight);
        lpDest = m_pDialog->GetSurface()->GetSurface();
    } else {
        int bpp;
        DD_GetGraphMode(&clipWidth, &clipHeight, &bpp);
        lpDest = DD_GetBackScreen();
    }
    if (!lpDest) return 0;
    const RECT clip = {0, 0, clipWidth, clipHeight};
    RECT rc = {m_nX, m_nY, m_nX + fw, m_nY + fh};
    if (!IntersectRect(&rc, &rc, &clip) || IsEmptyRect(rc)) {
        // Nothing of it can be seen, so nothing of it can be hit either.
        m_rcWidget = RECT{0, 0, 0, 0};
        return 1;
    }
    m_rcWidget = rc;

    RECT src = rc;
    if (m_bFramesStacked) {
        OffsetRect(&src, fw * step - m_nX, fh * frame - m_nY);
    } else {
        OffsetRect(&src, fw * frame - m_nX, fh * step - m_nY);
    }

    // Only a picture that was itself lost is loaded again: reloading one that merely drew
    // onto a lost surface would wipe what its controls had drawn into it.
    const bool lost = IsLost(m_BitmapSurface.GetSurface());
    BOOL ok = 1;
    if (!m_pDialog) {
        if (m_bNoRestore != 1)
            ok = DD_BltSurface(lpDest, rc.left, rc.top, m_BitmapSurface.GetSurface(), &src, KeyFlags(m_bColorKey));
    } else {
        if (m_bSaveBackground == 1 && m_BackSurface.GetSurface()) {
            m_BackSurface.BltSurface(0, 0, lpDest, &rc, DDBLTFAST_WAIT);
        }
        if (m_bNoRestore != 1) {
            ok = m_pDialog->GetSurface()->BltSurface(rc.left, rc.top, m_BitmapSurface.GetSurface(), &src,
                                                     KeyFlags(m_bColorKey));
        }
    }
    // The blit brought the lost surfaces back empty: the picture is loaded again, and a
    // dialog draws its controls into it again.
    if (lost && RestoreBitmap()) {
        if (auto* dialog = dynamic_cast<CUIMDialog*>(this)) dialog->DrawControls();
    }

    if (m_bAnimation) {
        const DWORD now = timeGetTime();
        if (now - m_dwAnimLastTime > m_dwAnimDelay) {
            m_dwAnimLastTime = now;
            if (++m_nAnimStep >= m_nAnimSteps) m_nAnimStep = 0;
        }
    }
    return ok;
}

BOOL CUISurface::UpdateRect(int nFlag, RECT* pRect) {
    // The rectangle the hit tests use is only ever the one last drawn.
    return 1;
}

void CUISurface::Enable(BOOL bEnable) {
    m_bEnabled = bEnable;
    SetFrame(bEnable ? UI_FRAME_NORMAL : UI_FRAME_DISABLED, TRUE);
}

void CUISurface::SetFrame(int nFrame, BOOL bRedraw) {
    if (!(nFrame >= 0 && nFrame < UI_MAX_FRAMES)) (DEBUG_Assert)("nID >= 0 && nID < 100", __FILE__, __LINE__, nullptr);
    m_nFrame = nFrame;
    if (bRedraw && m_pDialog) Draw();
}

// ---------------------------------------------------------------- hit tests

POINT CUISurface::DialogOrigin() const { return m_pDialog ? m_pDialog->GetPosition() : POINT{0, 0}; }

BOOL CUISurface::HitTest(int x, int y) const {
    if (!m_bEnabled) return 0;
    POINT origin = DialogOrigin();
    return PtInRect(&m_rcWidget, POINT{x - origin.x, y - origin.y});
}

BOOL CUISurface::OnLButtonDown(int x, int y) { return HitTest(x, y); }
BOOL CUISurface::OnLButtonUp(int x, int y) { return HitTest(x, y); }
BOOL CUISurface::OnRButtonDown(int x, int y) { return HitTest(x, y); }
BOOL CUISurface::OnRButtonUp(int x, int y) { return HitTest(x, y); }
BOOL CUISurface::OnMouseMove(int x, int y) { return HitTest(x, y); }

BOOL CUISurface::OnKeyDown(int nKey, int nDown, WNDPROC pfnHandler, HWND hArg) {
    return m_bEnabled && UI_HotKeyMatches(m_nHotKey, nKey);
}

// ---------------------------------------------------------------- accessors

void CUISurface::GetPosition(int* x, int* y) const {
    *x = m_nX;
    *y = m_nY;
}

void CUISurface::GetSize(int* pWidth, int* pHeight) const {
    *pWidth = m_nWidth;
    *pHeight = m_nHeight;
}

void CUISurface::SetColorKey(COLORREF crKey) {
    m_bColorKey = 1;
    m_BitmapSurface.SetColorKeyRGB(crKey);
}

// ---------------------------------------------------------------- dialogs and backgrounds

void CUISurface::SetSaveBackground(BOOL bSave) {
    DEBUG_Assert(GetDialog() == NULL);
    m_bSaveBackground = bSave;
}

void CUISurface::SetDialog(CUIMDialog* pDialog) {
    m_pDialog = pDialog;
    if (!m_bSaveBackground) return;
    m_BackSurface.Release();
    if (!pDialog) return;
    int fw, fh;
    FrameCell(&fw, &fh);
    LPDIRECTDRAWSURFACE7 lpDialog = pDialog->GetSurface()->GetSurface();
    if (fw <= 0 || fh <= 0 || !lpDialog || !m_BackSurface.Create(fw, fh, 0, DDSURF_SYSTEMMEMORY)) {
        m_bSaveBackground = 0;
        return;
    }
    int dialogWidth, dialogHeight;
    pDialog->GetSize(&dialogWidth, &dialogHeight);
    const RECT area = {0, 0, dialogWidth, dialogHeight};
    RECT under = {m_nX, m_nY, m_nX + fw, m_nY + fh};
    if (IntersectRect(&under, &under, &area)) m_BackSurface.BltSurface(0, 0, lpDialog, &under, DDBLTFAST_WAIT);
}

BOOL CUISurface::RestoreBackground() {
    if (!m_bSaveBackground || !m_pDialog || !m_BackSurface.GetSurface()) return 0;
    // Only as much as the last draw saved: a widget cut by the dialog's edge saved less
    // than a frame.
    RECT saved = {0, 0, m_rcWidget.right - m_rcWidget.left, m_rcWidget.bottom - m_rcWidget.top};
    if (IsEmptyRect(saved)) return 1;
    if (!m_pDialog->GetSurface()->BltSurface(m_rcWidget.left, m_rcWidget.top, m_BackSurface.GetSurface(), &saved,
                                             DDBLTFAST_WAIT)) {
        OutputDebugString("RestroeBackSaveGround Error : BltSurface Error ! \n");
        return 0;
    }
    return 1;
}

BOOL CUISurface::RestoreBitmap() {
    DEBUG_Assert(m_BitmapSurface.GetSurface() != NULL);
    if (!m_BitmapSurface.GetSurface()) return 0;
    if (IsLost(m_BitmapSurface.GetSurface())) {
        BOOL ddrval = m_BitmapSurface.Restore();
        DEBUG_Assert(ddrval == TRUE);
        if (!ddrval) return 0;
    }
    if (m_szPackFile[0]) return ReloadFromBag();
    return 1;
}

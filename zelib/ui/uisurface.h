// The widget base: a bitmap of one or more frames at a position, drawn straight onto the
// back buffer or into the surface of the dialog it belongs to, hit-tested against mouse
// points (client coordinates) and hot keys, with a hover and a click sound from the widget
// sound pack. Widgets never call the game: they post window messages to the main window.
//
// Every created widget is listed in g_SurfaceList, so lost pictures can be restored for
// all of them at once. Widgets are registered by address: not copyable or movable.
// Window thread only.
#pragma once

#include "draw/ddsurface.h"
#include "media/dsapi.h"
#include "platform/win.h"
#include "tools/zestruct.h"

class CUIMDialog;

#define UI_NAME_SIZE 256

// Stock frames of the widgets.
#define UI_FRAME_NORMAL 0
#define UI_FRAME_PRESSED 1
#define UI_FRAME_HOVER 2
#define UI_FRAME_DISABLED 3
#define UI_MAX_FRAMES 100

// A hot key whose bits 8 to 15 are all set matches the keys named by its low bits.
#define UI_HOTKEY_FLAGS 0xFF00
#define UI_HOTKEY_SPACE 0x01
#define UI_HOTKEY_ENTER 0x02
#define UI_HOTKEY_ESC 0x04
#define UI_HOTKEY_YES 0x10
#define UI_HOTKEY_NO 0x20

// No sound chosen.
#define UI_NO_SOUND (-1)

class CUISurface : public CMemObject {
public:
    CUISurface();
    virtual ~CUISurface();
    CUISurface(const CUISurface&) = delete;
    CUISurface& operator=(const CUISurface&) = delete;

    // ---- process-wide packs
    // The bitmap bag every later Create takes its pictures from (null or empty: none).
    static void SetPackFile(const char* name);
    static const char* GetPackFile() { return s_szPackFile; }
    // The 256-colour pack later pictures come from. Empty clears it and returns 0; a file
    // that does not open keeps the previous name and returns 0.
    static BOOL SetLWCFile(const char* name);
    static void GetLWCFile(char* buffer);
    // The widget sound pack; a name that is not empty is opened in g_UISound.
    static void SetSoundFile(const char* name);
    static const char* GetSoundFile() { return s_szSoundFile; }

    // ---- virtual operations
    // nMemory as for CDDSurface (DDSURF_SYSTEMMEMORY, DDSURF_VIDEOMEMORY, DDSURF_ANYMEMORY).
    virtual BOOL Create(const char* szFile, BOOL bColorKey, int nMemory);
    // Gives the pictures back and leaves the lists; the widget keeps its place and frame
    // layout for a later Create.
    virtual void Destroy();
    // 0 when the widget has no picture or the blit failed; 1 also when nothing of it lies
    // on the screen (or in its dialog), which leaves it nothing to hit.
    virtual BOOL Draw();
    virtual BOOL UpdateRect(int nFlag, RECT* pRect);
    virtual void Enable(BOOL bEnable);
    // Points in client coordinates; 1 when the widget is enabled and the point hits it.
    virtual BOOL OnLButtonDown(int x, int y);
    virtual BOOL OnLButtonUp(int x, int y);
    virtual BOOL OnRButtonDown(int x, int y);
    virtual BOOL OnRButtonUp(int x, int y);
    virtual BOOL OnMouseMove(int x, int y);
    // 1 when the widget is enabled and the key is its hot key. A button calls the handler
    // with (hArg, WM_LBUTTONDOWN or WM_LBUTTONUP, 0, its centre) as a mouse would.
    virtual BOOL OnKeyDown(int nKey, int nDown, WNDPROC pfnHandler, HWND hArg);

    // ---- frames and placement
    void SetFrame(int nFrame, BOOL bRedraw);
    int GetFrame() const { return m_nFrame; }
    void SetFrameCount(int nCount) { m_nFrameCount = nCount; }
    int GetFrameCount() const { return m_nFrameCount; }
    void SetID(int nID) { m_nID = nID; }
    int GetID() const { return m_nID; }
    void SetHotKey(int nKey) { m_nHotKey = nKey; }
    int GetHotKey() const { return m_nHotKey; }
    BOOL IsEnabled() const { return m_bEnabled; }
    BOOL IsCreated() const { return m_bCreated; }
    void SetPosition(int x, int y) {
        m_nX = x;
        m_nY = y;
    }
    void GetPosition(int* x, int* y) const;
    POINT GetPosition() const { return POINT{m_nX, m_nY}; }
    void GetRect(RECT* pRect) const { *pRect = m_rcWidget; }
    void SetRect(int left, int top, int right, int bottom) { m_rcWidget = RECT{left, top, right, bottom}; }
    // The whole bitmap.
    void GetSize(int* pWidth, int* pHeight) const;
    // One frame as Draw cuts it.
    void GetFrameSize(int* pWidth, int* pHeight) const;
    CDDSurface* GetSurface() { return &m_BitmapSurface; }
    const char* GetFileName() const { return m_szFileName; }
    void SetFramesStacked(BOOL bStacked) { m_bFramesStacked = bStacked; }
    BOOL GetFramesStacked() const { return m_bFramesStacked; }

    // ---- looks and sounds
    void SetColorKey(COLORREF crKey);
    BOOL HasColorKey() const { return m_bColorKey; }
    void SetHoverSound(int nID) { m_nHoverSound = nID; }
    void SetClickSound(int nID) { m_nClickSound = nID; }
    int GetHoverSound() const { return m_nHoverSound; }
    int GetClickSound() const { return m_nClickSound; }
    void SetAnimation(BOOL bAnimation) { m_bAnimation = bAnimation; }
    void SetAnimationSteps(int nSteps) { m_nAnimSteps = nSteps; }
    void SetAnimationDelay(DWORD dwDelay) { m_dwAnimDelay = dwDelay; }
    int GetAnimationStep() const { return m_nAnimStep; }
    void SetNoRestore(BOOL bNoRestore) { m_bNoRestore = bNoRestore; }
    // Two values the owner keeps with the widget; the toolkit never reads them.
    void SetUserData(int a, int b) {
        m_nUserData[0] = a;
        m_nUserData[1] = b;
    }
    void GetUserData(int* a, int* b) const {
        *a = m_nUserData[0];
        *b = m_nUserData[1];
    }

    // ---- dialog membership
    void SetDialog(CUIMDialog* pDialog);
    CUIMDialog* GetDialog() const { return m_pDialog; }
    // Set it before the widget joins a dialog: the background under the widget is kept
    // from then on and RestoreBackground puts it back.
    void SetSaveBackground(BOOL bSave);
    BOOL GetSaveBackground() const { return m_bSaveBackground; }
    CDDSurface* GetBackgroundSurface() { return &m_BackSurface; }
    BOOL RestoreBackground();

    // Restores the bitmap after the display lost it and loads a bag picture again.
    BOOL RestoreBitmap();

protected:
    // The base fields as after construction; surfaces are not touched.
    void Init();
    // The same, but the position, the frame count and the frame layout stay.
    void InitKeepingLayout();
    // Whether the file (a picture or a pack) is there to be read.
    static bool FileOpens(const char* name);
    // Whether the point (client coordinates) lies in the rectangle last drawn.
    BOOL HitTest(int x, int y) const;
    // Where the dialog the widget draws into lies on the screen ((0, 0) outside one).
    POINT DialogOrigin() const;
    // Takes the widget out of g_SurfaceList and its dialog's list, and gives its
    // pictures back.
    void Unlist();

    BOOL m_bAnimation;
    int m_nAnimSteps;
    int m_nAnimStep;
    int m_nAnimReserved;
    DWORD m_dwAnimDelay;
    DWORD m_dwAnimLastTime;
    int m_nID;
    char m_szPackFile[UI_NAME_SIZE];
    char m_szLWCFile[UI_NAME_SIZE];
    int m_nWidth, m_nHeight;
    BOOL m_bCreated;
    CDDSurface m_BitmapSurface;
    BOOL m_bSaveBackground;
    CDDSurface m_BackSurface;
    int m_nDrawFlag;
    int m_nHotKey;
    BOOL m_bKeyHeld;
    int m_nFrameCount;
    int m_nFrame;
    int m_nX, m_nY;
    RECT m_rcWidget;
    BOOL m_bColorKey;
    BOOL m_bFramesStacked;
    BOOL m_bEnabled;
    int m_nUserData[2];
    CUIMDialog* m_pDialog;
    int m_nHoverSound, m_nClickSound;
    BOOL m_bHoverArmed;
    BOOL m_bNoRestore;
    char m_szFileName[UI_NAME_SIZE];

private:
    BOOL LoadFromLWC(const char* szFile, BOOL bColorKey);
    // The picture of the bag the widget was created from, into a new surface (bCreate)
    // or again into the surface it has.
    BOOL LoadFromBag(const char* szFile, BOOL bColorKey, int nMemory);
    BOOL ReloadFromBag();
    BOOL BagLoad(BOOL bCreate, BOOL bColorKey, int nMemory);
    // The frame grid of the bitmap: frame size and the frame and step shown.
    void FrameCell(int* pWidth, int* pHeight) const;

    static char s_szPackFile[UI_NAME_SIZE];
    static char s_szLWCFile[UI_NAME_SIZE];
    static char s_szSoundFile[UI_NAME_SIZE];
};

// Does the hot key match the key pressed?
BOOL UI_HotKeyMatches(int nHotKey, int nKey);
// Plays a sound of the widget sound pack once, when a pack is set and the id is not none.
void UI_PlaySound(int nID);

// Every created widget. Constant-initialised and trivially destructible, so static widgets
// may leave it while the program ends.
extern constinit CContainer<CUISurface*, 256> g_SurfaceList;
// The player of the widget sound pack. Made on first use, which every widget's
// construction is, so it outlives static widgets; its end closes the sound pack.
CDSSound& UI_GetSound();
extern CDSSound& g_UISound;

// Restores the bitmap of every listed widget.
void RestoreAllWidgets();
// Forgets every listed widget (graph mode released their surfaces).
void ClearSurfaceList();

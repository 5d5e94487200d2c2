// Two dispatchers. CUIManager passes one call to up to 256 widgets in slot order and tells
// whether any took a message; it does not own them, so a widget leaves it (or the list is
// cleared by DestroyAll) before it is deleted. CUIContainer calls plain callbacks from up
// to 16 records.
#pragma once

#include "ui/uisurface.h"

using CUISurfaceList = CContainer<CUISurface*, 256>;

class CUIManager {
public:
    CUIManager() = default;
    CUIManager(const CUIManager&) = delete;
    CUIManager& operator=(const CUIManager&) = delete;

    // 0 when the list is full. A widget may be listed twice.
    virtual BOOL AddWidget(CUISurface* pWidget);
    // 0 when the widget is not listed.
    virtual BOOL RemoveWidget(CUISurface* pWidget);
    // 0 at the first widget that fails; the rest are not called.
    virtual BOOL DrawAll();
    virtual BOOL UpdateRectAll(int nFlag, RECT* pRect);
    // Every listed widget gets the message; 1 when any took it.
    virtual BOOL OnLButtonDown(int x, int y);
    virtual BOOL OnLButtonUp(int x, int y);
    virtual BOOL OnRButtonDown(int x, int y);
    virtual BOOL OnRButtonUp(int x, int y);
    virtual BOOL OnMouseMove(int x, int y);
    virtual BOOL OnKeyDown(int nKey, int nDown, WNDPROC pfnHandler, HWND hArg);

    // Destroys every widget's pictures (no widget is deleted) and empties the list.
    void DestroyAll();
    void EnableAll(BOOL bEnable);

    DWORD GetCount() const { return m_List.GetCount(); }

protected:
    CUISurfaceList m_List;
};

#define UI_MAX_FUNCTIONS 16

// The callbacks of one record. The four-argument handlers take what a widget's key
// handler takes, so handler pointers pass through whole.
using UI_HANDLER2 = int (*)(int, int);
using UI_HANDLER4 = int (*)(int, int, WNDPROC, HWND);
using UI_NOTIFY4 = void (*)(int, int, WNDPROC, HWND);
using UI_NOTIFY2 = void (*)(int, int);

struct UIFUNCTION {
    int bUsed;
    UI_HANDLER2 Handler1;
    UI_HANDLER2 Handler2;
    UI_HANDLER2 Handler3;
    UI_HANDLER2 Handler4;
    UI_HANDLER2 Handler5;
    UI_HANDLER4 Handler6;
    UI_NOTIFY4 Handler7;
    UI_NOTIFY2 Handler8;
    void (*Render)();
    int (*Load)();  // 0 on failure
    void (*Release)();
};

class CUIContainer {
public:
    CUIContainer();

    // The first free record takes the callbacks; 0 when all 16 are taken.
    BOOL Add(UI_HANDLER2 h1, UI_HANDLER2 h2, UI_HANDLER2 h3, UI_HANDLER2 h4, UI_HANDLER2 h5, UI_HANDLER4 h6,
             UI_NOTIFY4 h7, UI_NOTIFY2 h8, void (*render)(), int (*load)(), void (*release)());
    // Clears a record; an index outside 0 to 15 is ignored.
    void Remove(int nIndex);

    // Handlers 1 to 6: 1 at the first record whose handler took the call (later records
    // are not called), 0 when none did.
    BOOL OnHandler1(int a, int b);
    BOOL OnHandler2(int a, int b);
    BOOL OnHandler3(int a, int b);
    BOOL OnHandler4(int a, int b);
    BOOL OnHandler5(int a, int b);
    BOOL OnHandler6(int a, int b, WNDPROC c, HWND d);
    // Handlers 7 and 8 go to every record.
    void OnHandler7(int a, int b, WNDPROC c, HWND d);
    void OnHandler8(int a, int b);

    void RenderAll();
    // 0 at the first Load that fails; the rest are not loaded.
    BOOL LoadAll();
    // Each record is removed after its Release.
    void ReleaseAll();

    int GetNum() const { return m_nNum; }

private:
    BOOL FirstTaker(UI_HANDLER2 UIFUNCTION::* handler, int a, int b);

    int m_nNum;
    UIFUNCTION m_UIArray[UI_MAX_FUNCTIONS];
};

// The base of the menus that take keys from the menu manager (start, hotel, shops, system
// menu, the battle's command menu), and the pending reply that keeps a menu deaf to keys
// while one of its dialogs opens or closes.
#pragma once

#include "tools/debugapi.h"
#include "ui/uimdialog.h"

class CBasicList;

// A focus change that waits for a dialog's opened or closed message. A menu that opens or
// closes one of its lists calls Set (list dialog id, new focus id); its OnDialogOpened or
// OnDialogClosed calls Take (dialog id, focus), so the focus moves when the dialog's
// animation has ended.
class CPendingReply {
public:
    CPendingReply() { Reset(); }

    // Only when nothing is pending and the id names a dialog.
    void Set(int nID, int nValue);
    // When the awaited dialog answers: its value (when there is one) into *pOut, then reset.
    void Take(int nID, int* pOut);
    BOOL IsActive() const { return m_bActive; }
    int GetID() const { return m_nID; }
    int GetValue() const { return m_nValue; }
    void Reset();

private:
    BYTE m_bActive;
    int m_nID;
    int m_nValue;
};

// Keeps a box that any key closes (a notice, a result), or a question a key answers, open
// until it has been read: only a menu key pressed after the box stood fully open counts. A key held from before, and the
// repeats it sends while held, or a key pressed while the box still zooms in, would close
// it before anyone could read it.
class CFreshKey {
public:
    // Nothing pressed yet: the box begins to open, or shows a new text.
    void Reset() { m_bPressed = false; }
    // Every message the box's owner hears; open: the box stands fully open now.
    void Watch(UINT msg, WPARAM wParam, LPARAM lParam, bool open);
    // For a menu whose keys open what takes the next ones (a list, a pointer): only a menu
    // key that stands for a new press, reaching it while open, counts. The key-down of a
    // second quick press may come before the first one's menu key has opened the next list;
    // counted by its own menu key, it is not lost.
    void WatchPress(UINT msg, LPARAM lParam, bool open);
    // A menu key went down (not a repeat) while the box stood open.
    // (WatchPress: a new press's menu key reached it while open.)
    bool Pressed() const { return m_bPressed; }

private:
    bool m_bPressed = false;
};

class CMenuBase : public CMemObject {
public:
    CMenuBase();
    virtual ~CMenuBase();
    CMenuBase(const CMenuBase&) = delete;
    CMenuBase& operator=(const CMenuBase&) = delete;

    virtual void OnLeft(HWND hWnd);
    virtual void OnRight(HWND hWnd);
    virtual void OnUp(HWND hWnd);
    virtual void OnDown(HWND hWnd);
    virtual void OnOk(HWND hWnd);
    virtual void OnCancel(HWND hWnd);
    virtual void OnOtherKey(HWND hWnd, int nKey);
    virtual void OnDialogOpened(HWND hWnd, int nID);
    virtual void OnDialogClosed(HWND hWnd, int nID);
    virtual void OnDialogUpdated(HWND hWnd, int nID);
    virtual void OnOtherMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    virtual int Init();
    virtual int Draw();
    virtual void Release();
    // Ignored while a reply is pending; otherwise the key sound, then the key's operation.
    virtual void OnKey(HWND hWnd, int nKey);
    // Dialog messages to their operations, anything else to OnOtherMessage.
    virtual void OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Menu keys to OnKey, everything else to OnMessage. A menu key reaches OnKey only once a
    // key was pressed after what has the keys was shown (see TakeKeys): the repeats of the key
    // that opened a list, a page or a pointer do not act in it.
    virtual void OnEvent(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

    int GetLastID() const { return m_nLastID; }
    CPendingReply& GetReply() { return m_Reply; }
    CUIMDialog* GetDialog() { return &m_Dialog; }

protected:
    // Highlights, redraws (every row shows its text from the first frame) and opens the
    // list that takes the keys first; they go to it once it has
    // opened. A list whose picture failed (reported where it was loaded) never answers its
    // opening, so it takes them at once and the result is 0.
    int OpenFocusList(CBasicList& list, int nID);
    // The keys go to nID, which the key just pressed has shown (a list, a page, a pointer):
    // that key, held on, does not act in it; a key pressed afresh does. Going back to what
    // stood open before the key went down keeps the key acting.
    void TakeKeys(int nID);
    // What has the keys can take a new press now (not while one of its dialogs opens or
    // closes).
    virtual bool TakesKeys() { return !m_Reply.IsActive(); }

    CUIMDialog m_Dialog;
    // The id of the list that has the keyboard focus; each menu sets it when it opens.
    int m_nLastID = 0;
    CPendingReply m_Reply;
    // A key held into the menu, or the key that opened what has the keys, and its repeats
    // would choose in a list nobody chose in.
    CFreshKey m_FreshKey;
};

#include "menukit/talkdialog.h"

#include <cstring>

#include "draw/ddapi.h"
#include "core/gamefont.h"

namespace {

const char* const kBubblePictures[TALK_BUBBLES] = {
    "menu\\combatmenu\\Talkdlg.bmp",
    "menu\\combatmenu\\Talkdlg1.bmp",
    "menu\\combatmenu\\Talkdlg2.bmp",
};

constexpr COLORREF kBubbleKey = 0xFF00;

}  // namespace

CTalkDialog::CTalkDialog() { Reset(); }

CTalkDialog::~CTalkDialog() {
    Reset();
    for (int i = TALK_BUBBLES - 1; i >= 0; --i) m_Clean[i].Destroy();
    for (int i = TALK_BUBBLES - 1; i >= 0; --i) m_Bubbles[i].Destroy();
}

void CTalkDialog::Reset() {
    m_nSpare = 0;
    m_nCharStep = 0;
    m_nInterval = 0;
    m_bWaiting = 1;
    m_bFinished = 1;
    m_bAutoClose = 0;
    std::memset(m_szText, 0, sizeof m_szText);
    std::memset(m_szChar, 0, sizeof m_szChar);
    m_nOriginX = m_nOriginY = m_nPenX = m_nPenY = 0;
    m_crText = 0x4080FF;
    m_crShadow = 0;
    m_nIndex = 0;
    m_nLength = 0;
    m_nLine = m_nLineBytes = 0;
    m_bPageFull = 0;
    m_pFont = nullptr;
}

int CTalkDialog::Init() {
    for (int i = 0; i < TALK_BUBBLES; ++i) {
        CUIMDialog& bubble = m_Bubbles[i];
        bubble.SetFrameCount(1);
        if (!bubble.Create(kBubblePictures[i], 1, DDSURF_SYSTEMMEMORY)) return 0;
        bubble.SetColorKey(kBubbleKey);
        bubble.SetOpenStyle(UIDS_ZOOMIN);
        bubble.SetCloseStyle(UIDS_ZOOMOUT);
        bubble.SetAnimStep(40, 80);
        bubble.SetDirty(0);
        if (m_Clean[i].Create(kBubblePictures[i], 1, DDSURF_SYSTEMMEMORY)) m_Clean[i].SetColorKey(kBubbleKey);
    }
    SetId(TALK_ID);
    SetPosition(240, 200);
    m_pFont = &g_Font22;
    m_nInterval = TALK_DEFAULT_INTERVAL;
    m_nCharStep = 20;
    return 1;
}

void CTalkDialog::Release() {
    for (auto& bubble : m_Bubbles) {
        bubble.Destroy();
        bubble.Init();
    }
    for (auto& clean : m_Clean) clean.Destroy();
    Reset();
}

void CTalkDialog::SetTextOrigin(int x, int y, COLORREF crText, COLORREF crShadow) {
    m_nOriginX = m_nPenX = x;
    m_nOriginY = m_nPenY = y;
    m_crText = crText;
    m_crShadow = crShadow;
}

void CTalkDialog::SetText(const char* szText) {
    if (szText == nullptr) szText = "";
    if (szText != m_szText) {
        // A text cut inside a double-byte character would end in half of it.
        const int n = TTF_CutLine(szText, TALK_TEXT_SIZE - 1);
        std::memcpy(m_szText, szText, static_cast<size_t>(n));
        m_szText[n] = 0;
    }
    m_nLength = static_cast<int32_t>(std::strlen(m_szText));
}

void CTalkDialog::SetPosition(int x, int y) {
    for (auto& bubble : m_Bubbles) bubble.SetPosition(x, y);
}

void CTalkDialog::SetId(int nId) {
    for (auto& bubble : m_Bubbles) bubble.SetID(nId);
}

int CTalkDialog::Open() {
    CUIMDialog& bubble = *GetChosenBubble();
    if (!bubble.IsClosed() || bubble.GetState() == bubble.GetOpenStyle()) return 0;
    return bubble.Open(-1, -1, -1);
}

int CTalkDialog::TakeCharacter(int* pWidth) {
    if (m_nIndex >= m_nLength) return 0;
    const auto b = static_cast<unsigned char>(m_szText[m_nIndex]);
    if (b >= 32 && b < 128) {
        m_szChar[0] = static_cast<char>(b);
        m_szChar[1] = 0;
        *pWidth = m_nCharStep / 2;
        return 1;
    }
    // A lead byte with nothing after it forms no character: the text ends there.
    if (m_nIndex > m_nLength - 2) return 0;
    m_szChar[0] = static_cast<char>(b);
    m_szChar[1] = m_szText[m_nIndex + 1];
    m_szChar[2] = 0;
    *pWidth = m_nCharStep;
    return 2;
}

int CTalkDialog::TypeNext() {
    int width = 0;
    const int bytes = TakeCharacter(&width);
    if (bytes == 0) return TALK_END;
    // The line is cut as a text box cuts its lines: a character that does not fit whole
    // starts the next one, and so does one that would leave a closing mark (，。！ and the
    // like) to begin it, unless that would push the text past the bubble's last line; past
    // that line it starts the next page.
    const int lineStart = m_nIndex - m_nLineBytes;
    const int linesLeft = BubbleFor(m_nLength) + 1 - m_nLine;
    const int lineEnd = lineStart + TTF_CutLineInBox(m_szText + lineStart, TALK_LINE_BYTES, linesLeft);
    if (m_nLineBytes + bytes > TALK_LINE_BYTES || m_nIndex >= lineEnd) {
        if (m_nLine + 1 > BubbleFor(m_nLength)) return TALK_PAGE_FULL;
        ++m_nLine;
        m_nLineBytes = 0;
        m_nPenX = m_nOriginX;
        m_nPenY = m_nOriginY + m_nLine * TALK_LINE_HEIGHT;
    }
    CUIMDialog& bubble = *GetChosenBubble();
    if (m_pFont != nullptr && bubble.IsCreated()) {
        m_pFont->SetSurface(bubble.GetSurface()->GetSurface());
        const POINT shadow{m_nPenX + 1, m_nPenY + 1}, pen{m_nPenX, m_nPenY};
        m_pFont->DrawText(m_szChar, &shadow, m_crShadow, 1);
        m_pFont->DrawText(m_szChar, &pen, m_crText, 1);
    }
    // The next character starts where this one ends.
    m_nPenX += width;
    m_nIndex += bytes;
    m_nLineBytes += bytes;
    return TALK_TYPED;
}

void CTalkDialog::HoldPage() {
    m_bPageFull = 1;
    SetTimer(DD_GetMainWindow(), static_cast<UINT_PTR>(GetId()), TALK_PAGE_MS, nullptr);
    m_bWaiting = 1;
}

void CTalkDialog::WipeBubbles() {
    for (int i = 0; i < TALK_BUBBLES; ++i) {
        if (!m_Clean[i].IsCreated() || !m_Bubbles[i].IsCreated()) continue;
        int w = 0, h = 0;
        m_Clean[i].GetSize(&w, &h);
        RECT all{0, 0, w, h};
        m_Bubbles[i].GetSurface()->BltSurface(0, 0, m_Clean[i].GetSurface()->GetSurface(), &all, DDBLTFAST_WAIT);
    }
}

void CTalkDialog::TurnPage() {
    WipeBubbles();
    m_bPageFull = 0;
    m_nLine = m_nLineBytes = 0;
    m_nPenX = m_nOriginX;
    m_nPenY = m_nOriginY;
    m_nInterval = TALK_DEFAULT_INTERVAL;
    m_bAutoClose = 0;
}

void CTalkDialog::Show() {
    if (!m_bFinished && !m_bWaiting) {
        // A page whose time has passed makes room for the next.
        if (m_bPageFull) TurnPage();
        int typed = TypeNext();
        if (typed == TALK_END) {
            m_bFinished = 1;
            if (m_bAutoClose == 1) Close();
        } else if (typed == TALK_PAGE_FULL) {
            HoldPage();
        } else {
            // Hurried: the rest of the page in this frame (a timer fires once a frame at
            // most), shown until the timer's next turn finds the end and closes the bubble.
            if (m_bAutoClose == 1)
                while ((typed = TypeNext()) == TALK_TYPED) {
                }
            if (typed == TALK_PAGE_FULL)
                HoldPage();
            else
                SetTimer(DD_GetMainWindow(), static_cast<UINT_PTR>(GetId()), static_cast<UINT>(m_nInterval), nullptr);
            m_bWaiting = 1;
        }
    }
    for (auto& bubble : m_Bubbles) bubble.Update(0);
}

int CTalkDialog::Close() {
    if (!m_bFinished && m_bPageFull) {
        // The reader has read the page: the next one comes now.
        KillTimer(DD_GetMainWindow(), static_cast<UINT_PTR>(GetId()));
        TurnPage();
        m_bWaiting = 0;
        return 0;
    }
    if (!m_bFinished) {
        m_nInterval = 1;
        m_bAutoClose = 1;
        // The rest comes at the next frame, without waiting out the character's pause.
        if (m_bWaiting) {
            KillTimer(DD_GetMainWindow(), static_cast<UINT_PTR>(GetId()));
            m_bWaiting = 0;
        }
        return 0;
    }
    CUIMDialog& bubble = *GetChosenBubble();
    if (!bubble.IsOpened() || bubble.GetState() == bubble.GetCloseStyle()) return 0;
    bubble.Close(0);
    WipeBubbles();
    m_bWaiting = 1;
    m_bFinished = 1;
    m_bAutoClose = 0;
    m_bPageFull = 0;
    m_nIndex = 0;
    m_nLength = 0;
    m_nLine = m_nLineBytes = 0;
    m_nPenX = m_nPenY = 0;
    std::memset(m_szText, 0, sizeof m_szText);
    return 1;
}

void CTalkDialog::OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM) {
    if (!m_Bubbles[0].IsCreated() || wParam != static_cast<WPARAM>(GetId())) return;
    switch (msg) {
        case WM_TIMER:
            KillTimer(hWnd, wParam);
            m_bWaiting = 0;
            break;
        case UI_MSG_OPENED:
            SetText(m_szText);
            m_bFinished = 0;
            m_bWaiting = 0;
            m_bPageFull = 0;
            m_nLine = m_nLineBytes = 0;
            break;
        case UI_MSG_CLOSED: m_bFinished = 1; break;
        default: break;
    }
}

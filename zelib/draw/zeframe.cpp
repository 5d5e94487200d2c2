#include "draw/zeframe.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "draw/ddapi.h"
#include "tools/debugapi.h"

// ================================================================ CFrameCounter

CFrameCounter::CFrameCounter() { Reset(); }

void CFrameCounter::Reset() {
    m_bShow = 1;
    m_bCaption = 0;
    m_nTextLength = 0;
    m_szCaption[0] = 0;
    m_szText[0] = 0;
    m_szInfo[0] = 0;
    // A second Reset makes a new font: the one made before is given back first.
    if (m_hFont != nullptr) DeleteObject(m_hFont);
    m_hFont = CreateFontA(18, 0, 2, 100, 900, 0, 0, 0, 0, 8, 0, 0, 0, "GGTR00U.TTF");
    m_crColor = 255;
    m_nFPS = 0;
    m_dwFrameCount = 0;
    m_dwLastFrameCount = 0;
    m_dwCurrentTime = 0;
    m_dwLastTime = 0;
    m_nFrameRateCap = 33;
    m_dwLastReleased = 0;
}

void CFrameCounter::Tick() {
    ++m_dwFrameCount;
    m_dwCurrentTime = timeGetTime();
    if (m_dwLastTime == 0) m_dwLastTime = m_dwCurrentTime;

    // A cap of 0 or below means no cap (the console may set 0).
    if (m_nFrameRateCap > 0) {
        const DWORD interval = 1000u / static_cast<DWORD>(m_nFrameRateCap);
        // Sleep through most of the interval rather than spin the core through it; the
        // release itself is decided only by the clock, so no frame leaves early.
        for (;;) {
            const DWORD now = timeGetTime();
            const DWORD elapsed = now - m_dwLastReleased;
            if (elapsed >= interval) {
                m_dwLastReleased = now;
                m_dwCurrentTime = now;
                break;
            }
            const DWORD remaining = interval - elapsed;
            Sleep(remaining > 1 ? remaining - 1 : 1);
        }
    }

    const DWORD sinceMeasure = m_dwCurrentTime - m_dwLastTime;
    if (sinceMeasure >= 1000) {
        const DWORD seconds = sinceMeasure / 1000;
        m_nFPS = static_cast<int>((m_dwFrameCount - m_dwLastFrameCount) / seconds);
        m_dwLastTime = m_dwCurrentTime;
        m_dwLastFrameCount = m_dwFrameCount;
    }
}

// The rate in black at (1, 1) under the text colour at (0, 0), and the info line at the
// bottom of the screen. The text is cut to its buffer: a caption near its full 255
// characters would not fit behind the rate.
void CFrameCounter::Draw() {
    if (!m_bShow) return;
    LPDIRECTDRAWSURFACE7 back = DD_GetBackScreen();
    if (back == nullptr) return;
    HDC hdc = nullptr;
    if (FAILED(back->GetDC(&hdc)) || hdc == nullptr) return;
    int width = 0, height = 0, bpp = 0;
    DD_GetGraphMode(&width, &height, &bpp);

    const int frame = static_cast<int>(m_dwFrameCount);
    const int length = m_bCaption
                           ? std::snprintf(m_szText, sizeof m_szText, "FPS %02d Frame %05d (%s)", m_nFPS, frame, m_szCaption)
                           : std::snprintf(m_szText, sizeof m_szText, "FPS %02d Frame %05d ", m_nFPS, frame);
    m_nTextLength = std::min(std::max(length, 0), static_cast<int>(sizeof m_szText) - 1);

    SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ previous = SelectObject(hdc, m_hFont);
    SetTextColor(hdc, 0);
    TextOutA(hdc, 1, 1, m_szText, m_nTextLength);
    SetTextColor(hdc, m_crColor);
    TextOutA(hdc, 0, 0, m_szText, m_nTextLength);
    TextOutA(hdc, 0, height - 24, m_szInfo, static_cast<int>(std::strlen(m_szInfo)));
    if (previous != nullptr) SelectObject(hdc, previous);
    back->ReleaseDC(hdc);
}

void CFrameCounter::SetCaption(const char* cp) {
    DEBUG_Assert(cp != NULL);
    if (cp == nullptr) return;
    std::strncpy(m_szCaption, cp, sizeof m_szCaption - 1);
    m_szCaption[sizeof m_szCaption - 1] = 0;
    m_bCaption = 1;
}

void CFrameCounter::SetInfo(const char* text, int length) {
    if (text == nullptr || length < 0) length = 0;
    if (length > static_cast<int>(sizeof m_szInfo) - 1) length = sizeof m_szInfo - 1;
    std::memcpy(m_szInfo, text, static_cast<std::size_t>(length));
    m_szInfo[length] = 0;
}

// ================================================================ CStopwatch

DWORD CStopwatch::Start() {
    m_dwStart = timeGetTime();
    return m_dwStart;
}

DWORD CStopwatch::Stop() {
    m_dwStop = timeGetTime();
    return Elapsed();
}

// ================================================================ CKeySequence

namespace {
int UpperAscii(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
}  // namespace

void CKeySequence::SetSequence(const char* text) {
    if (text == nullptr || std::strlen(text) >= sizeof m_szSequence) return;
    std::strcpy(m_szSequence, text);
    m_nMatch = 0;
}

void CKeySequence::GetSequence(char* buffer) const { std::strcpy(buffer, m_szSequence); }

void CKeySequence::OnChar(int c) {
    const std::size_t length = std::strlen(m_szSequence);
    if (m_nMatch >= sizeof m_szSequence || length == 0) return;
    const int expected = static_cast<unsigned char>(m_szSequence[m_nMatch]);
    // Both sides upper-cased: letters match in either case, digits and signs only themselves.
    if (UpperAscii(c) != UpperAscii(expected)) {
        m_nMatch = 0;
        return;
    }
    if (++m_nMatch == length) {
        m_bOn = 1 - m_bOn;
        m_nMatch = 0;
    }
}

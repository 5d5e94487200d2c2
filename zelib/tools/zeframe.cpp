#include "tools/zeframe.h"

#include <cstring>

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
    // The counter's face ("GGTR00U.TTF", 18 pixels, weight 900) is made here once the
    // platform offers GDI fonts; until then there is nothing to select.
    m_hFont = nullptr;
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

// The rate and the info line are printed on the back buffer with GDI text ("FPS %02d Frame
// %05d " or "FPS %02d Frame %05d (%s)" with the caption, black at (1, 1) under the text
// colour at (0, 0); the info line at (0, height - 24)). The platform has no GDI text yet, so
// until the text layer lands this draws nothing.
void CFrameCounter::Draw() {
    if (!m_bShow) return;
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

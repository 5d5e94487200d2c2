// Frame pacing and two small helpers of the main loop: CFrameCounter holds each frame to the
// frame-rate cap and measures frames per second; CStopwatch takes two time stamps;
// CKeySequence watches typed characters for one secret word and flips a flag each time the
// whole word has been typed.
#pragma once

#include "platform/win.h"

class CFrameCounter {
public:
    CFrameCounter();
    void Reset();

    // Once per frame, before drawing: counts the frame, waits until the cap's interval has
    // passed since the last released frame, and measures the rate once a second.
    void Tick();
    // Prints the rate and the info line on the back buffer (see the definition).
    void Draw();

    void SetShow(int show) { m_bShow = show; }
    int GetShow() const { return m_bShow; }
    void SetCaption(const char* cp);
    void SetColor(COLORREF color) { m_crColor = color; }
    void SetInfo(const char* text, int length);
    // The cap in frames per second; 0 or below (-1 by convention) means no cap.
    int GetFrameRate() const { return m_nFrameRateCap; }
    void SetFrameRate(int cap) { m_nFrameRateCap = cap; }
    int GetFPS() const { return m_nFPS; }
    DWORD GetFrameCount() const { return m_dwFrameCount; }

private:
    int m_bShow;
    int m_bCaption;
    int m_nTextLength;
    char m_szCaption[256];
    char m_szText[256];
    char m_szInfo[256];
    HFONT m_hFont = nullptr;  // Reset gives back the font it finds here
    COLORREF m_crColor;
    int m_nFPS;
    DWORD m_dwFrameCount;
    DWORD m_dwLastFrameCount;
    DWORD m_dwCurrentTime;
    DWORD m_dwLastTime;
    int m_nFrameRateCap;
    DWORD m_dwLastReleased;  // when the limiter last let a frame go
};

class CStopwatch {
public:
    DWORD Start();
    // Elapsed milliseconds since Start.
    DWORD Stop();
    DWORD Elapsed() const { return m_dwStop - m_dwStart; }

private:
    DWORD m_dwStart = 0;
    DWORD m_dwStop = 0;
};

class CKeySequence {
public:
    void SetOn(int on) { m_bOn = on; }
    int IsOn() const { return m_bOn; }
    // Texts of 256 characters or more are refused and the old sequence kept.
    void SetSequence(const char* text);
    // buffer: at least 256 characters.
    void GetSequence(char* buffer) const;
    void OnChar(int c);

private:
    int m_bOn = 0;
    unsigned m_nMatch = 0;
    char m_szSequence[256] = "ZORBLINK";
};

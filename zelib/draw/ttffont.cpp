#include "draw/ttffont.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "draw/ddinternal.h"
#include "platform/win.h"
#include "tools/debugapi.h"
#include "tools/zestring.h"

constinit CContainer<TTF_FontFile, 16> g_FontFileList;

namespace {

const char kNoSurface[] = " Error : 没有调用 CTTFFont::SetSurface(...) !!! ";
const char kBadRect[] = " 传入的参数不合适 ，Please Check it! \n";

bool SameName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        if (x >= 'A' && x <= 'Z') x = (unsigned char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = (unsigned char)(y - 'A' + 'a');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

TTF_FontFile* FindFontFile(const char* lpszName) {
    for (DWORD i = 0; i < g_FontFileList.GetMax(); ++i) {
        TTF_FontFile* entry = g_FontFileList.GetPtr(i);
        if (entry && SameName(entry->szName, lpszName)) return entry;
    }
    return nullptr;
}

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace

// ================================================================ font-file table

int TTF_AddFontFile(const char* lpszName) {
    DEBUG_Assert(lpszName != NULL);
    if (lpszName == nullptr) return 0;
    if (TTF_FontFile* entry = FindFontFile(lpszName)) {
        ++entry->nCount;
        return 1;
    }
    TTF_FontFile entry{};
    // A name cut to fit would never be found again, and its entry would never go.
    if (std::strlen(lpszName) >= sizeof entry.szName) return 0;
    std::strncpy(entry.szName, lpszName, sizeof entry.szName - 1);
    entry.nCount = 1;
    return g_FontFileList.Add(entry) >= 0 ? 1 : 0;
}

int TTF_ReleaseFontFile(const char* lpszName) {
    DEBUG_Assert(lpszName != NULL);
    if (lpszName == nullptr) return 0;
    TTF_FontFile* entry = FindFontFile(lpszName);
    if (entry == nullptr) return 0;
    if (entry->nCount > 1)
        --entry->nCount;
    else
        g_FontFileList.Remove(*entry);
    return 1;
}

int TTF_GetFontFileCount(const char* lpszName) {
    if (lpszName == nullptr) return 0;
    const TTF_FontFile* entry = FindFontFile(lpszName);
    return entry ? entry->nCount : -1;
}

// ================================================================ CTTFFont

CTTFFont::CTTFFont()
    : m_bFace(0),
      m_hFont(nullptr),
      m_bTransparent(0),
      m_lpszFontFile(nullptr),
      m_crColor(0),
      m_nX(0),
      m_nY(0),
      m_nHeight(0) {}

CTTFFont::~CTTFFont() { Release(); }

int CTTFFont::Create(const char* lpszFile, int nHeight, COLORREF crColor, BYTE bFace, const char* lpszFaceName,
                     BYTE bTransparent, DWORD dwCharSet, int nWeight, DWORD bItalic, DWORD bUnderline,
                     DWORD bStrikeOut) {
    // A font created again gives back what it held, so neither its font handle nor the
    // count of its file is lost; the surface it draws on stays.
    ReleaseFont();
    if (bFace) {
        // An installed face adds no file: counting it would keep an entry that no release
        // ever takes back.
        m_hFont = CreateFontA(nHeight, 0, 0, 0, nWeight, bItalic, bUnderline, bStrikeOut, dwCharSet, 0, 0, 0, 0,
                              lpszFile);
    } else {
        AddFontResourceA(lpszFile);
        m_hFont = CreateFontA(nHeight, 0, 0, 0, nWeight, bItalic, bUnderline, bStrikeOut, dwCharSet, 0, 0, 0, 0,
                              lpszFaceName);
        m_lpszFontFile = lpszFile;
        TTF_AddFontFile(lpszFile);
    }
    m_nHeight = nHeight;
    m_bFace = bFace;
    m_bTransparent = bTransparent;
    m_crColor = crColor;
    return 1;
}

int CTTFFont::SetSurface(LPDIRECTDRAWSURFACE7 lpDDS) {
    m_Target.Set(lpDDS);
    return 1;
}

int CTTFFont::SetPosition(int x, int y) {
    m_nX = x;
    m_nY = y;
    return 1;
}

POINT CTTFFont::GetPosition() const { return POINT{m_nX, m_nY}; }

// The surface's device context with the font, the colour and the background set; null when
// there is no surface (reported), when it has been released, or without a device context.
HDC CTTFFont::BeginDraw(COLORREF crColor) {
    LPDIRECTDRAWSURFACE7 lpDDS = m_Target.Get();
    if (lpDDS == nullptr) {
        if (!m_Target.IsGone()) OutputDebugStringA(kNoSurface);
        return nullptr;
    }
    HDC hdc = nullptr;
    HRESULT hr = DDERR_WASSTILLDRAWING;
    for (int i = 0; i < DD_STILLDRAWING_TRIES && hr == DDERR_WASSTILLDRAWING; ++i) hr = lpDDS->GetDC(&hdc);
    if (FAILED(hr) || hdc == nullptr) return nullptr;
    if (m_hFont) SelectObject(hdc, m_hFont);
    SetTextColor(hdc, crColor == (COLORREF)-1 ? m_crColor : crColor);
    if (m_bTransparent) SetBkMode(hdc, TRANSPARENT);
    return hdc;
}

int CTTFFont::DrawText(const char* lpszText, const POINT* pos, COLORREF crColor, int bAlign) {
    HDC hdc = BeginDraw(crColor);
    if (hdc == nullptr) return 0;
    RECT rc = pos ? RECT{pos->x, pos->y, 640, 480} : RECT{m_nX, m_nY, 640, 480};
    DrawTextA(hdc, lpszText, -1, &rc, (bAlign & 0xFF) ? DT_LEFT : DT_RIGHT);
    m_Target.Get()->ReleaseDC(hdc);
    return 1;
}

int TTF_CutLine(const char* lpszText, int nMaxBytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(lpszText);
    int n = 0;
    while (s[n] != 0) {
        const int size = IsLeadByte(s[n]) && s[n + 1] != 0 ? 2 : 1;
        if (n + size > nMaxBytes) break;
        n += size;
    }
    return n;
}

int TTF_CutLineBeforeMarks(const char* lpszText, int nMaxBytes) {
    const int n = TTF_CutLine(lpszText, nMaxBytes);
    if (n == 0 || lpszText[n] == 0 || StrClosingMarkBytes(lpszText + n) == 0) return n;
    // The start of the line's last character: lead bytes come in pairs from the line's start.
    int last = 0;
    for (int k = 0; k < n;) {
        last = k;
        k += IsLeadByte(static_cast<unsigned char>(lpszText[k])) && k + 1 < n ? 2 : 1;
    }
    return last > 0 && StrClosingMarkBytes(lpszText + last) == 0 ? last : n;
}

int TTF_CountLines(const char* lpszText, int nMaxBytes) {
    int lines = 0;
    for (const char* p = lpszText; *p != 0; ++lines) {
        const int n = TTF_CutLine(p, nMaxBytes);
        if (n == 0) return INT_MAX;  // a character wider than the line: it never fits
        p += n;
    }
    return lines;
}

int TTF_CutLineInBox(const char* lpszText, int nMaxBytes, int nLinesLeft) {
    // Lines cut as tightly as they go are the fewest the rest can take: the line keeps the
    // rule about closing marks only while what follows it still fits that way.
    const int marks = TTF_CutLineBeforeMarks(lpszText, nMaxBytes);
    if (TTF_CountLines(lpszText + marks, nMaxBytes) < nLinesLeft) return marks;
    const int tight = TTF_CutLine(lpszText, nMaxBytes);
    return TTF_CountLines(lpszText + tight, nMaxBytes) < nLinesLeft ? tight : marks;
}

// Every character is taken as one font height wide, so a line holds (right - left) / height
// double-byte characters, and the lines that stand wholly inside the rectangle are drawn.
// Lines are cut between characters, never inside one.
int CTTFFont::DrawTextRect(const char* lpszText, RECT rc, int nLineGap, COLORREF crColor, int bAlign) {
    HDC hdc = BeginDraw(crColor);
    if (hdc == nullptr) return 0;
    LPDIRECTDRAWSURFACE7 lpDDS = m_Target.Get();

    const char* text = lpszText ? lpszText : "";
    const int nLength = (int)std::strlen(text);
    const int nPerLine = m_nHeight > 0 ? (rc.right - rc.left) / m_nHeight : 0;
    // A rectangle lower than one line would show no line whole.
    const int nLines = m_nHeight > 0 && rc.bottom - rc.top >= m_nHeight
                           ? (rc.bottom - rc.top - m_nHeight) / std::max(1, m_nHeight + nLineGap) + 1
                           : 0;
    if (nPerLine < 1 || nLines < 1) {
        OutputDebugStringA(kBadRect);
        lpDDS->ReleaseDC(hdc);
        return 0;
    }
    if (nLength < 2) {
        DrawTextA(hdc, text, -1, &rc, DT_LEFT);
        lpDDS->ReleaseDC(hdc);
        return 1;
    }

    const int nMaxBytes = 2 * nPerLine;
    char* buffer = static_cast<char*>(MEM_ALLOC(nMaxBytes + 2));
    const UINT format = (bAlign & 0xFF) ? DT_LEFT : DT_RIGHT;
    for (int i = 0, pos = 0; pos < nLength && i < nLines; ++i) {
        const int n = TTF_CutLineInBox(text + pos, nMaxBytes, nLines - i);
        if (n == 0) break;
        std::memset(buffer, 0, nMaxBytes + 2);
        std::memcpy(buffer, text + pos, n);
        pos += n;
        const int top = rc.top + i * m_nHeight + i * nLineGap;
        RECT line{rc.left, top, rc.right + 50, top + m_nHeight};
        DrawTextA(hdc, buffer, -1, &line, format);
    }
    MEM_FREE(buffer);
    lpDDS->ReleaseDC(hdc);
    return 1;
}

void CTTFFont::Release() {
    ReleaseFont();
    m_Target.Set(nullptr);
    m_bFace = 0;
}

// The font handle and the use of its file; the file's resource goes with its last use.
void CTTFFont::ReleaseFont() {
    if (m_hFont) {
        DeleteObject(m_hFont);
        m_hFont = nullptr;
    }
    if (m_bFace == 0 && m_lpszFontFile) {
        if (TTF_GetFontFileCount(m_lpszFontFile) <= 1) {
            TTF_ReleaseFontFile(m_lpszFontFile);
            RemoveFontResourceA(m_lpszFontFile);
        } else {
            TTF_ReleaseFontFile(m_lpszFontFile);
        }
        m_lpszFontFile = nullptr;
    }
}

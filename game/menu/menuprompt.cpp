#include "menu/menuprompt.h"

#include <algorithm>
#include <cstdio>

#include "core/gamefont.h"
#include "draw/ddapi.h"
#include "menu/boxtext.h"
#include "menu/sysmenu.h"
#include "menu/sysmenu_draw.h"
#include "menukit/basiclist.h"
#include "menukit/menuini.h"

namespace {

// The picture's corners, drawn as they are around a box of any size.
constexpr int kCorner = 16;

// The picture laid over the whole of a surface of w x h: its corners as they are, its edges
// stretched along them, its middle stretched over the rest. Its key colour comes along.
void LayPicture(CDDSurface& to, int w, int h, CUISurface& picture) {
    if (!picture.IsCreated() || !to.GetSurface()) return;
    int pw = 0, ph = 0;
    picture.GetSize(&pw, &ph);
    const int c = std::max(0, std::min({kCorner, pw / 2, ph / 2, w / 2, h / 2}));
    const int sx[4] = {0, c, pw - c, pw}, sy[4] = {0, c, ph - c, ph};
    const int dx[4] = {0, c, w - c, w}, dy[4] = {0, c, h - c, h};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const RECT src{sx[i], sy[j], sx[i + 1], sy[j + 1]};
            const RECT dest{dx[i], dy[j], dx[i + 1], dy[j + 1]};
            if (src.right <= src.left || src.bottom <= src.top || dest.right <= dest.left || dest.bottom <= dest.top)
                continue;
            DD_BltSurfaceRect(to.GetSurface(), dest, picture.GetSurface()->GetSurface(), src, DD_BltFlags(DDBLTFAST_WAIT));
        }
    }
}

}  // namespace

bool CPromptBox::Resize(int nWidth, int nHeight) {
    if (!m_bCreated || nWidth < 1 || nHeight < 1) return false;
    if (nWidth != m_nWidth || nHeight != m_nHeight) {
        m_BitmapSurface.Release();
        if (!m_BitmapSurface.Create(nWidth, nHeight, m_bColorKey, DDSURF_SYSTEMMEMORY)) return false;
        if (m_bColorKey) SetColorKey(MENU_COLOR_KEY);
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    // Not a bag picture any more: a lost surface is drawn again by its prompt.
    m_szPackFile[0] = 0;
    m_szLWCFile[0] = 0;
    m_nX = m_nXBack = (640 - nWidth) / 2;
    m_nY = m_nYBack = (480 - nHeight) / 2;
    // A box that is still zooming in zooms again towards its new size.
    if (m_nState == UIDS_ZOOMIN) m_bDirty = 1;
    return true;
}

bool CMenuPrompt::Create(const char* picture, int id) {
    Destroy();
    m_Box.SetFrameCount(1);
    if (!picture || !picture[0] || !m_Box.Create(picture, 1, DDSURF_SYSTEMMEMORY)) return false;
    m_Box.SetColorKey(MENU_COLOR_KEY);
    m_Clean.Create(picture, 0, DDSURF_SYSTEMMEMORY);
    int w = 0, h = 0;
    m_Box.GetSize(&w, &h);
    m_Box.SetPosition((640 - w) / 2, (480 - h) / 2);
    m_Box.SetID(id);
    m_Box.SetOpenStyle(UIDS_ZOOMIN);
    m_Box.SetCloseStyle(UIDS_ZOOMOUT);
    m_Box.SetDirty(0);
    return true;
}

void CMenuPrompt::SetText(const char* text, int minWidth, int bottom) {
    m_sText = text != nullptr ? text : "";
    m_nMinWidth = minWidth;
    m_nBottom = bottom;
    Draw();
}

POINT CMenuPrompt::LinePosition(size_t i) const {
    return POINT{kPadding, kPadding + static_cast<int>(i) * (kFontHeight + kLineGap)};
}

void CMenuPrompt::Draw() {
    if (!m_Box.IsCreated()) return;
    int textWidth = 0;
    m_Lines = MENU_BalancedLines(m_sText.c_str(), kMaxTextWidth, kFontHeight, &textWidth);
    const int lines = static_cast<int>(m_Lines.size());
    const int textHeight = lines > 0 ? lines * kFontHeight + (lines - 1) * kLineGap : 0;
    m_Box.Resize(std::min(640, std::max({textWidth + 2 * kPadding, m_nMinWidth, 2 * kCorner})),
                 std::min(480, std::max(kPadding + textHeight + std::max(kPadding, m_nBottom), 2 * kCorner)));
    int w = 0, h = 0;
    m_Box.GetSize(&w, &h);
    LayPicture(*m_Box.GetSurface(), w, h, m_Clean);
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        const POINT at = LinePosition(i);
        // Only whole lines: the box is made to hold them all.
        if (at.y + kFontHeight > h) break;
        SYS_DrawShadowText(g_Font22, m_Box, m_Lines[i].c_str(), at.x, at.y, MENU_TEXT_NORMAL);
    }
    m_Box.SetDirty(1);
}

void CMenuPrompt::Show(const char* text) {
    SetText(text);
    m_Box.Open(-1, -1, -1);
}

void CMenuPrompt::Update() {
    LPDIRECTDRAWSURFACE7 surface = m_Box.GetSurface()->GetSurface();
    if (surface != nullptr && surface->IsLost() == DDERR_SURFACELOST) {
        m_Clean.RestoreBitmap();
        m_Box.GetSurface()->Restore();
        Draw();
    }
    m_Box.Update(0);
}

void CMenuPrompt::Destroy() {
    m_sText.clear();
    m_Lines.clear();
    m_Box.Destroy();
    m_Clean.Destroy();
}

void MENU_MessageBoxPicture(char* picture, size_t size) {
    char system[SYSMENU_PICTURES][128] = {};
    MENU_ReadIniValues("SYSTEM_BMP", "NAME", system[0], sizeof system[0], SYSMENU_PICTURES);
    std::snprintf(picture, size, "%s", system[SYSBMP_RESULT]);
}

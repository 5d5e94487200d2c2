/*
 * Shows one picture with text painted straight into its surface. The constructor loads both,
 * DrawTexts opens the dialog before it paints, and the owner keeps calling Update to carry the
 * opening and closing on.
 */
#include "menu/workgroupmenu.h"

#include <cstring>

#include "menukit/basiclist.h"
#include "menukit/menuini.h"
#include "core/gamefont.h"

CWorkgroupMenu::CWorkgroupMenu() {
    std::memset(m_szTexts, 0, sizeof m_szTexts);
    m_Dialog.Create("menu\\workgroup.bmp", 0, DDSURF_SYSTEMMEMORY);
    m_Dialog.SetDirty(0);
    MENU_ReadIniValues("WORKGROUP", "TEXT", m_szTexts[0], WORKGROUP_TEXT_SIZE, WORKGROUP_LINES);
}

CWorkgroupMenu::~CWorkgroupMenu() { m_Dialog.Destroy(); }

const char* CWorkgroupMenu::GetText(int nLine) const {
    return nLine >= 0 && nLine < WORKGROUP_LINES ? m_szTexts[nLine] : nullptr;
}

void CWorkgroupMenu::DrawTexts() {
    m_Dialog.Open(-1, -1, -1);
    if (!m_Dialog.IsCreated()) return;
    g_FontFZZQ24.SetSurface(m_Dialog.GetSurface()->GetSurface());
    for (int i = 0; i < WORKGROUP_LINES; ++i) {
        const int x = i < 7 ? 60 : 350;
        const int y = 220 + (i % 7) * 30;
        const POINT shadow{x + 1, y + 1};
        const POINT text{x, y};
        g_FontFZZQ24.DrawText(m_szTexts[i], &shadow, MENU_TEXT_SHADOW, 1);
        g_FontFZZQ24.DrawText(m_szTexts[i], &text, MENU_TEXT_NORMAL, 1);
    }
}

void CWorkgroupMenu::Update() { m_Dialog.Update(0); }

void CWorkgroupMenu::Close() { m_Dialog.Close(0); }

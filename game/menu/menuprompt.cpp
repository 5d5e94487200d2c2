#include "menu/menuprompt.h"

#include <cstdio>

#include "menukit/menuini.h"
#include "menu/sysmenu.h"
#include "menu/sysmenu_draw.h"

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

void CMenuPrompt::SetText(const char* text) {
    std::snprintf(m_szText, sizeof m_szText, "%s", text != nullptr ? text : "");
    SYS_DrawBoxText(m_Box, m_Clean, text);
}

void CMenuPrompt::Show(const char* text) {
    SetText(text);
    m_Box.Open(-1, -1, -1);
}

void CMenuPrompt::Destroy() {
    m_szText[0] = 0;
    m_Box.Destroy();
    m_Clean.Destroy();
}

void MENU_MessageBoxPicture(char* picture, size_t size) {
    char system[SYSMENU_PICTURES][128] = {};
    MENU_ReadIniValues("SYSTEM_BMP", "NAME", system[0], sizeof system[0], SYSMENU_PICTURES);
    std::snprintf(picture, size, "%s", system[SYSBMP_RESULT]);
}

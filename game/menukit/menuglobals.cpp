/*
 * Holds the menu manager's shared surfaces and players, and plays effects by name, looking in the
 * open pack first and reopening the menu pack only on a miss.
 */
#include "menukit/menuglobals.h"

#include <cstdio>

#include "media/dsapi.h"
#include "media/wapfile.h"

CUISurface g_MenuBackground;
CUISurface g_CombatBackground;
CDMDevice* g_MenuMedia = nullptr;
CDSSound* g_MenuSound = nullptr;

void MENU_PlayKeySound() { MENU_PlaySound(MENU_KEY_SOUND); }

int MENU_PlaySound(const char* szName) {
    if (!g_MenuSound || !szName || !szName[0]) return 0;
    // The sound players share one pack reader, which a map's ambient sound takes over.
    if (g_WAPFile.FindByName(szName) == WAP_NOENTRY) g_MenuSound->ReopenPack(MENU_SOUND_PACK);
    // Looked up again because the reopened pack may lack the name too; Play runs only on a hit.
    if (g_WAPFile.FindByName(szName) == WAP_NOENTRY) {
        char text[300];
        std::snprintf(text, sizeof text, "sound %s is not in %s\n", szName, MENU_SOUND_PACK);
        OutputDebugString(text);
        return 0;
    }
    g_MenuSound->Play(szName, FALSE);
    return 1;
}

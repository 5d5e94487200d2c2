// What the menus and the battle share of the menu manager's own objects: the picture and
// sound packs, the menu and battle backgrounds, and the manager's media and sound players.
// The manager (menu/gamemenu.h) makes and gives them back; every pointer is null while no
// manager exists, so users check it first.
#pragma once

#include "ui/uisurface.h"

class CDMDevice;
class CDSSound;

#define MENU_PICTURE_PACK "Pictures\\bitmap.gd"
#define MENU_SOUND_PACK "SoundEffect\\qel.gd"
#define MENU_KEY_SOUND "soundeffect\\combatsound\\selected.WAV"
#define COMBAT_BACKGROUND "Menu\\CombatBK\\background.bmp"

// Drawn while no menu shows.
extern CUISurface g_MenuBackground;
// The battle's background, loaded when a battle starts and destroyed when it ends.
extern CUISurface g_CombatBackground;
// The manager's media player (battle music) and sound-effect player (menu keys); made by
// its Init, deleted by its Release.
extern CDMDevice* g_MenuMedia;
extern CDSSound* g_MenuSound;

// The menu key click, on the manager's sound player when there is one.
void MENU_PlayKeySound();
// A sound of the menu sound pack on the manager's sound player, once. The packs share one
// reader, which the map's ambient sound may hold: the menu pack is opened again when the
// sound is not in the open one. A sound the pack lacks is logged and left out. 1 played.
int MENU_PlaySound(const char* szName);

// The game's main objects and switches that every floor above this one reaches: the developer
// console, the music and sound-effect players, the frame pacing and the frame-rate switch. The objects are made by the start-up and deleted by the shutdown; every
// pointer is null outside that span, so users check it first.
#pragma once

#include "draw/zeframe.h"

class CConsole;
class CDMDevice;
class CDSSound;

extern CConsole* g_Console;
extern CDMDevice* g_MediaPlayer;
extern CDSSound* g_SoundPlayer;

extern CFrameCounter g_FrameCounter;

// The frame draw shows the frame-rate text.
extern BYTE g_bShowFPS;

// Once the unlock phrase has been typed, F1 shows and hides the console (and F2 the
// battle's console).
extern BYTE g_bDevUnlocked;

// A dated banner and then the text (which brings its own line end) to the debugger
// output. Map, scene, script and command errors all go through here.
void PrintErrorWithTime(const char* text);

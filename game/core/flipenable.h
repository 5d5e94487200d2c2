// Whether the main loop presents the back buffer at the end of the frame. Cleared by code
// that shows frames by itself (screen transitions, quick save and load), set again when it
// is done.
#pragma once

#include "platform/wintypes.h"

extern BOOL g_bFlipEnable;

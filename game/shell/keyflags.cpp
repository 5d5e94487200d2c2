/*
 * Storage for the polled key flags; each starts as not held.
 */
#include "shell/keyflags.h"

int g_KeyEnter = 0;
int g_KeyEsc = 0;
int g_KeySpace = 0;
int g_KeyLeft = 0;
int g_KeyUp = 0;
int g_KeyRight = 0;
int g_KeyDown = 0;

/*
 * Holds one program-wide flag, which is TRUE from program start.
 */
#include "shell/flipenable.h"

BOOL g_bFlipEnable = TRUE;

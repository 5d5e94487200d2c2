/*
 * The flip switch starts on and stays so until cleared.
 */
#include "core/flipenable.h"

BOOL g_bFlipEnable = TRUE;

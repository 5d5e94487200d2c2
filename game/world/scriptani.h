// The frame animations scripts place on the map: a CBmpAni that tells the main window
// (WM_SCRIPTANI_END) when a play without looping has passed its last frame, so a script
// waiting on it goes on.
#pragma once

#include "core/bmpani.h"

class CScriptAni : public CBmpAni {
public:
    int Play(int x, int y, LPDIRECTDRAWSURFACE7 lpDest, bool bLoop) override;
};

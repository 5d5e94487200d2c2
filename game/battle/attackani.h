// The animation that plays over the battlefield for every attack, spell or item use, with
// the frame on which its blow lands. The frames come from the animation pack
// "FightFxAni.GD"; the hit frames from the index "AttackAni.GD":
//
//   0    64   "战斗攻击动画包" (GBK), NUL-padded
//   64   4    version, 1001
//   68   4    entry count
//   72   132 each: name[128] (NUL-terminated, matched without regard to case), hit frame
#pragma once

#include <cstdint>

#include "core/bmpani.h"

#define ATTACKANI_MAGIC "战斗攻击动画包"
#define ATTACKANI_VERSION 1001
#define ATTACKANI_HEADER_SIZE 72
#define ATTACKANI_ENTRY_SIZE 132
#define ATTACKANI_NAME_SIZE 128
#define ATTACKANI_PACK "FightFxAni.GD"
#define ATTACKANI_INDEX "AttackAni.GD"

// The bitmap bag the battle's pictures come from ("Pictures\bitmap.gd" while the menus
// run); empty: plain files. A name that does not fit is refused and leaves it empty.
void COMBAT_SetPackName(const char* szName);
const char* COMBAT_GetPackName();

class CAttackAni : public CBmpAni {
public:
    CAttackAni();
    ~CAttackAni() override;

    // The hit frame of an animation by the index: 0 when the index cannot be read (no
    // file, a foreign magic or version), 1 when the name is missing from it or its value
    // is 0 or less.
    static int32_t FindInPack(const char* szIndexFile, const char* szAniName);

    // The frames from the pack and the hit frame from the index, kept inside the
    // animation: at most the last frame but one (0 for a single frame), so the blow always
    // lands before the animation ends. 0 when the frames do not load.
    int Load(const char* szPakName, const char* szAniName, const char* szIndexFile, int nFlag);
    // Advances by the time passed and draws on the target at (x, y): 1 on the hit frame.
    // 0 without a target.
    int Draw();
    // Jumps to the last frame, marks the animation stopped and rewinds to frame 0.
    void Stop();
    void Rewind() { m_bStopped = 0; }
    int IsStopped() const { return m_bStopped; }
    // False for a frame outside the animation (the current frame stays).
    bool SetFrame(int nFrame);
    void SetPosition(int x, int y) {
        m_nX = x;
        m_nY = y;
    }
    void SetTarget(LPDIRECTDRAWSURFACE7 lpTarget) { m_lpTarget = lpTarget; }

    int GetHitFrame() const { return m_nHitFrame; }
    int GetCurrentFrame() const { return m_nCurrentFrame; }

    // The base's slots: the jump to the last frame stops, setting a frame goes through
    // SetFrame.
    void SetToLastFrame() override { Stop(); }
    bool SetPosition(int frame) override { return SetFrame(frame); }

private:
    int32_t m_nHitFrame;
    int32_t m_nCurrentFrame;
    int32_t m_bStopped;
    int32_t m_nX, m_nY;
    LPDIRECTDRAWSURFACE7 m_lpTarget;
    uint8_t m_nDrawMode;
};

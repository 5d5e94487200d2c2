// An enemy on the battlefield: a fighter that owns its picture, five floating numbers and
// a pointer. The picture fades in when the enemy enters, pulses red below 40 % of its HP,
// shakes and flashes red while hurt, is drawn 20 pixels larger on every side while the
// enemy acts, and fades out when it dies. Each transition tells the main window about its
// frames and its end, with the enemy's battle id:
//   2026  a frame of a transition that goes on
//   2024  the fade-in ended (the picture is shown)
//   2025  the fade-out ended (the picture is gone)
#pragma once

#include <cstdint>

#include "battle/combatrole.h"
#include "battle/roleslider.h"
#include "draw/ddsurface.h"
#include "ui/uianimate.h"

// Picture states; the fade styles double as open and close styles.
#define ENEMYPIC_SHOWN 0
#define ENEMYPIC_HIDDEN 1
#define ENEMYPIC_FADEIN 12
#define ENEMYPIC_FADEOUT 13
#define ENEMYPIC_SHAKE 14

// Colour filters.
#define ENEMYPIC_ONLY_RED 1
#define ENEMYPIC_ONLY_GREEN 2
#define ENEMYPIC_ONLY_BLUE 3
#define ENEMYPIC_NO_RED 4
#define ENEMYPIC_NO_GREEN 5
#define ENEMYPIC_NO_BLUE 6
#define ENEMYPIC_FULL_RED 7
#define ENEMYPIC_FULL_GREEN 8
#define ENEMYPIC_FULL_BLUE 9

#define ENEMYPIC_CHANNEL_RED 0
#define ENEMYPIC_CHANNEL_GREEN 1
#define ENEMYPIC_CHANNEL_BLUE 2

#define ENEMYPIC_FOLDER "menu\\enemypic\\"
#define ENEMYPIC_POINTER "menu\\blood\\EnemyPointer.bmp"
// How far an acting enemy's picture grows on every side.
#define ENEMYPIC_GROW 20

class CEnemyPicture : public CDDSurface {
public:
    CEnemyPicture();
    ~CEnemyPicture();

    // The picture from the battle's bitmap bag (or the file itself when no bag is set),
    // and its clean copy. It may then open, not close. 0 when it does not load.
    BOOL Load(const char* szFile, BOOL bKeyed, int nFlag);
    void SetColorKey(COLORREF rgb);
    void SetPosition(int x, int y) {
        m_nX = x;
        m_nY = y;
    }
    void GetPosition(int* x, int* y) const {
        *x = m_nX;
        *y = m_nY;
    }
    // The open or close style's transition, when it may start now (1); else 0.
    int StartOpen();
    int StartClose();
    // One frame of the state machine, drawn onto the back buffer.
    void Update();
    // On (from the shown state only): shakes by the amplitude. Off (from the shake only):
    // back in place and clean.
    void SetShake(int bOn, int nAmplitude);
    // Adds to one channel of every pixel but the key, saturating.
    void Tint(int nChannel, int nAmount);
    // The clean picture through one of the nine filters.
    void ColourFilter(int nMode);
    void RestoreClean();
    // Everything as new; the surfaces are released.
    void Reset();

    void SetId(int nId) { m_nId = nId; }
    void SetOpenStyle(int nStyle) { m_nOpenStyle = nStyle; }
    void SetCloseStyle(int nStyle) { m_nCloseStyle = nStyle; }
    void SetFadeStep(int nStep) { m_nFadeStep = nStep; }
    void SetActive(int bActive) { m_bActive = bActive; }
    // 0..100; leaving the pulse's range (or entering it) starts the pulse anew.
    void SetHPPercent(int nPercent) { m_nHPPercent = nPercent; }
    void SetPulseCounter(int n) { m_nPulse = n; }

    int GetId() const { return m_nId; }
    int GetState() const { return m_nState; }
    int GetAlpha() const { return m_nAlpha; }
    int GetHPPercent() const { return m_nHPPercent; }
    int GetPulseCounter() const { return m_nPulse; }
    int IsLoaded() const { return m_bLoaded; }
    int CanOpen() const { return m_bCanOpen; }
    int CanClose() const { return m_bCanClose; }
    WORD GetScreenKey() const { return m_wScreenKey; }
    // Where the last plain draw went.
    RECT GetLastRect() const { return m_rcLast; }
    CDDSurface* GetClean() { return &m_Clean; }

    // The part of an enlarged picture that lands on a screen of the given size: the source
    // keeps the share of the picture that the clipped destination keeps (never squashed).
    // False when nothing lands.
    static bool ClipStretch(const RECT& dest, int nSrcW, int nSrcH, int nScreenW, int nScreenH, RECT* pDest,
                            RECT* pSrc);

private:
    void WholeRects();
    void Post(UINT msg);
    void DrawPlain();
    void DrawEnlarged();
    void DrawAlpha();
    // The working picture lost by the display: restored and loaded again.
    void Recover();
    BOOL LoadInto(CDDSurface* surface, const char* szFile, BOOL bKeyed);
    bool Is555() const;

    CDDSurface m_Clean;
    COLORREF m_crKey;
    int32_t m_bKeyed;
    WORD m_wScreenKey;
    int32_t m_bParity;
    int32_t m_bLoaded;
    int32_t m_nX, m_nY;
    int32_t m_nSavedX, m_nSavedY;
    int32_t m_bActive;
    int32_t m_nHPPercent;
    int32_t m_nPulse;
    int32_t m_nFilter;
    RECT m_rcSrc, m_rcDest;
    int32_t m_nId;
    RECT m_rcLast;
    int32_t m_nOpenStyle, m_nCloseStyle;
    int32_t m_nState;
    int32_t m_nFadeStep;
    int32_t m_nAlpha;
    int32_t m_nAmplitude;
    int32_t m_bCanOpen, m_bCanClose;
    char m_szFile[256];
};

class CCombatEnemyPic : public CCombatRole {
public:
    CCombatEnemyPic();
    ~CCombatEnemyPic() override;

    // The enemy's record from the character file, its picture "menu\enemypic\<name>",
    // its numbers and pointer; the fighter joins the enemy side. 0, with the slot left
    // free, when the record or the picture is missing.
    int Load(int nEnemyId);
    // One frame: the picture follows the active and hurt flags, then the numbers; the
    // pointer while pointed at. The pointer's draw result, or the pointed flag.
    int Update() override;
    void Release();
    int StartEntry();
    // The fade-out, when the picture may close now (1); else 0.
    int StartDeath();
    // enemies x 10 + slot: bottom on y = 300, centred on 320 (10, 30), 160 (20), 480 (21),
    // 106 (31), 530 (32); x = 0 for any other code.
    void SetLayout(int nCode);
    void GetPosition(int* x, int* y) const { m_Picture.GetPosition(x, y); }
    void GetSize(int* w, int* h) const;
    void SetId(int nId) override;
    void ShowHPChange() override;
    void ShowMPChange() override;
    // The fighter's poison tick; the HP it leaves, when above 0, rises as the poison number.
    int PoisonTick() override;

    CEnemyPicture* GetPicture() { return &m_Picture; }
    CRoleSlider* GetSlider(int nKind) { return nKind >= 0 && nKind < SLIDER_KINDS ? &m_Sliders.m_Sliders[nKind] : nullptr; }
    CUIAnimate* GetPointer() { return &m_Pointer; }

private:
    CEnemyPicture m_Picture;
    ROLE_Sliders m_Sliders;
    CUIAnimate m_Pointer;
};

// HP as a percent of the maximum, 0..100, in 64 bits; a maximum of 0 gives 0.
int ENEMYPIC_Percent(int64_t nValue, int64_t nMax);

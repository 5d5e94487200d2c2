/*
 * Shows one enemy on the battle screen, from its role record to its pixels. A picture runs as a
 * small state machine: hidden, fade in, shown, shake, fade out. Update advances it one step per
 * call, draws to the back screen and posts the fades' progress to the main window under the
 * enemy's id. Effects change the pixels of the working surface, so a second, untouched copy is
 * kept to restore them from. The combatant around the picture loads it, turns its own flags into
 * picture states each frame, and adds sliders and a pointer. The order is load, colour key,
 * position, entry; a death can start once the entry has finished.
 */
#include "battle/enemypic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "battle/attackani.h"
#include "draw/ddapi.h"
#include "pak/bmptrue.h"
#include "core/ddex.h"
#include "ui/uimdialog.h"
#include "world/rolerecord.h"

namespace {

// Pure green has the same value whether red or blue is the low byte, so the byte order of COLORREF
// does not matter here.
constexpr COLORREF kKeyGreen = 0x00FF00;

// Channel masks of a 16-bit pixel. gBits also gives the place of red, which starts at bit 5 +
// gBits: bit 10 in 555, bit 11 in 565.
struct Masks {
    WORD r, g, b;
    int gBits;
};

Masks ScreenMasks(bool b555) { return b555 ? Masks{0x7C00, 0x03E0, 0x001F, 5} : Masks{0xF800, 0x07E0, 0x001F, 6}; }

}  // namespace

// Works in 64 bits so that nValue * 100 cannot overflow for values that come from an int. The
// division rounds down: 119 of 300 gives 39, which is already under the pulse limit of 40 in
// Update. A maximum of 0 or less gives 0.
int ENEMYPIC_Percent(int64_t nValue, int64_t nMax) {
    if (nMax <= 0) return 0;
    return static_cast<int>(std::clamp<int64_t>(nValue * 100 / nMax, 0, 100));
}

// ---------------------------------------------------------------- the picture

CEnemyPicture::CEnemyPicture() { Reset(); }

CEnemyPicture::~CEnemyPicture() { Reset(); }

// Puts every setting back as well as the surfaces, so id, colour key, styles and fade step have to
// be set again after it. The constructor runs it too, when there is no surface to release yet.
void CEnemyPicture::Reset() {
    if (IsCreated()) Release();
    if (m_Clean.IsCreated()) m_Clean.Release();
    m_crKey = static_cast<COLORREF>(-1);
    m_bKeyed = 0;
    // Until SetColorKey runs, Tint and ColourFilter leave pixels of this value alone.
    m_wScreenKey = 0xFFFF;
    m_bParity = 0;
    m_bLoaded = 0;
    m_nX = m_nY = m_nSavedX = m_nSavedY = 0;
    m_bActive = 0;
    m_nHPPercent = 100;
    m_nPulse = 0;
    m_nFilter = 0;
    m_rcSrc = m_rcDest = m_rcLast = RECT{0, 0, 0, 0};
    m_nId = -1;
    m_nOpenStyle = m_nCloseStyle = -1;
    m_nState = ENEMYPIC_HIDDEN;
    m_nFadeStep = 0;
    // Alpha runs from 0 to 256, and 256 is fully opaque.
    m_nAlpha = 256;
    m_nAmplitude = 0;
    m_bCanOpen = m_bCanClose = 0;
    m_szFile[0] = 0;
}

bool CEnemyPicture::Is555() const { return DD_If555(DD_GetBackScreen()) == 1; }

// Fills a surface from the loose file when no pack is named, otherwise from the pack. It serves
// both the first load and Recover: a surface that exists already is refilled, not created again.
// On failure it may leave a created surface behind, which the caller has to deal with.
BOOL CEnemyPicture::LoadInto(CDDSurface* surface, const char* szFile, BOOL bKeyed) {
    const char* pack = COMBAT_GetPackName();
    if (pack[0] == 0) return surface->IsCreated() ? surface->ReLoadBitmap(szFile) : surface->LoadBitmap(szFile, bKeyed, DDSURF_SYSTEMMEMORY);
    CBmpBag bag;
    Compress_Info_Data info;
    if (!bag.Open(pack)) return 0;  // the bag reports why
    if (!bag.GetIndexByName(szFile) || !bag.GetInfoByName(&info, szFile)) {
        char text[400];
        std::snprintf(text, sizeof text, "CEnemyPicture: <%s> is not in <%s>\n", szFile, pack);
        OutputDebugString(text);
        bag.Close();
        return 0;
    }
    if (!surface->IsCreated()) {
        // A record whose pixels the bag does not hold makes no surface of the size it claims.
        if (!bag.CheckPicture(info, Is555() ? 1 : 0) ||
            !surface->Create(info.nWidth, info.nHeight, bKeyed, DDSURF_SYSTEMMEMORY)) {
            char text[400];
            std::snprintf(text, sizeof text, "CEnemyPicture: <%s> in <%s> does not load\n", szFile, pack);
            OutputDebugString(text);
            bag.Close();
            return 0;
        }
    }
    if (!bag.LoadToSurfaceByName(0, 0, surface, szFile, Is555() ? 1 : 0)) {
        bag.Close();
        char text[400];
        std::snprintf(text, sizeof text, "打开<%s>文件出错!\n", szFile);
        DEBUG_Error(DD_GetMainWindow(), 0, text, "");
        return 0;
    }
    // The bag is closed outside the assertion, so the call does not depend on what the macro does
    // with its argument.
    const bool closed = bag.Close() != 0;
    DEBUG_Assert(closed);
    return 1;
}

// Expects a picture that has been Reset, since m_bLoaded and an old surface are not cleared at the
// start. The name and the keyed flag are kept because Recover loads the file again with them. The
// last parameter is ignored.
BOOL CEnemyPicture::Load(const char* szFile, BOOL bKeyed, int) {
    m_bKeyed = bKeyed ? 1 : 0;
    m_bCanOpen = 1;
    m_bCanClose = 0;
    if (szFile == nullptr || szFile[0] == 0) return 0;
    std::snprintf(m_szFile, sizeof m_szFile, "%s", szFile);
    // LoadInto can fail after it has created the surface, hence the check before Release.
    if (!LoadInto(this, szFile, bKeyed)) {
        if (IsCreated()) Release();
        return 0;
    }
    const SIZE size = GetSize();
    if (!m_Clean.Create(size.cx, size.cy, bKeyed, DDSURF_SYSTEMMEMORY)) {
        Release();
        return 0;
    }
    RECT all{0, 0, size.cx, size.cy};
    // Copied without the colour key flag, so the key-coloured pixels reach the clean copy as well.
    m_Clean.BltSurface(0, 0, GetSurface(), &all, DDBLTFAST_WAIT);
    // Set last: Update does nothing until both surfaces are ready.
    m_bLoaded = 1;
    return 1;
}

// Call it after Load, because the key goes to the surfaces that exist at that moment. The key is
// also kept as a raw screen pixel, since Tint, ColourFilter and the alpha blend compare 16-bit
// words and not RGB values.
void CEnemyPicture::SetColorKey(COLORREF rgb) {
    m_crKey = rgb;
    m_wScreenKey = static_cast<WORD>(DDColorMatch(DD_GetBackScreen(), rgb));
    if (IsCreated()) SetColorKeyRGB(rgb);
    if (m_Clean.IsCreated()) m_Clean.SetColorKeyRGB(rgb);
}

// A fade draws the whole picture at its place.
void CEnemyPicture::WholeRects() {
    const SIZE size = GetSize();
    m_rcSrc = RECT{0, 0, size.cx, size.cy};
    m_rcDest = RECT{m_nX, m_nY, m_nX + size.cx, m_nY + size.cy};
}

// The open style is itself the state to enter, so styles and states share one set of numbers. The
// fade step must be above 0, or the alpha never reaches 256 and the entry never ends. A second
// call gives 0 until a fade-out has finished.
int CEnemyPicture::StartOpen() {
    if (!m_bCanOpen) return 0;
    m_nState = m_nOpenStyle;
    if (m_nOpenStyle == ENEMYPIC_FADEIN) {
        m_nAlpha = 0;
        WholeRects();
    }
    m_bCanOpen = 0;
    return 1;
}

// Gives 0 until a fade-in has finished, and again once a close has begun, so one close starts one
// fade.
int CEnemyPicture::StartClose() {
    if (!m_bCanClose) return 0;
    m_nState = m_nCloseStyle;
    if (m_nCloseStyle == ENEMYPIC_FADEOUT) {
        m_nAlpha = 256;
        WholeRects();
    }
    m_bCanClose = 0;
    return 1;
}

// The message is queued, so its handler runs after Update has already set the new state.
void CEnemyPicture::Post(UINT msg) { PostMessage(DD_GetMainWindow(), msg, static_cast<WPARAM>(m_nId), 0); }

void CEnemyPicture::Update() {
    if (!m_bLoaded) return;
    switch (m_nState) {
        case ENEMYPIC_SHOWN:
            m_bParity ^= 1;
            // The red pulse of a badly hurt enemy moves on every second update. Its ten steps tint
            // by 1, 2, 3, 4, 5, 4, 3, 2, 1, 0 and then start over. The clean pixels come back
            // before each step, otherwise the tints would add up.
            if (m_bParity && m_nHPPercent < 40) {
                RestoreClean();
                ++m_nPulse;
                Tint(ENEMYPIC_CHANNEL_RED, m_nPulse <= 5 ? m_nPulse : 10 - m_nPulse);
                if (m_nPulse >= 10) m_nPulse = 0;
            }
            if (m_bActive)
                DrawEnlarged();
            else
                DrawPlain();
            break;
        case ENEMYPIC_FADEIN:
            m_nAlpha += m_nFadeStep;
            // Stops at exactly 256, which the test for the end below relies on. With a step of 25
            // the tenth update shows 250 and the eleventh ends the fade.
            if (m_nAlpha > 255) m_nAlpha = 256;
            DrawAlpha();
            if (m_nAlpha == 256) {
                m_nState = ENEMYPIC_SHOWN;
                m_bCanOpen = 0;
                m_bCanClose = 1;
                Post(UI_MSG_OPENED);
            } else {
                Post(UI_MSG_CHANGED);
            }
            break;
        case ENEMYPIC_FADEOUT:
            m_nAlpha -= m_nFadeStep;
            // The last update draws nothing. With a step of 20, twelve updates draw 236 down to
            // 16, and the thirteenth hides the picture and posts the closing message.
            if (m_nAlpha < 1) {
                m_nAlpha = 0;
                m_nState = ENEMYPIC_HIDDEN;
                m_bCanOpen = 1;
                m_bCanClose = 0;
                Post(UI_MSG_CLOSED);
            } else {
                DrawAlpha();
                Post(UI_MSG_CHANGED);
            }
            break;
        case ENEMYPIC_SHAKE:
            // Updates alternate between a red flash in place and a jump with clean pixels. From x
            // 200 with an amplitude of 10 the jumps go to 190, 210, 190 and so on.
            m_bParity ^= 1;
            if (m_bParity) {
                ColourFilter(ENEMYPIC_FULL_RED);
            } else {
                RestoreClean();
                m_nX = m_nX < m_nSavedX ? m_nSavedX + m_nAmplitude : m_nSavedX - m_nAmplitude;
            }
            DrawPlain();
            break;
        default: break;  // hidden
    }
}

// Made to be called every frame with the same value. The state checks keep a running shake from
// saving its shifted x as the resting place, and keep a shake from breaking into a fade. Switching
// it off restores both place and pixels.
void CEnemyPicture::SetShake(int bOn, int nAmplitude) {
    if (bOn) {
        if (m_nState != ENEMYPIC_SHOWN) return;
        m_nState = ENEMYPIC_SHAKE;
        m_nAmplitude = nAmplitude;
        m_nSavedX = m_nX;
        m_nSavedY = m_nY;
    } else {
        if (m_nState != ENEMYPIC_SHAKE) return;
        m_nState = ENEMYPIC_SHOWN;
        m_nAmplitude = 0;
        m_nX = m_nSavedX;
        m_nY = m_nSavedY;
        m_nPulse = 0;
        RestoreClean();
    }
}

void CEnemyPicture::RestoreClean() {
    if (!IsCreated() || !m_Clean.IsCreated()) return;
    const SIZE size = GetSize();
    RECT all{0, 0, size.cx, size.cy};
    BltSurface(0, 0, m_Clean.GetSurface(), &all, DDBLTFAST_WAIT);
}

// Adds nAmount to one channel and clamps it, so red 30 plus 5 gives 31 and does not spill into
// other bits. A channel that is neither red nor green is taken as blue. The change stays in the
// surface until RestoreClean.
void CEnemyPicture::Tint(int nChannel, int nAmount) {
    if (!IsCreated() || nAmount == 0) return;
    const Masks m = ScreenMasks(Is555());
    int shift = 0, max = 31;
    WORD mask = m.b;
    if (nChannel == ENEMYPIC_CHANNEL_RED) {
        mask = m.r;
        shift = 5 + m.gBits;
    } else if (nChannel == ENEMYPIC_CHANNEL_GREEN) {
        mask = m.g;
        shift = 5;
        max = (1 << m.gBits) - 1;
    }
    int pitch = 0;
    auto* px = static_cast<WORD*>(Lock(&pitch, nullptr));
    if (px == nullptr) return;
    const SIZE size = GetSize();
    for (int y = 0; y < size.cy; ++y)
        for (WORD* p = px + y * pitch; p != px + y * pitch + size.cx; ++p) {
            // A changed key pixel would no longer match the colour key and would show as part of
            // the picture.
            if (*p == m_wScreenKey) continue;
            const int v = std::clamp(((*p & mask) >> shift) + nAmount, 0, max);
            *p = static_cast<WORD>((*p & ~mask) | (v << shift));
        }
    Unlock();
}

// Starts from the clean pixels, so filters replace each other and also remove a tint. Each pixel
// becomes (pixel & keep) | fill: full red in 565 turns 0x1234 into 0xFA34. An unknown mode leaves
// the clean picture.
void CEnemyPicture::ColourFilter(int nMode) {
    RestoreClean();
    m_nFilter = nMode;
    const Masks m = ScreenMasks(Is555());
    WORD keep = 0xFFFF, fill = 0;
    switch (nMode) {
        case ENEMYPIC_ONLY_RED: keep = m.r; break;
        case ENEMYPIC_ONLY_GREEN: keep = m.g; break;
        case ENEMYPIC_ONLY_BLUE: keep = m.b; break;
        case ENEMYPIC_NO_RED: keep = m.g | m.b; break;
        case ENEMYPIC_NO_GREEN: keep = m.r | m.b; break;
        case ENEMYPIC_NO_BLUE: keep = m.r | m.g; break;
        case ENEMYPIC_FULL_RED: fill = m.r; break;
        case ENEMYPIC_FULL_GREEN: fill = m.g; break;
        case ENEMYPIC_FULL_BLUE: fill = m.b; break;
        default: return;
    }
    int pitch = 0;
    auto* px = static_cast<WORD*>(Lock(&pitch, nullptr));
    if (px == nullptr) return;
    const SIZE size = GetSize();
    for (int y = 0; y < size.cy; ++y)
        for (WORD* p = px + y * pitch; p != px + y * pitch + size.cx; ++p)
            if (*p != m_wScreenKey) *p = static_cast<WORD>((*p & keep) | fill);
    Unlock();
}

// Restoring a lost DirectDraw surface brings back its memory but not its contents, so the file is
// loaded again. Picture and clean copy can be lost separately and are checked one by one.
void CEnemyPicture::Recover() {
    for (CDDSurface* surface : {static_cast<CDDSurface*>(this), &m_Clean}) {
        if (!surface->IsCreated() || surface->GetSurface()->IsLost() != DDERR_SURFACELOST) continue;
        if (surface->Restore() && m_szFile[0]) LoadInto(surface, m_szFile, m_bKeyed);
    }
}

void CEnemyPicture::DrawPlain() {
    const SIZE size = GetSize();
    RECT src{0, 0, size.cx, size.cy};
    const DWORD flags = DDBLTFAST_WAIT | (m_bKeyed ? DDBLTFAST_SRCCOLORKEY : 0);
    const BOOL drawn = DD_BltSurface(DD_GetBackScreen(), m_nX, m_nY, GetSurface(), &src, flags);
    m_rcLast = RECT{m_nX, m_nY, m_nX + size.cx, m_nY + size.cy};
    // Nothing is drawn again here; a recovered picture shows from the next update on.
    if (!drawn) Recover();
}

// Cuts a stretched blit to the screen and cuts the source in proportion. A 100 wide picture
// stretched over -10..110 keeps 0..110 on screen and takes source columns 8..100. The rounding
// leans outwards on both sides, so a visible strip never ends up with an empty source. False means
// there is nothing to draw.
bool CEnemyPicture::ClipStretch(const RECT& dest, int nSrcW, int nSrcH, int nScreenW, int nScreenH, RECT* pDest,
                                RECT* pSrc) {
    const int64_t dw = int64_t(dest.right) - dest.left, dh = int64_t(dest.bottom) - dest.top;
    if (dw <= 0 || dh <= 0 || nSrcW <= 0 || nSrcH <= 0) return false;
    const int64_t l = std::max<int64_t>(dest.left, 0), t = std::max<int64_t>(dest.top, 0);
    const int64_t r = std::min<int64_t>(dest.right, nScreenW), b = std::min<int64_t>(dest.bottom, nScreenH);
    if (r <= l || b <= t) return false;
    *pDest = RECT{LONG(l), LONG(t), LONG(r), LONG(b)};
    // Each source edge keeps the share of the picture its destination edge keeps.
    *pSrc = RECT{LONG((l - dest.left) * nSrcW / dw), LONG((t - dest.top) * nSrcH / dh),
                 LONG(nSrcW - (dest.right - r) * nSrcW / dw), LONG(nSrcH - (dest.bottom - b) * nSrcH / dh)};
    return pSrc->right > pSrc->left && pSrc->bottom > pSrc->top;
}

void CEnemyPicture::DrawEnlarged() {
    const SIZE size = GetSize();
    LPDIRECTDRAWSURFACE7 back = DD_GetBackScreen();
    if (back == nullptr) return;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(back->GetSurfaceDesc(&desc))) return;
    // Grows equally on all sides, so the enemy stays centred on its place and m_nX and m_nY do not
    // change.
    const RECT grown{m_nX - ENEMYPIC_GROW, m_nY - ENEMYPIC_GROW, m_nX + size.cx + ENEMYPIC_GROW,
                     m_nY + size.cy + ENEMYPIC_GROW};
    RECT dest, src;
    if (!ClipStretch(grown, size.cx, size.cy, int(desc.dwWidth), int(desc.dwHeight), &dest, &src)) return;
    if (back->Blt(&dest, GetSurface(), &src, DDBLT_WAIT | (m_bKeyed ? DDBLT_KEYSRC : 0), nullptr) == DDERR_SURFACELOST)
        Recover();
}

void CEnemyPicture::DrawAlpha() {
    const SIZE size = GetSize();
    LPDIRECTDRAWSURFACE7 back = DD_GetBackScreen();
    if (back == nullptr || !IsCreated()) return;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(back->GetSurfaceDesc(&desc))) return;
    // Cut to the screen here; the blend takes the top-left of what is left.
    const int left = std::max(0, -m_nX), top = std::max(0, -m_nY);
    // Right and bottom are in the picture's own coordinates: on a 640 wide screen, a 100 wide
    // picture at x 600 keeps its first 40 columns.
    const int right = std::min<int>(size.cx, int(desc.dwWidth) - m_nX);
    const int bottom = std::min<int>(size.cy, int(desc.dwHeight) - m_nY);
    if (right <= left || bottom <= top) return;
    DDEX_BlendBlt(GetSurface(), back, m_nX + left, m_nY + top, RECT{left, top, right, bottom},
                  static_cast<WORD>(m_nAlpha), m_wScreenKey, Is555() ? 15 : 16);
}

// ---------------------------------------------------------------- the enemy

CCombatEnemyPic::CCombatEnemyPic() = default;

CCombatEnemyPic::~CCombatEnemyPic() { Reset(); }

// Needs a readable record and a picture; a failure there resets the combatant and gives 0. Sliders
// and pointer are extras whose loading does not decide the result. The picture stays hidden until
// StartEntry.
int CCombatEnemyPic::Load(int nEnemyId) {
    CRoleRecord record;
    if (!ROLE_ReadFromFile(nEnemyId, nullptr, &record) || !LoadFromRecord(&record)) {
        Reset();
        return 0;
    }
    if (m_Work.m_szEnemyPic[0] == 0) {
        Reset();
        return 0;
    }
    char file[256];
    std::snprintf(file, sizeof file, "%s%s", ENEMYPIC_FOLDER, m_Work.m_szEnemyPic);
    // Drops any earlier picture, so the new file gets a surface of its own size. It also clears
    // key, id, style and fade step, which is why they are set after the load.
    m_Picture.Reset();
    if (!m_Picture.Load(file, 1, 0)) {
        char text[400];
        std::snprintf(text, sizeof text, "CCombatEnemyPic: enemy %d has no picture <%s>\n", nEnemyId, file);
        OutputDebugString(text);
        m_Picture.Reset();
        Reset();
        return 0;
    }
    m_Picture.SetColorKey(kKeyGreen);
    m_Picture.SetId(m_nBattleId);
    m_Picture.SetOpenStyle(ENEMYPIC_FADEIN);
    m_Picture.SetFadeStep(25);
    m_Sliders.Load();
    // Four frames side by side.
    m_Pointer.SetFrameCount(4);
    m_Pointer.SetFramesStacked(0);
    if (m_Pointer.Create(ENEMYPIC_POINTER, 1, DDSURF_SYSTEMMEMORY)) {
        m_Pointer.SetColorKey(kKeyGreen);
        m_Pointer.SetDelay(3);
        m_Pointer.Play();
    }
    m_nSide = COMBAT_SIDE_ENEMY;
    return 1;
}

// Flags go to the picture before its update, so a change shows in the same frame. Any m_bHurt
// other than 1 ends the shake. The pointer is drawn last, and its result is returned while the
// enemy is pointed at.
int CCombatEnemyPic::Update() {
    m_Picture.SetActive(m_bActive);
    m_Picture.SetShake(m_bHurt == 1, m_bHurt == 1 ? 10 : 0);
    m_Picture.Update();
    m_Sliders.Update();
    if (m_bPointed == 1) return m_Pointer.Draw();
    return m_bPointed;
}

void CCombatEnemyPic::Release() {
    m_Picture.Reset();
    m_Sliders.Release();
    m_Pointer.Stop();
    m_Pointer.Destroy();
    Reset();
}

int CCombatEnemyPic::StartEntry() { return m_Picture.StartOpen(); }

// CanClose is asked first so that a refused call does not change the fade step of an entry still
// running.
int CCombatEnemyPic::StartDeath() {
    if (!m_Picture.CanClose()) return 0;
    m_Picture.SetCloseStyle(ENEMYPIC_FADEOUT);
    m_Picture.SetFadeStep(20);
    return m_Picture.StartClose();
}

void CCombatEnemyPic::GetSize(int* w, int* h) const {
    const SIZE size = m_Picture.GetSize();
    *w = size.cx;
    *h = size.cy;
}

// The codes cover rows of one, two and three places and choose the picture's centre; its lower
// edge is at y 300 in each case. A 120 by 200 picture with code 21 goes to (420, 100) and its
// pointer to (480, 310). An unknown code puts it at x 0. The picture must be loaded first, since
// its size is used.
void CCombatEnemyPic::SetLayout(int nCode) {
    int w = 0, h = 0;
    GetSize(&w, &h);
    int centre = -1;
    switch (nCode) {
        case 10:
        case 30: centre = 320; break;
        case 20: centre = 160; break;
        case 21: centre = 480; break;
        case 31: centre = 106; break;
        case 32: centre = 530; break;
        default: break;
    }
    const int x = centre < 0 ? 0 : centre - w / 2, y = 300 - h;
    m_Picture.SetPosition(x, y);
    // The pointer's left edge on the picture's middle: its picture puts the tip there.
    m_Pointer.SetPosition(x + w / 2, y + h + 10);
}

// The picture posts its messages with its own copy of the id, so both have to change together.
void CCombatEnemyPic::SetId(int nId) {
    CCombatRole::SetId(nId);
    m_Picture.SetId(nId);
}

// Call it once the HP have changed: the percentage that drives the red pulse is taken from the
// current value.
void CCombatEnemyPic::ShowHPChange() {
    int x = 0, y = 0, w = 0, h = 0;
    GetPosition(&x, &y);
    GetSize(&w, &h);
    m_Sliders.ShowChange(SLIDER_HP_GAIN, x + w / 2, y - 20, GetHPChange());
    const int old = m_Picture.GetHPPercent();
    m_Picture.SetHPPercent(ENEMYPIC_Percent(GetHP(), GetMaxHP()));
    // An enemy that was already wounded starts its pulse again from the faintest tint.
    if (old > 0 && old < 100) m_Picture.SetPulseCounter(0);
}

void CCombatEnemyPic::ShowMPChange() {
    int x = 0, y = 0, w = 0, h = 0;
    GetPosition(&x, &y);
    GetSize(&w, &h);
    m_Sliders.ShowChange(SLIDER_MP_GAIN, x + w / 2, y - 20, GetMPChange());
}

// The base class works out the poison; this adds the number above the picture when it is positive
// and passes the value on unchanged.
int CCombatEnemyPic::PoisonTick() {
    const int nValue = CCombatRole::PoisonTick();
    if (nValue > 0) {
        int x = 0, y = 0, w = 0, h = 0;
        GetPosition(&x, &y);
        GetSize(&w, &h);
        m_Sliders.Show(SLIDER_POISON, x + w / 2, y - 20, nValue);
    }
    return nValue;
}

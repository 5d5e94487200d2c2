/*
 * Darkens or brightens the screen by three separate routes. The gamma routines hand a piece of
 * work to one helper, which borrows the primary's gamma control, runs the work and releases the
 * control; one kept ramp links the save to the reset. The palette routines scale a copy of 256
 * colours and write it to the primary palette, holding the caller until the last step. The 16-bit
 * software routines do a single step in each call and keep their place in static counters, so the
 * caller repeats the call until it returns 1.
 */
#include "draw/ddfade.h"

#include <cstring>

#include "draw/ddinternal.h"

namespace {

// Filled by DD_FadeSaveGama and written to the card by DD_FadeResetGama. It holds a kept ramp only
// while g_bGammaSaved is true; before that the reset fills it with the identity ramp and leaves
// the flag false.
DDGAMMARAMP g_SavedGamma;
bool g_bGammaSaved = false;

// Step counters of the four software fade routines.
int g_nFadeOut555 = 0, g_nFadeOut565 = 0, g_nFadeIn555 = 0, g_nFadeIn565 = 0;

// Entry j of every table: j * 256 * numerator / denominator.
void ScaledRamp(DDGAMMARAMP* ramp, long long numerator, long long denominator) {
    // At 1 of 1 the entries run from 0 to 255 * 256 = 65,280, so the value fits a WORD as long as
    // the numerator is not above the denominator. At 1 of 4 entry 255 becomes 16,320. The
    // denominator must not be 0.
    for (int j = 0; j < 256; ++j) {
        const WORD v = static_cast<WORD>(j * 256LL * numerator / denominator);
        ramp->red[j] = ramp->green[j] = ramp->blue[j] = v;
    }
}

// Runs the work on the primary's gamma control. Without capabilities the "(0)" text goes
// to the debugger; without a gamma control the result is reported behind the "(1)" prefix.
template <class Work>
void WithGamma(const char* noCaps, const char* noGamma, Work&& work) {
    // The work runs before this function returns, so it may capture the caller's locals by
    // reference. On both failure paths it does not run at all, which is how DD_FadeOutScreenGamma
    // learns that nothing was faded.
    DDCAPS driver, emulation;
    std::memset(&driver, 0, sizeof driver);
    std::memset(&emulation, 0, sizeof emulation);
    // DirectDraw recognises the structure by its dwSize; GetCaps refuses one whose size is not
    // set.
    driver.dwSize = emulation.dwSize = sizeof(DDCAPS);
    if (!DD_lpDD || DD_lpDD->GetCaps(&driver, &emulation) != DD_OK) {
        OutputDebugString(noCaps);
        return;
    }
    LPDIRECTDRAWGAMMACONTROL lpGamma = nullptr;
    // Without a front surface there is nothing to query, and the substitute error code takes the
    // same reporting path as a refused query.
    HRESULT hr = DD_lpDDSFront ? DD_lpDDSFront->QueryInterface(IID_IDirectDrawGammaControl,
                                                               reinterpret_cast<void**>(&lpGamma))
                               : DDERR_INVALIDOBJECT;
    if (hr != DD_OK || !lpGamma) {
        char message[DD_MESSAGE_SIZE];
        DD_REPORT(noGamma, hr, message);
        return;
    }
    work(lpGamma);
    // QueryInterface added a reference, which is given back here; the surface itself lives on
    // through DD_lpDDSFront.
    lpGamma->Release();
}

// Expands to two arguments with the comma between them, so it can only stand where WithGamma
// expects both texts.
#define FADE_OUT_GAMMA_TEXTS \
    "Fade Out Screen Gamma (0) - This display card is not support primary gamma control!", "Fade Out Screen Gamma (1) - "

// The pause between two steps; a negative time is none (not a wait of 49 days).
void StepSleep(int nMs) { Sleep(nMs > 0 ? static_cast<DWORD>(nMs) : 0); }

// Shows the back buffer on the screen, whichever way the graph mode presents.
void PresentBack() {
    if (DD_bDoubleBuffer)
        DD_FlipScreen();
    else
        DD_UpdateScreen(nullptr);
}

// ---------------------------------------------------------------- palette fades

void ScaleEntries(const PALETTEENTRY* from, PALETTEENTRY* to, int numerator, int denominator) {
    // The product is formed in int before the division, so no precision is lost early: 200 at 3 of
    // 4 gives 150. The flags are not a brightness and are copied unscaled.
    for (int i = 0; i < 256; ++i) {
        to[i].peRed = static_cast<BYTE>(from[i].peRed * numerator / denominator);
        to[i].peGreen = static_cast<BYTE>(from[i].peGreen * numerator / denominator);
        to[i].peBlue = static_cast<BYTE>(from[i].peBlue * numerator / denominator);
        to[i].peFlags = from[i].peFlags;
    }
}

// DD_lpDDPal must not be null; both palette fades check it first. The HRESULT goes out through
// pResult so that the caller can report it under its own prefix.
bool SetPrimaryEntries(PALETTEENTRY* entries, HRESULT* pResult) {
    *pResult = DD_lpDDPal->SetEntries(0, 0, 256, entries);
    return *pResult == DD_OK;
}

void ReportPalette(const char* prefix, HRESULT hr) {
    char message[DD_MESSAGE_SIZE];
    DD_REPORT(prefix, hr, message);
}

// ---------------------------------------------------------------- software fades

// The area of a fade step inside both surfaces.
struct FadeArea {
    int left, top, width, height;
};

FadeArea ClipArea(const POINT* pPoint, const SIZE* pSize, const DDSURFACEDESC2& src, const DDSURFACEDESC2& dest) {
    long left = pPoint ? pPoint->x : 0, top = pPoint ? pPoint->y : 0;
    // The far edges are taken from the corner before it is clamped, so a part beyond the left or
    // top is cut off, not shifted inwards. Point (-10, 20) with size 100 x 50 covers x from 0 to
    // 90, width 90, and y from 20 to 70.
    long right = left + (pSize ? pSize->cx : static_cast<long>(src.dwWidth));
    long bottom = top + (pSize ? pSize->cy : static_cast<long>(src.dwHeight));
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    const long maxRight = static_cast<long>(src.dwWidth < dest.dwWidth ? src.dwWidth : dest.dwWidth);
    const long maxBottom = static_cast<long>(src.dwHeight < dest.dwHeight ? src.dwHeight : dest.dwHeight);
    if (right > maxRight) right = maxRight;
    if (bottom > maxBottom) bottom = maxBottom;
    FadeArea a{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
               static_cast<int>(bottom - top)};
    // An area wholly outside the surfaces gives a negative extent; at 0 the pixel loops do
    // nothing, while the step is still counted.
    if (a.width < 0) a.width = 0;
    if (a.height < 0) a.height = 0;
    return a;
}

// One darkening step: every channel loses its amount (to 0 at least), d in every 5-bit
// field, and 2d in the 6-bit green field of 565.
BOOL FadeStep(int* pCounter, bool fadeIn, bool is555, int v, const DDSURFACEDESC2& src, const DDSURFACEDESC2& dest,
              const FadeArea& area) {
    // With 4 levels a step, a fade out uses d = 0, 4, 8 up to 28, and a fade in uses 31, 27, 23
    // down to 3.
    const DWORD d = static_cast<DWORD>(fadeIn ? 31 - v * *pCounter : v * *pCounter);
    DWORD maskR, maskG, amountR, amountG;
    if (is555) {
        maskR = 0x7C00, maskG = 0x03E0;
        amountR = (d & 0x1F) << 10, amountG = (d & 0x1F) << 5;
    } else {
        maskR = 0xF800, maskG = 0x07E0;
        // Green has twice as many levels in 565, so it loses twice as many to keep the tint. White
        // 0xFFFF at d = 4 becomes 0xDEFB.
        amountR = (d & 0x1F) << 11, amountG = ((2 * d) & 0x3F) << 5;
    }
    const DWORD amountB = d & 0x1F;
    // Channels are compared and lowered in their own bit positions, without shifting. The test
    // matters because an unsigned subtraction below 0 would wrap and spill into the other
    // channels.
    auto lower = [](DWORD channel, DWORD amount) { return channel > amount ? channel - amount : 0; };
    for (int y = 0; y < area.height; ++y) {
        // The pitch is in bytes and may exceed the width of a row, so the row is found through a
        // byte pointer and the left offset is added in pixels after the cast.
        const WORD* s = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(src.lpSurface) +
                                                      static_cast<long>(area.top + y) * src.lPitch) +
                        area.left;
        WORD* t = reinterpret_cast<WORD*>(static_cast<BYTE*>(dest.lpSurface) +
                                          static_cast<long>(area.top + y) * dest.lPitch) +
                  area.left;
        for (int x = 0; x < area.width; ++x) {
            const DWORD p = s[x];
            t[x] = static_cast<WORD>(lower(p & maskR, amountR) | lower(p & maskG, amountG) | lower(p & 0x1F, amountB));
        }
    }
    // The division drops the remainder: 4 levels a step take 8 calls, 5 levels take 6. The last
    // call rewinds the counter, ready for the next fade.
    if (++*pCounter >= 32 / v) {
        *pCounter = 0;
        return 1;
    }
    return 0;
}

BOOL SoftwareFade(bool fadeIn, int nValue, LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest,
                  const POINT* pPoint, const SIZE* pSize) {
    // The back buffer's layout is applied to both surfaces, whatever they are. Comparing with 1
    // matters because DD_If555 answers -1 on failure, which would otherwise count as true.
    const bool is555 = DD_If555(DD_GetBackScreen()) == 1;
    if (nValue > 32) {
        OutputDebugString("BMP_FadeInScreen() Warning (0) : nValue is too large!");
        nValue = 32;
    }
    // A step of no levels would never end the fade.
    if (nValue < 1) nValue = 1;
    if (!lpSrc) lpSrc = DD_GetBackScreen();
    if (!lpDest) lpDest = DD_GetBackScreen();

    DDSURFACEDESC2 src, dest;
    if (!DD_LockSurface(lpSrc, &src)) {
        if (!fadeIn) DEBUG_AppendText("ddapi.log", "FadeOutScreen() Lock Src Error!\n");
        return 0;
    }
    // A surface faded in place is locked once, and the one description serves for reading and
    // writing; the end of the function skips the second unlock for the same reason.
    if (lpDest == lpSrc) {
        dest = src;
    } else if (!DD_LockSurface(lpDest, &dest)) {
        // The source is already locked here and must be given back before leaving.
        DD_UnlockSurface(lpSrc);
        if (!fadeIn) DEBUG_AppendText("ddapi.log", "FadeOutScreen() Lock Dest Error!\n");
        return 0;
    }
    // Only 16-bit pixels are faded; each surface is addressed at its own pitch.
    BOOL result = 0;
    if (src.ddpfPixelFormat.dwRGBBitCount == 16 && dest.ddpfPixelFormat.dwRGBBitCount == 16) {
        // Each direction and layout has its own counter, but all fades of one kind share it. A
        // change of nValue or of surface in the middle carries on from the old count.
        int* counter = fadeIn ? (is555 ? &g_nFadeIn555 : &g_nFadeIn565) : (is555 ? &g_nFadeOut555 : &g_nFadeOut565);
        result = FadeStep(counter, fadeIn, is555, nValue, src, dest, ClipArea(pPoint, pSize, src, dest));
    }
    DD_UnlockSurface(lpSrc);
    if (lpDest != lpSrc) DD_UnlockSurface(lpDest);
    return result;
}

}  // namespace

// ================================================================ gamma

void DD_FadeSaveGama() {
    WithGamma("DD_FadeSaveGama (0) - This display card is not support primary gamma control!", "DD_FadeSaveGama (1) - ",
              [](LPDIRECTDRAWGAMMACONTROL g) {
                  // A failed read leaves an earlier kept ramp valid. A successful one replaces it,
                  // so a call in the middle of a fade would keep the darkened ramp.
                  if (g->GetGammaRamp(0, &g_SavedGamma) == DD_OK) g_bGammaSaved = true;
              });
}

void DD_FadeResetGama() {
    WithGamma("DD_FadeResetGama() (0) - This display card is not support primary gamma control!",
              "DD_FadeResetGama() (1) - ", [](LPDIRECTDRAWGAMMACONTROL g) {
                  // Before any ramp was kept, the identity ramp stands in for it (an empty
                  // ramp would black the screen out).
                  if (!g_bGammaSaved) ScaledRamp(&g_SavedGamma, 1, 1);
                  g->SetGammaRamp(0, &g_SavedGamma);
              });
}

void DD_FadeOutScreenGamma(int nSteps, int nMs) {
    bool faded = false;
    WithGamma(FADE_OUT_GAMMA_TEXTS, [&](LPDIRECTDRAWGAMMACONTROL g) {
        DDGAMMARAMP ramp;
        // Four steps show 3/4, 2/4, 1/4 and 0; full brightness is left out because it is already
        // on the screen. Below one step the loop is skipped and the screens are erased at once.
        for (int i = nSteps - 1; i >= 0; --i) {
            ScaledRamp(&ramp, i, nSteps);
            g->SetGammaRamp(0, &ramp);
            StepSleep(nMs);
        }
        faded = true;
    });
    if (!faded) return;
    // The erasing happens while the ramp is still black. Putting the ramp back first would flash
    // the old picture at full brightness.
    DD_EraseBackScreen(0, nullptr);
    DD_EraseFrontScreen(0, nullptr);
    DD_FadeResetGama();
}

void DD_FadeInScreenGamma(int nSteps, int nMs) {
    WithGamma("Fade In Screen Gamma (0) - This display card is not support primary gamma control!",
              "Fade In Screen Gamma (1) - ", [&](LPDIRECTDRAWGAMMACONTROL g) {
                  DDGAMMARAMP ramp;
                  // The ramp goes black before the present, so the new picture is not seen until
                  // the first brighter step.
                  ScaledRamp(&ramp, 0, 1);
                  g->SetGammaRamp(0, &ramp);
                  PresentBack();
                  // Without steps the screen comes up at once.
                  if (nSteps < 1) {
                      ScaledRamp(&ramp, 1, 1);
                      g->SetGammaRamp(0, &ramp);
                      return;
                  }
                  // Both ends are included: four steps set five ramps, from 0/4 to 4/4, with a
                  // pause after each. The fade ends on the identity ramp, not on the kept one.
                  for (int i = 0; i <= nSteps; ++i) {
                      ScaledRamp(&ramp, i, nSteps);
                      g->SetGammaRamp(0, &ramp);
                      StepSleep(nMs);
                  }
              });
}

void DD_FadeOutScreenGamma2(int nAmount) {
    WithGamma(FADE_OUT_GAMMA_TEXTS, [&](LPDIRECTDRAWGAMMACONTROL g) {
        DDGAMMARAMP ramp;
        // The read below is not checked; when it fails, the amount is added to zeros and not to
        // stray stack contents.
        std::memset(&ramp, 0, sizeof ramp);
        g->GetGammaRamp(0, &ramp);
        for (int j = 0; j < 256; ++j) {
            // The cast keeps the low 16 bits: 65,280 + 512 wraps to 256, and 0 - 256 wraps to
            // 65,280.
            ramp.red[j] = static_cast<WORD>(ramp.red[j] + nAmount);
            ramp.green[j] = static_cast<WORD>(ramp.green[j] + nAmount);
            ramp.blue[j] = static_cast<WORD>(ramp.blue[j] + nAmount);
        }
        g->SetGammaRamp(0, &ramp);
    });
}

void DD_FadeOutScreenGamma3(float fFactor) {
    WithGamma(FADE_OUT_GAMMA_TEXTS, [&](LPDIRECTDRAWGAMMACONTROL g) {
        DDGAMMARAMP ramp;
        std::memset(&ramp, 0, sizeof ramp);
        g->GetGammaRamp(0, &ramp);
        for (int i = 1; i <= 256; ++i) {
            // With factor 1 the curve runs from 0 at i = 1 to exactly 65,535 at i = 256. The
            // limits are tested before the cast because converting an out-of-range double to WORD
            // is undefined.
            const double v = static_cast<double>(i * i - 1) * fFactor;
            // Values below 0 (a negative factor) have no entry either: they become 0.
            ramp.red[i - 1] = v > 65535.0 ? 65535 : v > 0.0 ? static_cast<WORD>(v) : 0;
        }
        g->SetGammaRamp(0, &ramp);
    });
}

void DD_FadeOutScreenGamma4() {
    WithGamma(FADE_OUT_GAMMA_TEXTS, [](LPDIRECTDRAWGAMMACONTROL g) {
        DDGAMMARAMP ramp;
        ScaledRamp(&ramp, 1, 1);
        g->SetGammaRamp(0, &ramp);
    });
}

// ================================================================ palette

void FadeOutScreen(int nSteps, int nMs) {
    if (!DD_lpDDPal) {
        DEBUG_Assert(DD_lpDDPal != NULL);
        OutputDebugString("FadeOutScreen(0): current palette is NULL.");
        return;
    }
    PALETTEENTRY saved[256], entries[256];
    HRESULT hr = DD_lpDDPal->GetEntries(0, 0, 256, saved);
    if (hr != DD_OK) return ReportPalette("FadeOutScreen(1) - ", hr);
    if (nSteps < 1) {
        OutputDebugString("FadeOutScreen(2): Step is less than 0!");
        return;
    }
    // The last step, 0 of nSteps, leaves the primary palette black. The saved colours are not put
    // back on success; a later palette write such as FadeInScreen brings colours back.
    for (int i = nSteps - 1; i >= 0; --i) {
        ScaleEntries(saved, entries, i, nSteps);
        if (!SetPrimaryEntries(entries, &hr)) {
            // A failure half-way returns to the original colours, so the picture does not stay
            // partly dark.
            DD_lpDDPal->SetEntries(0, 0, 256, saved);
            return ReportPalette("FadeOutScreen(3) - ", hr);
        }
        StepSleep(nMs);
    }
}

void FadeInScreen(int nSteps, int nMs, LPDIRECTDRAWPALETTE lpNewPalette) {
    if (!DD_lpDDPal) {
        DEBUG_Assert(DD_lpDDPal != NULL);
        OutputDebugString("FadeInScreen(0): current palette is NULL!");
        return;
    }
    if (!lpNewPalette) {
        OutputDebugString("FadeInScreen(1): new palette is NULL!");
        return;
    }
    PALETTEENTRY target[256], entries[256];
    HRESULT hr = lpNewPalette->GetEntries(0, 0, 256, target);
    if (hr != DD_OK) return ReportPalette("FadeInScreen(2) - ", hr);
    // All colours are black before the back buffer is presented, so the new picture cannot flash
    // up under the old palette.
    std::memset(entries, 0, sizeof entries);
    if (!SetPrimaryEntries(entries, &hr)) return ReportPalette("FadeInScreen(3) - ", hr);
    PresentBack();
    if (nSteps < 1) {
        OutputDebugString("FadeInScreen(5): Step is less than 0!");
        if (!SetPrimaryEntries(target, &hr)) ReportPalette("FadeInScreen(4) - ", hr);
        return;
    }
    // The loop stops one step short, at 3/4 for four steps; the write after it sets the exact
    // target colours.
    for (int i = 0; i < nSteps; ++i) {
        ScaleEntries(target, entries, i, nSteps);
        if (!SetPrimaryEntries(entries, &hr)) {
            // A refused step gives up the gradual rise and tries for the full target colours at
            // once.
            DD_lpDDPal->SetEntries(0, 0, 256, target);
            return ReportPalette("FadeInScreen(6) - ", hr);
        }
        StepSleep(nMs);
    }
    if (!SetPrimaryEntries(target, &hr)) ReportPalette("FadeInScreen(7) - ", hr);
}

// ================================================================ software

BOOL BMP_FadeOutScreen(int nValue, LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, const POINT* pPoint,
                       const SIZE* pSize) {
    return SoftwareFade(false, nValue, lpSrc, lpDest, pPoint, pSize);
}

BOOL BMP_FadeInScreen(int nValue, LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, const POINT* pPoint,
                      const SIZE* pSize) {
    return SoftwareFade(true, nValue, lpSrc, lpDest, pPoint, pSize);
}

// One named frame animation: up to 50 pictures shown at a frame rate, each with its hot
// spot and draw mode, and one colour key. The description is a record of an animation
// pack ("Advance Bitmap Animation Package"); the pictures come from a ".GD" bitmap pack
// or plain ".bmp" files.
#pragma once

#include <cstdint>

#include "draw/ddsurface.h"

#define BMPANI_MAXFRAMES 50

// Frame draw modes: 0 colour-keyed copy, -1 additive, -2 subtractive, 1 and above alpha
// blend with the low 16 bits as weight (capped at 256), -3 and below not drawn.
struct BMPANI_Record {
    char szName[128];
    int32_t nFrameCount;
    int32_t nFramesPerSecond;
    int32_t nDrawMode[BMPANI_MAXFRAMES];
    uint32_t dwColorKey;  // 0x00BBGGRR
    POINT ptHotSpot[BMPANI_MAXFRAMES];
    char szPakName[128];  // empty: plain ".bmp" files
    char szPrefix[128];   // frame i is "<prefix><i>.bmp"
};

class CBmpAni : public CMemObject {
public:
    CBmpAni();
    CBmpAni(const CBmpAni&) = delete;
    CBmpAni& operator=(const CBmpAni&) = delete;

    virtual void SetToLastFrame();
    virtual ~CBmpAni();
    virtual bool SetPosition(int frame);
    // Advances by the time passed (one frame at most) and draws the current frame with its
    // hot spot on (x, y). The current frame after the step; -1 when not playing, -3 when
    // frame 0 has no picture.
    virtual int Play(int x, int y, LPDIRECTDRAWSURFACE7 lpDest, bool bLoop);

    // nMemory goes to CDDSurface::LoadBuffer for every frame (callers pass 0).
    bool Load(const char* PakName, const char* AniName, int nMemory);
    bool Reload();
    const char* GetPakName() const { return m_szPakName; }
    // The file the last Load could not read or found damaged: the animation pack, or the
    // pack (or plain picture) of a frame; empty after a load that succeeded.
    const char* GetLoadFault() const { return m_szLoadFault; }
    // The last Load read the animation pack's whole record table and found no animation of
    // the name: the pack is sound, and the fault lies with whoever named the animation.
    bool NotInPack() const { return m_bNotInPack; }

    bool IsLastFrame() const { return m_nFrame == m_Record.nFrameCount - 1; }
    void Start();
    void SetPlaying(bool bPlaying) { m_bPlaying = bPlaying; }
    bool IsPlaying() const { return m_bPlaying; }
    int GetFrame() const { return m_nFrame; }
    int GetFrameCount() const { return m_Record.nFrameCount; }
    const BMPANI_Record& GetRecord() const { return m_Record; }
    CDDSurface* GetFrameSurface(int frame) {
        return frame >= 0 && frame < BMPANI_MAXFRAMES ? &m_Frames[frame] : nullptr;
    }
    void ReleaseFrames();

    // The screen area of the latest colour-keyed frame drawn by any animation.
    static RECT* GetLastDrawRect();

    // The pixel routines behind the draw modes (see core/ddex.h).
    HRESULT DrawAdditive(LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, RECT rcSrc, int x, int y,
                         DWORD dwColorKey);
    HRESULT DrawSubtractive(LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, RECT rcSrc, int x, int y,
                            DWORD dwColorKey);
    void DrawBlendA(LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, int x, int y, RECT rcSrc, WORD wAlpha,
                    DWORD dwColorKey, int nLayout);

private:
    bool m_bPlaying;
    int m_nFrame;
    char m_szPakName[128];
    char m_szAniName[128];
    char m_szLoadFault[160];
    bool m_bNotInPack = false;
    DWORD m_dwLastTime;
    DWORD m_dwFrameTime;
    BMPANI_Record m_Record;
    CDDSurface m_Frames[BMPANI_MAXFRAMES];
};

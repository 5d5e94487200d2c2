// Small picture effects shared by the screens: a water ripple over a 640 x 480 picture (driven by
// the "RippleChange" transition) and a picture scattered at random points for a while;
// with them two helpers of the map code.
#pragma once

#include <cstdint>

#include "draw/ddsurface.h"
#include "core/random.h"

class CRipple : public CMemObject {
public:
    CRipple();
    virtual ~CRipple();
    CRipple(const CRipple&) = delete;
    CRipple& operator=(const CRipple&) = delete;

    // Takes the picture to ripple (not owned) and drops one stone in the middle; false for
    // no picture. A second Init starts afresh on the same memory.
    bool Init(CDDSurface* pSource, int nIgnored);
    // The drop parameter p: while 1 <= p < 15 each frame drops another stone of radius
    // 480 / p.
    void SetParam(int nParam) { m_nParam = nParam; }
    // One frame: the water moves, the rippled picture is drawn to the back buffer. Always
    // false.
    bool Update();

    // Sets the water at -depth inside the ellipse round (cx, cy); a box crossing the
    // border is ignored.
    void Drop(int cx, int cy, int rx, int ry, int depth);
    void Propagate();
    void Render();

    int16_t GetHeight(int x, int y) const { return m_pCurrent[y * m_nWidth + x]; }
    CDDSurface* GetWorkSurface() { return m_pWork; }

private:
    int m_nStep;
    int m_nParam;
    CDDSurface* m_pSource;
    CDDSurface* m_pWork;
    int m_nWidth;
    int m_nHeight;
    int16_t* m_pCurrent;
    int16_t* m_pPrevious;
};

class CParticleEffect : public CMemObject {
public:
    enum { MAX_PARTICLES = 100 };

    struct Particle {
        bool bActive;
        float x, y;
        int32_t nA, nB;
        DWORD dwBorn;
    };

    CParticleEffect();
    virtual ~CParticleEffect() = default;
    CParticleEffect(const CParticleEffect&) = delete;
    CParticleEffect& operator=(const CParticleEffect&) = delete;

    // The picture drawn for every particle; one that cannot be read leaves the old one.
    void LoadPicture(const char* szName, const char* szPak);
    // Every idle particle starts at a random point of the region (right and bottom
    // included) and lives for dwLife milliseconds.
    void Emit(int nIgnored, int left, int top, int right, int bottom, DWORD dwLife, int a, int b, int i1, int i2,
              int i3);
    // Ends particles past their life or off the screen.
    void Update();
    void Draw();

    void SetRegion(const int region[6]);
    const Particle& GetParticle(int i) const { return m_Particles[i]; }
    int GetActiveCount() const;

private:
    Particle m_Particles[MAX_PARTICLES];
    CDDSurface m_Picture;
    int m_nRegion[6];
    DWORD m_dwLife;
    CRandom m_Random;
};

// Map cells: a grid of 120 rows of 90 cells (44 bytes each) becomes 90 rows of 120 cells,
// destination[c][r] = source[r][c].
void MAP_TransposeGrid(const void* pSource, void* pDest);
// ">>>>>MapError>>>>>" + text + ">>>>>\n" to the debugger output as one line of at most
// 127 characters.
void MAP_PrintError(const char* szText);

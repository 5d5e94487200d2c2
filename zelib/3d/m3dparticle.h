// Particle objects: groups of particle systems placed with one world matrix. Each system
// has per frame a list of positions with a fade value each and draws every particle as a
// textured square facing the viewer, its texture cell animated by frame. Shared by name
// (and kind) through g_M3D_ParticleRegistry; the scene render draws every registered object
// in its last pass.
#pragma once

#include "platform/d3d.h"
#include "platform/d3dx.h"
#include "tools/zestruct.h"

class CDDSurface;

struct ParticleFrameInfo {
    DWORD dwParticleNum;  // at most the system's capacity
    D3DVECTOR* lpPosition;
    float* lpFade;  // 0 full brightness, 1 black
};

struct ParticleInfo {
    char szName[256];
    ParticleFrameInfo* lpFrameInfo;
    D3DLVERTEX* lpParticle;  // 4 vertices a particle
    WORD* lpFace;            // 6 indices a particle
    CDDSurface* lpTexture;
    DWORD dwCellColumns;
    DWORD dwCellNum;
    float fCellSize;
    BOOL bFade;
};

struct ParticlePlacement {
    BOOL bEnabled;
    D3DMATRIX matPlace;
    float fHalfWidth;
    float fHalfHeight;
};

class CM3DParticle : public CMemObject {
public:
    CM3DParticle() { Init(); }
    virtual ~CM3DParticle() { Release(); }
    CM3DParticle(const CM3DParticle&) = delete;
    CM3DParticle& operator=(const CM3DParticle&) = delete;

    BOOL Create(DWORD dwParticleNum);
    // Room for dwCount particles in system nIndex; 0 after the box when memory runs out.
    BOOL CreateParticle(int nIndex, DWORD dwCount);
    void Release();
    void Destroy(BOOL* bFreed);
    int Find(const char* name) const;
    void Init();
    BOOL IsEnabled(int nIndex) const;
    BOOL IsAlpha() const { return m_bAlpha; }
    BOOL IsTextured() const { return m_bTextured; }
    // Particles the system has room for.
    DWORD GetCapacity(int nIndex) const;
    // Builds and draws the squares of every enabled system at m_nFrame.
    void Draw();

    DWORD m_dwFrameNum;
    int m_nFrame;
    DWORD m_dwRefCount;
    char m_szName[256];
    DWORD m_dwParticleNum;
    ParticleInfo* m_lpParticleInfo;
    ParticlePlacement* m_lpPlacement;
    BOOL m_bAlpha;
    BOOL m_bTextured;
    D3DMATRIX m_matWorld;
    void* m_lpAuxiliary;
    DWORD m_dwKind;

private:
    DWORD* m_lpCapacity;  // per system
    BOOL m_bOverReported;
    BOOL m_bFrameReported;
};

// The particle pass of the scene render: every registered particle object.
void M3D_RenderParticles();

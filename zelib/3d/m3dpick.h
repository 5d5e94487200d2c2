// Picking: a copy of a model's slot-0 faces transformed into world space for the current
// frame, tested against a segment (a ray from the eye through a pixel) without the device.
// Name filters choose which sub-models take part; the first sub-model in index order with
// any hit face wins, not the nearest.
#pragma once

#include "3d/m3dobject.h"

class CM3DPickObject : public CM3DBaseObject {
public:
    CM3DPickObject() { ClearFilters(); }

    BOOL Create(CM3DModel* lpModel, CM3DAnimation* lpAnimation);
    void Destroy();
    // Texts of at most 255 characters; longer ones are cut.
    void SetExcludeName(const char* name);
    void SetExcludeName2(const char* name);
    void SetIncludeName(const char* name);
    void ClearFilters();
    // Transforms slot 0's vertices for m_nFrame by the target's world matrix.
    void Update();
    // Index of the first sub-model hit by the segment p0-p1, -1 when none.
    int Pick(const D3DVECTOR* p0, const D3DVECTOR* p1, D3DVECTOR* hit);
    // Yellow faces as the last Update left them.
    void DrawFaces();

    char m_szExclude[256];
    char m_szExclude2[256];
    char m_szInclude[256];
    CM3DObject* m_lpTarget = nullptr;
};

// 1 when the segment p0-p1 passes through triangle a, b, c seen with its corners running one
// way round from p0; *out is the crossing of the plane whenever the segment reaches it.
BOOL M3D_IntersectSegmentTriangle(const D3DVECTOR* p0, const D3DVECTOR* p1, const D3DVECTOR* a, const D3DVECTOR* b,
                                  const D3DVECTOR* c, D3DVECTOR* out);

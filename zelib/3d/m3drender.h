// Drawing the whole scene for one frame from the draw records that every texture surface
// keeps: the opaque pass, the alpha pass and the particle pass, each setting a texture once.
// Also the planar shadows of an object's lights, the red box views of an object and the
// screen tests of projected lines and triangles.
#pragma once

#include "3d/m3dobject.h"
#include "platform/d3dx.h"

// Draws the scene; nothing at all when no surface is registered.
void M3D_Render();
// Processes the record's sub-model once per render (transform, light, clip into the
// object's buffer) and draws the record's texture slot from it. 1.
BOOL M3D_DrawRecord(DrawRecord* lpRecord);

// The shadow of an object's model flattened onto m_Plane along each of the object's lights
// that casts shadows.
class CM3DShadow : public CM3DBaseObject {
public:
    CM3DShadow() { m_Material = {}; }
    BOOL Create(CM3DModel* lpModel, CM3DAnimation* lpAnimation) { return CM3DBaseObject::Create(lpModel, lpAnimation, TRUE); }
    void Draw();

    D3DXPLANE m_Plane;
    CM3DObject* m_lpObject = nullptr;
    D3DMATERIAL7 m_Material;
};

// 1 when both points project inside the viewport.
BOOL M3D_IsLineOnScreen(const D3DVECTOR* p, const D3DVECTOR* q);
// 0 when the triangle lies wholly to one side of the viewport, else 1.
BOOL M3D_IsTriangleOnScreen(const D3DVECTOR* p, const D3DVECTOR* q, const D3DVECTOR* r);

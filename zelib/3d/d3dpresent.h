// What a client of the 3D engine calls once a frame or for screen-space effects: presenting
// the back buffer, waiting for pending blits, projecting world points to screen pixels with
// the device's view and projection, flattening points onto the ground along a light, and
// tinting the screen around projected points.
#pragma once

#include "platform/d3d.h"
#include "platform/d3dx.h"

// Kept by D3D_UpdateProjection.
extern int D3D_nScreenWidth, D3D_nScreenHeight;  // viewport x + width, y + height
extern int D3D_nHalfWidth, D3D_nHalfHeight;
extern D3DXMATRIX D3D_ViewProjection;

void D3D_FlipScreen(const RECT* sourceRect, const RECT* destRect);
// 1 presented (or nothing to present from), 0 no front screen or a failed blit.
BOOL D3D_FlipBackScreen();
void D3D_WaitBltDone();
void D3D_UpdateProjection();
// 1 when the point lands on the screen; x and y become screen pixels either way, z stays.
BOOL D3D_ProjectPoint(D3DVECTOR* point);
BOOL D3D_ProjectXYZ(D3DVECTOR* out, float x, float y, float z);
// The point (x, y, z; its w is not read) flattened onto z = 0 along the light, a direction
// (w 0) or a position (w 1); all four results are stored, undivided.
D3DXVECTOR4* D3D_ShadowPoint(D3DXVECTOR4* point, D3DXVECTOR4 light);
void D3D_ShadePoints(const D3DVECTOR* points, int count);

/*
 * Draws the scene texture by texture: M3D_Render walks the surface list once for opaque records
 * and once for alpha ones, then hands over to the particles. Each record leads to one texture slot
 * of an object's sub-model, and M3D_DrawRecord transforms and lights that sub-model's vertices
 * when its first slot comes up, so that the other slots can reuse them. Device state set by one
 * step carries into the next, which makes their order matter. Bounding boxes, flattened shadows
 * and tests of projected points against the screen are here as well.
 */
#include "3d/m3drender.h"

#include "3d/d3dapi.h"
#include "3d/d3dpresent.h"
#include "3d/d3dstate.h"
#include "3d/m3dparticle.h"
#include "draw/ddglobals.h"
#include "draw/ddsurface.h"
#include "tools/debugapi.h"

namespace {

// Counts renders, so that a sub-model knows whether this render has processed it already:
// bProcessed holds the stamp of the render that did.
DWORD g_dwRenderStamp = 0;

// Frame matrix first, then the given world matrix. m_nFrame is used as an index unchecked, so
// callers go through FrameInRange before.
D3DXMATRIX FrameWorld(CM3DBaseObject* object, DWORD s, const D3DMATRIX& world) {
    D3DXMATRIX frame(object->m_lpAnimation->m_lpAnimationInfo[s].lpFrameMatrix[object->m_nFrame]);
    D3DXMATRIX w(world), out;
    D3DXMatrixMultiply(&out, &frame, &w);
    return out;
}

// The sub-model's source buffer for the object's frame: the model's, or the frame's own
// when the sub-model is deformable.
LPDIRECT3DVERTEXBUFFER7 SourceBuffer(CM3DBaseObject* object, DWORD s) {
    const AnimationInfo& anim = object->m_lpAnimation->m_lpAnimationInfo[s];
    if (anim.bDeformable && anim.lpDeformableVertex != nullptr) return anim.lpDeformableVertex[object->m_nFrame];
    return object->m_lpModel->m_lpModelInfo[s].lpD3DPVertexBufferCurrent;
}

// One pass over every texture's list of records.
template <typename Take, typename First>
void Pass(bool alpha, Take take, First first) {
    // Slots of the surface list can be empty; counting the entries met ends the walk early. take
    // decides whether a record belongs to this pass, and first sets up the texture just before its
    // first accepted record, so a texture with nothing to draw changes no state.
    DWORD seen = 0;
    for (DWORD i = 0; i < 256 && seen < g_DDSurfaceList.GetCount(); ++i) {
        CDDSurface** entry = g_DDSurfaceList.GetPtr(i);
        if (entry == nullptr) continue;
        ++seen;
        CDDSurface* surface = *entry;
        CLinkList<void*>& list = alpha ? surface->m_AlphaList : surface->m_OpaqueList;
        if (surface->m_bTexture != 1 || list.GetCount() == 0) continue;
        bool started = false;
        for (DWORD r = 0; r < list.GetCount(); ++r) {
            auto* record = static_cast<DrawRecord*>(*list.GetAt(r));
            if (record == nullptr || !take(record)) continue;
            if (!started) {
                first(surface);
                started = true;
            }
            M3D_DrawRecord(record);
        }
    }
}

const ObjectInfo& InfoOf(const DrawRecord* record) { return record->lpObject->m_lpObjectInfo[record->dwObjectIndex]; }

}  // namespace

// Blended surfaces mix with what is already in the frame, so they come after all opaque ones.
void M3D_Render() {
    if (g_DDSurfaceList.GetCount() == 0 || D3D_GetDevice() == nullptr) return;
    // 0 in bProcessed means not processed, so the stamp skips 0 when it wraps round.
    if (++g_dwRenderStamp == 0) g_dwRenderStamp = 1;

    // bAlpha is tested although the lists are split by it: a record whose list and flag disagree
    // is not drawn in this pass.
    Pass(
        false, [](DrawRecord* r) { return InfoOf(r).bDraw && !InfoOf(r).bAlpha; },
        [](CDDSurface* surface) {
            // With these factors a source of alpha 0 leaves the background and one of full alpha
            // replaces it, so fully opaque texels of later textures come out unchanged.
            if (surface->m_dwColorKey != CLR_INVALID) {
                // In force for the rest of the pass.
                D3D_SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
                D3D_SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
                D3D_SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
                D3D_SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
                D3D_SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
            }
            D3D_SetTexture(0, surface->m_lpSurface);
        });

    // Must precede the pass, whose textures then put their own blend factors over those of the
    // block.
    D3D_TRY(D3D_GetDevice()->ApplyStateBlock ( g_M3D_dwNormalAlphaOnStateBlock ));

    Pass(
        true, [](DrawRecord* r) { return InfoOf(r).bDraw && InfoOf(r).bAlpha; },
        [](CDDSurface* surface) {
            D3D_SetTexture(0, surface->m_lpSurface);
            // Both branches set both factors, since the texture before may have used the other
            // pair. Multiplying, white leaves the background as it is and mid grey halves it;
            // adding, black changes nothing.
            if (surface->m_dwColorKey == 0xFFFFFF) {
                // White-keyed: the texture multiplies what lies behind it.
                D3D_SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCCOLOR);
                D3D_SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
            } else {
                D3D_SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
                D3D_SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
            }
        });

    D3D_SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, FALSE);
    // The last texture may have left the multiplying factors in force.
    D3D_SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    D3D_SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    D3D_TRY(D3D_GetDevice()->ApplyStateBlock ( g_M3D_dwHighQualityStateBlock ));
    // Particle vertices carry their own colours, so the device must not light them.
    D3D_SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    D3D_TRY(D3D_GetDevice()->ApplyStateBlock ( g_M3D_dwBlackAlphaOnStateBlock ));
    M3D_RenderParticles();
    D3D_TRY(D3D_GetDevice()->ApplyStateBlock ( g_M3D_dwAlphaOffStateBlock ));
}

// Draws one texture slot. The result is 1 in every case, also when the frame is out of range and
// nothing was drawn.
BOOL M3D_DrawRecord(DrawRecord* lpRecord) {
    CM3DObject* lpObject = lpRecord->lpObject;
    const DWORD dwObjectIndex = lpRecord->dwObjectIndex;
    const DWORD dwTextureIndex = lpRecord->dwTextureIndex;
    CM3DModel* lpModel = lpObject->m_lpModel;
    CM3DAnimation* lpAnimation = lpObject->m_lpAnimation;
    ObjectInfo* lpObjectInfo = lpObject->m_lpObjectInfo;
    ObjectInfo& info = lpObjectInfo[dwObjectIndex];
    if (!lpObject->FrameInRange()) return 1;
    LPDIRECT3DDEVICE7 device = D3D_GetDevice();

    // True for the first slot of the sub-model in this render. Everything up to ProcessVertices is
    // input to it: world matrix, lights, material and colour sources must be set before that call.
    if (DWORD(info.bProcessed) != g_dwRenderStamp) {
        // An earlier render may have stopped partway, for instance when a slot has no surface and
        // so no record; its count must not carry over.
        info.dwDrawnNum = 0;
        D3DXMATRIX world = FrameWorld(lpObject, dwObjectIndex, lpObject->m_matWorld);
        D3D_SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
        D3D_SetRenderState(D3DRENDERSTATE_AMBIENT, info.dwAmbient);
        CM3DLight* lights = lpObject->m_lpLight;
        for (DWORD l = 0; lights != nullptr && l < lights->m_dwLightNum; ++l) {
            LightInfo* lpLightInfo = &lights->m_lpLightInfo[l];
            if (!lpLightInfo->bTurnOn || lpLightInfo->nID < 0) continue;
            // An animated light takes its position from the light set's own frame; outside the
            // range it keeps the last one. The position is stored in the light itself, where
            // CM3DShadow::Draw reads it.
            if (lpLightInfo->lpPosition != nullptr && lights->m_nFrame >= 0 && DWORD(lights->m_nFrame) < lights->m_dwFrameNum)
                lpLightInfo->D3DLightCurrent.dvPosition = lpLightInfo->lpPosition[lights->m_nFrame];
            D3D_TRY(D3D_GetDevice()->SetLight ( lpLightInfo->nID, &lpLightInfo->D3DLightCurrent ));
            D3D_TRY(D3D_GetDevice()->LightEnable ( lpLightInfo->nID, TRUE ));
        }
        D3D_TRY(D3D_GetDevice()->SetMaterial ( &lpObjectInfo[dwObjectIndex].Material ));
        // A dimmed sub-model takes its ambient reflection from its material, the others from the
        // vertex colour.
        const DWORD source = info.bDimmed ? D3DMCS_MATERIAL : D3DMCS_COLOR1;
        D3D_SetRenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, source);
        D3D_SetRenderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        D3D_TRY(device->SetTransform ( D3DTRANSFORMSTATE_TEXTURE0, &lpObject->m_matTexture ));
        D3D_TRY(D3D_GetDevice()->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2));
        // A deformable sub-model has a source buffer for each frame, a rigid one the model's
        // single buffer. Either way the vertices land at the same indices in the object's buffer,
        // so the model's face lists fit it unchanged.
        if (lpAnimation->m_lpAnimationInfo[dwObjectIndex].bDeformable == 0) {
            D3D_TRY(lpObject->m_lpD3DVertexBufferCurrent[dwObjectIndex]->ProcessVertices ( D3DVOP_TRANSFORM | D3DVOP_LIGHT | D3DVOP_CLIP, 0, lpModel->m_lpModelInfo[dwObjectIndex].dwPVertexNum, lpModel->m_lpModelInfo[dwObjectIndex].lpD3DPVertexBufferCurrent, 0, D3D_GetDevice(), 0 ));
        } else {
            D3D_TRY(lpObject->m_lpD3DVertexBufferCurrent[dwObjectIndex]->ProcessVertices ( D3DVOP_TRANSFORM | D3DVOP_LIGHT | D3DVOP_CLIP, 0, lpModel->m_lpModelInfo[dwObjectIndex].dwPVertexNum, lpAnimation->m_lpAnimationInfo[dwObjectIndex].lpDeformableVertex[lpObject->m_nFrame], 0, D3D_GetDevice(), 0 ));
        }
        // The lights are needed for ProcessVertices only; left on, they would also light the next
        // object.
        for (DWORD nLoop = 0; lights != nullptr && nLoop < lights->m_dwLightNum; ++nLoop) {
            if (lights->m_lpLightInfo[nLoop].nID < 0) continue;
            D3D_TRY(D3D_GetDevice()->LightEnable ( lpObject->m_lpLight->m_lpLightInfo[nLoop].nID, FALSE ));
        }
        info.bProcessed = BOOL(g_dwRenderStamp);
    }
    if (lpObject->m_lpD3DVertexBufferCurrent[dwObjectIndex] != nullptr) {
        // The vertices are transformed and lit by now, so only the slot's own faces are sent,
        // three indices each.
        D3D_DrawIndexedPrimitiveVB( D3DPT_TRIANGLELIST, lpObject->m_lpD3DVertexBufferCurrent[dwObjectIndex], 0, lpModel->m_lpModelInfo[dwObjectIndex].dwPVertexNum, lpModel->m_lpModelInfo[dwObjectIndex].lpFace[dwTextureIndex], lpModel->m_lpModelInfo[dwObjectIndex].dwFaceNum[dwTextureIndex] * 3, D3DDP_WAIT );
    }
    // After the last slot the mark is cleared, so the next draw processes the vertices anew even
    // under the same stamp. With three slots the first processes, the second and third reuse, and
    // the third clears.
    if (++info.dwDrawnNum >= lpModel->m_lpModelInfo[dwObjectIndex].dwTextureNum) {
        info.dwDrawnNum = 0;
        info.bProcessed = 0;
    }
    return 1;
}

// ---------------------------------------------------------------- boxes

namespace {

void DrawBox(const D3DVECTOR* corners, const D3DMATRIX& world) {
    if (corners == nullptr || D3D_GetDevice() == nullptr) return;
    D3DLVERTEX v[8] = {};
    for (int i = 0; i < 8; ++i) {
        v[i].x = corners[i].x;
        v[i].y = corners[i].y;
        v[i].z = corners[i].z;
        v[i].color = 0xFFFF0000;
    }
    D3D_SetTexture(0, nullptr);
    D3DXMATRIX w(world);
    D3D_SetTransform(D3DTRANSFORMSTATE_WORLD, &w);
    // The edges show through the scene, as the depth test is off until both draws are done.
    D3D_SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    D3D_SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFF);
    // The strip draws nine edges in one line, 0-4-5-7-0-3-6-1-2-3, and the list adds 4-6, 5-1 and
    // 7-2. That makes the twelve of a box, each once, and depends on the order in which the
    // corners are stored.
    WORD strip[10] = {0, 4, 5, 7, 0, 3, 6, 1, 2, 3};
    WORD list[6] = {4, 6, 5, 1, 7, 2};
    D3D_DrawIndexedPrimitive(D3DPT_LINESTRIP, D3DFVF_LVERTEX, v, 8, strip, 10, D3DDP_WAIT);
    D3D_DrawIndexedPrimitive(D3DPT_LINELIST, D3DFVF_LVERTEX, v, 8, list, 6, D3DDP_WAIT);
    D3D_SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
}

}  // namespace

void CM3DObject::DrawBoundingBox() {
    if (m_lpAnimation == nullptr) return;
    // This box covers the whole animation, so it takes the object's world matrix without a frame
    // matrix, unlike the boxes of the sub-models.
    DrawBox(m_lpAnimation->m_lpBoundingBox, m_matWorld);
}

void CM3DObject::DrawModelBoundingBoxes() {
    if (m_lpAnimation == nullptr || m_lpModel == nullptr || !FrameInRange()) return;
    for (int s = 0; s < m_lpModel->m_dwModelNum; ++s)
        DrawBox(m_lpAnimation->m_lpAnimationInfo[s].lpBoundingBox, FrameWorld(this, DWORD(s), m_matWorld));
}

// ---------------------------------------------------------------- shadows

void CM3DShadow::Draw() {
    // The pose comes from the shadow's own model, animation and m_nFrame, the place and the lights
    // from m_lpObject. The two m_nFrame have to be kept equal for the shadow to match its object.
    if (m_lpObject == nullptr || m_lpObject->m_lpLight == nullptr || m_lpModel == nullptr) return;
    if (D3D_GetDevice() == nullptr || !FrameInRange()) return;
    D3D_TRY(D3D_GetDevice()->ApplyStateBlock ( g_M3D_dwNormalAlphaOnStateBlock ));
    D3D_TRY(D3D_GetDevice()->ApplyStateBlock ( g_M3D_dwLowQualityStateBlock ));
    D3D_SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFF);
    CM3DLight* lights = m_lpObject->m_lpLight;
    for (DWORD l = 0; l < lights->m_dwLightNum; ++l) {
        const LightInfo& light = lights->m_lpLightInfo[l];
        if (!light.bShadow) continue;
        const D3DVECTOR& p = light.D3DLightCurrent.dvPosition;
        // w = 1 makes it a point light, with rays spreading from p; 0 would mean parallel rays.
        const D3DXVECTOR4 point(p.x, p.y, p.z, 1.f);
        D3DXMATRIX S;
        D3DXMatrixShadow(&S, &point, &m_Plane);
        D3D_SetTexture(0, nullptr);
        D3D_TRY(D3D_GetDevice()->SetMaterial ( &m_Material ));
        for (int s = 0; s < m_lpModel->m_dwModelNum; ++s) {
            D3DXMATRIX world = FrameWorld(this, DWORD(s), m_lpObject->m_matWorld), shadowWorld;
            // The sub-model is placed in the world first and flattened onto m_Plane afterwards;
            // the other order would move the flat shadow off the plane.
            D3DXMatrixMultiply(&shadowWorld, &world, &S);
            D3D_SetTransform(D3DTRANSFORMSTATE_WORLD, &shadowWorld);
            const ModelInfo& info = m_lpModel->m_lpModelInfo[s];
            LPDIRECT3DVERTEXBUFFER7 source = SourceBuffer(this, DWORD(s));
            if (source == nullptr || info.lpFace[0] == nullptr) continue;
            // Draws from the untransformed source buffer, since the vertices M3D_DrawRecord makes
            // are already on the screen and cannot be projected onto a plane. Only the faces of
            // slot 0 cast a shadow.
            D3D_DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, source, 0, info.dwPVertexNum, info.lpFace[0], info.dwFaceNum[0] * 3, D3DDP_WAIT);
        }
    }
    // Undoes the two blocks applied at the start, so that what is drawn next is not blended.
    D3D_TRY(D3D_GetDevice()->ApplyStateBlock ( g_M3D_dwAlphaOffStateBlock ));
    D3D_TRY(D3D_GetDevice()->ApplyStateBlock ( g_M3D_dwHighQualityStateBlock ));
}

// ---------------------------------------------------------------- screen tests

BOOL M3D_IsLineOnScreen(const D3DVECTOR* p, const D3DVECTOR* q) {
    D3DVECTOR a, b;
    const BOOL inA = D3D_ProjectXYZ(&a, p->x, p->y, p->z);
    const BOOL inB = D3D_ProjectXYZ(&b, q->x, q->y, q->z);
    // Both ends must be on the screen; a line that crosses it with an end outside gives 0.
    return inA && inB;
}

// One corner on the screen is enough. Otherwise the triangle is ruled out only when all three
// corners lie beyond the same edge, so 1 means it may be visible: (-50, 10), (10, -50), (-50, -50)
// passes the corner of the screen without touching it and still gives 1.
BOOL M3D_IsTriangleOnScreen(const D3DVECTOR* p, const D3DVECTOR* q, const D3DVECTOR* r) {
    D3DVECTOR s[3];
    BOOL inside = 0;
    const D3DVECTOR* in[3] = {p, q, r};
    for (int i = 0; i < 3; ++i) inside |= D3D_ProjectXYZ(&s[i], in[i]->x, in[i]->y, in[i]->z);
    if (inside) return 1;
    const float w = float(D3D_nScreenWidth), h = float(D3D_nScreenHeight);
    if (s[0].x < 0 && s[1].x < 0 && s[2].x < 0) return 0;
    if (s[0].x > w && s[1].x > w && s[2].x > w) return 0;
    if (s[0].y < 0 && s[1].y < 0 && s[2].y < 0) return 0;
    if (s[0].y > h && s[1].y > h && s[2].y > h) return 0;
    return 1;
}

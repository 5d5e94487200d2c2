// The transform-and-lighting stage: untransformed vertices of any supported flexible
// vertex format become the transformed-and-lit layout (D3DFVF_TLVERTEX), each keeping its
// homogeneous screen position so the rasteriser can still clip at the near plane.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d.h"

namespace plat::d3d {

// Where each field of a flexible vertex format sits; -1 when absent.
struct FvfLayout {
    DWORD fvf = 0;
    int stride = 0;
    bool transformed = false;  // XYZRHW
    int position = -1, normal = -1, diffuse = -1, specular = -1, tex = -1;
    int texCount = 0;

    // False for formats the stage does not take (blend weights, no position).
    bool Parse(DWORD fvf);
};

// Position as (sx w, sy w, sz w, w): the screen position times w, linear in clip space.
struct ScreenVertex {
    float hx, hy, hz, hw;
    D3DCOLOR diffuse;
    D3DCOLOR specular;
    float tu, tv;
};
static_assert(sizeof(ScreenVertex) == 32);

struct LightSlot {
    D3DLIGHT7 light{};
    bool enabled = false;
};

// Everything the stage reads of the device.
struct TnlState {
    D3DMATRIX world{}, view{}, projection{}, texture0{};
    D3DVIEWPORT7 viewport{};
    D3DMATERIAL7 material{};
    std::vector<D3DLIGHT7> lights;  // enabled lights only
    bool lighting = true;
    D3DCOLOR ambient = 0;
    bool colorVertex = true;
    DWORD diffuseSource = D3DMCS_COLOR1, specularSource = D3DMCS_COLOR2;
    DWORD ambientSource = D3DMCS_MATERIAL, emissiveSource = D3DMCS_MATERIAL;
    bool normalizeNormals = false;
    bool localViewer = true;
    bool specularEnable = false;
    bool fogEnable = false;
    DWORD fogVertexMode = D3DFOG_NONE;
    bool rangeFog = false;
    float fogStart = 0.f, fogEnd = 1.f, fogDensity = 1.f;
    DWORD texTransformFlags = D3DTTFF_DISABLE;
};

// Runs count vertices of layout `in` from src; out receives the screen vertices and, when
// clipCodes is not null, each vertex's D3DCLIP_ bits. light false (D3DVOP_LIGHT clear or
// D3DDP_DONOTLIGHT) keeps the vertices' own colours.
void TransformAndLight(const TnlState& state, const FvfLayout& in, const uint8_t* src, size_t count, bool light,
                       ScreenVertex* out, DWORD* clipCodes);

// Already transformed vertices (XYZRHW) into screen vertices.
void FromTransformed(const FvfLayout& in, const uint8_t* src, size_t count, ScreenVertex* out);

// The transformed layout written by ProcessVertices.
inline D3DTLVERTEX ToTl(const ScreenVertex& v) {
    D3DTLVERTEX t{};
    const float rhw = v.hw != 0.f ? 1.f / v.hw : 0.f;
    t.sx = v.hx * rhw;
    t.sy = v.hy * rhw;
    t.sz = v.hz * rhw;
    t.rhw = rhw;
    t.color = v.diffuse;
    t.specular = v.specular;
    t.tu = v.tu;
    t.tv = v.tv;
    return t;
}

}  // namespace plat::d3d

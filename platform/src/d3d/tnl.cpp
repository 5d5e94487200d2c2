/*
 * Runs the vertex stage on the CPU, turning packed vertices into ScreenVertex records in
 * homogeneous screen space. FvfLayout::Parse must succeed first, because both converters find each
 * vertex field through its offsets. TransformAndLight takes object-space positions through the
 * matrices, lighting, vertex fog and the texture transform, while FromTransformed takes vertices
 * already in screen space. In both, x, y and z come out still multiplied by w, so the division is
 * left to whoever consumes them. Nothing is kept between calls; all settings arrive in TnlState.
 */
#include "tnl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/d3dx.h"

namespace plat::d3d {

namespace {

// Channels are not limited to 0..1 here, so light sums may exceed 1 until Pack clamps them.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};

// The input is laid out as 0xAARRGGBB: 0xFF800000 gives a = 1, r = 128/255 (about 0.502) and g = b
// = 0.
Color Unpack(D3DCOLOR c) {
    return {float((c >> 16) & 0xFF) / 255.f, float((c >> 8) & 0xFF) / 255.f, float(c & 0xFF) / 255.f,
            float(c >> 24) / 255.f};
}

Color FromValue(const D3DCOLORVALUE& v) { return {v.r, v.g, v.b, v.a}; }

// Rounded to nearest, ties to even, as lrint in the default rounding mode (a NaN gives 0).
DWORD ToByte(float v) {
    // Clamping first makes overbright sums saturate at 255 instead of spilling into the
    // neighbouring channel in Pack. An input of 0.5 becomes 127.5, which rounds to the even 128.
    const float x = std::clamp(v, 0.f, 1.f) * 255.f;
#if defined(__SSE__) && defined(__x86_64__)
    // The 64-bit conversion matters for NaN: it yields 0x8000000000000000, whose low 32 bits are
    // 0. The 32-bit form would leave 0x80000000.
    return DWORD(_mm_cvtss_si64(_mm_set_ss(x)));
#else
    return DWORD(std::lrint(x));
#endif
}

D3DCOLOR Pack(const Color& c) { return ToByte(c.a) << 24 | ToByte(c.r) << 16 | ToByte(c.g) << 8 | ToByte(c.b); }

D3DXVECTOR3 Read3(const uint8_t* p) {
    float f[3];
    // Copying avoids any demand on the alignment of the vertex data.
    std::memcpy(f, p, sizeof f);
    return {f[0], f[1], f[2]};
}

D3DCOLOR ReadColor(const uint8_t* p) {
    D3DCOLOR c;
    std::memcpy(&c, p, sizeof c);
    return c;
}

// What one light adds at a point, before the material.
struct LightSum {
    Color ambient, diffuse, specular;
    // Alpha is left alone, since lights do not contribute to it.
    void Add(Color& to, const D3DCOLORVALUE& c, float k) {
        to.r += c.r * k;
        to.g += c.g * k;
        to.b += c.b * k;
    }
};

// Returns how much of the vertex colour survives: 1 is no fog, 0 is full fog. Linear fog from 10
// to 20 at distance 15 gives (20 - 15) / (20 - 10) = 0.5.
float FogFactor(const TnlState& s, float d) {
    float f = 1.f;
    switch (s.fogVertexMode) {
        case D3DFOG_LINEAR:
            // Equal start and end would divide by zero, so the ramp becomes a step: clear before
            // the end, full fog from there on.
            f = s.fogEnd != s.fogStart ? (s.fogEnd - d) / (s.fogEnd - s.fogStart) : (d < s.fogEnd ? 1.f : 0.f);
            break;
        case D3DFOG_EXP: f = std::exp(-s.fogDensity * d); break;
        case D3DFOG_EXP2: f = std::exp(-(s.fogDensity * d) * (s.fogDensity * d)); break;
        default: break;
    }
    // Linear fog leaves the range outside start and end; at distance 5 the example above would
    // give 1.5.
    return std::clamp(f, 0.f, 1.f);
}

}  // namespace

// The order of the tests is the order of the fields in memory, so it must not change. XYZ with a
// normal and one texture set gives position 0, normal 12, tex 24 and stride 32. On false the
// layout may be half filled and must not be used.
bool FvfLayout::Parse(DWORD f) {
    *this = FvfLayout{};
    fvf = f;
    int off = 0;
    switch (f & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZ: position = off, off += 12; break;
        case D3DFVF_XYZRHW: position = off, off += 16, transformed = true; break;
        default: return false;
    }
    if (f & D3DFVF_NORMAL) {
        if (transformed) return false;
        normal = off, off += 12;
    }
    // The field is not read, but its four bytes must be counted or every later offset would be
    // wrong.
    if (f & D3DFVF_RESERVED1) off += 4;
    if (f & D3DFVF_DIFFUSE) diffuse = off, off += 4;
    if (f & D3DFVF_SPECULAR) specular = off, off += 4;
    texCount = int((f & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    if (texCount > 8) return false;
    // Only two-component coordinates; the first set is the one drawn.
    if (f & 0xFFFF0000u) return false;
    if (texCount > 0) tex = off;
    // All sets count towards the stride, although only the first is read.
    off += 8 * texCount;
    stride = off;
    return true;
}

namespace {

// Row vector times matrix with w = 1 (a point) or w = 0 (a direction), summed in the same
// order as D3DXVec4Transform so the results are the same to the bit.
inline void XformPoint(const D3DXVECTOR3& p, const D3DMATRIX& m, float out[4]) {
    for (int j = 0; j < 4; ++j) out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + 1.f * m.m[3][j];
}

inline D3DXVECTOR3 XformDirection(const D3DXVECTOR3& v, const D3DMATRIX& m) {
    float r[3];
    for (int j = 0; j < 3; ++j) r[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + 0.f * m.m[3][j];
    return {r[0], r[1], r[2]};
}

inline float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector stays zero instead of turning into NaN, so it simply adds nothing to later dot
// products.
inline D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
    const float len = std::sqrt(Dot(v, v));
    return len > 0.f ? v / len : D3DXVECTOR3(0, 0, 0);
}

// What of a light stays the same for every vertex of a call.
struct LightPrep {
    // Points into TnlState::lights, so it is valid only while that vector stays unchanged.
    const D3DLIGHT7* light;
    D3DXVECTOR3 position, toLight;  // toLight: the normalised reverse direction (directional)
    // Cosines of half the inner (theta) and outer (phi) cone angles, filled in for spot lights
    // only.
    float cosTheta = 0.f, cosPhi = 0.f;
    D3DXVECTOR3 spotDirection;
};

}  // namespace

// Expects an untransformed layout, count vertices of in.stride bytes at src, and room for count
// entries in out and, unless it is null, in clipCodes. Lighting needs both the light argument and
// s.lighting. Vertices outside the view are flagged but still fully processed.
void TransformAndLight(const TnlState& s, const FvfLayout& in, const uint8_t* src, size_t count, bool light,
                       ScreenVertex* out, DWORD* clipCodes) {
    const D3DXMATRIX world(s.world), view(s.view), proj(s.projection);
    // Vectors are rows, so the world matrix comes first. This product is kept because fog needs
    // view-space positions.
    const D3DXMATRIX worldView = world * view;
    const D3DXMATRIX wvp = worldView * proj;
    const float vx = float(s.viewport.dwX), vy = float(s.viewport.dwY);
    const float hw = float(s.viewport.dwWidth) / 2, hh = float(s.viewport.dwHeight) / 2;
    const float zMin = s.viewport.dvMinZ, zRange = s.viewport.dvMaxZ - s.viewport.dvMinZ;

    const bool doLight = light && s.lighting;
    const bool fog = s.fogEnable && s.fogVertexMode != D3DFOG_NONE;
    // Normals go through the inverse transpose of the world matrix, so scaled models
    // light correctly.
    D3DXMATRIX normalMatrix, inverse;
    // A singular world matrix has no inverse, so normals then fall back to the world matrix
    // itself.
    if (D3DXMatrixInverse(&inverse, nullptr, &world))
        D3DXMatrixTranspose(&normalMatrix, &inverse);
    else
        normalMatrix = world;
    D3DXMATRIX viewInverse;
    D3DXVECTOR3 eye(0, 0, 0);
    // The last row of the inverted view matrix is the camera position in world space. If the view
    // cannot be inverted, the eye stays at the origin.
    if (D3DXMatrixInverse(&viewInverse, nullptr, &view)) eye = D3DXVECTOR3(viewInverse._41, viewInverse._42, viewInverse._43);
    // The third column of the view matrix is the viewing direction in world space; negated, it
    // points back at the viewer. An identity view gives (0, 0, -1). It serves all vertices when
    // localViewer is off.
    const D3DXVECTOR3 toViewer = Normalized(D3DXVECTOR3(-view._13, -view._23, -view._33));
    const Color globalAmbient = Unpack(s.ambient);
    // Only the low byte holds the coordinate count, so the projected flag by itself does not
    // switch the transform on.
    const bool texTransform = (s.texTransformFlags & 0xFF) != D3DTTFF_DISABLE;
    const bool hasDiffuse = in.diffuse >= 0, hasSpecular = in.specular >= 0, hasNormal = in.normal >= 0;

    // At most eight lights are enabled on a device; more are taken as they come.
    LightPrep fixedPreps[8];
    std::vector<LightPrep> morePreps;
    LightPrep* preps = fixedPreps;
    if (doLight && s.lights.size() > 8) {
        morePreps.resize(s.lights.size());
        // Taken after the resize, which may move the storage; the vector must not grow from here
        // on.
        preps = morePreps.data();
    }
    for (size_t k = 0; doLight && k < s.lights.size(); ++k) {
        const D3DLIGHT7& l = s.lights[k];
        LightPrep& q = preps[k];
        q.light = &l;
        q.position = D3DXVECTOR3(l.dvPosition);
        if (l.dltType == D3DLIGHT_DIRECTIONAL) q.toLight = Normalized(-D3DXVECTOR3(l.dvDirection));
        if (l.dltType == D3DLIGHT_SPOT) {
            q.spotDirection = Normalized(D3DXVECTOR3(l.dvDirection));
            // The light stores full cone angles, while the test below measures from the axis,
            // hence the halves.
            q.cosTheta = std::cos(l.dvTheta / 2);
            q.cosPhi = std::cos(l.dvPhi / 2);
        }
    }
    // Material colours that do not come from the vertices.
    auto fromVertex = [&](DWORD mcs) {
        // A source that names a colour the vertex does not carry falls back to the material.
        return s.colorVertex && ((mcs == D3DMCS_COLOR1 && hasDiffuse) || (mcs == D3DMCS_COLOR2 && hasSpecular));
    };
    const Color fixedDiffuse = FromValue(s.material.diffuse), fixedAmbient = FromValue(s.material.ambient);
    const Color fixedSpecular = FromValue(s.material.specular), fixedEmissive = FromValue(s.material.emissive);

    for (size_t i = 0; i < count; ++i) {
        const uint8_t* v = src + i * size_t(in.stride);
        ScreenVertex& o = out[i];
        const D3DXVECTOR3 p = Read3(v + in.position);
        float c[4];
        XformPoint(p, wvp, c);
        const float cx = c[0], cy = c[1], cz = c[2], cw = c[3];
        // The viewport offset is scaled by w so that it survives the later division. With x = 0
        // and width 640, cx/cw = -1 lands at 0, 0 at 320 and 1 at 640. The next line negates y
        // because screen rows grow downwards.
        o.hx = cx * hw + cw * (vx + hw);
        o.hy = -cy * hh + cw * (vy + hh);
        o.hz = cz * zRange + cw * zMin;
        o.hw = cw;
        // Tests use clip coordinates from before the viewport mapping, where x and y run from -w
        // to w but z from 0 to w. Several bits may be set at once.
        if (clipCodes) {
            DWORD code = 0;
            if (cx < -cw) code |= D3DCLIP_LEFT;
            if (cx > cw) code |= D3DCLIP_RIGHT;
            if (cy > cw) code |= D3DCLIP_TOP;
            if (cy < -cw) code |= D3DCLIP_BOTTOM;
            if (cz < 0.f) code |= D3DCLIP_FRONT;
            if (cz > cw) code |= D3DCLIP_BACK;
            clipCodes[i] = code;
        }

        // Missing colours default to opaque white and to black with alpha 255. The specular alpha
        // carries the fog factor, so 255 means no fog.
        const D3DCOLOR vDiffuse = hasDiffuse ? ReadColor(v + in.diffuse) : 0xFFFFFFFFu;
        const D3DCOLOR vSpecular = hasSpecular ? ReadColor(v + in.specular) : 0xFF000000u;

        if (doLight) {
            auto source = [&](DWORD mcs, const Color& material) {
                if (!fromVertex(mcs)) return material;
                return Unpack(mcs == D3DMCS_COLOR1 ? vDiffuse : vSpecular);
            };
            const Color md = source(s.diffuseSource, fixedDiffuse);
            const Color ma = source(s.ambientSource, fixedAmbient);
            const Color ms = source(s.specularSource, fixedSpecular);
            const Color me = source(s.emissiveSource, fixedEmissive);

            float r[4];
            XformPoint(p, world, r);
            // An ordinary world matrix gives w = 1; the guard keeps a w of zero from producing
            // infinities.
            const float inv = r[3] != 0.f ? 1.f / r[3] : 0.f;
            const D3DXVECTOR3 pw(r[0] * inv, r[1] * inv, r[2] * inv);
            D3DXVECTOR3 n(0, 0, 0);
            if (hasNormal) {
                n = XformDirection(Read3(v + in.normal), normalMatrix);
                // Without this step a scaled world changes brightness: uniform scale 2 halves the
                // normals in the inverse transpose, and so halves the diffuse term.
                if (s.normalizeNormals) n = Normalized(n);
            }
            // Only the specular term looks at the viewer.
            D3DXVECTOR3 toEye = toViewer;
            if (s.specularEnable && s.localViewer) toEye = Normalized(eye - pw);

            LightSum sum;
            for (size_t k = 0; k < s.lights.size(); ++k) {
                const LightPrep& q = preps[k];
                const D3DLIGHT7& l = *q.light;
                D3DXVECTOR3 toLight;
                float atten = 1.f, spot = 1.f;
                if (l.dltType == D3DLIGHT_DIRECTIONAL) {
                    toLight = q.toLight;
                } else {
                    toLight = q.position - pw;
                    const float d = std::sqrt(Dot(toLight, toLight));
                    // Beyond its range a light adds nothing, not even its ambient part.
                    if (d > l.dvRange) continue;
                    // A light exactly at the vertex has no direction. The zero vector makes nDotL
                    // 0, so only its ambient part counts.
                    toLight = d > 0.f ? toLight / d : D3DXVECTOR3(0, 0, 0);
                    const float denom = l.dvAttenuation0 + l.dvAttenuation1 * d + l.dvAttenuation2 * d * d;
                    // A sum of zero or less means full strength. With factors 1, 0.5, 0 and d = 2
                    // the sum is 2 and the light is halved.
                    atten = denom > 0.f ? 1.f / denom : 1.f;
                    if (l.dltType == D3DLIGHT_SPOT) {
                        // Cosine of the angle between the spot axis and the line from the light to
                        // the vertex; larger means nearer the axis.
                        const float rho = Dot(q.spotDirection, -toLight);
                        // Full light inside the inner cone, none outside the outer, a falloff
                        // curve between. Cosines 0.9 and 0.5 with rho 0.7 and falloff 1 give 0.5.
                        // If both cosines are equal the first two cases cover everything, so the
                        // last never divides by zero.
                        if (rho > q.cosTheta)
                            spot = 1.f;
                        else if (rho <= q.cosPhi)
                            spot = 0.f;
                        else
                            spot = std::pow((rho - q.cosPhi) / (q.cosTheta - q.cosPhi), l.dvFalloff);
                    }
                }
                const float k2 = atten * spot;
                sum.Add(sum.ambient, l.dcvAmbient, k2);
                // Ambient is added before this test because it needs no normal; diffuse and
                // specular do.
                if (!hasNormal) continue;
                const float nDotL = Dot(n, toLight);
                // A surface facing away gets no specular either, even if the half vector would
                // give a highlight.
                if (nDotL <= 0.f) continue;
                sum.Add(sum.diffuse, l.dcvDiffuse, k2 * nDotL);
                if (s.specularEnable) {
                    const D3DXVECTOR3 half = Normalized(toLight + toEye);
                    const float nDotH = std::max(0.f, Dot(n, half));
                    const float power = s.material.power;
                    // A zero cosine is handled apart: the result is 1 for power 0 and otherwise 0,
                    // even for a negative power, where pow would return infinity.
                    const float sp = nDotH > 0.f ? std::pow(nDotH, power) : (power == 0.f ? 1.f : 0.f);
                    sum.Add(sum.specular, l.dcvSpecular, k2 * sp);
                }
            }
            Color d;
            d.r = me.r + ma.r * (globalAmbient.r + sum.ambient.r) + md.r * sum.diffuse.r;
            d.g = me.g + ma.g * (globalAmbient.g + sum.ambient.g) + md.g * sum.diffuse.g;
            d.b = me.b + ma.b * (globalAmbient.b + sum.ambient.b) + md.b * sum.diffuse.b;
            // Alpha comes from the diffuse source alone; lights do not change it.
            d.a = md.a;
            o.diffuse = Pack(d);
            Color sp;
            if (s.specularEnable) sp = {ms.r * sum.specular.r, ms.g * sum.specular.g, ms.b * sum.specular.b, 0.f};
            // The computed specular has alpha 0, so the vertex's own specular alpha can be merged
            // in and keeps serving as its fog factor.
            o.specular = Pack(sp) | (vSpecular & 0xFF000000u);
        } else {
            o.diffuse = vDiffuse;
            o.specular = vSpecular;
        }

        if (fog) {
            float r[4];
            XformPoint(p, worldView, r);
            const float inv = r[3] != 0.f ? 1.f / r[3] : 0.f;
            const D3DXVECTOR3 pv(r[0] * inv, r[1] * inv, r[2] * inv);
            // Range fog measures the distance from the eye, otherwise depth alone counts: a view
            // position of (3, 0, 4) gives 5 or 4.
            const float d = s.rangeFog ? std::sqrt(Dot(pv, pv)) : pv.z;
            // Must follow the colour branches above, which write the whole specular value; here
            // only its alpha is replaced.
            o.specular = (o.specular & 0x00FFFFFFu) | ToByte(FogFactor(s, d)) << 24;
        }

        if (in.tex >= 0) {
            float uv[2];
            std::memcpy(uv, v + in.tex, sizeof uv);
            if (texTransform) {
                // Two coordinates enter as (u, v, 1, 0): a 2D offset sits in the third row.
                const D3DMATRIX& t = s.texture0;
                // Both results are worked out before uv is overwritten, since each reads both
                // inputs.
                const float u = uv[0] * t._11 + uv[1] * t._21 + t._31;
                const float w = uv[0] * t._12 + uv[1] * t._22 + t._32;
                uv[0] = u;
                uv[1] = w;
            }
            o.tu = uv[0];
            o.tv = uv[1];
        } else {
            o.tu = o.tv = 0.f;
        }
    }
}

// Undoes the perspective division so these vertices match the output of TransformAndLight. Input
// (100, 50, 0.5) with 1/w = 0.25 gives w = 4 and stores (400, 200, 2, 4); dividing by w brings
// back the original. Viewport, lighting, fog and texture transform are not applied.
void FromTransformed(const FvfLayout& in, const uint8_t* src, size_t count, ScreenVertex* out) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* v = src + i * size_t(in.stride);
        float p[4];
        // Reads 16 bytes, so the layout must be one that Parse marked as transformed.
        std::memcpy(p, v + in.position, sizeof p);
        // A vertex without a usable 1/w draws without perspective.
        const float w = p[3] > 0.f && std::isfinite(p[3]) ? 1.f / p[3] : 1.f;
        ScreenVertex& o = out[i];
        o.hx = p[0] * w;
        o.hy = p[1] * w;
        o.hz = p[2] * w;
        o.hw = w;
        o.diffuse = in.diffuse >= 0 ? ReadColor(v + in.diffuse) : 0xFFFFFFFFu;
        o.specular = in.specular >= 0 ? ReadColor(v + in.specular) : 0xFF000000u;
        if (in.tex >= 0) {
            std::memcpy(&o.tu, v + in.tex, 4);
            std::memcpy(&o.tv, v + in.tex + 4, 4);
        } else {
            o.tu = o.tv = 0.f;
        }
    }
}

}  // namespace plat::d3d

#include "tnl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3dx.h"

namespace plat::d3d {

namespace {

struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};

Color Unpack(D3DCOLOR c) {
    return {float((c >> 16) & 0xFF) / 255.f, float((c >> 8) & 0xFF) / 255.f, float(c & 0xFF) / 255.f,
            float(c >> 24) / 255.f};
}

Color FromValue(const D3DCOLORVALUE& v) { return {v.r, v.g, v.b, v.a}; }

DWORD ToByte(float v) { return DWORD(std::lrint(std::clamp(v, 0.f, 1.f) * 255.f)); }

D3DCOLOR Pack(const Color& c) { return ToByte(c.a) << 24 | ToByte(c.r) << 16 | ToByte(c.g) << 8 | ToByte(c.b); }

D3DXVECTOR3 Read3(const uint8_t* p) {
    float f[3];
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
    void Add(Color& to, const D3DCOLORVALUE& c, float k) {
        to.r += c.r * k;
        to.g += c.g * k;
        to.b += c.b * k;
    }
};

float FogFactor(const TnlState& s, float d) {
    float f = 1.f;
    switch (s.fogVertexMode) {
        case D3DFOG_LINEAR:
            f = s.fogEnd != s.fogStart ? (s.fogEnd - d) / (s.fogEnd - s.fogStart) : (d < s.fogEnd ? 1.f : 0.f);
            break;
        case D3DFOG_EXP: f = std::exp(-s.fogDensity * d); break;
        case D3DFOG_EXP2: f = std::exp(-(s.fogDensity * d) * (s.fogDensity * d)); break;
        default: break;
    }
    return std::clamp(f, 0.f, 1.f);
}

}  // namespace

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
    if (f & D3DFVF_RESERVED1) off += 4;
    if (f & D3DFVF_DIFFUSE) diffuse = off, off += 4;
    if (f & D3DFVF_SPECULAR) specular = off, off += 4;
    texCount = int((f & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    if (texCount > 8) return false;
    // Only two-component coordinates; the first set is the one drawn.
    if (f & 0xFFFF0000u) return false;
    if (texCount > 0) tex = off;
    off += 8 * texCount;
    stride = off;
    return true;
}

void TransformAndLight(const TnlState& s, const FvfLayout& in, const uint8_t* src, size_t count, bool light,
                       ScreenVertex* out, DWORD* clipCodes) {
    const D3DXMATRIX world(s.world), view(s.view), proj(s.projection);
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
    if (D3DXMatrixInverse(&inverse, nullptr, &world))
        D3DXMatrixTranspose(&normalMatrix, &inverse);
    else
        normalMatrix = world;
    D3DXMATRIX viewInverse;
    D3DXVECTOR3 eye(0, 0, 0);
    if (D3DXMatrixInverse(&viewInverse, nullptr, &view)) eye = D3DXVECTOR3(viewInverse._41, viewInverse._42, viewInverse._43);
    D3DXVECTOR3 toViewer(-view._13, -view._23, -view._33);
    D3DXVec3Normalize(&toViewer, &toViewer);
    const Color globalAmbient = Unpack(s.ambient);
    const bool texTransform = (s.texTransformFlags & 0xFF) != D3DTTFF_DISABLE;

    for (size_t i = 0; i < count; ++i) {
        const uint8_t* v = src + i * size_t(in.stride);
        ScreenVertex& o = out[i];
        const D3DXVECTOR3 p = Read3(v + in.position);
        D3DXVECTOR4 c;
        D3DXVec3Transform(&c, &p, &wvp);
        o.hx = c.x * hw + c.w * (vx + hw);
        o.hy = -c.y * hh + c.w * (vy + hh);
        o.hz = c.z * zRange + c.w * zMin;
        o.hw = c.w;
        if (clipCodes) {
            DWORD code = 0;
            if (c.x < -c.w) code |= D3DCLIP_LEFT;
            if (c.x > c.w) code |= D3DCLIP_RIGHT;
            if (c.y > c.w) code |= D3DCLIP_TOP;
            if (c.y < -c.w) code |= D3DCLIP_BOTTOM;
            if (c.z < 0.f) code |= D3DCLIP_FRONT;
            if (c.z > c.w) code |= D3DCLIP_BACK;
            clipCodes[i] = code;
        }

        const bool hasDiffuse = in.diffuse >= 0, hasSpecular = in.specular >= 0;
        const D3DCOLOR vDiffuse = hasDiffuse ? ReadColor(v + in.diffuse) : 0xFFFFFFFFu;
        const D3DCOLOR vSpecular = hasSpecular ? ReadColor(v + in.specular) : 0xFF000000u;

        if (doLight) {
            auto source = [&](DWORD mcs, const D3DCOLORVALUE& material) {
                if (s.colorVertex && mcs == D3DMCS_COLOR1 && hasDiffuse) return Unpack(vDiffuse);
                if (s.colorVertex && mcs == D3DMCS_COLOR2 && hasSpecular) return Unpack(vSpecular);
                return FromValue(material);
            };
            const Color md = source(s.diffuseSource, s.material.diffuse);
            const Color ma = source(s.ambientSource, s.material.ambient);
            const Color ms = source(s.specularSource, s.material.specular);
            const Color me = source(s.emissiveSource, s.material.emissive);

            D3DXVECTOR3 pw;
            D3DXVec3TransformCoord(&pw, &p, &world);
            const bool hasNormal = in.normal >= 0;
            D3DXVECTOR3 n(0, 0, 0);
            if (hasNormal) {
                const D3DXVECTOR3 n0 = Read3(v + in.normal);
                D3DXVec3TransformNormal(&n, &n0, &normalMatrix);
                if (s.normalizeNormals) D3DXVec3Normalize(&n, &n);
            }
            D3DXVECTOR3 toEye = toViewer;
            if (s.localViewer) {
                toEye = eye - pw;
                D3DXVec3Normalize(&toEye, &toEye);
            }

            LightSum sum;
            for (const D3DLIGHT7& l : s.lights) {
                D3DXVECTOR3 toLight;
                float atten = 1.f, spot = 1.f;
                if (l.dltType == D3DLIGHT_DIRECTIONAL) {
                    toLight = -D3DXVECTOR3(l.dvDirection);
                    D3DXVec3Normalize(&toLight, &toLight);
                } else {
                    toLight = D3DXVECTOR3(l.dvPosition) - pw;
                    const float d = D3DXVec3Length(&toLight);
                    if (d > l.dvRange) continue;
                    toLight = d > 0.f ? toLight / d : D3DXVECTOR3(0, 0, 0);
                    const float denom = l.dvAttenuation0 + l.dvAttenuation1 * d + l.dvAttenuation2 * d * d;
                    atten = denom > 0.f ? 1.f / denom : 1.f;
                    if (l.dltType == D3DLIGHT_SPOT) {
                        D3DXVECTOR3 dir(l.dvDirection);
                        D3DXVec3Normalize(&dir, &dir);
                        const D3DXVECTOR3 fromLight = -toLight;
                        const float rho = D3DXVec3Dot(&dir, &fromLight);
                        const float cosTheta = std::cos(l.dvTheta / 2), cosPhi = std::cos(l.dvPhi / 2);
                        if (rho > cosTheta)
                            spot = 1.f;
                        else if (rho <= cosPhi)
                            spot = 0.f;
                        else
                            spot = std::pow((rho - cosPhi) / (cosTheta - cosPhi), l.dvFalloff);
                    }
                }
                const float k = atten * spot;
                sum.Add(sum.ambient, l.dcvAmbient, k);
                if (!hasNormal) continue;
                const float nDotL = D3DXVec3Dot(&n, &toLight);
                if (nDotL <= 0.f) continue;
                sum.Add(sum.diffuse, l.dcvDiffuse, k * nDotL);
                if (s.specularEnable) {
                    D3DXVECTOR3 half = toLight + toEye;
                    D3DXVec3Normalize(&half, &half);
                    const float nDotH = std::max(0.f, D3DXVec3Dot(&n, &half));
                    const float power = s.material.power;
                    const float sp = nDotH > 0.f ? std::pow(nDotH, power) : (power == 0.f ? 1.f : 0.f);
                    sum.Add(sum.specular, l.dcvSpecular, k * sp);
                }
            }
            Color d;
            d.r = me.r + ma.r * (globalAmbient.r + sum.ambient.r) + md.r * sum.diffuse.r;
            d.g = me.g + ma.g * (globalAmbient.g + sum.ambient.g) + md.g * sum.diffuse.g;
            d.b = me.b + ma.b * (globalAmbient.b + sum.ambient.b) + md.b * sum.diffuse.b;
            d.a = md.a;
            o.diffuse = Pack(d);
            Color sp;
            if (s.specularEnable) sp = {ms.r * sum.specular.r, ms.g * sum.specular.g, ms.b * sum.specular.b, 0.f};
            o.specular = Pack(sp) | (vSpecular & 0xFF000000u);
        } else {
            o.diffuse = vDiffuse;
            o.specular = vSpecular;
        }

        if (fog) {
            D3DXVECTOR3 pv;
            D3DXVec3TransformCoord(&pv, &p, &worldView);
            const float d = s.rangeFog ? D3DXVec3Length(&pv) : pv.z;
            o.specular = (o.specular & 0x00FFFFFFu) | ToByte(FogFactor(s, d)) << 24;
        }

        if (in.tex >= 0) {
            float uv[2];
            std::memcpy(uv, v + in.tex, sizeof uv);
            if (texTransform) {
                // Two coordinates enter as (u, v, 1, 0): a 2D offset sits in the third row.
                const D3DMATRIX& t = s.texture0;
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

void FromTransformed(const FvfLayout& in, const uint8_t* src, size_t count, ScreenVertex* out) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* v = src + i * size_t(in.stride);
        float p[4];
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

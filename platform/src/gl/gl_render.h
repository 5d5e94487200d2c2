// Rasterisation of screen vertices into a framebuffer object with the device's states.
// Everything here runs on the GL thread (gl_thread.h); callers copy their data in.
#pragma once

#include <cstdint>
#include <vector>

#include "../d3d/tnl.h"

namespace plat::gl {

// Texel layouts of DirectDraw texture surfaces.
enum class TexelFormat { Rgb565, Xrgb1555, Argb1555, Argb4444, Xrgb8888, Argb8888 };

struct TextureLevel {
    int width = 0, height = 0;
    int rowPixels = 0;  // pixels from one row to the next (the surface's pitch)
    std::vector<uint8_t> bytes;
};

struct SamplerState {
    DWORD minFilter = D3DTFN_POINT, magFilter = D3DTFG_POINT, mipFilter = D3DTFP_NONE;
    DWORD addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP;
    D3DCOLOR border = 0;
    bool operator==(const SamplerState&) const = default;
};

// The device's states as the rasteriser needs them, D3D values throughout.
struct DrawState {
    int targetWidth = 0, targetHeight = 0;
    int viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    bool depthTest = false, depthWrite = true;
    DWORD zFunc = D3DCMP_LESSEQUAL;
    DWORD cull = D3DCULL_CCW, fill = D3DFILL_SOLID, shade = D3DSHADE_GOURAUD;
    bool blend = false;
    DWORD srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO;
    bool alphaTest = false;
    DWORD alphaFunc = D3DCMP_ALWAYS, alphaRef = 0;
    bool fog = false;
    D3DCOLOR fogColor = 0;
    bool specular = false;
    DWORD colorOp = D3DTOP_MODULATE, colorArg1 = D3DTA_TEXTURE, colorArg2 = D3DTA_CURRENT;
    DWORD alphaOp = D3DTOP_SELECTARG1, alphaArg1 = D3DTA_TEXTURE, alphaArg2 = D3DTA_CURRENT;
    D3DCOLOR textureFactor = 0xFFFFFFFF;
    uint64_t texture = 0;  // surface serial; 0 none
    SamplerState sampler;
};

class Framebuffer {
public:
    // zBits 0: no depth buffer.
    Framebuffer(int width, int height, int zBits);
    ~Framebuffer();
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

    bool Complete() const { return complete_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Attaches, replaces or removes (0) the depth buffer.
    void SetDepth(int zBits);

    // Whole pictures as R, G, B, A bytes (0xAABBGGRR words), top row first.
    void Upload(const uint32_t* pixels);
    void ReadBack(uint32_t* pixels);

    // Rectangles in target pixels, already limited to the viewport.
    void Clear(const std::vector<RECT>& rects, DWORD flags, D3DCOLOR color, float z);
    void Draw(const DrawState& state, D3DPRIMITIVETYPE type, const d3d::ScreenVertex* vertices, size_t vertexCount,
              const uint32_t* indices, size_t indexCount);

private:
    void Bind();

    int width_, height_;
    int zBits_ = 0;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    bool complete_ = false;
};

// The texture of a surface (by serial), all its levels at once.
void UploadTexture(uint64_t serial, TexelFormat format, const std::vector<TextureLevel>& levels);
void DeleteTexture(uint64_t serial);

}  // namespace plat::gl

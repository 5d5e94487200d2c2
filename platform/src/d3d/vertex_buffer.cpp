/*
 * Stores the vertices of one flexible layout in a single byte array and hands those bytes out
 * through Lock. A buffer of transformed layout can also receive the output of the transform stage:
 * ProcessVertices writes each result twice, as a divided vertex in data_ and as a homogeneous one
 * in processed_. processedValid_ records, per vertex, whether the homogeneous form still matches
 * the bytes; a writing lock clears it, and ScreenVertices uses it to choose between the two.
 */
#include <cstring>

#include "d3d_internal.h"

namespace plat::d3d {

using d3dtest::Call;

VertexBuffer::VertexBuffer(Direct3D* owner, const D3DVERTEXBUFFERDESC& desc, const FvfLayout& layout)
    : owner_(owner),
      caps_(desc.dwCaps),
      count_(desc.dwNumVertices),
      layout_(layout),
      data_(size_t(layout.stride) * desc.dwNumVertices, 0) {
    // Keeps the Direct3D object alive as long as the buffer; the destructor gives this reference
    // back.
    owner_->AddRef();
    // Other layouts leave these arrays empty, so ScreenVertices, which indexes processedValid_,
    // may only be called on a transformed buffer.
    if (layout_.transformed) {
        processed_.resize(count_);
        processedValid_.assign(count_, 0);
        clipCodes_.assign(count_, 0);
    }
}

VertexBuffer::~VertexBuffer() { owner_->Release(); }

HRESULT VertexBuffer::QueryInterface(REFIID, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT VertexBuffer::Lock(DWORD flags, LPVOID* data, LPDWORD size) {
    HRESULT hr;
    if (Tests().Inject(Call::VertexBufferLock, hr)) return hr;
    if (!data) return DDERR_INVALIDPARAMS;
    *data = nullptr;
    if (optimized_) return D3DERR_VERTEXBUFFEROPTIMIZED;
    if (locked_) return D3DERR_VERTEXBUFFERLOCKED;
    locked_ = true;
    // Vertices written through a lock lose the positions ProcessVertices kept.
    if (!(flags & DDLOCK_READONLY)) std::fill(processedValid_.begin(), processedValid_.end(), 0);
    *data = data_.data();
    if (size) *size = DWORD(data_.size());
    return D3D_OK;
}

HRESULT VertexBuffer::Unlock() {
    if (!locked_) return D3DERR_VERTEXBUFFERUNLOCKFAILED;
    locked_ = false;
    return D3D_OK;
}

HRESULT VertexBuffer::GetVertexBufferDesc(LPD3DVERTEXBUFFERDESC desc) {
    if (!desc) return DDERR_INVALIDPARAMS;
    desc->dwSize = sizeof(D3DVERTEXBUFFERDESC);
    desc->dwCaps = caps_ | (optimized_ ? D3DVBCAPS_OPTIMIZED : 0);
    desc->dwFVF = layout_.fvf;
    desc->dwNumVertices = count_;
    return D3D_OK;
}

HRESULT VertexBuffer::Optimize(LPDIRECT3DDEVICE7, DWORD) {
    if (locked_) return D3DERR_VERTEXBUFFERLOCKED;
    // From here on Lock refuses the buffer, though it can still serve as a source for
    // ProcessVertices.
    optimized_ = true;
    return D3D_OK;
}

HRESULT VertexBuffer::ProcessVertices(DWORD operations, DWORD destIndex, DWORD count,
                                      LPDIRECT3DVERTEXBUFFER7 sourceIface, DWORD sourceIndex,
                                      LPDIRECT3DDEVICE7 deviceIface, DWORD) {
    HRESULT hr;
    if (Tests().Inject(Call::ProcessVertices, hr)) return hr;
    auto* source = sourceIface ? dynamic_cast<VertexBuffer*>(sourceIface) : nullptr;
    auto* device = deviceIface ? dynamic_cast<Device*>(deviceIface) : nullptr;
    if (!source || !device) return DDERR_INVALIDPARAMS;
    if (!(operations & D3DVOP_TRANSFORM)) return DDERR_INVALIDPARAMS;
    // Requiring one transformed and one untransformed buffer also rules out processing a buffer
    // into itself.
    if (!layout_.transformed || source->layout_.transformed) return D3DERR_INVALIDVERTEXTYPE;
    if (locked_ || source->locked_) return D3DERR_VERTEXBUFFERLOCKED;
    // Subtracting avoids wraparound: with count_ 100 and destIndex 90, a count of 0xFFFFFFFF
    // exceeds 10 and is refused, whereas the sum would wrap to 89 and pass.
    if (destIndex > count_ || count > count_ - destIndex) return DDERR_INVALIDPARAMS;
    if (sourceIndex > source->count_ || count > source->count_ - sourceIndex) return DDERR_INVALIDPARAMS;
    if (count == 0) return D3D_OK;

    ScreenVertex* out = processed_.data() + destIndex;
    TransformAndLight(device->CurrentTnl(), source->layout_, source->data_.data() + size_t(sourceIndex) * source->layout_.stride,
                      count, (operations & D3DVOP_LIGHT) != 0, out, clipCodes_.data() + destIndex);
    for (DWORD i = 0; i < count; ++i) {
        const ScreenVertex& v = out[i];
        uint8_t* d = data_.data() + size_t(destIndex + i) * layout_.stride;
        const D3DTLVERTEX tl = ToTl(v);
        // The 16 bytes are sx, sy, sz and rhw, four floats in a row. For hx 200 and hw 2, ToTl
        // gives rhw 0.5 and sx 100.
        std::memcpy(d + layout_.position, &tl.sx, 16);
        if (layout_.diffuse >= 0) std::memcpy(d + layout_.diffuse, &tl.color, 4);
        if (layout_.specular >= 0) std::memcpy(d + layout_.specular, &tl.specular, 4);
        if (layout_.tex >= 0) {
            std::memcpy(d + layout_.tex, &tl.tu, 4);
            std::memcpy(d + layout_.tex + 4, &tl.tv, 4);
        }
        processedValid_[destIndex + i] = 1;
    }
    Tests().processed.calls += 1;
    Tests().processed.vertices += int(count);
    return D3D_OK;
}

// Does no range check: the caller must keep first + count within count_. Vertices without a kept
// homogeneous form are rebuilt from their stored bytes.
void VertexBuffer::ScreenVertices(DWORD first, DWORD count, std::vector<ScreenVertex>& out) const {
    out.resize(count);
    for (DWORD i = 0; i < count; ++i) {
        if (processedValid_[first + i])
            out[i] = processed_[first + i];
        else
            FromTransformed(layout_, data_.data() + size_t(first + i) * layout_.stride, 1, &out[i]);
    }
}

}  // namespace plat::d3d

/*
 * Carries out a Direct3D 7 device on top of a GL thread. Setters check their arguments and keep
 * the state on the CPU, or add it to a state block while one is being recorded. A draw checks its
 * input, turns the vertices into screen vertices on the CPU, brings the target and the stage 0
 * texture up to date, and posts a job holding its own copy of state and data. The target exists
 * twice, as surface memory and as a GL framebuffer; newer_ says which copy is ahead, and pixels
 * are moved across when the other side needs them.
 */
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "../gl/gl_thread.h"
#include "d3d_internal.h"

namespace plat::d3d {

using d3dtest::Call;

namespace {

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.f;
    return m;
}

// Float render states travel as the bit pattern inside a DWORD, so 1.0f is stored as 0x3F800000.
// Copying the bytes keeps the pattern; a cast would convert the number instead.
float AsFloat(DWORD bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

DWORD FloatBits(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

// The two ranges cover the same types that the constructor fills with identity matrices, which is
// why a type accepted here can be looked up with transforms_.at without throwing. Widen both
// together.
bool ValidTransform(D3DTRANSFORMSTATETYPE t) {
    return (t >= D3DTRANSFORMSTATE_WORLD && t <= D3DTRANSFORMSTATE_WORLD3) ||
           (t >= D3DTRANSFORMSTATE_TEXTURE0 && t <= D3DTRANSFORMSTATE_TEXTURE7);
}

bool ValidPrimitive(D3DPRIMITIVETYPE t) { return t >= D3DPT_POINTLIST && t <= D3DPT_TRIANGLEFAN; }

// Every index names one of the vertexCount vertices drawn.
bool IndicesFit(const WORD* indices, DWORD indexCount, DWORD vertexCount) {
    // With a count of 0 nothing is read, so a null index pointer is fine here; the callers reject
    // null when the count is not 0.
    for (DWORD i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount) return false;
    return true;
}

// These are the operations ValidateDevice accepts. SetTextureStageState does not consult the list
// and stores other values too.
bool SupportedOp(DWORD op) {
    switch (op) {
        case D3DTOP_DISABLE:
        case D3DTOP_SELECTARG1:
        case D3DTOP_SELECTARG2:
        case D3DTOP_MODULATE:
        case D3DTOP_ADD:
        case D3DTOP_BLENDDIFFUSEALPHA: return true;
        default: return false;
    }
}

// ---------------------------------------------------------------- target pixels

bool Is555(const dd::PixelFormat& f) { return f.rMask == 0x7C00; }

// 16-bit pixels widened by repeating each field's top bits, so a 2D pixel read back after
// a round trip through the framebuffer is the pixel it was.
const uint32_t* WidenTable(bool is555) {
    // Fills a table with one entry for each 16-bit value: red in the low byte, then green, blue
    // and an alpha of 255. A 5-bit 22 becomes 22 << 3 | 22 >> 2 = 181, and 181 >> 3 is 22 again,
    // while 31 becomes the full 255.
    static const auto make = [](bool five) {
        auto* t = new uint32_t[65536];
        for (uint32_t p = 0; p < 65536; ++p) {
            uint32_t r, g, b;
            if (five) {
                r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
                g = g << 3 | g >> 2;
            } else {
                r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
                g = g << 2 | g >> 4;
            }
            r = r << 3 | r >> 2;
            b = b << 3 | b >> 2;
            t[p] = 0xFF000000u | b << 16 | g << 8 | r;
        }
        return t;
    };
    // Both tables are built on the first call, whichever format is asked for, and are kept for the
    // life of the process.
    static const uint32_t* t565 = make(false);
    static const uint32_t* t555 = make(true);
    return is555 ? t555 : t565;
}

// Rows are found through the pitch, which may be larger than the visible width, while the result
// is packed without gaps. The pixels are read as 16-bit values; SetRenderTarget turns away targets
// of another size.
std::vector<uint32_t> MemoryToRgba(const dd::Surface* s) {
    const int w = s->Width(), h = s->Height();
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    const uint32_t* lut = WidenTable(Is555(s->Format()));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(s->Bits() + size_t(y) * size_t(s->Pitch()));
        uint32_t* o = out.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) o[x] = lut[row[x]];
    }
    return out;
}

// Truncating, as RGBTo565 and RGBTo555 do.
void RgbaToMemory(const uint32_t* in, dd::Surface* s) {
    const int w = s->Width(), h = s->Height();
    const bool five = Is555(s->Format());
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(s->Bits() + size_t(y) * size_t(s->Pitch()));
        const uint32_t* p = in + size_t(y) * size_t(w);
        if (five) {
            // Red keeps its top five bits and moves to bits 10 to 14, green to 5 to 9 and blue to
            // 0 to 4. Pure red, 0xFF in the low byte, becomes 0x7C00, and bit 15 comes out as 0.
            for (int x = 0; x < w; ++x)
                row[x] = uint16_t(((p[x] & 0xF8) << 7) | ((p[x] >> 6) & 0x03E0) | ((p[x] >> 19) & 0x001F));
        } else {
            // Here green keeps six bits and red sits one place higher, so pure red becomes 0xF800.
            for (int x = 0; x < w; ++x)
                row[x] = uint16_t(((p[x] & 0xF8) << 8) | ((p[x] >> 5) & 0x07E0) | ((p[x] >> 19) & 0x001F));
        }
    }
}

// ---------------------------------------------------------------- textures

bool TexelFormatOf(const dd::PixelFormat& f, gl::TexelFormat& out) {
    // On a match the comma expression sets out and then yields true. Without a match out is left
    // untouched, so callers may read it after a true result and not otherwise.
    if (f.bytes == 2) {
        if (f.rMask == 0xF800 && f.gMask == 0x07E0 && f.bMask == 0x001F && !f.aMask) return out = gl::TexelFormat::Rgb565, true;
        // The alpha mask does not decide whether this layout is accepted, only which format it is:
        // 0x8000 means one bit of alpha, and another mask is treated as having no alpha.
        if (f.rMask == 0x7C00 && f.gMask == 0x03E0 && f.bMask == 0x001F)
            return out = f.aMask == 0x8000 ? gl::TexelFormat::Argb1555 : gl::TexelFormat::Xrgb1555, true;
        if (f.rMask == 0x0F00 && f.gMask == 0x00F0 && f.bMask == 0x000F && f.aMask == 0xF000)
            return out = gl::TexelFormat::Argb4444, true;
        return false;
    }
    if (f.bytes == 4 && f.rMask == 0xFF0000 && f.gMask == 0xFF00 && f.bMask == 0xFF)
        return out = f.aMask == 0xFF000000u ? gl::TexelFormat::Argb8888 : gl::TexelFormat::Xrgb8888, true;
    return false;
}

// What was last uploaded for each texture surface, by serial. Surfaces report their
// death, so the GL texture goes with them.
std::unordered_map<uint64_t, uint64_t>& Uploaded() {
    // The map is allocated once and not deleted, so a surface that dies while static objects are
    // being destroyed at exit can still be looked up.
    static auto* map = new std::unordered_map<uint64_t, uint64_t>;
    return *map;
}

// A surface without an entry was not uploaded as the top level of a texture, so there is nothing
// to delete. The job carries the serial by value, because the surface itself is going away.
void OnSurfaceGone(dd::Surface* s) {
    auto it = Uploaded().find(s->Serial());
    if (it == Uploaded().end()) return;
    Uploaded().erase(it);
    if (gl::Thread* t = gl::Thread::Get()) t->Post([serial = s->Serial()] { gl::DeleteTexture(serial); });
}

// Folds the versions of the whole mip chain into one number, with the level count in the low eight
// bits. Two levels with versions 3 and 5 give 8 << 8 | 2 = 2050. A write to one level changes the
// sum, and a level added or removed changes the count.
uint64_t ContentKey(dd::Surface* top) {
    uint64_t key = 0;
    int levels = 0;
    for (dd::Surface* s = top; s; s = s->MipNext()) key += s->Version(), ++levels;
    return key << 8 | uint64_t(levels);
}

// Uploads the texture's levels when any changed since the last upload.
void EnsureTexture(dd::Surface* texture) {
    gl::TexelFormat format;
    // No texture, or a format with no GL counterpart, ends quietly here. MakeDrawState makes the
    // same format test, so a draw does not name a texture that was passed over.
    if (!texture || !TexelFormatOf(texture->Format(), format)) return;
    const uint64_t key = ContentKey(texture);
    auto it = Uploaded().find(texture->Serial());
    if (it != Uploaded().end() && it->second == key) return;
    Uploaded()[texture->Serial()] = key;
    std::vector<gl::TextureLevel> levels;
    // The chain is sent whole even when a single level changed.
    for (dd::Surface* s = texture; s; s = s->MipNext()) {
        gl::TextureLevel l;
        l.width = s->Width();
        l.height = s->Height();
        // The row length is given in pixels and includes the padding: a pitch of 64 bytes at 2
        // bytes a pixel is 32, even if the level is 30 wide.
        l.rowPixels = int(s->Pitch() / s->Format().bytes);
        // The bytes are copied, so the GL thread works on its own data and the surface can be
        // written again as soon as this returns.
        l.bytes.assign(s->Bits(), s->Bits() + size_t(s->Pitch()) * size_t(s->Height()));
        levels.push_back(std::move(l));
    }
    Tests().textureUploads += int(levels.size());
    gl::Thread::Get()->Post([serial = texture->Serial(), format, levels = std::move(levels)] {
        gl::UploadTexture(serial, format, levels);
    });
}

}  // namespace

// ---------------------------------------------------------------- life

Device::Device(Direct3D* d3d, const GUID& guid, dd::Surface* target) : d3d_(d3d), guid_(guid) {
    // Paired with the Release at the end of the destructor, so the Direct3D object outlives its
    // devices.
    d3d_->AddRef();
    ++Tests().liveDevices;
    // The hook belongs to the display, not to this device; each device sets it to the same
    // function, and it stays in place when a device goes.
    dd::TheDisplay().surfaceGone = &OnSurfaceGone;

    auto& rs = renderStates_;
    rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = TRUE;
    rs[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRENDERSTATE_LINEPATTERN] = 0;
    rs[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
    rs[D3DRENDERSTATE_LASTPIXEL] = TRUE;
    rs[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    rs[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Fog values are floats stored as bits; CurrentTnl reads them back with AsFloat.
    rs[D3DRENDERSTATE_FOGSTART] = FloatBits(0.f);
    rs[D3DRENDERSTATE_FOGEND] = FloatBits(1.f);
    rs[D3DRENDERSTATE_FOGDENSITY] = FloatBits(1.f);
    rs[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRENDERSTATE_CLIPPING] = TRUE;
    rs[D3DRENDERSTATE_LIGHTING] = TRUE;
    rs[D3DRENDERSTATE_COLORVERTEX] = TRUE;
    rs[D3DRENDERSTATE_LOCALVIEWER] = TRUE;
    rs[D3DRENDERSTATE_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRENDERSTATE_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRENDERSTATE_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRENDERSTATE_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRENDERSTATE_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRENDERSTATE_STENCILMASK] = 0xFFFFFFFF;
    rs[D3DRENDERSTATE_STENCILWRITEMASK] = 0xFFFFFFFF;
    // Stage 0 starts by multiplying the texture with the current colour, and the later stages
    // start switched off. Each stage reads the texture coordinate set with its own number.
    for (int s = 0; s < kStages; ++s) {
        auto& t = stageStates_[size_t(s)];
        t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        t[D3DTSS_TEXCOORDINDEX] = DWORD(s);
        t[D3DTSS_ADDRESS] = t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        t[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        t[D3DTSS_MINFILTER] = D3DTFN_POINT;
        t[D3DTSS_MIPFILTER] = D3DTFP_NONE;
        t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    }
    // These numbers are the world, view, projection and texture transform types that
    // ValidTransform accepts. The entries must exist from the start, since the getters and
    // CurrentTnl use at(), which throws on a missing key.
    for (int t : {1, 2, 3, 4, 5, 6, 16, 17, 18, 19, 20, 21, 22, 23}) transforms_[t] = Identity();

    // A constructor cannot return the error. After a failure target_ stays null, the viewport and
    // the Z default below are not set, and a later draw or clear with work to do reports
    // D3DERR_INVALID_DEVICE.
    if (FAILED(AttachTarget(target))) return;
    // Depth testing starts on when the target has a Z buffer attached at this moment.
    rs[D3DRENDERSTATE_ZENABLE] = TargetZBits() > 0 ? D3DZB_TRUE : D3DZB_FALSE;
    viewport_ = {0, 0, DWORD(target->Width()), DWORD(target->Height()), 0.f, 1.f};
}

// The target goes first, so pixels still held by the framebuffer are written back to the surface.
// After that the references on textures are returned: those bound to stages, those held by
// finished blocks, and those in a block whose recording was not ended.
Device::~Device() {
    DetachTarget();
    for (dd::Surface*& t : textures_)
        if (t) t->Release(), t = nullptr;
    for (auto& [handle, block] : blocks_)
        for (auto& [stage, tex] : block->textures)
            if (tex) tex->Release();
    if (recording_)
        for (auto& [stage, tex] : recording_->textures)
            if (tex) tex->Release();
    d3d_->Release();
    --Tests().liveDevices;
}

// Looks the Z surface up again on each call, since one can be attached or removed while the target
// stays. The result is 0 without a target or a Z buffer, and a 2-byte Z format gives 16.
int Device::TargetZBits() const {
    const dd::Surface* z = target_ ? target_->AttachedZ() : nullptr;
    return z ? z->Format().bytes * 8 : 0;
}

// Expects that no target is attached: it overwrites target_ and framebuffer_ without releasing
// them, so SetRenderTarget calls DetachTarget first. On failure it gives the new reference back
// and leaves target_ null.
HRESULT Device::AttachTarget(dd::Surface* target) {
    target->AddRef();
    target_ = target;
    framebufferZ_ = TargetZBits();
    gl::Framebuffer* fb = nullptr;
    const int w = target->Width(), h = target->Height(), z = framebufferZ_;
    // The framebuffer is created, and deleted again if incomplete, on the GL thread. Capturing
    // locals by reference is possible because Run finishes the job before it returns; a posted job
    // must not do this.
    gl::Thread::Get()->Run([&] {
        fb = new gl::Framebuffer(w, h, z);
        if (!fb->Complete()) delete fb, fb = nullptr;
    });
    if (!fb) {
        target_->Release();
        target_ = nullptr;
        return D3DERR_INITFAILED;
    }
    framebuffer_ = fb;
    // From here on the surface can tell the device about CPU access, through BeforeCpuAccess and
    // AfterCpuWrite.
    target->SetMirror(this);
    // The new framebuffer holds nothing useful yet, so the surface counts as ahead and the first
    // draw uploads its pixels.
    newer_ = Newer::Memory;
    return D3D_OK;
}

void Device::DetachTarget() {
    if (!target_) return;
    // This has to come before the rest: the read-back needs both target_ and framebuffer_, and
    // pixels not fetched now would be lost with the framebuffer.
    BeforeCpuAccess(target_);
    target_->SetMirror(nullptr);
    gl::Framebuffer* fb = framebuffer_;
    // Jobs posted earlier hold the same raw pointer, so they must have run before this one. That
    // depends on the GL thread taking its jobs in the order they were handed over.
    gl::Thread::Get()->Run([fb] { delete fb; });
    framebuffer_ = nullptr;
    target_->Release();
    target_ = nullptr;
}

// Every interface is refused, and out is cleared so that the caller is not left with an old
// pointer.
HRESULT Device::QueryInterface(REFIID, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}

// ---------------------------------------------------------------- coherence

void Device::BeforeCpuAccess(dd::Surface* surface) {
    // Nothing is done for another surface, or when memory is already up to date, so repeated CPU
    // reads cost one read-back at most until the next draw or clear.
    if (surface != target_ || newer_ != Newer::Framebuffer) return;
    // One buffer for every read-back: fresh pages each time would cost more than the copy.
    readBuffer_.resize(size_t(surface->Width()) * size_t(surface->Height()));
    gl::Framebuffer* fb = framebuffer_;
    uint32_t* pixels = readBuffer_.data();
    // Run rather than Post, because the pixels are converted on the next line and must have
    // arrived by then.
    gl::Thread::Get()->Run([fb, pixels] { fb->ReadBack(pixels); });
    RgbaToMemory(pixels, surface);
    ++Tests().readBacks;
    // Both copies now match: another read needs no read-back, and a draw that follows needs no
    // upload.
    newer_ = Newer::Same;
}

void Device::AfterCpuWrite(dd::Surface* surface) {
    // The whole surface now counts as ahead, even after a write to a few pixels. BeforeCpuAccess
    // must therefore have run before the write, or the next upload would cover drawn pixels that
    // had not been fetched.
    if (surface == target_) newer_ = Newer::Memory;
}

// Must succeed before a job that draws or clears is posted. It checks the target, follows a change
// of Z buffer, uploads the surface if the CPU wrote to it, and marks the framebuffer as ahead for
// the drawing that comes next.
HRESULT Device::PrepareTarget(bool wholeClear) {
    if (!target_ || !framebuffer_) return D3DERR_INVALID_DEVICE;
    if (target_->Lost()) return DDERR_SURFACELOST;
    gl::Framebuffer* fb = framebuffer_;
    const int z = TargetZBits();
    // A Z surface attached, removed or exchanged for one of another depth since the last draw is
    // noticed here, and the framebuffer's depth is set to match.
    if (z != framebufferZ_) {
        framebufferZ_ = z;
        gl::Thread::Get()->Post([fb, z] { fb->SetDepth(z); });
    }
    // A clear that covers the whole target overwrites each pixel, so uploading the old ones first
    // would be wasted work. In other cases the upload is posted ahead of the caller's job.
    if (newer_ == Newer::Memory && !wholeClear) {
        gl::Thread::Get()->Post([fb, pixels = MemoryToRgba(target_)] { fb->Upload(pixels.data()); });
        ++Tests().targetUploads;
    }
    newer_ = Newer::Framebuffer;
    return D3D_OK;
}

// ---------------------------------------------------------------- states

DWORD Device::RenderState(D3DRENDERSTATETYPE s) const {
    // State numbers start at 1, so 0 counts as out of range. An unknown state reads as 0 rather
    // than as an error.
    return s > 0 && s < kRenderStates ? renderStates_[size_t(s)] : 0;
}

DWORD Device::StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t) const {
    return stage < kStages && t > 0 && t < kStageStates ? stageStates_[stage][size_t(t)] : 0;
}

// Gathers what the vertex stage needs into one value, so TransformAndLight works without access to
// the device.
TnlState Device::CurrentTnl() const {
    TnlState s;
    s.world = transforms_.at(D3DTRANSFORMSTATE_WORLD);
    s.view = transforms_.at(D3DTRANSFORMSTATE_VIEW);
    s.projection = transforms_.at(D3DTRANSFORMSTATE_PROJECTION);
    s.texture0 = transforms_.at(D3DTRANSFORMSTATE_TEXTURE0);
    s.viewport = viewport_;
    s.material = material_;
    // Only lights that are switched on are passed along; their index numbers are dropped.
    for (const auto& [index, slot] : lights_)
        if (slot.enabled) s.lights.push_back(slot.light);
    const auto& rs = renderStates_;
    s.lighting = rs[D3DRENDERSTATE_LIGHTING] != 0;
    s.ambient = rs[D3DRENDERSTATE_AMBIENT];
    s.colorVertex = rs[D3DRENDERSTATE_COLORVERTEX] != 0;
    s.diffuseSource = rs[D3DRENDERSTATE_DIFFUSEMATERIALSOURCE];
    s.specularSource = rs[D3DRENDERSTATE_SPECULARMATERIALSOURCE];
    s.ambientSource = rs[D3DRENDERSTATE_AMBIENTMATERIALSOURCE];
    s.emissiveSource = rs[D3DRENDERSTATE_EMISSIVEMATERIALSOURCE];
    s.normalizeNormals = rs[D3DRENDERSTATE_NORMALIZENORMALS] != 0;
    s.localViewer = rs[D3DRENDERSTATE_LOCALVIEWER] != 0;
    s.specularEnable = rs[D3DRENDERSTATE_SPECULARENABLE] != 0;
    s.fogEnable = rs[D3DRENDERSTATE_FOGENABLE] != 0;
    s.fogVertexMode = rs[D3DRENDERSTATE_FOGVERTEXMODE];
    s.rangeFog = rs[D3DRENDERSTATE_RANGEFOGENABLE] != 0;
    s.fogStart = AsFloat(rs[D3DRENDERSTATE_FOGSTART]);
    s.fogEnd = AsFloat(rs[D3DRENDERSTATE_FOGEND]);
    s.fogDensity = AsFloat(rs[D3DRENDERSTATE_FOGDENSITY]);
    s.texTransformFlags = stageStates_[0][D3DTSS_TEXTURETRANSFORMFLAGS];
    return s;
}

// Reads target_ without a check and relies on framebufferZ_ being current, so it may be called
// only after PrepareTarget has succeeded, as Submit does. Texture state comes from stage 0 alone.
gl::DrawState Device::MakeDrawState() const {
    const auto& rs = renderStates_;
    const auto& t0 = stageStates_[0];
    gl::DrawState s;
    s.targetWidth = target_->Width();
    s.targetHeight = target_->Height();
    s.viewX = int(viewport_.dwX);
    s.viewY = int(viewport_.dwY);
    s.viewWidth = int(viewport_.dwWidth);
    s.viewHeight = int(viewport_.dwHeight);
    // Without a Z buffer the depth test is off, whatever the render state says.
    s.depthTest = rs[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE && framebufferZ_ > 0;
    s.depthWrite = rs[D3DRENDERSTATE_ZWRITEENABLE] != 0;
    s.zFunc = rs[D3DRENDERSTATE_ZFUNC];
    s.cull = rs[D3DRENDERSTATE_CULLMODE];
    s.fill = rs[D3DRENDERSTATE_FILLMODE];
    s.shade = rs[D3DRENDERSTATE_SHADEMODE];
    s.blend = rs[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    s.srcBlend = rs[D3DRENDERSTATE_SRCBLEND];
    s.destBlend = rs[D3DRENDERSTATE_DESTBLEND];
    s.alphaTest = rs[D3DRENDERSTATE_ALPHATESTENABLE] != 0;
    s.alphaFunc = rs[D3DRENDERSTATE_ALPHAFUNC];
    s.alphaRef = rs[D3DRENDERSTATE_ALPHAREF];
    s.fog = rs[D3DRENDERSTATE_FOGENABLE] != 0;
    s.fogColor = rs[D3DRENDERSTATE_FOGCOLOR];
    s.specular = rs[D3DRENDERSTATE_SPECULARENABLE] != 0;
    s.colorOp = t0[D3DTSS_COLOROP];
    s.colorArg1 = t0[D3DTSS_COLORARG1];
    s.colorArg2 = t0[D3DTSS_COLORARG2];
    s.alphaOp = t0[D3DTSS_ALPHAOP];
    s.alphaArg1 = t0[D3DTSS_ALPHAARG1];
    s.alphaArg2 = t0[D3DTSS_ALPHAARG2];
    s.textureFactor = rs[D3DRENDERSTATE_TEXTUREFACTOR];
    gl::TexelFormat format;
    // Serial is set only when the format can be uploaded, which is the same condition
    // EnsureTexture uses.
    if (textures_[0] && TexelFormatOf(textures_[0]->Format(), format)) s.texture = textures_[0]->Serial();
    s.sampler.minFilter = t0[D3DTSS_MINFILTER];
    s.sampler.magFilter = t0[D3DTSS_MAGFILTER];
    s.sampler.mipFilter = t0[D3DTSS_MIPFILTER];
    s.sampler.addressU = t0[D3DTSS_ADDRESSU];
    s.sampler.addressV = t0[D3DTSS_ADDRESSV];
    s.sampler.border = t0[D3DTSS_BORDERCOLOR];
    return s;
}

// The setters share a pattern. The test hook may end the call with a result of its own, the
// arguments are checked, and then the value goes either into the block being recorded or into the
// live state, not both. Checking before recording matters, because ApplyBlock uses the recorded
// numbers as array indices without testing them again.
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    HRESULT hr;
    if (Tests().Inject(Call::SetRenderState, hr)) return hr;
    if (state <= 0 || state >= kRenderStates) return DDERR_INVALIDPARAMS;
    if (Recording()) {
        recording_->renderStates.emplace_back(state, value);
        return D3D_OK;
    }
    renderStates_[size_t(state)] = value;
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) {
    // Reads the live state, so a value set during recording does not show up here until its block
    // is applied.
    if (!value || state <= 0 || state >= kRenderStates) return DDERR_INVALIDPARAMS;
    *value = renderStates_[size_t(state)];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    HRESULT hr;
    if (Tests().Inject(Call::SetTextureStageState, hr)) return hr;
    if (stage >= kStages || type <= 0 || type >= kStageStates) return DDERR_INVALIDPARAMS;
    if (Recording()) {
        recording_->stageStates.emplace_back(stage, type, value);
        return D3D_OK;
    }
    auto& t = stageStates_[stage];
    t[size_t(type)] = value;
    // The combined address mode is a shorthand that sets U and V together. Setting U or V alone
    // afterwards overrides it for that direction, and the combined entry keeps its old value.
    if (type == D3DTSS_ADDRESS) t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = value;
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, LPDWORD value) {
    if (!value || stage >= kStages || type <= 0 || type >= kStageStates) return DDERR_INVALIDPARAMS;
    *value = stageStates_[stage][size_t(type)];
    return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) {
    HRESULT hr;
    if (Tests().Inject(Call::SetTransform, hr)) return hr;
    if (!matrix || !ValidTransform(type)) return DDERR_INVALIDPARAMS;
    if (Recording()) {
        recording_->transforms.emplace_back(type, *matrix);
        return D3D_OK;
    }
    transforms_[type] = *matrix;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) {
    HRESULT hr;
    if (Tests().Inject(Call::GetTransform, hr)) return hr;
    if (!matrix || !ValidTransform(type)) return DDERR_INVALIDPARAMS;
    *matrix = transforms_.at(type);
    return D3D_OK;
}

// The new matrix is placed in front of the current one, so with row vectors it acts first. With a
// scale by 2 in place, multiplying by a move of 3 along x takes the origin to 3 and then to 6.
// This call changes the live transform even while a block is being recorded.
HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) {
    if (!matrix || !ValidTransform(type)) return DDERR_INVALIDPARAMS;
    const D3DMATRIX& cur = transforms_.at(type);
    // cur refers to the stored matrix itself, so the product is built in a separate one and stored
    // when complete.
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += matrix->m[i][k] * cur.m[k][j];
    transforms_[type] = r;
    return D3D_OK;
}

HRESULT Device::SetViewport(LPD3DVIEWPORT7 vp) {
    HRESULT hr;
    if (Tests().Inject(Call::SetViewport, hr)) return hr;
    if (!vp || !target_) return DDERR_INVALIDPARAMS;
    // The edges are added in 64 bits. In 32 bits an x of 0xFFFFFFFF with a width of 2 would wrap
    // round to 1 and pass the test against the target size.
    const uint64_t right = uint64_t(vp->dwX) + vp->dwWidth, bottom = uint64_t(vp->dwY) + vp->dwHeight;
    if (vp->dwWidth == 0 || vp->dwHeight == 0 || right > uint64_t(target_->Width()) ||
        bottom > uint64_t(target_->Height()))
        return DDERR_INVALIDPARAMS;
    // Written as a negated condition so that a NaN depth, for which each comparison is false, is
    // refused. Equal minimum and maximum are allowed.
    if (!(vp->dvMinZ >= 0.f && vp->dvMaxZ <= 1.f && vp->dvMinZ <= vp->dvMaxZ)) return DDERR_INVALIDPARAMS;
    if (Recording()) {
        recording_->viewport = *vp;
        return D3D_OK;
    }
    viewport_ = *vp;
    return D3D_OK;
}

HRESULT Device::GetViewport(LPD3DVIEWPORT7 vp) {
    HRESULT hr;
    if (Tests().Inject(Call::GetViewport, hr)) return hr;
    if (!vp) return DDERR_INVALIDPARAMS;
    *vp = viewport_;
    return D3D_OK;
}

HRESULT Device::SetMaterial(LPD3DMATERIAL7 material) {
    HRESULT hr;
    if (Tests().Inject(Call::SetMaterial, hr)) return hr;
    if (!material) return DDERR_INVALIDPARAMS;
    if (Recording()) {
        recording_->material = *material;
        return D3D_OK;
    }
    material_ = *material;
    return D3D_OK;
}

HRESULT Device::GetMaterial(LPD3DMATERIAL7 material) {
    if (!material) return DDERR_INVALIDPARAMS;
    *material = material_;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, LPD3DLIGHT7 light) {
    HRESULT hr;
    if (Tests().Inject(Call::SetLight, hr)) return hr;
    if (!light || light->dltType < D3DLIGHT_POINT || light->dltType > D3DLIGHT_DIRECTIONAL) return DDERR_INVALIDPARAMS;
    // Range matters for lights that have a position, so directional lights skip the test. The
    // negated form refuses NaN as well.
    if (light->dltType != D3DLIGHT_DIRECTIONAL && !(light->dvRange >= 0.f && light->dvRange <= D3DLIGHT_RANGE_MAX))
        return DDERR_INVALIDPARAMS;
    if (Recording()) {
        recording_->lights.emplace_back(index, *light);
        return D3D_OK;
    }
    // Only the light's description is replaced; a light that was on stays on. An index used for
    // the first time gets a new slot.
    lights_[index].light = *light;
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, LPD3DLIGHT7 light) {
    auto it = lights_.find(index);
    if (!light || it == lights_.end()) return DDERR_INVALIDPARAMS;
    *light = it->second.light;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
    HRESULT hr;
    if (Tests().Inject(Call::LightEnable, hr)) return hr;
    if (Recording()) {
        recording_->lightEnables.emplace_back(index, enable);
        return D3D_OK;
    }
    // The lookup decides whether a default light is needed. ApplyBlock also comes through here, so
    // a block that switches on an unknown index gets the same default.
    auto it = lights_.find(index);
    if (it == lights_.end()) {
        // A light enabled before it was set: white, pointing along +z.
        LightSlot slot;
        slot.light.dltType = D3DLIGHT_DIRECTIONAL;
        slot.light.dcvDiffuse = {{1.f}, {1.f}, {1.f}, {0.f}};
        slot.light.dvDirection = {{0.f}, {0.f}, {1.f}};
        slot.light.dvRange = D3DLIGHT_RANGE_MAX;
        it = lights_.emplace(index, slot).first;
    }
    // Any value other than FALSE switches the light on.
    it->second.enabled = enable != FALSE;
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
    auto it = lights_.find(index);
    // An index that was neither set nor enabled or disabled before has no slot and is reported as
    // an error, not as a light that is off.
    if (!enable || it == lights_.end()) return DDERR_INVALIDPARAMS;
    *enable = it->second.enabled ? TRUE : FALSE;
    return D3D_OK;
}

void Device::SetTextureNow(DWORD stage, dd::Surface* texture) {
    // The new reference is taken before the old one is released. If the same surface is bound
    // again and the binding holds its last reference, the other order would destroy it.
    if (texture) texture->AddRef();
    if (textures_[stage]) textures_[stage]->Release();
    textures_[stage] = texture;
    // Only stage 0 is drawn from, so textures on other stages are not uploaded. Submit checks
    // again, since the surface may be written between this call and the draw.
    if (stage == 0 && texture) EnsureTexture(texture);
}

HRESULT Device::SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 textureIface) {
    HRESULT hr;
    if (Tests().Inject(Call::SetTexture, hr)) return hr;
    if (stage >= kStages) return DDERR_INVALIDPARAMS;
    // A null pointer is a valid request to unbind the stage. A pointer that is not one of our
    // surfaces is an error, which the next line tells apart.
    auto* texture = textureIface ? dynamic_cast<dd::Surface*>(textureIface) : nullptr;
    if (textureIface && !texture) return DDERR_INVALIDOBJECT;
    if (Recording()) {
        // The block holds its own reference on the texture. It is returned when the block is
        // deleted, when Capture replaces the entry, or when the device is destroyed.
        if (texture) texture->AddRef();
        recording_->textures.emplace_back(stage, texture);
        return D3D_OK;
    }
    SetTextureNow(stage, texture);
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, LPDIRECTDRAWSURFACE7* out) {
    if (!out || stage >= kStages) return DDERR_INVALIDPARAMS;
    *out = textures_[stage];
    // The caller receives a reference and has to release it. An empty stage gives a null pointer
    // and still D3D_OK.
    if (textures_[stage]) textures_[stage]->AddRef();
    return D3D_OK;
}

HRESULT Device::PreLoad(LPDIRECTDRAWSURFACE7 textureIface) {
    auto* texture = textureIface ? dynamic_cast<dd::Surface*>(textureIface) : nullptr;
    if (!texture) return DDERR_INVALIDPARAMS;
    // Uploads early, so that the first draw does not have to. A format that cannot be uploaded is
    // skipped without an error.
    EnsureTexture(texture);
    return D3D_OK;
}

// Tells the caller whether the current stage setup can be drawn in one pass: stage 0 must use
// supported operations and stage 1 must be off. For example, MODULATE on stage 0 with ADD on stage
// 1 gives D3DERR_TOOMANYOPERATIONS.
HRESULT Device::ValidateDevice(LPDWORD passes) {
    const auto& t0 = stageStates_[0];
    if (!SupportedOp(t0[D3DTSS_COLOROP])) return D3DERR_UNSUPPORTEDCOLOROPERATION;
    if (!SupportedOp(t0[D3DTSS_ALPHAOP])) return D3DERR_UNSUPPORTEDALPHAOPERATION;
    if (stageStates_[1][D3DTSS_COLOROP] != D3DTOP_DISABLE) return D3DERR_TOOMANYOPERATIONS;
    if (passes) *passes = 1;
    return D3D_OK;
}

// ---------------------------------------------------------------- state blocks

HRESULT Device::BeginStateBlock() {
    HRESULT hr;
    if (Tests().Inject(Call::BeginStateBlock, hr)) return hr;
    // Recordings do not nest; the one in progress goes on unchanged.
    if (Recording()) return D3DERR_INBEGINSTATEBLOCK;
    recording_ = std::make_unique<StateBlock>();
    return D3D_OK;
}

HRESULT Device::EndStateBlock(LPDWORD handle) {
    HRESULT hr;
    if (Tests().Inject(Call::EndStateBlock, hr)) return hr;
    if (!Recording()) return D3DERR_NOTINBEGINSTATEBLOCK;
    // A null handle leaves the recording open, so the caller can try again with a proper one.
    if (!handle) return DDERR_INVALIDPARAMS;
    *handle = nextBlock_++;
    // Moving the block into the map empties recording_, which ends the recording and sends later
    // setter calls to the live state again.
    blocks_[*handle] = std::move(recording_);
    return D3D_OK;
}

// Writes straight into the live state, since entries were checked when they were recorded. Entries
// are replayed in the order they were made, so the last of several values for one state wins.
// Recording is off at this point, because FindBlock refuses handles during one.
void Device::ApplyBlock(const StateBlock& b) {
    for (const auto& [state, value] : b.renderStates) renderStates_[size_t(state)] = value;
    for (const auto& [stage, type, value] : b.stageStates) {
        stageStates_[stage][size_t(type)] = value;
        // The same spreading to U and V as in SetTextureStageState, needed because the recorded
        // entry holds just the combined value. A later entry for U or V then overrides it.
        if (type == D3DTSS_ADDRESS) stageStates_[stage][D3DTSS_ADDRESSU] = stageStates_[stage][D3DTSS_ADDRESSV] = value;
    }
    for (const auto& [type, matrix] : b.transforms) transforms_[type] = matrix;
    if (b.material) material_ = *b.material;
    if (b.viewport) viewport_ = *b.viewport;
    for (const auto& [index, light] : b.lights) lights_[index].light = light;
    for (const auto& [index, enable] : b.lightEnables) LightEnable(index, enable);
    // Binding takes a reference of its own and the block keeps the one it had, so a block can be
    // applied many times.
    for (const auto& [stage, texture] : b.textures) SetTextureNow(stage, texture);
}

// Refreshes the values of the entries a block already has and adds none: a block that recorded two
// render states still holds those two afterwards, with today's values.
void Device::Capture(StateBlock& b) const {
    for (auto& [state, value] : b.renderStates) value = renderStates_[size_t(state)];
    for (auto& [stage, type, value] : b.stageStates) value = stageStates_[stage][size_t(type)];
    for (auto& [type, matrix] : b.transforms) matrix = transforms_.at(type);
    if (b.material) b.material = material_;
    if (b.viewport) b.viewport = viewport_;
    for (auto& [index, light] : b.lights) {
        auto it = lights_.find(index);
        // A light the device does not know keeps the description stored in the block; its enable
        // flag below becomes false.
        if (it != lights_.end()) light = it->second.light;
    }
    for (auto& [index, enable] : b.lightEnables) {
        auto it = lights_.find(index);
        enable = it != lights_.end() && it->second.enabled;
    }
    for (auto& [stage, texture] : b.textures) {
        // Taking the new reference first matters when the block already holds the same surface, as
        // in SetTextureNow.
        if (textures_[stage]) textures_[stage]->AddRef();
        if (texture) texture->Release();
        texture = textures_[stage];
    }
}

// Sets result in every case and returns a block only together with D3D_OK, so callers can test the
// pointer and then return the result. During a recording each handle is refused, even a valid one.
StateBlock* Device::FindBlock(DWORD handle, HRESULT& result) {
    auto it = blocks_.find(handle);
    result = Recording() ? D3DERR_INBEGINSTATEBLOCK : it == blocks_.end() ? D3DERR_INVALIDSTATEBLOCK : D3D_OK;
    return result == D3D_OK ? it->second.get() : nullptr;
}

HRESULT Device::ApplyStateBlock(DWORD handle) {
    HRESULT hr;
    if (Tests().Inject(Call::ApplyStateBlock, hr)) return hr;
    if (StateBlock* b = FindBlock(handle, hr)) ApplyBlock(*b);
    return hr;
}

HRESULT Device::CaptureStateBlock(DWORD handle) {
    HRESULT hr;
    if (StateBlock* b = FindBlock(handle, hr)) Capture(*b);
    return hr;
}

HRESULT Device::DeleteStateBlock(DWORD handle) {
    HRESULT hr;
    if (StateBlock* b = FindBlock(handle, hr)) {
        // The references are returned before the erase, while the list of textures still exists.
        for (auto& [stage, texture] : b->textures)
            if (texture) texture->Release();
        blocks_.erase(handle);
    }
    return hr;
}

// Builds a list of entries according to the type and lets Capture fill them in. The pixel type
// takes render and stage states, the vertex type takes lights and material, and the full type
// takes both, plus transforms, viewport and textures.
HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE type, LPDWORD handle) {
    if (!handle || type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE) return DDERR_INVALIDPARAMS;
    if (Recording()) return D3DERR_INBEGINSTATEBLOCK;
    auto b = std::make_unique<StateBlock>();
    if (type != D3DSBT_VERTEXSTATE) {
        // The zeros are placeholders for Capture. Counting starts at 1, since state 0 is not
        // valid.
        for (int s = 1; s < kRenderStates; ++s) b->renderStates.emplace_back(D3DRENDERSTATETYPE(s), 0);
        for (DWORD st = 0; st < kStages; ++st)
            for (int t = 1; t < kStageStates; ++t)
                if (t != D3DTSS_ADDRESS) b->stageStates.emplace_back(st, D3DTEXTURESTAGESTATETYPE(t), 0);
    }
    if (type != D3DSBT_PIXELSTATE) {
        // The block covers the lights known now; a light set later is not part of it.
        for (const auto& [index, slot] : lights_) {
            b->lights.emplace_back(index, slot.light);
            b->lightEnables.emplace_back(index, FALSE);
        }
        b->material = material_;
    }
    if (type == D3DSBT_ALL) {
        for (const auto& [t, m] : transforms_) b->transforms.emplace_back(D3DTRANSFORMSTATETYPE(t), m);
        b->viewport = viewport_;
        // The textures start as null, so Capture has no old reference to release and takes one for
        // each bound texture.
        for (DWORD st = 0; st < kStages; ++st) b->textures.emplace_back(st, nullptr);
    }
    // Has to run before the block can be applied, or the placeholder values would end up in the
    // live state.
    Capture(*b);
    *handle = nextBlock_++;
    blocks_[*handle] = std::move(b);
    return D3D_OK;
}

// ---------------------------------------------------------------- scene, target, caps

HRESULT Device::GetCaps(LPD3DDEVICEDESC7 desc) {
    HRESULT hr;
    if (Tests().Inject(Call::GetCaps, hr)) return hr;
    if (!desc) return DDERR_INVALIDPARAMS;
    // If no description is found, the caller still gets D3D_OK, with an otherwise empty
    // description that carries the device's GUID.
    if (!Direct3D::Describe(guid_, *desc)) {
        // The device stays what it was when made, whatever the listing says now.
        *desc = D3DDEVICEDESC7{};
        desc->deviceGUID = guid_;
    }
    return D3D_OK;
}

HRESULT Device::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) {
    HRESULT hr;
    if (Tests().Inject(Call::EnumTextureFormats, hr)) return hr;
    if (!callback) return DDERR_INVALIDPARAMS;
    using d3dtest::TextureFormat;
    for (TextureFormat f : Tests().textureFormats) {
        // The description is built afresh for each format, so changes a callback makes to it do
        // not carry over to the next one.
        DDPIXELFORMAT pf{};
        pf.dwSize = sizeof(DDPIXELFORMAT);
        pf.dwFlags = DDPF_RGB;
        // Sixteen bits is the common case; the 32-bit format replaces it below. The masks set here
        // match the ones TexelFormatOf recognises, so a surface made from an offered format can be
        // uploaded. Add new formats in both places.
        pf.dwRGBBitCount = 16;
        switch (f) {
            case TextureFormat::Rgb565: pf.dwRBitMask = 0xF800, pf.dwGBitMask = 0x07E0, pf.dwBBitMask = 0x001F; break;
            case TextureFormat::Rgb555: pf.dwRBitMask = 0x7C00, pf.dwGBitMask = 0x03E0, pf.dwBBitMask = 0x001F; break;
            case TextureFormat::Argb1555:
                pf.dwFlags |= DDPF_ALPHAPIXELS;
                pf.dwRBitMask = 0x7C00, pf.dwGBitMask = 0x03E0, pf.dwBBitMask = 0x001F, pf.dwRGBAlphaBitMask = 0x8000;
                break;
            case TextureFormat::Argb4444:
                pf.dwFlags |= DDPF_ALPHAPIXELS;
                pf.dwRBitMask = 0x0F00, pf.dwGBitMask = 0x00F0, pf.dwBBitMask = 0x000F, pf.dwRGBAlphaBitMask = 0xF000;
                break;
            case TextureFormat::Xrgb8888:
                pf.dwRGBBitCount = 32;
                pf.dwRBitMask = 0xFF0000, pf.dwGBitMask = 0xFF00, pf.dwBBitMask = 0xFF;
                break;
        }
        // The application ends the listing early by returning D3DENUMRET_CANCEL, and the call
        // still succeeds.
        if (callback(&pf, context) == D3DENUMRET_CANCEL) break;
    }
    return D3D_OK;
}

HRESULT Device::BeginScene() {
    // The flag enforces that begin and end calls alternate. The draw methods do not look at it,
    // and no GL work is started or finished here.
    if (inScene_) return D3DERR_SCENE_IN_SCENE;
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
    inScene_ = false;
    return D3D_OK;
}

HRESULT Device::GetDirect3D(LPDIRECT3D7* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    d3d_->AddRef();
    *out = d3d_;
    return D3D_OK;
}

HRESULT Device::SetRenderTarget(LPDIRECTDRAWSURFACE7 targetIface, DWORD) {
    HRESULT hr;
    if (Tests().Inject(Call::SetRenderTarget, hr)) return hr;
    auto* target = targetIface ? dynamic_cast<dd::Surface*>(targetIface) : nullptr;
    if (!target) return DDERR_INVALIDPARAMS;
    // Two bytes a pixel are required because MemoryToRgba and RgbaToMemory handle the pixels as
    // 16-bit values.
    if (!(target->Caps() & DDSCAPS_3DDEVICE) || target->Format().bytes != 2) return DDERR_INVALIDCAPS;
    if (target->Lost()) return DDERR_SURFACELOST;
    // The same target again: only its Z buffer may have changed, which the next draw sees.
    if (target == target_) return D3D_OK;
    // The checks above come first, so a refused target leaves the old one in place. From here the
    // old target is given up, and if attaching the new one fails the device has none until another
    // call succeeds.
    DetachTarget();
    if (FAILED(hr = AttachTarget(target))) return hr;
    // The viewport is reset to the whole new target, since the old one might reach beyond its
    // edges. Other states, the Z test among them, keep their values.
    viewport_ = {0, 0, DWORD(target->Width()), DWORD(target->Height()), 0.f, 1.f};
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(LPDIRECTDRAWSURFACE7* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = target_;
    if (target_) target_->AddRef();
    return target_ ? D3D_OK : D3DERR_INVALID_DEVICE;
}

HRESULT Device::Clear(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD) {
    HRESULT hr;
    if (Tests().Inject(Call::Clear, hr)) return hr;
    if (!(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) return DDERR_INVALIDPARAMS;
    if (!target_) return D3DERR_INVALID_DEVICE;
    // The Z buffer is checked against the surface as it is now, not as it was at the last draw.
    if ((flags & D3DCLEAR_ZBUFFER) && TargetZBits() == 0) return D3DERR_ZBUFFER_NOTPRESENT;
    if (flags & D3DCLEAR_STENCIL) return D3DERR_STENCILBUFFER_NOTPRESENT;
    if (count && !rects) return DDERR_INVALIDPARAMS;
    const LONG vl = LONG(viewport_.dwX), vt = LONG(viewport_.dwY);
    const LONG vr = vl + LONG(viewport_.dwWidth), vb = vt + LONG(viewport_.dwHeight);
    std::vector<RECT> boxes;
    // No rectangles means the whole viewport. Otherwise each one is cut to the viewport: in a 640
    // by 480 viewport at the origin, (600, 400, 700, 500) becomes (600, 400, 640, 480), and one
    // that lies fully outside is dropped.
    if (count == 0) {
        boxes.push_back({vl, vt, vr, vb});
    } else {
        for (DWORD i = 0; i < count; ++i) {
            const D3DRECT& r = rects[i];
            RECT c{std::max(r.x1, vl), std::max(r.y1, vt), std::min(r.x2, vr), std::min(r.y2, vb)};
            if (c.left < c.right && c.top < c.bottom) boxes.push_back(c);
        }
    }
    // Lets PrepareTarget skip the upload, so it must be true only if no old colour survives. A
    // clear of Z alone does not count, nor do two boxes that cover the target between them; those
    // cases just cost an upload.
    const bool whole = (flags & D3DCLEAR_TARGET) && boxes.size() == 1 && boxes[0].left == 0 && boxes[0].top == 0 &&
                       boxes[0].right == target_->Width() && boxes[0].bottom == target_->Height();
    if (FAILED(hr = PrepareTarget(whole))) return hr;
    gl::Thread::Get()->Post([fb = framebuffer_, boxes = std::move(boxes), flags, color, z] {
        fb->Clear(boxes, flags, color, z);
    });
    return D3D_OK;
}

// ---------------------------------------------------------------- drawing

HRESULT Device::Submit(D3DPRIMITIVETYPE type, std::vector<ScreenVertex> vertices, std::vector<uint32_t> indices,
                       bool indexed) {
    HRESULT hr;
    // This comes before MakeDrawState, which needs a valid target and the current Z depth.
    if (FAILED(hr = PrepareTarget(false))) return hr;
    // Checked at each draw, because the surface may have been written since it was bound. With an
    // unchanged content key this costs a lookup and no upload.
    if (textures_[0]) EnsureTexture(textures_[0]);
    // State, vertices and indices are moved or copied into the job, so later setter calls and
    // changes to the caller's buffers do not affect a draw already posted.
    gl::Thread::Get()->Post([fb = framebuffer_, state = MakeDrawState(), type, vertices = std::move(vertices),
                             indices = std::move(indices), indexed] {
        fb->Draw(state, type, vertices.data(), vertices.size(), indexed ? indices.data() : nullptr, indices.size());
    });
    return D3D_OK;
}

HRESULT Device::DrawUntransformed(D3DPRIMITIVETYPE type, const FvfLayout& layout, const uint8_t* data,
                                  DWORD vertexCount, const WORD* indices, DWORD indexCount, DWORD flags, bool indexed) {
    // One screen vertex is made for each input vertex, used or not, so the caller's indices stay
    // valid. Layouts that are already transformed are converted without the matrices and lights.
    std::vector<ScreenVertex> out(vertexCount);
    if (layout.transformed)
        FromTransformed(layout, data, vertexCount, out.data());
    else
        TransformAndLight(CurrentTnl(), layout, data, vertexCount, !(flags & D3DDP_DONOTLIGHT), out.data(), nullptr);
    std::vector<uint32_t> idx;
    // The 16-bit indices are widened to the 32-bit form that the draw job takes.
    if (indexed) idx.assign(indices, indices + indexCount);
    return Submit(type, std::move(out), std::move(idx), indexed);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount, DWORD flags) {
    HRESULT hr;
    if (Tests().Inject(Call::DrawPrimitive, hr)) return hr;
    // A null vertex pointer is allowed when the count is 0; such a call passes the remaining
    // checks and then succeeds without drawing.
    if (!ValidPrimitive(type) || (!vertices && vertexCount)) return DDERR_INVALIDPARAMS;
    FvfLayout layout;
    if (!layout.Parse(fvf)) return D3DERR_INVALIDVERTEXFORMAT;
    if (target_ && target_->Lost()) return DDERR_SURFACELOST;
    if (vertexCount == 0) return D3D_OK;
    return DrawUntransformed(type, layout, static_cast<const uint8_t*>(vertices), vertexCount, nullptr, 0, flags, false);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount,
                                     LPWORD indices, DWORD indexCount, DWORD flags) {
    HRESULT hr;
    if (Tests().Inject(Call::DrawIndexedPrimitive, hr)) return hr;
    if (!ValidPrimitive(type) || (!vertices && vertexCount) || (!indices && indexCount)) return DDERR_INVALIDPARAMS;
    FvfLayout layout;
    if (!layout.Parse(fvf)) return D3DERR_INVALIDVERTEXFORMAT;
    // Must be done before the draw, as an index past the end would read outside the array of
    // screen vertices.
    if (!IndicesFit(indices, indexCount, vertexCount)) return DDERR_INVALIDPARAMS;
    if (target_ && target_->Lost()) return DDERR_SURFACELOST;
    if (indexCount == 0) return D3D_OK;
    return DrawUntransformed(type, layout, static_cast<const uint8_t*>(vertices), vertexCount, indices, indexCount,
                             flags, true);
}

HRESULT Device::DrawPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 bufferIface, DWORD start,
                                DWORD vertexCount, DWORD flags) {
    HRESULT hr;
    if (Tests().Inject(Call::DrawPrimitive, hr)) return hr;
    auto* vb = bufferIface ? dynamic_cast<VertexBuffer*>(bufferIface) : nullptr;
    if (!vb || !ValidPrimitive(type)) return DDERR_INVALIDPARAMS;
    // Subtracting avoids overflow. With 100 vertices, start 90 and a count of 0xFFFFFFF0, the
    // 32-bit sum would wrap to 74 and pass, while here the count is compared with 10 and refused.
    if (start > vb->Count() || vertexCount > vb->Count() - start) return DDERR_INVALIDPARAMS;
    if (vb->Locked()) return D3DERR_VERTEXBUFFERLOCKED;
    if (target_ && target_->Lost()) return DDERR_SURFACELOST;
    if (vertexCount == 0) return D3D_OK;
    // For a transformed layout the buffer supplies the screen vertices itself, and the matrices
    // and lights are not applied. Other layouts are processed from the raw bytes on each draw.
    if (vb->Layout().transformed) {
        std::vector<ScreenVertex> v;
        vb->ScreenVertices(start, vertexCount, v);
        return Submit(type, std::move(v), {}, false);
    }
    // start counts vertices, so the offset is start times the stride: vertex 10 at a stride of 32
    // begins at byte 320.
    return DrawUntransformed(type, vb->Layout(), vb->Data() + size_t(start) * vb->Layout().stride, vertexCount, nullptr,
                             0, flags, false);
}

HRESULT Device::DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 bufferIface, DWORD start,
                                       DWORD vertexCount, LPWORD indices, DWORD indexCount, DWORD flags) {
    HRESULT hr;
    if (Tests().Inject(Call::DrawIndexedPrimitiveVB, hr)) return hr;
    auto* vb = bufferIface ? dynamic_cast<VertexBuffer*>(bufferIface) : nullptr;
    if (!vb || !ValidPrimitive(type) || (!indices && indexCount)) return DDERR_INVALIDPARAMS;
    if (start > vb->Count() || vertexCount > vb->Count() - start) return DDERR_INVALIDPARAMS;
    // Indices are relative to start, not to the buffer. With start 100 and a count of 4, indices 0
    // to 3 are valid and 0 names buffer vertex 100.
    if (!IndicesFit(indices, indexCount, vertexCount)) return DDERR_INVALIDPARAMS;
    if (vb->Locked()) return D3DERR_VERTEXBUFFERLOCKED;
    if (target_ && target_->Lost()) return DDERR_SURFACELOST;
    if (indexCount == 0) return D3D_OK;
    if (vb->Layout().transformed) {
        std::vector<ScreenVertex> v;
        vb->ScreenVertices(start, vertexCount, v);
        // Only the chosen range was fetched, so its first vertex has index 0 and the indices need
        // no shift.
        return Submit(type, std::move(v), std::vector<uint32_t>(indices, indices + indexCount), true);
    }
    return DrawUntransformed(type, vb->Layout(), vb->Data() + size_t(start) * vb->Layout().stride, vertexCount, indices,
                             indexCount, flags, true);
}

}  // namespace plat::d3d

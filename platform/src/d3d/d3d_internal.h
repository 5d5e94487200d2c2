// The objects behind the Direct3D interfaces.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "../ddraw/ddraw_internal.h"
#include "../gl/gl_render.h"
#include "platform/d3d.h"
#include "platform/d3d_test.h"
#include "tnl.h"

namespace plat::d3d {

// IDirectDraw7::QueryInterface(IID_IDirect3D7).
IDirect3D7* CreateDirect3D(dd::DirectDraw* owner);

// Test settings and counters (d3d_test.h).
struct TestState {
    bool glAvailable = true;
    bool rgb = true, hal = true;
    std::vector<d3dtest::TextureFormat> textureFormats;
    std::vector<int> zDepths;
    // One slot per d3dtest::Call, indexed by the enumerator's value, as in calls below. Count_
    // sets the size, so it has to stay after the real calls.
    std::array<dd::InjectedFailure, size_t(d3dtest::Call::Count_)> failures{};
    std::array<int, size_t(d3dtest::Call::Count_)> calls{};
    d3dtest::ProcessCounts processed;
    int textureUploads = 0, readBacks = 0, targetUploads = 0;
    int liveDevices = 0;

    TestState();
    // Counts the call; true (with the result to return) when a failure is injected.
    bool Inject(d3dtest::Call call, HRESULT& result);
};
// Returned by reference so that callers change the settings and counters themselves, not a copy.
TestState& Tests();

// The factory for devices and vertex buffers, both of which are handed a pointer back to it.
// AddRef and Release come from RefCounted, so just the interface's own methods are declared here.
class Direct3D final : public dd::RefCounted<IDirect3D7> {
public:
    explicit Direct3D(dd::DirectDraw* owner);
    ~Direct3D() override;
    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, LPVOID context) override;
    HRESULT CreateDevice(REFCLSID device, LPDIRECTDRAWSURFACE7 target, LPDIRECT3DDEVICE7* out) override;
    HRESULT CreateVertexBuffer(LPD3DVERTEXBUFFERDESC desc, LPDIRECT3DVERTEXBUFFER7* out, DWORD flags) override;
    HRESULT EnumZBufferFormats(REFCLSID device, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override;
    HRESULT EvictManagedTextures() override;

    // Adds no reference; a caller that keeps the pointer beyond this object's life needs its own.
    dd::DirectDraw* Owner() const { return owner_; }
    // The capabilities of the device with this GUID; false for a device we do not list.
    static bool Describe(const GUID& device, D3DDEVICEDESC7& desc);

private:
    // A raw pointer holds nothing alive by itself, so any reference on the owner has to be taken
    // and dropped explicitly.
    dd::DirectDraw* owner_;
};

class Device;

// Keeps its vertices as raw bytes in the FVF layout, with per-vertex results of ProcessVertices
// beside them. A change to how the bytes are written must keep those results in step, or
// ScreenVertices returns positions of older vertices.
class VertexBuffer final : public dd::RefCounted<IDirect3DVertexBuffer7> {
public:
    VertexBuffer(Direct3D* owner, const D3DVERTEXBUFFERDESC& desc, const FvfLayout& layout);
    ~VertexBuffer() override;
    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT Lock(DWORD flags, LPVOID* data, LPDWORD size) override;
    HRESULT Unlock() override;
    // This buffer is the destination and source is read: destIndex 10, sourceIndex 0 and count 4
    // turn source vertices 0 to 3 into vertices 10 to 13 here.
    HRESULT ProcessVertices(DWORD operations, DWORD destIndex, DWORD count, LPDIRECT3DVERTEXBUFFER7 source,
                            DWORD sourceIndex, LPDIRECT3DDEVICE7 device, DWORD flags) override;
    HRESULT GetVertexBufferDesc(LPD3DVERTEXBUFFERDESC desc) override;
    HRESULT Optimize(LPDIRECT3DDEVICE7 device, DWORD flags) override;

    const FvfLayout& Layout() const { return layout_; }
    DWORD Count() const { return count_; }
    // While a lock is open the application can change the bytes through its pointer at any moment.
    bool Locked() const { return locked_; }
    // Points into data_, so it lasts only as long as the buffer lives and data_ is not resized.
    const uint8_t* Data() const { return data_.data(); }
    // Screen vertices of vertices [first, first + count): those ProcessVertices wrote keep
    // their homogeneous positions; others come from the buffer's own bytes.
    void ScreenVertices(DWORD first, DWORD count, std::vector<ScreenVertex>& out) const;

private:
    Direct3D* owner_;
    DWORD caps_;
    DWORD count_;
    FvfLayout layout_;
    std::vector<uint8_t> data_;
    bool locked_ = false;
    // In Direct3D 7 optimizing is one-way: an optimized buffer can no longer be locked or
    // processed into.
    bool optimized_ = false;
    // Per vertex: the homogeneous screen position ProcessVertices computed, valid while
    // the vertex was not written through a lock since.
    std::vector<ScreenVertex> processed_;
    // A flag for each vertex rather than one for the buffer, because a buffer can mix processed
    // vertices with ones written through a lock.
    std::vector<uint8_t> processedValid_;
    std::vector<DWORD> clipCodes_;
};

// A list of changes, not a full copy of the device: a state without an entry is not part of the
// block. The vectors keep their order and do not prevent two entries for one state; played front
// to back, the later one wins.
struct StateBlock {
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> renderStates;
    std::vector<std::tuple<DWORD, D3DTEXTURESTAGESTATETYPE, DWORD>> stageStates;
    std::vector<std::pair<D3DTRANSFORMSTATETYPE, D3DMATRIX>> transforms;
    // Empty means that the block does not touch the material, which a zeroed material could not
    // express.
    std::optional<D3DMATERIAL7> material;
    std::optional<D3DVIEWPORT7> viewport;
    std::vector<std::pair<DWORD, D3DLIGHT7>> lights;
    // Kept apart from lights because SetLight and LightEnable are separate calls, and a block may
    // hold one without the other.
    std::vector<std::pair<DWORD, BOOL>> lightEnables;
    std::vector<std::pair<DWORD, dd::Surface*>> textures;  // referenced while recorded
};

// Holds the whole Direct3D state on the CPU and draws through a GL framebuffer that mirrors the
// target surface. The draw calls differ in where vertices come from and whether indices are given;
// what reaches Submit is already in screen vertices. As a SurfaceMirror it is told of CPU access
// to the target, so that pixels can be copied between the two sides when needed.
class Device final : public dd::RefCounted<IDirect3DDevice7>, public dd::SurfaceMirror {
public:
    Device(Direct3D* d3d, const GUID& guid, dd::Surface* target);
    ~Device() override;
    // A constructor returns no result, so this is how its creator can tell whether a target was
    // attached.
    bool Ready() const { return framebuffer_ != nullptr; }

    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT GetCaps(LPD3DDEVICEDESC7 desc) override;
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT GetDirect3D(LPDIRECT3D7* out) override;
    HRESULT SetRenderTarget(LPDIRECTDRAWSURFACE7 target, DWORD flags) override;
    HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE7* out) override;
    HRESULT Clear(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) override;
    HRESULT SetViewport(LPD3DVIEWPORT7 viewport) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) override;
    HRESULT GetViewport(LPD3DVIEWPORT7 viewport) override;
    HRESULT SetMaterial(LPD3DMATERIAL7 material) override;
    HRESULT GetMaterial(LPD3DMATERIAL7 material) override;
    HRESULT SetLight(DWORD index, LPD3DLIGHT7 light) override;
    HRESULT GetLight(DWORD index, LPD3DLIGHT7 light) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) override;
    // From here to EndStateBlock, recording_ is set and state calls belong to the block rather
    // than to the device, as Direct3D 7 defines it.
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(LPDWORD handle) override;
    HRESULT PreLoad(LPDIRECTDRAWSURFACE7 texture) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount, DWORD flags) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount, LPWORD indices,
                                 DWORD indexCount, DWORD flags) override;
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 buffer, DWORD startVertex,
                            DWORD vertexCount, DWORD flags) override;
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 buffer, DWORD startVertex,
                                   DWORD vertexCount, LPWORD indices, DWORD indexCount, DWORD flags) override;
    HRESULT GetTexture(DWORD stage, LPDIRECTDRAWSURFACE7* out) override;
    HRESULT SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, LPDWORD value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT ValidateDevice(LPDWORD passes) override;
    HRESULT ApplyStateBlock(DWORD handle) override;
    // Refreshes the values of the states the block already lists from the device; it does not
    // widen the list.
    HRESULT CaptureStateBlock(DWORD handle) override;
    HRESULT DeleteStateBlock(DWORD handle) override;
    // Fills a block from the current state for a predefined group, without a Begin and End pair.
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, LPDWORD handle) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;

    // SurfaceMirror: the target's memory and the framebuffer take turns being newer.
    void BeforeCpuAccess(dd::Surface* surface) override;
    // A CPU write makes the memory the newer copy, which has to be uploaded before the next draw.
    void AfterCpuWrite(dd::Surface* surface) override;

    // The T&L inputs as they stand.
    TnlState CurrentTnl() const;
    // Gives the raw DWORD. States that are floats in Direct3D, such as fog density, travel as
    // their bit pattern: 1.0f is 0x3F800000.
    DWORD RenderState(D3DRENDERSTATETYPE state) const;
    DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const;

    static constexpr int kStages = 8;
    // State numbers index the arrays directly, so valid ones are 0 to 255, stages 0 to 7 and stage
    // states 0 to 31. std::array does not check operator[], so numbers from the application need
    // checking first.
    static constexpr int kRenderStates = 256;
    static constexpr int kStageStates = 32;

private:
    // Which copy of the target's pixels is current. Memory calls for an upload before drawing,
    // Framebuffer for a read back before the CPU looks, and Same for neither.
    enum class Newer { Memory, Framebuffer, Same };

    HRESULT AttachTarget(dd::Surface* target);
    // While newer_ is Framebuffer the drawn pixels exist only there, so giving up the framebuffer
    // without a read back loses them.
    void DetachTarget();
    int TargetZBits() const;
    // Before a draw or clear: the target usable, its memory uploaded when newer, the
    // depth buffer matching what is attached. Fails with the draw's result.
    HRESULT PrepareTarget(bool wholeClear);
    void PrepareTexture();
    // Const, so it can only describe the state; work that changes the device, such as
    // PrepareTarget and PrepareTexture, has to happen separately.
    gl::DrawState MakeDrawState() const;
    // Takes the lists by value so that callers can move theirs in. Indices are 32 bits wide
    // although the API passes WORDs, so a list may refer to vertices past 65535.
    HRESULT Submit(D3DPRIMITIVETYPE type, std::vector<ScreenVertex> vertices, std::vector<uint32_t> indices,
                   bool indexed);
    // Reads raw bytes through the layout, so both an application's pointer and VertexBuffer::Data
    // fit.
    HRESULT DrawUntransformed(D3DPRIMITIVETYPE type, const FvfLayout& layout, const uint8_t* vertices,
                              DWORD vertexCount, const WORD* indices, DWORD indexCount, DWORD flags, bool indexed);
    bool Recording() const { return recording_ != nullptr; }
    // The recorded block of a handle; null (with the result to return) when there is none
    // or a block is being recorded.
    StateBlock* FindBlock(DWORD handle, HRESULT& result);
    void ApplyBlock(const StateBlock& block);
    void Capture(StateBlock& block) const;
    // Beware of setting the surface that is already bound: releasing the old one before
    // referencing the new could drop its last reference.
    void SetTextureNow(DWORD stage, dd::Surface* texture);

    Direct3D* d3d_;
    GUID guid_;
    dd::Surface* target_ = nullptr;
    gl::Framebuffer* framebuffer_ = nullptr;
    // Compared with TargetZBits this shows whether the depth buffer still fits, since a z-buffer
    // can be attached or removed between draws.
    int framebufferZ_ = 0;
    // Starts as Memory so that what the surface already holds is uploaded before the first draw.
    Newer newer_ = Newer::Memory;
    std::vector<uint32_t> readBuffer_;
    bool inScene_ = false;

    // The braces only give defined contents. Zero is not the Direct3D default for every state
    // (lighting starts as TRUE), so real defaults have to be filled in.
    std::array<DWORD, kRenderStates> renderStates_{};
    std::array<std::array<DWORD, kStageStates>, kStages> stageStates_{};
    std::array<dd::Surface*, kStages> textures_{};
    // Sparse: a transform without an entry must be handled by the reader, as the map supplies no
    // identity matrix.
    std::map<int, D3DMATRIX> transforms_;
    D3DVIEWPORT7 viewport_{};
    D3DMATERIAL7 material_{};
    // A map because the application picks the light numbers: lights 0 and 1000 take two entries,
    // not 1001.
    std::map<DWORD, LightSlot> lights_;

    // Being non-null is itself the sign that a recording is under way.
    std::unique_ptr<StateBlock> recording_;
    // Blocks are held by pointer, so one that was found stays in place while others are added or
    // deleted.
    std::map<DWORD, std::unique_ptr<StateBlock>> blocks_;
    // Handles start at 1, which leaves 0 free to mean no block.
    DWORD nextBlock_ = 1;
};

}  // namespace plat::d3d

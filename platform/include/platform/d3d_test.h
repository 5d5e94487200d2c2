// Test control of the Direct3D stand-in: the devices and formats it lists, failures
// injected into chosen calls, whether OpenGL can be started, and counters of the work done.
// Tests call Reset() first; settings hold until changed.
#pragma once

#include <initializer_list>

#include "platform/d3d.h"

namespace plat::d3dtest {

// Both devices, every texture and Z format, OpenGL available, no failures, counters zero.
void Reset();

// Without EGL (or a context it can make) CreateDevice fails with D3DERR_INITFAILED.
void SetGlAvailable(bool available);

// Which devices EnumDevices lists ("RGB Emulation" first, then "Direct3D HAL").
void SetDevices(bool rgb, bool hal);

enum class TextureFormat { Rgb565, Rgb555, Argb1555, Argb4444, Xrgb8888 };
// The texture formats EnumTextureFormats lists, in the given order.
void SetTextureFormats(std::initializer_list<TextureFormat> formats);
// The Z depths EnumZBufferFormats lists, in the given order (16 and/or 32).
void SetZBufferDepths(std::initializer_list<int> depths);

// Calls whose failure can be injected (QueryInterface for IDirect3D7 and the attaching of
// a Z buffer are DirectDraw's: platform/ddraw_test.h).
enum class Call {
    EnumDevices,
    EnumZBufferFormats,
    CreateDevice,
    CreateVertexBuffer,
    SetRenderTarget,
    GetCaps,
    EnumTextureFormats,
    Clear,
    SetViewport,
    GetViewport,
    SetTransform,
    GetTransform,
    SetRenderState,
    SetTextureStageState,
    SetTexture,
    SetMaterial,
    SetLight,
    LightEnable,
    BeginStateBlock,
    EndStateBlock,
    ApplyStateBlock,
    DrawPrimitive,
    DrawIndexedPrimitive,
    DrawIndexedPrimitiveVB,
    ProcessVertices,
    VertexBufferLock,
    Count_
};

// The next `times` calls of `call` (after letting `skip` calls through) fail with
// `result` and do nothing else. times < 0: every call from then on.
void FailCall(Call call, HRESULT result, int times = 1, int skip = 0);
void ClearFailures();
// How many times the call was made since Reset (failed ones included).
int CallCount(Call call);

// ProcessVertices since Reset: successful calls and the vertices they wrote.
struct ProcessCounts {
    int calls = 0;
    int vertices = 0;
};
ProcessCounts Processed();

// A device's current render state, texture-stage state and texture, read without
// going through the recording of a state block.
DWORD GetRenderState(LPDIRECT3DDEVICE7 device, D3DRENDERSTATETYPE state);
DWORD GetTextureStageState(LPDIRECT3DDEVICE7 device, DWORD stage, D3DTEXTURESTAGESTATETYPE type);

// Work that crossed to the GL thread since Reset: texture uploads (one per texture level
// whose content changed), read-backs of a render target into its memory, and uploads
// of a render target's memory before a draw.
int TextureUploads();
int TargetReadBacks();
int TargetUploads();

// Devices alive now (each holds a GL framebuffer).
int LiveDevices();

}  // namespace plat::d3dtest

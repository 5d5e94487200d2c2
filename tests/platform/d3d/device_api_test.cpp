// What the device lists, records and refuses.
#include <string>
#include <vector>

#include "d3d_fixture.h"

namespace {

using plat::d3dtest::Call;

// What Collect gathers, with one entry in both lists per device, so equal indexes belong together.
struct Listed {
    std::vector<std::string> names;
    std::vector<GUID> guids;
};

// Called once per device, with the caller's pointer handed back as the context. It copies what it
// is shown and returns OK to go on to the next device.
HRESULT Collect(LPSTR description, LPSTR name, LPD3DDEVICEDESC7 desc, LPVOID context) {
    auto* l = static_cast<Listed*>(context);
    l->names.push_back(std::string(description) + " (" + name + ")");
    l->guids.push_back(desc->deviceGUID);
    return D3DENUMRET_OK;
}

HRESULT CollectFormat(LPDDPIXELFORMAT pf, LPVOID context) {
    static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*pf);
    return D3DENUMRET_OK;
}

// Builds a vertex already in screen coordinates; an rhw of 1 means no perspective. The default
// specular value is black with full alpha, which adds no highlight and, as fog reads that alpha,
// no fog.
D3DTLVERTEX Tl(float x, float y, D3DCOLOR c, D3DCOLOR spec = 0xFF000000u) {
    D3DTLVERTEX t{};
    t.sx = x, t.sy = y, t.sz = 0.5f, t.rhw = 1.f, t.color = c, t.specular = spec;
    return t;
}

TEST_F(D3DTest, DevicesAndFormatsAreListedInOrder) {
    OpenDevice();
    Listed all;
    ASSERT_EQ(d3d->EnumDevices(Collect, &all), D3D_OK);
    ASSERT_EQ(all.names.size(), 2u);
    EXPECT_NE(all.names[0].find("(RGB Emulation)"), std::string::npos);
    EXPECT_NE(all.names[1].find("(Direct3D HAL)"), std::string::npos);
    EXPECT_TRUE(all.guids[0] == IID_IDirect3DRGBDevice);
    EXPECT_TRUE(all.guids[1] == IID_IDirect3DHALDevice);
    // Switches the second device off; both are switched on again below, before the rest of the
    // test.
    plat::d3dtest::SetDevices(true, false);
    Listed rgbOnly;
    ASSERT_EQ(d3d->EnumDevices(Collect, &rgbOnly), D3D_OK);
    EXPECT_EQ(rgbOnly.names.size(), 1u);
    plat::d3dtest::SetDevices(true, true);

    std::vector<DDPIXELFORMAT> z;
    ASSERT_EQ(d3d->EnumZBufferFormats(IID_IDirect3DHALDevice, CollectFormat, &z), D3D_OK);
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0].dwFlags, DWORD(DDPF_ZBUFFER));
    EXPECT_EQ(z[0].dwZBufferBitDepth, 16u);
    EXPECT_EQ(z[0].dwSize, 32u);
    EXPECT_EQ(z[1].dwZBufferBitDepth, 32u);

    std::vector<DDPIXELFORMAT> tex;
    ASSERT_EQ(device->EnumTextureFormats(CollectFormat, &tex), D3D_OK);
    ASSERT_EQ(tex.size(), 5u);
    // The order is part of the check: 5-6-5, 5-5-5, 1-5-5-5, 4-4-4-4, then 32 bits without alpha.
    // The red mask alone cannot tell the second from the third, so the alpha masks are compared as
    // well.
    const DWORD red[5] = {0xF800, 0x7C00, 0x7C00, 0x0F00, 0xFF0000};
    const DWORD alpha[5] = {0, 0, 0x8000, 0xF000, 0};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(tex[i].dwRBitMask, red[i]) << i;
        EXPECT_EQ(tex[i].dwRGBAlphaBitMask, alpha[i]) << i;
        // The alpha flag has to agree with the mask: it is set for the two formats that have alpha
        // bits and clear for the others.
        EXPECT_EQ((tex[i].dwFlags & DDPF_ALPHAPIXELS) != 0, alpha[i] != 0) << i;
        EXPECT_EQ(tex[i].dwRGBBitCount, i == 4 ? 32u : 16u);
    }
    plat::d3dtest::SetTextureFormats({plat::d3dtest::TextureFormat::Argb4444});
    tex.clear();
    ASSERT_EQ(device->EnumTextureFormats(CollectFormat, &tex), D3D_OK);
    ASSERT_EQ(tex.size(), 1u);
    EXPECT_EQ(tex[0].dwRGBAlphaBitMask, 0xF000u);

    D3DDEVICEDESC7 caps{};
    ASSERT_EQ(device->GetCaps(&caps), D3D_OK);
    EXPECT_TRUE(caps.deviceGUID == IID_IDirect3DHALDevice);
    EXPECT_EQ(caps.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_ZBUFFERLESSHSR, 0u) << "a Z buffer is wanted";
}

TEST_F(D3DTest, StateBlocksRecordWithoutApplying) {
    OpenDevice();
    // Gives the state a known value that differs from the one recorded below, so an accidental
    // change during recording would be seen.
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO), D3D_OK);
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    EXPECT_EQ(device->BeginStateBlock(), D3DERR_INBEGINSTATEBLOCK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR), D3D_OK);
    EXPECT_EQ(plat::d3dtest::GetRenderState(device, D3DRENDERSTATE_SRCBLEND), DWORD(D3DBLEND_ZERO))
        << "recording changes nothing";
    // Refused because a recording is open, whatever block the number refers to.
    EXPECT_EQ(device->ApplyStateBlock(1), D3DERR_INBEGINSTATEBLOCK);
    DWORD block = 0;
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    // Block numbers start above 0, so 0 can stand for no block.
    EXPECT_NE(block, 0u);
    EXPECT_EQ(device->EndStateBlock(&block), D3DERR_NOTINBEGINSTATEBLOCK);
    // The filter still has its starting value, as the recorded LINEAR has not been applied yet.
    EXPECT_EQ(plat::d3dtest::GetTextureStageState(device, 0, D3DTSS_MINFILTER), DWORD(D3DTFN_POINT));

    ASSERT_EQ(device->ApplyStateBlock(block), D3D_OK);
    EXPECT_EQ(plat::d3dtest::GetRenderState(device, D3DRENDERSTATE_SRCBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(plat::d3dtest::GetRenderState(device, D3DRENDERSTATE_DESTBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(plat::d3dtest::GetTextureStageState(device, 0, D3DTSS_MINFILTER), DWORD(D3DTFN_LINEAR));
    // A block sets only what it recorded.
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE), D3D_OK);
    ASSERT_EQ(device->ApplyStateBlock(block), D3D_OK);
    // The block holds no entry for this state, so the FALSE set just before survives the apply.
    EXPECT_EQ(plat::d3dtest::GetRenderState(device, D3DRENDERSTATE_ZWRITEENABLE), DWORD(FALSE));
    // Capture takes the current values of the recorded states.
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(device->CaptureStateBlock(block), D3D_OK);
    // Moves the live state away from the captured value; without this the apply below would prove
    // nothing.
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO), D3D_OK);
    ASSERT_EQ(device->ApplyStateBlock(block), D3D_OK);
    EXPECT_EQ(plat::d3dtest::GetRenderState(device, D3DRENDERSTATE_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    ASSERT_EQ(device->DeleteStateBlock(block), D3D_OK);
    EXPECT_EQ(device->ApplyStateBlock(block), D3DERR_INVALIDSTATEBLOCK);
    // A number that was never given out gets the same answer as a deleted block.
    EXPECT_EQ(device->ApplyStateBlock(12345), D3DERR_INVALIDSTATEBLOCK);
}

TEST_F(D3DTest, ZBufferAttachesOnceAndBltsAreDone) {
    // Opened with no Z buffer, so the test can attach its own and see the device refuse to clear
    // depth until then.
    OpenDevice(64, 64, 0);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0), D3DERR_ZBUFFER_NOTPRESENT);
    IDirectDrawSurface7* wrongSize = nullptr;
    DDSURFACEDESC2 zd{};
    zd.dwSize = 124;
    zd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    zd.dwWidth = 32;
    zd.dwHeight = 64;
    zd.ddsCaps.dwCaps = DDSCAPS_ZBUFFER;
    zd.ddpfPixelFormat.dwSize = 32;
    zd.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
    zd.ddpfPixelFormat.dwZBufferBitDepth = 16;
    ASSERT_EQ(dd->CreateSurface(&zd, &wrongSize, nullptr), DD_OK);
    Keep(wrongSize);
    // At 32 x 64 it is narrower than the 64 x 64 target; a Z buffer has to match the target's
    // size.
    EXPECT_EQ(target->AddAttachedSurface(wrongSize), DDERR_CANNOTATTACHSURFACE);
    EXPECT_EQ(target->AddAttachedSurface(Make(64, 64)), DDERR_CANNOTATTACHSURFACE) << "not a Z buffer";
    // The same description is used again with the matching width, so size is the only thing that
    // separates the refused surface from the accepted one.
    zd.dwWidth = 64;
    ASSERT_EQ(dd->CreateSurface(&zd, &zbuffer, nullptr), DD_OK);
    Keep(zbuffer);
    DDPIXELFORMAT pf{};
    ASSERT_EQ(zbuffer->GetPixelFormat(&pf), DD_OK);
    EXPECT_EQ(pf.dwFlags, DWORD(DDPF_ZBUFFER));
    EXPECT_EQ(pf.dwZBufferBitDepth, 16u);
    ASSERT_EQ(target->AddAttachedSurface(zbuffer), DD_OK);
    EXPECT_EQ(target->AddAttachedSurface(zbuffer), DDERR_SURFACEALREADYATTACHED);
    // The device sees the new Z buffer at its next clear.
    ASSERT_EQ(device->SetRenderTarget(target, 0), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0), D3D_OK);
    EXPECT_EQ(target->GetBltStatus(DDGBS_ISBLTDONE), DD_OK);
    EXPECT_EQ(zbuffer->GetBltStatus(DDGBS_CANBLT), DD_OK);
    ASSERT_EQ(target->DeleteAttachedSurface(0, zbuffer), DD_OK);
    EXPECT_EQ(target->DeleteAttachedSurface(0, zbuffer), DDERR_SURFACENOTATTACHED);
    // The surface is already detached; the null pointer keeps TearDown from detaching it again.
    zbuffer = nullptr;

    // The failure is set up in advance and strikes at the next query for Direct3D, which must also
    // leave the output pointer null.
    plat::ddtest::FailCall(plat::ddtest::Call::QueryDirect3D, E_NOINTERFACE);
    IDirect3D7* none = nullptr;
    EXPECT_EQ(dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

TEST_F(D3DTest, InjectedFailuresAreReturnedAndCounted) {
    OpenDevice();
    // The two ones let the first call through and then fail a single call, so the three calls
    // below succeed, fail and succeed.
    plat::d3dtest::FailCall(Call::SetRenderState, D3DERR_INVALIDVERTEXTYPE, 1, 1);
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE), D3D_OK);
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE), D3DERR_INVALIDVERTEXTYPE);
    EXPECT_EQ(plat::d3dtest::GetRenderState(device, D3DRENDERSTATE_ZENABLE), DWORD(TRUE)) << "a failed call does nothing";
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE), D3D_OK);
    // The failed call counts too, which makes three.
    EXPECT_EQ(plat::d3dtest::CallCount(Call::SetRenderState), 3);
    // Without the extra numbers the failure hits the very next call and is then used up. The
    // request after it is judged on its own and refused because the device is of a kind not
    // offered.
    plat::d3dtest::FailCall(Call::CreateDevice, D3DERR_INITFAILED);
    IDirect3DDevice7* second = nullptr;
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &second), D3DERR_INITFAILED);
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DRefDevice, target, &second), D3DERR_INVALID_DEVICE);
    // Neither failed creation left a device behind; the one counted is the fixture's.
    EXPECT_EQ(plat::d3dtest::LiveDevices(), 1);
}

// State numbers outside the device's tables (a number read from a file, a stray cast) are
// refused, and a refused read leaves the caller's value alone.
TEST_F(D3DTest, StateNumbersOutsideTheTablesAreRefused) {
    OpenDevice();
    // 0 lies below the first valid state and 256 just past a table of 256 entries. The -1 checks
    // that a negative number is not used as an index.
    for (int state : {0, 256, 300, -1}) {
        SCOPED_TRACE(state);
        // A value no state is given here, so a refused read that wrote something would be noticed.
        DWORD value = 0xABCD;
        EXPECT_EQ(device->SetRenderState(D3DRENDERSTATETYPE(state), 1), DDERR_INVALIDPARAMS);
        EXPECT_EQ(device->GetRenderState(D3DRENDERSTATETYPE(state), &value), DDERR_INVALIDPARAMS);
        EXPECT_EQ(value, 0xABCDu);
    }
    // The same check for the smaller stage table, where 32 is the first number past the end.
    for (int type : {0, 32, 40, -1}) {
        SCOPED_TRACE(type);
        DWORD value = 0xABCD;
        EXPECT_EQ(device->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(type), 1), DDERR_INVALIDPARAMS);
        EXPECT_EQ(device->GetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(type), &value), DDERR_INVALIDPARAMS);
        EXPECT_EQ(value, 0xABCDu);
    }
}

TEST_F(D3DTest, StageOperationsSpecularAndFog) {
    OpenDevice();
    // The second colour source of the cases is pure blue, while the diffuse colour has none, so
    // the blue channel shows how much of the factor got in.
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xFF0000FF), D3D_OK);
    // One stage operation with its two arguments and the colour it should leave on a black target.
    // For modulate the factor is complemented to 0xFFFF00, which keeps red and green and removes
    // blue. For the blend the diffuse alpha of 0x80 takes about half of both colours.
    struct Case {
        const char* name;
        DWORD op, arg1, arg2;
        uint32_t want;
    } cases[] = {
        {"select diffuse", D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0x804000},
        {"select factor", D3DTOP_SELECTARG2, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0x0000FF},
        {"add", D3DTOP_ADD, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0x8040FF},
        {"modulate", D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TFACTOR | D3DTA_COMPLEMENT, 0x804000},
        {"blend by diffuse alpha", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0x402080},
        {"disable", D3DTOP_DISABLE, D3DTA_TFACTOR, D3DTA_TFACTOR, 0x804000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearTo(0xFF000000);
        ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, c.op), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2), D3D_OK);
        DWORD passes = 0;
        EXPECT_EQ(device->ValidateDevice(&passes), D3D_OK);
        EXPECT_EQ(passes, 1u);
        // The triangle covers the upper left half of the 64 x 64 target, and the pixel (8, 8) read
        // below lies well inside it.
        D3DTLVERTEX v[3] = {Tl(0, 0, 0x80804000), Tl(64, 0, 0x80804000), Tl(0, 64, 0x80804000)};
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), D3D_OK);
        EXPECT_TRUE(Near(8, 8, c.want));
    }
    // Blending by the diffuse alpha weighs the first argument by it: at three quarters the
    // diffuse colour outweighs the factor (an alpha of one half hides the order).
    ClearTo(0xFF000000);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BLENDDIFFUSEALPHA), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR), D3D_OK);
    D3DTLVERTEX weighted[3] = {Tl(0, 0, 0xC0804000), Tl(64, 0, 0xC0804000), Tl(0, 64, 0xC0804000)};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, weighted, 3, 0), D3D_OK);
    // With the arguments the wrong way round the result would be near 0x2010C0, far outside the
    // tolerance.
    EXPECT_TRUE(Near(8, 8, 0x603040)) << "3/4 of 0x804000 and 1/4 of 0x0000FF";
    // Setting an unsupported operation succeeds; it is ValidateDevice that refuses it, and it
    // accepts a null pointer for the pass count.
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X), D3D_OK);
    EXPECT_EQ(device->ValidateDevice(nullptr), D3DERR_UNSUPPORTEDCOLOROPERATION);
    // Back to the plain diffuse colour, so that the specular and fog draws below are not affected
    // by the stage.
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE), D3D_OK);

    // Specular adds after the stage; vertex fog mixes towards the fog colour.
    ClearTo(0xFF000000);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, TRUE), D3D_OK);
    D3DTLVERTEX lit[3] = {Tl(0, 0, 0xFF400000, 0xFF004000), Tl(64, 0, 0xFF400000, 0xFF004000),
                          Tl(0, 64, 0xFF400000, 0xFF004000)};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, lit, 3, 0), D3D_OK);
    // The diffuse red 0x40 and the specular green 0x40 lie in different channels, so the sum shows
    // both unchanged.
    EXPECT_TRUE(Near(8, 8, 0x404000));
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, FALSE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x00FFFFFF), D3D_OK);
    // With vertex fog the specular alpha says how much of the vertex colour remains. 0x40 of 0xFF
    // is about a quarter, so black mixed with white fog gives about 0xBF in each channel.
    D3DTLVERTEX fogged[3] = {Tl(0, 0, 0xFF000000, 0x40000000), Tl(64, 0, 0xFF000000, 0x40000000),
                             Tl(0, 64, 0xFF000000, 0x40000000)};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, fogged, 3, 0), D3D_OK);
    EXPECT_TRUE(Near(8, 8, 0xBFBFBF)) << "a quarter of the vertex colour, three quarters fog";
}

}  // namespace

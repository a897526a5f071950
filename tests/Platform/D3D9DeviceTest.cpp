// The Direct3D 9 stand-in's rules for device loss, pools, locks, reference counts
// and the failure hooks that the renderer's tests rely on.
#include "Core/Render/Shaders/DX9/BuiltinShaders.h"
#include "tests/Platform/D3D9Fixture.h"
#include "tests/Support/SdlLogCapture.h"

#include <GL/glcorearb.h>
#include <cstring>

#include <algorithm>
#include <functional>
#include <string>

namespace d3d9test {
namespace {

using D3D9Device = DeviceTest;

// Walks the device through both loss states in order. While lost, Present and Reset report the
// loss. Once it can be reset, Present still fails until a Reset succeeds, and after that
// TestCooperativeLevel and Present both return D3D_OK.
TEST_F(D3D9Device, LostAndNotResetStatesAsTheRendererSeesThem)
{
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);

    D3D9Test_SetDeviceState(device_, D3D9TestDeviceState::Lost);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS p = DefaultParams();
    EXPECT_EQ(device_->Reset(&p), D3DERR_DEVICELOST);

    // NotReset still refuses Present with D3DERR_DEVICELOST, not D3DERR_DEVICENOTRESET. Only Reset
    // clears it, and it accepts the same parameters that were refused while lost.
    D3D9Test_SetDeviceState(device_, D3D9TestDeviceState::NotReset);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->Reset(&p), D3D_OK);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// Each default-pool object, and a held back-buffer reference, blocks Reset with D3DERR_INVALIDCALL
// until it is released. The managed texture made first must keep its texels through all five
// successful resets.
TEST_F(D3D9Device, ResetNeedsDefaultPoolObjectsReleasedAndKeepsManagedOnes)
{
    // Four distinct texels, so the readback at the end can tell each texel's position apart.
    IDirect3DTexture9* managed = MakeTexture(2, 2, {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC});
    ASSERT_NE(managed, nullptr);
    D3DPRESENT_PARAMETERS p = DefaultParams();

    // Pairs a trace label with a maker that returns one counted reference; the loop releases that
    // reference itself.
    struct Holder {
        const char* what;
        std::function<IUnknown*()> make;
    };
    const Holder holders[] = {
        {"render target",
         [&]() -> IUnknown* {
             IDirect3DTexture9* t = nullptr;
             device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t,
                                    nullptr);
             return t;
         }},
        {"dynamic texture",
         [&]() -> IUnknown* {
             IDirect3DTexture9* t = nullptr;
             device_->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr);
             return t;
         }},
        {"dynamic vertex buffer",
         [&]() -> IUnknown* {
             IDirect3DVertexBuffer9* b = nullptr;
             device_->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kFvf2D, D3DPOOL_DEFAULT,
                                         &b, nullptr);
             return b;
         }},
        {"dynamic index buffer",
         [&]() -> IUnknown* {
             IDirect3DIndexBuffer9* b = nullptr;
             device_->CreateIndexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                        D3DPOOL_DEFAULT, &b, nullptr);
             return b;
         }},
        {"back buffer reference",
         [&]() -> IUnknown* {
             IDirect3DSurface9* s = nullptr;
             // GetRenderTarget hands out a counted reference to the back buffer, which blocks
             // Reset just as a created default-pool object does.
             device_->GetRenderTarget(0, &s);
             return s;
         }},
    };
    // Reset must fail while the reference is live and succeed right after its Release. A kind that
    // blocks Reset for the wrong reason shows up under its own trace label.
    for (const Holder& h : holders) {
        SCOPED_TRACE(h.what);
        IUnknown* held = h.make();
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
        held->Release();
        EXPECT_EQ(device_->Reset(&p), D3D_OK);
    }

    // The managed texture kept its texels through the resets.
    Program& mult = MakeProgram(render::gVertexShaderTexturedMultText, render::gPixelShaderTexturedMultText);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    // Draws the 2x2 managed texture as a 2x2 quad at the origin. Each of the four pixels read back
    // must equal its texel in the same order.
    Use(mult, Ortho(kWidth, kHeight));
    device_->SetTexture(SamplerStage(mult), managed);
    Draw(D3DPT_TRIANGLELIST, Quad(0, 0, 2, 2), kFvf2D, 2);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(pixels[0], 0xFF112233u);
    EXPECT_EQ(pixels[1], 0xFF445566u);
    EXPECT_EQ(pixels[kWidth], 0xFF778899u);
    EXPECT_EQ(pixels[kWidth + 1], 0xFFAABBCCu);
    // Unbinds the texture before its last Release, so the sampler stage no longer refers to it.
    device_->SetTexture(SamplerStage(mult), nullptr);
    managed->Release();
}

// Reset puts render and sampler states back at their defaults: blending off and point
// minification. It also takes the viewport and back-buffer size from the new parameters, here
// 32x16.
TEST_F(D3D9Device, ResetRestoresDefaultStatesAndTheBackBufferSize)
{
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    D3DPRESENT_PARAMETERS p = DefaultParams();
    p.BackBufferWidth = 32;
    p.BackBufferHeight = 16;
    ASSERT_EQ(device_->Reset(&p), D3D_OK);
    // Seeded with 99, so a getter that writes nothing cannot pass as the default 0.
    DWORD value = 99;
    device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 0u);
    device_->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
    D3DVIEWPORT9 vp{};
    device_->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 32u);
    EXPECT_EQ(vp.Height, 16u);
    // The back-buffer surface itself is resized, not only the viewport. GetRenderTarget adds a
    // reference, which is released at the end.
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(0, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);
    back->Release();
}

// Each D3D9Test_FailNext arms a failure for one named call. That call returns the given HRESULT,
// and the identical call right after succeeds, so the hook does not stick.
TEST_F(D3D9Device, FailureHookFailsTheNamedCallOnce)
{
    D3DPRESENT_PARAMETERS p = DefaultParams();
    D3D9Test_FailNext(device_, D3D9TestCall::Reset, D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(device_->Reset(&p), D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(device_->Reset(&p), D3D_OK);

    D3D9Test_FailNext(device_, D3D9TestCall::Present, E_OUTOFMEMORY);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), E_OUTOFMEMORY);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    D3D9Test_FailNext(device_, D3D9TestCall::SetRenderState, D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetRenderState(D3DRS_ZENABLE, FALSE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetRenderState(D3DRS_ZENABLE, FALSE), D3D_OK);

    D3D9Test_FailNext(device_, D3D9TestCall::GetRenderTarget, D3DERR_NOTFOUND);
    // Seeded with a non-null sentinel, so the check below proves that a failed GetRenderTarget
    // clears its output rather than leaving it as it was.
    IDirect3DSurface9* s = reinterpret_cast<IDirect3DSurface9*>(1);
    EXPECT_EQ(device_->GetRenderTarget(0, &s), D3DERR_NOTFOUND);
    EXPECT_EQ(s, nullptr);
}

// Work the driver refuses fails with a log line and leaves nothing behind, so that no
// caller goes on with a texture or buffer that holds no memory; the next try succeeds.
TEST_F(D3D9Device, CreationsAndUploadsTheDriverRefusesFail)
{
    // Sixteen green texels fill the 4x4 managed texture that the UnlockRect case locks.
    const std::vector<uint32_t> texels(16, 0xFF00FF00);
    // Corners at -0.5 and 3.5 make a red quad for a triangle strip; `fill` copies it into a buffer
    // through a lock.
    const VertexGeom quad[4] = {{-0.5f, -0.5f, 0, 0xFFFF0000},
                                {3.5f, -0.5f, 0, 0xFFFF0000},
                                {-0.5f, 3.5f, 0, 0xFFFF0000},
                                {3.5f, 3.5f, 0, 0xFFFF0000}};
    // The geometry program is used only by the draw case.
    Program& geom = MakeProgram(render::gVertexShaderGeomText, render::gPixelShaderGeomText);
    IDirect3DTexture9* managed = MakeTexture(4, 4, texels);
    IDirect3DVertexBuffer9* managedVb = nullptr;
    IDirect3DVertexBuffer9* dynamicVb = nullptr;
    // managedVb serves the Unlock case and dynamicVb the draw case; both outlive every case and
    // are released at the end.
    ASSERT_EQ(device_->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, kFvfGeom, D3DPOOL_MANAGED,
                                          &managedVb, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateVertexBuffer(sizeof quad, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kFvfGeom,
                                          D3DPOOL_DEFAULT, &dynamicVb, nullptr),
              D3D_OK);
    // Locks the whole buffer (offset and size 0), copies the quad and unlocks. It returns the
    // first failing HRESULT, so a refusal at Unlock reaches the caller.
    auto fill = [&quad](IDirect3DVertexBuffer9* vb, DWORD flags) {
        void* data = nullptr;
        HRESULT hr = vb->Lock(0, 0, &data, flags);
        if (SUCCEEDED(hr)) {
            std::memcpy(data, quad, sizeof quad);
            hr = vb->Unlock();
        }
        return hr;
    };
    // Each piece of work gives its result; `made` is set to what it created, if anything.
    struct Case {
        const char* what;
        std::function<HRESULT(IUnknown** made)> work;
    };
    // Two cases share the label CreateTexture, one managed and one a default-pool render target.
    // The label is also the text that the single log line must contain.
    const Case cases[] = {
        {"CreateTexture",
         [&](IUnknown** made) {
             IDirect3DTexture9* t = nullptr;
             const HRESULT hr =
                 device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
             *made = t;
             return hr;
         }},
        {"CreateTexture",
         [&](IUnknown** made) {
             IDirect3DTexture9* t = nullptr;
             const HRESULT hr = device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                       D3DPOOL_DEFAULT, &t, nullptr);
             *made = t;
             return hr;
         }},
        {"UnlockRect",
         [&](IUnknown**) {
             // The lock must succeed and the refusal must land on UnlockRect, so the work the
             // driver refuses happens at the unlock.
             D3DLOCKED_RECT locked{};
             const HRESULT hr = managed->LockRect(0, &locked, nullptr, 0);
             return SUCCEEDED(hr) ? managed->UnlockRect(0) : hr;
         }},
        {"CreateVertexBuffer",
         [&](IUnknown** made) {
             IDirect3DVertexBuffer9* vb = nullptr;
             const HRESULT hr = device_->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                            kFvfGeom, D3DPOOL_DEFAULT, &vb, nullptr);
             *made = vb;
             return hr;
         }},
        {"CreateIndexBuffer",
         [&](IUnknown** made) {
             IDirect3DIndexBuffer9* ib = nullptr;
             const HRESULT hr = device_->CreateIndexBuffer(64, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                           D3DPOOL_MANAGED, &ib, nullptr);
             *made = ib;
             return hr;
         }},
        {"Unlock", [&](IUnknown**) { return fill(managedVb, 0); }},
        // A discard lock leaves the upload to the draw that reads the buffer.
        {"draw",
         [&](IUnknown**) {
             HRESULT hr = fill(dynamicVb, D3DLOCK_DISCARD);
             // BeginScene runs only after a successful fill. EndScene runs even when the draw was
             // refused, so no try leaves a scene open for the retry or the next case.
             if (SUCCEEDED(hr))
                 hr = device_->BeginScene();
             if (FAILED(hr))
                 return hr;
             Use(geom, Ortho(kWidth, kHeight));
             device_->SetFVF(kFvfGeom);
             device_->SetStreamSource(0, dynamicVb, 0, sizeof(VertexGeom));
             hr = device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
             // Clears the stream source, so the device no longer has dynamicVb bound when the next
             // case starts.
             device_->SetStreamSource(0, nullptr, 0, 0);
             device_->EndScene();
             return hr;
         }},
    };
    // Each GL error maps to one HRESULT: GL_OUT_OF_MEMORY becomes D3DERR_OUTOFVIDEOMEMORY and
    // GL_INVALID_VALUE becomes D3DERR_DRIVERINTERNALERROR. Every case is run with both.
    const std::pair<GLenum, HRESULT> refusals[] = {{GL_OUT_OF_MEMORY, D3DERR_OUTOFVIDEOMEMORY},
                                                   {GL_INVALID_VALUE, D3DERR_DRIVERINTERNALERROR}};
    for (const Case& c : cases) {
        // For each pair, one refusal is armed and the work must return the mapped HRESULT, create
        // nothing and log exactly one line naming the call. The same work must then succeed with
        // nothing armed.
        for (auto [glError, hr] : refusals) {
            SCOPED_TRACE(std::string(c.what) + " refused with " + std::to_string(glError));
            SdlLogCapture log;
            IUnknown* made = nullptr;
            D3D9Test_RefuseNextGlWork(device_, glError);
            EXPECT_EQ(c.work(&made), hr);
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(log.Count(c.what), 1u);
            ASSERT_EQ(c.work(&made), D3D_OK);
            // Cases that create nothing leave `made` null, so only real creations are released
            // here.
            if (made)
                made->Release();
        }
    }
    // Nothing of the default pool was left behind by the refused creations.
    managedVb->Release();
    dynamicVb->Release();
    managed->Release();
    D3DPRESENT_PARAMETERS p = DefaultParams();
    // Reset refuses while any default-pool object is alive, as the reset test above shows. Its
    // success here means no refused or retried creation left one behind.
    EXPECT_EQ(device_->Reset(&p), D3D_OK);
}

// An error left by earlier work is not blamed on the next creation. Debug builds hear
// the driver's own messages.
TEST_F(D3D9Device, EarlierDriverErrorsAreNotBlamedOnACreation)
{
    // Calls GL directly, past the device, to leave a pending GL_INVALID_ENUM on the context the
    // device uses.
    auto bindTexture = reinterpret_cast<PFNGLBINDTEXTUREPROC>(SDL_GL_GetProcAddress("glBindTexture"));
    ASSERT_NE(bindTexture, nullptr);
    SdlLogCapture log;
    bindTexture(GL_TEXTURE_2D + 1, 0); // GL_INVALID_ENUM, on the device's current context
#ifdef NDEBUG
    // Release builds must log nothing for the stray call. Debug builds log exactly one line
    // mentioning OpenGL.
    EXPECT_TRUE(log.Lines().empty());
#else
    EXPECT_EQ(log.Count("OpenGL"), 1u);
#endif
    IDirect3DTexture9* t = nullptr;
    // The creation still returns D3D_OK, so its result does not pick up the error left pending by
    // the bad bind.
    EXPECT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    ASSERT_NE(t, nullptr);
    t->Release();
}

// Checks the adapter's reported minimums: vertex shader 1.1, pixel shader 2.0, scissor test,
// indices up to 0xFFFF, textures at least 1024 wide and all five DXT formats. It then checks that
// the adapter's test hooks change caps, format support and device creation.
TEST_F(D3D9Device, AdapterReportsWhatTheRendererRequiresAndHonoursItsHooks)
{
    D3DCAPS9 caps{};
    ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_GE(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));
    EXPECT_GE(caps.PixelShaderVersion, D3DPS_VERSION(2, 0));
    EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST);
    EXPECT_GE(caps.MaxVertexIndex, 0xFFFFu);
    EXPECT_GE(caps.MaxTextureWidth, 1024u);
    D3DDISPLAYMODE mode{};
    EXPECT_EQ(d3d_->GetAdapterDisplayMode(0, &mode), D3D_OK);
    for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5})
        EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, 0, D3DRTYPE_TEXTURE, f), D3D_OK);

    // The hooks act on the adapter object returned by D3D9Test_Adapter(). editCaps rewrites what
    // GetDeviceCaps returns, and each format in unsupportedFormats makes CheckDeviceFormat answer
    // D3DERR_NOTAVAILABLE.
    D3D9Test_Adapter().editCaps = [](D3DCAPS9& c) { c.RasterCaps = 0; };
    D3D9Test_Adapter().unsupportedFormats = {D3DFMT_DXT2};
    ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.RasterCaps, 0u);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT2),
              D3DERR_NOTAVAILABLE);

    // Hardware vertex processing refused once: the software retry gets a device.
    D3D9Test_Adapter().failHardwareDevices = 1;
    D3DPRESENT_PARAMETERS p = DefaultParams();
    IDirect3DDevice9* second = nullptr;
    // With failHardwareDevices at 1, the hardware request is refused with D3DERR_NOTAVAILABLE and
    // leaves `second` null. The software request right after it gets a device.
    EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, hwnd_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &second),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(second, nullptr);
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, hwnd_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &second),
              D3D_OK);
    second->Release();
}

// Uses a 64-byte buffer. Unlock without a lock fails, as does offset 65 (past the end), offset 32
// with 33 bytes (ending at 65 > 64) and a null output pointer.
TEST_F(D3D9Device, BufferLocksFollowTheDirect3DRules)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kFvfGeom,
                                          D3DPOOL_DEFAULT, &vb, nullptr),
              D3D_OK);
    void* data = nullptr;
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(65, 0, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(32, 33, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(32, 32, nullptr, 0), D3DERR_INVALIDCALL);
    // Size 0 means from the offset to the end, so this lock covers bytes 16 to 63.
    ASSERT_EQ(vb->Lock(16, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    // A second Unlock after a matched one fails; one Unlock ends the lock.
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    vb->Release();

    IDirect3DVertexBuffer9* managedDynamic = nullptr;
    // Dynamic usage with the managed pool is refused. An index buffer with a non-index format is
    // refused too, and its output pointer stays null.
    EXPECT_EQ(device_->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, kFvfGeom, D3DPOOL_MANAGED, &managedDynamic,
                                          nullptr),
              D3DERR_INVALIDCALL);
    IDirect3DIndexBuffer9* ib = nullptr;
    EXPECT_EQ(device_->CreateIndexBuffer(64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(ib, nullptr);
}

// A new buffer reads zero, small or large, and also where its memory is what a buffer
// written and released just before it held.
TEST_F(D3D9Device, ANewBufferReadsZeroEvenInMemoryAnotherBufferGaveBack)
{
    // One buffer kind: the usage and pool to create it with, and whether it is a 16-bit index
    // buffer or a vertex buffer.
    struct Kind {
        const char* name;
        DWORD usage;
        D3DPOOL pool;
        bool indices;
    };
    const Kind kinds[] = {
        {"managed vertices", 0, D3DPOOL_MANAGED, false},
        {"dynamic vertices", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, false},
        {"dynamic indices", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, true},
    };
    // Returns null on any failed HRESULT, so the callers' ASSERT_NE stops the case.
    auto make = [&](const Kind& kind, UINT size) -> IDirect3DResource9* {
        if (kind.indices) {
            IDirect3DIndexBuffer9* ib = nullptr;
            return device_->CreateIndexBuffer(size, kind.usage, D3DFMT_INDEX16, kind.pool, &ib, nullptr) ==
                           D3D_OK
                       ? ib
                       : nullptr;
        }
        IDirect3DVertexBuffer9* vb = nullptr;
        return device_->CreateVertexBuffer(size, kind.usage, kFvfGeom, kind.pool, &vb, nullptr) == D3D_OK
                   ? vb
                   : nullptr;
    };
    // Both helpers cast back to the concrete interface, because IDirect3DResource9 has no Lock or
    // Unlock. Offset and size 0 cover the whole buffer.
    auto lock = [](const Kind& kind, IDirect3DResource9* buffer, void** data, DWORD flags) {
        return kind.indices ? static_cast<IDirect3DIndexBuffer9*>(buffer)->Lock(0, 0, data, flags)
                            : static_cast<IDirect3DVertexBuffer9*>(buffer)->Lock(0, 0, data, flags);
    };
    auto unlock = [](const Kind& kind, IDirect3DResource9* buffer) {
        return kind.indices ? static_cast<IDirect3DIndexBuffer9*>(buffer)->Unlock()
                            : static_cast<IDirect3DVertexBuffer9*>(buffer)->Unlock();
    };
    // Each kind is tried at 64 bytes and at 4u << 20 = 4,194,304 bytes. A buffer filled with 0xA5
    // is released, then a new one of the same kind and size must read as all zeros.
    for (const Kind& kind : kinds)
        for (UINT size : {64u, 4u << 20}) {
            SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(size) + " bytes");
            IDirect3DResource9* written = make(kind, size);
            ASSERT_NE(written, nullptr);
            void* data = nullptr;
            ASSERT_EQ(lock(kind, written, &data, 0), D3D_OK);
            // Every byte is written, so any reuse of this memory would show as nonzero bytes in
            // the next buffer.
            std::memset(data, 0xA5, size);
            ASSERT_EQ(unlock(kind, written), D3D_OK);
            written->Release();

            IDirect3DResource9* fresh = make(kind, size);
            ASSERT_NE(fresh, nullptr);
            ASSERT_EQ(lock(kind, fresh, &data, D3DLOCK_READONLY), D3D_OK);
            const auto* bytes = static_cast<const unsigned char*>(data);
            // The count of zero bytes must equal the size, e.g. 64 of 64; one stale 0xA5 byte
            // lowers it.
            EXPECT_EQ(std::count(bytes, bytes + size, 0), static_cast<std::ptrdiff_t>(size));
            EXPECT_EQ(unlock(kind, fresh), D3D_OK);
            fresh->Release();
        }
}

// One 4-vertex dynamic buffer is refilled with a discard lock before each of two draws. Both draws
// must reach the screen with the contents they were issued with.
TEST_F(D3D9Device, DiscardLocksRefillDynamicBuffersBetweenDraws)
{
    Program& geom = MakeProgram(render::gVertexShaderGeomText, render::gPixelShaderGeomText);
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(VertexGeom), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                          kFvfGeom, D3DPOOL_DEFAULT, &vb, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    Use(geom, Ortho(kWidth, kHeight));
    device_->SetFVF(kFvfGeom);
    device_->SetStreamSource(0, vb, 0, sizeof(VertexGeom));
    for (int frame = 0; frame < 2; ++frame) {
        // Frame 0 spans x from -0.5 to 3.5 in red and frame 1 spans 3.5 to 7.5 in green, both with
        // y from -0.5 to 3.5.
        const float x = static_cast<float>(frame) * 4.0f - 0.5f;
        const uint32_t c = frame == 0 ? 0xFFFF0000 : 0xFF00FF00;
        const VertexGeom quad[4] = {
            {x, -0.5f, 0, c}, {x + 4, -0.5f, 0, c}, {x, 3.5f, 0, c}, {x + 4, 3.5f, 0, c}};
        void* data = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
        std::memcpy(data, quad, sizeof quad);
        ASSERT_EQ(vb->Unlock(), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    }
    // A draw reaching past the buffer's end is refused.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    // Pixel (1,1) at index kWidth + 1 lies in the red quad and (5,1) at kWidth + 5 in the green
    // one. A green (1,1) would mean the second fill changed the first draw.
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(pixels[kWidth + 1], 0xFFFF0000u);
    EXPECT_EQ(pixels[kWidth + 5], 0xFF00FF00u);
    device_->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

TEST_F(D3D9Device, TextureCreationAndLockRules)
{
    IDirect3DTexture9* t = nullptr;
    struct Bad {
        const char* what;
        UINT w, h;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
    };
    // Each of these must fail with D3DERR_INVALIDCALL: zero width, a width of 1u << 20 =
    // 1,048,576, a managed render target, a managed dynamic texture, a DXT5 render target, and
    // R5G6B5, which the device does not take.
    const Bad bad[] = {
        {"zero size", 0, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {"beyond the size limit", 1u << 20, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {"managed render target", 8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {"managed dynamic", 8, 8, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {"compressed render target", 8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_DXT5, D3DPOOL_DEFAULT},
        {"unknown format", 8, 8, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(device_->CreateTexture(b.w, b.h, 1, b.usage, b.format, b.pool, &t, nullptr),
                  D3DERR_INVALIDCALL);
        // A refusal must leave the output null, so `t` starts each later creation from null.
        EXPECT_EQ(t, nullptr);
    }

    D3DLOCKED_RECT locked{};
    ASSERT_EQ(
        device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr),
        D3D_OK);
    // A render-target texture cannot be locked at all, even without flags.
    EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    t->Release();

    ASSERT_EQ(
        device_->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr),
        D3D_OK);
    ASSERT_EQ(t->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
    // 8 texels at 4 bytes each for A8R8G8B8 give a 32-byte pitch.
    EXPECT_EQ(locked.Pitch, 32);
    EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL); // already locked
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
    EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
    // Right edge 9 lies past the 8-texel width. Level 1 does not exist, because the texture was
    // created with one level.
    const RECT outside{4, 4, 9, 8};
    EXPECT_EQ(t->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(t->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    t->Release();

    // Levels 0 means the whole chain; a DXT level is locked by rows of 4x4 blocks.
    ASSERT_EQ(device_->CreateTexture(16, 4, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    // 16x4 halves to 8x2, 4x1, 2x1 and 1x1, giving 5 levels; the larger side sets the count.
    EXPECT_EQ(t->GetLevelCount(), 5u);
    // A DXT rect must sit on block edges: left 4 is aligned, left 2 is not. DXT1 stores 8 bytes
    // per 4x4 block, so 16 texels are 4 blocks and a 32-byte pitch.
    const RECT block{4, 0, 8, 4}, misaligned{2, 0, 8, 4};
    ASSERT_EQ(t->LockRect(0, &locked, &block, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 32);
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
    EXPECT_EQ(t->LockRect(0, &locked, &misaligned, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(t->LockRect(4, &locked, nullptr, 0), D3D_OK); // the 1x1 level is one block
    // The single block's 8 bytes make the whole row.
    EXPECT_EQ(locked.Pitch, 8);
    EXPECT_EQ(t->UnlockRect(4), D3D_OK);
    t->Release();
}

// GL keeps a managed texture's texels, across resets too, so the texture lets its own
// copy go once they are uploaded; a later lock reads them back, so that a part written
// through it leaves the rest as it was. DXT blocks decoded on the CPU cannot be read
// back and stay.
TEST_F(D3D9Device, ManagedTexturesKeepNoCopyOnceUploaded)
{
    // Each case writes a whole 8x8 level, rewrites one part and reads the level back. unitBytes is
    // 4 per A8R8G8B8 texel or 8 per DXT1 block.
    const struct {
        const char* what;
        D3DFORMAT format;
        RECT part;      // locked and written again
        UINT unitBytes; // per texel, or per 4x4 block
    } cases[] = {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, RECT{4, 4, 8, 8}, 4},
        {"DXT1", D3DFMT_DXT1, RECT{4, 0, 8, 4}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, c.format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        const bool blocks = c.format != D3DFMT_A8R8G8B8;
        // 8x8 texels give 8 rows of 8 units for A8R8G8B8, or 2 rows of 2 blocks for DXT1.
        const UINT rows = blocks ? 2 : 8, unitsPerRow = blocks ? 2 : 8;
        // The byte depends on position and pass and is cut to 8 bits. For example, row 1, unit 2,
        // byte 3 gives 31 + 14 + 3 = 48 in pass 0 and 145 in pass 1.
        auto value = [](UINT row, UINT unit, UINT byte, int pass) {
            // Colour endpoints of DXT1 blocks ordered either way keep their bytes as written.
            return static_cast<unsigned char>(pass * 97 + row * 31 + unit * 7 + byte);
        };
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // Addresses each row through the pitch, so padding after a row is never written.
        for (UINT row = 0; row < rows; ++row)
            for (UINT unit = 0; unit < unitsPerRow; ++unit)
                for (UINT byte = 0; byte < c.unitBytes; ++byte)
                    static_cast<unsigned char*>(
                        locked.pBits)[row * locked.Pitch + unit * c.unitBytes + byte] =
                        value(row, unit, byte, 0);
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
        // Only a DXT texture on a device that decodes DXT on the CPU keeps CPU bytes after unlock;
        // every other case must report none.
        const bool kept = blocks && D3D9Test_DecodesDxtOnCpu(device_);
        EXPECT_EQ(D3D9Test_TextureCpuBytes(t) > 0, kept);

        // Rect coordinates are texels, and dividing by 4 turns them into DXT1 block rows and
        // columns. So {4,0,8,4} is block row 0, block column 1.
        const UINT scale = blocks ? 4 : 1;
        ASSERT_EQ(t->LockRect(0, &locked, &c.part, 0), D3D_OK);
        const UINT partRows = UINT(c.part.bottom - c.part.top) / scale;
        const UINT partUnits = UINT(c.part.right - c.part.left) / scale;
        // pBits points at the part's first unit, so writes use indices relative to the part.
        // value() gets absolute ones by adding the part's top and left.
        for (UINT row = 0; row < partRows; ++row)
            for (UINT unit = 0; unit < partUnits; ++unit)
                for (UINT byte = 0; byte < c.unitBytes; ++byte)
                    static_cast<unsigned char*>(
                        locked.pBits)[row * locked.Pitch + unit * c.unitBytes + byte] =
                        value(row + UINT(c.part.top) / scale, unit + UINT(c.part.left) / scale, byte, 1);
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
        EXPECT_EQ(D3D9Test_TextureCpuBytes(t) > 0, kept);

        // Bytes inside the part must come back as pass 1 and all others as pass 0. When no CPU
        // copy was kept, the untouched bytes can only come from reading the uploaded level back.
        ASSERT_EQ(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT row = 0; row < rows; ++row)
            for (UINT unit = 0; unit < unitsPerRow; ++unit) {
                const bool inPart = row >= UINT(c.part.top) / scale && row < UINT(c.part.bottom) / scale &&
                                    unit >= UINT(c.part.left) / scale && unit < UINT(c.part.right) / scale;
                for (UINT byte = 0; byte < c.unitBytes; ++byte)
                    ASSERT_EQ(static_cast<const unsigned char*>(
                                  locked.pBits)[row * locked.Pitch + unit * c.unitBytes + byte],
                              value(row, unit, byte, inPart ? 1 : 0))
                        << "row " << row << ", unit " << unit << ", byte " << byte;
            }
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
        EXPECT_EQ(D3D9Test_TextureCpuBytes(t) > 0, kept);
        t->Release();
    }
}

// A managed level's CPU copy lives from its lock to its upload, in memory the device
// lends out again: a new texture's first lock still starts at zero, whatever texture
// last used that memory, and a part locked and written goes up with zeros around it.
TEST_F(D3D9Device, AFirstLockStartsAtZeroInMemoryAnotherTextureGaveBack)
{
    // Prepares memory to be lent out again: a 16x16 managed texture filled with 0xAB. Its CPU copy
    // is gone after the unlock, as the zero byte count shows.
    D3DLOCKED_RECT locked{};
    IDirect3DTexture9* used = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &used, nullptr), D3D_OK);
    ASSERT_EQ(used->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Pitch * 16 covers every row, including any padding.
    std::memset(locked.pBits, 0xAB, static_cast<size_t>(locked.Pitch) * 16);
    ASSERT_EQ(used->UnlockRect(0), D3D_OK);
    EXPECT_EQ(D3D9Test_TextureCpuBytes(used), 0u);

    const struct {
        const char* what;
        UINT side;
        RECT part; // locked and written first (none when empty), then the whole level read back
    } cases[] = {
        {"the same size", 16, RECT{}},
        {"smaller", 8, RECT{}},
        {"a part", 16, RECT{4, 4, 8, 8}},
    };
    // Each case makes a fresh managed texture: the same size, smaller, or the same size with a
    // 4x4-texel part written as 0x5C. The whole level must read 0x5C inside the part and 0
    // elsewhere, never 0xAB.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(device_->CreateTexture(c.side, c.side, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
                  D3D_OK);
        // RECT{} is all zeros, so right > left is false and no part is written.
        const bool part = c.part.right > c.part.left;
        if (part) {
            ASSERT_EQ(t->LockRect(0, &locked, &c.part, 0), D3D_OK);
            // Each part row is 4 texels * 4 bytes = 16 bytes, written at its pitch offset from the
            // part's first texel.
            for (LONG row = 0; row < c.part.bottom - c.part.top; ++row)
                std::memset(static_cast<unsigned char*>(locked.pBits) + row * locked.Pitch, 0x5C,
                            static_cast<size_t>(c.part.right - c.part.left) * 4);
            ASSERT_EQ(t->UnlockRect(0), D3D_OK);
        }
        ASSERT_EQ(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < c.side; ++y)
            for (UINT x = 0; x < c.side * 4; ++x) {
                // x counts bytes, so x / 4 is the texel column; byte 17 of row 5 is texel 4,
                // inside {4,4,8,8}.
                const bool inPart = part && LONG(y) >= c.part.top && LONG(y) < c.part.bottom &&
                                    LONG(x / 4) >= c.part.left && LONG(x / 4) < c.part.right;
                ASSERT_EQ(static_cast<const unsigned char*>(locked.pBits)[y * UINT(locked.Pitch) + x],
                          inPart ? 0x5C : 0)
                    << "row " << y << ", byte " << x;
            }
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
        t->Release();
    }
    used->Release();
}

// A new texture holds 1 reference and its level-0 surface adds one on the texture, so AddRef
// returns 3. After two Releases the surface's hold keeps the count at 1.
TEST_F(D3D9Device, SurfacesKeepTheirTextureAliveAndReferencesBalance)
{
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(
        device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr),
        D3D_OK);
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
    EXPECT_EQ(t->AddRef(), 3u);
    EXPECT_EQ(t->Release(), 2u);
    EXPECT_EQ(t->Release(), 1u); // the surface still holds the texture
    // With the surface set as target 0, its Release still returns 0, freeing surface and texture.
    // The device then reports the back buffer, kWidth wide, as target 0 instead of the 8-wide
    // surface.
    ASSERT_EQ(device_->SetRenderTarget(0, s), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(s->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(s->Release(), 0u);
    // The target went with its texture; the device draws to the back buffer again.
    IDirect3DSurface9* current = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(0, &current), D3D_OK);
    ASSERT_EQ(current->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, static_cast<UINT>(kWidth));
    current->Release();

    // GetDevice returns the creating device with an added reference, released at once.
    IDirect3DDevice9* same = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(16, 0, kFvfGeom, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    ASSERT_EQ(vb->GetDevice(&same), D3D_OK);
    EXPECT_EQ(same, device_);
    same->Release();
    vb->Release();
}

// A draw or EndScene outside a scene is refused, BeginScene cannot nest, and a draw with no pixel
// shader bound is refused.
TEST_F(D3D9Device, DrawsNeedAScenePairedShadersAndValidByteCode)
{
    Program& geom = MakeProgram(render::gVertexShaderGeomText, render::gPixelShaderGeomText);
    EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
    device_->SetVertexShader(geom.vs);
    device_->SetPixelShader(geom.ps);
    const std::vector<VertexGeom> tri{{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(sizeof(VertexGeom) * 3, 0, kFvfGeom, D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    device_->SetFVF(kFvfGeom);
    device_->SetStreamSource(0, vb, 0, sizeof(VertexGeom));
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL); // outside a scene
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    // Cleared while inside the scene; the refused draw leaves the scene open for the EndScene
    // below.
    device_->SetPixelShader(nullptr);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL); // no fixed function
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    device_->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();

    // Byte code of the wrong stage, or not byte code at all, is refused.
    ID3DXBuffer* code = nullptr;
    ID3DXConstantTable* table = nullptr;
    // Compiles the geometry pixel shader as ps_2_0. Its byte code passed to CreateVertexShader is
    // refused and leaves `vs` null.
    ASSERT_EQ(Compile(render::gPixelShaderGeomText, "pixel_shader", "ps_2_0", &code, &table), D3D_OK);
    IDirect3DVertexShader9* vs = nullptr;
    EXPECT_EQ(device_->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &vs),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(vs, nullptr);
    // A short array that is not valid shader byte code, which CreatePixelShader must refuse.
    const DWORD junk[4] = {0xFFFE0101, 0, 0, 0xFFFF};
    IDirect3DPixelShader9* ps = nullptr;
    EXPECT_EQ(device_->CreatePixelShader(junk, &ps), D3DERR_INVALIDCALL);
    // Both compile outputs are counted references and are released here.
    code->Release();
    table->Release();
}

} // namespace
} // namespace d3d9test

#pragma once
// Hooks for tests of the layer and of the renderer above it: fake a lost device, make
// a device call fail once, trim the adapter's capabilities, read pixels back. Engine
// code never calls these.
#include "Platform/D3D9/D3D9.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

enum class D3D9TestDeviceState { Ok, Lost, NotReset };

// Lost: TestCooperativeLevel and Present report D3DERR_DEVICELOST, Reset fails with it.
// NotReset: TestCooperativeLevel reports D3DERR_DEVICENOTRESET, Present D3DERR_DEVICELOST;
// a successful Reset returns the device to Ok.
void D3D9Test_SetDeviceState(IDirect3DDevice9* device, D3D9TestDeviceState state);

// Device operations that can be made to fail once.
enum class D3D9TestCall {
    Reset,
    Present,
    Clear,
    BeginScene,
    EndScene,
    SetViewport,
    GetRenderTarget,
    SetRenderTarget,
    SetRenderState,
    SetSamplerState,
    SetTextureStageState,
    SetScissorRect,
    SetFVF,
    SetStreamSource,
    SetIndices,
    SetTexture,
    SetVertexShader,
    SetPixelShader,
    DrawPrimitive,
    DrawIndexedPrimitive,
    CreateTexture,
    CreateVertexBuffer,
    CreateIndexBuffer,
    CreateVertexShader,
    CreatePixelShader,
    GetSurfaceLevel,
    LockRect,
    UnlockRect,
    LockBuffer,
    UnlockBuffer,
};

// The next call of that operation on this device returns hr without doing anything.
void D3D9Test_FailNext(IDirect3DDevice9* device, D3D9TestCall call, HRESULT hr);

// The driver refuses the next creation or upload on this device: when the device reads
// the GL error state after that work, it finds `glError` (GL_OUT_OF_MEMORY, ...).
void D3D9Test_RefuseNextGlWork(IDirect3DDevice9* device, unsigned glError);

// Adapter-wide settings, read when a device or the adapter is asked.
struct D3D9TestAdapter {
    int failHardwareDevices = 0; // CreateDevice with hardware vertex processing fails this many times
    int failSoftwareDevices = 0; // likewise with software vertex processing
    HRESULT failDeviceCaps = D3D_OK;
    HRESULT failDisplayMode = D3D_OK;
    std::set<DWORD> unsupportedFormats;      // CheckDeviceFormat says D3DERR_NOTAVAILABLE for these
    std::function<void(D3DCAPS9&)> editCaps; // applied to every GetDeviceCaps result
    bool forceCpuDxt = false;                // decode DXT on the CPU even where S3TC exists
    bool windowDropsPicture = false;         // a window never keeps a copy swap's back buffer
};
D3D9TestAdapter& D3D9Test_Adapter();

// Pixels of a render-target surface (the back buffer or a render-target texture
// level) as 0xAARRGGBB words, top row first, width * height of them.
bool D3D9Test_ReadSurface(IDirect3DSurface9* surface, std::vector<std::uint32_t>& argb);

// What Present shows: the window's pixels (the back buffer, scaled when the window has
// another size), top row first; width and height are the window's drawable size.
bool D3D9Test_ReadWindow(IDirect3DDevice9* device, std::vector<std::uint32_t>& argb, int& width, int& height);

// True when the back buffer's pixels of the current (or last) frame are the window's
// own framebuffer rather than an off-screen one.
bool D3D9Test_BackBufferInWindow(IDirect3DDevice9* device);

// True when DXT textures of this device are decoded on the CPU.
bool D3D9Test_DecodesDxtOnCpu(IDirect3DDevice9* device);

// Bytes the texture holds on the CPU beside what GL holds.
size_t D3D9Test_TextureCpuBytes(IDirect3DTexture9* texture);

// What a device has handed the driver since it was made: bytes of vertex and index
// data and the uploads that carried them, and draw calls. Benchmarks read them too.
struct D3D9TestCounters {
    std::uint64_t bufferBytes = 0;
    std::uint64_t bufferUploads = 0;
    std::uint64_t draws = 0;
};
D3D9TestCounters D3D9Test_Counters(IDirect3DDevice9* device);

// A frame as the device received it, so that a benchmark can replay the very same draws
// through a program of its own beside the device. While a capture is set on a device,
// each clear and draw appends one entry holding everything that decides its pixels.
// Places are Direct3D's (pixels counted from the target's top); blending, sampling and
// vertex layout are given as OpenGL takes them; textures are the device context's GL
// names, which a context sharing its objects can use.
struct D3D9TestCapturedAttribute {
    unsigned location; // the input's location, by semantic (as the device's shaders take it)
    int size;          // components, or GL_BGRA for a colour
    unsigned type;
    bool normalized;
    unsigned offset; // in the vertex
};

struct D3D9TestCapturedTexture {
    unsigned stage;
    unsigned texture; // 0: none bound
    int minFilter, magFilter, wrapS, wrapT;
};

struct D3D9TestCapturedConstant {
    std::string name;          // the shader's own name for it
    bool pixel;                // of the pixel shader, else of the vertex shader
    std::vector<float> values; // its registers, four floats each
};

struct D3D9TestCapturedEntry {
    bool clear = false; // a clear, else a draw
    // The target: 0 the back buffer, else the GL texture of the render target.
    unsigned target = 0;
    int targetWidth = 0, targetHeight = 0;
    // A clear: the colour as 0xAARRGGBB and the rectangles it covers (left, top, right,
    // bottom), already cut to the viewport and scissor; the flags beside the target's.
    unsigned clearFlags = 0;
    std::uint32_t clearColor = 0;
    std::vector<RECT> clearRects;
    // A draw: GL primitive, and the vertices it reaches, first one first, with their
    // layout; indices count from that first vertex (none: drawn in order).
    unsigned mode = 0;
    unsigned stride = 0;
    std::vector<D3D9TestCapturedAttribute> attributes;
    std::vector<unsigned char> vertices;
    unsigned vertexCount = 0;
    std::vector<std::uint32_t> indices;
    // The program: what it is, with its constants and textures.
    const IDirect3DVertexShader9* vertexShader = nullptr;
    const IDirect3DPixelShader9* pixelShader = nullptr;
    std::vector<D3D9TestCapturedConstant> constants;
    std::vector<D3D9TestCapturedTexture> textures;
    // Fixed-function state.
    bool blend = false;
    unsigned blendSource = 0, blendDestination = 0, blendSourceAlpha = 0, blendDestinationAlpha = 0;
    unsigned blendEquation = 0, blendEquationAlpha = 0;
    bool scissor = false;
    RECT scissorRect{};
    D3DVIEWPORT9 viewport{};
    bool depthTest = false;
    bool cull = false;
    bool cullClockwise = false; // Direct3D's winding that is culled
    bool colourMask[4] = {true, true, true, true};
};

struct D3D9TestCapture {
    std::vector<D3D9TestCapturedEntry> entries;
};

// Every clear and draw of this device goes into `capture` from now on, until a call
// with null; the caller keeps the capture alive meanwhile.
void D3D9Test_SetCapture(IDirect3DDevice9* device, D3D9TestCapture* capture);

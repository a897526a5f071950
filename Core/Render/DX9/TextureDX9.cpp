/*
 * Wraps a Direct3D 9 texture as one of three kinds: a managed texture filled from a decoded image,
 * or a render target or dynamic texture in the default pool. CreateFromImage copies the image into
 * the locked top level, together with a per-texel opacity mask, and for plain 32-bit pixels
 * measures alpha in the same pass. The renderTarget and dynamic flags are set before creation, and
 * Restore and ReleaseDeviceObjects read them to drop and rebuild default-pool textures around a
 * device reset.
 */
#include "Core/Render/DX9/TextureDX9.h"
#include "Core/Render/DX9/RenderDX9.h"
#include "Core/Render/ImageData.h"

#include <algorithm>
#include <vector>

namespace render {

namespace {

// Compressed images keep their DXT block format. Anything else is uploaded as 32-bit ARGB, the
// only format MeasureAlpha reads.
D3DFORMAT FormatOf(u32 compression)
{
    switch (compression) {
    case ImageData::Dxt1:
        return D3DFMT_DXT1;
    case ImageData::Dxt3:
        return D3DFMT_DXT3;
    case ImageData::Dxt5:
        return D3DFMT_DXT5;
    default:
        return D3DFMT_A8R8G8B8;
    }
}

// Images at least this many texels large get a coverage grid: only their drawing pays
// back the scan.
constexpr u64 kCoverFrom = 256 * 256;

// Reads the alpha of 32-bit texels once: whether all are opaque, the rectangle that
// holds every texel with some alpha and, for a large image, which cells hold any.
void MeasureAlpha(const u8* bits, u32 pitch, u32 width, u32 height, u8& opaque, std::vector<u8>& coverage,
                  Texture::AlphaBounds& bounds)
{
    const u32 cell = Texture::kCoverCell;
    const u32 columns = (width + cell - 1) / cell;
    // Example: 256 by 256 is exactly 65536 texels and gets a grid, while 300 by 200 is 60000 and
    // gets none, leaving coverage empty. The product is taken in 64 bits so it cannot wrap.
    const bool grid = u64(width) * height >= kCoverFrom;
    coverage.assign(grid ? size_t(columns) * ((height + cell - 1) / cell) : 0, 0);
    // Every mask starts at 0xFF000000, so only the alpha byte survives the ANDs. all keeps a top
    // byte of 0xFF only when every texel's alpha is 0xFF.
    u32 all = 0xFF000000u;
    // Bounds start inverted, so the first row with alpha replaces them through min and max. If x1
    // is still 0 at the end, no texel had any alpha.
    bounds = Texture::AlphaBounds{width, height, 0, 0};
    for (u32 y = 0; y < height; ++y) {
        const u32* row = reinterpret_cast<const u32*>(bits + size_t(y) * pitch);
        u8* cells = grid ? coverage.data() + size_t(y / cell) * columns : nullptr;
        u32 rowAny = 0;
        for (u32 x0 = 0; x0 < width; x0 += cell) {
            const u32 end = std::min(width, x0 + cell);
            u32 any = 0, every = 0xFF000000u;
            for (u32 x = x0; x < end; ++x) {
                any |= row[x];
                every &= row[x];
            }
            all &= every;
            rowAny |= any;
            if (cells)
                cells[x0 / cell] |= (any >> 24) != 0;
        }
        if ((rowAny >> 24) == 0)
            continue;
        // Only the ends of a row with some alpha are looked for, from each side.
        u32 first = 0, last = width;
        // These scans need no limit: rowAny showed that the row holds at least one texel with
        // nonzero alpha, so both scans stop on it.
        while ((row[first] >> 24) == 0)
            ++first;
        while ((row[last - 1] >> 24) == 0)
            --last;
        bounds.x0 = std::min(bounds.x0, first);
        bounds.x1 = std::max(bounds.x1, last);
        bounds.y0 = std::min(bounds.y0, y);
        // Rows are visited top down, so the latest row with alpha is always the lower edge.
        bounds.y1 = y + 1;
    }
    if (bounds.x1 == 0)
        bounds = Texture::AlphaBounds{0, 0, 0, 0};
    opaque = (all >> 24) == 0xFFu;
}

} // namespace

TextureDX9::TextureDX9(RenderDX9* renderer) : Texture(renderer), dx9(renderer) {}

TextureDX9::~TextureDX9()
{
    ReleaseTexture();
}

void TextureDX9::ReleaseTexture()
{
    // The renderer is told only when a device object was actually held.
    if (renderer && (texture || surface)) {
        renderer->NoteDeviceChange();
        renderer->ForgetSampledTexture(this);
    }
    if (surface) {
        surface->Release();
        surface = nullptr;
    }
    if (texture) {
        texture->Release();
        texture = nullptr;
    }
}

GEResultEnum TextureDX9::CreateFromImage(ImageData& image)
{
    IDirect3DDevice9* device = dx9 ? dx9->GetDevice() : nullptr;
    if (!device || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return GE_FAIL;
    ReleaseTexture();
    // Whatever this image is, it is no longer what a deferred one would decode again;
    // Decode keeps its image after this returns.
    decodedFrom.reset();
    width = static_cast<u32>(image.GetWidth());
    height = static_cast<u32>(image.GetHeight());
    // A managed texture clears both default-pool flags, so Restore and ReleaseDeviceObjects leave
    // it alone across a reset.
    renderTarget = 0;
    dynamic = 0;
    opaque = 0;
    coverage.clear();
    boundsMeasured = 0;
    const D3DFORMAT format = FormatOf(image.GetCompression());
    // The image hands over its top level only: a texture with further levels would
    // sample undefined pixels when minified, so it gets exactly one.
    if (FAILED(device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr))) {
        texture = nullptr;
        return GE_FAIL;
    }
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        ReleaseTexture();
        return GE_FAIL;
    }
    // The mask has one entry per texel in row-major order. CopyPixels fills it alongside the
    // pixels, and IsOpaqueAt reads it back.
    mask.Resize(width * height);
    renderer->NoteDeviceChange();
    const GEResultEnum copied = image.CopyPixels(locked.Pitch, 0, locked.pBits, &mask, 0);
    // Alpha is measured while the rectangle is still locked, from the texels just written, and
    // only for uncompressed pixels. A DXT texture keeps boundsMeasured at 0.
    if (copied == GE_OK && format == D3DFMT_A8R8G8B8) {
        MeasureAlpha(static_cast<const u8*>(locked.pBits), static_cast<u32>(locked.Pitch), width, height,
                     opaque, coverage, alphaBounds);
        boundsMeasured = 1;
    }
    if (FAILED(texture->UnlockRect(0))) {
        ReleaseTexture();
        return GE_FAIL;
    }
    return copied;
}

GEResultEnum TextureDX9::CreateDefaultPool(u32 w, u32 h, DWORD usage)
{
    IDirect3DDevice9* device = dx9 ? dx9->GetDevice() : nullptr;
    // Any previous texture is released even when there is no device, so a failed call leaves
    // nothing behind.
    ReleaseTexture();
    opaque = 0;
    coverage.clear();
    boundsMeasured = 0;
    decodedFrom.reset();
    if (!device)
        return GE_FAIL;
    if (FAILED(device->CreateTexture(w, h, 1, usage, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr))) {
        texture = nullptr;
        return GE_FAIL;
    }
    renderer->NoteDeviceChange();
    return GE_OK;
}

GEResultEnum TextureDX9::CreateRenderTarget(u32 w, u32 h)
{
    // The size and kind are recorded before creation, so Restore can rebuild the same texture
    // after a reset even if this attempt fails.
    width = w;
    height = h;
    renderTarget = 1;
    dynamic = 0;
    return CreateDefaultPool(w, h, D3DUSAGE_RENDERTARGET);
}

GEResultEnum TextureDX9::CreateDynamic(u32 w, u32 h)
{
    width = w;
    height = h;
    renderTarget = 0;
    dynamic = 1;
    return CreateDefaultPool(w, h, D3DUSAGE_DYNAMIC);
}

bool TextureDX9::IsOpaqueAt(int x, int y)
{
    if (pending)
        (void)Decode(); // a failure is logged and leaves a clear texel
    NoteUse();
    if (x < 0 || y < 0 || static_cast<u32>(x) >= width || static_cast<u32>(y) >= height ||
        mask.GetCount() == 0)
        return false;
    // Row-major index: in a 100-wide texture, (3, 2) reads entry 203.
    return mask.Get(static_cast<u32>(y) * width + static_cast<u32>(x));
}

bool TextureDX9::ReleaseDecoded()
{
    // Only a texture decoded from a kept source can be dropped. Its source moves back to pending,
    // and the next GetDeviceTexture, GetMask or IsOpaqueAt decodes it again.
    if (!decodedFrom || pending || renderTarget || dynamic)
        return false;
    ReleaseTexture();
    mask.Resize(0);
    pending = std::move(decodedFrom);
    return true;
}

GEResultEnum TextureDX9::Restore()
{
    // Default-pool textures come back at their recorded size with empty contents. A managed
    // texture survives the reset untouched.
    if (renderTarget)
        return CreateRenderTarget(width, height);
    if (dynamic)
        return CreateDynamic(width, height);
    return GE_OK;
}

GEResultEnum TextureDX9::ReleaseDeviceObjects()
{
    // Default-pool resources must be freed before the device can be reset, while the runtime keeps
    // managed ones.
    if (renderTarget || dynamic)
        ReleaseTexture();
    return GE_OK;
}

GEResultEnum TextureDX9::Lock(u32* words, u32* pitch, void** bits)
{
    if (!dynamic || !texture)
        return GE_FAIL;
    D3DLOCKED_RECT locked{};
    // D3DLOCK_DISCARD hands out fresh memory, so the caller must rewrite the whole texture. words
    // counts 32-bit units over the full pitch: a height of 64 with a pitch of 1024 bytes gives
    // 16384.
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD)))
        return GE_FAIL;
    *bits = locked.pBits;
    *pitch = static_cast<u32>(locked.Pitch);
    *words = static_cast<u32>(u64(height) * static_cast<u32>(locked.Pitch) / 4);
    return GE_OK;
}

GEResultEnum TextureDX9::Unlock()
{
    if (!dynamic || !texture)
        return GE_FAIL;
    renderer->NoteDeviceChange();
    return SUCCEEDED(texture->UnlockRect(0)) ? GE_OK : GE_FAIL;
}

IDirect3DSurface9* TextureDX9::GetSurface()
{
    // A failed fetch leaves surface null, so the next call tries again.
    if (!surface && texture && FAILED(texture->GetSurfaceLevel(0, &surface)))
        surface = nullptr;
    return surface;
}

} // namespace render

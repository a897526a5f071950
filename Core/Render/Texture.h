#pragma once
#include "Core/Base/Types.h"
#include "Core/Render/PendingImage.h"

#include <memory>
#include <vector>

namespace render {

class Render;
class ImageData;

// A device texture: made from a decoded image, as a render target, or as a
// dynamic texture the CPU writes. It registers with its renderer for as long as
// it lives, so that default-pool textures can be released and recreated around
// a device loss.
class Texture {
public:
    explicit Texture(Render* renderer);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    virtual GEResultEnum CreateFromImage(ImageData& image) = 0;
    virtual GEResultEnum CreateRenderTarget(u32 w, u32 h) = 0;
    virtual GEResultEnum CreateDynamic(u32 w, u32 h) = 0;
    // Opacity-mask test for hit tests; false outside the texture.
    virtual bool IsOpaqueAt(int x, int y) = 0;
    virtual GEResultEnum Restore() = 0;
    virtual GEResultEnum ReleaseDeviceObjects() = 0;
    virtual GEResultEnum Lock(u32* words, u32* pitch, void** bits) = 0;
    virtual GEResultEnum Unlock() = 0;

    Render* GetRenderer() const { return renderer; }
    u32 GetWidth() const { return width; }
    u32 GetHeight() const { return height; }

    // A texture of that size whose image is decoded (CreateFromImage) only when it is
    // first used; until then it holds nothing.
    void Defer(u32 w, u32 h, std::unique_ptr<PendingImage> image);
    bool IsPending() const { return pending != nullptr; }
    // Pending, and its file given to a worker thread to decode before it is used.
    bool IsDecodedAhead() const;
    // Every texel of the image it was made from fully opaque: drawn in full colour, the
    // texture hides what lies under it, and blending it changes no pixel.
    bool IsOpaque()
    {
        if (pending)
            (void)Decode(); // a failure is logged and leaves a clear texture
        return opaque != 0;
    }

    // Side of the square cells of the coverage grid, in texels.
    static constexpr u32 kCoverCell = 32;
    // One byte per cell of a large image, rows of ceil(width / kCoverCell) cells, top
    // row first: non-zero where a texel of the cell has some alpha. Empty when the
    // texture did not measure it (small, compressed or not made from an image): then
    // every cell counts as covered.
    const std::vector<u8>& GetCoverage()
    {
        if (pending)
            (void)Decode(); // a failure is logged and leaves a clear texture
        return coverage;
    }

    // The smallest rectangle of texels, [x0, x1) x [y0, y1), outside which every texel
    // is fully clear; empty (x0 == x1) when all of them are. The whole texture when it
    // did not measure its alpha (compressed, or not made from an image).
    struct AlphaBounds {
        u32 x0, y0, x1, y1;
    };
    AlphaBounds GetAlphaBounds()
    {
        if (pending)
            (void)Decode(); // a failure is logged and leaves a clear texture
        return boundsMeasured ? alphaBounds : AlphaBounds{0, 0, width, height};
    }

    // Decodes a deferred image now. One that fails to decode leaves the texture fully
    // transparent, so that it draws nothing and is hit nowhere (logged).
    GEResultEnum Decode();

    // A texture decoded from a deferred image can let its texels go and wait for its
    // next use again, which decodes the same file anew; true when it did. Others (made
    // from an image in memory, render targets, dynamic textures) keep theirs.
    virtual bool ReleaseDecoded() { return false; }
    // The renderer's count of frames begun when the texture was last drawn, hit-tested
    // or decoded.
    u64 LastUse() const { return lastUse; }
    // A draw asks for the texture (every draw, so it is kept cheap).
    void NoteUse()
    {
        if (useClock)
            lastUse = *useClock;
    }

protected:
    Render* renderer;
    const u64* useClock = nullptr; // the renderer's count of frames begun
    u32 width = 0;
    u32 height = 0;
    u32 reserved = 0;
    u64 lastUse = 0;
    std::unique_ptr<PendingImage> pending;
    u8 opaque = 0;
    std::vector<u8> coverage;
    AlphaBounds alphaBounds{0, 0, 0, 0};
    u8 boundsMeasured = 0;
    // The deferred image this texture's texels were decoded from, kept to decode again.
    std::unique_ptr<PendingImage> decodedFrom;
};

} // namespace render

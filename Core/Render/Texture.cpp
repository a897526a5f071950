/*
 * Ties a texture's life to its renderer's list and decodes deferred images on first need. Defer
 * stores the size and the pending image; Decode moves that image out, decodes it once, keeps it in
 * decodedFrom for a later decode, and on failure gives the texture one clear texel.
 */
#include "Core/Render/Texture.h"
#include "Core/Render/AlphaMask.h"
#include "Core/Render/ImageData.h"
#include "Core/Render/PendingImage.h"
#include "Core/Render/Render.h"

#include <cstring>

namespace render {

Texture::Texture(Render* renderer) : renderer(renderer)
{
    if (renderer) {
        renderer->RegisterTexture(this);
        // NoteUse copies this counter into lastUse; a texture made without a renderer keeps
        // lastUse at zero.
        useClock = &renderer->FramesBegun();
    }
}

Texture::~Texture()
{
    if (renderer)
        renderer->UnregisterTexture(this);
}

bool Texture::IsDecodedAhead() const
{
    return pending && pending->IsDecodedAhead();
}

void Texture::Defer(u32 w, u32 h, std::unique_ptr<PendingImage> image)
{
    width = w;
    height = h;
    pending = std::move(image);
    decodedFrom.reset();
}

namespace {

// What a texture whose image cannot be decoded shows: one clear texel.
class ClearTexel : public ImageData {
public:
    ClearTexel()
    {
        width = height = 1;
        bytesPerPixel = 4;
    }
    GEResultEnum Load(base::Stream*, const wchar_t*) override { return GE_OK; }
    GEResultEnum CopyPixels(i32, i32, void* bits, AlphaMask* mask, i32) override
    {
        std::memset(bits, 0, 4);
        if (mask)
            mask->Set(0, false);
        return GE_OK;
    }
};

} // namespace

GEResultEnum Texture::Decode()
{
    if (!pending)
        return GE_OK;
    // Moved out first: after any outcome IsPending is false, and a later Decode returns GE_OK at
    // once.
    std::unique_ptr<PendingImage> image = std::move(pending);
    const GEResultEnum result = image->DecodeInto(*this);
    NoteUse();
    if (result == GE_OK) {
        decodedFrom = std::move(image);
        return GE_OK;
    }
    // A stand-in so that nothing draws garbage; the decode's failure is what is told.
    ClearTexel clear;
    (void)CreateFromImage(clear);
    return result;
}

} // namespace render

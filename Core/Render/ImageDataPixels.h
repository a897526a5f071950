#pragma once
// An image decoded into memory ahead of its texture: A8R8G8B8 words, rows top first,
// copied into the texture as the DevIL decoder would copy the same file, with the
// same opacity mask (its threshold, ImageDataDevil::kOpaqueFrom).
#include "Core/Render/ImageData.h"

#include <memory>
#include <vector>

namespace render {

class ImageDataPixels : public ImageData {
public:
    // A PNG of the plain kind that DevIL reads sample for sample (8-bit RGBA or RGB,
    // not interlaced, no chunk that changes colours or transparency), decoded; null
    // for any other file, damaged ones included. Never logs, so that it may run on
    // any thread: a file it refuses goes to the DevIL decoder, which tells why.
    static std::unique_ptr<ImageDataPixels> FromPlainPng(const std::vector<u8>& file);

    GEResultEnum Load(base::Stream* stream, const wchar_t* extension) override;
    GEResultEnum CopyPixels(i32 pitch, i32 unused1, void* bits, AlphaMask* mask, i32 unused2) override;

private:
    std::vector<u8> pixels; // width x height words
};

} // namespace render

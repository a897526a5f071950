/*
 * Decodes plain PNG files from memory with libpng into rows of B, G, R, A bytes, so that such
 * files do not need the DevIL decoder. FromPlainPng first walks the chunk list without
 * decompressing anything, then reads the size from the header chunk, sizes the pixel buffer and
 * runs the libpng decode into it; any refusal or error gives null. After that, Load only reports
 * whether pixels are held, and CopyPixels copies each row into the texture's pitch and fills the
 * opacity mask from the alpha bytes.
 */
#include "Core/Render/ImageDataPixels.h"
#include "Core/Render/AlphaMask.h"
#include "Core/Render/ImageDataDevil.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace render {

namespace {

u32 BigEndian(const u8* p)
{
    // PNG stores its integers with the most significant byte first.
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]);
}

// The file's chunks, each whole and in order: IHDR first, then only image data (and
// text or time notes, which change no sample) up to IEND, nothing after it.
bool IsPlainPng(const std::vector<u8>& file)
{
    static const u8 kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The smallest accepted file is the 8-byte signature plus a whole IHDR chunk: 12 bytes of
    // length, type and CRC around 13 bytes of data.
    if (file.size() < 8 + 25 || std::memcmp(file.data(), kSignature, 8) != 0)
        return false;
    size_t at = 8;
    bool first = true;
    while (at + 12 <= file.size()) {
        const u32 length = BigEndian(file.data() + at);
        // PNG allows no length above 2^31 - 1, and the second test keeps the chunk, with its type
        // and CRC, inside the file.
        if (length > 0x7FFFFFFFu || at + 12 + size_t(length) > file.size())
            return false;
        const u8* type = file.data() + at + 4;
        if (first) {
            const u8* header = type + 4;
            // IHDR must come first and hold 13 bytes: byte 8 is the bit depth (only 8 is
            // accepted), byte 9 the colour type (6 for RGBA or 2 for RGB) and byte 12 the
            // interlace method (only 0, none).
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13 || header[8] != 8 ||
                (header[9] != 6 && header[9] != 2) || header[12] != 0)
                return false;
            first = false;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            // IEND must end the file exactly, so any trailing byte makes the file refused.
            return at + 12 == file.size();
        } else if (std::memcmp(type, "IDAT", 4) != 0 && std::memcmp(type, "tEXt", 4) != 0 &&
                   std::memcmp(type, "zTXt", 4) != 0 && std::memcmp(type, "iTXt", 4) != 0 &&
                   std::memcmp(type, "tIME", 4) != 0) {
            return false;
        }
        at += 12 + size_t(length);
    }
    // Running out of whole chunks before reaching IEND makes the file refused.
    return false;
}

struct Reader {
    const u8* data;
    size_t size;
    size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    // at never passes size, so size - at cannot wrap; a read past the end raises a libpng error,
    // which leaves through Fail.
    if (count > reader->size - reader->at)
        png_error(png, "short file");
    std::memcpy(out, reader->data + reader->at, count);
    reader->at += count;
}

// Warnings are dropped, so decoding never logs.
void Quiet(png_structp, png_const_charp) {}

void Fail(png_structp png, png_const_charp)
{
    // An error jumps back to the setjmp in Decode instead of returning into libpng.
    png_longjmp(png, 1);
}

// Decodes into `pixels` (sized by the caller from the header); false on any error.
// Kept free of objects with destructors: an error leaves through longjmp.
bool Decode(const std::vector<u8>& file, u32 width, u32 height, u8* pixels)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    Reader reader{file.data(), file.size(), 0};
    // rows is volatile so that a value set after setjmp is still seen when an error jumps back; on
    // an early error it is still null, and delete[] of null does nothing.
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        delete[] rows;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
#ifdef PNG_IGNORE_ADLER32
    // Every chunk's CRC is still checked, and it covers the compressed bytes already;
    // the stream's own checksum would add up to a fifth to the decode.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png, info);
    // The size must match what FromPlainPng read, since the caller sized pixels from it.
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height)
        png_error(png, "size");
    // BGR order, plus a 0xFF filler after RGB samples, gives B, G, R, A bytes per texel for both
    // accepted colour types.
    png_set_bgr(png);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    // Any row size other than 4 bytes per texel is refused here, before a single row is written
    // into pixels.
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4)
        png_error(png, "row size");
    rows = new png_bytep[height];
    // Each row pointer goes straight into the caller's buffer, top row first, with rows width x 4
    // bytes apart.
    for (u32 y = 0; y < height; ++y)
        rows[y] = pixels + size_t(y) * width * 4;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    delete[] rows;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

std::unique_ptr<ImageDataPixels> ImageDataPixels::FromPlainPng(const std::vector<u8>& file)
{
    if (!IsPlainPng(file))
        return nullptr;
    // Width and height are the first two fields of IHDR; 8 signature bytes plus 4 of length and 4
    // of type put them at offsets 16 and 20.
    const u32 w = BigEndian(file.data() + 16);
    const u32 h = BigEndian(file.data() + 20);
    // Zero or oversized sides are refused before the buffer is allocated; its size of w x h x 4
    // bytes is computed in size_t.
    if (w == 0 || h == 0 || w > u32(kMaxImageSide) || h > u32(kMaxImageSide))
        return nullptr;
    auto image = std::make_unique<ImageDataPixels>();
    image->pixels.resize(size_t(w) * h * 4);
    if (!Decode(file, w, h, image->pixels.data()))
        return nullptr;
    image->width = i32(w);
    image->height = i32(h);
    image->bytesPerPixel = 4;
    return image;
}

GEResultEnum ImageDataPixels::Load(base::Stream*, const wchar_t*)
{
    // The pixels come from FromPlainPng, so the stream and extension are not read, and an object
    // with no pixels fails.
    return pixels.empty() ? GE_FAIL : GE_OK;
}

GEResultEnum ImageDataPixels::CopyPixels(i32 pitch, i32, void* bits, AlphaMask* mask, i32)
{
    // The pitch must hold a whole row of width x 4 bytes, and a negative pitch fails.
    if (!bits || pixels.empty() || pitch < 0 || u64(pitch) < u64(width) * 4)
        return GE_FAIL;
    const u32 w = u32(width);
    u8* out = static_cast<u8*>(bits);
    for (u32 y = 0; y < u32(height); ++y) {
        const u8* row = pixels.data() + size_t(y) * w * 4;
        std::memcpy(out + u64(y) * u32(pitch), row, size_t(w) * 4);
        if (mask)
            mask->SetFromAlpha(y * w, row + 3, 4, w, ImageDataDevil::kOpaqueFrom);
    }
    return GE_OK;
}

} // namespace render

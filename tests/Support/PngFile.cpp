/*
 * Writes and reads the tests' PNG pictures with libpng. WritePngRows drives the low-level write
 * API one row at a time, and WritePng feeds it slices of one flat buffer. ReadPng uses the
 * simplified read API and asks for a byte order that yields the same 0xAARRGGBB words the writer
 * takes.
 */
#include "tests/Support/PngFile.h"

#include <algorithm>
#include <cstdio>
#include <png.h>

bool WritePngRows(const std::string& path, int width, int height,
                  const std::function<void(int y, std::uint32_t* row)>& fill)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width));
    std::vector<png_byte> row(static_cast<size_t>(width) * 4);
    // libpng reports any error during the write by jumping back to this setjmp with a nonzero
    // value, which takes the else branch, so the function returns false after the cleanup below.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            fill(y, pixels.data());
            for (size_t x = 0; x < pixels.size(); ++x) {
                const std::uint32_t p = pixels[x];
                // Red sits at bits 16..23, green at 8..15 and blue at 0..7. For example,
                // 0x80FF8040 becomes the bytes FF 80 40 FF, and the input's own alpha byte is
                // dropped.
                row[x * 4 + 0] = static_cast<png_byte>(p >> 16);
                row[x * 4 + 1] = static_cast<png_byte>(p >> 8);
                row[x * 4 + 2] = static_cast<png_byte>(p);
                row[x * 4 + 3] = 255; // the window is opaque
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    // Destroys whichever of the two structures was created; a null argument skips one that failed.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    std::fclose(file);
    return ok;
}

bool WritePng(const std::string& path, const std::vector<std::uint32_t>& argb, int width, int height)
{
    return WritePngRows(path, width, height, [&](int y, std::uint32_t* row) {
        const size_t from = static_cast<size_t>(y) * static_cast<size_t>(width);
        std::copy(argb.begin() + static_cast<std::ptrdiff_t>(from),
                  argb.begin() + static_cast<std::ptrdiff_t>(from + static_cast<size_t>(width)), row);
    });
}

bool ReadPng(const std::string& path, std::vector<std::uint32_t>& argb, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Must be set between begin and finish, because libpng converts whatever the file holds into
    // this format during finish_read.
    image.format = PNG_FORMAT_BGRA; // little-endian words of 0xAARRGGBB
    std::vector<std::uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    // On failure the outputs are left untouched, since width, height and argb are written only
    // after every pixel has been read.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    argb.swap(pixels);
    return true;
}

#pragma once
// Pictures of the tests as PNG files: screenshots written, content images read back.
// Pixels are 0xAARRGGBB, top row first.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Writes an opaque RGB picture; false when the file cannot be written.
bool WritePng(const std::string& path, const std::vector<std::uint32_t>& argb, int width, int height);
// The same, a row at a time: `fill` writes the `width` pixels of row y. A picture far
// larger than the test should hold in memory is written so.
bool WritePngRows(const std::string& path, int width, int height,
                  const std::function<void(int y, std::uint32_t* row)>& fill);
// Reads any PNG (palette, grey and 16-bit ones converted); false when the file is
// missing or not a PNG.
bool ReadPng(const std::string& path, std::vector<std::uint32_t>& argb, int& width, int& height);

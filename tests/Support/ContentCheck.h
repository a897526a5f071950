#pragma once
// What the damaged-content tests share: the generated content's files as written, and
// whether the game's window shows a picture a player can use.
#include "tests/Support/GameHarness.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

// A file of the generated content (relative to the data folder); empty when missing.
inline std::string ReadContent(const std::string& relative)
{
    std::ifstream in(std::filesystem::path(GE_BINARY_DIR "/content") / relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether the window shows a picture rather than one colour (a black window).
inline bool ShowsAPicture(GameHarness& h)
{
    std::vector<std::uint32_t> argb;
    int width = 0, height = 0;
    if (!h.ReadPixels(argb, width, height) || argb.empty())
        return false;
    std::set<std::uint32_t> colours;
    for (size_t i = 0; i < argb.size(); i += 97)
        colours.insert(argb[i] & 0xFFFFFF);
    return colours.size() >= 8;
}

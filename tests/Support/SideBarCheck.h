#pragma once
// The check run over every screenshot: beside the 4:3 picture (left and right of it on
// a wider screen, above and below it on a taller one) stand the bars, where nothing
// but black is drawn, or, left and right, the side panels, which the game puts there on
// purpose: each fills its bar whole, drawn from the picture's edge outward, as tall as
// the bar (or taller, when the bar is wider than the panel at that height).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class SideBarCheck {
public:
    // The side panels of the generated content under `contentFolder` ("td/data/sides").
    explicit SideBarCheck(const std::filesystem::path& contentFolder);

    enum class Bars { None, Black, Panels, Other };
    struct Reading {
        Bars bars = Bars::None;
        std::string detail; // for Other: what is drawn where
    };
    // What the bars of a screenshot (0xAARRGGBB, top row first) hold.
    Reading Read(const std::vector<std::uint32_t>& argb, int width, int height) const;
    // An empty text when the bars are black, hold the panels or are not there;
    // otherwise what is drawn where.
    std::string Check(const std::vector<std::uint32_t>& argb, int width, int height) const;

    // Whether the panels could be read.
    bool Ready() const { return leftWidth > 0 && rightWidth > 0; }

private:
    std::vector<std::uint32_t> left, right;
    int leftWidth = 0, leftHeight = 0, rightWidth = 0, rightHeight = 0;
};

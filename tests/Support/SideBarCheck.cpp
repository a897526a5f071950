/*
 * Reads what a screenshot shows in the bars beside its 4:3 picture. Read derives the bar size from
 * the screenshot's shape. It then tests each bar pixel twice: once against black, and once against
 * the side panel as the game scales and places it, with Sample imitating the texture filter.
 * Finding collects the mismatches of each reading with their bounding box. The two side bars must
 * agree for a result other than Other.
 */
#include "tests/Support/SideBarCheck.h"
#include "tests/Support/PngFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace {

// Per channel: the panels are filtered when scaled, and the filter rounds.
constexpr int kTolerance = 4;

// Compares only the blue, green and red bytes and ignores alpha. For example, 0x00FF0000 and
// 0xFFFB0000 are near, because a red gap of 4 is still within tolerance.
bool Near(std::uint32_t a, std::uint32_t b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
            kTolerance)
            return false;
    return true;
}

// The pixels of a bar that differ from what one reading of it expects, and where.
struct Finding {
    long count = 0;
    int left = std::numeric_limits<int>::max(), right = -1, top = std::numeric_limits<int>::max(),
        bottom = -1;
    void Add(int x, int y)
    {
        ++count;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    std::string Where() const
    {
        std::ostringstream text;
        text << count << " pixels, within x " << left << ".." << right << ", y " << top << ".." << bottom;
        return text.str();
    }
};

// The panel's colour at texel coordinates (u, v) as a scaled picture is drawn: between
// the four nearest texel centres, the edge texels repeated.
std::uint32_t Sample(const std::vector<std::uint32_t>& panel, int w, int h, double u, double v)
{
    // Texel centres sit at half-integer coordinates. For example, u = 1.0 gives fu = 0.5, i0 = 0
    // and a = 0.5, an even blend of texels 0 and 1, while u = 0.5 lands on texel 0 alone. The
    // alpha of the result stays zero.
    const double fu = u - 0.5, fv = v - 0.5;
    const int i0 = static_cast<int>(std::floor(fu)), j0 = static_cast<int>(std::floor(fv));
    const double a = fu - i0, b = fv - j0;
    const auto texel = [&](int i, int j) {
        return panel[static_cast<size_t>(std::clamp(j, 0, h - 1)) * static_cast<size_t>(w) +
                     static_cast<size_t>(std::clamp(i, 0, w - 1))];
    };
    const std::uint32_t t00 = texel(i0, j0), t10 = texel(i0 + 1, j0), t01 = texel(i0, j0 + 1),
                        t11 = texel(i0 + 1, j0 + 1);
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const auto c = [shift](std::uint32_t t) { return static_cast<double>((t >> shift) & 0xFF); };
        const double value =
            (1 - a) * (1 - b) * c(t00) + a * (1 - b) * c(t10) + (1 - a) * b * c(t01) + a * b * c(t11);
        out |= static_cast<std::uint32_t>(std::lround(value)) << shift;
    }
    return out;
}

const char* Name(SideBarCheck::Bars bars)
{
    switch (bars) {
    case SideBarCheck::Bars::None:
        return "none";
    case SideBarCheck::Bars::Black:
        return "black";
    case SideBarCheck::Bars::Panels:
        return "the side panels";
    default:
        return "other";
    }
}

} // namespace

SideBarCheck::SideBarCheck(const std::filesystem::path& contentFolder)
{
    const std::filesystem::path sides = contentFolder / "td" / "data" / "sides";
    // A panel that cannot be read leaves its width at zero. Ready then reports false, and Read
    // counts every pixel on that side as unlike its panel.
    if (!ReadPng((sides / "l.png").string(), left, leftWidth, leftHeight))
        leftWidth = leftHeight = 0;
    if (!ReadPng((sides / "r.png").string(), right, rightWidth, rightHeight))
        rightWidth = rightHeight = 0;
}

SideBarCheck::Reading SideBarCheck::Read(const std::vector<std::uint32_t>& argb, int width, int height) const
{
    if (width <= 0 || height <= 0 || argb.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return Reading{};
    const auto pixel = [&](int x, int y) {
        return argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFFu;
    };
    // Narrower than 4:3. For example, at 1024x1024, width*3/4 is 768 and bar is 128, so rows
    // 0..127 and 896..1023 are checked; the inner loop condition skips the rows of the picture. A
    // bar under one pixel, as at 1024x769, reads as None.
    if (width * 3 < height * 4) {
        // Taller than the picture: black above and below it.
        const double bar = (height - width * 3 / 4) * 0.5;
        const int top = static_cast<int>(std::floor(bar)), bottom = static_cast<int>(std::ceil(height - bar));
        if (top <= 0)
            return Reading{};
        Finding lit;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width && (y < top || y >= bottom); ++x)
                if (!Near(pixel(x, y), 0))
                    lit.Add(x, y);
        if (lit.count == 0)
            return Reading{Bars::Black, {}};
        return Reading{Bars::Other, "the bars above and below the picture are not black: " + lit.Where()};
    }
    // As wide as the picture or wider: the bars left and right, as the game fits it.
    const double bar = (width - height * 4 / 3) * 0.5;
    // A bar under one pixel reads as None. For example, at 1920x1080, 1080*4/3 is 1440 and bar is
    // 240, so columns 0..239 and 1680..1919 are the bars.
    if (bar < 1.0)
        return Reading{};
    struct Side {
        const char* name;
        int from, to; // client columns of the bar
        const std::vector<std::uint32_t>& panel;
        int panelWidth, panelHeight;
        bool panelRightAligned; // the left panel ends at the picture's left edge
    };
    const Side sides[] = {
        {"left", 0, static_cast<int>(std::floor(bar)), left, leftWidth, leftHeight, true},
        {"right", static_cast<int>(std::ceil(width - bar)), width, right, rightWidth, rightHeight, false},
    };
    Bars seen[2] = {Bars::Other, Bars::Other};
    std::string detail;
    for (int s = 0; s < 2; ++s) {
        const Side& side = sides[s];
        Finding black, panel;
        const bool havePanel = side.panelWidth > 0 && side.panelHeight > 0;
        // The panel is scaled so it covers its bar whole in both height and width. For example, a
        // 256x768 panel beside a 240-wide bar at height 1080 gets max(1.40625, 0.9375) = 1.40625
        // and is 360 wide. The left panel therefore starts at 240 - 360 = -120, with its outer
        // part off screen.
        const double scale =
            havePanel ? std::max(static_cast<double>(height) / side.panelHeight, bar / side.panelWidth) : 1.0;
        const double panelLeft = side.panelRightAligned ? bar - side.panelWidth * scale : width - bar;
        for (int y = 0; y < height; ++y)
            for (int x = side.from; x < side.to; ++x) {
                const std::uint32_t p = pixel(x, y);
                if (!Near(p, 0))
                    black.Add(x, y);
                // Each pixel centre is mapped back into panel texels. Without a panel every pixel
                // counts as a mismatch, so that side can read Black but never Panels.
                if (!havePanel || !Near(p, Sample(side.panel, side.panelWidth, side.panelHeight,
                                                  (x + 0.5 - panelLeft) / scale, (y + 0.5) / scale) &
                                               0xFFFFFFu))
                    panel.Add(x, y);
            }
        if (black.count == 0) {
            seen[s] = Bars::Black;
        } else if (panel.count == 0) {
            seen[s] = Bars::Panels;
        } else {
            // When neither reading fits, the detail reports the reading with fewer mismatched
            // pixels.
            const bool likePanel = panel.count < black.count;
            detail += std::string(detail.empty() ? "" : "; ") + side.name + " bar: " +
                      (likePanel ? panel.Where() + " differ from the side panel"
                                 : black.Where() + " are not black");
        }
    }
    // Both sides must agree. Left black with right panels, for example, gives Other; because each
    // side matched cleanly, the detail is then built from Name.
    if (seen[0] == seen[1] && seen[0] != Bars::Other)
        return Reading{seen[0], {}};
    if (detail.empty())
        detail = std::string("the left bar shows ") + Name(seen[0]) + ", the right bar " + Name(seen[1]);
    return Reading{Bars::Other, detail};
}

std::string SideBarCheck::Check(const std::vector<std::uint32_t>& argb, int width, int height) const
{
    // Drops the kind, so None, Black and Panels all give an empty text.
    return Read(argb, width, height).detail;
}

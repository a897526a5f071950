// Action descriptors and the layer-style readers built on them.
#include "Core/Psd/PsdDescriptor.h"

#include "Core/Psd/PsdReader.h"

#include <algorithm>
#include <cmath>

namespace {

// Packs a four-character literal into a key with PsdKey; being constexpr, the result can serve as
// a case label in the switches below.
constexpr u32 T(const char (&k)[5])
{
    return PsdKey(k);
}

// Converts toward zero, but returns 0 for NaN, infinities and magnitudes of 2147483647 or more,
// because the negated comparison is also true for NaN. For example 3.9 gives 3, -3.9 gives -3 and
// 1e10 gives 0.
i32 Truncate(double v)
{
    if (!(std::fabs(v) < 2147483647.0))
        return 0;
    return static_cast<i32>(v);
}

// NaN and values at or below zero give 0, values of 255 or more give 255, and anything between is
// truncated, so 127.9 gives 127.
u8 ClampByte(double v)
{
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? u8{255} : static_cast<u8>(v);
}

} // namespace

// Starts as the identity map (table[i] == i), so a contour that is never read maps each input
// level to itself.
PsdContour::PsdContour()
{
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<u8>(i);
}

// Guards nesting depth: at kMaxDepth it calls Fail and returns false, and callers then return
// without reading. Each successful Enter must be matched by a Leave, as in the "obj " case of
// SkipItem.
bool PsdDescriptorReader::Enter()
{
    if (depth >= kMaxDepth) {
        Fail();
        return false;
    }
    ++depth;
    return true;
}

// The name is a count of 2-byte units, widened to u64 before doubling so the product cannot wrap.
// The class key is stored in classKey, which Color reads later. Returns false once the cursor has
// run past the end.
bool PsdDescriptorReader::ReadHeader()
{
    const u32 nameUnits = c.U32();
    c.Skip(u64(nameUnits) * 2);
    classKey = c.Key();
    return !c.Overrun();
}

void PsdDescriptorReader::SkipDescriptor()
{
    // The visitor declines every key, so nothing in the descriptor is kept.
    Walk([](const std::string&, u32) { return false; });
}

// Advances the cursor past one item of the given type without keeping its value. It does nothing
// once the reader has failed or the cursor has overrun. An unknown type is reported through
// Unreadable only when the cursor has not overrun, so a truncated stream is not blamed on an
// unknown type.
void PsdDescriptorReader::SkipItem(u32 type)
{
    if (!Ok() || c.Overrun())
        return;
    switch (type) {
    // A reference holds a count of parts, each led by a form key that decides how many fields
    // follow. Enter and Leave bracket the loop so deeply nested input stops at kMaxDepth.
    case T("obj "): {
        if (!Enter())
            return;
        const u32 count = c.U32();
        for (u32 i = 0; i < count && Ok() && !c.Overrun(); ++i) {
            const u32 form = c.U32();
            switch (form) {
            case T("prop"):
                c.Unicode();
                c.Key();
                c.Key();
                break;
            case T("Clss"):
                c.Unicode();
                c.Key();
                break;
            case T("Enmr"):
                c.Unicode();
                c.Key();
                c.Key();
                c.Key();
                break;
            case T("rele"):
                c.Unicode();
                c.Key();
                c.U32();
                break;
            case T("Idnt"):
            case T("indx"):
                c.U32();
                break;
            case T("name"):
                c.Unicode();
                break;
            default:
                // A reference part we cannot size: the rest of the block is unreadable.
                if (!c.Overrun())
                    Unreadable(form);
                break;
            }
        }
        Leave();
        break;
    }
    case T("Objc"):
    case T("GlbO"):
        SkipDescriptor();
        break;
    case T("VlLs"):
        // The visitor declines every entry.
        List(type, [](u32) { return false; });
        break;
    case T("doub"):
        c.Skip(8);
        break;
    case T("UntF"):
        c.Skip(12);
        break;
    case T("TEXT"):
        c.Unicode();
        break;
    case T("enum"):
        c.Key();
        c.Key();
        break;
    case T("long"):
        c.Skip(4);
        break;
    case T("comp"):
        c.Skip(8);
        break;
    case T("bool"):
        c.Skip(1);
        break;
    case T("type"):
    case T("GlbC"):
        c.Unicode();
        c.Key();
        break;
    case T("alis"):
    case T("tdta"):
    case T("Pth "):
        // Length-prefixed blobs: a u32 byte count, then that many bytes.
        c.Skip(c.U32());
        break;
    case T("UnFl"): {
        // A 4-byte unit key, then a count of 8-byte values; the count is widened to u64 before the
        // multiply.
        c.Skip(4);
        c.Skip(u64(c.U32()) * 8);
        break;
    }
    default:
        if (!c.Overrun())
            Unreadable(type);
        break;
    }
}

// Returns the numeric value of an item. "UntF" skips its 4-byte unit key before the double, "long"
// is signed, and any non-numeric type is skipped and yields 0.0.
double PsdDescriptorReader::Number(u32 type)
{
    switch (type) {
    case T("doub"):
        return c.Double();
    case T("UntF"):
        c.Skip(4);
        return c.Double();
    case T("long"):
        return c.I32();
    case T("comp"): {
        // The high half is read in its own statement, so it is always read before the low half.
        // The two halves are joined and reinterpreted as signed: 0xFFFFFFFF and 0xFFFFFFFE give
        // -2.
        const u64 high = c.U32();
        return static_cast<double>(static_cast<i64>((high << 32) | c.U32()));
    }
    default:
        SkipItem(type);
        return 0.0;
    }
}

i32 PsdDescriptorReader::Integer(u32 type)
{
    return Truncate(Number(type));
}

// Turns a percentage into a rounded byte: 0 gives 0.5 and then 0, 100 lands on 255, and values
// above 100 or below 0 clamp to 255 or 0.
u8 PsdDescriptorReader::Opacity(u32 type)
{
    return ClampByte(Number(type) * 2.55 + 0.5);
}

// Only a "bool" item is read, as one byte where any nonzero value means true; other types are
// skipped and give false.
bool PsdDescriptorReader::Bool(u32 type)
{
    if (type != T("bool")) {
        SkipItem(type);
        return false;
    }
    return c.U8() != 0;
}

// The first key (the enum's type) is discarded and the value key is returned. Other item types are
// skipped and give an empty string.
std::string PsdDescriptorReader::Enum(u32 type)
{
    if (type != T("enum")) {
        SkipItem(type);
        return std::string();
    }
    c.Key();
    return c.Key();
}

// Non-text items are skipped and give an empty string.
std::wstring PsdDescriptorReader::Text(u32 type)
{
    if (type != T("TEXT")) {
        SkipItem(type);
        return std::wstring();
    }
    return c.Unicode();
}

// Component keys are matched by column across all colour models, so "Rd  ", "H   ", "Cyn ", "Lmnc"
// and "Gry " all fill v[0] and "Blck" fills v[3]. The class taken from the object decides the
// conversion. A colour with no items leaves colorClass empty and falls to the RGB path with zeros,
// giving opaque black.
u32 PsdDescriptorReader::Color(u32 type)
{
    // Read item by item, so colours of every class and key form stay in step.
    double v[4] = {0.0, 0.0, 0.0, 0.0};
    std::string colorClass;
    const bool read = Object(type, [&](const std::string& key, u32 itemType) {
        // The class is taken from classKey when the first item arrives.
        if (colorClass.empty())
            colorClass = classKey;
        static const char* const keys[][4] = {{"Rd  ", "Grn ", "Bl  ", nullptr},
                                              {"H   ", "Strt", "Brgh", nullptr},
                                              {"Cyn ", "Mgnt", "Ylw ", "Blck"},
                                              {"Lmnc", "A   ", "B   ", nullptr},
                                              {"Gry ", nullptr, nullptr, nullptr}};
        for (const auto& row : keys)
            for (int i = 0; i < 4; ++i)
                if (row[i] && key == row[i]) {
                    v[i] = Number(itemType);
                    return true;
                }
        return false;
    });
    // If Object reports failure, the result is opaque black.
    if (!read)
        return 0xFF000000u;
    // Hue is truncated to whole degrees, and saturation and brightness are percentages scaled to
    // 0..1.
    if (colorClass == "HSBC")
        return HsbToArgb(Truncate(v[0]), v[1] / 100.0, v[2] / 100.0);
    if (colorClass == "CMYC")
        return CmykToArgb(v[0] / 100.0, v[1] / 100.0, v[2] / 100.0, v[3] / 100.0);
    if (colorClass == "LbCl")
        return LabToArgb(0xFF, Truncate(v[0]), Truncate(v[1]), Truncate(v[2]));
    // Grey is an ink percentage, so it is inverted: 0 gives 255 (white) and 100 gives 0.
    if (colorClass == "Grsc") {
        const u32 g = ClampByte(255.0 - v[0] * 2.55);
        return 0xFF000000u | (g << 16) | (g << 8) | g;
    }
    // Any other class, RGB included, truncates each component and then clamps it to a byte: 300.7
    // gives 255 and 12.9 gives 12.
    const auto byte = [](double d) { return u32(ClampByte(static_cast<double>(Truncate(d)))); };
    return 0xFF000000u | (byte(v[0]) << 16) | (byte(v[1]) << 8) | byte(v[2]);
}

// Returns the key's index in the table, so the table's order is the numbering stored in the layer
// data ("Scrn" gives 7). Unknown keys and non-enum items give 0, the index of "Nrml". Reordering
// the table changes every stored value.
u32 PsdDescriptorReader::BlendMode(u32 type)
{
    const std::string key = Enum(type);
    static const char* const names[] = {
        "Nrml",    "Dslv",        "Drkn", "Mltp", "CBrn", "linearBurn", "Lghn",        "Scrn",
        "CDdg",    "linearDodge", "Ovrl", "SftL", "HrdL", "vividLight", "linearLight", "pinLight",
        "hardMix", "Dfrn",        "Xclu", "H   ", "Strt", "Clr ",       "Lmns",
    };
    for (u32 i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (key == names[i])
            return i;
    return 0;
}

// "Lnr " gives 0 through "Dmnd", which gives 4. Unknown or non-enum values give 0. The loop bound
// of 5 must match the table's length.
u32 PsdDescriptorReader::GradientType(u32 type)
{
    const std::string key = Enum(type);
    static const char* const names[] = {"Lnr ", "Rdl ", "Angl", "Rflc", "Dmnd"};
    for (u32 i = 0; i < 5; ++i)
        if (key == names[i])
            return i;
    return 0;
}

// "PrBL" gives 1, "Slmt" gives 2, and anything else gives 0.
u32 PsdDescriptorReader::BevelTechnique(u32 type)
{
    const std::string key = Enum(type);
    if (key == "PrBL")
        return 1;
    if (key == "Slmt")
        return 2;
    return 0;
}

// Reads a gradient descriptor into g. Stops from "Clrs" and "Trns" are appended to the existing
// vectors; in the lfx2 path these vectors start empty because ReadSection resets the whole section
// first. A stop is appended even if its object yields no keys, keeping its defaults.
void PsdDescriptorReader::Gradient(u32 type, PsdGradient& g)
{
    Object(type, [&](const std::string& key, u32 t) {
        const PsdDescriptorItem item(*this, key, t);
        if (item.Is("Clrs")) {
            List(t, [&](u32 entryType) {
                PsdColorStop stop;
                Object(entryType, [&](const std::string& k, u32 st) {
                    const PsdDescriptorItem stopItem(*this, k, st);
                    if (stopItem.Is("Type")) {
                        const std::string kind = Enum(st);
                        // A foreground stop gives 1, a background stop gives 2, and a user colour
                        // gives 0.
                        stop.type = kind == "FrgC" ? 1 : kind == "BckC" ? 2 : 0;
                        return true;
                    }
                    // The || chain stops at the first helper that returns true, so the item is
                    // offered to each helper in turn.
                    return stopItem.Color("Clr ", stop.color) || stopItem.Integer("Lctn", stop.location) ||
                           stopItem.Integer("Mdpn", stop.midpoint);
                });
                g.colorStops.push_back(stop);
                return true;
            });
            return true;
        }
        if (item.Is("Trns")) {
            List(t, [&](u32 entryType) {
                PsdTransparencyStop stop;
                Object(entryType, [&](const std::string& k, u32 st) {
                    const PsdDescriptorItem stopItem(*this, k, st);
                    return stopItem.Opacity("Opct", stop.opacity) ||
                           stopItem.Integer("Lctn", stop.location) || stopItem.Integer("Mdpn", stop.midpoint);
                });
                g.transparencyStops.push_back(stop);
                return true;
            });
            return true;
        }
        return item.Text("Nm  ", g.name) || item.Enum("GrdF", g.form) || item.Integer("Intr", g.smoothness);
    });
}

void PsdDescriptorReader::Pattern(u32 type, PsdPatternRef& p)
{
    Object(type, [&](const std::string& key, u32 t) {
        const PsdDescriptorItem item(*this, key, t);
        return item.Text("Nm  ", p.name) || item.Text("Idnt", p.id);
    });
}

// "Hrzn" goes to x and "Vrtc" to y; keys that are absent leave PsdPoint's defaults.
PsdPoint PsdDescriptorReader::Point(u32 type)
{
    PsdPoint point;
    Object(type, [&](const std::string& key, u32 t) {
        const PsdDescriptorItem item(*this, key, t);
        return item.Integer("Hrzn", point.x) || item.Integer("Vrtc", point.y);
    });
    return point;
}

// Reads the "Crv " list of points, clamping each coordinate to a byte; a point whose "Cnty" flag
// is false is a corner. The contour's table is rebuilt only when at least one point was read;
// otherwise it is left as it was.
void PsdDescriptorReader::Contour(u32 type, PsdContour& contour)
{
    int xs[kMaxContourPoints], ys[kMaxContourPoints];
    bool corners[kMaxContourPoints];
    int n = 0;
    Object(type, [&](const std::string& key, u32 t) {
        if (key != "Crv ")
            return false;
        List(t, [&](u32 entryType) {
            int x = 0, y = 0;
            bool continuity = false;
            Object(entryType, [&](const std::string& k, u32 pt) {
                if (k == "Hrzn")
                    x = ClampByte(Number(pt));
                else if (k == "Vrtc")
                    y = ClampByte(Number(pt));
                else if (k == "Cnty")
                    continuity = Bool(pt);
                else
                    return false;
                return true;
            });
            // Points past the table's capacity are read (to stay in step) but not kept.
            if (n < kMaxContourPoints) {
                xs[n] = x;
                ys[n] = y;
                corners[n] = !continuity;
                ++n;
            }
            return true;
        });
        return true;
    });
    if (n > 0)
        ComputeContourTable(contour.table.data(), n, xs, ys, corners);
}

// Fills a 256-entry lookup from n control points (table must hold 256 entries and each array n
// values). Inputs before the first x map to y[0], and inputs from the last x onward map to y[n-1].
// Each pair of neighbouring points is joined by a Catmull-Rom cubic sampled at 512 steps. With one
// point at (100, 50), both edge loops write 50, the curve loop is skipped, and every entry becomes
// 50.
void ComputeContourTable(u8* table, int n, const int* x, const int* y, const bool* corner)
{
    if (n < 1)
        return;
    const auto clamp = [](double v) { return v <= 0.0 ? 0 : v >= 255.0 ? 255 : static_cast<int>(v); };
    for (int i = 0; i < clamp(x[0]); ++i)
        table[i] = static_cast<u8>(clamp(y[0]));
    for (int i = clamp(x[n - 1]); i < 256; ++i)
        table[i] = static_cast<u8>(clamp(y[n - 1]));
    const double d = 1.0 / 512.0;
    for (int i = 0; i + 1 < n; ++i) {
        // The outer control points are the neighbours, clamped to the ends of the list. At a
        // corner the point itself is repeated instead, so the curve does not bend through the
        // neighbour on that side.
        const int p[4] = {corner[i] ? i : std::max(i - 1, 0), i, i + 1,
                          corner[i + 1] ? i + 1 : std::min(i + 2, n - 1)};
        double f[2][4];
        for (int axis = 0; axis < 2; ++axis) {
            const int* v = axis == 0 ? x : y;
            const double g0 = v[p[0]], g1 = v[p[1]], g2 = v[p[2]], g3 = v[p[3]];
            // These are the Catmull-Rom coefficients of t^3, t^2, t and 1 for this segment.
            const double a = -0.5 * g0 + 1.5 * g1 - 1.5 * g2 + 0.5 * g3;
            const double b = g0 - 2.5 * g1 + 2.0 * g2 - 0.5 * g3;
            const double cc = -0.5 * g0 + 0.5 * g2;
            const double e = g1;
            f[axis][0] = e;
            // The forward differences use step d = 1/512: the first, second and third differences
            // of the cubic at t = 0. The third difference is constant, so 512 rounds of additions
            // reach t = 1 using only additions.
            f[axis][1] = a * d * d * d + b * d * d + cc * d;
            f[axis][2] = 6 * a * d * d * d + 2 * b * d * d;
            f[axis][3] = 6 * a * d * d * d;
        }
        // The start sample is truncated, while later samples add 0.5 and are then truncated. An
        // entry is written only when the rounded position changes, which lets a steep segment
        // leave gaps that earlier writes or the edge fills keep.
        int px = clamp(f[0][0]), py = clamp(f[1][0]);
        table[px] = static_cast<u8>(py);
        for (int step = 0; step < 512; ++step) {
            for (int axis = 0; axis < 2; ++axis) {
                f[axis][0] += f[axis][1];
                f[axis][1] += f[axis][2];
                f[axis][2] += f[axis][3];
            }
            const int rx = clamp(static_cast<double>(static_cast<int>(f[0][0] + 0.5)));
            const int ry = clamp(static_cast<double>(static_cast<int>(f[1][0] + 0.5)));
            if (rx != px || ry != py) {
                table[rx] = static_cast<u8>(ry);
                px = rx;
                py = ry;
            }
        }
    }
    // The control points are written last, so each one sits exactly at its own x and overrides any
    // rounded curve sample that landed there.
    for (int k = 0; k < n; ++k)
        table[clamp(x[k])] = static_cast<u8>(clamp(y[k]));
}

namespace {

// Effect sections of "lfx2": each is reset to its defaults and filled by key, and
// `onItem` reads the keys that the section knows.
template <class S, class F> void ReadSection(PsdDescriptorReader& r, u32 type, S& section, F&& onItem)
{
    // The reset means keys absent from the descriptor keep their defaults, and nothing from an
    // earlier read survives.
    section = S();
    r.Object(type, [&](const std::string& k, u32 t) { return onItem(PsdDescriptorItem(r, k, t)); });
}

// The keys of every section that is blended onto the layer.
template <class S> bool ReadBlending(const PsdDescriptorItem& item, S& s)
{
    return item.Bool("enab", s.enabled) || item.BlendMode("Md  ", s.blendMode) ||
           item.Opacity("Opct", s.opacity);
}

// A colour is also copied into nativeColor. "layerConceals" is claimed only for the outer (drop)
// shadow; for an inner shadow that key is declined.
void ReadShadow(PsdDescriptorReader& r, u32 type, PsdShadow& s, bool outer)
{
    ReadSection(r, type, s, [&](const PsdDescriptorItem& item) {
        if (item.Color("Clr ", s.color)) {
            s.nativeColor = s.color;
            return true;
        }
        return ReadBlending(item, s) || item.Bool("uglg", s.useGlobalLight) ||
               item.Integer("lagl", s.angle) || item.Integer("Dstn", s.distance) ||
               item.Integer("Ckmt", s.spread) || item.Integer("blur", s.size) ||
               item.Integer("Nose", s.noise) || item.Bool("AntA", s.antiAliased) ||
               item.Contour("TrnS", s.contour) || (outer && item.Bool("layerConceals", s.knocksOut));
    });
}

// "Clr " sets fillType 0 and "Grad" sets fillType 1, so whichever comes later in the stream
// decides the fill. "glwS" is claimed only for inner glows, where "SrcC" gives 0 and any other
// source gives 1.
void ReadGlow(PsdDescriptorReader& r, u32 type, PsdGlow& g, bool inner)
{
    ReadSection(r, type, g, [&](const PsdDescriptorItem& item) {
        if (item.Color("Clr ", g.color)) {
            g.fillType = 0;
            g.nativeColor = g.color;
            return true;
        }
        if (item.Gradient("Grad", g.gradient)) {
            g.fillType = 1;
            return true;
        }
        std::string source;
        if (inner && item.Enum("glwS", source)) {
            g.source = source == "SrcC" ? 0 : 1;
            return true;
        }
        return ReadBlending(item, g) || item.BevelTechnique("GlwT", g.technique) ||
               item.Integer("Ckmt", g.spread) || item.Integer("blur", g.size) ||
               item.Integer("Nose", g.noise) || item.Integer("ShdN", g.shadingNoise) ||
               item.Bool("AntA", g.antiAliased) || item.Contour("TrnS", g.contour) ||
               item.Integer("Inpr", g.range);
    });
}

// Bevel does not use ReadBlending, because it carries separate blend modes and opacities for
// highlight and shadow.
void ReadBevel(PsdDescriptorReader& r, u32 type, PsdBevelEmboss& b)
{
    ReadSection(r, type, b, [&](const PsdDescriptorItem& item) {
        std::string value;
        if (item.Enum("bvlS", value)) {
            // An unknown style still consumes the key but leaves b.style at its reset value.
            static const char* const styles[] = {"OtrB", "InrB", "Embs", "PlEb", "strokeEmboss"};
            for (u32 i = 0; i < 5; ++i)
                if (value == styles[i])
                    b.style = i;
            return true;
        }
        if (item.Enum("bvlD", value)) {
            // "Out " gives 1, and any other direction gives 0.
            b.direction = value == "Out " ? 1 : 0;
            return true;
        }
        return item.Bool("enab", b.enabled) || item.BevelTechnique("bvlT", b.technique) ||
               item.Integer("srgR", b.depth) || item.Integer("blur", b.size) ||
               item.Integer("Sftn", b.soften) || item.Integer("lagl", b.angle) ||
               item.Integer("Lald", b.altitude) || item.Bool("uglg", b.useGlobalLight) ||
               item.Contour("TrnS", b.glossContour) || item.Bool("antialiasGloss", b.antiAliasGloss) ||
               item.BlendMode("hglM", b.highlightBlendMode) || item.Color("hglC", b.highlightColor) ||
               item.Opacity("hglO", b.highlightOpacity) || item.BlendMode("sdwM", b.shadowBlendMode) ||
               item.Color("sdwC", b.shadowColor) || item.Opacity("sdwO", b.shadowOpacity) ||
               item.Bool("useShape", b.useShape) || item.Contour("MpgS", b.contour) ||
               item.Bool("AntA", b.antiAliased) || item.Integer("Inpr", b.range) ||
               item.Bool("useTexture", b.useTexture) || item.Pattern("Ptrn", b.pattern) ||
               item.Integer("Scl ", b.scale) || item.Integer("textureDepth", b.textureDepth) ||
               item.Bool("InvT", b.invertTexture) || item.Bool("Algn", b.alignWithLayer) ||
               item.Point("phase", b.phase);
    });
}

void ReadSatin(PsdDescriptorReader& r, u32 type, PsdSatin& s)
{
    ReadSection(r, type, s, [&](const PsdDescriptorItem& item) {
        // A satin's colour does not set nativeColor, unlike the shadow, glow and solid-fill
        // readers.
        return ReadBlending(item, s) || item.Color("Clr ", s.color) || item.Bool("AntA", s.antiAliased) ||
               item.Bool("Invr", s.invert) || item.Integer("lagl", s.angle) ||
               item.Integer("Dstn", s.distance) || item.Integer("blur", s.size) ||
               item.Contour("MpgS", s.contour);
    });
}

// The colour is copied into nativeColor as in ReadShadow; the other keys are the shared blending
// ones.
void ReadSolidFill(PsdDescriptorReader& r, u32 type, PsdSolidFill& s)
{
    ReadSection(r, type, s, [&](const PsdDescriptorItem& item) {
        if (item.Color("Clr ", s.color)) {
            s.nativeColor = s.color;
            return true;
        }
        return ReadBlending(item, s);
    });
}

// Reads the gradient, its placement and its type into the overlay section, along with the shared
// blending keys.
void ReadGradientOverlay(PsdDescriptorReader& r, u32 type, PsdGradientOverlay& g)
{
    ReadSection(r, type, g, [&](const PsdDescriptorItem& item) {
        return ReadBlending(item, g) || item.Gradient("Grad", g.gradient) || item.Integer("Angl", g.angle) ||
               item.GradientType("Type", g.type) || item.Bool("Rvrs", g.reverse) ||
               item.Bool("Algn", g.alignWithLayer) || item.Integer("Scl ", g.scale) ||
               item.Point("Ofst", g.offset);
    });
}

// Note that "Algn" is stored in linkWithLayer here, whereas the gradient overlay stores it in
// alignWithLayer.
void ReadPatternOverlay(PsdDescriptorReader& r, u32 type, PsdPatternOverlay& p)
{
    ReadSection(r, type, p, [&](const PsdDescriptorItem& item) {
        return ReadBlending(item, p) || item.Pattern("Ptrn", p.pattern) || item.Integer("Scl ", p.scale) ||
               item.Bool("Algn", p.linkWithLayer) || item.Point("phase", p.phase);
    });
}

void ReadStroke(PsdDescriptorReader& r, u32 type, PsdStroke& s)
{
    ReadSection(r, type, s, [&](const PsdDescriptorItem& item) {
        std::string value;
        if (item.Enum("Styl", value)) {
            // "InsF" (inside) gives 1, "CtrF" (centre) gives 2, and anything else gives 0.
            s.position = value == "InsF" ? 1 : value == "CtrF" ? 2 : 0;
            return true;
        }
        if (item.Enum("PntT", value)) {
            // "GrFl" gives gradient fill 1, "Ptrn" gives pattern fill 2, and anything else gives 0
            // (colour).
            s.fillType = value == "GrFl" ? 1 : value == "Ptrn" ? 2 : 0;
            return true;
        }
        return ReadBlending(item, s) || item.Integer("Sz  ", s.size) || item.Color("Clr ", s.color) ||
               item.Gradient("Grad", s.gradient) || item.Integer("Angl", s.angle) ||
               item.GradientType("Type", s.gradientType) || item.Bool("Rvrs", s.reverse) ||
               item.Bool("Algn", s.alignWithLayer) || item.Integer("Scl ", s.scale) ||
               item.Point("Ofst", s.offset) || item.Pattern("Ptrn", s.pattern) ||
               item.Bool("Lnkd", s.linkWithLayer) || item.Point("phase", s.phase);
    });
}

// Sets both the present and the read flag for one effect index.
void Mark(PsdLayerEffects& e, int section)
{
    e.present[section] = 1;
    e.read[section] = 1;
}

// The blend mode of an "lrFX" record: "8BIM" and a key.
[[nodiscard]] bool ReadLrfxBlend(PsdCursor& c, u32& mode)
{
    // On a mismatched signature it returns false without reading the key, and mode is left as it
    // was.
    if (c.U32() != PsdKey("8BIM"))
        return false;
    mode = c.BlendKey();
    return true;
}

// A fixed-order binary record: the reads must follow the stream's field order exactly. If the
// blend signature fails, the fields read so far stay filled and the error is returned. Version 2
// carries a separate native colour; otherwise the colour is copied.
int ReadLrfxShadow(PsdCursor& c, u32 version, PsdShadow& s)
{
    s = PsdShadow();
    s.size = c.I32();
    s.spread = c.I32();
    s.angle = c.I32();
    s.distance = c.I32();
    s.color = c.Color();
    if (!ReadLrfxBlend(c, s.blendMode))
        return PSD_ERR_BLEND_SIGNATURE;
    s.enabled = c.U8() != 0;
    s.useGlobalLight = c.U8() != 0;
    s.opacity = c.U8();
    s.nativeColor = version == 2 ? c.Color() : s.color;
    return PSD_OK;
}

// Version 2 adds a byte before the native colour. For an inner glow, a nonzero byte sets source to
// 0; for an outer glow the byte is read and ignored, which keeps the cursor in step.
int ReadLrfxGlow(PsdCursor& c, u32 version, PsdGlow& g, bool inner)
{
    g = PsdGlow();
    g.size = c.I32();
    g.range = c.I32();
    g.color = c.Color();
    if (!ReadLrfxBlend(c, g.blendMode))
        return PSD_ERR_BLEND_SIGNATURE;
    g.enabled = c.U8() != 0;
    g.opacity = c.U8();
    if (version == 2) {
        if (inner && c.U8() != 0)
            g.source = 0;
        g.nativeColor = c.Color();
    } else {
        g.nativeColor = g.color;
    }
    return PSD_OK;
}

// In version 2, the colours that follow replace the highlight and shadow colours read earlier.
int ReadLrfxBevel(PsdCursor& c, u32 version, PsdBevelEmboss& b)
{
    b = PsdBevelEmboss();
    b.angle = c.I32();
    b.size = c.I32();
    b.soften = c.I32();
    if (!ReadLrfxBlend(c, b.highlightBlendMode) || !ReadLrfxBlend(c, b.shadowBlendMode))
        return PSD_ERR_BLEND_SIGNATURE;
    b.highlightColor = c.Color();
    b.shadowColor = c.Color();
    b.style = c.U8();
    b.highlightOpacity = c.U8();
    b.shadowOpacity = c.U8();
    b.enabled = c.U8() != 0;
    b.useGlobalLight = c.U8() != 0;
    b.direction = c.U8();
    if (version == 2) {
        b.highlightColor = c.Color();
        b.shadowColor = c.Color();
    }
    return PSD_OK;
}

// This is reached only for version 2 records, so the native colour is always present.
int ReadLrfxSolidFill(PsdCursor& c, PsdSolidFill& s)
{
    s = PsdSolidFill();
    if (!ReadLrfxBlend(c, s.blendMode))
        return PSD_ERR_BLEND_SIGNATURE;
    s.color = c.Color();
    s.opacity = c.U8();
    s.enabled = c.U8() != 0;
    s.nativeColor = c.Color();
    return PSD_OK;
}

} // namespace

// Reads the older fixed-layout effects block: a u16 version that must be 0, a u16 count, then
// records of "8BIM", key, size and version. It returns at the first error; records before it stay
// stored. The count is kept as i16 but looped as u16, so 0xFFFF is stored as -1 and still loops
// 65535 times.
int ReadPsdEffectsLrfx(PsdCursor& c, PsdLayerEffects& e)
{
    if (c.U16() != 0)
        return PSD_ERR_EFFECTS_VERSION;
    e.effectCount = static_cast<i16>(c.U16());
    const u16 count = static_cast<u16>(e.effectCount);
    for (u32 i = 0; i < count; ++i) {
        if (c.U32() != PsdKey("8BIM"))
            return PSD_ERR_EFFECTS_SIGNATURE;
        if (c.Remaining() < 4)
            return PSD_ERR_EFFECTS_KEY;
        const u32 key = c.U32();
        const u32 size = c.U32();
        // The size counts from the record's version field onward, so the next record starts at
        // start + size; for example, start 100 with size 51 resumes at 151.
        const u32 start = c.Position();
        const u32 version = c.U32();
        // Shadows, glows and bevel accept version 0 or 2, solid fill only version 2, and the
        // common-state record only version 0.
        const bool v02 = version == 0 || version == 2;
        int status = PSD_OK;
        switch (key) {
        case PsdKey("cmnS"):
            if (version != 0)
                return PSD_ERR_EFFECTS_COMMON;
            // Reads the visibility byte, then two bytes that are skipped.
            e.visible = c.U8();
            c.U16();
            break;
        case PsdKey("dsdw"):
            if (!v02)
                return PSD_ERR_EFFECT_SHADOW;
            status = ReadLrfxShadow(c, version, e.dropShadow);
            // Mark runs before the status check; when status is an error the function returns
            // right after.
            Mark(e, PSD_FX_DROP_SHADOW);
            break;
        case PsdKey("isdw"):
            if (!v02)
                return PSD_ERR_EFFECT_SHADOW;
            status = ReadLrfxShadow(c, version, e.innerShadow);
            Mark(e, PSD_FX_INNER_SHADOW);
            break;
        case PsdKey("oglw"):
            if (!v02)
                return PSD_ERR_EFFECT_OUTER_GLOW;
            status = ReadLrfxGlow(c, version, e.outerGlow, false);
            Mark(e, PSD_FX_OUTER_GLOW);
            break;
        case PsdKey("iglw"):
            if (!v02)
                return PSD_ERR_EFFECT_INNER_GLOW;
            status = ReadLrfxGlow(c, version, e.innerGlow, true);
            Mark(e, PSD_FX_INNER_GLOW);
            break;
        case PsdKey("bevl"):
            if (!v02)
                return PSD_ERR_EFFECT_BEVEL;
            status = ReadLrfxBevel(c, version, e.bevel);
            Mark(e, PSD_FX_BEVEL);
            break;
        case PsdKey("sofi"):
            if (version != 2)
                return PSD_ERR_EFFECT_SOLID_FILL;
            status = ReadLrfxSolidFill(c, e.solidFill);
            Mark(e, PSD_FX_SOLID_FILL);
            break;
        default:
            return PSD_ERR_EFFECTS_KEY;
        }
        if (status != PSD_OK)
            return status;
        // Each record says its own size; the next one starts there whatever we read.
        c.SeekTo(static_cast<u32>(std::min<u64>(u64(start) + size, c.Size())));
    }
    return PSD_OK;
}

// Reads the descriptor-based effects block. It requires object version 0 and descriptor version
// 16. Each known top-level key is handed to its section reader, and sections are marked and
// counted in effectCount. "Scl " and "masterFXSwitch" set values without counting, and unknown
// keys are declined. The unreadable code and the returned status both come from the reader once
// Walk ends.
int ReadPsdEffectsLfx2(PsdCursor& c, PsdLayerEffects& e, u32& unreadable)
{
    // Cleared first, so the caller sees 0 even when the version check fails.
    unreadable = 0;
    const u32 objectVersion = c.U32();
    const u32 descriptorVersion = c.U32();
    if (objectVersion != 0 || descriptorVersion != 16)
        return PSD_ERR_EFFECTS_VERSION;
    PsdDescriptorReader r(c, PSD_ERR_EFFECTS_VERSION);
    r.Walk([&](const std::string& k, u32 t) {
        int section = -1;
        if (k == "Scl ")
            e.scale = r.Integer(t);
        else if (k == "masterFXSwitch")
            e.visible = r.Bool(t) ? 1 : 0;
        else if (k == "DrSh") {
            ReadShadow(r, t, e.dropShadow, true);
            section = PSD_FX_DROP_SHADOW;
        } else if (k == "IrSh") {
            ReadShadow(r, t, e.innerShadow, false);
            section = PSD_FX_INNER_SHADOW;
        } else if (k == "OrGl") {
            ReadGlow(r, t, e.outerGlow, false);
            section = PSD_FX_OUTER_GLOW;
        } else if (k == "IrGl") {
            ReadGlow(r, t, e.innerGlow, true);
            section = PSD_FX_INNER_GLOW;
        } else if (k == "ebbl") {
            ReadBevel(r, t, e.bevel);
            section = PSD_FX_BEVEL;
        } else if (k == "ChFX") {
            ReadSatin(r, t, e.satin);
            section = PSD_FX_SATIN;
        } else if (k == "SoFi") {
            ReadSolidFill(r, t, e.solidFill);
            section = PSD_FX_SOLID_FILL;
        } else if (k == "GrFl") {
            ReadGradientOverlay(r, t, e.gradientOverlay);
            section = PSD_FX_GRADIENT_OVERLAY;
        } else if (k == "patternFill") {
            ReadPatternOverlay(r, t, e.patternOverlay);
            section = PSD_FX_PATTERN_OVERLAY;
        } else if (k == "FrFX") {
            ReadStroke(r, t, e.stroke);
            section = PSD_FX_STROKE;
        } else
            return false;
        // Only the effect sections set section; scale and the master switch leave it at -1, so
        // they are neither marked nor counted.
        if (section >= 0) {
            Mark(e, section);
            ++e.effectCount;
        }
        return true;
    });
    unreadable = r.UnreadableCode();
    return r.Status();
}

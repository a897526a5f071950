// Bitmap fonts on a recording back end: the checks made while loading a font file,
// measuring, and where line breaking, alignment and kerning put every glyph.
#include "Core/Render/BMFont.h"
#include "Core/Render/BufferDoubleCache.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Math/BoundingBox.h"
#include "Core/Render/Shader.h"
#include "Core/Render/ShaderTextured.h"
#include "Core/Render/Vertex.h"
#include "Core/Resource/ResourceManager.h"
#include "tests/File/FileTestSupport.h"
#include "tests/Render/ImageTestSupport.h"
#include "tests/Render/MemoryTexture.h"
#include "tests/Support/LogCapture.h"
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <tuple>

namespace {

// Every glyph 10 units apart, 8 wide and 10 high with offsets (1, 2); space 5; 'W'
// advances 30; 'x' lives on page 1; the pair "AV" kerns by -4.
std::string FontXml()
{
    // Builds the glyph list with a stream so the space, the 26 capitals and 'x' come to the 28
    // that the chars count attribute states.
    std::ostringstream chars;
    // Every glyph sits at (0, 0) on its page with height 10 and offsets (1, 2), so a drawn quad's
    // top-left is always the pen position plus (1, 2).
    auto glyph = [&chars](int id, int advance, int width, int page) {
        chars << "<char id=\"" << id << "\" x=\"0\" y=\"0\" width=\"" << width
              << "\" height=\"10\" xoffset=\"1\" "
              << "yoffset=\"2\" xadvance=\"" << advance << "\" page=\"" << page << "\" chnl=\"15\"/>\n";
    };
    // The space has width 0, so it advances the pen by 5 but no test ever sees a quad for it.
    glyph(32, 5, 0, 0);
    for (int c = 'A'; c <= 'Z'; ++c)
        glyph(c, c == 'W' ? 30 : 10, c == 'W' ? 28 : 8, 0);
    glyph('x', 10, 8, 1);
    return "<?xml version=\"1.0\"?>\n<font>\n"
           "<info face=\"Test\" size=\"16\" bold=\"0\" italic=\"0\" charset=\"\" unicode=\"1\" "
           "stretchH=\"100\" "
           "smooth=\"1\" aa=\"1\" padding=\"0,0,0,0\" spacing=\"1,1\" outline=\"0\"/>\n"
           "<common lineHeight=\"18\" base=\"12\" scaleW=\"64\" scaleH=\"64\" pages=\"2\" packed=\"0\" "
           "alphaChnl=\"0\" redChnl=\"4\" greenChnl=\"4\" blueChnl=\"4\"/>\n"
           "<pages>\n<page id=\"0\" file=\"page0.dds\"/>\n<page id=\"1\" file=\"page1.dds\"/>\n</pages>\n"
           "<chars count=\"28\">\n" +
           chars.str() +
           "</chars>\n"
           "<kernings count=\"1\">\n<kerning first=\"65\" second=\"86\" amount=\"-4\"/>\n</kernings>\n"
           "</font>\n";
}

// Replaces only the first match. A pattern that is not found fails the test instead of quietly
// leaving the good file in place, which would let a refusal case pass or fail for the wrong
// reason.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// One glyph's screen rectangle, taken from the quad's first vertex (top-left) and third vertex
// (bottom-right).
struct Quad {
    float left, top, right, bottom;
};

class FontTest : public TempFolderTest {
protected:
    // Each test starts with a recording renderer and two white 64 x 64 pages under fonts/. The
    // font is loaded and a scene is open, so a test can draw at once. A failed ASSERT here stops
    // the test before its body runs.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(test::StartBuiltinGraphics(render, geom, mult, tint, graphics));
        const std::string page = imgtest::Bytes(imgtest::MakeDds(
            64, 64, 1, 0x41, nullptr, 32, imgtest::BgraBytes(std::vector<u32>(64 * 64, 0xFFFFFFFFu))));
        Put("fonts/page0.dds", page);
        Put("fonts/page1.dds", page);
        Put("fonts/test.fnt", FontXml());
        font = Load(L"fonts/test");
        ASSERT_TRUE(font && font->IsLoaded());
        ASSERT_EQ(render.BeginScene(), GE_OK);
    }
    // Lets go of the font handle first, then the graphics, and only then the temporary folder that
    // the files live in.
    void TearDown() override
    {
        font.Reset();
        graphics.reset();
        TempFolderTest::TearDown();
    }

    // Pictures for page 1 cut short of the 64 x 64 layout, as packers trim them: in both
    // directions, and in one.
    void PutTrimmedPages()
    {
        // Both pictures are white and one level deep. "trimmed" is 60 x 62 and is short in both
        // directions. "narrow" is 59 x 64 and is short in width only.
        for (const auto& [file, w, h] :
             {std::tuple{"fonts/trimmed.dds", 60u, 62u}, {"fonts/narrow.dds", 59u, 64u}})
            Put(file, imgtest::Bytes(imgtest::MakeDds(w, h, 1, 0x41, nullptr, 32,
                                                      imgtest::BgraBytes(std::vector<u32>(w * h, ~0u)))));
    }

    // The renderer is set on the handle before Load, because the pages are loaded as textures
    // through it. The result of Load is ignored, and each test checks IsLoaded and the log itself.
    resource::ResourceHandle<render::BMFont> Load(const std::wstring& name)
    {
        auto handle = resource::ResourceManager::Get<render::BMFont>(name);
        handle->renderer = &render;
        (void)handle->Load(); // the tests look at what loaded
        return handle;
    }

    // Draws `text` and returns every glyph quad in drawing order (before the
    // half-pixel snap), and the number of indexed draws.
    std::vector<Quad> Draw(const std::wstring& text, const render::TextLayout& layout, int* draws = nullptr)
    {
        // The request lives only inside the block, so it is finished before EndScene closes the
        // scene. The layout must be set while the request is still alive.
        EXPECT_EQ(graphics->SetFont(font), GE_OK);
        {
            auto request = graphics->DrawText(text);
            request.params.layout = layout;
        }
        EXPECT_EQ(render.EndScene(), GE_OK);
        // The log is cleared after EndScene, so only the commands replayed by ExecuteCommands are
        // parsed below.
        render.log.clear();
        EXPECT_EQ(render.ExecuteCommands(), GE_OK);
        std::vector<Quad> quads;
        auto* cache = render::GetVertexCache<render::SVertex2D>(render);
        auto* device = static_cast<test::MemoryVertexBuffer*>(cache->GetMainBuffer()->GetDevice());
        int calls = 0;
        // Each "drawindexed" line is read as primitive type, size, first index, index count, first
        // vertex and vertex span. Every 4 vertices from the first vertex onward make one glyph
        // quad.
        for (const std::string& line : render.log) {
            std::istringstream in(line);
            std::string word;
            u32 type = 0, size = 0, start = 0, count = 0, minVertex = 0, span = 0;
            in >> word;
            if (word != "drawindexed")
                continue;
            ++calls;
            in >> type >> size >> start >> count >> minVertex >> span;
            for (u32 q = 0; q < span / 4; ++q) {
                render::SVertex2D v[4];
                std::memcpy(v, device->storage.data() + size_t(minVertex + q * 4) * sizeof(render::SVertex2D),
                            sizeof v);
                // Adds back the half pixel that the vertices are moved up and left, so a glyph at
                // pen 0 reads as left 1, top 2. For example, a vertex x of 0.5 becomes 1.
                quads.push_back(Quad{v[0].x + 0.5f, v[0].y + 0.5f, v[2].x + 0.5f, v[2].y + 0.5f});
            }
        }
        if (draws)
            *draws = calls;
        // Opens a fresh scene so the next Draw or ReplayedVertices call in the same test can
        // record again.
        EXPECT_EQ(render.BeginScene(), GE_OK);
        return quads;
    }

    // Replays what was drawn since the scene began and returns its first `count` vertices
    // (after the half-pixel snap).
    std::vector<render::SVertex2D> ReplayedVertices(size_t count)
    {
        EXPECT_EQ(render.EndScene(), GE_OK);
        render.log.clear();
        EXPECT_EQ(render.ExecuteCommands(), GE_OK);
        auto* cache = render::GetVertexCache<render::SVertex2D>(render);
        auto* device = static_cast<test::MemoryVertexBuffer*>(cache->GetMainBuffer()->GetDevice());
        std::vector<render::SVertex2D> v(count);
        std::memcpy(v.data(), device->storage.data(), count * sizeof(render::SVertex2D));
        EXPECT_EQ(render.BeginScene(), GE_OK);
        return v;
    }

    // Checks only each glyph's left and top. A wrong glyph count stops this helper before it
    // indexes past the end, but the calling test goes on.
    static void ExpectLefts(const std::vector<Quad>& quads, const std::vector<std::pair<float, float>>& at)
    {
        ASSERT_EQ(quads.size(), at.size());
        for (size_t i = 0; i < at.size(); ++i) {
            EXPECT_FLOAT_EQ(quads[i].left, at[i].first) << "glyph " << i;
            EXPECT_FLOAT_EQ(quads[i].top, at[i].second) << "glyph " << i;
        }
    }

    // The renderer records the commands that Draw parses. The three shaders are kept alive for as
    // long as the graphics that was started with them.
    test::TextureRender render;
    std::unique_ptr<render::Shader> geom;
    std::unique_ptr<render::ShaderTextured> mult, tint;
    std::unique_ptr<render::Graphics> graphics;
    // Replaced by tests that load another font. TearDown resets whichever handle is held last.
    resource::ResourceHandle<render::BMFont> font;
};

TEST_F(FontTest, LoadingChecksEveryPartOfTheFile)
{
    const std::string good = FontXml();
    struct Case {
        const char* what;
        std::string xml;
        bool loads;
    };
    // Each case changes a single detail of the good file. The cases that still load show which
    // deviations are tolerated; every other case must be refused.
    const Case cases[] = {
        {"the file as written", good, true},
        {"the misspelt charset attribute", Replace(good, "charset=\"\"", "chasrset=\"\""), true},
        {"no kernings", Replace(good, "<kerning first=\"65\" second=\"86\" amount=\"-4\"/>", ""), true},
        {"no kernings element", good.substr(0, good.find("<kernings")) + "</font>", true},
        {"no charset at all", Replace(good, "charset=\"\" ", ""), false},
        {"unicode 0", Replace(good, "unicode=\"1\"", "unicode=\"0\""), false},
        {"packed 1", Replace(good, "packed=\"0\"", "packed=\"1\""), false},
        {"alphaChnl 1", Replace(good, "alphaChnl=\"0\"", "alphaChnl=\"1\""), false},
        {"redChnl 0", Replace(good, "redChnl=\"4\"", "redChnl=\"0\""), false},
        {"greenChnl 3", Replace(good, "greenChnl=\"4\"", "greenChnl=\"3\""), false},
        {"blueChnl 1", Replace(good, "blueChnl=\"4\"", "blueChnl=\"1\""), false},
        {"a page id equal to the page count", Replace(good, "<page id=\"1\"", "<page id=\"2\""), false},
        {"a page count no file could mean", Replace(good, "pages=\"2\"", "pages=\"4000000000\""), false},
        {"a page image that is missing", Replace(good, "page1.dds", "nothing.dds"), false},
        {"kerning to a character without a glyph", Replace(good, "second=\"86\"", "second=\"97\""), false},
        {"no chars", good.substr(0, good.find("<chars")) + "</font>", false},
        {"a char without xadvance", Replace(good, "xadvance=\"5\"", ""), false},
        {"a size that is no number", Replace(good, "size=\"16\"", "size=\"big\""), false},
        {"padding of three values", Replace(good, "padding=\"0,0,0,0\"", "padding=\"0,0,0\""), false},
        {"no common element", Replace(good, "<common ", "<uncommon "), false},
        {"another root element", Replace(Replace(good, "<font>", "<fnt>"), "</font>", "</fnt>"), false},
        {"a glyph width of -2^31", Replace(good, "width=\"8\"", "width=\"-2147483648\""), false},
        {"a glyph offset of -2^31", Replace(good, "xoffset=\"1\"", "xoffset=\"-2147483648\""), false},
        {"a glyph beyond its page",
         Replace(good, "x=\"0\" y=\"0\" width=\"8\"", "x=\"60\" y=\"0\" width=\"8\""), false},
        {"a glyph on a page the font lacks", Replace(good, "page=\"1\"", "page=\"7\""), false},
        {"a kerning of 1e30", Replace(good, "amount=\"-4\"", "amount=\"1e30\""), false},
        {"a page size of 0", Replace(good, "scaleW=\"64\"", "scaleW=\"0\""), false},
        {"a truncated file", good.substr(0, good.size() / 2), false},
        {"not XML at all", "info face=Test size=16", false},
    };
    // Each case gets its own file name, so no case reuses another case's file or handle.
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "fonts/case" + std::to_string(index++);
        Put(name + ".fnt", c.xml);
        LogCapture log;
        auto handle = Load(std::wstring(name.begin(), name.end()));
        EXPECT_EQ(handle->IsLoaded(), c.loads) << c.what;
        // A refused font must log exactly one line naming the font, hold no pages and answer no
        // glyphs. That rules out a half-loaded state.
        if (!c.loads) {
            EXPECT_EQ(log.Count(L"Font '"), 1)
                << c.what << ": " << std::string(log.text.begin(), log.text.end());
            EXPECT_TRUE(handle->pages.empty()) << c.what;
            EXPECT_FALSE(handle->HasGlyph(L'A')) << c.what << ": a refused font still answers for its glyphs";
        }
    }
    LogCapture log;
    // A missing file is also refused with one line, and that line names the file together with its
    // .fnt extension.
    EXPECT_FALSE(Load(L"fonts/absent")->IsLoaded());
    EXPECT_EQ(log.Count(L"Font 'fonts/absent.fnt' not found"), 1);
}

// Page layouts some writers produce, and sizes: read as meant where that is certain,
// else refused; either way with one line.
TEST_F(FontTest, PageLayoutsAndSizesOfOtherWriters)
{
    const std::string good = FontXml();
    const std::string pageOne = "<page id=\"1\" file=\"page1.dds\"/>\n";
    // A 128 x 128 picture, larger than the 64 x 64 that scaleW and scaleH lay the glyphs out on.
    Put("fonts/big.dds",
        imgtest::Bytes(imgtest::MakeDds(128, 128, 1, 0x41, nullptr, 32,
                                        imgtest::BgraBytes(std::vector<u32>(128 * 128, ~0u)))));
    PutTrimmedPages();
    const std::string onTrimmed = Replace(good, "page1.dds", "trimmed.dds");
    struct Case {
        const char* what;
        std::string xml;
        bool loads;
        const wchar_t* logged;
    };
    const Case cases[] = {
        {"each page in a pages element of its own", Replace(good, pageOne, "</pages>\n<pages>\n" + pageOne),
         true, L"2 \"pages\" elements"},
        {"a page with chars on it but no page element", Replace(good, pageOne, ""), false,
         L"chars are drawn from page 1"},
        {"a counted page no char uses and no element names", Replace(good, "pages=\"2\"", "pages=\"3\""),
         true, L"1 of its 3 pages"},
        {"a negative size", Replace(good, "size=\"16\"", "size=\"-16\""), true, L"is read as 16"},
        {"a page picture larger than scaleW and scaleH", Replace(good, "page1.dds", "big.dds"), false,
         L"page 1 is 128x128 but scaleW and scaleH lay the glyphs out on 64x64"},
        // Packers trim a page to what its glyphs cover.
        {"a page trimmed by its packer", onTrimmed, true,
         L"1 of its 2 pages are smaller than the 64x64 scaleW and scaleH say (page 1 is 60x62); every char "
         L"on "
         L"them lies inside the picture"},
        {"a page trimmed in one direction", Replace(good, "page1.dds", "narrow.dds"), true,
         L"1 of its 2 pages are smaller than the 64x64 scaleW and scaleH say (page 1 is 59x64)"},
        {"a trimmed page a char runs past",
         Replace(onTrimmed, "<char id=\"120\" x=\"0\"", "<char id=\"120\" x=\"56\""), false,
         L"page 1 is 60x62, smaller than the 64x64 scaleW and scaleH lay the glyphs out on, and char 120 "
         L"runs "
         L"past it"},
    };
    // Whether a case loads or is refused, it must log exactly one line about the font, and that
    // line must contain the text the case expects.
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "fonts/layout" + std::to_string(index++);
        Put(name + ".fnt", c.xml);
        LogCapture log;
        auto handle = Load(std::wstring(name.begin(), name.end()));
        EXPECT_EQ(handle->IsLoaded(), c.loads) << c.what;
        EXPECT_EQ(log.Count(L"Font '"), 1) << c.what << ": " << std::string(log.text.begin(), log.text.end());
        EXPECT_EQ(log.Count(c.logged), 1) << c.what << ": " << std::string(log.text.begin(), log.text.end());
        // 'x' is the only glyph on page 1, so whether it is answered follows from whether the font
        // loaded at all.
        EXPECT_EQ(handle->HasGlyph(L'x'), c.loads) << c.what;
        if (c.loads) {
            // Every char is drawn from a page that is there.
            const render::BMFont::Glyph* x = handle->FindGlyph('x');
            ASSERT_TRUE(x) << c.what;
            ASSERT_LT(x->page, handle->pages.size()) << c.what;
            EXPECT_TRUE(handle->pages[x->page]) << c.what;
            // Every font here that loads reports size 16 like the main font. In the negative-size
            // case, -16 is read as 16.
            EXPECT_FLOAT_EQ(handle->GetSize(), font->GetSize()) << c.what;
        }
    }
}

TEST_F(FontTest, MetricsComeFromTheFile)
{
    EXPECT_FLOAT_EQ(font->GetSize(), 16.0f);
    EXPECT_FLOAT_EQ(font->GetBase(), 12.0f);
    // 16 - 12 = 4, the size less the base.
    EXPECT_FLOAT_EQ(font->GetSizeMinusBase(), 4.0f);
    // The line advance follows the size of 16, not the lineHeight of 18, which is kept only as
    // read.
    EXPECT_FLOAT_EQ(font->GetLineAdvance(), 16.0f);
    EXPECT_FLOAT_EQ(font->GetLeading(), 0.0f);
    EXPECT_FLOAT_EQ(font->lineHeight, 18.0f);
    EXPECT_EQ(font->face, "Test");
    EXPECT_EQ(font->padding[0], 0);
    EXPECT_FLOAT_EQ(font->spacing[1], 1.0f);
    EXPECT_TRUE(font->HasGlyph(L'A'));
    EXPECT_FALSE(font->HasGlyph(L'a'));
    EXPECT_EQ(font->pages.size(), 2u);
    // Unloading lets the pages go; the glyphs stay.
    ASSERT_EQ(font->UnLoad(), GE_OK);
    EXPECT_TRUE(font->pages.empty());
    EXPECT_TRUE(font->HasGlyph(L'A'));
}

TEST_F(FontTest, MeasuredHeights)
{
    struct Case {
        const wchar_t* text;
        float lineSpacing;
        float width, height;
    };
    // Every line is 16 high. Three lines with spacing 3 give 19 + 19 + 16 = 54, and "A V" measures
    // 10 + 5 + 10 = 25.
    const Case cases[] = {
        {L"", 0.0f, 0.0f, 16.0f},
        {L"AB", 0.0f, 20.0f, 16.0f},
        {L"A\nB\nC", 3.0f, 10.0f, 2 * (16.0f + 3.0f) + 16.0f},
        {L"AB\n", 0.0f, 20.0f, 16.0f},    // the empty end of the text is no line
        {L"AB\n\nC", 0.0f, 20.0f, 48.0f}, // an empty line between is
        {L"AB   ", 0.0f, 20.0f, 16.0f},   // trailing spaces do not count
        {L"A V", 0.0f, 25.0f, 16.0f},     // the pair is kerned only when adjacent
        {L"AV", 0.0f, 16.0f, 16.0f},
    };
    // w and h start at -1, so a result that is never written shows up as a failure.
    for (const Case& c : cases) {
        float w = -1.0f, h = -1.0f;
        const std::wstring text = c.text;
        {
            auto request = font->MeasureText(text);
            request->layout.lineSpacing = c.lineSpacing;
            request->outWidth = &w;
            request->outHeight = &h;
        }
        EXPECT_FLOAT_EQ(w, c.width) << std::string(text.begin(), text.end());
        EXPECT_FLOAT_EQ(h, c.height) << std::string(text.begin(), text.end());
    }
}

// With keepWidestLine 0 and a maxWidth set, the measured width is the maximum of 100 and not the
// text's own 20.
TEST_F(FontTest, MeasuredWidthIsTheMaximumWhenAsked)
{
    float w = 0.0f;
    const std::wstring text = L"AB";
    {
        auto request = font->MeasureText(text);
        request->layout.maxWidth = 100.0f;
        request->layout.keepWidestLine = 0;
        request->outWidth = &w;
    }
    EXPECT_FLOAT_EQ(w, 100.0f);
}

TEST_F(FontTest, CentredBoxIsShiftedByWholeUnits)
{
    math::BoundingBox box;
    const std::wstring text = L"ABC D"; // 45 wide
    {
        auto request = font->MeasureText(text);
        // hAlign 2 centres the box on x 0: 45 / 2 = 22.5, so min.x is floor(-22.5) = -23 and max.x
        // is -23 + 45 = 22.
        request->hAlign = 2;
        // With vAlign 3 the box runs from -base (-12) to size - base (4).
        request->vAlign = 3;
        request->outBox = &box;
    }
    EXPECT_FLOAT_EQ(box.min.x, -23.0f); // floor(-22.5)
    EXPECT_FLOAT_EQ(box.max.x, 22.0f);
    EXPECT_FLOAT_EQ(box.min.y, -12.0f); // by the base
    EXPECT_FLOAT_EQ(box.max.y, 4.0f);
}

TEST_F(FontTest, WrappingPlacesEveryGlyphOnItsLine)
{
    struct Case {
        const char* what;
        std::wstring text;
        float maxWidth;
        float indent;
        std::vector<std::pair<float, float>> glyphs; // left, top of each drawn glyph
    };
    // A glyph's left is pen + 1 and its top is line * 16 + 2. Lines therefore start at tops 2, 18
    // and 34, and a glyph after one 10-wide glyph sits at 11.
    const Case cases[] = {
        {"at spaces", L"AB CD EF", 40.0f, 0.0f, {{1, 2}, {11, 2}, {1, 18}, {11, 18}, {1, 34}, {11, 34}}},
        {"between characters without spaces",
         L"ABCDE",
         25.0f,
         0.0f,
         {{1, 2}, {11, 2}, {1, 18}, {11, 18}, {1, 34}}},
        {"a glyph wider than the width alone", L"W", 25.0f, 0.0f, {{1, 2}}},
        {"the text ending right after a wrapped glyph", L"AW", 25.0f, 0.0f, {{1, 2}, {1, 18}}},
        {"a wide glyph between others", L"AWB", 25.0f, 0.0f, {{1, 2}, {1, 18}, {1, 34}}},
        {"indent on the first line of each paragraph only",
         L"AB CD\nEF",
         40.0f,
         7.0f,
         {{8, 2}, {18, 2}, {1, 18}, {11, 18}, {8, 34}, {18, 34}}},
        {"no width: explicit breaks only",
         L"AB CD EF\nA",
         0.0f,
         0.0f,
         {{1, 2}, {11, 2}, {26, 2}, {36, 2}, {51, 2}, {61, 2}, {1, 18}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        render::TextLayout layout;
        layout.maxWidth = c.maxWidth;
        layout.indent = c.indent;
        ExpectLefts(Draw(c.text, layout), c.glyphs);
    }
}

TEST_F(FontTest, AlignmentUsesTheKerningThatMeasuredTheLine)
{
    // "AV" measures 10 + 10 - 4 = 16 against the 40 of "AAAA".
    struct Case {
        u32 alignment;
        float lineX;
    };
    // Alignment 1 centres against the widest line, (40 - 16) / 2 = 12. Alignment 2 puts the line
    // on the right edge, 40 - 16 = 24.
    for (const Case& c : {Case{0, 0.0f}, Case{1, 12.0f}, Case{2, 24.0f}}) {
        SCOPED_TRACE(c.alignment);
        render::TextLayout layout;
        layout.alignment = c.alignment;
        const auto quads = Draw(L"AV\nAAAA", layout);
        ASSERT_EQ(quads.size(), 6u);
        EXPECT_FLOAT_EQ(quads[0].left, c.lineX + 1);
        // The V is placed with the same kerning of -4 that measured the line, at lineX + 7.
        EXPECT_FLOAT_EQ(quads[1].left, c.lineX + 10 - 4 + 1);
        // The widest line, AAAA, is not moved by any alignment.
        EXPECT_FLOAT_EQ(quads[2].left, 1.0f);
    }
}

TEST_F(FontTest, JustifiedLinesFillTheWidth)
{
    render::TextLayout layout;
    // Alignment 3 justifies the text. keepWidestLine 0 makes the lines fill maxWidth rather than
    // the widest line's width.
    layout.alignment = 3;
    layout.maxWidth = 50.0f;
    layout.keepWidestLine = 0;
    // "AB CD" (45) wraps before "EF": its one space takes the 5 left over; the last
    // line is not stretched.
    ExpectLefts(Draw(L"AB CD EF", layout), {{1, 2}, {11, 2}, {31, 2}, {41, 2}, {1, 18}, {11, 18}});
    // Without spaces the letters spread: (25 - 20) / (2 - 1) each.
    layout.maxWidth = 25.0f;
    // The single gap between A and B takes the 5 left over, so B sits at 10 + 5 + 1 = 16. E, alone
    // on the last line, is not stretched.
    ExpectLefts(Draw(L"ABCDE", layout), {{1, 2}, {16, 2}, {1, 18}, {16, 18}, {1, 34}});
    // With justifyLetters off, a line without spaces keeps its natural spacing, and B returns to
    // 11.
    layout.justifyLetters = 0;
    ExpectLefts(Draw(L"ABCDE", layout), {{1, 2}, {11, 2}, {1, 18}, {11, 18}, {1, 34}});
}

TEST_F(FontTest, MissingGlyphsAndCharactersBeyondSixteenBits)
{
    render::TextLayout layout;
    // U+10041 would be 'A' cut to 16 bits: it has no glyph and is skipped.
    EXPECT_FALSE(font->HasGlyph(static_cast<wchar_t>(0x10041)));
    // The glyph that has no entry in the font is skipped without advancing the pen, so B is drawn
    // at 1.
    ExpectLefts(Draw(std::wstring(1, static_cast<wchar_t>(0x10041)) + L"B", layout), {{1, 2}});
    // Neither 'a' nor '?' has a glyph, and with no default character both are skipped.
    ExpectLefts(Draw(L"a?B", layout), {{1, 2}});
    layout.defaultChar = L'A';
    // With defaultChar set, each missing character is drawn as A and advances 10, which puts B at
    // 21.
    ExpectLefts(Draw(L"a?B", layout), {{1, 2}, {11, 2}, {21, 2}});
}

TEST_F(FontTest, OneIndexedDrawPerPageRun)
{
    int draws = 0;
    // Six quads, because the space draws none. A new draw starts each time the page changes,
    // giving the three runs AA, xx and "A B".
    const auto quads = Draw(L"AAxxA B", render::TextLayout{}, &draws);
    EXPECT_EQ(quads.size(), 6u);
    EXPECT_EQ(draws, 3); // "AA", "xx", "A B"
}

TEST_F(FontTest, TranslatedTextMovesEveryGlyph)
{
    EXPECT_EQ(graphics->SetFont(font), GE_OK);
    const std::wstring text = L"AB";
    // The translation moves the whole text. The first vertex is 100 + 1 - 0.5 = 100.5 and 50 + 2 -
    // 0.5 = 51.5, and B's first vertex is 100 + 10 + 1 - 0.5 = 110.5.
    graphics->DrawText(text).Translate(100.0f, 50.0f);
    const std::vector<render::SVertex2D> v = ReplayedVertices(8);
    EXPECT_FLOAT_EQ(v[0].x, 100.5f);
    EXPECT_FLOAT_EQ(v[0].y, 51.5f);
    EXPECT_FLOAT_EQ(v[4].x, 110.5f);
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);
    // Texture coordinates are the glyph's rectangle divided by its page: 8 / 64 across and 10 / 64
    // down.
    EXPECT_FLOAT_EQ(v[2].u, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(v[2].v, 10.0f / 64.0f);
}

// Texture coordinates come from each page's own picture: a glyph on a trimmed page is
// drawn from its place in that picture, and at its place on the screen.
TEST_F(FontTest, AGlyphOnATrimmedPageIsDrawnFromItsPlace)
{
    PutTrimmedPages();
    // 'x' is moved to (40, 50) on the 60 x 62 page. It ends at (48, 60), still inside the picture,
    // so the font loads.
    Put("fonts/trimmed.fnt",
        Replace(Replace(FontXml(), "page1.dds", "trimmed.dds"), "<char id=\"120\" x=\"0\" y=\"0\"",
                "<char id=\"120\" x=\"40\" y=\"50\""));
    font = Load(L"fonts/trimmed");
    ASSERT_TRUE(font->IsLoaded());
    EXPECT_EQ(graphics->SetFont(font), GE_OK);
    const std::wstring text = L"Ax";
    graphics->DrawText(text);
    const std::vector<render::SVertex2D> v = ReplayedVertices(8);
    // 'A' on the whole page 0, 'x' at (40, 50) of the 60 x 62 page 1; the vertices half a
    // pixel up and left.
    const float expected[2][6] = {{1.0f, 2.0f, 0.0f, 0.0f, 8.0f / 64.0f, 10.0f / 64.0f},
                                  {11.0f, 2.0f, 40.0f / 60.0f, 50.0f / 62.0f, 48.0f / 60.0f, 60.0f / 62.0f}};
    // Each glyph takes 4 vertices. The first vertex holds the top-left position and texture
    // coordinates, and the third holds the bottom-right texture coordinates.
    for (int glyph = 0; glyph < 2; ++glyph) {
        const render::SVertex2D* q = v.data() + glyph * 4;
        EXPECT_FLOAT_EQ(q[0].x, expected[glyph][0] - 0.5f) << glyph;
        EXPECT_FLOAT_EQ(q[0].y, expected[glyph][1] - 0.5f) << glyph;
        EXPECT_FLOAT_EQ(q[0].u, expected[glyph][2]) << glyph;
        EXPECT_FLOAT_EQ(q[0].v, expected[glyph][3]) << glyph;
        EXPECT_FLOAT_EQ(q[2].u, expected[glyph][4]) << glyph;
        EXPECT_FLOAT_EQ(q[2].v, expected[glyph][5]) << glyph;
    }
}

TEST_F(FontTest, CentredTextIsDrawnAboutItsPoint)
{
    EXPECT_EQ(graphics->SetFont(font), GE_OK);
    const std::wstring text = L"ABC D"; // 45 wide
    // Centred with SetAlign(2, 0), the text starts at 100 - 23, and then the usual xoffset of 1
    // and snap of -0.5 apply. Vertical alignment 0 leaves the top at 50 + 2 - 0.5.
    graphics->DrawText(text).SetAlign(2, 0).Translate(100.0f, 50.0f);
    const std::vector<render::SVertex2D> v = ReplayedVertices(4);
    EXPECT_FLOAT_EQ(v[0].x, 100.0f - 23.0f + 0.5f); // floor(-22.5), as the measured box
    EXPECT_FLOAT_EQ(v[0].y, 51.5f);
}

TEST_F(FontTest, SetFontWithAnEmptyHandleKeepsTheFont)
{
    EXPECT_EQ(graphics->SetFont(font), GE_OK);
    // An empty handle is refused with GE_FAIL, and the font set before stays current, as the check
    // on graphics->font shows.
    EXPECT_EQ(graphics->SetFont(resource::ResourceHandle<render::BMFont>()), GE_FAIL);
    EXPECT_EQ(graphics->font, font.Get());
}

} // namespace

namespace {

TEST_F(FontTest, EveryGeneratedGameFontLoads)
{
    // The fonts are read from the build's content folder, and each one must load, hold 'W' and
    // hold at least one page.
    const std::string content = GE_BINARY_DIR "/content/";
    for (const char* name : {"main_32_1", "main_32_2", "main_42_2", "main_80", "main_42_3"}) {
        const std::string path = content + "td/data/fonts/" + name;
        auto handle = Load(std::wstring(path.begin(), path.end()));
        EXPECT_TRUE(handle->IsLoaded()) << name;
        EXPECT_TRUE(handle->HasGlyph(L'W')) << name;
        EXPECT_FALSE(handle->pages.empty()) << name;
    }
}

} // namespace

// Image and text layers: bounds, hit tests, what they hand the font, and the draw
// frame they set on the graphics context (observed through a recording back end).
#include "Core/Render/BufferDoubleCache.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Image.h"
#include "Core/Render/Shader.h"
#include "Core/Render/ShaderTextured.h"
#include "Core/Render/Vertex.h"
#include "Framework/Layer/ImageLayer.h"
#include "Framework/Layer/RectHitLayer.h"
#include "Framework/Layer/TextLayer.h"
#include "tests/Render/MemoryTexture.h"
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

// A 4 x 2 image whose mask is opaque except at (0, 0) and (3, 1).
render::Image* MakeMaskedImage()
{
    // The texture has no renderer; its 8 mask bits are indexed row by row, so index 0 is texel (0,
    // 0) and index 7 is 1 * 4 + 3, texel (3, 1).
    auto* texture = new test::MemoryTexture(nullptr);
    texture->SetSize(4, 2);
    texture->mask.Resize(8);
    for (u32 i = 0; i < 8; ++i)
        texture->mask.Set(i, true);
    texture->mask.Set(0, false);
    texture->mask.Set(7, false);
    return new render::Image(texture);
}

TEST(ImageLayer, BoundsFollowTheAlignment)
{
    // Left and Top put the image's corner at the layer origin, Right and Bottom put its far corner
    // there, and the centre aligns halve the 4 x 2 size to -2..2 by -1..1.
    const struct {
        int h, v;
        float x0, y0, x1, y1;
    } cases[] = {
        {layer::ImageLayer::Left, layer::ImageLayer::Top, 0, 0, 4, 2},
        {layer::ImageLayer::Right, layer::ImageLayer::Bottom, -4, -2, 0, 0},
        {layer::ImageLayer::HCenter, layer::ImageLayer::VCenter, -2, -1, 2, 1},
    };
    layer::ImageLayer image;
    image.SetImage(MakeMaskedImage(), true);
    for (const auto& c : cases) {
        image.SetAlign(c.h, c.v);
        // Update is what recomputes localBounds after the alignment changes.
        image.Update();
        EXPECT_FLOAT_EQ(image.localBounds.min.x, c.x0);
        EXPECT_FLOAT_EQ(image.localBounds.min.y, c.y0);
        EXPECT_FLOAT_EQ(image.localBounds.max.x, c.x1);
        EXPECT_FLOAT_EQ(image.localBounds.max.y, c.y1);
    }
    // Without an image the layer has no extent.
    image.SetImage(nullptr, false);
    image.Update();
    EXPECT_TRUE(image.parentBounds.IsEmpty());
}

TEST(ImageLayer, HitTestAsksTheMaskInsideTheImageOnly)
{
    // The root's hit rectangle spans every test point, and its listener's acceptingLayer tells
    // which layer took each move.
    layer::RectHitLayer root(layer::Rect{-100, -100, 200, 200});
    layer::HitTestListener listener;
    root.hitListener = &listener;
    auto* image = new layer::ImageLayer;
    image->SetImage(MakeMaskedImage(), true);
    image->SetPosition(10, 10, 0);
    // The image is added by pointer; the test removes and deletes it at the end.
    root.AddChild(image);
    const struct {
        float x, y;
        bool hit;
        const char* why;
    } cases[] = {
        {10.0f, 10.0f, false, "(0, 0) asks the mask, which is clear there"},
        {11.0f, 10.0f, true, "opaque texel"},
        {13.9f, 10.0f, false, "rounds to x = 4, outside the image"},
        {14.0f, 10.5f, false, "exact right edge"},
        {11.0f, 12.0f, false, "exact bottom edge"},
        {12.6f, 11.0f, false, "rounds to (3, 1), clear in the mask"},
    };
    for (const auto& c : cases) {
        bool taken = false;
        // Points are in root space; minus the image position (10, 10) they give texels, so (12.6,
        // 11) becomes (2.6, 1), which rounds to (3, 1). acceptingLayer is reset after each case so
        // one hit cannot carry into the next.
        EXPECT_EQ(layer::TestMove(&root, math::Point3{c.x, c.y, 0}, &taken), GE_OK);
        EXPECT_EQ(listener.acceptingLayer == image && taken, c.hit) << c.why;
        listener.acceptingLayer = nullptr;
    }
    root.RemoveChild(image);
    delete image;
}

// Starts the built-in graphics on a recording back end, hangs an 8 x 4 image under a bare parent
// layer and opens a scene, so a DrawTree in a test is recorded and can be replayed.
class ImageLayerDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(test::StartBuiltinGraphics(render, geom, mult, tint, graphics));
        auto* texture = new test::MemoryTexture(&render);
        texture->SetSize(8, 4);
        image = new layer::ImageLayer;
        image->SetImage(new render::Image(texture), true);
        parent.AddChild(image);
        ASSERT_EQ(render.BeginScene(), GE_OK);
    }
    void TearDown() override
    {
        // The image is detached from the parent and deleted before the graphics context is reset.
        parent.RemoveChild(image);
        delete image;
        graphics.reset();
    }

    // Replays the frame; the one quad drawn and the back end's log.
    std::vector<render::SVertex2D> Replay(std::vector<std::string>* log)
    {
        // Replay closes the scene and clears the log so it holds only the replay's lines, then
        // takes the first "drawindexed" line and copies four vertices from its minVertex out of
        // the 2D vertex cache's main buffer storage. With no such line it returns an empty vector,
        // which the callers' size checks catch.
        EXPECT_EQ(render.EndScene(), GE_OK);
        render.log.clear();
        EXPECT_EQ(render.ExecuteCommands(), GE_OK);
        *log = render.log;
        for (const std::string& line : render.log) {
            std::istringstream in(line);
            std::string word;
            u32 type = 0, indexSize = 0, start = 0, count = 0, minVertex = 0;
            in >> word;
            if (word != "drawindexed")
                continue;
            in >> type >> indexSize >> start >> count >> minVertex;
            auto* cache = render::GetVertexCache<render::SVertex2D>(render);
            auto* device = static_cast<test::MemoryVertexBuffer*>(cache->GetMainBuffer()->GetDevice());
            std::vector<render::SVertex2D> out(4);
            std::memcpy(out.data(), device->storage.data() + size_t(minVertex) * sizeof(render::SVertex2D),
                        4 * sizeof(render::SVertex2D));
            return out;
        }
        return {};
    }

    test::TextureRender render;
    std::unique_ptr<render::Shader> geom;
    std::unique_ptr<render::ShaderTextured> mult;
    std::unique_ptr<render::ShaderTextured> tint;
    std::unique_ptr<render::Graphics> graphics;
    layer::Layer parent;
    layer::ImageLayer* image = nullptr;
};

TEST_F(ImageLayerDraw, DrawsAtTheWorldTransformWithTheEffectiveOpacity)
{
    parent.SetPosition(100, 50, 0);
    parent.opacity = 0.5f;
    image->SetPosition(10, 20, 0);
    image->color = math::Point4{1.0f, 0.0f, 0.0f, 0.25f}; // its own alpha is not used
    image->secondBlend = true;
    // Only the transform pointer is kept; after the draw the test expects the same pointer,
    // Multiply colour mode and a colour alpha of 1.
    math::Transform3D* before = graphics->GetTransform();
    ASSERT_EQ(parent.DrawTree(graphics.get()), GE_OK);
    // The context gets its own state back.
    EXPECT_EQ(graphics->GetTransform(), before);
    EXPECT_EQ(graphics->colorMode, u32(render::Graphics::Multiply));
    EXPECT_FLOAT_EQ(graphics->color.w, 1.0f);

    std::vector<std::string> log;
    auto quad = Replay(&log);
    ASSERT_EQ(quad.size(), 4u);
    // The image sits at parent (100, 50) plus (10, 20) = (110, 70); the first corner is half a
    // pixel before that, and the third is 8 and 4 further, at (117.5, 73.5).
    EXPECT_NEAR(quad[0].x, 109.5f, 1e-4f);
    EXPECT_NEAR(quad[0].y, 69.5f, 1e-4f);
    EXPECT_NEAR(quad[2].x, 117.5f, 1e-4f);
    EXPECT_NEAR(quad[2].y, 73.5f, 1e-4f);
    // Red from the layer colour with the alpha byte 0x7F, from the effective opacity of 0.5 for
    // the parent times 1 for the image.
    EXPECT_EQ(quad[0].diffuse, 0x7FFF0000u);
    bool blend2 = false;
    // secondBlend shows in the replayed log as the line "blend 2".
    for (const std::string& line : log)
        blend2 = blend2 || line == "blend 2";
    EXPECT_TRUE(blend2);
}

TEST_F(ImageLayerDraw, TransparentParentDrawsWithAlphaZero)
{
    parent.opacity = 0.0f;
    ASSERT_EQ(parent.DrawTree(graphics.get()), GE_OK);
    std::vector<std::string> log;
    auto quad = Replay(&log);
    ASSERT_EQ(quad.size(), 4u);
    // The top byte of the packed diffuse colour is its alpha.
    EXPECT_EQ(quad[0].diffuse >> 24, 0u);
}

// Every glyph is 10 x 8; remembers the last layout it was given. Deleted by the test.
class BoxFont : public render::Font {
public:
    // Release reports the call but deletes nothing, because each test keeps the font on its stack.
    u32 Release() override
    {
        released = true;
        return 0;
    }
    GEResultEnum DoLoad() override { return GE_OK; }
    GEResultEnum DoUnLoad() override { return GE_OK; }
    float GetBase() const override { return 6; }
    float GetSizeMinusBase() const override { return 2; }
    float GetSize() const override { return 8; }
    float GetLineAdvance() const override { return 8; }
    float GetLeading() const override { return 0; }
    bool HasGlyph(wchar_t) const override { return true; }
    // Records the layout and whether a graphics context was given; the width is 10 per character
    // unless keepWidestLine is 0 and maxWidth is positive, in which case it is maxWidth; the
    // height is always 8.
    GEResultEnum RenderText(render::Graphics* g, render::DrawTextParam*, const std::wstring& text,
                            const render::TextLayout& layout, float* outSize) override
    {
        last = layout;
        drew = drew || g != nullptr;
        if (outSize) {
            outSize[0] = float(text.size()) * 10;
            if (layout.keepWidestLine == 0 && layout.maxWidth > 0)
                outSize[0] = layout.maxWidth;
            outSize[1] = 8;
        }
        return GE_OK;
    }

    render::TextLayout last;
    bool drew = false;
    bool released = false;
};

TEST(TextLayer, ConstructorArgumentsReachTheFontLayout)
{
    BoxFont font;
    int count = 1;
    // count starts at 1 for this handle; the layer built from it takes another reference, raising
    // it to 2.
    layer::TextLayer::FontHandle handle(&font, &count);
    {
        // Indent 4, alignment 2, the false flag and a maximum width of 100, which the checks below
        // find in the layout handed to the font.
        layer::TextLayer text(handle, L"abc", 4.0f, 2u, false, 100.0f);
        EXPECT_EQ(count, 2);
        text.Update();
        EXPECT_FLOAT_EQ(font.last.indent, 4.0f);
        EXPECT_EQ(font.last.alignment, 2u);
        EXPECT_EQ(font.last.justifyLetters, 0);
        EXPECT_FLOAT_EQ(font.last.maxWidth, 100.0f);
        // The second flag is left at 0, so a maximum width becomes the measured width.
        EXPECT_EQ(font.last.keepWidestLine, 0);
        // Three characters measure 30, but BoxFont reports maxWidth 100 because keepWidestLine is
        // 0.
        EXPECT_FLOAT_EQ(text.localBounds.max.x, 100.0f);
        // Update only measures: RenderText saw no graphics context.
        EXPECT_FALSE(font.drew);
    }
    EXPECT_EQ(count, 1); // the layer dropped its reference
    // Both handle fields are cleared by hand before the handle goes out of scope.
    handle.count = nullptr;
    handle.resource = nullptr;
}

TEST(TextLayer, BoundsFollowTheTextAndItsAlignment)
{
    BoxFont font;
    int count = 1;
    layer::TextLayer::FontHandle handle(&font, &count);
    layer::RectHitLayer root(layer::Rect{-100, -100, 200, 200});
    layer::HitTestListener listener;
    root.hitListener = &listener;
    auto* text = new layer::TextLayer(handle, L"abc");
    root.AddChild(text);

    text->Update();
    EXPECT_FLOAT_EQ(text->localBounds.min.x, 0.0f);
    EXPECT_FLOAT_EQ(text->localBounds.max.x, 30.0f);
    EXPECT_FLOAT_EQ(text->localBounds.max.y, 8.0f);

    // Centred: shifted by floor(-w / 2).
    text->SetText(L"abcdefghijklmnopqrstuvwxyz12345"); // 310 wide
    // Alignment 2 centres horizontally, as the shifts below show: floor(-310 / 2) = -155 and
    // floor(-10 / 2) = -5.
    text->SetAlign(2, 0);
    text->Update();
    EXPECT_FLOAT_EQ(text->localBounds.min.x, -155.0f);
    text->SetText(L"a"); // 10 wide
    text->Update();
    EXPECT_FLOAT_EQ(text->localBounds.min.x, -5.0f);

    bool taken = false;
    // (0, 4) lies inside the one-character box, -5..5 across and 0..8 down.
    EXPECT_EQ(layer::TestMove(&root, math::Point3{0, 4, 0}, &taken), GE_OK);
    EXPECT_TRUE(taken && listener.acceptingLayer == text);

    // An empty text has empty bounds and is never hit.
    text->SetText(L"");
    listener.acceptingLayer = nullptr;
    EXPECT_EQ(layer::TestMove(&root, math::Point3{0, 4, 0}, &taken), GE_OK);
    EXPECT_TRUE(text->localBounds.IsEmpty());
    EXPECT_NE(listener.acceptingLayer, text);

    root.RemoveChild(text);
    delete text;
    handle.count = nullptr;
    handle.resource = nullptr;
}

TEST(TextLayer, SnapToPixelsPutsTheBoxCornerOnAWholePixel)
{
    BoxFont font;
    int count = 1;
    layer::TextLayer::FontHandle handle(&font, &count);
    layer::TextLayer text(handle, L"abc"); // 30 wide, centred at -15
    text.SetAlign(2, 2);                   // middle: -floor(8 / 2) = -4
    text.SetPosition(10.3f, 20.7f, 0);
    // The offsets come from the centred box, -15 across and -4 down, so it is the box corner that
    // is floored, not the position.
    text.SnapToPixels();
    EXPECT_FLOAT_EQ(text.position.x, 10.0f); // floor(10.3 - 15) + 15
    EXPECT_FLOAT_EQ(text.position.y, 20.0f); // floor(20.7 - 4) + 4
    handle.count = nullptr;
    handle.resource = nullptr;
}

} // namespace

// Draw requests on the Direct3D 9 renderer, read back as pixels: placement by
// alignment and transforms, one draw per request, atlas members, fills and lines, and
// the level's pictures drawn by their cheaper routes.
#include "Core/File/FileManager.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Image.h"
#include "Core/Render/Math/Transform3D.h"
#include "Core/Render/RenderTarget.h"
#include "Core/Resource/ResourceManager.h"
#include "Platform/D3D9/D3D9TestHooks.h"
#include "Platform/Win32/Windows.h"
#include "Source/TD/World/LevelArt.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "tests/Render/Dx9TestSupport.h"
#include "tests/Render/FakeImageContainer.h"
#include "tests/Render/ImageTestSupport.h"
#include "tests/Support/LogCapture.h"
#include <filesystem>
#include <fstream>
#include <functional>

using namespace dx9test;

// Reachable until exit and never freed; external, so that the store is kept.
TestWindow* gVideoKeeper = nullptr;

namespace {

constexpr u32 kRgb = 0x00FFFFFF;

// One window kept until exit holds the video subsystem, and with it the GL
// driver's modules, loaded: the leak report then still sees their names, which
// its suppressions need.
class KeepVideoLoaded : public ::testing::Environment {
public:
    void SetUp() override;
};
void KeepVideoLoaded::SetUp()
{
    gVideoKeeper = new TestWindow(1, 1);
}

::testing::Environment* const gKeepVideoLoaded = ::testing::AddGlobalTestEnvironment(new KeepVideoLoaded);

class GraphicsDx9 : public Dx9Fixture {
protected:
    render::GraphicsShaders Shaders() const
    {
        return {renderer->GetGeomShader(), renderer->GetMultShader(), renderer->GetTintShader()};
    }
    // An image over a solid device texture of its own.
    std::unique_ptr<render::Image> SolidImage(int w, int h, u32 argb)
    {
        auto pixels = MemoryImage::Solid(w, h, argb);
        render::Texture* made = nullptr;
        EXPECT_EQ(renderer->CreateTexture(&made), GE_OK);
        EXPECT_EQ(made->CreateFromImage(*pixels), GE_OK);
        return std::make_unique<render::Image>(made);
    }
    // Clears to blue, draws through a context, replays, reads back.
    std::vector<u32> Frame(const std::function<void(render::Graphics&)>& draw)
    {
        Begin(kBlue);
        {
            render::Graphics g(renderer.get(), Shaders());
            draw(g);
        }
        EXPECT_EQ(End(), GE_OK);
        return ReadBackBuffer();
    }
    // "green.png" in `folder`: 6x4 opaque green texels, written by ImageMagick, but for
    // the top-left one, which is clear.
    static bool WriteGreenPng(const std::filesystem::path& folder)
    {
        std::vector<u32> texels(6 * 4, 0xFF00FF00);
        texels[0] = 0x00000000;
        return imgtest::WriteWithImageMagick(folder, 6, 4, texels, "", folder / "green.png");
    }
    // "cut.png" in `folder`: `source` without its last 30 bytes, so that its header and
    // first bytes stay and its image data is cut short.
    static bool WriteCutCopy(const std::filesystem::path& folder, const std::filesystem::path& source)
    {
        std::vector<u8> bytes = imgtest::ReadFile(source);
        if (bytes.size() <= 60)
            return false;
        bytes.resize(bytes.size() - 30);
        std::ofstream(folder / "cut.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return true;
    }
    static void ExpectRect(const std::vector<u32>& pixels, u32 x0, u32 y0, u32 x1, u32 y1, u32 inside,
                           int tolerance = 0)
    {
        for (u32 y = 0; y < kSize; ++y)
            for (u32 x = 0; x < kSize; ++x) {
                const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
                const u32 expected = in ? inside : 0x0000FFu;
                ASSERT_TRUE(Near(At(pixels, x, y) & kRgb, expected, tolerance))
                    << x << "," << y << ": " << std::hex << (At(pixels, x, y) & kRgb) << " not " << expected;
            }
    }
};

} // namespace

TEST_F(GraphicsDx9, RightAlignedImageEndsAtItsPosition)
{
    auto image = SolidImage(16, 8, 0xFF00FF00);
    const auto pixels =
        Frame([&](render::Graphics& g) { g.DrawImage(image.get()).SetAlign(1, 0).Translate(40, 10); });
    ExpectRect(pixels, 24, 10, 40, 18, 0x00FF00);
}

// A texture whose texels are made again, as a deferred one decoded anew or a device
// texture restored, draws the new ones: its sampler binds it again though it holds the
// same texture, as it does one made where a destroyed texture stood.
TEST_F(GraphicsDx9, ATextureMadeAgainDrawsItsNewTexels)
{
    auto image = SolidImage(8, 8, 0xFFFF0000);
    const auto draw = [&] {
        return Frame([&](render::Graphics& g) { g.DrawImage(image.get()).Translate(4, 6); });
    };
    ExpectRect(draw(), 4, 6, 12, 14, 0xFF0000);
    ASSERT_EQ(image->GetTexture()->CreateFromImage(*MemoryImage::Solid(8, 8, 0xFF00FF00)), GE_OK);
    ExpectRect(draw(), 4, 6, 12, 14, 0x00FF00);
}

TEST_F(GraphicsDx9, TranslatedAndTransformedRequestsDrawOnce)
{
    // Half-transparent white over blue: one draw gives half of each, a second draw
    // would push it further to white.
    auto image = SolidImage(8, 8, 0x80FFFFFF);
    const u32 once = 0x7F7FFF;
    const struct {
        const char* what;
        std::function<void(render::Graphics&, render::Image*)> draw;
        u32 x0, y0, x1, y1;
    } cases[] = {
        {"translated", [](auto& g, auto* i) { g.DrawImage(i).Translate(4, 6); }, 4, 6, 12, 14},
        {"scaled", [](auto& g, auto* i) { g.DrawImage(i).Translate(2, 2).Scale(2); }, 4, 4, 20, 20},
        {"stretched",
         [](auto& g, auto* i) {
             const float dest[4] = {30, 20, 24, 8};
             g.DrawImageStretched(i, dest);
         },
         30, 20, 54, 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pixels = Frame([&](render::Graphics& g) { c.draw(g, image.get()); });
        ExpectRect(pixels, c.x0, c.y0, c.x1, c.y1, once, 2);
    }
}

TEST_F(GraphicsDx9, FillRectAndLine)
{
    const auto pixels = Frame([](render::Graphics& g) {
        g.SetColor(1.0f, 0.0f, 0.0f, 1.0f);
        const float rect[4] = {4, 4, 8, 6};
        g.FillRect(rect);
    });
    ExpectRect(pixels, 4, 4, 12, 10, 0xFF0000);

    const auto line = Frame([](render::Graphics& g) {
        g.SetColor(1.0f, 1.0f, 0.0f, 1.0f);
        const float p1[2] = {10, 30};
        const float p2[2] = {40, 30};
        g.DrawLine(p1, p2);
    });
    // The line lies on a pixel boundary after the half-pixel shift: one of the two
    // rows carries it, between its end points and nowhere else.
    const u32 row = (At(line, 20, 30) & kRgb) == 0xFFFF00 ? 30 : 29;
    for (u32 x = 12; x < 38; ++x)
        EXPECT_EQ(At(line, x, row) & kRgb, 0xFFFF00u) << x;
    EXPECT_EQ(At(line, 5, row) & kRgb, 0x0000FFu);
    EXPECT_EQ(At(line, 45, row) & kRgb, 0x0000FFu);
    EXPECT_EQ(At(line, 20, row == 30 ? 32 : 27) & kRgb, 0x0000FFu);
}

TEST_F(GraphicsDx9, AtlasMemberDrawsItsPartOfTheAtlas)
{
    // An 8 x 8 atlas in four colours; the member is its top-right 4 x 4 part.
    std::vector<u32> texels(64);
    for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 8; ++x)
            texels[y * 8 + x] = y < 4 ? (x < 4 ? 0xFFFF0000 : 0xFF00FF00) : (x < 4 ? 0xFFFFFFFF : 0xFF000000);
    imgtest::TempDir folder;
    std::filesystem::create_directories(folder.path / "menu");
    const std::vector<u8> dds = imgtest::MakeDds(8, 8, 1, 0x41, nullptr, 32, imgtest::BgraBytes(texels));
    std::ofstream(folder.path / "menu/sheet.dds", std::ios::binary)
        .write(reinterpret_cast<const char*>(dds.data()), std::streamsize(dds.size()));
    const auto previous = std::filesystem::current_path();
    ASSERT_TRUE(SetCurrentDirectoryW(folder.path.wstring().c_str()));

    test::FakeImageContainer container;
    base::ImageInfo info(L"icon", 0, 0, 4, 4, 255, 0, true, false, 1.0f);
    info.inAtlas = true;
    info.atlasPath = L"menu/sheet";
    info.u = 0.5f;
    info.du = 0.5f;
    info.dv = 0.5f;
    container.layers[L"icon"] = info;
    {
        auto member = resource::ResourceManager::Get<resource::ResourceTexture>(L"menu/icon");
        member->renderer = renderer.get();
        member->container = &container;
        member->nameInContainer = L"icon";
        ASSERT_EQ(member->Load(), GE_OK);
        render::Image icon(member);
        // (8, 8) and then four times its size: pixels 32 to 48, whose inner ones are
        // far from the part's edges.
        const auto pixels = Frame([&](render::Graphics& g) { g.DrawImage(&icon).Translate(8, 8).Scale(4); });
        for (u32 y = 34; y < 46; ++y)
            for (u32 x = 34; x < 46; ++x)
                ASSERT_EQ(At(pixels, x, y) & kRgb, 0x00FF00u) << x << "," << y;
        EXPECT_EQ(At(pixels, 20, 20) & kRgb, 0x0000FFu);
        EXPECT_EQ(At(pixels, 50, 40) & kRgb, 0x0000FFu);
    }
    std::filesystem::current_path(previous);
}

// A level picture drawn without blending (opaque) or in bands of its texture's coverage
// (large and mostly clear) changes every pixel exactly as the one plain draw of it does.
TEST_F(GraphicsDx9, LevelPicturesDrawTheSamePixelsAsOnePlainDraw)
{
    // 320 x 288 of clear white texels with marks of varied colour and alpha in every
    // fourth cell of 32 texels both ways; on the window's 64 x 64 at a view that halves
    // it and moves it by fractions of a pixel, so that filtering reads across texels.
    constexpr int kW = 320, kH = 288;
    std::vector<u32> sparse(size_t(kW) * kH, 0x00FFFFFF);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool mark = x / 32 % 4 == 1 && y / 32 % 4 == 1 && x % 32 > 4 && y % 32 > 6;
            if (mark)
                sparse[size_t(y) * kW + x] = u32((x * 7 + y * 3) % 256) << 24 | u32(x * 2654435761u) >> 8;
        }
    std::vector<u32> opaque(size_t(kW) * kH);
    for (size_t i = 0; i < opaque.size(); ++i)
        opaque[i] = 0xFF000000u | u32(i * 2246822519u) >> 8;
    const float clearTo[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    struct Case {
        const char* what;
        const std::vector<u32>* texels;
        float alpha;
        u32 blend;
        u64 draws; // by the cheaper route
    };
    const Case cases[] = {
        {"opaque", &opaque, 1.0f, 1, 1},
        {"opaque at part alpha", &opaque, 0.5f, 1, 1},
        {"mostly clear", &sparse, 1.0f, 1, 0},
        {"mostly clear, additive", &sparse, 0.75f, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryImage pixels(kW, kH, *c.texels);
        render::Texture* made = nullptr;
        ASSERT_EQ(renderer->CreateTexture(&made), GE_OK);
        ASSERT_EQ(made->CreateFromImage(pixels), GE_OK);
        TDFrameEntry entry;
        entry.mImage = ImageHandle(new render::Image(made));
        entry.mColor.w = c.alpha;
        entry.mTransform.Translate(kW * 0.5f + 3.25f, kH * 0.5f - 40.5f);
        const float offset[2] = {-7.375f, -3.5f};
        math::Transform3D view;
        view.Reset();
        view.Scale(0.5f, 0.5f, 1.0f);
        view.Translate(offset[0], offset[1], 0.0f);
        auto frame = [&](bool cheaper) {
            Begin(clearTo);
            {
                render::Graphics g(renderer.get(), Shaders());
                EXPECT_EQ(g.SetBlendMode(c.blend), GE_OK);
                g.SetColor(1.0f, 1.0f, 1.0f, c.alpha);
                g.SetTransform(&view);
                if (cheaper) {
                    DrawLevelPicture(&g, entry, 0.5f, offset);
                } else {
                    auto request = g.DrawImage(entry.mImage.get());
                    request.SetAlign(2, 2);
                    render::DrawTransform2DParam<render::DrawImageParam> placed(std::move(request),
                                                                                entry.mTransform);
                }
                g.SetTransform(nullptr);
                // As in the level, more is drawn after it: the clip is off again by then.
                g.SetColor(1.0f, 0.0f, 0.0f, 1.0f);
                const float corner[4] = {0.0f, 60.0f, 4.0f, 4.0f};
                g.FillRect(corner);
            }
            EXPECT_EQ(End(), GE_OK);
            return ReadBackBuffer();
        };
        const std::vector<u32> plain = frame(false);
        const u64 before = D3D9Test_Counters(device).draws;
        const std::vector<u32> cheaper = frame(true);
        const u64 draws = D3D9Test_Counters(device).draws - before - 1;
        // The marks do show, and the clear band around them leaves the background.
        ASSERT_NE(plain, std::vector<u32>(plain.size(), plain[0]));
        for (size_t i = 0; i < plain.size(); ++i)
            ASSERT_EQ(cheaper[i], plain[i]) << "pixel " << i % kSize << "," << i / kSize;
        if (c.draws)
            EXPECT_EQ(draws, c.draws);
        else
            EXPECT_GT(draws, 1u);
    }
}

// A sprite with wide clear margins is drawn clipped to the pixels that can show its
// texels with some alpha, and that changes no pixel: placed at fractions of a pixel,
// scaled up and down, turned, mirrored, under a halving view, alpha and additive, over a
// busy ground.
TEST_F(GraphicsDx9, ClippedSpritesDrawTheSamePixelsAsTheirWholeQuads)
{
    // 80 x 72 texels, clear but for a block [20, 50) x [18, 48) of varied colour and
    // alpha; the clear texels keep a colour of their own, which no draw may show.
    constexpr int kW = 80, kH = 72;
    std::vector<u32> margins(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const u32 rgb = u32((x * 31 + y * 17) * 2654435761u) >> 8;
            const bool ink = x >= 20 && x < 50 && y >= 18 && y < 48;
            margins[size_t(y) * kW + x] = (ink ? u32(40 + (x * 13 + y * 7) % 216) << 24 : 0u) | rgb;
        }
    // Ink up to one edge: clipped on the other three sides only.
    std::vector<u32> edge = margins;
    for (int y = 18; y < 48; ++y)
        edge[size_t(y) * kW] = 0xFF00FF00u;
    std::vector<u32> ground(size_t(kSize) * kSize);
    for (size_t i = 0; i < ground.size(); ++i)
        ground[i] = 0xFF000000u | u32(i * 2246822519u) >> 8;
    auto texture = [&](int w, int h, const std::vector<u32>& texels) {
        MemoryImage pixels(w, h, texels);
        render::Texture* made = nullptr;
        EXPECT_EQ(renderer->CreateTexture(&made), GE_OK);
        EXPECT_EQ(made->CreateFromImage(pixels), GE_OK);
        return ImageHandle(new render::Image(made));
    };
    const ImageHandle sprite = texture(kW, kH, margins);
    const ImageHandle edged = texture(kW, kH, edge);
    const ImageHandle floor = texture(int(kSize), int(kSize), ground);
    const render::Texture::AlphaBounds ink = sprite->GetTexture()->GetAlphaBounds();
    EXPECT_EQ(ink.x0, 20u);
    EXPECT_EQ(ink.y0, 18u);
    EXPECT_EQ(ink.x1, 50u);
    EXPECT_EQ(ink.y1, 48u);

    struct Case {
        const char* what;
        const ImageHandle* image;
        float scale; // the entry's own, 0: none
        float turn;  // degrees
        bool mirrored;
        float viewScale;
        u32 blend;
        float alpha;
    };
    const Case cases[] = {
        {"moved", &sprite, 0.0f, 0.0f, false, 1.0f, 1, 1.0f},
        {"moved, mirrored", &sprite, 0.0f, 0.0f, true, 1.0f, 1, 1.0f},
        {"moved, halved view", &sprite, 0.0f, 0.0f, false, 0.5f, 1, 0.6f},
        {"scaled up, mirrored", &sprite, 1.5f, 0.0f, true, 1.0f, 1, 1.0f},
        {"scaled down, halved view", &sprite, 0.75f, 0.0f, false, 0.5f, 1, 1.0f},
        {"turned, halved view", &sprite, 0.0f, 33.0f, true, 0.5f, 1, 1.0f},
        {"additive, mirrored", &sprite, 0.0f, 0.0f, true, 0.5f, 2, 0.8f},
        {"ink at an edge", &edged, 0.0f, 0.0f, false, 0.5f, 1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float offset[2] = {c.viewScale == 1.0f ? 0.0f : 3.375f, c.viewScale == 1.0f ? 0.0f : 1.5f};
        math::Transform3D view;
        view.Reset();
        view.Scale(c.viewScale, c.viewScale, 1.0f);
        view.Translate(offset[0], offset[1], 0.0f);
        auto frame = [&](bool cheaper) {
            Begin(kBlue);
            {
                render::Graphics g(renderer.get(), Shaders());
                EXPECT_EQ(g.SetBlendMode(0), GE_OK);
                g.DrawImage(floor.get());
                EXPECT_EQ(g.SetBlendMode(c.blend), GE_OK);
                g.SetColor(1.0f, 0.9f, 0.8f, c.alpha);
                g.SetTransform(&view);
                // Nine sprites a fraction of a pixel apart each way.
                for (int k = 0; k < 9; ++k) {
                    TDFrameEntry entry;
                    entry.mImage = *c.image;
                    entry.mMirrored = c.mirrored;
                    if (c.scale != 0.0f)
                        entry.mTransform.Scale(c.scale, c.scale);
                    if (c.turn != 0.0f)
                        entry.mTransform.Rotate(c.turn);
                    entry.mTransform.Translate(24.0f + float(k % 3) * 37.3f + float(k) * 0.13f,
                                               20.0f + float(k / 3) * 36.6f + float(k) * 0.21f);
                    if (cheaper) {
                        DrawLevelPicture(&g, entry, c.viewScale, offset);
                    } else {
                        auto request = g.DrawImage(entry.mImage.get());
                        request.SetAlign(2, 2);
                        request->flipX = c.mirrored ? 1 : 0;
                        render::DrawTransform2DParam<render::DrawImageParam> placed(std::move(request),
                                                                                    entry.mTransform);
                    }
                }
                g.SetTransform(nullptr);
            }
            EXPECT_EQ(End(), GE_OK);
            return ReadBackBuffer();
        };
        const std::vector<u32> whole = frame(false);
        const std::vector<u32> clipped = frame(true);
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ(clipped[i], whole[i]) << "pixel " << i % kSize << "," << i / kSize;
    }

    // A sprite that is clear all over changes nothing and is not drawn at all.
    const ImageHandle clear = texture(8, 8, std::vector<u32>(64, 0x00FFFFFFu));
    const render::Texture::AlphaBounds none = clear->GetTexture()->GetAlphaBounds();
    EXPECT_EQ(none.x1 - none.x0, 0u);
    Begin(kBlue);
    const u64 before = D3D9Test_Counters(device).draws;
    {
        render::Graphics g(renderer.get(), Shaders());
        TDFrameEntry entry;
        entry.mImage = clear;
        entry.mTransform.Translate(20.0f, 20.0f);
        const float offset[2] = {0.0f, 0.0f};
        DrawLevelPicture(&g, entry, 1.0f, offset);
    }
    EXPECT_EQ(End(), GE_OK);
    EXPECT_EQ(D3D9Test_Counters(device).draws, before);
}

// With deferred decoding on, a PNG texture is made at its header's size and decoded
// when it is first drawn or hit-tested; one whose pixels are damaged behind a sound
// header loads, says so once when first used, and then draws nothing and is hit nowhere.
TEST_F(GraphicsDx9, DeferredPngsDecodeWhenFirstUsed)
{
    if (!imgtest::ConvertTool())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    imgtest::TempDir folder;
    ASSERT_TRUE(WriteGreenPng(folder.path));
    ASSERT_TRUE(WriteCutCopy(folder.path, folder.path / "green.png"));
    const auto previous = std::filesystem::current_path();
    ASSERT_TRUE(SetCurrentDirectoryW(folder.path.wstring().c_str()));
    renderer->SetDeferredDecoding(true);
    {
        auto green = resource::ResourceManager::Get<resource::ResourceTexture>(L"green");
        auto cut = resource::ResourceManager::Get<resource::ResourceTexture>(L"cut");
        green->renderer = cut->renderer = renderer.get();
        ASSERT_EQ(green->Load(), GE_OK);
        ASSERT_EQ(cut->Load(), GE_OK) << "a sound header is all a load reads";
        ASSERT_TRUE(green->GetTexture()->IsPending());
        EXPECT_FLOAT_EQ(green->width, 6.0f);
        EXPECT_FLOAT_EQ(green->height, 4.0f);
        EXPECT_EQ(green->GetTexture()->GetWidth(), 6u);

        render::Image image(green);
        const auto pixels = Frame([&](render::Graphics& g) { g.DrawImage(&image).Translate(8, 8).Scale(4); });
        EXPECT_FALSE(green->GetTexture()->IsPending());
        // (8, 8) and four times its size: pixels 32 to 56 across, 32 to 48 down.
        for (u32 y = 38; y < 46; ++y)
            for (u32 x = 34; x < 54; ++x)
                ASSERT_EQ(At(pixels, x, y) & kRgb, 0x00FF00u) << x << "," << y;
        EXPECT_EQ(At(pixels, 33, 33) & kRgb, 0x0000FFu) << "the clear texel";
        EXPECT_EQ(At(pixels, 58, 40) & kRgb, 0x0000FFu);

        LogCapture log;
        EXPECT_FALSE(cut->GetTexture()->IsOpaqueAt(1, 1));
        const int told = log.Lines();
        EXPECT_GE(told, 1);
        EXPECT_FALSE(cut->GetTexture()->IsPending());
        render::Image damaged(cut);
        const auto after =
            Frame([&](render::Graphics& g) { g.DrawImage(&damaged).Translate(8, 8).Scale(4); });
        EXPECT_EQ(log.Lines(), told) << "the failure is told once";
        for (u32 y = 0; y < kSize; y += 3)
            for (u32 x = 0; x < kSize; x += 3)
                ASSERT_EQ(At(after, x, y) & kRgb, 0x0000FFu) << x << "," << y;

        // What is still pending decodes at once behind a loading screen.
        ASSERT_EQ(green->UnLoad(), GE_OK);
        ASSERT_EQ(green->Load(), GE_OK);
        ASSERT_TRUE(green->GetTexture()->IsPending());
        renderer->DecodePendingTextures();
        EXPECT_FALSE(green->GetTexture()->IsPending());
        EXPECT_FALSE(green->GetTexture()->IsOpaqueAt(0, 0));
        EXPECT_TRUE(green->GetTexture()->IsOpaqueAt(1, 0));
    }
    renderer->SetDeferredDecoding(false);
    std::filesystem::current_path(previous);
}

// PNG headers read ahead with their folder's listing make the textures that opening
// each file makes, of the same size and pixels; a file changed after the read ahead is
// loaded as it is now, and one removed behind the listing's back or damaged is refused
// as it was, with the same line.
TEST_F(GraphicsDx9, PngHeadersReadAheadMakeTheTexturesTheirFilesMake)
{
    if (!imgtest::ConvertTool())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    imgtest::TempDir folder;
    ASSERT_TRUE(WriteGreenPng(folder.path));
    const auto aged = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    for (const char* name : {"grown.png", "gone.png", "damaged.png"})
        std::filesystem::copy_file(folder.path / "green.png", folder.path / name);
    for (const char* name : {"green.png", "grown.png", "gone.png", "damaged.png"})
        std::filesystem::last_write_time(folder.path / name, aged);
    std::filesystem::last_write_time(folder.path, aged);
    file::FileManager* manager = file::FileManager::Instance();
    const std::wstring previousData = manager->dataFolder;
    manager->SetDataFolder(folder.path.wstring());
    const auto draw = [&](const auto& texture) {
        render::Image image(texture);
        return Frame([&](render::Graphics& g) { g.DrawImage(&image).Translate(8, 8).Scale(4); });
    };
    std::vector<u32> opened;
    {
        auto green = resource::ResourceManager::Get<resource::ResourceTexture>(L"green");
        green->renderer = renderer.get();
        ASSERT_EQ(green->Load(), GE_OK);
        opened = draw(green);
    }

    manager->ReadFoldersAhead({L""});
    ASSERT_TRUE(manager->Exists(L"green.png")) << "the lookup keeps what was read ahead";
    std::vector<u32> yellow(8 * 6, 0xFFFFFF00);
    ASSERT_TRUE(imgtest::WriteWithImageMagick(folder.path, 8, 6, yellow, "", folder.path / "grown.png"));
    std::filesystem::remove(folder.path / "gone.png");
    std::ofstream(folder.path / "damaged.png", std::ios::binary) << "no picture at all, and long enough";
    std::filesystem::last_write_time(folder.path, aged);
    renderer->SetDeferredDecoding(true);
    {
        auto green = resource::ResourceManager::Get<resource::ResourceTexture>(L"green");
        green->renderer = renderer.get();
        ASSERT_EQ(green->Load(), GE_OK);
        ASSERT_TRUE(green->GetTexture()->IsPending());
        EXPECT_FLOAT_EQ(green->width, 6.0f);
        EXPECT_FLOAT_EQ(green->height, 4.0f);
        EXPECT_EQ(draw(green), opened);
    }
    const struct {
        const wchar_t* name;
        GEResultEnum result;
        float width, height;
        const wchar_t* told; // the line a refusal logs
    } cases[] = {
        {L"grown", GE_OK, 8.0f, 6.0f, nullptr},
        {L"gone", GE_FAIL, 0.0f, 0.0f, L"'gone.png' could not be opened"},
        {L"damaged", GE_FAIL, 0.0f, 0.0f, L"'damaged.png' could not be decoded"},
    };
    for (const auto& c : cases) {
        auto texture = resource::ResourceManager::Get<resource::ResourceTexture>(c.name);
        texture->renderer = renderer.get();
        LogCapture log;
        EXPECT_EQ(texture->Load(), c.result) << testing::PrintToString(c.name);
        if (c.told) {
            EXPECT_EQ(log.Count(c.told), 1) << testing::PrintToString(c.name);
        } else {
            EXPECT_FLOAT_EQ(texture->width, c.width) << testing::PrintToString(c.name);
            EXPECT_FLOAT_EQ(texture->height, c.height) << testing::PrintToString(c.name);
        }
    }
    renderer->SetDeferredDecoding(false);
    manager->dataFolder = previousData;
}

// With decoding ahead on as well, a plain PNG is decoded on a worker thread from its
// load and draws what the same file decoded at first use draws; a damaged one still
// says so when first used, as the decoder at first use tells it.
TEST_F(GraphicsDx9, PngsDecodedAheadDrawAsThoseDecodedAtFirstUse)
{
    if (!imgtest::ConvertTool())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    imgtest::TempDir folder;
    // Texels on both sides of the hit mask's threshold, the first one clear.
    std::vector<u32> texels;
    for (u32 i = 0; i < 6 * 4; ++i)
        texels.push_back((i == 0 ? 0u : (i * 11u) << 24) | (i * 10u) << 16 | 0xFF00u | (255u - i * 10u));
    ASSERT_TRUE(imgtest::WriteWithImageMagick(folder.path, 6, 4, texels, "-define png:exclude-chunks=all",
                                              folder.path / "plain.png"));
    ASSERT_TRUE(WriteCutCopy(folder.path, folder.path / "plain.png"));
    const auto previous = std::filesystem::current_path();
    ASSERT_TRUE(SetCurrentDirectoryW(folder.path.wstring().c_str()));
    renderer->SetDeferredDecoding(true);
    std::vector<u32> frames[2];
    std::vector<bool> opaque[2];
    for (const bool ahead : {false, true}) {
        renderer->SetDecodingAhead(ahead);
        auto plain = resource::ResourceManager::Get<resource::ResourceTexture>(L"plain");
        plain->renderer = renderer.get();
        ASSERT_EQ(plain->Load(), GE_OK);
        ASSERT_TRUE(plain->GetTexture()->IsPending());
        render::Image image(plain);
        frames[ahead] = Frame([&](render::Graphics& g) { g.DrawImage(&image).Translate(8, 8).Scale(4); });
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                opaque[ahead].push_back(plain->GetTexture()->IsOpaqueAt(x, y));
        ASSERT_EQ(plain->UnLoad(), GE_OK);
    }
    EXPECT_EQ(frames[true], frames[false]);
    EXPECT_EQ(opaque[true], opaque[false]);
    {
        auto cut = resource::ResourceManager::Get<resource::ResourceTexture>(L"cut");
        cut->renderer = renderer.get();
        ASSERT_EQ(cut->Load(), GE_OK);
        LogCapture log;
        EXPECT_FALSE(cut->GetTexture()->IsOpaqueAt(1, 1));
        EXPECT_GE(log.Lines(), 1) << "the damage is told at first use, as without decoding ahead";
        EXPECT_EQ(log.Count(L"the PNG data is cut short or damaged"), 1);
        EXPECT_FALSE(cut->GetTexture()->IsPending());
    }
    renderer->SetDecodingAhead(false);
    renderer->SetDeferredDecoding(false);
    std::filesystem::current_path(previous);
}

// A texture decoded from a deferred PNG that no frame drew for a while lets its texels
// go and decodes its file again when next drawn or hit-tested, to the same pixels; one
// drawn in every frame and one made from an image in memory keep theirs.
TEST_F(GraphicsDx9, IdleDeferredTexturesDecodeAgainWhenNextUsed)
{
    if (!imgtest::ConvertTool())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    imgtest::TempDir folder;
    ASSERT_TRUE(WriteGreenPng(folder.path));
    ASSERT_TRUE(imgtest::WriteWithImageMagick(folder.path, 4, 4, std::vector<u32>(16, 0xFFFFFF00), "",
                                              folder.path / "yellow.png"));
    const auto previous = std::filesystem::current_path();
    ASSERT_TRUE(SetCurrentDirectoryW(folder.path.wstring().c_str()));
    renderer->SetDeferredDecoding(true);
    renderer->SetIdleTextureRelease(2, 0.0);
    {
        auto green = resource::ResourceManager::Get<resource::ResourceTexture>(L"green");
        auto yellow = resource::ResourceManager::Get<resource::ResourceTexture>(L"yellow");
        green->renderer = yellow->renderer = renderer.get();
        ASSERT_EQ(green->Load(), GE_OK);
        ASSERT_EQ(yellow->Load(), GE_OK);
        render::Image greenImage(green), yellowImage(yellow);
        auto red = SolidImage(4, 4, 0xFFFF0000);
        const auto all = [&](render::Graphics& g) {
            g.DrawImage(&greenImage).Translate(8, 8).Scale(4);
            g.DrawImage(&yellowImage).Translate(40, 8).Scale(2);
            g.DrawImage(red.get()).Translate(40, 40);
        };
        const auto first = Frame(all);
        ASSERT_FALSE(green->GetTexture()->IsPending());
        for (int frame = 0; frame < 6; ++frame)
            Frame([&](render::Graphics& g) { g.DrawImage(&yellowImage).Translate(40, 8).Scale(2); });
        EXPECT_TRUE(green->GetTexture()->IsPending()) << "idle over the frames";
        EXPECT_FALSE(yellow->GetTexture()->IsPending()) << "drawn in every frame";
        EXPECT_FALSE(red->GetTexture()->IsPending());
        EXPECT_FALSE(red->GetTexture()->ReleaseDecoded()) << "an image in memory cannot be decoded again";

        EXPECT_EQ(Frame(all), first);
        EXPECT_FALSE(green->GetTexture()->IsPending());
        for (int frame = 0; frame < 6; ++frame)
            Frame([&](render::Graphics& g) { g.DrawImage(&yellowImage).Translate(40, 8).Scale(2); });
        ASSERT_TRUE(green->GetTexture()->IsPending());
        EXPECT_FALSE(green->GetTexture()->IsOpaqueAt(0, 0));
        EXPECT_TRUE(green->GetTexture()->IsOpaqueAt(1, 0));
    }
    renderer->SetIdleTextureRelease(0, 0.0);
    renderer->SetDeferredDecoding(false);
    std::filesystem::current_path(previous);
}

// With the repeat check on, a frame that changed in places is replayed only there, over
// the picture the back buffer kept: a mark put into the back buffer outside the change
// survives, and every other pixel is what a whole replay of the frame draws. A frame
// that draws what the last one drew is told, and one that changes most of the screen is
// drawn whole.
TEST_F(GraphicsDx9, FramesThatChangedInPlacesAreDrawnThereOnly)
{
    auto red = SolidImage(8, 8, 0xFFFF0000);
    auto green = SolidImage(6, 6, 0x80FFFFFF);
    auto yellow = SolidImage(6, 6, 0xFFFFFF00);
    auto big = SolidImage(48, 48, 0xFF00FF00);
    using Scene = std::function<void(render::Graphics&)>;
    // Red squares in two corners and a half-transparent square over the middle.
    const Scene base = [&](render::Graphics& g) {
        g.DrawImage(red.get()).Translate(2, 2);
        g.DrawImage(green.get()).Translate(28, 28);
        g.DrawImage(red.get()).Translate(40, 40);
    };
    const struct {
        const char* what;
        Scene next;
        bool inPlaces;
    } cases[] = {
        {"a square moved",
         [&](auto& g) {
             g.DrawImage(red.get()).Translate(2, 2);
             g.DrawImage(green.get()).Translate(30, 26);
             g.DrawImage(red.get()).Translate(40, 40);
         },
         true},
        {"a square of another texture",
         [&](auto& g) {
             g.DrawImage(red.get()).Translate(2, 2);
             g.DrawImage(yellow.get()).Translate(28, 28);
             g.DrawImage(red.get()).Translate(40, 40);
         },
         true},
        {"a square tinted",
         [&](auto& g) {
             g.DrawImage(red.get()).Translate(2, 2);
             g.SetColor(1.0f, 1.0f, 0.0f, 1.0f);
             g.DrawImage(green.get()).Translate(28, 28);
             g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
             g.DrawImage(red.get()).Translate(40, 40);
         },
         true},
        {"a square gone, one more drawn after the rest",
         [&](auto& g) {
             g.DrawImage(red.get()).Translate(2, 2);
             g.DrawImage(red.get()).Translate(40, 40);
             g.DrawImage(green.get()).Translate(12, 30);
         },
         true},
        {"most of the screen covered",
         [&](auto& g) {
             base(g);
             g.DrawImage(big.get()).Translate(8, 8);
         },
         false},
    };
    // Top right, where no scene draws.
    const D3DRECT mark{58, 0, 64, 6};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        renderer->SetRepeatCheck(false);
        const std::vector<u32> whole = Frame(c.next);

        renderer->SetRepeatCheck(true);
        Frame(base);
        ASSERT_EQ(device->Clear(1, &mark, D3DCLEAR_TARGET, 0xFFFF00FF, 1.0f, 0), D3D_OK);
        const std::vector<u32> drawn = Frame(c.next);
        EXPECT_EQ(At(drawn, 60, 2) & kRgb, c.inPlaces ? 0xFF00FFu : 0x0000FFu);
        for (u32 y = 0; y < kSize; ++y)
            for (u32 x = 0; x < kSize; ++x)
                if (x < 58 || y >= 6) {
                    ASSERT_EQ(At(drawn, x, y), At(whole, x, y)) << x << "," << y;
                }

        // The same frame again repeats it; the next different one does not.
        Begin(kBlue);
        {
            render::Graphics g(renderer.get(), Shaders());
            c.next(g);
        }
        ASSERT_EQ(renderer->EndScene(), GE_OK);
        EXPECT_TRUE(renderer->FrameRepeatsLast());
        renderer->DropRepeatedFrame();
        Begin(kBlue);
        {
            render::Graphics g(renderer.get(), Shaders());
            base(g);
        }
        ASSERT_EQ(renderer->EndScene(), GE_OK);
        EXPECT_FALSE(renderer->FrameRepeatsLast());
        ASSERT_EQ(renderer->ExecuteCommands(), GE_OK);
    }
}

// Small half-transparent sparks that move in several corners over a picture that fills
// the screen, as a menu's particle effects do: the frame is drawn only in the places
// around them, each draw once in every place it reaches (one draw may reach several
// corners, the frame may cut its own draws with a scissor, sparks may crowd into places
// that overlap), and every pixel is what a whole replay of the frame draws.
TEST_F(GraphicsDx9, SparksMovingInSeveralCornersAreDrawnThereOnly)
{
    std::vector<u32> texels(size_t(kSize) * kSize);
    for (u32 y = 0; y < kSize; ++y)
        for (u32 x = 0; x < kSize; ++x)
            texels[y * kSize + x] = 0xFF000040u | (x * 4) << 16 | (y * 4) << 8;
    render::Texture* made = nullptr;
    ASSERT_EQ(renderer->CreateTexture(&made), GE_OK);
    MemoryImage picture{int(kSize), int(kSize), texels};
    ASSERT_EQ(made->CreateFromImage(picture), GE_OK);
    render::Image backdrop(made);
    auto white = SolidImage(3, 3, 0x80FFFFFF);
    auto orange = SolidImage(3, 3, 0x60FF8000);
    // Far apart, in four corners, away from the top right where the mark is.
    const std::vector<std::pair<float, float>> corners{{3, 4}, {7, 9}, {48, 14}, {4, 50}, {10, 54}, {52, 51}};
    using Scene = std::function<void(render::Graphics&, float)>;
    const struct {
        const char* what;
        Scene scene;
    } cases[] = {
        {"one draw reaches every corner",
         [&](render::Graphics& g, float t) {
             g.DrawImage(&backdrop);
             for (const auto& [x, y] : corners)
                 g.DrawImage(white.get()).Translate(x + t, y + t);
         }},
        {"a draw a spark, of two textures",
         [&](render::Graphics& g, float t) {
             g.DrawImage(&backdrop);
             for (size_t i = 0; i < corners.size(); ++i)
                 g.DrawImage((i % 2 ? orange : white).get())
                     .Translate(corners[i].first - t, corners[i].second + t);
         }},
        {"the frame's own scissor cuts some sparks",
         [&](render::Graphics& g, float t) {
             g.DrawImage(&backdrop);
             g.state.scissorEnabled = 1;
             const float clip[4] = {0, 8, 50, 50};
             std::copy(clip, clip + 4, g.state.scissorRect);
             g.dirty = 1;
             for (const auto& [x, y] : corners)
                 g.DrawImage(orange.get()).Translate(x + t, y);
             g.state.scissorEnabled = 0;
             g.dirty = 1;
             g.DrawImage(white.get()).Translate(30 + t, 40);
         }},
        {"a spark moved by a pixel: its old and new places overlap",
         [&](render::Graphics& g, float t) {
             g.DrawImage(&backdrop);
             g.DrawImage(white.get()).Translate(20 + t, 20 + t);
             g.DrawImage(orange.get()).Translate(40, 30);
         }},
        {"sparks crowd into places that overlap",
         [&](render::Graphics& g, float t) {
             g.DrawImage(&backdrop);
             for (int i = 0; i < 6; ++i) {
                 g.DrawImage(white.get()).Translate(4.0f + float(i) * 5.0f + t, 40.0f - float(i) * 5.0f);
                 g.DrawImage(orange.get()).Translate(48.0f - float(i) * 3.0f, 50.0f + t);
             }
         }},
    };
    const D3DRECT mark{58, 0, 64, 6};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        renderer->SetRepeatCheck(false);
        const std::vector<u32> whole = Frame([&](render::Graphics& g) { c.scene(g, 1.0f); });

        renderer->SetRepeatCheck(true);
        Frame([&](render::Graphics& g) { c.scene(g, 0.0f); });
        ASSERT_EQ(device->Clear(1, &mark, D3DCLEAR_TARGET, 0xFFFF00FF, 1.0f, 0), D3D_OK);
        const std::vector<u32> drawn = Frame([&](render::Graphics& g) { c.scene(g, 1.0f); });
        EXPECT_EQ(At(drawn, 60, 2) & kRgb, 0xFF00FFu);
        for (u32 y = 0; y < kSize; ++y)
            for (u32 x = 0; x < kSize; ++x)
                if (x < 58 || y >= 6) {
                    ASSERT_EQ(At(drawn, x, y), At(whole, x, y)) << x << "," << y;
                }
    }
}

// A picture drawn at a smaller size into a target and drawn onto the screen scaled up (as
// a large screen shows the design screen), with sparks moving on it: the frame is drawn
// only where they were and are, in the target and where those texels show on the screen,
// and every pixel is what a whole replay of the frame draws, filtering included.
TEST_F(GraphicsDx9, SparksOnAPictureScaledUpAreDrawnThereOnly)
{
    render::RenderTarget* made = nullptr;
    ASSERT_EQ(renderer->CreateRenderTarget(32, 24, &made, 1), GE_OK);
    std::unique_ptr<render::RenderTarget> target(made);
    std::vector<u32> texels(size_t(32) * 24);
    for (u32 y = 0; y < 24; ++y)
        for (u32 x = 0; x < 32; ++x)
            texels[y * 32 + x] = 0xFF000040u | (x * 8) << 16 | (y * 10) << 8;
    render::Texture* backdropTexture = nullptr;
    ASSERT_EQ(renderer->CreateTexture(&backdropTexture), GE_OK);
    MemoryImage picture{32, 24, texels};
    ASSERT_EQ(backdropTexture->CreateFromImage(picture), GE_OK);
    render::Image backdrop(backdropTexture);
    auto white = SolidImage(2, 2, 0xC0FFFFFF);
    auto orange = SolidImage(3, 2, 0x90FF8000);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const struct {
        const char* what;
        float scale; // the target on the screen
        std::function<void(render::Graphics&, float)> sparks;
    } cases[] = {
        {"twice as large, one spark", 2.0f,
         [&](render::Graphics& g, float t) { g.DrawImage(white.get()).Translate(6 + t, 5); }},
        {"one and a half times, sparks in two corners", 1.5f,
         [&](render::Graphics& g, float t) {
             g.DrawImage(white.get()).Translate(3 + t, 3);
             g.DrawImage(orange.get()).Translate(26, 18 - t);
         }},
        {"one and a half times, a spark moved by less than a texel", 1.5f,
         [&](render::Graphics& g, float t) { g.DrawImage(orange.get()).Translate(14 + t * 0.3f, 10.5f); }},
    };
    // Top right, where the target is not drawn.
    const D3DRECT mark{58, 0, 64, 6};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto scene = [&](render::Graphics& g, float t) {
            {
                render::Graphics onTarget(target.get(), Shaders());
                ASSERT_EQ(onTarget.Clear(black, 0.0f), GE_OK);
                onTarget.DrawImage(&backdrop);
                c.sparks(onTarget, t);
            }
            math::Transform2D placement;
            placement.Scale(c.scale, c.scale);
            placement.Translate(4, 6);
            render::DrawTransform2DParam<render::DrawImageParam> placed(g.DrawImage(target.get()), placement);
        };
        renderer->SetRepeatCheck(false);
        const std::vector<u32> whole = Frame([&](render::Graphics& g) { scene(g, 1.0f); });

        renderer->SetRepeatCheck(true);
        Frame([&](render::Graphics& g) { scene(g, 0.0f); });
        ASSERT_EQ(device->Clear(1, &mark, D3DCLEAR_TARGET, 0xFFFF00FF, 1.0f, 0), D3D_OK);
        const std::vector<u32> drawn = Frame([&](render::Graphics& g) { scene(g, 1.0f); });
        EXPECT_EQ(At(drawn, 60, 2) & kRgb, 0xFF00FFu) << "the frame was drawn whole";
        for (u32 y = 0; y < kSize; ++y)
            for (u32 x = 0; x < kSize; ++x)
                if (x < 58 || y >= 6) {
                    ASSERT_EQ(At(drawn, x, y), At(whole, x, y)) << x << "," << y;
                }
    }
}

// A device object made or changed between two frames leaves nothing to repeat: the same
// draws may show other pixels.
TEST_F(GraphicsDx9, NoFrameRepeatsAcrossADeviceChange)
{
    auto red = SolidImage(8, 8, 0xFFFF0000);
    renderer->SetRepeatCheck(true);
    const auto scene = [&](render::Graphics& g) { g.DrawImage(red.get()).Translate(4, 4); };
    Frame(scene);
    Begin(kBlue);
    {
        render::Graphics g(renderer.get(), Shaders());
        scene(g);
    }
    ASSERT_EQ(renderer->EndScene(), GE_OK);
    EXPECT_TRUE(renderer->FrameRepeatsLast());
    renderer->DropRepeatedFrame();
    auto other = SolidImage(2, 2, 0xFF00FF00);
    Begin(kBlue);
    {
        render::Graphics g(renderer.get(), Shaders());
        scene(g);
    }
    ASSERT_EQ(renderer->EndScene(), GE_OK);
    EXPECT_FALSE(renderer->FrameRepeatsLast());
    ASSERT_EQ(renderer->ExecuteCommands(), GE_OK);
}

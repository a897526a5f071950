// Texture resources: the lookup order of extensions, decoding into a device
// texture, layers of layered images, atlas members, and failures on the way.
#include "Core/Render/ResourceTexture.h"
#include "Core/Base/MemoryStream.h"
#include "Core/File/ImageContainer.h"
#include "Core/Resource/ResourceManager.h"
#include "tests/File/FileTestSupport.h"
#include "tests/Render/FakeImageContainer.h"
#include "tests/Render/ImageTestSupport.h"
#include "tests/Render/MemoryTexture.h"
#include "tests/Support/LogCapture.h"
#include <cstring>
#include <gtest/gtest.h>
#include <map>

using imgtest::Argb;
using resource::ResourceTexture;

namespace {

// Tests how ResourceTexture finds, decodes, frees and shares textures, using fakes in place of the
// device. A name without its own extension is tried as .dds, then .png, then .tga. A decoded image
// becomes a device texture in the fixture's fake renderer, whose texture list shows which textures
// are still alive. Layers take their rectangle from a container record and their pixels from
// memory, and atlas members share one page texture. The fixture runs in a temporary folder, where
// Put places files by relative path. Failure cases check both the result code and how many lines
// the log captured. The three colours are opaque, so the pixel read back tells which file was
// loaded.
constexpr u32 kRed = Argb(255, 255, 0, 0);
constexpr u32 kGreen = Argb(255, 0, 255, 0);
constexpr u32 kBlue = Argb(255, 0, 0, 255);

using imgtest::Bytes;

// Builds the bytes of a DDS image of w by h pixels, all of one colour (2 by 2 by default), so that
// tests can write it under any name.
std::string SolidDds(u32 colour, u32 w = 2, u32 h = 2)
{
    return Bytes(
        imgtest::MakeDds(w, h, 1, 0x41, nullptr, 32, imgtest::BgraBytes(std::vector<u32>(w * h, colour))));
}

using test::FakeImageContainer;

class ResourceTextureTest : public TempFolderTest {
protected:
    // The fill-failure flag is a static shared by all MemoryTexture objects, so it is cleared
    // before and after each test; a test that stops with it set cannot fail the next one.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        test::MemoryTexture::failCreateFromImage = false;
    }
    void TearDown() override
    {
        test::MemoryTexture::failCreateFromImage = false;
        TempFolderTest::TearDown();
    }

    // Without a container the texture is read from a file found by name; with a container, inside
    // names the layer to take from it.
    resource::ResourceHandle<ResourceTexture>
    Get(const std::wstring& name, file::ImageContainer* container = nullptr, const std::wstring& inside = L"")
    {
        return test::TextureResource(render, name, container, inside);
    }
    // Returns the texture's device texture as the fake type, or null when nothing is loaded, so
    // callers assert on it before reading pixels.
    static test::MemoryTexture* Device(const resource::ResourceHandle<ResourceTexture>& t)
    {
        return test::DeviceTexture(t);
    }

    // Fake renderer shared by every handle made through Get; GetTextures lists the device textures
    // still alive, and failCreateTexture makes creation fail.
    test::TextureRender render;
};

} // namespace

// Only the last path part counts, whichever slash separates it, and only its last dot: "c.tar.tga"
// gives ".tga", while "ui.v2/panel" has no extension.
TEST(ResourceTextureNames, OwnExtension)
{
    EXPECT_EQ(ResourceTexture::OwnExtension(L"ui/panel.png"), L".png");
    EXPECT_EQ(ResourceTexture::OwnExtension(L"ui.v2/panel"), L"");
    EXPECT_EQ(ResourceTexture::OwnExtension(L"ui.v2\\panel"), L"");
    EXPECT_EQ(ResourceTexture::OwnExtension(L"panel"), L"");
    EXPECT_EQ(ResourceTexture::OwnExtension(L"a.b/c.tar.tga"), L".tga");
}

TEST_F(ResourceTextureTest, ExtensionsAreTriedInOrder)
{
    // The png, tga and bmp bytes are written by ImageMagick, so without it there is nothing to
    // test.
    if (!imgtest::ConvertTool())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    imgtest::TempDir scratch;
    // Writes a 2 by 2 image of one colour in the scratch folder, then reads the bytes back so that
    // each case can store them under its own name.
    auto make = [&](u32 colour, const char* file) {
        EXPECT_TRUE(imgtest::WriteWithImageMagick(scratch.path, 2, 2, std::vector<u32>(4, colour), "",
                                                  scratch.path / file));
        return Bytes(imgtest::ReadFile(scratch.path / file));
    };
    const std::string png = make(kGreen, "g.png");
    const std::string tga = make(kBlue, "b.tga");
    // Same colour as the tga; its case expects no load at all, so the colour is never compared.
    const std::string bmp = make(kBlue, "b.bmp");
    // colour is the pixel expected at (1, 1) when loads is true; it is unused when loads is false.
    const struct {
        const char* what;
        std::map<std::string, std::string> files;
        const wchar_t* name;
        bool loads;
        u32 colour;
    } cases[] = {
        {"dds before png and tga",
         {{"ui/panel.dds", SolidDds(kRed)}, {"ui/panel.png", png}, {"ui/panel.tga", tga}},
         L"ui/panel",
         true,
         kRed},
        {"png before tga", {{"ui/panel.png", png}, {"ui/panel.tga", tga}}, L"ui/panel", true, kGreen},
        {"tga last", {{"ui/panel.tga", tga}}, L"ui/panel", true, kBlue},
        {"bmp is never searched", {{"ui/panel.bmp", bmp}}, L"ui/panel", false, 0},
        {"the name as given picks its own decoder", {{"ui/panel.png", png}}, L"ui/panel.png", true, kGreen},
        {"a bare name without an extension decodes nothing", {{"ui/panel", png}}, L"ui/panel", false, 0},
        {"a dot in a folder name is no extension", {{"ui.v2/panel.png", png}}, L"ui.v2/panel", true, kGreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are cleared so that files from the previous case cannot satisfy this one.
        std::filesystem::remove_all("ui");
        std::filesystem::remove_all("ui.v2");
        ResourceTexture::ForgetMisses(); // the files change under the same names
        for (const auto& [path, bytes] : c.files)
            Put(path, bytes);
        LogCapture log;
        auto texture = Get(c.name);
        // A texture that cannot be found or decoded gives GE_FAIL and leaves IsLoaded false, with
        // no device texture.
        EXPECT_EQ(texture->Load(), c.loads ? GE_OK : GE_FAIL);
        EXPECT_EQ(texture->IsLoaded(), c.loads);
        if (c.loads) {
            ASSERT_NE(Device(texture), nullptr);
            EXPECT_EQ(Device(texture)->Pixel(1, 1), c.colour);
            EXPECT_FLOAT_EQ(texture->width, 2.0f);
            EXPECT_FLOAT_EQ(texture->height, 2.0f);
        } else {
            EXPECT_EQ(texture->GetTexture(), nullptr);
            EXPECT_GE(log.Lines(), 1);
        }
    }
}

TEST_F(ResourceTextureTest, UnloadAndLastHandleFreeTheDeviceTexture)
{
    Put("tex.dds", SolidDds(kRed, 4, 2));
    {
        auto texture = Get(L"tex");
        ASSERT_EQ(texture->Load(), GE_OK);
        EXPECT_EQ(render.GetTextures().size(), 1u);
        EXPECT_FLOAT_EQ(texture->width, 4.0f);
        EXPECT_FLOAT_EQ(texture->height, 2.0f);
        // UnLoad frees the device texture at once; the second Load shows that dropping the handle,
        // not only UnLoad, frees a loaded texture.
        ASSERT_EQ(texture->UnLoad(), GE_OK);
        EXPECT_TRUE(render.GetTextures().empty());
        ASSERT_EQ(texture->Load(), GE_OK);
    }
    // Once the block ends no handle remains, so both the device texture and the manager's entry
    // for the name are gone.
    EXPECT_TRUE(render.GetTextures().empty()) << "the last handle unloads and deletes";
    EXPECT_TRUE(resource::ResourceManager::GetMap<ResourceTexture>().empty());
}

TEST_F(ResourceTextureTest, FailuresOnTheWayLeaveNothingBehind)
{
    // The file has the right extension but no valid content, so it is found and then fails to
    // decode.
    Put("bad.dds", "DDS garbage");
    Put("good.dds", SolidDds(kRed));
    {
        LogCapture log;
        auto texture = Get(L"bad");
        EXPECT_EQ(texture->Load(), GE_FAIL) << "a decode failure is a load failure";
        EXPECT_GE(log.Lines(), 1);
        EXPECT_EQ(render.GetTextures().size(), 0u) << "no device texture for an image that did not decode";
    }
    {
        // A miss is looked up and told once, however often it is asked for again.
        LogCapture log;
        for (int i = 0; i < 10; ++i) {
            auto texture = Get(L"missing");
            EXPECT_EQ(texture->Load(), GE_FAIL);
        }
        EXPECT_EQ(log.Count(L"Texture 'missing' not found."), 1);
        EXPECT_EQ(log.Lines(), 1);
    }
    {
        // Device creation fails before any pixels are written; the flag is cleared within the
        // block so the later blocks load normally.
        render.failCreateTexture = true;
        auto texture = Get(L"good");
        EXPECT_EQ(texture->Load(), GE_FAIL);
        render.failCreateTexture = false;
    }
    {
        // Here creation succeeds but filling fails, so the already created device texture must be
        // freed again.
        test::MemoryTexture::failCreateFromImage = true;
        auto texture = Get(L"good");
        EXPECT_EQ(texture->Load(), GE_FAIL);
        EXPECT_FALSE(texture->IsLoaded());
        EXPECT_EQ(texture->GetTexture(), nullptr);
        EXPECT_TRUE(render.GetTextures().empty()) << "a texture that could not be filled is freed";
        test::MemoryTexture::failCreateFromImage = false;
        // A failed load leaves the same handle able to load again once the cause is gone.
        EXPECT_EQ(texture->Load(), GE_OK);
    }
    {
        // Requested from the manager directly rather than through Get, so no renderer is given and
        // loading fails with one log line.
        auto texture = resource::ResourceManager::Get<ResourceTexture>(L"good");
        LogCapture log;
        EXPECT_EQ(texture->Load(), GE_FAIL) << "no renderer";
        EXPECT_EQ(log.Lines(), 1);
    }
}

TEST_F(ResourceTextureTest, LayerOfALayeredDocumentDecodesFromMemory)
{
    FakeImageContainer container;
    // A 4 x 2 layer at content scale 0.5: its record is 2 x 1 at (5, 10).
    container.layers[L"menu/ok"] = base::ImageInfo(L"menu/ok", 10, 20, 4, 2, 128, 7, true, true, 0.5f);
    // Red runs 0 to 7 across the eight pixels, so each pixel can be told apart: i = 5 must appear
    // at (1, 1).
    std::vector<u32> words;
    for (u32 i = 0; i < 8; ++i)
        words.push_back(Argb(255, i, 0, 0));
    container.pixels[L"menu/ok"] = imgtest::BgraBytes(words);

    // The resource name differs from the layer name, and both are checked to keep their own value.
    auto texture = Get(L"menu/menu/ok", &container, L"menu/ok");
    ASSERT_EQ(texture->Load(), GE_OK);
    EXPECT_EQ(texture->base::ImageInfo::name, L"menu/ok");
    EXPECT_EQ(texture->name, L"menu/menu/ok");
    EXPECT_FLOAT_EQ(texture->x, 5.0f);
    EXPECT_FLOAT_EQ(texture->y, 10.0f);
    // The record's 2 by 1 rectangle is kept for drawing while the device texture holds all 4 by 2
    // pixels.
    EXPECT_FLOAT_EQ(texture->width, 2.0f) << "the record's rectangle stays";
    EXPECT_EQ(texture->opacity, 128u);
    EXPECT_EQ(texture->index, 7u);
    auto* device = Device(texture);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetWidth(), 4u) << "pixels at their real size";
    EXPECT_EQ(device->GetHeight(), 2u);
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(device->Pixel(i % 4, i / 4), words[i]);

    // "none" is not among the container's layers, so the load fails.
    auto missing = Get(L"menu/none", &container, L"none");
    EXPECT_EQ(missing->Load(), GE_FAIL);
}

TEST_F(ResourceTextureTest, AtlasMembersShareOneLoadedAtlas)
{
    Put("menu/sheet.dds", SolidDds(kBlue, 8, 8));
    FakeImageContainer container;
    for (const wchar_t* layer : {L"a", L"b"}) {
        // Two 4 by 4 frames, both on the right half (u 0.5, width 0.5) of the 8 by 8 sheet written
        // above.
        base::ImageInfo info(layer, 0, 0, 4, 4, 255, 0, true, false, 1.0f);
        info.inAtlas = true;
        info.atlasPath = L"menu/sheet";
        info.u = 0.5f;
        info.du = 0.5f;
        container.layers[layer] = info;
    }
    {
        auto a = Get(L"menu/a", &container, L"a");
        auto b = Get(L"menu/b", &container, L"b");
        ASSERT_EQ(a->Load(), GE_OK);
        ASSERT_EQ(b->Load(), GE_OK);
        // A member holds no device texture; drawing goes through the atlas it shares with the
        // other member.
        EXPECT_EQ(a->GetTexture(), nullptr) << "no pixels of its own";
        ASSERT_TRUE(a->GetAtlas());
        EXPECT_EQ(a->GetAtlas().Get(), b->GetAtlas().Get());
        EXPECT_TRUE(a->GetAtlas()->IsLoaded());
        EXPECT_EQ(render.GetTextures().size(), 1u) << "the atlas is loaded once";
        // The count is two: one reference held by each member.
        EXPECT_EQ(a->GetAtlas().UseCount(), 2);
        EXPECT_FLOAT_EQ(a->u, 0.5f);
    }
    // Dropping both member handles frees the sheet's device texture as well.
    EXPECT_TRUE(render.GetTextures().empty()) << "the atlas goes with its last member";

    // Changed after the members are gone, so a new load searches for a sheet that has no file.
    container.layers[L"a"].atlasPath = L"menu/nothing";
    auto broken = Get(L"menu/a", &container, L"a");
    EXPECT_EQ(broken->Load(), GE_FAIL) << "an atlas that fails to load fails its member";
}

namespace {

// The signature and header chunk of a PNG of that size, and nothing after them: a page
// read from its header alone, for decoding it would fail.
std::string PngHeaderOnly(u32 w, u32 h)
{
    // Writes a 32-bit value as four bytes, most significant first, the order in which the PNG
    // header holds its width and height.
    const auto big = [](u32 v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    // The signature and the header chunk carrying w and h, with no image data after them, so the
    // size can be read but the image never decodes.
    return std::string("\x89PNG\r\n\x1A\n", 8) + big(13) + "IHDR" + big(w) + big(h) +
           std::string("\x08\x06\x00\x00\x00", 5) + big(0);
}

} // namespace

// A page is measured against the frames drawn from it: one larger than a texture may be,
// or far larger than the frames' places on it say it is, is refused from its header
// before it is decoded; frames lying outside their page get no art. Either way the page
// is told in one line however many frames ask for it.
TEST_F(ResourceTextureTest, AtlasPagesOfAnotherSizeThanTheirFrames)
{
    const struct {
        const char* what;
        const char* file;
        std::string bytes;
        bool loads;
        const wchar_t* logged;
    } cases[] = {
        {"the size the frames are laid out on", "sheet0.dds", SolidDds(kBlue, 8, 8), true, nullptr},
        {"twice that size", "sheet1.dds", SolidDds(kBlue, 16, 16), true, nullptr},
        {"a header beyond any texture", "sheet2.png", PngHeaderOnly(20000, 8), false,
         L"Atlas page 'menu/sheet2.png' is 20000x8, larger than the 16384x16384 a texture may be; its frames "
         L"are drawn without art."},
        {"a header far larger than the frames' layout", "sheet3.png", PngHeaderOnly(8, 64), false,
         L"Atlas page 'menu/sheet3.png' is 8x64, but its frames are laid out on 8x8; its frames are drawn "
         L"without art."},
        {"a page of a kind without a header read ahead", "sheet4.dds", SolidDds(kBlue, 64, 8), false,
         L"is 64x8, but its frames are laid out on 8x8"},
        {"a page the frames lie outside", "sheet5.dds", SolidDds(kBlue, 2, 2), false,
         L"Atlas page 'menu/sheet5.dds': frames lie outside its 2x2 (the first, 'a', is 4x4); they are drawn "
         L"without art."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes its page under its own file name, so that a failure reported for one
        // page cannot hide another's.
        Put(std::string("menu/") + c.file, c.bytes);
        // Two 4 x 4 frames on the right half of a page laid out 8 x 8.
        FakeImageContainer container;
        for (const wchar_t* layer : {L"a", L"b"}) {
            base::ImageInfo info(layer, 0, 0, 4, 4, 255, 0, true, false, 1.0f);
            info.inAtlas = true;
            // Widens the file name one character at a time, which keeps these plain ASCII names
            // unchanged.
            info.atlasPath = L"menu/" + std::wstring(c.file, c.file + std::strlen(c.file));
            info.u = 0.5f;
            info.du = 0.5f;
            // Frame a takes the top-right quarter and b the bottom-right: each covers half the
            // page in u and in v, so on an 8 by 8 layout each is 4 by 4.
            info.v = layer[0] == L'a' ? 0.0f : 0.5f;
            info.dv = 0.5f;
            container.layers[layer] = info;
        }
        LogCapture log;
        auto a = Get(L"menu/a", &container, L"a");
        auto b = Get(L"menu/b", &container, L"b");
        EXPECT_EQ(a->Load(), c.loads ? GE_OK : GE_FAIL);
        EXPECT_EQ(b->Load(), c.loads ? GE_OK : GE_FAIL);
        // A usable page must load both frames without logging anything.
        if (c.loads) {
            EXPECT_EQ(log.Lines(), 0);
            continue;
        }
        // Failing pages must log exactly one line even though two frames ask for them; on a
        // mismatch the captured text is printed.
        EXPECT_EQ(log.Lines(), 1) << std::string(log.text.begin(), log.text.end());
        // For sheet4 only part of the message is matched, so the check does not depend on how the
        // rest is worded for that kind of page.
        EXPECT_EQ(log.Count(c.logged), 1) << std::string(log.text.begin(), log.text.end());
    }
}

// Under a tally the first page that cannot be used is told and the others are counted.
TEST_F(ResourceTextureTest, PagesThatCannotBeUsedAreCountedUnderATally)
{
    FakeImageContainer container;
    for (int i = 0; i < 5; ++i) {
        const std::wstring layer = L"f" + std::to_wstring(i);
        base::ImageInfo info(layer, 0, 0, 4, 4, 255, 0, true, false, 1.0f);
        info.inAtlas = true;
        // i % 3 gives the pages gone0, gone1, gone2, gone0, gone1: five frames on three pages,
        // none of which has a file.
        info.atlasPath = L"menu/gone" + std::to_wstring(i % 3);
        container.layers[layer] = info;
    }
    LogCapture log;
    {
        // The tally lives only inside this block; the log is checked after the block ends, so the
        // single line counts everything logged both while the tally exists and when it goes.
        const ResourceTexture::PageTally tally;
        for (int i = 0; i < 5; ++i) {
            const std::wstring layer = L"f" + std::to_wstring(i);
            EXPECT_EQ(Get(L"menu/" + layer, &container, layer)->Load(), GE_FAIL);
        }
        // Three distinct pages failed, although five frames asked for them.
        EXPECT_EQ(tally.Count(), 3) << "pages, not frames";
    }
    EXPECT_EQ(log.Lines(), 1);
    // Only the first page to fail is named; gone1 and gone2 are only counted.
    EXPECT_EQ(log.Count(L"Texture 'menu/gone0' not found."), 1);
}

// Device textures and buffers: creation from images, the opacity mask, CPU locks,
// and which objects a lost device releases and a reset makes again.
#include "Core/Render/DX9/IndexBufferImplDX9.h"
#include "Core/Render/DX9/VertexBufferImplDX9.h"
#include "tests/Render/Dx9TestSupport.h"

using namespace dx9test;

namespace {

using TextureDX9Test = Dx9Fixture;
using BufferDX9Test = Dx9Fixture;

// The top byte of each value is alpha, and any alpha above zero counts as opaque. The first column
// has alpha 0xFF, and the last column has alpha 0x01 and 0x80, yet all of them read true. Only the
// middle column, where alpha is zero, reads false.
TEST_F(TextureDX9Test, IsOpaqueAtReadsTheMaskInsideTheTextureOnly)
{
    // 3 x 2; the middle column is transparent.
    MemoryImage image(3, 2, {0xFF000000, 0x00FFFFFF, 0x01000000, 0xFFFFFFFF, 0x00000000, 0x80000000});
    render::TextureDX9* texture = MakeTexture(image);
    struct Case {
        int x, y;
        bool opaque;
    };
    // Coordinates outside 0..2 by 0..1 read false rather than index the mask. This covers each
    // edge crossed by one and a point far off in both axes.
    const Case cases[] = {
        {0, 0, true},   {1, 0, false},  {2, 0, true},  {0, 1, true},  {1, 1, false},   {2, 1, true},
        {-1, 0, false}, {0, -1, false}, {3, 0, false}, {0, 2, false}, {-7, 99, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texture->IsOpaqueAt(c.x, c.y), c.opaque) << c.x << "," << c.y;

    // A target has no mask.
    EXPECT_FALSE(MakeRenderTarget(4, 4)->IsOpaqueAt(0, 0));
}

// IsOpaque and the coverage grid are worked out while the image is copied in CreateFromImage. They
// are not read back from the device later.
TEST_F(TextureDX9Test, AlphaIsMeasuredWhenTheImageIsCopied)
{
    // Opaque only when every texel is: one texel short of full alpha spoils it.
    EXPECT_TRUE(MakeTexture(*MemoryImage::Solid(5, 3, 0xFF102030))->IsOpaque());
    std::vector<u32> nearly(15, 0xFF102030);
    // Only the very last texel drops to alpha 0xFE, so this shows the opacity check reaches the
    // end of the image.
    nearly[14] = 0xFE102030;
    MemoryImage almost(5, 3, nearly);
    EXPECT_FALSE(MakeTexture(almost)->IsOpaque());
    // Small images keep no grid; targets measure nothing.
    EXPECT_TRUE(MakeTexture(almost)->GetCoverage().empty());
    EXPECT_FALSE(MakeRenderTarget(4, 4)->IsOpaque());
    EXPECT_TRUE(MakeRenderTarget(4, 4)->GetCoverage().empty());

    // A large clear image with alpha in a few texels: the grid (cells of 32 texels, the
    // last ones cut short) marks the cells that hold them and no other.
    constexpr int kW = 300, kH = 260;
    // Every texel starts with alpha zero, so only the marked texels can set a cell.
    std::vector<u32> texels(size_t(kW) * kH, 0x00FFFFFF);
    // Each point maps to the cell (x / 32, y / 32). (100,40) lands in (3,1), and (299,259) lands
    // in (9,8), the cut-short corner cell. (31,32) lands in (0,1) and (32,31) in (1,0), which
    // shows that texels next to each other across a border go to different cells.
    const int marked[][2] = {{100, 40}, {299, 259}, {31, 32}, {32, 31}};
    for (const auto& at : marked)
        texels[size_t(at[1]) * kW + at[0]] = 0x01000000;
    MemoryImage sparse(kW, kH, texels);
    render::TextureDX9* texture = MakeTexture(sparse);
    EXPECT_FALSE(texture->IsOpaque());
    const std::vector<u8>& cells = texture->GetCoverage();
    // 300 / 32 is 9.375, which rounds up to 10 columns. 260 / 32 is 8.125, which rounds up to 9
    // rows.
    constexpr u32 kColumns = 10, kRows = 9;
    ASSERT_EQ(cells.size(), size_t(kColumns * kRows));
    for (u32 r = 0; r < kRows; ++r)
        for (u32 c = 0; c < kColumns; ++c) {
            bool expected = false;
            for (const auto& at : marked)
                expected = expected || (u32(at[0]) / 32 == c && u32(at[1]) / 32 == r);
            // The grid is stored row by row, so cell (c, r) is at index r * 10 + c.
            EXPECT_EQ(cells[r * kColumns + c] != 0, expected) << c << "," << r;
        }

    // Made again from an opaque image, the texture says so and forgets the old grid.
    ASSERT_EQ(texture->CreateFromImage(*MemoryImage::Solid(8, 8, 0xFFFFFFFF)), GE_OK);
    EXPECT_TRUE(texture->IsOpaque());
    EXPECT_TRUE(texture->GetCoverage().empty());
}

TEST_F(TextureDX9Test, ImageTexturesHaveOneLevelWhateverTheImageSays)
{
    // The image is built with a level count of 4, but the device texture still gets a single
    // level.
    MemoryImage image(8, 8, std::vector<u32>(64, 0xFF112233), 4);
    render::TextureDX9* texture = MakeTexture(image);
    ASSERT_NE(texture->GetDeviceTexture(), nullptr);
    EXPECT_EQ(texture->GetDeviceTexture()->GetLevelCount(), 1u);
    // The texture asks the image for its pixels exactly once.
    EXPECT_EQ(image.copies, 1);
    EXPECT_EQ(texture->GetWidth(), 8u);
    EXPECT_EQ(texture->GetHeight(), 8u);

    // What was copied is what the texture holds.
    D3DLOCKED_RECT locked{};
    // A read-only lock of level 0 checks the first texel against the source value.
    ASSERT_EQ(texture->GetDeviceTexture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const u32*>(locked.pBits)[0], 0xFF112233u);
    texture->GetDeviceTexture()->UnlockRect(0);
}

TEST_F(TextureDX9Test, ImageFailuresAreReturned)
{
    render::Texture* made = nullptr;
    ASSERT_EQ(renderer->CreateTexture(&made), GE_OK);
    std::unique_ptr<render::Texture> texture(made);

    MemoryImage failing(2, 2, std::vector<u32>(4, 0xFFFFFFFF));
    // When the image's own copy fails, CreateFromImage returns that failure.
    failing.copyResult = GE_FAIL;
    EXPECT_EQ(texture->CreateFromImage(failing), GE_FAIL);

    MemoryImage empty(0, 0, {});
    // A zero-by-zero image fails before any device call.
    EXPECT_EQ(texture->CreateFromImage(empty), GE_FAIL);

    MemoryImage fine(2, 2, std::vector<u32>(4, 0xFFFFFFFF));
    // D3D9Test_FailNext makes only the next call of that kind on the device fail. This first
    // checks a failed texture creation, then a failed lock during the copy.
    D3D9Test_FailNext(device, D3D9TestCall::CreateTexture, E_OUTOFMEMORY);
    EXPECT_EQ(texture->CreateFromImage(fine), GE_FAIL);
    D3D9Test_FailNext(device, D3D9TestCall::LockRect, D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->CreateFromImage(fine), GE_FAIL);
    // Once the injected failures are used up, the same texture object succeeds. Earlier failures
    // do not leave it unusable.
    EXPECT_EQ(texture->CreateFromImage(fine), GE_OK);
}

TEST_F(TextureDX9Test, OnlyDynamicTexturesLock)
{
    MemoryImage image(2, 2, std::vector<u32>(4, 0xFFFFFFFF));
    u32 words = 0, pitch = 0;
    void* bits = nullptr;
    // Image textures and render targets refuse Lock. A target that was never locked also refuses
    // Unlock.
    EXPECT_EQ(MakeTexture(image)->Lock(&words, &pitch, &bits), GE_FAIL);
    EXPECT_EQ(MakeRenderTarget(4, 4)->Lock(&words, &pitch, &bits), GE_FAIL);
    EXPECT_EQ(MakeRenderTarget(4, 4)->Unlock(), GE_FAIL);

    render::Texture* made = nullptr;
    ASSERT_EQ(renderer->CreateTexture(&made), GE_OK);
    textures.emplace_back(made);
    ASSERT_EQ(made->CreateDynamic(5, 3), GE_OK);
    ASSERT_EQ(made->Lock(&words, &pitch, &bits), GE_OK);
    ASSERT_NE(bits, nullptr);
    // Each texel is one 32-bit word, so a row needs at least 5 * 4 bytes. The device may add
    // padding to the pitch.
    EXPECT_GE(pitch, 5u * 4u);
    // The word count covers the whole locked area, padding included. With a pitch of 20 bytes, 3
    // rows give 3 * 20 / 4 = 15 words.
    EXPECT_EQ(words, 3u * pitch / 4u);
    EXPECT_EQ(made->Unlock(), GE_OK);
}

TEST_F(TextureDX9Test, LossReleasesDefaultPoolTexturesAndResetMakesThemAgain)
{
    MemoryImage image(2, 2, std::vector<u32>(4, 0xFFFFFFFF));
    render::TextureDX9* managed = MakeTexture(image);
    render::TextureDX9* target = MakeRenderTarget(12, 6);
    render::Texture* made = nullptr;
    ASSERT_EQ(renderer->CreateTexture(&made), GE_OK);
    textures.emplace_back(made);
    ASSERT_EQ(made->CreateDynamic(4, 4), GE_OK);
    auto* dynamicTexture = static_cast<render::TextureDX9*>(made);
    ASSERT_NE(target->GetSurface(), nullptr);

    EXPECT_EQ(renderer->LostDevice(), GE_OK);
    // The image texture survives the loss. The render target, its surface and the dynamic texture
    // are released.
    EXPECT_NE(managed->GetDeviceTexture(), nullptr);
    EXPECT_EQ(target->GetDeviceTexture(), nullptr);
    EXPECT_EQ(target->GetSurface(), nullptr);
    EXPECT_EQ(dynamicTexture->GetDeviceTexture(), nullptr);

    ASSERT_EQ(renderer->ResetDevice(), GE_OK);
    ASSERT_NE(target->GetDeviceTexture(), nullptr);
    ASSERT_NE(dynamicTexture->GetDeviceTexture(), nullptr);
    D3DSURFACE_DESC desc{};
    // Reset makes the target again at its old 12 x 6 size. The target and dynamic flags survive
    // the loss.
    ASSERT_EQ(target->GetDeviceTexture()->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 12u);
    EXPECT_EQ(desc.Height, 6u);
    EXPECT_TRUE(target->IsRenderTarget());
    EXPECT_TRUE(dynamicTexture->IsDynamic());
}

TEST_F(BufferDX9Test, LockCycle)
{
    render::VertexBufferImpl* made = nullptr;
    ASSERT_EQ(renderer->CreateVertexBuffer(render::SVertex2D::Format(), 8, false, &made), GE_OK);
    std::unique_ptr<render::VertexBufferImpl> buffer(made);
    // A new buffer reports unavailable until its first Lock. Unlock without a Lock fails, and so
    // does a second Lock.
    EXPECT_TRUE(buffer->IsUnavailable());
    EXPECT_EQ(buffer->Unlock(), GE_FAIL);
    ASSERT_EQ(buffer->Lock(), GE_OK);
    EXPECT_FALSE(buffer->IsUnavailable());
    EXPECT_EQ(buffer->Lock(), GE_FAIL);
    void* at = nullptr;
    u32 got = 0;
    // Take hands out 3 elements and advances the used count.
    ASSERT_EQ(buffer->Take(3, &at, &got), GE_OK);
    EXPECT_EQ(buffer->GetUsed(), 3u);
    ASSERT_EQ(buffer->Unlock(), GE_OK);
    // Unlock resets the used count to zero. The next Lock then starts filling from the front
    // again.
    EXPECT_EQ(buffer->GetUsed(), 0u);
    EXPECT_EQ(buffer->Unlock(), GE_FAIL);
    ASSERT_EQ(buffer->Lock(), GE_OK);
    EXPECT_EQ(buffer->GetUsed(), 0u);
    EXPECT_EQ(buffer->Unlock(), GE_OK);
}

TEST_F(BufferDX9Test, CreatingTwiceFailsAndKeepsTheBuffer)
{
    render::VertexBufferImplDX9 vertices(renderer.get());
    ASSERT_EQ(vertices.Create(render::SVertex2D::Format(), 4, 1), GE_OK);
    IDirect3DVertexBuffer9* first = vertices.GetDeviceBuffer();
    // A second Create fails and changes nothing, even with a different format, size and flag. The
    // device buffer, element size, format id and FVF all stay as the first Create set them.
    EXPECT_EQ(vertices.Create(render::SVertexGeom::Format(), 9, 0), GE_FAIL);
    EXPECT_EQ(vertices.GetDeviceBuffer(), first);
    EXPECT_EQ(vertices.GetElementSize(), sizeof(render::SVertex2D));
    EXPECT_EQ(vertices.GetFormatId(), render::SVertex2D::Format().id);
    EXPECT_EQ(vertices.GetFvf(), render::SVertex2D::Format().fvf);

    render::IndexBufferImplDX9 indices(renderer.get());
    ASSERT_EQ(indices.Create(2, 4, 1), GE_OK);
    IDirect3DIndexBuffer9* firstIndices = indices.GetDeviceBuffer();
    EXPECT_EQ(indices.Create(4, 4, 1), GE_FAIL);
    EXPECT_EQ(indices.GetDeviceBuffer(), firstIndices);
}

TEST_F(BufferDX9Test, IndexSizesOtherThanFourAreSixteenBit)
{
    for (u32 size : {1u, 2u, 3u, 4u, 8u}) {
        render::IndexBufferImpl* made = nullptr;
        ASSERT_EQ(renderer->CreateIndexBuffer(size, 10, false, &made), GE_OK) << size;
        std::unique_ptr<render::IndexBufferImpl> buffer(made);
        // Only a size of exactly 4 gives 32-bit indices. Sizes 1, 3 and 8 fall back to 2 bytes
        // like size 2, and the capacity of 10 is kept as asked.
        EXPECT_EQ(buffer->GetIndexSize(), size == 4 ? 4u : 2u) << size;
        EXPECT_EQ(buffer->GetCapacity(), 10u);
    }
}

TEST_F(BufferDX9Test, ImpossibleSizesFail)
{
    render::VertexBufferImpl* made = nullptr;
    // A huge count and a zero count both fail. The out pointers stay null, so the caller has
    // nothing to free.
    EXPECT_EQ(renderer->CreateVertexBuffer(render::SVertex2D::Format(), 0x10000000u, true, &made), GE_FAIL);
    EXPECT_EQ(renderer->CreateVertexBuffer(render::SVertex2D::Format(), 0, true, &made), GE_FAIL);
    EXPECT_EQ(made, nullptr);
    render::IndexBufferImpl* indices = nullptr;
    EXPECT_EQ(renderer->CreateIndexBuffer(4, 0x40000000u, true, &indices), GE_FAIL);
    EXPECT_EQ(indices, nullptr);
}

TEST_F(BufferDX9Test, LossReleasesDynamicBuffersOnly)
{
    render::VertexBufferImplDX9 dynamicVertices(renderer.get()), staticVertices(renderer.get());
    render::IndexBufferImplDX9 dynamicIndices(renderer.get()), staticIndices(renderer.get());
    // The last Create argument is 1 for the buffers named dynamic and 0 for the static ones.
    ASSERT_EQ(dynamicVertices.Create(render::SVertex2D::Format(), 4, 1), GE_OK);
    ASSERT_EQ(staticVertices.Create(render::SVertex2D::Format(), 4, 0), GE_OK);
    ASSERT_EQ(dynamicIndices.Create(2, 6, 1), GE_OK);
    ASSERT_EQ(staticIndices.Create(4, 6, 0), GE_OK);
    IDirect3DVertexBuffer9* kept = staticVertices.GetDeviceBuffer();
    ASSERT_EQ(dynamicVertices.Lock(), GE_OK); // a lock does not outlive the buffer

    EXPECT_EQ(renderer->LostDevice(), GE_OK);
    EXPECT_EQ(dynamicVertices.GetDeviceBuffer(), nullptr);
    // The loss releases a locked dynamic buffer and clears its lock state. A Lock afterwards fails
    // because no device buffer exists until the reset.
    EXPECT_FALSE(dynamicVertices.IsLocked());
    EXPECT_EQ(dynamicIndices.GetDeviceBuffer(), nullptr);
    EXPECT_EQ(staticVertices.GetDeviceBuffer(), kept);
    EXPECT_NE(staticIndices.GetDeviceBuffer(), nullptr);
    EXPECT_EQ(dynamicVertices.Lock(), GE_FAIL);

    ASSERT_EQ(renderer->ResetDevice(), GE_OK);
    // Reset makes the dynamic buffers again with their old capacity. The static vertex buffer is
    // the same device object throughout.
    EXPECT_NE(dynamicVertices.GetDeviceBuffer(), nullptr);
    EXPECT_NE(dynamicIndices.GetDeviceBuffer(), nullptr);
    EXPECT_EQ(staticVertices.GetDeviceBuffer(), kept);
    EXPECT_EQ(dynamicVertices.GetCapacity(), 4u);
    EXPECT_EQ(dynamicVertices.Lock(), GE_OK);
    EXPECT_EQ(dynamicVertices.Unlock(), GE_OK);
}

} // namespace

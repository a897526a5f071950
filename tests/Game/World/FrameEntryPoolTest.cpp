// The draw list's entry pool: entries that stay put while it grows, are handed out again
// in order after a release, and hold no image past the frame.
#include "Source/TD/World/FrameEntryPool.h"
#include "Core/Render/Image.h"
#include "Source/TD/World/TDFrameEntry.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

TEST(FrameEntryPool, EntriesStayPutAsThePoolGrowsAndComeBackInOrder)
{
    FrameEntryPool pool;
    TDFrameEntry source;
    std::vector<TDFrameEntry*> first;
    // Past several blocks: a list pointing at the first entries must still read them.
    for (int i = 0; i < 1000; ++i) {
        source.mDepth = static_cast<float>(i);
        first.push_back(&pool.take(source));
    }
    ASSERT_EQ(pool.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(first[static_cast<size_t>(i)]->mDepth, static_cast<float>(i)) << i;

    pool.release();
    EXPECT_EQ(pool.size(), 0u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(&pool.take(), first[static_cast<size_t>(i)]) << "the same entry, in the same order: " << i;
}

TEST(FrameEntryPool, AReusedEntryKeepsItsNameBufferAndNothingElse)
{
    FrameEntryPool pool;
    TDFrameEntry source;
    source.mName = L"units/a long layer name/walk_0001";
    source.mTag = "a tag longer than a short string";
    TDFrameEntry& used = pool.take(source);
    const wchar_t* buffer = used.mName.c_str();
    used.mShader = reinterpret_cast<TMobShader*>(&source);
    used.mEmitter = reinterpret_cast<render::ParticleEmitter*>(&source);
    used.mAdditive = used.mMirrored = true;
    used.mColor = math::Point4{0.5f, 0.5f, 0.5f, 0.5f};
    used.mTransform.Rotate(30.0f);
    pool.release();

    source.mName = L"units/a long layer name/walk_0002";
    TDFrameEntry& copy = pool.take(source);
    ASSERT_EQ(&copy, &used);
    EXPECT_EQ(copy.mName, source.mName);
    EXPECT_EQ(copy.mName.c_str(), buffer) << "copied into the buffer it had";
    pool.release();

    // A default entry from a used one: nothing of the last frame shows through.
    TDFrameEntry& fresh = pool.take();
    ASSERT_EQ(&fresh, &used);
    EXPECT_TRUE(fresh.mName.empty());
    EXPECT_TRUE(fresh.mTag.empty());
    EXPECT_EQ(fresh.mShader, nullptr);
    EXPECT_EQ(fresh.mEmitter, nullptr);
    EXPECT_FALSE(fresh.mAdditive);
    EXPECT_FALSE(fresh.mMirrored);
    EXPECT_EQ(fresh.mColor.w, 1.0f);
    EXPECT_FALSE(fresh.mTransform.IsRotated());
    EXPECT_EQ(fresh.mTransform.Rotation(), 0.0f);
}

TEST(FrameEntryPool, ReleaseAndUntakeLetTheImagesGo)
{
    FrameEntryPool pool;
    TDFrameEntry source;
    source.mImage = std::make_shared<render::Image>();
    const std::weak_ptr<render::Image> image = source.mImage;
    for (int i = 0; i < 3; ++i)
        pool.take(source);
    EXPECT_EQ(image.use_count(), 4);
    pool.untake();
    EXPECT_EQ(image.use_count(), 3) << "an entry handed back holds nothing";
    EXPECT_EQ(pool.size(), 2u);
    pool.release();
    EXPECT_EQ(image.use_count(), 1) << "the pool keeps no image past the frame";
    source.mImage.reset();
    EXPECT_TRUE(image.expired());
    pool.untake(); // nothing taken: nothing to hand back
    EXPECT_EQ(pool.size(), 0u);
}

/*
 * Hands out draw entries by a running count from blocks of 256 that are never freed or moved. A
 * new block is added only when the count passes the last one. release frees all the entries at
 * once and lets go of their images.
 */
#include "Source/TD/World/FrameEntryPool.h"

#include "Source/TD/World/TDFrameEntry.h"

FrameEntryPool::FrameEntryPool() = default;

FrameEntryPool::~FrameEntryPool() = default;

TDFrameEntry& FrameEntryPool::next()
{
    const size_t block = mUsed / kBlock;
    // The count 256 maps to block 1, slot 0, and that block is made at that point.
    if (block == mBlocks.size())
        mBlocks.push_back(std::make_unique<TDFrameEntry[]>(kBlock));
    return mBlocks[block][mUsed++ % kBlock];
}

TDFrameEntry& FrameEntryPool::take()
{
    static const TDFrameEntry kBlank;
    TDFrameEntry& entry = next();
    // Assigning the blank entry clears what the slot held last frame.
    entry = kBlank;
    return entry;
}

TDFrameEntry& FrameEntryPool::take(const TDFrameEntry& source)
{
    TDFrameEntry& entry = next();
    entry = source;
    return entry;
}

void FrameEntryPool::untake()
{
    if (mUsed == 0)
        return;
    --mUsed;
    // The image is let go at once, as release would do.
    mBlocks[mUsed / kBlock][mUsed % kBlock].mImage.reset();
}

void FrameEntryPool::release()
{
    for (size_t i = 0; i < mUsed; ++i)
        mBlocks[i / kBlock][i % kBlock].mImage.reset();
    mUsed = 0;
}

// The renderer front end, observed through the bytes it records and through
// what a recording back end receives on replay.
#include "CommandDecoder.h"
#include "Core/Render/BufferDoubleCache.h"
#include "Core/Render/Render.h"
#include "Core/Render/Vertex.h"
#include "RecordingRender.h"
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>

namespace {

using render::Command;
using test::Codes;
using test::Decode;
using test::DecodedCommand;

// A render whose back buffer is 800 by 600, for boxes in pixels.
class ScreenRender : public test::RecordingRender {
protected:
    // Reports a fixed 800 by 600 back buffer, the same size as the fixture's param, so the scissor
    // rectangles logged at replay in the box tests come out in the same units as the vertex
    // positions: a vertex at x 100 gives a box edge at 98 once two pixels of margin are added.
    void GetBackBufferSize(int& width, int& height) const override
    {
        width = 800;
        height = 600;
    }
};

// Every test gets a fresh RecordingRender set up for an 800 by 600 screen, plus buffers and two
// logging shaders bound to it. Tests drive the front end, then decode the recorded command buffer
// or replay it into the recording back end and read its log. Mark and Recorded limit a check to
// the commands recorded after a chosen point.
class RenderFront : public ::testing::Test {
protected:
    // Each ASSERT here ends SetUp early, so a failed InitRender or Create stops the test before
    // any check runs against a half-built renderer.
    void SetUp() override
    {
        param.width = 800;
        param.height = 600;
        // param is a member rather than a local, so later tests can change its scale, offset or
        // projection and call InitRender again.
        ASSERT_EQ(GE_OK, r.InitRender(nullptr, param));
        ASSERT_EQ(geomA.Create(render::SVertexGeom::Format(), 16, 1), GE_OK);
        ASSERT_EQ(geomB.Create(render::SVertexGeom::Format(), 16, 1), GE_OK);
        ASSERT_EQ(quads.Create(render::SVertex2D::Format(), 64, 1), GE_OK);
        // The 2 is the index size in bytes: the indexed draw tests later read 2 back as the
        // index-size field of each recorded DrawIndexed.
        ASSERT_EQ(indices.Create(2, 64, 1), GE_OK);
        state.shader = &shaderA;
        state.vertexBuffer = &geomA;
        // The replay logs later show this value as "blend 1", and the state-change test switches
        // it to 2 to force a new batch.
        state.blendMode = 1;
    }

    // Decodes what was recorded since the last mark.
    std::vector<DecodedCommand> Recorded()
    {
        // The whole buffer is decoded on every call. mark counts decoded commands, not bytes, so
        // it stays valid only while the buffer keeps growing; after a discard or replay it must be
        // reset, as the lost-frame test does.
        auto all = Decode(r.GetCommandBuffer());
        // The cast is needed because iterator arithmetic takes a signed difference type, while
        // mark is a size_t.
        return std::vector<DecodedCommand>(all.begin() + static_cast<long>(mark), all.end());
    }
    // Everything recorded so far is settled; later checks see only what follows.
    void Mark() { mark = Decode(r.GetCommandBuffer()).size(); }

    // Keeps commands with the given code in their recorded order, so tests can index the n-th draw
    // or the n-th variable block directly.
    static std::vector<DecodedCommand> Only(const std::vector<DecodedCommand>& all, u32 code)
    {
        std::vector<DecodedCommand> out;
        for (const auto& c : all)
            if (c.code == code)
                out.push_back(c);
        return out;
    }

    render::RenderInitParam param;
    // r is declared before the shaders and buffers that take its address, so it is built first and
    // destroyed last. Reordering these members would hand them a renderer that is not yet
    // constructed.
    test::RecordingRender r;
    // Both shaders log into r.log, so shader-variable applications show up in the same ordered log
    // as device calls at replay.
    test::LoggingShader shaderA{&r, &r.log};
    test::LoggingShader shaderB{&r, &r.log};
    test::MemoryVertexBuffer geomA{&r};
    test::MemoryVertexBuffer geomB{&r};
    test::MemoryVertexBuffer quads{&r};
    test::MemoryIndexBuffer indices{&r};
    // This one block is passed by pointer to SetState. Tests edit it in place, which is why the
    // unforced and forced calls behave differently.
    render::RenderState state;
    // The number of decoded commands to skip in Recorded; 0 means that everything in the buffer
    // counts.
    size_t mark = 0;
};

// A case draws twice with one type and lists the expected Draw commands, each as the u32 operands
// at offsets 0, 4 and 8.
struct BatchCase {
    const char* name;
    u32 type;
    u32 start1, count1, start2, count2;
    std::vector<std::vector<u32>> draws; // type, start, count of each command 16
};

// Two draws join when both are lists of one type and the second starts where the first one ends.
// For a triangle list, start 0 with count 2 ends at vertex 0 + 2 × 3 = 6, so a draw at 6 with
// count 3 joins into 0 and 5. A line list at 4 with count 3 ends at 4 + 3 × 2 = 10. Points advance
// one vertex each, so 0 + 5 = 5. A gap or an overlap keeps the draws apart. The types the cases
// label as strips and fans never join, even at an offset where a list would.
TEST_F(RenderFront, ConsecutiveDrawsJoinOnlyWhenContiguousListsOfOneType)
{
    const BatchCase cases[] = {
        {"contiguous triangle lists", 3, 0, 2, 6, 3, {{3, 0, 5}}},
        {"gap between triangle lists", 3, 0, 2, 7, 1, {{3, 0, 2}, {3, 7, 1}}},
        {"overlapping triangle lists", 3, 0, 2, 3, 1, {{3, 0, 2}, {3, 3, 1}}},
        {"contiguous line lists", 1, 4, 3, 10, 2, {{1, 4, 5}}},
        {"contiguous point lists", 0, 0, 5, 5, 5, {{0, 0, 10}}},
        {"line strips", 2, 0, 3, 4, 1, {{2, 0, 3}, {2, 4, 1}}},
        {"triangle strips", 4, 0, 2, 4, 2, {{4, 0, 2}, {4, 4, 2}}},
        {"triangle fans", 5, 0, 2, 4, 2, {{5, 0, 2}, {5, 4, 2}}},
        {"strip drawn right after the strip's last vertex", 4, 0, 2, 2, 2, {{4, 0, 2}, {4, 2, 2}}},
        {"strip at a triangle-list offset", 4, 0, 2, 6, 1, {{4, 0, 2}, {4, 6, 1}}},
        {"fan at a triangle-list offset", 5, 0, 2, 6, 1, {{5, 0, 2}, {5, 6, 1}}},
        {"line strip at a line-list offset", 2, 0, 3, 6, 1, {{2, 0, 3}, {2, 6, 1}}},
    };
    // SCOPED_TRACE adds the case name to any failure message, so a failing row can be identified.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The forced SetState with the unchanged block re-marks the state as requested. Any state
        // commands that come from it may be recorded after Mark, which is why only the Draw
        // commands are compared.
        ASSERT_EQ(GE_OK, r.SetState(&state, true));
        Mark();
        ASSERT_EQ(GE_OK, r.Draw(c.type, c.start1, c.count1));
        ASSERT_EQ(GE_OK, r.Draw(c.type, c.start2, c.count2));
        // Draws wait in an open batch so that a following draw can join it, and the batch reaches
        // the buffer only when it is flushed.
        ASSERT_EQ(GE_OK, r.FlushBatch());
        const auto draws = Only(Recorded(), u32(Command::Draw));
        // Checking the count first keeps the loop below from reading past the end of either
        // vector.
        ASSERT_EQ(c.draws.size(), draws.size());
        for (size_t i = 0; i < draws.size(); ++i)
            EXPECT_EQ(c.draws[i], (std::vector<u32>{draws[i].U32(0), draws[i].U32(4), draws[i].U32(8)}));
    }
}

// Start 6 is exactly where the triangle list ends, so only the change of primitive type can be
// what keeps these two draws apart.
TEST_F(RenderFront, DifferentPrimitiveTypesInOneStateDrawSeparately)
{
    ASSERT_EQ(GE_OK, r.SetState(&state, false));
    ASSERT_EQ(GE_OK, r.Draw(render::Render::TriangleList, 0, 2));
    ASSERT_EQ(GE_OK, r.Draw(render::Render::LineList, 6, 1));
    ASSERT_EQ(GE_OK, r.FlushBatch());
    EXPECT_EQ(2u, Only(Recorded(), u32(Command::Draw)).size());
}

// A forced SetState with a changed blend mode first records the open batch, then the changed
// state, and only then lets later draws start a new batch. So a draw that would otherwise join
// stays separate.
TEST_F(RenderFront, StateChangeFlushesThenRecordsStateThenOpensNewBatch)
{
    ASSERT_EQ(GE_OK, r.SetState(&state, false));
    ASSERT_EQ(GE_OK, r.Draw(3, 0, 2));
    state.blendMode = 2;
    ASSERT_EQ(GE_OK, r.SetState(&state, true));
    ASSERT_EQ(GE_OK, r.Draw(3, 6, 1)); // contiguous, but the state changed
    ASSERT_EQ(GE_OK, r.FlushBatch());
    const auto recorded = Recorded();
    // shader, vertex format and stream, blend, the new shader's (empty) variable
    // block, the first batch, the new blend mode, the second batch.
    EXPECT_EQ((std::vector<u32>{6, 8, 9, 11, 7, 16, 11, 16}), Codes(recorded));
    // The seventh command is the second blend command, and it carries the new mode 2 in its first
    // word.
    EXPECT_EQ(2u, recorded[6].U32(0));
    // The last batch holds the single triangle drawn at 6: its count field, at offset 8, is 1.
    EXPECT_EQ(1u, recorded[7].U32(8));
}

// Indexed draws join under the same contiguity rule, with their vertex ranges merged. The three
// joined draws' indices run 0–2, 6–8 and 12 and 15, which is 6 triangles from start 0. Their
// vertex ranges are 4..7, 0..3, 6..15 and 16..19, so the lowest vertex is 0 and the end is 20, a
// span of 20. The first indexed draw does not join the plain one before it; the strip is recorded
// on its own.
TEST_F(RenderFront, IndexedDrawsJoinWithMergedVertexRangeAndFlushAfterPlainDraws)
{
    state.indexBuffer = &indices;
    ASSERT_EQ(GE_OK, r.SetState(&state, false));
    ASSERT_EQ(GE_OK, r.Draw(3, 0, 2));
    ASSERT_EQ(GE_OK, r.DrawIndexed(3, 0, 2, 4, 4));   // flushes the plain batch
    ASSERT_EQ(GE_OK, r.DrawIndexed(3, 6, 2, 0, 4));   // contiguous: joins
    ASSERT_EQ(GE_OK, r.DrawIndexed(3, 12, 1, 6, 10)); // contiguous: joins
    ASSERT_EQ(GE_OK, r.DrawIndexed(3, 15, 1, 16, 4)); // joins, its vertices right after
    ASSERT_EQ(GE_OK, r.DrawIndexed(4, 18, 2, 0, 4));  // a strip never joins
    ASSERT_EQ(GE_OK, r.FlushBatch());
    const auto recorded = Recorded();
    const auto plain = Only(recorded, u32(Command::Draw));
    const auto indexed = Only(recorded, u32(Command::DrawIndexed));
    ASSERT_EQ(1u, plain.size());
    ASSERT_EQ(2u, indexed.size());
    // Reads the first six u32 operands of a DrawIndexed command, four bytes apart, in the order
    // named by the comment below.
    auto fields = [](const DecodedCommand& c) {
        std::vector<u32> v;
        for (size_t i = 0; i < 6; ++i)
            v.push_back(c.U32(4 * i));
        return v;
    };
    // type, index size of the bound index buffer, start, count, min vertex, span
    EXPECT_EQ((std::vector<u32>{3, 2, 0, 6, 0, 20}), fields(indexed[0]));
    EXPECT_EQ((std::vector<u32>{4, 2, 18, 2, 0, 4}), fields(indexed[1]));
}

// Two buffers of one vertex format need only a new stream command, carrying the buffer's address.
// A buffer of another format also records the format command first, carrying that format's id.
TEST_F(RenderFront, VertexFormatIsRecordedOnlyWhenTheFormatChanges)
{
    ASSERT_EQ(GE_OK, r.SetState(&state, false));
    // ApplyState records the requested state without any draw. Marking after it leaves out the
    // first full set of state commands, so the later checks see only what the buffer swap adds.
    ASSERT_EQ(GE_OK, r.ApplyState());
    Mark();
    state.vertexBuffer = &geomB; // same format
    ASSERT_EQ(GE_OK, r.SetState(&state, true));
    ASSERT_EQ(GE_OK, r.ApplyState());
    auto same = Recorded();
    ASSERT_EQ((std::vector<u32>{9}), Codes(same));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&geomB), same[0].Address(0));

    Mark();
    state.vertexBuffer = &quads; // another format
    ASSERT_EQ(GE_OK, r.SetState(&state, true));
    ASSERT_EQ(GE_OK, r.ApplyState());
    auto other = Recorded();
    ASSERT_EQ((std::vector<u32>{8, 9}), Codes(other));
    EXPECT_EQ(render::SVertex2D::Format().id, other[0].U32(0));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&quads), other[1].Address(0));
}

// Passing the same block pointer again without force is ignored, even when the block's contents
// have changed in place. Forcing copies the new contents and marks the state dirty. A null block
// is refused even when forced.
TEST_F(RenderFront, SetStateWithTheCurrentBlockDoesNothingUnlessForced)
{
    ASSERT_EQ(GE_OK, r.SetState(&state, false));
    ASSERT_EQ(GE_OK, r.ApplyState());
    state.blendMode = 2;
    ASSERT_EQ(GE_OK, r.SetState(&state, false));
    // ApplyState cleared the dirty flag, and the unforced call did not set it again, so nothing is
    // waiting to be recorded.
    EXPECT_FALSE(r.IsDirty());
    EXPECT_EQ(1u, r.GetRequestedState().blendMode);
    ASSERT_EQ(GE_OK, r.SetState(&state, true));
    EXPECT_TRUE(r.IsDirty());
    EXPECT_EQ(2u, r.GetRequestedState().blendMode);
    EXPECT_EQ(GE_FAIL, r.SetState(nullptr, true));
}

// Target scale and offset are copied from a block only when its target differs from the current
// one. With the target still null, scaleX stays at the 1.0 the requested state already held; once
// a target is set, 3.0 is taken.
TEST_F(RenderFront, TargetScaleAndOffsetAreCopiedOnlyWithATargetChange)
{
    test::NullTexture target(&r);
    render::RenderState other = state;
    other.scaleX = 3.0f;
    ASSERT_EQ(GE_OK, r.SetState(&other, true));
    EXPECT_EQ(1.0f, r.GetRequestedState().scaleX);
    other.target = &target;
    ASSERT_EQ(GE_OK, r.SetState(&other, true));
    EXPECT_EQ(3.0f, r.GetRequestedState().scaleX);
}

// While the depth test is on, the depth command carries two bytes, test and write. With the test
// off it carries only the test byte, and a write change alone records nothing. Turning the test
// back on sends the write flag again, so any change made while it was off is not lost.
TEST_F(RenderFront, DepthCommandCarriesTheWriteByteOnlyWhileTheTestIsOn)
{
    struct Step {
        const char* name;
        u8 test, write;
        std::vector<u8> operands; // empty: no command 14 at all
    };
    const Step steps[] = {
        {"test on", 1, 1, {1, 1}},
        {"write off while testing", 1, 0, {1, 0}},
        {"test off", 0, 0, {0}},
        {"write change without the test", 0, 1, {}},
        {"test on again sends the write flag", 1, 1, {1, 1}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        Mark();
        state.depthTest = s.test;
        state.depthWrite = s.write;
        ASSERT_EQ(GE_OK, r.SetState(&state, true));
        ASSERT_EQ(GE_OK, r.ApplyState());
        const auto depth = Only(Recorded(), u32(Command::SetDepth));
        if (s.operands.empty()) {
            EXPECT_TRUE(depth.empty());
        } else {
            ASSERT_EQ(1u, depth.size());
            EXPECT_EQ(s.operands, depth[0].operands);
        }
    }
    // Clearing the log first means the search below can only match a call made during this replay.
    r.log.clear();
    ASSERT_EQ(GE_OK, r.ExecuteCommands());
    // One-byte form replays with write 0.
    EXPECT_NE(std::find(r.log.begin(), r.log.end(), "depth 0 0"), r.log.end());
}

// The renderer is set up again with half scale and an offset, and the scissor rectangle is mapped
// into device pixels by the new values. Truncation goes toward zero: -5.5 becomes -5, where a
// floor would give -6. The offset applies to the first two values only; the expected 50 and 25 are
// 101 and 50.9 scaled alone.
TEST_F(RenderFront, ScissorRectIsConvertedToDevicePixelsTruncatingTowardZero)
{
    param.screenScaleX = 0.5f;
    param.screenScaleY = 0.5f;
    param.screenOffsetX = 10.0f;
    param.screenOffsetY = 20.0f;
    ASSERT_EQ(GE_OK, r.InitRender(nullptr, param));
    Mark();
    state.scissorEnabled = 1;
    const float rect[4] = {-31.0f, 5.0f, 101.0f, 50.9f};
    std::copy(rect, rect + 4, state.scissorRect);
    ASSERT_EQ(GE_OK, r.SetState(&state, true));
    ASSERT_EQ(GE_OK, r.ApplyState());
    auto recorded = Recorded();
    auto on = Only(recorded, u32(Command::EnableScissor));
    auto rects = Only(recorded, u32(Command::SetScissorRect));
    ASSERT_EQ(1u, on.size());
    EXPECT_EQ(std::vector<u8>{1}, on[0].operands);
    ASSERT_EQ(1u, rects.size());
    // -31 x 0.5 + 10 = -5.5 -> -5; 5 x 0.5 + 20 = 22.5 -> 22; 50.5 -> 50; 25.45 -> 25
    EXPECT_EQ((std::vector<i32>{-5, 22, 50, 25}),
              (std::vector<i32>{rects[0].At<i32>(0), rects[0].At<i32>(4), rects[0].At<i32>(8),
                                rects[0].At<i32>(12)}));

    // A rectangle change while the scissor is off is neither copied nor recorded.
    Mark();
    // With the scissor turned off, the new rectangle is neither copied into the requested state
    // nor recorded. Only a single command is recorded, and the requested rectangle keeps its old
    // first value of -31.
    state.scissorEnabled = 0;
    state.scissorRect[0] = 0.0f;
    ASSERT_EQ(GE_OK, r.SetState(&state, true));
    ASSERT_EQ(GE_OK, r.ApplyState());
    EXPECT_EQ((std::vector<u32>{12}), Codes(Recorded()));
    EXPECT_EQ(-31.0f, r.GetRequestedState().scissorRect[0]);
}

// The capability flags are set after the first ApplyState, so they act only on the following
// target change. The scissor flag adds two commands after the target command, and the state flag
// records the whole state again except for the vertex format.
TEST_F(RenderFront, ResendFlagsRecordStateAgainAfterATargetChange)
{
    test::NullTexture target(&r);
    state.indexBuffer = &indices;
    ASSERT_EQ(GE_OK, r.SetState(&state, false));
    ASSERT_EQ(GE_OK, r.ApplyState());

    // Caps() is written through. The renderer reads these flags when ApplyState next records, not
    // at InitRender.
    r.Caps().resendScissorAfterTargetChange = 1;
    Mark();
    state.target = &target;
    ASSERT_EQ(GE_OK, r.SetState(&state, true));
    ASSERT_EQ(GE_OK, r.ApplyState());
    EXPECT_EQ((std::vector<u32>{4, 12, 13}), Codes(Recorded()));

    r.Caps().resendStateAfterTargetChange = 1;
    Mark();
    state.target = nullptr;
    ASSERT_EQ(GE_OK, r.SetState(&state, true));
    ASSERT_EQ(GE_OK, r.ApplyState());
    // Everything but the vertex format, which did not change.
    EXPECT_EQ((std::vector<u32>{5, 6, 9, 10, 11, 12, 13, 14, 7}), Codes(Recorded()));
}

// Clear records a pending target change before the clear itself, even when no SetState has been
// made. It still leaves the rest of the requested state dirty, to be recorded later.
TEST_F(RenderFront, ClearRecordsAPendingTargetChangeFirst)
{
    test::NullTexture target(&r);
    // Writing the target straight into the requested state bypasses SetState; Clear is what must
    // notice the change.
    r.GetRequestedState().target = &target;
    const float rgba[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ASSERT_EQ(GE_OK, r.Clear(rgba, 1.0f));
    const auto recorded = Recorded();
    ASSERT_EQ((std::vector<u32>{4, 0}), Codes(recorded));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&target), recorded[0].Address(0));
    EXPECT_EQ(1u, recorded[1].U32(0));
    // The clear operands hold the colour from offset 4, so blue, the third channel, is at offset
    // 12. The depth 1.0 is at offset 20, and a final word of 0 follows; the replayed log shows the
    // same values in order.
    EXPECT_EQ(0.75f, recorded[1].At<float>(12));
    EXPECT_EQ(1.0f, recorded[1].At<float>(20));
    EXPECT_EQ(0u, recorded[1].U32(24));
    EXPECT_TRUE(r.IsDirty());

    ASSERT_EQ(GE_OK, r.ExecuteCommands());
    EXPECT_EQ((std::vector<std::string>{"target", "clear 1 0.25 0.5 0.75 1 1 0"}), r.log);
    EXPECT_EQ(&target, r.lastTarget);
}

// Replaying an empty frame makes no device calls, yet the buffer starts with the End code and its
// write position is back at 0. The End code marks where replay stops, and the rewind lets the next
// frame record from the start.
TEST_F(RenderFront, EmptyFrameReplaysOnlyTheEndCode)
{
    ASSERT_EQ(GE_OK, r.ExecuteCommands());
    EXPECT_TRUE(r.log.empty());
    u32 first = 0;
    std::memcpy(&first, r.GetCommandBuffer().Data(), 4);
    EXPECT_EQ(u32(Command::End), first);
    EXPECT_EQ(0u, r.GetCommandBuffer().Position());
}

// With no draws pending, EndScene records only its own code. An empty open batch adds nothing.
TEST_F(RenderFront, SceneWithEmptyBatchEndsWithOnlyTheEndSceneCode)
{
    ASSERT_EQ(GE_OK, r.BeginScene());
    EXPECT_TRUE(r.IsInScene());
    Mark();
    ASSERT_EQ(GE_OK, r.EndScene());
    EXPECT_EQ((std::vector<u32>{2}), Codes(Recorded()));
    EXPECT_FALSE(r.IsInScene());
}

// Replay runs the device calls in the order they were recorded, with the state recorded lazily
// just before the first draw. The drawindexed line reads type 3, index size 2, start 0, count 2,
// first vertex 0 and span 4.
TEST_F(RenderFront, FrameReplaysInRecordedOrderWithFullWidthAddresses)
{
    ASSERT_EQ(GE_OK, r.BeginScene());
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_EQ(GE_OK, r.Clear(black, 1.0f));
    state.indexBuffer = &indices;
    ASSERT_EQ(GE_OK, r.SetState(&state, false));
    ASSERT_EQ(GE_OK, r.DrawIndexed(3, 0, 2, 0, 4));
    ASSERT_EQ(GE_OK, r.EndScene());
    ASSERT_EQ(GE_OK, r.Present());
    ASSERT_EQ(GE_OK, r.ExecuteCommands());
    EXPECT_EQ((std::vector<std::string>{"begin", "clear 1 0 0 0 1 1 0", "shader", "format 1", "stream",
                                        "indices", "blend 1", "drawindexed 3 2 0 2 0 4", "end", "present"}),
              r.log);
    // Objects arrive as the very addresses that were recorded.
    EXPECT_EQ(&shaderA, r.lastShader);
    EXPECT_EQ(&geomA, r.lastVertexBuffer);
    EXPECT_EQ(&indices, r.lastIndexBuffer);
}

// A device call that fails stops replay at that command, so the present after the draw is never
// logged. The buffer is still rewound, so the next frame replays only its own commands and does
// not repeat the failed frame's draw.
TEST_F(RenderFront, FailedReplayRewindsSoTheNextFrameStartsClean)
{
    ASSERT_EQ(GE_OK, r.SetState(&state, false));
    ASSERT_EQ(GE_OK, r.Draw(3, 0, 1));
    ASSERT_EQ(GE_OK, r.FlushBatch());
    ASSERT_EQ(GE_OK, r.Present());
    r.failOn = "draw";
    EXPECT_EQ(GE_FAIL, r.ExecuteCommands());
    EXPECT_EQ(r.log.back(), "draw 3 0 1"); // stopped there: no present
    EXPECT_EQ(0u, r.GetCommandBuffer().Position());

    r.failOn.clear();
    r.log.clear();
    ASSERT_EQ(GE_OK, r.Present());
    ASSERT_EQ(GE_OK, r.ExecuteCommands());
    EXPECT_EQ((std::vector<std::string>{"present"}), r.log);
}

// After a frame is lost, whether by a failed replay or by a discard, the front end's record of
// what the device has seen is no longer true. The next SetState with the same block must then
// record the whole state. Later draws in that frame record only their batch.
TEST_F(RenderFront, FailedOrDiscardedFramesRecordTheWholeStateAgain)
{
    const std::function<void(test::RecordingRender&)> losses[] = {
        [](test::RecordingRender& rr) {
            rr.failOn = "draw";
            EXPECT_EQ(GE_FAIL, rr.ExecuteCommands());
            rr.failOn.clear();
        },
        [](test::RecordingRender& rr) { rr.DiscardCommands(); },
    };
    for (size_t i = 0; i < std::size(losses); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(GE_OK, r.SetState(&state, false));
        ASSERT_EQ(GE_OK, r.Draw(3, 0, 1));
        ASSERT_EQ(GE_OK, r.FlushBatch());
        losses[i](r);
        // The lost frame emptied the buffer, so the old mark would point past the decoded end.
        mark = 0;

        // The same state block: the front end had nothing left to send, yet the
        // device never saw (all of) it.
        ASSERT_EQ(GE_OK, r.SetState(&state, false));
        ASSERT_EQ(GE_OK, r.Draw(3, 0, 1));
        ASSERT_EQ(GE_OK, r.FlushBatch());
        EXPECT_EQ((std::vector<u32>{5, 6, 8, 9, 10, 11, 12, 13, 14, 7, 16}), Codes(Recorded()));
        Mark();
        ASSERT_EQ(GE_OK, r.Draw(3, 3, 1));
        ASSERT_EQ(GE_OK, r.FlushBatch());
        // The state is recorded once only: the next draw adds just its batch.
        EXPECT_EQ((std::vector<u32>{16}), Codes(Recorded())); // once only
        // Discarding, then recording and replaying the state, brings the front end and the logged
        // device back into step before the next kind of loss is tried.
        r.DiscardCommands();
        ASSERT_EQ(GE_OK, r.SetState(&state, false));
        ASSERT_EQ(GE_OK, r.ApplyState());
        ASSERT_EQ(GE_OK, r.ExecuteCommands());
        r.log.clear();
    }
}

// The back end logs a call before failing it, so the log holds begin and nothing after it.
TEST_F(RenderFront, ReplayStopsAtTheFirstFailingDeviceCall)
{
    ASSERT_EQ(GE_OK, r.BeginScene());
    ASSERT_EQ(GE_OK, r.EndScene());
    r.failOn = "begin";
    EXPECT_EQ(GE_FAIL, r.ExecuteCommands());
    EXPECT_EQ((std::vector<std::string>{"begin"}), r.log);
}

// Draw and DrawIndexed refuse primitive types outside the known ones and open no batch, so the
// flush that follows still succeeds and records no Draw.
TEST_F(RenderFront, UnknownPrimitiveTypesAreRefused)
{
    ASSERT_EQ(GE_OK, r.SetState(&state, false));
    EXPECT_EQ(GE_FAIL, r.Draw(render::Render::NoPrimitive, 0, 1));
    EXPECT_EQ(GE_FAIL, r.DrawIndexed(7, 0, 1, 0, 3));
    ASSERT_EQ(GE_OK, r.FlushBatch());
    EXPECT_TRUE(Only(Recorded(), u32(Command::Draw)).empty());
}

// With this capability set, every BeginScene forgets what state the device holds, so the same
// unforced block records its state again in every frame. The second iteration expecting the same
// list as the first proves it.
TEST_F(RenderFront, ResetStateAtSceneStartRecordsTheWholeStateEachFrame)
{
    r.Caps().resetStateAtSceneStart = 1;
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        Mark();
        ASSERT_EQ(GE_OK, r.BeginScene());
        ASSERT_EQ(GE_OK, r.SetState(&state, false));
        ASSERT_EQ(GE_OK, r.Draw(3, 0, 1));
        ASSERT_EQ(GE_OK, r.EndScene());
        EXPECT_EQ((std::vector<u32>{1, 6, 8, 9, 11, 7, 16, 2}), Codes(Recorded()));
    }
}

// ---- shader variables ----

TEST_F(RenderFront, VariableBlockWithNothingChangedIsOneZeroByte)
{
    // Asking for a variable registers it with the program and marks it changed, which is why the
    // first block is 10 bytes long.
    render::ShaderScalarPointer<math::Matrix4, 1>* proj = nullptr;
    ASSERT_EQ(GE_OK, shaderA.GetMatrixVariable("Proj", &proj));
    render::CommandBuffer stream;
    ASSERT_EQ(GE_OK, shaderA.WriteVariables(stream)); // the new variable: 1 + 1 + 8 bytes
    EXPECT_EQ(10u, stream.Position());
    // Writing the block clears the dirty flag, so the second write below finds nothing to send.
    EXPECT_FALSE(shaderA.IsDirty());
    // Rewind puts the write position back at 0, so Position after the second write measures that
    // write alone.
    stream.Rewind();
    ASSERT_EQ(GE_OK, shaderA.WriteVariables(stream));
    ASSERT_EQ(1u, stream.Position());
    EXPECT_EQ(0u, stream.Data()[0]);

    // Through the renderer: a program with no variables still sends its block once.
    ASSERT_EQ(GE_OK, r.SetState(&state, false));
    state.shader = &shaderB;
    ASSERT_EQ(GE_OK, r.SetState(&state, true));
    ASSERT_EQ(GE_OK, r.ApplyState());
    const auto blocks = Only(Recorded(), u32(Command::ShaderVariables));
    ASSERT_EQ(1u, blocks.size());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&shaderB), blocks[0].Address(0));
    EXPECT_EQ(9u, blocks[0].operands.size());
    EXPECT_EQ(0u, blocks[0].operands[8]);
}

// A block entry is an index byte followed by the value: 8 bytes for the matrix pointer and the
// texture, and 16 for the four floats of the vector. So three changed variables make 9 + 9 + 17 +
// 9 operands.
TEST_F(RenderFront, ChangedVariablesAreRecordedAndAppliedAtReplay)
{
    render::ShaderScalarPointer<math::Matrix4, 1>* proj = nullptr;
    render::ShaderScalarVariable<math::Point4, 1>* tint = nullptr;
    render::ShaderTextureVariable<1>* sampler = nullptr;
    ASSERT_EQ(GE_OK, shaderA.GetMatrixVariable("Proj", &proj));
    ASSERT_EQ(GE_OK, shaderA.GetVectorVariable("color2", 0, &tint));
    ASSERT_EQ(GE_OK, shaderA.GetTextureVariable("TextureSampler", &sampler));
    test::NullTexture texture(&r);
    // The matrix variable holds a pointer to the renderer's projection, not a copy; replay checks
    // that the same address arrives.
    proj->SetValue(&r.GetProjection());
    tint->SetValue(math::Point4{0.5f, 0.0f, 0.0f, 0.25f});
    sampler->SetValue(&texture);

    ASSERT_EQ(GE_OK, r.SetState(&state, false));
    ASSERT_EQ(GE_OK, r.Draw(3, 0, 1));
    const auto blocks = Only(Recorded(), u32(Command::ShaderVariables));
    ASSERT_EQ(1u, blocks.size());
    EXPECT_EQ(3u, blocks[0].operands[8]);
    EXPECT_EQ(9u + (1 + 8) + (1 + 16) + (1 + 8), blocks[0].operands.size());

    // Unchanged values are not recorded again; a changed one is, alone.
    sampler->SetValue(&texture);
    ASSERT_EQ(GE_OK, r.Draw(3, 3, 1));
    // A real change records a new block between batches: the draw at 6 cannot join the batch
    // before it, and the block carries just the one entry.
    tint->SetValue(math::Point4{1.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_EQ(GE_OK, r.Draw(3, 6, 1));
    ASSERT_EQ(GE_OK, r.FlushBatch());
    const auto all = Only(Recorded(), u32(Command::ShaderVariables));
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ(1u, all[1].operands[8]);
    // color2 is at index 1 because it was the second variable registered, after Proj.
    EXPECT_EQ(1u, all[1].operands[9]); // index of "color2"
    EXPECT_EQ(2u, Only(Recorded(), u32(Command::Draw)).size());

    r.log.clear();
    ASSERT_EQ(GE_OK, r.ExecuteCommands());
    EXPECT_EQ((std::vector<std::string>{"shader", "format 1", "stream", "blend 1", "Proj matrix 0.002500",
                                        "color2 vector 0.500000 0.250000", "TextureSampler texture",
                                        "draw 3 0 2", "color2 vector 1.000000 1.000000", "draw 3 6 1"}),
              r.log);
    // GetImpl returns the back end's object for the variable; the logging types keep the last
    // value applied at replay.
    auto* samplerImpl = static_cast<test::LoggingTextureVariable*>(sampler->GetImpl());
    EXPECT_EQ(&texture, samplerImpl->lastTexture);
    auto* projImpl = static_cast<test::LoggingScalarVariable*>(proj->GetImpl());
    EXPECT_EQ(&r.GetProjection(), projImpl->lastMatrix);
}

// Binding another program marks the previous one dirty. When it is bound again, all its values are
// sent, even those that did not change, because the device may have lost them meanwhile. The block
// carries the single Proj entry, and bindCount counts the two binds.
TEST_F(RenderFront, SwitchingBackToAProgramSendsAllItsValuesAgain)
{
    render::ShaderScalarPointer<math::Matrix4, 1>* proj = nullptr;
    ASSERT_EQ(GE_OK, shaderA.GetMatrixVariable("Proj", &proj));
    proj->SetValue(&r.GetProjection());
    ASSERT_EQ(GE_OK, r.SetState(&state, false));
    ASSERT_EQ(GE_OK, r.ApplyState());
    EXPECT_EQ(1, shaderA.bindCount);

    state.shader = &shaderB;
    ASSERT_EQ(GE_OK, r.SetState(&state, true));
    ASSERT_EQ(GE_OK, r.ApplyState());
    EXPECT_TRUE(shaderA.IsDirty());

    Mark();
    state.shader = &shaderA;
    ASSERT_EQ(GE_OK, r.SetState(&state, true));
    ASSERT_EQ(GE_OK, r.ApplyState());
    const auto recorded = Recorded();
    ASSERT_EQ((std::vector<u32>{6, 7}), Codes(recorded));
    EXPECT_EQ(1u, recorded[1].operands[8]);
    EXPECT_EQ(2, shaderA.bindCount);
}

// A block naming variable 5 in a program that has one variable is refused at replay, rather than
// being applied.
TEST_F(RenderFront, VariableBlockNamingAMissingVariableIsRefused)
{
    render::ShaderScalarPointer<math::Matrix4, 1>* proj = nullptr;
    ASSERT_EQ(GE_OK, shaderA.GetMatrixVariable("Proj", &proj));
    render::CommandBuffer stream;
    // The first byte is the entry count and the second is the variable index; the value that would
    // follow is never reached.
    const u8 block[] = {1, 5}; // one entry, variable 5 of 1
    stream.PutBytes(block, sizeof block);
    stream.Rewind();
    EXPECT_EQ(GE_FAIL, shaderA.ReadAndApplyVariables(stream));

    render::ShaderTextureVariable<1>* missing = nullptr;
    EXPECT_EQ(GE_FAIL, shaderA.GetTextureVariable("missing", &missing));
    // A failed lookup leaves the output pointer null, so callers can test it.
    EXPECT_EQ(nullptr, missing);
}

// A program holds at most 255 variables, which matches the single-byte count and index used in the
// blocks above. The 256th request fails and adds nothing.
TEST_F(RenderFront, ProgramsHoldAtMost255Variables)
{
    for (int i = 0; i < 255; ++i) {
        render::ShaderScalarPointer<math::Matrix4, 1>* v = nullptr;
        ASSERT_EQ(GE_OK, shaderA.GetMatrixVariable(std::string("m") + std::to_string(i), &v));
    }
    render::ShaderScalarPointer<math::Matrix4, 1>* extra = nullptr;
    EXPECT_EQ(GE_FAIL, shaderA.GetMatrixVariable("one too many", &extra));
    EXPECT_EQ(255u, shaderA.GetVariables().size());
}

// ---- set-up, projection and registries ----

TEST_F(RenderFront, InitRenderMakesOneCachePerFormatWithCapacityAndTheIndexCaches)
{
    // The vertex caches are created in this order with these capacities, one per cached format.
    // Each index cache is created with the count shown after it.
    EXPECT_EQ((std::vector<u32>{40960, 5120}), r.createdVertexCounts);
    EXPECT_EQ((std::vector<u32>{10240, 61440}), r.createdIndexCounts);
    EXPECT_NE(nullptr, render::GetVertexCache<render::SVertex2D>(r));
    EXPECT_NE(nullptr, render::GetVertexCache<render::SVertexGeom>(r));
    EXPECT_EQ(nullptr, render::GetVertexCache<render::SVertexRT>(r));
    EXPECT_NE(nullptr, r.GetIndexCache16());
    EXPECT_NE(nullptr, r.GetIndexCache32());

    test::RecordingRender small;
    small.Caps().create32BitIndexCache = 0;
    ASSERT_EQ(GE_OK, small.InitRender(nullptr, param));
    EXPECT_EQ(nullptr, small.GetIndexCache32());
    // Without the 32-bit index cache, three buffers are registered; releasing the resources takes
    // each of them out of the registry.
    EXPECT_EQ(3u, small.GetBuffers().size());
    small.ReleaseResources();
    EXPECT_TRUE(small.GetBuffers().empty()); // buffers leave the registry as they go

    test::RecordingRender failing;
    failing.failCreateBuffers = true;
    // A buffer that fails to be created makes InitRender fail as a whole.
    EXPECT_EQ(GE_FAIL, failing.InitRender(nullptr, param));
}

// Quads lease six 16-bit indices each: a frame of 50,000 of them takes a handful of
// index buffers.
TEST_F(RenderFront, QuadIndicesOfALargeFrameFitAHandfulOfBuffers)
{
    // 50,000 quads lease 300,000 indices in all, six at a time. The cache grows by five extra
    // buffers, each created with 61440 indices, after the two buffers made at InitRender.
    render::BufferDoubleCache<render::IndexBuffer<u16>>* cache = r.GetIndexCache16();
    ASSERT_NE(nullptr, cache);
    ASSERT_EQ(GE_OK, r.BeginScene());
    u16* write = nullptr;
    render::BufferLease<render::IndexBuffer<u16>> lease;
    for (int quad = 0; quad < 50000; ++quad)
        ASSERT_EQ(GE_OK, cache->Lease(6, &write, &lease));
    EXPECT_EQ(5u, cache->GetExtraCount());
    EXPECT_EQ((std::vector<u32>{10240, 61440, 61440, 61440, 61440, 61440, 61440}), r.createdIndexCounts);
    ASSERT_EQ(GE_OK, r.EndScene());
}

// A run of quads' indices is the indices of its quads one by one, corners wrapping past
// 65535 as theirs do, and nothing past its end.
TEST(QuadIndexRun, IsTheQuadsIndicesOneByOne)
{
    struct Case {
        u16 first;
        u32 quads;
    };
    for (const Case c :
         {Case{0, 0}, Case{0, 1}, Case{4, 3}, Case{0, 4}, Case{8, 9}, Case{40, 170}, Case{65528, 5}}) {
        // Both vectors are filled with a sentinel and have 8 slots past the run, so any write
        // beyond the last quad shows up as a difference.
        std::vector<u16> expected(size_t(c.quads) * 6 + 8, 0xBEEF), written = expected;
        for (u32 q = 0; q < c.quads; ++q)
            render::WriteQuadIndices(&expected[size_t(q) * 6], static_cast<u16>(c.first + q * 4));
        render::WriteQuadIndexRun(written.data(), c.first, c.quads);
        EXPECT_EQ(expected, written) << c.first << " " << c.quads;
    }
}

// BeginScene starts a frame in every vertex and index cache, and EndScene ends all of them. A
// second BeginScene, or an EndScene with no frame open, fails.
TEST_F(RenderFront, SceneBeginsEveryCacheAndRefusesASecondBegin)
{
    ASSERT_EQ(GE_OK, r.BeginScene());
    EXPECT_TRUE(render::GetVertexCache<render::SVertex2D>(r)->IsInFrame());
    EXPECT_TRUE(r.GetIndexCache32()->IsInFrame());
    EXPECT_EQ(GE_FAIL, r.BeginScene());
    ASSERT_EQ(GE_OK, r.EndScene());
    EXPECT_FALSE(render::GetVertexCache<render::SVertexGeom>(r)->IsInFrame());
    EXPECT_EQ(GE_FAIL, r.EndScene()); // no frame to end
}

TEST_F(RenderFront, OrthographicProjectionMapsTheDesignScreenToClipSpace)
{
    const math::Matrix4& p = r.GetProjection();
    auto expectMaps = [&p](float x, float y, float clipX, float clipY) {
        EXPECT_FLOAT_EQ(clipX, x * p.m[0][0] + y * p.m[1][0] + p.m[3][0]);
        EXPECT_FLOAT_EQ(clipY, x * p.m[0][1] + y * p.m[1][1] + p.m[3][1]);
    };
    expectMaps(0.0f, 0.0f, -1.0f, 1.0f);
    expectMaps(800.0f, 600.0f, 1.0f, -1.0f);
    expectMaps(400.0f, 150.0f, 0.0f, 0.5f);

    // With the default turned off, the given matrix is used exactly as passed; the 7 in a corner
    // cell proves it was not rebuilt.
    param.useDefaultProjection = 0;
    param.projection.m[2][3] = 7.0f;
    ASSERT_EQ(GE_OK, r.InitRender(nullptr, param));
    EXPECT_EQ(param.projection, r.GetProjection());
}

// Device objects register in the renderer when they are constructed and leave when they are
// destroyed, and the survivors keep their order. Counting from before allows for textures the
// renderer may already hold. The two shaders are the fixture's.
TEST_F(RenderFront, DeviceObjectsRegisterForTheirLifetimeInOrder)
{
    const size_t before = r.GetTextures().size();
    auto a = std::make_unique<test::NullTexture>(&r);
    auto b = std::make_unique<test::NullTexture>(&r);
    auto c = std::make_unique<test::NullTexture>(&r);
    b.reset();
    ASSERT_EQ(before + 2, r.GetTextures().size());
    EXPECT_EQ(a.get(), r.GetTextures()[before]);
    EXPECT_EQ(c.get(), r.GetTextures()[before + 1]);
    EXPECT_EQ(2u, r.GetShaders().size());
}

// A frame repeats the last one only when every draw hashes as before: the smallest
// change of anything a draw's pixels depend on must make it no repeat. Quads (whole
// blocks of the hash) and coloured triangles (a block and a part) are drawn with a
// colour constant and a texture; each case changes one thing of the frame once.
TEST_F(RenderFront, TheSmallestChangeOfADrawMakesItsFrameNoRepeat)
{
    struct Scene {
        std::vector<render::SVertex2D> quads;
        std::vector<u16> indices;
        std::vector<render::SVertexGeom> triangles;
        math::Point4 colour;
        render::Texture* texture = nullptr;
        u32 blendMode = 1;
        math::Matrix4 projection;
    };
    render::ShaderScalarPointer<math::Matrix4, 1>* proj = nullptr;
    render::ShaderScalarVariable<math::Point4, 1>* tint = nullptr;
    render::ShaderTextureVariable<1>* sampler = nullptr;
    ASSERT_EQ(GE_OK, shaderA.GetMatrixVariable("Proj", &proj));
    ASSERT_EQ(GE_OK, shaderA.GetVectorVariable("color2", 0, &tint));
    ASSERT_EQ(GE_OK, shaderA.GetTextureVariable("TextureSampler", &sampler));
    // The program points at one matrix for the whole test: the scene's projection is
    // copied into it, changed in place as a caller may change its own.
    math::Matrix4 pointedProjection = r.GetProjection();
    proj->SetValue(&pointedProjection);
    test::NullTexture textureA(&r), textureB(&r);

    // Nine quads: the quads' indices are checked four quads a step, and one is left over.
    constexpr u16 kQuads = 9;
    Scene base;
    for (u16 q = 0; q < kQuads; ++q) {
        for (u16 corner = 0; corner < 4; ++corner) {
            const float at = static_cast<float>(q * 4 + corner);
            base.quads.push_back(render::SVertex2D{10.0f + at, 20.0f + 2 * at, 0.5f, 1.0f, 0xFF102030u + q,
                                                   0x00FF00u, 0.125f * at, 1.0f - 0.0625f * at});
        }
        // Each quad's six indices are written with WriteQuadIndices, starting from its first
        // corner q × 4.
        base.indices.resize(base.indices.size() + 6);
        render::WriteQuadIndices(&base.indices[base.indices.size() - 6], static_cast<u16>(q * 4));
    }
    for (u32 v = 0; v < 6; ++v)
        base.triangles.push_back(
            render::SVertexGeom{100.0f + 3.0f * float(v), 50.0f - float(v), 0.0f, 0xFF00FF00u + v});
    base.colour = math::Point4{0.5f, 0.25f, 1.0f, 0.75f};
    base.texture = &textureA;
    base.projection = r.GetProjection();

    // Records the scene as a frame; true when it repeats the last one replayed.
    const auto record = [&](const Scene& scene) {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        EXPECT_EQ(GE_OK, r.BeginScene());
        EXPECT_EQ(GE_OK, r.Clear(black, 1.0f));
        EXPECT_EQ(GE_OK, quads.Lock());
        EXPECT_EQ(GE_OK, indices.Lock());
        EXPECT_EQ(GE_OK, geomA.Lock());
        std::memcpy(quads.storage.data(), scene.quads.data(), scene.quads.size() * sizeof(render::SVertex2D));
        std::memcpy(indices.storage.data(), scene.indices.data(), scene.indices.size() * sizeof(u16));
        std::memcpy(geomA.storage.data(), scene.triangles.data(),
                    scene.triangles.size() * sizeof(render::SVertexGeom));
        tint->SetValue(scene.colour);
        sampler->SetValue(scene.texture);
        pointedProjection = scene.projection;
        render::RenderState quadState = state;
        quadState.vertexBuffer = &quads;
        quadState.indexBuffer = &indices;
        quadState.blendMode = scene.blendMode;
        EXPECT_EQ(GE_OK, r.SetState(&quadState, false));
        // The 18 triangles of the nine quads use vertices 0 to 35.
        EXPECT_EQ(GE_OK, r.DrawIndexed(render::Render::TriangleList, 0, kQuads * 2, 0, kQuads * 4));
        EXPECT_EQ(GE_OK, r.SetState(&state, false));
        // Two triangles from the first six vertices of geomA, which are the scene's six triangle
        // vertices.
        EXPECT_EQ(GE_OK, r.Draw(render::Render::TriangleList, 0, 2));
        EXPECT_EQ(GE_OK, r.EndScene());
        EXPECT_EQ(GE_OK, quads.Unlock());
        EXPECT_EQ(GE_OK, indices.Unlock());
        EXPECT_EQ(GE_OK, geomA.Unlock());
        // A repeated frame is dropped instead of replayed. Only a replayed frame becomes the last
        // frame that the next one is compared with.
        const bool repeats = r.FrameRepeatsLast();
        if (repeats)
            r.DropRepeatedFrame();
        else
            EXPECT_EQ(GE_OK, r.ExecuteCommands());
        return repeats;
    };

    struct Change {
        std::string name;
        std::function<void(Scene&)> apply;
    };
    std::vector<Change> changes;
    // Flips bit 0 of the byte at the given offset, so a change is made at the start of each 4-byte
    // word.
    const auto flipLowestBit = [](void* object, size_t offset) { static_cast<u8*>(object)[offset] ^= 1; };
    for (size_t v = 0; v < base.quads.size(); ++v)
        for (size_t offset = 0; offset < sizeof(render::SVertex2D); offset += 4)
            changes.push_back({"quad vertex " + std::to_string(v) + " at " + std::to_string(offset),
                               [=](Scene& s) { flipLowestBit(&s.quads[v], offset); }});
    for (size_t v = 0; v < base.triangles.size(); ++v)
        for (size_t offset = 0; offset < sizeof(render::SVertexGeom); offset += 4)
            changes.push_back({"triangle vertex " + std::to_string(v) + " at " + std::to_string(offset),
                               [=](Scene& s) { flipLowestBit(&s.triangles[v], offset); }});
    for (size_t i = 0; i < base.indices.size(); ++i)
        changes.push_back({"index " + std::to_string(i), [=](Scene& s) {
                               // Adding one modulo 36 changes each index while keeping it inside
                               // the 36 quad vertices, so the draw stays in range.
                               s.indices[i] = static_cast<u16>((s.indices[i] + 1) % (kQuads * 4));
                           }});
    for (size_t offset = 0; offset < sizeof(math::Point4); offset += 4)
        changes.push_back(
            {"colour at " + std::to_string(offset), [=](Scene& s) { flipLowestBit(&s.colour, offset); }});
    changes.push_back({"texture", [&](Scene& s) { s.texture = &textureB; }});
    changes.push_back({"blend mode", [](Scene& s) { s.blendMode = 2; }});
    for (size_t offset = 0; offset < sizeof(math::Matrix4); offset += 4)
        changes.push_back({"projection at " + std::to_string(offset),
                           [=](Scene& s) { flipLowestBit(&s.projection, offset); }});

    // The first frame has nothing to repeat; the second is the same scene and must repeat it.
    r.SetRepeatCheck(true);
    EXPECT_FALSE(record(base));
    EXPECT_TRUE(record(base));
    for (const Change& change : changes) {
        Scene changed = base;
        change.apply(changed);
        EXPECT_FALSE(record(changed)) << change.name;
        EXPECT_FALSE(record(base)) << change.name;
        EXPECT_TRUE(record(base)) << change.name;
    }
}

// A frame that changed in places is replayed cut to the boxes, in pixels, of the draws
// that changed, old and new. A box holds every vertex of its group, an odd one left at
// the end of a group too, and leaves out a vertex whose place is not a number.
TEST_F(RenderFront, AChangedDrawIsReplayedInTheBoxOfItsVertices)
{
    ScreenRender screen;
    ASSERT_EQ(GE_OK, screen.InitRender(nullptr, param));
    // Turning the scissor capability on here, after InitRender, is what lets replay cut a changed
    // draw to its box.
    screen.Caps().scissorTest = 1;
    test::LoggingShader shader{&screen, &screen.log};
    test::MemoryVertexBuffer triangles{&screen};
    ASSERT_EQ(triangles.Create(render::SVertexGeom::Format(), 16, 1), GE_OK);
    render::RenderState triangleState;
    triangleState.shader = &shader;
    triangleState.vertexBuffer = &triangles;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case {
        const char* name;
        std::vector<render::SVertexGeom> before, after; // triangles, three vertices each
        std::set<std::string> places;                   // the scissors of the places replayed
    };
    const std::vector<render::SVertexGeom> two = {{100, 100, 0, 1}, {150, 120, 0, 1}, {130, 180, 0, 1},
                                                  {400, 300, 0, 1}, {420, 300, 0, 1}, {410, 310, 0, 1}};
    std::vector<render::SVertexGeom> lastMoved = two, nanPlaced = two;
    lastMoved[2].y = 190; // the odd vertex of the first pair-wise step
    lastMoved[5].x = 430; // the last vertex of the draw
    nanPlaced[4].y = nan; // left out of its box: the other two make it
    const std::vector<Case> cases = {
        {"an odd vertex moved", two, lastMoved, {"rect 98 98 54 94", "rect 398 298 34 14"}},
        {"a vertex not a number", two, nanPlaced, {"rect 398 298 24 14"}},
    };
    for (const Case& c : cases) {
        screen.SetRepeatCheck(true);
        // The check is switched on before each case's two frames and off after them. The log is
        // cleared before each replay, so what remains comes from the second frame alone.
        for (const auto* vertices : {&c.before, &c.after}) {
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            ASSERT_EQ(GE_OK, screen.BeginScene());
            ASSERT_EQ(GE_OK, screen.Clear(black, 1.0f));
            ASSERT_EQ(GE_OK, triangles.Lock());
            std::memcpy(triangles.storage.data(), vertices->data(),
                        vertices->size() * sizeof(render::SVertexGeom));
            ASSERT_EQ(GE_OK, screen.SetState(&triangleState, true));
            // Two draws: a triangle each, so that each changes on its own.
            ASSERT_EQ(GE_OK, screen.Draw(render::Render::TriangleList, 0, 1));
            // Without this flush the draw at 3 would join the draw at 0, which ends at vertex 3,
            // and the two triangles could not change on their own.
            ASSERT_EQ(GE_OK, screen.FlushBatch());
            ASSERT_EQ(GE_OK, screen.Draw(render::Render::TriangleList, 3, 1));
            ASSERT_EQ(GE_OK, screen.EndScene());
            ASSERT_EQ(GE_OK, triangles.Unlock());
            screen.log.clear();
            ASSERT_EQ(GE_OK, screen.ExecuteCommands());
        }
        std::set<std::string> places;
        for (const std::string& call : screen.log)
            if (call.rfind("rect ", 0) == 0)
                places.insert(call);
        EXPECT_EQ(c.places, places) << c.name;
        screen.SetRepeatCheck(false);
    }
}

// Quads drawn together are replayed, when they change, in the boxes of their vertices as
// any draw is: quads near one another make one box, a vertex not a number is left out.
TEST_F(RenderFront, AChangedQuadDrawIsReplayedInTheBoxesOfItsQuads)
{
    ScreenRender screen;
    ASSERT_EQ(GE_OK, screen.InitRender(nullptr, param));
    screen.Caps().scissorTest = 1;
    test::LoggingShader shader{&screen, &screen.log};
    test::MemoryVertexBuffer vertices{&screen};
    test::MemoryIndexBuffer quadIndices{&screen};
    ASSERT_EQ(vertices.Create(render::SVertex2D::Format(), 64, 1), GE_OK);
    ASSERT_EQ(quadIndices.Create(2, 96, 1), GE_OK);
    render::RenderState quadState;
    quadState.shader = &shader;
    quadState.vertexBuffer = &vertices;
    quadState.indexBuffer = &quadIndices;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Square quads of 10 pixels at these corners: the first two near each other, the
    // rest far apart; five, so that the last one is past a step of four.
    const std::vector<std::pair<float, float>> corners = {
        {100, 100}, {112, 100}, {400, 300}, {600, 50}, {50, 500}};
    // Each corner becomes one quad of 10 × 10 pixels, with its four vertices in the order
    // top-left, top-right, bottom-right, bottom-left.
    const auto quadsAt = [](const std::vector<std::pair<float, float>>& at) {
        std::vector<render::SVertex2D> out;
        for (const auto& [x, y] : at)
            for (const auto& [dx, dy] : {std::pair{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 10.0f}, {0.0f, 10.0f}})
                out.push_back(render::SVertex2D{x + dx, y + dy, 0.0f, 1.0f, 0xFFFFFFFFu, 0, 0.0f, 0.0f});
        return out;
    };
    const std::vector<render::SVertex2D> before = quadsAt(corners);
    std::vector<render::SVertex2D> lastMoved = before, nanPlaced = before;
    lastMoved[19].y = 512; // the last quad's fourth corner
    nanPlaced[9].x = nan;  // the third quad's second corner: the other three make its box

    struct Case {
        const char* name;
        const std::vector<render::SVertex2D>& after;
        std::set<std::string> places;
    };
    // Both frames' boxes of the changed draw, two pixels more each way; a box that holds
    // another one takes it.
    const std::vector<Case> cases = {
        {"a corner moved",
         lastMoved,
         {"rect 98 98 26 14", "rect 398 298 14 14", "rect 598 48 14 14", "rect 48 498 14 16"}},
        {"a corner not a number",
         nanPlaced,
         {"rect 98 98 26 14", "rect 398 298 14 14", "rect 598 48 14 14", "rect 48 498 14 14"}},
    };
    for (const Case& c : cases) {
        screen.SetRepeatCheck(true);
        for (const auto* frame : {&before, &c.after}) {
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            ASSERT_EQ(GE_OK, screen.BeginScene());
            ASSERT_EQ(GE_OK, screen.Clear(black, 1.0f));
            ASSERT_EQ(GE_OK, vertices.Lock());
            ASSERT_EQ(GE_OK, quadIndices.Lock());
            std::memcpy(vertices.storage.data(), frame->data(), frame->size() * sizeof(render::SVertex2D));
            const auto quadCount = static_cast<u32>(frame->size() / 4);
            // The storage is filled as 16-bit indices, six per quad, starting at vertex 0, to
            // match the index size of 2 the buffer was created with.
            render::WriteQuadIndexRun(reinterpret_cast<u16*>(quadIndices.storage.data()), 0, quadCount);
            ASSERT_EQ(GE_OK, screen.SetState(&quadState, true));
            ASSERT_EQ(GE_OK,
                      screen.DrawIndexed(render::Render::TriangleList, 0, quadCount * 2, 0, quadCount * 4));
            ASSERT_EQ(GE_OK, screen.EndScene());
            ASSERT_EQ(GE_OK, vertices.Unlock());
            ASSERT_EQ(GE_OK, quadIndices.Unlock());
            screen.log.clear();
            ASSERT_EQ(GE_OK, screen.ExecuteCommands());
        }
        std::set<std::string> places;
        for (const std::string& call : screen.log)
            if (call.rfind("rect ", 0) == 0)
                places.insert(call);
        EXPECT_EQ(c.places, places) << c.name;
        screen.SetRepeatCheck(false);
    }
}

} // namespace

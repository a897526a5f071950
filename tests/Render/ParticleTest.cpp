// The particle system over our particle library, on a recording back end: loading
// effect files and their atlases, the emitter's states, and the particle draws, alone
// and in batches whose runs are written when they flush.
#include "Core/Render/BufferDoubleCache.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Math/BoundingBox.h"
#include "Core/Render/ParticleBatch.h"
#include "Core/Render/ParticleEmitter.h"
#include "Core/Render/ParticleSystem.h"
#include "Core/Render/Shader.h"
#include "Core/Render/ShaderTextured.h"
#include "Core/Render/Vertex.h"
#include "tests/File/FileTestSupport.h"
#include "tests/Platform/MagicFixture.h"
#include "tests/Render/ImageTestSupport.h"
#include "tests/Render/MemoryTexture.h"
#include "tests/Support/LogCapture.h"
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Ptc(const std::string& description)
{
    const std::vector<unsigned char> bytes = magic_test::WriteText(description.c_str());
    return std::string(bytes.begin(), bytes.end());
}

// One textured type of particles that stream out for 0.5 s and live 0.3 s, in a
// folder; a file without atlases beside it.
const char* const kEffects = R"(
atlas fx/atlas.dds 16 16
  frame 0 0 16 16
folder sparks
  emitter spark
    update_time 10
    duration 500
    particles
      atlas 0
      frame 0
      rate 100
      life 300 300
      speed 50 50
      size 4 4
    end
  end
end
emitter glow
  update_time 10
  interpolation 0
  particles
    atlas 0
    intense 1
    rate 50
  end
end
emitter plain
  particles
    rate 50
  end
end
)";

class ParticleTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(test::StartBuiltinGraphics(render, geom, mult, tint, graphics));
        Put("fx/atlas.dds", imgtest::Bytes(imgtest::MakeDds(16, 16, 1, 0x41, nullptr, 32,
                                                            imgtest::BgraBytes(std::vector<u32>(256, ~0u)))));
        system = render::ParticleSystem::Instance();
        system->folder.clear();
        system->interpolationMode = 1;
        system->loopMode = 0;
    }
    void TearDown() override
    {
        system->templates.clear();
        system->ReleaseAtlases();
        graphics.reset();
        TempFolderTest::TearDown();
    }

    // Draws `emitter` in a frame of its own: the result and the draw calls' triangle counts.
    render::ParticlesDrawResult Draw(render::ParticleEmitter* emitter, std::vector<u32>* triangles = nullptr)
    {
        EXPECT_EQ(render.BeginScene(), GE_OK);
        u32 count = 0xFFFF;
        math::BoundingBox box, moved;
        {
            auto request = graphics->DrawParticles(emitter);
            request->outCount = &count;
            request->outBox = &box;
            math::Transform2D shift;
            shift.Translate(100.0f, 0.0f);
            render::DrawTransform2DParam<render::DrawParticlesParam> transformed(std::move(request), shift);
            transformed->outTransformedBox = &moved;
        }
        EXPECT_EQ(render.EndScene(), GE_OK);
        render.log.clear();
        EXPECT_EQ(render.ExecuteCommands(), GE_OK);
        for (const std::string& line : render.log) {
            std::istringstream in(line);
            std::string word;
            u32 type = 0, size = 0, start = 0, primitives = 0;
            in >> word >> type >> size >> start >> primitives;
            if (word == "drawindexed" && triangles)
                triangles->push_back(primitives);
            if (word == "blend")
                blends.push_back(type);
        }
        if (count > 0 && !box.IsEmpty()) {
            EXPECT_FLOAT_EQ(moved.min.x, box.min.x + 100.0f);
            EXPECT_FLOAT_EQ(moved.max.y, box.max.y);
        }
        lastBox = box;
        render::ParticlesDrawResult result;
        result.count = count;
        return result;
    }

    test::TextureRender render;
    std::unique_ptr<render::Shader> geom;
    std::unique_ptr<render::ShaderTextured> mult, tint;
    std::unique_ptr<render::Graphics> graphics;
    render::ParticleSystem* system = nullptr;
    std::vector<u32> blends;
    math::BoundingBox lastBox;
};

TEST_F(ParticleTest, LoadsTemplatesFromEveryFolder)
{
    Put("fx/effects.ptc", Ptc(kEffects));
    Put("fx/bare.ptc", Ptc("emitter bare\n  particles\n  end\nend\n"));
    ASSERT_EQ(system->LoadFile("fx/effects.ptc", &render), GE_OK);
    system->folder = "fx/"; // prefixes every file and atlas path
    ASSERT_EQ(system->LoadFile("bare.ptc", &render), GE_OK);
    EXPECT_EQ(system->templates.size(), 4u);
    ASSERT_EQ(system->atlases.size(), 1u);
    EXPECT_NE(system->atlases[0], nullptr);
    EXPECT_EQ(system->templates.at("spark")->hasAtlas, 1);
    EXPECT_EQ(system->templates.at("bare")->hasAtlas, 0);
    EXPECT_EQ(system->CreateEmitter("unknown"), nullptr);
    EXPECT_EQ(system->CreateEmitter("sparks/spark"), nullptr); // templates go by their own name
    std::unique_ptr<render::ParticleEmitter> copy(system->CreateEmitter("spark"));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->emitter, system->templates.at("spark")->emitter);
    EXPECT_EQ(copy->state, render::ParticleEmitter::Idle);
}

TEST_F(ParticleTest, BadFilesLoadNothingAndSayWhy)
{
    LogCapture log;
    EXPECT_EQ(system->LoadFile("fx/missing.ptc", &render), GE_FAIL);
    EXPECT_EQ(log.Count(L"Particle file 'fx/missing.ptc' not found"), 1);
    std::string truncated = Ptc(kEffects);
    truncated.resize(truncated.size() / 2);
    Put("fx/truncated.ptc", truncated);
    EXPECT_EQ(system->LoadFile("fx/truncated.ptc", &render), GE_FAIL);
    EXPECT_EQ(log.Count(L"Particle file 'fx/truncated.ptc' could not be opened"), 1);
    EXPECT_TRUE(system->templates.empty());
}

TEST_F(ParticleTest, InterpolationModeOfTheSystem)
{
    Put("fx/effects.ptc", Ptc(kEffects));
    system->interpolationMode = 0; // templates keep what the file says
    ASSERT_EQ(system->LoadFile("fx/effects.ptc", &render), GE_OK);
    EXPECT_TRUE(Magic_IsInterpolationMode(system->templates.at("spark")->emitter));
    EXPECT_FALSE(Magic_IsInterpolationMode(system->templates.at("glow")->emitter));
    system->interpolationMode = 2; // any other non-zero value turns it off
    ASSERT_EQ(system->LoadFile("fx/effects.ptc", &render), GE_OK);
    EXPECT_FALSE(Magic_IsInterpolationMode(system->templates.at("spark")->emitter));
    system->interpolationMode = 1;
    ASSERT_EQ(system->LoadFile("fx/effects.ptc", &render), GE_OK);
    EXPECT_TRUE(Magic_IsInterpolationMode(system->templates.at("glow")->emitter));
}

TEST_F(ParticleTest, EmitterStates)
{
    Put("fx/effects.ptc", Ptc(kEffects));
    ASSERT_EQ(system->LoadFile("fx/effects.ptc", &render), GE_OK);
    std::unique_ptr<render::ParticleEmitter> e(system->CreateEmitter("spark"));
    ASSERT_NE(e, nullptr);

    e->Update(0.1); // idle: nothing moves
    EXPECT_EQ(Magic_GetPosition(e->emitter), 0.0);
    EXPECT_EQ(Draw(e.get()).count, 0u);

    e->Start();
    EXPECT_EQ(e->state, render::ParticleEmitter::Playing);
    e->Update(0.1);
    const double played = Magic_GetPosition(e->emitter);
    EXPECT_GT(played, 0.0);
    e->Start(); // playing: no rewind
    EXPECT_EQ(Magic_GetPosition(e->emitter), played);

    e->Stop();
    EXPECT_EQ(e->state, render::ParticleEmitter::Stopping);
    EXPECT_TRUE(Magic_IsInterrupt(e->emitter));
    const int live = Magic_GetParticlesCount(e->emitter);
    EXPECT_GT(live, 0);
    e->Stop(); // stopping: nothing changes
    EXPECT_EQ(Magic_GetPosition(e->emitter), played);
    EXPECT_EQ(Magic_GetParticlesCount(e->emitter), live);

    // The live particles die out, then the library reports the end.
    for (int i = 0; i < 100 && e->state != render::ParticleEmitter::Idle; ++i)
        e->Update(0.05);
    EXPECT_EQ(e->state, render::ParticleEmitter::Idle);
    EXPECT_EQ(Magic_GetParticlesCount(e->emitter), 0);

    // Starting again clears the interrupt and plays from the start.
    e->Start();
    EXPECT_FALSE(Magic_IsInterrupt(e->emitter));
    e->Update(0.1);
    EXPECT_GT(Magic_GetParticlesCount(e->emitter), 0);
}

TEST_F(ParticleTest, APlayingEffectEndsWhenItsTimelineRunsOut)
{
    Put("fx/effects.ptc", Ptc(kEffects));
    ASSERT_EQ(system->LoadFile("fx/effects.ptc", &render), GE_OK);
    std::unique_ptr<render::ParticleEmitter> e(system->CreateEmitter("spark"));
    e->Start();
    for (int i = 0; i < 100 && e->state != render::ParticleEmitter::Idle; ++i)
        e->Update(0.05);
    EXPECT_EQ(e->state, render::ParticleEmitter::Idle);
    // A restart pending at the next update plays the effect again.
    e->restartPending = 1;
    e->Start();
    e->Update(0.1);
    EXPECT_EQ(e->restartPending, 0);
    EXPECT_EQ(e->state, render::ParticleEmitter::Playing);
    EXPECT_GT(Magic_GetParticlesCount(e->emitter), 0);
}

TEST_F(ParticleTest, LoopModes)
{
    Put("fx/effects.ptc", Ptc(kEffects));
    ASSERT_EQ(system->LoadFile("fx/effects.ptc", &render), GE_OK);
    std::unique_ptr<render::ParticleEmitter> e(system->CreateEmitter("spark"));
    for (auto [mode, library] : {std::pair<u32, int>{1, 1}, {2, 2}, {0, 0}, {3, 0}, {99, 0}}) {
        e->SetLoopMode(mode);
        EXPECT_EQ(Magic_GetLoopMode(e->emitter), library) << mode;
    }
    const float at[2] = {30.0f, 40.0f};
    e->SetPosition(at, MAGIC_POSITION_ALL);
    MagicPoint point{};
    Magic_GetEmitterPosition(e->emitter, &point);
    EXPECT_EQ(point.x, 30.0f);
    EXPECT_EQ(point.y, 40.0f);
    EXPECT_EQ(Magic_GetEmitterPositionMode(e->emitter), MAGIC_POSITION_ALL);
}

TEST_F(ParticleTest, DrawsTexturedListsAndSkipsTheRest)
{
    Put("fx/effects.ptc", Ptc(kEffects));
    ASSERT_EQ(system->LoadFile("fx/effects.ptc", &render), GE_OK);
    std::unique_ptr<render::ParticleEmitter> spark(system->CreateEmitter("spark"));
    std::unique_ptr<render::ParticleEmitter> glow(system->CreateEmitter("glow"));
    std::unique_ptr<render::ParticleEmitter> plain(system->CreateEmitter("plain"));
    for (auto* e : {spark.get(), glow.get(), plain.get()}) {
        e->Start();
        e->Update(0.2);
    }
    std::vector<u32> triangles;
    const u32 sparks = Draw(spark.get(), &triangles).count;
    EXPECT_EQ(sparks, u32(Magic_GetParticlesCount(spark->emitter)));
    ASSERT_EQ(triangles.size(), 1u);
    EXPECT_EQ(triangles[0], sparks * 2);
    EXPECT_FALSE(lastBox.IsEmpty());
    EXPECT_EQ(graphics->state.blendMode, 1u); // put back after the draw

    blends.clear();
    EXPECT_GT(Draw(glow.get()).count, 0u);
    EXPECT_NE(std::find(blends.begin(), blends.end(), 2u), blends.end()) << "intense lists draw additively";
    EXPECT_EQ(graphics->state.blendMode, 1u);

    // Untextured particles have no atlas to draw with.
    triangles.clear();
    EXPECT_EQ(Draw(plain.get(), &triangles).count, 0u);
    EXPECT_TRUE(triangles.empty());
}

TEST_F(ParticleTest, AMissingAtlasIsSkippedNotDereferenced)
{
    Put("fx/effects.ptc", Ptc(kEffects));
    std::filesystem::remove("fx/atlas.dds");
    LogCapture log;
    ASSERT_EQ(system->LoadFile("fx/effects.ptc", &render), GE_OK);
    EXPECT_EQ(log.Count(L"Particle atlas 'fx/atlas.dds' could not be loaded"), 1);
    ASSERT_EQ(system->atlases.size(), 1u);
    EXPECT_EQ(system->atlases[0], nullptr);
    std::unique_ptr<render::ParticleEmitter> e(system->CreateEmitter("spark"));
    e->Start();
    e->Update(0.2);
    std::vector<u32> triangles;
    EXPECT_EQ(Draw(e.get(), &triangles).count, 0u);
    EXPECT_TRUE(triangles.empty());
}

TEST_F(ParticleTest, TextureIdsOfALaterFileUseItsOwnAtlases)
{
    Put("fx/other.dds", imgtest::Bytes(imgtest::MakeDds(8, 8, 1, 0x41, nullptr, 32,
                                                        imgtest::BgraBytes(std::vector<u32>(64, ~0u)))));
    Put("fx/effects.ptc", Ptc(kEffects));
    Put("fx/second.ptc", Ptc("atlas fx/other.dds 8 8\n  frame 0 0 8 8\nemitter second\n  particles\n"
                             "    atlas 0\n    rate 50\n  end\nend\n"));
    ASSERT_EQ(system->LoadFile("fx/effects.ptc", &render), GE_OK);
    ASSERT_EQ(system->LoadFile("fx/second.ptc", &render), GE_OK);
    ASSERT_EQ(system->atlases.size(), 2u);
    const auto& second = system->templates.at("second");
    EXPECT_EQ(system->GetAtlas(second->atlasBase, 0), system->atlases[1].get());
    EXPECT_EQ(system->GetAtlas(second->atlasBase, 1), nullptr);
    EXPECT_EQ(system->GetAtlas(0, -1), nullptr);
}

TEST_F(ParticleTest, ListsLargerThanOneLeaseDrawInPieces)
{
    Put("fx/flood.ptc", Ptc(R"(
atlas fx/atlas.dds 16 16
  frame 0 0 16 16
emitter flood
  update_time 10
  duration 5000
  particles
    atlas 0
    rate 10000
    max 3000
    life 2000 2000
  end
end
)"));
    ASSERT_EQ(system->LoadFile("fx/flood.ptc", &render), GE_OK);
    std::unique_ptr<render::ParticleEmitter> e(system->CreateEmitter("flood"));
    e->Start();
    e->Update(0.5);
    ASSERT_EQ(Magic_GetParticlesCount(e->emitter), 3000);
    // One lease of 3000 quads would not fit the index cache: the list goes in pieces
    // (which the renderer may batch again).
    std::vector<u32> triangles;
    EXPECT_EQ(Draw(e.get(), &triangles).count, 3000u);
    u32 total = 0;
    for (u32 t : triangles)
        total += t;
    EXPECT_EQ(total, 6000u);
}

TEST_F(ParticleTest, TheSameUpdatesGiveTheSameVertices)
{
    Put("fx/effects.ptc", Ptc(kEffects));
    ASSERT_EQ(system->LoadFile("fx/effects.ptc", &render), GE_OK);
    auto vertices = [this](render::ParticleEmitter* e) {
        e->Start();
        for (int i = 0; i < 7; ++i)
            e->Update(0.033);
        Draw(e);
        auto* cache = render::GetVertexCache<render::SVertex2D>(render);
        auto* device = static_cast<test::MemoryVertexBuffer*>(cache->GetMainBuffer()->GetDevice());
        const size_t bytes = size_t(Magic_GetParticlesCount(e->emitter)) * 4 * sizeof(render::SVertex2D);
        return std::vector<u8>(device->storage.begin(), device->storage.begin() + bytes);
    };
    std::unique_ptr<render::ParticleEmitter> a(system->CreateEmitter("spark"));
    std::unique_ptr<render::ParticleEmitter> b(system->CreateEmitter("spark"));
    const auto first = vertices(a.get());
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, vertices(b.get()));
}

TEST_F(ParticleTest, VerticesPlacedAsTheyAreWrittenMatchTheLaterPasses)
{
    // Turning particles of a few sizes, in two lists: every corner is a sum of its own.
    Put("fx/turns.ptc", Ptc(R"(
atlas fx/atlas.dds 16 16
  frame 0 0 16 16
emitter turns
  update_time 10
  duration 5000
  particles
    atlas 0
    rate 400
    life 300 600
    speed 20 80
    spin -200 300
    size 3 9
    color ff808080 20ffffff
  end
  particles
    atlas 0
    intense 1
    rate 200
    life 400 400
    speed 40 40
    size 5 5
  end
end
)"));
    ASSERT_EQ(system->LoadFile("fx/turns.ptc", &render), GE_OK);
    std::unique_ptr<render::ParticleEmitter> e(system->CreateEmitter("turns"));
    e->Start();
    e->Update(0.2);
    e->Update(0.0047); // between steps: positions are interpolated
    const size_t bytes = size_t(Magic_GetParticlesCount(e->emitter)) * 4 * sizeof(render::SVertex2D);
    ASSERT_GT(bytes, 0u);

    // The frame's vertices, drawn through `request`; asking for the boxes keeps the
    // passes over each written run.
    auto drawn = [&](auto&& request, bool boxes) {
        math::BoundingBox box, moved;
        if (boxes) {
            request->outBox = &box;
            request->outTransformedBox = &moved;
        }
        EXPECT_EQ(render.BeginScene(), GE_OK);
        {
            auto pending = std::move(request);
        }
        EXPECT_EQ(render.EndScene(), GE_OK);
        EXPECT_EQ(render.ExecuteCommands(), GE_OK);
        auto* cache = render::GetVertexCache<render::SVertex2D>(render);
        auto* device = static_cast<test::MemoryVertexBuffer*>(cache->GetMainBuffer()->GetDevice());
        return std::vector<u8>(device->storage.begin(), device->storage.begin() + bytes);
    };
    auto planar = [](float x, float y, float degrees, float scale) {
        math::Transform2D t;
        t.Translate(x, y);
        if (degrees != 0.0f)
            t.Rotate(degrees);
        if (scale != 1.0f)
            t.Scale(scale, scale);
        return t;
    };
    math::Transform2D scaledThenMoved;
    scaledThenMoved.Scale(2.0f, 1.5f);
    scaledThenMoved.Translate(3.0f, 4.0f);
    // Moved, moved by next to nothing, scaled or turned (by a matrix), scaled then moved.
    const math::Transform2D planars[] = {
        planar(37.25f, -12.5f, 0.0f, 1.0f), planar(0.0001f, 0.0f, 0.0f, 1.0f), planar(5.0f, 7.0f, 0.0f, 1.5f),
        planar(-3.0f, 11.0f, 33.0f, 1.0f),  planar(2.0f, 2.0f, 20.0f, 0.75f),  scaledThenMoved};
    math::Transform3D view;
    view.Translate(19.5f, -4.25f, 0.0f);
    view.Scale(1.25f, 0.8f, 1.0f);
    math::Transform3D turned;
    turned.Rotate(0.0f, 0.0f, 0.4f);
    turned.Translate(-8.0f, 3.0f, 0.0f);
    for (math::Transform3D* context : {static_cast<math::Transform3D*>(nullptr), &view, &turned}) {
        graphics->SetTransform(context);
        const std::string where = context == nullptr ? "no view"
                                  : context == &view ? "a view"
                                                     : "a turned view";
        EXPECT_EQ(drawn(graphics->DrawParticles(e.get()), false),
                  drawn(graphics->DrawParticles(e.get()), true))
            << "untransformed, " << where;
        for (const float move : {0.0f, 14.75f}) {
            EXPECT_EQ(drawn(graphics->DrawParticles(e.get()).Translate(move, -move), false),
                      drawn(graphics->DrawParticles(e.get()).Translate(move, -move), true))
                << "moved by " << move << ", " << where;
        }
        for (size_t i = 0; i < std::size(planars); ++i) {
            using Mapped = render::DrawTransform2DParam<render::DrawParticlesParam>;
            EXPECT_EQ(drawn(Mapped(graphics->DrawParticles(e.get()), planars[i]), false),
                      drawn(Mapped(graphics->DrawParticles(e.get()), planars[i]), true))
                << "2-D transform " << i << ", " << where;
        }
    }
    graphics->SetTransform(nullptr);
}

} // namespace

namespace {

// Two lists (alpha and additive) of turning particles: emitters placed close together
// overlap, so the runs of a batch fall into groups that interleave.
const char* const kPairs = R"(
atlas fx/atlas.dds 16 16
  frame 0 0 16 16
emitter pair
  update_time 10
  duration 5000
  particles
    atlas 0
    rate 300
    life 300 600
    speed 20 80
    spin -200 300
    size 3 9
    color ff808080 20ffffff
  end
  particles
    atlas 0
    intense 1
    rate 100
    life 400 400
    speed 40 40
    size 5 5
  end
end
emitter fade
  update_time 10
  duration 100
  particles
    atlas 0
    rate 300
    life 100 500
    speed 30 30
    size 4 4
  end
end
)";

// Holds the batch's spreading threshold for a test.
class SpreadFrom {
public:
    explicit SpreadFrom(u32 quads) : saved(render::ParticleBatch::SpreadFrom())
    {
        render::ParticleBatch::SpreadFrom() = quads;
    }
    ~SpreadFrom() { render::ParticleBatch::SpreadFrom() = saved; }
    SpreadFrom(const SpreadFrom&) = delete;
    SpreadFrom& operator=(const SpreadFrom&) = delete;

private:
    u32 saved;
};
constexpr u32 kOnThePool = 0;
constexpr u32 kOnTheCaller = ~0u;

// Batches of emitters whose runs the batch writes when it flushes, against runs written
// as each emitter is drawn (a request asking for boxes is written at once).
class ParticleBatchTest : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        Put("fx/pairs.ptc", Ptc(kPairs));
        ASSERT_EQ(system->LoadFile("fx/pairs.ptc", &render), GE_OK);
    }

    std::unique_ptr<render::ParticleEmitter> Started(const char* name, float x, float y, double seconds)
    {
        std::unique_ptr<render::ParticleEmitter> e(system->CreateEmitter(name));
        EXPECT_NE(e, nullptr) << name;
        if (!e)
            return e;
        const float at[2] = {x, y};
        e->SetPosition(at, 0);
        e->Start();
        e->Update(seconds);
        e->Update(0.0047); // between steps: positions are interpolated
        return e;
    }

    // Draws `e` as request `way` (0 untransformed, 1 moved, 2 by a turning 2-D transform);
    // with `boxes` its lists are written at once.
    void DrawOne(render::ParticleEmitter* e, int way, bool boxes)
    {
        math::BoundingBox box, moved;
        auto ask = [&](auto&& request) {
            if (boxes) {
                request->outBox = &box;
                request->outTransformedBox = &moved;
            }
        };
        math::Transform2D turn;
        turn.Translate(-3.0f, 11.0f);
        turn.Rotate(33.0f);
        using Mapped = render::DrawTransform2DParam<render::DrawParticlesParam>;
        switch (way % 3) {
        case 0:
            ask(graphics->DrawParticles(e));
            break;
        case 1:
            ask(graphics->DrawParticles(e).Translate(7.5f, -3.25f));
            break;
        default:
            ask(Mapped(graphics->DrawParticles(e), turn));
            break;
        }
    }

    // What a frame leaves: its replayed draws, each with the blend it drew with, and the
    // bytes of every buffer it filled.
    struct Frame {
        std::vector<std::string> draws;
        std::vector<std::vector<u8>> buffers;
        bool operator==(const Frame& other) const { return draws == other.draws && buffers == other.buffers; }
    };
    template <class Draw> Frame DrawFrame(const Draw& draw)
    {
        // Zeroed first: what a frame shows is what it wrote.
        for (test::MemoryVertexBuffer* buffer : VertexBuffers())
            std::fill(buffer->storage.begin(), buffer->storage.end(), u8(0));
        for (test::MemoryIndexBuffer* buffer : IndexBuffers())
            std::fill(buffer->storage.begin(), buffer->storage.end(), u8(0));
        render.log.clear();
        EXPECT_EQ(render.BeginScene(), GE_OK);
        draw();
        EXPECT_EQ(render.EndScene(), GE_OK);
        EXPECT_EQ(render.ExecuteCommands(), GE_OK);
        Frame frame;
        // The device keeps its state from frame to frame: a blend already set is not set again.
        for (const std::string& line : render.log) {
            if (line.rfind("blend ", 0) == 0)
                blend = line;
            else if (line.rfind("drawindexed ", 0) == 0)
                frame.draws.push_back(line + " " + blend);
        }
        for (test::MemoryVertexBuffer* buffer : VertexBuffers())
            frame.buffers.push_back(buffer->storage);
        for (test::MemoryIndexBuffer* buffer : IndexBuffers())
            frame.buffers.push_back(buffer->storage);
        return frame;
    }

    // The vertices each replayed draw read, as bytes: a frame kept in the main buffers.
    std::vector<std::string> Drawn()
    {
        std::vector<std::string> draws;
        const std::vector<test::MemoryVertexBuffer*> vertexBuffers = VertexBuffers();
        const std::vector<test::MemoryIndexBuffer*> indexBuffers = IndexBuffers();
        EXPECT_EQ(vertexBuffers.size(), 1u);
        EXPECT_EQ(indexBuffers.size(), 1u);
        const std::vector<u8>& vertices = vertexBuffers[0]->storage;
        const std::vector<u8>& indices = indexBuffers[0]->storage;
        for (const std::string& line : render.log) {
            std::istringstream in(line);
            std::string word;
            u32 type = 0, size = 0, start = 0, triangles = 0;
            in >> word >> type >> size >> start >> triangles;
            if (word != "drawindexed")
                continue;
            std::string bytes;
            for (u32 i = start; i < start + triangles * 3; ++i) {
                u16 index = 0;
                std::memcpy(&index, indices.data() + size_t(i) * 2, 2);
                const size_t at = size_t(index) * sizeof(render::SVertex2D);
                bytes.append(reinterpret_cast<const char*>(vertices.data() + at), sizeof(render::SVertex2D));
            }
            draws.push_back(bytes);
        }
        return draws;
    }

    std::string blend = "blend unknown"; // the device's, as the frames so far set it

    std::vector<test::MemoryVertexBuffer*> VertexBuffers()
    {
        auto* cache = render::GetVertexCache<render::SVertex2D>(render);
        std::vector<test::MemoryVertexBuffer*> buffers{
            static_cast<test::MemoryVertexBuffer*>(cache->GetMainBuffer()->GetDevice())};
        for (size_t i = 0; i < cache->GetExtraCount(); ++i)
            buffers.push_back(static_cast<test::MemoryVertexBuffer*>(cache->GetExtraBuffer(i)->GetDevice()));
        return buffers;
    }
    std::vector<test::MemoryIndexBuffer*> IndexBuffers()
    {
        auto* cache = render.GetIndexCache16();
        std::vector<test::MemoryIndexBuffer*> buffers{
            static_cast<test::MemoryIndexBuffer*>(cache->GetMainBuffer()->GetDevice())};
        for (size_t i = 0; i < cache->GetExtraCount(); ++i)
            buffers.push_back(static_cast<test::MemoryIndexBuffer*>(cache->GetExtraBuffer(i)->GetDevice()));
        return buffers;
    }
};

} // namespace

TEST_F(ParticleBatchTest, DeferredRunsDrawAsRunsWrittenAtOnce)
{
    // A grid of emitters close enough to overlap their neighbours.
    std::vector<std::unique_ptr<render::ParticleEmitter>> emitters;
    for (int i = 0; i < 36; ++i)
        emitters.push_back(Started("pair", 40.0f + float(i % 6) * 22.0f, 40.0f + float(i / 6) * 22.0f,
                                   0.1 + 0.01 * (i % 5)));
    struct Case {
        const char* name;
        u32 spreadFrom;
        int flushEvery;   // 0: the batch flushes at its end only
        int writtenEvery; // 0: every emitter deferred; n: every n-th written at once
    };
    const Case cases[] = {
        {"on the caller", kOnTheCaller, 0, 0},
        {"on the pool", kOnThePool, 0, 0},
        {"on the pool, flushed every 7 emitters", kOnThePool, 7, 0},
        {"on the pool, every third written at once", kOnThePool, 0, 3},
        {"on the pool, every third written at once, flushed every 5", kOnThePool, 5, 3},
    };
    math::Transform3D view;
    view.Translate(19.5f, -4.25f, 0.0f);
    view.Scale(1.25f, 0.8f, 1.0f);
    for (math::Transform3D* context : {static_cast<math::Transform3D*>(nullptr), &view}) {
        graphics->SetTransform(context);
        for (const Case& c : cases) {
            auto frame = [&](bool allAtOnce) {
                return DrawFrame([&] {
                    render::ParticleBatch batch(graphics.get());
                    for (size_t i = 0; i < emitters.size(); ++i) {
                        const bool atOnce = allAtOnce || (c.writtenEvery != 0 && i % c.writtenEvery == 0);
                        DrawOne(emitters[i].get(), static_cast<int>(i), atOnce);
                        if (c.flushEvery != 0 && (i + 1) % c.flushEvery == 0) {
                            EXPECT_EQ(batch.Flush(), GE_OK);
                        }
                    }
                });
            };
            const Frame atOnce = frame(true);
            const SpreadFrom spread(c.spreadFrom);
            const Frame deferred = frame(false);
            EXPECT_TRUE(deferred == atOnce) << c.name << (context ? ", under a view" : "");
            EXPECT_GT(atOnce.draws.size(), 8u) << "the frame draws in groups";
        }
    }
    graphics->SetTransform(nullptr);
}

TEST_F(ParticleBatchTest, ARunShorterThanItsRoomDrawsWhatItGave)
{
    // `fade` stopped emitting at 0.1 s; by 0.3 s most of its particles are gone. `pair`
    // after it shares its state and joins its group.
    enum class Shrink { Aged, Unloaded };
    for (const Shrink shrink : {Shrink::Aged, Shrink::Unloaded})
        for (const u32 spreadFrom : {kOnTheCaller, kOnThePool}) {
            const SpreadFrom spread(spreadFrom);
            const std::string name = std::string(shrink == Shrink::Aged ? "aged" : "unloaded") +
                                     (spreadFrom == kOnThePool ? ", on the pool" : ", on the caller");
            auto fade = Started("fade", 300.0f, 200.0f, 0.1);
            auto pair = Started("pair", 600.0f, 200.0f, 0.2);
            const int before = Magic_GetParticlesCount(fade->emitter);
            ASSERT_GT(before, 10);
            DrawFrame([&] {
                render::ParticleBatch batch(graphics.get());
                DrawOne(fade.get(), 0, false);
                DrawOne(pair.get(), 0, false);
                // Changed after its lists were counted, before the batch writes them.
                if (shrink == Shrink::Aged)
                    fade->Update(0.2);
                else
                    fade.reset();
            });
            const std::vector<std::string> shrunk = Drawn();
            if (fade) {
                const int after = Magic_GetParticlesCount(fade->emitter);
                ASSERT_GT(after, 0) << name;
                ASSERT_LT(after, before) << name;
            }
            // The same emitters as they are now, drawn alone.
            DrawFrame([&] {
                render::ParticleBatch batch(graphics.get());
                if (fade)
                    DrawOne(fade.get(), 0, false);
                DrawOne(pair.get(), 0, false);
            });
            const std::vector<std::string> now = Drawn();
            EXPECT_FALSE(now.empty()) << name;
            EXPECT_EQ(shrunk, now) << name;
        }
}

TEST_F(ParticleBatchTest, AnEmitterWithoutItsAtlasLeavesTheOthersAsTheyWere)
{
    Put("fx/lost.ptc", Ptc("atlas fx/lost.dds 16 16\n  frame 0 0 16 16\nemitter lost\n  particles\n"
                           "    atlas 0\n    rate 200\n  end\nend\n"));
    LogCapture log;
    ASSERT_EQ(system->LoadFile("fx/lost.ptc", &render), GE_OK);
    EXPECT_EQ(log.Count(L"Particle atlas 'fx/lost.dds' could not be loaded"), 1);
    auto first = Started("pair", 100.0f, 100.0f, 0.2);
    auto lost = Started("lost", 110.0f, 100.0f, 0.2);
    auto last = Started("pair", 120.0f, 100.0f, 0.2);
    ASSERT_GT(Magic_GetParticlesCount(lost->emitter), 0);
    const SpreadFrom spread(kOnThePool);
    auto frame = [&](bool withLost) {
        return DrawFrame([&] {
            render::ParticleBatch batch(graphics.get());
            DrawOne(first.get(), 0, false);
            if (withLost)
                DrawOne(lost.get(), 0, false);
            DrawOne(last.get(), 0, false);
        });
    };
    const Frame without = frame(false);
    EXPECT_TRUE(frame(true) == without);
}

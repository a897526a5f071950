#pragma once
// Particle draws held back and drawn together: each list of an emitter is a run of quads
// in one state (shader, texture, blend), and a run joins the last group of its state
// when no group drawn after that one reaches its pixels. Runs that share no pixel give
// the same pixels in either order, so the frame is unchanged while the driver sees a
// few draws where it saw one per emitter list, and pays its per-state cost that often.
// A run is written straight into the renderer's vertex buffers where it can lease room:
// a group whose runs lie there one after the other is drawn from them as they are, and
// only the runs of a group that came apart are copied together when it is drawn.
// A run may also be deferred: its room is reserved at once, and Flush writes all such
// runs together, spread over the worker pool when they are many, before it groups every
// run in the order they came; the groups and draws are those of runs written at once.
#include "Core/Base/Types.h"
#include "Core/Render/Vertex.h"
#include "Core/Render/VertexBuffer.h"
#include "Platform/Magic/Magic.h"
#include <memory>
#include <vector>

namespace render {

class Graphics;
class ShaderTextured;
class Texture;

class ParticleBatch {
public:
    // Opens on the context: its particle draws collect here until Flush, and the end
    // of the batch draws what is left. Nothing else may draw through the context, nor
    // change its state, while the batch holds runs.
    explicit ParticleBatch(Graphics* graphics);
    ~ParticleBatch();
    ParticleBatch(const ParticleBatch&) = delete;
    ParticleBatch& operator=(const ParticleBatch&) = delete;

    // Where a run's final vertices lie, gathered by a writer as it writes them.
    struct RunBox {
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
        // Every vertex finite with a w of 1: else the run may land anywhere.
        bool placed = true;
    };

    // Room for `quads` quads (4 vertices each) of a new run; EndRun says how many were
    // written. The pointer holds until the next BeginRun or DeferRun.
    SVertex2D* BeginRun(ShaderTextured* shader, Texture* texture, u32 blendMode, u32 quads);
    // The run's vertices are final (transformed and snapped): they are placed.
    void EndRun(u32 quads);
    // The same for a writer that kept the box of the vertices it wrote: they are not
    // read again.
    void EndRun(u32 quads, const RunBox& box);

    // Writes up to `quads` final quads (as EndRun takes them) of the particle list
    // (emitter, type) at v with a form kept by KeepForm, gives the box of what it wrote
    // and returns how many. Called from any thread, at once with the other runs' writers:
    // it reads only its form and the particle library's cursor-free calls.
    using RunWriter = u32 (*)(const void* form, MagicEmitter emitter, int type, SVertex2D* v, u32 quads,
                              RunBox& box);
    static constexpr size_t kFormBytes = 256;
    // Keeps a copy of `size` bytes (at most kFormBytes, copyable as bytes) that `write`
    // gets for each run deferred with it: what the lists of one draw share. Returns the
    // form's number, for DeferRun until the batch flushes.
    u32 KeepForm(RunWriter write, const void* form, size_t size);
    // Reserves room for `quads` quads of the list (emitter, type), written in Flush with
    // form `form`. The emitter must not change until then; one that gives fewer quads
    // (or is gone) is drawn with what it gave.
    void DeferRun(ShaderTextured* shader, Texture* texture, u32 blendMode, u32 quads, u32 form,
                  MagicEmitter emitter, int type);

    // Draws every group in order and empties the batch.
    GEResultEnum Flush();

    // Groups the runs so far fall into: the draws Flush makes (more when a group is
    // longer than one buffer lease). Deferred runs are written first.
    size_t Groups()
    {
        Settle();
        return kept->groups.size();
    }
    size_t Runs()
    {
        Settle();
        return kept->runs.size();
    }

    // Deferred quads from which Flush spreads their writing over the worker pool: fewer
    // are written on the calling thread, sooner than the workers would start. A test or a
    // benchmark may change it (the batch reads it at each flush).
    static u32& SpreadFrom();

private:
    static constexpr u32 kNoRun = ~0u;
    static constexpr u32 kNoForm = ~0u;
    // A run closed but not placed into a group yet: placing waits while a deferred run
    // before it is not written, as its box decides where the run may go.
    struct Closed {
        ShaderTextured* shader = nullptr;
        Texture* texture = nullptr;
        u32 blendMode = 0;
        u32 firstVertex = 0; // in `leased`, or else in the storage's vertices
        u32 quads = 0;       // for a deferred run, its room until it is written
        u32 form = kNoForm;  // a deferred run's form; kNoForm once written
        VertexBuffer<SVertex2D>* leased = nullptr;
        MagicEmitter emitter = 0;
        int type = 0;
        RunBox box;
    };
    struct Form {
        RunWriter write = nullptr;
        alignas(16) unsigned char bytes[kFormBytes];
    };
    struct Run {
        u32 firstVertex = 0; // in `leased`, or else in the storage's vertices
        u32 quads = 0;
        u32 next = kNoRun; // the group's next run, in the order they came
        VertexBuffer<SVertex2D>* leased = nullptr;
    };
    struct Group {
        ShaderTextured* shader = nullptr;
        Texture* texture = nullptr;
        u32 blendMode = 0;
        u32 quads = 0;
        u32 firstRun = kNoRun;
        u32 lastRun = kNoRun;
        // Every run leased, in one buffer, each right after the one before: the group is
        // drawn from its runs' own vertices.
        bool inPlace = false;
    };
    // What a batch fills: kept when it closes for the next batch to open, so that a
    // frame's thousands of runs neither grow these anew nor fault their pages in again.
    struct Storage {
        std::vector<SVertex2D> vertices;
        std::vector<Run> runs;
        std::vector<Group> groups;
        // Per grid cell, the highest group index whose runs reach it (0 none, else index + 1).
        std::vector<u32> lastGroup;
        int touchedX0 = 0, touchedY0 = 0, touchedX1 = -1, touchedY1 = -1; // cells marked since the last flush
        std::vector<Closed> closed; // from the first deferred run not placed on
        std::vector<Form> forms;
        std::vector<u32> pieces; // where each piece of the deferred runs written at once begins
        u32 deferredQuads = 0;   // room of the deferred runs not written yet
    };
    static std::vector<std::unique_ptr<Storage>>& Spares();

    // The grid cells a box of vertices reaches, margin included; the whole grid when a
    // coordinate is not finite.
    struct Cells {
        int x0, y0, x1, y1;
    };
    static RunBox BoxOf(const SVertex2D* v, u32 count);
    static Cells CellsOf(const RunBox& box);
    // Room for `quads` quads: leased from the renderer's buffers when they have room
    // (`leased` set), else at `first` in the storage.
    SVertex2D* Reserve(u32 quads, VertexBuffer<SVertex2D>*& leased, u32& first);
    // Ends the run at `quads` quads (at most what BeginRun made room for) and gives the
    // room it did not fill back; returns that count.
    u32 CloseRun(u32 quads);
    // The run begun last, closed at `quads` quads with its box: placed now, or after
    // the deferred runs before it.
    void AddClosed(u32 quads, const RunBox& box);
    // Writes the deferred runs and places every closed run in order.
    void Settle();
    void WriteDeferred();
    // Puts a closed run into the last group of its state that it may join, or into a
    // new one.
    void PlaceRun(const Closed& run);
    GEResultEnum DrawGroup(const Group& group);
    // A group's runs copied together into leases, piece by piece.
    GEResultEnum DrawCopied(const Group& group, u32 leaseQuads);
    // A group drawn from the vertices its runs were written to.
    GEResultEnum DrawInPlace(const Group& group, u32 leaseQuads);
    const SVertex2D* RunVertices(const Run& run) const;

    Graphics* graphics = nullptr;
    ParticleBatch* previous = nullptr; // the context's batch before this one opened
    std::unique_ptr<Storage> kept;
    ShaderTextured* runShader = nullptr;
    Texture* runTexture = nullptr;
    u32 runBlend = 0;
    u32 runFirst = 0;
    u32 runQuads = 0;                             // what BeginRun made room for
    VertexBuffer<SVertex2D>* runLeased = nullptr; // the run's lease, or null in the storage
    SVertex2D* runVertices = nullptr;
};

} // namespace render

/*
 * Collects particle quads into runs, puts each run into a group that shares its shader, texture
 * and blend, and draws each group in one or a few indexed draws. A 16-unit grid records, per cell,
 * the latest group reaching it. A run joins an earlier group of its state only if no later group
 * touches its cells, so overlapping pixels keep their draw order. Runs are written into leased
 * renderer buffers or the batch's kept storage. Deferred runs wait in closed until Settle writes
 * them, on the worker pool when there are many, and then places every run in arrival order. Flush
 * settles, draws and empties the storage, which outlives the batch through a per-thread spare
 * list.
 */
#include "Core/Render/ParticleBatch.h"
#include "Core/Base/WorkerPool.h"
#include "Core/Render/BufferDoubleCache.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Render.h"
#include "Core/Render/RenderTarget.h"
#include "Core/Render/ShaderTextured.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace render {

namespace {

// The grid that tells which groups reach which part of the target: coarse cells, so
// that a run's test is a few words; coordinates past its edge fall in its edge cells,
// which keeps the test on the safe side.
constexpr float kCell = 16.0f;
// The grid covers 96 × 72 cells of 16 units from the origin; coordinates past it are clamped into
// the edge cells.
constexpr int kColumns = 96;
constexpr int kRows = 72;
// Beyond the vertices' box: the rasteriser's snapping and pixel centres stay inside it.
constexpr float kMargin = 2.0f;
// Storage past this many vertices (32 MB) is let go with its batch rather than kept.
constexpr size_t kKeptVertices = size_t(1) << 20;
constexpr size_t kSpares = 4; // batches open at once, at most, that find storage kept
// Pieces of the deferred runs for each thread that writes them.
constexpr u32 kPiecesPerThread = 4;
// Deferred quads from which their writing is spread over the workers (SpreadFrom).
constexpr u32 kSpreadFrom = 1024;

// For example, at = -5 gives floor(-0.3125) = -1, clamped to cell 0, and for the columns at = 2000
// gives 125, clamped to 95.
int CellIndex(float at, int cells)
{
    const float cell = std::floor(at / kCell);
    return static_cast<int>(std::clamp(cell, 0.0f, static_cast<float>(cells - 1)));
}

} // namespace

std::vector<std::unique_ptr<ParticleBatch::Storage>>& ParticleBatch::Spares()
{
    // Being thread_local, storage is handed on only between batches of one thread, so the list is
    // shared with no other thread.
    thread_local std::vector<std::unique_ptr<Storage>> spares;
    return spares;
}

ParticleBatch::ParticleBatch(Graphics* context) : graphics(context)
{
    std::vector<std::unique_ptr<Storage>>& spares = Spares();
    if (spares.empty()) {
        kept = std::make_unique<Storage>();
    } else {
        kept = std::move(spares.back());
        spares.pop_back();
    }
    if (graphics) {
        // The batch stacks on the context and the destructor puts back the one it replaced, so
        // batches on one context close in the reverse order they opened.
        previous = graphics->particleBatch;
        graphics->particleBatch = this;
    }
}

ParticleBatch::~ParticleBatch()
{
    // A failed draw was the frame's to report through Flush; the end draws what it can.
    (void)Flush();
    if (graphics)
        graphics->particleBatch = previous;
    std::vector<std::unique_ptr<Storage>>& spares = Spares();
    // Only kSpares storages are kept, and only those whose vertex capacity has not grown past
    // kKeptVertices; any other is freed with its unique_ptr.
    if (spares.size() < kSpares && kept->vertices.capacity() <= kKeptVertices)
        spares.push_back(std::move(kept));
}

u32& ParticleBatch::SpreadFrom()
{
    // One value for every thread and batch, read each time WriteDeferred runs.
    static u32 quads = kSpreadFrom;
    return quads;
}

SVertex2D* ParticleBatch::Reserve(u32 quads, VertexBuffer<SVertex2D>*& leased, u32& first)
{
    leased = nullptr;
    // Into the renderer's buffers when they have room; the storage takes what they refuse.
    BufferDoubleCache<VertexBuffer<SVertex2D>>* cache =
        graphics && graphics->render ? GetVertexCache<SVertex2D>(*graphics->render) : nullptr;
    BufferLease<VertexBuffer<SVertex2D>> lease;
    SVertex2D* written = nullptr;
    // A lease counts vertices, so only runs of at most a quarter of the lease limit are tried;
    // with a limit of 4096, a 1025-quad run goes to the storage. A zero-quad run always takes the
    // storage path, which adds nothing.
    if (cache && quads > 0 && quads <= cache->GetLeaseLimit() / 4 &&
        cache->Lease(quads * 4, &written, &lease) == GE_OK && written) {
        leased = lease.buffer;
        first = lease.start;
        return written;
    }
    std::vector<SVertex2D>& vertices = kept->vertices;
    // Storage runs are kept by index, because the resize may move the vector; this is why a
    // returned pointer lasts only until the next reservation.
    first = static_cast<u32>(vertices.size());
    vertices.resize(vertices.size() + size_t(quads) * 4);
    return vertices.data() + first;
}

SVertex2D* ParticleBatch::BeginRun(ShaderTextured* shader, Texture* texture, u32 blendMode, u32 quads)
{
    runShader = shader;
    runTexture = texture;
    runBlend = blendMode;
    runQuads = quads;
    runVertices = Reserve(quads, runLeased, runFirst);
    return runVertices;
}

u32 ParticleBatch::KeepForm(RunWriter write, const void* form, size_t size)
{
    std::vector<Form>& forms = kept->forms;
    forms.emplace_back();
    forms.back().write = write;
    // At most kFormBytes are copied. The form's number is its index and stays valid until Settle
    // clears the forms.
    std::memcpy(forms.back().bytes, form, std::min(size, kFormBytes));
    return static_cast<u32>(forms.size() - 1);
}

void ParticleBatch::DeferRun(ShaderTextured* shader, Texture* texture, u32 blendMode, u32 quads, u32 form,
                             MagicEmitter emitter, int type)
{
    Storage& s = *kept;
    // A zero-quad run, or one with a form number that was never kept, is dropped without reserving
    // room.
    if (quads == 0 || form >= s.forms.size())
        return;
    Closed run;
    run.shader = shader;
    run.texture = texture;
    run.blendMode = blendMode;
    run.quads = quads;
    run.form = form;
    run.emitter = emitter;
    run.type = type;
    // By place, not by pointer: the storage may move as later runs grow it.
    (void)Reserve(quads, run.leased, run.firstVertex);
    // Once pushed onto closed, the run also holds back every run closed after it, since AddClosed
    // queues runs while closed is non-empty. Its box stays at the default until its writer fills
    // it.
    s.closed.push_back(run);
    s.deferredQuads += quads;
}

ParticleBatch::RunBox ParticleBatch::BoxOf(const SVertex2D* v, u32 count)
{
    // The box starts from the first vertex, so count must be at least 1; EndRun calls this only
    // for runs of one quad or more.
    RunBox box{v[0].x, v[0].y, v[0].x, v[0].y, true};
    // A vertex whose place is not its x and y (not finite, or divided by a w of its
    // own) may land anywhere.
    for (u32 k = 0; k < count; ++k) {
        box.x0 = std::min(box.x0, v[k].x);
        box.x1 = std::max(box.x1, v[k].x);
        box.y0 = std::min(box.y0, v[k].y);
        box.y1 = std::max(box.y1, v[k].y);
        // One vertex that is not finite or has another w clears placed for the whole run.
        box.placed &= std::isfinite(v[k].x) & std::isfinite(v[k].y) & (v[k].w == 1.0f);
    }
    return box;
}

ParticleBatch::Cells ParticleBatch::CellsOf(const RunBox& box)
{
    if (!box.placed)
        return Cells{0, 0, kColumns - 1, kRows - 1};
    // For example, x from 30 to 40 gives cells floor(28/16) = 1 through floor(42/16) = 2.
    return Cells{CellIndex(box.x0 - kMargin, kColumns), CellIndex(box.y0 - kMargin, kRows),
                 CellIndex(box.x1 + kMargin, kColumns), CellIndex(box.y1 + kMargin, kRows)};
}

u32 ParticleBatch::CloseRun(u32 quads)
{
    // For example, if BeginRun made room for 10 quads and 7 were written, a leased run gives back
    // 12 vertices, and a stored run shrinks the storage to runFirst + 28.
    quads = std::min(quads, runQuads);
    if (runLeased) {
        // Nothing leased since BeginRun: the room the run did not fill goes back.
        runLeased->GetDevice()->GiveBack((runQuads - quads) * 4);
        // With nothing written, the run no longer refers to the lease.
        if (quads == 0)
            runLeased = nullptr;
    } else {
        kept->vertices.resize(runFirst + size_t(quads) * 4);
    }
    return quads;
}

void ParticleBatch::EndRun(u32 quads)
{
    quads = CloseRun(quads);
    // The box is read back from the written vertices, quads × 4 of them.
    if (quads > 0)
        AddClosed(quads, BoxOf(runVertices, quads * 4));
}

void ParticleBatch::EndRun(u32 quads, const RunBox& box)
{
    quads = CloseRun(quads);
    if (quads > 0)
        AddClosed(quads, box);
}

void ParticleBatch::AddClosed(u32 quads, const RunBox& box)
{
    Closed run;
    run.shader = runShader;
    run.texture = runTexture;
    run.blendMode = runBlend;
    run.firstVertex = runFirst;
    run.quads = quads;
    run.leased = runLeased;
    run.box = box;
    // With no closed run waiting, the run is placed at once. Behind a deferred run it waits, so
    // runs are placed in the order they ended.
    if (kept->closed.empty())
        PlaceRun(run);
    else
        kept->closed.push_back(run);
}

void ParticleBatch::Settle()
{
    Storage& s = *kept;
    if (s.closed.empty())
        return;
    // Deferred runs are written first, because only then is each one's box known, and that box
    // decides which group it and the runs after it may join.
    WriteDeferred();
    for (const Closed& run : s.closed)
        if (run.quads > 0)
            PlaceRun(run);
    s.closed.clear();
    // Form numbers start again from 0 for the next deferred runs.
    s.forms.clear();
    s.deferredQuads = 0;
}

void ParticleBatch::WriteDeferred()
{
    Storage& s = *kept;
    // Room leased from a buffer unlocked since (its frame ended) is gone: such a run
    // takes room in the storage instead, before any run is written.
    for (Closed& run : s.closed)
        if (run.form != kNoForm && run.leased && !run.leased->GetDevice()->GetLockedData()) {
            run.leased = nullptr;
            run.firstVertex = static_cast<u32>(s.vertices.size());
            s.vertices.resize(s.vertices.size() + size_t(run.quads) * 4);
        }
    SVertex2D* stored = s.vertices.data();
    // Each call writes only its own runs' vertices and Closed entries and only reads forms, so
    // ranges handled at once on different threads write no shared data.
    auto write = [&s, stored](u32 begin, u32 end) {
        for (u32 i = begin; i < end; ++i) {
            Closed& run = s.closed[i];
            if (run.form == kNoForm)
                continue;
            SVertex2D* v = run.leased ? reinterpret_cast<SVertex2D*>(
                                            const_cast<u8*>(run.leased->GetDevice()->GetLockedData())) +
                                            run.firstVertex
                                      : stored + run.firstVertex;
            const Form& form = s.forms[run.form];
            // A writer that gives fewer quads shrinks the run; more quads than its room are never
            // counted.
            run.quads =
                std::min(run.quads, form.write(form.bytes, run.emitter, run.type, v, run.quads, run.box));
            // Marking the run written stops any later call from writing it again, and it lets the
            // piece sizing below skip it.
            run.form = kNoForm;
        }
    };
    const auto count = static_cast<u32>(s.closed.size());
    // Below SpreadFrom() quads, every run is written on the calling thread.
    if (s.deferredQuads < SpreadFrom()) {
        write(0, count);
        return;
    }
    // Pieces of about equal quads, a few for each thread so that a slow one is evened out.
    base::WorkerPool& pool = base::WorkerPool::Shared();
    // For example, 40000 deferred quads with Workers() at 7 give 40000 / ((7 + 1) × 4) = 1250
    // quads per piece. The floor of 1 still gives pieces when quads are few.
    const u32 pieceQuads = std::max<u32>(s.deferredQuads / ((pool.Workers() + 1) * kPiecesPerThread), 1);
    s.pieces.clear();
    // Filled starts full, so run 0 opens the first piece. A piece closes once its deferred quads
    // reach pieceQuads, and runs already written count nothing.
    u32 filled = pieceQuads;
    for (u32 i = 0; i < count; ++i) {
        if (filled >= pieceQuads) {
            s.pieces.push_back(i);
            filled = 0;
        }
        if (s.closed[i].form != kNoForm)
            filled += s.closed[i].quads;
    }
    // The closing entry makes piece p the range from pieces[p] to pieces[p + 1].
    s.pieces.push_back(count);
    pool.For(static_cast<u32>(s.pieces.size() - 1), 1, [&](u32 begin, u32 end) {
        for (u32 piece = begin; piece < end; ++piece)
            write(s.pieces[piece], s.pieces[piece + 1]);
    });
}

void ParticleBatch::PlaceRun(const Closed& run)
{
    Storage& s = *kept;
    const u32 quads = run.quads;
    const Cells cells = CellsOf(run.box);
    // The grid is allocated once per storage and afterwards only cleared where it was marked.
    if (s.lastGroup.empty())
        s.lastGroup.assign(size_t(kColumns) * kRows, 0);

    // The last group in this state, if any (group index + 1): the run joins it when no
    // later group reaches any cell of the run.
    u32 join = 0;
    // Groups are numbered from 1 here, so join = 0 means no group of this state exists.
    for (size_t g = s.groups.size(); g > 0; --g) {
        const Group& group = s.groups[g - 1];
        if (group.shader == run.shader && group.texture == run.texture && group.blendMode == run.blendMode) {
            join = static_cast<u32>(g);
            break;
        }
    }
    // A cell whose latest group is later than join is drawn after join. Adding the run to join
    // would draw it before those pixels, so a new group is opened instead. For example, with join
    // = 2, a cell holding 3 forces a new group.
    for (int y = cells.y0; y <= cells.y1 && join != 0; ++y)
        for (int x = cells.x0; x <= cells.x1; ++x)
            if (s.lastGroup[size_t(y) * kColumns + size_t(x)] > join) {
                join = 0;
                break;
            }
    if (join == 0) {
        Group group;
        group.shader = run.shader;
        group.texture = run.texture;
        group.blendMode = run.blendMode;
        // A group can be drawn in place only if its first run was leased.
        group.inPlace = run.leased != nullptr;
        s.groups.push_back(group);
        join = static_cast<u32>(s.groups.size());
    }
    const auto index = static_cast<u32>(s.runs.size());
    s.runs.push_back(Run{run.firstVertex, quads, kNoRun, run.leased});
    Group& group = s.groups[join - 1];
    if (group.lastRun == kNoRun) {
        group.firstRun = index;
    } else {
        Run& last = s.runs[group.lastRun];
        last.next = index;
        // Later runs keep inPlace only when they sit in the same buffer right after the previous
        // run. If the last run starts at vertex 100 with 5 quads, the next must start at 120.
        group.inPlace = group.inPlace && run.leased == last.leased &&
                        run.firstVertex == last.firstVertex + last.quads * 4;
    }
    group.lastRun = index;
    group.quads += quads;
    // The touched rectangle bounds the cells that Flush has to reset.
    if (s.touchedX1 < 0) {
        s.touchedX0 = cells.x0;
        s.touchedY0 = cells.y0;
        s.touchedX1 = cells.x1;
        s.touchedY1 = cells.y1;
    } else {
        s.touchedX0 = std::min(s.touchedX0, cells.x0);
        s.touchedY0 = std::min(s.touchedY0, cells.y0);
        s.touchedX1 = std::max(s.touchedX1, cells.x1);
        s.touchedY1 = std::max(s.touchedY1, cells.y1);
    }
    for (int y = cells.y0; y <= cells.y1; ++y)
        for (int x = cells.x0; x <= cells.x1; ++x) {
            u32& last = s.lastGroup[size_t(y) * kColumns + size_t(x)];
            // Each cell now names this group, which is at least as late as any group recorded
            // there.
            last = std::max(last, join);
        }
}

GEResultEnum ParticleBatch::Flush()
{
    Settle();
    Storage& s = *kept;
    GEResultEnum outcome = GE_OK;
    if (graphics && !s.groups.empty()) {
        // The context's blend mode is restored after the draws, and the state is marked dirty for
        // whatever draws next.
        const u32 savedBlend = graphics->state.blendMode;
        for (const Group& group : s.groups) {
            outcome = DrawGroup(group);
            // On the first failure the remaining groups are not drawn; the batch is still emptied
            // below.
            if (outcome != GE_OK)
                break;
        }
        graphics->state.blendMode = savedBlend;
        graphics->dirty = 1;
    }
    // Emptied, the storage keeps its room for the next runs.
    s.vertices.clear();
    s.runs.clear();
    s.groups.clear();
    // Only the touched rectangle is reset. With nothing placed, touchedY1 is -1 and the loop does
    // not run.
    for (int y = s.touchedY0; y <= s.touchedY1; ++y)
        std::fill_n(s.lastGroup.begin() + y * kColumns + s.touchedX0, s.touchedX1 - s.touchedX0 + 1, 0u);
    s.touchedX1 = s.touchedY1 = -1;
    return outcome;
}

const SVertex2D* ParticleBatch::RunVertices(const Run& run) const
{
    if (!run.leased)
        return kept->vertices.data() + run.firstVertex;
    const u8* data = run.leased->GetDevice()->GetLockedData();
    // This is null once the leasing buffer is no longer locked, and DrawCopied then fails.
    return data ? reinterpret_cast<const SVertex2D*>(data) + run.firstVertex : nullptr;
}

GEResultEnum ParticleBatch::DrawGroup(const Group& group)
{
    Graphics& context = *graphics;
    Render* render = context.render;
    if (!render || !group.shader || !group.shader->GetProgram())
        return GE_FAIL;
    BufferDoubleCache<VertexBuffer<SVertex2D>>* cache = GetVertexCache<SVertex2D>(*render);
    BufferDoubleCache<IndexBuffer<u16>>* indexCache = render->GetIndexCache16();
    // A group may hold more quads than one lease takes: it is drawn in pieces.
    const u32 leaseQuads =
        cache && indexCache ? std::min(cache->GetLeaseLimit() / 4, indexCache->GetLeaseLimit() / 6) : 0;
    if (leaseQuads == 0)
        return GE_OK;
    context.state.shader = group.shader->GetProgram();
    context.state.blendMode = group.blendMode;
    context.dirty = 1;
    group.shader->SetMatrix(context.target ? &context.target->projection : &render->GetProjection());
    const GEResultEnum outcome = group.shader->SetTexture(group.texture);
    if (outcome != GE_OK)
        return outcome;
    // The leased runs' buffer still holds them only while it stays locked.
    if (group.inPlace && kept->runs[group.firstRun].leased->GetDevice()->IsLocked())
        return DrawInPlace(group, leaseQuads);
    return DrawCopied(group, leaseQuads);
}

GEResultEnum ParticleBatch::DrawInPlace(const Group& group, u32 leaseQuads)
{
    Graphics& context = *graphics;
    Render* render = context.render;
    BufferDoubleCache<IndexBuffer<u16>>* indexCache = render->GetIndexCache16();
    const Run& first = kept->runs[group.firstRun];
    GEResultEnum outcome = GE_OK;
    for (u32 done = 0; outcome == GE_OK && done < group.quads;) {
        const u32 piece = std::min(group.quads - done, leaseQuads);
        // The runs are contiguous in the buffer, so the piece's vertices start done × 4 past the
        // first run's.
        const u32 firstVertex = first.firstVertex + done * 4;
        u16* index = nullptr;
        BufferLease<IndexBuffer<u16>> indexLease;
        outcome = indexCache->Lease(piece * 6, &index, &indexLease);
        if (outcome != GE_OK)
            break;
        // Six indices are written for each quad, drawn as piece × 2 triangles over piece × 4
        // vertices.
        WriteQuadIndexRun(index, static_cast<u16>(firstVertex), piece);
        context.state.vertexBuffer = first.leased->GetDevice();
        context.state.indexBuffer = indexLease.buffer->GetDevice();
        context.dirty = 1;
        outcome = context.HandOverState();
        if (outcome == GE_OK)
            outcome = render->DrawIndexed(Render::TriangleList, indexLease.start, piece * 2, firstVertex,
                                          piece * 4);
        done += piece;
    }
    return outcome;
}

GEResultEnum ParticleBatch::DrawCopied(const Group& group, u32 leaseQuads)
{
    Graphics& context = *graphics;
    Render* render = context.render;
    BufferDoubleCache<VertexBuffer<SVertex2D>>* cache = GetVertexCache<SVertex2D>(*render);
    BufferDoubleCache<IndexBuffer<u16>>* indexCache = render->GetIndexCache16();
    const Storage& s = *kept;
    GEResultEnum outcome = GE_OK;
    u32 run = group.firstRun;
    u32 runDone = 0; // quads of that run already drawn
    u32 left = group.quads;
    while (outcome == GE_OK && left > 0) {
        const u32 piece = std::min(left, leaseQuads);
        SVertex2D* v = nullptr;
        u16* index = nullptr;
        BufferLease<VertexBuffer<SVertex2D>> vertexLease;
        BufferLease<IndexBuffer<u16>> indexLease;
        outcome = cache->Lease(piece * 4, &v, &vertexLease);
        if (outcome == GE_OK)
            outcome = indexCache->Lease(piece * 6, &index, &indexLease);
        if (outcome != GE_OK)
            break;
        // runDone carries over between pieces, so a run split across two leases continues where it
        // stopped. For example, with a lease of 1024 quads and runs of 700 and 500, the first
        // piece takes 700 and 324, and the second takes the last 176.
        for (u32 filled = 0; filled < piece;) {
            const Run& from = s.runs[run];
            const SVertex2D* source = RunVertices(from);
            // A run whose buffer is no longer locked ends the draw with GE_FAIL.
            if (!source)
                return GE_FAIL;
            const u32 take = std::min(piece - filled, from.quads - runDone);
            std::memcpy(v + size_t(filled) * 4, source + size_t(runDone) * 4,
                        size_t(take) * 4 * sizeof(SVertex2D));
            filled += take;
            runDone += take;
            if (runDone == from.quads) {
                run = from.next;
                runDone = 0;
            }
        }
        // The indices are written against the vertex lease's start, where the copied quads begin.
        WriteQuadIndexRun(index, static_cast<u16>(vertexLease.start), piece);
        context.state.vertexBuffer = vertexLease.buffer->GetDevice();
        context.state.indexBuffer = indexLease.buffer->GetDevice();
        context.dirty = 1;
        outcome = context.HandOverState();
        if (outcome == GE_OK)
            outcome = render->DrawIndexed(Render::TriangleList, indexLease.start, piece * 2,
                                          vertexLease.start, piece * 4);
        left -= piece;
    }
    return outcome;
}

} // namespace render

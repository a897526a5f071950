/*
 * Replays a captured Direct3D frame through a small OpenGL program of its own. Init makes a hidden
 * window whose context shares the device's objects, links the four programs from one vertex and
 * one fragment text told apart by defines, and makes one vertex and one index buffer. Prepare
 * turns each capture entry into a Draw that holds every state it needs, packing all vertices and
 * indices into one array each. Frame uploads both arrays, and before each draw or clear Apply sets
 * only what differs from `current`.
 */
#include "bench/DrawReplay.h"
#include "Platform/D3D9/ShaderCode.h"

#include <algorithm>
#include <cstring>

namespace bench {

namespace {

// One text for the four programs, each with its own defines. The projection comes as
// Direct3D keeps it: register j holds column j of the matrix a row vector multiplies.
const char* const kVertexText = R"(
in vec4 a_pos;
in vec4 a_colour;
in vec4 a_specular;
in vec2 a_uv;
uniform vec4 u_proj[4];
uniform vec4 u_adjust;
out vec4 v_colour;
#ifndef GEOMETRY
out vec2 v_uv;
#endif
#ifdef TINT
out vec2 v_tint;
#endif
void main() {
    gl_Position = vec4(dot(a_pos, u_proj[0]), dot(a_pos, u_proj[1]), dot(a_pos, u_proj[2]), dot(a_pos, u_proj[3]));
    gl_Position.xy += u_adjust.xy * gl_Position.w;
    gl_Position.y *= u_adjust.z;
    v_colour = a_colour;
#ifndef GEOMETRY
    v_uv = a_uv;
#endif
#ifdef TINT
    v_tint = a_specular.gb;
#endif
})";

// What each define computes. GEOMETRY outputs the vertex colour. TINT gives the texel's rgb times
// the specular blue plus the vertex rgb times the specular green, with alpha as texel times
// vertex. COLOUR2 multiplies in a uniform colour. No define gives the texel times the vertex
// colour.
const char* const kFragmentText = R"(
in vec4 v_colour;
#ifndef GEOMETRY
in vec2 v_uv;
uniform sampler2D u_texture;
#endif
#ifdef TINT
in vec2 v_tint;
#endif
#ifdef COLOUR2
uniform vec4 u_colour2;
#endif
out vec4 o_colour;
void main() {
#if defined(GEOMETRY)
    o_colour = v_colour;
#elif defined(TINT)
    vec4 t = texture(u_texture, v_uv);
    o_colour = vec4(t.rgb * v_tint.y + v_colour.rgb * v_tint.x, t.a * v_colour.a);
#elif defined(COLOUR2)
    o_colour = v_colour * texture(u_texture, v_uv) * u_colour2;
#else
    o_colour = v_colour * texture(u_texture, v_uv);
#endif
})";

// The version line must come first in the shader source, so it leads each defines string. Multiply
// and any other kind fall to the default and get the plain texture-times-colour path.
const char* Defines(DrawReplay::Program kind)
{
    switch (kind) {
    case DrawReplay::Program::Geometry:
        return "#version 330 core\n#define GEOMETRY\n";
    case DrawReplay::Program::Tint:
        return "#version 330 core\n#define TINT\n";
    case DrawReplay::Program::MultiplyByColour:
        return "#version 330 core\n#define COLOUR2\n";
    default:
        return "#version 330 core\n";
    }
}

// Splits 0xAARRGGBB into floats in RGBA order: 0x80FF0000 gives r 1, g 0, b 0 and a 128/255, about
// 0.502.
void Argb(u32 argb, float rgba[4])
{
    rgba[0] = float((argb >> 16) & 255) / 255.0f;
    rgba[1] = float((argb >> 8) & 255) / 255.0f;
    rgba[2] = float(argb & 255) / 255.0f;
    rgba[3] = float(argb >> 24) / 255.0f;
}

// Returns the first constant with this name that holds at least `floats` values. A same-named
// constant that is shorter is passed over, and null means no match.
const D3D9TestCapturedConstant* Constant(const D3D9TestCapturedEntry& entry, const char* name, size_t floats)
{
    for (const D3D9TestCapturedConstant& c : entry.constants)
        if (c.name == name && c.values.size() >= floats)
            return &c;
    return nullptr;
}

} // namespace

bool DrawReplay::Init(int w, int h, const std::map<const IDirect3DPixelShader9*, Program>& kinds)
{
    width = w;
    height = h;
    programOf = kinds;
    // These attributes only affect contexts created after them. Sharing is switched on just for
    // this context, so its textures and render targets are the device's, then switched off again
    // for any later context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    window = SDL_CreateWindow("same draws", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window)
        context = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!window || !context)
        return Fail(std::string("no window or context: ") + SDL_GetError());
    if (!gl.Load())
        return Fail("no OpenGL entry points");
    // A swap interval of 0 keeps the swap from waiting for the display, so the timed frame
    // measures the work alone.
    SDL_GL_SetSwapInterval(0);
    // Links each kind from 0 to Count - 1; a failing link leaves its reason in `error`.
    for (size_t k = 0; k < size_t(Program::Count); ++k)
        if (!Link(Program(k)))
            return false;
    // One buffer for all vertices and one for all indices; Frame refills both every frame.
    GLuint names[2] = {};
    gl.GenBuffers(2, names);
    vertexBuffer = names[0];
    indexBuffer = names[1];
    return true;
}

DrawReplay::~DrawReplay()
{
    if (context)
        SDL_GL_DeleteContext(context);
    if (window)
        SDL_DestroyWindow(window);
}

bool DrawReplay::Link(Program kind)
{
    // The defines go in as the first of two source strings, so one body serves every kind. A
    // failed compile records its log and returns 0.
    auto compile = [&](GLenum stage, const char* body) -> GLuint {
        const GLuint shader = gl.CreateShader(stage);
        const char* parts[2] = {Defines(kind), body};
        gl.ShaderSource(shader, 2, parts, nullptr);
        gl.CompileShader(shader);
        GLint ok = 0;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
            error = std::string("a replay shader does not compile: ") + log;
            return 0;
        }
        return shader;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexText), fs = compile(GL_FRAGMENT_SHADER, kFragmentText);
    if (!vs || !fs)
        return false;
    Linked& linked = programs[size_t(kind)];
    linked.name = gl.CreateProgram();
    gl.AttachShader(linked.name, vs);
    gl.AttachShader(linked.name, fs);
    // The inputs where the device's vertex layouts put them.
    gl.BindAttribLocation(linked.name, GLuint(d3d9::AttributeLocation("POSITION", 0)), "a_pos");
    gl.BindAttribLocation(linked.name, GLuint(d3d9::AttributeLocation("COLOR", 0)), "a_colour");
    gl.BindAttribLocation(linked.name, GLuint(d3d9::AttributeLocation("COLOR", 1)), "a_specular");
    gl.BindAttribLocation(linked.name, GLuint(d3d9::AttributeLocation("TEXCOORD", 0)), "a_uv");
    // Attribute bindings take effect only at link time, so they are set before LinkProgram.
    gl.LinkProgram(linked.name);
    GLint ok = 0;
    gl.GetProgramiv(linked.name, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.GetProgramInfoLog(linked.name, sizeof log, nullptr, log);
        return Fail(std::string("a replay program does not link: ") + log);
    }
    // A uniform the defines compiled out gets location -1. Programs without COLOUR2 therefore keep
    // colour2 at -1, and Apply skips that upload.
    linked.proj = gl.GetUniformLocation(linked.name, "u_proj");
    linked.adjust = gl.GetUniformLocation(linked.name, "u_adjust");
    linked.colour2 = gl.GetUniformLocation(linked.name, "u_colour2");
    // The sampler uniform must be set while its program is in use, and it always reads unit 0.
    // Switching programs here changes the context's state, so `known` is cleared and Apply sets
    // everything on the next draw.
    gl.UseProgram(linked.name);
    gl.Uniform1i(gl.GetUniformLocation(linked.name, "u_texture"), 0);
    known = false;
    return true;
}

// One framebuffer per render-target texture, made on first use. The map inserts 0 for a new key;
// an incomplete framebuffer is stored back as 0, so Prepare fails on it and a later call tries
// again. Binding the new one changes the draw binding, hence `known` false.
GLuint DrawReplay::Framebuffer(unsigned texture)
{
    GLuint& name = framebuffers[texture];
    if (!name) {
        gl.GenFramebuffers(1, &name);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, name);
        gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        if (gl.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            name = 0;
        known = false;
    }
    return name;
}

// One sampler object per distinct (min, mag, wrapS, wrapT) tuple, so draws with equal sampling
// share a name and Apply can skip the rebind.
GLuint DrawReplay::Sampler(const D3D9TestCapturedTexture& s)
{
    GLuint& name = samplers[{s.minFilter, s.magFilter, s.wrapS, s.wrapT}];
    if (!name) {
        gl.GenSamplers(1, &name);
        gl.SamplerParameteri(name, GL_TEXTURE_MIN_FILTER, s.minFilter);
        gl.SamplerParameteri(name, GL_TEXTURE_MAG_FILTER, s.magFilter);
        gl.SamplerParameteri(name, GL_TEXTURE_WRAP_S, s.wrapS);
        gl.SamplerParameteri(name, GL_TEXTURE_WRAP_T, s.wrapT);
    }
    return name;
}

// One vertex array per distinct layout. The element-buffer binding is part of a vertex array's
// state, so binding the index buffer here makes every array draw from it. Attribute offsets are
// bytes inside a single vertex, and a draw's place in the shared buffer comes from its baseVertex.
GLuint DrawReplay::VertexArray(const Layout& layout)
{
    GLuint& name = vertexArrays[layout];
    if (!name) {
        gl.GenVertexArrays(1, &name);
        gl.BindVertexArray(name);
        gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        for (const auto& [location, size, type, normalized, offset] : layout.attributes) {
            gl.EnableVertexAttribArray(location);
            gl.VertexAttribPointer(location, size, type, normalized ? GL_TRUE : GL_FALSE,
                                   GLsizei(layout.stride), reinterpret_cast<const void*>(uintptr_t(offset)));
        }
        known = false;
    }
    return name;
}

bool DrawReplay::Prepare(const D3D9TestCapture& capture)
{
    // The context must be current before framebuffers, samplers or vertex arrays are created for
    // new keys.
    SDL_GL_MakeCurrent(window, context);
    vertices.clear();
    indices.clear();
    draws.clear();
    for (const D3D9TestCapturedEntry& entry : capture.entries) {
        // Target 0 is the back buffer. It has to match the replay window's size, because window
        // draws go to framebuffer 0 at that size.
        const bool toWindow = entry.target == 0;
        if (toWindow && (entry.targetWidth != width || entry.targetHeight != height))
            return Fail("the back buffer is " + std::to_string(entry.targetWidth) + " x " +
                        std::to_string(entry.targetHeight) + ", the replay's window another size");
        const int rows = entry.targetHeight;
        Draw draw;
        State& s = draw.state;
        s.framebuffer = toWindow ? 0 : Framebuffer(entry.target);
        if (!toWindow && !s.framebuffer)
            return Fail("a render target cannot be drawn into");
        // Only colour clears are replayed, one Draw per clear rectangle, with scissor on unless
        // the rectangle covers the whole target. On a 600-row window, rect (10, 20, 110, 70)
        // becomes box {10, 600 - 70 = 530, 100, 50}. An entry with no rectangles adds no draw.
        if (entry.clear) {
            if (entry.clearFlags != D3DCLEAR_TARGET)
                return Fail("a clear of depth or stencil, which the replay has not");
            draw.clear = true;
            Argb(entry.clearColor, draw.clearColour);
            // The clear's viewport spans the whole target; x and y stay 0 from the default State.
            s.viewport[2] = entry.targetWidth;
            s.viewport[3] = rows;
            for (const RECT& r : entry.clearRects) {
                const bool whole =
                    r.left <= 0 && r.top <= 0 && r.right >= entry.targetWidth && r.bottom >= rows;
                s.scissor = !whole;
                const int box[4] = {int(r.left), GlY(toWindow, int(r.top), int(r.bottom), rows),
                                    int(r.right - r.left), int(r.bottom - r.top)};
                std::copy(box, box + 4, s.scissorBox);
                draws.push_back(draw);
            }
            continue;
        }
        // The pixel shader selects which of the four programs replays the draw; a shader missing
        // from the map ends Prepare.
        const auto found = programOf.find(entry.pixelShader);
        if (found == programOf.end())
            return Fail("a draw with a program the replay does not know");
        if (entry.depthTest)
            return Fail("a draw that tests depth, which the replay has not");
        s.program = found->second;
        Layout layout{entry.stride, {}};
        for (const D3D9TestCapturedAttribute& a : entry.attributes)
            layout.attributes.emplace_back(a.location, a.size, a.type, a.normalized, a.offset);
        s.vertexArray = VertexArray(layout);
        // Each draw's vertices start at a whole vertex of its own stride.
        const size_t stride = std::max<size_t>(1, entry.stride);
        // Pads the byte array to a multiple of this stride so that baseVertex counts whole
        // vertices. With 100 bytes held and a stride of 24, it pads to (100 + 23) / 24 * 24 = 120
        // and baseVertex is 5. A zero stride is treated as 1.
        vertices.resize((vertices.size() + stride - 1) / stride * stride, 0);
        draw.baseVertex = GLint(vertices.size() / stride);
        vertices.insert(vertices.end(), entry.vertices.begin(), entry.vertices.end());
        draw.mode = entry.mode;
        // A draw without indices keeps firstIndex at kInOrder, and Frame uses DrawArrays from
        // baseVertex. An indexed draw's indices stay relative to its own vertices; baseVertex adds
        // the offset at draw time.
        if (entry.indices.empty()) {
            draw.count = GLsizei(entry.vertexCount);
        } else {
            draw.firstIndex = indices.size();
            draw.count = GLsizei(entry.indices.size());
            indices.insert(indices.end(), entry.indices.begin(), entry.indices.end());
        }
        const D3DVIEWPORT9& v = entry.viewport;
        // Window rows count from the bottom in OpenGL. On a 600-row window, a viewport at Y 100
        // with height 200 starts at GL row 600 - 300 = 300. A render target keeps Y 100, and the
        // shader's y flip (adjust.z = -1) accounts for its top-first rows.
        const int viewport[4] = {int(v.X), GlY(toWindow, int(v.Y), int(v.Y + v.Height), rows), int(v.Width),
                                 int(v.Height)};
        std::copy(viewport, viewport + 4, s.viewport);
        s.scissor = entry.scissor;
        if (s.scissor) {
            const RECT& r = entry.scissorRect;
            // Negative edges are clamped to 0 and sizes floored at 0. Rect (-10, -5, 50, 40)
            // becomes left 0, top 0, width 50, height 40.
            const int left = std::max<int>(r.left, 0), top = std::max<int>(r.top, 0);
            const int boxHeight = std::max<int>(r.bottom - top, 0);
            const int box[4] = {left, GlY(toWindow, top, top + boxHeight, rows),
                                std::max<int>(r.right - left, 0), boxHeight};
            std::copy(box, box + 4, s.scissorBox);
        }
        s.blend = entry.blend;
        if (s.blend) {
            const unsigned factors[4] = {entry.blendSource, entry.blendDestination, entry.blendSourceAlpha,
                                         entry.blendDestinationAlpha};
            std::copy(factors, factors + 4, s.blendFactors);
            s.blendEquations[0] = entry.blendEquation;
            s.blendEquations[1] = entry.blendEquationAlpha;
        }
        // Where rows are stored top first, OpenGL's winding is Direct3D's mirrored.
        s.cull = entry.cull;
        if (s.cull) {
            // Window rows flip the winding, so the front face is GL_CW there and GL_CCW in render
            // targets. Culling clockwise in Direct3D is then always culling GL_FRONT.
            s.frontFace = toWindow ? GL_CW : GL_CCW;
            s.cullFace = entry.cullClockwise ? GL_FRONT : GL_BACK;
        }
        std::copy(entry.colourMask, entry.colourMask + 4, s.colourMask);
        // Textured programs use the first captured texture and a sampler built from its filters
        // and wrapping. Geometry draws ignore textures.
        if (s.program != Program::Geometry) {
            if (entry.textures.empty())
                return Fail("a textured draw without its texture");
            s.texture = entry.textures.front().texture;
            s.sampler = Sampler(entry.textures.front());
        }
        // Proj needs 16 floats: the four registers u_proj[4] that the vertex shader dots the
        // position with.
        const D3D9TestCapturedConstant* proj = Constant(entry, "Proj", 16);
        if (!proj)
            return Fail("a draw without its projection");
        std::copy(proj->values.begin(), proj->values.begin() + 16, draw.values.proj);
        // A pixel spans 2/W in clip space, so a shift of 1/W (and -1/H in y), scaled by w, moves
        // the picture half a pixel. For an 800-wide viewport the shift is 1/800. The third value
        // flips y for render targets.
        const float adjust[4] = {1.0f / float(v.Width), -1.0f / float(v.Height), toWindow ? 1.0f : -1.0f,
                                 0.0f};
        std::copy(adjust, adjust + 4, draw.values.adjust);
        // Only the MultiplyByColour program reads color2, which must hold 4 floats.
        if (s.program == Program::MultiplyByColour) {
            const D3D9TestCapturedConstant* colour2 = Constant(entry, "color2", 4);
            if (!colour2)
                return Fail("a draw without its second colour");
            std::copy(colour2->values.begin(), colour2->values.begin() + 4, draw.values.colour2);
        }
        draws.push_back(draw);
    }
    return true;
}

// Compares each piece of the draw's state with `current` and sets only what differs; when `known`
// is false, it sets everything. A clear needs just the framebuffer, viewport, scissor and colour
// mask. It records those in `current` and returns before blend, cull, program and buffers.
void DrawReplay::Apply(const Draw& draw)
{
    const State& to = draw.state;
    State& at = current;
    const bool all = !known;
    if (all || to.framebuffer != at.framebuffer)
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, to.framebuffer);
    if (all || !std::equal(to.viewport, to.viewport + 4, at.viewport))
        gl.Viewport(to.viewport[0], to.viewport[1], to.viewport[2], to.viewport[3]);
    if (all || to.scissor != at.scissor)
        to.scissor ? gl.Enable(GL_SCISSOR_TEST) : gl.Disable(GL_SCISSOR_TEST);
    // The box is sent only while scissor is on. `current` keeps the last box even while scissor is
    // off, so re-enabling it with the same box sends nothing.
    if (to.scissor && (all || !std::equal(to.scissorBox, to.scissorBox + 4, at.scissorBox)))
        gl.Scissor(to.scissorBox[0], to.scissorBox[1], to.scissorBox[2], to.scissorBox[3]);
    if (all || !std::equal(to.colourMask, to.colourMask + 4, at.colourMask))
        gl.ColorMask(to.colourMask[0], to.colourMask[1], to.colourMask[2], to.colourMask[3]);
    if (draw.clear) {
        at.framebuffer = to.framebuffer;
        std::copy(to.viewport, to.viewport + 4, at.viewport);
        at.scissor = to.scissor;
        std::copy(to.scissorBox, to.scissorBox + 4, at.scissorBox);
        std::copy(to.colourMask, to.colourMask + 4, at.colourMask);
        known = true;
        return;
    }
    if (all || to.blend != at.blend)
        to.blend ? gl.Enable(GL_BLEND) : gl.Disable(GL_BLEND);
    if (to.blend && (all || !std::equal(to.blendFactors, to.blendFactors + 4, at.blendFactors)))
        gl.BlendFuncSeparate(to.blendFactors[0], to.blendFactors[1], to.blendFactors[2], to.blendFactors[3]);
    if (to.blend && (all || !std::equal(to.blendEquations, to.blendEquations + 2, at.blendEquations)))
        gl.BlendEquationSeparate(to.blendEquations[0], to.blendEquations[1]);
    if (all || to.cull != at.cull)
        to.cull ? gl.Enable(GL_CULL_FACE) : gl.Disable(GL_CULL_FACE);
    if (to.cull && (all || to.frontFace != at.frontFace || to.cullFace != at.cullFace)) {
        gl.FrontFace(to.frontFace);
        gl.CullFace(to.cullFace);
    }
    Linked& program = programs[size_t(to.program)];
    if (all || to.program != at.program)
        gl.UseProgram(program.name);
    // Uniforms belong to each program, so each Linked remembers what it last received. Identical
    // values are not sent again, and `set` false forces the first upload.
    if (!program.set || !(program.values == draw.values)) {
        gl.Uniform4fv(program.proj, 4, draw.values.proj);
        gl.Uniform4fv(program.adjust, 1, draw.values.adjust);
        if (program.colour2 >= 0)
            gl.Uniform4fv(program.colour2, 1, draw.values.colour2);
        program.values = draw.values;
        program.set = true;
    }
    if (all || to.vertexArray != at.vertexArray)
        gl.BindVertexArray(to.vertexArray);
    // Geometry draws leave the texture and sampler bindings as they are.
    if (to.program != Program::Geometry) {
        if (all || to.texture != at.texture)
            gl.BindTexture(GL_TEXTURE_2D, to.texture);
        if (all || to.sampler != at.sampler)
            gl.BindSampler(0, to.sampler);
    }
    // For a geometry draw, `current` keeps the texture and sampler still bound, so the next
    // textured draw compares against what the context actually holds.
    const GLuint texture = to.program != Program::Geometry ? to.texture : at.texture;
    const GLuint sampler = to.program != Program::Geometry ? to.sampler : at.sampler;
    at = to;
    at.texture = texture;
    at.sampler = sampler;
    known = true;
}

bool DrawReplay::Frame(std::vector<u32>* pixels)
{
    SDL_GL_MakeCurrent(window, context);
    // `known` is false after Init, or after Prepare made a framebuffer or vertex array. The
    // texture unit is then set again, and every program's uniforms are marked for resending.
    if (!known) {
        gl.ActiveTexture(GL_TEXTURE0);
        for (Linked& program : programs)
            program.set = false;
    }
    // Both arrays through the vertex binding: the index buffer stays bound in every
    // vertex array, and its name survives the orphaning.
    gl.BindBuffer(GL_ARRAY_BUFFER, indexBuffer);
    // Each index takes 4 bytes and the vertex array is counted in bytes. Giving null storage first
    // and then the data replaces the whole contents every frame.
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(u32)), nullptr, GL_STREAM_DRAW);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(indices.size() * sizeof(u32)), indices.data());
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size()), nullptr, GL_STREAM_DRAW);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices.size()), vertices.data());
    for (const Draw& draw : draws) {
        Apply(draw);
        if (draw.clear) {
            gl.ClearColor(draw.clearColour[0], draw.clearColour[1], draw.clearColour[2], draw.clearColour[3]);
            gl.Clear(GL_COLOR_BUFFER_BIT);
        } else if (draw.firstIndex == kInOrder) {
            gl.DrawArrays(draw.mode, draw.baseVertex, draw.count);
        } else {
            // The index offset is in bytes: firstIndex 300 starts at byte 1200, and baseVertex is
            // added to every index read.
            gl.DrawElementsBaseVertex(draw.mode, draw.count, GL_UNSIGNED_INT,
                                      reinterpret_cast<const void*>(draw.firstIndex * sizeof(u32)),
                                      draw.baseVertex);
        }
    }
    if (pixels) {
        // ReadPixels returns rows bottom first, so the loop reverses them: with 600 rows, output
        // row 0 copies GL row 599. BGRA bytes read as little-endian u32 give 0xAARRGGBB, and the
        // 4-byte alignment matches the 4-byte pixels, so rows have no padding.
        std::vector<u32> rows(size_t(width) * size_t(height));
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        pixels->resize(rows.size());
        for (int y = 0; y < height; ++y)
            std::memcpy(&(*pixels)[size_t(y) * size_t(width)], &rows[size_t(height - 1 - y) * size_t(width)],
                        size_t(width) * 4);
    }
    // Pixels are read before the swap, since the back buffer's contents are undefined after it.
    // glFinish waits until the GPU has finished, so a timed Frame includes all of its drawing.
    SDL_GL_SwapWindow(window);
    gl.Finish();
    return true;
}

} // namespace bench

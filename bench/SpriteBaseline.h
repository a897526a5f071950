/*
 * Gl resolves every listed OpenGL entry point through SDL once a context exists, and Baseline uses
 * it to draw the sprites that Layout places with the textures that DiscTexels fills. The calls go
 * in a fixed order: Init creates the window, context, program, vertex array, buffers and both
 * textures, then Prepare builds the index buffer and sizes the vertex scratch for a sprite count,
 * and then Frame may be called any number of times. Frame rewrites the vertices, uploads them,
 * draws them in runs of kRun, optionally reads the picture back, swaps, and waits for the GPU.
 * Fragments wraps one Frame in FragmentCount's query. TexelImage hands the same disc texels to the
 * engine side as an image.
 */
#pragma once
// The sprite baseline shared by the benchmarks that compare a frame with it: a minimal
// OpenGL 3.3 program in a hidden window of its own that writes textured quads into one
// vertex buffer and draws each texture run with one call, the pseudo-random sprite
// placement it draws, and the soft-disc texels the engine side is given too.
#include "Core/Base/Types.h"
#include "Core/Render/ImageData.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

// The window, the viewport and the shader's u_scale all use this 800x600 size, and Layout keeps
// every sprite inside it.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSprite = 16; // texture and sprite side in pixels
constexpr int kRun = 64;    // sprites per texture run

// Top-left corner in pixels, with y growing downwards, as the vertex shader flips it.
struct Sprite {
    float x, y;
};

// The same pseudo-random placement for both programs.
inline std::vector<Sprite> Layout(int count)
{
    std::vector<Sprite> sprites(count);
    // The seed is fixed, so every call with the same count returns the same positions.
    u32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // This is a linear congruential step modulo 2^32; the shift drops its low 8 bits, which
        // repeat with short periods.
        return seed >> 8;
    };
    for (Sprite& s : sprites) {
        // The value is drawn from [0, 784) for x and [0, 584) for y, so a 16-pixel sprite always
        // lies wholly inside 800x600.
        s.x = static_cast<float>(next() % (kWidth - kSprite));
        s.y = static_cast<float>(next() % (kHeight - kSprite));
    }
    return sprites;
}

// A soft disc in one colour: partly transparent texels, as sprites have.
inline std::vector<u32> DiscTexels(u32 rgb)
{
    std::vector<u32> texels(kSprite * kSprite);
    // The centre lies between texels, at 7.5 for a 16-texel side.
    const float c = (kSprite - 1) * 0.5f;
    for (int y = 0; y < kSprite; ++y)
        for (int x = 0; x < kSprite; ++x) {
            const float dx = static_cast<float>(x) - c, dy = static_cast<float>(y) - c;
            // This is the squared distance from the centre divided by the squared radius. Near the
            // centre, at texel (7,7), d is 0.5/56.25 ≈ 0.009 and the alpha is 252; at the mid-edge
            // texel (0,7), d is 56.5/56.25 > 1 and the alpha is 0, as it is in the corners.
            const float d = (dx * dx + dy * dy) / (c * c);
            const u32 a = d >= 1.0f ? 0u : static_cast<u32>((1.0f - d) * 255.0f);
            // Alpha goes in the top byte above the 24-bit colour. On a little-endian host the
            // bytes lie in memory as B, G, R, A, which is what Init's GL_BGRA upload reads.
            texels[y * kSprite + x] = (a << 24) | rgb;
        }
    return texels;
}

// There is one colour per baseline texture, and Frame alternates the two textures from one run to
// the next.
inline constexpr u32 kColors[2] = {0xFF4020u, 0x20A0FFu};

// This presents a kSprite-square texel vector as a 4-byte-per-pixel image, so the engine gets the
// same disc the baseline draws.
class TexelImage : public render::ImageData {
public:
    explicit TexelImage(std::vector<u32> argb) : texels(std::move(argb))
    {
        width = kSprite;
        height = kSprite;
        bytesPerPixel = 4;
    }
    // The texels are already held, so nothing is read from the stream.
    GEResultEnum Load(base::Stream*, const wchar_t*) override { return GE_OK; }
    // Each row is copied to `bits` at a stride of `pitch` bytes. The other arguments are ignored,
    // and `texels` must hold at least width*height values.
    GEResultEnum CopyPixels(i32 pitch, i32, void* bits, render::AlphaMask*, i32) override
    {
        for (int y = 0; y < height; ++y)
            std::memcpy(static_cast<u8*>(bits) + size_t(y) * pitch, &texels[size_t(y) * width],
                        size_t(width) * 4);
        return GE_OK;
    }
    std::vector<u32> texels;
};

// One list serves both to declare the members and to load them, so the two always agree. Entry
// points that the platform header declares use that declaration's type, and later ones use their
// pointer typedefs.
#define BENCH_GL_FUNCTIONS(X)                                                                                \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                   \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                   \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                 \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                 \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                   \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                                       \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                     \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                   \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                       \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                       \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                                                         \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                         \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                             \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                             \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                       \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                       \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                       \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                                                 \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                             \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                     \
    X(decltype(&glGenTextures), GenTextures)                                                                 \
    X(decltype(&glBindTexture), BindTexture)                                                                 \
    X(decltype(&glTexImage2D), TexImage2D)                                                                   \
    X(decltype(&glTexParameteri), TexParameteri)                                                             \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                 \
    X(decltype(&glEnable), Enable)                                                                           \
    X(decltype(&glBlendFunc), BlendFunc)                                                                     \
    X(decltype(&glViewport), Viewport)                                                                       \
    X(decltype(&glClearColor), ClearColor)                                                                   \
    X(decltype(&glClear), Clear)                                                                             \
    X(decltype(&glReadPixels), ReadPixels)                                                                   \
    X(decltype(&glDrawElements), DrawElements)                                                               \
    X(decltype(&glFinish), Finish)                                                                           \
    X(PFNGLGENQUERIESPROC, GenQueries)                                                                       \
    X(PFNGLBEGINQUERYPROC, BeginQuery)                                                                       \
    X(PFNGLENDQUERYPROC, EndQuery)                                                                           \
    X(PFNGLGETQUERYOBJECTUIVPROC, GetQueryObjectuiv)                                                         \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                     \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                           \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                         \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                                                       \
    X(decltype(&glDisable), Disable)                                                                         \
    X(decltype(&glScissor), Scissor)                                                                         \
    X(decltype(&glCullFace), CullFace)                                                                       \
    X(decltype(&glFrontFace), FrontFace)                                                                     \
    X(decltype(&glColorMask), ColorMask)                                                                     \
    X(decltype(&glDrawArrays), DrawArrays)                                                                   \
    X(decltype(&glPixelStorei), PixelStorei)                                                                 \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                                         \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)                                                 \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                                                                     \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                                                         \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                                                                     \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)                                               \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                             \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                             \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                                   \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)

struct Gl {
// Every member stays null until Load runs.
#define BENCH_GL_MEMBER(type, name) type name = nullptr;
    BENCH_GL_FUNCTIONS(BENCH_GL_MEMBER)
#undef BENCH_GL_MEMBER
    bool Load()
    {
        bool ok = true;
#define BENCH_GL_LOAD(type, name)                                                                            \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                                        \
    ok = ok && name != nullptr;
        BENCH_GL_FUNCTIONS(BENCH_GL_LOAD)
#undef BENCH_GL_LOAD
        return ok;
    }
};

// Fragments that passed the tests (blending included) between Begin and End on the
// current context: how much the rasteriser shaded, whatever the quads' sizes.
class FragmentCount {
public:
    // The class keeps a reference, so the Gl must outlive this object and be loaded before Begin.
    explicit FragmentCount(Gl& gl) : gl(gl) {}
    void Begin()
    {
        // The query object is made on the first Begin and reused by every later count.
        if (!query)
            gl.GenQueries(1, &query);
        gl.BeginQuery(GL_SAMPLES_PASSED, query);
    }
    // Waits for the result.
    GLuint End()
    {
        gl.EndQuery(GL_SAMPLES_PASSED);
        GLuint samples = 0;
        gl.GetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
        return samples;
    }

private:
    Gl& gl;
    GLuint query = 0;
};

// The layout is 20 bytes: position at offset 0, texture coordinates at 8 and colour at 16, the
// offsets Init gives to attributes 0, 1 and 2.
struct BaselineVertex {
    float x, y, u, v;
    u32 color; // RGBA bytes
};

// Pixel coordinates are mapped to clip space with y flipped: pixel (0,0) becomes (-1, 1), the top
// left, and (800,600) becomes (1,-1).
inline const char* const kVertexSource = R"(#version 330 core
in vec2 a_pos;
in vec2 a_uv;
in vec4 a_color;
uniform vec2 u_scale;
out vec2 v_uv;
out vec4 v_color;
void main() {
    gl_Position = vec4(a_pos.x * u_scale.x - 1.0, 1.0 - a_pos.y * u_scale.y, 0.0, 1.0);
    v_uv = a_uv;
    v_color = a_color;
})";

// Frame always passes white as the vertex colour, so the texel comes out unchanged and blending
// uses its alpha.
inline const char* const kFragmentSource = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = texture(u_texture, v_uv) * v_color; })";

class Baseline {
public:
    bool Init()
    {
        // A 3.3 core context matches the shaders' "#version 330 core". These attributes apply to
        // the window and context created below, so they must be set first.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        // Sprites need no depth or stencil, and a driver draws faster without them; the
        // baseline asks for none whatever the engine's window asked for before it.
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        window =
            SDL_CreateWindow("sprite baseline", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return false;
        context = SDL_GL_CreateContext(window);
        if (!context || !gl.Load())
            return false;
        // With the swap interval at 0, swaps do not wait for the display's refresh, so a timed
        // Frame measures drawing rather than vertical sync.
        SDL_GL_SetSwapInterval(0);

        // A compile error is not checked separately; it shows up here as a failed link, and 0
        // makes Init fail.
        program = Link();
        if (!program)
            return false;
        gl.UseProgram(program);
        // u_scale is 2/800 by 2/600, the factors the vertex shader needs to map pixels to the
        // range -1..1.
        gl.Uniform2f(gl.GetUniformLocation(program, "u_scale"), 2.0f / kWidth, 2.0f / kHeight);
        gl.Uniform1i(gl.GetUniformLocation(program, "u_texture"), 0);

        // The vertex array object stays bound for good. Because the element buffer is bound while
        // it is bound, that binding is stored in it, and Prepare relies on this.
        GLuint vao = 0;
        gl.GenVertexArrays(1, &vao);
        gl.BindVertexArray(vao);
        gl.GenBuffers(1, &vertexBuffer);
        gl.GenBuffers(1, &indexBuffer);
        gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        const GLsizei stride = sizeof(BaselineVertex);
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8));
        gl.EnableVertexAttribArray(2);
        // The colour bytes are normalised to 0..1, so 0xFFFFFFFF gives opaque white.
        gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(16));

        gl.ActiveTexture(GL_TEXTURE0);
        for (int i = 0; i < 2; ++i) {
            const std::vector<u32> texels = DiscTexels(kColors[i]);
            gl.GenTextures(1, &textures[i]);
            gl.BindTexture(GL_TEXTURE_2D, textures[i]);
            // Both filters are linear because the textures have no mipmaps, and the default
            // minification filter would leave them incomplete.
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // The data is copied at this call, so the local texel vector can go at the end of the
            // iteration.
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSprite, kSprite, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                          texels.data());
        }
        gl.Enable(GL_BLEND);
        // This blends sprite over picture by source alpha, so the disc's soft edge shows the quads
        // behind it.
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.Viewport(0, 0, kWidth, kHeight);
        gl.ClearColor(0.0f, 0.0f, 0.2f, 1.0f);
        return true;
    }

    // Call this after Init and before Frame. It builds two triangles per quad: quad 2 has base
    // vertex 8 and gets the indices 8, 9, 10, 8, 10, 11.
    void Prepare(int count)
    {
        MakeCurrent();
        std::vector<u32> indices(size_t(count) * 6);
        for (u32 q = 0; q < u32(count); ++q) {
            const u32 b = q * 4;
            const u32 quad[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::memcpy(&indices[q * 6], quad, sizeof quad);
        }
        // The indices are 32-bit, 4 bytes each, and go into the element buffer held in the bound
        // vertex array, which is why MakeCurrent comes first.
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(),
                      GL_STATIC_DRAW);
        // Frame checks a sprite list against this size.
        vertices.resize(size_t(count) * 4);
    }

    // `pixels`, when given, receives the frame before it is presented. No more sprites
    // than Prepare was given. Not inlined, as the engine's: a profile then shows each
    // frame's own cost.
    [[gnu::noinline]] void Frame(const std::vector<Sprite>& sprites, std::vector<u32>* pixels = nullptr)
    {
        // A list that is too long draws nothing, presents nothing, and leaves the counters
        // unchanged.
        if (sprites.size() * 4 > vertices.size())
            return;
        MakeCurrent();
        gl.Clear(GL_COLOR_BUFFER_BIT);
        BaselineVertex* v = vertices.data();
        for (const Sprite& s : sprites) {
            // Each sprite is a kSprite square whose corners go clockwise on the screen from the
            // top left, with texture coordinates running 0..1 across it.
            const float x1 = s.x + kSprite, y1 = s.y + kSprite;
            v[0] = {s.x, s.y, 0.0f, 0.0f, 0xFFFFFFFFu};
            v[1] = {x1, s.y, 1.0f, 0.0f, 0xFFFFFFFFu};
            v[2] = {x1, y1, 1.0f, 1.0f, 0xFFFFFFFFu};
            v[3] = {s.x, y1, 0.0f, 1.0f, 0xFFFFFFFFu};
            v += 4;
        }
        // As many sprites as given, at most as many as prepared for.
        const GLsizeiptr bytes = GLsizeiptr(sprites.size() * 4 * sizeof(BaselineVertex));
        gl.BufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW); // orphan last frame's storage
        // Only this frame's bytes are sent, into storage that was just replaced, so the driver
        // need not wait for the previous frame's draws to finish reading the old contents.
        gl.BufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
        // These counters add up over every Frame, including the ones run by Fragments, and are
        // never reset here.
        uploadedBytes += static_cast<std::uint64_t>(bytes);
        ++uploads;
        const int count = static_cast<int>(sprites.size());
        // With 150 sprites there are three runs, of 64, 64 and 22 quads, using textures 0, 1 and
        // 0: three draws in all.
        for (int first = 0, run = 0; first < count; first += kRun, ++run) {
            const int n = std::min(kRun, count - first);
            gl.BindTexture(GL_TEXTURE_2D, textures[run & 1]);
            gl.DrawElements(GL_TRIANGLES, n * 6, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(size_t(first) * 6 * 4));
            ++draws;
        }
        if (pixels) {
            pixels->assign(size_t(kWidth) * kHeight, 0);
            // This reads the back buffer before the swap. GL puts the bottom row first, so
            // pixels[0] is the picture's bottom-left corner.
            gl.ReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels->data());
        }
        SDL_GL_SwapWindow(window);
        // Waiting here puts the GPU's work for this frame inside the call, so a timer around Frame
        // includes it.
        gl.Finish();
    }

    // Fragments one frame of these sprites shades (an untimed frame of its own).
    GLuint Fragments(const std::vector<Sprite>& sprites)
    {
        MakeCurrent();
        // The query covers only the sprites' draws; the counters above still grow for this frame.
        fragments.Begin();
        Frame(sprites);
        return fragments.End();
    }

    // Another context, such as the engine's, may be current on the same thread, so every entry
    // into GL here makes the baseline's context current first.
    void MakeCurrent() { SDL_GL_MakeCurrent(window, context); }

    ~Baseline()
    {
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
    }

    // This is public so callers can issue GL calls through the same loaded entry points.
    Gl gl;
    // These count bytes uploaded, uploads and draw calls over every Frame since construction.
    std::uint64_t uploadedBytes = 0, uploads = 0, draws = 0;

private:
    // This holds a reference to `gl`, which is declared above it and so is built first.
    FragmentCount fragments{gl};

    GLuint Compile(GLenum kind, const char* source)
    {
        const GLuint shader = gl.CreateShader(kind);
        gl.ShaderSource(shader, 1, &source, nullptr);
        gl.CompileShader(shader);
        return shader;
    }
    GLuint Link()
    {
        const GLuint p = gl.CreateProgram();
        gl.AttachShader(p, Compile(GL_VERTEX_SHADER, kVertexSource));
        gl.AttachShader(p, Compile(GL_FRAGMENT_SHADER, kFragmentSource));
        // Attribute locations take effect at link time, so they are bound before LinkProgram, to
        // the indices 0, 1 and 2 that Init gives its attribute pointers.
        gl.BindAttribLocation(p, 0, "a_pos");
        gl.BindAttribLocation(p, 1, "a_uv");
        gl.BindAttribLocation(p, 2, "a_color");
        gl.LinkProgram(p);
        GLint ok = 0;
        gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
        return ok ? p : 0;
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint program = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLuint textures[2] = {};
    // This is the CPU-side scratch for four vertices per prepared sprite, refilled by every Frame.
    std::vector<BaselineVertex> vertices;
};

} // namespace bench

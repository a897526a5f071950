#pragma once
// The floor of a frame's cost: the draws the device received for it (a capture of the
// Direct3D stand-in) replayed by the least OpenGL program that gives the same picture.
// It has a hidden window of its own at the back buffer's size, a context that shares
// the device's objects (so it samples the very textures the frame sampled), and its own
// four small programs, one for each program the game draws with. A frame uploads all
// vertices and indices in one go, then sets only the state that changes from draw to
// draw and draws; present and glFinish end it, as they end the device's frame.
#include "Platform/D3D9/D3D9TestHooks.h"
#include "bench/SpriteBaseline.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace bench {

class DrawReplay {
public:
    // What a captured program computes, told by its pixel shader.
    enum class Program { Geometry, Multiply, Tint, MultiplyByColour, Count };

    // Needs the device's context current: the replay's shares its objects. `width` and
    // `height` are the back buffer's.
    bool Init(int width, int height, const std::map<const IDirect3DPixelShader9*, Program>& programs);
    // Turns a capture into one frame of work (untimed). False, with Error() saying why,
    // when it holds what this program cannot replay.
    bool Prepare(const D3D9TestCapture& capture);
    // Draws the prepared frame; `pixels`, when given, receives the back buffer (top row
    // first, 0xAARRGGBB) before it is presented.
    bool Frame(std::vector<u32>* pixels = nullptr);
    const std::string& Error() const { return error; }
    size_t Draws() const { return draws.size(); }
    ~DrawReplay();

private:
    // A vertex layout: the stride, then location, size, type, normalisation and offset
    // of each attribute.
    struct Layout {
        unsigned stride = 0;
        std::vector<std::tuple<unsigned, int, unsigned, bool, unsigned>> attributes;
        auto operator<=>(const Layout&) const = default;
    };
    // Every state a draw or clear needs, as this program sets it.
    struct State {
        GLuint framebuffer = 0;
        int viewport[4] = {};
        bool scissor = false;
        int scissorBox[4] = {};
        bool blend = false;
        unsigned blendFactors[4] = {};
        unsigned blendEquations[2] = {};
        bool cull = false;
        unsigned frontFace = 0, cullFace = 0;
        bool colourMask[4] = {true, true, true, true};
        Program program = Program::Geometry;
        GLuint vertexArray = 0;
        GLuint texture = 0;
        GLuint sampler = 0;
    };
    // A program's values: its projection's four registers, the view adjustment (half a
    // pixel, and the rows' order) and the second colour.
    struct Values {
        float proj[16] = {};
        float adjust[4] = {};
        float colour2[4] = {};
        bool operator==(const Values&) const = default;
    };
    struct Draw {
        bool clear = false;
        State state;
        Values values;
        float clearColour[4] = {};
        GLenum mode = 0;
        GLint baseVertex = 0;
        GLsizei count = 0;
        size_t firstIndex = kInOrder; // in the frame's index array
    };
    static constexpr size_t kInOrder = ~size_t(0);
    struct Linked {
        GLuint name = 0;
        GLint proj = -1, adjust = -1, colour2 = -1;
        Values values; // what it holds
        bool set = false;
    };

    bool Fail(const std::string& why)
    {
        error = why;
        return false;
    }
    bool Link(Program kind);
    GLuint Framebuffer(unsigned texture);
    GLuint Sampler(const D3D9TestCapturedTexture& sampling);
    GLuint VertexArray(const Layout& layout);
    // The GL rows of [top, bottom) counted from the top of a target of `height` rows.
    static int GlY(bool window, int top, int bottom, int height) { return window ? height - bottom : top; }
    void Apply(const Draw& draw);

    Gl gl;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int width = 0, height = 0;
    std::map<const IDirect3DPixelShader9*, Program> programOf;
    Linked programs[size_t(Program::Count)];
    GLuint vertexBuffer = 0, indexBuffer = 0;
    std::map<Layout, GLuint> vertexArrays;
    std::map<std::tuple<int, int, int, int>, GLuint> samplers;
    std::map<unsigned, GLuint> framebuffers;
    // The prepared frame.
    std::vector<unsigned char> vertices;
    std::vector<u32> indices;
    std::vector<Draw> draws;
    State current; // what the context has
    bool known = false;
    std::string error;
};

} // namespace bench

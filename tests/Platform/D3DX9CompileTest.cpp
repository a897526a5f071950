// The shader compiler stand-in on its own: no device or window needed.
#include "Core/Render/Shaders/DX9/BuiltinShaders.h"
#include "Platform/D3D9/ShaderCode.h"
#include "Platform/D3DX9/D3DX9.h"
#include "Platform/D3DX9/D3DX9TestHooks.h"
#include "Platform/D3DX9/HlslShim.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Owns the code buffer and constant table that one compile hands back, and releases each in the
// destructor, so a test that stops at a failed ASSERT still lets them go. hr starts at E_FAIL, so
// a Compiled that was never filled reads as a failure.
struct Compiled {
    HRESULT hr = E_FAIL;
    ID3DXBuffer* code = nullptr;
    ID3DXConstantTable* table = nullptr;
    std::string messages;

    ~Compiled()
    {
        if (code)
            code->Release();
        if (table)
            table->Release();
    }
};

// The text is passed with its explicit length, with no include handler and with the debug flag.
// The error buffer is copied into messages up to its first NUL and released at once, so only the
// code and the table stay owned by out.
void CompileInto(Compiled& out, const std::string& text, const char* entry, const char* profile,
                 const D3DXMACRO* defines = nullptr)
{
    ID3DXBuffer* errors = nullptr;
    out.hr = D3DXCompileShader(text.c_str(), static_cast<UINT>(text.size()), defines, nullptr, entry, profile,
                               D3DXSHADER_DEBUG, &out.code, &errors, &out.table);
    // A compile may hand back no error buffer, and messages then stays empty.
    if (errors) {
        out.messages = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
}

// vertex picks both the entry name and the profile: vs_1_1 for vertex programs, ps_2_0 for pixel
// programs. samples marks the programs that must expose TextureSampler.
struct BuiltinCase {
    const char* name;
    const char* text;
    bool vertex;
    bool samples;
};

// Only the textured pixel programs sample. The other four must show no sampler constant at all.
const BuiltinCase kBuiltins[] = {
    {"geometry vertex", render::gVertexShaderGeomText, true, false},
    {"geometry pixel", render::gPixelShaderGeomText, false, false},
    {"multiply vertex", render::gVertexShaderTexturedMultText, true, false},
    {"multiply pixel", render::gPixelShaderTexturedMultText, false, true},
    {"tint vertex", render::gVertexShaderTexturedTintText, true, false},
    {"tint pixel", render::gPixelShaderTexturedTintText, false, true},
};

TEST(D3DX9Compile, BuiltinProgramsCompileAndExposeTheirConstantsByName)
{
    for (const BuiltinCase& c : kBuiltins) {
        SCOPED_TRACE(c.name);
        Compiled r;
        CompileInto(r, c.text, c.vertex ? "vertex_shader" : "pixel_shader", c.vertex ? "vs_1_1" : "ps_2_0");
        ASSERT_EQ(r.hr, D3D_OK) << r.messages;
        ASSERT_NE(r.code, nullptr);
        ASSERT_NE(r.table, nullptr);
        EXPECT_GT(r.code->GetBufferSize(), 0u);

        // count = 1 lets GetConstantDesc fill at most one description into desc.
        D3DXCONSTANT_DESC desc{};
        UINT count = 1;
        if (c.vertex) {
            // Each vertex program declares Proj as a 4x4 float matrix of column class. It
            // therefore spans four float4 registers.
            D3DXHANDLE proj = r.table->GetConstantByName(nullptr, "Proj");
            ASSERT_NE(proj, nullptr);
            ASSERT_EQ(r.table->GetConstantDesc(proj, &desc, &count), D3D_OK);
            EXPECT_STREQ(desc.Name, "Proj");
            EXPECT_EQ(desc.RegisterSet, D3DXRS_FLOAT4);
            EXPECT_EQ(desc.RegisterCount, 4u);
            EXPECT_EQ(desc.Class, D3DXPC_MATRIX_COLUMNS);
            EXPECT_EQ(desc.Rows, 4u);
            EXPECT_EQ(desc.Columns, 4u);
        }
        // The lookup runs for every program, so the programs without a sampler also prove that
        // they expose none.
        D3DXHANDLE sampler = r.table->GetConstantByName(nullptr, "TextureSampler");
        if (c.samples) {
            ASSERT_NE(sampler, nullptr);
            ASSERT_EQ(r.table->GetConstantDesc(sampler, &desc, &count), D3D_OK);
            EXPECT_EQ(desc.RegisterSet, D3DXRS_SAMPLER);
            EXPECT_EQ(desc.RegisterIndex, 0u);
            EXPECT_EQ(desc.Type, D3DXPT_SAMPLER2D);
            // The texture object and the sampler's states are not constants.
            EXPECT_EQ(r.table->GetConstantByName(nullptr, "g_MeshTexture"), nullptr);
        } else {
            EXPECT_EQ(sampler, nullptr);
        }
        // An unknown name gives a null handle rather than an error code.
        EXPECT_EQ(r.table->GetConstantByName(nullptr, "NoSuchConstant"), nullptr);
    }
}

TEST(D3DX9Compile, ConstantsAreLaidOutOnConsecutiveRegistersAndSetOnlyThroughTheirHandles)
{
    // Each of the three globals is used in the return expression. That keeps all three in the
    // table, in declaration order.
    const std::string text = "float4x4 World;\n"
                             "float4 Tint;\n"
                             "float Fade;\n"
                             "float4 vertex_shader(float4 p : POSITION) : POSITION\n"
                             "{ return mul(p, World) * Tint * Fade; }\n";
    Compiled r;
    CompileInto(r, text, "vertex_shader", "vs_1_1");
    ASSERT_EQ(r.hr, D3D_OK) << r.messages;

    D3DXCONSTANTTABLE_DESC tableDesc{};
    ASSERT_EQ(r.table->GetDesc(&tableDesc), D3D_OK);
    ASSERT_EQ(tableDesc.Constants, 3u);
    struct Expect {
        const char* name;
        UINT reg, count;
        D3DXPARAMETER_CLASS cls;
    };
    // Registers follow declaration order. World fills c0 to c3, so Tint lands on c4. Fade is a
    // scalar but still takes the whole register c5.
    const Expect expected[] = {
        {"World", 0, 4, D3DXPC_MATRIX_COLUMNS}, {"Tint", 4, 1, D3DXPC_VECTOR}, {"Fade", 5, 1, D3DXPC_SCALAR}};
    for (UINT i = 0; i < 3; ++i) {
        // The handle found by index must be the very handle found by name, not merely one that
        // describes the same constant.
        D3DXHANDLE byIndex = r.table->GetConstant(nullptr, i);
        EXPECT_EQ(byIndex, r.table->GetConstantByName(nullptr, expected[i].name));
        D3DXCONSTANT_DESC desc{};
        UINT count = 1;
        ASSERT_EQ(r.table->GetConstantDesc(byIndex, &desc, &count), D3D_OK);
        EXPECT_STREQ(desc.Name, expected[i].name);
        EXPECT_EQ(desc.RegisterIndex, expected[i].reg);
        EXPECT_EQ(desc.RegisterCount, expected[i].count);
        EXPECT_EQ(desc.Class, expected[i].cls);
    }
    // Index 3 is one past the last constant, so it gives a null handle.
    EXPECT_EQ(r.table->GetConstant(nullptr, 3), nullptr);

    // A null or foreign handle is refused, never dereferenced.
    D3DXCONSTANT_DESC desc{};
    UINT count = 1;
    EXPECT_EQ(r.table->GetConstantDesc(nullptr, &desc, &count), D3DERR_INVALIDCALL);
    // A string passed where a handle goes counts as foreign even when it names a real constant.
    // Names resolve only through GetConstantByName.
    EXPECT_EQ(r.table->GetConstantDesc("World", &desc, &count), D3DERR_INVALIDCALL);
    D3DXMATRIX m{};
    // The handle here is valid, so the refusal comes from the null device alone.
    EXPECT_EQ(r.table->SetMatrix(nullptr, r.table->GetConstantByName(nullptr, "World"), &m),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(r.table->SetFloat(nullptr, nullptr, 1.0f), D3DERR_INVALIDCALL);
}

TEST(D3DX9Compile, ErrorsFailWithTheCompilersMessageAtTheAuthorsLine)
{
    // The sampler_state block spans several lines before the fault on line 9.
    const std::string text = "texture g_Tex;\n"                                      // 1
                             "sampler S = sampler_state\n"                           // 2
                             "{\n"                                                   // 3
                             "    Texture = <g_Tex>;\n"                              // 4
                             "    MinFilter = LINEAR;\n"                             // 5
                             "};\n"                                                  // 6
                             "float4 pixel_shader(float2 uv : TEXCOORD0) : COLOR0\n" // 7
                             "{\n"                                                   // 8
                             "    return tex2D(S, uv) * undeclaredThing;\n"          // 9
                             "}\n";
    // The expected failure has three parts: no code, no table, and a message that names the
    // identifier.
    Compiled r;
    CompileInto(r, text, "pixel_shader", "ps_2_0");
    EXPECT_TRUE(FAILED(r.hr));
    EXPECT_EQ(r.code, nullptr);
    EXPECT_EQ(r.table, nullptr);
    EXPECT_NE(r.messages.find("undeclaredThing"), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find(":9:"), std::string::npos) << r.messages;
}

TEST(D3DX9Compile, RefusesWhatItCannotCompile)
{
    const std::string ok = "float4 vertex_shader(float4 p : POSITION) : POSITION { return p; }\n";
    struct Case {
        const char* what;
        const char* entry;
        const char* profile;
    };
    // The shader text itself is valid in every case, so only the profile or the entry name causes
    // each refusal. Even the effect profile fx_2_0 must fail with a message.
    const Case cases[] = {
        {"unknown profile", "vertex_shader", "vs_9_9"},
        {"missing entry point", "main", "vs_1_1"},
        {"effect profile", "vertex_shader", "fx_2_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Compiled r;
        CompileInto(r, ok, c.entry, c.profile);
        EXPECT_TRUE(FAILED(r.hr));
        EXPECT_EQ(r.code, nullptr);
        EXPECT_FALSE(r.messages.empty());
    }
    // A null entry point is refused as an invalid call, not as a failed compile. The null error
    // and table pointers are accepted alongside it.
    ID3DXBuffer* code = nullptr;
    EXPECT_EQ(D3DXCompileShader(ok.c_str(), static_cast<UINT>(ok.size()), nullptr, nullptr, nullptr, "vs_1_1",
                                0, &code, nullptr, nullptr),
              D3DERR_INVALIDCALL);
}

TEST(D3DX9Compile, MacrosAreDefinedAndLineNumbersKept)
{
    // The array ends with an all-null entry. BROKEN has a null definition, and the good compile
    // below shows that such an entry is accepted.
    const D3DXMACRO defines[] = {{"SCALE", "0.5"}, {"BROKEN", nullptr}, {nullptr, nullptr}};
    Compiled good;
    CompileInto(good, "float4 vertex_shader(float4 p : POSITION) : POSITION { return p * SCALE; }\n",
                "vertex_shader", "vs_1_1", defines);
    EXPECT_EQ(good.hr, D3D_OK) << good.messages;

    Compiled bad;
    CompileInto(bad, "float4 vertex_shader(float4 p : POSITION) : POSITION\n{\n    return p * missing;\n}\n",
                "vertex_shader", "vs_1_1", defines);
    EXPECT_TRUE(FAILED(bad.hr));
    EXPECT_NE(bad.messages.find(":3:"), std::string::npos) << bad.messages;
}

// ---- The front end's own process ----

const char* const kValidVertex =
    "float4 Tint;\n"
    "float4 vertex_shader(float4 p : POSITION) : POSITION { return p * Tint; }\n";

// Compiles a valid shader, checks what came out, and returns the compiler process's id.
int CompileValid()
{
    Compiled r;
    // vs_2_0 is used here, while the built-in test uses vs_1_1.
    CompileInto(r, kValidVertex, "vertex_shader", "vs_2_0");
    EXPECT_EQ(r.hr, D3D_OK) << r.messages;
    EXPECT_NE(r.code, nullptr);
    EXPECT_TRUE(r.table && r.table->GetConstantByName(nullptr, "Tint")) << "the constant table lacks Tint";
    // The id is read after the compile. It therefore names the process that served this compile,
    // including a replacement started for it.
    return D3DX9Test_FrontEndProcess();
}

// True once the process is gone and reaped: a zombie would still take signal 0.
bool Reaped(int pid)
{
    // Signal 0 sends nothing. ESRCH means no process holds the id, not even a zombie, so the
    // library must already have waited for the exited process.
    return kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(D3DX9FrontEnd, OneCompilerProcessServesCompileAfterCompile)
{
    // The compiler runs apart from the test process, and a second compile reuses it rather than
    // starting another.
    const int first = CompileValid();
    EXPECT_GT(first, 0);
    EXPECT_NE(first, getpid());
    EXPECT_EQ(CompileValid(), first);
}

// Texts on which glslang's HLSL front end reads through a null pointer.
struct FrontEndFault {
    const char* what;
    const char* text;
};
// Each text is compiled both as a vertex shader and as a pixel shader in the test below.
const FrontEndFault kFrontEndFaults[] = {
    {"bare in", "in"},
    {"bare inout", "inout"},
    {"bare out", "out"},
    {"nameless global in float", "in float;"},
    {"global redeclared with another type", "float2 TuTv;float TuTv"},
};

TEST(D3DX9FrontEnd, ACrashFailsThatCompileWithAMessageAndTheNextCompileGetsANewProcess)
{
    for (const FrontEndFault& f : kFrontEndFaults)
        for (const bool vertex : {true, false}) {
            // Each pass starts from a working process, so every crash is checked against a known
            // id.
            SCOPED_TRACE(std::string(f.what) + (vertex ? " (vertex)" : " (pixel)"));
            const int before = CompileValid();
            Compiled bad;
            CompileInto(bad, f.text, vertex ? "vertex_shader" : "pixel_shader", vertex ? "vs_2_0" : "ps_2_0");
            EXPECT_TRUE(FAILED(bad.hr));
            EXPECT_EQ(bad.code, nullptr);
            EXPECT_EQ(bad.table, nullptr);
            // A crash is reported through the compile's own messages, and the old process must be
            // reaped, not left as a zombie.
            EXPECT_NE(bad.messages.find("error: the HLSL front end ended abnormally"), std::string::npos)
                << bad.messages;
            EXPECT_TRUE(Reaped(before));
            const int after = CompileValid();
            EXPECT_GT(after, 0);
            // The next valid compile succeeds on a process with a different id.
            EXPECT_NE(after, before);
        }
}

TEST(D3DX9FrontEnd, AProcessKilledBetweenCompilesIsReplacedWithoutFailingACompile)
{
    const int before = CompileValid();
    ASSERT_GT(before, 0);
    // SIGKILL ends the process while no compile is under way. CompileValid below still expects
    // D3D_OK, so the death must be noticed and a new process started within that same compile.
    ASSERT_EQ(kill(before, SIGKILL), 0);
    const int after = CompileValid();
    EXPECT_NE(after, before);
    EXPECT_TRUE(Reaped(before));
}

TEST(D3DX9FrontEnd, ACompileWithoutAnAnswerInTimeFailsAndEndsTheProcess)
{
    // Puts back the 20 second limit even when an ASSERT leaves the test early. Otherwise a later
    // test would run with the 300 ms limit.
    struct RestoreLimit {
        ~RestoreLimit() { D3DX9Test_SetFrontEndTimeLimit(std::chrono::seconds(20)); }
    } restore;
    const int stuck = CompileValid();
    ASSERT_GT(stuck, 0);
    // SIGSTOP freezes the process, so it never answers. Reaped below then shows that a stopped
    // process is still ended and waited for.
    ASSERT_EQ(kill(stuck, SIGSTOP), 0);
    D3DX9Test_SetFrontEndTimeLimit(std::chrono::milliseconds(300));
    Compiled r;
    CompileInto(r, kValidVertex, "vertex_shader", "vs_2_0");
    EXPECT_TRUE(FAILED(r.hr));
    EXPECT_NE(r.messages.find("did not finish this shader"), std::string::npos) << r.messages;
    EXPECT_TRUE(Reaped(stuck));
    // The limit is restored before the next compile, so starting a fresh process is not cut short
    // by 300 ms.
    D3DX9Test_SetFrontEndTimeLimit(std::chrono::seconds(20));
    EXPECT_NE(CompileValid(), stuck);
}

// A lock or a pipe the program closes must really close: the compiler process must not
// hold a copy.
TEST(D3DX9FrontEnd, TheProcessKeepsNoDescriptorOfTheProgram)
{
    int fds[2];
    // The pipe is close-on-exec, like the program's own descriptors. The test asks that the
    // compiler process holds no copy even so.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const int old = CompileValid();
    ASSERT_GT(old, 0); // kill(-1) would end every process the tests may signal
    // Killing the current process makes the next compile start a new one while both pipe ends are
    // open.
    ASSERT_EQ(kill(old, SIGKILL), 0);
    const int fresh = CompileValid(); // forked while the pipe is open
    EXPECT_NE(fresh, old);
    // Closing the only write end must give POLLHUP on the read end within 2 s. Any copy held by
    // the compiler process would keep it from coming.
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 2000), 1);
    EXPECT_TRUE(p.revents & POLLHUP) << "a copy of the pipe's write end is still open";
    close(fds[0]);
}

// A fork of the program (as the game harness makes) must not talk to its parent's
// compiler process, nor end it.
TEST(D3DX9FrontEnd, AForkOfTheProgramStartsItsOwnProcess)
{
    const int parents = CompileValid();
    ASSERT_GT(parents, 0);
    // The child's gtest failures never reach the parent, so the child reports through its exit
    // code. It uses _exit so that it skips the parent's copied atexit handlers and test teardown.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A fork inherits no compiler process, so the child starts with the id 0.
        const bool clean = D3DX9Test_FrontEndProcess() == 0;
        const int own = CompileValid();
        const bool separate = own > 0 && own != parents && !::testing::Test::HasFailure();
        _exit(clean && separate ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // The parent's process is the same one as before: the child neither used it nor ended it.
    EXPECT_EQ(CompileValid(), parents);
}

// Readied ahead (as the renderer does while the window is made), the compiler process
// is up before the first compile and serves it; readying it again starts no other. In a
// fork, which has no process of its own yet.
TEST(D3DX9FrontEnd, ReadiedAheadTheProcessIsUpBeforeTheFirstCompileAndServesIt)
{
    // Run in a fork so that no compiler process exists yet, whatever the earlier tests started in
    // the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool none = D3DX9Test_FrontEndProcess() == 0;
        D3DXPrepareShaderCompiler();
        const int readied = D3DX9Test_FrontEndProcess();
        // Readying the compiler a second time must leave the id unchanged.
        D3DXPrepareShaderCompiler();
        const bool once = D3DX9Test_FrontEndProcess() == readied;
        // The first compile must be served by the process readied ahead, not by a new one.
        const bool served = readied > 0 && CompileValid() == readied && !::testing::Test::HasFailure();
        _exit(none && once && served ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// const_cast is needed because the buffer's methods are not const. A null buffer gives an empty
// string.
std::string Bytes(const ID3DXBuffer* buffer)
{
    auto* b = const_cast<ID3DXBuffer*>(buffer);
    return b ? std::string(static_cast<const char*>(b->GetBufferPointer()), b->GetBufferSize())
             : std::string();
}

// Shaders handed over ahead are compiled by the process while the program goes on; their
// compiles, asked for in any order, give what compiling them plainly gives, a failing
// one included, and one that ends the process among them costs no compile of the
// program's. In a fork, which starts a process of its own.
TEST(D3DX9FrontEnd, ShadersHandedOverAheadCompileAsTheyWouldPlainly)
{
    // These plain compiles in the parent are the reference that the child's results must match
    // byte for byte.
    const std::string broken = "float4 pixel_shader() : COLOR0 { return undeclaredThing; }\n";
    Compiled plain, plainBroken;
    CompileInto(plain, kValidVertex, "vertex_shader", "vs_2_0");
    CompileInto(plainBroken, broken, "pixel_shader", "ps_2_0");
    ASSERT_EQ(plain.hr, D3D_OK) << plain.messages;
    ASSERT_TRUE(FAILED(plainBroken.hr));
    // Both runs hand over the same valid shader. Only the second also hands over the broken text
    // and "in", one of the texts that crash the front end.
    for (const bool crashAmongThem : {false, true}) {
        SCOPED_TRACE(crashAmongThem ? "a text that ends the process among them" : "sound texts");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const D3DXSHADERAHEAD ahead[] = {{broken.c_str(), "pixel_shader", "ps_2_0"},
                                             {"in", "vertex_shader", "vs_2_0"},
                                             {kValidVertex, "vertex_shader", "vs_2_0"}};
            if (crashAmongThem)
                D3DXPrepareShaderCompiler(ahead, 3);
            else
                D3DXPrepareShaderCompiler(ahead + 2, 1);
            Compiled good, bad;
            CompileInto(good, kValidVertex, "vertex_shader", "vs_2_0");
            CompileInto(bad, broken, "pixel_shader", "ps_2_0");
            // The ahead compiles must not change a result. The code bytes, the failure code and
            // the exact message text must all equal the plain compiles.
            const bool same = good.hr == D3D_OK && Bytes(good.code) == Bytes(plain.code) &&
                              bad.hr == plainBroken.hr && bad.messages == plainBroken.messages;
            // CompileValid > 0 shows a working process is there after any crash among the
            // handed-over texts.
            _exit(same && CompileValid() > 0 && !::testing::Test::HasFailure() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
}

TEST(HlslShim, RewritesEffectDeclarationsKeepingLinesAndRecordsSamplerStates)
{
    const std::string source = "// sampler_state in a comment stays\n"
                               "texture g_MeshTexture;\n"
                               "sampler TextureSampler = sampler_state\n"
                               "{\n"
                               "    Texture = <g_MeshTexture>;\n"
                               "    MipFilter = LINEAR;\n"
                               "    MinFilter = POINT;\n"
                               "};\n"
                               "sampler2D Second : register(s1) = sampler_state { AddressU = CLAMP; };\n"
                               "float4 f() : COLOR0 { return tex2D(TextureSampler, float2(0, 0)); }\n";
    // The shim rewrites the source as it is constructed. Text() and SamplerStates() read the
    // results.
    d3dx9::HlslShim shim(source);
    const std::string& text = shim.Text();
    // Equal newline counts keep every line where it was, so the compiler's line numbers still
    // point into the author's source.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(source.begin(), source.end(), '\n'));
    EXPECT_NE(text.find("// sampler_state in a comment stays"), std::string::npos);
    // The texture declaration is removed from the text, but the name inside the comment on the
    // first line is kept.
    EXPECT_EQ(text.find("texture g_MeshTexture"), std::string::npos);
    EXPECT_NE(text.find("sampler TextureSampler"), std::string::npos);
    // The state assignments leave the text and are kept only in SamplerStates.
    EXPECT_EQ(text.find("LINEAR"), std::string::npos);
    EXPECT_NE(text.find("sampler2D Second : register(s1)"), std::string::npos);
    EXPECT_NE(text.find("tex2D(TextureSampler"), std::string::npos);

    // Both blocks are recorded in source order, including the one-line block after a register
    // binding.
    ASSERT_EQ(shim.SamplerStates().size(), 2u);
    const d3dx9::SamplerStateBlock& first = shim.SamplerStates()[0];
    EXPECT_EQ(first.sampler, "TextureSampler");
    using State = std::pair<std::string, std::string>;
    // The states keep their written order, and the angle brackets around the texture name are
    // stripped.
    const std::vector<State> states{
        {"Texture", "g_MeshTexture"}, {"MipFilter", "LINEAR"}, {"MinFilter", "POINT"}};
    EXPECT_EQ(first.states, states);
    EXPECT_EQ(shim.SamplerStates()[1].sampler, "Second");
}

TEST(ShaderCode, RoundTripsAndRejectsMalformedBlocks)
{
    d3d9::ShaderCode code;
    code.stage = d3d9::ShaderStage::Pixel;
    code.glsl = "#version 330\nvoid main() {}\n";
    d3d9::ShaderConstant c;
    c.name = "Tint";
    c.glslName = "ge_pc.Tint";
    c.registerIndex = 3;
    c.registerCount = 1;
    c.columns = 4;
    code.constants.push_back(c);
    // The encoding is a run of DWORD words, and DecodeShaderCode reads it back from a pointer
    // alone.
    const std::vector<DWORD> words = d3d9::EncodeShaderCode(code);

    std::optional<d3d9::ShaderCode> back = d3d9::DecodeShaderCode(words.data());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->stage, d3d9::ShaderStage::Pixel);
    EXPECT_EQ(back->glsl, code.glsl);
    ASSERT_EQ(back->constants.size(), 1u);
    EXPECT_EQ(back->constants[0].glslName, "ge_pc.Tint");
    EXPECT_EQ(back->constants[0].registerIndex, 3u);

    struct Damage {
        const char* what;
        size_t word;
        DWORD value;
    };
    // Each entry overwrites one word of a valid encoding with a value that the decoder must
    // refuse.
    const Damage damages[] = {
        {"bad magic", 0, 0},
        {"size shorter than its content", 1, static_cast<DWORD>(words.size() - 1)},
        {"size below the header", 1, 2},
        {"unknown stage", 2, 7},
        {"absurd constant count", 3, 0x7FFFFFFF},
        {"string longer than the block", 12, 0xFFFFFF00u},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<DWORD> broken = words;
        broken.resize(words.size() + 64, 0); // room, so a bad length cannot read past the vector
        // Only one word differs from the valid encoding, so each refusal comes from that word
        // alone.
        broken[d.word] = d.value;
        EXPECT_FALSE(d3d9::DecodeShaderCode(broken.data()).has_value());
    }
    // A null pointer also decodes to nothing.
    EXPECT_FALSE(d3d9::DecodeShaderCode(nullptr).has_value());
}

} // namespace

#include "Common/RecordingTrace.h"
#include "ScriptTestUtils.h"

#include <Support/ScopedSettingsRegistry.h>

#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Script/ScriptSandbox.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <memory>
#include <string>

namespace
{
    using VQ::ScriptLimits;
    using VQ::ScriptSandbox;

    ScriptLimits Limits(VQ::u64 instructions, VQ::u64 memoryBytes)
    {
        ScriptLimits limits;
        limits.m_instructions = instructions;
        limits.m_memoryBytes = memoryBytes;
        return limits;
    }

    class ScriptSandboxTest : public ::testing::Test
    {
    protected:
        bool RunSandboxed(const std::string& script, const ScriptLimits& limits = ScriptLimits())
        {
            ScriptSandbox sandbox(m_context, "data.lua", limits);
            return sandbox.Execute(script.data(), script.size());
        }

        //! The context goes on: a full-context chunk runs and the stack is clean.
        void ExpectContextGoesOn(const std::string& what)
        {
            EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0) << what;
            m_errors.clear();
            ASSERT_TRUE(m_context.Execute("afterwards = 6 * 7")) << what << " -> " << m_errors.First();
            EXPECT_EQ(VqScriptTest::Global<int>(m_context, "afterwards"), 42) << what;
        }

        VqTest::RecordingTrace m_trace;
        VQ::ScriptContext m_context;
        VqScriptTest::ErrorLog m_errors{ m_context };
    };
} // namespace

TEST_F(ScriptSandboxTest, EndlessScriptsStopAtTheInstructionLimitAndTheCallerGoesOn)
{
    const char* scripts[] = {
        "while true do end",
        "local function spin() while true do end end\nwhile true do pcall(spin) end", // the stop cannot be caught
        "local n = 0\nrepeat n = n + 1 until n < 0",
    };
    for (const char* script : scripts)
    {
        m_errors.clear();
        EXPECT_FALSE(RunSandboxed(script, Limits(100000, ScriptLimits::DefaultMemoryBytes))) << script;
        EXPECT_TRUE(m_errors.Has("Script 'data.lua' stopped: it ran past the limit of 100000 instructions (setting "
                                 "/ZENO/Script/DataScripts/InstructionLimit)."))
            << script << " -> " << m_errors.First();
        ExpectContextGoesOn(script);
    }

    // A function the script defined is held to the limit when native code calls it later.
    ASSERT_TRUE(RunSandboxed("function Process() while true do end end")) << m_errors.First();
    m_errors.clear();
    {
        ScriptSandbox sandbox(m_context, "data.lua", Limits(100000, ScriptLimits::DefaultMemoryBytes));
        VQ::ScriptDataContext call;
        ASSERT_TRUE(m_context.Call("Process", call));
        EXPECT_FALSE(call.CallExecute());
        call.Reset();
        EXPECT_TRUE(sandbox.PassedLimit());
    }
    EXPECT_TRUE(m_errors.Has("ran past the limit of 100000 instructions")) << m_errors.First();
    ExpectContextGoesOn("call");

    // Outside a sandbox the context keeps no hook.
    EXPECT_EQ(lua_gethook(m_context.NativeContext()), nullptr);
}

TEST_F(ScriptSandboxTest, AScriptThatHoardsMemoryStopsAtTheMemoryLimit)
{
    m_errors.clear();
    EXPECT_FALSE(RunSandboxed("local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 1e6) end", Limits(ScriptLimits::DefaultInstructions, 8 << 20)));
    ASSERT_EQ(m_errors.size(), 1u) << m_errors.First();
    EXPECT_EQ(m_errors.First(),
        "Script 'data.lua' stopped: it needed more than the limit of 8388608 bytes of memory (setting /ZENO/Script/DataScripts/MemoryLimitBytes).");
    // One allocation past the limit at once is refused too.
    m_errors.clear();
    EXPECT_FALSE(RunSandboxed("huge = string.rep('x', 1 << 30)", Limits(VQ::u64(1) << 40, 8 << 20)));
    EXPECT_TRUE(m_errors.Has("needed more than the limit of 8388608 bytes")) << m_errors.First();
    m_context.GarbageCollect();
    ExpectContextGoesOn("memory");
    EXPECT_EQ(lua_getallocf(m_context.NativeContext(), nullptr), lua_getallocf(VQ::ScriptContext().NativeContext(), nullptr))
        << "the context's own allocator is back";
}

TEST_F(ScriptSandboxTest, TheEnvironmentHoldsOnlyTheSafeLibraries)
{
    struct Case
    {
        const char* m_expression;
        const char* m_type;
    };
    const Case cases[] = {
        { "io", "nil" }, { "os", "nil" }, { "package", "nil" }, { "debug", "nil" }, { "load", "nil" }, { "loadfile", "nil" },
        { "dofile", "nil" }, { "require", "nil" }, { "collectgarbage", "nil" }, { "coroutine", "nil" }, { "print", "nil" },
        { "getmetatable", "nil" }, { "string.dump", "nil" }, { "_G.io", "nil" }, { "rawget(_G, 'os')", "nil" },
        { "string.format", "function" }, { "math.floor", "function" }, { "table.insert", "function" }, { "utf8.char", "function" },
        { "pairs", "function" }, { "pcall", "function" }, { "setmetatable", "function" }, { "typeid", "function" },
    };
    for (const Case& c : cases)
    {
        m_errors.clear();
        ASSERT_TRUE(RunSandboxed(std::string("seen = type(") + c.m_expression + ")")) << c.m_expression << " -> " << m_errors.First();
        EXPECT_EQ(VqScriptTest::GlobalText(m_context, "seen"), c.m_type) << c.m_expression;
    }

    // The globals a script defines are the context's; the standard names it assigns are only its own.
    ASSERT_TRUE(RunSandboxed("counter = (rawget(_G, 'counter') or 0) + 1\nio = 'mine'\nstring.format = nil\nmath = nil")) << m_errors.First();
    ASSERT_TRUE(RunSandboxed("counter = (rawget(_G, 'counter') or 0) + 1\nseen = type(string.format) .. type(io)")) << m_errors.First();
    EXPECT_EQ(VqScriptTest::Global<int>(m_context, "counter"), 2);
    EXPECT_EQ(VqScriptTest::GlobalText(m_context, "seen"), "functionnil");
    ASSERT_TRUE(m_context.Execute("full = type(io.open) .. type(math.floor) .. type(string.dump)")) << m_errors.First();
    EXPECT_EQ(VqScriptTest::GlobalText(m_context, "full"), "functionfunctionfunction") << "the console keeps the full context";

    m_errors.clear();
    EXPECT_FALSE(RunSandboxed("setmetatable({}, { __gc = function() while true do end end })"));
    EXPECT_TRUE(m_errors.Has("a metatable with __gc is not available to a script from data")) << m_errors.First();
    ASSERT_TRUE(RunSandboxed("seen = getmetatable == nil and setmetatable({}, { __index = { x = 'ok' } }).x")) << m_errors.First();
    EXPECT_EQ(VqScriptTest::GlobalText(m_context, "seen"), "ok");
}

TEST_F(ScriptSandboxTest, AScriptWithGlobalsOfItsOwnReadsOnlyWhatItDefines)
{
    ASSERT_TRUE(RunSandboxed("shared = 'earlier'\nfunction Answer() return 'earlier' end")) << m_errors.First();

    const std::string script = "seen = type(shared) .. ':' .. type(rawget(_G, 'shared'))\n"
                               "local function mine() return 'own' end\nown = mine()\nfunction Answer() return own end";
    ScriptSandbox sandbox(m_context, "data.lua");
    sandbox.SetOwnGlobals(true);
    ASSERT_TRUE(sandbox.Execute(script.data(), script.size())) << m_errors.First();
    // What it defines reaches the shared globals, where native code reads and calls it.
    EXPECT_EQ(VqScriptTest::GlobalText(m_context, "seen"), "nil:nil");
    VQ::ScriptDataContext call;
    ASSERT_TRUE(m_context.Call("Answer", call));
    ASSERT_TRUE(call.CallExecute());
    const char* answer = nullptr;
    ASSERT_TRUE(call.ReadValue(0, answer));
    EXPECT_STREQ(answer, "own") << "its function reads its own global";
    call.Reset();

    // Without the setting a script reads the globals that scripts run before it defined.
    ASSERT_TRUE(RunSandboxed("seen = type(shared)")) << m_errors.First();
    EXPECT_EQ(VqScriptTest::GlobalText(m_context, "seen"), "string");
}

TEST_F(ScriptSandboxTest, CompiledChunksAreRefused)
{
    ASSERT_TRUE(m_context.Execute("compiled = string.dump(function() ran = true end)")) << m_errors.First();
    VQ::ScriptDataContext dc;
    ASSERT_TRUE(m_context.FindGlobal("compiled", dc));
    std::size_t size = 0;
    const char* bytes = lua_tolstring(m_context.NativeContext(), -1, &size);
    const std::string chunk(bytes, size);
    dc.Reset();
    lua_settop(m_context.NativeContext(), 0);

    for (const std::string& script : { chunk, std::string("\x1bLua") })
    {
        m_errors.clear();
        EXPECT_FALSE(RunSandboxed(script));
        ASSERT_EQ(m_errors.size(), 1u);
        EXPECT_EQ(m_errors.First(), "Script 'data.lua' is a compiled chunk; a script from data runs only from its text.");
    }
    m_errors.clear();
    EXPECT_FALSE(RunSandboxed("function broken("));
    EXPECT_TRUE(m_errors.Has("Lua parse error (3): [string \"data.lua\"]:1:")) << m_errors.First();
    bool ran = false;
    EXPECT_FALSE(VqScriptTest::ReadGlobal(m_context, "ran", ran));
    ExpectContextGoesOn("compiled");
}

// A memory limit as large as a setting can hold means "as much as there is": it refuses no allocation, rather than
// every one as a limit read as a negative number would.
TEST_F(ScriptSandboxTest, AMemoryLimitBeyondTheSignedRangeRefusesNothing)
{
    const VQ::u64 limits[] = { VQ::u64(1) << 63, ~VQ::u64(0) };
    for (const VQ::u64 limit : limits)
    {
        m_errors.clear();
        EXPECT_TRUE(RunSandboxed("local t = {} for i = 1, 100 do t[i] = string.rep('x', 1000) .. i end result = #t", Limits(ScriptLimits::DefaultInstructions, limit)))
            << limit << " -> " << m_errors.First();
        EXPECT_EQ(VqScriptTest::Global<int>(m_context, "result"), 100) << limit;
        ExpectContextGoesOn("huge limit");
    }
}

TEST_F(ScriptSandboxTest, LimitsComeFromTheSettingsRegistry)
{
    const ScriptLimits defaults = ScriptLimits::FromSettings();
    EXPECT_EQ(defaults.m_instructions, ScriptLimits::DefaultInstructions);
    EXPECT_EQ(defaults.m_memoryBytes, ScriptLimits::DefaultMemoryBytes);

    VqFrameworkTest::ScopedSettingsRegistry registry;
    registry->Set(ScriptLimits::InstructionLimitKey, VQ::u64(5000));
    registry->Set(ScriptLimits::MemoryLimitKey, VQ::u64(0)); // zero keeps the default
    const ScriptLimits limits = ScriptLimits::FromSettings();
    EXPECT_EQ(limits.m_instructions, 5000u);
    EXPECT_EQ(limits.m_memoryBytes, ScriptLimits::DefaultMemoryBytes);

    ScriptSandbox sandbox(m_context, "data.lua");
    const std::string script = "while true do end";
    EXPECT_FALSE(sandbox.Execute(script.data(), script.size()));
    EXPECT_TRUE(m_errors.Has("ran past the limit of 5000 instructions")) << m_errors.First();
}

TEST_F(ScriptSandboxTest, FunctionsOfAScriptFromDataStayWithinTheLimitsWhenTheEngineCallsThemLater)
{
    VqFrameworkTest::ScopedSettingsRegistry registry;
    registry->Set(ScriptLimits::InstructionLimitKey, VQ::u64(100000));
    ASSERT_TRUE(RunSandboxed("function Endless() while true do end end\n"
                             "Callable = setmetatable({}, { __call = function() while true do end end })\n"
                             "Handler = setmetatable({}, { __index = function() while true do end end })"))
        << m_errors.First();
    ASSERT_EQ(lua_gethook(m_context.NativeContext()), nullptr) << "no sandbox holds the context now";
    lua_State* l = m_context.NativeContext();
    const std::string stop = "Script 'data.lua' stopped: it ran past the limit of 100000 instructions";

    // A function called through the context's protected call, as bus events and callbacks are.
    m_errors.clear();
    VQ::ScriptDataContext call;
    ASSERT_TRUE(m_context.Call("Endless", call));
    EXPECT_FALSE(call.CallExecute());
    call.Reset();
    EXPECT_TRUE(m_errors.Has(stop)) << m_errors.First();
    ExpectContextGoesOn("function");

    // A table it made callable through a metamethod.
    m_errors.clear();
    lua_rawgeti(l, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_getfield(l, -1, "Callable");
    lua_remove(l, -2);
    EXPECT_FALSE(VQ::Internal::LuaSafeCall(l, 0, 0));
    EXPECT_TRUE(m_errors.Has(stop)) << m_errors.First();
    ExpectContextGoesOn("__call");

    // A method looked up on its table by native code, through an endless __index.
    m_errors.clear();
    VQ::ScriptDataContext table;
    ASSERT_TRUE(m_context.InspectTable("Handler", table));
    VQ::ScriptDataContext method;
    EXPECT_FALSE(table.Call(0, "OnEvent", method));
    method.Reset();
    table.Reset();
    EXPECT_TRUE(m_errors.Has(stop)) << m_errors.First();
    lua_settop(l, 0);
    ExpectContextGoesOn("__index");

    // A function the console defined is not data: it keeps the full context and no limits.
    ASSERT_TRUE(m_context.Execute("function Console() local n = 0 for i = 1, 300000 do n = n + i end consoleSum = n end"));
    ASSERT_TRUE(m_context.Call("Console", call));
    EXPECT_TRUE(call.CallExecute()) << m_errors.First();
    call.Reset();
    EXPECT_EQ(VqScriptTest::Global<double>(m_context, "consoleSum"), 45000150000.0);
}

TEST_F(ScriptSandboxTest, WorkInsideOneLibraryCallIsChargedAgainstTheInstructionLimit)
{
    // Each of these spends its time inside C (a loop of empty copies, a backtracking match, a range of
    // nothing to move or shift, a concatenation that copies megabytes): the count alone never saw them.
    const char* scripts[] = {
        "string.rep('', 1e15)",
        "local s = '' ; s:rep(1e15)",
        "string.find(string.rep('a', 5000), string.rep('a*', 6) .. 'b')",
        "string.gsub(string.rep('a', 5000), string.rep('a-', 4) .. 'b', '')",
        "for _ in string.gmatch(string.rep('a', 5000), string.rep('a*', 4) .. 'b') do end",
        "table.move({}, 1, 1 << 50, 2)",
        "table.insert(setmetatable({}, { __len = function() return 1 << 50 end }), 1, 'x')",
        "local s = string.rep('x', 1 << 22) for i = 1, 100000 do local u = s .. 'y' end",
    };
    for (const char* script : scripts)
    {
        m_errors.clear();
        EXPECT_FALSE(RunSandboxed(script, Limits(1000000, ScriptLimits::DefaultMemoryBytes))) << script;
        EXPECT_TRUE(m_errors.Has("Script 'data.lua' stopped: it ran past the limit of 1000000 instructions")) << script << " -> " << m_errors.First();
        m_context.GarbageCollect();
        ExpectContextGoesOn(script);
    }

    // A repetition costs what the subject lets it repeat: trimming a long name is cheap, while the same
    // pattern over a long run of what it repeats is not.
    m_errors.clear();
    ASSERT_TRUE(RunSandboxed("local padded = '  ' .. string.rep('ab', 20000) .. '  '\n"
                             "trimmed = #padded:gsub('^%s*(.-)%s*$', '%1') .. ' ' .. #padded:gsub('[%s,]+', '')",
        Limits(4000000, ScriptLimits::DefaultMemoryBytes)))
        << m_errors.First();
    EXPECT_EQ(VqScriptTest::GlobalText(m_context, "trimmed"), "40000 40000");
    EXPECT_FALSE(RunSandboxed("string.find(string.rep(' ', 3000), '^%s*%s*%s*x')", Limits(4000000, ScriptLimits::DefaultMemoryBytes)));
    EXPECT_TRUE(m_errors.Has("ran past the limit of 4000000 instructions")) << m_errors.First();

    // What scripts from data do with short texts and small tables costs little and works as before.
    m_errors.clear();
    ASSERT_TRUE(RunSandboxed("local name = ('  Base Color  '):gsub('^%s*(.-)%s*$', '%1')\n"
                             "local parts = {} for word in name:gmatch('%a+') do parts[#parts + 1] = word:lower() end\n"
                             "table.sort(parts) seen = table.concat(parts, '.') .. string.format('/%d', #string.rep('ab', 3, ','))",
        Limits(1000000, ScriptLimits::DefaultMemoryBytes)))
        << m_errors.First();
    EXPECT_EQ(VqScriptTest::GlobalText(m_context, "seen"), "base.color/8");
    // Outside a sandbox the string methods are the context's own again.
    ASSERT_TRUE(m_context.Execute("plain = ('x'):rep(3) == 'xxx' and string.rep == ('').rep"));
    EXPECT_TRUE(VqScriptTest::Global<bool>(m_context, "plain"));
}

// A debugger may attach or detach while a sandbox holds the context (a front end detaching at a breakpoint of a
// data script): the sandbox keeps counting the script's instructions, and the debugger's hook comes and goes with it.
TEST_F(ScriptSandboxTest, ADebuggerAttachedOrDetachedInsideTheSandboxLeavesItsLimitAndTheDebuggerWhole)
{
    lua_State* l = m_context.NativeContext();
    const char* counting = "local n = 0\nfor i = 1, 1000000 do n = n + 1 end";
    for (const bool attach : { true, false })
    {
        SCOPED_TRACE(attach ? "attached inside" : "detached inside");
        if (!attach)
        {
            m_context.EnableDebug();
        }
        m_errors.clear();
        {
            ScriptSandbox sandbox(m_context, "data.lua", Limits(100000, ScriptLimits::DefaultMemoryBytes));
            if (attach)
            {
                m_context.EnableDebug();
            }
            else
            {
                m_context.DisableDebug();
            }
            EXPECT_FALSE(sandbox.Execute(counting, std::strlen(counting))) << "the limit still holds";
            EXPECT_TRUE(sandbox.PassedLimit());
        }
        ExpectContextGoesOn(attach ? "attached" : "detached");
        // Once the sandbox is gone the context has the debugger's hook exactly when it is debugged.
        EXPECT_EQ(lua_gethookmask(l) != 0, attach);
        m_context.DisableDebug();
        EXPECT_EQ(lua_gethook(l), nullptr);
    }
}

// A script from data can start another while it runs (an entity its script activates loads a script of its own):
// the inner sandbox holds the inner script to its limits, and whatever the inner script does still counts against
// the outer one's, whose report names the outer script. Once both are gone the context is as it was before them.
TEST_F(ScriptSandboxTest, ASandboxMadeWhileAnotherHoldsTheContextKeepsBothLimits)
{
    lua_State* l = m_context.NativeContext();
    const std::string counting = "local n = 0\nfor i = 1, 1000000 do n = n + 1 end";
    const std::string hoarding = "local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 1e6) end";
    const ScriptLimits loose;
    struct Case
    {
        const char* m_what;
        ScriptLimits m_outer;
        ScriptLimits m_inner;
        const std::string& m_script;
        const char* m_report;
    };
    const Case cases[] = {
        { "the inner instruction limit", loose, Limits(100000, ScriptLimits::DefaultMemoryBytes), counting,
            "Script 'inner.lua' stopped: it ran past the limit of 100000 instructions" },
        { "the outer instruction limit", Limits(100000, ScriptLimits::DefaultMemoryBytes), loose, counting,
            "Script 'outer.lua' stopped: it ran past the limit of 100000 instructions" },
        { "the inner memory limit", loose, Limits(ScriptLimits::DefaultInstructions, 8 << 20), hoarding,
            "Script 'inner.lua' stopped: it needed more than the limit of 8388608 bytes" },
        { "the outer memory limit", Limits(ScriptLimits::DefaultInstructions, 8 << 20), loose, hoarding,
            "Script 'outer.lua' stopped: it needed more than the limit of 8388608 bytes" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_what);
        m_errors.clear();
        {
            ScriptSandbox outer(m_context, "outer.lua", c.m_outer);
            {
                ScriptSandbox inner(m_context, "inner.lua", c.m_inner);
                EXPECT_FALSE(inner.Execute(c.m_script.data(), c.m_script.size()));
            }
            EXPECT_TRUE(m_errors.Has(c.m_report)) << m_errors.First();
            EXPECT_TRUE(ScriptSandbox::IsActive(l)) << "the outer sandbox still holds the context";
        }
        EXPECT_FALSE(ScriptSandbox::IsActive(l));
        EXPECT_EQ(lua_gethook(l), nullptr);
        m_context.GarbageCollect();
        ExpectContextGoesOn(c.m_what);
    }

    // A debugger attached inside the inner sandbox is the one the context keeps once both have ended.
    m_errors.clear();
    {
        ScriptSandbox outer(m_context, "outer.lua", loose);
        ScriptSandbox inner(m_context, "inner.lua", Limits(100000, ScriptLimits::DefaultMemoryBytes));
        m_context.EnableDebug();
        EXPECT_FALSE(inner.Execute(counting.data(), counting.size())) << "the limit still holds";
        EXPECT_TRUE(m_errors.Has("Script 'inner.lua' stopped")) << m_errors.First();
    }
    EXPECT_NE(lua_gethookmask(l), 0) << "the debugger's hook";
    m_context.DisableDebug();
    EXPECT_EQ(lua_gethook(l), nullptr);
    ExpectContextGoesOn("debugged");
}

// A context destroyed while sandboxes still hold it (an owner torn down before the scope that limited its scripts
// ends) closes its state through its own allocator; the sandboxes then refuse to run anything, and ending them
// touches nothing of the closed state.
TEST_F(ScriptSandboxTest, AContextDestroyedWhileSandboxesHoldItLeavesThemInert)
{
    auto context = std::make_unique<VQ::ScriptContext>();
    ScriptSandbox outer(*context, "outer.lua", Limits(100000, ScriptLimits::DefaultMemoryBytes));
    ScriptSandbox inner(*context, "inner.lua", Limits(100000, ScriptLimits::DefaultMemoryBytes));
    const std::string script = "x = 1";
    ASSERT_TRUE(inner.Execute(script.data(), script.size()));
    context.reset();
    EXPECT_FALSE(inner.Execute(script.data(), script.size()));
    EXPECT_FALSE(outer.Load(script.data(), script.size()));
    EXPECT_FALSE(inner.PassedLimit());
    EXPECT_FALSE(outer.PassedLimit());
}

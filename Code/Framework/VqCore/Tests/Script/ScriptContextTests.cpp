/*
 * Drives a Lua context through its public calls and then looks at what the script left in its
 * globals, what reached the error hook or the trace, and whether the Lua stack is empty again. A
 * call from native code runs in a fixed order through a data context: a start such as Call, the
 * pushed arguments, CallExecute, the reads, then Reset, which gives the stack back. An undeclared
 * global that is read is reported without failing the script, while a raised error fails it, so
 * some tests expect success together with a report. Tests about memory and lifetime build a
 * context of their own, often on an allocator that counts its bytes.
 */
#include "Common/DecimalCommaLocale.h"
#include "Common/DumpedLuaChunk.h"
#include "Common/PoisonFreedMemory.h"
#include "Common/RecordingTrace.h"
#include "ScriptTestUtils.h"

#include <Tests/IO/ShortReadStream.h>
#include <Tests/Support/CallbackMatrix.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Memory/IAllocator.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Script/ScriptSandbox.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    //! Refuses any block that would take the bytes in use past its limit, as a full heap would.
    class CappedAllocator : public VQ::IAllocator
    {
    public:
        explicit CappedAllocator(size_type limit)
            : m_limit(limit)
        {
        }
        // A fresh block is a reallocation of null: the old size is then 0 and the limit is checked
        // in one place only.
        VQ::AllocateAddress allocate(size_type byteSize, align_type alignment) override { return reallocate(nullptr, byteSize, alignment); }
        size_type deallocate(pointer ptr, size_type, align_type) override
        {
            // The size is asked of the heap and the caller's figure is ignored, so exactly what
            // reallocate added is taken off again. For null it is 0, and free does nothing.
            const size_type size = get_allocated_size(ptr, 1);
            m_used -= size;
            std::free(ptr);
            return size;
        }
        VQ::AllocateAddress reallocate(pointer ptr, size_type newSize, align_type) override
        {
            const size_type oldSize = get_allocated_size(ptr, 1);
            // Only growth can be refused; a block that shrinks or keeps its size passes even at
            // the limit. With a limit of 100, 80 in use and an old block of 24, a new size of 40
            // gives 96 and passes, while 48 gives 104 and is refused.
            if (newSize > oldSize && m_used - oldSize + newSize > m_limit)
            {
                // Refusing before realloc is called leaves the old block valid and the count of
                // used bytes unchanged, as a failed realloc does.
                ++m_refused;
                return {};
            }
            void* block = std::realloc(ptr, newSize); // 16-aligned on this platform, as Lua's blocks need
            if (!block)
            {
                return {};
            }
            // Counts the usable size, which may be larger than the size asked for. It has to be
            // the same measure that get_allocated_size returns, or the count would not come back
            // to zero when all blocks are freed.
            m_used = m_used - oldSize + malloc_usable_size(block);
            return { block, newSize };
        }
        size_type get_allocated_size(pointer ptr, align_type) const override { return ptr ? malloc_usable_size(ptr) : 0; }

        // A limit of 0 refuses every block that has a size, so not even a Lua state can be made.
        size_type m_limit;
        // Zero again once each block was given back, which the tests take as proof that the state
        // was closed.
        size_type m_used = 0;
        // Counts refusals by the limit only, not failures of realloc itself.
        int m_refused = 0;
    };

    // Gives each test a fresh context with its reports recorded. The order of the members matters:
    // they are destroyed in reverse, so the error log goes before the context it was made with,
    // and the trace is still there while the context closes.
    class ScriptContextTest : public ::testing::Test
    {
    protected:
        //! The global as an int, or -1000 when it is missing or not a number.
        static int GlobalInt(VQ::ScriptContext& context, const char* name)
        {
            // The same -1000 stands for a missing global and for one of another type, so a test
            // that has to tell these apart asks ExistsGlobal instead.
            int value = -1000;
            return VqScriptTest::ReadGlobal(context, name, value) ? value : -1000;
        }

        int WarningsWith(const std::string& text) const
        {
            int count = 0;
            for (const auto& report : m_trace.Reports())
            {
                // The comparison and the search make one bool, which adds 0 or 1. A report of
                // another kind does not count even when its text matches.
                count += report.m_kind == "warning" && report.m_message.find(text) != std::string::npos;
            }
            return count;
        }

        VqTest::RecordingTrace m_trace;
        VQ::ScriptContext m_context;
        VqScriptTest::ErrorLog m_errors{ m_context };
    };
} // namespace

// Native code finds the context and its tables through these registry slots, so moving one of them
// must fail here. Slot 4 holds the context pointer, 5 to 7 hold tables and 8 a C function.
TEST_F(ScriptContextTest, RegistryHoldsTheContextTablesAndHandlerAtFixedSlots)
{
    lua_State* l = m_context.NativeContext();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(VQ::ScriptContext::FromNativeContext(l), &m_context);
    lua_rawgeti(l, LUA_REGISTRYINDEX, 4);
    EXPECT_EQ(lua_touserdata(l, -1), &m_context);
    for (int slot : { 5, 6, 7 })
    {
        lua_rawgeti(l, LUA_REGISTRYINDEX, slot);
        EXPECT_TRUE(lua_istable(l, -1)) << slot;
    }
    lua_rawgeti(l, LUA_REGISTRYINDEX, 8);
    EXPECT_TRUE(lua_iscfunction(l, -1));
    // The raw reads above each left a value on the stack, and all of them are dropped at once
    // here.
    lua_settop(l, 0);
}

TEST_F(ScriptContextTest, ScriptsSeeAProtectedEnvironmentWithoutLoadlib)
{
    // The second assignment stores whatever getmetatable returns for the globals. It is read back
    // below as a bool: Lua returns the __metatable field when there is one, so the script never
    // gets hold of the real metatable.
    ASSERT_TRUE(m_context.Execute("hasLoadlib = package.loadlib ~= nil; mt = getmetatable(_G)"));
    bool hasLoadlib = true;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "hasLoadlib", hasLoadlib));
    EXPECT_FALSE(hasLoadlib);
    bool metatable = false;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "mt", metatable));
    EXPECT_TRUE(metatable);

    // The same __metatable field makes Lua's setmetatable raise, so this script fails as a whole.
    EXPECT_FALSE(m_context.Execute("setmetatable(_G, {})"));
    EXPECT_TRUE(m_errors.Has("cannot change a protected metatable"));
    // Reading an undeclared name is reported but not raised: the script goes on with nil and
    // Execute still succeeds.
    EXPECT_TRUE(m_context.Execute("local x = undeclaredName"));
    EXPECT_TRUE(m_errors.Has("Access to undeclared global variable 'undeclaredName'"));
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
}

TEST_F(ScriptContextTest, GlobalsUnderNumberKeysKeepTheirKeys)
{
    // The globals table has hooks for unknown keys, and handling a number key as text there could
    // store it under '1' instead of 1. The script uses rawget for the text keys because a plain
    // read of a missing one would itself be reported.
    ASSERT_TRUE(m_context.Execute("_G[1] = 5; _G[2.5] = 9; one = _G[1]; half = _G[2.5]\n"
                                  "asText = rawget(_G, '1') == nil and rawget(_G, '2.5') == nil"));
    int one = 0;
    int half = 0;
    bool asText = false;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "one", one));
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "half", half));
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "asText", asText));
    EXPECT_EQ(one, 5);
    EXPECT_EQ(half, 9);
    EXPECT_TRUE(asText) << "no string key stands in for the number";
    // Neither writing nor reading a declared number key may count as access to an undeclared
    // global.
    EXPECT_EQ(m_errors.size(), 0u);

    // The key 7 was never set, so the read is reported, with the number written as text in the
    // message.
    EXPECT_TRUE(m_context.Execute("local x = _G[7]"));
    EXPECT_TRUE(m_errors.Has("Access to undeclared global variable '7'"));
}

TEST_F(ScriptContextTest, ParseAndRunTimeErrorsReachTheHookWithAStackTrace)
{
    EXPECT_FALSE(m_context.Execute("this is not lua", "broken"));
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors.m_entries[0].first, VQ::ScriptContext::ErrorType::Error);
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix. The 3 in the text is Lua's status for a syntax error.
    EXPECT_EQ(m_errors.m_entries[0].second.rfind("Lua parse error (3): ", 0), 0u) << m_errors.m_entries[0].second;

    m_errors.clear();
    EXPECT_FALSE(m_context.Execute("local function inner() error('boom') end\ninner()", "runner"));
    ASSERT_EQ(m_errors.size(), 1u);
    const std::string& message = m_errors.m_entries[0].second;
    EXPECT_NE(message.find("boom"), std::string::npos);
    EXPECT_NE(message.find("\n ---------- START STACK TRACE ---------- \n"), std::string::npos);
    EXPECT_NE(message.find("runner(1): inner"), std::string::npos) << message;
    EXPECT_NE(message.find("\n ---------- END STACK TRACE ---------- \n\n"), std::string::npos);
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
}

TEST_F(ScriptContextTest, AReportMadeInsideACoroutineTracesTheCoroutine)
{
    // The report comes from native code the coroutine called: its trace is the coroutine's, not the frames of
    // the thread that resumed it.
    const char* const scripts[] = {
        "local function inner() local x = undeclared end\ncoroutine.resume(coroutine.create(function() inner() end))",
        "local function inner() local x = undeclared end\ncoroutine.wrap(function() inner() end)()",
        "local function inner() local x = undeclared end\nco = coroutine.create(function() coroutine.yield() inner() end)\n"
        "coroutine.resume(co) coroutine.resume(co)",
    };
    // The coroutine is entered by resume, by wrap, and by a second resume after a yield.
    for (const char* script : scripts)
    {
        m_errors.clear();
        // The undeclared read is no raised error, so the coroutine ends normally and the script
        // succeeds although a report was made.
        EXPECT_TRUE(m_context.Execute(script, "co")) << script;
        ASSERT_EQ(m_errors.size(), 1u) << script;
        const std::string& message = m_errors.m_entries[0].second;
        EXPECT_NE(message.find("Access to undeclared global variable 'undeclared'"), std::string::npos) << message;
        // The frame of inner exists only on the coroutine's own stack; a trace taken from the main
        // thread would not show it.
        EXPECT_NE(message.find("co(1): inner"), std::string::npos) << script << "\n" << message;
        EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0) << script;
    }
}

TEST_F(ScriptContextTest, AnErrorHookMayReplaceOrClearItselfWhileItRuns)
{
    // A one-shot hook that hands the context back to another hook, then reads its own captures.
    const VqTest::ScopedFreedMemoryPoison poison;
    // The second round leaves the context without a hook at all, the first with another one in its
    // place.
    for (const bool clear : { false, true })
    {
        VQ::ScriptContext context;
        std::string seen;
        std::vector<std::string> later;
        context.SetErrorHook(
            [&, label = std::string(64, 'h')](VQ::ScriptContext* self, VQ::ScriptContext::ErrorType, const char*)
            {
                // This replaces the function object that is running at the moment. The context has
                // to keep the old one alive until the call returns, or the read of the label below
                // would hit freed memory. The label's 64 characters are too many for the string's
                // inner storage, so they lie in a block of their own that the poison would
                // overwrite.
                self->SetErrorHook(clear ? VQ::ScriptContext::ErrorHook()
                                         : VQ::ScriptContext::ErrorHook([&later](VQ::ScriptContext*, VQ::ScriptContext::ErrorType, const char* message)
                                                                        { later.emplace_back(message); }));
                seen = label;
            });
        EXPECT_FALSE(context.Execute("error('first')"));
        EXPECT_EQ(seen, std::string(64, 'h')) << "cleared: " << clear;
        // The one-shot hook is no longer set, so this report goes to its successor, or to nobody
        // when the hook was cleared.
        EXPECT_FALSE(context.Execute("error('second')"));
        ASSERT_EQ(later.size(), clear ? 0u : 1u);
        if (!clear)
        {
            EXPECT_NE(later[0].find("second"), std::string::npos) << later[0];
        }
    }
}

TEST(ScriptContextDestroyedByItsHook, TheStateClosesOnceTheCallThatReportedReturns)
{
    // The hook may destroy the context from inside the call that reported, some with Lua still running in the
    // state: nothing freed is touched, the gone context hears nothing more, and its state still closes.
    const VqTest::ScopedFreedMemoryPoison poison;
    using Run = bool (*)(VQ::ScriptContext&);
    // One way to make a report whose hook destroys the context. Each run has to return false, so
    // the cases whose call gives no result return false themselves.
    struct Case
    {
        const char* m_name;
        const char* m_setup; //!< run before the hook is set
        Run m_run;
        const char* m_report; //!< found in the one report the hook hears
    };
    const Case cases[] = {
        { "a raised error", nullptr, [](VQ::ScriptContext& c) { return c.Execute("error('boom')"); }, "boom" },
        { "a raised error under the debugger", nullptr,
            [](VQ::ScriptContext& c)
            {
                // Set inside the run, so the error is raised while the debugger's hooks are active
                // in the state.
                c.EnableDebug();
                return c.Execute("local x = 1\nerror('debugged')");
            },
            "debugged" },
        { "a parse error", nullptr, [](VQ::ScriptContext& c) { return c.Execute("this is not lua"); }, "parse error" },
        { "a compiled chunk", nullptr, [](VQ::ScriptContext& c) { return c.Execute("\x1bLua"); }, "compiled chunk" },
        { "a warning, then an error raised after the context went", nullptr,
            [](VQ::ScriptContext& c) { return c.Execute("typeid(1, 2) error('after')"); }, "typeid" },
        { "a warning, then a require after the context went", nullptr,
            [](VQ::ScriptContext& c)
            {
                // The script reports first and then calls require, by which time the context is
                // gone, so being asked here at all is a failure.
                c.SetRequireHook(
                    [](lua_State*, VQ::ScriptContext*, const char* name)
                    {
                        ADD_FAILURE() << "the require hook was asked for " << name << " after its context went";
                        return 0;
                    });
                return c.Execute("typeid(1, 2) require('late')");
            },
            "typeid" },
        { "an error in a called function", "function f() error('inner') end",
            [](VQ::ScriptContext& c)
            {
                // The data context lives until the lambda returns, so its own end comes after the
                // context was deleted by the hook and must not reach into it.
                VQ::ScriptDataContext dc;
                return c.Call("f", dc) && dc.CallExecute();
            },
            "inner" },
        { "a warning of a finalizer during a collection", "setmetatable({}, { __gc = function() typeid(1, 2) end })",
            [](VQ::ScriptContext& c)
            {
                // The table made by the setup script is referenced by nothing, so a full
                // collection runs its finalizer, and the report comes from inside the collection.
                c.GarbageCollect();
                return false;
            },
            "typeid" },
        { "a parse error of a script from data", nullptr,
            [](VQ::ScriptContext& c)
            {
                // The sandbox is a local too and is destroyed after the context it was made on.
                // The 15 is the length of the script text without its closing zero.
                VQ::ScriptSandbox sandbox(c, "data.lua", VQ::ScriptLimits());
                return sandbox.Execute("this is not lua", 15);
            },
            "parse error" },
        { "a raised error of a script from data", nullptr,
            [](VQ::ScriptContext& c)
            {
                VQ::ScriptSandbox sandbox(c, "data.lua", VQ::ScriptLimits());
                return sandbox.Execute("error('data')", 13);
            },
            "data" },
        { "a report given directly", nullptr,
            [](VQ::ScriptContext& c)
            {
                // The message is a format with its arguments, so the hook gets "direct 1".
                c.Error(VQ::ScriptContext::ErrorType::Warning, false, "direct %d", 1);
                return false;
            },
            "direct 1" },
    };
    // What the rest of a call does after its context went is refused as in a state without one.
    const VqTest::RecordingTrace trace;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // Far more than these scripts need: what counts here is the number of bytes still in use
        // at the end. It is declared before the context is made, because the state returns its
        // blocks to it when it closes.
        CappedAllocator allocator(64 << 20);
        // Owned by the hook below, which deletes it, so nothing here may free it or use it after
        // the run.
        auto* context = new VQ::ScriptContext(0, &allocator);
        if (c.m_setup)
        {
            // The setup comes before the hook is set, so nothing it does can delete the context
            // early.
            ASSERT_TRUE(context->Execute(c.m_setup));
        }
        std::vector<std::string> reports;
        context->SetErrorHook(
            [&reports](VQ::ScriptContext* self, VQ::ScriptContext::ErrorType, const char* message)
            {
                // The text is copied before the delete, since nothing that belongs to the context
                // may be relied on afterwards.
                reports.emplace_back(message);
                delete self;
            });
        EXPECT_FALSE(c.m_run(*context));
        // Exactly one: a second report to the same hook would delete the context twice. The script
        // that raises an error after its warning shows that the later error is not heard.
        ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
        EXPECT_NE(reports[0].find(c.m_report), std::string::npos) << reports[0];
        EXPECT_EQ(allocator.m_used, 0u) << "the state was closed and its memory given back";
    }
}

TEST_F(ScriptContextTest, LongDebugNamesAreCutAndStreamsLoadChunks)
{
    const std::string name(600, 'n');
    EXPECT_FALSE(m_context.Execute("error('x')", name.c_str()));
    ASSERT_FALSE(m_errors.empty());
    // The name of 600 letters is cut to 511, and the line number follows directly. The next check
    // finds no run of 512, so not one letter more was kept.
    EXPECT_NE(m_errors.m_entries[0].second.find(std::string(511, 'n') + "(1)"), std::string::npos);
    EXPECT_EQ(m_errors.m_entries[0].second.find(std::string(512, 'n')), std::string::npos);

    const std::string source = "loaded = 40 + 2";
    VQ::IO::MemoryStream stream(source.data(), source.size());
    // Loading only compiles: the function stays on the stack, and Execute without a text runs what
    // lies there. The "t" lets in source text only, as it does in Lua's own load.
    ASSERT_TRUE(m_context.LoadFromStream(&stream, "stream", "t"));
    ASSERT_TRUE(m_context.Execute(nullptr));
    EXPECT_EQ(GlobalInt(m_context, "loaded"), 42);

    VQ::IO::MemoryStream text(source.data(), source.size());
    // The same source is refused when only binary chunks are allowed. The failed load leaves its
    // error value on the stack, which the test has to clear itself.
    EXPECT_FALSE(m_context.LoadFromStream(&text, "binary only", "b"));
    EXPECT_EQ(WarningsWith("Failed to load script: binary only"), 1);
    lua_settop(m_context.NativeContext(), 0);
}

// A stream that stops handing out bytes before its length is a failed read, whatever the bytes it gave
// would compile to: a script cut after one of its statements is not the script. The next load of the whole
// stream works as a first one would.
TEST_F(ScriptContextTest, AStreamThatStopsBeforeItsLengthNeverLoadsAsAShorterScript)
{
    // Statements on lines of their own, so that every cut at a line's end leaves a text that compiles; the
    // long one makes the load take several blocks.
    const std::string source = "first = 1\n" + std::string("second = '") + std::string(1500, 's') + "'\nthird = 3\n";
    // The lines take 10, 1512 and 10 bytes, so the third one starts at 1522 of 1532.
    const std::size_t secondEnd = source.find("third");
    // In order: nothing at all, after the first statement, inside the long text, after the second
    // statement, and one byte short. The last one drops only the final line break, so what was
    // read would run just as the whole does, and it must be refused all the same.
    const std::size_t cuts[] = { 0, 10, 1024, secondEnd, source.size() - 1 };
    lua_State* l = m_context.NativeContext();
    for (const std::size_t cut : cuts)
    {
        SCOPED_TRACE(cut);
        // The round before left its error value on the stack, and the count of 1 below holds only
        // from an empty one.
        lua_settop(l, 0);
        VqTest::ShortReadStream stream(source.data(), source.size(), cut);
        EXPECT_FALSE(m_context.LoadFromStream(&stream, "cut", "t"));
        ASSERT_EQ(lua_gettop(l), 1) << "the error value stays on the stack";
        const std::string message = lua_isstring(l, -1) ? lua_tostring(l, -1) : "(not a text)";
        // The message gives both numbers, for example "ended after 10 of 1532", so a failure for
        // some other reason does not pass.
        EXPECT_NE(message.find("ended after " + std::to_string(cut) + " of " + std::to_string(source.size())), std::string::npos)
            << message;
    }
    // One warning for each cut, five in all; the recorded trace is not cleared between the rounds.
    EXPECT_EQ(WarningsWith("Failed to load script: cut"), static_cast<int>(std::size(cuts)));

    // Whole, at once or a few bytes per read as a pipe gives them: a read shorter than asked is not the end.
    for (const VQ::IO::SizeType piece : { source.size(), VQ::IO::SizeType(7) })
    {
        SCOPED_TRACE(piece);
        lua_settop(l, 0);
        // Without this the second round could pass on the value that the first one left behind.
        m_context.RemoveGlobal("third");
        // The last argument is the most a single read gives. With 7 bytes at a time the 1532 bytes
        // take at least 219 reads, the last of them shorter than the others.
        VqTest::ShortReadStream whole(source.data(), source.size(), source.size(), piece);
        ASSERT_TRUE(m_context.LoadFromStream(&whole, "whole", "t"));
        ASSERT_TRUE(m_context.Execute(nullptr));
        EXPECT_EQ(GlobalInt(m_context, "third"), 3);
        EXPECT_EQ(lua_gettop(l), 0);
    }
}

// Nothing loaded and nothing on the stack: there is no function to run, and the state stays usable.
TEST_F(ScriptContextTest, RunningTheLoadedChunkWithNoneLoadedFailsAndLeavesTheStateUsable)
{
    lua_State* l = m_context.NativeContext();
    lua_settop(l, 0);
    // Without a text, Execute takes the function from the stack. With none there it has to report
    // and fail without leaving a value behind or taking one that is not its own.
    EXPECT_FALSE(m_context.Execute(nullptr));
    EXPECT_EQ(lua_gettop(l), 0);
    EXPECT_TRUE(m_errors.Has("No function to call")) << m_errors.First();
    ASSERT_TRUE(m_context.Execute("after = 7"));
    EXPECT_EQ(GlobalInt(m_context, "after"), 7);
    EXPECT_EQ(lua_gettop(l), 0);
}

TEST_F(ScriptContextTest, AnUnnamedSizedTextNamesItsChunkWithItsOwnBytesOnly)
{
    // Only the first 13 bytes are the script; what follows them is no part of it and need not end in a zero.
    const std::string buffer = "error('boom')-- beyond the given size";
    // The size counts error('boom') and stops before the comment. Without a name the chunk is
    // named after its source, and that name has to respect the size as well, or the rest of the
    // buffer would show up in messages.
    EXPECT_FALSE(m_context.Execute(buffer.c_str(), nullptr, 13));
    ASSERT_EQ(m_errors.size(), 1u);
    const std::string& message = m_errors.m_entries[0].second;
    EXPECT_EQ(message.rfind("[string \"error('boom')\"]:1: boom", 0), 0u) << message;
    EXPECT_EQ(message.find("beyond"), std::string::npos) << message;
}

// Lua runs a compiled chunk without verifying it, and a crafted one can break the interpreter: text given to run
// is taken as text only, named or not, and the context goes on after the refusal.
TEST_F(ScriptContextTest, ACompiledChunkIsRefusedAndNeverRuns)
{
    const VQStd::vector<char> chunk = VqTest::DumpedLuaChunk("ran = 1");
    ASSERT_FALSE(chunk.empty());
    lua_State* l = m_context.NativeContext();
    // The cast is needed because a list in a range loop must have a single element type, and a
    // bare nullptr is not a const char*.
    for (const char* name : { "dumped.lua", static_cast<const char*>(nullptr) })
    {
        SCOPED_TRACE(name ? name : "(unnamed)");
        m_errors.clear();
        // The size is passed because a dumped chunk may contain zero bytes, at which a text
        // without a size would end.
        EXPECT_FALSE(m_context.Execute(chunk.data(), name, chunk.size()));
        ASSERT_EQ(m_errors.size(), 1u);
        EXPECT_EQ(m_errors.m_entries[0].first, VQ::ScriptContext::ErrorType::Error);
        EXPECT_EQ(m_errors.m_entries[0].second,
            std::string("Script '") + (name ? name : "(unnamed)") + "' is a compiled chunk; scripts run only from their text.");
        // The chunk would have set this global, so its absence shows that it was refused before
        // running, not afterwards.
        EXPECT_FALSE(m_context.ExistsGlobal("ran"));
        EXPECT_EQ(lua_gettop(l), 0);
    }
    // The same context still runs source text, and the global now comes from this script.
    ASSERT_TRUE(m_context.Execute("ran = 2", "text.lua")) << m_errors.First();
    EXPECT_EQ(GlobalInt(m_context, "ran"), 2);
}

TEST_F(ScriptContextTest, RequireConsultsOnlyTheHookAndTheHookDiesWithTheContext)
{
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    std::vector<std::string> asked;
    {
        VQ::ScriptContext context;
        // The hook holds a share of the pointer, which makes the hook's own lifetime visible
        // through the weak pointer. The list of names is captured by reference and outlives the
        // context.
        context.SetRequireHook([alive, &asked](lua_State* l, VQ::ScriptContext*, const char* name) {
            asked.push_back(name);
            // The hook answers with a loader on the stack and 1 as the number of values pushed.
            // require then calls the loader, and its result 7 becomes the value of the module.
            lua_pushcfunction(l, [](lua_State* state) {
                lua_pushinteger(state, 7);
                return 1;
            });
            return 1;
        });
        // From here on the hook is the only owner: the weak pointer stays valid while the context
        // lives and must expire together with it.
        alive.reset();
        ASSERT_TRUE(context.Execute("answer = require('some.module')"));
        EXPECT_EQ(GlobalInt(context, "answer"), 7);
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_EQ(asked, std::vector<std::string>{ "some.module" });
    EXPECT_TRUE(watch.expired());
}

TEST_F(ScriptContextTest, LookupsAcceptOnlyTheRightKindOfValue)
{
    ASSERT_TRUE(m_context.Execute("number = 5; t = { a = 1 }; function f(x, y) return x + y, 'sum' end"));
    VQ::ScriptDataContext dc;
    // A global that exists but is no table is refused like a missing one, and the warning says the
    // same in both cases.
    EXPECT_FALSE(m_context.InspectTable("number", dc));
    EXPECT_EQ(WarningsWith("Table number doesn't exist!"), 1);
    EXPECT_FALSE(m_context.Call("number", dc));
    // A missing name gives -1 instead of an index, and handing that -1 on to a lookup is refused
    // too, so a caller that did not check it gets a failure and no stray value.
    EXPECT_EQ(m_context.CacheGlobal("missing"), -1);
    EXPECT_FALSE(m_context.FindGlobal(-1, dc));
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);

    ASSERT_TRUE(m_context.Call("f", dc));
    // An int and a double go to the same function: 40 + 2.5 gives 42.5, and the text comes as the
    // second result. Results are numbered from 0.
    dc.PushArg(40);
    dc.PushArg(2.5);
    ASSERT_TRUE(dc.CallExecute());
    EXPECT_EQ(dc.GetNumResults(), 2);
    double sum = 0;
    const char* label = nullptr;
    ASSERT_TRUE(dc.ReadValue(0, sum));
    ASSERT_TRUE(dc.ReadValue(1, label));
    EXPECT_DOUBLE_EQ(sum, 42.5);
    EXPECT_STREQ(label, "sum");
    // The results are read before this, because Reset takes the values of the call off the stack.
    dc.Reset();
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);

    const int cached = m_context.CacheGlobal("f");
    // Valid indices start at 3 or above, so the -1 of a failed lookup can never be taken for one.
    EXPECT_GE(cached, 3);
    ASSERT_TRUE(m_context.CallCached(cached, dc));
    dc.PushArg(1);
    EXPECT_FALSE(dc.CallExecute()); // nil + number fails inside the safe call
    EXPECT_TRUE(m_errors.Has("attempt to perform arithmetic on a nil value"));
    // A failed call needs its Reset as much as a successful one. The cached entry is independent
    // of it and stays until it is released.
    dc.Reset();
    m_context.ReleaseCached(cached);
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
}

// The stack of a call from native code holds only a few free slots: every pushed argument makes room first.
TEST_F(ScriptContextTest, ACallTakesMoreArgumentsThanTheStackHeldFree)
{
    // Returns the number of arguments as well as their sum, so both a lost argument and a wrong
    // one would be noticed.
    ASSERT_TRUE(m_context.Execute("function count(...) local sum = 0; for _, v in ipairs({...}) do sum = sum + v end "
                                  "return select('#', ...), sum end; one = 1"));
    const int cachedOne = m_context.CacheGlobal("one");
    ASSERT_GE(cachedOne, 3);
    constexpr int Rounds = 300;
    VQ::ScriptDataContext dc;
    ASSERT_TRUE(m_context.Call("count", dc));
    // Lua promises a C function only 20 free slots, and these rounds push 600 values. Both ways of
    // pushing are used, by value and from the cache, since each has to make room on its own.
    for (int round = 0; round < Rounds; ++round)
    {
        dc.PushArg(2);
        dc.PushArgCached(cachedOne);
    }
    EXPECT_EQ(dc.GetNumArguments(), 2 * Rounds);
    ASSERT_TRUE(dc.CallExecute()) << m_errors.First();
    int count = 0;
    int sum = 0;
    ASSERT_TRUE(dc.ReadValue(0, count));
    ASSERT_TRUE(dc.ReadValue(1, sum));
    EXPECT_EQ(count, 2 * Rounds);
    // Each round adds 2 by value and 1 from the cache, so 300 rounds give 900.
    EXPECT_EQ(sum, 3 * Rounds);
    dc.Reset();
    m_context.ReleaseCached(cachedOne);
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
}

TEST_F(ScriptContextTest, TypedReadsOfOtherTypesAreRefusedWithoutRaising)
{
    ASSERT_TRUE(m_context.Execute("text = 'abc'; flag = true; num = 3"));
    VQ::ScriptDataContext dc;
    ASSERT_TRUE(m_context.FindGlobal("text", dc));
    int number = -1;
    bool boolean = false;
    EXPECT_FALSE(dc.ReadValue(0, number));
    EXPECT_FALSE(dc.ReadValue(0, boolean));
    // A refused read leaves the variable as it was; the caller's default survives.
    EXPECT_EQ(number, -1);
    // The data context is used again without a Reset: the new lookup replaces the old one, and the
    // single Reset at the end still empties the stack.
    ASSERT_TRUE(m_context.FindGlobal("num", dc));
    const char* asText = nullptr;
    EXPECT_TRUE(dc.ReadValue(0, asText)); // Lua's string test accepts numbers
    EXPECT_STREQ(asText, "3");
    int* object = nullptr;
    EXPECT_FALSE(dc.ReadValue(0, object));
    // Arguments can be read only by a native function that a script called. This data context came
    // from a lookup, so the read is refused with a warning although the value is a number.
    EXPECT_FALSE(dc.ReadArg(0, number));
    EXPECT_EQ(WarningsWith("You are allowed to read arguments only when you are in a function called from script!"), 1);
    dc.Reset();
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
}

TEST_F(ScriptContextTest, TablesAreWalkedWithOrWithoutHiddenKeys)
{
    // A name that starts with two underscores counts as hidden. The number key shows that the walk
    // covers more than names.
    ASSERT_TRUE(m_context.Execute("t = { a = 1, __b = 2, [1] = 3 }"));
    struct Case
    {
        bool m_hidden;
        std::vector<std::string> m_expected;
    };
    const Case cases[] = { { false, { "1", "a" } }, { true, { "1", "__b", "a" } } };
    for (const Case& c : cases)
    {
        VQ::ScriptDataContext dc;
        ASSERT_TRUE(m_context.InspectTable("t", dc));
        std::vector<std::string> seen;
        int valueIndex = 0;
        const char* name = nullptr;
        int index = 0;
        while (dc.InspectNextElement(valueIndex, name, index, c.m_hidden))
        {
            // A text key comes as a name, while a number key leaves the name null and gives the
            // index.
            seen.push_back(name ? name : std::to_string(index));
        }
        // Lua walks a table in no fixed order, so the keys are sorted before they are compared. As
        // text, "1" comes before "__b" and that before "a".
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.m_expected);
        dc.Reset();
        EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
    }

    VQ::ScriptDataContext dc;
    ASSERT_TRUE(m_context.FindGlobal("t", dc));
    int valueIndex = -1;
    EXPECT_TRUE(dc.CheckTableElement("a"));
    EXPECT_FALSE(dc.CheckTableElement("zz"));
    // The element is pushed on top of its table, and its position comes back through the pointer.
    // That position is what the reads after it need.
    ASSERT_TRUE(dc.PushTableElement("a", &valueIndex));
    int a = 0;
    ASSERT_TRUE(dc.ReadValue(valueIndex, a));
    EXPECT_EQ(a, 1);
    VQ::ScriptDataContext nested;
    // The element is the number 1, so walking into it is refused with a warning.
    EXPECT_FALSE(dc.InspectTable(valueIndex, nested));
    EXPECT_EQ(WarningsWith("doesn't point to a table!"), 1);
    dc.Reset();
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
}

// Only a key that fits an int is an index: a wider integer or a fraction cut to one would land on
// another element's index, and the callers building properties drop one of the two.
TEST_F(ScriptContextTest, KeysThatAreNoIntIndexAreSkippedWithAWarning)
{
    struct Case
    {
        const char* m_key;
        std::vector<std::string> m_expected;
        const char* m_warning;
    };
    // The first two are the limits of an int and are kept. 4294967297 is 2^32 + 1 and -4294967295
    // is 1 - 2^32: both have 1 in their lower 32 bits, and 1.5 cut to an integer is 1 too, so each
    // would land on the element 'one' that is already there.
    const Case cases[] = {
        { "2147483647", { "1", "2147483647" }, nullptr },
        { "-2147483648", { "-2147483648", "1" }, nullptr },
        { "4294967297", { "1" }, "Table key 4294967297 is no index" },
        { "-4294967295", { "1" }, "Table key -4294967295 is no index" },
        { "1.5", { "1" }, "Table key 1.5 is no index" },
        { "true", { "1" }, "Table key of type boolean is no index" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_key);
        // Warnings are counted for each key on its own, so those of the round before have to go.
        m_trace.Clear();
        ASSERT_TRUE(m_context.Execute((std::string("t = { [1] = 'one', [") + c.m_key + "] = 'two' }").c_str()));
        VQ::ScriptDataContext dc;
        ASSERT_TRUE(m_context.InspectTable("t", dc));
        std::vector<std::string> seen;
        int valueIndex = 0;
        const char* name = nullptr;
        int index = 0;
        while (dc.InspectNextElement(valueIndex, name, index))
        {
            seen.push_back(name ? name : std::to_string(index));
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.m_expected);
        // When no warning is expected, the words common to all of them are searched for and must
        // not be found.
        EXPECT_EQ(WarningsWith(c.m_warning ? c.m_warning : "is no index"), c.m_warning ? 1 : 0);
        dc.Reset();
        EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
    }
}

// Script code also runs outside any call the engine makes: a table's __index function for a field
// the native side reads, a finalizer when it collects garbage or closes the context. Its numbers in text must not follow the user's decimal-comma locale there either.
TEST_F(ScriptContextTest, ScriptCodeRunForANativeReadOrCollectionWritesAndReadsNumbersWithAPoint)
{
    VqTest::ScopedDecimalCommaLocale comma;
    // Without an active comma locale all the checks below would pass and prove nothing, so the
    // test fails here and says why.
    ASSERT_TRUE(comma.Active()) << comma.WhyNot();
    // The three ways to run script code outside Execute: a field read from native code, a full
    // collection, and the end of the context.
    enum class Trigger
    {
        Field,
        Collection,
        Closing
    };
    // The expression is set between the two parts. For the field and tostring(0.5) the script
    // becomes: computed = setmetatable({}, { __index = function(t, key) return tostring(0.5) end
    // }).
    const struct
    {
        Trigger m_trigger;
        const char* m_before; // the script code up to the expression
        const char* m_after;
    } triggers[] = {
        { Trigger::Field, "computed = setmetatable({}, { __index = function(t, key) return ", " end })" },
        { Trigger::Collection, "setmetatable({}, { __gc = function() finalized = ", " end })" },
        { Trigger::Closing, "held = setmetatable({}, { __gc = function() keep(", ") end })" },
    };
    // The first three write numbers. The last one reads: where the locale's comma counted as the
    // decimal sign, '0,5' would be a number, but it has to stay nil. The outer tostring turns that
    // into text, so the result can be read like the others.
    const struct
    {
        const char* m_expression;
        const char* m_expected;
    } cases[] = {
        { "tostring(0.5)", "0.5" },
        { "string.format('%.2f', 0.25)", "0.25" },
        { "-1.5 .. ''", "-1.5" },
        { "tostring(tonumber('0,5'))", "nil" },
    };
    for (const auto& trigger : triggers)
    {
        for (const auto& c : cases)
        {
            const std::string script = std::string(trigger.m_before) + c.m_expression + trigger.m_after;
            if (trigger.m_trigger == Trigger::Closing)
            {
                // Static because a function given to Lua cannot capture anything, and because the
                // text is read after the context is gone.
                static std::string s_kept;
                // Set anew for each case, so a finalizer that did not run cannot pass with the
                // text of the case before.
                s_kept = "not finalized";
                {
                    VQ::ScriptContext closing;
                    lua_pushcfunction(closing.NativeContext(), [](lua_State* l) {
                        s_kept = lua_tostring(l, 1);
                        return 0;
                    });
                    VQ::Internal::vqlua_setglobal(closing.NativeContext(), "keep");
                    // The global "held" keeps the table reachable, so its finalizer runs only when
                    // the context closes at the end of this block.
                    ASSERT_TRUE(closing.Execute(script.c_str())) << script;
                }
                EXPECT_EQ(s_kept, c.m_expected) << script;
                continue;
            }
            ASSERT_TRUE(m_context.Execute(script.c_str())) << m_errors.First();
            VQ::ScriptDataContext dc;
            int valueIndex = 0;
            switch (trigger.m_trigger)
            {
            case Trigger::Field:
                ASSERT_TRUE(m_context.FindGlobal("computed", dc));
                // The table has no fields of its own, so the name does not matter: any read from
                // native code runs the __index function.
                ASSERT_TRUE(dc.PushTableElement("any", &valueIndex)) << script;
                break;
            case Trigger::Collection:
                // Nothing refers to the table with the finalizer, so a full collection runs it,
                // and it stores its text in a global.
                m_context.GarbageCollect();
                ASSERT_TRUE(m_context.FindGlobal("finalized", dc)) << script;
                break;
            // Handled above with a context of its own; listed here so that the switch names each
            // trigger.
            case Trigger::Closing:
                break;
            }
            const char* text = nullptr;
            ASSERT_TRUE(dc.ReadValue(valueIndex, text)) << script;
            EXPECT_STREQ(text, c.m_expected) << script;
            dc.Reset();
            // The next case must not find the result of this one, or a trigger that did nothing
            // would pass.
            ASSERT_TRUE(m_context.Execute("computed = nil; finalized = nil")) << m_errors.First();
        }
    }
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
}

TEST_F(ScriptContextTest, StackTraceIntoSmallBuffersIsCutToFit)
{
    char tiny[20] = {};
    VQ::Internal::LuaStackTrace(m_context.NativeContext(), tiny, sizeof(tiny));
    // The buffer of 20 holds 19 characters of the heading and the closing zero.
    EXPECT_EQ(std::string(tiny), std::string("\n ---------- START STACK TRACE ---------- \n").substr(0, 19));
}

TEST_F(ScriptContextTest, MemoryUsageFollowsGarbageCollection)
{
    // Collects first, so that garbage left from setting up the context is not part of the figure
    // compared with.
    m_context.GarbageCollect();
    const std::size_t before = m_context.GetMemoryUsage();
    ASSERT_TRUE(m_context.Execute("big = {} for i = 1, 100000 do big[i] = i end"));
    const std::size_t grown = m_context.GetMemoryUsage();
    // 100000 integers of 8 bytes take at least 800000 bytes, so a growth of 500000 is a lower
    // bound with room to spare.
    EXPECT_GT(grown, before + 500000);
    // The global was the only reference to the table. Removing it frees nothing yet; the
    // collection below does.
    m_context.RemoveGlobal("big");
    EXPECT_FALSE(m_context.ExistsGlobal("big"));
    m_context.GarbageCollect();
    EXPECT_LT(m_context.GetMemoryUsage(), grown);
}

TEST_F(ScriptContextTest, FinalizersThatReadGlobalsRunSafelyWhileTheContextCloses)
{
    static int s_marks = 0;
    // A static keeps its value when the test is repeated in the same process, so it is set back
    // here.
    s_marks = 0;
    {
        VQ::ScriptContext context;
        lua_pushcfunction(context.NativeContext(), [](lua_State*) {
            ++s_marks;
            return 0;
        });
        VQ::Internal::vqlua_setglobal(context.NativeContext(), "mark");
        // The finalizer reads an undeclared name before it calls mark, so the mark is reached only
        // if that read raises nothing while the context is closing.
        ASSERT_TRUE(context.Execute("keep = setmetatable({}, { __gc = function() local x = undeclaredAtClose; mark() end })"));
        EXPECT_EQ(s_marks, 0);
    }
    EXPECT_EQ(s_marks, 1); // the finalizer ran to its end after the global members were released
}

namespace
{
    // Reenter is bound as a plain function and gets no context, so the test sets this before the
    // script runs.
    VQ::ScriptContext* s_reentered = nullptr;

    //! Calls the script's "recurse" with the next depth: native frames between every two Lua levels.
    int Reenter(int depth)
    {
        VQ::ScriptDataContext dc;
        // The answer when the call cannot be started, fails or returns something else. A failure
        // deep down therefore travels up as an ordinary number and not as an error.
        int result = -1;
        if (s_reentered->Call("recurse", dc))
        {
            dc.PushArg(depth);
            if (!dc.CallExecute() || !dc.ReadValue(0, result))
            {
                result = -1;
            }
        }
        dc.Reset();
        return result;
    }
} // namespace

TEST_F(ScriptContextTest, RunawayRecursionIsReportedAndTheContextGoesOn)
{
    VQ::BehaviorContext behavior;
    behavior.Method("Reenter", &Reenter);
    m_context.BindTo(&behavior);
    s_reentered = &m_context;
    // The recursion has an end of its own: if no limit stopped it, the result would be 100001,
    // which the final check for -1 would notice.
    ASSERT_TRUE(m_context.Execute("function recurse(n) if n > 100000 then return n end return Reenter(n + 1) end"));

    struct Case
    {
        const char* m_script;
        bool m_succeeds;
        const char* m_report;
    };
    // The first script adds 1 to the result of its call, so Lua cannot turn it into a tail call
    // and the stack really grows. The third succeeds because the error is caught by the innermost
    // CallExecute, which reports it and lets Reenter return.
    const Case cases[] = {
        { "local function dive(n) return 1 + dive(n + 1) end\ndive(1)", false, "runaway\"]:1: stack overflow" },
        // Through a metamethod and through a native method, each level is a C call too.
        { "local t = setmetatable({}, { __index = function(t, k) return t[k + 1] end })\nlocal x = t[1]", false, "C stack overflow" },
        // The deepest level fails, and each one above it answers -1 in turn.
        { "deepest = recurse(1)", true, "C stack overflow" },
    };
    for (const Case& c : cases)
    {
        m_errors.clear();
        EXPECT_EQ(m_context.Execute(c.m_script, "runaway"), c.m_succeeds) << c.m_script;
        EXPECT_TRUE(m_errors.Has(c.m_report)) << c.m_script << " -> " << m_errors.First();
        EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0) << c.m_script;
        // Run after each overflow, to show that the stack and the count of nested calls are usable
        // again.
        ASSERT_TRUE(m_context.Execute("afterwards = 6 * 7")) << c.m_script << " -> " << m_errors.First();
        EXPECT_EQ(GlobalInt(m_context, "afterwards"), 42);
    }
    EXPECT_EQ(GlobalInt(m_context, "deepest"), -1);
    // The behavior context is a local and the script context a member that outlives it, so the
    // binding is taken off while both still exist.
    m_context.BindTo(nullptr);
}

TEST_F(ScriptContextTest, RunningOutOfMemoryFailsTheScriptWithAReport)
{
    // 4 MiB: enough to make a state, and soon filled by a loop that keeps each text it builds.
    // Declared outside the block, because the context returns its memory to it when it closes.
    CappedAllocator allocator(4 << 20);
    {
        VQ::ScriptContext context(0, &allocator);
        VqScriptTest::ErrorLog errors(context);
        ASSERT_NE(context.NativeContext(), nullptr);
        EXPECT_FALSE(context.Execute("hoard = {} for i = 1, 1e9 do hoard[i] = tostring(i) .. ' of many' end"));
        EXPECT_GT(allocator.m_refused, 0);
        ASSERT_EQ(errors.size(), 1u) << errors.First();
        EXPECT_EQ(errors.m_entries[0].first, VQ::ScriptContext::ErrorType::Error);
        // The whole text, without a stack trace: Lua does not call the message handler when it
        // runs out of memory.
        EXPECT_EQ(errors.m_entries[0].second, "not enough memory");
        EXPECT_EQ(lua_gettop(context.NativeContext()), 0);
        EXPECT_LE(allocator.m_used, allocator.m_limit);

        // Whatever the script built stays reachable; once it lets go, the context runs again.
        context.RemoveGlobal("hoard");
        // Removing the global only makes the texts unreachable; the memory is back under the limit
        // after the collection.
        context.GarbageCollect();
        errors.clear();
        ASSERT_TRUE(context.Execute("afterwards = 6 * 7")) << errors.First();
        EXPECT_EQ(GlobalInt(context, "afterwards"), 42);
    }
    EXPECT_EQ(allocator.m_used, 0u);
}

// Out of memory at construction leaves a context without a state: every entry then answers as for an empty one
// and none touches the missing state.
TEST_F(ScriptContextTest, AContextWhoseStateCouldNotBeMadeRefusesEveryEntry)
{
    CappedAllocator nothing(0);
    VQ::ScriptContext context(0, &nothing);
    ASSERT_EQ(context.NativeContext(), nullptr);
    VQ::ScriptDataContext dc;
    // Each entry returns true when the context answered as an empty one does. Calls without a
    // result simply return true, so for them the check is that they come back at all.
    struct Case
    {
        const char* m_name;
        std::function<bool()> m_refused;
    };
    const Case cases[] = {
        { "GarbageCollect", [&] { context.GarbageCollect(); return true; } },
        { "GarbageCollectStep", [&] { context.GarbageCollectStep(10); return true; } },
        { "GetMemoryUsage", [&] { return context.GetMemoryUsage() == 0; } },
        { "ExistsGlobal", [&] { return !context.ExistsGlobal("x"); } },
        { "RemoveGlobal", [&] { context.RemoveGlobal("x"); return true; } },
        { "CacheGlobal", [&] { return context.CacheGlobal("x") == -1; } },
        { "ReleaseCached", [&] { context.ReleaseCached(3); return true; } },
        { "FindGlobal", [&] { return !context.FindGlobal("x", dc); } },
        { "FindGlobal cached", [&] { return !context.FindGlobal(3, dc); } },
        { "Call", [&] { return !context.Call("x", dc); } },
        { "CallCached", [&] { return !context.CallCached(3, dc); } },
        { "InspectTable", [&] { return !context.InspectTable("x", dc); } },
        { "InspectTableCached", [&] { return !context.InspectTableCached(3, dc); } },
        { "ReadStack", [&] { return !context.ReadStack(dc); } },
        { "SetRequireHook", [&] { context.SetRequireHook([](lua_State*, VQ::ScriptContext*, const char*) { return 0; }); return true; } },
        { "Execute", [&] { return !context.Execute("x = 1"); } },
        { "EnableDebug", [&] { context.EnableDebug(); context.DisableDebug(); return true; } },
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(c.m_refused()) << c.m_name;
    }
    // Nothing was ever granted, so nothing may have been counted either.
    EXPECT_EQ(nothing.m_used, 0u);
}

// Each step of a call twice, and each stop without its start: a refusal or the state of one call, and the stack
// back where it was once the context is reset.
TEST_F(ScriptContextTest, ACallsStepsTwiceOrOutOfOrderLeaveTheStackAsOneCallDoes)
{
    ASSERT_TRUE(m_context.Execute("calls = 0; function f(x) calls = calls + 1; return x * 2 end; t = { a = 1 }"));
    lua_State* l = m_context.NativeContext();
    VQ::ScriptDataContext dc;
    dc.Reset(); // never started
    // Without a start there is nothing to execute: the call returns false and records an assert,
    // but does not raise.
    EXPECT_EQ(dc.CallExecute(), false);
    EXPECT_TRUE(m_trace.HasAssert("To execute a call you must be in CALLER mode!"));
    m_trace.Clear();

    ASSERT_TRUE(m_context.Call("f", dc));
    ASSERT_TRUE(m_context.Call("f", dc)) << "a second start replaces the first";
    // Only the function of the second start lies there; had the first been left below it, the
    // count would be 2.
    EXPECT_EQ(lua_gettop(l), 1);
    dc.PushArg(21);
    ASSERT_TRUE(dc.CallExecute());
    // The refused second execution must neither run the function again nor disturb its result,
    // which is read after it.
    EXPECT_FALSE(dc.CallExecute()) << "executed once only";
    EXPECT_EQ(GlobalInt(m_context, "calls"), 1);
    int result = 0;
    ASSERT_TRUE(dc.ReadValue(0, result));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(dc.GetNumResults(), 1);
    dc.Reset();
    dc.Reset();
    EXPECT_EQ(lua_gettop(l), 0);
    // The only assert since the clear is that of the second execution, so starting twice and
    // resetting twice are accepted silently.
    EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "To execute a call you must be in CALLER mode! Do you forget to call CallStart?" });

    // A nested window reset after the one it lies in: the outer reset took both off the stack.
    m_trace.Clear();
    VQ::ScriptDataContext outer;
    VQ::ScriptDataContext inner;
    ASSERT_TRUE(m_context.Call("f", outer));
    outer.PushArg(1);
    // This window opens on top of the one for the call, so the outer Reset cuts the stack below
    // both of them.
    ASSERT_TRUE(m_context.InspectTable("t", inner));
    outer.Reset();
    EXPECT_EQ(lua_gettop(l), 0);
    // Its values are gone already. It must not take off anything more, yet it still has to end in
    // the mode of an unused data context.
    inner.Reset();
    EXPECT_EQ(lua_gettop(l), 0);
    EXPECT_EQ(inner.GetMode(), VQ::ScriptDataContext::Mode::None);
}

namespace
{
    //! A context that says when it is gone, so that the tokens of its native functions outlive it safely.
    struct WatchedScriptContext : VQ::ScriptContext
    {
        // Runs before the members and the base are destroyed. Tokens hold a share of the flag, so
        // they can still read it after the context is gone.
        ~WatchedScriptContext() { *m_alive = false; }
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
        // The key given out last; it is raised before use, so the first subscriber gets 1.
        int m_next = 0;
    };

    //! Calls the native callback its upvalue holds; a copy keeps the callback whole if it unsubscribes itself.
    int CallNativeSubscriber(lua_State* l)
    {
        // The upvalue is a bare address that Lua does not own, so the pointer behind it has to
        // live as long as the script can call this function.
        const std::shared_ptr<std::function<void()>> callback =
            *static_cast<std::shared_ptr<std::function<void()>>*>(lua_touserdata(l, lua_upvalueindex(1)));
        (*callback)();
        return 0;
    }
} // namespace

// Native functions a script calls may run the context again, ask it or collect its garbage, and change
// the table the script walks. Closing the state from inside a call it runs is not offered: the call
// would return into a freed state.
TEST(ScriptContextCallbackMatrix, WhatANativeFunctionDoesFromInsideAScriptLeavesTheContextWorking)
{
    // What a callback may ask of the context while the script that called it is still running.
    const std::vector<std::pair<const char*, std::function<void(WatchedScriptContext&)>>> questions = {
        { "a global read", [](WatchedScriptContext& context) { EXPECT_TRUE(context.ExistsGlobal("subscribers")); } },
        { "a full garbage collection",
            [](WatchedScriptContext& context)
            {
                context.GarbageCollect();
                EXPECT_GT(context.GetMemoryUsage(), 0u);
            } },
    };
    for (const auto& [name, ask] : questions)
    {
        SCOPED_TRACE(name);
        VqTest::RecordingTrace trace;
        VqTest::CallbackCalls<WatchedScriptContext> calls;
        calls.make = []
        {
            auto context = std::make_unique<WatchedScriptContext>();
            EXPECT_TRUE(context->Execute("subscribers = {}"));
            return context;
        };
        calls.subscribe = [](WatchedScriptContext& context, std::function<void()> callback) -> std::shared_ptr<void>
        {
            const int key = ++context.m_next;
            // On the heap because the closure stores its address. Lua will not free it; the token
            // returned below does.
            auto* held = new std::shared_ptr<std::function<void()>>(std::make_shared<std::function<void()>>(std::move(callback)));
            lua_State* l = context.NativeContext();
            VQ::Internal::vqlua_getglobal(l, "subscribers");
            lua_pushlightuserdata(l, held);
            lua_pushcclosure(l, &CallNativeSubscriber, 1);
            // Stores the closure in the table and takes it off the stack; the line after removes
            // the table, so subscribing leaves the stack as it was.
            lua_rawseti(l, -2, key);
            lua_pop(l, 1);
            VQ::ScriptContext* const raw = &context;
            // The removal runs a script on the context through a raw pointer, which is why the
            // token is given the flag that says whether the context still exists.
            std::shared_ptr<void> unsubscribe = VqTest::UnsubscribingToken(context.m_alive,
                [raw, key]
                {
                    // Lua allows an existing field to be set to nil while pairs walks the table,
                    // so a subscriber may remove itself or another one during the trigger.
                    const std::string script = "subscribers[" + std::to_string(key) + "] = nil";
                    EXPECT_TRUE(raw->Execute(script.c_str()));
                });
            // A shared pointer made with a deleter runs it even for a null pointer, so this acts
            // as a pure scope guard. The order inside matters: the closure leaves the table first
            // and only then is the block it points to freed.
            return std::shared_ptr<void>(nullptr, [unsubscribe, held](void*) mutable
                {
                    unsubscribe.reset();
                    delete held;
                });
        };
        calls.trigger = [](WatchedScriptContext& context)
        { EXPECT_TRUE(context.Execute("for _, subscriber in pairs(subscribers) do subscriber() end")); };
        calls.ask = ask;
        calls.clear = [](WatchedScriptContext& context)
        { EXPECT_TRUE(context.Execute("for key in pairs(subscribers) do subscribers[key] = nil end")); };
        // A native function called by the script would return into a closed state, so the matrix
        // is told to leave out that case.
        calls.destroyableFromInside = false;
        VqTest::RunCallbackMatrix(calls);
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
        EXPECT_TRUE(trace.Errors().empty()) << ::testing::PrintToString(trace.Errors());
    }
}

namespace
{
    int Doubled(int value) { return 2 * value; }
    int s_boundAnswer = 7;
    int BoundAnswer() { return s_boundAnswer; }
} // namespace

// The behavior context may go before a context bound to it: what the scripts kept of it (a function held in a
// variable, a property read through the globals) then answers as removed, never calls into the freed records.
TEST_F(ScriptContextTest, ABehaviorContextDestroyedWhileBoundLeavesNothingOfItCallable)
{
    VqTest::ScopedFreedMemoryPoison poison;
    auto behavior = std::make_unique<VQ::BehaviorContext>();
    behavior->Method("Twice", &Doubled);
    // The null in place of a setter gives the script a property it can only read.
    behavior->Property("Answer", &BoundAnswer, nullptr);
    m_context.BindTo(behavior.get());
    // Keeps the function in a variable of the script's own, beside the bound name, and uses both
    // bindings once: 2 * 21 + 7 is 49.
    ASSERT_TRUE(m_context.Execute("kept = Twice before = Twice(21) + Answer")) << m_errors.First();
    EXPECT_EQ(GlobalInt(m_context, "before"), 49);

    // Destroyed while still bound, and its freed memory is overwritten, so a later call through an
    // old record would show.
    behavior.reset();
    m_errors.clear();
    // The kept function still exists in the script but answers with a report and no value. The
    // script succeeds, and "after" stays nil, which reads as -1000 below.
    EXPECT_TRUE(m_context.Execute("after = kept(21)")) << m_errors.First();
    EXPECT_TRUE(m_errors.Has("was removed from reflection and can no longer be called")) << m_errors.First();
    // The bound name itself is gone from the globals, so this calls nil and raises, unlike the
    // kept function.
    EXPECT_FALSE(m_context.Execute("again = Twice(21)"));
    ASSERT_TRUE(m_context.Execute("property = Answer")) << m_errors.First();
    EXPECT_EQ(GlobalInt(m_context, "after"), -1000);
    EXPECT_EQ(GlobalInt(m_context, "property"), -1000);
    EXPECT_EQ(m_context.GetBoundContext(), nullptr);

    // Bound again afterwards, the context serves the new one.
    VQ::BehaviorContext next;
    next.Method("Twice", &Doubled);
    m_context.BindTo(&next);
    ASSERT_TRUE(m_context.Execute("rebound = Twice(4)")) << m_errors.First();
    EXPECT_EQ(GlobalInt(m_context, "rebound"), 8);
    m_context.BindTo(nullptr);
}

// A binding put off until the first use waits for a context that may go first: it goes with it, and the first
// use finds nothing bound instead of walking the freed context's tables.
TEST(ScriptContextPendingBinding, ABindingWaitingForAContextThatIsDestroyedIsDropped)
{
    auto gone = std::make_unique<VQ::BehaviorContext>();
    gone->Method("Twice", &Doubled);
    VQ::ScriptContext context;
    // Only notes the behavior context. It is destroyed on the next line, before any use of the
    // script context could have bound it.
    context.BindWhenFirstUsed(gone.get());
    gone.reset();
    // The first use, at which a waiting binding would be carried out.
    EXPECT_TRUE(context.Execute("x = 1"));
    EXPECT_EQ(context.GetBoundContext(), nullptr);

    VQ::BehaviorContext next;
    next.Method("Twice", &Doubled);
    context.BindWhenFirstUsed(&next);
    // This use carries out the new binding before the script runs; otherwise Twice would be nil
    // and the call would fail.
    ASSERT_TRUE(context.Execute("y = Twice(5)"));
    EXPECT_EQ(context.GetBoundContext(), &next);
    int y = 0;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(context, "y", y));
    EXPECT_EQ(y, 10);
    // Locals are destroyed in reverse order, so the behavior context would go before the script
    // context; the binding is taken off while both exist.
    context.BindTo(nullptr);
}

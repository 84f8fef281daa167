/*
 * Runs Lua chunks under the script debugger and checks where it stops, what it reads and writes
 * there, and what it leaves behind afterwards. Most tests share a fixture with a bound native
 * class and debugging already enabled: OnBreak installs a handler, Break places a breakpoint, and
 * Execute then runs the chunk, calling the handler in the middle of that run. Handlers put what
 * they see into locals or the list of hit lines, which are compared once Execute has returned. The
 * debugger belongs to the context and ends with DisableDebug, so a pointer to it must be fetched
 * again after debugging is switched off and on. The last tests build contexts of their own and
 * hand make, start, stop and trigger lambdas to the shared matrix runners.
 */
#include "Common/DecimalCommaLocale.h"
#include "Common/PoisonFreedMemory.h"
#include "Common/RecordingTrace.h"
#include "ScriptTestUtils.h"

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptContextDebug.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Script/TickBusBehaviorHandler.h>

#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using Debugger = VQ::ScriptContextDebug;

    // Bound under its own name with a method, a writable property and a read-only one, so a single
    // object covers the member kinds the debugger has to tell apart.
    struct Gauge
    {
        // The tests compare this id with the type id of a debug value and with the ids passed to
        // the enumeration callbacks.
        VQ_RTTI(Gauge, "{4C1E2A7B-3D5F-4B6A-9E8C-7F1A2B3C4D5E}")
        virtual ~Gauge() = default;
        int Get() const { return m_level; }
        void Set(int level) { m_level = level; }
        // Bound as a getter with a null setter, which is what makes the Fixed property read-only
        // in the debugger.
        int Fixed() const { return 9; }
        // The object test relies on this start value: it reads "4.000000" through the debugger
        // before it writes 12.
        int m_level = 4;
    };

    // Bound without a class, so the enumeration of globals reports it with a null type id.
    int TwiceNative(int value) { return value * 2; }

    // Owns a context with debugging enabled for one test. Handlers run inside Execute, so whatever
    // they capture by reference has to be alive while a script runs.
    class ScriptContextDebugTest : public ::testing::Test
    {
    protected:
        ScriptContextDebugTest()
        {
            // Get is bound twice, as a method and as the getter of Level; the enumeration test
            // expects to see both.
            m_behavior.Class<Gauge>()->Method("Get", &Gauge::Get)->Property("Level", &Gauge::Get, &Gauge::Set)->Property("Fixed", &Gauge::Fixed, nullptr);
            m_behavior.Method("Twice", &TwiceNative);
            m_context.BindTo(&m_behavior);
            m_context.EnableDebug();
            // The context gives a null debugger while debugging is disabled, so this comes after
            // EnableDebug. The pointer is borrowed: DisableDebug leaves it dangling, and a test
            // that calls it must assign m_debug anew.
            m_debug = m_context.GetDebugContext();
        }

        // The body runs before the members are destroyed, so objects the script left over are
        // collected while the context and the bindings of their classes both still exist.
        ~ScriptContextDebugTest() override { m_context.GarbageCollect(); }

        //! Breaks with the given handler; each hit records its line first.
        void OnBreak(std::function<void(const Debugger::Breakpoint&)> handler = {})
        {
            // The handler is captured by value, so the callback does not depend on the parameter,
            // which is gone when OnBreak returns.
            Debugger::BreakpointCallback callback = [this, handler](Debugger*, const Debugger::Breakpoint* breakpoint) {
                // This has to come before the handler: a handler may disable debugging, and the
                // breakpoint pointed to goes with the debugger.
                m_hits.push_back(breakpoint->m_lineNumber);
                // Calling an empty std::function throws, so a test that passes no handler just
                // collects line numbers.
                if (handler)
                {
                    handler(*breakpoint);
                }
            };
            m_debug->EnableBreakpoints(callback);
        }

        // A hit count of -1 stops at each pass over the line and an empty condition always holds.
        // A positive count n stops from the nth pass on, not at the nth alone.
        void Break(const char* source, int line, int hitCount = -1, const char* condition = "")
        {
            Debugger::Breakpoint breakpoint;
            breakpoint.m_sourceName = source;
            breakpoint.m_lineNumber = line;
            breakpoint.m_hitCount = hitCount;
            breakpoint.m_condition = condition;
            m_debug->AddBreakpoint(breakpoint);
        }

        // Looks a name up as the debugger's user would type it: a plain name finds locals and then
        // globals, a leading ":" goes straight to the globals, and "." or "[ ]" descend into
        // tables. The value is returned even when the lookup failed, so a caller that needs to
        // know must pass found.
        Debugger::DebugValue Get(const char* name, bool* found = nullptr)
        {
            Debugger::DebugValue value;
            value.m_name = name;
            const bool ok = m_debug->GetValue(value);
            if (found)
            {
                *found = ok;
            }
            return value;
        }

        // Returns null when no element has that name. The result points into the value passed in,
        // which must therefore be a variable that outlives it, not a temporary.
        static const Debugger::DebugValue* Element(const Debugger::DebugValue& value, const std::string& name)
        {
            for (const auto& element : value.m_elements)
            {
                if (element.m_name == name)
                {
                    return &element;
                }
            }
            return nullptr;
        }

        // Declaration order matters from here on. Members are destroyed last to first, so the
        // error log goes before the context it was made with, and the context before the behavior
        // context it is bound to.
        VqTest::RecordingTrace m_trace;
        VQ::BehaviorContext m_behavior;
        VQ::ScriptContext m_context;
        VqScriptTest::ErrorLog m_errors{ m_context };
        Debugger* m_debug = nullptr;
        // The lines stopped at, in order and with repeats. It grows over successive runs until a
        // test clears it.
        std::vector<int> m_hits;
    };

    const char* const LoopScript = "local total = 0\n"
                                   "for i = 1, 5 do\n"
                                   "  g = i\n"
                                   "end\n"
                                   "result = total\n";
} // namespace

TEST_F(ScriptContextDebugTest, BreakpointsMatchBySourceLineHitCountAndCondition)
{
    struct Case
    {
        const char* m_breakSource;
        const char* m_chunkName;
        int m_hitCount;
        const char* m_condition;
        std::vector<int> m_expected;
    };
    // A hit count of 3 lets passes 1 and 2 go by and stops at passes 3, 4 and 5. The condition on
    // g holds at the fifth pass alone, where g is still 4 from the fourth. A condition that does
    // not compile or raises an error counts as not met.
    const Case cases[] = {
        { "a.lua", "a.lua", -1, "", { 3, 3, 3, 3, 3 } },
        // The key "3 a.lua" contains the chunk name "a.lu".
        { "a.lua", "a.lu", -1, "", { 3, 3, 3, 3, 3 } },
        { "a.lua", "b.lua", -1, "", {} },
        { "a.lua", "a.lua", 3, "", { 3, 3, 3 } },
        { "a.lua", "a.lua", 1, "", { 3, 3, 3, 3, 3 } },
        // The condition sees the globals as they are before the line runs.
        { "a.lua", "a.lua", -1, "return g == 4", { 3 } },
        { "a.lua", "a.lua", -1, "return (", {} },
        { "a.lua", "a.lua", -1, "error('x')", {} },
    };
    for (const Case& c : cases)
    {
        m_hits.clear();
        // The rows share one debugger, and adding a breakpoint where one exists keeps the old one.
        // Without this removal, each row after the first would run with the hit count and
        // condition of the first. On the first row there is nothing to remove, which does no harm.
        Debugger::Breakpoint old;
        old.m_sourceName = "a.lua";
        old.m_lineNumber = 3;
        m_debug->RemoveBreakpoint(old);
        // Gives the condition on g a known start; otherwise the first pass would see the 5 left by
        // the row before.
        m_context.Execute("g = 0");
        OnBreak();
        Break(c.m_breakSource, 3, c.m_hitCount, c.m_condition);
        // The script must succeed in the rows with a broken condition too: the failure belongs to
        // the condition and does not reach the chunk.
        EXPECT_TRUE(m_context.Execute(LoopScript, c.m_chunkName)) << c.m_chunkName;
        EXPECT_EQ(m_hits, c.m_expected) << c.m_chunkName << " " << c.m_hitCount << " " << c.m_condition;
    }
    // The two broken conditions must not have been reported as script errors either.
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
}

TEST_F(ScriptContextDebugTest, AddingAnExistingBreakpointKeepsTheFirstAndRemovalStopsBreaking)
{
    OnBreak();
    Break("a.lua", 3, 3);
    // Same source and line as the one just added. If it replaced the first, the loop would stop
    // five times instead of three.
    Break("a.lua", 3, -1);
    ASSERT_TRUE(m_context.Execute(LoopScript, "a.lua"));
    EXPECT_EQ(m_hits.size(), 3u);

    m_hits.clear();
    // Source and line are enough to identify a breakpoint: this one finds the breakpoint that was
    // added with a hit count of 3.
    Debugger::Breakpoint breakpoint;
    breakpoint.m_sourceName = "a.lua";
    breakpoint.m_lineNumber = 3;
    m_debug->RemoveBreakpoint(breakpoint);
    EXPECT_FALSE(m_debug->HasBreakpoint(breakpoint));
    ASSERT_TRUE(m_context.Execute(LoopScript, "a.lua"));
    EXPECT_TRUE(m_hits.empty());

    // Without a callback a breakpoint stops nothing.
    Break("a.lua", 3);
    m_debug->DisableBreakpoints();
    ASSERT_TRUE(m_context.Execute(LoopScript, "a.lua"));
    EXPECT_TRUE(m_hits.empty());
}

TEST_F(ScriptContextDebugTest, SteppingIntoOverAndOut)
{
    const char* script = "function f(a)\n"
                         "  local b = a * 2\n"
                         "  return b\n"
                         "end\n"
                         "local x = f(3)\n"
                         "local y = x + 1\n"
                         "done = y\n";
    OnBreak([this](const Debugger::Breakpoint& breakpoint) {
        switch (breakpoint.m_lineNumber)
        {
        case 5:
            m_debug->StepInto();
            break;
        case 2:
            m_debug->StepOver();
            break;
        case 3:
            m_debug->StepOut();
            break;
        case 6:
            // At the outermost level stepping out cancels stepping.
            m_debug->StepOut();
            break;
        default:
            break;
        }
    });
    // This is the one real breakpoint; the other three stops come from stepping.
    Break("step.lua", 5);
    ASSERT_TRUE(m_context.Execute(script, "step.lua"));
    EXPECT_EQ(m_hits, (std::vector<int>{ 5, 2, 3, 6 }));
    int done = 0;
    EXPECT_TRUE(VqScriptTest::ReadGlobal(m_context, "done", done));
    EXPECT_EQ(done, 7);

    // Drops what was recorded so far, so the comparison below sees the three warnings alone.
    // Outside a breakpoint callback the step calls warn and do not crash.
    m_trace.Clear();
    m_debug->StepInto();
    m_debug->StepOver();
    m_debug->StepOut();
    EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "Script: You can call StepInto only from Breakpoint callback!",
                                      "Script: You can call StepOver only from Breakpoint callback!",
                                      "Script: You can call StepOut only from Breakpoint callback!" }));
}

TEST_F(ScriptContextDebugTest, LocalsAreListedReadAndWrittenAtABreakpoint)
{
    const char* script = "local t = { x = { 10, 20, 30 }, name = 'n' }\n"
                         "t.self = t\n"
                         "local n = 5\n"
                         "result = n + t.x[2]\n";
    std::vector<std::string> locals;
    OnBreak([&](const Debugger::Breakpoint&) {
        Debugger::EnumLocalCallback collect = [&](const char* name, VQ::ScriptDataContext&) {
            locals.push_back(name);
            return true;
        };
        m_debug->EnumLocals(collect);

        bool found = false;
        // A path may mix field names and indices. The number comes back as text with at least six
        // decimals, and as an editable value.
        const Debugger::DebugValue item = Get("t.x[2]", &found);
        EXPECT_TRUE(found);
        EXPECT_EQ(item.m_value, "20.000000");
        EXPECT_EQ(item.m_type, LUA_TNUMBER);
        EXPECT_EQ(item.m_flags, Debugger::DebugValue::Editable);

        const Debugger::DebugValue table = Get("t", &found);
        ASSERT_TRUE(found);
        EXPECT_EQ(table.m_value, "{...}");
        // The table holds itself, so reading it without a check for tables already visited would
        // never end.
        const Debugger::DebugValue* self = Element(table, "self");
        ASSERT_NE(self, nullptr);
        // The table is read once; its reference to itself shows no elements.
        EXPECT_EQ(self->m_value, "{...}");
        EXPECT_TRUE(self->m_elements.empty());
        const Debugger::DebugValue* x = Element(table, "x");
        ASSERT_NE(x, nullptr);
        // Elements with an integer key are named with brackets, "[3]", while string keys appear
        // bare, like "name".
        ASSERT_NE(Element(*x, "[3]"), nullptr);
        EXPECT_EQ(Element(*x, "[3]")->m_value, "30.000000");
        EXPECT_EQ(Element(table, "name")->m_value, "n");

        // ":" skips the locals, and there is no global n.
        Get(":n", &found);
        EXPECT_FALSE(found);
        // The path fails at its first name, and the lookup must report that instead of indexing
        // nil.
        Get("missing.field", &found);
        EXPECT_FALSE(found);
        // A field that is absent counts as not found; it is not returned as a nil value.
        Get("t.nothing", &found);
        EXPECT_FALSE(found);
        Get("  ", &found);
        EXPECT_FALSE(found);

        // One value is reused for the writes below. The text in m_value is converted according to
        // m_type, so both must be set to match before a call.
        Debugger::DebugValue write;
        // Without a prefix the name reaches the local variable of the stopped frame.
        write.m_name = "n";
        write.m_type = LUA_TNUMBER;
        write.m_value = "7";
        EXPECT_TRUE(m_debug->SetValue(write));
        write.m_name = "t.x[2]";
        write.m_value = "1";
        EXPECT_TRUE(m_debug->SetValue(write));
        // The ":" prefix addresses the globals, and writing to a name that does not exist yet
        // creates it.
        write.m_name = ":fromDebugger";
        write.m_type = LUA_TSTRING;
        write.m_value = "hello";
        EXPECT_TRUE(m_debug->SetValue(write));
        // A prefix with no name after it addresses nothing and is refused.
        write.m_name = ":";
        EXPECT_FALSE(m_debug->SetValue(write));
        // Metatables and weak modes are never written.
        write.m_name = "t.__mode";
        EXPECT_TRUE(m_debug->SetValue(write));
    });
    Break("locals.lua", 4);
    ASSERT_TRUE(m_context.Execute(script, "locals.lua"));
    EXPECT_EQ(locals, (std::vector<std::string>{ "t", "n" }));
    int result = 0;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "result", result));
    // The written values give 7 + 1 = 8; with the script's own values it would be 5 + 20 = 25.
    EXPECT_EQ(result, 8);
    const char* text = nullptr;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "fromDebugger", text));
    EXPECT_STREQ(text, "hello");
    EXPECT_TRUE(m_context.Execute("assert(rawget(getmetatable(t) or {}, '__mode') == nil)"));
}

TEST_F(ScriptContextDebugTest, NativeObjectsShowTheirPropertiesAndTakeWrites)
{
    OnBreak([&](const Debugger::Breakpoint&) {
        bool found = false;
        const Debugger::DebugValue gauge = Get("gauge", &found);
        ASSERT_TRUE(found);
        EXPECT_EQ(gauge.m_type, LUA_TUSERDATA);
        EXPECT_EQ(gauge.m_typeId, VQ::VqTypeInfo<Gauge>::Uuid());
        // The object as a whole is read-only, while its properties carry flags of their own. A
        // write therefore goes through the elements.
        EXPECT_EQ(gauge.m_flags, Debugger::DebugValue::ReadOnly);
        const Debugger::DebugValue* level = Element(gauge, "Level");
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->m_value, "4.000000");
        // Tested as a bit, because other flags may be set beside it.
        EXPECT_EQ(level->m_flags & Debugger::DebugValue::ReadOnly, 0);
        const Debugger::DebugValue* fixed = Element(gauge, "Fixed");
        ASSERT_NE(fixed, nullptr);
        EXPECT_NE(fixed->m_flags & Debugger::DebugValue::ReadOnly, 0);
        // The metatable that makes the userdata work is an internal detail and must not be listed
        // among the properties.
        EXPECT_EQ(Element(gauge, "__metatable__"), nullptr);

        // A value from a debugger carries no type id; the object's class is used.
        Debugger::DebugValue write;
        // The write names the object and lists the one property to change. Level then goes through
        // the setter of the live object, not into a copy of it.
        write.m_name = "gauge";
        write.m_type = LUA_TUSERDATA;
        Debugger::DebugValue element;
        element.m_name = "Level";
        element.m_type = LUA_TNUMBER;
        element.m_value = "12";
        write.m_elements.push_back(element);
        EXPECT_TRUE(m_debug->SetValue(write));
    });
    Break("object.lua", 2);
    ASSERT_TRUE(m_context.Execute("local gauge = Gauge()\n"
                                  "level = gauge.Level\n",
        "object.lua"));
    int level = 0;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "level", level));
    EXPECT_EQ(level, 12);
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
}

// The text lists the frame stopped at first, then its callers, then a line about native code.
// Recording is switched on before the run so that the calls of the run are seen from the start.
TEST_F(ScriptContextDebugTest, RecordedCallStackIsWrittenInnermostFirst)
{
    m_debug->SetRecordCallstack(true);
    std::string trace;
    std::string cut;
    OnBreak([&](const Debugger::Breakpoint&) {
        char buffer[4096];
        m_debug->StackTrace(buffer, sizeof(buffer));
        trace = buffer;
        // Too small on purpose: the text has to be cut at 19 characters to leave room for the
        // terminating zero.
        char small[20];
        m_debug->StackTrace(small, sizeof(small));
        cut = small;
    });
    Break("stack.lua", 2);
    ASSERT_TRUE(m_context.Execute("function f(a, s)\n"
                                  "  return a\n"
                                  "end\n"
                                  "f(3, 'x')\n",
        "stack.lua"));
    const std::size_t inner = trace.find("[Lua] stack.lua (2) : f(3.000000, x)\n");
    const std::size_t main = trace.find("[main] stack.lua (4) : [ScriptStart]()\n");
    const std::size_t code = trace.find("[C++] Code tracing not enabled!\n");
    EXPECT_NE(inner, std::string::npos) << trace;
    EXPECT_NE(main, std::string::npos) << trace;
    EXPECT_NE(code, std::string::npos) << trace;
    EXPECT_LT(inner, main);
    EXPECT_LT(main, code);
    EXPECT_EQ(cut.size(), 19u);
    // The short text must be the beginning of the long one, not its end or a separate message.
    EXPECT_EQ(trace.compare(0, cut.size(), cut), 0);
    // Every push of the run was popped again.
    EXPECT_TRUE(m_debug->GetCallstack().empty());
}

// A coroutine has a Lua stack of its own, and the debugger must read from the one that is stopped,
// not from the thread that started the script.
TEST_F(ScriptContextDebugTest, ACallInsideACoroutineShowsItsOwnArgumentsAndLocals)
{
    m_debug->SetRecordCallstack(true);
    std::string trace;
    std::string local;
    std::string global;
    std::vector<std::string> locals;
    OnBreak([&](const Debugger::Breakpoint&) {
        char buffer[4096];
        m_debug->StackTrace(buffer, sizeof(buffer));
        trace = buffer;
        // Neither name has a prefix. "s" is a local of f on the coroutine's stack, and "g" is no
        // local there, so the lookup goes on to the globals.
        local = Get("s").m_value;
        global = Get("g").m_value;
        Debugger::EnumLocalCallback collect = [&](const char* name, VQ::ScriptDataContext&) {
            locals.push_back(name);
            return true;
        };
        m_debug->EnumLocals(collect);
    });
    Break("co.lua", 3);
    // The coroutine's function receives 'other' and 'values' but calls f with 3 and 'x'. Reading
    // the wrong frame or thread would show the former in the trace.
    ASSERT_TRUE(m_context.Execute("g = 'seen'\n"
                                  "function f(a, s)\n"
                                  "  return a\n"
                                  "end\n"
                                  "coroutine.wrap(function(...) f(3, 'x') end)('other', 'values')\n",
        "co.lua"));
    EXPECT_NE(trace.find("[Lua] co.lua (3) : f(3.000000, x)\n"), std::string::npos) << trace;
    EXPECT_EQ(local, "x");
    EXPECT_EQ(global, "seen");
    // Just the locals of f: the enclosing coroutine function adds none.
    EXPECT_EQ(locals, (std::vector<std::string>{ "a", "s" }));
}

TEST_F(ScriptContextDebugTest, EnumeratesBoundClassesAndGlobals)
{
    struct Seen
    {
        std::vector<std::string> m_classes;
        std::vector<std::string> m_members;
    } seen;
    // The lambdas capture nothing and reach the test's data through the user pointer, passed last.
    // Returning true asks for the next entry.
    m_debug->EnumRegisteredClasses(
        [](const char* name, const VQ::Uuid&, void* user) {
            static_cast<Seen*>(user)->m_classes.push_back(name);
            return true;
        },
        [](const VQ::Uuid* typeId, const char* name, const char*, void* user) {
            // The type id can be null, so it is checked before it is compared. Members of other
            // classes are let through without being recorded.
            if (typeId && *typeId == VQ::VqTypeInfo<Gauge>::Uuid())
            {
                static_cast<Seen*>(user)->m_members.push_back(std::string("method ") + name);
            }
            return true;
        },
        [](const VQ::Uuid* typeId, const char* name, bool canRead, bool canWrite, void* user) {
            if (typeId && *typeId == VQ::VqTypeInfo<Gauge>::Uuid())
            {
                // The access flags become part of the text: Level gives "property Level rw" and
                // Fixed, which has no setter, "property Fixed r".
                static_cast<Seen*>(user)->m_members.push_back(std::string("property ") + name + (canRead ? " r" : "") + (canWrite ? "w" : ""));
            }
            return true;
        },
        &seen);
    EXPECT_NE(std::find(seen.m_classes.begin(), seen.m_classes.end(), "Gauge"), seen.m_classes.end());
    // Each entry is searched for separately, so the order of the enumeration and further members
    // do not matter.
    for (const char* expected : { "method Get", "property Level rw", "property Fixed r" })
    {
        EXPECT_NE(std::find(seen.m_members.begin(), seen.m_members.end(), expected), seen.m_members.end()) << expected;
    }

    std::vector<std::string> globals;
    m_debug->EnumRegisteredGlobals(
        [](const VQ::Uuid* typeId, const char* name, const char*, void* user) {
            // Globals use the same callback type as class methods, and the null id is what tells
            // them apart.
            EXPECT_EQ(typeId, nullptr);
            static_cast<std::vector<std::string>*>(user)->push_back(name);
            return true;
        },
        [](const VQ::Uuid*, const char*, bool, bool, void*) { return true; }, &globals);
    EXPECT_NE(std::find(globals.begin(), globals.end(), "Twice"), globals.end());

    // A false return stops the enumeration at once.
    int calls = 0;
    // The class callback refuses on its first call. With more than one class to report, a count
    // above 1 would mean the answer was ignored.
    m_debug->EnumRegisteredClasses(
        [](const char*, const VQ::Uuid&, void* user) {
            ++*static_cast<int*>(user);
            return false;
        },
        [](const VQ::Uuid*, const char*, const char*, void*) { return true; },
        [](const VQ::Uuid*, const char*, bool, bool, void*) { return true; }, &calls);
    EXPECT_EQ(calls, 1);
}

// A frame or level that is not taken back costs little once, so the test repeats a call 200000
// times, where a leak would show in the level and in the size of the call stack.
TEST_F(ScriptContextDebugTest, AnEndlessLoopKeepsTheDebuggerBoundedAndCanBeEndedFromABreakpoint)
{
    m_debug->SetRecordCallstack(true);
    const char* script = "running = true\n"
                         "local n = 0\n"
                         "local function tick() n = n + 1 end\n"
                         "while running do\n"
                         "  tick()\n"
                         "end\n"
                         "ticks = n\n";
    // Neither 0 nor -1, the two levels the test expects, so a handler that never ran cannot pass
    // for a correct answer.
    int level = -100;
    std::size_t recorded = 0;
    OnBreak([&](const Debugger::Breakpoint&) {
        level = m_debug->GetCurrentStackLevel();
        recorded = m_debug->GetCallstack().size();
        // The script's own condition is the only way out of its loop.
        Debugger::DebugValue stop;
        // running is a global, so the prefix is needed. The loop tests it again after the current
        // pass and ends.
        stop.m_name = ":running";
        stop.m_type = LUA_TBOOLEAN;
        stop.m_value = "false";
        EXPECT_TRUE(m_debug->SetValue(stop));
    });
    const int laps = 200000;
    Break("loop.lua", 5, laps);
    ASSERT_TRUE(m_context.Execute(script, "loop.lua")) << m_errors.First();
    EXPECT_EQ(m_hits, std::vector<int>{ 5 });
    // After laps - 1 calls of tick, the main chunk is still the only level and the
    // call stack holds just the native entry and the chunk.
    EXPECT_EQ(level, 0);
    EXPECT_EQ(recorded, 2u);
    int ticks = 0;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "ticks", ticks));
    EXPECT_EQ(ticks, laps);
    // Level -1 means that no script is running, and 0 is the main chunk of a running one.
    EXPECT_EQ(m_debug->GetCurrentStackLevel(), -1);
    EXPECT_TRUE(m_debug->GetCallstack().empty());
}

TEST_F(ScriptContextDebugTest, AFailedScriptOrASuspendedCoroutineLeavesNoLevelsOrCallStackBehind)
{
    m_debug->SetRecordCallstack(true);
    struct Case
    {
        const char* m_script;
        const char* m_report; //!< null: the script runs through
    };
    // The order of the rows matters: the third leaves a suspended coroutine in the global co, and
    // the fourth resumes that same coroutine in a new run.
    const Case cases[] = {
        { "local function dive(n) return 1 + dive(n + 1) end\ndive(1)", "stack overflow" },
        { "local function a() error('deep fault') end\nlocal function b() a() end\nb()", "deep fault" },
        // The coroutine's frames wait inside its yield: they never return while the script runs.
        { "co = coroutine.create(function() coroutine.yield() end)\ncoroutine.resume(co)\n", nullptr },
        // Resumed by a later run, they return there.
        { "coroutine.resume(co)\n", nullptr },
    };
    for (const Case& c : cases)
    {
        m_errors.clear();
        // The run must fail exactly where a report is expected: the first two rows fail, the
        // coroutine rows succeed.
        EXPECT_EQ(m_context.Execute(c.m_script, "fail.lua"), c.m_report == nullptr) << c.m_script;
        EXPECT_TRUE(!c.m_report || m_errors.Has(c.m_report)) << c.m_script << " -> " << m_errors.First();
        // Checked after each row, so frames abandoned by an error or a yield are found at the row
        // that caused them and not blamed on a later one.
        EXPECT_EQ(m_debug->GetCurrentStackLevel(), -1) << c.m_script;
        EXPECT_TRUE(m_debug->GetCallstack().empty()) << c.m_script << ": " << m_debug->GetCallstack().size();
    }
    // A script run after them starts at the outermost level again.
    int level = -100;
    OnBreak([&](const Debugger::Breakpoint&) { level = m_debug->GetCurrentStackLevel(); });
    Break("after.lua", 1);
    ASSERT_TRUE(m_context.Execute("done = 1\n", "after.lua"));
    // A level kept from one of the runs before would show here as a number above 0.
    EXPECT_EQ(level, 0);
}

// An error the script catches itself unwinds frames that send no return event: they stayed counted, the call
// stack showed them above the frame stopped at (with its line), and a loop of caught errors grew it without end.
TEST_F(ScriptContextDebugTest, ErrorsTheScriptCatchesLeaveNoFramesBehind)
{
    m_debug->SetRecordCallstack(true);
    const char* const scripts[] = {
        "local function bad() error('x') end\nfor i = 1, 3 do pcall(bad) end\ndone = 1\n",
        "local function bad() error('x') end\nfor i = 1, 3 do coroutine.resume(coroutine.create(bad)) end\ndone = 1\n",
        "local function bad() local t = nil; return t.x end\nfor i = 1, 3 do pcall(function() pcall(bad) bad() end) end\ndone = 1\n",
        "local function bad() error('x') end\nfor i = 1, 3 do pcall(coroutine.wrap(bad)) end\ndone = 1\n",
        "local function deep() local function f(n) if n == 0 then error('x') end return f(n - 1) end f(3) end\nfor i = 1, 3 do pcall(coroutine.wrap(deep)) end\ndone = 1\n",
        "local co = coroutine.wrap(function() coroutine.yield(1) error('x') end)\nco() pcall(co)\ndone = 1\n",
        "local function inner() error('x') end\nfor i = 1, 3 do pcall(coroutine.wrap(function() pcall(coroutine.wrap(inner)) error('y') end)) end\ndone = 1\n",
    };
    for (const char* script : scripts)
    {
        int level = -100;
        std::string trace;
        // Installed again for each script, because level and trace belong to the loop body: the
        // handler of the pass before refers to variables that are gone.
        OnBreak([&](const Debugger::Breakpoint&) {
            level = m_debug->GetCurrentStackLevel();
            char buffer[4096];
            m_debug->StackTrace(buffer, sizeof(buffer));
            trace = buffer;
        });
        Break("caught.lua", 3);
        ASSERT_TRUE(m_context.Execute(script, "caught.lua")) << script << " -> " << m_errors.First();
        EXPECT_EQ(level, 0) << script;
        // The whole text is compared, so one leftover frame anywhere in it fails the test.
        EXPECT_EQ(trace, "[main] caught.lua (3) : [ScriptStart]()\n[C++] Code tracing not enabled!\n") << script;
        EXPECT_TRUE(m_debug->GetCallstack().empty()) << script;
    }
}

TEST_F(ScriptContextDebugTest, NumbersOfEveryMagnitudeAreShownWhole)
{
    // The values include the largest double, the negative subnormal nearest to zero and numbers
    // that six decimals cannot hold. With fixed six decimals, 1e-9 would read as 0.000000.
    for (const double number : { -1e300, 1.7976931348623157e308, 123456.5, -0.25, 1e-9, 0.1234567, -5e-324, 123456789.123 })
    {
        lua_State* l = m_context.NativeContext();
        // Pushed through the Lua API, so no source text has to be parsed and the global holds
        // exactly this double.
        lua_pushnumber(l, number);
        lua_setglobal(l, "number");
        bool found = false;
        const Debugger::DebugValue value = Get(":number", &found);
        ASSERT_TRUE(found);
        lua_getglobal(l, "number");
        // Converts the value on top of the Lua stack; it is popped right after, so that the stack
        // is balanced for the next number.
        const VQStd::string text = m_debug->DbgValueToString(-1);
        lua_pop(l, 1);
        // Two ways lead to text, reading by name and converting a stack slot, and both must keep
        // the full value.
        for (const VQStd::string& shown : { value.m_value, text })
        {
            double parsed = 0.0;
            // std::from_chars ignores the locale and reports where it stopped. Ending before the
            // last character would mean that the text holds more than a number.
            const auto [end, error] = std::from_chars(shown.data(), shown.data() + shown.size(), parsed);
            EXPECT_TRUE(error == std::errc() && end == shown.data() + shown.size()) << shown.c_str();
            // Compared for exact equality: the text has to carry enough digits to give back the
            // same double.
            EXPECT_EQ(parsed, number) << shown.c_str();
        }
    }
}

// A name token is an element index only when it is a whole integer: a field whose name starts with digits, or
// digits past the range of an index, name fields, never the element their leading digits or the edge would name.
TEST_F(ScriptContextDebugTest, OnlyWholeIntegerTokensIndexElements)
{
    // The table holds keys that are easily confused: index 2 beside '2x', and index 0 beside
    // '0abc'. The largest 64-bit integer is a key as well, to test the edge of the index range.
    ASSERT_TRUE(m_context.Execute("t = { 'one', 'two' }\n"
                                  "t[0] = 'zero'\n"
                                  "t['2x'] = 'field 2x'\n"
                                  "t['0abc'] = 'field 0abc'\n"
                                  "t[math.maxinteger] = 'last'\n",
        "tokens.lua"));
    struct Case
    {
        const char* m_name;
        bool m_found;
        const char* m_value;
    };
    // 9223372036854775807 is the largest index and finds 'last'. One more no longer fits, so it is
    // taken as a field name, and no such field exists; clamping it to the edge would wrongly find
    // 'last'. "1x" likewise must not fall back to element 1.
    const Case cases[] = {
        { ":t.2", true, "two" },
        { ":t[1]", true, "one" },
        { ":t.0", true, "zero" },
        { ":t.2x", true, "field 2x" },
        { ":t.0abc", true, "field 0abc" },
        { ":t.9223372036854775807", true, "last" },
        { ":t.9223372036854775808", false, "" },
        { ":t.1x", false, "" },
    };
    for (const Case& c : cases)
    {
        bool found = false;
        const Debugger::DebugValue value = Get(c.m_name, &found);
        EXPECT_EQ(found, c.m_found) << c.m_name;
        if (c.m_found)
        {
            EXPECT_EQ(value.m_value, c.m_value) << c.m_name;
        }
    }

    Debugger::DebugValue write;
    write.m_name = ":t.2x";
    write.m_type = LUA_TSTRING;
    write.m_value = "changed";
    EXPECT_TRUE(m_debug->SetValue(write));
    // Checks both sides: the field has changed, and element 2, which a lenient number parser would
    // have hit, has not.
    EXPECT_TRUE(m_context.Execute("assert(t['2x'] == 'changed' and t[2] == 'two')", "check.lua"));

    // A table written back: an element named "[1x]" is that field, not element 1.
    Debugger::DebugValue table;
    // Elements that are not listed keep their values: t[1] is still 'one' after this write.
    table.m_name = ":t";
    table.m_type = LUA_TTABLE;
    // The reference stays valid because no further element is added to the vector.
    Debugger::DebugValue& element = table.m_elements.emplace_back();
    element.m_name = "[1x]";
    element.m_type = LUA_TSTRING;
    element.m_value = "bracketed";
    EXPECT_TRUE(m_debug->SetValue(table));
    // The brackets are part of the key here, since the text between them is not a whole integer.
    EXPECT_TRUE(m_context.Execute("assert(t['[1x]'] == 'bracketed' and t[1] == 'one')", "check.lua"));
}

// Setting a table writes every element back from its text: the numbers that were not edited keep their values.
TEST_F(ScriptContextDebugTest, ATableWrittenBackAsItWasReadKeepsItsNumbers)
{
    ASSERT_TRUE(m_context.Execute("t = { 1e-9, 0.1234567, 2.5 }\n", "table.lua"));
    // The value goes back unchanged, so each number makes a round trip from double to text to
    // double.
    Debugger::DebugValue table = Get(":t");
    ASSERT_EQ(table.m_elements.size(), 3u);
    EXPECT_TRUE(m_debug->SetValue(table));
    lua_State* l = m_context.NativeContext();
    lua_getglobal(l, "t");
    const double expected[] = { 1e-9, 0.1234567, 2.5 };
    // The table stays on the stack below the loop's work. Each pass pushes one element above it
    // and pops it again, so index -1 is the table whenever lua_rawgeti is called.
    for (int i = 0; i < 3; ++i)
    {
        lua_rawgeti(l, -1, i + 1);
        // Exact comparison: if 1e-9 had been shown with six decimals, it would have come back as
        // 0.
        EXPECT_EQ(lua_tonumber(l, -1), expected[i]) << i;
        lua_pop(l, 1);
    }
    lua_pop(l, 1);
}

// In a locale with a decimal comma, C library functions write 0.5 as "0,5" and stop reading "2.5"
// at the point, which gives 2. The debugger's texts must use the point both ways.
TEST_F(ScriptContextDebugTest, ValuesAreReadAndWrittenWithADecimalPointUnderACommaLocale)
{
    const char* script = "local t = { 0.5, -0.25 }\n"
                         "local n = 1\n"
                         "text = tostring(t[1]) .. ' ' .. n\n";
    std::vector<std::string> seen;
    OnBreak([&](const Debugger::Breakpoint&) {
        const Debugger::DebugValue table = Get("t");
        for (const char* name : { "[1]", "[2]" })
        {
            const Debugger::DebugValue* element = Element(table, name);
            // A missing element becomes a visible text, so the comparison at the end fails with a
            // message instead of a null pointer being read.
            seen.push_back(element ? element->m_value.c_str() : "(missing)");
        }
        Debugger::DebugValue write;
        write.m_name = "n";
        write.m_type = LUA_TNUMBER;
        write.m_value = "2.5";
        EXPECT_TRUE(m_debug->SetValue(write));
    });
    Break("comma.lua", 3);
    // Stays in force until the test ends, so it covers the run and the comparisons after it.
    VqTest::ScopedDecimalCommaLocale comma;
    // The test needs such a locale on the machine; without one it fails here and says why.
    ASSERT_TRUE(comma.Active()) << comma.WhyNot();
    ASSERT_TRUE(m_context.Execute(script, "comma.lua"));
    EXPECT_EQ(seen, (std::vector<std::string>{ "0.500000", "-0.250000" }));
    // The debugger's reads at the breakpoint leave the rest of the script in the "C" locale.
    EXPECT_EQ(VqScriptTest::GlobalText(m_context, "text"), "0.5 2.5");
}

TEST_F(ScriptContextDebugTest, DeeplyNestedValuesAreReadAndWrittenOnlyToALimitAndOnAStackThatGrows)
{
    // A long linked list, as scripts keep them: the debugger shows its head, levels deep, and stops.
    ASSERT_TRUE(m_context.Execute("list = { v = 0 } local c = list for i = 1, 2000 do c.next = { v = i } c = c.next end"));
    bool found = false;
    // The names of this list go 2000 levels down. Reading it with unbounded recursion would risk
    // both the native stack and the Lua stack.
    const Debugger::DebugValue list = Get(":list", &found);
    ASSERT_TRUE(found);
    int depth = 0;
    // Follows the "next" elements inside the value that was read and counts how many levels the
    // debugger returned.
    for (const Debugger::DebugValue* at = Element(list, "next"); at; at = Element(*at, "next"))
    {
        ++depth;
    }
    // The bounds are wide on purpose: at least 100 levels must be shown and the full list must
    // not, while the exact limit is left open.
    EXPECT_GE(depth, 100);
    EXPECT_LT(depth, 2000);
    // Whatever was pushed on the way down has to be popped, also when the walk stops at the limit.
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);

    // A value written through a chain of names, within the limit and past it.
    ASSERT_TRUE(m_context.Execute("t = {} local c = t for i = 1, 400 do c.a = {} c = c.a end"));
    struct Case
    {
        int m_levels;
        bool m_written;
    };
    // The table chain is 400 levels deep, so both paths lead to a table that exists. The second
    // write fails because of the limit and not because of a missing table.
    for (const Case& c : { Case{ 150, true }, Case{ 400, false } })
    {
        m_trace.Clear();
        Debugger::DebugValue value;
        value.m_name = ":t";
        // Builds a path such as ":t.a.a.v", with as many ".a" parts as the row has levels.
        for (int i = 0; i < c.m_levels; ++i)
        {
            value.m_name += ".a";
        }
        value.m_name += ".v";
        value.m_type = LUA_TNUMBER;
        value.m_value = "5";
        // The return value is true in both rows and so does not tell whether the write happened;
        // the warning and the script below do.
        EXPECT_TRUE(m_debug->SetValue(value));
        EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
        // The script walks the same number of levels itself and compares the field there, so the
        // check does not depend on the debugger's own reading.
        const std::string read = "local c = t for i = 1, " + std::to_string(c.m_levels) + " do c = c.a end written = c.v == 5";
        ASSERT_TRUE(m_context.Execute(read.c_str())) << m_errors.First();
        bool written = !c.m_written;
        ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "written", written));
        EXPECT_EQ(written, c.m_written) << c.m_levels;
        // Exactly the refused write has to leave a warning behind.
        EXPECT_EQ(m_trace.Warnings().empty(), c.m_written) << c.m_levels;
    }
}

// A front end that detaches while stopped ends debugging from inside its breakpoint callback, or from inside the
// walk over the locals it makes there: the debugger it is called from is gone when the callback returns, the walk
// stops there, and the script runs on without it (or with a fresh one, not stopped at this frame).
TEST_F(ScriptContextDebugTest, ABreakpointCallbackMayEndDebuggingOfItsContext)
{
    const VqTest::ScopedFreedMemoryPoison poison;
    const struct
    {
        const char* name;
        bool reenable;
        bool fromLocals;
    } cases[] = {
        { "disable", false, false },
        { "disable and enable again", true, false },
        { "disable while walking the locals", false, true },
        { "disable and enable again while walking the locals", true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A row that does not enable debugging again leaves the context without a debugger for the
        // next one.
        if (!m_context.GetDebugContext())
        {
            m_context.EnableDebug();
        }
        // Fetched for each row, because the row before has ended the debugger that m_debug pointed
        // to.
        m_debug = m_context.GetDebugContext();
        m_hits.clear();
        std::vector<std::string> locals;
        OnBreak(
            [this, &c, &locals](const Debugger::Breakpoint&)
            {
                const auto detach = [this, &c]
                {
                    // From here on m_debug and the breakpoint passed to the callback are gone. The
                    // handler must return without touching them.
                    m_context.DisableDebug();
                    if (c.reenable)
                    {
                        m_context.EnableDebug();
                    }
                };
                if (!c.fromLocals)
                {
                    detach();
                    return;
                }
                Debugger::EnumLocalCallback walk = [&locals, &detach](const char* name, VQ::ScriptDataContext&)
                {
                    locals.emplace_back(name);
                    detach();
                    return true;
                };
                m_debug->EnumLocals(walk);
            });
        Break("a.lua", 3);
        ASSERT_TRUE(m_context.Execute(LoopScript, "a.lua")) << m_errors.First();
        EXPECT_EQ(m_hits, std::vector<int>{ 3 }) << "the breakpoints went with the debugger";
        EXPECT_EQ(locals, c.fromLocals ? std::vector<std::string>{ "total" } : std::vector<std::string>{}) << "the walk ends with its debugger";
        int g = 0;
        ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "g", g));
        EXPECT_EQ(g, 5) << "the script ran to its end";
        EXPECT_EQ(m_context.GetDebugContext() != nullptr, c.reenable);
    }
    m_context.EnableDebug();
    // The last row replaced the debugger inside its callback, so the pointer fetched before it is
    // stale.
    m_debug = m_context.GetDebugContext();
}

// The walks over what the context has registered use the debugger only before their first callback: one that
// ends debugging from inside them is walked on to the end, as an undisturbed walk is.
TEST_F(ScriptContextDebugTest, NotificationsOfABusHandlerListEveryArgument)
{
    // Registered after the context was bound and debugging enabled: the enumeration reads the
    // behavior context as it is when called.
    m_behavior.EBus<VQ::TickBus>("TickBus")->Handler<VQ::TickBusBehaviorHandler>();
    std::vector<std::string> notifications;
    // The first callback receives the buses and has to return true for the walk to go on to their
    // events.
    m_debug->EnumRegisteredEBuses(
        [](const VQStd::string&, bool, bool, bool, void*) { return true; },
        [](const VQStd::string& bus, const VQStd::string& event, const VQStd::string& arguments, const VQStd::string& category, void* user) {
            if (bus == "TickBus" && category == "Notification")
            {
                static_cast<std::vector<std::string>*>(user)->push_back(std::string(event) + "(" + std::string(arguments) + ")");
            }
            return true;
        },
        &notifications);
    // Arguments are joined with a comma and a space, and an event without arguments gives an empty
    // text between the parentheses.
    EXPECT_EQ(notifications, (std::vector<std::string>{ "OnTick(float, ScriptTimePoint)", "GetTickOrder()" }));
}

TEST_F(ScriptContextDebugTest, ARegistryWalkCallbackMayEndDebuggingOfItsContext)
{
    const VqTest::ScopedFreedMemoryPoison poison;
    struct Walk
    {
        // Shared by the three callbacks, so the count covers classes, methods and properties
        // together.
        static bool Step(void* userData)
        {
            auto* walk = static_cast<Walk*>(userData);
            ++walk->calls;
            if (walk->detach)
            {
                // Called at each step, so from the second step on it runs on a context whose
                // debugging is already off.
                walk->context->DisableDebug();
            }
            return true;
        }
        VQ::ScriptContext* context;
        bool detach;
        int calls;
    };
    const Debugger::EnumClass onClass = [](const char*, const VQ::Uuid&, void* userData) { return Walk::Step(userData); };
    const Debugger::EnumMethod onMethod = [](const VQ::Uuid*, const char*, const char*, void* userData) { return Walk::Step(userData); };
    const Debugger::EnumProperty onProperty = [](const VQ::Uuid*, const char*, bool, bool, void* userData) { return Walk::Step(userData); };
    const struct
    {
        const char* name;
        std::function<void(Debugger&, Walk&)> walk;
    } cases[] = {
        { "classes", [&](Debugger& debug, Walk& walk) { debug.EnumRegisteredClasses(onClass, onMethod, onProperty, &walk); } },
        { "globals", [&](Debugger& debug, Walk& walk) { debug.EnumRegisteredGlobals(onMethod, onProperty, &walk); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_context.EnableDebug();
        // The first walk changes nothing and gives the number of calls the second one has to
        // match.
        Walk undisturbed{ &m_context, false, 0 };
        c.walk(*m_context.GetDebugContext(), undisturbed);
        // With nothing to enumerate, equal counts would prove nothing.
        ASSERT_GT(undisturbed.calls, 0);
        Walk detaching{ &m_context, true, 0 };
        c.walk(*m_context.GetDebugContext(), detaching);
        EXPECT_EQ(detaching.calls, undisturbed.calls);
        EXPECT_EQ(m_context.GetDebugContext(), nullptr);
    }
    m_context.EnableDebug();
    m_debug = m_context.GetDebugContext();
}

TEST_F(ScriptContextDebugTest, ACoroutineMadeBeforeDebuggingBeganStopsAtItsBreakpoints)
{
    // Coroutines take the debugger's hook from the thread that makes them: those made before debugging began
    // have none of their own, whether resumed or wrapped.
    m_context.DisableDebug();
    // Run while debugging is off, and it just creates the two coroutines: no line of their bodies
    // has run when debugging begins.
    ASSERT_TRUE(m_context.Execute("co = coroutine.create(function()\n"
                                  "  local v = 1\n"
                                  "  coroutine.yield()\n"
                                  "  v = 2\n"
                                  "end)\n"
                                  "wrapped = coroutine.wrap(function()\n"
                                  "  local w = 1\n"
                                  "end)\n",
        "early.lua"));
    m_context.EnableDebug();
    m_debug = m_context.GetDebugContext();
    OnBreak();
    for (const int line : { 2, 4, 7 })
    {
        Break("early.lua", line);
    }
    ASSERT_TRUE(m_context.Execute("coroutine.resume(co)\ncoroutine.resume(co)\nwrapped()\n", "run.lua"));
    EXPECT_EQ(m_hits, (std::vector<int>{ 2, 4, 7 }));
    EXPECT_EQ(m_debug->GetCurrentStackLevel(), -1);
}

namespace
{
    //! The debugger the natives below change from inside a breakpoint's condition.
    Debugger* g_conditionDebug = nullptr;

    // Returns its argument so that a condition can compare it: 200 > 0 holds and the stop takes
    // place. The breakpoints it adds are in a chunk that no test runs.
    int AddBreakpointsElsewhere(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Debugger::Breakpoint more;
            more.m_sourceName = "other.lua";
            more.m_lineNumber = 100 + i;
            g_conditionDebug->AddBreakpoint(more);
        }
        return count;
    }

    // Returns the line, so the condition itself is true. A missing stop then comes from the
    // removal and not from the condition.
    int RemoveBreakpointOfA(int line)
    {
        Debugger::Breakpoint gone;
        gone.m_sourceName = "a.lua";
        gone.m_lineNumber = line;
        g_conditionDebug->RemoveBreakpoint(gone);
        return line;
    }
} // namespace

TEST(ScriptContextDebugConditions, AConditionMayAddOrRemoveBreakpointsWhileTheyAreTested)
{
    // A condition is script code: what it calls may change the breakpoints being tested, its own included (one
    // added so many times that the table grows, one removed that is then no longer there to stop at).
    struct Case
    {
        const char* m_condition;
        std::vector<int> m_expected;
    };
    // In the first row each of the five passes adds the 200 breakpoints again and still stops. In
    // the second the breakpoint removes itself while its condition is evaluated on the first pass,
    // so even that pass does not stop.
    const Case cases[] = {
        { "return AddBreakpointsElsewhere(200) > 0", { 3, 3, 3, 3, 3 } },
        { "return RemoveBreakpointOfA(3) > 0", {} },
    };
    for (const Case& c : cases)
    {
        // Declared before the context, so it is destroyed after it. The natives have to be bound
        // for the conditions to find them.
        VQ::BehaviorContext behavior;
        behavior.Method("AddBreakpointsElsewhere", &AddBreakpointsElsewhere);
        behavior.Method("RemoveBreakpointOfA", &RemoveBreakpointOfA);
        VQ::ScriptContext context;
        VqScriptTest::ErrorLog errors{ context };
        context.BindTo(&behavior);
        context.EnableDebug();
        g_conditionDebug = context.GetDebugContext();
        std::vector<int> hits;
        Debugger::BreakpointCallback callback = [&hits](Debugger*, const Debugger::Breakpoint* breakpoint) { hits.push_back(breakpoint->m_lineNumber); };
        g_conditionDebug->EnableBreakpoints(callback);
        Debugger::Breakpoint breakpoint;
        breakpoint.m_sourceName = "a.lua";
        breakpoint.m_lineNumber = 3;
        breakpoint.m_condition = c.m_condition;
        g_conditionDebug->AddBreakpoint(breakpoint);
        EXPECT_TRUE(context.Execute(LoopScript, "a.lua")) << c.m_condition;
        EXPECT_EQ(hits, c.m_expected) << c.m_condition;
        EXPECT_TRUE(errors.empty()) << errors.First();
        context.GarbageCollect();
        g_conditionDebug = nullptr;
    }
}

namespace
{
    //! A context of its own for each row of the lifecycle matrix.
    struct DebuggedContext
    {
        DebuggedContext() { m_context.BindTo(&m_behavior); }
        ~DebuggedContext() { m_context.GarbageCollect(); }
        VQ::BehaviorContext m_behavior;
        VQ::ScriptContext m_context;
        int m_hits = 0;
    };

    // Sets the two fields that identify a breakpoint and leaves the rest at its defaults, so the
    // result serves for adding, looking up and removing.
    Debugger::Breakpoint BreakpointAt(const char* source, int line)
    {
        Debugger::Breakpoint breakpoint;
        breakpoint.m_sourceName = source;
        breakpoint.m_lineNumber = line;
        return breakpoint;
    }
} // namespace

// Enabling debugging is the context's start, disabling it the stop; the use sets a breakpoint and runs a script
// through it. The state reads the hook Lua holds and what the debugger keeps: its breakpoint, call depth and
// recorded call stack.
TEST(ScriptContextDebugMatrix, EnablingAndDisablingDebuggingInEveryOrderLeavesOneDebuggerOrNone)
{
    VqTest::RecordingTrace trace;
    VqTest::LifecycleCalls<DebuggedContext> calls;
    calls.make = [] { return std::make_unique<DebuggedContext>(); };
    calls.start = [](DebuggedContext& debugged)
    {
        debugged.m_context.EnableDebug();
        // A start counts as successful when the context really has a debugger afterwards.
        return debugged.m_context.GetDebugContext() != nullptr;
    };
    calls.stop = [](DebuggedContext& debugged) { debugged.m_context.DisableDebug(); };
    // Puts the state into one text so that states can be compared as a whole. It reads the hook
    // from Lua itself, which shows a hook left behind without a debugger or a debugger without its
    // hook.
    calls.state = [](DebuggedContext& debugged)
    {
        std::string state = lua_gethook(debugged.m_context.NativeContext()) ? "hooked" : "not hooked";
        Debugger* const debug = debugged.m_context.GetDebugContext();
        if (!debug)
        {
            return state + ", no debugger";
        }
        char stack[256] = {};
        debug->StackTrace(stack, sizeof(stack));
        return state + ", debugger at depth " + std::to_string(debug->GetCurrentStackLevel()) +
            (debug->HasBreakpoint(BreakpointAt("a.lua", 3)) ? ", breaking at a.lua:3" : ", no breakpoint") + ", stack [" + stack + "]";
    };
    // Needs debugging to be enabled: the debugger pointer is used without a check.
    calls.use = [](DebuggedContext& debugged)
    {
        Debugger* const debug = debugged.m_context.GetDebugContext();
        Debugger::BreakpointCallback callback = [&debugged](Debugger*, const Debugger::Breakpoint*) { ++debugged.m_hits; };
        debug->EnableBreakpoints(callback);
        Debugger::Breakpoint breakpoint = BreakpointAt("a.lua", 3);
        // On a repeated use the breakpoint may already be there; the first one is then kept, so
        // the script still stops once per pass.
        debug->AddBreakpoint(breakpoint);
        const int before = debugged.m_hits;
        EXPECT_TRUE(debugged.m_context.Execute(LoopScript, "a.lua"));
        EXPECT_EQ(debugged.m_hits - before, 5);
    };
    VqTest::RunLifecycleMatrix(calls);
}

namespace
{
    //! One debugging session of a shared context: each subscriber is a breakpoint on a line of its own, and the
    //! session's breakpoint callback calls the subscriber of the line it stopped at. Ending the session disables
    //! debugging.
    struct DebugSession
    {
        // Enables debugging on a context it does not own, which has to outlive the session. The
        // callback holds a plain pointer to the session, so the session must stay at its address.
        explicit DebugSession(VQ::ScriptContext& context)
            : m_context(context)
        {
            m_context.EnableDebug();
            m_debug = m_context.GetDebugContext();
            DebugSession* const session = this;
            Debugger::BreakpointCallback dispatch = [session](Debugger*, const Debugger::Breakpoint* breakpoint)
            {
                const auto found = session->m_subscribers.find(breakpoint->m_lineNumber);
                if (found != session->m_subscribers.end())
                {
                    // A copy: the subscriber may unsubscribe itself or end the session.
                    const std::function<void()> callback = found->second;
                    callback();
                }
            };
            m_debug->EnableBreakpoints(dispatch);
        }
        // The flag is cleared before debugging ends. Tokens share it, so it can still be read
        // after the session is gone, when the session pointer in their unsubscribe function is no
        // longer valid.
        ~DebugSession()
        {
            *m_alive = false;
            m_context.DisableDebug();
        }

        VQ::ScriptContext& m_context;
        Debugger* m_debug = nullptr;
        std::map<int, std::function<void()>> m_subscribers;
        // Goes up and is never reused, so a line belongs to one subscriber even after others have
        // left.
        int m_nextLine = 1;
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    };

    // Six lines without a loop, so a run passes each breakpoint once. A session can therefore
    // reach at most six subscribers.
    const char* const LinesScript = "g = 1\ng = 2\ng = 3\ng = 4\ng = 5\ng = 6\n";
} // namespace

// What a breakpoint's owner does while stopped: run the script again, read a value, take its own or another's
// breakpoint away, clear the breakpoints or end debugging. The session that follows stops at every line once.
TEST(ScriptContextDebugMatrix, WhatTheOwnerDoesAtABreakpointLeavesTheDebuggerWorking)
{
    VqTest::RecordingTrace trace;
    VQ::BehaviorContext behavior;
    // Shared by all the sessions made below, so something one session leaves behind would show in
    // the next.
    VQ::ScriptContext context;
    context.BindTo(&behavior);
    VqScriptTest::ErrorLog errors{ context };
    VqTest::CallbackCalls<DebugSession> calls;
    calls.make = [&context] { return std::make_unique<DebugSession>(context); };
    calls.subscribe = [](DebugSession& session, std::function<void()> callback) -> std::shared_ptr<void>
    {
        const int line = session.m_nextLine++;
        session.m_subscribers[line] = std::move(callback);
        Debugger::Breakpoint breakpoint = BreakpointAt("m.lua", line);
        session.m_debug->AddBreakpoint(breakpoint);
        // The token takes the alive flag together with the function that removes the subscriber
        // and its breakpoint. The function uses the session pointer, so it may run only while the
        // session exists.
        return VqTest::UnsubscribingToken(session.m_alive,
            [session = &session, line]
            {
                session->m_subscribers.erase(line);
                Debugger::Breakpoint removed = BreakpointAt("m.lua", line);
                session->m_debug->RemoveBreakpoint(removed);
            });
    };
    // The subscribers are called from within this run, in the order of their lines, which is the
    // order in which they subscribed.
    calls.trigger = [](DebugSession& session) { EXPECT_TRUE(session.m_context.Execute(LinesScript, "m.lua")); };
    calls.ask = [](DebugSession& session)
    {
        Debugger::DebugValue value;
        value.m_name = "g";
        EXPECT_TRUE(session.m_debug->GetValue(value));
        char stack[256] = {};
        session.m_debug->StackTrace(stack, sizeof(stack));
        EXPECT_NE(std::string(stack), "");
    };
    calls.clear = [](DebugSession& session)
    {
        // Walks over a copy of the map and takes away the breakpoints alone. The subscribers stay
        // in the session's map, but without a breakpoint their lines no longer stop.
        for (const auto& [line, callback] : std::map<int, std::function<void()>>(session.m_subscribers))
        {
            Debugger::Breakpoint removed = BreakpointAt("m.lua", line);
            session.m_debug->RemoveBreakpoint(removed);
        }
    };
    // Lua keeps its hooks off while one runs: a script run while stopped runs to its end without stopping.
    calls.sameOperationRefusedFromInside = true;
    VqTest::RunCallbackMatrix(calls);
    EXPECT_TRUE(errors.empty()) << errors.First();
    context.GarbageCollect();
}

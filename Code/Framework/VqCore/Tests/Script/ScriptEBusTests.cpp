/*
 * Checks how Lua tables become handlers on native event buses: which functions are bound, when
 * they are called, and when the handlers leave the bus. The fixture describes a tick bus, a label
 * bus and a mostly ignored bus to a behavior context and binds a script context to it. Scripts
 * then connect tables, events are sent from C++ or from Lua, and the order of calls is read from
 * one shared text log. Much of the rest concerns lifetime: handlers, queued calls, contexts, Lua
 * states and the bus record itself are released in different orders, and the number of handlers
 * left on the bus is counted.
 */
#include "Common/DecimalCommaLocale.h"
#include "Common/PoisonFreedMemory.h"
#include "Common/RecordingTrace.h"
#include "ScriptTestUtils.h"

#include <VqCore/RTTI/Attribute.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/RTTI/BehaviorMethodImpl.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Script/TickBusBehaviorHandler.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // Takes only the delta time, so a script can call it with a single number; the time point is
    // always a default one.
    void BroadcastTick(float deltaTime) { VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, deltaTime, VQ::ScriptTimePoint()); }

    // A C++ handler that is on the bus exactly as long as the object lives. It writes to the
    // caller's log by reference, so that log has to outlive it.
    struct NativeTicker : VQ::TickBus::Handler
    {
        explicit NativeTicker(std::vector<std::string>& log)
            : m_log(log)
        {
            BusConnect();
        }
        ~NativeTicker() override { BusDisconnect(); }
        void OnTick(float, VQ::ScriptTimePoint) override { m_log.push_back("native"); }
        std::vector<std::string>& m_log;
    };

    // Called when a script queues a function. The three values are captured by copy because this
    // call has returned long before the bus runs its queue; nothing is executed here.
    void QueueOnTickBus(VQ::BehaviorEBus::QueueFunctionType function, void* userData, int reference)
    {
        VQ::TickBus::QueueFunction([function, userData, reference] { function(userData, reference); });
    }

    // Record is a plain function with no access to the fixture, so it finds the current test's log
    // through this pointer. It is set only while a fixture exists, and Record does not check it
    // for null.
    std::vector<std::string>* s_log = nullptr;
    void Record(const char* text) { s_log->push_back(text); }

    // A bus whose one event answers a text, for the answers a script hands back.
    struct LabelEvents : VQ::EBusTraits
    {
        virtual ~LabelEvents() = default;
        virtual VQStd::string GetLabel() = 0;
    };
    using LabelBus = VQ::EBus<LabelEvents>;

    // Joins the two sides: a native GetLabel event on the bus arrives at the override, which
    // passes it on to whatever is hooked to event slot 0 and returns that answer to the native
    // caller.
    class LabelBehaviorHandler
        : public LabelBus::Handler
        , public VQ::BehaviorEBusHandler
    {
    public:
        VQ_TYPE_INFO(LabelBehaviorHandler, "{6C1D3E8A-2B47-4F90-8E15-9A7B0C3D2E41}")

        LabelBehaviorHandler()
        {
            // The slot has to exist before SetEvent fills it. Its index 0 is the same one that
            // GetLabel passes to CallResult and GetFunctionIndex returns, so the three must change
            // together.
            m_events.resize(1);
            SetEvent<VQStd::string>(0, "GetLabel");
        }
        ~LabelBehaviorHandler() override { BusDisconnect(); }

        VQStd::string GetLabel() override
        {
            // Starts empty and stays empty when no answer comes back, so a caller always receives
            // a valid string.
            VQStd::string result;
            CallResult(result, 0);
            return result;
        }

        // The comparison is case sensitive, and -1 means that the bus has no event of that name.
        int GetFunctionIndex(const char* name) const override { return std::strcmp(name, "GetLabel") == 0 ? 0 : -1; }
        // Connections here carry no id: the argument is ignored, and IsConnectedId below answers
        // false for whatever it is given.
        bool Connect(VQ::BehaviorArgument*) override
        {
            BusConnect();
            return true;
        }
        void Disconnect(VQ::BehaviorArgument*) override { BusDisconnect(); }
        bool IsConnected() override { return BusIsConnected(); }
        bool IsConnectedId(VQ::BehaviorArgument*) override { return false; }
    };

    // Gives each test its own log, behavior context, script context and error log, with the buses
    // already described.
    class ScriptEBusTest : public ::testing::Test
    {
    protected:
        ScriptEBusTest()
        {
            s_log = &m_log;
            // This bus record is filled by hand, field by field. The create and destroy methods
            // make the native side of a script handler, the broadcast method stands behind
            // TickBus.Broadcast.OnTick, and the queue method is what gives scripts
            // TickBus.QueueFunction.
            VQ::BehaviorEBus* bus = m_behavior.BuildBehaviorEBus("TickBus", nullptr, nullptr);
            m_behavior.m_eBusesByName["TickBus"] = bus;
            bus->m_createHandler = new VQ::Internal::BehaviorMethodImpl(&VQ::TickBusBehaviorHandler::Create, &m_behavior, "Create");
            bus->m_destroyHandler = new VQ::Internal::BehaviorMethodImpl(&VQ::TickBusBehaviorHandler::Destroy, &m_behavior, "Destroy");
            bus->m_events["OnTick"].m_broadcast = new VQ::Internal::BehaviorMethodImpl(&BroadcastTick, &m_behavior, "OnTick");
            bus->m_queueFunction = new VQ::Internal::BehaviorMethodImpl(&QueueOnTickBus, &m_behavior, "TickBus::QueueFunction");

            // The only event of this bus is marked as ignored for scripts, and the bus has neither
            // a handler factory nor a queue method. Tests use it to see which fields a script
            // still finds on such a bus.
            VQ::BehaviorEBus* ignored = m_behavior.BuildBehaviorEBus("Quiet", nullptr, nullptr);
            m_behavior.m_eBusesByName["Quiet"] = ignored;
            ignored->m_events["OnTick"].m_broadcast = new VQ::Internal::BehaviorMethodImpl(&BroadcastTick, &m_behavior, "OnTick");
            ignored->m_events["OnTick"].m_attributes.emplace_back(
                VQ::Script::Attributes::Ignore, VQ::Internal::CreateAttribute(true));

            m_behavior.Method("Record", &Record);
            m_behavior.EBus<LabelBus>("LabelBus")->Handler<LabelBehaviorHandler>()->Event("GetLabel", &LabelEvents::GetLabel);
            // Bound last, when all buses and the Record method are already described.
            m_context.BindTo(&m_behavior);
        }

        ~ScriptEBusTest() override
        {
            // Collects while Record still has a log to write to; the pointer is cleared only
            // afterwards.
            m_context.GarbageCollect();
            s_log = nullptr;
        }

        // Members are destroyed from the last to the first, so the error log goes before the
        // script context it is attached to, and the script context before the behavior context it
        // is bound to. Keep this order when adding members.
        VqTest::RecordingTrace m_trace;
        std::vector<std::string> m_log;
        VQ::BehaviorContext m_behavior;
        VQ::ScriptContext m_context;
        VqScriptTest::ErrorLog m_errors{ m_context };
    };
} // namespace

TEST_F(ScriptEBusTest, ScriptTablesHandleTicksInTickOrder)
{
    NativeTicker native(m_log);
    ASSERT_TRUE(m_context.Execute(R"(
        late = { OnTick = function(self, dt) Record('late') end, GetTickOrder = function(self) return 2000 end }
        early = { OnTick = function(self, dt) Record('early ' .. dt) end, GetTickOrder = function(self) return 5 end }
        plain = { OnTick = function(self, dt) Record('plain') end }
        lateHandler = TickBus.Connect(late)
        earlyHandler = TickBus.Connect(early)
        plainHandler = TickBus.CreateHandler(plain)
    )")) << m_errors.First();
    // The order values decide: 5 for early, the default for the native handler, 2000 for late. The
    // plain table is missing because CreateHandler makes a handler without connecting it. The
    // delta 0.25 is exact in binary, so its text is the same as a float or a double.
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.25f, VQ::ScriptTimePoint());
    EXPECT_EQ(m_log, (std::vector<std::string>{ "early 0.25", "native", "late" }));

    // A handler made with CreateHandler joins once it connects; without
    // GetTickOrder it ticks at 1000, after the native handler that came first.
    m_log.clear();
    ASSERT_TRUE(m_context.Execute("plainHandler:Connect(); connected = plainHandler:IsConnected(); TickBus.Broadcast.OnTick(0.5)"));
    EXPECT_EQ(m_log, (std::vector<std::string>{ "early 0.5", "native", "plain", "late" }));
    // Asking by id is reported as misuse, yet the script carries on and Execute still returns
    // true.
    ASSERT_TRUE(m_context.Execute("byId = plainHandler:IsConnectedId(1)"));
    EXPECT_TRUE(m_errors.Has("IsConnectedId function called on an EBus handler that was initially connected without an Id."));

    m_log.clear();
    // Two ways off the bus: early disconnects itself, while late only loses its last script
    // references and leaves once the collector has freed its handler.
    ASSERT_TRUE(m_context.Execute("earlyHandler:Disconnect(); lateHandler = nil; late = nil"));
    m_context.GarbageCollect();
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 1.0f, VQ::ScriptTimePoint());
    EXPECT_EQ(m_log, (std::vector<std::string>{ "native", "plain" }));
    // The log was not cleared since the query by id, so that one report may still be the first
    // entry.
    EXPECT_TRUE(m_errors.empty() || m_errors.Has("IsConnectedId")) << m_errors.First();
}

// A number a handler answers where a text is asked for becomes text after the script has run: it
// must read the same under a user's decimal-comma locale as Lua writes it in the "C" locale.
TEST_F(ScriptEBusTest, ANumberAnsweredForATextIsWrittenWithAPointWhateverTheLocale)
{
    VqTest::ScopedDecimalCommaLocale comma;
    ASSERT_TRUE(comma.Active()) << comma.WhyNot();
    // The first four answers are Lua numbers that have to be turned into text; 1e-07 covers the
    // exponent form and 3 an integer. The last is already a string, so its comma has to come
    // through unchanged.
    const struct
    {
        const char* m_answer;
        const char* m_text;
    } cases[] = { { "0.5", "0.5" }, { "-2.25", "-2.25" }, { "1e-07", "1e-07" }, { "3", "3" }, { "'7,5'", "7,5" } };
    for (const auto& c : cases)
    {
        const std::string script = std::string("labelled = LabelBus.Connect({ GetLabel = function(self) return ") + c.m_answer + " end })";
        ASSERT_TRUE(m_context.Execute(script.c_str())) << m_errors.First();
        VQStd::string label;
        LabelBus::BroadcastResult(label, &LabelEvents::GetLabel);
        EXPECT_STREQ(label.c_str(), c.m_text) << c.m_answer;
        // Takes this round's handler off the bus, so that the next broadcast is answered by the
        // new one alone.
        ASSERT_TRUE(m_context.Execute("labelled:Disconnect(); labelled = nil")) << m_errors.First();
    }
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
}

TEST_F(ScriptEBusTest, OwnFunctionsWinOverTheMetatableAndMisuseIsReported)
{
    // Three OnTick functions are in reach: the table's own, one stored in the metatable itself,
    // and one behind __index. The misspelt OnTik matches no event name and is never called.
    ASSERT_TRUE(m_context.Execute(R"(
        local base = { OnTick = function(self) Record('base') end }
        derived = setmetatable({ OnTick = function(self) Record('own') end, OnTik = function() Record('typo') end }, { __index = base })
        getmetatable(derived).OnTick = base.OnTick
        handler = TickBus.Connect(derived)
    )")) << m_errors.First();
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    EXPECT_EQ(m_log, (std::vector<std::string>{ "own" }));

    struct Case
    {
        const char* m_script;
        const char* m_report;
    };
    // The last two calls use a dot where a colon is needed, so no handler is passed as self:
    // Disconnect receives nothing at all and Connect receives the number 5.
    const Case cases[] = {
        { "TickBus.Connect()", "Bus function Connect called without any arguments" },
        { "TickBus.CreateHandler(5)", "Bus function CreateHandler called without lua table as first argument" },
        { "handler.Disconnect()", "Disconnect function called on bus handler without any arguments" },
        { "handler.Connect(5)", "Connect function called on bus handler without the handler as first argument" },
    };
    for (const Case& c : cases)
    {
        m_errors.clear();
        EXPECT_TRUE(m_context.Execute(c.m_script)) << c.m_script;
        // The misuse is only reported. Execute returns true for each case, so the rest of a script
        // would go on running.
        EXPECT_TRUE(m_errors.Has(c.m_report)) << c.m_script;
    }
    // With its single event ignored, the bus gets no Broadcast table at all, but Connect is
    // present even though no handler factory was set.
    EXPECT_TRUE(m_context.Execute("quietHasBroadcast = Quiet.Broadcast ~= nil; quietCanConnect = Quiet.Connect ~= nil"));
    // Starts as the opposite of the expected answer, so the false can only have come from the
    // script.
    bool value = true;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "quietHasBroadcast", value));
    EXPECT_FALSE(value);
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "quietCanConnect", value));
    EXPECT_TRUE(value);
    // An empty Lua stack shows that connecting, calling and reporting each removed what they
    // pushed.
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
}

TEST_F(ScriptEBusTest, AMetatableChainThatComesBackToItselfIsBoundOnce)
{
    // A table that is its own metatable, and two tables that are each other's: the chain ends where it repeats.
    ASSERT_TRUE(m_context.Execute(R"(
        own = { OnTick = function(self) Record('own') end }
        setmetatable(own, own)
        ownHandler = TickBus.Connect(own)
        local first = { OnTick = function(self) Record('first') end }
        local second = { OnTick = function(self) Record('second') end }
        setmetatable(first, second)
        setmetatable(second, first)
        pairHandler = TickBus.Connect(first)
    )")) << m_errors.First();
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    // Neither table gives a tick order, so the test sorts the log and does not depend on which of
    // the two runs first.
    std::sort(m_log.begin(), m_log.end());
    // One entry for each handler: though the walk over the metatables returns to its starting
    // table, the function found there is bound and called only once.
    EXPECT_EQ(m_log, (std::vector<std::string>{ "first", "own" })) << "each table's own function wins over its metatable's";
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
}

TEST_F(ScriptEBusTest, AMetatableChainAsDeepAsAScriptMakesItIsBoundWithoutOverflowingTheStack)
{
    // Binding recursed once per metatable: a script's chain of a few hundred thousand ended the process.
    ASSERT_TRUE(m_context.Execute(R"(
        local chain = { OnTick = function(self) Record('deepest') end }
        for i = 1, 300000 do chain = setmetatable({}, chain) end
        deepHandler = TickBus.Connect(chain)
    )")) << m_errors.First();
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    // Only the innermost table has OnTick; the 300000 tables around it are empty and set no
    // __index, so an ordinary Lua lookup would not find it. The binding has to follow the
    // metatables itself, down to the last one.
    EXPECT_EQ(m_log, (std::vector<std::string>{ "deepest" }));
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
}

TEST_F(ScriptEBusTest, AHandlerCollectedByHandFromTheScriptStaysInert)
{
    // The metatable is a global: a script may call its __gc itself, more than once, and use the handler after.
    ASSERT_TRUE(m_context.Execute(R"(
        local h = TickBus.Connect({ OnTick = function(self) Record('tick') end })
        LuaEBusHandlerMetatable.__gc(h)
        LuaEBusHandlerMetatable.__gc(h)
        h:Connect()
        Record(tostring(h:IsConnected()))
        h:Disconnect()
        kept = h
    )")) << m_errors.First();
    // Expected to reach nobody: after the first __gc the handler is off the bus, the second does
    // nothing, and the later Connect does not bring it back.
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    // Dropping the last reference makes the collector run the same __gc once more on a handler
    // that was already released by hand, which has to be harmless too.
    ASSERT_TRUE(m_context.Execute("kept = nil collectgarbage('collect')")) << m_errors.First();
    EXPECT_EQ(m_log, (std::vector<std::string>{ "false" })) << "a collected handler hears nothing";
    EXPECT_EQ(VQ::TickBus::GetTotalNumOfEventHandlers(), 0u);
}

TEST_F(ScriptEBusTest, AHandlerCollectedByHandFromItsOwnEventFinishesTheEventFirst)
{
    // Placing a new handler asks those on the bus for their tick order, and the answer is read after the
    // script's function returns: a function that releases its own handler there freed the binding the
    // answer was read through (seen by valgrind).
    const VqTest::ScopedFreedMemoryPoison poison;
    // When h connects it is alone on the bus and its GetTickOrder is not run, so the first answer
    // is true. Connecting ticker asks h for its order, h releases itself inside that call, and the
    // second answer is false.
    ASSERT_TRUE(m_context.Execute(R"(
        h = TickBus.CreateHandler({
            GetTickOrder = function(self) LuaEBusHandlerMetatable.__gc(h) return 5 end,
            OnTick = function(self) Record('tick') end })
        h:Connect()
        Record(tostring(h:IsConnected()))
        ticker = TickBus.Connect({ OnTick = function(self) Record('ticker') LuaEBusHandlerMetatable.__gc(ticker) end })
        Record(tostring(h:IsConnected()))
    )")) << m_errors.First();
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    // The first broadcast let ticker record itself and then release its own handler; this second
    // one shows that it is no longer called.
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    EXPECT_EQ(m_log, (std::vector<std::string>{ "true", "false", "ticker" })) << "a released handler hears nothing more";
    EXPECT_EQ(VQ::TickBus::GetTotalNumOfEventHandlers(), 0u);
    ASSERT_TRUE(m_context.Execute("h = nil ticker = nil collectgarbage('collect')")) << m_errors.First();
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
}

TEST_F(ScriptEBusTest, AContextItsHookDestroysDuringAnEventClosesOnceTheHandlerReturns)
{
    // The hook hears the handler's failure, or a warning before its answer, from inside the event's call into
    // Lua and destroys the context there: no answer is read from the state, which closes as the handler
    // returns and takes the handler off the bus.
    const VqTest::ScopedFreedMemoryPoison poison;
    // One body fails outright. The other triggers a warning and then returns normally, so the
    // context is already destroyed when 'late' is returned.
    for (const char* body : { "error('no label')", "typeid(1, 2) return 'late'" })
    {
        SCOPED_TRACE(body);
        // Allocated on the heap because the error hook deletes it; a context with automatic
        // storage would be destroyed a second time at the end of the loop body.
        auto* context = new VQ::ScriptContext();
        context->BindTo(&m_behavior);
        const std::string script = std::string("labelled = LabelBus.Connect({ GetLabel = function(self) ") + body + " end })";
        ASSERT_TRUE(context->Execute(script.c_str()));
        int reports = 0;
        // Set only after the script has connected its handler, so that nothing reported during
        // setup can destroy the context early.
        context->SetErrorHook(
            [&reports](VQ::ScriptContext* self, VQ::ScriptContext::ErrorType, const char*)
            {
                ++reports;
                delete self;
            });
        // Given a value first, so that the empty text checked below must have been written by the
        // broadcast and is not just the initial state.
        VQStd::string label = "unset";
        LabelBus::BroadcastResult(label, &LabelEvents::GetLabel);
        // Exactly one report: the hook deletes the context on the first, so another one would be
        // working on an object that is gone.
        EXPECT_EQ(reports, 1);
        EXPECT_STREQ(label.c_str(), "") << "what the handler answered went with its context";
        EXPECT_EQ(LabelBus::GetTotalNumOfEventHandlers(), 0u);
    }
}

TEST_F(ScriptEBusTest, AHandlerKeepsItsTableAndBoundFunctionsAliveAsLongAsItLives)
{
    // Neither table is referenced by anything but its handler; the first handler drops itself and collects.
    ASSERT_TRUE(m_context.Execute(R"(
        once = TickBus.Connect({ OnTick = function(self) Record('once') once = nil collectgarbage('collect') end })
        kept = TickBus.Connect({ OnTick = function(self) Record('kept') end })
        named = { OnTick = function(self) Record('bound') end }
        namedHandler = TickBus.Connect(named)
        named.OnTick = nil
    )")) << m_errors.First();
    // Lua runs the finalizer of an object in one collection and frees its memory in a later one,
    // so two full passes are needed before anything wrongly left unreferenced is really gone.
    m_context.GarbageCollect();
    m_context.GarbageCollect();
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    m_context.GarbageCollect();
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    std::sort(m_log.begin(), m_log.end());
    // Two broadcasts give two entries each for bound and kept, and one for once, which dropped
    // itself during the first. The bound entries also show that functions are taken when the
    // handler connects: setting named.OnTick to nil later changes nothing.
    EXPECT_EQ(m_log, (std::vector<std::string>{ "bound", "bound", "kept", "kept", "once" }));
    EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
}

// Uses the native tick handler by itself, with no script context and no hooks, to pin down its
// answers when nothing is attached to it.
TEST(TickBusBehaviorHandler, AnswersItsDefaultsWithoutHooks)
{
    VqTest::RecordingTrace trace;
    VQ::TickBusBehaviorHandler handler;
    EXPECT_EQ(handler.GetFunctionIndex("OnTick"), 0);
    EXPECT_EQ(handler.GetFunctionIndex("GetTickOrder"), 1);
    // Event names are matched with their exact case.
    EXPECT_EQ(handler.GetFunctionIndex("ontick"), -1);
    EXPECT_EQ(handler.GetTickOrder(), 1000);
    handler.Connect();
    // Connecting again is allowed and adds no second entry, as the count below shows.
    handler.Connect();
    EXPECT_EQ(VQ::TickBus::GetTotalNumOfEventHandlers(), 1u);
    // The query by id answers true for a connected handler even with a null id. One report has
    // been recorded in total after both connects and this query.
    EXPECT_TRUE(handler.IsConnectedId(nullptr));
    EXPECT_EQ(trace.Reports().size(), 1u);
    handler.OnTick(0.5f, VQ::ScriptTimePoint()); // no hook: dropped
}

// The handler is still held by a global when its context closes, so it is the closing of the
// context and not an ordinary collection that has to take it off the bus.
TEST_F(ScriptEBusTest, ClosingAContextDisconnectsItsHandlersAndFreesWhatLuaOwned)
{
    {
        VQ::ScriptContext context;
        context.BindTo(&m_behavior);
        ASSERT_TRUE(context.Execute("h = TickBus.Connect({ OnTick = function() Record('closed') end })"));
        EXPECT_EQ(VQ::TickBus::GetTotalNumOfEventHandlers(), 1u);
    }
    EXPECT_EQ(VQ::TickBus::GetTotalNumOfEventHandlers(), 0u);
    // Sent after the context is gone: a handler left behind on the bus would be called here.
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ScriptEBusTest, QueuedFunctionsRunWithTheirArgumentsWhenTheQueueRuns)
{
    VQ::TickBus::AllowFunctionQueuing(true); // an application destroyed by an earlier test closes the queue
    ASSERT_TRUE(m_context.Execute(R"(
        TickBus.QueueFunction(function(a, b) Record('queued ' .. a .. ' ' .. tostring(b)) end, 'x', 7)
        TickBus.QueueFunction('not a function', 1)
        TickBus.QueueFunction(function() error('boom') end)
        TickBus.QueueFunction(function() Record('after') end)
        Record('now')
    )"));
    EXPECT_EQ(m_log, (std::vector<std::string>{ "now" }));
    // Of the four queued calls the first and the last leave a record. The string in place of a
    // function records nothing, and the one that raises an error is reported before the queue goes
    // on.
    VQ::TickBus::ExecuteQueuedEvents();
    EXPECT_EQ(m_log, (std::vector<std::string>{ "now", "queued x 7", "after" })) << "a failing call does not stop the queue";
    EXPECT_TRUE(m_errors.Has("boom"));
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);

    m_log.clear();
    // Running the queue again right away shows that it was emptied by the first run.
    VQ::TickBus::ExecuteQueuedEvents();
    EXPECT_TRUE(m_log.empty()) << "each queued call runs once";

    // As many arguments as a closure can keep; the queue runs on a stack that a collection has shrunk.
    ASSERT_TRUE(m_context.Execute(R"(
        local values = {}
        for i = 1, 254 do values[i] = i end
        TickBus.QueueFunction(function(...) Record('arguments ' .. select('#', ...) .. ' last ' .. select(254, ...)) end, table.unpack(values))
    )")) << m_errors.First();
    m_context.GarbageCollect();
    VQ::TickBus::ExecuteQueuedEvents();
    // A C closure in Lua holds at most 255 values, here the function and its 254 arguments. Since
    // argument i has the value i, select(254, ...) has to give 254; a lost or shifted argument
    // would change the text.
    EXPECT_EQ(m_log, (std::vector<std::string>{ "arguments 254 last 254" }));
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
    m_log.clear();

    // One more than a closure can keep is refused, not run with the last arguments dropped.
    m_errors.clear();
    // 255 arguments and the function make 256 values, one over the limit, so the call is reported
    // and never enters the queue.
    ASSERT_TRUE(m_context.Execute(R"(
        local values = {}
        for i = 1, 255 do values[i] = i end
        TickBus.QueueFunction(function(...) Record('arguments ' .. select('#', ...)) end, table.unpack(values))
    )")) << m_errors.First();
    VQ::TickBus::ExecuteQueuedEvents();
    EXPECT_TRUE(m_log.empty()) << m_log.front();
    EXPECT_TRUE(m_errors.Has("QueueFunction called with 255 arguments")) << m_errors.size();
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
    bool present = false;
    ASSERT_TRUE(m_context.Execute("present = TickBus.QueueFunction ~= nil and Quiet.QueueFunction == nil"));
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "present", present));
    EXPECT_TRUE(present) << "only a bus with a queue-function method has the field";
}

TEST_F(ScriptEBusTest, AFunctionQueuedByAContextClosedBeforeTheQueueRunsIsDropped)
{
    // The queue outlives the context that filled it: a context closed with calls still queued, beside one that
    // stays, and a second closed context whose state may take the first one's place.
    VQ::TickBus::AllowFunctionQueuing(true);
    const VqTest::ScopedFreedMemoryPoison poison;
    // Each context is destroyed at the end of its round, with its call still waiting in the queue
    // of the bus.
    for (const char* name : { "first", "second" })
    {
        VQ::ScriptContext closed;
        closed.BindTo(&m_behavior);
        ASSERT_TRUE(closed.Execute("TickBus.QueueFunction(function(text) Record(text) end, 'closed')")) << name;
    }
    // Created after the other two are gone, so its state may lie where one of theirs was. A queued
    // call that was matched by address alone could then be run on this state; the empty stack at
    // the end shows it was left alone.
    VQ::ScriptContext reopened;
    reopened.BindTo(&m_behavior);
    ASSERT_TRUE(m_context.Execute("TickBus.QueueFunction(function() Record('kept') end)")) << m_errors.First();
    VQ::TickBus::ExecuteQueuedEvents();
    EXPECT_EQ(m_log, (std::vector<std::string>{ "kept" }));
    // Nothing was pushed on the state of the context that queued nothing itself.
    EXPECT_EQ(lua_gettop(reopened.NativeContext()), 0);
}

TEST_F(ScriptEBusTest, AHandlerMayDisconnectDropAndCollectItselfInsideItsOwnEvent)
{
    // Once disconnected nothing anchors the handler: the collection inside its own call frees it.
    const VqTest::ScopedFreedMemoryPoison poison;
    ASSERT_TRUE(m_context.Execute(R"(
        gone = TickBus.Connect({ OnTick = function(self) Record('gone') gone:Disconnect() gone = nil collectgarbage('collect') collectgarbage('collect') Record('after') end, GetTickOrder = function(self) return 1 end })
        kept = TickBus.Connect({ OnTick = function(self) Record('kept') end, GetTickOrder = function(self) return 2 end })
    )")) << m_errors.First();
    // The tick orders 1 and 2 place gone before kept, so the handler frees itself while the bus
    // still has one more to call in the same broadcast. The entry 'after' proves that its function
    // ran to the end, and kept is reached both times.
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    EXPECT_EQ(m_log, (std::vector<std::string>{ "gone", "after", "kept", "kept" }));
    EXPECT_EQ(VQ::TickBus::GetTotalNumOfEventHandlers(), 1u);
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
}

TEST_F(ScriptEBusTest, ACallQueuedForAStateTheContextDoesNotOwnLetsGoOfItsValuesWhenDropped)
{
    // A state handed to a context outlives it: what a queued call holds stays in that state's registry unless the
    // call lets go of it, whether the queue later runs past the closed context or is cleared before it closes.
    VQ::TickBus::AllowFunctionQueuing(true);
    struct Case
    {
        const char* name;
        bool clearBeforeClosing;
    };
    for (const Case& c : { Case{ "run after the context closed", false }, Case{ "cleared before it closed", true } })
    {
        // The test makes this state and has to close it; the context only borrows it, and so the
        // state can be examined after the context is gone.
        lua_State* state = luaL_newstate();
        ASSERT_NE(state, nullptr);
        {
            VQ::ScriptContext borrowing(0, nullptr, state);
            borrowing.BindTo(&m_behavior);
            // The probe table holds its values weakly, so probe[1] keeps the table called held
            // only while something else refers to it. Once the script ends, that can only be the
            // queued call.
            ASSERT_TRUE(borrowing.Execute(R"(
                probe = setmetatable({}, { __mode = 'v' })
                local held = {}
                probe[1] = held
                TickBus.QueueFunction(function(value) Record('ran') end, held)
            )")) << c.name;
            // Here the queued call is dropped while its context is alive; in the other case it is
            // dropped by the queue run below, when the context has closed.
            if (c.clearBeforeClosing)
            {
                VQ::TickBus::ClearQueuedEvents();
            }
        }
        // Nothing may be recorded in either case: the queue is already empty, or the call belongs
        // to a closed context and is dropped without running.
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_TRUE(m_log.empty()) << c.name;
        // A weak entry is cleared only by a collection, so a full one has to run before the probe
        // is read.
        lua_gc(state, LUA_GCCOLLECT, 0);
        lua_getglobal(state, "probe");
        ASSERT_TRUE(lua_istable(state, -1)) << c.name;
        lua_rawgeti(state, -1, 1);
        EXPECT_TRUE(lua_isnil(state, -1)) << c.name << ": the dropped call still holds its value";
        lua_close(state);
    }
}

// The handler functions know a handler by the metatable the context made, not by whatever the global of its name
// holds now: pointed at another userdata's metatable, they still refuse that userdata, and handlers keep working
// with the global gone.
TEST_F(ScriptEBusTest, HandlerFunctionsRefuseAnotherUserdataWhateverTheGlobalHolds)
{
    // The function table is kept in a local first, because the global is then overwritten with the
    // metatable of io.stdout. That file handle is a real userdata, so a check of the Lua type
    // alone would accept it.
    ASSERT_TRUE(m_context.Execute(R"(
        local functions = LuaEBusHandlerMetatable
        handler = TickBus.Connect({ OnTick = function(self) Record('tick') end })
        local other = io.stdout
        LuaEBusHandlerMetatable = getmetatable(other)
        functions.Connect(other)
        functions.Disconnect(other)
        functions.IsConnected(other)
        functions.__gc(other)
        LuaEBusHandlerMetatable = nil
        Record(tostring(handler:IsConnected()))
    )")) << m_errors.First();
    EXPECT_TRUE(m_errors.Has("Connect function called on bus handler without the handler as first argument")) << m_errors.First();
    EXPECT_TRUE(m_errors.Has("Disconnect function called on bus handler without the handler as first argument")) << m_errors.First();
    BroadcastTick(0.1f);
    // The real handler still answers and still ticks after the global was set to nil, and the __gc
    // call on the file handle did not touch it.
    EXPECT_EQ(m_log, (std::vector<std::string>{ "true", "tick" }));
    ASSERT_TRUE(m_context.Execute("handler:Disconnect() Record(tostring(handler:IsConnected())) handler = nil collectgarbage('collect')"))
        << m_errors.First();
    // Disconnect works without the global as well, and the collection after it still finds the
    // handler's finalizer.
    EXPECT_EQ(m_log.back(), "false");
    EXPECT_EQ(VQ::TickBus::GetTotalNumOfEventHandlers(), 0u);
}

// The bus record and its methods are destroyed once its removal is announced, while scripts may still hold
// its broadcast functions and handlers.
TEST_F(ScriptEBusTest, ARemovedBusIsNoLongerCalledThroughWhatScriptsKept)
{
    const VqTest::ScopedFreedMemoryPoison poison;
    ASSERT_TRUE(m_context.Execute(R"(
        broadcast = TickBus.Broadcast.OnTick
        handler = TickBus.Connect({ OnTick = function(self) Record('tick') end })
    )")) << m_errors.First();
    // While remove reflection is switched on, building a bus of a known name takes it away
    // instead, so this call is the removal. Switching it off again restores normal building.
    m_behavior.EnableRemoveReflection();
    m_behavior.BuildBehaviorEBus("TickBus", nullptr, nullptr);
    m_behavior.DisableRemoveReflection();
    EXPECT_FALSE(m_context.ExistsGlobal("TickBus"));

    m_errors.clear();
    // The result is not checked, since what counts is that the kept function reports an error and
    // does not reach the destroyed method.
    m_context.Execute("broadcast(0.5)");
    EXPECT_FALSE(m_errors.empty()) << "a call through the removed bus's broadcast";
    // The kept handler can still be disconnected and collected afterwards, although the bus record
    // that made it is gone.
    ASSERT_TRUE(m_context.Execute("handler:Disconnect(); handler = nil; broadcast = nil; collectgarbage(); collectgarbage()"));
    EXPECT_EQ(VQ::TickBus::GetTotalNumOfEventHandlers(), 0u);
}

// A removed bus walks the handlers its context lists: one the collector freed must no longer be among them.
TEST_F(ScriptEBusTest, ACollectedHandlerIsNoLongerListedForItsBusesRemoval)
{
    const VqTest::ScopedFreedMemoryPoison poison;
    // The list is compared with its size at the start, so the test does not rely on the fixture
    // leaving it empty.
    const std::size_t before = m_context.GetImplementation()->m_busHandlers.size();
    // None of the fifty handlers is stored anywhere, and being connected does not keep a handler
    // alive, so the collections free them all. Only kept stays in the list.
    ASSERT_TRUE(m_context.Execute(R"(
        for i = 1, 50 do TickBus.Connect({ OnTick = function(self) end }) end
        kept = TickBus.Connect({ OnTick = function(self) Record('kept') end })
        collectgarbage('collect') collectgarbage('collect')
    )")) << m_errors.First();
    EXPECT_EQ(m_context.GetImplementation()->m_busHandlers.size(), before + 1) << "only the handler a script still holds";
    BroadcastTick(0.5f);
    EXPECT_EQ(m_log, (std::vector<std::string>{ "kept" }));

    m_behavior.EnableRemoveReflection();
    m_behavior.BuildBehaviorEBus("TickBus", nullptr, nullptr);
    m_behavior.DisableRemoveReflection();
    // The handler is still referenced by the script at this point, so it was the removal that
    // disconnected it and not the collector.
    EXPECT_EQ(VQ::TickBus::GetTotalNumOfEventHandlers(), 0u) << "the kept handler let go of the removed bus";
    ASSERT_TRUE(m_context.Execute("kept = nil collectgarbage('collect')")) << m_errors.First();
    // The script object outlived the removal, and its entry is gone from the list once it has been
    // collected.
    EXPECT_EQ(m_context.GetImplementation()->m_busHandlers.size(), before);
}

// A state the context borrowed outlives it with the handlers in it: collected later, they let go of their native
// handlers without reaching back into the context that is gone.
TEST_F(ScriptEBusTest, HandlersInABorrowedStateAreCollectedAfterTheirContext)
{
    const VqTest::ScopedFreedMemoryPoison poison;
    lua_State* state = luaL_newstate();
    ASSERT_NE(state, nullptr);
    {
        VQ::ScriptContext borrowing(0, nullptr, state);
        borrowing.BindTo(&m_behavior);
        // Only the first handler is stored. The second is connected with an empty table and
        // dropped at once, so the collection below leaves one of the two in the list.
        ASSERT_TRUE(borrowing.Execute("kept = TickBus.Connect({ OnTick = function(self) end }) TickBus.Connect({})"));
        lua_gc(state, LUA_GCCOLLECT, 0);
        EXPECT_EQ(borrowing.GetImplementation()->m_busHandlers.size(), 1u);
    }
    EXPECT_EQ(VQ::TickBus::GetTotalNumOfEventHandlers(), 1u) << "the state still holds the handler";
    // Closing the state runs the finalizers of everything left in it; that is what takes the last
    // handler off the bus, with its context already destroyed.
    lua_close(state);
    EXPECT_EQ(VQ::TickBus::GetTotalNumOfEventHandlers(), 0u);
}

TEST_F(ScriptEBusTest, AHandlerConnectedInsideACoroutineIsCalledWhateverBecameOfTheCoroutine)
{
    // The handler outlives the call that made it: its events come when the coroutine it was made in has
    // ended and been collected, or waits in a yield for good.
    const VqTest::ScopedFreedMemoryPoison poison;
    struct Case
    {
        const char* m_name;
        const char* m_script;
    };
    // The coroutine has finished, waits in a yield, was run through a wrapper with a separate
    // Connect, or ended in an error. The handler is always stored in the global h, so it outlives
    // the coroutine in each case.
    const Case cases[] = {
        { "ended", "local co = coroutine.create(function() h = TickBus.Connect({ OnTick = function(self, dt) Record('tick ' .. dt) end }) end)\n"
                   "coroutine.resume(co)" },
        { "suspended", "co = coroutine.create(function() h = TickBus.Connect({ OnTick = function(self, dt) Record('tick ' .. dt) end }) "
                       "coroutine.yield() end)\n"
                       "coroutine.resume(co)" },
        { "wrapped", "coroutine.wrap(function() h = TickBus.CreateHandler({ OnTick = function(self, dt) Record('tick ' .. dt) end }) "
                     "h:Connect() end)()" },
        { "failed", "local co = coroutine.create(function() h = TickBus.Connect({ OnTick = function(self, dt) Record('tick ' .. dt) end }) "
                    "error('thrown') end)\n"
                    "coroutine.resume(co)" },
    };
    for (const Case& c : cases)
    {
        m_log.clear();
        ASSERT_TRUE(m_context.Execute(c.m_script)) << c.m_name << ": " << m_errors.First();
        // Two passes, so that a finished coroutine is really freed before the event arrives.
        m_context.GarbageCollect();
        m_context.GarbageCollect();
        VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.5f, VQ::ScriptTimePoint());
        // The first event comes from C++ with no script running, this one from inside a running
        // script; the handler has to work both ways.
        ASSERT_TRUE(m_context.Execute("TickBus.Broadcast.OnTick(0.25)")) << c.m_name << ": " << m_errors.First();
        EXPECT_EQ(m_log, (std::vector<std::string>{ "tick 0.5", "tick 0.25" })) << c.m_name;
        EXPECT_TRUE(m_errors.empty()) << c.m_name << ": " << m_errors.First();
        EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0) << c.m_name;
        // Only the suspended case stores the coroutine in a global. Both names are cleared so that
        // the next case starts with no handler on the bus.
        ASSERT_TRUE(m_context.Execute("h = nil co = nil")) << c.m_name;
        m_context.GarbageCollect();
        EXPECT_EQ(VQ::TickBus::GetTotalNumOfEventHandlers(), 0u) << c.m_name;
    }
}

TEST_F(ScriptEBusTest, AMisuseInsideACoroutineIsReportedWithTheCoroutinesCallStack)
{
    // Both mistakes happen inside a named function called from a coroutine: one connects without
    // arguments, the other passes a table where Record expects text.
    const char* const scripts[] = {
        "local function inner() TickBus.Connect() end\ncoroutine.wrap(function() inner() end)()",
        "local function inner() Record({}) end\ncoroutine.wrap(function() inner() end)()",
    };
    for (const char* script : scripts)
    {
        m_errors.clear();
        EXPECT_TRUE(m_context.Execute(script, "co")) << script;
        ASSERT_FALSE(m_errors.empty()) << script;
        EXPECT_NE(m_errors.First().find("co(1): inner"), std::string::npos) << script << "\n" << m_errors.First();
    }
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ScriptEBusTest, AnEventFromAnotherThreadIsRefusedBeforeTheScriptRuns)
{
    // Lua runs on the thread that owns the context: an event delivered on another would run the script there,
    // beside whatever the owner runs.
    ASSERT_TRUE(m_context.Execute("h = TickBus.Connect({ OnTick = function(self, dt) Record('tick') end })")) << m_errors.First();
    std::thread other([] { VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.5f, VQ::ScriptTimePoint()); });
    // Waiting for the thread to end makes its broadcast complete, so the log and the trace can be
    // read here without locking.
    other.join();
    EXPECT_TRUE(m_log.empty()) << "the script ran on a thread that does not own its context";
    // The refusal is raised as one assert and is not silent.
    ASSERT_EQ(m_trace.Asserts().size(), 1u);
    EXPECT_NE(m_trace.Asserts().front().find("non-owner thread"), std::string::npos) << m_trace.Asserts().front();
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
    // The same event from the owning thread still reaches the handler, so the refusal neither
    // disconnected nor disabled it.
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.5f, VQ::ScriptTimePoint());
    EXPECT_EQ(m_log, (std::vector<std::string>{ "tick" }));
}

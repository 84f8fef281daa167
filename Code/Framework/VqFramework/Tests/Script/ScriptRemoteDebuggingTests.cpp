/*
 * Plays the debugger's side against the script debug agent and checks the replies, the places
 * where scripts stop and the agent's states. The fixture registers a listening socket transport as
 * the process's IRemoteTools and ticks the agent by hand, while a DebuggerPeer with a transport of
 * its own connects over loopback. Requests are served when the test pumps Tick, or from inside
 * Execute while a breakpoint holds the script, in which case a second thread has to play the
 * debugger. A second group swaps the sockets for an in-process transport that turns replies into
 * text, so one tick can be checked at a time. The remaining tests exercise the message data block
 * and the socket transport alone.
 */
#include <Common/RecordingTrace.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/OpenDescriptors.h>
#include <Tests/Support/WaitFor.h>
#include <Tests/Support/StressDuration.h>

#include <VqFramework/Input/Devices/Mouse/InputDeviceMouse.h>
#include <VqFramework/Network/SocketRemoteTools.h>
#include <VqFramework/Script/ScriptRemoteDebugging.h>
#include <VqFramework/Script/ScriptRemoteDebuggingMessages.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Socket/VqSocket.h>

#include <VqNetworking/Framework/INetworking.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VqFramework;
    using namespace std::chrono_literals;

    //! A remote debugger: its own transport connected to the agent's over loopback.
    class DebuggerPeer
    {
    public:
        // A failed connection does not throw: the id then stays 0, and the caller has to ask
        // IsConnected before it relies on the endpoint.
        DebuggerPeer(VQ::SerializeContext& context, VQ::u16 port)
            : m_tools(&context)
        {
            m_agentId = m_tools.Connect(LuaToolsKey, "127.0.0.1", port);
            // The endpoint is looked up once and kept, since each Send names its receiver by this
            // info and not by the bare id.
            m_agent = m_tools.GetEndpointInfo(LuaToolsKey, m_agentId);
        }

        bool IsConnected() const { return m_agentId != 0; }
        void Send(const RemoteToolsMessage& message) { m_tools.SendRemoteToolsMessage(m_agent, message); }
        void Request(VQ::u32 code, const char* context = "") { Send(ScriptDebugRequest(code, context)); }
        void Disconnect() { m_tools.Stop(); }

        //! The next reply, or null when none came while `pump` ran for the deadline.
        RemoteToolsMessagePointer Next(const std::function<void()>& pump = {}, std::chrono::milliseconds deadline = 20s)
        {
            // A reply that is already queued is returned without pumping or polling. The deadline
            // uses the steady clock, so a change of the system time can't shorten or stretch the
            // wait.
            const auto end = std::chrono::steady_clock::now() + deadline;
            while (m_replies.empty() && std::chrono::steady_clock::now() < end)
            {
                // Tests that drive the agent on their own thread pass a pump, or nothing would
                // answer. A debugger thread passes none, because the stopped script serves the
                // agent on the other thread.
                if (pump)
                {
                    pump();
                }
                if (const ReceivedRemoteToolsMessages* received = m_tools.GetReceivedMessages(LuaToolsKey))
                {
                    // One poll can bring several replies while a call returns one. With two in the
                    // list, this call returns the first and the next call finds the second in the
                    // queue. The copied pointers also keep the messages alive past the clear.
                    m_replies.insert(m_replies.end(), received->begin(), received->end());
                    // Without the clear, the next poll would queue the same messages a second
                    // time.
                    m_tools.ClearReceivedMessages(LuaToolsKey);
                }
                std::this_thread::sleep_for(2ms);
            }
            if (m_replies.empty())
            {
                return nullptr;
            }
            RemoteToolsMessagePointer reply = m_replies.front();
            m_replies.pop_front();
            return reply;
        }

        // The returned pointer is owned through `holder` and is valid until the holder is assigned
        // again. Null means either that nothing came or that the reply had another type; a reply
        // of another type is used up all the same and stays in the holder.
        template<class T>
        T* NextAs(RemoteToolsMessagePointer& holder, const std::function<void()>& pump = {})
        {
            holder = Next(pump);
            return holder ? VQ::RttiCast<T>(holder.get()) : nullptr;
        }

        //! Waits for the script to stop and adds the place to `hits`; false when the next reply is no stop.
        bool NextStop(std::vector<std::pair<std::string, VQ::u32>>& hits)
        {
            RemoteToolsMessagePointer holder;
            if (auto* stop = NextAs<ScriptDebugAckBreakpoint>(holder))
            {
                // The place is recorded before the code is checked, so a breakpoint reply that is
                // no stop still shows up in `hits` and makes the comparison in the test differ.
                hits.emplace_back(stop->m_moduleName.c_str(), stop->m_line);
                return stop->m_id == ScriptDebugAckCodes::BreakpointHit;
            }
            return false;
        }

        //! Sends the request and gives its acknowledgement as "request ack" codes, "0 0" when another reply or none came.
        std::pair<VQ::u32, VQ::u32> Acknowledge(VQ::u32 code)
        {
            // Nothing is pumped here, so this works only while another thread serves the agent, as
            // a script held at a breakpoint does. Called on the thread that ticks the agent, it
            // would wait out the whole deadline.
            Request(code);
            RemoteToolsMessagePointer holder;
            auto* answer = NextAs<ScriptDebugAck>(holder);
            return answer ? std::pair<VQ::u32, VQ::u32>(answer->m_request, answer->m_ackCode) : std::pair<VQ::u32, VQ::u32>(0, 0);
        }

    private:
        SocketRemoteTools m_tools;
        VQ::u32 m_agentId = 0;
        RemoteToolsEndpointInfo m_agent;
        // Replies already taken from the transport but not yet handed out, oldest first.
        std::deque<RemoteToolsMessagePointer> m_replies;
    };

    // Holds one agent with two registered contexts, "Default" and "Second", behind a transport
    // that listens on loopback. The agent is served only from the test's own thread, either by
    // Tick or by a script stopped inside Execute.
    class ScriptRemoteDebuggingTest : public ::testing::Test
    {
    protected:
        ScriptRemoteDebuggingTest()
        {
            // Both ends of the connection serialize through this one context, so the message
            // classes have to be reflected before either end sends.
            ReflectScriptDebugClasses(&m_serialize);
            m_context.BindTo(&m_behavior);
            // Port 0 lets the system choose a free port, which Connect then asks for with
            // GetListenPort, so runs side by side do not collide. The result goes into a member
            // because gtest's fatal assertions can't be used in a constructor; the tests assert on
            // it.
            m_listening = m_agentTools.Listen(LuaToolsKey, "127.0.0.1", 0);
            // Registered before the agent is activated and withdrawn after it is deactivated, so
            // the interface is there for the agent's whole active life.
            m_registered = VQ::Interface<IRemoteTools>::Register(&m_agentTools).IsSuccess();
            m_agent.Activate();
            // The order of these two calls is the order in which the contexts are listed later,
            // "Default" before "Second".
            ScriptDebugAgentBus::Broadcast(&ScriptDebugAgentEvents::RegisterContext, &m_context, "Default");
            ScriptDebugAgentBus::Broadcast(&ScriptDebugAgentEvents::RegisterContext, &m_second, "Second");
        }

        ~ScriptRemoteDebuggingTest() override
        {
            // Taken down in the reverse order of the constructor: the agent first, then the
            // interface it reaches the transport by, then the transport itself.
            m_agent.Deactivate();
            // A registration that failed is not undone, since the interface would then not be this
            // fixture's to remove.
            if (m_registered)
            {
                VQ::Interface<IRemoteTools>::Unregister(&m_agentTools);
            }
            m_agentTools.Stop();
        }

        //! What the system tick does: the agent's tick, then the script system's debug command callback.
        void Tick()
        {
            m_agent.OnSystemTick();
            // Looked up again on each tick because attaching creates the debug context and
            // detaching removes it, so it can be null here.
            if (VQ::ScriptContextDebug* debug = m_context.GetDebugContext())
            {
                // Running the callback after the agent's tick lets one Tick both take in a request
                // that has arrived and answer it.
                if (VQ::ScriptContextDebug::DebugCommandCallback callback = debug->GetDebugCommandCallback())
                {
                    callback(debug);
                }
            }
        }

        std::unique_ptr<DebuggerPeer> Connect()
        {
            auto peer = std::make_unique<DebuggerPeer>(m_serialize, m_agentTools.GetListenPort());
            // A non-fatal check, because a function that returns a value can't use ASSERT. The
            // peer is returned even when it did not connect, so callers need no null test.
            EXPECT_TRUE(peer->IsConnected());
            return peer;
        }

        //! The acknowledgement the peer gets next, as "request ack" codes; "none" when another reply or nothing came.
        std::pair<VQ::u32, VQ::u32> NextAck(DebuggerPeer& peer)
        {
            RemoteToolsMessagePointer holder;
            // Waiting and serving happen on the same thread: each round of the wait runs one Tick.
            // A reply of another type gives { 0, 0 } and is consumed, so the next call sees the
            // one after it.
            if (auto* ack = peer.NextAs<ScriptDebugAck>(holder, [this] { Tick(); }))
            {
                return { ack->m_request, ack->m_ackCode };
            }
            return { 0, 0 };
        }

        //! A debugger that asked to attach to the default context and to add a breakpoint, with the answers it got
        //! ("0 0" and 0 when none came).
        struct Attached
        {
            // Owns the peer, and with it the connection: the debugger stays attached for as long
            // as this struct lives, unless it detaches or disconnects.
            std::unique_ptr<DebuggerPeer> m_peer;
            std::pair<VQ::u32, VQ::u32> m_attach;
            VQ::u32 m_breakpoint = 0;
        };
        // Sends the two requests one after the other and reads each answer before going on, so an
        // answer can't be taken for that of the other request. Nothing is asserted here; the
        // answers are returned and the test decides.
        Attached AttachWithBreakpoint(const char* file, VQ::u32 line)
        {
            Attached attached{ Connect(), {}, 0 };
            attached.m_peer->Request(ScriptDebugRequests::Attach, "Default");
            attached.m_attach = NextAck(*attached.m_peer);
            attached.m_peer->Send(ScriptDebugBreakpointRequest(ScriptDebugRequests::AddBreakpoint, file, line));
            RemoteToolsMessagePointer holder;
            if (auto* added = attached.m_peer->NextAs<ScriptDebugAckBreakpoint>(holder, [this] { Tick(); }))
            {
                // The agent puts the code of the request into the id of its answer, so a
                // breakpoint that was added shows here as AddBreakpoint and a missing answer
                // leaves 0.
                attached.m_breakpoint = added->m_id;
            }
            return attached;
        }

        // Tests the condition before the first tick and once more at the end, so a change made by
        // the last tick before the deadline still counts. The condition is evaluated again after
        // it has held, so it must have no side effects.
        bool TickUntil(const std::function<bool()>& condition)
        {
            const auto end = std::chrono::steady_clock::now() + 20s;
            while (!condition() && std::chrono::steady_clock::now() < end)
            {
                Tick();
                std::this_thread::sleep_for(2ms);
            }
            return condition();
        }

        // Members are built from top to bottom and destroyed in reverse. The trace therefore
        // records from before the agent exists until after it is gone, and the serialize context
        // outlives the transport that holds its address.
        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_serialize;
        VQ::BehaviorContext m_behavior;
        VQ::ScriptContext m_context;
        VQ::ScriptContext m_second{ 5 };
        SocketRemoteTools m_agentTools{ &m_serialize };
        bool m_listening = false;
        bool m_registered = false;
        // Last member, so it is destroyed before the contexts and the transport it works with.
        ScriptDebugAgent m_agent;
    };

    using Ack = std::pair<VQ::u32, VQ::u32>;
    namespace Code = ScriptDebugRequests;
    namespace AckCode = ScriptDebugAckCodes;
} // namespace

// Takes one context through its owners in turn: nobody, the first debugger, a second one that
// takes over, and nobody again once that one leaves. Each answer is read before the next request
// goes out, which ties a reply to its request.
TEST_F(ScriptRemoteDebuggingTest, OnlyTheAttachedDebuggerDrivesAContextAndANewcomerTakesOver)
{
    ASSERT_TRUE(m_listening);
    ASSERT_TRUE(m_registered);
    auto first = Connect();
    auto pump = [this] { Tick(); };

    // Asked before anyone has attached, which shows that listing the contexts needs no ownership,
    // whereas reading a value does.
    first->Request(Code::EnumContexts);
    RemoteToolsMessagePointer holder;
    auto* contexts = first->NextAs<ScriptDebugEnumContextsResult>(holder, pump);
    ASSERT_NE(contexts, nullptr);
    EXPECT_EQ(contexts->m_names, (VQStd::vector<VQStd::string>{ "Default", "Second" }));

    // Nobody is attached yet, so nobody may drive the context.
    first->Request(Code::GetValue, "x");
    EXPECT_EQ(NextAck(*first), Ack(Code::GetValue, AckCode::AccessDenied));
    // An unknown name is refused as IllegalOperation and attaches nothing. The next attempt spells
    // the name in lower case and succeeds, so names are matched without regard to case.
    first->Request(Code::Attach, "nowhere");
    EXPECT_EQ(NextAck(*first), Ack(Code::Attach, AckCode::IllegalOperation));
    first->Request(Code::Attach, "default");
    EXPECT_EQ(NextAck(*first), Ack(Code::Attach, AckCode::Ack));
    EXPECT_EQ(m_agent.GetExecutionState(), ScriptDebugAgent::Running);
    // The debug context exists only while a debugger is attached; at the end of this test it is
    // null again.
    ASSERT_NE(m_context.GetDebugContext(), nullptr);
    EXPECT_TRUE(m_context.GetDebugContext()->IsRecordingCallstack());

    struct Case
    {
        VQ::u32 m_code;
        const char* m_context;
        Ack m_expected;
    };
    // Requests refused although the sender is attached. The first four make sense only for a
    // stopped script, and the script is running here. A code the agent does not know gets
    // InvalidCommand, with the unknown code echoed back.
    const Case running[] = {
        { Code::Continue, "", { Code::Continue, AckCode::IllegalOperation } },
        { Code::StepOver, "", { Code::StepOver, AckCode::IllegalOperation } },
        { Code::GetCallstack, "", { Code::GetCallstack, AckCode::IllegalOperation } },
        { Code::EnumLocals, "", { Code::EnumLocals, AckCode::IllegalOperation } },
        // Over the network a script text is never run.
        { Code::ExecuteScript, "remote.lua", { Code::ExecuteScript, AckCode::IllegalOperation } },
        { 0x12345678, "", { 0x12345678, AckCode::InvalidCommand } },
    };
    for (const Case& c : running)
    {
        first->Request(c.m_code, c.m_context);
        EXPECT_EQ(NextAck(*first), c.m_expected) << std::hex << c.m_code;
    }
    // Setting a value has a message type of its own, so it can't be a row of the table above,
    // which builds plain ScriptDebugRequest messages.
    ScriptDebugSetValue setValue;
    setValue.m_value.m_name = "x";
    first->Send(setValue);
    EXPECT_EQ(NextAck(*first), Ack(Code::SetValue, AckCode::IllegalOperation));

    // A value can be read while the script runs.
    m_context.Execute("answer = 42");
    first->Request(Code::GetValue, "answer");
    auto* value = first->NextAs<ScriptDebugGetValueResult>(holder, pump);
    ASSERT_NE(value, nullptr);
    // Numbers travel as text with six decimals, so the script's 42 arrives as "42.000000".
    EXPECT_EQ(value->m_value.m_value, "42.000000");

    // A breakpoint request with another code changes nothing but is answered.
    first->Send(ScriptDebugBreakpointRequest(0x55, "a.lua", 3));
    auto* echo = first->NextAs<ScriptDebugAckBreakpoint>(holder, pump);
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->m_id, 0x55u);
    EXPECT_EQ(echo->m_moduleName, "a.lua");
    EXPECT_EQ(echo->m_line, 3u);
    // The reply looks the same as for a breakpoint that was really set, except for its code, so
    // the debug context itself is asked whether one exists.
    VQ::ScriptContextDebug::Breakpoint probe;
    probe.m_sourceName = "a.lua";
    probe.m_lineNumber = 3;
    EXPECT_FALSE(m_context.GetDebugContext()->HasBreakpoint(probe));

    auto second = Connect();
    second->Request(Code::GetValue, "answer");
    EXPECT_EQ(NextAck(*second), Ack(Code::GetValue, AckCode::AccessDenied));
    // The same message gave the attached debugger IllegalOperation above. The newcomer gets
    // AccessDenied instead, so ownership is checked before the state of the script.
    second->Send(setValue);
    EXPECT_EQ(NextAck(*second), Ack(Code::SetValue, AckCode::AccessDenied));
    second->Request(Code::Attach, "Default");
    // The debugger that loses the context gets a Detach acknowledgement it did not ask for. The
    // ticks run while waiting for it may also answer the second peer, whose reply then waits on
    // its own connection until it is read.
    EXPECT_EQ(NextAck(*first), Ack(Code::Detach, AckCode::Ack));
    EXPECT_EQ(NextAck(*second), Ack(Code::Attach, AckCode::Ack));
    first->Request(Code::GetValue, "answer");
    EXPECT_EQ(NextAck(*first), Ack(Code::GetValue, AckCode::AccessDenied));

    // A debugger that goes away is detached and debugging ends.
    second->Disconnect();
    // The closed connection is noticed by the transport some time later, so the test has to keep
    // ticking until the agent reacts and can't check after a single tick.
    EXPECT_TRUE(TickUntil([this] { return m_agent.GetExecutionState() == ScriptDebugAgent::Detached; }));
    EXPECT_EQ(m_context.GetDebugContext(), nullptr);
}

// Execute does not return while the script is stopped, so the debugger's part runs on a second
// thread. That thread only collects what it sees, and the checks follow after the join.
TEST_F(ScriptRemoteDebuggingTest, ABreakpointStopsTheScriptUntilTheDebuggerStepsAndContinues)
{
    Attached attached = AttachWithBreakpoint("dbg.lua", 4);
    ASSERT_EQ(attached.m_attach, Ack(Code::Attach, AckCode::Ack));
    ASSERT_EQ(attached.m_breakpoint, Code::AddBreakpoint);
    std::unique_ptr<DebuggerPeer>& peer = attached.m_peer;

    // Takes the place of the mouse device on the cursor bus and logs the states the agent sets.
    struct Cursor : InputSystemCursorRequestBus::Handler
    {
        Cursor() { BusConnect(InputDeviceMouse::Id); }
        ~Cursor() override { BusDisconnect(); }
        void SetSystemCursorState(SystemCursorState state) override { m_states.push_back(state); }
        // Reports the same state whatever was set before, so each stop finds a hidden cursor, has
        // to free it, and has a known state to give back.
        SystemCursorState GetSystemCursorState() const override { return SystemCursorState::ConstrainedAndHidden; }
        void SetSystemCursorPositionNormalized(VQ::Vector2) override {}
        VQ::Vector2 GetSystemCursorPositionNormalized() const override { return VQ::Vector2(0.0f, 0.0f); }
        std::vector<SystemCursorState> m_states;
    } cursor;

    // What the debugger saw, checked on this thread once the script is done.
    struct Session
    {
        std::vector<std::pair<std::string, VQ::u32>> m_hits;
        VQStd::vector<VQStd::string> m_locals;
        std::string m_tx;
        std::string m_callstack;
        std::string m_nAfterStep;
        std::vector<bool> m_writes;
        std::vector<Ack> m_acks;
    } session;
    // The lambda captures locals by reference, so the thread has to be joined before they go out
    // of scope.
    std::thread debugger([&] {
        RemoteToolsMessagePointer reply;
        auto hit = [&] { return peer->NextStop(session.m_hits); };
        // Sends a new value as text and waits for the result. A write counts as done only if a
        // reply came, it reports success and it names the same variable.
        auto setNumber = [&](const char* name, const char* text) {
            ScriptDebugSetValue set;
            set.m_value.m_name = name;
            set.m_value.m_type = 3;
            set.m_value.m_value = text;
            peer->Send(set);
            auto* result = peer->NextAs<ScriptDebugSetValueResult>(reply);
            session.m_writes.push_back(result && result->m_result && result->m_name == name);
        };
        auto ack = [&](VQ::u32 code) { session.m_acks.push_back(peer->Acknowledge(code)); };
        // The steps are nested because each needs the stop before it. If a stop does not come, the
        // thread falls through to the detach, so the script is not left waiting.
        if (hit())
        {
            peer->Request(Code::EnumLocals);
            if (auto* locals = peer->NextAs<ScriptDebugEnumLocalsResult>(reply))
            {
                session.m_locals = locals->m_names;
            }
            // A dotted path reaches into a table: "t.x" names the field x of the local t.
            peer->Request(Code::GetValue, "t.x");
            if (auto* value = peer->NextAs<ScriptDebugGetValueResult>(reply))
            {
                session.m_tx = value->m_value.m_value.c_str();
            }
            peer->Request(Code::GetCallstack);
            if (auto* stack = peer->NextAs<ScriptDebugCallStackResult>(reply))
            {
                session.m_callstack = stack->m_callstack.c_str();
            }
            setNumber("n", "5");
            ack(Code::StepOver);
            if (hit())
            {
                peer->Request(Code::GetValue, "n");
                if (auto* value = peer->NextAs<ScriptDebugGetValueResult>(reply))
                {
                    session.m_nAfterStep = value->m_value.m_value.c_str();
                }
                setNumber("t.x", "100");
                ack(Code::Continue);
            }
        }
        // Whatever happened, let the script go.
        peer->Request(Code::Detach);
    });

    const bool executed = m_context.Execute("local t = { x = 10 }\n"
                                            "local n = 2\n"
                                            "function add(a, b) return a + b end\n"
                                            "n = add(n, 1)\n"
                                            "result = n + t.x\n",
        "dbg.lua");
    // After the join the session data can be read and the peer used from this thread without a
    // race.
    debugger.join();
    EXPECT_TRUE(executed);
    EXPECT_EQ(session.m_hits, (std::vector<std::pair<std::string, VQ::u32>>{ { "dbg.lua", 4 }, { "dbg.lua", 5 } }));
    EXPECT_EQ(session.m_locals, (VQStd::vector<VQStd::string>{ "t", "n" }));
    EXPECT_EQ(session.m_tx, "10.000000");
    EXPECT_NE(session.m_callstack.find("[main] dbg.lua (4) : [ScriptStart]()"), std::string::npos) << session.m_callstack;
    EXPECT_EQ(session.m_nAfterStep, "6.000000");
    EXPECT_EQ(session.m_writes, (std::vector<bool>{ true, true }));
    // Freed at each stop and given back afterwards.
    EXPECT_EQ(cursor.m_states, (std::vector<SystemCursorState>{ SystemCursorState::UnconstrainedAndVisible, SystemCursorState::ConstrainedAndHidden,
                                   SystemCursorState::UnconstrainedAndVisible, SystemCursorState::ConstrainedAndHidden }));
    EXPECT_EQ(session.m_acks, (std::vector<Ack>{ { Code::StepOver, AckCode::Ack }, { Code::Continue, AckCode::Ack } }));
    VQ::ScriptContextDebug::DebugValue result;
    result.m_name = ":result";
    // The detach the thread sent has not been carried out yet, so the debug context still exists
    // and can be asked for the result.
    ASSERT_NE(m_context.GetDebugContext(), nullptr);
    ASSERT_TRUE(m_context.GetDebugContext()->GetValue(result));
    EXPECT_EQ(result.m_value, "106.000000");

    // The detach runs at the next debug command callback; breakpoints stop nothing afterwards.
    EXPECT_EQ(NextAck(*peer), Ack(Code::Detach, AckCode::Ack));
    EXPECT_EQ(m_agent.GetExecutionState(), ScriptDebugAgent::Detached);
    EXPECT_EQ(m_context.GetDebugContext(), nullptr);
    EXPECT_TRUE(m_context.Execute("n2 = 1\nn2 = 2\nn2 = 3\nn2 = 4\n", "dbg.lua"));
}

TEST_F(ScriptRemoteDebuggingTest, TheNetworkInterfacesKeepUpdatingWhileAScriptIsStopped)
{
    // The stop holds the thread that ticks the network interfaces: unless the stop updates them, every
    // connection of the process falls silent (and times out at its peers) until the script goes on.
    struct CountingNetworking : VqNetworking::INetworking
    {
        // The overrides return null, false, zero or an empty registry, or do nothing; the one the
        // test depends on is UpdateInterfaces.
        VqNetworking::INetworkInterface* CreateNetworkInterface(
            const VQ::Name&, VqNetworking::ProtocolType, VqNetworking::TrustZone, VqNetworking::IConnectionListener&) override
        {
            return nullptr;
        }
        VqNetworking::INetworkInterface* FindNetworkInterface(const VQ::Name&) override { return nullptr; }
        bool RemoveNetworkInterface(const VQ::Name&) override { return false; }
        void RegisterCompressorFactory(VqNetworking::ICompressorFactory*) override {}
        std::unique_ptr<VqNetworking::ICompressor> CreateCompressor(VQStd::string_view) override { return nullptr; }
        bool RemoveCompressorFactory(VQStd::string_view) override { return false; }
        const VqNetworking::NetworkInterfaces& GetInterfaceRegistry() const override { return m_none; }
        VQ::u32 CountTcpListenSockets() const override { return 0; }
        VQ::TimeMs TcpListenUpdateTimeMs() const override { return VQ::TimeMs{ 0 }; }
        VQ::u32 CountUdpReaderSockets() const override { return 0; }
        VQ::TimeMs UdpReaderUpdateTimeMs() const override { return VQ::TimeMs{ 0 }; }
        // Runs on the thread that is held by the stop while the debugger's thread reads the count,
        // hence the atomic.
        void UpdateInterfaces() override { ++m_updates; }

        VqNetworking::NetworkInterfaces m_none;
        std::atomic<int> m_updates{ 0 };
    } networking;
    // The object is a local, so it is unregistered below before it goes out of scope, and only
    // after Execute has returned and the thread is joined.
    ASSERT_TRUE(VQ::Interface<VqNetworking::INetworking>::Register(&networking).IsSuccess());

    Attached attached = AttachWithBreakpoint("net.lua", 2);
    ASSERT_EQ(attached.m_attach, Ack(Code::Attach, AckCode::Ack));
    ASSERT_EQ(attached.m_breakpoint, Code::AddBreakpoint);
    std::unique_ptr<DebuggerPeer>& peer = attached.m_peer;
    std::vector<std::pair<std::string, VQ::u32>> hits;
    int updatesWhileStopped = 0;
    std::thread debugger([&] {
        if (peer->NextStop(hits))
        {
            // Attaching has already ticked the agent, so the count is taken relative to the stop.
            // If it stands at 7 here, the loop waits for 10 and the result is 3.
            const int atStop = networking.m_updates.load();
            const auto end = std::chrono::steady_clock::now() + 5s;
            // Continue is sent only after this loop, so the updates counted fall within the stop.
            // The time limit lets the script go on even when no update comes.
            while (networking.m_updates.load() < atStop + 3 && std::chrono::steady_clock::now() < end)
            {
                std::this_thread::sleep_for(1ms);
            }
            updatesWhileStopped = networking.m_updates.load() - atStop;
            // Waits for the acknowledgement although the result is dropped. Left unread, it would
            // be what NextAck finds at the end of the test in place of the answer to the detach.
            peer->Acknowledge(Code::Continue);
        }
        peer->Request(Code::Detach);
    });
    const bool executed = m_context.Execute("local a = 1\na = a + 1\nstopped = a\n", "net.lua");
    debugger.join();
    VQ::Interface<VqNetworking::INetworking>::Unregister(&networking);
    EXPECT_TRUE(executed);
    EXPECT_EQ(hits, (std::vector<std::pair<std::string, VQ::u32>>{ { "net.lua", 2 } }));
    EXPECT_GE(updatesWhileStopped, 3) << "the interfaces were updated " << updatesWhileStopped << " times during the stop";
    EXPECT_EQ(NextAck(*peer), Ack(Code::Detach, AckCode::Ack));
}

// The three commands are each sent from a stop, and the recorded places show where each one led.
TEST_F(ScriptRemoteDebuggingTest, SteppingInEntersTheCallAndSteppingOutLeavesIt)
{
    Attached attached = AttachWithBreakpoint("step.lua", 5);
    ASSERT_EQ(attached.m_attach, Ack(Code::Attach, AckCode::Ack));
    ASSERT_EQ(attached.m_breakpoint, Code::AddBreakpoint);
    std::unique_ptr<DebuggerPeer>& peer = attached.m_peer;

    std::vector<std::pair<std::string, VQ::u32>> hits;
    std::vector<Ack> acks;
    std::thread debugger([&] {
        const VQ::u32 steps[] = { Code::StepIn, Code::StepOut, Code::Continue };
        for (VQ::u32 step : steps)
        {
            // A step needs a stopped script. If a stop is missing, the loop ends early and the
            // detach after it lets the script run on, so the join returns.
            if (!peer->NextStop(hits))
            {
                break;
            }
            acks.push_back(peer->Acknowledge(step));
        }
        peer->Request(Code::Detach);
    });
    const bool executed = m_context.Execute("function f(a)\n"
                                            "  local b = a * 2\n"
                                            "  return b\n"
                                            "end\n"
                                            "local x = f(3)\n"
                                            "done = x + 1\n",
        "step.lua");
    debugger.join();
    EXPECT_TRUE(executed);
    EXPECT_EQ(hits, (std::vector<std::pair<std::string, VQ::u32>>{ { "step.lua", 5 }, { "step.lua", 2 }, { "step.lua", 6 } }));
    EXPECT_EQ(acks, (std::vector<Ack>{ { Code::StepIn, AckCode::Ack }, { Code::StepOut, AckCode::Ack }, { Code::Continue, AckCode::Ack } }));
    EXPECT_EQ(NextAck(*peer), Ack(Code::Detach, AckCode::Ack));
}

TEST_F(ScriptRemoteDebuggingTest, ActivatingTheAgentAgainKeepsTheAttachedDebugger)
{
    ASSERT_TRUE(m_listening);
    auto debugger = Connect();
    debugger->Request(Code::Attach, "default");
    ASSERT_EQ(NextAck(*debugger), Ack(Code::Attach, AckCode::Ack));
    ASSERT_EQ(m_agent.GetExecutionState(), ScriptDebugAgent::Running);

    m_agent.Activate(); // a second time: the session goes on
    EXPECT_EQ(m_agent.GetExecutionState(), ScriptDebugAgent::Running);
    // The ticks come before the question, so an effect of the second activation that shows only on
    // a later tick is caught as well.
    for (int i = 0; i < 5; ++i)
    {
        Tick();
    }
    debugger->Request(Code::GetValue, "x");
    // The reply to a read is no ScriptDebugAck, so NextAck turns it into { 0, 0 }, which differs
    // from the refusal this line rules out.
    EXPECT_NE(NextAck(*debugger), Ack(Code::GetValue, AckCode::AccessDenied)) << "the attached debugger still drives the context";
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
}

// A context is recognised by its address and not by its name: the same pointer with the new name
// "Other" adds no entry and leaves the old name in place.
TEST_F(ScriptRemoteDebuggingTest, RegisteringAContextTwiceKeepsTheFirstName)
{
    ScriptDebugAgentBus::Broadcast(&ScriptDebugAgentEvents::RegisterContext, &m_context, "Other");
    ASSERT_EQ(m_agent.GetAvailableContexts().size(), 2u);
    EXPECT_EQ(m_agent.GetAvailableContexts()[0].m_name, "Default");
    EXPECT_TRUE(m_trace.HasAssert("is already registered as Default! New registration ignored."));
    // Removal needs only the context. The entries behind it move up, so "Second" is then at index
    // 0.
    ScriptDebugAgentBus::Broadcast(&ScriptDebugAgentEvents::UnregisterContext, &m_context);
    ASSERT_EQ(m_agent.GetAvailableContexts().size(), 1u);
    EXPECT_EQ(m_agent.GetAvailableContexts()[0].m_name, "Second");
}

// Checks the order of the fields in the serialized form first, then sends a message through real
// sockets and compares what arrives.
TEST_F(ScriptRemoteDebuggingTest, MessagesCarryTheirFieldsAndDataBlockOverTheTransport)
{
    // The wire form: base fields first.
    VQStd::vector<VQ::u8> xml;
    VQ::IO::ByteContainerStream stream(&xml);
    const ScriptDebugBreakpointRequest request(Code::AddBreakpoint, "mod.lua", 12);
    // XML keeps the field names readable, so their order can be checked by comparing positions in
    // the text.
    ASSERT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamXml, &request, ScriptDebugBreakpointRequest::TYPEINFO_Uuid(), &m_serialize));
    const std::string text(xml.begin(), xml.end());
    const std::size_t msgId = text.find("\"MsgId\"");
    const std::size_t code = text.find("\"request\"");
    const std::size_t context = text.find("\"context\"");
    const std::size_t line = text.find("\"line\"");
    ASSERT_NE(msgId, std::string::npos) << text;
    ASSERT_NE(line, std::string::npos) << text;
    // Only the two outer names are tested for npos. As npos is the largest value of its type, a
    // missing "request" or "context" makes one of these comparisons fail too.
    EXPECT_LT(msgId, code);
    EXPECT_LT(code, context);
    EXPECT_LT(context, line);

    // A nested debug value and a raw data block arrive whole, with the sender's id.
    auto peer = Connect();
    ScriptDebugGetValueResult sent;
    sent.m_value.m_name = "t";
    sent.m_value.m_type = 5;
    sent.m_value.m_elements.emplace_back();
    sent.m_value.m_elements.back().m_name = "[1]";
    sent.m_value.m_elements.back().m_value = "7.000000";
    // The zero in the middle shows that the block is carried by size: handled as a C string, it
    // would end after 'a' instead of keeping its 3 bytes.
    const char blob[] = { 'a', '\0', 'b' };
    sent.AddCustomBlob(blob, sizeof(blob));
    peer->Send(sent);
    const ReceivedRemoteToolsMessages* received = nullptr;
    // Read straight from the transport: no tick may hand the message to the agent first.
    const auto end = std::chrono::steady_clock::now() + 20s;
    // The poll gives null until something has arrived, so the pointer it leaves behind serves as
    // both the condition and the result.
    while ((received = m_agentTools.GetReceivedMessages(LuaToolsKey)) == nullptr && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_NE(received, nullptr);
    ASSERT_EQ(received->size(), 1u);
    auto* arrived = VQ::RttiCast<ScriptDebugGetValueResult>((*received)[0].get());
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->m_msgId, ScriptDebugMessageId);
    ASSERT_EQ(arrived->m_value.m_elements.size(), 1u);
    EXPECT_EQ(arrived->m_value.m_elements[0].m_value, "7.000000");
    ASSERT_EQ(arrived->GetCustomBlobSize(), sizeof(blob));
    // Both strings are built with an explicit length, since the block contains a zero byte and has
    // no terminator.
    EXPECT_EQ(std::string(static_cast<const char*>(arrived->GetCustomBlob()), sizeof(blob)), std::string(blob, sizeof(blob)));
    // The sender id is stamped on the receiving side, so it has to name an endpoint of the agent's
    // own transport, the one a reply would go to.
    EXPECT_TRUE(m_agentTools.GetEndpointInfo(LuaToolsKey, arrived->GetSenderTargetId()).IsValid());
    EXPECT_TRUE(m_agentTools.IsEndpointOnline(LuaToolsKey, arrived->GetSenderTargetId()));
    m_agentTools.ClearReceivedMessages(LuaToolsKey);
    // An emptied list is reported as null and not as an empty list, which is what polling code
    // tests for.
    EXPECT_EQ(m_agentTools.GetReceivedMessages(LuaToolsKey), nullptr);
}

TEST_F(ScriptRemoteDebuggingTest, DestroyingAMessageThatIsStillReferencedAsserts)
{
    auto* message = new ScriptDebugAck(Code::Attach, AckCode::Ack);
    // The added reference is not released before the delete, which is the state the destructor has
    // to notice.
    message->add_ref();
    delete static_cast<RemoteToolsMessage*>(message);
    EXPECT_TRUE(m_trace.HasAssert("The destructor was called on an object with active references."));
}

TEST(RemoteToolsMessageBlob, TakingOverABlockKeepsItsBytesWhereverTheyComeFrom)
{
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
    // From the caller's bytes, from a block the message only carries, and from the block it already owns.
    enum class Source { Caller, Carried, Owned };
    // A new message is built for each source, so a block left from one round can't hide a mistake
    // in the next.
    for (Source source : { Source::Caller, Source::Carried, Source::Owned })
    {
        ScriptDebugAck message(Code::Attach, AckCode::Ack);
        if (source == Source::Carried)
        {
            message.AddCustomBlobClone(text.data(), text.size());
        }
        if (source == Source::Owned)
        {
            message.AddCustomBlob(text.data(), text.size());
        }
        // In the Owned case the message is handed its own block. The old block must outlast the
        // copy; if it were let go first, the bytes would be read from freed memory.
        const void* from = source == Source::Caller ? text.data() : message.GetCustomBlob();
        message.AddCustomBlob(from, text.size());
        ASSERT_EQ(message.GetCustomBlobSize(), text.size()) << static_cast<int>(source);
        // A different address shows that the message holds its own copy and does not depend on the
        // caller's string.
        EXPECT_NE(message.GetCustomBlob(), static_cast<const void*>(text.data())) << static_cast<int>(source);
        EXPECT_EQ(std::string(static_cast<const char*>(message.GetCustomBlob()), text.size()), text) << static_cast<int>(source);
    }
}

namespace
{
    // Used both for the replies recorded and for the ones expected, so the two can't drift apart
    // in wording. Request 3 with code 1 gives "ack 3 1".
    std::string AckLine(VQ::u32 request, VQ::u32 code)
    {
        return "ack " + std::to_string(request) + " " + std::to_string(code);
    }

    //! An in-process transport whose endpoints are local ones (network id 0xFFFFFFFF).
    class LocalRemoteTools : public IRemoteTools
    {
    public:
        // Takes ownership of the message, which must come from new: the list's pointer holds it
        // from here on, so the caller must not delete it.
        void Deliver(RemoteToolsMessage* message, VQ::u32 sender)
        {
            message->SetSenderTargetId(sender);
            m_received.push_back(RemoteToolsMessagePointer(message));
        }
        // Null when nothing waits, the same answer the socket transport gives after a clear.
        const ReceivedRemoteToolsMessages* GetReceivedMessages(VQ::u32) const override { return m_received.empty() ? nullptr : &m_received; }
        void ClearReceivedMessages(VQ::u32) override { m_received.clear(); }
        RemoteToolsEndpointInfo GetEndpointInfo(VQ::u32, VQ::u32 persistentId) const override
        {
            RemoteToolsEndpointInfo info;
            info.m_displayName = "local";
            info.m_persistentId = persistentId;
            // Endpoints differ in their persistent id but share this network id. Script text is
            // run for such a local debugger, whereas over sockets the same request is refused.
            info.m_networkId = RemoteToolsEndpointInfo::LocalNetworkId;
            return info;
        }
        bool IsEndpointOnline(VQ::u32, VQ::u32) const override { return true; }
        // The message is only lent for the duration of the call, so its contents are copied into
        // plain values and no pointer to it is kept.
        void SendRemoteToolsMessage(const RemoteToolsEndpointInfo&, const RemoteToolsMessage& message) override
        {
            if (auto* ack = VQ::RttiCast<const ScriptDebugAck>(&message))
            {
                m_acks.emplace_back(ack->m_request, ack->m_ackCode);
            }
            if (auto* executed = VQ::RttiCast<const ScriptDebugAckExecute>(&message))
            {
                m_executed.emplace_back(executed->m_moduleName.c_str(), executed->m_result);
            }
            m_replies.push_back(Summary(message));
        }

        //! A reply as one line: its kind and what it carries.
        static std::string Summary(const RemoteToolsMessage& message)
        {
            std::string text;
            if (auto* ack = VQ::RttiCast<const ScriptDebugAck>(&message))
            {
                return AckLine(ack->m_request, ack->m_ackCode);
            }
            if (auto* breakpoint = VQ::RttiCast<const ScriptDebugAckBreakpoint>(&message))
            {
                return "breakpoint " + std::to_string(breakpoint->m_id) + " " + breakpoint->m_moduleName.c_str() + ":" +
                    std::to_string(breakpoint->m_line);
            }
            if (auto* executed = VQ::RttiCast<const ScriptDebugAckExecute>(&message))
            {
                return std::string("executed ") + executed->m_moduleName.c_str() + (executed->m_result ? " true" : " false");
            }
            if (auto* value = VQ::RttiCast<const ScriptDebugGetValueResult>(&message))
            {
                return std::string("value ") + value->m_value.m_name.c_str() + " = " + value->m_value.m_value.c_str();
            }
            if (auto* globals = VQ::RttiCast<const ScriptDebugRegisteredGlobalsResult>(&message))
            {
                text = "globals";
                for (const ScriptUserMethodInfo& method : globals->m_methods)
                {
                    text += std::string(" ") + method.m_name.c_str();
                }
                return text;
            }
            if (auto* classes = VQ::RttiCast<const ScriptDebugRegisteredClassesResult>(&message))
            {
                text = "classes";
                for (const ScriptUserClassInfo& info : classes->m_classes)
                {
                    // Lua lists a class's table in no fixed order.
                    std::set<std::string> methods;
                    for (const ScriptUserMethodInfo& method : info.m_methods)
                    {
                        methods.insert(method.m_name.c_str());
                    }
                    // PrintToString writes the sorted set with braces and quotes, the form the
                    // expected text has to copy exactly.
                    text += std::string(" ") + info.m_name.c_str() + "(" + ::testing::PrintToString(methods) + ")";
                }
                return text;
            }
            if (auto* buses = VQ::RttiCast<const ScriptDebugRegisteredEBusesResult>(&message))
            {
                text = "buses";
                for (const ScriptUserEBusInfo& info : buses->m_ebusList)
                {
                    text += std::string(" ") + info.m_name.c_str() + "(";
                    for (const ScriptUserEBusMethodInfo& event : info.m_events)
                    {
                        // Comparing addresses finds the last event, which gets no space after it:
                        // two events A and B give "A B" between the parentheses.
                        text += std::string(event.m_name.c_str()) + (&event == &info.m_events.back() ? "" : " ");
                    }
                    text += ")";
                }
                return text;
            }
            // Any other type is reported by its name, so an unexpected reply is readable in the
            // failed comparison.
            return message.RTTI_GetTypeName();
        }

        ReceivedRemoteToolsMessages m_received;
        std::vector<Ack> m_acks;
        std::vector<std::pair<std::string, bool>> m_executed;
        // Holds one line for each message sent, including those also kept in m_acks and
        // m_executed.
        std::vector<std::string> m_replies;
    };

    //! Activates the agent over the context and attaches the local endpoint 7 to it; false when it did not attach.
    bool AttachLocalDebugger(ScriptDebugAgent& agent, LocalRemoteTools& tools, VQ::ScriptContext& context)
    {
        // The transport must already be registered as IRemoteTools when this is called. The attach
        // takes effect in the agent's tick alone; the debug command callback is not needed, and
        // before the attach there is no debug context to take it from.
        agent.Activate();
        agent.RegisterContext(&context, "Default");
        tools.Deliver(new ScriptDebugRequest(ScriptDebugRequests::Attach, "Default"), 7);
        agent.OnSystemTick();
        return agent.GetExecutionState() == ScriptDebugAgent::Running;
    }
} // namespace

// Runs script text through a local debugger, then checks how a breakpoint behaves between the
// request to detach and the detach itself.
TEST(ScriptRemoteDebuggingLocalTest, ALocalDebuggerRunsScriptTextBoundedByTheDataBlock)
{
    VqTest::RecordingTrace trace;
    LocalRemoteTools tools;
    ASSERT_TRUE(VQ::Interface<IRemoteTools>::Register(&tools).IsSuccess());
    VQ::ScriptContext context;
    ScriptDebugAgent agent;
    ASSERT_TRUE(AttachLocalDebugger(agent, tools, context));

    // The block holds more than the script: only its own bytes run.
    const char text[] = "ran = 1 + 1 trailing garbage";
    auto* execute = new ScriptDebugRequest(Code::ExecuteScript, "console.lua");
    // 11 is the length of "ran = 1 + 1". The text behind it would not compile, so reading past the
    // given size would make the run fail.
    execute->AddCustomBlob(text, 11);
    tools.Deliver(execute, 7);
    auto* broken = new ScriptDebugRequest(Code::ExecuteScript, "broken.lua");
    // The same text in full, without its terminating zero. As a whole it is not valid Lua, so this
    // one has to report false.
    broken->AddCustomBlob(text, sizeof(text) - 1);
    tools.Deliver(broken, 7);
    // Both requests are waiting before this tick; a single tick and a single callback run them in
    // the order they were delivered.
    agent.OnSystemTick();
    // No script system runs in this test, so the callback it would make is made by hand. The debug
    // context exists because the attach succeeded.
    context.GetDebugContext()->GetDebugCommandCallback()(context.GetDebugContext());
    EXPECT_EQ(tools.m_executed, (std::vector<std::pair<std::string, bool>>{ { "console.lua", true }, { "broken.lua", false } }));
    VQ::ScriptContextDebug::DebugValue ran;
    ran.m_name = "ran";
    ASSERT_TRUE(context.GetDebugContext()->GetValue(ran));
    EXPECT_EQ(ran.m_value, "2.000000");

    // While a detach is pending a breakpoint does not stop the script.
    tools.Deliver(new ScriptDebugBreakpointRequest(Code::AddBreakpoint, "console.lua", 1), 7);
    tools.Deliver(new ScriptDebugRequest(Code::Detach), 7);
    agent.OnSystemTick();
    context.GetDebugContext()->GetDebugCommandCallback()(context.GetDebugContext());
    // One tick and one callback have only marked the detach as requested; the session is not over
    // yet.
    ASSERT_EQ(agent.GetExecutionState(), ScriptDebugAgent::DetachRequested);
    EXPECT_TRUE(context.Execute("ran = 3", "console.lua"));
    EXPECT_EQ(agent.GetExecutionState(), ScriptDebugAgent::DetachRequested);

    agent.Deactivate();
    // By now the pending detach has been acknowledged as well. The answer to the breakpoint
    // request is missing from this list because it is of another message type.
    EXPECT_EQ(tools.m_acks, (std::vector<Ack>{ { Code::Attach, AckCode::Ack }, { Code::Detach, AckCode::Ack } }));
    EXPECT_EQ(context.GetDebugContext(), nullptr);
    // Comes after Deactivate, so the agent is done with the transport, and before the local object
    // is destroyed.
    VQ::Interface<IRemoteTools>::Unregister(&tools);
}

namespace
{
    // Together with Twice and Signals below, gives the behavior context one class, one global
    // method and one bus, so each list of registered items has exactly one name to find.
    struct Gauge
    {
        VQ_RTTI(Gauge, "{7D3E1A52-9B4C-4F60-8A17-2C5E6F708192}")
        virtual ~Gauge() = default;
        int Get() const { return m_level; }
        int m_level = 4;
    };

    int Twice(int value)
    {
        return value * 2;
    }

    class Signals : public VQ::EBusTraits
    {
    public:
        virtual ~Signals() = default;
        virtual void Ping(int) = 0;
    };
    using SignalBus = VQ::EBus<Signals>;
} // namespace

// Sends one request per table row and compares the complete set of effects: the replies, the
// asserts raised, the agent's state and the breakpoint.
TEST(ScriptRemoteDebuggingLocalTest, EachRequestOfTheAttachedDebuggerIsAnsweredByItsOwnHandler)
{
    VqTest::RecordingTrace trace;
    LocalRemoteTools tools;
    ASSERT_TRUE(VQ::Interface<IRemoteTools>::Register(&tools).IsSuccess());
    VQ::BehaviorContext behavior;
    behavior.Class<Gauge>()->Method("Get", &Gauge::Get);
    behavior.Method("Twice", &Twice);
    behavior.EBus<SignalBus>("SignalBus")->Event("Ping", &Signals::Ping);
    VQ::ScriptContext context;
    // The class, method and bus are reflected before the script context is bound, so they are
    // there when it is set up.
    context.BindTo(&behavior);
    ScriptDebugAgent agent;
    ASSERT_TRUE(AttachLocalDebugger(agent, tools, context));
    ASSERT_TRUE(context.Execute("answer = 42"));
    // Drops the acknowledgement of the attach, so the list starts out empty.
    tools.m_replies.clear();

    // While the script runs; endpoint 8 is another local one, on the debugger's own network.
    struct Case
    {
        const char* m_what;
        VQ::u32 m_sender;
        // A plain function pointer is enough as the lambdas capture nothing. It makes a new
        // message for each row, since Deliver takes ownership.
        RemoteToolsMessage* (*m_make)();
        // The replies expected, in order; an empty list means that the request must get no answer.
        std::vector<std::string> m_replies;
        //! The one assert the request raises, or null.
        const char* m_assert;
        //! Whether the context has a breakpoint at a.lua:3 afterwards.
        bool m_breakpoint = false;
    };
    // The rows share one agent and run in order: "remove it" needs the breakpoint added by the row
    // before. Gauge reflects only Get, so the two ownership methods listed with it come from the
    // binding. Endpoint 8 is refused the attach because it shares the debugger's network id,
    // whereas a peer connecting over sockets takes the context over.
    const Case cases[] = {
        { "step in", 7, []() -> RemoteToolsMessage* { return new ScriptDebugRequest(Code::StepIn); },
            { AckLine(Code::StepIn, AckCode::IllegalOperation) }, nullptr },
        { "step out", 7, []() -> RemoteToolsMessage* { return new ScriptDebugRequest(Code::StepOut); },
            { AckLine(Code::StepOut, AckCode::IllegalOperation) }, nullptr },
        { "globals", 7, []() -> RemoteToolsMessage* { return new ScriptDebugRequest(Code::EnumRegisteredGlobals); }, { "globals Twice" }, nullptr },
        { "classes", 7, []() -> RemoteToolsMessage* { return new ScriptDebugRequest(Code::EnumRegisteredClasses); },
            { "classes Gauge({ \"AcquireOwnership\", \"Get\", \"ReleaseOwnership\" })" }, nullptr },
        { "buses", 7, []() -> RemoteToolsMessage* { return new ScriptDebugRequest(Code::EnumRegisteredEBuses); }, { "buses SignalBus(Ping)" },
            nullptr },
        { "add a breakpoint", 7, []() -> RemoteToolsMessage* { return new ScriptDebugBreakpointRequest(Code::AddBreakpoint, "a.lua", 3); },
            { "breakpoint " + std::to_string(Code::AddBreakpoint) + " a.lua:3" }, nullptr, true },
        { "remove it", 7, []() -> RemoteToolsMessage* { return new ScriptDebugBreakpointRequest(Code::RemoveBreakpoint, "a.lua", 3); },
            { "breakpoint " + std::to_string(Code::RemoveBreakpoint) + " a.lua:3" }, nullptr },
        { "a reply sent to the agent", 7, []() -> RemoteToolsMessage* { return new ScriptDebugAck(Code::Continue, AckCode::Ack); }, {},
            "received a message that is not of any recognized types" },
        { "a script without its text", 7, []() -> RemoteToolsMessage* { return new ScriptDebugRequest(Code::ExecuteScript, "empty.lua"); },
            { "executed empty.lua false" }, "script is missing" },
        { "the debugger attaching again to its context", 7,
            []() -> RemoteToolsMessage* { return new ScriptDebugRequest(Code::Attach, "DEFAULT"); }, { AckLine(Code::Attach, AckCode::Ack) },
            nullptr },
        { "the debugger naming another context", 7, []() -> RemoteToolsMessage* { return new ScriptDebugRequest(Code::Attach, "elsewhere"); },
            { AckLine(Code::Attach, AckCode::IllegalOperation) }, nullptr },
        { "an attach from the debugger's network", 8, []() -> RemoteToolsMessage* { return new ScriptDebugRequest(Code::Attach, "Default"); },
            { AckLine(Code::Attach, AckCode::IllegalOperation) }, nullptr },
        { "the other endpoint still drives nothing", 8, []() -> RemoteToolsMessage* { return new ScriptDebugRequest(Code::GetValue, "answer"); },
            { AckLine(Code::GetValue, AckCode::AccessDenied) }, nullptr },
        { "the debugger still does", 7, []() -> RemoteToolsMessage* { return new ScriptDebugRequest(Code::GetValue, "answer"); },
            { "value answer = 42.000000" }, nullptr },
    };
    VQ::ScriptContextDebug::Breakpoint breakpoint;
    breakpoint.m_sourceName = "a.lua";
    breakpoint.m_lineNumber = 3;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_what);
        // Asserts and replies are cleared for each row, so whatever is found afterwards was caused
        // by this request.
        trace.Clear();
        tools.m_replies.clear();
        tools.Deliver(c.m_make(), c.m_sender);
        agent.OnSystemTick();
        context.GetDebugContext()->GetDebugCommandCallback()(context.GetDebugContext());
        EXPECT_EQ(tools.m_replies, c.m_replies);
        if (c.m_assert)
        {
            EXPECT_TRUE(trace.HasAssert(c.m_assert)) << ::testing::PrintToString(trace.Asserts());
        }
        else
        {
            // A row that names no assert demands that none was raised, so an unexpected one fails
            // it too.
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>());
        }
        // Holds for the refused attaches as well: none of the requests may end the session.
        EXPECT_EQ(agent.GetExecutionState(), ScriptDebugAgent::Running);
        // The flag defaults to false, so just the row that adds the breakpoint expects one, and
        // the rows after the removal show that it stays gone.
        EXPECT_EQ(context.GetDebugContext()->HasBreakpoint(breakpoint), c.m_breakpoint);
    }

    agent.Deactivate();
    VQ::Interface<IRemoteTools>::Unregister(&tools);
}

TEST(SocketRemoteToolsTest, OnlyLoopbackAndTheConfiguredPeerMayConnect)
{
    struct Case
    {
        const char* m_ip;
        const char* m_allowed;
        bool m_expected;
    };
    // The whole 127 block counts as loopback, so the second row passes with no peer configured.
    // Any other address has to equal the configured one: rows four and five differ only in the
    // last digit, and the fifth is refused.
    const Case cases[] = {
        { "127.0.0.1", "", true },
        { "127.8.9.10", "", true },
        { "10.0.0.2", "", false },
        { "10.0.0.2", "10.0.0.2", true },
        { "10.0.0.3", "10.0.0.2", false },
        { "", "", false },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SocketRemoteTools::IsPeerAllowed(c.m_ip, c.m_allowed), c.m_expected) << c.m_ip << " / " << c.m_allowed;
    }
}

// Hands the lifecycle helper the calls that start, fail to start, stop, inspect and load a
// listener, and checks the port after a stop separately.
TEST(SocketRemoteToolsTest, ListenAndStopInEveryOrderLeaveOneListenerOrNone)
{
    VqTest::RecordingTrace trace;
    VQ::SerializeContext serialize;
    SocketRemoteTools client(&serialize);
    constexpr VQ::u32 key = 0x5EED;
    VqTest::LifecycleCalls<SocketRemoteTools> calls;
    calls.make = [&serialize] { return std::make_unique<SocketRemoteTools>(&serialize); };
    calls.start = [](SocketRemoteTools& tools) { return tools.Listen(key); };
    // The text can't be parsed as an address, which gives a start that fails each time.
    calls.failingStart = [](SocketRemoteTools& tools) { return tools.Listen(key, "not an address"); };
    calls.stop = [](SocketRemoteTools& tools) { tools.Stop(); };
    calls.state = [&client](SocketRemoteTools& tools)
    {
        // The port it names is the one a peer reaches it on, or none.
        const VQ::u16 port = tools.GetListenPort();
        // The connection is tried only when a port is named. A port without a listener behind it
        // gives "names a port" with no ", reached there", so a stale port shows up as a state of
        // its own.
        const bool reached = port != 0 && client.Connect(key, "127.0.0.1", port) != 0;
        return std::string(port != 0 ? "names a port" : "names no port") + (reached ? ", reached there" : "");
    };
    calls.launchWork = [&client](SocketRemoteTools& tools) { client.Connect(key, "127.0.0.1", tools.GetListenPort()); };
    VqTest::RunLifecycleMatrix(calls);
    {
        SocketRemoteTools stopped(&serialize);
        ASSERT_TRUE(stopped.Listen(key));
        stopped.Stop();
        // Uses the same description as the matrix: after the stop the port has to read 0.
        EXPECT_EQ(calls.state(stopped), "names no port") << "a stopped listener names the port it left";
    }
    client.Stop();
}

// A debugger attaches and leaves again and again while the agent listens: what each visit held is let go once a
// later one comes, instead of piling up until the tools stop.
TEST(SocketRemoteToolsTest, PeersThatCameAndLeftHoldNothingOnceAnotherComes)
{
    VqTest::RecordingTrace trace;
    VQ::SerializeContext serialize;
    constexpr VQ::u32 key = 0x5EED;
    SocketRemoteTools tools(&serialize);
    ASSERT_TRUE(tools.Listen(key));
    // The visits below use raw sockets directly, so the socket library is started here and
    // released by the matching Cleanup.
    VQ::VqSock::Startup();
    // Makes one visit from connect to close. Endpoint ids count up with each arrival, so the
    // caller passes 1, 2, 3 and so on, and waiting for both the arrival and the departure keeps
    // visits from overlapping.
    const auto visit = [&](VQ::u32 id)
    {
        const int sock = VQ::VqSock::Socket();
        VQ::VqSock::VqSocketAddress address;
        address.SetAddress(0x7F000001u, tools.GetListenPort());
        EXPECT_EQ(VQ::VqSock::Connect(sock, address), 0);
        EXPECT_TRUE(VqFrameworkTest::WaitFor([&] { return tools.IsEndpointOnline(key, id); })) << "visit " << id;
        VQ::VqSock::CloseSocket(sock);
        EXPECT_TRUE(VqFrameworkTest::WaitFor([&] { return !tools.IsEndpointOnline(key, id); })) << "visit " << id;
    };
    visit(1);
    // The baseline is taken after a visit and not before it, since what the last visitor held may
    // stay until another one comes. Fifteen more visits must then leave the count unchanged.
    const long afterOneVisit = VqTest::OpenDescriptors();
    constexpr VQ::u32 visits = 16;
    for (VQ::u32 id = 2; id <= visits; ++id)
    {
        visit(id);
    }
    EXPECT_EQ(VqTest::OpenDescriptors(), afterOneVisit) << "descriptors held after " << visits << " visits";
    VQ::VqSock::Cleanup();
    tools.Stop();
}

// One thread keeps calling Connect on the tools while this one starts and stops them. A stop that
// hung would keep the loop from coming back to its clock.
TEST(SocketRemoteToolsTest, AConnectOnAnotherThreadNeverHoldsUpAStop)
{
    // A connect cleared the mark a stop beside it had just set: the accept thread then never saw it, spun on the
    // closed listener, and the stop waited for it for good.
    VqTest::RecordingTrace trace;
    VQ::SerializeContext serialize;
    constexpr VQ::u32 key = 0x5EED;
    SocketRemoteTools peer(&serialize);
    SocketRemoteTools tools(&serialize);
    std::atomic<bool> done{ false };
    std::thread connecting(
        [&]
        {
            while (!done.load())
            {
                // The result is ignored: the peer is stopped for part of each round, so many of
                // these attempts have nothing to reach.
                tools.Connect(key, "127.0.0.1", peer.GetListenPort());
            }
        });
    int rounds = 0;
    bool listened = true;
    const VqTest::StressClock clock;
    while (listened && clock.Running())
    {
        // If the first Listen fails, the second is not tried. Both stops still run, and the loop
        // then ends with `listened` false.
        listened = peer.Listen(key) && tools.Listen(key);
        tools.Stop();
        peer.Stop();
        ++rounds;
    }
    done = true;
    connecting.join();
    // The other thread may have connected once more after the last stop in the loop, so the tools
    // are stopped again now that it is joined.
    tools.Stop();
    EXPECT_TRUE(listened) << "round " << rounds;
    // Guards against a run in which the clock allowed no round and nothing was tested.
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(tools.GetListenPort(), 0);
}

// A reader that polls again while it walks what the last poll gave it (a handler pulling the next messages)
// gets the newer ones added after those it walks, which stay where they were.
TEST(SocketRemoteToolsTest, APollFromInsideAWalkOfTheReceivedMessagesLeavesTheWalkedOnesInPlace)
{
    VqTest::RecordingTrace trace;
    VQ::SerializeContext serialize;
    ReflectScriptDebugClasses(&serialize);
    SocketRemoteTools tools(&serialize);
    ASSERT_TRUE(tools.Listen(LuaToolsKey));
    SocketRemoteTools peer(&serialize);
    const RemoteToolsEndpointInfo agent = peer.GetEndpointInfo(LuaToolsKey, peer.Connect(LuaToolsKey, "127.0.0.1", tools.GetListenPort()));
    ASSERT_TRUE(agent.IsValid());
    // Each call polls the transport again, so waiting on `holding` is itself the poll from inside
    // the walk that the test is about.
    const auto received = [&] { return tools.GetReceivedMessages(LuaToolsKey); };
    const auto holding = [&](std::size_t count) { return received() && received()->size() == count; };

    peer.SendRemoteToolsMessage(agent, ScriptDebugRequest(ScriptDebugRequests::Attach, "first"));
    ASSERT_TRUE(VqFrameworkTest::WaitFor([&] { return holding(1); }));
    const ReceivedRemoteToolsMessages* walked = received();
    // Remembers where the elements lie. If a later poll made the vector reallocate, this address
    // would change and the loop's iterators would dangle.
    const RemoteToolsMessagePointer* storage = walked->data();
    std::vector<std::string> seen;
    bool polled = false;
    for (const RemoteToolsMessagePointer& message : *walked)
    {
        if (!polled)
        {
            polled = true;
            for (const char* context : { "second", "third", "fourth" })
            {
                peer.SendRemoteToolsMessage(agent, ScriptDebugRequest(ScriptDebugRequests::Attach, context));
            }
            // Four is the one being walked plus the three just sent. They are polled in while the
            // loop still refers to the first.
            ASSERT_TRUE(VqFrameworkTest::WaitFor([&] { return holding(4); }));
        }
        ASSERT_EQ(walked->data(), storage) << "the messages walked moved under the walk";
        auto* request = VQ::RttiCast<ScriptDebugRequest>(message.get());
        ASSERT_NE(request, nullptr);
        seen.push_back(request->m_context.c_str());
    }
    // A range-based for fixes its end before the first pass, so the walk covers one message even
    // though three more have been added since.
    EXPECT_EQ(seen, (std::vector<std::string>{ "first" }));
    ASSERT_TRUE(holding(4));
    std::vector<std::string> all;
    // A fresh walk sees the complete list, with the newer messages behind the first in the order
    // they were sent.
    for (const RemoteToolsMessagePointer& message : *received())
    {
        all.push_back(VQ::RttiCast<ScriptDebugRequest>(message.get())->m_context.c_str());
    }
    EXPECT_EQ(all, (std::vector<std::string>{ "first", "second", "third", "fourth" }));
    tools.ClearReceivedMessages(LuaToolsKey);
    peer.Stop();
    tools.Stop();
}

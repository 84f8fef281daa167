/*
 * Drives the hierarchical state machine through its public calls and checks the order of enters
 * and exits, the state it ends in and the exact assert texts. States are set up first, Start
 * enters the top state and its default sub states, and Dispatch offers an event to the innermost
 * state and then to its super states until one handles it. A transition asked for by a handler
 * exits up to the common root at once, while the target is entered after the handler has returned.
 * The fixture's tests share a small tree whose handlers log and obey its members; the others build
 * machines of their own for lifetime, nesting and top state rules.
 */
#include <VqCore/State/HSM.h>

#include "Common/PoisonFreedMemory.h"
#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using VQ::HSM;
    using StateId = HSM::StateId;
    constexpr StateId A = 0, B = 1, C = 2, D = 3;
    // Stands for no super state or no default sub state in the set-up calls, and for "not chosen"
    // in the fixture's members.
    constexpr StateId None = HSM::NoState;
    // Events of the user have ids from 0 up; negative ones are reserved and Dispatch refuses them.
    constexpr VQ::s32 Poke = 7;

    //! A machine whose handlers log their enters and exits; each state can be
    //! told to handle the user event and to request a transition from it.
    class HsmFixture : public ::testing::Test
    {
    public:
        // The id is the index, so states added through Add need an id from 0 to 4. The array is
        // temporary, but the pointer returned is to a string literal, which stays valid.
        static const char* NameOf(StateId id) { return (const char*[]){ "A", "B", "C", "D", "E" }[id]; }

        void Add(StateId id, StateId super, StateId sub)
        {
            // The closure reads the fixture's members when it is called, so a test can choose the
            // handling state and its target after the machine has been built and started.
            m_hsm.SetStateHandler(
                id, NameOf(id),
                [this, id](HSM& machine, const HSM::Event& event)
                {
                    if (event.m_id == HSM::StateEnterEvent || event.m_id == HSM::StateExitEvent)
                    {
                        m_log.push_back(std::string(event.m_id == HSM::StateEnterEvent ? "enter " : "exit ") + NameOf(id));
                        // Set by the misuse test alone. It makes every logged enter and exit ask
                        // for a transition, which the machine has to refuse.
                        if (m_transitionOnEnterOrExit != None)
                        {
                            machine.Transition(m_transitionOnEnterOrExit);
                        }
                        return true;
                    }
                    // Declining passes the event on to the super state. With m_handler at None
                    // every state declines and Dispatch returns false.
                    if (m_handler != id)
                    {
                        return false;
                    }
                    if (m_target != None)
                    {
                        machine.Transition(m_target);
                    }
                    return true;
                },
                super, sub);
        }

        //! A (top, sub B), B (sub C), C, D (under A, no sub), started.
        void BuildAndStart()
        {
            // A super state is added before its sub states and already names its default, so no
            // missing default is reported. D is not the default of A, so it is reached by a
            // transition and not by Start.
            Add(A, None, B);
            Add(B, A, C);
            Add(C, B, None);
            Add(D, A, None);
            m_hsm.Start();
        }

        bool Poked() { return m_hsm.Dispatch(HSM::Event{ Poke, nullptr }); }

        VqTest::RecordingTrace m_trace;
        HSM m_hsm{ "test machine" };
        std::vector<std::string> m_log;
        // The state that handles Poke, and below it the transition it then asks for; with m_target
        // at None the event is handled without one.
        StateId m_handler = None;
        StateId m_target = None;
        StateId m_transitionOnEnterOrExit = None;
    };

    TEST_F(HsmFixture, StartEntersTheTopStateAndItsDefaultSubStates)
    {
        BuildAndStart();
        EXPECT_EQ(m_log, (std::vector<std::string>{ "enter A", "enter B", "enter C" }));
        // The machine counts as being in the innermost state and in all the states above it, so
        // three states are current at once.
        for (StateId in : { A, B, C })
        {
            EXPECT_TRUE(m_hsm.IsInState(in)) << NameOf(in);
        }
        EXPECT_FALSE(m_hsm.IsInState(D));
        EXPECT_FALSE(m_hsm.IsInState(None));
        EXPECT_STREQ(m_hsm.GetName(), "test machine");
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(HsmFixture, StepsToCommonRoot)
    {
        BuildAndStart();
        struct Case
        {
            StateId m_from, m_to;
            int m_steps;
        };
        // The result is the number of states to exit, counted from the first. C to D leaves C and
        // B to reach A, so 2. C to C gives 1, because a transition to itself leaves the state
        // once. B to C gives 0, as B already contains C. Without a common root, as with None or
        // the unset state 9, it is -1.
        for (const Case& c : { Case{ C, C, 1 }, Case{ C, B, 1 }, Case{ C, D, 2 }, Case{ B, D, 1 }, Case{ A, D, 0 }, Case{ B, C, 0 },
                 Case{ D, C, 1 }, Case{ C, None, -1 }, Case{ None, C, -1 }, Case{ 9, C, -1 } })
        {
            EXPECT_EQ(m_hsm.StepsToCommonRoot(c.m_from, c.m_to), c.m_steps) << int(c.m_from) << " to " << int(c.m_to);
        }
    }

    TEST_F(HsmFixture, EventsBubbleUpAndTransitionsExitAndEnterBelowTheCommonRoot)
    {
        struct Case
        {
            StateId m_handler;
            StateId m_target;
            bool m_handled;
            std::vector<std::string> m_log;
            StateId m_leaf;
        };
        // The exits start at the current state C, even when a state further up handles the event:
        // A asking for B logs "exit C" and "exit B" before entering again. C asking for B exits C
        // alone, since B is the common root and stays entered; its default sub state C is then
        // entered. A asking for itself leaves and enters the whole path.
        const Case cases[] = {
            { C, None, true, {}, C },
            { B, None, true, {}, C },
            { None, None, false, {}, C },
            { C, C, true, { "exit C", "enter C" }, C },
            { C, B, true, { "exit C", "enter C" }, C },
            { C, D, true, { "exit C", "exit B", "enter D" }, D },
            { B, D, true, { "exit C", "exit B", "enter D" }, D },
            { A, B, true, { "exit C", "exit B", "enter B", "enter C" }, C },
            { A, A, true, { "exit C", "exit B", "exit A", "enter A", "enter B", "enter C" }, C },
        };
        for (const Case& c : cases)
        {
            HSM fresh("fresh");
            // A started machine refuses a second Start, so each case begins by assigning an unused
            // one over it. That also drops the handlers, which BuildAndStart then sets again.
            m_hsm = fresh;
            BuildAndStart();
            // Drops the enters logged by Start, leaving what the event causes.
            m_log.clear();
            m_handler = c.m_handler;
            m_target = c.m_target;
            EXPECT_EQ(Poked(), c.m_handled);
            EXPECT_EQ(m_log, c.m_log) << "handler " << int(c.m_handler) << " target " << int(c.m_target);
            EXPECT_TRUE(m_hsm.IsInState(c.m_leaf));
            // B lies on the path to C but not on the path to D, so being in B goes together with C
            // being the leaf.
            EXPECT_EQ(m_hsm.IsInState(B), c.m_leaf == C);
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(HsmFixture, MisuseIsReportedAndChangesNothing)
    {
        struct Case
        {
            const char* m_expected;
            // Plain function pointers, so the lambdas capture nothing and get the fixture as an
            // argument. That works because its members are public: a derived test could not reach
            // protected ones through an HsmFixture reference.
            void (*m_misuse)(HsmFixture&);
        };
        const Case cases[] = {
            { "You are NOT allowed to execute state transition in the Enter/Exit events",
                [](HsmFixture& f)
                {
                    // C asks for itself, which is allowed and leads to an exit and an enter of C.
                    // Both handlers then ask for D; these requests are refused and the machine
                    // ends in C again.
                    f.m_handler = C;
                    f.m_target = C;
                    f.m_transitionOnEnterOrExit = D;
                    EXPECT_TRUE(f.Poked());
                } },
            { "You can call Transition only from a session event!", [](HsmFixture& f) { f.m_hsm.Transition(D); } },
            { "Invalid state",
                [](HsmFixture& f)
                {
                    f.m_handler = C;
                    // The id is refused as out of range before anything is exited. The handler
                    // still returns true, so the event counts as handled.
                    f.m_target = 254;
                    EXPECT_TRUE(f.Poked());
                } },
            { "Cannot find common root between 2 and 9 state!",
                [](HsmFixture& f)
                {
                    // State 9 names 8 as its super state, and 8 is not set up, so the way up from
                    // 9 does not reach A and shares nothing with the path of C.
                    f.m_hsm.SetStateHandler(9, "island", [](HSM&, const HSM::Event&) { return true; }, 8);
                    f.m_handler = C;
                    f.m_target = 9;
                    EXPECT_TRUE(f.Poked());
                } },
            { "Events <0 are reserved for internal oprations!",
                [](HsmFixture& f) { EXPECT_FALSE(f.m_hsm.Dispatch(HSM::Event{ -5, nullptr })); } },
            // Entering the top state again would enter states that were never exited.
            { "The machine is already started!", [](HsmFixture& f) { f.m_hsm.Start(); } },
            { "The machine is already started!",
                [](HsmFixture& f)
                {
                    // Replaces the handler of C on the running machine, so that Start is called in
                    // the middle of a dispatch as well as from outside.
                    f.m_hsm.SetStateHandler(C, "C", [](HSM& machine, const HSM::Event& event)
                        {
                            if (event.m_id == Poke)
                            {
                                machine.Start();
                            }
                            return true;
                        }, B);
                    EXPECT_TRUE(f.Poked());
                } },
        };
        for (const Case& c : cases)
        {
            HSM fresh("fresh");
            m_hsm = fresh;
            // Must come before the start: a leftover m_transitionOnEnterOrExit would make the
            // enter handlers ask for transitions while the machine starts.
            m_handler = m_target = m_transitionOnEnterOrExit = None;
            BuildAndStart();
            m_trace.Clear();
            m_log.clear();
            c.m_misuse(*this);
            // Stops the test here when nothing was reported, as front() below needs an entry.
            ASSERT_FALSE(m_trace.Asserts().empty()) << c.m_expected;
            // The first assert is compared, not the whole list, because the first case is reported
            // for the exit and again for the enter.
            EXPECT_EQ(m_trace.Asserts().front(), c.m_expected);
            EXPECT_TRUE(m_hsm.IsInState(C)) << c.m_expected;
            // Requests refused outright log nothing and skip the loop; the first case logs C's
            // exit and enter. Any line about another state would mean the machine had moved.
            for (const std::string& line : m_log)
            {
                EXPECT_TRUE(line == "exit C" || line == "enter C") << c.m_expected << ": " << line;
            }
        }
    }

    TEST_F(HsmFixture, SetUpMistakesAreReported)
    {
        // The refused Start must not count as a start, since the same machine is built and started
        // below.
        m_hsm.Start();
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "You must provide a valid top state (state without super state) to start a HSM!" }));
        EXPECT_FALSE(m_hsm.IsInState(A));

        BuildAndStart();
        m_trace.Clear();
        m_hsm.SetStateHandler(5, "second top", nullptr);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "A state without super state (top state) has been already set!" }));
        // D was set up without a default sub state. Giving it a child is reported as an error and
        // not as an assert, because the default may still be set afterwards.
        Add(4, D, None);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "HSM: The super state doesn't have defaule subId! It must have one if he has "
                                                                "sub states. This is ok if set the super state sub Id later!" }));
        m_trace.Clear();
        // This call names no super state either, yet a single assert is expected: the range is
        // checked first and ends the call.
        m_hsm.SetStateHandler(254, "out of range", nullptr);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Invalid state" }));

        // A cleared state no longer handles events, and dispatching to it is safe.
        m_hsm.ClearStateHandler(C);
        // C is still the current state, and B and A decline because m_handler names C. A true
        // result could come only from the cleared handler.
        m_handler = C;
        EXPECT_FALSE(Poked());
    }

    TEST_F(HsmFixture, EntryPathsDeeperThanTenStatesAreRefused)
    {
        // T (top, sub X), X, and a chain S1 .. S12 under T.
        constexpr StateId T = 20, X = 21, S1 = 30;
        // Enter and exit events have negative ids and are accepted. A user event is accepted only
        // by the state in m_handler, which stays None here.
        auto logging = [this](StateId id)
        {
            return [this, id](HSM&, const HSM::Event& event)
            {
                if (event.m_id == HSM::StateEnterEvent)
                {
                    m_log.push_back("enter " + std::to_string(id));
                }
                return event.m_id < 0 || m_handler == id;
            };
        };
        m_hsm.SetStateHandler(T, "T", logging(T), None, X);
        m_hsm.SetStateHandler(X, "X", 
            [](HSM& machine, const HSM::Event& event)
            {
                if (event.m_id == Poke)
                {
                    // S1 + 11 is 41, the last of the twelve states 30 to 41 in the chain.
                    machine.Transition(S1 + 11);
                }
                return true;
            },
            T);
        for (StateId level = 0; level < 12; ++level)
        {
            // Links the chain both ways. Level 0 (30) hangs under T, level 3 (33) has super state
            // 32 and default sub state 34, and level 11 (41) has no sub state.
            m_hsm.SetStateHandler(S1 + level, "S", logging(S1 + level), level == 0 ? T : S1 + level - 1, level < 11 ? S1 + level + 1 : None);
        }
        m_hsm.Start();
        m_log.clear();
        EXPECT_TRUE(Poked());
        // Going from T to 41 would enter twelve states, more than the path can hold. The
        // transition is given up as a whole: the empty log shows that not even the first part of
        // the path was entered.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "New size cannot be larger than capacity" }));
        EXPECT_TRUE(m_log.empty());
        // X had been exited by the time the path was refused, so the machine rests in the common
        // root T with no sub state entered.
        EXPECT_TRUE(m_hsm.IsInState(T));
        EXPECT_FALSE(m_hsm.IsInState(X));
    }

    // A state named as its own default sub state closes a cycle: entering it must be
    // reported and stop, at the start and after a transition, instead of running for ever.
    TEST(Hsm, ADefaultSubStateThatIsTheStateItselfIsReportedInsteadOfEnteredForEver)
    {
        for (bool atStart : { true, false })
        {
            SCOPED_TRACE(atStart ? "start" : "transition");
            struct Run
            {
                VqTest::RecordingTrace m_trace;
                HSM m_hsm{ "cycle" };
                // Written by the machine's thread and polled by the test, hence atomic. It is set
                // last, so once it reads true the trace and the machine can be read without a
                // race.
                std::atomic<bool> m_done{ false };
            };
            // Shared with the machine's thread, which a hang would leave running.
            auto run = std::make_shared<Run>();
            // Captures nothing, so the machine's copies do not refer to the test's stack, which a
            // thread that hangs could outlive.
            const auto handled = [](HSM& machine, const HSM::Event& event)
            {
                if (event.m_id == Poke)
                {
                    machine.Transition(B);
                }
                return true;
            };
            // At the start the cycle is A naming itself. Otherwise A leads to C, the start is
            // sound, and Poke moves the machine to B, which names itself.
            run->m_hsm.SetStateHandler(A, "A", handled, None, atStart ? A : C);
            run->m_hsm.SetStateHandler(B, "B", handled, A, B);
            run->m_hsm.SetStateHandler(C, "C", handled, A, None);
            std::thread([run, atStart] {
                run->m_hsm.Start();
                if (!atStart)
                {
                    run->m_hsm.Dispatch(HSM::Event{ Poke, nullptr });
                }
                run->m_done = true;
            }).detach();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!run->m_done && std::chrono::steady_clock::now() < deadline)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Returns before the trace and the machine are read, as the thread may still be
            // changing them.
            ASSERT_TRUE(run->m_done) << "the machine keeps entering the state";
            EXPECT_EQ(run->m_trace.Asserts(), (std::vector<std::string>{ "Next state is not a sub/child state of the current state!" }));
            // The state in the cycle is entered once and the machine stays there: the step down
            // into itself is refused, the enter before it is not undone.
            EXPECT_TRUE(run->m_hsm.IsInState(atStart ? A : B));
        }
    }
} // namespace

namespace
{
    // A handler that replaces or clears itself while it runs must finish with its own
    // captures; the change takes effect once it has returned. The captures are
    // watched from outside the closure, since the closure's own copy is what is at risk.
    TEST(Hsm, AHandlerThatReplacesOrClearsItselfFinishesWithItsOwnCaptures)
    {
        // Static, so the closures can use them without capturing them. The weak pointer watches
        // the string without keeping it alive.
        static std::weak_ptr<std::string> s_watch;
        static bool s_capturesAliveAfterTheChange = false;
        static int s_replacementCalls = 0;
        for (bool replace : { false, true })
        {
            SCOPED_TRACE(replace ? "replace" : "clear");
            VqTest::RecordingTrace trace;
            HSM hsm("self change");
            // The statics keep their values between the two rounds, so each round sets them back.
            s_capturesAliveAfterTheChange = false;
            s_replacementCalls = 0;
            auto token = std::make_shared<std::string>("captured by the running handler");
            s_watch = token;
            hsm.SetStateHandler(
                A, "A",
                [token, replace](HSM& machine, const HSM::Event& event)
                {
                    // Start sends an enter event through this same handler; the change has to wait
                    // for Poke.
                    if (event.m_id != Poke)
                    {
                        return true;
                    }
                    if (replace)
                    {
                        machine.SetStateHandler(A, "A2", [](HSM&, const HSM::Event& e) { s_replacementCalls += e.m_id == Poke; return true; });
                    }
                    else
                    {
                        machine.ClearStateHandler(A);
                    }
                    // The weak pointer is asked first, so the string is read only if it still
                    // exists.
                    s_capturesAliveAfterTheChange = !s_watch.expired() && *token == "captured by the running handler";
                    return true;
                });
            // Leaves the closure held by the machine as the string's only owner, so s_watch
            // expires exactly when that closure is destroyed.
            token.reset();
            hsm.Start();
            EXPECT_TRUE(hsm.Dispatch(HSM::Event{ Poke, nullptr }));
            EXPECT_TRUE(s_capturesAliveAfterTheChange);
            EXPECT_TRUE(s_watch.expired()); // released once the handler returned
            // After a replacement the new handler takes the second event and returns true; after a
            // clear there is no handler left and the result is false. The first event went to the
            // old handler, so the replacement counts one call and not two.
            EXPECT_EQ(hsm.Dispatch(HSM::Event{ Poke, nullptr }), replace);
            EXPECT_EQ(s_replacementCalls, replace ? 1 : 0);
        }
    }
} // namespace

namespace
{
    // The owner of a machine may let it go from inside one of its handlers (a state that
    // ends the session): whatever the machine was doing stops there, touching nothing of it.
    TEST(Hsm, AMachineDestroyedByItsOwnHandlerIsNotTouchedAgain)
    {
        enum class When
        {
            Handling,
            ExitingInATransition,
            EnteringInATransition,
            EnteringAtStart,
        };
        for (When when : { When::Handling, When::ExitingInATransition, When::EnteringInATransition, When::EnteringAtStart })
        {
            SCOPED_TRACE(static_cast<int>(when));
            VqTest::RecordingTrace trace;
            const VqTest::ScopedFreedMemoryPoison poison;
            // The unique_ptr is also the flag for the handlers: reset() empties it before deleting
            // the machine, so a call made even during the destruction finds it empty and is
            // counted.
            auto hsm = std::make_unique<HSM>("short lived");
            bool started = false;
            int callsAfterTheEnd = 0;
            const auto handler = [&](StateId id)
            {
                return [&, id](HSM& machine, const HSM::Event& event)
                {
                    if (!hsm)
                    {
                        ++callsAfterTheEnd;
                        return true;
                    }
                    const bool entering = event.m_id == HSM::StateEnterEvent;
                    // One condition per moment, each with more work to follow: after the exit of C
                    // the exit of B is due, and after the enter of B at the start the enter of C.
                    // A machine that carried on would call those handlers and raise the count.
                    const bool ends = (when == When::Handling && event.m_id == Poke && id == C) ||
                        (when == When::ExitingInATransition && event.m_id == HSM::StateExitEvent && id == C) ||
                        (when == When::EnteringInATransition && entering && id == D) ||
                        (when == When::EnteringAtStart && entering && id == B && !started);
                    if (ends)
                    {
                        // The closure can go together with the machine, so nothing captured is
                        // read after this line.
                        hsm.reset();
                        return true;
                    }
                    if (event.m_id == Poke && id == C)
                    {
                        machine.Transition(D);
                    }
                    return true;
                };
            };
            hsm->SetStateHandler(A, "A", handler(A), None, B);
            hsm->SetStateHandler(B, "B", handler(B), A, C);
            hsm->SetStateHandler(C, "C", handler(C), B, None);
            hsm->SetStateHandler(D, "D", handler(D), A, None);
            hsm->Start();
            started = true;
            // In the EnteringAtStart round the machine is already gone when Start returns, and
            // there is nothing left to dispatch to.
            if (hsm)
            {
                EXPECT_TRUE(hsm->IsInState(C));
                hsm->Dispatch(HSM::Event{ Poke, nullptr });
            }
            EXPECT_FALSE(hsm);
            EXPECT_EQ(callsAfterTheEnd, 0);
            EXPECT_TRUE(trace.Asserts().empty());
        }
    }

    // Dispatching from a handler is refused: the event the handler is in keeps its
    // handling state, so a transition it asks for afterwards still happens.
    TEST(Hsm, ADispatchFromInsideAHandlerIsRefusedAndTheOuterTransitionStillHappens)
    {
        constexpr VQ::s32 Other = 8;
        VqTest::RecordingTrace trace;
        HSM hsm("nested");
        // Starts as true, so false at the end can come only from the refused Dispatch.
        bool innerHandled = true;
        int otherCalls = 0;
        const auto plain = [](HSM&, const HSM::Event&) { return true; };
        hsm.SetStateHandler(A, "A", plain, None, C);
        hsm.SetStateHandler(C, "C",
            [&](HSM& machine, const HSM::Event& event)
            {
                if (event.m_id == Other)
                {
                    ++otherCalls;
                }
                if (event.m_id == Poke)
                {
                    // The inner call returns false without asking a handler. It must not end the
                    // outer dispatch, or the Transition that follows would be refused as made
                    // outside an event.
                    innerHandled = machine.Dispatch(HSM::Event{ Other, nullptr });
                    machine.Transition(D);
                }
                return true;
            },
            A);
        hsm.SetStateHandler(D, "D", plain, A);
        hsm.Start();
        EXPECT_TRUE(hsm.Dispatch(HSM::Event{ Poke, nullptr }));
        EXPECT_FALSE(innerHandled);
        // Shows that the inner event was refused before it reached C, not handled and then
        // reported as unhandled.
        EXPECT_EQ(otherCalls, 0);
        EXPECT_TRUE(hsm.IsInState(D));
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{
            "You can't dispatch an event from within dispatch (make the machine really complicated), make sure you quque the events" }));
    }
} // namespace

namespace
{
    // A second state without super state is refused: taking it as the top would start the
    // machine there, away from the states set up under the first. Setting the top state
    // again, or a new one after the old one was cleared, is no second top.
    TEST(Hsm, ASecondTopStateIsRefusedAndTheFirstStaysTheStart)
    {
        VqTest::RecordingTrace trace;
        const auto plain = [](HSM&, const HSM::Event&) { return true; };
        HSM hsm("two tops");
        hsm.SetStateHandler(A, "A", plain, None, B);
        hsm.SetStateHandler(B, "B", plain, A);
        // The same id as the present top state, so this replaces its handler and is accepted.
        hsm.SetStateHandler(A, "A again", plain, None, B);
        EXPECT_TRUE(trace.Asserts().empty());
        hsm.SetStateHandler(D, "second top", plain);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "A state without super state (top state) has been already set!" }));
        hsm.Start();
        // B is the default sub state of A, so being in B shows that the start went through A and
        // that the refused D did not take its place.
        EXPECT_TRUE(hsm.IsInState(B));
        EXPECT_FALSE(hsm.IsInState(D));

        HSM replaced("replaced top");
        trace.Clear();
        replaced.SetStateHandler(A, "A", plain, None, B);
        // Clearing the top state gives up its role as well, so D can take it without an assert.
        replaced.ClearStateHandler(A);
        replaced.SetStateHandler(D, "new top", plain);
        replaced.Start();
        EXPECT_TRUE(trace.Asserts().empty());
        EXPECT_TRUE(replaced.IsInState(D));
    }
} // namespace

namespace
{
    // Exits run from the current state up to the transition's source. A transition asked for
    // outside a dispatch, or a second one from the same handler, has a source that is no longer
    // on the current path: it is refused instead of exiting states that were never entered.
    TEST_F(HsmFixture, ATransitionWhoseSourceIsOffTheCurrentPathIsRefused)
    {
        BuildAndStart();
        m_log.clear();
        m_handler = C;
        m_target = D;
        EXPECT_TRUE(Poked());
        EXPECT_EQ(m_log, (std::vector<std::string>{ "exit C", "exit B", "enter D" }));
        m_log.clear();
        m_trace.Clear();
        m_hsm.Transition(B); // no dispatch runs; the last source was C
        EXPECT_TRUE(m_log.empty()) << m_log.front();
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "You can call Transition only from a session event!" }));
        EXPECT_TRUE(m_hsm.IsInState(D));

        HSM fresh("fresh");
        // Assigning an unused machine forgets the handlers and the started state, so Start below
        // is accepted.
        m_hsm = fresh;
        m_log.clear();
        m_handler = m_target = None;
        Add(A, None, B);
        Add(B, A, C);
        Add(D, A, None);
        // C gets a handler of its own because the fixture's asks for one transition at most, and
        // this one needs two in a single event.
        m_hsm.SetStateHandler(C, "C",
            [this](HSM& machine, const HSM::Event& event)
            {
                if (event.m_id != Poke)
                {
                    m_log.push_back(event.m_id == HSM::StateEnterEvent ? "enter C" : "exit C");
                    return true;
                }
                machine.Transition(D);
                // The first request has already exited C and B and still waits for its entry, so
                // the second is refused. The first target stands and the machine ends in D.
                machine.Transition(B);
                return true;
            },
            B);
        m_hsm.Start();
        m_log.clear();
        m_trace.Clear();
        EXPECT_TRUE(Poked());
        EXPECT_EQ(m_log, (std::vector<std::string>{ "exit C", "exit B", "enter D" }));
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "A transition is already pending!" }));
        EXPECT_TRUE(m_hsm.IsInState(D));
        // A is the common root of C and D; the log shows it neither exited nor entered again.
        EXPECT_TRUE(m_hsm.IsInState(A));
    }
} // namespace

namespace
{
    // Once a handler asks for a transition its exits have run: the transition is carried out
    // even when the handler then declines the event, and the states already exited are not
    // asked about the event any more. Left pending, the machine would stay in the common root
    // and refuse every later transition.
    TEST_F(HsmFixture, ATransitionAskedForByAHandlerThatDeclinesTheEventStillEntersTheTarget)
    {
        Add(A, None, B);
        Add(B, A, C);
        Add(D, A, None);
        int declinedBelowTheRoot = 0;
        m_hsm.SetStateHandler(C, "C",
            [this](HSM& machine, const HSM::Event& event)
            {
                if (event.m_id == Poke)
                {
                    // The target is read when the event arrives, so it can be set after the start.
                    machine.Transition(m_target);
                    return false;
                }
                m_log.push_back(std::string(event.m_id == HSM::StateEnterEvent ? "enter " : "exit ") + "C");
                return true;
            },
            B);
        m_hsm.SetStateHandler(B, "B",
            [this, &declinedBelowTheRoot](HSM&, const HSM::Event& event)
            {
                if (event.m_id == Poke)
                {
                    // B lies below the common root A and has been exited by the time C declines,
                    // so the event must not climb to it. The count is expected to stay 0.
                    ++declinedBelowTheRoot;
                    return false;
                }
                m_log.push_back(std::string(event.m_id == HSM::StateEnterEvent ? "enter " : "exit ") + "B");
                return true;
            },
            A, C);
        m_hsm.Start();
        m_log.clear();
        m_target = D;
        // The result is left unchecked; the test is about what the machine did, not whether the
        // event counts as handled.
        Poked();
        EXPECT_EQ(m_log, (std::vector<std::string>{ "exit C", "exit B", "enter D" }));
        EXPECT_EQ(declinedBelowTheRoot, 0);
        EXPECT_TRUE(m_hsm.IsInState(D));

        // The machine goes on taking transitions.
        m_log.clear();
        // D still has the fixture's handler and takes the event. From D to B the common root is A,
        // so D is exited and B is entered with its default sub state C.
        m_handler = D;
        m_target = B;
        EXPECT_TRUE(Poked());
        EXPECT_EQ(m_log, (std::vector<std::string>{ "exit D", "enter B", "enter C" }));
        EXPECT_TRUE(m_hsm.IsInState(C));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // An event dispatched by an enter handler while the machine starts is refused like any
    // dispatch from inside a handler: handling it would run the entry still under way a second
    // time and leave the machine in no state at all.
    TEST_F(HsmFixture, ADispatchFromAnEnterHandlerWhileStartingIsRefused)
    {
        Add(A, None, B);
        Add(C, B, None);
        int enteredB = 0;
        bool innerHandled = true;
        m_hsm.SetStateHandler(B, "B",
            [&](HSM& machine, const HSM::Event& event)
            {
                if (event.m_id == HSM::StateEnterEvent)
                {
                    ++enteredB;
                    // Start is still between the enter of B and the enter of C here, so the
                    // machine has no settled state to handle an event from.
                    innerHandled = machine.Dispatch(HSM::Event{ Poke, nullptr });
                }
                return event.m_id != Poke;
            },
            A, C);
        // B declines Poke and A would accept it. An inner event that got through would therefore
        // return true, which makes the false below a sign of refusal.
        m_handler = A;
        m_hsm.Start();
        EXPECT_EQ(enteredB, 1);
        EXPECT_FALSE(innerHandled);
        // The refused event does not cut the start short: it goes on from B to its default sub
        // state C.
        EXPECT_TRUE(m_hsm.IsInState(C));
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{
            "You can't dispatch an event from within dispatch (make the machine really complicated), make sure you quque the events" }));
    }
} // namespace

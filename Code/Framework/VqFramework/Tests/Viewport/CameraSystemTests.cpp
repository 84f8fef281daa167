/*
 * Checks how Cameras keeps, activates, steps and drops its inputs, how a camera is smoothed and
 * converted, and how CameraSystem turns raw events into cursor deltas. Most tests use a scripted
 * input that adds a fixed amount to the yaw, so the yaw returned from a step tells which inputs
 * ran. An input that begins is moved from the idle to the active list in a step, and back again
 * when it ends. Many tests change or destroy the cameras from inside a callback, which requires
 * the running call to hold on to whatever it still needs.
 */
#include <VqFramework/Viewport/CameraInputs.h>
#include <VqFramework/Viewport/CameraSystem.h>

#include <Tests/Common/PoisonFreedMemory.h>
#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace
{
    using VqFramework::Camera;
    using VqFramework::CameraInput;
    using VqFramework::InputState;
    using VqFramework::ScreenVector;

    //! Begins or ends when told, turns the camera's yaw by its step, records the cursor deltas it is given.
    struct ScriptedInput : CameraInput
    {
        ScriptedInput(float step, bool exclusive = false) : m_step(step), m_exclusive(exclusive)
        {
            // These callbacks do the counting. A test that sets its own callback replaces the
            // counter with it, so m_began or m_ended then stays still unless the new callback
            // counts for itself.
            SetActivationBeganFn([this] { ++m_began; });
            SetActivationEndedFn([this] { ++m_ended; });
        }
        // Recording the delta is all it does with an event. It does not begin by itself, so a test
        // decides through Begin and End when the input is on.
        bool HandleEvents(const InputState&, const ScreenVector& cursorDelta, float) override
        {
            m_cursorDeltas.push_back(cursorDelta);
            return m_handles;
        }
        // Adds to the yaw it is given, so the steps of several inputs add up. With amounts such as
        // 1, 2 and 4 a sum names its parts: 5 means that the first and third ran and the second
        // did not.
        Camera StepCamera(const Camera& target, const ScreenVector& cursorDelta, float, float) override
        {
            Camera next = target;
            next.m_yaw += m_step;
            m_steppedDeltas.push_back(cursorDelta);
            return next;
        }
        bool Exclusive() const override { return m_exclusive; }
        void Begin() { BeginActivation(); }
        void End() { EndActivation(); }
        // Counts resets apart from endings, since removing or resetting an active input is
        // expected to do both.
        void ResetImpl() override { ++m_resets; }

        float m_step;
        bool m_exclusive;
        bool m_handles = false;
        int m_began = 0;
        int m_ended = 0;
        int m_resets = 0;
        std::vector<ScreenVector> m_cursorDeltas;
        std::vector<ScreenVector> m_steppedDeltas;
    };

    // Starts from a fresh camera with zero yaw, so the result is the sum for this one frame and
    // nothing carries over from earlier calls.
    float Step(VqFramework::Cameras& cameras) { return cameras.StepCamera(Camera{}, {}, 0.0f, 0.016f).m_yaw; }

    TEST(Cameras, InputsAreHeldOnce)
    {
        VqFramework::Cameras cameras;
        auto a = std::make_shared<ScriptedInput>(1.0f);
        auto b = std::make_shared<ScriptedInput>(2.0f);
        EXPECT_TRUE(cameras.AddCamera(a));
        EXPECT_FALSE(cameras.AddCamera(a));
        // A list is not refused as a whole: a is a duplicate and makes the result false, yet b is
        // still added, as the count of 2 shows.
        EXPECT_FALSE(cameras.AddCameras({ a, b }));
        EXPECT_EQ(cameras.GetIdleCameraInputs().size(), 2u);
        // Removing a list returns true when both were held. After that a single removal of a finds
        // nothing and returns false.
        EXPECT_TRUE(cameras.RemoveCameras({ a, b }));
        EXPECT_FALSE(cameras.RemoveCamera(a));
    }

    TEST(Cameras, AnEmptyInputIsRefused)
    {
        // Every pass calls into each held input: an empty one would be followed at the next event or frame.
        VqFramework::Cameras cameras;
        auto a = std::make_shared<ScriptedInput>(1.0f);
        EXPECT_FALSE(cameras.AddCamera(nullptr));
        // The empty entry makes the result false, but a in front of it is taken, so one input is
        // held.
        EXPECT_FALSE(cameras.AddCameras({ a, nullptr }));
        EXPECT_EQ(cameras.GetIdleCameraInputs().size(), 1u);
        // With the input on, the event and step passes walk the lists for real. The event is
        // unhandled because the scripted input says so, and the yaw of 1 shows that the one held
        // input stepped.
        a->Begin();
        EXPECT_FALSE(cameras.HandleEvents(InputState{}, {}, 0.0f));
        EXPECT_FLOAT_EQ(Step(cameras), 1.0f);
        EXPECT_FALSE(cameras.RemoveCamera(nullptr));
    }

    TEST(Cameras, InputsStepInTheFramesTheyBeginAndEndAndCallbacksFollow)
    {
        VqFramework::Cameras cameras;
        auto a = std::make_shared<ScriptedInput>(1.0f);
        auto b = std::make_shared<ScriptedInput>(2.0f);
        cameras.AddCameras({ a, b });
        // Neither input has begun, so the camera comes back unchanged and no callback has run.
        EXPECT_FLOAT_EQ(Step(cameras), 0.0f);
        EXPECT_EQ(a->m_began + a->m_ended, 0);

        a->Begin();
        b->Begin();
        // Both inputs step in the very frame in which they begin, 1 + 2 = 3, and by the time the
        // call returns they are Active and their began callbacks have run.
        EXPECT_FLOAT_EQ(Step(cameras), 3.0f);
        EXPECT_TRUE(a->Active() && b->Active());
        EXPECT_EQ(a->m_began, 1);

        a->End();
        // The ending input still steps in this frame, so the sum stays at 3 and not 2. It is
        // settled to idle afterwards, in the same call.
        EXPECT_FLOAT_EQ(Step(cameras), 3.0f);
        EXPECT_TRUE(a->Idle());
        EXPECT_EQ(a->m_ended, 1);
        // From the next frame on b is alone, and the ended callback of a must not run a second
        // time.
        EXPECT_FLOAT_EQ(Step(cameras), 2.0f);
        EXPECT_EQ(a->m_ended, 1);

        // A reset ends an input that is still on, with its ended callback, then resets it and
        // leaves the active list empty.
        cameras.Reset();
        EXPECT_TRUE(b->Idle());
        EXPECT_EQ(b->m_ended, 1);
        EXPECT_EQ(b->m_resets, 1);
        EXPECT_TRUE(cameras.GetActiveCameraInputs().empty());
    }

    TEST(Cameras, AnExclusiveInputBlocksOthers)
    {
        VqFramework::Cameras cameras;
        auto exclusive = std::make_shared<ScriptedInput>(1.0f, true);
        auto other = std::make_shared<ScriptedInput>(2.0f);
        cameras.AddCameras({ exclusive, other });
        exclusive->Begin();
        Step(cameras);
        EXPECT_TRUE(cameras.Exclusive());
        // A begin while an exclusive input is active is dropped, not postponed: the other input
        // goes back to idle without having been stepped.
        other->Begin();
        EXPECT_FLOAT_EQ(Step(cameras), 1.0f);
        EXPECT_TRUE(other->Idle());
        EXPECT_TRUE(other->m_steppedDeltas.empty());

        // An active input blocks an exclusive one that begins.
        exclusive->End();
        // Lets the exclusive input finish before the other one begins; otherwise that begin would
        // be dropped as above.
        Step(cameras);
        other->Begin();
        Step(cameras);
        exclusive->Begin();
        // The exclusive input is the one refused now: 2 is the step of the active ordinary input
        // alone.
        EXPECT_FLOAT_EQ(Step(cameras), 2.0f);
        EXPECT_TRUE(exclusive->Idle());

        // Removing an active input ends it.
        EXPECT_TRUE(cameras.RemoveCamera(other));
        // Removal is not silent for an active input: it gets its ended callback and its reset, so
        // what it started can be undone.
        EXPECT_EQ(other->m_ended, 1);
        EXPECT_EQ(other->m_resets, 1);
        // In place before the clear, so that an assert raised while the remaining idle input is
        // let go would be recorded.
        VqTest::RecordingTrace trace;
        cameras.Clear();
        EXPECT_TRUE(cameras.GetIdleCameraInputs().empty());
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(Cameras, InputsMayRemoveThemselvesAndAddOthersWhileTheyAreCalled)
    {
        //! Leaves the cameras, which held its last reference, from inside its own call and adds a successor.
        struct Leaving : ScriptedInput
        {
            Leaving(VqFramework::Cameras& cameras, std::shared_ptr<ScriptedInput> next)
                : ScriptedInput(1.0f)
                , m_cameras(cameras)
                , m_next(std::move(next))
            {
            }
            void Leave()
            {
                // The lock succeeds once, because the weak pointer is reset right after it. Later
                // calls skip the removal and just record the step.
                if (const std::shared_ptr<CameraInput> self = m_self.lock())
                {
                    m_self.reset();
                    // Drops the reference that the cameras hold. When the block ends, the local
                    // one goes as well, and what is left is the reference that the running walk
                    // has to keep.
                    m_cameras.RemoveCamera(self);
                    m_cameras.AddCamera(m_next);
                }
                // Touches members after the last reference outside the walk is gone. This works
                // when the walk itself holds the input for the length of the call.
                m_left.push_back(m_step);
            }
            bool HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float scroll) override
            {
                const bool handles = ScriptedInput::HandleEvents(state, cursorDelta, scroll);
                // Leaves from the event pass in one run and from the step pass in the other, so
                // both walks are covered.
                if (m_leaveOnEvent)
                {
                    Leave();
                }
                return handles;
            }
            Camera StepCamera(const Camera& target, const ScreenVector& cursorDelta, float scroll, float time) override
            {
                const Camera next = ScriptedInput::StepCamera(target, cursorDelta, scroll, time);
                Leave();
                return next;
            }
            VqFramework::Cameras& m_cameras;
            std::shared_ptr<ScriptedInput> m_next;
            // Weak, because an owning pointer to itself would keep the input alive for good and
            // there would be no last reference to drop.
            std::weak_ptr<CameraInput> m_self;
            bool m_leaveOnEvent = true;
            std::vector<float> m_left;
        };
        for (bool onEvent : { true, false })
        {
            VqFramework::Cameras cameras;
            auto late = std::make_shared<ScriptedInput>(4.0f);
            auto leaving = std::make_shared<Leaving>(cameras, late);
            leaving->m_self = leaving;
            leaving->m_leaveOnEvent = onEvent;
            auto b = std::make_shared<ScriptedInput>(2.0f);
            cameras.AddCameras({ leaving, b });
            // The step pass calls active inputs, so both have to begin for this run. The event
            // pass also reaches idle ones, so the other run needs no begin.
            if (!onEvent)
            {
                leaving->Begin();
                b->Begin();
            }
            // From here on the cameras hold the sole owning reference to the leaving input.
            leaving.reset();
            if (onEvent)
            {
                cameras.HandleEvents(InputState{}, {}, 0.0f);
                EXPECT_EQ(b->m_cursorDeltas.size(), 1u) << "the walk goes on with the inputs it began with";
                EXPECT_TRUE(late->m_cursorDeltas.empty()) << "an input added during the walk joins the next one";
                cameras.HandleEvents(InputState{}, {}, 0.0f);
                EXPECT_EQ(late->m_cursorDeltas.size(), 1u);
            }
            else
            {
                // An input that removes itself during its own step still counts: 1 + 2 = 3. Its
                // result is kept because the step had already been made when it left.
                EXPECT_FLOAT_EQ(Step(cameras), 3.0f) << "both active inputs step";
                EXPECT_TRUE(b->Active());
                // The successor was added as idle during the previous step. Once begun it steps
                // beside b, 2 + 4 = 6.
                late->Begin();
                EXPECT_FLOAT_EQ(Step(cameras), 6.0f);
            }
            // Two inputs are left in either run: the bystander and the successor.
            EXPECT_EQ(cameras.GetActiveCameraInputs().size() + cameras.GetIdleCameraInputs().size(), 2u) << onEvent;
        }
    }

    TEST(Cameras, AnInputRemovedByAnEarlierStepDoesNotStepAfterItsEnd)
    {
        // A custom input whose step drops another ("this gesture cancels that one"): the dropped
        // input has been ended and reset, and no longer belongs to the cameras.
        struct Dropping : ScriptedInput
        {
            Dropping(VqFramework::Cameras& cameras) : ScriptedInput(1.0f), m_cameras(cameras) {}
            Camera StepCamera(const Camera& target, const ScreenVector& cursorDelta, float scroll, float time) override
            {
                // The weak pointer is empty until the test sets it, so the first frame drops
                // nothing.
                if (const auto victim = m_victim.lock())
                {
                    // Removes the other input before its turn in the same walk has come, which is
                    // the situation under test.
                    m_cameras.RemoveCamera(victim);
                }
                return ScriptedInput::StepCamera(target, cursorDelta, scroll, time);
            }
            VqFramework::Cameras& m_cameras;
            std::weak_ptr<ScriptedInput> m_victim;
        };
        VqFramework::Cameras cameras;
        auto dropping = std::make_shared<Dropping>(cameras);
        auto victim = std::make_shared<ScriptedInput>(2.0f);
        auto bystander = std::make_shared<ScriptedInput>(4.0f);
        cameras.AddCameras({ dropping, victim, bystander });
        dropping->Begin();
        victim->Begin();
        bystander->Begin();
        EXPECT_FLOAT_EQ(Step(cameras), 7.0f);
        // The dropping input has to be first. Were the victim in front, it would have stepped
        // before it was dropped and the sum below would prove nothing.
        ASSERT_EQ(cameras.GetActiveCameraInputs().front(), dropping);

        dropping->m_victim = victim;
        // 1 + 4 = 5, where the frame before gave 1 + 2 + 4 = 7. The walk must check that an input
        // is still held before it steps it, not just that it was there at the start.
        EXPECT_FLOAT_EQ(Step(cameras), 5.0f) << "the dropped input's step is not applied";
        EXPECT_EQ(victim->m_steppedDeltas.size(), 1u) << "nor is it called after it was ended";
        EXPECT_EQ(victim->m_ended, 1);
        EXPECT_TRUE(victim->Idle());
        // Dropping an input in the middle does not cost the one after it its turn: two frames, two
        // steps.
        EXPECT_EQ(bystander->m_steppedDeltas.size(), 2u);
        EXPECT_TRUE(bystander->Active());
    }

    TEST(Cameras, ActivationCallbacksMayRemoveOtherInputs)
    {
        // An owner's rule "when this input ends (or begins), drop that one" runs inside the
        // settle pass, which must not lose its place in the active inputs.
        for (bool onEnd : { true, false })
        {
            VqFramework::Cameras cameras;
            auto other = std::make_shared<ScriptedInput>(2.0f);
            auto ruling = std::make_shared<ScriptedInput>(1.0f);
            auto bystander = std::make_shared<ScriptedInput>(4.0f);
            // The order matters: the input to be dropped stands before the ruling one and the
            // bystander after it. Removing an earlier element shifts the later ones down, so a
            // pass that went on by its old position would skip the bystander.
            cameras.AddCameras({ other, ruling, bystander });
            // Holds the input weakly, so the callback stored in the ruling input does not keep the
            // dropped one alive.
            const auto drop = [&cameras, weak = std::weak_ptr<ScriptedInput>(other)]
            {
                if (const auto input = weak.lock())
                {
                    cameras.RemoveCamera(input);
                }
            };
            other->Begin();
            ruling->Begin();
            bystander->Begin();
            if (onEnd)
            {
                // A first frame makes all three active. The callback is set after it and replaces
                // the scripted counter, so the drop happens while the ruling input is settled to
                // idle.
                Step(cameras);
                ruling->SetActivationEndedFn(drop);
                ruling->End();
            }
            else
            {
                // Here a single frame does it all: the three begins are settled in order, and the
                // drop runs in the middle of that.
                ruling->SetActivationBeganFn(drop);
            }
            Step(cameras);
            EXPECT_EQ(other->m_ended, 1) << onEnd;
            EXPECT_TRUE(other->Idle()) << onEnd;
            // The ruling input has to end up where its own change of state puts it, idle after its
            // end and active after its begin, whatever its callback did to the lists.
            EXPECT_EQ(ruling->Idle(), onEnd) << onEnd;
            EXPECT_TRUE(bystander->Active()) << onEnd << ": the pass still settles the inputs after the removed one";
            const auto holds = [](const std::vector<std::shared_ptr<CameraInput>>& inputs, const std::shared_ptr<ScriptedInput>& input)
            { return std::find(inputs.begin(), inputs.end(), input) != inputs.end(); };
            EXPECT_TRUE(holds(cameras.GetActiveCameraInputs(), bystander)) << onEnd << ": no input is lost";
            EXPECT_EQ(holds(cameras.GetIdleCameraInputs(), ruling), onEnd) << onEnd;
            EXPECT_EQ(holds(cameras.GetActiveCameraInputs(), ruling), !onEnd) << onEnd;
            EXPECT_FALSE(holds(cameras.GetActiveCameraInputs(), other) || holds(cameras.GetIdleCameraInputs(), other)) << onEnd;
            EXPECT_EQ(cameras.GetActiveCameraInputs().size() + cameras.GetIdleCameraInputs().size(), 2u) << onEnd;
        }
    }

    TEST(Cameras, AnInputThatRemovesItselfWhenItEndsEndsOnce)
    {
        // A one-shot input whose owner drops it as soon as it ends: whichever call ends it, the
        // removal from inside the callback finds it ended already instead of ending it again.
        struct Case
        {
            // The end function is the one call that makes the input end. bystanderHeld is how many
            // times the other input is found in the two lists afterwards.
            const char* name;
            std::function<void(VqFramework::Cameras&, const std::shared_ptr<ScriptedInput>&)> end;
            long bystanderHeld;
        };
        // The four ways an input can end. The clear is the one that lets the bystander go as well,
        // hence its 0.
        const Case cases[] = {
            { "ends by itself", [](VqFramework::Cameras& cameras, const std::shared_ptr<ScriptedInput>& input) { input->End(); Step(cameras); }, 1 },
            { "reset", [](VqFramework::Cameras& cameras, const std::shared_ptr<ScriptedInput>&) { cameras.Reset(); }, 1 },
            { "clear", [](VqFramework::Cameras& cameras, const std::shared_ptr<ScriptedInput>&) { cameras.Clear(); }, 0 },
            { "removed", [](VqFramework::Cameras& cameras, const std::shared_ptr<ScriptedInput>& input) { cameras.RemoveCamera(input); }, 1 },
        };
        for (const Case& c : cases)
        {
            VqFramework::Cameras cameras;
            auto input = std::make_shared<ScriptedInput>(1.0f);
            auto bystander = std::make_shared<ScriptedInput>(2.0f);
            cameras.AddCameras({ input, bystander });
            input->SetActivationEndedFn(
                [&cameras, weak = std::weak_ptr<ScriptedInput>(input)]
                {
                    // The locked pointer keeps the input alive while its own callback removes it
                    // from the cameras.
                    const auto self = weak.lock();
                    // Bounded, so that a second ending shows as a count instead of a stack overflow.
                    if (self && ++self->m_ended == 1)
                    {
                        // Runs while an outer call is already ending this input. The outer call
                        // must have marked it as ended before the callback, or this removal would
                        // find it active and end it again.
                        cameras.RemoveCamera(self);
                    }
                });
            input->Begin();
            bystander->Begin();
            Step(cameras);
            // An input that is not active has no ending to announce, so the case would prove
            // nothing without this.
            ASSERT_TRUE(input->Active()) << c.name;
            c.end(cameras, input);
            EXPECT_EQ(input->m_ended, 1) << c.name;
            EXPECT_TRUE(input->Idle()) << c.name;
            const auto& active = cameras.GetActiveCameraInputs();
            const auto& idle = cameras.GetIdleCameraInputs();
            // Counts in both lists together, so an input that was put back into the idle list
            // after its removal would be noticed.
            EXPECT_EQ(std::count(active.begin(), active.end(), input) + std::count(idle.begin(), idle.end(), input), 0) << c.name;
            EXPECT_EQ(std::count(active.begin(), active.end(), bystander) + std::count(idle.begin(), idle.end(), bystander), c.bystanderHeld)
                << c.name << ": the other input is kept until a clear";
        }
    }

    TEST(Cameras, AnOwnerMayDestroyTheCamerasFromInsideACallback)
    {
        // The owner of the cameras (a viewport that closes) may let them go from inside an input's activation
        // callback: the call that ran the callback returns without touching them again.
        using Run = std::function<void(VqFramework::Cameras&, const std::shared_ptr<ScriptedInput>&)>;
        struct Case
        {
            const char* name;
            // Decides when the destroying callback is set: before the first step, or after a step
            // that has made the input active so that it can end.
            bool fromBegan;
            Run run;
        };
        const Case cases[] = {
            { "began in a step", true, [](VqFramework::Cameras& cameras, const std::shared_ptr<ScriptedInput>&) { Step(cameras); } },
            { "ended in a step", false,
                [](VqFramework::Cameras& cameras, const std::shared_ptr<ScriptedInput>& input) { input->End(); Step(cameras); } },
            { "ended in a reset", false, [](VqFramework::Cameras& cameras, const std::shared_ptr<ScriptedInput>&) { cameras.Reset(); } },
            { "ended in a clear", false, [](VqFramework::Cameras& cameras, const std::shared_ptr<ScriptedInput>&) { cameras.Clear(); } },
            { "ended in a removal", false,
                [](VqFramework::Cameras& cameras, const std::shared_ptr<ScriptedInput>& input) { cameras.RemoveCamera(input); } },
        };
        for (const Case& c : cases)
        {
            const VqTest::ScopedFreedMemoryPoison poison;
            auto cameras = std::make_unique<VqFramework::Cameras>();
            auto input = std::make_shared<ScriptedInput>(1.0f);
            // One bystander goes in front of the input and one behind it, so the pass has handled
            // one and still has one to go when the cameras are destroyed.
            auto bystanders = std::vector{ std::make_shared<ScriptedInput>(2.0f), std::make_shared<ScriptedInput>(3.0f) };
            cameras->AddCameras({ bystanders[0], input, bystanders[1] });
            for (const auto& each : { bystanders[0], input, bystanders[1] })
            {
                each->Begin();
            }
            int calls = 0;
            // Captures the unique pointer by reference and empties it, so the Cameras object is
            // destroyed while one of its own member functions is still running.
            auto destroy = [&cameras, &calls]
            {
                ++calls;
                cameras.reset();
            };
            if (c.fromBegan)
            {
                input->SetActivationBeganFn(destroy);
            }
            else
            {
                Step(*cameras);
                ASSERT_TRUE(input->Active()) << c.name;
                input->SetActivationEndedFn(destroy);
            }
            // Taken before the run, because the pointer is empty after it. The reference dangles
            // once the callback has run, so the cases make their call on the cameras last.
            VqFramework::Cameras& held = *cameras;
            c.run(held, input);
            EXPECT_EQ(calls, 1) << c.name;
            EXPECT_EQ(cameras, nullptr) << c.name;
            // Every input is still held by the test alone: the cameras let go of them all.
            EXPECT_EQ(input.use_count(), 1) << c.name;
            // One reference each, both held by the vector. A larger sum would mean that the
            // destroyed cameras left a copy of a bystander behind.
            EXPECT_EQ(bystanders[0].use_count() + bystanders[1].use_count(), 2) << c.name;
        }
    }

    TEST(CameraSmoothing, YawTakesTheShortWayRound)
    {
        VqFramework::CameraProps props{ [] { return 5.0f; }, [] { return 5.0f; }, [] { return true; }, [] { return true; } };
        Camera current;
        // From 0.1 to 6.2 is 6.1 radians upward but just about 0.18 downward through zero. The
        // smoothed yaw must therefore lie between 6.2 - 2 pi, about -0.083, and 0.1.
        current.m_yaw = 0.1f;
        Camera target;
        target.m_yaw = 6.2f;
        target.m_pivot = VQ::Vector3(10, 0, 0);
        const Camera next = VqFramework::SmoothCamera(current, target, props, 0.016f);
        EXPECT_GT(next.m_yaw, 6.2f - 6.2831855f);
        EXPECT_LT(next.m_yaw, 0.1f);
        EXPECT_GT(next.m_pivot.GetX(), 0.0f);
        EXPECT_LT(next.m_pivot.GetX(), 10.0f);

        // With smoothing off the camera snaps to the target in one frame. The yaw is still given
        // in the turn nearest to the current one, as -0.083 and not as 6.2.
        props.m_rotateSmoothingEnabledFn = [] { return false; };
        props.m_translateSmoothingEnabledFn = [] { return false; };
        const Camera snapped = VqFramework::SmoothCamera(current, target, props, 0.016f);
        EXPECT_NEAR(snapped.m_yaw, 6.2f - 6.2831855f, 1e-5f);
        EXPECT_TRUE(snapped.m_pivot.IsClose(target.m_pivot));
        // The first function turns a smoothness and a frame time into the fraction of the way to
        // go, here one half. The second mixes by such a fraction: 2 + (4 - 2) * 0.25 = 2.5.
        EXPECT_FLOAT_EQ(VqFramework::SmoothValueTime(0.0f, 1.0f), 0.5f);
        EXPECT_FLOAT_EQ(VqFramework::SmoothValue(2.0f, 4.0f, 0.25f), 2.5f);
    }

    // Yaws of a turn or more below zero (a target spun left past a whole turn) wrapped to a negative angle, so the
    // current and target yaws could lie nearly two turns apart: one 2-pi step then left the turn the long way round,
    // and a half-way frame faced the camera backwards.
    TEST(CameraSmoothing, YawTakesTheShortWayRoundFromAnyNumberOfTurns)
    {
        constexpr float TwoPi = 6.2831855f;
        // The shortest angle between two yaws, whatever their signs or number of turns. For -0.1
        // and -12.47 the difference is 12.37, the remainder after one turn is about 6.087, and the
        // other way round is about 0.196.
        const auto apart = [TwoPi](float a, float b)
        {
            const float d = std::fmod(std::fabs(a - b), TwoPi);
            return std::min(d, TwoPi - d);
        };
        // The pairs mix signs and whole turns on both sides. Their short ways run from about 0.18
        // radians in the first to about 2.6 for -20 and 20.3.
        const std::pair<float, float> turns[] = { { 0.1f, 6.2f }, { -0.1f, -12.47f }, { -12.47f, -0.1f }, { 6.18f, -12.47f },
            { -20.0f, 20.3f }, { 31.0f, -31.2f } };
        // A smoothness of 0 and a frame time of 1 leave half the way to go.
        const VqFramework::CameraProps props{ [] { return 0.0f; }, [] { return 0.0f; }, [] { return true; }, [] { return true; } };
        for (const auto& [from, to] : turns)
        {
            SCOPED_TRACE(::testing::Message() << from << " to " << to);
            Camera current;
            current.m_yaw = from;
            Camera target;
            target.m_yaw = to;
            const float yaw = VqFramework::SmoothCamera(current, target, props, 1.0f).m_yaw;
            const float shortWay = apart(from, to);
            // Being half the short way from both ends fits just the middle of the short arc. In
            // the first pair that is about 0.09 from each end, while the middle of the long arc
            // would be about 3.05 from both.
            EXPECT_NEAR(apart(yaw, from), shortWay / 2.0f, 1e-3f) << yaw;
            EXPECT_NEAR(apart(yaw, to), shortWay / 2.0f, 1e-3f) << yaw;
        }
    }

    // A smoothness that is no number, or 2^smoothness overflowing against a frame time of 0, made the fraction that
    // remains no number, and a frame time below 0 made it greater than 1. One such frame left the visible camera at
    // no number or pushed it past where it was, and each later frame mixed that camera in again, so it never recovered.
    TEST(CameraSmoothing, AFrameOfOddSmoothnessOrTimeLeavesTheCameraBetweenWhereItWasAndTheTarget)
    {
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Rows chosen to break the power: 2^200 is infinite as a float, and infinity times a frame
        // time of 0 is no number. For -infinity the power is 0, and 0 times an infinite time is no
        // number either. With 5 and -1 the remaining fraction would be 2^32, far above 1.
        const std::pair<float, float> frames[] = { { nan, 0.016f }, { 5.0f, nan }, { inf, 0.0f }, { 200.0f, 0.0f }, { -inf, inf },
            { 5.0f, -1.0f }, { 200.0f, -0.016f }, { std::numeric_limits<float>::max(), -std::numeric_limits<float>::denorm_min() } };
        for (const auto& [smoothness, deltaTime] : frames)
        {
            SCOPED_TRACE(::testing::Message() << smoothness << " over " << deltaTime);
            const float time = VqFramework::SmoothValueTime(smoothness, deltaTime);
            // Comparisons with NaN are false, so this range check also rejects a fraction that is
            // no number.
            EXPECT_TRUE(time >= 0.0f && time <= 1.0f) << time;

            // The init captures copy the value under a new name, because C++17 does not let a
            // lambda capture a structured binding directly.
            VqFramework::CameraProps props{ [s = smoothness] { return s; }, [s = smoothness] { return s; }, [] { return true; },
                [] { return true; } };
            // The two yaws are 1 radian apart, so no wrapping comes into play and the plain ranges
            // below hold for yaw as for the others.
            Camera current;
            current.m_yaw = 0.5f;
            current.m_pitch = 0.2f;
            Camera target;
            target.m_yaw = 1.5f;
            target.m_pitch = -0.2f;
            target.m_pivot = VQ::Vector3(10, 0, 0);
            target.m_offset = VQ::Vector3(0, -4, 0);
            const Camera next = VqFramework::SmoothCamera(current, target, props, deltaTime);
            // Both ends of the range are allowed: an odd frame may leave the camera still or take
            // it to the target, but not beyond either.
            EXPECT_TRUE(next.m_yaw >= 0.5f && next.m_yaw <= 1.5f) << next.m_yaw;
            EXPECT_TRUE(next.m_pitch >= -0.2f && next.m_pitch <= 0.2f) << next.m_pitch;
            EXPECT_TRUE(next.m_pivot.GetX() >= 0.0f && next.m_pivot.GetX() <= 10.0f) << next.m_pivot.GetX();
            EXPECT_TRUE(next.m_offset.GetY() >= -4.0f && next.m_offset.GetY() <= 0.0f) << next.m_offset.GetY();
        }
    }

    TEST(CameraConversions, EulerAnglesAndPivotMoves)
    {
        EXPECT_TRUE(VqFramework::EulerAngles(VQ::Matrix3x3::CreateIdentity()).IsClose(VQ::Vector3::CreateZero()));
        // The columns are the turned axes: X stays, the forward axis Y points up along +Z, and Z
        // points back along -Y. That is a quarter turn about X, so the angles are a pitch of pi/2
        // and nothing else. Looking straight up, the forward axis has no horizontal part to read a
        // yaw from.
        const VQ::Matrix3x3 up = VQ::Matrix3x3::CreateFromColumns(VQ::Vector3(1, 0, 0), VQ::Vector3(0, 0, 1), VQ::Vector3(0, -1, 0));
        EXPECT_TRUE(VqFramework::EulerAngles(up).IsClose(VQ::Vector3(1.5707964f, 0, 0)));

        Camera camera;
        // The yaw about Z stands to the left of the pitch about X, so the pitch is applied first.
        // The conversion assumes this order when it splits the rotation back into the two angles.
        const VQ::Transform transform = VQ::Transform::CreateFromQuaternionAndTranslation(
            VQ::Quaternion::CreateRotationZ(0.5f) * VQ::Quaternion::CreateRotationX(-0.25f), VQ::Vector3(1, 2, 3));
        VqFramework::UpdateCameraFromTransform(camera, transform);
        EXPECT_NEAR(camera.m_yaw, 0.5f, 1e-5f);
        EXPECT_NEAR(camera.m_pitch, -0.25f, 1e-5f);
        EXPECT_TRUE(camera.Translation().IsClose(VQ::Vector3(1, 2, 3)));

        // The offset takes up the difference between the old position and the new pivot, (1, 2, 3)
        // - (5, 5, 5) = (-4, -3, -2), expressed in the camera's turned axes. The camera stays
        // where it was.
        VqFramework::MovePivotKeepingPosition(camera, VQ::Vector3(5, 5, 5));
        EXPECT_TRUE(camera.m_pivot.IsClose(VQ::Vector3(5, 5, 5)));
        EXPECT_TRUE(camera.Translation().IsClose(VQ::Vector3(1, 2, 3)));
    }

    TEST(CameraConversions, AnglesTakenFromATransformDoNotDependOnItsScale)
    {
        // A scaled transform must give the camera the same pitch and yaw as an unscaled one: the scale stretches
        // the sine the pitch is read from, which with a scale of 4 lands in the straight-up branch.
        const VQ::Quaternion rotation = VQ::Quaternion::CreateRotationZ(0.5f) * VQ::Quaternion::CreateRotationX(0.3f);
        // The sine of 0.3 is about 0.296. Unless the scale is taken out, a scale of 2 makes it
        // 0.591 and the pitch about 0.63, and a scale of 4 makes it 1.18, which is no sine at all.
        for (const float scale : { 0.5f, 2.0f, 4.0f })
        {
            SCOPED_TRACE(scale);
            VQ::Transform transform = VQ::Transform::CreateFromQuaternionAndTranslation(rotation, VQ::Vector3(1, 2, 3));
            transform.SetUniformScale(scale);
            Camera camera;
            VqFramework::UpdateCameraFromTransform(camera, transform);
            EXPECT_NEAR(camera.m_yaw, 0.5f, 1e-5f);
            EXPECT_NEAR(camera.m_pitch, 0.3f, 1e-5f);
            // The translation is not affected by the scale, so the position must come through as
            // given.
            EXPECT_TRUE(camera.Translation().IsClose(VQ::Vector3(1, 2, 3)));
        }
    }

    // Carries a position and not a delta: the camera system works out the movement from the
    // positions it has seen.
    InputState Cursor(int x, int y, bool captured)
    {
        InputState state;
        state.m_inputEvent = VqFramework::CursorEvent{ { x, y }, captured };
        return state;
    }

    // Carries a movement and no position, for the mode in which the cursor is not used.
    InputState Horizontal(int delta)
    {
        InputState state;
        state.m_inputEvent = VqFramework::HorizontalMotionEvent{ delta };
        return state;
    }

    TEST(CameraSystem, CursorDeltasAreMeasuredFromTheLastFrameOrTheCaptureReference)
    {
        // Both cases send X positions 100, 110 and 115, one per frame. Uncaptured, the last delta
        // is measured from the frame before, 115 - 110 = 5. Captured, it is measured from the
        // position taken before the capture, 115 - 100 = 15.
        struct Case
        {
            bool m_captured;
            ScreenVector m_secondFrameDelta;
        };
        for (const Case& c : { Case{ false, { 5, 0 } }, Case{ true, { 15, 0 } } })
        {
            VqFramework::CameraSystem system;
            auto input = std::make_shared<ScriptedInput>(0.0f);
            system.m_cameras.AddCamera(input);
            // Active from the first frame, so that each of the three steps records the delta it is
            // given.
            input->Begin();
            system.HandleEvents(Cursor(100, 100, false)); // the reference is taken before a capture
            system.StepCamera(Camera{}, 0.016f);
            system.HandleEvents(Cursor(110, 100, c.m_captured));
            system.StepCamera(Camera{}, 0.016f);
            system.HandleEvents(Cursor(115, 100, c.m_captured));
            system.StepCamera(Camera{}, 0.016f);
            // Guards the indexing below. The first delta is left unchecked, as no earlier position
            // was sent to measure it from.
            ASSERT_EQ(input->m_steppedDeltas.size(), 3u);
            EXPECT_EQ(input->m_steppedDeltas[1], (ScreenVector{ 10, 0 }));
            EXPECT_EQ(input->m_steppedDeltas[2], c.m_secondFrameDelta) << c.m_captured;
        }
    }

    TEST(CameraSystem, WithoutTheCursorTheLastMotionOfTheFrameCounts)
    {
        // A setting shared by the whole program, so the other tests depend on its being put back.
        VqFramework::ed_cameraSystemUseCursor = false;
        VqFramework::CameraSystem system;
        auto input = std::make_shared<ScriptedInput>(0.0f);
        input->m_handles = true;
        system.m_cameras.AddCamera(input);
        input->Begin();
        EXPECT_TRUE(system.HandleEvents(Horizontal(4)));
        // The second motion replaces the first within a frame, so the step gets 7 and not the sum
        // of 11.
        system.HandleEvents(Horizontal(7));
        system.StepCamera(Camera{}, 0.016f);
        // No event arrives between the two steps. The motion has to be cleared after the frame
        // that used it, or the camera would go on turning by 7.
        system.StepCamera(Camera{}, 0.016f);
        // Restored before the ASSERT, which leaves the test when it fails and would skip a later
        // restore.
        VqFramework::ed_cameraSystemUseCursor = true;
        ASSERT_EQ(input->m_steppedDeltas.size(), 2u);
        EXPECT_EQ(input->m_steppedDeltas[0], (ScreenVector{ 7, 0 }));
        EXPECT_EQ(input->m_steppedDeltas[1], (ScreenVector{ 0, 0 }));
    }

    TEST(CameraSystem, AnOwnerMayDestroyTheSystemFromInsideAnInputsCall)
    {
        // As with bare cameras: the owner of the system may let it go from inside an input it runs, and the call
        // that ran the input returns without recording the frame in the freed system.
        struct Case
        {
            const char* name;
            std::function<void(VqFramework::CameraSystem&)> run;
            // False by default, so just the last case has to name it; it moves the destruction
            // from the began callback into the step function.
            bool fromTheInputsStep = false;
        };
        const Case cases[] = {
            { "handling an event", [](VqFramework::CameraSystem& system) { system.HandleEvents(Cursor(10, 10, false)); } },
            { "stepping", [](VqFramework::CameraSystem& system) { system.StepCamera(Camera{}, 0.016f); } },
            { "the input's own step", [](VqFramework::CameraSystem& system) { system.StepCamera(Camera{}, 0.016f); }, true },
        };
        for (const Case& c : cases)
        {
            const VqTest::ScopedFreedMemoryPoison poison;
            auto system = std::make_unique<VqFramework::CameraSystem>();
            auto input = std::make_shared<VqFramework::CustomCameraInput>();
            int calls = 0;
            // Empties the owning pointer, so the system and the cameras inside it are destroyed
            // while their own call is still running.
            auto destroy = [&system, &calls]
            {
                ++calls;
                system.reset();
            };
            // Set in every case but reached just in the one that handles an event, where it
            // destroys the system before the began callback could run.
            input->m_handleEventsFn = [&destroy](VqFramework::CustomCameraInput&, const InputState&, const ScreenVector&, float)
            {
                destroy();
                return true;
            };
            if (c.fromTheInputsStep)
            {
                input->m_stepCameraFn = [&destroy](VqFramework::CustomCameraInput&, const Camera& target, const ScreenVector&, float, float)
                {
                    destroy();
                    return target;
                };
            }
            else
            {
                input->SetActivationBeganFn(destroy);
            }
            system->m_cameras.AddCamera(input);
            // Begins by hand, so the two stepping cases need no event and still run the callback
            // or the step function in their first step.
            input->BeginActivation();
            // The pointer is followed before the run. The reference passed in dangles once the
            // callback has run, which is why the cases do nothing after their one call.
            c.run(*system);
            EXPECT_EQ(calls, 1) << c.name;
            EXPECT_EQ(system, nullptr) << c.name;
            // Just the test's own reference is left, so the call that was running has also let go
            // of the copies it held.
            EXPECT_EQ(input.use_count(), 1) << c.name;
        }
    }

    TEST(Cameras, AStepFromInsideAnActivationCallbackAnnouncesNoActivationTwice)
    {
        // An owner may step the cameras again from inside a callback: that step finds the input still as it
        // was when its callback began, and must not announce the same activation again.
        VqFramework::Cameras cameras;
        auto input = std::make_shared<ScriptedInput>(1.0f);
        cameras.AddCamera(input);
        int began = 0;
        int ended = 0;
        // Bounded, so that an announcement made again shows as a count instead of a stack overflow.
        input->SetActivationBeganFn(
            [&]
            {
                if (++began == 1)
                {
                    // A step within a step: the outer one is still announcing the activation when
                    // this one walks the same input.
                    Step(cameras);
                }
            });
        input->SetActivationEndedFn(
            [&]
            {
                if (++ended == 1)
                {
                    // The same nesting for the ending, which the inner step must not announce
                    // again.
                    Step(cameras);
                }
            });
        input->Begin();
        Step(cameras);
        EXPECT_EQ(began, 1) << "the inner step announced the activation again";
        // The outer step has to finish its own settling after the inner one returns, so the input
        // ends up active and not stuck at beginning.
        EXPECT_TRUE(input->Active());
        input->End();
        Step(cameras);
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(input->Idle());
        // A later ordinary frame brings no late announcement either: one began and one ended
        // remain the total.
        Step(cameras);
        EXPECT_EQ(began + ended, 2);
    }
} // namespace

/*
 * Runs stages through the processor bus and checks who is called, in which order and with what
 * combined answer, including when processors come and go during a run. Handlers connect to one
 * shared bus as they are built and leave it when destroyed, so the scope of each object decides
 * who takes part, and a test must leave none behind for the next. The Stage passed to Process
 * carries the list of names that the handlers append to, which gives each run, nested ones too,
 * its own record. Later tests disturb the bus from inside a bound call, from a priority question
 * and from a second thread.
 */
#include <Common/RecordingTrace.h>

#include <SceneCore/Events/CallProcessorBinder.h>
#include <SceneCore/Events/CallProcessorBus.h>

#include <Tests/Support/CallbackMatrix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace CallProcessorBusTests
{
    using namespace VQ::SceneAPI::Events;

    // The record of calls travels with the context rather than with the processors, so an inner
    // run cannot mix its calls with those of the outer one.
    class Stage : public ICallContext
    {
    public:
        VQ_RTTI(Stage, "{0B6E2C9D-7F1A-4E58-93C4-D2A8B5E1F706}", ICallContext);
        std::vector<std::string> m_calls;
    };

    class Processor : public CallProcessorBus::Handler
    {
    public:
        Processor(std::string name, ProcessingResult answer, VQ::u8 priority = CallProcessor::DefaultPriority)
            : m_name(std::move(name))
            , m_answer(answer)
            , m_priority(priority)
        {
            // Connected last, once the members are set, because the bus may ask for the priority
            // while placing a handler.
            BusConnect();
        }
        // Leaves the bus while the name and answer still exist, so a run cannot reach a
        // half-destroyed processor of this type through the bus list.
        ~Processor() override { BusDisconnect(); }

        ProcessingResult Process(ICallContext* context) override
        {
            // The cast is unchecked: while a Processor is connected, only a Stage may be sent to
            // the bus.
            static_cast<Stage*>(context)->m_calls.push_back(m_name);
            return m_answer;
        }
        VQ::u8 GetPriority() const override { return m_priority; }

        std::string m_name;
        ProcessingResult m_answer;
        VQ::u8 m_priority;
    };

    constexpr auto I = ProcessingResult::Ignored;
    constexpr auto S = ProcessingResult::Success;
    constexpr auto F = ProcessingResult::Failure;

    TEST(CallProcessorBus, AnswersCombineFailureOverSuccessOverIgnored)
    {
        struct Case
        {
            std::vector<ProcessingResult> answers;
            ProcessingResult combined;
        };
        // Failure wins wherever it stands, as S, F, S and F, S show, and an empty bus gives
        // Ignored.
        const Case cases[] = { { {}, I }, { { I, I }, I }, { { I, S, I }, S }, { { S, F, S }, F }, { { F, S }, F }, { { F, I }, F } };
        for (const Case& c : cases)
        {
            // Lives for one case only; its destruction takes the processors off the bus, so the
            // next case starts without them.
            std::vector<std::unique_ptr<Processor>> processors;
            for (ProcessingResult answer : c.answers)
            {
                processors.push_back(std::make_unique<Processor>(std::to_string(processors.size()), answer));
            }
            Stage stage;
            EXPECT_EQ(Process(stage), c.combined);
            // Equal sizes mean that a failure does not stop the run: for F, S the second processor
            // is still called.
            EXPECT_EQ(stage.m_calls.size(), c.answers.size());
        }
    }

    // A lower number runs earlier, whatever the order of connection: "late" connects first but has
    // 255 and runs last. The two with the default priority lie between 10 and 255 and keep the
    // order in which they connected.
    TEST(CallProcessorBus, ProcessorsRunInAscendingPriorityThenConnectionOrder)
    {
        Processor late("late", S, 255);
        Processor firstDefault("default-1", S);
        Processor early("early", S, 10);
        Processor secondDefault("default-2", S);
        Stage stage;
        Process(stage);
        EXPECT_EQ(stage.m_calls, (std::vector<std::string>{ "early", "default-1", "default-2", "late" }));
    }

    TEST(CallProcessorBus, AProcessorMayRunAStageFromInsideItsOwn)
    {
        class Nested : public Processor
        {
        public:
            Nested()
                : Processor("outer", S, 1)
            {
            }
            ProcessingResult Process(ICallContext* context) override
            {
                Processor::Process(context);
                // The inner stage calls this same processor again. The flag is set before that
                // call and stays set, so the nesting stops after one level.
                if (!m_inside)
                {
                    m_inside = true;
                    Stage inner;
                    // Qualified because the member Process hides the free function of the same
                    // name.
                    m_innerResult = VQ::SceneAPI::Events::Process(inner);
                    m_innerCalls = inner.m_calls;
                }
                return S;
            }
            bool m_inside = false;
            ProcessingResult m_innerResult = I;
            std::vector<std::string> m_innerCalls;
        };
        Nested outer;
        Processor failing("failing", F);
        Stage stage;
        // "outer" answers Success, so the Failure comes from "failing", which the outer run still
        // reaches after the nested one.
        EXPECT_EQ(Process(stage), F);
        EXPECT_EQ(outer.m_innerResult, F);
        EXPECT_EQ(outer.m_innerCalls, (std::vector<std::string>{ "outer", "failing" }));
    }

    //! A processor whose one bound call runs the given function.
    class BoundSubscriber : public CallProcessorBinder
    {
    public:
        explicit BoundSubscriber(std::function<void()> callback)
            : m_callback(std::move(callback))
        {
            // Bound before activating, so the binder already has its binding when the bus can
            // first reach it.
            BindToCall(&BoundSubscriber::Run);
            ActivateBindings();
        }
        ProcessingResult Run(Stage&)
        {
            m_callback();
            return S;
        }

    private:
        std::function<void()> m_callback;
    };

    //! What the processors run for: a stage sent to the bus, and what a run may clear.
    struct StageRuns
    {
        std::vector<std::shared_ptr<BoundSubscriber>> m_extra;
    };

    // What a bound call may do from inside the processing: run the stage again, ask the bus, destroy its own
    // processor or another one, or drop the processors the stage is running through.
    TEST(CallProcessorBus, WhatABoundCallDoesFromInsideTheProcessingLeavesTheBusWorking)
    {
        // The shared matrix drives these hooks: one to build the state, one to subscribe a
        // callback, one to run a stage, one to question the bus and one to drop processors. The
        // state itself holds only the extra processors, since the bus is global.
        VqTest::CallbackCalls<StageRuns> calls;
        calls.make = [] { return std::make_unique<StageRuns>(); };
        // Shared ownership lets the holder end the subscription by letting go of the pointer.
        calls.subscribe = [](StageRuns&, std::function<void()> callback) { return std::make_shared<BoundSubscriber>(std::move(callback)); };
        calls.trigger = [](StageRuns&)
        {
            Stage stage;
            Process(stage);
        };
        // The subscriber whose callback asks is itself connected, so at least one handler must be
        // counted.
        calls.ask = [](StageRuns&) { EXPECT_GE(CallProcessorBus::GetTotalNumOfEventHandlers(), 1u); };
        calls.clear = [](StageRuns& runs)
        {
            // Processors connected meanwhile and dropped again from inside the same run.
            runs.m_extra.push_back(std::make_shared<BoundSubscriber>([] {}));
            runs.m_extra.clear();
        };
        VqTest::RunCallbackMatrix(calls);
    }

    // A processor whose first bound call destroys it (its entity went away): its later bindings are gone with it,
    // and the processing goes on with the next processor.
    TEST(CallProcessorBus, ABindingThatDestroysItsProcessorEndsThatProcessorsCallsOnly)
    {
        class TwoCalls : public CallProcessorBinder
        {
        public:
            explicit TwoCalls(std::unique_ptr<TwoCalls>& self)
                : m_self(self)
            {
                BindToCall(&TwoCalls::First);
                BindToCall(&TwoCalls::Second);
                ActivateBindings();
            }
            ProcessingResult First(Stage& stage)
            {
                stage.m_calls.push_back("first");
                // Destroys this object, so the stage is written before and only a constant is
                // returned after.
                m_self.reset();
                return S;
            }
            ProcessingResult Second(Stage& stage)
            {
                stage.m_calls.push_back("second");
                // Would turn the combined result into Failure, so the Success expected below also
                // proves that this call did not happen.
                return F;
            }

        private:
            std::unique_ptr<TwoCalls>& m_self;
        };
        std::unique_ptr<TwoCalls> binder;
        // The constructor gets a reference to the variable, which is still null at that point and
        // receives the object only when the assignment completes. First therefore resets the real
        // owner.
        binder = std::make_unique<TwoCalls>(binder);
        // Connected later and with priority 255, so it is still waiting when the binder destroys
        // itself.
        Processor after("after", S, 255);
        Stage stage;
        EXPECT_EQ(Process(stage), S);
        EXPECT_EQ(stage.m_calls, (std::vector<std::string>{ "first", "after" }));
        EXPECT_EQ(binder, nullptr);
    }

    // Compare is true when this handler goes before the other, here 5 before 6. For null only the
    // report is checked, not the returned value.
    TEST(CallProcessorBus, ComparingWithNothingIsReported)
    {
        VqTest::RecordingTrace trace;
        Processor processor("p", S, 5);
        Processor other("q", S, 6);
        EXPECT_TRUE(processor.Compare(&other));
        EXPECT_FALSE(other.Compare(&processor));
        processor.Compare(nullptr);
        EXPECT_TRUE(trace.Saw("Invalid argument for ProcessingEvents::Compare."));
    }
} // namespace CallProcessorBusTests

namespace CallProcessorBusTests
{
    // A processor's priority is asked while another connects; what the question does to the bus must not
    // break the placing of the one connecting.
    class Asked : public CallProcessorBus::Handler
    {
    public:
        Asked(std::string name, VQ::u8 priority, std::function<void()> whenAsked = {})
            : m_name(std::move(name))
            , m_priority(priority)
            , m_whenAsked(std::move(whenAsked))
        {
            BusConnect();
        }
        ~Asked() override { BusDisconnect(); }

        ProcessingResult Process(ICallContext* context) override
        {
            static_cast<Stage*>(context)->m_calls.push_back(m_name);
            return S;
        }
        VQ::u8 GetPriority() const override
        {
            if (m_everyTime && m_whenAsked)
            {
                m_whenAsked();
            }
            else if (auto once = std::exchange(m_whenAsked, {}))
            {
                once();
            }
            // Read after the function has run, so that function may disconnect this handler but
            // must not destroy it.
            return m_priority;
        }

        std::string m_name;
        VQ::u8 m_priority;
        // Mutable because GetPriority is const and yet has to empty it.
        mutable std::function<void()> m_whenAsked;
        bool m_everyTime = false;
    };

    TEST(CallProcessorBus, APriorityQuestionThatDisconnectsAProcessorLeavesTheOrderSound)
    {
        {
            // "early" is asked while "late" is the place found so far, and takes "late" off the bus.
            auto late = std::make_unique<Asked>("late", 200);
            Asked* lateProcessor = late.get();
            Asked early("early", 150);
            // Set only after "early" has connected, so it is the connecting of "first" that
            // triggers it.
            early.m_whenAsked = [&] { lateProcessor->BusDisconnect(); };
            Asked first("first", 10);
            Stage stage;
            Process(stage);
            EXPECT_EQ(stage.m_calls, (std::vector<std::string>{ "first", "early" }));
            // The destructor disconnects a handler that is already off the bus; the second run
            // shows that this leaves the order of the others alone.
            late.reset();
            stage.m_calls.clear();
            Process(stage);
            EXPECT_EQ(stage.m_calls, (std::vector<std::string>{ "first", "early" }));
        }
        {
            // The connecting processor leaves the bus while it is being placed.
            Asked other("other", 100);
            auto leaving = std::make_unique<Asked>("leaving", 10, [] {});
            // Taken off so that it can connect again with a function that refers to itself, which
            // could not be given before the object existed.
            leaving->BusDisconnect();
            Asked* self = leaving.get();
            leaving->m_whenAsked = [self] { self->BusDisconnect(); };
            leaving->BusConnect();
            Stage stage;
            Process(stage);
            EXPECT_EQ(stage.m_calls, (std::vector<std::string>{ "other" }));
            leaving.reset();
            stage.m_calls.clear();
            Process(stage);
            EXPECT_EQ(stage.m_calls, (std::vector<std::string>{ "other" }));
        }
        {
            // A question that takes another processor off and back on every time it is asked: the placing ends.
            Asked toggled("toggled", 50);
            Asked toggling("toggling", 200);
            toggling.m_everyTime = true;
            bool inside = false;
            toggling.m_whenAsked = [&]
            {
                // Reconnecting "toggled" can ask "toggling" for its priority again. The flag makes
                // that inner question do nothing, otherwise the two would call each other without
                // end.
                if (!std::exchange(inside, true))
                {
                    toggled.BusDisconnect();
                    toggled.BusConnect();
                    inside = false;
                }
            };
            Asked placed("placed", 10);
            // The function refers to the flag, which is declared after "toggling" and so destroyed
            // before it; dropping the function here means no later question can use it.
            toggling.m_whenAsked = {};
            Stage stage;
            Process(stage);
            // Sorted because only the membership matters here: each of the three must be called
            // exactly once, in whatever order the toggling left them.
            std::sort(stage.m_calls.begin(), stage.m_calls.end());
            EXPECT_EQ(stage.m_calls, (std::vector<std::string>{ "placed", "toggled", "toggling" }));
        }
    }
} // namespace CallProcessorBusTests
namespace CallProcessorBusTests
{
    // Stages run on one thread while processors of changing priorities connect and go on another: each stage
    // sees the one processor that stays and whole processors only, and neither side waits forever.
    TEST(CallProcessorBus, ProcessorsComingAndGoingOnAnotherThreadLeaveEachStageWhole)
    {
        std::atomic<bool> done{ false };
        Processor staying("staying", S, 100);
        std::thread stages(
            [&]
            {
                for (int i = 0; i < 20000; ++i)
                {
                    Stage stage;
                    const ProcessingResult result = Process(stage);
                    const bool sawStaying = std::find(stage.m_calls.begin(), stage.m_calls.end(), "staying") != stage.m_calls.end();
                    // "staying" answers Success on each run, so Ignored is impossible, and with
                    // the two temporary processors there can be at most three calls.
                    if (result == I || !sawStaying || stage.m_calls.size() > 3)
                    {
                        ADD_FAILURE() << "stage " << i << " ran " << stage.m_calls.size() << " processors";
                        break;
                    }
                }
                // Outside the loop, so it is also reached after a break; without it the loop on
                // the other thread would never end.
                done = true;
            });
        for (int n = 0; !done; ++n)
        {
            // The cast wraps at 256, which varies the places: for n = 1 the priorities are 37 and
            // 91, both ahead of "staying" at 100, while for n = 3 they are 111 and 17, one on each
            // side of it.
            Processor succeeding("succeeding", S, VQ::u8(n * 37));
            Processor failing("failing", F, VQ::u8(n * 91));
        }
        // Must come before "staying" and the flag go out of scope, as the thread uses both.
        stages.join();
    }
} // namespace CallProcessorBusTests

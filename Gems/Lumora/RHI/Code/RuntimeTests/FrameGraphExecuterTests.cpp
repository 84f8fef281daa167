/*
 * Drives a frame-graph executer through its frame cycle against a recording test back end and
 * checks what was sent, in which order and with which reports. A test adds groups, begins one by
 * index, begins and ends its contexts, then ends the group; ending it may submit it and the ended
 * groups waiting behind it. Results are read from two places: the environment's call log, which
 * can also run a hook from inside a named back-end call, and a trace that collects assert
 * messages. Indices follow the order of adding within a frame, so a test must know which groups
 * are still held when it names one. A separate test at the end covers the scope producer and a
 * command list's submit count.
 */
#include <Lumora/RHI/FrameGraphExecuter.h>
#include <Lumora/RHI/ScopeProducer.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestFrameGraph.h>
#include <RHI/TestRhiEnvironment.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace FrameGraphExecuterTests
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestCommandList;
    using VqTest::Rhi::TestFrameGraphExecuter;
    using VqTest::Rhi::TestRhiEnvironment;
    using Range = std::pair<uint32_t, uint32_t>;

    // Copies the submit ranges out in context order as plain pairs of start and one past the end,
    // so a whole split can be compared with a literal list by pair equality.
    std::vector<Range> Ranges(const FrameGraphExecuteGroup& group)
    {
        std::vector<Range> ranges;
        for (uint32_t index = 0; index < group.GetContextCount(); ++index)
        {
            const CommandList::SubmitRange& range = group.GetContext(index).GetSubmitRange();
            ranges.emplace_back(range.m_startIndex, range.m_endIndex);
        }
        return ranges;
    }

    class ExecuterTest : public ::testing::Test
    {
    protected:
        // Runs while the list, the executer and the environment still exist, since members are
        // destroyed after this body. A test may therefore leave groups open without ending the
        // frame itself.
        ~ExecuterTest() override { m_executer->End(); }

        // Serial is the default policy, under which two contexts recording at once are reported;
        // pass Parallel where a test overlaps them. The returned reference is good for as long as
        // the executer keeps the group, so not past End or Shutdown.
        FrameGraphExecuteGroup& AddGroup(const char* scopeId, uint32_t submitCount, uint32_t listCount, JobPolicy policy = JobPolicy::Serial)
        {
            // The entries all point at the one m_list, which is enough because the tests look at
            // ranges and calls rather than at recorded commands. The request points into this
            // local array, so it must be used up before the method returns, while m_list itself
            // lives as long as the fixture.
            std::vector<CommandList*> lists(listCount, &m_list);
            FrameGraphExecuteGroup::InitRequest request;
            request.m_scopeId = VQ::Name(scopeId);
            request.m_submitCount = submitCount;
            request.m_commandLists = lists.data();
            request.m_commandListCount = listCount;
            request.m_jobPolicy = policy;
            return Executer().AddSplitGroup(request);
        }

        //! Records every context of the group, then ends it.
        void RunGroup(uint32_t index)
        {
            // The result is used without a null check, so the index must name a group that can
            // still be begun. A test that expects a refused begin calls BeginGroup itself.
            FrameGraphExecuteGroup* group = m_executer->BeginGroup(index);
            for (uint32_t context = 0; context < group->GetContextCount(); ++context)
            {
                // Ending each context before the next begins keeps a serial group from reporting
                // contexts that record simultaneously.
                group->BeginContext(context);
                group->EndContext(context);
            }
            m_executer->EndGroup(index);
        }

        // Rebuilds the order of submission from the call log, oldest first. The log runs on over
        // the whole test, so a test that repeats its steps clears it first if it wants the
        // submissions of one pass.
        std::vector<std::string> Submissions()
        {
            std::vector<std::string> submitted;
            for (const std::string& call : m_rhi.Log().Calls())
            {
                // A search backwards from position 0 can match only at the start, so this is a
                // prefix test.
                if (call.rfind("Executer.SubmitGroupInternal", 0) == 0)
                {
                    // Keeps what follows the last space: "Executer.SubmitGroupInternal G0" gives
                    // "G0". Scope ids used with this helper must therefore contain no space.
                    submitted.push_back(call.substr(call.rfind(' ') + 1));
                }
            }
            return submitted;
        }

        // The cast is not checked at run time: it relies on the factory of the test environment
        // making this type. It is needed to reach AddSplitGroup and AddMergedGroup.
        TestFrameGraphExecuter& Executer() { return static_cast<TestFrameGraphExecuter&>(*m_executer); }

        // Must stay the first member: the initialiser of m_executer calls the factory, and members
        // are built in this order and destroyed in reverse, so the environment outlives the
        // executer and the list.
        TestRhiEnvironment m_rhi{ 1 };
        Ptr<FrameGraphExecuter> m_executer = Factory::Get().CreateFrameGraphExecuter();
        TestCommandList m_list;
    };

    // A group is sent once it has ended and the groups before it have been sent. Group 2 ends
    // first and waits, group 0 goes out alone because group 1 is still open, and ending group 1
    // releases both 1 and 2.
    TEST_F(ExecuterTest, GroupsAreSubmittedInOrderWhateverOrderTheyEnd)
    {
        for (const char* id : { "G0", "G1", "G2" })
        {
            AddGroup(id, 1, 1);
        }
        RunGroup(2);
        EXPECT_TRUE(Submissions().empty());
        RunGroup(0);
        EXPECT_EQ(Submissions(), std::vector<std::string>{ "G0" });
        RunGroup(1);
        EXPECT_EQ(Submissions(), (std::vector<std::string>{ "G0", "G1", "G2" }));
    }

    // The back end's submission may end a group itself: it is submitted after the one under way, in order,
    // and nothing waits on a lock the submitting thread holds. Run first in a child that a deadline ends.
    TEST_F(ExecuterTest, ASubmissionThatEndsTheNextGroupLetsItBeSubmittedInOrder)
    {
        for (const char* id : { "G0", "G1", "G2" })
        {
            AddGroup(id, 1, 1);
        }
        // Group 1 is recorded and ended inside the submission of G0, so the call to EndGroup for
        // group 1 is nested in the one for group 0.
        m_rhi.Log().RunOn("Executer.SubmitGroupInternal G0", [this] { RunGroup(1); });
        const auto frame = [this]
        {
            // Group 2 ends first, so it is already waiting when the nested end of group 1 arrives.
            // The order G0, G1, G2 then shows that neither of them overtook the other.
            RunGroup(2);
            RunGroup(0);
        };
        // The block runs in a child process, so a hang ends the child by its deadline and not the
        // whole test run. _Exit leaves at once with code 0, without running destructors or exit
        // handlers that could fail or block for other reasons.
        ASSERT_EXIT(
            {
                VqTest::Deadline deadline("a group ended from inside a submission", std::chrono::seconds(5));
                frame();
                std::_Exit(0);
            },
            testing::ExitedWithCode(0), "")
            << "a signal: the submission waited on the executer's own lock";
        // What the child did is not visible in this process: the groups here are still unrecorded,
        // and the same steps must run again before the submissions can be read.
        frame();
        EXPECT_EQ(Submissions(), (std::vector<std::string>{ "G0", "G1", "G2" }));
        m_rhi.Log().RunOn("Executer.SubmitGroupInternal G0", {});
    }

    // A group's hooks are the back end's code: one may end the frame (as a back end that lost its device would) or
    // shut the executer down, and start the next frame. The group the executer was beginning or ending is gone then;
    // were it still marked submittable, the next frame's group built in its memory would be sent unrecorded.
    TEST_F(ExecuterTest, AGroupsHookMayEndTheFrameOrStopTheExecuter)
    {
        // One way to stop the executer from inside a hook: m_hook is the log entry that triggers
        // it, and m_stop is what the hook does before it starts the next frame.
        struct Case
        {
            const char* m_name;
            const char* m_hook;
            std::function<void(FrameGraphExecuter&)> m_stop;
        };
        const Case cases[] = {
            { "frame ended as the group ends", "Group.EndInternal Old", [](FrameGraphExecuter& executer) { executer.End(); } },
            { "executer stopped as the group ends", "Group.EndInternal Old", [](FrameGraphExecuter& executer) { executer.Shutdown(); } },
            { "frame ended as the group begins", "Group.BeginInternal Old", [](FrameGraphExecuter& executer) { executer.End(); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Submissions of the previous case would otherwise still be in the log and be counted
            // here.
            m_rhi.Log().Clear();
            // The steps below address groups by index, so "Old" has to be group 0.
            ASSERT_EQ(m_executer->GetGroupCount(), 0u);
            AddGroup("Old", 1, 1);
            VqTest::RecordingTrace trace;
            // By the time the hook returns, index 0 no longer means "Old" but "New", while the
            // outer BeginGroup or EndGroup is still under way for the old one. The lambda refers
            // to locals of this loop pass, so the hook is emptied before the pass ends.
            m_rhi.Log().RunOn(c.m_hook,
                [&]
                {
                    c.m_stop(*m_executer);
                    AddGroup("New", 1, 1);
                });
            // Null in the case where the hook fires during the begin. In the other two the hook
            // fires inside EndGroup below, after which this pointer refers to a destroyed group
            // and may be compared with null but not followed.
            FrameGraphExecuteGroup* group = m_executer->BeginGroup(0);
            if (group != nullptr)
            {
                group->BeginContext(0);
                group->EndContext(0);
                m_executer->EndGroup(0);
            }
            // Cleared before "New" is run, so that the hook's effects stay within the old group's
            // begin or end.
            m_rhi.Log().RunOn(c.m_hook, {});
            // "Group.BeginInternal Old" contains "Begin", so the right side is false and the group
            // must be null. "Group.EndInternal Old" does not, so a group is expected.
            EXPECT_EQ(group != nullptr, std::string(c.m_hook).find("Begin") == std::string::npos) << "a group gone is not handed out";
            EXPECT_EQ(Submissions(), std::vector<std::string>{}) << "the next frame's group is not recorded yet";
            ASSERT_EQ(m_executer->GetGroupCount(), 1u);
            EXPECT_FALSE(m_executer->GetGroups()[0]->IsSubmittable());
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Pending contexts in queue." }) << "the old group was never submitted";
            // Index 0 is "New" by now. Recording it normally shows that the interrupted call left
            // nothing behind that would hold it back.
            RunGroup(0);
            EXPECT_EQ(Submissions(), std::vector<std::string>{ "New" });
            // Leaves the executer without groups, which the next case asserts before it adds its
            // own.
            if (!m_executer->GetGroups().empty())
            {
                m_executer->End();
            }
        }
    }

    // The back end's end of a group may end that group again, or end it from another thread at the same time: the
    // back end closes the group's command lists once, and the group is submitted once.
    TEST_F(ExecuterTest, AGroupEndedAgainFromItsOwnEndIsEndedOnce)
    {
        AddGroup("Only", 1, 1);
        FrameGraphExecuteGroup* group = m_executer->BeginGroup(0);
        group->BeginContext(0);
        group->EndContext(0);
        VqTest::RecordingTrace trace;
        bool ran = false;
        m_rhi.Log().RunOn("Group.EndInternal Only",
            [&]
            {
                // The exchange sets the flag before the nested call and returns its old value, so
                // the hook acts on its first run and does nothing if it is triggered again.
                // Without it, a nested end that reached the back end would recurse without limit.
                if (!std::exchange(ran, true))
                {
                    m_executer->EndGroup(0);
                }
            });
        m_executer->EndGroup(0);
        m_rhi.Log().RunOn("Group.EndInternal Only", {});
        EXPECT_EQ(m_rhi.Log().Count("Group.EndInternal Only"), 1) << "the back end closes a group once";
        // The single report comes from the nested EndGroup; the outer one carries on and submits
        // the group.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "The context group was already ended." });
        EXPECT_EQ(Submissions(), std::vector<std::string>{ "Only" });
    }

    // Ended while a context still recorded, the group had its command lists closed by the back end and was submitted
    // with that context unfinished. It is refused; ended once its contexts are, it is ended and submitted once.
    TEST_F(ExecuterTest, AGroupEndedWhileAContextRecordsIsEndedOnlyOnceItsContextsAre)
    {
        AddGroup("Open", 1, 1);
        FrameGraphExecuteGroup* group = m_executer->BeginGroup(0);
        group->BeginContext(0);
        VqTest::RecordingTrace trace;
        // Context 0 is still recording here, so this end is refused with a report and must change
        // nothing: no back-end end, no submission and no submittable mark.
        m_executer->EndGroup(0);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Ending a context group before all child contexts have ended!" });
        EXPECT_EQ(m_rhi.Log().Count("Group.EndInternal Open"), 0) << "its command list is still being recorded";
        EXPECT_FALSE(group->IsSubmittable());
        EXPECT_TRUE(Submissions().empty());

        group->EndContext(0);
        m_executer->EndGroup(0);
        // Still the one report from the refused end, so the second end was accepted quietly.
        EXPECT_EQ(trace.Asserts().size(), 1u);
        EXPECT_EQ(m_rhi.Log().Count("Group.EndInternal Open"), 1);
        EXPECT_EQ(Submissions(), std::vector<std::string>{ "Open" });
    }

    // The back end opens a group's command lists when it begins: begun again (by the scheduler, or from the back
    // end's own begin), it would open them twice. The group is begun once and handed out each time.
    TEST_F(ExecuterTest, AGroupBegunAgainIsBegunOnce)
    {
        AddGroup("Only", 1, 1);
        VqTest::RecordingTrace trace;
        FrameGraphExecuteGroup* inner = nullptr;
        bool ran = false;
        m_rhi.Log().RunOn("Group.BeginInternal Only",
            [&]
            {
                if (!std::exchange(ran, true))
                {
                    inner = m_executer->BeginGroup(0);
                }
            });
        FrameGraphExecuteGroup* group = m_executer->BeginGroup(0);
        m_rhi.Log().RunOn("Group.BeginInternal Only", {});
        // A third begin, this time from outside the hook. It returns the same pointer and adds the
        // second of the two reports expected below; the first came from the hook.
        EXPECT_EQ(m_executer->BeginGroup(0), group);
        EXPECT_EQ(inner, group);
        EXPECT_EQ(m_rhi.Log().Count("Group.BeginInternal Only"), 1) << "the back end begins a group once";
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "The context group was already begun.", "The context group was already begun." }));
        group->BeginContext(0);
        group->EndContext(0);
        m_executer->EndGroup(0);
        EXPECT_EQ(Submissions(), std::vector<std::string>{ "Only" });
    }

    // The back end's start may start the executer again: the back end is started once, and one shut-down frees it.
    TEST_F(ExecuterTest, AnInitFromInsideTheBackEndsStartIsRefused)
    {
        bool ran = false;
        // Starts as Success so that the check for InvalidOperation fails if the hook never runs.
        ResultCode inner = ResultCode::Success;
        m_rhi.Log().RunOn("Executer.InitInternal",
            [&]
            {
                if (!std::exchange(ran, true))
                {
                    inner = m_executer->Init(FrameGraphExecuterDescriptor());
                }
            });
        VqTest::RecordingTrace trace;
        // The outer start must still succeed although a nested one was refused while it was under
        // way.
        EXPECT_EQ(m_executer->Init(FrameGraphExecuterDescriptor()), ResultCode::Success);
        m_rhi.Log().RunOn("Executer.InitInternal", {});
        EXPECT_EQ(inner, ResultCode::InvalidOperation);
        EXPECT_EQ(m_rhi.Log().Count("Executer.InitInternal"), 1) << "the back end is started once";
        m_executer->Shutdown();
        EXPECT_EQ(m_rhi.Log().Count("Executer.ShutdownInternal"), 1);
    }

    // Here the second end comes after the first has returned and the group was submitted, not from
    // inside it. Group 1 is run afterwards to show that the refused end did not disturb the queue.
    TEST_F(ExecuterTest, AGroupIsEndedOnce)
    {
        AddGroup("First", 1, 1);
        AddGroup("Second", 1, 1);
        RunGroup(0);
        VqTest::RecordingTrace trace;
        m_executer->EndGroup(0);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "The context group was already ended." });
        EXPECT_EQ(m_rhi.Log().Count("Group.EndInternal First"), 1) << "the back end closes a group once";
        RunGroup(1);
        EXPECT_EQ(Submissions(), (std::vector<std::string>{ "First", "Second" }));
    }

    TEST_F(ExecuterTest, AScopesItemsAreSplitOverItsCommandLists)
    {
        struct Case
        {
            uint32_t m_submitCount;
            uint32_t m_listCount;
            std::vector<Range> m_ranges;
        };
        // The expected bounds are count * index / lists, rounded down. For 10 items on 3 lists
        // they are 0, 3, 6 and 10, so the last list takes the remainder; for 2 on 4 they are 0, 0,
        // 1, 1 and 2, so some lists get an empty range. In 32 bits 0xC0000000 * 2 would wrap to
        // 0x80000000 and give an end of 0x40000000 instead of 0xC0000000.
        const Case cases[] = {
            { 10, 3, { { 0, 3 }, { 3, 6 }, { 6, 10 } } },
            { 2, 4, { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 2 } } },
            // Item counts whose multiples pass 32 bits: the slices still run back to back up to the count.
            { 0xC0000000u, 2, { { 0, 0x60000000u }, { 0x60000000u, 0xC0000000u } } },
            { 0xFFFFFFFFu, 3, { { 0, 0x55555555u }, { 0x55555555u, 0xAAAAAAAAu }, { 0xAAAAAAAAu, 0xFFFFFFFFu } } },
        };
        for (const Case& c : cases)
        {
            const FrameGraphExecuteGroup& group = AddGroup("Split", c.m_submitCount, c.m_listCount);
            EXPECT_EQ(Ranges(group), c.m_ranges);
            EXPECT_EQ(group.GetContext(c.m_listCount - 1).GetCommandListIndex(), c.m_listCount - 1);
            EXPECT_EQ(group.GetContext(0).GetCommandListCount(), c.m_listCount);
        }

        // A merged group has one context per scope, all on one command list. The ranges count
        // within each scope and so start at 0 again: 5, 0 and 7 items give an end of 5, 0 and 7,
        // not running totals. The empty scope keeps its context.
        const FrameGraphExecuteGroup::InitMergedRequest::ScopeEntry entries[] = { { VQ::Name("A"), 5 }, { VQ::Name("B"), 0 }, { VQ::Name("C"), 7 } };
        FrameGraphExecuteGroup::InitMergedRequest merged;
        merged.m_commandList = &m_list;
        merged.m_scopeEntries = entries;
        merged.m_scopeCount = 3;
        const FrameGraphExecuteGroup& group = Executer().AddMergedGroup(merged);
        EXPECT_EQ(Ranges(group), (std::vector<Range>{ { 0, 5 }, { 0, 0 }, { 0, 7 } }));
        EXPECT_EQ(group.GetContext(2).GetScopeId(), VQ::Name("C"));
        EXPECT_EQ(group.GetContext(2).GetCommandList(), &m_list);
        EXPECT_EQ(group.GetJobPolicy(), JobPolicy::Serial);
        // Runs the four split groups and the merged one in order, so that none is pending when the
        // fixture ends the frame.
        for (uint32_t index = 0; index < m_executer->GetGroupCount(); ++index)
        {
            RunGroup(index);
        }
    }

    TEST_F(ExecuterTest, LifecycleMatrixWithAFrameLeftOpenKeepsNoGroupOverAStop)
    {
        // The matrix makes its own executers through this type. The fixture's executer is neither
        // started nor shut down here, so the start and shut-down counts in the log belong to these
        // alone.
        struct Held
        {
            Ptr<FrameGraphExecuter> m_executer = Factory::Get().CreateFrameGraphExecuter();
        };
        VqTest::RecordingTrace trace;
        // The start call captures this by reference and puts it into groups, so it has to outlive
        // the matrix run below.
        TestCommandList list;
        VqTest::LifecycleCalls<Held> calls;
        calls.make = [] { return std::make_unique<Held>(); };
        // Started, with a frame whose group was never recorded: the stop must not carry it into the next start.
        calls.start = [&list](Held& held)
        {
            // The result is kept because a start on a running executer may be refused, and the
            // matrix has to be told so even when the frame is already there.
            const bool started = held.m_executer->Init(FrameGraphExecuterDescriptor()) == ResultCode::Success;
            if (held.m_executer->GetGroupCount() != 0)
            {
                return started; // one frame at a time, as the scheduler begins them
            }
            CommandList* lists[] = { &list };
            FrameGraphExecuteGroup::InitRequest request;
            request.m_scopeId = VQ::Name("Open");
            request.m_submitCount = 1;
            request.m_commandLists = lists;
            request.m_commandListCount = 1;
            static_cast<TestFrameGraphExecuter&>(*held.m_executer).AddSplitGroup(request);
            return started;
        };
        calls.stop = [](Held& held) { held.m_executer->Shutdown(); };
        // The back end's part counts too: each start of it must be matched by one shut-down.
        calls.state = [this](Held& held)
        {
            // The difference is 1 while a back end runs and 0 once its shut-down has been logged.
            // After a first start the state reads "1 groups, 1 back ends started".
            const int backEndsStarted = m_rhi.Log().Count("Executer.InitInternal") - m_rhi.Log().Count("Executer.ShutdownInternal");
            return std::to_string(held.m_executer->GetGroupCount()) + " groups, " + std::to_string(backEndsStarted) + " back ends started";
        };
        VqTest::RunLifecycleMatrix(calls);
    }

    TEST_F(ExecuterTest, AShutdownInTheMiddleOfAFrameLeavesNoGroupForTheNextStart)
    {
        AddGroup("Old", 1, 1);
        VqTest::RecordingTrace trace;
        m_executer->Shutdown();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Pending contexts in queue." });
        EXPECT_EQ(m_executer->GetGroupCount(), 0u);
        ASSERT_EQ(m_executer->Init(FrameGraphExecuterDescriptor()), ResultCode::Success);
        // The old frame's unfinished group would stand first in the queue and hold back every later submission.
        AddGroup("New", 1, 1);
        // The newest group is always the last index, so this runs "New" even if an old group were
        // still in front of it; the check below would then find no submission.
        RunGroup(m_executer->GetGroupCount() - 1);
        EXPECT_EQ(Submissions(), std::vector<std::string>{ "New" });
        m_executer->Shutdown();
        m_executer->Shutdown();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Pending contexts in queue." }) << "a stop after a whole frame, and a second one, are quiet";
    }

    // Completion must count distinct contexts, not calls to EndContext: with two contexts, ending
    // context 0 twice is still one of two. Both policies are run because the rule holds for each.
    TEST_F(ExecuterTest, AContextEndedTwiceDoesNotCompleteItsGroupWhileAnotherStillRecords)
    {
        for (const JobPolicy policy : { JobPolicy::Parallel, JobPolicy::Serial })
        {
            SCOPED_TRACE(policy == JobPolicy::Parallel ? "parallel" : "serial");
            FrameGraphExecuteGroup& group = AddGroup("Twice", 2, 2, policy);
            VqTest::RecordingTrace trace;
            group.BeginContext(0);
            group.EndContext(0);
            group.EndContext(0);
            // Submitting now would send context 1's command list before it was recorded.
            EXPECT_FALSE(group.IsComplete());
            group.BeginContext(1);
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Asymmetric calls to FrameSchedulerExecuteContext:: Begin / End." })
                << "the refused end counts no context as recording or ended";
            group.EndContext(1);
            EXPECT_TRUE(group.IsComplete());
        }
    }

    // A context ended that was never begun had the back end close a command list it never opened, and counted as
    // ended: the group was complete, and submitted, while its other context had recorded nothing.
    TEST_F(ExecuterTest, AContextEndedBeforeItWasBegunDoesNotCompleteItsGroup)
    {
        for (const JobPolicy policy : { JobPolicy::Parallel, JobPolicy::Serial })
        {
            SCOPED_TRACE(policy == JobPolicy::Parallel ? "parallel" : "serial");
            m_rhi.Log().Clear();
            FrameGraphExecuteGroup& group = AddGroup("Early", 2, 2, policy);
            VqTest::RecordingTrace trace;
            group.BeginContext(0);
            group.EndContext(0);
            // Context 1 was never begun. The end is reported and not counted, and the context
            // stays open to be begun normally afterwards.
            group.EndContext(1);
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Asymmetric calls to FrameSchedulerExecuteContext:: Begin / End." });
            EXPECT_FALSE(group.IsComplete()) << "context 1 has recorded nothing";
            ASSERT_NE(group.BeginContext(1), nullptr) << "the refused end leaves the context to be recorded";
            group.EndContext(1);
            EXPECT_TRUE(group.IsComplete());
            EXPECT_EQ(trace.Asserts().size(), 1u);
        }
    }

    // A second Init appended its contexts to the first's and forgot which had ended: the scope was recorded
    // twice and a context could be ended twice without a report.
    TEST_F(ExecuterTest, ASecondInitOfAGroupIsRefused)
    {
        // The second request differs from the first in id and item count, so an overwrite would
        // show: 6 items on 2 lists split at 3, while the 4 items of "Once" split at 2.
        CommandList* lists[] = { &m_list, &m_list };
        FrameGraphExecuteGroup::InitRequest split;
        split.m_scopeId = VQ::Name("Again");
        split.m_submitCount = 6;
        split.m_commandLists = lists;
        split.m_commandListCount = 2;
        const FrameGraphExecuteGroup::InitMergedRequest::ScopeEntry entries[] = { { VQ::Name("Merged"), 3 } };
        FrameGraphExecuteGroup::InitMergedRequest merged;
        merged.m_commandList = &m_list;
        merged.m_scopeEntries = entries;
        merged.m_scopeCount = 1;
        for (const bool secondIsMerged : { false, true })
        {
            SCOPED_TRACE(secondIsMerged ? "merged" : "split");
            FrameGraphExecuteGroup& group = AddGroup("Once", 4, 2);
            // One context is ended before the second Init, so the test can see whether that
            // progress survives it.
            group.BeginContext(0);
            group.EndContext(0);
            VqTest::RecordingTrace trace;
            if (secondIsMerged)
            {
                group.Init(merged);
            }
            else
            {
                group.Init(split);
            }
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "A frame-graph execute group is initialised once." });
            EXPECT_EQ(Ranges(group), (std::vector<Range>{ { 0, 2 }, { 2, 4 } }));
            EXPECT_EQ(group.GetContext(0).GetScopeId(), VQ::Name("Once"));
            // Ending context 0 again has to be reported. Had the second Init reset its state, this
            // end would not be recognised as a repeat.
            group.EndContext(0);
            EXPECT_EQ(trace.Asserts().size(), 2u) << "the first context is still known as ended";
            group.BeginContext(1);
            group.EndContext(1);
            EXPECT_TRUE(group.IsComplete());
        }
        // Both groups are complete by now and are ended in the order they were added, so the frame
        // closes with nothing pending.
        m_executer->EndGroup(0);
        m_executer->EndGroup(1);
    }

    // A context begun again, while it records or after it ended, was recorded by the back end a second time and
    // counted as recording for good: its end is counted once, so every later context of a serial group reported
    // an overlap that was not there.
    TEST_F(ExecuterTest, AContextIsBegunOnce)
    {
        for (const bool endedFirst : { false, true })
        {
            SCOPED_TRACE(endedFirst ? "begun after its end" : "begun while it records");
            // The log is not cleared between the passes, so each pass has its own id and its begin
            // entries are counted separately.
            const std::string scopeId = endedFirst ? "AfterEnd" : "WhileRecording";
            FrameGraphExecuteGroup& group = AddGroup(scopeId.c_str(), 2, 2);
            VqTest::RecordingTrace trace;
            ASSERT_NE(group.BeginContext(0), nullptr);
            if (endedFirst)
            {
                group.EndContext(0);
            }
            // Null tells the caller that there is nothing to record. The context keeps its state:
            // if it was recording it can still be ended below, and if it had ended it stays ended.
            EXPECT_EQ(group.BeginContext(0), nullptr);
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "A frame-graph execute context is recorded once." });
            if (!endedFirst)
            {
                group.EndContext(0);
            }
            ASSERT_NE(group.BeginContext(1), nullptr);
            group.EndContext(1);
            EXPECT_EQ(trace.Asserts().size(), 1u) << "the second context overlaps nothing";
            EXPECT_TRUE(group.IsComplete());
            EXPECT_EQ(m_rhi.Log().Count("Group.BeginContextInternal " + scopeId + " 0"), 1) << "the back end records a context once";
        }
        m_executer->EndGroup(0);
        m_executer->EndGroup(1);
    }

    TEST_F(ExecuterTest, RecordingChecksReportAndCarryOn)
    {
        FrameGraphExecuteGroup& serial = AddGroup("Serial", 2, 2);
        FrameGraphExecuteGroup& parallel = AddGroup("Parallel", 2, 2, JobPolicy::Parallel);
        VqTest::RecordingTrace trace;
        // Both groups overlap their two contexts in the same way. The list below holds one
        // message, so the serial group reports once and the parallel one not at all.
        for (FrameGraphExecuteGroup* group : { &serial, &parallel })
        {
            group->BeginContext(0);
            group->BeginContext(1);
            group->EndContext(0);
            group->EndContext(1);
        }
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{
            "Multiple FrameSchedulerExecuteContexts in this batch are being recorded simultaneously, but the job policy forbids it." });
        trace.Clear();
        // A third end for a group of two contexts. It must be refused without being counted, which
        // the later submission of "Serial" depends on.
        serial.EndContext(1);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Asymmetric calls to FrameSchedulerExecuteContext:: Begin / End." });
        trace.Clear();
        // Group 1 has already recorded its contexts, so beginning it now gives the "cannot be
        // reused" report expected below. Ending it first makes it wait for group 0, whose end then
        // sends both.
        m_executer->BeginGroup(1);
        m_executer->EndGroup(1);
        EXPECT_TRUE(Submissions().empty()) << "the group before it is not submitted yet";
        m_executer->EndGroup(0);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Context group cannot be reused." })
            << "the third end was refused: each of the two contexts ended once, so the group is complete";
        EXPECT_EQ(Submissions(), (std::vector<std::string>{ "Serial", "Parallel" }));

        // The two groups before this one have been submitted, so End reports just this one.
        AddGroup("Unfinished", 1, 1);
        trace.Clear();
        m_executer->End();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Pending contexts in queue." });
        EXPECT_EQ(m_executer->GetGroupCount(), 0u);
        trace.Clear();
        m_executer->Shutdown();
        EXPECT_TRUE(trace.Asserts().empty()) << "the groups End destroyed are not pending any more";
    }

    // Declares no attachments or dependencies; it exists so that the base class can be built, with
    // the base's own constructors, and its handling of the scope observed.
    class Producer final : public ScopeProducer
    {
    public:
        using ScopeProducer::ScopeProducer;
        void SetupFrameGraphDependencies(FrameGraphInterface) override {}
    };

    TEST(ScopeProducer, OwnsOneScopeAndInitialisesItAgainOnChange)
    {
        TestRhiEnvironment rhi(1);
        Producer unnamed;
        EXPECT_TRUE(unnamed.GetScopeId().IsEmpty());
        EXPECT_EQ(unnamed.GetDeviceIndex(), -1);
        EXPECT_FALSE(unnamed.GetScope()->IsInitialized());

        // The device index is kept by the producer and not passed to its scope, so the two read 2
        // and -1 below.
        Producer producer(VQ::Name("Pass"), 2);
        Scope* scope = producer.GetScope();
        EXPECT_TRUE(scope->IsInitialized());
        EXPECT_EQ(scope->GetId(), VQ::Name("Pass"));
        EXPECT_EQ(producer.GetDeviceIndex(), 2);
        EXPECT_EQ(scope->GetDeviceIndex(), -1) << "the frame scheduler sets the scope's device";

        // Initialising a scope again shuts it down first, which the log records under the old id
        // "Pass". The Scope pointer taken above stays good across this.
        producer.InitScope(VQ::Name("Async"), HardwareQueueClass::Compute, 1);
        EXPECT_EQ(producer.GetScope(), scope) << "the same scope, initialised again";
        EXPECT_EQ(scope->GetHardwareQueueClass(), HardwareQueueClass::Compute);
        EXPECT_EQ(rhi.Log().Count("Scope.ShutdownInternal Pass"), 1);

        VqTest::RecordingTrace trace;
        // Activated on purpose, so that the renaming below meets a scope in use. That is reported,
        // and the renaming is carried out all the same.
        scope->Activate(nullptr, 0, GraphGroupId(0u), Scope::ActivationFlags::None);
        // Takes an id alone, so the other settings go back to their defaults: the queue from
        // Compute to Graphics and the device index from 1 to -1.
        producer.SetScopeId(VQ::Name("Renamed"));
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Scope is currently active." });
        EXPECT_EQ(producer.GetDeviceIndex(), -1);
        EXPECT_EQ(scope->GetHardwareQueueClass(), HardwareQueueClass::Graphics);
        EXPECT_EQ(scope->GetId(), VQ::Name("Renamed"));
        scope->Deactivate();

        TestCommandList list;
        // The expected number is the length of the range, 2 - 0 = 2, and the loop counts 3
        // submits, one too many.
        list.SetSubmitRange({ 0, 2 });
        for (int submit = 0; submit < 3; ++submit)
        {
            list.CountSubmit();
        }
        trace.Clear();
        // Compares the count with the range, names the producer's current scope id in the report,
        // and sets the count back to zero so that the list's next check starts afresh.
        list.ValidateTotalSubmits(producer);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{
            "Incorrect number of submit items detected in scope Renamed (2 expected, 3 submitted). Call "
            "RHI::FrameGraphInterface::SetEstimatedItemCount to set the expected number of submits. The number of submits in "
            "BuildCommandListInternal must not exceed this value." });
        EXPECT_EQ(list.GetTotalSubmits(), 0u);
    }
} // namespace FrameGraphExecuterTests

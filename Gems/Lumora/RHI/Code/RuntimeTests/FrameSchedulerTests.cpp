/*
 * Drives the frame scheduler through Init, BeginFrame, ImportScopeProducer, Compile, Execute,
 * EndFrame and Shutdown on a test back end, and compares the calls made, their order and their
 * result codes. Small producers and frame-event handlers append strings to a vector or run a hook
 * given by the test, so one test body can call back into the scheduler, stop it or destroy it from
 * a chosen callback. The back end logs its calls by name; tests count and clear that log, make a
 * named call fail, or attach a hook to it. Scenarios that could hang or touch freed memory run in
 * a child process and report through its exit code. The global job context, the task executor and
 * the task graph switch are shared by the whole process, so the tests that set them in the test
 * process put them back as their last steps.
 */
#include <Lumora/RHI/FrameScheduler.h>
#include <Lumora/RHI/RayTracingBufferPools.h>
#include <Lumora/RHI/RayTracingPipelineState.h>
#include <Lumora/RHI/RayTracingShaderTable.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/StressDuration.h>
#include <Tests/Support/WaitFor.h>

#include <RHI/TestFrameGraph.h>
#include <RHI/TestShaderResourceGroup.h>

#include <Lumora/RHI/FrameEventBus.h>
#include <Lumora/RHI/ShaderResourceGroupPool.h>

#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobManager.h>
#include <VqCore/Statistics/StatisticalProfilerProxy.h>
#include <VqCore/Task/TaskExecutor.h>
#include <VqCore/Task/TaskGraphActiveInterface.h>
#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::ValidationScope;

    //! Reads the image every frame and records what the scheduler asked of it.
    class Reader final : public ScopeProducer
    {
    public:
        // The vector is held by reference, so it has to be declared before the reader and outlive
        // it. A device index of -1 chooses no device, and the scope then runs on device 0, as the
        // first test shows.
        Reader(const char* id, int deviceIndex, std::vector<std::string>& calls)
            : ScopeProducer(VQ::Name(id), deviceIndex)
            , m_calls(calls)
        {
        }

        // The read of "Image" is declared whether or not the frame imported such an image. A frame
        // without it still compiles; the difference shows up in CompileResources as a null view.
        void SetupFrameGraphDependencies(FrameGraphInterface frameGraph) override
        {
            ImageScopeAttachmentDescriptor use;
            use.m_attachmentId = VQ::Name("Image");
            frameGraph.UseShaderAttachment(use, ScopeAttachmentAccess::Read, ScopeAttachmentStage::FragmentShader);
            m_calls.push_back("Setup " + Id());
        }
        // Asks the context for the view of the attachment declared in the setup. With the image
        // imported the string is "Compile First with view", and without it "Compile Next without
        // view", so one string proves both that the callback ran and how the attachment was
        // resolved.
        void CompileResources(const FrameGraphCompileContext& context) override
        {
            m_calls.push_back("Compile " + Id() + (context.GetImageView(VQ::Name("Image")) != nullptr ? " with view" : " without view"));
        }
        // The device index comes from the execute context and not from the producer, so the string
        // tells where the scheduler placed the scope: a reader made with -1 records "on device 0".
        void BuildCommandList(const FrameGraphExecuteContext& context) override
        {
            m_calls.push_back("Build " + Id() + " on device " + std::to_string(context.GetDeviceIndex()));
        }

    private:
        // The id is read from the scope at every call instead of being stored at construction. The
        // rename tests rely on this: a producer built as "Before" and renamed after its import
        // reports "Setup After".
        std::string Id() const { return std::string(GetScopeId().GetStringView()); }
        std::vector<std::string>& m_calls;
    };

    // Gives a test a scheduler started on both devices of a two-device back end, plus helpers for
    // the steps most frames repeat. Tests that need another environment, or that destroy the
    // scheduler, use plain TEST and build their own.
    class FrameSchedulerTest : public ::testing::Test
    {
    protected:
        // The mask has one bit for each device, so 0b11 names devices 0 and 1. The check is an
        // EXPECT because a fatal assertion returns from its function, which GoogleTest does not
        // allow in a constructor.
        FrameSchedulerTest() { EXPECT_EQ(m_scheduler.Init(0b11, {}), ResultCode::Success); }
        ~FrameSchedulerTest() override { m_scheduler.Shutdown(); }

        //! Imports a producer of device 1 into the begun frame, compiles, records and ends it: the producer is set
        //! up, compiled and recorded once each.
        void ExpectTheBegunFrameRunsAProducerWhole()
        {
            // Expects a frame begun by the caller into which no image named "Image" was imported,
            // hence "without view" below. The producer sits on device 1 because the callers
            // disturb the frame from device 0's events; a run on device 1 shows that the later
            // device and its root came through as well.
            std::vector<std::string> calls;
            Reader reader("Next", 1, calls);
            // A fatal assertion leaves just this helper, so a caller goes on with its next
            // statement after a failure here. Keep that in mind when adding steps to a caller that
            // depend on the frame having ended.
            ASSERT_EQ(m_scheduler.ImportScopeProducer(reader), ResultCode::Success);
            ASSERT_TRUE(m_scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
            m_scheduler.Execute(JobPolicy::Serial);
            ASSERT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
            EXPECT_EQ(calls, (std::vector<std::string>{ "Setup Next", "Compile Next without view", "Build Next on device 1" }));
        }

        //! Begins a frame with the image "Image" that the readers use imported on both devices.
        void BeginFrameWithTheReadersImage()
        {
            // The image is kept in a member because the frame's compile and recording happen after
            // this helper returned. A second call, as in the loops of the rename tests, replaces
            // the image of the previous round, whose frame has been ended by then.
            m_image = new VqTest::Rhi::TestImage();
            m_image->InitOnDevices(0b11, ImageDescriptor());
            ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
            ASSERT_EQ(m_scheduler.GetAttachmentDatabase().ImportImage(VQ::Name("Image"), Ptr<Image>(m_image.get())), ResultCode::Success);
        }

        //! Compiles, records (serially) and ends the begun frame.
        void RunTheBegunFrame()
        {
            ASSERT_TRUE(m_scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
            // Recording is serial because Reader appends to its vector without a lock. A producer
            // that records on job threads needs its own mutex, as CountingProducer and
            // TallyProducer have.
            m_scheduler.Execute(JobPolicy::Serial);
            ASSERT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
        }

        // Keeps the log entries that contain "FrameInternal", in log order:
        // "Device0.BeginFrameInternal" stays, "Compiler.CompileInternal 2" goes. The result
        // reaches back to the last time the log was cleared, so a test that compares the whole
        // list after several frames has to clear the log first.
        std::vector<std::string> DeviceFrameCalls()
        {
            std::vector<std::string> calls;
            for (const std::string& call : m_rhi.Log().Calls())
            {
                if (call.find("FrameInternal") != std::string::npos)
                {
                    calls.push_back(call);
                }
            }
            return calls;
        }

        // Declared before the scheduler so that it is constructed first and destroyed last: the
        // scheduler's start, its shutdown in the fixture's destructor and its own destructor all
        // happen while the devices still exist.
        TestRhiEnvironment m_rhi{ 2 };
        FrameScheduler m_scheduler;
        Ptr<VqTest::Rhi::TestImage> m_image;
    };

    // Follows one frame from begin to end with a producer that chose no device and one on device
    // 1. Each stage is checked for what it has to leave behind: lookup by id after the import, the
    // order of the scopes after the compile, the calls after the recording, and cleared links
    // after the end.
    TEST_F(FrameSchedulerTest, AFrameRunsEveryProducerInOrderOnItsDevice)
    {
        std::vector<std::string> calls;
        Reader first("First", -1, calls);
        Reader second("Second", 1, calls);
        Ptr<VqTest::Rhi::TestImage> image = new VqTest::Rhi::TestImage();
        image->InitOnDevices(0b11, ImageDescriptor());

        ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
        ASSERT_EQ(m_scheduler.GetAttachmentDatabase().ImportImage(VQ::Name("Image"), Ptr<Image>(image.get())), ResultCode::Success);
        ASSERT_EQ(m_scheduler.ImportScopeProducer(first), ResultCode::Success);
        ASSERT_EQ(m_scheduler.ImportScopeProducer(second), ResultCode::Success);
        EXPECT_EQ(m_scheduler.FindScopeProducer(VQ::Name("Second")), &second);
        ASSERT_TRUE(m_scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());

        std::vector<std::string> order;
        for (const Scope* scope : m_scheduler.GetFrameGraph()->GetScopes())
        {
            order.emplace_back(scope->GetId().GetStringView());
        }
        // Both roots are ready first; the one readied last is followed first.
        EXPECT_EQ(order, (std::vector<std::string>{ "Root0", "Root1", "Second", "First" }));
        EXPECT_EQ(first.GetScope()->GetDeviceIndex(), 0) << "no device chosen: device 0";
        m_scheduler.Execute(JobPolicy::Serial);
        // Two different orders are visible here. The setups follow the order of the imports, First
        // before Second, while compile and recording follow the sorted graph, Second before First.
        // A change to the sort moves the last four strings and leaves the first two as they are.
        EXPECT_EQ(calls, (std::vector<std::string>{ "Setup First", "Setup Second", "Compile Second with view", "Compile First with view",
                             "Build Second on device 1", "Build First on device 0" }));
        // Although it asked for no producer of its own, First depends on the root scope of the
        // device it was given. Being placed on device 0 it follows Root0, and Root0 is its single
        // predecessor.
        EXPECT_EQ(m_scheduler.GetFrameGraph()->GetProducers(*first.GetScope()),
            VQStd::vector<Scope*>{ m_scheduler.GetFrameGraph()->FindScope(VQ::Name("Root0")) });
        ASSERT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
        // Both devices are begun before either is ended, and both passes go in device order. The
        // log was not cleared since the scheduler's start, so this also shows that starting it
        // begins no device frame.
        EXPECT_EQ(DeviceFrameCalls(), (std::vector<std::string>{ "Device0.BeginFrameInternal", "Device1.BeginFrameInternal",
                                          "Device0.EndFrameInternal", "Device1.EndFrameInternal" }));
        EXPECT_EQ(m_scheduler.FindScopeProducer(VQ::Name("First")), nullptr) << "the frame's producers are forgotten";
        // The scope and the image live longer than the frame, so the end of the frame has to undo
        // the links it made. An active scope or an image that still points at a frame attachment
        // would carry the ended frame's state into the next import.
        EXPECT_FALSE(first.GetScope()->IsActive());
        EXPECT_EQ(image->GetFrameAttachment(), nullptr);
    }

    //! Imports another producer into the frame while its own dependencies are being set up.
    class Spawner final : public ScopeProducer
    {
    public:
        // The children are raw pointers that the spawner does not own, so they have to stay alive
        // until the frame has ended. An empty list makes a plain producer that imports nothing,
        // which is how the children themselves are built.
        Spawner(const char* id, FrameScheduler& scheduler, std::vector<ScopeProducer*> children, std::vector<std::string>& calls)
            : ScopeProducer(VQ::Name(id), 0)
            , m_scheduler(scheduler)
            , m_children(std::move(children))
            , m_calls(calls)
        {
        }

        // Runs while Compile is walking the producers, so every import here lengthens the list
        // under that walk. The string is pushed before the imports, which puts the parent's setup
        // ahead of those of its children whenever they are run.
        void SetupFrameGraphDependencies(FrameGraphInterface) override
        {
            m_calls.push_back("Setup " + std::string(GetScopeId().GetStringView()));
            for (ScopeProducer* child : m_children)
            {
                EXPECT_EQ(m_scheduler.ImportScopeProducer(*child), ResultCode::Success);
            }
        }
        void CompileResources(const FrameGraphCompileContext&) override {}
        void BuildCommandList(const FrameGraphExecuteContext&) override
        {
            m_calls.push_back("Build " + std::string(GetScopeId().GetStringView()));
        }

    private:
        FrameScheduler& m_scheduler;
        std::vector<ScopeProducer*> m_children;
        std::vector<std::string>& m_calls;
    };

    TEST_F(FrameSchedulerTest, AProducerImportedWhileTheProducersArePreparedIsPreparedToo)
    {
        // The import appends to the list of producers being walked: walking it must neither read a list that
        // moved (many children) nor stop at the old end, which left the new producers out of the frame.
        for (const int childCount : { 1, 40 })
        {
            // One child covers a walk that stops at the old end of the list. Forty children make
            // it likely that a growing list has to move its storage, which a walk holding a
            // reference or iterator into it would not survive.
            std::vector<std::string> calls;
            std::vector<std::unique_ptr<Spawner>> children;
            std::vector<ScopeProducer*> childPointers;
            std::vector<std::string> expected = { "Setup Parent" };
            for (int i = 0; i < childCount; ++i)
            {
                const std::string id = "Child" + std::to_string(i);
                children.push_back(std::make_unique<Spawner>(id.c_str(), m_scheduler, std::vector<ScopeProducer*>{}, calls));
                childPointers.push_back(children.back().get());
                expected.push_back("Setup " + id);
            }
            // Built after the loop because it takes a copy of the pointer list, which must be
            // complete by then. The children are owned by a vector declared earlier, so they are
            // destroyed after the parent.
            Spawner parent("Parent", m_scheduler, childPointers, calls);
            ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
            ASSERT_EQ(m_scheduler.ImportScopeProducer(parent), ResultCode::Success);
            ASSERT_TRUE(m_scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
            // The three extra scopes are Root0, Root1 and the parent: one child gives 4 scopes and
            // forty give 43. A child left out of the frame would lower the number even if its
            // import had reported success.
            EXPECT_EQ(m_scheduler.GetFrameGraph()->GetScopes().size(), size_t(3 + childCount)) << childCount;
            m_scheduler.Execute(JobPolicy::Serial);
            ASSERT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "Build Child0"), 1) << childCount;
            // All setups come before the first recording, so cutting the calls to the expected
            // length leaves the setups alone: with one child, four strings shrink to "Setup
            // Parent" and "Setup Child0". Taking the smaller size keeps resize from padding a list
            // that is too short with empty strings.
            calls.resize(std::min(calls.size(), expected.size()));
            EXPECT_EQ(calls, expected) << childCount;
        }
    }

    // Makes each call in a state that does not allow it and checks both the result code and the
    // reported text. The refused calls must also leave the scheduler's state alone: the begin
    // succeeds after two refusals outside a frame, and the last end still closes the frame after
    // two refusals inside it.
    TEST_F(FrameSchedulerTest, CallsOutOfOrderAreRefusedWithValidationOn)
    {
        ValidationScope validation;
        std::vector<std::string> calls;
        Reader producer("Pass", 0, calls);
        // The id collides on purpose with the root scope that the scheduler imports itself for
        // device 0 when a frame begins. The reader's own object is new to the scheduler, so the
        // refusal comes from the name and not from importing the same producer twice.
        Reader root("Root0", 0, calls);
        VqTest::RecordingTrace trace;
        EXPECT_EQ(m_scheduler.EndFrame(), ResultCode::InvalidOperation);
        EXPECT_EQ(m_scheduler.ImportScopeProducer(producer), ResultCode::InvalidOperation);
        ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
        // The second begin is refused without closing the frame that is open. The next import
        // proves it, since it is turned down for its duplicate name and not because no frame is
        // being processed.
        EXPECT_EQ(m_scheduler.BeginFrame(), ResultCode::InvalidOperation);
        EXPECT_EQ(m_scheduler.ImportScopeProducer(root), ResultCode::InvalidArgument) << "the root producer of device 0 has that id";
        EXPECT_EQ(trace.Errors(),
            (std::vector<std::string>{ "FrameScheduler: EndFrame called without matching BeginFrame.",
                "FrameScheduler: This operation is not allowed because the frame scheduler is not currently processing the frame.",
                "FrameScheduler: BeginFrame called while already processing a frame (EndFrame was not called).",
                "FrameScheduler: Scope Root0 already exists. You must specify a unique name." }));
        EXPECT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
    }

    TEST_F(FrameSchedulerTest, FailuresOfDevicesAndOfTheCompileLeaveTheFrameToEndFrame)
    {
        // Making device 0 fail, the first one in order, is what gives the test its point: device 1
        // is begun after that failure, and the whole begin still reports Fail. The frame counts as
        // open all the same, so one EndFrame is owed and succeeds.
        m_rhi.Log().FailOn("Device0.BeginFrameInternal", ResultCode::Fail);
        EXPECT_EQ(m_scheduler.BeginFrame(), ResultCode::Fail);
        EXPECT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
        EXPECT_EQ(DeviceFrameCalls(), (std::vector<std::string>{ "Device0.BeginFrameInternal", "Device1.BeginFrameInternal",
                                          "Device0.EndFrameInternal", "Device1.EndFrameInternal" }))
            << "every device begins and ends although one failed";
        // The failure set with FailOn stays in force until it is withdrawn. Left on, it would make
        // the next BeginFrame fail too, and the compile failure below would not be reached.
        m_rhi.Log().StopFailing("Device0.BeginFrameInternal");

        m_rhi.Log().FailOn("Compiler.CompileInternal 2", ResultCode::Fail);
        ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
        const FrameScheduler::CompileOutcome outcome = m_scheduler.Compile(FrameSchedulerCompileRequest());
        ASSERT_FALSE(outcome.IsSuccess());
        EXPECT_EQ(outcome.GetError(), "Compile failed");
        // The order inside Compile is visible here: the scopes are compiled first and the back
        // end's compiler runs afterwards. When that last step fails, the scopes have therefore
        // already done their work, and EndFrame has to clean up after them.
        EXPECT_EQ(m_rhi.Log().Count("Scope.CompileInternal Root0"), 1) << "the scopes were compiled before the back end failed";
        EXPECT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
        // A failed compile leaves its graph in place; it is the end of the frame that empties it.
        // Skipping EndFrame after a failure would hand the next frame the scopes of this one.
        EXPECT_TRUE(m_scheduler.GetFrameGraph()->GetScopes().empty());
    }

    // With no graph being built (no frame begun, a device that failed to begin it, a frame ended before its compile,
    // or one compiled already) a compile is refused rather than reported as a success, and the next frame, whatever
    // the one before left behind, begins and runs whole.
    TEST_F(FrameSchedulerTest, ACompileWithNoGraphBeingBuiltIsRefusedAndTheNextFrameRunsWhole)
    {
        // Two refusals are told apart. This text is for a scheduler with no frame open, the one
        // below for an open frame whose graph cannot take a compile, be it because a device failed
        // to begin or because it was compiled before.
        const char* const outside = "This operation is not allowed because the frame scheduler is not currently processing the frame.";
        const char* const notBuilding = "The frame graph is not being built: the frame did not begin on every device, or it is compiled already.";
        // One way to reach a state in which Compile has to refuse. m_before brings the scheduler
        // there, m_error is the text expected without its prefix, and m_compilesBefore says how
        // many back-end compiles m_before makes itself, so that the check can tell them from one
        // made by the refused call.
        struct Case
        {
            const char* m_what;
            std::function<void(FrameScheduler&, VqTest::Rhi::TestCallLog&)> m_before;
            const char* m_error;
            int m_compilesBefore;
        };
        const Case cases[] = {
            { "no frame begun", [](FrameScheduler&, VqTest::Rhi::TestCallLog&) {}, outside, 0 },
            { "a device failed to begin the frame",
                [](FrameScheduler& scheduler, VqTest::Rhi::TestCallLog& log)
                {
                    // A frame that a device failed to begin is still open, so the later compile is
                    // expected to complain about the graph and not about a frame that does not
                    // exist.
                    log.FailOn("Device1.BeginFrameInternal", ResultCode::Fail);
                    EXPECT_EQ(scheduler.BeginFrame(), ResultCode::Fail);
                    // Withdrawn here and not after the compile, because the same round goes on to
                    // begin a fresh frame that has to succeed on both devices.
                    log.StopFailing("Device1.BeginFrameInternal");
                },
                notBuilding, 0 },
            { "the frame ended before its compile",
                [](FrameScheduler& scheduler, VqTest::Rhi::TestCallLog&)
                {
                    EXPECT_EQ(scheduler.BeginFrame(), ResultCode::Success);
                    EXPECT_EQ(scheduler.EndFrame(), ResultCode::Success);
                },
                outside, 0 },
            { "the frame is compiled already",
                [](FrameScheduler& scheduler, VqTest::Rhi::TestCallLog&)
                {
                    EXPECT_EQ(scheduler.BeginFrame(), ResultCode::Success);
                    EXPECT_TRUE(scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
                    // The frame is left open on purpose. Its graph is closed by the first compile,
                    // so a second one is refused as not building; ending the frame here would turn
                    // this into the case above it.
                    scheduler.Execute(JobPolicy::Serial);
                },
                notBuilding, 1 },
        };
        // The outcome must be the same in both modes: the compile is refused with the same error
        // text. What changes is the report, since the trace receives that text with validation on
        // and stays empty with it off.
        for (const bool validation : { true, false })
        {
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::string(c.m_what) + (validation ? ", validation on" : ", validation off"));
                ValidationScope scope(validation);
                // The log is shared by all rounds. Clearing it before m_before runs makes the
                // compile count below cover this case alone.
                m_rhi.Log().Clear();
                c.m_before(m_scheduler, m_rhi.Log());
                // Created after m_before so that it does not record what the preparation reports,
                // such as the failed begin of a device. The errors compared below then belong to
                // the refused compile.
                VqTest::RecordingTrace trace;
                const FrameScheduler::CompileOutcome outcome = m_scheduler.Compile(FrameSchedulerCompileRequest());
                ASSERT_FALSE(outcome.IsSuccess());
                EXPECT_EQ(outcome.GetError(), c.m_error);
                EXPECT_EQ(trace.Errors(), validation ? std::vector<std::string>{ std::string("FrameScheduler: ") + c.m_error } : std::vector<std::string>{});
                // The value is 0 for three cases and 1 for the frame compiled already. Had the
                // refused call reached the back end, each of these numbers would be one higher.
                EXPECT_EQ(m_rhi.Log().Count("Compiler.CompileInternal 2"), c.m_compilesBefore) << "nothing compiled by the refused call";
                // The result is dropped because it differs between the cases: two of them have no
                // frame open at this point and two still do. What matters is that no frame is open
                // when the next one begins.
                m_scheduler.EndFrame();

                std::vector<std::string> calls;
                Reader reader("Next", 0, calls);
                ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
                ASSERT_EQ(m_scheduler.ImportScopeProducer(reader), ResultCode::Success);
                ASSERT_TRUE(m_scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
                m_scheduler.Execute(JobPolicy::Serial);
                ASSERT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
                EXPECT_EQ(calls, (std::vector<std::string>{ "Setup Next", "Compile Next without view", "Build Next on device 0" }));
                EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
            }
        }
    }

    // Walks one scheduler through refused, successful and failing starts, in that order. The steps
    // build on each other: the refused start near the end needs the pool made by the start before
    // it, and the failing start shows what becomes of that same pool.
    TEST(FrameScheduler, InitCreatesRootsPerDeviceAndAPoolOnlyWhereNeeded)
    {
        TestRhiEnvironment rhi(2);
        FrameScheduler scheduler;
        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(scheduler.Init(0, {}), ResultCode::InvalidArgument);
            EXPECT_FALSE(scheduler.IsInitialized());
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "FrameScheduler: A start on no device is refused: the device mask is 0." });
        }
        {
            // Never initialised: a frame is refused and nothing is reached through missing parts, validation or not.
            FrameScheduler never;
            EXPECT_EQ(never.BeginFrame(), ResultCode::InvalidOperation);
            EXPECT_FALSE(never.Compile(FrameSchedulerCompileRequest()).IsSuccess());
            // Execute has no result to check. The test is that the call returns for a scheduler
            // that owns no graph and no executer yet, and that the end after it does too.
            never.Execute(JobPolicy::Serial);
            EXPECT_EQ(never.EndFrame(), ResultCode::Success);
        }
        // Root ids can be asked for before a start and for a device index that the two-device
        // system does not have. Asking again yields an equal id, so callers can use it as a stable
        // name for the root, for example to order a scope after it.
        const ScopeId root3 = scheduler.GetRootScopeId(3);
        EXPECT_EQ(root3.GetStringView(), "Root3");
        EXPECT_EQ(scheduler.GetRootScopeId(3), root3);

        FrameSchedulerDescriptor descriptor;
        // The pool descriptors are keyed by device index. A default descriptor for device 0 is an
        // entry without a budget, which shows that the presence of an entry alone does not bring a
        // pool into being.
        descriptor.m_transientAttachmentPoolDescriptors[0] = TransientAttachmentPoolDescriptor();
        ASSERT_EQ(scheduler.Init(0b11, descriptor), ResultCode::Success);
        EXPECT_EQ(scheduler.GetTransientAttachmentPoolDescriptor(), nullptr) << "a fixed heap without budgets needs no pool";
        // A budget on device 1 alone is enough to make the pool. The scheduler is started again
        // without a shutdown in between, which is allowed because no frame is open.
        descriptor.m_transientAttachmentPoolDescriptors[1].m_imageBudgetInBytes = 1024;
        ASSERT_EQ(scheduler.Init(0b11, descriptor), ResultCode::Success);
        ASSERT_NE(scheduler.GetTransientAttachmentPoolDescriptor(), nullptr);
        EXPECT_TRUE(scheduler.GetTransientAttachmentStatistics().empty()) << "statistics were not asked for";
        {
            VqTest::RecordingTrace trace;
            // The empty mask is turned down before anything of the running scheduler is given up,
            // so the pool made by the previous start is still there afterwards. Compare the
            // failing start below, which does take it down.
            EXPECT_EQ(scheduler.Init(0, descriptor), ResultCode::InvalidArgument);
            EXPECT_TRUE(scheduler.IsInitialized()) << "a refused start stopped the running scheduler";
            EXPECT_NE(scheduler.GetTransientAttachmentPoolDescriptor(), nullptr);
        }

        // This start passes the argument checks and fails later, inside the executer's
        // initialisation. By then the earlier start has been given up, so the scheduler ends up
        // stopped and without a pool instead of falling back to what it had.
        rhi.Log().FailOn("Executer.InitInternal", ResultCode::OutOfMemory);
        EXPECT_EQ(scheduler.Init(0b11, descriptor), ResultCode::OutOfMemory);
        EXPECT_FALSE(scheduler.IsInitialized());
        EXPECT_EQ(scheduler.GetTransientAttachmentPoolDescriptor(), nullptr) << "a failed init shuts the scheduler down";
        // Shuts down a scheduler that the failed start has already stopped; a second stop has to
        // be accepted.
        scheduler.Shutdown();
    }

    // The walk over the scheduler's mask skips devices the system lacks: started on such devices alone, it made no
    // root scope and ran every frame on no device while it counted as started, and given such a mask while running
    // it let its pool and root scopes go.
    TEST(FrameScheduler, AStartOnlyOnAbsentDevicesIsRefusedAndKeepsTheRunningScheduler)
    {
        TestRhiEnvironment rhi(2);
        FrameScheduler scheduler;
        {
            VqTest::RecordingTrace trace;
            // The mask 0b100 names device 2, and the system has devices 0 and 1. The value is not
            // 0, so this is a different refusal from that of an empty mask, with the mask printed
            // as 0x4 in the message.
            EXPECT_EQ(scheduler.Init(0b100, {}), ResultCode::InvalidArgument);
            EXPECT_FALSE(scheduler.IsInitialized());
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "FrameScheduler: The device mask 0x4 names none of the system's 2 devices." });
        }
        FrameSchedulerDescriptor pooled;
        pooled.m_transientAttachmentPoolDescriptors[1].m_imageBudgetInBytes = 1024;
        ASSERT_EQ(scheduler.Init(0b11, pooled), ResultCode::Success);
        // The address is kept so that the check after the refused start can tell the same pool
        // from a newly made one. Merely finding some pool afterwards would not show that the
        // running start was left untouched.
        const auto* pool = scheduler.GetTransientAttachmentPoolDescriptor();
        ASSERT_NE(pool, nullptr);
        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(scheduler.Init(0b100, {}), ResultCode::InvalidArgument);
            EXPECT_TRUE(scheduler.IsInitialized());
            EXPECT_EQ(scheduler.GetTransientAttachmentPoolDescriptor(), pool);
        }
        ASSERT_EQ(scheduler.BeginFrame(), ResultCode::Success);
        EXPECT_TRUE(scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
        scheduler.Execute(JobPolicy::Serial);
        EXPECT_EQ(scheduler.EndFrame(), ResultCode::Success);
        // The refused start asked for another mask while this scheduler was running. One begin on
        // each of the devices 0 and 1 shows that the mask 0b11 is still the one in use.
        EXPECT_EQ(rhi.Log().Count("Device0.BeginFrameInternal"), 1) << "the frame ran on the devices of the running start";
        EXPECT_EQ(rhi.Log().Count("Device1.BeginFrameInternal"), 1);
        // A mask that also names absent devices starts on the ones it finds.
        EXPECT_EQ(scheduler.Init(0b101, {}), ResultCode::Success);
        // The mask 0b101 names device 0, which the system has, and device 2, which it lacks. One
        // device found is enough for a start.
        EXPECT_TRUE(scheduler.IsInitialized());
        scheduler.Shutdown();
    }

    // A new start takes the pools its descriptor asks for and no other: the pool of an earlier start that the new
    // descriptor does not need is shut down, not kept for the frames to compile against.
    TEST(FrameScheduler, StartedAgainItKeepsOnlyThePoolTheNewDescriptorNeeds)
    {
        TestRhiEnvironment rhi(2);
        FrameScheduler scheduler;
        FrameSchedulerDescriptor pooled;
        pooled.m_transientAttachmentPoolDescriptors[1].m_imageBudgetInBytes = 1024;
        // A default descriptor has no pool descriptors at all, so a start with it needs no pool.
        const FrameSchedulerDescriptor unpooled;
        // One start in a sequence run on the same scheduler. The rows depend on their order,
        // because m_poolShutdowns counts the pools left over from the row before: the second and
        // third rows follow a row with a pool and expect 1, the fourth follows one without and
        // expects 0.
        struct Case
        {
            const char* m_label;
            const FrameSchedulerDescriptor* m_descriptor;
            bool m_pool;
            int m_poolShutdowns; //!< of earlier pools, by this start
        };
        const Case cases[] = {
            { "first start with a pool", &pooled, true, 0 },
            { "again with a pool", &pooled, true, 1 },
            { "again without a pool", &unpooled, false, 1 },
            { "again without a pool once more", &unpooled, false, 0 },
            { "with a pool after none", &pooled, true, 0 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            // Cleared before each start so that the count covers the shutdowns made by that start.
            // The frame run at the end of a round must not add to the next row's number either.
            rhi.Log().Clear();
            ASSERT_EQ(scheduler.Init(0b11, *c.m_descriptor), ResultCode::Success);
            EXPECT_EQ(scheduler.GetTransientAttachmentPoolDescriptor() != nullptr, c.m_pool);
            // The budget is set for device 1, so it is the pool of that device whose shutdown is
            // counted. Two pooled starts in a row replace the pool: the old one is shut down once
            // and a new one stands in its place.
            EXPECT_EQ(rhi.Log().Count("TransientPool1.ShutdownInternal"), c.m_poolShutdowns);
            // A whole frame follows every start. A pool that had been shut down but was still
            // referenced would be used by this compile.
            ASSERT_EQ(scheduler.BeginFrame(), ResultCode::Success);
            ASSERT_TRUE(scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
            scheduler.Execute(JobPolicy::Serial);
            ASSERT_EQ(scheduler.EndFrame(), ResultCode::Success);
        }
        scheduler.Shutdown();
    }

    //! How many recordings ran at the same time, at most.
    struct Overlap
    {
        // Recordings under way at the moment, raised as one starts and lowered as it ends. One
        // Overlap is shared by both producers of the test, so two scopes recording at the same
        // time count just like two lists of one scope.
        std::atomic<int> m_active{ 0 };
        std::atomic<int> m_most{ 0 };
    };

    //! Records its slices; each recording waits a little for another to run beside it.
    class CountingProducer final : public ScopeProducer
    {
    public:
        CountingProducer(const char* id, Overlap& overlap)
            : ScopeProducer(VQ::Name(id), 0)
            , m_overlap(overlap)
        {
        }
        // Six items divided over three command lists give ranges starting at 0, 2 and 4, the
        // values the test looks for. Changing this number or the lists for each scope changes the
        // expected set as well.
        void SetupFrameGraphDependencies(FrameGraphInterface frameGraph) override { frameGraph.SetEstimatedItemCount(6); }
        // Raises the shared count, stores the highest value seen, waits briefly for company, notes
        // its own range and lowers the count again. The count is lowered at the very end, so the
        // whole wait is part of the time in which another recording can overlap.
        void BuildCommandList(const FrameGraphExecuteContext& context) override
        {
            const int active = ++m_overlap.m_active;
            // Stores a maximum without a lock. A failed exchange reloads "most", and the loop ends
            // once the stored value is as high as this thread's. Say two threads hold 1 and 2: if
            // 2 is stored first, the other thread reloads 2, finds that 1 is not greater and
            // stops, so the maximum does not fall back.
            for (int most = m_overlap.m_most; active > most && !m_overlap.m_most.compare_exchange_weak(most, active);)
            {
            }
            // Without this wait a recording could be over before a second worker has picked up its
            // job, and the test would depend on luck. It gives up after 200 rounds of at least a
            // millisecond, so a scheduler that records one list at a time makes the expectation
            // fail instead of hanging the test.
            for (int wait = 0; wait < 200 && m_overlap.m_most < 2; ++wait)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            {
                // Lists of the same producer are recorded on different threads and share this set.
                // Only the start of the range is kept, so a range recorded twice would go
                // unnoticed here; TallyProducer counts repetitions.
                std::lock_guard lock(m_mutex);
                m_ranges.insert(context.GetSubmitRange().m_startIndex);
            }
            --m_overlap.m_active;
        }

        Overlap& m_overlap;
        std::mutex m_mutex;
        std::set<uint32_t> m_ranges;
    };

    // Records two producers with three lists each on job workers and checks two things that pull
    // in opposite directions: the recordings have to overlap, while the groups still have to be
    // submitted in the order of the graph.
    TEST_F(FrameSchedulerTest, ParallelExecutionRecordsEveryContextAndSubmitsInGroupOrder)
    {
        VQ::JobManagerDesc description;
        description.m_jobManagerName = "Frame jobs";
        description.m_workerThreads.resize(3);
        VQ::JobManager manager(description);
        VQ::JobContext context(manager);
        // The global pointer refers to objects on this test's stack. It is set back to null at the
        // end, before the context and the manager are destroyed, so that a later test does not
        // find a dangling context.
        VQ::JobContext::SetGlobalContext(&context);

        // The downcast is valid because the test back end creates this executer. The settings
        // below have to be made after the scheduler's start, which creates the executer, and
        // before the compile that divides the scopes into groups and lists.
        auto& testExecuter = static_cast<VqTest::Rhi::TestFrameGraphExecuter&>(*m_scheduler.GetFrameGraphExecuter());
        testExecuter.SetJobPolicy(JobPolicy::Parallel);
        testExecuter.m_commandListsPerScope = 3;
        // Parallel work is switched on at separate levels: for the executer, for the groups it
        // makes, and in the argument of Execute. The test sets all of them.
        testExecuter.m_groupJobPolicy = JobPolicy::Parallel;

        Overlap overlap;
        CountingProducer first("First", overlap);
        CountingProducer second("Second", overlap);
        ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
        m_scheduler.ImportScopeProducer(first);
        m_scheduler.ImportScopeProducer(second);
        ASSERT_TRUE(m_scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
        // Cleared between Compile and Execute so that the submissions collected below come from
        // this recording alone.
        m_rhi.Log().Clear();
        m_scheduler.Execute(JobPolicy::Parallel);
        EXPECT_GE(overlap.m_most.load(), 2) << "contexts were recorded at the same time";
        EXPECT_EQ(first.m_ranges, (std::set<uint32_t>{ 0, 2, 4 })) << "each of the three lists records its third of the items";
        EXPECT_EQ(second.m_ranges, (std::set<uint32_t>{ 0, 2, 4 }));
        std::vector<std::string> submitted;
        for (const std::string& call : m_rhi.Log().Calls())
        {
            // Calling rfind with position 0 looks for the prefix at the start of the string and
            // nowhere else, which makes it a test for "starts with".
            if (call.rfind("Executer.SubmitGroupInternal", 0) == 0)
            {
                submitted.push_back(call);
            }
        }
        // Four groups: the two roots and the two producers, one for each scope although First and
        // Second were recorded as three lists. The size is asserted first, so a wrong number stops
        // the test before the longer comparison.
        ASSERT_EQ(submitted.size(), 4u);
        std::vector<std::string> expected;
        for (const Scope* scope : m_scheduler.GetFrameGraph()->GetScopes())
        {
            // The expected order is read from the compiled graph instead of being spelled out, so
            // the test demands that submission follows the graph, whatever order the sort has
            // chosen.
            expected.push_back("Executer.SubmitGroupInternal " + std::string(scope->GetId().GetStringView()));
        }
        EXPECT_EQ(submitted, expected);
        EXPECT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
        VQ::JobContext::SetGlobalContext(nullptr);
    }

    //! Counts how often each of its slices is recorded.
    class TallyProducer final : public ScopeProducer
    {
    public:
        explicit TallyProducer(const std::string& id)
            : ScopeProducer(VQ::Name(id.c_str()), 0)
        {
        }
        // The same split as in CountingProducer: six items over three lists begin at 0, 2 and 4,
        // which are the keys of the map the stress test compares with.
        void SetupFrameGraphDependencies(FrameGraphInterface frameGraph) override { frameGraph.SetEstimatedItemCount(6); }
        // Counts by the start of the range instead of collecting a set, so a slice recorded twice
        // shows as 2 and one left out has no entry. The lock is needed because several workers
        // record lists of this one object at the same time.
        void BuildCommandList(const FrameGraphExecuteContext& context) override
        {
            std::lock_guard lock(m_mutex);
            ++m_recorded[context.GetSubmitRange().m_startIndex];
        }
        //! The slices recorded since the last call, with their counts.
        std::map<uint32_t, int> Take()
        {
            std::lock_guard lock(m_mutex);
            return std::exchange(m_recorded, {});
        }

    private:
        std::mutex m_mutex;
        std::map<uint32_t, int> m_recorded;
    };

    // Frame after frame for the stress duration, several producers have their
    // command lists recorded by three job workers at once: in every frame each
    // slice of each producer is recorded exactly once and every scope is
    // submitted once, in group order.
    TEST_F(FrameSchedulerTest, FramesRecordedInParallelOverAndOverRecordEverySliceOnce)
    {
        VQ::JobManagerDesc description;
        description.m_jobManagerName = "Frame jobs";
        description.m_workerThreads.resize(3);
        VQ::JobManager manager(description);
        VQ::JobContext context(manager);
        VQ::JobContext::SetGlobalContext(&context);

        auto& testExecuter = static_cast<VqTest::Rhi::TestFrameGraphExecuter&>(*m_scheduler.GetFrameGraphExecuter());
        testExecuter.SetJobPolicy(JobPolicy::Parallel);
        testExecuter.m_commandListsPerScope = 3;
        testExecuter.m_groupJobPolicy = JobPolicy::Parallel;
        std::vector<std::unique_ptr<TallyProducer>> producers;
        for (int p = 0; p < 6; ++p)
        {
            // The producers are made once and imported again in every frame. This also tests that
            // the end of a frame releases them completely, since a producer still held by the last
            // frame could not be imported into the next.
            producers.push_back(std::make_unique<TallyProducer>("Producer" + std::to_string(p)));
        }
        const std::map<uint32_t, int> everySliceOnce{ { 0, 1 }, { 2, 1 }, { 4, 1 } };
        const VqTest::StressClock clock;
        // The first frame runs whatever the clock says, so even a stress duration of zero tests
        // one whole frame.
        for (int frame = 0; frame == 0 || clock.Running(); ++frame)
        {
            ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success) << "frame " << frame;
            for (const auto& producer : producers)
            {
                m_scheduler.ImportScopeProducer(*producer);
            }
            ASSERT_TRUE(m_scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess()) << "frame " << frame;
            // Limits the log to the submissions of this frame's recording. It also keeps the log
            // from growing with the number of frames in a long run.
            m_rhi.Log().Clear();
            m_scheduler.Execute(JobPolicy::Parallel);
            for (const auto& producer : producers)
            {
                // A fatal check, so the loop stops at the first wrong frame and names it instead
                // of repeating the same failure for the rest of the stress duration.
                ASSERT_EQ(producer->Take(), everySliceOnce) << "frame " << frame;
            }
            std::vector<std::string> submitted;
            for (const std::string& call : m_rhi.Log().Calls())
            {
                if (call.rfind("Executer.SubmitGroupInternal", 0) == 0)
                {
                    submitted.push_back(call);
                }
            }
            std::vector<std::string> expected;
            // Built again for every frame, because the graph is emptied at the end of a frame and
            // compiled anew in the next.
            for (const Scope* scope : m_scheduler.GetFrameGraph()->GetScopes())
            {
                expected.push_back("Executer.SubmitGroupInternal " + std::string(scope->GetId().GetStringView()));
            }
            ASSERT_EQ(submitted, expected) << "frame " << frame;
            ASSERT_EQ(m_scheduler.EndFrame(), ResultCode::Success) << "frame " << frame;
        }
        // Must come before the locals above go out of scope, as the global pointer refers to the
        // context among them.
        VQ::JobContext::SetGlobalContext(nullptr);
    }

    TEST(FrameScheduler, TheFrameTimeIsTheTimeBetweenTheLastTwoFrameEnds)
    {
        TestRhiEnvironment rhi(1);
        FrameScheduler scheduler;
        // Started once without a profiler to fix the fallback value: the frame time is 0.0 when
        // there is nothing to measure with.
        ASSERT_EQ(scheduler.Init(1, {}), ResultCode::Success);
        EXPECT_EQ(scheduler.GetCpuFrameTime(), 0.0) << "no statistical profiler";
        scheduler.Shutdown();

        // The proxy has to exist before the scheduler's second start and until its shutdown. That
        // is why the scheduler is stopped and started around it instead of simply running frames.
        VQ::Statistics::StatisticalProfilerProxy proxy;
        ASSERT_EQ(scheduler.Init(1, {}), ResultCode::Success);
        // Two frames are needed because the time runs from one frame's end to the next. The first
        // end supplies the starting point, and the sleep in the second frame lies between the two
        // ends.
        for (int frame = 0; frame < 2; ++frame)
        {
            ASSERT_EQ(scheduler.BeginFrame(), ResultCode::Success);
            ASSERT_TRUE(scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
            scheduler.Execute(JobPolicy::Serial);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            ASSERT_EQ(scheduler.EndFrame(), ResultCode::Success);
        }
        // The sleep lasts at least 16 ms and the bound of 15 leaves room for rounding. The upper
        // bound catches a wrong unit: 16 ms read as microseconds would give about 16000. It is
        // wide enough for a slow machine to pass.
        EXPECT_GE(scheduler.GetCpuFrameTime(), 15.0);
        EXPECT_LT(scheduler.GetCpuFrameTime(), 1000.0);
        scheduler.Shutdown();
    }

    // Queues ten groups for each combination of a way to run the compile and a slice size, and
    // expects exactly ten group compiles every time. More would mean overlapping slices, fewer a
    // gap between them or no slice at all.
    TEST_F(FrameSchedulerTest, QueuedShaderResourceGroupsCompileOnceInSlicesOrAtOnce)
    {
        Ptr<ShaderResourceGroupLayout> layout = ShaderResourceGroupLayout::Create();
        layout->SetBindingSlot(1);
        layout->AddShaderInput(
            ShaderInputImageDescriptor(VQ::Name("Albedo"), ShaderInputImageAccess::Read, ShaderInputImageType::Image2D, 1, 0, 0));
        // The layout has to be finalized before the pool is initialised with it, and the input
        // index looked up further down also comes from the finished layout.
        ASSERT_TRUE(layout->Finalize());
        ShaderResourceGroupPoolDescriptor descriptor;
        descriptor.m_layout = layout;
        descriptor.m_deviceMask = 0b1;
        Ptr<ShaderResourceGroupPool> pool = new ShaderResourceGroupPool();
        ASSERT_EQ(pool->Init(descriptor), ResultCode::Success);
        Ptr<DeviceShaderResourceGroupPool> devicePool = pool->GetDeviceObject<DeviceShaderResourceGroupPool>(0);

        VQ::JobManagerDesc jobs;
        jobs.m_workerThreads.resize(2);
        VQ::JobManager manager(jobs);
        VQ::JobContext context(manager);
        VQ::TaskExecutor executor(2);
        // Answers the scheduler's question whether the task graph is in use. It is registered only
        // for the Tasks round, which is what makes that round take another path than Jobs.
        struct TaskGraphSwitch final : VQ::TaskGraphActiveInterface
        {
            bool IsTaskGraphActive() const override { return true; }
        } taskGraphSwitch;
        std::vector<Ptr<VqTest::Rhi::TestDeviceShaderResourceGroup>> groups;
        std::vector<Ptr<DeviceResourceView>> views;
        enum class Form
        {
            Serial,
            Jobs,
            Tasks
        };
        for (Form form : { Form::Serial, Form::Jobs, Form::Tasks })
        {
            const JobPolicy policy = form == Form::Serial ? JobPolicy::Serial : JobPolicy::Parallel;
            // Both parallel forms pass the same job policy and differ in what the process offers.
            // Jobs sets a global job context; Tasks clears it again and supplies an executor and
            // the active switch instead, so the compile cannot fall back on the job workers
            // unnoticed.
            VQ::JobContext::SetGlobalContext(form == Form::Jobs ? &context : nullptr);
            if (form == Form::Tasks)
            {
                VQ::TaskExecutor::SetInstance(&executor);
                VQ::Interface<VQ::TaskGraphActiveInterface>::Register(&taskGraphSwitch);
                ASSERT_EQ(m_scheduler.Init(0b11, {}), ResultCode::Success) << "the task graph switch is looked up by Init";
            }
            // A slice size close to 2^32 must still cover the queued groups in one slice.
            for (const uint32_t perJob : { 4u, 0xFFFFFFFFu, 0xFFFFFFF8u })
            {
                // Ten groups at 4 per job make slices of 4, 4 and 2. The huge sizes target the
                // rounding up of the division: in 32 bits, 10 + 0xFFFFFFFF - 1 wraps round to 8,
                // and 8 divided by the slice size is 0, so no slice would be made and no group
                // compiled.
                for (int index = 0; index < 10; ++index)
                {
                    Ptr<VqTest::Rhi::TestDeviceShaderResourceGroup> group = new VqTest::Rhi::TestDeviceShaderResourceGroup(0);
                    ASSERT_EQ(devicePool->InitGroup(*group), ResultCode::Success);
                    Ptr<VqTest::Rhi::TestDeviceImage> image = new VqTest::Rhi::TestDeviceImage;
                    image->Init(m_rhi.Device(0));
                    // The views and groups are kept in vectors outside the loop because queueing
                    // only records the request; the groups are compiled later, inside the frame's
                    // Compile.
                    views.push_back(image->GetResourceView(ImageViewDescriptor()));
                    DeviceShaderResourceGroupData data(layout.get());
                    data.SetImageView(data.FindShaderInputImageIndex(VQ::Name("Albedo")), static_cast<const DeviceImageView*>(views.back().get()));
                    devicePool->QueueForCompile(*group, data);
                    groups.push_back(group);
                }
                // Clears what preparing the groups has logged, so that the count after the frame
                // holds the compiles of this frame alone.
                m_rhi.Log().Clear();
                FrameSchedulerCompileRequest request;
                request.m_jobPolicy = policy;
                request.m_shaderResourceGroupCompilesPerJob = perJob;
                ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
                ASSERT_TRUE(m_scheduler.Compile(request).IsSuccess());
                m_scheduler.Execute(policy);
                ASSERT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
                EXPECT_EQ(m_rhi.Log().Count("SrgPool0.CompileGroupInternal 4"), 10)
                    << "each queued group once, form " << static_cast<int>(form) << ", " << perJob << " per job";
            }
        }
        // The switch, the executor and the job context are locals of this test, so the global
        // references to them are taken back before the test returns.
        VQ::Interface<VQ::TaskGraphActiveInterface>::Unregister(&taskGraphSwitch);
        VQ::TaskExecutor::SetInstance(nullptr);
        VQ::JobContext::SetGlobalContext(nullptr);
        // The groups are released before their pool is shut down.
        groups.clear();
        pool->Shutdown();
    }
    // With job workers every pool's compile phase begins before any of its groups compiles, and ends after all
    // of them did. A back end's hook compiling a group of one pool that compiles a group of another pool at once
    // cannot wait for that pool's phase: it would wait for the end of the frame that waits for it. The compile is
    // refused instead, and the frame goes on.
    TEST_F(FrameSchedulerTest, AnImmediateCompileFromAnotherPoolsCompilePhaseIsRefusedNotWaitedFor)
    {
        // The body of a child process. It leaves through _Exit, so no destructors run, and
        // failures of GoogleTest checks made in the child would not reach the parent. Everything
        // is therefore gathered in booleans that the last line turns into one exit code.
        const auto run = [&]()
        {
            const VqTest::Deadline deadline("a frame whose group compile compiles a group of another pool", std::chrono::seconds(10));
            VqTest::RecordingTrace trace;
            Ptr<ShaderResourceGroupLayout> layout = ShaderResourceGroupLayout::Create();
            layout->SetBindingSlot(1);
            layout->AddShaderInput(
                ShaderInputImageDescriptor(VQ::Name("Albedo"), ShaderInputImageAccess::Read, ShaderInputImageType::Image2D, 1, 0, 0));
            const bool finalized = layout->Finalize();
            ShaderResourceGroupPoolDescriptor descriptor;
            descriptor.m_layout = layout;
            descriptor.m_deviceMask = 0b1;
            Ptr<ShaderResourceGroupPool> first = new ShaderResourceGroupPool();
            Ptr<ShaderResourceGroupPool> second = new ShaderResourceGroupPool();
            // The chain stops at the first failure, so a pool is not initialised with a layout
            // that could not be finalized. The result flows into groupsReady and ends up as exit
            // code 4.
            const bool initialized = finalized && first->Init(descriptor) == ResultCode::Success && second->Init(descriptor) == ResultCode::Success;
            Ptr<DeviceShaderResourceGroupPool> firstDevice = first->GetDeviceObject<DeviceShaderResourceGroupPool>(0);
            Ptr<DeviceShaderResourceGroupPool> secondDevice = second->GetDeviceObject<DeviceShaderResourceGroupPool>(0);

            VQ::JobManagerDesc jobs;
            jobs.m_workerThreads.resize(2);
            VQ::JobManager manager(jobs);
            VQ::JobContext context(manager);
            VQ::JobContext::SetGlobalContext(&context);

            std::vector<Ptr<VqTest::Rhi::TestDeviceImage>> images;
            std::vector<Ptr<DeviceResourceView>> views;
            // Builds group data that refers to a view of a new image. The image and its view are
            // kept in the vectors outside, since the data is used long after this function has
            // returned, by the frame's compile and once more after it.
            const auto dataWithAView = [&]()
            {
                images.push_back(new VqTest::Rhi::TestDeviceImage);
                images.back()->Init(m_rhi.Device(0));
                views.push_back(images.back()->GetResourceView(ImageViewDescriptor()));
                DeviceShaderResourceGroupData data(layout.get());
                data.SetImageView(data.FindShaderInputImageIndex(VQ::Name("Albedo")), static_cast<const DeviceImageView*>(views.back().get()));
                return data;
            };
            // Four slices of one group each: while the frame's thread helps with one, workers take the others.
            std::vector<Ptr<VqTest::Rhi::TestDeviceShaderResourceGroup>> queued;
            bool groupsReady = initialized;
            for (int index = 0; index < 4; ++index)
            {
                queued.push_back(new VqTest::Rhi::TestDeviceShaderResourceGroup(0));
                groupsReady = groupsReady && firstDevice->InitGroup(*queued.back()) == ResultCode::Success;
                firstDevice->QueueForCompile(*queued.back(), dataWithAView());
            }
            // Belongs to the second pool and is not queued, so the frame does not compile it. It
            // is reached only by the direct compile from the hook and by the one after the frame.
            Ptr<VqTest::Rhi::TestDeviceShaderResourceGroup> other = new VqTest::Rhi::TestDeviceShaderResourceGroup(0);
            groupsReady = groupsReady && secondDevice->InitGroup(*other) == ResultCode::Success;
            const DeviceShaderResourceGroupData otherData = dataWithAView();
            // Taken here because the frame calls below are made on this same thread. The hook uses
            // it to tell the frame's own thread from a worker.
            const std::thread::id frameThread = std::this_thread::get_id();
            // Decides which worker makes the attempt: exchange returns false to the first one and
            // true to those after it, so the foreign compile is tried once however many slices the
            // workers run.
            std::atomic_bool entered{ false };
            // Stays empty if no worker ever entered the hook. An empty optional does not compare
            // equal to a result code, so that run ends with exit code 5 and does not pass as
            // refused.
            std::optional<ResultCode> fromTheHook;
            m_rhi.Log().RunOn("SrgPool0.CompileGroupInternal 4",
                [&]
                {
                    // Holding the frame's thread in its slice leaves the others to the workers;
                    // otherwise it might compile all four slices itself. The wait is bounded at
                    // five seconds, well inside the ten-second deadline, so a run in which no
                    // worker arrives still ends with an exit code.
                    if (std::this_thread::get_id() == frameThread)
                    {
                        // The frame's thread holds every pool's phase: the compile from a worker is the one in question.
                        VqFrameworkTest::WaitFor([&] { return entered.load(); }, std::chrono::seconds(5));
                    }
                    else if (!entered.exchange(true))
                    {
                        fromTheHook = secondDevice->Compile(*other, otherData);
                    }
                });
            FrameSchedulerCompileRequest request;
            request.m_jobPolicy = JobPolicy::Parallel;
            // One group for each job turns the four queued groups into four slices, which gives
            // the workers something to take while the frame's thread waits.
            request.m_shaderResourceGroupCompilesPerJob = 1;
            const bool framed = m_scheduler.BeginFrame() == ResultCode::Success && m_scheduler.Compile(request).IsSuccess();
            m_scheduler.Execute(JobPolicy::Parallel);
            const bool ended = m_scheduler.EndFrame() == ResultCode::Success;
            // An empty function removes the hook. It must be gone before the direct compile below,
            // which is a group compile as well and is meant to run undisturbed.
            m_rhi.Log().RunOn("SrgPool0.CompileGroupInternal 4", {});
            // A refusal means three things together: the result code says so, the group's data
            // still has no view, and the assertion text was raised exactly once. A compile that
            // reported a refusal but had already stored its data fails the second condition.
            const bool refused = fromTheHook == ResultCode::InvalidOperation &&
                other->GetData().GetImageView(ShaderInputImageIndex(0), 0) == nullptr &&
                trace.Asserts() == std::vector<std::string>{ "A group cannot be compiled at once from inside a compile phase while its pool compiles" };
            // After the frame the same compile is taken.
            const bool compiledAfter = secondDevice->Compile(*other, otherData) == ResultCode::Success &&
                other->GetData().GetImageView(ShaderInputImageIndex(0), 0) == otherData.GetImageView(ShaderInputImageIndex(0), 0);
            VQ::JobContext::SetGlobalContext(nullptr);
            // The conditions are tested in order, so the first problem decides the code: 4 for the
            // preparation or the frame, 5 for the refusal, 6 for the compile afterwards. Later
            // results mean little once an earlier one has failed, and the order reflects that.
            std::_Exit(!groupsReady || !framed || !ended ? 4 : !refused ? 5 : !compiledAfter ? 6 : 0);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "")
            << "exit code 4: no whole frame, 5: the compile from the hook was not refused, 6: the compile after the frame; an abort: the frame never ended";
    }

    //! Calls the hook from one of the scheduler's callbacks into a producer, by the callback's name.
    class HookedProducer final : public ScopeProducer
    {
    public:
        HookedProducer(const char* id, std::function<void(const std::string&)> hook)
            : ScopeProducer(VQ::Name(id), 0)
            , m_hook(std::move(hook))
        {
        }
        // The strings are the method names exactly as the tests spell them in their tables. A hook
        // compares them with the callback it waits for, so a different spelling here would leave
        // that hook idle and its test without the event it is about.
        void SetupFrameGraphDependencies(FrameGraphInterface) override { m_hook("SetupFrameGraphDependencies"); }
        void CompileResources(const FrameGraphCompileContext&) override { m_hook("CompileResources"); }
        void BuildCommandList(const FrameGraphExecuteContext&) override { m_hook("BuildCommandList"); }

    private:
        std::function<void(const std::string&)> m_hook;
    };

    //! The same hook from the frame events of one device.
    class HookedFrameEvents final : public FrameEventBus::Handler
    {
    public:
        // Connects by the address of the device, so the handler hears the events of that device
        // and not those of others. A test that wants both devices makes two handlers.
        HookedFrameEvents(const Device& device, std::function<void(const std::string&)> hook)
            : m_hook(std::move(hook))
        {
            // Connecting comes last, once the hook has been stored, because an event may call it
            // from this point on.
            BusConnect(&device);
        }
        // Disconnects while the hook still exists. Tests also use this to limit a handler to part
        // of a test: leaving the block in which it was declared ends its influence on the frames
        // that follow.
        ~HookedFrameEvents() override { BusDisconnect(); }
        void OnFrameBegin() override { m_hook("OnFrameBegin"); }
        void OnFrameCompile() override { m_hook("OnFrameCompile"); }
        void OnFrameCompileEnd(FrameGraph&) override { m_hook("OnFrameCompileEnd"); }
        void OnFrameEnd() override { m_hook("OnFrameEnd"); }

    private:
        std::function<void(const std::string&)> m_hook;
    };

    // A listener of the first device's frame begin ends the frame: the devices after it are not begun into the
    // frame that ended (their listeners would hear of a begin with no end), and the next frame runs whole.
    TEST_F(FrameSchedulerTest, AFrameEndedFromTheFirstDevicesBeginBeginsNoOtherDevice)
    {
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            ValidationScope scope(validation);
            std::vector<std::string> heard;
            // Limits the early end to the first frame. The second frame of the same round raises
            // the same event and has to run through.
            bool ended = false;
            HookedFrameEvents first(m_rhi.Device(0),
                [this, &heard, &ended](const std::string& event)
                {
                    heard.push_back("0 " + event);
                    if (event == "OnFrameBegin" && !ended)
                    {
                        ended = true;
                        EXPECT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
                    }
                });
            HookedFrameEvents second(m_rhi.Device(1), [&heard](const std::string& event) { heard.push_back("1 " + event); });
            VqTest::RecordingTrace trace;
            ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
            // Device 0 begins, its listener ends the frame, and the end is announced for both
            // devices before BeginFrame returns. The entry that must not appear is "1
            // OnFrameBegin": it would follow the end and leave device 1 in a frame that nobody
            // ends. BeginFrame itself still reports success.
            EXPECT_EQ(heard, (std::vector<std::string>{ "0 OnFrameBegin", "0 OnFrameEnd", "1 OnFrameEnd" }));
            // After its listeners have run, BeginFrame must notice that the frame has gone. A root
            // producer imported anyway would be left over outside any frame.
            EXPECT_EQ(m_scheduler.FindScopeProducer(VQ::Name("Root1")), nullptr) << "nothing is imported into the ended frame";
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{});

            heard.clear();
            ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
            ExpectTheBegunFrameRunsAProducerWhole();
            // Device 1 heard an end without a begin in the frame before. In this one it hears
            // exactly one of each, so the two are in step again.
            EXPECT_EQ(std::count(heard.begin(), heard.end(), "1 OnFrameBegin"), 1);
            EXPECT_EQ(std::count(heard.begin(), heard.end(), "1 OnFrameEnd"), 1);
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        }
    }

    // A listener of the first device's frame end begins the next frame from inside the end: the frame that ends
    // must not take the new frame's root producers with it, nor end the later devices again in the frame they
    // were just begun into. Whether the early begin is refused or taken, the next frame runs whole, with its
    // roots, and every device alternates between beginning and ending frames.
    TEST_F(FrameSchedulerTest, AFrameBegunFromTheFirstDevicesEndKeepsItsRootsOrIsRefused)
    {
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            ValidationScope scope(validation);
            VqTest::RecordingTrace trace;
            ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
            // Serves as the result of the nested begin and as the guard that it is tried once.
            // While it is empty the listener has not acted; afterwards the value tells which of
            // the permitted outcomes took place.
            std::optional<ResultCode> begunInside;
            {
                // Declared in a block of its own so that the handler is disconnected as soon as
                // this end has returned. The frames run below then see no listener.
                HookedFrameEvents first(m_rhi.Device(0),
                    [this, &begunInside](const std::string& event)
                    {
                        if (event == "OnFrameEnd" && !begunInside)
                        {
                            begunInside = m_scheduler.BeginFrame();
                        }
                    });
                ASSERT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
            }
            ASSERT_TRUE(begunInside.has_value());
            // Three outcomes are allowed. Success means that the next frame is open already. Fail
            // means that it was opened but a device refused, so it has to be ended first. Any
            // other code means that nothing was opened. The next step begins a frame in the last
            // two cases.
            if (*begunInside == ResultCode::Fail)
            {
                EXPECT_EQ(m_scheduler.EndFrame(), ResultCode::Success) << "a frame that failed to begin is ended";
            }
            if (*begunInside != ResultCode::Success)
            {
                ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
            }
            EXPECT_NE(m_scheduler.FindScopeProducer(VQ::Name("Root0")), nullptr);
            EXPECT_NE(m_scheduler.FindScopeProducer(VQ::Name("Root1")), nullptr);

            // The log is not cleared in this test, so the number from before the frame is noted
            // and an increase of exactly one is expected.
            const int rootsCompiled = m_rhi.Log().Count("Scope.CompileInternal Root1");
            ExpectTheBegunFrameRunsAProducerWhole();
            EXPECT_EQ(m_rhi.Log().Count("Scope.CompileInternal Root1"), rootsCompiled + 1) << "the root of device 1 is in the frame";
            for (const char* device : { "Device0", "Device1" })
            {
                SCOPED_TRACE(device);
                // Starting with an end makes a begin the first acceptable entry. From there every
                // call has to differ from the one before it, and the check after the loop demands
                // that the last one is an end.
                std::string previous = "EndFrameInternal";
                for (const std::string& call : DeviceFrameCalls())
                {
                    if (call.rfind(device, 0) == 0)
                    {
                        // One more character than the device's name is skipped, for the dot:
                        // "Device0.BeginFrameInternal" becomes "BeginFrameInternal". The tests
                        // further down put the dot into the name itself and skip just its length.
                        const std::string what = call.substr(std::strlen(device) + 1);
                        EXPECT_NE(what, previous) << "a device is begun or ended twice in a row";
                        previous = what;
                    }
                }
                EXPECT_EQ(previous, "EndFrameInternal");
            }
            // A refused begin may well report an error, so the list is not required to be empty.
            // What must not appear is the report of a device being begun or ended in the wrong
            // state.
            for (const std::string& error : trace.Errors())
            {
                EXPECT_EQ(error.find("Device is currently processing a frame"), std::string::npos) << error;
            }
        }
    }

    // A listener of the first device's frame end ends the frame again from inside the end: the devices after it
    // are ended once, by the end under way, and the next frame runs whole.
    TEST_F(FrameSchedulerTest, AFrameEndedAgainFromTheFirstDevicesEndEndsEveryDeviceOnce)
    {
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            ValidationScope scope(validation);
            // Cleared in each round because the complete list of device calls is compared below,
            // and the second round would otherwise still see the first.
            m_rhi.Log().Clear();
            ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
            std::optional<ResultCode> endedInside;
            {
                HookedFrameEvents first(m_rhi.Device(0),
                    [this, &endedInside](const std::string& event)
                    {
                        // The optional is still empty while the nested EndFrame runs, as it is
                        // assigned once that call has returned. The condition therefore does not
                        // stop a second nested end if the event were raised again inside it; the
                        // scheduler itself must not announce the end twice.
                        if (event == "OnFrameEnd" && !endedInside)
                        {
                            endedInside = m_scheduler.EndFrame();
                        }
                    });
                ASSERT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
            }
            // Only the fact that the nested end ran is checked, not its result, so the scheduler
            // is free to refuse it or to accept it. The device calls below are what count.
            ASSERT_TRUE(endedInside.has_value());
            EXPECT_EQ(DeviceFrameCalls(), (std::vector<std::string>{ "Device0.BeginFrameInternal", "Device1.BeginFrameInternal",
                                              "Device0.EndFrameInternal", "Device1.EndFrameInternal" }));

            ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
            ExpectTheBegunFrameRunsAProducerWhole();
        }
    }

    // The callbacks a frame runs (a pass's, a frame listener's, the back end's own), and the scheduler shut down
    // from inside each of them (its owner stopping the renderer), or between the frame's calls: the call that ran
    // the callback does not report success for a scheduler that is no longer started, each device ends the frame
    // once, and a scheduler started again runs a whole frame on devices that are out of the frame they were in.
    TEST(FrameScheduler, ShutDownFromInsideAFramesCallbacksOrMidFrameItStartsAgainAndRunsWholeFrames)
    {
        // The callback, and the frame call that runs it (none for those whose call has no result to report).
        const std::pair<const char*, const char*> rows[] = { { "OnFrameBegin", "BeginFrame" }, { "Device0.BeginFrameInternal", "BeginFrame" },
            { "Device1.BeginFrameInternal", "BeginFrame" }, { "SetupFrameGraphDependencies", "Compile" }, { "OnFrameCompile", "Compile" },
            { "Compiler.CompileInternal 3", "Compile" }, { "OnFrameCompileEnd", "Compile" }, { "CompileResources", "Compile" },
            { "BuildCommandList", nullptr }, { "OnFrameEnd", nullptr }, { "Device0.EndFrameInternal", nullptr },
            { "between Compile and Execute", nullptr } };
        for (const auto& [where, call] : rows)
        {
            SCOPED_TRACE(where);
            // Each row gets its own thirty seconds, and the label names the row, so a hang can be
            // traced to the callback that caused it.
            VqTest::Deadline deadline(std::string("a shutdown from ") + where, std::chrono::seconds(30));
            TestRhiEnvironment rhi(2);
            ValidationScope validation;
            VqTest::RecordingTrace trace;
            FrameScheduler scheduler;
            ASSERT_EQ(scheduler.Init(0b11, {}), ResultCode::Success);
            int shutdowns = 0;
            // Acts on the first matching callback and counts the matches. The counter is raised
            // before the shutdown runs, so a callback raised by the shutdown itself cannot start a
            // second one; it would raise the count and fail the check for exactly 1 below. The
            // name is copied into the lambda, which also avoids capturing a structured binding
            // directly.
            const auto hook = [&scheduler, &shutdowns, where = std::string(where)](const std::string& callback)
            {
                if (callback == where && shutdowns++ == 0)
                {
                    scheduler.Shutdown();
                    EXPECT_FALSE(scheduler.IsInitialized()) << "asked from inside, still answered at once";
                }
            };
            // The same hook is attached to the frame events, to a producer and to the back end's
            // calls, and the driver calls it once by hand between Compile and Execute. A row's
            // name is meant to match in one of these places.
            HookedFrameEvents events(rhi.Device(0), hook);
            HookedProducer producer("Stopper", hook);
            rhi.Log().RunOn(where, [&hook, where = std::string(where)]() { hook(where); });
            // Drops what the scheduler's start has logged, so the counts of device calls below
            // belong to this one frame.
            rhi.Log().Clear();

            // The frame, as its driver makes it, whatever its own callbacks did to the scheduler meanwhile.
            std::map<std::string, bool> succeeded;
            succeeded["BeginFrame"] = scheduler.BeginFrame() == ResultCode::Success;
            // A driver whose BeginFrame failed makes no further calls except the end. For rows
            // that stop the scheduler during the begin, the entry for Compile is then simply not
            // made.
            if (succeeded["BeginFrame"])
            {
                scheduler.ImportScopeProducer(producer);
                succeeded["Compile"] = scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess();
                hook("between Compile and Execute");
                scheduler.Execute(JobPolicy::Serial);
            }
            // Called although the scheduler may have been stopped long before, just as a driver
            // unaware of that would do. Its result is not looked at; the counts below show that
            // the devices were not ended a second time by it.
            scheduler.EndFrame();
            // Removes the hook before the scheduler is started again, so the fresh frame runs
            // without it.
            rhi.Log().RunOn(where, nullptr);
            EXPECT_EQ(shutdowns, 1) << "the callback ran";
            EXPECT_FALSE(scheduler.IsInitialized());
            if (call != nullptr)
            {
                EXPECT_FALSE(succeeded[call]) << call << " reported a success for a scheduler shut down under it";
            }
            // Both devices are counted, since the shutdown has to take the whole frame down. For a
            // shutdown in mid-frame this is the end made by the shutdown, and neither the
            // interrupted call nor the driver's EndFrame may add another.
            EXPECT_EQ(rhi.Log().Count("Device0.EndFrameInternal"), 1);
            EXPECT_EQ(rhi.Log().Count("Device1.EndFrameInternal"), 1);

            rhi.Log().Clear();
            // Starting and running again is the real proof that the devices were released: a
            // device left inside its old frame would refuse the new begin.
            ASSERT_EQ(scheduler.Init(0b11, {}), ResultCode::Success);
            std::vector<std::string> calls;
            Reader reader("Fresh", 0, calls);
            ASSERT_EQ(scheduler.BeginFrame(), ResultCode::Success);
            ASSERT_EQ(scheduler.ImportScopeProducer(reader), ResultCode::Success);
            ASSERT_TRUE(scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
            scheduler.Execute(JobPolicy::Serial);
            ASSERT_EQ(scheduler.EndFrame(), ResultCode::Success);
            EXPECT_EQ(calls, (std::vector<std::string>{ "Setup Fresh", "Compile Fresh without view", "Build Fresh on device 0" }));
            EXPECT_EQ(rhi.Log().Count("Device0.BeginFrameInternal"), 1);
            EXPECT_EQ(rhi.Log().Count("Device1.EndFrameInternal"), 1);
            scheduler.Shutdown();
        }
    }
    // A callback of the frame's compile or recording ends the frame (a pass or a frame listener giving up on it):
    // the scheduler still walks the graph, the producers and the executer's groups, so the frame is not ended
    // under it. The producers after the one that asked run whole, no device is begun or ended twice in a row, and
    // the next frame runs whole. Each row runs in a child process: a walk into freed groups ends it.
    TEST(FrameScheduler, AFrameEndedFromInsideItsCompileOrRecordingRunsWhole)
    {
        //! Set up after the scope that ends the frame, so that it is compiled and recorded after it.
        class After final : public ScopeProducer
        {
        public:
            explicit After(std::vector<std::string>& calls)
                : ScopeProducer(VQ::Name("After"), 0)
                , m_calls(calls)
            {
            }
            void SetupFrameGraphDependencies(FrameGraphInterface frameGraph) override
            {
                // Fixes the order that the test depends on. Without it the sort might place After,
                // imported last, ahead of Ender, much as it puts Second before First in the first
                // test, and nothing would be left to run after the frame was ended. In the second
                // frame no scope named "Ender" is imported, and the frame still has to compile.
                frameGraph.ExecuteAfter(VQ::Name("Ender"));
                m_calls.push_back("Setup");
            }
            void CompileResources(const FrameGraphCompileContext&) override { m_calls.push_back("Compile"); }
            void BuildCommandList(const FrameGraphExecuteContext&) override { m_calls.push_back("Build"); }

        private:
            std::vector<std::string>& m_calls;
        };

        for (const bool validation : { true, false })
        {
            for (const char* where : { "OnFrameCompile", "OnFrameCompileEnd", "CompileResources", "BuildCommandList" })
            {
                const std::string callbackName = where;
                SCOPED_TRACE(callbackName + (validation ? ", validation on" : ", validation off"));
                const auto run = [&]()
                {
                    // A watchdog for the child: after twenty seconds it ends the process with code
                    // 3, so a hang becomes a failed row. The thread is detached because the normal
                    // way out is _Exit, which does not wait for it.
                    std::thread([]() {
                        std::this_thread::sleep_for(std::chrono::seconds(20));
                        std::_Exit(3);
                    }).detach();
                    TestRhiEnvironment rhi(2);
                    ValidationScope scope(validation);
                    FrameScheduler scheduler;
                    // Code 5 marks a failed preparation and keeps it apart from 4, a frame that
                    // went wrong.
                    if (scheduler.Init(0b11, {}) != ResultCode::Success)
                    {
                        std::_Exit(5);
                    }
                    // Set before the nested end, so events raised by that call cannot ask for yet
                    // another one.
                    bool ended = false;
                    const auto hook = [&](const std::string& callback)
                    {
                        if (callback == callbackName && !ended)
                        {
                            ended = true;
                            scheduler.EndFrame();
                        }
                    };
                    HookedFrameEvents events(rhi.Device(0), hook);
                    HookedProducer ender("Ender", hook);
                    std::vector<std::string> calls;
                    After after(calls);

                    // The frame as its driver makes it, whatever its callbacks asked for.
                    bool sound = scheduler.BeginFrame() == ResultCode::Success;
                    // The call stands before "&& sound" on purpose. Written the other way round, a
                    // false value from an earlier step would skip the import itself, and the rest
                    // of the scenario would run differently from what is being tested.
                    sound = scheduler.ImportScopeProducer(ender) == ResultCode::Success && sound;
                    sound = scheduler.ImportScopeProducer(after) == ResultCode::Success && sound;
                    if (scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess())
                    {
                        scheduler.Execute(JobPolicy::Serial);
                    }
                    // The end that the frame's driver owes. The nested request came while the
                    // scheduler was still walking its lists, so this is the call after which the
                    // frame has to be over; its result is left open because the earlier request
                    // may have been carried out already.
                    scheduler.EndFrame();
                    // Makes sure that the hook fired at all. Otherwise a row whose callback never
                    // came would pass as an ordinary frame.
                    sound = ended && sound;
                    // The exact list proves that After was neither cut short nor run twice once
                    // Ender had asked for the end.
                    sound = calls == std::vector<std::string>{ "Setup", "Compile", "Build" } && sound;

                    calls.clear();
                    sound = scheduler.BeginFrame() == ResultCode::Success && scheduler.ImportScopeProducer(after) == ResultCode::Success &&
                        scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess() && sound;
                    scheduler.Execute(JobPolicy::Serial);
                    sound = scheduler.EndFrame() == ResultCode::Success && sound;
                    sound = calls == std::vector<std::string>{ "Setup", "Compile", "Build" } && sound;
                    for (const char* device : { "Device0.", "Device1." })
                    {
                        // The same alternation as in the test of the nested begin: starting from
                        // an end, each device call must differ from the previous one, and the last
                        // must be an end. Here it covers both frames, since the log is not cleared
                        // between them.
                        std::string previous = "EndFrameInternal";
                        for (const std::string& call : rhi.Log().Calls())
                        {
                            if (call.rfind(device, 0) == 0 && call.find("FrameInternal") != std::string::npos)
                            {
                                const std::string what = call.substr(std::strlen(device));
                                sound = what != previous && sound;
                                previous = what;
                            }
                        }
                        sound = previous == "EndFrameInternal" && sound;
                    }
                    scheduler.Shutdown();
                    // Leaves without running destructors. Code 0 is what the parent expects, 4
                    // stands for a failed condition, and a crash shows as a signal instead of a
                    // code.
                    std::_Exit(sound ? 0 : 4);
                };
                EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << "exit code 4: a frame not run whole; a signal: a walk into freed state";
            }
        }
    }
    // A producer imported once the frame's graph is closed (by a frame listener or a producer while the frame
    // compiles or records, or by the driver between Compile and Execute) can no longer be set up in this frame:
    // the import is refused, not reported as done for a producer that never runs.
    TEST_F(FrameSchedulerTest, AProducerImportedOnceTheGraphIsClosedIsRefusedOrRuns)
    {
        for (const char* where : { "OnFrameCompile", "OnFrameCompileEnd", "CompileResources", "between Compile and Execute", "BuildCommandList" })
        {
            const std::string callbackName = where;
            SCOPED_TRACE(callbackName);
            std::vector<std::string> lateCalls;
            // Not imported up front but from the hook, once the graph is closed. It has its own
            // vector, so its calls are not mixed with those of the producer that opens the way for
            // it.
            Reader late("Late", 0, lateCalls);
            std::optional<ResultCode> imported;
            const auto hook = [&](const std::string& callback)
            {
                // The optional is the one-shot guard and the result in one. A callback that comes
                // again later does not import the producer a second time.
                if (callback == callbackName && !imported)
                {
                    imported = m_scheduler.ImportScopeProducer(late);
                }
            };
            HookedFrameEvents events(m_rhi.Device(0), hook);
            HookedProducer opener("Opener", hook);
            ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
            ASSERT_EQ(m_scheduler.ImportScopeProducer(opener), ResultCode::Success);
            // The late import, whether taken or refused, must not spoil the frame for the others:
            // the compile and the end are still expected to succeed.
            ASSERT_TRUE(m_scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
            hook("between Compile and Execute");
            m_scheduler.Execute(JobPolicy::Serial);
            ASSERT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
            ASSERT_TRUE(imported.has_value());
            // A refusal needs no further check. Only an import that reported success carries a
            // promise, and it is then held to it: the producer must have been set up, compiled and
            // recorded, once each.
            if (*imported == ResultCode::Success)
            {
                EXPECT_EQ(lateCalls, (std::vector<std::string>{ "Setup Late", "Compile Late without view", "Build Late on device 0" }))
                    << "a producer whose import succeeded runs";
            }
        }
    }

    // Started again by the frame's driver between BeginFrame and EndFrame, the scheduler would replace the graph and
    // the root producers that the open frame has already imported, and its Compile would walk destroyed producers.
    TEST_F(FrameSchedulerTest, StartedAgainWhileAFrameIsOpenItRefusesAndTheFrameRunsWhole)
    {
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            ValidationScope scope(validation);
            VqTest::RecordingTrace trace;
            std::vector<std::string> calls;
            Reader reader("Open", 0, calls);
            m_rhi.Log().Clear();
            ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
            // Asks for the smaller mask 0b1 while the frame is open on 0b11. If that were
            // accepted, device 1 would drop out of the scheduler after having been begun, which is
            // why its end is counted further down.
            EXPECT_EQ(m_scheduler.Init(0b1, {}), ResultCode::InvalidOperation);
            // The text is expected in both rounds, so this refusal is reported with validation off
            // too. A refused compile differs in this: it is reported only with validation on.
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "FrameScheduler: The frame scheduler cannot be started again while a frame is in progress." });
            ASSERT_EQ(m_scheduler.ImportScopeProducer(reader), ResultCode::Success);
            ASSERT_TRUE(m_scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
            m_scheduler.Execute(JobPolicy::Serial);
            ASSERT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
            EXPECT_EQ(calls, (std::vector<std::string>{ "Setup Open", "Compile Open without view", "Build Open on device 0" }));
            EXPECT_EQ(m_rhi.Log().Count("Device1.EndFrameInternal"), 1) << "the frame stays on the mask it began with";
        }
        // Outside a frame a new start replaces the old one: the next frame runs on the new mask.
        ASSERT_EQ(m_scheduler.Init(0b1, {}), ResultCode::Success);
        // Drops the calls of the earlier rounds, which ran on both devices, so that the two counts
        // below speak for the new mask alone.
        m_rhi.Log().Clear();
        ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
        ASSERT_TRUE(m_scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
        m_scheduler.Execute(JobPolicy::Serial);
        ASSERT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
        EXPECT_EQ(m_rhi.Log().Count("Device0.BeginFrameInternal"), 1);
        // With the mask 0b1 the second device is left alone although the system still has it. The
        // scheduler's mask, and not the number of devices, decides who takes part.
        EXPECT_EQ(m_rhi.Log().Count("Device1.BeginFrameInternal"), 0);
    }

    TEST_F(FrameSchedulerTest, AProducerImportedTwiceWithValidationOffRunsOnce)
    {
        // With validation off the result codes of the two imports are not the subject, so they are
        // ignored. What is fixed is the effect: one producer in the frame.
        ValidationScope off(false);
        std::vector<std::string> calls;
        Reader producer("Twice", 0, calls);
        BeginFrameWithTheReadersImage();
        m_scheduler.ImportScopeProducer(producer);
        m_scheduler.ImportScopeProducer(producer);
        RunTheBegunFrame();
        EXPECT_EQ(calls, (std::vector<std::string>{ "Setup Twice", "Compile Twice with view", "Build Twice on device 0" }));
        // Looks below the producer's own callbacks: the scope itself was activated once. A second
        // activation could hide behind a correct list of calls.
        EXPECT_EQ(m_rhi.Log().Count("Scope.ActivateInternal Twice"), 1);
    }
    TEST_F(FrameSchedulerTest, AProducerRenamedAfterItsImportRunsOnceUnderItsNewId)
    {
        // Given another id after its import, imported again or not: compiled and recorded once, under the new id.
        for (const bool importedAgain : { false, true })
        {
            ValidationScope scope(true);
            VqTest::RecordingTrace trace;
            std::vector<std::string> calls;
            Reader producer("Before", 0, calls);
            BeginFrameWithTheReadersImage();
            EXPECT_EQ(m_scheduler.ImportScopeProducer(producer), ResultCode::Success);
            // Changes the id while the scheduler already holds the producer under the old one.
            // From here on the scheduler must reach it by the new id, in its lookup as well as in
            // the graph.
            producer.InitScope(VQ::Name("After"), HardwareQueueClass::Graphics, 0);
            if (importedAgain)
            {
                // The producer is in the frame already, so importing it again under its new name
                // is refused as a duplicate. That refusal must not remove the first import, which
                // the single run below confirms.
                EXPECT_EQ(m_scheduler.ImportScopeProducer(producer), ResultCode::InvalidArgument);
            }
            RunTheBegunFrame();
            EXPECT_EQ(calls, (std::vector<std::string>{ "Setup After", "Compile After with view", "Build After on device 0" })) << importedAgain;
            EXPECT_TRUE(trace.Asserts().empty()) << importedAgain;
        }
    }

    TEST_F(FrameSchedulerTest, ARenameToTheIdOfAnotherProducerOfTheFrameIsRefusedAndChangesNothing)
    {
        for (const bool validation : { true, false })
        {
            ValidationScope scope(validation);
            VqTest::RecordingTrace trace;
            std::vector<std::string> calls;
            Reader first("First", 0, calls);
            Reader second("Second", 0, calls);
            BeginFrameWithTheReadersImage();
            ASSERT_EQ(m_scheduler.ImportScopeProducer(first), ResultCode::Success);
            ASSERT_EQ(m_scheduler.ImportScopeProducer(second), ResultCode::Success);
            // Tries to change three things in one call: the id, the queue class and the device.
            // The id belongs to another producer of the frame, so the call has to be turned down
            // as a whole; the four checks below make sure that the queue and the device were not
            // changed either.
            first.InitScope(VQ::Name("Second"), HardwareQueueClass::Compute, 1);
            // One report in either mode: the collision is pointed out with validation off as well.
            EXPECT_EQ(trace.Errors().size(), 1u) << validation;
            EXPECT_EQ(first.GetScopeId(), VQ::Name("First")) << validation;
            EXPECT_EQ(first.GetScope()->GetId(), VQ::Name("First")) << validation;
            EXPECT_EQ(first.GetScope()->GetHardwareQueueClass(), HardwareQueueClass::Graphics) << validation;
            EXPECT_EQ(first.GetDeviceIndex(), 0) << validation;
            RunTheBegunFrame();
            // Sorted because the order of the two scopes in the graph is of no interest here. The
            // comparison still requires each of the six calls exactly once.
            std::sort(calls.begin(), calls.end());
            EXPECT_EQ(calls,
                (std::vector<std::string>{ "Build First on device 0", "Build Second on device 0", "Compile First with view",
                                           "Compile Second with view", "Setup First", "Setup Second" }))
                << validation;
        }
    }

    TEST(FrameScheduler, AProducerMadeBeforeTheBackEndIsRefusedUntilItsScopeIsInitialised)
    {
        VqTest::RecordingTrace trace;
        std::vector<std::string> calls;
        // Brought up after the producer, torn down after it too.
        std::optional<TestRhiEnvironment> rhi;
        // Made before any back end is up (a tool instantiating pass templates): it has no scope yet.
        Reader early("Early", 0, calls);
        // Brings the back end up only now, after the producer has been made. The optional is
        // declared before the producer, so the back end is also destroyed after it.
        rhi.emplace(1);
        FrameScheduler scheduler;
        ASSERT_EQ(scheduler.Init(0b1, {}), ResultCode::Success);
        Ptr<VqTest::Rhi::TestImage> image = new VqTest::Rhi::TestImage();
        image->InitOnDevices(0b1, ImageDescriptor());
        // Runs one frame around the import. Only the result of the import differs between the
        // calls; the frame itself has to compile and end either way, so a refused producer does
        // not take the frame down with it.
        const auto runFrame = [&](ResultCode expectedImport)
        {
            ASSERT_EQ(scheduler.BeginFrame(), ResultCode::Success);
            ASSERT_EQ(scheduler.GetAttachmentDatabase().ImportImage(VQ::Name("Image"), Ptr<Image>(image.get())), ResultCode::Success);
            EXPECT_EQ(scheduler.ImportScopeProducer(early), expectedImport);
            ASSERT_TRUE(scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
            scheduler.Execute(JobPolicy::Serial);
            ASSERT_EQ(scheduler.EndFrame(), ResultCode::Success);
        };
        // The producer has no scope that could be put into a graph. The import says so with
        // InvalidArgument, and none of the producer's callbacks is called.
        runFrame(ResultCode::InvalidArgument);
        EXPECT_TRUE(calls.empty());
        EXPECT_FALSE(trace.Errors().empty());

        // Initialised once the back end is up, it gets its scope and takes part in the next frame.
        early.InitScope(VQ::Name("Early"), HardwareQueueClass::Graphics, 0);
        // Checked before the scope is used in the next line. Initialising it by hand under the
        // same id is all the producer needs; it does not have to be made again.
        ASSERT_NE(early.GetScope(), nullptr);
        EXPECT_TRUE(early.GetScope()->IsInitialized());
        runFrame(ResultCode::Success);
        EXPECT_EQ(calls, (std::vector<std::string>{ "Setup Early", "Compile Early with view", "Build Early on device 0" }));
        scheduler.Shutdown();
    }

    // Frame-event listeners driven through the callback matrix, with validation on and off: from inside a frame's
    // begin they begin the frame again, ask the scheduler, disconnect themselves or another, end the frame, or shut
    // the scheduler down; each frame after that runs whole.
    struct ListenedScheduler
    {
        // Declared before the scheduler, so the device is there for the scheduler's start and
        // until after its shutdown.
        TestRhiEnvironment m_rhi{ 1 };
        FrameScheduler m_scheduler;
        ListenedScheduler() { EXPECT_EQ(m_scheduler.Init(0b1, {}), ResultCode::Success); }
        ~ListenedScheduler() { m_scheduler.Shutdown(); }
    };

    TEST(FrameScheduler, CallbackMatrixOverTheFrameBeginListenersWithValidationOnOrOff)
    {
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            ValidationScope scope(validation);
            VqTest::RecordingTrace trace;
            VqTest::CallbackCalls<ListenedScheduler> calls;
            calls.make = [] { return std::make_unique<ListenedScheduler>(); };
            // Wraps the matrix's plain callback in a frame-event handler and returns a token that
            // owns it. When the last copy of the token goes, the handler is destroyed and so
            // disconnected. This is how a listener can remove itself or another one from inside
            // the event.
            calls.subscribe = [](ListenedScheduler& listened, std::function<void()> callback) -> VqTest::CallbackCalls<ListenedScheduler>::Token
            {
                auto handler = std::make_shared<HookedFrameEvents>(listened.m_rhi.Device(0),
                    [callback = std::move(callback)](const std::string& event)
                    {
                        // The handler receives all four frame events. Passing on only the begin
                        // gives the matrix one notification for each frame that is begun.
                        if (event == "OnFrameBegin")
                        {
                            callback();
                        }
                    });
                return std::shared_ptr<void>(handler, handler.get());
            };
            calls.trigger = [](ListenedScheduler& listened)
            {
                // From inside a frame's begin only the begin runs again: the rest of the frame is its driver's.
                FrameScheduler& scheduler = listened.m_scheduler;
                // A successful begin is not enough to go on, because a listener may have shut the
                // scheduler down during it. A listener may also just have ended the frame; the
                // calls below then find no frame open, and so their results are not asserted.
                if (scheduler.BeginFrame() == ResultCode::Success && scheduler.IsInitialized())
                {
                    std::vector<std::string> log;
                    Reader reader("Reader", 0, log);
                    scheduler.ImportScopeProducer(reader);
                    if (scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess())
                    {
                        scheduler.Execute(JobPolicy::Serial);
                    }
                    // Stays inside the block so that the reader, a local of it, leaves the frame
                    // before it is destroyed.
                    scheduler.EndFrame();
                }
            };
            calls.ask = [](ListenedScheduler& listened)
            {
                // Fixes a promise made to listeners: when they hear of the begin, the root
                // producer can be looked up already.
                EXPECT_NE(listened.m_scheduler.FindScopeProducer(VQ::Name("Root0")), nullptr) << "the root is imported before the event";
            };
            // Ending the frame takes the place of the matrix's clearing operation, since it lets
            // go of everything the frame has imported.
            calls.clear = [](ListenedScheduler& listened) { listened.m_scheduler.EndFrame(); };
            calls.destroyableFromInside = false; // the owner holds the scheduler; shutting it down from inside is tested above
            // Tells the matrix to expect that beginning a frame from inside a begin is refused,
            // and so causes no nested notification.
            calls.sameOperationRefusedFromInside = true;
            VqTest::RunCallbackMatrix(calls);

            // Whatever the listeners did, the device is out of its frame and a scheduler on it runs a whole one.
            ListenedScheduler after;
            // Uses a new environment and scheduler, independent of those the matrix made. The
            // trace spans both, so an assertion raised anywhere in this round fails the last
            // check.
            std::vector<std::string> log;
            Reader reader("After", 0, log);
            ASSERT_EQ(after.m_scheduler.BeginFrame(), ResultCode::Success);
            ASSERT_EQ(after.m_scheduler.ImportScopeProducer(reader), ResultCode::Success);
            ASSERT_TRUE(after.m_scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
            after.m_scheduler.Execute(JobPolicy::Serial);
            EXPECT_EQ(after.m_scheduler.EndFrame(), ResultCode::Success);
            EXPECT_EQ(log, (std::vector<std::string>{ "Setup After", "Compile After without view", "Build After on device 0" }));
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        }
    }
    // A producer goes while the frame it was imported into is under way: its owner destroys it between the frame's
    // calls, or a callback destroys it (its own, or another producer's; on a job thread when the groups record in
    // parallel). The scheduler never calls it again, the other producers run whole, and the next frame runs whole.
    // Each row runs in a child process: a call into the freed producer ends it instead of the test program.
    TEST(FrameScheduler, AProducerDestroyedDuringItsFrameIsNeverCalledAgain)
    {
        // One way for a producer to go during its frame. The rows combine the moment, the one who
        // destroys it, its place in the import order and the threading. The order matters because
        // setups follow it: when Other0 destroys the victim during its own setup, a victim
        // imported first has been set up already and one imported last is still to come.
        struct Row
        {
            const char* where;   // the callback, or the gap between the frame's calls, in which the producer goes
            const char* by;      // "owner" between calls, "itself" or "other" from inside a callback
            bool victimFirst;    // imported before the other producer
            bool parallel;       // the groups record on job threads
        };
        const Row rows[] = {
            { "between ImportScopeProducer and Compile", "owner", true, false },
            { "between Compile and Execute", "owner", true, false },
            { "SetupFrameGraphDependencies", "itself", true, false },
            { "SetupFrameGraphDependencies", "other", true, false },
            { "SetupFrameGraphDependencies", "other", false, false },
            { "CompileResources", "itself", true, false },
            { "CompileResources", "other", false, false },
            { "BuildCommandList", "itself", true, false },
            { "BuildCommandList", "other", false, false },
            { "BuildCommandList", "itself", true, true },
        };
        for (const Row& row : rows)
        {
            const std::string where = row.where;
            const std::string by = row.by;
            SCOPED_TRACE(where + " by " + by + (row.victimFirst ? ", imported first" : ", imported second") + (row.parallel ? ", parallel" : ""));
            const auto run = [&]()
            {
                std::thread([]() {
                    std::this_thread::sleep_for(std::chrono::seconds(20));
                    std::_Exit(3);
                }).detach();
                TestRhiEnvironment rhi(1);
                // Left empty for the serial rows, which run without a global job context. The
                // parallel row fills both and needs the manager before the context that refers to
                // it.
                std::unique_ptr<VQ::JobManager> jobs;
                std::unique_ptr<VQ::JobContext> jobContext;
                if (row.parallel)
                {
                    VQ::JobManagerDesc description;
                    description.m_jobManagerName = "Frame jobs";
                    description.m_workerThreads.resize(3);
                    jobs = std::make_unique<VQ::JobManager>(description);
                    jobContext = std::make_unique<VQ::JobContext>(*jobs);
                    VQ::JobContext::SetGlobalContext(jobContext.get());
                }
                FrameScheduler scheduler;
                if (scheduler.Init(0b1, {}) != ResultCode::Success)
                {
                    std::_Exit(5);
                }
                if (row.parallel)
                {
                    static_cast<VqTest::Rhi::TestFrameGraphExecuter&>(*scheduler.GetFrameGraphExecuter()).SetJobPolicy(JobPolicy::Parallel);
                }
                // Guards the list because recordings may run on job threads. The checks at the end
                // read it without the lock, which is fine once Execute has returned and no
                // recording is left.
                std::mutex callsMutex;
                std::vector<std::string> calls;
                std::atomic<bool> destroyed{ false };
                std::unique_ptr<HookedProducer> victim;
                const auto record = [&](const std::string& call)
                {
                    std::lock_guard lock(callsMutex);
                    calls.push_back(call);
                };
                const auto destroyVictim = [&]()
                {
                    // The flag is raised before the producer is freed. A callback that still
                    // reached it afterwards would find the flag set and be recorded with the
                    // prefix "freed ", provided the freed memory still let it get that far.
                    destroyed = true;
                    victim.reset();
                };
                victim = std::make_unique<HookedProducer>("Victim",
                    [&](const std::string& callback)
                    {
                        // Records before acting, because the captures of this lambda are gone once
                        // the producer has been destroyed.
                        record(std::string(destroyed ? "freed " : "") + "Victim " + callback);
                        if (by == "itself" && callback == where)
                        {
                            destroyVictim(); // the last statement: this hook goes with its producer
                        }
                    });
                // Enough others for the job threads to look producers up while the victim goes.
                std::vector<std::unique_ptr<HookedProducer>> others;
                for (int i = 0; i < 8; ++i)
                {
                    others.push_back(std::make_unique<HookedProducer>(("Other" + std::to_string(i)).c_str(),
                        [&, i](const std::string& callback)
                        {
                            record("Other" + std::to_string(i) + " " + callback);
                            // Only the first of the eight destroys the victim, and only once. The
                            // others stay ordinary producers whose calls must come out complete.
                            if (i == 0 && by == "other" && callback == where && !destroyed)
                            {
                                destroyVictim();
                            }
                        }));
                }
                // Stands for the owner acting between two calls of the frame. It is called at both
                // gaps and does something in the one that the row names, so callback rows pass
                // through it unchanged.
                const auto between = [&](const std::string& gap)
                {
                    if (by == "owner" && gap == where)
                    {
                        destroyVictim();
                    }
                };
                bool sound = scheduler.BeginFrame() == ResultCode::Success;
                if (row.victimFirst)
                {
                    sound = scheduler.ImportScopeProducer(*victim) == ResultCode::Success && sound;
                }
                for (const auto& other : others)
                {
                    sound = scheduler.ImportScopeProducer(*other) == ResultCode::Success && sound;
                }
                if (!row.victimFirst)
                {
                    sound = scheduler.ImportScopeProducer(*victim) == ResultCode::Success && sound;
                }
                between("between ImportScopeProducer and Compile");
                sound = scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess() && sound;
                between("between Compile and Execute");
                scheduler.Execute(row.parallel ? JobPolicy::Parallel : JobPolicy::Serial);
                // Asked while the frame is still open, so it is the victim's destruction and not
                // the end of the frame that must have taken it out of the lookup. It also fails a
                // row in which the victim was not destroyed at all.
                sound = destroyed && scheduler.FindScopeProducer(VQ::Name("Victim")) == nullptr && sound;
                sound = scheduler.EndFrame() == ResultCode::Success && sound;
                for (int i = 0; i < 8; ++i)
                {
                    // Each of the eight others has to appear once for each of the three callbacks,
                    // 24 entries in all. A walk that lost its place when the victim went would
                    // skip or repeat one of them.
                    for (const char* callback : { "SetupFrameGraphDependencies", "CompileResources", "BuildCommandList" })
                    {
                        sound = std::count(calls.begin(), calls.end(), "Other" + std::to_string(i) + " " + callback) == 1 && sound;
                    }
                }
                for (const std::string& call : calls)
                {
                    sound = call.rfind("freed ", 0) != 0 && sound;
                }

                calls.clear();
                // One surviving producer is enough for the second frame. Its three calls have to
                // be the whole list, so nothing of the first frame may run again.
                sound = scheduler.BeginFrame() == ResultCode::Success && scheduler.ImportScopeProducer(*others[0]) == ResultCode::Success &&
                    scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess() && sound;
                scheduler.Execute(JobPolicy::Serial);
                sound = scheduler.EndFrame() == ResultCode::Success && sound;
                sound = calls == std::vector<std::string>{ "Other0 SetupFrameGraphDependencies", "Other0 CompileResources", "Other0 BuildCommandList" } && sound;
                scheduler.Shutdown();
                VQ::JobContext::SetGlobalContext(nullptr);
                std::_Exit(sound ? 0 : 4);
            };
            EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << "exit code 4: a wrong frame; a signal: the freed producer was called";
        }
    }
    // Opens a frame on two schedulers at once and offers the same producer to both. The refusal
    // comes from the second scheduler; the import into the first stays valid, and its frame ends
    // normally.
    TEST(FrameScheduler, AProducerInAnotherSchedulersOpenFrameIsRefusedUntilThatFrameEnds)
    {
        // One scope is in one frame graph at a time, and the producer can tell only one scheduler that it went.
        TestRhiEnvironment rhi(1);
        VqTest::RecordingTrace trace;
        FrameScheduler first;
        FrameScheduler second;
        ASSERT_EQ(first.Init(0b1, {}), ResultCode::Success);
        ASSERT_EQ(second.Init(0b1, {}), ResultCode::Success);
        std::vector<std::string> calls;
        Reader producer("Shared", 0, calls);
        ASSERT_EQ(first.BeginFrame(), ResultCode::Success);
        ASSERT_EQ(second.BeginFrame(), ResultCode::Success);
        ASSERT_EQ(first.ImportScopeProducer(producer), ResultCode::Success);
        EXPECT_EQ(second.ImportScopeProducer(producer), ResultCode::InvalidArgument);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "FrameScheduler: Scope Shared is already imported by another frame scheduler." });
        EXPECT_EQ(second.FindScopeProducer(VQ::Name("Shared")), nullptr);
        ASSERT_EQ(first.EndFrame(), ResultCode::Success);
        // The second scheduler's frame has been open the whole time. The refusal depended only on
        // the first frame, so the same call succeeds as soon as that one has ended, without a new
        // begin.
        EXPECT_EQ(second.ImportScopeProducer(producer), ResultCode::Success) << "the first frame let go of it";
        EXPECT_EQ(second.FindScopeProducer(VQ::Name("Shared")), &producer);
        ASSERT_EQ(second.EndFrame(), ResultCode::Success);
        first.Shutdown();
        second.Shutdown();
    }
    // The scheduler stops (shut down, or destroyed) while a producer is imported into its open frame; the producer
    // is destroyed afterwards. The scheduler let go of it when it stopped, so the producer's destructor does not
    // reach it: the destroyed scheduler's memory is overwritten, and any use of it goes wrong at once.
    TEST(FrameScheduler, AProducerDestroyedAfterItsSchedulerStoppedDoesNotReachIt)
    {
        for (const bool destroyed : { false, true })
        {
            SCOPED_TRACE(destroyed ? "destroyed" : "shut down");
            TestRhiEnvironment rhi(1);
            // Raw storage with the right alignment lets the test destroy the scheduler and still
            // own the bytes. They can then be overwritten without touching memory that belongs to
            // something else.
            alignas(FrameScheduler) unsigned char bytes[sizeof(FrameScheduler)];
            FrameScheduler* scheduler = ::new (bytes) FrameScheduler();
            ASSERT_EQ(scheduler->Init(0b1, {}), ResultCode::Success);
            std::vector<std::string> calls;
            auto producer = std::make_unique<Reader>("Outliving", 0, calls);
            ASSERT_EQ(scheduler->BeginFrame(), ResultCode::Success);
            ASSERT_EQ(scheduler->ImportScopeProducer(*producer), ResultCode::Success);
            // Stops the scheduler in the middle of a frame, with the producer imported and neither
            // compiled nor recorded. This is the point at which it has to let go of the producer.
            scheduler->Shutdown();
            if (destroyed)
            {
                scheduler->~FrameScheduler();
                std::memset(bytes, 0xA5, sizeof(bytes));
            }
            // The step under test. The destructor of an imported producer tells its scheduler that
            // it is going, so it must know by now that there is none to tell.
            producer.reset();
            if (!destroyed)
            {
                // Possible only in the round that shut the scheduler down, as the other one has
                // destroyed it. A whole frame with a new producer shows that no trace of the old
                // one stayed behind.
                ASSERT_EQ(scheduler->Init(0b1, {}), ResultCode::Success);
                Reader fresh("Fresh", 0, calls);
                ASSERT_EQ(scheduler->BeginFrame(), ResultCode::Success);
                ASSERT_EQ(scheduler->ImportScopeProducer(fresh), ResultCode::Success);
                ASSERT_TRUE(scheduler->Compile(FrameSchedulerCompileRequest()).IsSuccess());
                scheduler->Execute(JobPolicy::Serial);
                EXPECT_EQ(scheduler->EndFrame(), ResultCode::Success);
                EXPECT_EQ(calls, (std::vector<std::string>{ "Setup Fresh", "Compile Fresh without view", "Build Fresh on device 0" }));
                // An object made by placement new has no automatic destruction, so the destructor
                // is called by hand. The other round has done so already.
                scheduler->~FrameScheduler();
            }
        }
    }
} // namespace

namespace
{
    // The groups of a compiled frame are recorded once: executed again (by the frame's driver, or from inside a
    // producer's recording) the producers would record into groups already ended, and their commands be submitted
    // twice.
    TEST(FrameScheduler, AFrameExecutedAgainRecordsEveryProducerOnce)
    {
        // Both places of a second Execute are covered: after the first has returned, and from a
        // recording while the first is still running. The second form shows that the frame counts
        // as executed from the start of the recording and not just from its end.
        for (const char* where : { "after Execute", "BuildCommandList" })
        {
            SCOPED_TRACE(where);
            TestRhiEnvironment rhi(1);
            ValidationScope validation;
            VqTest::RecordingTrace trace;
            FrameScheduler scheduler;
            ASSERT_EQ(scheduler.Init(0b1, {}), ResultCode::Success);
            int builds = 0;
            HookedProducer producer("Twice",
                [&scheduler, &builds, where](const std::string& callback)
                {
                    // The order of the conditions matters. The counter rises for recordings and
                    // not for other callbacks, and it does so in both rows, since the comparison
                    // with the row's name comes last. Raising it before the nested call also keeps
                    // a repeated recording from nesting again.
                    if (callback == "BuildCommandList" && builds++ == 0 && std::string(where) == callback)
                    {
                        scheduler.Execute(JobPolicy::Serial);
                    }
                });
            ASSERT_EQ(scheduler.BeginFrame(), ResultCode::Success);
            ASSERT_EQ(scheduler.ImportScopeProducer(producer), ResultCode::Success);
            ASSERT_TRUE(scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
            scheduler.Execute(JobPolicy::Serial);
            if (std::string(where) == "after Execute")
            {
                scheduler.Execute(JobPolicy::Serial);
            }
            ASSERT_EQ(scheduler.EndFrame(), ResultCode::Success);
            EXPECT_EQ(builds, 1) << "recorded again";
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
            // Exactly one report: the refused call is pointed out once, and the rightful Execute
            // adds nothing.
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "FrameScheduler: The frame is executed already: its groups are recorded once." });

            builds = 1; // the next frame runs whole, without the hook
            ASSERT_EQ(scheduler.BeginFrame(), ResultCode::Success);
            ASSERT_EQ(scheduler.ImportScopeProducer(producer), ResultCode::Success);
            ASSERT_TRUE(scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
            scheduler.Execute(JobPolicy::Serial);
            ASSERT_EQ(scheduler.EndFrame(), ResultCode::Success);
            EXPECT_EQ(builds, 2);
            scheduler.Shutdown();
        }
    }
} // namespace

namespace
{
    // A shader table's build is the back end's code: from there it may ask for a build of another table or of itself
    // again. Either is built in the next frame, once; none is dropped with the list of the frame being built, and the
    // table asked again is not taken for one queued twice.
    TEST_F(FrameSchedulerTest, AShaderTableAskedForFromABuildIsBuiltInTheNextFrame)
    {
        for (const bool itself : { false, true })
        {
            SCOPED_TRACE(itself ? "the table itself" : "another table");
            // Points the test back end at the scheduler that is to receive its shader table
            // builds. The system belongs to the fixture and outlives the scheduler, so the pointer
            // is set back to null at the end of each round.
            m_rhi.System().m_shaderTableScheduler = &m_scheduler;
            Ptr<RayTracingBufferPools> pools = new RayTracingBufferPools();
            pools->Init(0b11);
            Ptr<RayTracingShaderTable> first = new RayTracingShaderTable();
            // The two tables live on different devices, 0 and 1, so their builds have different
            // names in the log and can be counted separately.
            first->Init(0b01, *pools);
            Ptr<RayTracingShaderTable> second = new RayTracingShaderTable();
            second->Init(0b10, *pools);
            auto descriptor = std::make_shared<RayTracingShaderTableDescriptor>();
            descriptor->m_rayGenerationRecord.emplace_back(VQ::Name("RayGen"));
            // The table that the hook asks for, and the log name of its build. In one round that
            // is the table being built, in the other a table on the second device, which has not
            // been queued in this frame.
            RayTracingShaderTable& askedFor = itself ? *first : *second;
            const char* const askedForBuild = itself ? "ShaderTable0.BuildInternal" : "ShaderTable1.BuildInternal";
            bool asked = false;
            m_rhi.Log().RunOn("ShaderTable0.BuildInternal",
                [&]
                {
                    // The exchange makes the request a one-time affair. Without it a table that
                    // asks for itself would be queued again in every frame, and the last check
                    // could not find it out of the queue.
                    if (!std::exchange(asked, true))
                    {
                        askedFor.Build(descriptor);
                    }
                });
            VqTest::RecordingTrace trace;
            // Queues the table; the build itself happens in the next frame. The hook therefore
            // runs from inside that frame, while the scheduler is working through its list.
            first->Build(descriptor);
            const auto frame = [this]
            {
                ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
                ASSERT_TRUE(m_scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
                m_scheduler.Execute(JobPolicy::Serial);
                ASSERT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
            };
            frame();
            EXPECT_TRUE(asked);
            EXPECT_EQ(m_rhi.Log().Count("ShaderTable0.BuildInternal"), 1);
            // The request made during the build is still waiting after the frame has ended. It was
            // neither carried out in the same frame nor lost when that frame's list was dropped.
            // The index picks the device on which the requested table exists.
            EXPECT_TRUE(askedFor.GetDeviceObject<DeviceRayTracingShaderTable>(itself ? 0 : 1)->IsQueuedForBuild());
            // Is 1 when the table asked for itself, as the first frame has built it once, and 0
            // for the other table. The next frame has to add exactly one in both cases.
            const int builtBefore = m_rhi.Log().Count(askedForBuild);
            frame();
            EXPECT_EQ(m_rhi.Log().Count(askedForBuild), builtBefore + 1);
            EXPECT_FALSE(askedFor.GetDeviceObject<DeviceRayTracingShaderTable>(itself ? 0 : 1)->IsQueuedForBuild());
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
            // Removes the hook, whose captures are locals of this round, and clears the log so
            // that the second round counts from zero.
            m_rhi.Log().RunOn("ShaderTable0.BuildInternal", {});
            m_rhi.Log().Clear();
            m_rhi.System().m_shaderTableScheduler = nullptr;
        }
    }

    // A shutdown drops the tables queued for a build that never came: flagged as queued still, a table would be
    // refused its next build with an assertion, and reported queued in no queue at all.
    TEST_F(FrameSchedulerTest, AShaderTableQueuedWhenTheSchedulerStopsIsBuiltAfterItStartsAgain)
    {
        m_rhi.System().m_shaderTableScheduler = &m_scheduler;
        Ptr<RayTracingBufferPools> pools = new RayTracingBufferPools();
        pools->Init(0b01);
        Ptr<RayTracingShaderTable> table = new RayTracingShaderTable();
        table->Init(0b01, *pools);
        auto descriptor = std::make_shared<RayTracingShaderTableDescriptor>();
        descriptor->m_rayGenerationRecord.emplace_back(VQ::Name("RayGen"));
        // A reference to the device's own part of the table, where the flag for a queued build is
        // kept. The table above owns it and lives until the end of the test.
        const DeviceRayTracingShaderTable& deviceTable = *table->GetDeviceObject<DeviceRayTracingShaderTable>(0);

        VqTest::RecordingTrace trace;
        table->Build(descriptor);
        ASSERT_TRUE(deviceTable.IsQueuedForBuild());
        m_scheduler.Shutdown();
        // A second shutdown finds an empty queue and a stopped scheduler, and has to be accepted
        // quietly.
        m_scheduler.Shutdown();
        EXPECT_FALSE(deviceTable.IsQueuedForBuild()) << "no queue holds it any more";
        // Dropped means not built: the shutdown must not work through the queue on its way out.
        EXPECT_EQ(m_rhi.Log().Count("ShaderTable0.BuildInternal"), 0);

        ASSERT_EQ(m_scheduler.Init(0b11, {}), ResultCode::Success);
        // The table asks for its build again, as the earlier request is gone for good. A flag left
        // over from before the shutdown would make this request fail with an assertion.
        table->Build(descriptor);
        ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
        ASSERT_TRUE(m_scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
        m_scheduler.Execute(JobPolicy::Serial);
        ASSERT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
        EXPECT_EQ(m_rhi.Log().Count("ShaderTable0.BuildInternal"), 1);
        EXPECT_FALSE(deviceTable.IsQueuedForBuild());
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        m_rhi.System().m_shaderTableScheduler = nullptr;
    }
} // namespace

namespace
{
    // The scheduler's owner destroys it from inside one of its frame's callbacks (a listener or a producer tearing
    // the renderer down): the frame call that ran the callback returns without reaching the destroyed scheduler,
    // and the producers and listeners outlive it untouched. Its storage is poisoned once destroyed, so a read of it
    // goes astray; each row runs in a child process, where that ends it with a signal.
    TEST(FrameScheduler, DestroyedFromInsideAFramesCallbackItsFrameCallReturnsWithoutReachingIt)
    {
        // Once the executer holds the frame's groups, the frame stops with groups it never submitted, which the
        // executer reports as it drops them.
        const std::vector<std::string> quiet;
        const std::vector<std::string> unsubmitted{ "Pending contexts in queue." };
        const std::vector<std::pair<const char*, const std::vector<std::string>*>> rows{ { "OnFrameBegin", &quiet },
            { "SetupFrameGraphDependencies", &quiet }, { "OnFrameCompile", &quiet }, { "OnFrameCompileEnd", &quiet },
            { "CompileResources", &unsubmitted }, { "BuildCommandList", &unsubmitted }, { "OnFrameEnd", &quiet },
            // The back end's own calls out of the frame.
            { "Device0.BeginFrameInternal", &quiet }, { "Scope.ActivateInternal Root1", &quiet }, { "Compiler.CompileInternal 3", &quiet },
            { "Scope.CompileInternal Destroyer", &quiet }, { "Group.EndInternal Root0", &unsubmitted },
            { "Executer.SubmitGroupInternal Root1", &unsubmitted }, { "Executer.EndInternal", &quiet }, { "Scope.DeactivateInternal Root0", &quiet },
            { "Device0.EndFrameInternal", &quiet } };
        for (const auto& [where, asserts] : rows)
        {
            // Copied into plain locals because the lambda below captures by reference, which the
            // structured binding of the loop may not allow.
            const std::string callbackName = where;
            const std::vector<std::string> expectedAsserts = *asserts;
            SCOPED_TRACE(callbackName);
            const auto run = [&]()
            {
                std::thread([]() {
                    std::this_thread::sleep_for(std::chrono::seconds(20));
                    std::_Exit(3);
                }).detach();
                TestRhiEnvironment rhi(2);
                ValidationScope validation;
                VqTest::RecordingTrace trace;
                // Static storage, so the bytes stay readable after the scheduler has been
                // destroyed. A late access then reads the overwritten pattern, with no doubt about
                // the lifetime of the memory itself.
                alignas(FrameScheduler) static unsigned char bytes[sizeof(FrameScheduler)];
                FrameScheduler* scheduler = ::new (bytes) FrameScheduler();
                if (scheduler->Init(0b11, {}) != ResultCode::Success)
                {
                    std::_Exit(5);
                }
                bool alive = true;
                const auto hook = [&](const std::string& callback)
                {
                    if (callback == callbackName && alive)
                    {
                        // Cleared before the destructor runs. Destroying the scheduler ends its
                        // open frame, which raises callbacks of its own; for a row such as
                        // OnFrameEnd that could call this hook again and destroy the object twice.
                        alive = false;
                        scheduler->~FrameScheduler();
                        std::memset(bytes, 0xA5, sizeof(bytes));
                    }
                };
                // The handler and the producer belong to the test and not to the scheduler. They
                // stay alive after it has been destroyed in the middle of one of their own
                // callbacks.
                HookedFrameEvents events(rhi.Device(0), hook);
                HookedProducer producer("Destroyer", hook);
                rhi.Log().RunOn(callbackName, [&]() { hook(callbackName); });

                // The frame as its driver makes it, for as long as the scheduler is there.
                if (scheduler->BeginFrame() == ResultCode::Success && alive)
                {
                    scheduler->ImportScopeProducer(producer);
                    // The result is kept and "alive" is tested before the next use of the pointer.
                    // Once the flag is false, the driver makes no further call on the scheduler.
                    const bool compiled = scheduler->Compile(FrameSchedulerCompileRequest()).IsSuccess();
                    if (compiled && alive)
                    {
                        scheduler->Execute(JobPolicy::Serial);
                    }
                }
                if (alive)
                {
                    scheduler->EndFrame();
                }
                // A scheduler still alive here means that the chosen callback never came, so the
                // row fails instead of passing as an ordinary frame.
                bool sound = !alive;
                if (alive)
                {
                    scheduler->~FrameScheduler();
                }
                // Every device is out of the frame, ended once, and a scheduler made next runs a whole frame.
                for (const char* device : { "Device0.", "Device1." })
                {
                    std::vector<std::string> frameCalls;
                    for (const std::string& call : rhi.Log().Calls())
                    {
                        if (call.rfind(device, 0) == 0 && call.find("FrameInternal") != std::string::npos)
                        {
                            frameCalls.push_back(call.substr(std::strlen(device)));
                        }
                    }
                    // Sorted for the back end's own calls (named Object.Operation): one that destroys the scheduler is
                    // logged once it returns, after the end that the destruction made.
                    if (callbackName.find('.') != std::string::npos)
                    {
                        // Sorting gives the expected pair, because "BeginFrameInternal" comes
                        // before "EndFrameInternal" in the alphabet. A begin or end that is absent
                        // or doubled still shows.
                        std::sort(frameCalls.begin(), frameCalls.end());
                    }
                    // Destroyed from the first device's begin, the frame goes no further: the second is never begun.
                    const bool neverBegun = frameCalls.empty() && callbackName == "Device0.BeginFrameInternal" && device[6] == '1';
                    sound = (neverBegun || frameCalls == std::vector<std::string>{ "BeginFrameInternal", "EndFrameInternal" }) && sound;
                }
                // A different object on the same devices. Its start and its begin fail if the
                // destroyed scheduler left a device inside a frame.
                FrameScheduler next;
                std::vector<std::string> calls;
                Reader reader("Next", 1, calls);
                sound = next.Init(0b11, {}) == ResultCode::Success && next.BeginFrame() == ResultCode::Success &&
                    next.ImportScopeProducer(reader) == ResultCode::Success && next.Compile(FrameSchedulerCompileRequest()).IsSuccess() &&
                    sound;
                next.Execute(JobPolicy::Serial);
                sound = next.EndFrame() == ResultCode::Success && sound;
                sound = calls == std::vector<std::string>{ "Setup Next", "Compile Next without view", "Build Next on device 1" } && sound;
                next.Shutdown();
                // The assertions are compared exactly, so a row may neither raise an unexpected
                // one nor drop the one it should cause.
                sound = trace.Asserts() == expectedAsserts && sound;
                for (const std::string& assert : trace.Asserts())
                {
                    // Printed for the failing case: GoogleTest shows what the child wrote to
                    // stderr when its exit code is not the expected one.
                    std::fprintf(stderr, "assert: %s\n", assert.c_str());
                }
                std::_Exit(sound ? 0 : 4);
            };
            EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << "exit code 4: the callback never ran, a device left in its frame, an assert or no whole frame after; a signal: a read of the destroyed scheduler";
        }
    }
} // namespace

namespace
{
    //! Records its commands in three lists; the first recording to start destroys the scheduler.
    class DestroyingRecorder final : public ScopeProducer
    {
    public:
        DestroyingRecorder(const char* id, std::function<void()> destroy)
            : ScopeProducer(VQ::Name(id), 0)
            , m_destroy(std::move(destroy))
        {
        }
        // Six items let the three lists that the test sets up each have two, so there are other
        // recordings of this scope to run beside the one that destroys the scheduler.
        void SetupFrameGraphDependencies(FrameGraphInterface frameGraph) override { frameGraph.SetEstimatedItemCount(6); }
        void BuildCommandList(const FrameGraphExecuteContext&) override
        {
            // The producer belongs to the test, so it may go on using its own members after the
            // scheduler has gone. Nothing after this call touches the execute context.
            m_destroy();
            ++m_recorded;
        }
        std::atomic<int> m_recorded{ 0 };

    private:
        std::function<void()> m_destroy;
    };

    // Destroyed from a recording on a job thread, while the other lists of its group and the other groups record
    // beside it: none of them reaches the destroyed scheduler, the devices end their frame and a new scheduler runs.
    TEST(FrameScheduler, DestroyedFromARecordingJobTheOtherRecordingsDoNotReachIt)
    {
        const auto run = []()
        {
            std::thread([]() {
                std::this_thread::sleep_for(std::chrono::seconds(30));
                std::_Exit(3);
            }).detach();
            VQ::JobManagerDesc description;
            description.m_jobManagerName = "Frame jobs";
            description.m_workerThreads.resize(3);
            VQ::JobManager manager(description);
            VQ::JobContext context(manager);
            VQ::JobContext::SetGlobalContext(&context);
            TestRhiEnvironment rhi(2);
            bool sound = true;
            // Which recordings run beside the destruction changes from round to round, so a single
            // one would prove little. The loop stops at the first bad round, and the flag is
            // carried to the exit code.
            for (int round = 0; round < 50 && sound; ++round)
            {
                // The same static bytes are used in every round. The scheduler of the previous
                // round has been destroyed from its recording by then, so a new one can be built
                // in its place.
                alignas(FrameScheduler) static unsigned char bytes[sizeof(FrameScheduler)];
                FrameScheduler* scheduler = ::new (bytes) FrameScheduler();
                if (scheduler->Init(0b11, {}) != ResultCode::Success)
                {
                    std::_Exit(5);
                }
                auto& testExecuter = static_cast<VqTest::Rhi::TestFrameGraphExecuter&>(*scheduler->GetFrameGraphExecuter());
                testExecuter.SetJobPolicy(JobPolicy::Parallel);
                testExecuter.m_commandListsPerScope = 3;
                testExecuter.m_groupJobPolicy = JobPolicy::Parallel;
                std::atomic<bool> alive{ true };
                const auto destroy = [&]()
                {
                    // Three lists of this producer may arrive on different threads at once. The
                    // exchange lets exactly one of them destroy the scheduler; the others find the
                    // flag cleared and go on recording.
                    if (alive.exchange(false))
                    {
                        scheduler->~FrameScheduler();
                        std::memset(bytes, 0xA5, sizeof(bytes));
                    }
                };
                DestroyingRecorder first("First", destroy);
                // Does nothing but record. It supplies the recordings of another group that are
                // under way or still to come when the scheduler goes.
                DestroyingRecorder second("Second", [] {});
                rhi.Log().Clear();
                sound = scheduler->BeginFrame() == ResultCode::Success && scheduler->ImportScopeProducer(second) == ResultCode::Success &&
                    scheduler->ImportScopeProducer(first) == ResultCode::Success && scheduler->Compile(FrameSchedulerCompileRequest()).IsSuccess();
                scheduler->Execute(JobPolicy::Parallel);
                sound = !alive && sound;
                // The test does not call EndFrame on a destroyed scheduler, so the one end on each
                // device has to come from the destruction itself.
                sound = rhi.Log().Count("Device0.EndFrameInternal") == 1 && rhi.Log().Count("Device1.EndFrameInternal") == 1 && sound;
            }
            // Fifty destroyed frames lie behind the devices at this point. One ordinary serial
            // frame with three calls from its reader shows that the job workers and the devices
            // are still in working order.
            FrameScheduler next;
            std::vector<std::string> calls;
            Reader reader("Next", 1, calls);
            sound = next.Init(0b11, {}) == ResultCode::Success && next.BeginFrame() == ResultCode::Success &&
                next.ImportScopeProducer(reader) == ResultCode::Success && next.Compile(FrameSchedulerCompileRequest()).IsSuccess() && sound;
            next.Execute(JobPolicy::Serial);
            sound = next.EndFrame() == ResultCode::Success && calls.size() == 3 && sound;
            next.Shutdown();
            VQ::JobContext::SetGlobalContext(nullptr);
            std::_Exit(sound ? 0 : 4);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << "exit code 4: a device left in its frame or no whole frame after; a signal or an abort: "
                                                              "a read of the destroyed scheduler";
    }
} // namespace

namespace
{
    // Destroyed or shut down from a shader resource group's compile, on the frame's driver or on a job or task
    // thread while the other slices compile beside it and the driver waits for them: the compile reports the
    // failure, every group pool is closed again, each device ends its frame once and only after its groups
    // compiled, and a new scheduler (or the one shut down, started again) runs.
    TEST(FrameScheduler, DestroyedFromAGroupCompileItsPoolsAndDevicesEndWhole)
    {
        enum class Form
        {
            Serial,
            Jobs,
            Tasks
        };
        // Six child processes: destruction and shutdown, each with a serial compile, with job
        // workers and with tasks.
        for (const bool destroy : { true, false })
        for (const Form form : { Form::Serial, Form::Jobs, Form::Tasks })
        {
            SCOPED_TRACE(std::string(destroy ? "destroyed, " : "shut down, ") + (form == Form::Serial ? "serial" : form == Form::Jobs ? "jobs" : "tasks"));
            const auto run = [form, destroy]()
            {
                std::thread([]() {
                    std::this_thread::sleep_for(std::chrono::seconds(30));
                    std::_Exit(3);
                }).detach();
                VQ::JobManagerDesc description;
                description.m_workerThreads.resize(3);
                VQ::JobManager manager(description);
                VQ::JobContext context(manager);
                VQ::TaskExecutor executor(3);
                struct TaskGraphSwitch final : VQ::TaskGraphActiveInterface
                {
                    bool IsTaskGraphActive() const override { return true; }
                } taskGraphSwitch;
                // The serial form installs neither. The tables of the other two differ only in
                // what they register, and it is the scheduler's start that has to pick this up, so
                // both are in place before the first Init.
                if (form == Form::Jobs)
                {
                    VQ::JobContext::SetGlobalContext(&context);
                }
                else if (form == Form::Tasks)
                {
                    VQ::TaskExecutor::SetInstance(&executor);
                    VQ::Interface<VQ::TaskGraphActiveInterface>::Register(&taskGraphSwitch);
                }
                TestRhiEnvironment rhi(2);
                Ptr<ShaderResourceGroupLayout> layout = ShaderResourceGroupLayout::Create();
                layout->SetBindingSlot(1);
                layout->AddShaderInput(
                    ShaderInputImageDescriptor(VQ::Name("Albedo"), ShaderInputImageAccess::Read, ShaderInputImageType::Image2D, 1, 0, 0));
                ShaderResourceGroupPoolDescriptor poolDescriptor;
                poolDescriptor.m_layout = layout;
                // A pool on both devices, so there are groups to compile on device 1 while, or
                // after, the scheduler is stopped from a compile on device 0.
                poolDescriptor.m_deviceMask = 0b11;
                Ptr<ShaderResourceGroupPool> pool = new ShaderResourceGroupPool();
                if (!layout->Finalize() || pool->Init(poolDescriptor) != ResultCode::Success)
                {
                    std::_Exit(5);
                }
                std::vector<Ptr<VqTest::Rhi::TestDeviceShaderResourceGroup>> groups;
                std::vector<Ptr<DeviceResourceView>> views;
                // Prepares the given number of groups on each of the two devices and queues them,
                // so 8 means 16 groups in all. The views and groups are kept outside, since a
                // frame that is cut short may leave some of them queued for a later one.
                const auto queue = [&](int count)
                {
                    for (int deviceIndex = 0; deviceIndex < 2; ++deviceIndex)
                    {
                        Ptr<DeviceShaderResourceGroupPool> devicePool = pool->GetDeviceObject<DeviceShaderResourceGroupPool>(deviceIndex);
                        for (int index = 0; index < count; ++index)
                        {
                            Ptr<VqTest::Rhi::TestDeviceShaderResourceGroup> group = new VqTest::Rhi::TestDeviceShaderResourceGroup();
                            if (devicePool->InitGroup(*group) != ResultCode::Success)
                            {
                                std::_Exit(5);
                            }
                            Ptr<VqTest::Rhi::TestDeviceImage> image = new VqTest::Rhi::TestDeviceImage;
                            image->Init(rhi.Device(deviceIndex));
                            views.push_back(image->GetResourceView(ImageViewDescriptor()));
                            DeviceShaderResourceGroupData data(layout.get());
                            data.SetImageView(
                                data.FindShaderInputImageIndex(VQ::Name("Albedo")), static_cast<const DeviceImageView*>(views.back().get()));
                            devicePool->QueueForCompile(*group, data);
                            groups.push_back(group);
                        }
                    }
                };
                FrameSchedulerCompileRequest request;
                // Jobs and Tasks ask for the same parallel policy; what has been registered above
                // makes the difference.
                request.m_jobPolicy = form == Form::Serial ? JobPolicy::Serial : JobPolicy::Parallel;
                request.m_shaderResourceGroupCompilesPerJob = 1;
                bool sound = true;
                alignas(FrameScheduler) static unsigned char bytes[sizeof(FrameScheduler)];
                // Shut down, the same scheduler is started again for each round.
                FrameScheduler* scheduler = destroy ? nullptr : ::new (bytes) FrameScheduler();
                for (int round = 0; round < 20 && sound; ++round)
                {
                    if (destroy)
                    {
                        scheduler = ::new (bytes) FrameScheduler();
                    }
                    // Needed in every round: a new scheduler has never been started, and the one
                    // that was shut down has to be started again.
                    if (scheduler->Init(0b11, {}) != ResultCode::Success)
                    {
                        std::_Exit(5);
                    }
                    queue(8);
                    std::atomic<bool> alive{ true };
                    rhi.Log().Clear();
                    rhi.Log().RunOn("SrgPool0.CompileGroupInternal 4",
                        [&]()
                        {
                            // Several slices may reach this hook at the same time. The first one
                            // stops the scheduler and the rest return at once, so they count as
                            // slices compiling beside it.
                            if (!alive.exchange(false))
                            {
                                return;
                            }
                            if (destroy)
                            {
                                scheduler->~FrameScheduler();
                                std::memset(bytes, 0xA5, sizeof(bytes));
                            }
                            else
                            {
                                scheduler->Shutdown();
                            }
                        });
                    sound = scheduler->BeginFrame() == ResultCode::Success && sound;
                    // Two requirements in one: Compile must not report success for a frame whose
                    // scheduler was stopped in the middle, and the hook must really have run. The
                    // pointer is used only to make the call, which has to find its own way out if
                    // the object is gone.
                    sound = !scheduler->Compile(request).IsSuccess() && !alive && sound;
                    // The first operand keeps the destroyed scheduler from being asked. Only the
                    // one that was shut down can say whether it is still started.
                    sound = (destroy || !scheduler->IsInitialized()) && sound;
                    rhi.Log().RunOn("SrgPool0.CompileGroupInternal 4", nullptr);
                    // A copy taken once Compile has returned. The iterators used below stay valid
                    // because nothing is added to it.
                    const std::vector<std::string> calls = rhi.Log().Calls();
                    for (const char* device : { "Device0.", "Device1." })
                    {
                        const std::string end = std::string(device) + "EndFrameInternal";
                        // The seventh character of "Device0." is its digit, which turns it into
                        // "SrgPool0.CompileGroupInternal", the name of the group compiles on that
                        // same device.
                        const std::string compile = std::string("SrgPool") + device[6] + ".CompileGroupInternal";
                        const auto ended = std::find(calls.begin(), calls.end(), end);
                        // Exactly one end is required before the order is judged. If there were
                        // none, the search above would yield the end of the list, and the check
                        // below would pass over an empty range.
                        sound = std::count(calls.begin(), calls.end(), end) == 1 && sound;
                        // Nothing of the device's groups compiles once its frame ended.
                        sound = std::none_of(ended, calls.end(), [&](const std::string& call) { return call.rfind(compile, 0) == 0; }) && sound;
                    }
                    // Writes out the log of the first bad round. The loop stops there, so this is
                    // the sequence that led to the failure.
                    if (!sound)
                    {
                        for (const std::string& call : calls)
                        {
                            std::fprintf(stderr, "%s\n", call.c_str());
                        }
                    }
                }
                // The pools are closed again (queueing in an open one would wait for ever): groups queued now compile
                // in a new scheduler's whole frame.
                queue(2);
                rhi.Log().Clear();
                FrameScheduler fresh;
                // A scheduler that was destroyed is replaced by the fresh one, and one that was
                // shut down is used again itself. The steps below are the same for both.
                FrameScheduler& next = destroy ? fresh : *scheduler;
                sound = next.Init(0b11, {}) == ResultCode::Success && next.BeginFrame() == ResultCode::Success &&
                    next.Compile(request).IsSuccess() && sound;
                next.Execute(JobPolicy::Serial);
                sound = next.EndFrame() == ResultCode::Success && sound;
                // Those a destroyed frame left queued (its later slices and devices) compile here too.
                sound = std::none_of(groups.begin(), groups.end(), [](const auto& group) { return group->IsQueuedForCompile(); }) && sound;
                // At least two on each device, for the groups queued last. The number may be
                // higher, because groups left over from interrupted rounds are compiled in this
                // frame as well.
                sound = rhi.Log().Count("SrgPool0.CompileGroupInternal 4") >= 2 && rhi.Log().Count("SrgPool1.CompileGroupInternal 4") >= 2 && sound;
                next.Shutdown();
                // Built by placement new in the shutdown form and destroyed by hand at the end; in
                // the other form each round has destroyed its own.
                if (!destroy)
                {
                    scheduler->~FrameScheduler();
                }
                // The groups go before the views they refer to, and the pool is shut down once
                // both have been released.
                groups.clear();
                views.clear();
                pool->Shutdown();
                std::_Exit(sound ? 0 : 4);
            };
            EXPECT_EXIT(run(), testing::ExitedWithCode(0), "")
                << "exit code 4: a compile reported whole, a device ended twice or before its groups compiled, or a group never compiled "
                   "after; exit code 3: a hang (a pool left open); a signal or an abort: a read of the destroyed scheduler";
        }
    }
} // namespace

namespace
{
    //! A producer that only tells which device it was recorded on.
    class DeviceProducer final : public ScopeProducer
    {
    public:
        // The id is the same in every case. That works because each case ends its frame, and with
        // it the import, before the next producer is made.
        DeviceProducer(int deviceIndex, std::vector<std::string>& calls)
            : ScopeProducer(VQ::Name("Placed"), deviceIndex)
            , m_calls(calls)
        {
        }
        void SetupFrameGraphDependencies(FrameGraphInterface) override {}
        void CompileResources(const FrameGraphCompileContext&) override {}
        // Reports the device from the context, so a producer that chose none shows where it was
        // really placed.
        void BuildCommandList(const FrameGraphExecuteContext& context) override
        {
            m_calls.push_back("Build on device " + std::to_string(context.GetDeviceIndex()));
        }

    private:
        std::vector<std::string>& m_calls;
    };

    // A producer of a device the scheduler does not run was set up, compiled and recorded "on" that device, with no
    // root scope to follow and no device to submit to, and the frame reported a success; placed past the mask's
    // width it shifted a device bit out of range. It is refused at its import; the frame runs on without it.
    TEST_F(FrameSchedulerTest, AProducerOfADeviceTheSchedulerDoesNotRunIsRefused)
    {
        // Accepted are -1, which means no choice and leads to device 0, and 1, which is in the
        // mask 0b11. Refused are 2, 5 and 31, whose bits are not set in it, 40 as an index beyond
        // the mask's width, and -7 as a negative number that does not mean "no choice".
        const struct
        {
            int m_device;
            bool m_accepted;
        } cases[] = { { -1, true }, { 1, true }, { 2, false }, { 5, false }, { 31, false }, { 40, false }, { -7, false } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_device);
            std::vector<std::string> calls;
            DeviceProducer producer(c.m_device, calls);
            VqTest::RecordingTrace trace;
            ASSERT_EQ(m_scheduler.BeginFrame(), ResultCode::Success);
            EXPECT_EQ(m_scheduler.ImportScopeProducer(producer), c.m_accepted ? ResultCode::Success : ResultCode::InvalidArgument);
            // The frame is compiled and ended in the refused cases as well. Without the producer
            // it consists of the two roots alone and must still succeed.
            ASSERT_TRUE(m_scheduler.Compile(FrameSchedulerCompileRequest()).IsSuccess());
            m_scheduler.Execute(JobPolicy::Serial);
            EXPECT_EQ(m_scheduler.EndFrame(), ResultCode::Success);
            const std::string placed = "Build on device " + std::to_string(c.m_device == -1 ? 0 : c.m_device);
            // A refused producer must not be recorded on any device. An accepted one is recorded
            // once, for example "Build on device 0" for -1.
            EXPECT_EQ(calls, c.m_accepted ? std::vector<std::string>{ placed } : std::vector<std::string>{});
            // The refusal is reported once and does not stay a mere result code, which a driver
            // that ignores the result of an import would overlook.
            EXPECT_EQ(trace.Errors().size(), c.m_accepted ? 0u : 1u);
        }
    }
} // namespace

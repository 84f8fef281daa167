/*
 * Records small frame graphs against a test back end, compiles them, and checks what the compiler
 * leaves behind: links between scopes, attachment lifetimes, resources, views and load/store
 * actions, plus the log of back-end and pool calls. A typical test adds scopes, calls Begin,
 * declares attachments, records the scopes, calls End, compiles, checks and then clears the graph.
 * The checks come before the clear because attachments go with the frame, while scopes stay and
 * are recorded again by tests that loop over flags. The log keeps growing until it is cleared, so
 * expected counts depend on where a test last cleared it.
 */
#include "FrameGraphFixture.h"

#include <Lumora/RHI/FrameGraphCompiler.h>
#include <Lumora/RHI/RHIUtils.h>
#include <Lumora/RHI/TransientAttachmentPool.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestFrameGraph.h>
#include <RHI/ValidationScope.h>

#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::FrameGraphTest;
    using VqTest::Rhi::ImageUse;
    using VqTest::Rhi::ValidationScope;
    using Q = HardwareQueueClass;
    using Flags = FrameSchedulerCompileFlags;
    using Access = ScopeAttachmentAccess;
    using Stage = ScopeAttachmentStage;

    // Adds a started compiler and a transient pool to the base fixture, which supplies the graph,
    // the scopes by name and the call log. Googletest builds a new fixture for each test, so
    // cached views and pool statistics do not carry over from one test to the next.
    class FrameGraphCompilerTest : public FrameGraphTest
    {
    protected:
        // Uses EXPECT because the fatal ASSERT macros return from the enclosing function, which a
        // constructor does not allow. A failed Init is therefore reported and the test body may
        // still run.
        FrameGraphCompilerTest()
        {
            EXPECT_EQ(m_compiler->Init(), ResultCode::Success);
            // The mask 0b11 covers devices 0 and 1. Tests that put scopes on device 1 rely on the
            // second bit; the log then names the pools TransientPool0 and TransientPool1.
            EXPECT_EQ(m_pool->Init(0b11, {}), ResultCode::Success);
        }
        ~FrameGraphCompilerTest() override
        {
            // The graph goes first: its attachments refer to images made through the pool and its
            // scopes to views made through the compiler, so both must still be running when the
            // frame is let go. Some tests have already cleared the graph or stopped the compiler,
            // so Clear and Shutdown have to accept a second call.
            m_graph.Clear();
            m_compiler->Shutdown();
            m_pool->Shutdown();
        }

        // Builds a fresh request for the fixture's graph and hands back the outcome unchecked, so
        // a caller can test for success or read the error text. With withPool false the pool
        // pointer is null, which is an error only when the graph has transient attachments.
        FrameGraphCompiler::CompileOutcome Compile(Flags flags = Flags::None, bool withPool = true)
        {
            FrameGraphCompileRequest request;
            request.m_frameGraph = &m_graph;
            request.m_transientAttachmentPool = withPool ? m_pool.get() : nullptr;
            request.m_compileFlags = flags;
            return m_compiler->Compile(request);
        }

        // Records one scope that uses every listed image with the same usage, at the fragment
        // shader stage. The order of the list is the order of the UseAttachment calls. The lambda
        // captures the parameters by reference, so it must run before this function returns.
        void Use(const char* scope, std::vector<const char*> attachments, ScopeAttachmentUsage usage = ScopeAttachmentUsage::Shader)
        {
            Record(scope, [&](VQ::RHI::FrameGraphInterface graph)
                {
                    for (const char* id : attachments)
                    {
                        // The access follows from the usage: a render target is written, and any
                        // other usage is treated as a read.
                        const Access access = usage == ScopeAttachmentUsage::RenderTarget ? Access::Write : Access::Read;
                        EXPECT_EQ(graph.UseAttachment(ImageUse(id), access, usage, Stage::FragmentShader), ResultCode::Success);
                    }
                });
        }

        // Reduces the call log to the pool's activations and deactivations, in the order they
        // happened. Tests compare the whole list, so an extra call or a swapped pair fails as
        // surely as a missing one.
        std::vector<std::string> PoolCalls()
        {
            std::vector<std::string> calls;
            for (const std::string& call : m_rhi.Log().Calls())
            {
                // The search text leaves out the first letter so that it matches both
                // "ActivateImage" and "DeactivateImage", whose letter case differs there. The
                // rfind from position 0 is a prefix test: "TransientPool1.ActivateImage T" passes,
                // "Scope.CompileInternal A" does not.
                if (call.rfind("TransientPool", 0) == 0 && call.find("ctivate") != std::string::npos)
                {
                    calls.push_back(call);
                }
            }
            return calls;
        }

        // Member initialisers run after the base class is built and before this constructor's
        // body, so the base has to have the factory in place by then. The factory returns the test
        // back end's compiler, which is what lets one test below cast it and set its key mask.
        Ptr<FrameGraphCompiler> m_compiler = Factory::Get().CreateFrameGraphCompiler();
        Ptr<TransientAttachmentPool> m_pool = new TransientAttachmentPool();
    };

    // Checks the three refusals: no graph, transients without a pool, and a graph that is compiled
    // already. The first two are checked before the graph is marked as compiled, since after that
    // the missing pool would no longer be the only reason to refuse it.
    TEST_F(FrameGraphCompilerTest, ValidationRejectsRequestsItCannotCompile)
    {
        ValidationScope validation;
        AddScope("A");
        m_graph.Begin();
        CreateTransientImage("T");
        Use("A", { "T" });
        ASSERT_EQ(m_graph.End(), ResultCode::Success);

        // With validation off too: a null graph is read through, a compiled one would have its scopes and transient
        // attachments compiled over again, and transients without a pool are left without memory for the views.
        const bool modes[] = { true, false };
        for (const bool checks : modes)
        {
            SCOPED_TRACE(checks ? "validation on" : "validation off");
            const ValidationScope scope(checks);
            // A request left at its defaults has no graph. The graph pointer is therefore what
            // gets reported, although the pool is missing from this request as well.
            FrameGraphCompileRequest noGraph;
            EXPECT_EQ(m_compiler->Compile(noGraph).GetError(), "FrameGraph is null. Skipping compilation...");
            EXPECT_EQ(Compile(Flags::None, false).GetError(),
                "DeviceTransientAttachmentPool is null, but transient attachments are in the graph. Skipping compilation...");
        }
        // Sets the compiled state by hand instead of through a successful compile, so the counts
        // at the end of the test can still demand that the back end and the pool were never
        // reached.
        m_graph.SetCompiled();
        for (const bool checks : modes)
        {
            SCOPED_TRACE(checks ? "validation on" : "validation off");
            const ValidationScope scope(checks);
            EXPECT_EQ(Compile().GetError(), "FrameGraph already compiled. Skipping compilation...");
        }
        // The number in the log entry matches the graph's scope count: 1 for this graph, 4 in the
        // test that links four scopes. A count taken with the wrong number would be 0 whatever the
        // compiler did.
        EXPECT_EQ(m_rhi.Log().Count("Compiler.CompileInternal 1"), 0);
        EXPECT_TRUE(PoolCalls().empty());
    }

    TEST_F(FrameGraphCompilerTest, ACompilerThatIsNotStartedCompilesNothing)
    {
        AddScope("A");
        m_graph.Begin();
        CreateTransientImage("T");
        Use("A", { "T" });
        ASSERT_EQ(m_graph.End(), ResultCode::Success);

        // Stopped, and never started: the back end's part is not there to compile into, and no view may be cached
        // where no stop will let go of it.
        Ptr<FrameGraphCompiler> neverStarted = Factory::Get().CreateFrameGraphCompiler();
        m_compiler->Shutdown();
        // Both compilers get the same graph and a running pool, so their own state is the only
        // reason left to refuse. The log is cleared on each pass so that the second compiler is
        // not judged by the calls of the first.
        for (FrameGraphCompiler* compiler : { m_compiler.get(), neverStarted.get() })
        {
            m_rhi.Log().Clear();
            FrameGraphCompileRequest request;
            request.m_frameGraph = &m_graph;
            request.m_transientAttachmentPool = m_pool.get();
            const FrameGraphCompiler::CompileOutcome outcome = compiler->Compile(request);
            // GetError is called only on a failed outcome. A compile that wrongly succeeds turns
            // into the text "success", and the mismatch then shows plainly in the test output.
            EXPECT_EQ(outcome.IsSuccess() ? std::string("success") : outcome.GetError(),
                "The frame-graph compiler is not initialized. Skipping compilation...");
            EXPECT_EQ(m_rhi.Log().Count("Compiler.CompileInternal 1"), 0);
            EXPECT_EQ(m_rhi.Log().Count("Scope.CompileInternal A"), 0);
            EXPECT_TRUE(PoolCalls().empty());
            EXPECT_EQ(compiler->GetImageViewCacheSize(), 0u);
        }

        // Started again, it compiles the same graph.
        ASSERT_EQ(m_compiler->Init(), ResultCode::Success);
        // This also shows that the two refusals left the graph untouched: had either one marked it
        // as compiled, this call would fail with the "already compiled" error.
        EXPECT_TRUE(Compile().IsSuccess());
        EXPECT_EQ(m_rhi.Log().Count("Compiler.CompileInternal 1"), 1);
    }

    // Compiles the same four scopes twice. With async queues, device 0 has a graphics chain A, C
    // and a compute scope B, joined by cross-queue links A to B and B to C. Without them B moves
    // to graphics, the chain becomes A, B, C and no cross-queue link is left.
    TEST_F(FrameGraphCompilerTest, ScopesAreLinkedWithinAndAcrossQueues)
    {
        AddScope("A", 0, Q::Graphics);
        AddScope("B", 0, Q::Compute);
        AddScope("C", 0, Q::Graphics);
        AddScope("D", 1, Q::Graphics);
        for (bool asyncOff : { false, true })
        {
            m_graph.Begin();
            ImportImage("Image");
            Use("A", { "Image" });
            Use("B", { "Image" });
            Use("C", { "Image" });
            // Last, so that the graphics chain of device 0 runs A, C untouched by it.
            Record("D", [](VQ::RHI::FrameGraphInterface graph) { graph.ExecuteAfter(VQ::Name("C")); });
            ASSERT_EQ(m_graph.End(), ResultCode::Success);
            ASSERT_TRUE(Compile(asyncOff ? Flags::DisableAsyncQueues : Flags::None).IsSuccess());
            Scope& a = *m_scopes["A"];
            Scope& b = *m_scopes["B"];
            Scope& c = *m_scopes["C"];
            if (asyncOff)
            {
                EXPECT_EQ(b.GetHardwareQueueClass(), Q::Graphics);
                EXPECT_EQ(b.GetProducerOnSameQueue(), &a);
                EXPECT_EQ(c.GetProducerOnSameQueue(), &b);
                EXPECT_EQ(c.GetProducerByQueue(Q::Compute), nullptr);
            }
            else
            {
                EXPECT_EQ(c.GetProducerOnSameQueue(), &a);
                EXPECT_EQ(b.GetProducerByQueue(Q::Graphics), &a);
                EXPECT_EQ(c.GetProducerByQueue(Q::Compute), &b);
                EXPECT_EQ(a.GetConsumerByQueue(Q::Compute), &b);
            }
            // D is a graphics scope that runs after C, so device is the only thing that keeps it
            // out of the graphics chain. Without that distinction C would be its producer.
            EXPECT_EQ(m_scopes["D"]->GetProducerOnSameQueue(), nullptr) << "scopes of different devices are not linked";
            // The log is not cleared between the passes, so the count grows with them: 1 after the
            // first compile and 2 after the second.
            EXPECT_EQ(m_rhi.Log().Count("Compiler.CompileInternal 4"), asyncOff ? 2 : 1);
            EXPECT_TRUE(a.GetImageAttachments().front()->GetImageView() != nullptr) << "every use gets its view";
            m_graph.Clear();
            // DisableAsyncQueues writes Graphics into the scope itself, and the scope outlives the
            // clear. The class is put back so that a pass that follows starts with B on compute
            // again.
            b.SetHardwareQueueClass(Q::Compute);
        }
    }

    // The images overlap in a staircase: First lives in S0 and S1, Second in S1 and S2, Third in
    // S3 alone. The order of pool calls then shows exactly where the compiler starts and ends each
    // lifetime.
    TEST_F(FrameGraphCompilerTest, TransientLifetimesDriveThePoolInScopeOrder)
    {
        for (const char* id : { "S0", "S1", "S2", "S3" })
        {
            AddScope(id);
        }
        // One compile mode with the complete list of pool calls it must give, in order.
        struct Case
        {
            Flags m_flags;
            std::vector<std::string> m_calls;
        };
        // With aliasing, S0 activates First, S1 activates Second and then drops First, S2 drops
        // Second, and S3 activates and drops Third. With aliasing off, all three are activated
        // before any is dropped, so their lifetimes all overlap and no memory can be shared.
        const Case cases[] = {
            // Second starts where First ends: it is activated before First goes, so they never share memory.
            { Flags::None,
                { "TransientPool0.ActivateImage First", "TransientPool0.ActivateImage Second", "TransientPool0.DeactivateImage First",
                    "TransientPool0.DeactivateImage Second", "TransientPool0.ActivateImage Third", "TransientPool0.DeactivateImage Third" } },
            { Flags::DisableAttachmentAliasing,
                { "TransientPool0.ActivateImage First", "TransientPool0.ActivateImage Second", "TransientPool0.ActivateImage Third",
                    "TransientPool0.DeactivateImage First", "TransientPool0.DeactivateImage Second", "TransientPool0.DeactivateImage Third" } },
        };
        for (const Case& c : cases)
        {
            m_graph.Begin();
            CreateTransientImage("First");
            CreateTransientImage("Second");
            CreateTransientImage("Third");
            Use("S0", { "First" });
            Use("S1", { "First", "Second" });
            Use("S2", { "Second" });
            Record("S3", [](VQ::RHI::FrameGraphInterface graph)
                {
                    // Third has no image in common with the other scopes, so nothing else would
                    // fix S3's place. The explicit dependency puts it after S2, which the expected
                    // call order needs.
                    graph.ExecuteAfter(VQ::Name("S2"));
                    graph.UseShaderAttachment(ImageUse("Third"), Access::Read, Stage::FragmentShader);
                });
            ASSERT_EQ(m_graph.End(), ResultCode::Success);
            m_rhi.Log().Clear();
            ASSERT_TRUE(Compile(c.m_flags).IsSuccess());
            EXPECT_EQ(PoolCalls(), c.m_calls);
            auto& first = *m_graph.GetAttachmentDatabase().FindAttachment<ImageFrameAttachment>(VQ::Name("First"));
            ASSERT_NE(first.GetImage(), nullptr);
            // The link is checked from both ends: the attachment holds the image and the image
            // points back at this same attachment.
            EXPECT_EQ(first.GetImage()->GetFrameAttachment(), &first);
            // Device 1 never used them: its device images are removed.
            EXPECT_FALSE(first.GetImage()->GetDeviceMask() & 0b10);
            EXPECT_EQ(m_pool->GetStatistics().at(0).m_scopes.size(), 4u) << "every scope up to the last command is begun";
            m_graph.Clear();
        }
    }

    // An image used only in the last of 16,385 scopes lives in that scope: no scope index wraps to 0.
    TEST_F(FrameGraphCompilerTest, TransientLifetimesHoldPastSixteenThousandScopes)
    {
        // This is 2^14 + 1 scopes, so the indices run from 0 to 16384. The last one needs 15 bits:
        // cut down to 14 it would become 0, and the image would appear to live in the first scope.
        constexpr size_t ScopeCount = 16385;
        std::vector<std::string> ids;
        for (size_t index = 0; index < ScopeCount; ++index)
        {
            ids.push_back("S" + std::to_string(index));
            AddScope(ids.back().c_str());
        }
        m_graph.Begin();
        CreateTransientImage("Late");
        // Stops one short of the end because the last scope is recorded by Use below. An empty
        // recording is enough to put a scope in the graph, as the check on the scope count
        // confirms.
        for (size_t index = 0; index + 1 < ScopeCount; ++index)
        {
            Record(ids[index].c_str(), [](VQ::RHI::FrameGraphInterface) {});
        }
        Use(ids.back().c_str(), { "Late" });
        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        ASSERT_EQ(m_graph.GetScopes().size(), ScopeCount);
        m_rhi.Log().Clear();
        ASSERT_TRUE(Compile().IsSuccess());
        // A lifetime that had wrapped onto scope 0 could give this same pair of calls. The number
        // of begun scopes and the id of the last one, checked next, are what place the image at
        // the end of the frame.
        EXPECT_EQ(PoolCalls(), (std::vector<std::string>{ "TransientPool0.ActivateImage Late", "TransientPool0.DeactivateImage Late" }));
        const auto begun = m_pool->GetStatistics().at(0).m_scopes;
        ASSERT_EQ(begun.size(), ScopeCount) << "every scope up to the image's is begun";
        EXPECT_EQ(begun.back().m_scopeId, VQ::Name(ids.back().c_str()));
        m_graph.Clear();
    }

    // Past 65,535 transient attachments no attachment index wraps onto another attachment's.
    TEST_F(FrameGraphCompilerTest, TransientAttachmentsPastSixtyFiveThousandKeepTheirOwnLifetimes)
    {
        // This is 2^16 + 1 images, so the last index is 65536. Held in 16 bits it would become 0,
        // and T65536 would share its entry with T0.
        constexpr size_t ImageCount = 65537;
        VqTest::RecordingTrace trace;
        AddScope("Only");
        m_graph.Begin();
        for (size_t index = 0; index < ImageCount; ++index)
        {
            CreateTransientImage(("T" + std::to_string(index)).c_str());
        }
        Record("Only", [](VQ::RHI::FrameGraphInterface) {});
        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        // Aliasing is off because no scope uses these images, and in this mode unused transients
        // are made all the same. Each of the 65,537 then goes through its own activation and
        // deactivation, which an index shared by two of them would upset.
        ASSERT_TRUE(Compile(Flags::DisableAttachmentAliasing).IsSuccess());
        const auto& images = m_graph.GetAttachmentDatabase().GetTransientImageAttachments();
        ASSERT_EQ(images.size(), ImageCount);
        EXPECT_NE(images.back()->GetImage(), nullptr);
        // Googletest evaluates the streamed message only when the check fails, that is, when there
        // is at least one assert. The call to front is therefore not reached on an empty list.
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        m_graph.Clear();
    }

    // T is cleared in the first scope and read in the last, so its store in the first must survive
    // and its store in the last may go. Loaded is used in the first scope alone, where a transient
    // has no earlier contents to load.
    TEST_F(FrameGraphCompilerTest, TransientLoadsAndStoresAreRelaxedAtTheEnds)
    {
        AddScope("Clear");
        AddScope("Read");
        for (Flags flags : { Flags::None, Flags::DisableLoadStoreOptimization })
        {
            m_graph.Begin();
            CreateTransientImage("T");
            CreateTransientImage("Loaded");
            Record("Clear", [](VQ::RHI::FrameGraphInterface graph)
                {
                    ImageScopeAttachmentDescriptor clear = ImageUse("T");
                    clear.m_loadStoreAction.m_loadAction = AttachmentLoadAction::Clear;
                    graph.UseAttachment(clear, Access::Write, ScopeAttachmentUsage::RenderTarget, Stage::ColorAttachmentOutput);
                    graph.UseAttachment(ImageUse("Loaded"), Access::Read, ScopeAttachmentUsage::Shader, Stage::FragmentShader);
                });
            Use("Read", { "T" });
            ASSERT_EQ(m_graph.End(), ResultCode::Success);
            ASSERT_TRUE(Compile(flags).IsSuccess());
            // The second pass is the control: with the optimisation disabled, the descriptors must
            // keep the Load and Store they were declared with. This shows that the DontCare values
            // of the first pass come from the compiler and not from the defaults.
            const bool relaxed = flags == Flags::None;
            // The indices follow the order of the UseAttachment calls in the scope: 0 is T and 1
            // is Loaded. Swapping the two calls above would swap what these lines read.
            const auto& clearUse = m_scopes["Clear"]->GetImageAttachments()[0]->GetDescriptor().m_loadStoreAction;
            const auto& loadedUse = m_scopes["Clear"]->GetImageAttachments()[1]->GetDescriptor().m_loadStoreAction;
            const auto& lastUse = m_scopes["Read"]->GetImageAttachments()[0]->GetDescriptor().m_loadStoreAction;
            // A clear on first use is real work and not a load of old contents, so it has to stay
            // in both passes. Only a Load may be relaxed there.
            EXPECT_EQ(clearUse.m_loadAction, AttachmentLoadAction::Clear);
            EXPECT_EQ(clearUse.m_storeAction, AttachmentStoreAction::Store) << "not the last use";
            EXPECT_EQ(loadedUse.m_loadAction, relaxed ? AttachmentLoadAction::DontCare : AttachmentLoadAction::Load);
            EXPECT_EQ(lastUse.m_storeAction, relaxed ? AttachmentStoreAction::DontCare : AttachmentStoreAction::Store);
            // The stencil store is relaxed along with the main one. It is a separate field, so the
            // line above would not notice if it were left at Store.
            EXPECT_EQ(lastUse.m_storeActionStencil, relaxed ? AttachmentStoreAction::DontCare : AttachmentStoreAction::Store);
            m_graph.Clear();
        }
    }

    // The pool is passed to the compile but has nothing to do. The loop looks for any log entry
    // with the pool's prefix, not just activations as PoolCalls does, so even beginning a frame on
    // the pool would fail the test.
    TEST_F(FrameGraphCompilerTest, AGraphWithoutTransientsLeavesThePoolAlone)
    {
        AddScope("A");
        m_graph.Begin();
        ImportImage("Image");
        Use("A", { "Image" });
        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        m_rhi.Log().Clear();
        ASSERT_TRUE(Compile().IsSuccess());
        for (const std::string& call : m_rhi.Log().Calls())
        {
            EXPECT_EQ(call.rfind("TransientPool", 0), std::string::npos) << call;
        }
        EXPECT_EQ(m_rhi.Log().Count("Scope.CompileInternal A"), 1);
    }

    TEST_F(FrameGraphCompilerTest, LifecycleMatrixLeavesNoCachedViewOverAStop)
    {
        // Owns one compiler of its own, apart from the fixture's, so that each instance handed to
        // the matrix begins unstarted and with an empty cache.
        struct Held
        {
            Ptr<FrameGraphCompiler> m_compiler = Factory::Get().CreateFrameGraphCompiler();
        };
        Ptr<VqTest::Rhi::TestImage> image = new VqTest::Rhi::TestImage();
        image->InitOnDevices(1, ImageDescriptor());
        // The name matters: the view of an unnamed image stays out of the local cache, and then
        // there would be nothing for a stop to release.
        image->SetName(VQ::Name("Cached"));
        VqTest::LifecycleCalls<Held> calls;
        calls.make = [] { return std::make_unique<Held>(); };
        // Started, with a view in its cache: the view holds the image, so a stop must let go of it.
        calls.start = [&image](Held& held)
        {
            const bool started = held.m_compiler->Init() == ResultCode::Success;
            // The view is asked for whether or not Init succeeded. If a refused start were to fill
            // the cache, the view count in the state text would show it.
            held.m_compiler->GetImageViewFromLocalCache(image.get(), ImageViewDescriptor());
            return started;
        };
        calls.stop = [](Held& held) { held.m_compiler->Shutdown(); };
        // The back end's part counts too: each start of it must be matched by one shut-down.
        calls.state = [this, &image](Held& held)
        {
            // The log is shared by all compilers of the test back end, so this difference is not
            // tied to the held one. What counts is how it moves: one up for a back-end start and
            // one down for the matching shut-down.
            const int backEndsStarted = m_rhi.Log().Count("Compiler.InitInternal") - m_rhi.Log().Count("Compiler.ShutdownInternal");
            return std::to_string(held.m_compiler->GetImageViewCacheSize()) + " views, image held " + std::to_string(image->GetUseCount()) +
                " times, " + std::to_string(backEndsStarted) + " back ends started";
        };
        VqTest::RunLifecycleMatrix(calls);
        // The one reference left is the local pointer in this test. A higher count would mean that
        // a view, and through it the image, had outlived its compiler.
        EXPECT_EQ(image->GetUseCount(), 1) << "every compiler let go of its view";
    }

    // Follows the cache size through four steps: the first view of a named image makes it 1,
    // asking again keeps it at 1, a new image under the same name replaces the entry, and an
    // unnamed import adds nothing. A stop then brings it to 0.
    TEST_F(FrameGraphCompilerTest, LocalViewCachesHoldNamedAndTransientResourcesOnly)
    {
        Ptr<VqTest::Rhi::TestImage> named = new VqTest::Rhi::TestImage();
        named->InitOnDevices(1, ImageDescriptor());
        named->SetName(VQ::Name("Named"));
        Ptr<VqTest::Rhi::TestImage> unnamed = new VqTest::Rhi::TestImage();
        unnamed->InitOnDevices(1, ImageDescriptor());
        ImageViewDescriptor mip0;
        // The same descriptor is used for every request here, so only the image behind it can
        // change what the cache does.
        mip0.m_mipSliceMax = 0;

        ImageView* first = m_compiler->GetImageViewFromLocalCache(named.get(), mip0);
        // Pointer equality shows that the second request got the cached view itself and not an
        // equal one made anew.
        EXPECT_EQ(m_compiler->GetImageViewFromLocalCache(named.get(), mip0), first);
        EXPECT_EQ(m_compiler->GetImageViewCacheSize(), 1u);

        // A new image under the same name drops the view made for the old one.
        Ptr<VqTest::Rhi::TestImage> renamed = new VqTest::Rhi::TestImage();
        renamed->InitOnDevices(1, ImageDescriptor());
        renamed->SetName(VQ::Name("Named"));
        EXPECT_NE(m_compiler->GetImageViewFromLocalCache(renamed.get(), mip0), nullptr);
        EXPECT_EQ(m_compiler->GetImageViewCacheSize(), 1u);

        AddScope("A");
        m_graph.Begin();
        // "Unnamed" is the attachment's id in the graph; the image was never given a name. The
        // cache goes by the image, so having an attachment id is not enough to get the view
        // stored.
        ASSERT_EQ(m_graph.GetAttachmentDatabase().ImportImage(VQ::Name("Unnamed"), Ptr<Image>(unnamed.get())), ResultCode::Success);
        Record("A", [](VQ::RHI::FrameGraphInterface graph)
            {
                ImageScopeAttachmentDescriptor use = ImageUse("Unnamed");
                use.m_imageViewDescriptor.m_mipSliceMax = 0;
                graph.UseShaderAttachment(use, Access::Read, Stage::FragmentShader);
            });
        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        ASSERT_TRUE(Compile().IsSuccess());
        EXPECT_EQ(m_compiler->GetImageViewCacheSize(), 1u) << "an unnamed import's view stays out of the cache";
        // Staying out of the cache must not leave the use without a view, so the scope's
        // attachment is checked as well as the cache size.
        EXPECT_NE(m_scopes["A"]->GetImageAttachments().front()->GetImageView(), nullptr);
        m_graph.Clear();
        m_compiler->Shutdown();
        EXPECT_EQ(m_compiler->GetImageViewCacheSize(), 0u);
    }

    // Every key equal: a view cached for one resource and descriptor is never handed out for another.
    TEST_F(FrameGraphCompilerTest, ViewsWhoseCacheKeysCollideAreHandedOutOnlyForTheirOwnResourceAndDescriptor)
    {
        // The mask is set before the first request, while the cache is still empty. With a mask of
        // 0 the keys no longer tell anything apart, so a lookup that trusted the key alone would
        // return whichever view was stored there.
        static_cast<VqTest::Rhi::TestFrameGraphCompiler&>(*m_compiler).SetViewCacheKeyMask(0);
        std::vector<Ptr<VqTest::Rhi::TestImage>> images;
        std::vector<Ptr<VqTest::Rhi::TestBuffer>> buffers;
        for (const char* name : { "First", "Second" })
        {
            images.emplace_back(new VqTest::Rhi::TestImage());
            images.back()->InitOnDevices(1, ImageDescriptor::Create2D(ImageBindFlags::ShaderRead, 8, 8, Format::R8G8B8A8_UNORM));
            images.back()->SetName(VQ::Name(name));
            BufferDescriptor bufferDescriptor;
            bufferDescriptor.m_byteCount = 256;
            buffers.emplace_back(new VqTest::Rhi::TestBuffer());
            buffers.back()->InitOnDevices(1, bufferDescriptor);
            buffers.back()->SetName(VQ::Name(name));
        }
        ImageViewDescriptor mip0;
        mip0.m_mipSliceMax = 0;
        ImageViewDescriptor mip1 = mip0;
        mip1.m_mipSliceMin = mip1.m_mipSliceMax = 1;
        const BufferViewDescriptor low = BufferViewDescriptor::CreateRaw(0, 64);
        const BufferViewDescriptor high = BufferViewDescriptor::CreateRaw(64, 64);

        // One request: an index that picks the image and the buffer, and a flag that picks the
        // second descriptor of each kind (mip1 and high) over the first (mip0 and low).
        struct Ask
        {
            std::size_t m_resource;
            bool m_second;
        };
        // One descriptor on two resources, two descriptors on one, and the first asked again after the others.
        const Ask asks[] = { { 0, false }, { 1, false }, { 1, true }, { 0, true }, { 0, false } };
        for (const Ask& ask : asks)
        {
            SCOPED_TRACE(std::to_string(ask.m_resource) + (ask.m_second ? " second" : " first"));
            const ImageViewDescriptor& imageDescriptor = ask.m_second ? mip1 : mip0;
            const ImageView* imageView = m_compiler->GetImageViewFromLocalCache(images[ask.m_resource].get(), imageDescriptor);
            ASSERT_NE(imageView, nullptr);
            // Compares addresses because the two images have equal descriptors; comparing contents
            // would not reveal a view that belongs to the other image. The descriptor check after
            // it covers the other half, a view of the right image but the wrong mip.
            EXPECT_EQ(&imageView->GetImage(), images[ask.m_resource].get());
            EXPECT_EQ(imageView->GetDescriptor(), imageDescriptor);

            const BufferViewDescriptor& bufferDescriptor = ask.m_second ? high : low;
            const BufferView* bufferView = m_compiler->GetBufferViewFromLocalCache(buffers[ask.m_resource].get(), bufferDescriptor);
            ASSERT_NE(bufferView, nullptr);
            EXPECT_EQ(&bufferView->GetBuffer(), buffers[ask.m_resource].get());
            EXPECT_EQ(bufferView->GetDescriptor(), bufferDescriptor);
        }
        // The local images and buffers are destroyed when the body ends, before the fixture's
        // destructor runs. Stopping the compiler here empties the cache first, so no cached view
        // still holds them at that point.
        m_compiler->Shutdown();
    }

    // Covers two adjustments of a lifetime. Grouped is used in G1 alone but must last until G2,
    // the end of its group. GraphicsOnly is first used on a compute queue, and the compiler looks
    // for an earlier graphics scope to start it on.
    TEST_F(FrameGraphCompilerTest, LifetimesWidenOverGroupsAndStartOnACapableQueue)
    {
        AddScope("G1");
        AddScope("G2");
        AddScope("Async", 0, Q::Compute);
        m_graph.Begin();
        CreateTransientImage("Grouped");
        CreateTransientImage("GraphicsOnly", HardwareQueueClassMask::Graphics);
        Record("G1", [](VQ::RHI::FrameGraphInterface graph)
            {
                graph.SetGroupId(VQ::Name("Group"));
                graph.UseShaderAttachment(ImageUse("Grouped"), Access::Read, Stage::FragmentShader);
            });
        Record("G2", [](VQ::RHI::FrameGraphInterface graph)
            {
                graph.SetGroupId(VQ::Name("Group"));
                // G2 uses no attachment, so this dependency is what makes it the later scope of
                // the group, and so the one where Grouped has to end.
                graph.ExecuteAfter(VQ::Name("G1"));
            });
        // Created before Async is recorded, so that it catches the warning given while recording
        // as well as the one given by the compile. The check on back() below needs them in that
        // order.
        VqTest::RecordingTrace trace;
        Record("Async", [](VQ::RHI::FrameGraphInterface graph)
            { graph.UseShaderAttachment(ImageUse("GraphicsOnly"), Access::Read, Stage::ComputeShader); });
        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        ASSERT_TRUE(Compile().IsSuccess());
        const FrameGraphAttachmentDatabase& database = m_graph.GetAttachmentDatabase();
        EXPECT_EQ(database.FindAttachment(VQ::Name("Grouped"))->GetLastScope(0), m_scopes["G2"].get()) << "lives to the group's end";
        // Async depends on neither G1 nor G2, so no graphics scope is linked as its producer even
        // though the graph contains two. The lifetime stays at the first use and the compiler
        // warns instead of failing.
        EXPECT_EQ(database.FindAttachment(VQ::Name("GraphicsOnly"))->GetFirstScope(0), m_scopes["Async"].get());
        // This is an ASSERT because the next check reads the last warning, which must exist.
        ASSERT_EQ(trace.Warnings().size(), 2u) << "the queue warning of the use, then the compiler's";
        EXPECT_EQ(trace.Warnings().back(),
            std::string{ "FrameGraphCompiler: Could not find a Graphics queue producer scope to begin aliasing attachment "
                                      "'GraphicsOnly'. This can be remedied by having a Graphics scope earlier in the frame (or as the root of "
                                      "the frame graph)." });
    }

    // Device 0 runs A, then B on its compute queue, then C after B: a window from A to C in which compute dominates.
    // D, on device 1, sorts inside it: the window is device 0's, so D's image keeps its own lifetime on device 1.
    TEST_F(FrameGraphCompilerTest, AnAsynchronousWindowWidensOnlyTheLifetimesOfItsOwnDevice)
    {
        AddScope("A", 0, Q::Graphics);
        AddScope("B", 0, Q::Compute);
        AddScope("D", 1, Q::Graphics);
        AddScope("C", 0, Q::Graphics);
        m_graph.Begin();
        // Two images on compute against none on device 0's graphics queue make compute the
        // dominant queue of the window. OnDevice1 is used on a graphics queue, so a window that
        // ignored devices would stretch it too, from A to C.
        CreateTransientImage("Compute1");
        CreateTransientImage("Compute2");
        CreateTransientImage("OnDevice1");
        Record("A", [](VQ::RHI::FrameGraphInterface) {});
        Record("B", [](VQ::RHI::FrameGraphInterface graph)
            {
                graph.ExecuteAfter(VQ::Name("A"));
                graph.UseShaderAttachment(ImageUse("Compute1"), Access::Read, Stage::ComputeShader);
                graph.UseShaderAttachment(ImageUse("Compute2"), Access::Read, Stage::ComputeShader);
            });
        Use("D", { "OnDevice1" });
        Record("C", [](VQ::RHI::FrameGraphInterface graph) { graph.ExecuteAfter(VQ::Name("B")); });
        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        // The test has meaning only while D sorts between A and C, inside the window. Nothing ties
        // D to the other scopes, so the order is asserted rather than assumed.
        ASSERT_EQ(Order(), (std::vector<std::string>{ "A", "D", "B", "C" }));
        VqTest::RecordingTrace trace;
        m_rhi.Log().Clear();
        ASSERT_TRUE(Compile().IsSuccess());
        const FrameAttachment& onDevice1 = *m_graph.GetAttachmentDatabase().FindAttachment(VQ::Name("OnDevice1"));
        EXPECT_EQ(onDevice1.GetFirstScope(1), m_scopes["D"].get());
        EXPECT_EQ(onDevice1.GetLastScope(1), m_scopes["D"].get());
        // A lifetime is kept for each device separately, and one without a use has no first scope.
        // A scope here would mean that device 0's window had claimed the image.
        EXPECT_EQ(onDevice1.GetFirstScope(0), nullptr) << "never used on device 0";
        const std::vector<std::string> calls = PoolCalls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "TransientPool1.ActivateImage OnDevice1"), calls.end());
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "TransientPool0.ActivateImage OnDevice1"), calls.end());
        ASSERT_NE(onDevice1.GetResource(), nullptr);
        EXPECT_TRUE(onDevice1.GetResource()->GetDeviceMask() & 0b10) << "made where it is used";
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        m_graph.Clear();
    }

    // Each device runs A, then B on its compute queue, then C after B, the two devices' scopes interleaved. Device 1's
    // window starts inside device 0's: it is found all the same, and B1's image lives over the whole of it.
    TEST_F(FrameGraphCompilerTest, EveryDeviceHasItsOwnAsynchronousWindows)
    {
        for (int device : { 0, 1 })
        {
            const std::string suffix = std::to_string(device);
            AddScope(("A" + suffix).c_str(), device, Q::Graphics);
            AddScope(("B" + suffix).c_str(), device, Q::Compute);
            AddScope(("C" + suffix).c_str(), device, Q::Graphics);
        }
        m_graph.Begin();
        // Two images on graphics against one on compute make graphics dominant on device 1, the
        // reverse of the previous test. It is then the compute image whose lifetime is widened.
        CreateTransientImage("Graphics1");
        CreateTransientImage("Graphics2");
        // Made for compute alone, so that only the window can start it before its use.
        CreateTransientImage("Compute", HardwareQueueClassMask::Compute);
        Record("A0", [](VQ::RHI::FrameGraphInterface) {});
        Record("A1", [](VQ::RHI::FrameGraphInterface graph)
            {
                graph.UseShaderAttachment(ImageUse("Graphics1"), Access::Read, Stage::FragmentShader);
                graph.UseShaderAttachment(ImageUse("Graphics2"), Access::Read, Stage::FragmentShader);
            });
        Record("B0", [](VQ::RHI::FrameGraphInterface graph) { graph.ExecuteAfter(VQ::Name("A0")); });
        Record("B1", [](VQ::RHI::FrameGraphInterface graph)
            {
                graph.ExecuteAfter(VQ::Name("A1"));
                graph.UseShaderAttachment(ImageUse("Compute"), Access::Read, Stage::ComputeShader);
            });
        Record("C0", [](VQ::RHI::FrameGraphInterface graph) { graph.ExecuteAfter(VQ::Name("B0")); });
        Record("C1", [](VQ::RHI::FrameGraphInterface graph) { graph.ExecuteAfter(VQ::Name("B1")); });
        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        // Device 1's window covers positions 1 to 3, inside device 0's, which covers 0 to 5. A
        // search that continued only after the end of the first window it found would step over
        // the inner one.
        ASSERT_EQ(Order(), (std::vector<std::string>{ "A0", "A1", "B1", "C1", "B0", "C0" }));
        ASSERT_TRUE(Compile().IsSuccess());
        const FrameAttachment& compute = *m_graph.GetAttachmentDatabase().FindAttachment(VQ::Name("Compute"));
        // The image is first used in B1, so a start at A1 can only come from the window. Its end
        // stays at B1.
        EXPECT_EQ(compute.GetFirstScope(1), m_scopes["A1"].get()) << "graphics dominates device 1's window";
        EXPECT_EQ(compute.GetLastScope(1), m_scopes["B1"].get());
        m_graph.Clear();
    }

    // Device 0 runs A, B and X on compute after it, then C after X; device 1's compute scope sorts between B and X. The
    // compute chain of device 0 still runs B, X, so the window from A to C is found and X's image lives over it.
    TEST_F(FrameGraphCompilerTest, AnotherDevicesScopeDoesNotBreakAQueueChain)
    {
        AddScope("A", 0, Q::Graphics);
        AddScope("B", 0, Q::Compute);
        AddScope("Other", 1, Q::Compute);
        AddScope("X", 0, Q::Compute);
        AddScope("C", 0, Q::Graphics);
        m_graph.Begin();
        CreateTransientImage("Graphics1");
        CreateTransientImage("Graphics2");
        CreateTransientImage("Compute", HardwareQueueClassMask::Compute);
        Record("A", [](VQ::RHI::FrameGraphInterface graph)
            {
                graph.UseShaderAttachment(ImageUse("Graphics1"), Access::Read, Stage::FragmentShader);
                graph.UseShaderAttachment(ImageUse("Graphics2"), Access::Read, Stage::FragmentShader);
            });
        Record("B", [](VQ::RHI::FrameGraphInterface graph) { graph.ExecuteAfter(VQ::Name("A")); });
        // B, Other and X are chained so that device 1's scope falls exactly between the two
        // compute scopes of device 0. The dependencies cross devices on purpose: they order the
        // scopes but must not link their queues.
        Record("Other", [](VQ::RHI::FrameGraphInterface graph) { graph.ExecuteAfter(VQ::Name("B")); });
        Record("X", [](VQ::RHI::FrameGraphInterface graph)
            {
                graph.ExecuteAfter(VQ::Name("Other"));
                graph.UseShaderAttachment(ImageUse("Compute"), Access::Read, Stage::ComputeShader);
            });
        Record("C", [](VQ::RHI::FrameGraphInterface graph) { graph.ExecuteAfter(VQ::Name("X")); });
        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        ASSERT_EQ(Order(), (std::vector<std::string>{ "A", "B", "Other", "X", "C" }));
        ASSERT_TRUE(Compile().IsSuccess());
        // The scope just before X in the order is Other, which is also on compute but on device 1.
        // The search for a producer has to pass over it and carry on to B; stopping there would
        // cut the chain in two.
        EXPECT_EQ(m_scopes["X"]->GetProducerOnSameQueue(), m_scopes["B"].get());
        EXPECT_EQ(m_scopes["Other"]->GetProducerOnSameQueue(), nullptr) << "scopes of different devices are not linked";
        const FrameAttachment& compute = *m_graph.GetAttachmentDatabase().FindAttachment(VQ::Name("Compute"));
        // The first use is in X, the fourth scope. Graphics has two images to compute's one, so
        // the start moves back to A, which happens only if the chain from B to X is intact.
        EXPECT_EQ(compute.GetFirstScope(0), m_scopes["A"].get()) << "graphics dominates the window";
        m_graph.Clear();
    }

    // C on device 0 consumes a compute scope of its own device and, later, one of device 1: it waits on its own.
    TEST_F(FrameGraphCompilerTest, ACrossQueueProducerOfAnotherDeviceDoesNotHideTheOwnDevicesOne)
    {
        AddScope("Own", 0, Q::Compute);
        AddScope("Other", 1, Q::Compute);
        AddScope("C", 0, Q::Graphics);
        m_graph.Begin();
        Record("Own", [](VQ::RHI::FrameGraphInterface) {});
        // This dependency places Other after Own, so that Other is the producer nearest to C.
        // Choosing the latest compute producer and only then looking at its device would leave C
        // with no producer at all.
        Record("Other", [](VQ::RHI::FrameGraphInterface graph) { graph.ExecuteAfter(VQ::Name("Own")); });
        Record("C", [](VQ::RHI::FrameGraphInterface graph)
            {
                graph.ExecuteAfter(VQ::Name("Own"));
                graph.ExecuteAfter(VQ::Name("Other"));
            });
        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        ASSERT_EQ(Order(), (std::vector<std::string>{ "Own", "Other", "C" }));
        ASSERT_TRUE(Compile().IsSuccess());
        // There is one producer for each queue class, and both candidates are on compute. The one
        // on C's own device has to take the place, and the link must also be visible from Own's
        // side.
        EXPECT_EQ(m_scopes["C"]->GetProducerByQueue(Q::Compute), m_scopes["Own"].get());
        EXPECT_EQ(m_scopes["Own"]->GetConsumerByQueue(Q::Graphics), m_scopes["C"].get());
        EXPECT_EQ(m_scopes["Other"]->GetConsumerByQueue(Q::Graphics), nullptr) << "scopes of different devices are not linked";
        m_graph.Clear();
    }

    // A transient that no scope uses is still made with aliasing off; when the frame ends it no longer points back at
    // the attachment that is gone.
    TEST_F(FrameGraphCompilerTest, AnUnusedTransientIsLetGoWithItsFrame)
    {
        AddScope("Only");
        m_graph.Begin();
        CreateTransientImage("Unused");
        Record("Only", [](VQ::RHI::FrameGraphInterface) {});
        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        ASSERT_TRUE(Compile(Flags::DisableAttachmentAliasing).IsSuccess());
        // Takes a counted reference, so the image can still be examined after the clear has
        // removed its attachment.
        const Ptr<Image> image = m_graph.GetAttachmentDatabase().FindAttachment<ImageFrameAttachment>(VQ::Name("Unused"))->GetImage();
        ASSERT_NE(image, nullptr);
        ASSERT_NE(image->GetDeviceImage(0), nullptr);
        m_graph.Clear();
        EXPECT_EQ(image->GetFrameAttachment(), nullptr);
        // The image and its device image each hold their own pointer to the attachment, so both
        // have to be reset. Resetting just the outer one would leave this one pointing at an
        // object that is gone.
        EXPECT_EQ(image->GetDeviceImage(0)->GetFrameAttachment(), nullptr);
    }

    // One group over the scopes of two devices: an image of device 0 lives to the group's last scope on device 0.
    TEST_F(FrameGraphCompilerTest, AGroupWidensALifetimeOverTheScopesOfItsOwnDevice)
    {
        AddScope("G0", 0);
        AddScope("G1", 1);
        AddScope("G2", 0);
        AddScope("G3", 1);
        m_graph.Begin();
        CreateTransientImage("T");
        const char* previous = nullptr;
        for (const char* id : { "G0", "G1", "G2", "G3" })
        {
            // Both names are captured by value, so each recording keeps the pair of its own pass
            // although previous changes right after. G0 has no predecessor and is the one that
            // uses the image; the others only continue the chain.
            Record(id, [id, previous](VQ::RHI::FrameGraphInterface graph)
                {
                    graph.SetGroupId(VQ::Name("Group"));
                    if (previous != nullptr)
                    {
                        graph.ExecuteAfter(VQ::Name(previous));
                    }
                    else
                    {
                        graph.UseShaderAttachment(ImageUse("T"), Access::Read, Stage::FragmentShader);
                    }
                });
            previous = id;
        }
        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        ASSERT_EQ(Order(), (std::vector<std::string>{ "G0", "G1", "G2", "G3" }));
        VqTest::RecordingTrace trace;
        m_rhi.Log().Clear();
        ASSERT_TRUE(Compile().IsSuccess());
        const FrameAttachment& image = *m_graph.GetAttachmentDatabase().FindAttachment(VQ::Name("T"));
        // The group ends with G3, but that scope is on device 1. Of the group's scopes on device
        // 0, G0 and G2, the later one is where the image must end.
        EXPECT_EQ(image.GetLastScope(0), m_scopes["G2"].get());
        EXPECT_EQ(PoolCalls(), (std::vector<std::string>{ "TransientPool0.ActivateImage T", "TransientPool0.DeactivateImage T" }));
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        m_graph.Clear();
    }

    // With aliasing off a transient still lives on the device that uses it: from that device's first scope to its last.
    TEST_F(FrameGraphCompilerTest, WithoutAliasingATransientLivesOnTheDevicesThatUseIt)
    {
        AddScope("First", 0);
        AddScope("Middle", 1);
        AddScope("Last", 0);
        m_graph.Begin();
        CreateTransientImage("OnDevice1");
        // No scope uses this image, so no use says which device it belongs to. The expected calls
        // put it on device 0, over that device's scopes from First to Last.
        CreateTransientImage("Unused");
        Record("First", [](VQ::RHI::FrameGraphInterface) {});
        Record("Middle", [](VQ::RHI::FrameGraphInterface graph)
            {
                graph.ExecuteAfter(VQ::Name("First"));
                graph.UseShaderAttachment(ImageUse("OnDevice1"), Access::Read, Stage::FragmentShader);
            });
        Record("Last", [](VQ::RHI::FrameGraphInterface graph) { graph.ExecuteAfter(VQ::Name("Middle")); });
        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        ASSERT_EQ(Order(), (std::vector<std::string>{ "First", "Middle", "Last" }));
        VqTest::RecordingTrace trace;
        m_rhi.Log().Clear();
        ASSERT_TRUE(Compile(Flags::DisableAttachmentAliasing).IsSuccess());
        // First activates Unused, Middle activates and drops OnDevice1, and Last drops Unused.
        // Middle is device 1's only scope, so it is both the start and the end there, even though
        // aliasing is off.
        EXPECT_EQ(PoolCalls(), (std::vector<std::string>{ "TransientPool0.ActivateImage Unused", "TransientPool1.ActivateImage OnDevice1",
                                   "TransientPool1.DeactivateImage OnDevice1", "TransientPool0.DeactivateImage Unused" }));
        const auto* onDevice1 = m_graph.GetAttachmentDatabase().FindAttachment<ImageFrameAttachment>(VQ::Name("OnDevice1"));
        ASSERT_NE(onDevice1->GetImage(), nullptr);
        EXPECT_TRUE(onDevice1->GetImage()->GetDeviceMask() & 0b10) << "made where it is used";
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        m_graph.Clear();
    }

    // A transient declared in a frame that has no scope is made in none, with aliasing on or off.
    TEST_F(FrameGraphCompilerTest, ATransientOfAFrameWithoutScopesIsNotMade)
    {
        for (Flags flags : { Flags::None, Flags::DisableAttachmentAliasing })
        {
            m_graph.Begin();
            CreateTransientImage("Alone");
            ASSERT_EQ(m_graph.End(), ResultCode::Success);
            m_rhi.Log().Clear();
            // A frame without scopes is not an error: the compile has to succeed and simply has no
            // scope in which a lifetime could start. This holds with aliasing off too, where
            // unused transients are otherwise made.
            ASSERT_TRUE(Compile(flags).IsSuccess());
            EXPECT_TRUE(PoolCalls().empty());
            EXPECT_EQ(m_graph.GetAttachmentDatabase().FindAttachment(VQ::Name("Alone"))->GetResource(), nullptr);
            m_graph.Clear();
        }
    }

    // Compiles the same ray tracing buffer in two frames with the log switch on and expects
    // messages from the first frame only. The switch is global, so it is turned on just before the
    // frames and off again once they are done.
    TEST_F(FrameGraphCompilerTest, AccelerationStructureViewsAreLoggedWhenAsked)
    {
        BufferDescriptor descriptor;
        descriptor.m_byteCount = 256;
        descriptor.m_bindFlags = BufferBindFlags::RayTracingAccelerationStructure;
        Ptr<VqTest::Rhi::TestBuffer> tlas = new VqTest::Rhi::TestBuffer();
        tlas->InitOnDevices(1, descriptor);
        tlas->SetName(VQ::Name("Tlas"));
        AddScope("Trace");
        r_rayTracingBlasLifetimeLog = true;
        VqTest::RecordingTrace trace;
        trace.SetTraceLogLevel(3);
        std::vector<std::string> actions;
        for (int frame = 0; frame < 2; ++frame)
        {
            m_graph.Begin();
            // Clearing the graph drops the frame's attachments, so each frame imports the buffer
            // again. It is the same buffer both times, which is why the view made in the first
            // frame can be found in the second.
            ASSERT_EQ(m_graph.GetAttachmentDatabase().ImportBuffer(VQ::Name("Tlas"), Ptr<Buffer>(tlas.get())), ResultCode::Success);
            Record("Trace", [](VQ::RHI::FrameGraphInterface graph)
                {
                    BufferScopeAttachmentDescriptor use;
                    use.m_attachmentId = VQ::Name("Tlas");
                    // 64 elements of 4 bytes make 256 bytes, so the view spans the whole buffer.
                    use.m_bufferViewDescriptor.m_elementCount = 64;
                    use.m_bufferViewDescriptor.m_elementSize = 4;
                    graph.UseShaderAttachment(use, Access::Read, Stage::RayTracingShader);
                });
            ASSERT_EQ(m_graph.End(), ResultCode::Success);
            ASSERT_TRUE(Compile().IsSuccess());
            EXPECT_NE(m_scopes["Trace"]->GetBufferAttachments().front()->GetBufferView(), nullptr);
            m_graph.Clear();
        }
        r_rayTracingBlasLifetimeLog = false;
        for (const std::string& line : trace.Printfs())
        {
            const size_t action = line.find("] ");
            // Cuts out the text between "] " and " wrapper=". For "[X] action=insert wrapper=" the
            // marks are at 2 and 17, so the cut starts at 4 and takes 17 - 2 - 2 = 13 characters,
            // "action=insert". Both marks have to be in the line for this to work.
            actions.push_back(line.substr(action + 2, line.find(" wrapper=") - action - 2));
        }
        // The second frame finds the view in the buffer's own cache, which logs nothing.
        EXPECT_EQ(actions, (std::vector<std::string>{ "action=insert", "source=framegraph_cache" }));
        EXPECT_NE(trace.Printfs().front().find("[FG_RTAS_VIEW_CACHE] action=insert"), std::string::npos);
        EXPECT_EQ(trace.Printfs().front().rfind("RayTracingBlasLifetime: ", 0), 0u);
        EXPECT_NE(trace.Printfs().front().find("cacheSize=1 cacheCapacity=128 name=Tlas\n"), std::string::npos);
    }
} // namespace

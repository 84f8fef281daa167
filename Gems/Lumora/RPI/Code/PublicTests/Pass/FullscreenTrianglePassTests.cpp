/*
 * Builds small pass trees around a fullscreen triangle pass and checks how the pass loads its
 * shader, follows shader reloads, sizes its viewport and scissor, and records its draw. The reload
 * tests run on the shader runtime fixture, make shader assets there and announce them at the
 * asset's id; the other tests name a shader path that does not resolve, which is enough to check
 * extents, errors and recording. Both kinds share one helper that puts the pass under a root and a
 * pipeline and then builds and initialises from the root, since the pipeline state of the draw
 * item is filled in at initialisation. Where messages are compared as whole lists, the trace is
 * cleared between steps.
 */
#include <Tests/RPI/PassTestFixture.h>
#include <Tests/RPI/ShaderRuntimeTestFixture.h>
#include <RHI/TestFrameGraphBuilders.h>

#include <Lumora/RPI.Public/Pass/ComputePass.h>
#include <Lumora/RPI.Public/Pass/FullscreenTrianglePass.h>
#include <Lumora/RPI.Reflect/Pass/ComputePassData.h>
#include <Lumora/RPI.Reflect/Pass/FullscreenTrianglePassData.h>

#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/FrameGraphExecuteContext.h>

#include <Lumora/RPI.Reflect/Shader/ShaderReloadDebugTracker.h>

#include <VqCore/Module/Environment.h>

#include <RHI/TestQuery.h>

namespace RpiTest
{
    namespace
    {
        using GraphBuilder = VqTest::Rhi::FrameGraphDatabaseBuilder;

        // Opens the pass's recording step to the tests. The constructors stay private, so a pass
        // is made through Create and is held by a Ptr from the start.
        class OpenFullscreenPass final : public FullscreenTrianglePass
        {
        public:
            VQ_CLASS_ALLOCATOR(OpenFullscreenPass, VQ::SystemAllocator)

            static Ptr<OpenFullscreenPass> Create(const PassDescriptor& descriptor) { return new OpenFullscreenPass(descriptor); }
            // Runs the recording step directly against the context given, so a test can look at
            // the commands without compiling or executing a frame graph.
            void Record(const VQ::RHI::FrameGraphExecuteContext& context) { BuildCommandListInternal(context); }

        private:
            using FullscreenTrianglePass::FullscreenTrianglePass;
        };

        //! Data naming the shader by path only.
        std::shared_ptr<FullscreenTrianglePassData> Data(const char* path)
        {
            // The asset id keeps its default, so the pass has nothing but the path to find the
            // shader by, and no id to listen at until the path resolves.
            auto data = std::make_shared<FullscreenTrianglePassData>();
            data->m_shaderAsset.m_filePath = path;
            return data;
        }

        //! A pass under root > pipeline rendering into the given mip of a width x height output, built and initialised.
        template<class PassT>
        Ptr<PassT> MakePassTree(std::shared_ptr<FullscreenTrianglePassData> data, uint32_t width, uint32_t height, uint16_t mip,
            Ptr<TestRootPass>& root, Ptr<TestParentPass>& pipeline)
        {
            // The template is completed before the pass is created from it, and the tree is
            // assembled before it is built, because the build starts at the root and reaches the
            // pass through the pipeline. Root and pipeline go back through the references: the
            // caller holds them for as long as it wants to build the tree again.
            auto passTemplate = MakeTemplate("T", "FullScreenTriangle");
            passTemplate->m_passData = std::move(data);
            PassSlot slot = MakeSlot("Out", PassSlotType::Output, VQ::RHI::ScopeAttachmentUsage::RenderTarget);
            slot.m_imageViewDesc = std::make_shared<VQ::RHI::ImageViewDescriptor>();
            // Equal bounds make the view cover exactly one mip, the one whose size the viewport
            // and scissor must take.
            slot.m_imageViewDesc->m_mipSliceMin = mip;
            slot.m_imageViewDesc->m_mipSliceMax = mip;
            passTemplate->m_slots.push_back(slot);
            PassImageAttachmentDesc image = MakeImage("Out", width, height);
            // Levels 0 to 3 exist. The mip argument is not checked against this count, so a caller
            // can also ask for a view far past the last level.
            image.m_imageDescriptor.m_mipLevels = 4;
            passTemplate->m_imageAttachments.push_back(image);
            // Binds the output slot to the image the pass itself owns, so no other pass is needed
            // to supply a render target.
            passTemplate->m_connections.push_back(MakeConnection("Out", "This", "Out"));
            root = TestRootPass::Create("Root");
            pipeline = TestParentPass::Create("Pipeline");
            Ptr<PassT> pass = PassT::Create(MakeDescriptor("Fullscreen", passTemplate));
            root->AddChild(Ptr<Pass>(pipeline.get()));
            pipeline->AddChild(Ptr<Pass>(pass.get()), true);
            BuildAndInitialize(*root);
            return pass;
        }

        // Fixture for the tests that need no shader asset. It owns the tree around the pass, while
        // the test body holds the pass itself.
        class FullscreenTrianglePassTest : public ::testing::Test
        {
        protected:
            // Lets go of the tree while the RHI environment and the trace are still there. The
            // test body's own pass pointers are gone by now, as its locals end before TearDown.
            void TearDown() override
            {
                m_root = nullptr;
                m_pipeline = nullptr;
            }

            // Each call replaces m_root and m_pipeline, so the tree of the call before is released
            // unless the test holds parts of it.
            Ptr<OpenFullscreenPass> MakePass(std::shared_ptr<FullscreenTrianglePassData> data, uint32_t width, uint32_t height, uint16_t mip)
            {
                return MakePassTree<OpenFullscreenPass>(std::move(data), width, height, mip, m_root, m_pipeline);
            }

            //! One frame up to the frame graph's setup of the pass's scope.
            static void SetUpFrame(FullscreenTrianglePass& pass)
            {
                // The graph refers to the scope until it is cleared, so the scope outlives it.
                VQ::RHI::Ptr<VQ::RHI::Scope> scope = VQ::RHI::Factory::Get().CreateScope();
                VQ::RHI::FrameGraph graph;
                graph.Begin();
                GraphBuilder builder(graph);
                // The builder works on the same graph that the scope is opened in below, so what
                // the pass declares at its frame begin is there when it sets up its dependencies.
                pass.FrameBegin(Pass::FramePrepareParams(&builder));
                scope->Init(VQ::Name("Scope"), VQ::RHI::HardwareQueueClass::Graphics);
                graph.BeginScope(*scope);
                // Attachment uses go to the scope that is open at the time, which is why this call
                // stands between BeginScope and EndScope. The graph is neither compiled nor
                // executed afterwards.
                pass.SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface(graph));
                graph.EndScope();
                pass.FrameEnd();
            }

            // Declared first, so it is created before the other members and destroyed after them.
            VqTest::Rhi::TestRhiEnvironment m_rhi;
            VqTest::RecordingTrace m_trace;
            Ptr<TestRootPass> m_root;
            Ptr<TestParentPass> m_pipeline;
        };

        //! Counts the reload notifications it hears; past a bound it stops reloading, so that a dispatch that keeps
        //! coming back to it ends.
        class ReloadCountingPass final : public FullscreenTrianglePass
        {
        public:
            VQ_CLASS_ALLOCATOR(ReloadCountingPass, VQ::SystemAllocator)

            static Ptr<ReloadCountingPass> Create(const PassDescriptor& descriptor) { return new ReloadCountingPass(descriptor); }

            // Counts every notification, including those past the bound that no longer reload.
            int m_reloads = 0;

        private:
            using FullscreenTrianglePass::FullscreenTrianglePass;

            void OnShaderAssetReinitialized(const VQ::Data::Asset<ShaderAsset>& shaderAsset) override
            {
                // The count goes up before the comparison, so notifications 1 to 3 reload and the
                // fourth is just counted. A dispatch that keeps returning therefore ends as a
                // wrong count in the test, not as a hang.
                if (++m_reloads <= 3)
                {
                    FullscreenTrianglePass::OnShaderAssetReinitialized(shaderAsset);
                }
            }
        };

        using FullscreenTriangleReloadTest = ShaderRuntimeTest;
    } // namespace

    // One event must reach both passes once each. A count above 1 would show the dispatch coming
    // back to a pass that connected again during its own reload, a count of 0 a pass that was
    // skipped.
    TEST_F(FullscreenTriangleReloadTest, EveryPassOfAReloadedShaderReloadsOnce)
    {
        const VQ::Data::Asset<ShaderAsset> shader = Shader(Layout({ Bool("o_unused", 0, 0) }));
        auto data = std::make_shared<FullscreenTrianglePassData>();
        data->m_shaderAsset.m_assetId = shader.GetId();
        data->m_shaderAsset.m_filePath = "shaders/post.vqshader";
        auto passTemplate = MakeTemplate("T", "FullScreenTriangle");
        passTemplate->m_passData = data;
        // Two pipelines drawing with one post-processing shader: each pass listens at the shader's id.
        std::vector<Ptr<ReloadCountingPass>> passes;
        for (const char* name : { "First", "Second" })
        {
            // The shader is checked right after creation, with no build or initialisation between:
            // given an asset id, the pass loads it while it is constructed.
            passes.push_back(ReloadCountingPass::Create(MakeDescriptor(name, passTemplate)));
            ASSERT_TRUE(passes.back()->GetShader()) << name;
        }
        ShaderReloadNotificationBus::Event(shader.GetId(), &ShaderReloadNotifications::OnShaderAssetReinitialized, shader);
        for (const Ptr<ReloadCountingPass>& pass : passes)
        {
            EXPECT_EQ(pass->m_reloads, 1) << pass->GetName().GetCStr();
            EXPECT_TRUE(pass->GetShader()) << pass->GetName().GetCStr();
        }
        // The second event tells a pass that still listens from one that lost its connection while
        // reloading; the latter would stay at 1.
        ShaderReloadNotificationBus::Event(shader.GetId(), &ShaderReloadNotifications::OnShaderAssetReinitialized, shader);
        for (const Ptr<ReloadCountingPass>& pass : passes)
        {
            EXPECT_EQ(pass->m_reloads, 2) << pass->GetName().GetCStr() << ": still listening after its reload";
        }
    }

    // An asset id is enough to listen at, even when no asset can be loaded for it. The reload
    // notification then does the loading that failed at construction.
    TEST_F(FullscreenTriangleReloadTest, APassWhoseShaderFailedToLoadLoadsItWhenTheShaderIsReinitialized)
    {
        // A fresh random id, so no asset made earlier can answer to it.
        const VQ::Data::AssetId id(VQ::Uuid::CreateRandom(), 0);
        auto data = std::make_shared<FullscreenTrianglePassData>();
        data->m_shaderAsset.m_assetId = id;
        data->m_shaderAsset.m_filePath = "shaders/post.vqshader";
        auto passTemplate = MakeTemplate("T", "FullScreenTriangle");
        passTemplate->m_passData = data;
        // Made while the shader is not built yet.
        const Ptr<ReloadCountingPass> pass = ReloadCountingPass::Create(MakeDescriptor("Early", passTemplate));
        ASSERT_FALSE(pass->GetShader());
        const std::vector<std::string> errors = m_trace.Errors();
        // Searched for instead of compared as a whole list, so other errors reported on the way do
        // not matter here.
        EXPECT_NE(std::find(errors.begin(), errors.end(), "PassSystem: [FullscreenTrianglePass 'Early']: Failed to load shader 'shaders/post.vqshader'!"),
            errors.end());

        // The last argument gives the new asset the id the pass already waits at. With an id of
        // its own, the event below would not concern the pass.
        const VQ::Data::Asset<ShaderAsset> shader = Shader(Layout({ Bool("o_unused", 0, 0) }), { "" }, false, { RpiTest::TestApiType }, id);
        ShaderReloadNotificationBus::Event(id, &ShaderReloadNotifications::OnShaderAssetReinitialized, shader);
        EXPECT_EQ(pass->m_reloads, 1);
        EXPECT_TRUE(pass->GetShader());
    }

    // A shader named by path only that the catalog does not know yet gives the pass no id to hear reloads at: the
    // pass looks the path up again when it is initialised again, and once the catalog knows it, draws with the shader.
    TEST_F(FullscreenTriangleReloadTest, APassWhoseShaderPathWasUnknownLoadsTheShaderAtALaterInitialisation)
    {
        // This fixture has no members for the tree, so the test keeps root and pipeline itself and
        // can initialise the same pass several times.
        Ptr<TestRootPass> root;
        Ptr<TestParentPass> pipeline;
        const Ptr<ReloadCountingPass> pass = MakePassTree<ReloadCountingPass>(Data("shaders/post.vqsl"), 16, 16, 0, root, pipeline);
        // Asks the draw item anew at each call, because an initialisation may change the pipeline
        // state between two checks.
        const auto pipelineState = [&pass] { return pass->GetDrawItem().GetDeviceDrawItem(0)->m_pipelineState; };
        // The first message comes from the attempt to load at construction, the second from the
        // initialisation that finds no shader.
        const std::vector<std::string> missing{ "PassSystem: [FullscreenTrianglePass 'Fullscreen']: Failed to load shader 'shaders/post.vqsl'!",
            "PassSystem: [FullscreenTrianglePass]: Shader not loaded!" };
        EXPECT_EQ(m_trace.Errors(), missing);
        ASSERT_FALSE(pass->GetShader());

        // Initialised again while the catalog still does not know the path: the same state, reported as before.
        m_trace.Clear();
        BuildAndInitialize(*root);
        // Only the initialisation's message returns. The repeated lookup fails without reporting
        // the load error a second time.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ missing[1] });
        EXPECT_FALSE(pass->GetShader());
        EXPECT_EQ(pipelineState(), nullptr);

        // The asset processor has made the shader meanwhile.
        const VQ::Data::Asset<ShaderAsset> shader = Shader(Layout({ Bool("o_unused", 0, 0) }));
        // The catalog entry ends in .vqshader while the pass data says .vqsl, so the pass has to
        // get from the source path to the product path to find the asset.
        m_catalog->AddAt(shader.GetId(), "shaders/post.vqshader", (m_folder / "post.vqshader").string(), ShaderAsset::RTTI_Type());
        m_trace.Clear();
        BuildAndInitialize(*root);
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
        ASSERT_TRUE(pass->GetShader());
        EXPECT_EQ(pass->GetShader()->GetAsset().GetId(), shader.GetId());
        EXPECT_NE(pipelineState(), nullptr);

        // From now on it listens at the shader's id, and a later initialisation keeps the shader it has.
        ShaderReloadNotificationBus::Event(shader.GetId(), &ShaderReloadNotifications::OnShaderAssetReinitialized, shader);
        // The path lookup must also have connected the pass at the id it found, or this count
        // would still be 0.
        EXPECT_EQ(pass->m_reloads, 1);
        BuildAndInitialize(*root);
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_EQ(pass->m_reloads, 1);
        EXPECT_TRUE(pass->GetShader());
        EXPECT_NE(pipelineState(), nullptr);
    }

    // The pass group is made from the shader's layout at the pass slot: a reload that takes that layout away leaves the
    // pass no group of the shader before to bind to draws or dispatches of one that does not declare it.
    TEST_F(FullscreenTriangleReloadTest, AReloadedShaderWithoutAPassGroupLeavesThePassNone)
    {
        // One row per pass class, so that the same reload is checked for drawing and for
        // dispatching passes.
        struct Case
        {
            const char* m_passClass;
            //! Pass data of the class naming the shader at `reference`.
            std::function<std::shared_ptr<PassData>(const AssetReference& reference)> m_data;
            std::function<Ptr<RenderPass>(const PassDescriptor&)> m_create;
        };
        // Each class's data holds the shader reference in a member of its own.
        const auto dataOf = [](auto data, const AssetReference& reference)
        {
            // Resolved separately for each data type passed in, as the member is not reached
            // through PassData; the pointer is turned into the base type afterwards.
            data->m_shaderAsset = reference;
            return std::shared_ptr<PassData>(std::move(data));
        };
        const Case cases[] = {
            { "FullScreenTriangle", [&](const AssetReference& r) { return dataOf(std::make_shared<FullscreenTrianglePassData>(), r); },
                [](const PassDescriptor& d) { return Ptr<RenderPass>(FullscreenTrianglePass::Create(d).get()); } },
            { "ComputePass", [&](const AssetReference& r) { return dataOf(std::make_shared<ComputePassData>(), r); },
                [](const PassDescriptor& d) { return Ptr<RenderPass>(ComputePass::Create(d).get()); } },
        };
        for (const Case& c : cases)
        {
            // A new shader for each case, since the reload below changes the one used. Its pass
            // group sits at slot 4, the slot looked up after the reload.
            const VQ::Data::Asset<ShaderAsset> shader =
                Shader(Layout({ Bool("o_unused", 0, 0) }), { "" }, false, { RpiTest::TestApiType }, {}, "post", { SrgLayout("PassSrg", 4) });
            AssetReference reference;
            reference.m_assetId = shader.GetId();
            reference.m_filePath = "shaders/post.vqshader";
            auto passTemplate = MakeTemplate("T", c.m_passClass);
            passTemplate->m_passData = c.m_data(reference);
            Ptr<RenderPass> pass = c.m_create(MakeDescriptor("Pass", passTemplate));
            // Without a group to begin with, the final check would hold even if the reload did
            // nothing.
            ASSERT_TRUE(pass->GetShaderResourceGroup()) << c.m_passClass;

            // The same asset id rebuilt with an object group only.
            const VQ::Data::Asset<ShaderAsset> reloaded = RebuiltShader(shader);
            ASSERT_TRUE(reloaded);
            ReloadShader(shader, reloaded);
            const VQ::Data::Instance<VQ::RPI::Shader> held = VQ::RPI::Shader::FindOrCreate(reloaded);
            ASSERT_TRUE(held) << c.m_passClass;
            // Separates two failures: a shader that still declares slot 4 means the reload did not
            // arrive, and the check on the pass below would then say nothing about the pass.
            ASSERT_EQ(held->FindShaderResourceGroupLayout(4u), nullptr) << c.m_passClass << ": the reload did not reach the shader";
            EXPECT_FALSE(pass->GetShaderResourceGroup()) << c.m_passClass;
        }
    }

    // The extent is the output's size shifted right by the mip. For 1920x1080 at mip 2 that is
    // 480x270, and for 1023x64 at mip 1 it is 511x32, the odd side rounded down. For 256x4 at mip
    // 3 the short side would be 0 and is held at 1, giving 32x1. From mip 32 on, that lower bound
    // does not apply and both sides are 0.
    TEST_F(FullscreenTrianglePassTest, ViewportAndScissorCoverTheOutputOrTheMipRenderedInto)
    {
        const struct
        {
            uint32_t width, height;
            uint16_t mip;
            int32_t maxX, maxY;
        } cases[] = { { 1920, 1080, 0, 1920, 1080 }, { 1920, 1080, 2, 480, 270 }, { 1023, 64, 1, 511, 32 },
            // A mip's side is never below one pixel: a narrow image's short side stops there while the long one halves on.
            { 256, 4, 3, 32, 1 }, { 4, 256, 3, 1, 32 },
            // A mip level past the bits of the extent leaves nothing of it (a shift that wide is not defined).
            { 1920, 1080, 32, 0, 0 }, { 1920, 1080, 40, 0, 0 } };
        for (const auto& c : cases)
        {
            // Mip and size are fixed in the template, so each case needs a tree of its own.
            Ptr<OpenFullscreenPass> pass = MakePass(Data("shaders/post.vqsl"), c.width, c.height, c.mip);
            SetUpFrame(*pass);
            // The viewport holds floats and the scissor integers, hence the cast here and none
            // below.
            EXPECT_EQ(pass->GetViewport().m_maxX, static_cast<float>(c.maxX)) << c.width << " mip " << c.mip;
            EXPECT_EQ(pass->GetViewport().m_maxY, static_cast<float>(c.maxY)) << c.width << " mip " << c.mip;
            EXPECT_EQ(pass->GetViewport().m_minX, 0.0f);
            EXPECT_EQ(pass->GetViewport().m_maxZ, 1.0f);
            EXPECT_EQ(pass->GetScissor().m_maxX, c.maxX) << c.width << " mip " << c.mip;
            EXPECT_EQ(pass->GetScissor().m_maxY, c.maxY) << c.width << " mip " << c.mip;
            EXPECT_EQ(pass->GetScissor().m_minX, 0);
        }
    }

    TEST_F(FullscreenTrianglePassTest, AShaderThatCannotBeFoundIsReportedAndTheDrawItemIsNeverBuilt)
    {
        Ptr<OpenFullscreenPass> missing = MakePass(Data("shaders/post.vqsl"), 16, 16, 0);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "PassSystem: [FullscreenTrianglePass 'Fullscreen']: Failed to load shader 'shaders/post.vqsl'!",
                                        "PassSystem: [FullscreenTrianglePass]: Shader not loaded!" }));
        EXPECT_FALSE(missing->GetShader());
        // The device draw item exists even without a shader. It is the null pipeline state that
        // shows it was not built.
        ASSERT_NE(missing->GetDrawItem().GetDeviceDrawItem(0), nullptr);
        EXPECT_EQ(missing->GetDrawItem().GetDeviceDrawItem(0)->m_pipelineState, nullptr);

        m_trace.Clear();
        // Without pass data, construction reports a different error, yet initialisation ends in
        // the same one. The trace was cleared, so the list holds this second pass's messages
        // alone.
        Ptr<OpenFullscreenPass> bare = MakePass(nullptr, 16, 16, 0);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{
                                        "PassSystem: [FullscreenTrianglePass 'Fullscreen']: Trying to construct without valid FullscreenTrianglePassData!",
                                        "PassSystem: [FullscreenTrianglePass]: Shader not loaded!" }));
    }

    TEST_F(FullscreenTrianglePassTest, ACommandListSetsViewportAndScissorAndDrawsOnce)
    {
        Ptr<OpenFullscreenPass> pass = MakePass(Data("shaders/post.vqsl"), 1920, 1080, 0);
        // Comes before recording, so that the viewport and scissor already have the output's size
        // when the commands are written.
        SetUpFrame(*pass);
        VqTest::Rhi::TestCommandList commandList;
        VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
        descriptor.m_commandList = &commandList;
        pass->Record(VQ::RHI::FrameGraphExecuteContext(descriptor));
        // The whole list is compared, so the order counts, and a second draw or a repeated
        // viewport would fail the test.
        EXPECT_EQ(commandList.m_calls, (std::vector<std::string>{ "Viewport 1920x1080", "Scissor 1920x1080", "Submit 0" }));
    }

    TEST_F(FullscreenTrianglePassTest, InitialisationIsTracedAsASectionOfTheShaderReloadPath)
    {
        // The tracker is started before the flag is touched, and the flag is on just while the
        // pass is built and initialised, so no other work is traced.
        ShaderReloadDebugTracker::Init();
        VQ::EnvironmentVariable<bool> enabled = VQ::Environment::CreateVariable<bool>(0xBE8030EDu, false);
        *enabled = true;
        Ptr<OpenFullscreenPass> pass = MakePass(Data("shaders/post.vqsl"), 16, 16, 0);
        *enabled = false;
        // The section label names the pass by its address, so the expected text can be put
        // together only once the pass exists.
        char address[32];
        std::snprintf(address, sizeof(address), "%p", static_cast<const void*>(pass.get()));
        const std::string label = std::string("{") + address + "}->FullscreenTrianglePass::InitializeInternal";
        // Exactly one begin and one end: the section is closed when initialisation returns, even
        // though the shader was not found and the draw item stays unbuilt.
        EXPECT_EQ(m_trace.Printfs(), (std::vector<std::string>{ "ShaderReloadDebug:  [BEGIN] " + label + " \n",
                                         "ShaderReloadDebug:  [_END_] " + label + " \n" }));
        // The test gives up its handle before the tracker shuts down, so it does not keep the
        // variable alive beyond that.
        enabled.Reset();
        ShaderReloadDebugTracker::Shutdown();
    }
} // namespace RpiTest

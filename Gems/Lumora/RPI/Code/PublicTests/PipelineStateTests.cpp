/*
 * Drives PipelineStateForDraw through its life: Init picks a shader variant, SetOutputFromPass or
 * SetOutputFromScene adds the attachments and multisample state, and Finalize turns the descriptor
 * into an RHI pipeline state. Whether the object is dirty matters throughout: an edit makes it so,
 * Finalize ends it, and asking for the RHI state in between is reported. The fixture supplies a
 * shader, a configured pass and a way to send reload notices by hand, which show what refreshes
 * itself. The last tests count variant lookups and bus listeners over repeated reloads, Init and
 * Shutdown.
 */
#include <Tests/RPI/SceneTestSupport.h>
#include <Tests/RPI/ShaderRuntimeTestFixture.h>

#include <Lumora/RPI.Public/Pass/RasterPass.h>
#include <Lumora/RPI.Public/Pass/RenderPass.h>
#include <Lumora/RPI.Public/PipelineState.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Scene.h>
#include <Lumora/RPI.Public/Shader/Shader.h>
#include <Lumora/RPI.Public/Shader/ShaderReloadNotificationBus.h>

#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;

    //! A render pass whose attachments and multisample state the test chooses.
    class TestRenderPass final : public RenderPass
    {
    public:
        TestRenderPass()
            : RenderPass(PassDescriptor(VQ::Name("TestPass")))
        {
        }
    };

    // The pass gets subpass 3 and 4 samples so that a test can tell the output's values from the
    // shader's: the shader's own sample count is not 4, which one of the tests checks.
    class PipelineStateForDrawTest : public RpiTest::ShaderRuntimeTest
    {
    protected:
        void SetUp() override
        {
            ShaderRuntimeTest::SetUp();
            // Each option takes one bit of the variant key: fog on is key 0b01, shadow on is 0b10,
            // and an id that fixes both has the mask 0b11.
            m_asset = Shader(Layout({ Bool("o_fog", 0, 0), Bool("o_shadow", 1, 1) }));
            m_shader = VQ::RPI::Shader::FindOrCreate(m_asset);
            ASSERT_TRUE(m_shader);
            VQ::RHI::RenderAttachmentConfiguration configuration;
            configuration.m_subpassIndex = 3;
            m_pass->SetRenderAttachmentConfiguration(configuration);
            VQ::RHI::MultisampleState multisample;
            multisample.m_samples = 4;
            m_pass->SetMultisampleState(multisample);
        }
        void TearDown() override
        {
            // gtest destroys the fixture's members after TearDown, so the references are dropped
            // here by hand, before the base class takes down what it set up.
            m_pass = nullptr;
            m_shader = nullptr;
            m_asset.Reset();
            ShaderRuntimeTest::TearDown();
        }

        //! Initialised on the root variant with the test pass as output.
        VQStd::intrusive_ptr<PipelineStateForDraw> Ready()
        {
            // The object comes back dirty, since Finalize is left to the caller; tests that need a
            // clean one call it themselves.
            VQStd::intrusive_ptr<PipelineStateForDraw> state(new PipelineStateForDraw());
            state->Init(m_shader);
            state->SetOutputFromPass(m_pass.get());
            return state;
        }

        // Sends the notice under the asset's id without reloading anything. The handlers have run
        // when this returns, so a test can check the effect on the next line.
        void SendVariantReload(const ShaderVariant& variant)
        {
            ShaderReloadNotificationBus::Event(m_asset.GetId(), &ShaderReloadNotifications::OnShaderVariantReinitialized, variant);
        }

        VQ::Data::Asset<ShaderAsset> m_asset;
        VQ::Data::Instance<VQ::RPI::Shader> m_shader;
        VQ::RHI::Ptr<TestRenderPass> m_pass{ new TestRenderPass() };
        // Answers variant lookups at once, so no loader thread is waited for.
        RpiTest::RecordingVariantFinder m_finder;
    };

    TEST_F(PipelineStateForDrawTest, OptionListsSelectTheirVariantAndNoListSelectsTheRoot)
    {
        PipelineStateForDraw state;
        state.Init(m_shader);
        // Without a list the id stays default constructed, which means the root variant.
        EXPECT_EQ(state.GetShaderVariantId(), ShaderVariantId());

        const ShaderOptionList empty;
        // A pointer to an empty list is not the same as no list: both options are fixed at their
        // defaults, so the mask becomes 0b11 while the key stays 0.
        state.Init(m_shader, &empty);
        EXPECT_EQ(state.GetShaderVariantId().m_mask, MakeShaderVariantKey(0b11)) << "every option at its default";
        EXPECT_EQ(state.GetShaderVariantId().m_key, MakeShaderVariantKey(0));

        const ShaderOptionList fog = { { VQ::Name("o_fog"), VQ::Name("True") } };
        // Init may be called again on the same object; the new selection replaces the old one.
        state.Init(m_shader, &fog);
        EXPECT_EQ(state.GetShaderVariantId().m_key, MakeShaderVariantKey(0b01));
        EXPECT_EQ(state.GetShaderVariantId().m_mask, MakeShaderVariantKey(0b11));
        EXPECT_EQ(state.GetShader().get(), m_shader.get());
        // The id names the fog variant while the descriptor holds the root's vertex function.
        // GetShaderVariantId therefore tells what was asked for, not which variant supplied the
        // code.
        EXPECT_EQ(state.ConstDescriptor().m_vertexFunction.get(),
                  m_asset->GetRootVariantAsset(DefaultSupervariantIndex)->GetShaderStageFunction(VQ::RHI::ShaderStage::Vertex));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PipelineStateForDrawTest, FinalizeAcquiresOnceAndOnlyWithInitAndOutput)
    {
        PipelineStateForDraw uninitialised;
        // Asking for the mutable layout is enough to make the object dirty, even when nothing is
        // written through it.
        uninitialised.InputStreamLayout();
        EXPECT_EQ(uninitialised.Finalize(), nullptr);
        EXPECT_TRUE(m_trace.Saw("PipelineStateForDraw::Init() need to be called once before Finalize()"));
        // The report is expected once; clearing it lets the next check show that
        // GetRHIPipelineState adds none of its own.
        m_trace.Clear();
        EXPECT_EQ(uninitialised.GetRHIPipelineState(), nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty()) << "the failed Finalize still left it clean";

        PipelineStateForDraw noOutput;
        noOutput.Init(m_shader);
        // A shader without an output is an ordinary intermediate stage, so Finalize returns null
        // here without an assertion, unlike the missing Init above.
        EXPECT_EQ(noOutput.Finalize(), nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty());

        const auto state = Ready();
        EXPECT_EQ(state->ConstDescriptor().m_renderAttachmentConfiguration.m_subpassIndex, 3u);
        EXPECT_EQ(state->ConstDescriptor().m_renderStates.m_multisampleState.m_samples, 4);
        const VQ::RHI::PipelineState* first = state->Finalize();
        ASSERT_NE(first, nullptr);
        // The shader gives the same RHI state for an equal descriptor, so comparing pointers shows
        // that Finalize used exactly this descriptor.
        EXPECT_EQ(first, m_shader->AcquirePipelineState(state->ConstDescriptor()));
        EXPECT_EQ(state->Finalize(), first);
        EXPECT_EQ(state->GetRHIPipelineState(), first);
        EXPECT_TRUE(m_trace.Asserts().empty());

        // An edit makes it dirty: the stale state is still handed out, with a report.
        state->InputStreamLayout();
        EXPECT_EQ(state->GetRHIPipelineState(), first);
        EXPECT_TRUE(m_trace.Saw("The descriptor has been modified and Finalize() need to be called before get a proper PipelineState"));
    }

    TEST_F(PipelineStateForDrawTest, TheOverlayReplacesOnlyTheStatesItSets)
    {
        const auto plain = Ready();
        const VQ::RHI::PipelineState* shaderStates = plain->Finalize();
        ASSERT_NE(shaderStates, nullptr);

        const auto overlaid = Ready();
        const uint32_t shaderDepthEnable = overlaid->ConstDescriptor().m_renderStates.m_depthStencilState.m_depth.m_enable;
        // The overlay takes the opposite of the shader's value, 0 for 1 and 1 for 0. With an equal
        // value both objects would get the same RHI state and the comparison below would prove
        // nothing.
        overlaid->RenderStatesOverlay().m_depthStencilState.m_depth.m_enable = shaderDepthEnable ? 0 : 1;
        const VQ::RHI::PipelineState* withOverlay = overlaid->Finalize();
        ASSERT_NE(withOverlay, nullptr);
        EXPECT_NE(withOverlay, shaderStates);

        // Repeats the merge by hand: the plain descriptor with that one field flipped must lead to
        // the very state the overlay produced.
        VQ::RHI::PipelineStateDescriptorForDraw expected = plain->ConstDescriptor();
        expected.m_renderStates.m_depthStencilState.m_depth.m_enable = shaderDepthEnable ? 0 : 1;
        EXPECT_EQ(withOverlay, m_shader->AcquirePipelineState(expected));
        EXPECT_TRUE(overlaid->ConstDescriptor() == plain->ConstDescriptor()) << "the overlay is merged into a copy";
    }

    TEST_F(PipelineStateForDrawTest, AVariantReloadRefreshesOnlyTheSelectedVariantAndRefinalisesOnlyACleanObject)
    {
        // Three objects meet the same notice: one finalised on the root variant, one on the root
        // but still dirty, and one finalised on the fog variant.
        const auto clean = Ready();
        ASSERT_NE(clean->Finalize(), nullptr);
        const auto dirty = Ready();
        PipelineStateForDraw other;
        const ShaderOptionList fog = { { VQ::Name("o_fog"), VQ::Name("True") } };
        other.Init(m_shader, &fog);
        other.SetOutputFromPass(m_pass.get());
        other.Finalize();

        // The root variant's id is the zero id that Ready selects; `other` selected another.
        SendVariantReload(m_shader->GetRootVariant());
        // GetRHIPipelineState reports a dirty object, so a silent call here means that the reload
        // handler ran Finalize itself.
        EXPECT_NE(clean->GetRHIPipelineState(), nullptr);
        EXPECT_EQ(clean->ConstDescriptor().m_renderStates.m_multisampleState.m_samples, 4) << "the pass decides the multisample state";
        EXPECT_TRUE(m_trace.Asserts().empty()) << "the clean object was finalised again at once";
        dirty->GetRHIPipelineState();
        EXPECT_TRUE(m_trace.Saw("The descriptor has been modified and Finalize() need to be called before get a proper PipelineState"))
            << "a dirty object waits for its owner's Finalize";
        // Drops the report the dirty object has just caused, which would otherwise fail the next
        // check for no assertions.
        m_trace.Clear();
        EXPECT_EQ(other.GetRHIPipelineState(), other.Finalize());
        EXPECT_TRUE(m_trace.Asserts().empty());

        // A whole shader reload refreshes every object of the shader, copies included.
        PipelineStateForDraw copy(*clean);
        copy.InputStreamLayout();
        ShaderReloadNotificationBus::Event(m_asset.GetId(), &ShaderReloadNotifications::OnShaderReinitialized, *m_shader);
        EXPECT_EQ(copy.ConstDescriptor().m_renderStates.m_multisampleState.m_samples, 4);
        EXPECT_NE(copy.Finalize(), nullptr);
        EXPECT_EQ(copy.GetShader().get(), m_shader.get());
    }

    TEST_F(PipelineStateForDrawTest, ChangingOrRefreshingTheVariantKeepsTheOutputsMultisampleState)
    {
        const auto state = Ready();
        state->Finalize();
        // A refresh reads the variant's data again, and the shader's render states bring their own
        // sample count with them. The output's 4 samples and subpass 3 must be in place again
        // afterwards.
        state->RefreshShaderVariant();
        EXPECT_EQ(state->ConstDescriptor().m_renderStates.m_multisampleState.m_samples, 4);
        EXPECT_EQ(state->ConstDescriptor().m_renderAttachmentConfiguration.m_subpassIndex, 3u);

        // The output's targets decide the sample count: a state made with the shader's would not match them.
        const ShaderVariantId shadow(MakeShaderVariantKey(0b10), MakeShaderVariantKey(0b11));
        state->UpdateShaderVaraintId(shadow);
        EXPECT_EQ(state->GetShaderVariantId(), shadow);
        // Guards the next check: if the shader itself used 4 samples, that check would pass even
        // with the output's state lost.
        EXPECT_NE(m_asset->GetRenderStates(DefaultSupervariantIndex).m_multisampleState.m_samples, 4);
        EXPECT_EQ(state->ConstDescriptor().m_renderStates.m_multisampleState.m_samples, 4);
        EXPECT_EQ(state->ConstDescriptor().m_renderAttachmentConfiguration.m_subpassIndex, 3u);

        // Without an output yet, the shader's state is all there is.
        PipelineStateForDraw unbound;
        unbound.Init(m_shader);
        unbound.UpdateShaderVaraintId(shadow);
        EXPECT_EQ(unbound.ConstDescriptor().m_renderStates.m_multisampleState, m_asset->GetRenderStates(DefaultSupervariantIndex).m_multisampleState);
    }

    TEST_F(PipelineStateForDrawTest, ASceneGivesTheOutputOfThePassesThatDrawTheShadersDrawList)
    {
        // Declared before the scene, so it is destroyed after the scene reference.
        RpiTest::TestFeatureProcessorFactory factory;
        VQ::RPI::SceneDescriptor sceneDescriptor;
        sceneDescriptor.m_nameId = VQ::Name("Main");
        const ScenePtr scene = Scene::CreateScene(sceneDescriptor);
        ASSERT_TRUE(scene);
        VQ::RPI::RenderPipelineDescriptor pipelineDescriptor;
        pipelineDescriptor.m_name = "Pipeline";
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(pipelineDescriptor);
        auto raster = RasterPass::Create(PassDescriptor(VQ::Name("Forward")));
        // The tag links the two sides: the scene is searched for passes that draw the list the
        // shader names.
        raster->SetDrawListTag(m_shader->GetDrawListTag());
        VQ::RHI::RenderAttachmentConfiguration configuration;
        // Subpass 5 and 2 samples differ from the 3 and 4 of the fixture's pass, so the values
        // found below cannot stem from that one.
        configuration.m_subpassIndex = 5;
        raster->SetRenderAttachmentConfiguration(configuration);
        VQ::RHI::MultisampleState multisample;
        multisample.m_samples = 2;
        raster->SetMultisampleState(multisample);
        pipeline->GetRootPass()->AddChild(raster.get());
        // The pass is configured and in the tree before the pipeline joins the scene, so it can be
        // found when SetOutputFromScene asks.
        scene->AddRenderPipeline(pipeline);

        PipelineStateForDraw state;
        state.Init(m_shader);
        state.SetOutputFromScene(scene.get());
        EXPECT_EQ(state.ConstDescriptor().m_renderAttachmentConfiguration.m_subpassIndex, 5u);
        EXPECT_EQ(state.ConstDescriptor().m_renderStates.m_multisampleState.m_samples, 2);
        EXPECT_NE(state.Finalize(), nullptr) << "the null tag stands for the shader's own";

        // The tag has to be a real one, because a null tag would select the shader's own list and
        // find the raster pass again.
        const VQ::RHI::DrawListTag shadow = m_rhi->System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("shadow"));
        // A search without a match also drops the output set before: the same object could be
        // finalised a moment ago and now cannot.
        state.SetOutputFromScene(scene.get(), shadow);
        EXPECT_EQ(state.Finalize(), nullptr) << "no pass of the scene draws that list";
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
        scene->RemoveRenderPipeline(pipeline->GetId());
    }

    TEST_F(PipelineStateForDrawTest, TheKeyFallbackIsWrittenOnlyForVariantsThatNeedIt)
    {
        PipelineStateForDraw state;
        const ShaderOptionList fog = { { VQ::Name("o_fog"), VQ::Name("True") } };
        state.Init(m_shader, &fog);
        auto srg = m_shader->CreateDefaultDrawSrg(false);
        ASSERT_TRUE(srg);
        const auto keyIndex = srg->FindShaderInputConstantIndex(VQ::Name("m_key"));
        // Bit 0 of the first word is the fog option. It has to start at 0, or the 1 expected after
        // the update would show nothing.
        EXPECT_EQ(srg->GetConstantRaw(keyIndex)[0] & 1u, 0u);
        EXPECT_TRUE(state.UpdateSrgVariantFallback(srg)) << "the root stands in for the variant, so the key must travel";
        EXPECT_EQ(srg->GetConstantRaw(keyIndex)[0] & 1u, 1u);

        VQ::Data::Instance<ShaderResourceGroup> none;
        // The variant still needs its fallback, but with no group to write the key into the answer
        // is false rather than a failure.
        EXPECT_FALSE(state.UpdateSrgVariantFallback(none));
    }

    //! Initialises its pipeline state again when the shader reloads, as a fullscreen pass does: the state is set up
    //! first and then the user listens, so the state comes first at the shader's id.
    class ReinitialisingUser : public ShaderReloadNotificationBus::Handler
    {
    public:
        explicit ReinitialisingUser(const VQ::Data::Instance<VQ::RPI::Shader>& shader)
            : m_shader(shader)
        {
            m_state.Init(m_shader);
            BusConnect(m_shader->GetAsset().GetId());
        }
        // Runs before m_state and m_shader are destroyed, so no notice can reach a user whose
        // members are gone.
        ~ReinitialisingUser() override { BusDisconnect(); }
        // Init runs while the bus is still going through its handlers. A state that joined them
        // anew at this point could be reached a second time in the same round.
        void OnShaderAssetReinitialized(const VQ::Data::Asset<ShaderAsset>&) override { m_state.Init(m_shader); }

        VQ::Data::Instance<VQ::RPI::Shader> m_shader;
        PipelineStateForDraw m_state;
    };

    // Each state's variant is looked up once by its refresh and once by its user's new Init: no more, no less.
    TEST_F(PipelineStateForDrawTest, AReloadThatReinitialisesEachUsersStateRefreshesEachOnce)
    {
        ReinitialisingUser first(m_shader);
        ReinitialisingUser second(m_shader);
        // The second round shows that the first left no extra connection behind, which would raise
        // the count.
        for (int reload = 1; reload <= 2; ++reload)
        {
            // Empties the record, so lookups made by the constructors or the previous round are
            // not counted.
            m_finder.TakeCalls();
            ShaderReloadNotificationBus::Event(m_asset.GetId(), &ShaderReloadNotifications::OnShaderAssetReinitialized, m_asset);
            const std::vector<std::string> calls = m_finder.TakeCalls();
            // Two states with two lookups each, one from the refresh and one from Init, make 4. A
            // state refreshed twice would give 5.
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetByVariantId"), 4) << "reload " << reload;
            EXPECT_TRUE(first.m_state.GetShader());
            EXPECT_TRUE(second.m_state.GetShader());
        }
    }

    TEST_F(PipelineStateForDrawTest, ShutdownReturnsToUnconfiguredAndStopsListening)
    {
        const auto state = Ready();
        state->Finalize();
        state->Shutdown();
        EXPECT_FALSE(state->GetShader());
        EXPECT_EQ(state->GetShaderVariantId(), ShaderVariantId());
        // This null comes without a report: the check for no assertions at the end of the test
        // covers this call too.
        EXPECT_EQ(state->Finalize(), nullptr);
        EXPECT_EQ(state->ConstDescriptor().m_vertexFunction, nullptr);
        ShaderReloadNotificationBus::Event(m_asset.GetId(), &ShaderReloadNotifications::OnShaderReinitialized, *m_shader);
        EXPECT_EQ(state->ConstDescriptor().m_vertexFunction, nullptr) << "no longer refreshed";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Passes and draw contexts initialise their pipeline state when their shader is known and shut it down when
    // they are rebuilt: each order of the two listens to the shader's reloads once, and a state finalised in one
    // round builds the same RHI state in the next.
    TEST_F(PipelineStateForDrawTest, InitAndShutdownInEveryOrderListenOnceAndFinaliseAsNew)
    {
        // The matrix calls these functions in many orders and needs to know from each start
        // whether it succeeded, here by whether the object holds the shader.
        VqTest::LifecycleCalls<PipelineStateForDraw> calls;
        calls.make = [] { return std::make_unique<PipelineStateForDraw>(); };
        calls.start = [this](PipelineStateForDraw& state)
        {
            state.Init(m_shader);
            return state.GetShader() == m_shader;
        };
        calls.stop = [](PipelineStateForDraw& state) { state.Shutdown(); };
        // Describes the object in one line of text for comparison. The listener count spans the
        // whole bus, so a connection left behind by Shutdown or made twice by Init shows up as a
        // different number.
        calls.state = [](PipelineStateForDraw& state)
        {
            return "shader=" + std::to_string(state.GetShader() != nullptr) +
                " vertex=" + std::to_string(state.ConstDescriptor().m_vertexFunction != nullptr) +
                " samples=" + std::to_string(state.ConstDescriptor().m_renderStates.m_multisampleState.m_samples) +
                " listeners=" + std::to_string(ShaderReloadNotificationBus::GetTotalNumOfEventHandlers());
        };
        // Init without a shader asserts; the result has the same meaning as that of start, true
        // when a shader is held.
        calls.failingStart = [](PipelineStateForDraw& state)
        {
            state.Init(VQ::Data::Instance<VQ::RPI::Shader>());
            return state.GetShader() != nullptr;
        };
        calls.use = [this](PipelineStateForDraw& state)
        {
            // The output is set on every use, because Shutdown leaves the object unconfigured and
            // Finalize would return null without it.
            state.SetOutputFromPass(m_pass.get());
            EXPECT_NE(state.Finalize(), nullptr);
        };
        {
            // A trace of its own, begun just before the run, holds the assertions the matrix is
            // meant to cause.
            VqTest::RecordingTrace trace;
            VqTest::RunLifecycleMatrix(calls);
            // One for each failing start: after the plain sequence, twice in a row, and on a started state.
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>(4, "PipelineStateForDraw::Init() needs a shader"));
        }
    }
} // namespace

/*
 * Checks how a dynamic draw context is configured, made ready and switched between pipeline
 * states. Configuration comes first (shader, vertex format, tag, options and output), EndInit
 * closes it, and after that a new output or a rebuilt scene lookup re-initialises the context.
 * Tests either take a finished context from the fixture's Ready() or build one step by step. They
 * compare the pointers from GetCurrentPipelineState: equal pointers mean the same pipeline state
 * was found again, different ones that another was needed. Misuse is observed through the messages
 * in m_trace.
 */
#include "DynamicDrawFixture.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using RpiTest::DynamicDrawContextTest;
    using Options = DynamicDrawContext::DrawStateOptions;

    TEST_F(DynamicDrawContextTest, AContextBecomesReadyOnlyFromEndInitWithAShaderATagAndAnOutput)
    {
        DynamicDrawContext context;
        context.InitShader(m_shader);
        // Three 32-bit floats take 12 bytes and the four 8-bit colour channels 4, which gives the
        // 16 bytes per vertex checked next. A size of 12 would match the position alone and is
        // refused.
        context.InitVertexFormat({ { "POSITION", VQ::RHI::Format::R32G32B32_FLOAT }, { "COLOR", VQ::RHI::Format::R8G8B8A8_UNORM } });
        EXPECT_EQ(context.GetPerVertexDataSize(), 16u);
        EXPECT_TRUE(context.IsVertexSizeValid(16));
        EXPECT_FALSE(context.IsVertexSizeValid(12));
        // No tag was given, so the context has taken over the one of its shader.
        EXPECT_EQ(context.GetDrawListTag(), m_shader->GetDrawListTag());
        EXPECT_EQ(context.GetShader().get(), m_shader.get());

        // Ending without an output fails but does not close the configuration; the output can
        // still be set and EndInit called again.
        context.EndInit();
        EXPECT_TRUE(m_trace.Saw("DynamicDrawContext need to set output scope before end initialization"));
        EXPECT_FALSE(context.IsReady());
        context.SetOutputScope(m_scene.get());
        EXPECT_FALSE(context.IsReady()) << "ReInit acts only on initialised contexts";
        EXPECT_EQ(context.GetOutputScope(), DynamicDrawContext::DrawScope::Scene);
        // A scene output leaves every bit of the filter set, while a pipeline output uses that
        // pipeline's own mask, as a later test shows.
        EXPECT_EQ(context.GetDrawFilter(), 0xFFFFFFFFu);
        context.EndInit();
        EXPECT_TRUE(context.IsReady());
        const VQ::RHI::PipelineState* state = context.GetCurrentPipelineState();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->GetType(), VQ::RHI::PipelineStateType::Draw);

        m_trace.Clear();
        // The tag decides which passes the pipeline state is made for, so a change after EndInit
        // would leave the context with a state for a different list. The call is refused and the
        // old tag remains.
        context.InitDrawListTag(VQ::RHI::DrawListTag(7));
        EXPECT_TRUE(m_trace.Saw("Can't call InitDrawListTag after context was initialized (EndInit was called)"));
        EXPECT_EQ(context.GetDrawListTag(), m_shader->GetDrawListTag()) << "a ready context keeps the tag it was made ready with";
    }

    TEST_F(DynamicDrawContextTest, ContextsWithoutShaderTagOrPipelineStateStayNotReady)
    {
        DynamicDrawContext noShader;
        // An empty instance is reported at once and leaves the context without a shader. The calls
        // after it must then refuse with a message of their own and not touch a pipeline state
        // that does not exist.
        noShader.InitShader(VQ::Data::Instance<VQ::RPI::Shader>());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "RPI: Initializing DynamicDrawContext with invalid shader" });
        noShader.InitVertexFormat({});
        EXPECT_TRUE(m_trace.Saw("Can't call InitVertexFormat before InitShader is called with a valid shader"));
        // The flag shows that the callback is never run, since there is no pipeline state to hand
        // to it.
        bool called = false;
        noShader.CustomizePipelineState([&called](VQ::RHI::Ptr<PipelineStateForDraw>) { called = true; });
        EXPECT_FALSE(called);
        EXPECT_TRUE(m_trace.Saw("Can't call CustomizePipelineState before InitShader is called"));
        // With an output in place, the missing shader, and the tag that would have come with it,
        // are what stands in the way of EndInit.
        noShader.SetOutputScope(m_scene.get());
        noShader.EndInit();
        EXPECT_FALSE(noShader.IsReady());
        EXPECT_EQ(CountWarnings("RPI: Failed to initialize shader for DynamicDrawContext"), 1);

        // A draw list no pass of the scene draws gives no pipeline state.
        DynamicDrawContext unrendered;
        unrendered.InitShader(m_shader);
        // The tag is valid in itself, so the context passes the tag check and fails later, when
        // its pipeline state is looked up.
        unrendered.InitDrawListTag(m_rhi->System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("shadow")));
        unrendered.SetOutputScope(m_scene.get());
        unrendered.EndInit();
        EXPECT_FALSE(unrendered.IsReady());
        EXPECT_EQ(CountWarnings("RPI: Failed to initialize PipelineState for DynamicDrawContext"), 1);

        DynamicDrawContext noTag;
        // An empty tag is accepted here without complaint; the lack of a tag is reported by
        // EndInit.
        noTag.InitDrawListTag(VQ::RHI::DrawListTag());
        EXPECT_EQ(noTag.GetDrawListTag(), VQ::RHI::DrawListTag());
        noTag.EndInit();
        EXPECT_EQ(CountWarnings("RPI: DynamicDrawContext doesn't have a valid DrawListTag"), 2) << "the shaderless context had no tag either";
        EXPECT_FALSE(noTag.IsReady());
    }

    TEST_F(DynamicDrawContextTest, AReadyContextWhoseNewOutputGivesNoPipelineStateIsNoLongerReady)
    {
        const auto context = Ready();
        // A fresh scene to which no render pipeline is added, so it has no pass that could draw
        // the list.
        SceneDescriptor emptyDescriptor;
        emptyDescriptor.m_nameId = VQ::Name("Empty");
        const ScenePtr empty = Scene::CreateScene(emptyDescriptor);
        // No pass of that scene draws the context's list, so there is no pipeline state to draw with.
        context->SetOutputScope(empty.get());
        EXPECT_EQ(CountWarnings("RPI: Failed to initialize PipelineState for DynamicDrawContext"), 1);
        EXPECT_FALSE(context->IsReady());
        // The old pipeline state has to go together with the readiness, otherwise a draw could
        // continue with a state made for the scene that was left.
        EXPECT_EQ(context->GetCurrentPipelineState(), nullptr);

        // Back on a scene that draws it, the context is made ready by EndInit as at first.
        context->SetOutputScope(m_scene.get());
        // The failed change took the context out of its ready state, so ending the configuration a
        // second time is legitimate here and must not assert.
        context->EndInit();
        EXPECT_TRUE(context->IsReady());
        EXPECT_NE(context->GetCurrentPipelineState(), nullptr);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>()) << "moving from one scene to another is no misuse";
    }

    TEST_F(DynamicDrawContextTest, ATagGivenBeforeTheShaderIsKeptOneGivenAfterReplacesTheShaders)
    {
        // A tag different from the shader's, so that the checks can tell whose tag the context
        // ended up with.
        const VQ::RHI::DrawListTag overlay = m_rhi->System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("overlay"));
        DynamicDrawContext before;
        before.InitDrawListTag(overlay);
        before.InitShader(m_shader);
        EXPECT_EQ(before.GetDrawListTag(), overlay);
        // The same two calls in the opposite order. A tag given by the owner wins either way, so
        // callers need not care which call comes first.
        DynamicDrawContext after;
        after.InitShader(m_shader);
        after.InitDrawListTag(overlay);
        EXPECT_EQ(after.GetDrawListTag(), overlay);
        EXPECT_NE(m_shader->GetDrawListTag(), overlay);

        // A tag only taken from a shader follows the shader given after it; the owner's own tag stays.
        const VQ::Data::Instance<VQ::RPI::Shader> shadow = VQ::RPI::Shader::FindOrCreate(Shader(Layout({ Bool("o_fog", 0, 0) }), { "" }, false,
            { RpiTest::OtherApiType, RpiTest::TestApiType }, {}, "shadow shader", {}, "shadow"));
        ASSERT_TRUE(shadow);
        // Without two different shader tags the checks below could not tell following the new
        // shader from keeping the old tag.
        ASSERT_NE(shadow->GetDrawListTag(), m_shader->GetDrawListTag());
        DynamicDrawContext fromShader;
        fromShader.InitShader(m_shader);
        fromShader.InitShader(shadow);
        EXPECT_EQ(fromShader.GetDrawListTag(), shadow->GetDrawListTag());
        // Giving a shader again is allowed because none of these contexts has been through
        // EndInit.
        before.InitShader(shadow);
        EXPECT_EQ(before.GetDrawListTag(), overlay);
        after.InitShader(shadow);
        EXPECT_EQ(after.GetDrawListTag(), overlay);
    }

    TEST_F(DynamicDrawContextTest, WithoutOptionsEveryStateSetterWarnsAndChangesNothing)
    {
        // Ready() without arguments enables no draw state options, so every setter covered by an
        // option has to refuse.
        const auto context = Ready();
        const VQ::RHI::PipelineState* initial = context->GetCurrentPipelineState();
        VQ::RHI::DepthState depth;
        // The values passed here differ from the context's starting states where it matters. A
        // setter that warned but applied its value anyway would lead to another pipeline state,
        // and the pointer comparison would fail.
        depth.m_enable = 0;
        context->SetDepthState(depth);
        VQ::RHI::StencilState stencil;
        stencil.m_enable = 1;
        context->SetStencilState(stencil);
        context->SetCullMode(VQ::RHI::CullMode::None);
        VQ::RHI::TargetBlendState blend;
        blend.m_enable = 1;
        context->SetTarget0BlendState(blend);
        context->SetPrimitiveType(VQ::RHI::PrimitiveTopology::LineList);
        // The whole list is compared, so each refused setter gives exactly one warning, in the
        // order of the calls above.
        const std::vector<std::string> expected = {
            "RHI: Can't set SetDepthState if DrawVariation::DepthState wasn't enabled",
            "RHI: Can't set SetStencilState if DrawVariation::StencilState wasn't enabled",
            "RHI: Can't set CullMode if DrawVariation::FaceCullMode wasn't enabled",
            "RHI: Can't set TargetBlendState if DrawVariation::BlendMode wasn't enabled",
            "RHI: Can't set PrimitiveTopology if DrawVariation::PrimitiveType wasn't enabled",
        };
        EXPECT_EQ(m_trace.Warnings(), expected);
        EXPECT_EQ(context->GetCurrentPipelineState(), initial);
        // This is the id that o_fog set to True gives in the variant test further down, so it is a
        // meaningful request that fails for want of the option and nothing else.
        context->SetShaderVariant(ShaderVariantId(MakeShaderVariantKey(1), MakeShaderVariantKey(1)));
        EXPECT_EQ(m_trace.Warnings().back(), "RHI: Can't set SetShaderVariant if DrawVariation::ShaderVariant wasn't enabled");
        EXPECT_EQ(context->GetCurrentPipelineState(), initial);
        EXPECT_FALSE(context->HasDrawStateOptions(Options::DepthState | Options::BlendMode));
    }

    TEST_F(DynamicDrawContextTest, StateCombinationsAreBuiltOnceEachWithTheBlendWriteMaskPartOfTheKey)
    {
        const auto context = Ready(Options::DepthState | Options::BlendMode | Options::PrimitiveType);
        EXPECT_TRUE(context->HasDrawStateOptions(Options::BlendMode));
        const VQ::RHI::PipelineState* initial = context->GetCurrentPipelineState();
        ASSERT_NE(initial, nullptr);

        VQ::RHI::DepthState noDepth;
        noDepth.m_enable = 0;
        context->SetDepthState(noDepth);
        const VQ::RHI::PipelineState* withoutDepth = context->GetCurrentPipelineState();
        ASSERT_NE(withoutDepth, nullptr);
        EXPECT_NE(withoutDepth, initial);

        // A default depth state restores the starting combination. The same pointer has to come
        // back, which shows that the first combination was stored under the same key the setter
        // now computes.
        context->SetDepthState(VQ::RHI::DepthState());
        EXPECT_EQ(context->GetCurrentPipelineState(), initial) << "the first combination comes from the cache";

        // The write mask is baked into the pipeline state: another mask needs another state, not the first one's.
        VQ::RHI::TargetBlendState maskOnly;
        // Blending stays off and the write mask alone changes. If the mask were missing from the
        // key, this lookup would return the initial state and draw with the wrong channels.
        maskOnly.m_writeMask = 0x1;
        context->SetTarget0BlendState(maskOnly);
        const VQ::RHI::PipelineState* redOnly = context->GetCurrentPipelineState();
        ASSERT_NE(redOnly, nullptr);
        EXPECT_NE(redOnly, initial) << "a changed write mask";
        context->SetTarget0BlendState(VQ::RHI::TargetBlendState());
        EXPECT_EQ(context->GetCurrentPipelineState(), initial);
        context->SetTarget0BlendState(maskOnly);
        EXPECT_EQ(context->GetCurrentPipelineState(), redOnly) << "from the cache";

        // Copied from the masked state so that it differs from redOnly in the enable flag alone,
        // which therefore has to be part of the key too.
        VQ::RHI::TargetBlendState blending = maskOnly;
        blending.m_enable = 1;
        context->SetTarget0BlendState(blending);
        const VQ::RHI::PipelineState* blended = context->GetCurrentPipelineState();
        EXPECT_NE(blended, initial);
        EXPECT_NE(blended, withoutDepth);
        EXPECT_NE(blended, redOnly);

        // The topology changes on top of the blend state set before it, so the setters add up and
        // do not replace one another.
        context->SetPrimitiveType(VQ::RHI::PrimitiveTopology::LineList);
        const VQ::RHI::PipelineState* lines = context->GetCurrentPipelineState();
        EXPECT_NE(lines, blended);
        EXPECT_TRUE(m_trace.Warnings().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DynamicDrawContextTest, AReinitialisedContextStartsFromItsOwnStatesNotTheLastDrawsOnes)
    {
        const auto context = Ready(Options::DepthState | Options::FaceCullMode);
        const VQ::RHI::PipelineState* initial = context->GetCurrentPipelineState();
        ASSERT_NE(initial, nullptr);
        VQ::RHI::DepthState noDepth;
        noDepth.m_enable = 0;
        // Applies the same two changes each time and returns the resulting state, so that the
        // result before and after a re-initialisation can be compared.
        const auto drawChanged = [&]()
        {
            context->SetDepthState(noDepth);
            context->SetCullMode(VQ::RHI::CullMode::Front);
            return context->GetCurrentPipelineState();
        };
        const VQ::RHI::PipelineState* changed = drawChanged();
        ASSERT_NE(changed, nullptr);
        ASSERT_NE(changed, initial);

        // Both run in turn on the same context. The second therefore starts with the changed
        // states of the round before it and with the pipeline output already set.
        const std::vector<std::pair<const char*, std::function<void()>>> reinitialisations = {
            { "a new output", [&]() { context->SetOutputScope(m_pipeline.get()); } },
            { "a rebuilt lookup", [&]() { m_scene->RebuildPipelineStatesLookup(); } },
        };
        for (const auto& [what, reinitialise] : reinitialisations)
        {
            reinitialise();
            ASSERT_TRUE(context->IsReady()) << what;
            EXPECT_EQ(context->GetCurrentPipelineState(), initial) << what << ": the states it reports are the ones it draws";
            // Setting the same values again has to take effect. A context that still remembered
            // them as current after the re-initialisation could skip the change and stay on the
            // initial state.
            EXPECT_EQ(drawChanged(), changed) << what;
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DynamicDrawContextTest, OnlyContextsMadeWithInitShaderSwitchVariantsAndTheRefusalWarnsOnce)
    {
        const auto context = Ready(Options::ShaderVariant);
        // Setting o_fog to True gives bit 0 the value 1 in the key, and the mask marks that bit as
        // specified. An id with an empty mask would say nothing about the option.
        const ShaderVariantId fog = context->UseShaderVariant({ { VQ::Name("o_fog"), VQ::Name("True") } });
        EXPECT_EQ(fog.m_key, MakeShaderVariantKey(1));
        EXPECT_EQ(fog.m_mask, MakeShaderVariantKey(1));
        const VQ::RHI::PipelineState* root = context->GetCurrentPipelineState();
        context->SetShaderVariant(fog);
        EXPECT_NE(context->GetCurrentPipelineState(), nullptr);
        // An empty id goes back to the root variant, whose state must be the one the context
        // started with.
        context->SetShaderVariant(ShaderVariantId());
        EXPECT_EQ(context->GetCurrentPipelineState(), root);
        EXPECT_TRUE(m_trace.Warnings().empty());

        DynamicDrawContext fixed;
        const ShaderOptionList options = { { VQ::Name("o_fog"), VQ::Name("True") } };
        fixed.InitShaderWithVariant(m_shader, &options);
        // The option is switched on deliberately. The refusal below then comes from how the shader
        // was given, with its variant already fixed, and not from a missing option.
        fixed.AddDrawStateOptions(Options::ShaderVariant);
        fixed.SetOutputScope(m_scene.get());
        fixed.EndInit();
        ASSERT_TRUE(fixed.IsReady());
        // Two refused calls share one warning, so a draw loop repeating the mistake does not flood
        // the log.
        fixed.SetShaderVariant(fog);
        fixed.SetShaderVariant(fog);
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "DynamicDrawContext: SetShaderVariant DynamicDrawContext is not initialized or "
                                                                 "unable to support shader variants. Check if it was initialized with "
                                                                 "InitShaderWithVariant.\n" }));
        // Refused as well, returning an empty id. UseShaderVariant has a once-only warning of its
        // own, which brings the total to two after two more calls.
        EXPECT_EQ(fixed.UseShaderVariant(options), ShaderVariantId());
        EXPECT_EQ(fixed.UseShaderVariant(options), ShaderVariantId());
        EXPECT_EQ(m_trace.Warnings().size(), 2u);

        // Refused on the ready context, a late InitShader does not open it to per-draw variants.
        fixed.InitShader(m_shader);
        EXPECT_TRUE(m_trace.Saw("Can't call InitShader after context was initialized (EndInit was called)"));
        EXPECT_EQ(fixed.UseShaderVariant(options), ShaderVariantId());
    }

    TEST_F(DynamicDrawContextTest, OutputScopesSetTheDrawFilterAndFollowTheScenesLookup)
    {
        const auto context = Ready();
        context->SetOutputScope(m_pipeline.get());
        EXPECT_EQ(context->GetOutputScope(), DynamicDrawContext::DrawScope::RenderPipeline);
        // The filter now comes from the pipeline, which limits the draws to it, and it must differ
        // from the all-bits value a scene output gives.
        EXPECT_EQ(context->GetDrawFilter(), m_pipeline->m_drawFilterMask);
        EXPECT_NE(context->GetDrawFilter(), 0xFFFFFFFFu);
        EXPECT_TRUE(context->IsReady());

        RenderPipelineDescriptor loneDescriptor;
        loneDescriptor.m_name = "Lone";
        // This pipeline was never added to a scene, so there is no scene whose passes could supply
        // a pipeline state. The call reports an error and the scope stays as it was.
        const RenderPipelinePtr lone = RenderPipeline::CreateRenderPipeline(loneDescriptor);
        context->SetOutputScope(lone.get());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "DynamicDrawContext: SetOutputScope called with a RenderPipeline without adding to a scene" });
        EXPECT_EQ(context->GetOutputScope(), DynamicDrawContext::DrawScope::RenderPipeline);

        // The scene's passes change: a rebuilt lookup re-initialises against the new output.
        const VQ::RHI::PipelineState* single = context->GetCurrentPipelineState();
        // The sample count is part of a pipeline state. Going to 4 samples and rebuilding the
        // lookup must therefore give the context another state without a call from its owner.
        m_raster->SetMultisampleState(VQ::RHI::MultisampleState(4, 0));
        m_scene->RebuildPipelineStatesLookup();
        EXPECT_TRUE(context->IsReady());
        EXPECT_NE(context->GetCurrentPipelineState(), single);

        context->SetOutputScope(m_raster.get());
        EXPECT_EQ(context->GetOutputScope(), DynamicDrawContext::DrawScope::RasterPass);
        EXPECT_EQ(context->GetDrawFilter(), 0xFFFFFFFFu);
        EXPECT_TRUE(context->IsReady());
        const VQ::RHI::PipelineState* fromPass = context->GetCurrentPipelineState();
        // Going back to one sample would change the state again if the context still followed the
        // scene. The unchanged pointer shows that choosing a pass as output ends that connection.
        m_raster->SetMultisampleState(VQ::RHI::MultisampleState(1, 0));
        m_scene->RebuildPipelineStatesLookup();
        EXPECT_EQ(context->GetCurrentPipelineState(), fromPass) << "a pass output no longer listens to the scene";

        // The cast chooses the overload, because a plain nullptr would match several of the
        // pointer types SetOutputScope accepts.
        context->SetOutputScope(static_cast<Scene*>(nullptr));
        EXPECT_TRUE(m_trace.Saw("SetOutputScope was called with an invalid Scene"));
        context->SetOutputScope(static_cast<RasterPass*>(nullptr));
        EXPECT_TRUE(m_trace.Saw("SetOutputScope was called with an invalid RasterPass"));
    }

    // The scene may rebuild its lookup while the owner is still configuring a context that already has its output:
    // the context is not made ready behind its owner's back, so what the owner configures afterwards is kept.
    TEST_F(DynamicDrawContextTest, ALookupRebuiltBeforeEndInitLeavesTheConfigurationOpen)
    {
        DynamicDrawContext context;
        context.InitShader(m_shader);
        context.SetOutputScope(m_scene.get());
        // The output already ties the context to the scene's lookup, so the rebuild reaches it in
        // the middle of its configuration. If that made it ready, the InitVertexFormat and
        // AddDrawStateOptions calls below would come too late.
        m_scene->RebuildPipelineStatesLookup();
        EXPECT_FALSE(context.IsReady()) << "the owner has not ended the configuration";
        context.InitVertexFormat({ { "POSITION", VQ::RHI::Format::R32G32B32_FLOAT }, { "COLOR", VQ::RHI::Format::R8G8B8A8_UNORM } });
        EXPECT_EQ(context.GetPerVertexDataSize(), 16u);
        context.AddDrawStateOptions(Options::DepthState);
        EXPECT_TRUE(context.HasDrawStateOptions(Options::DepthState));
        EXPECT_FALSE(m_trace.Saw("Can't call InitVertexFormat after context was initialized (EndInit was called)"));
        context.EndInit();
        EXPECT_TRUE(context.IsReady());

        // Once ended, a rebuilt lookup re-initialises it as before.
        m_scene->RebuildPipelineStatesLookup();
        EXPECT_TRUE(context.IsReady());
        EXPECT_EQ(context.GetPerVertexDataSize(), 16u);
    }

    TEST_F(DynamicDrawContextTest, ACustomisationThatDropsTheLastReferenceToItsContextIsTheLastThingTheContextDoes)
    {
        // This pointer is the sole owner of the context, so setting it to null inside the callback
        // destroys the context while its own method is still running. The method must not touch a
        // member after the callback returns.
        VQStd::intrusive_ptr<DynamicDrawContext> context(new DynamicDrawContext());
        context->InitShader(m_shader);
        VQ::RHI::Ptr<PipelineStateForDraw> customised;
        // Calls the method without adding a reference that would keep the context alive. It
        // dangles once the call has returned and must not be used after that.
        DynamicDrawContext* const raw = context.get();
        raw->CustomizePipelineState(
            [&](VQ::RHI::Ptr<PipelineStateForDraw> state)
            {
                // Holds a reference to the pipeline state beyond the context's life, so that the
                // count can be read afterwards.
                customised = state;
                context = nullptr;
            });
        EXPECT_FALSE(context);
        ASSERT_TRUE(customised);
        // The one remaining reference is the test's own. A higher count would mean that the
        // context, or a copy it made, still holds the state.
        EXPECT_EQ(customised->use_count(), 1u) << "the context that held the pipeline state is gone";
    }

    TEST_F(DynamicDrawContextTest, PerDrawSettersOutsideTheOptionsAreAlwaysTaken)
    {
        // No options are enabled, yet the setters below must work: they are values handed over
        // with a draw and need no other pipeline state.
        const auto context = Ready();
        context->SetStencilReference(7);
        EXPECT_EQ(context->GetStencilReference(), 7);
        context->SetSortKey(5);
        EXPECT_EQ(context->GetSortKey(), 5);
        // The sort key starts from 0 again each frame, so a key set by hand does not carry over
        // into the next one.
        context->FrameEnd();
        EXPECT_EQ(context->GetSortKey(), 0) << "the frame's end restarts the sort keys";
        // These calls have no result to read back here; what is checked is that they are accepted
        // without a warning.
        context->SetScissor(VQ::RHI::Scissor(1, 2, 3, 4));
        context->UnsetScissor();
        context->SetViewport(VQ::RHI::Viewport(0, 10, 0, 10));
        context->UnsetViewport();
        EXPECT_TRUE(m_trace.Warnings().empty());
        EXPECT_EQ(context->GetPerContextSrg(), nullptr) << "the shader has no PerContextSrg";
    }

    TEST_F(DynamicDrawContextTest, AShaderGivenAgainBeforeEndInitBringsItsOwnPerContextGroupOrNone)
    {
        // This shader declares a PerContextSrg layout, which m_shader lacks. Switching between the
        // two covers both gaining and losing the group.
        const VQ::Data::Instance<VQ::RPI::Shader> withGroup = VQ::RPI::Shader::FindOrCreate(Shader(Layout({ Bool("o_fog", 0, 0) }), { "" },
            false, { RpiTest::OtherApiType, RpiTest::TestApiType }, {}, "context shader", { SrgLayout("PerContextSrg", 1), SrgLayout("DrawSrg", 0, true) }));
        ASSERT_TRUE(withGroup);
        VQStd::intrusive_ptr<DynamicDrawContext> context(new DynamicDrawContext());
        context->InitShader(withGroup);
        // Kept until the end of the test, so its address cannot be reused and the later pointer
        // comparison really tells two groups apart.
        const VQ::Data::Instance<ShaderResourceGroup> first = context->GetPerContextSrg();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->GetLayout()->GetName(), VQ::Name("PerContextSrg"));

        // The group must be dropped when the new shader has none, or the context would go on
        // binding data the shader has no place for.
        context->InitShader(m_shader);
        EXPECT_EQ(context->GetPerContextSrg(), nullptr) << "the group of the first shader is no part of the second's draws";

        context->InitShader(withGroup);
        ASSERT_TRUE(context->GetPerContextSrg());
        EXPECT_NE(context->GetPerContextSrg(), first) << "each shader given makes its own group";
        context->SetOutputScope(m_scene.get());
        context->EndInit();
        EXPECT_TRUE(context->IsReady());
    }

    TEST_F(DynamicDrawContextTest, AVariableStateTheOwnerCustomisedIsTheStateTheFirstDrawsStartFrom)
    {
        // The plain context draws with the shader's cull mode; the other starts from the owner's, and both may vary it.
        const auto plain = Ready(Options::FaceCullMode);
        const VQ::RHI::PipelineState* shaderCull = plain->GetCurrentPipelineState();
        ASSERT_NE(shaderCull, nullptr);
        VQ::RHI::CullMode shaderMode = VQ::RHI::CullMode::Invalid;
        plain->SetCullMode(VQ::RHI::CullMode::Front);
        VQStd::intrusive_ptr<DynamicDrawContext> customised(new DynamicDrawContext());
        customised->InitShader(m_shader);
        // Pointers of the two contexts are compared below, so everything other than the cull mode
        // has to match; another vertex format would already make the states differ.
        customised->InitVertexFormat({ { "POSITION", VQ::RHI::Format::R32G32B32_FLOAT }, { "COLOR", VQ::RHI::Format::R8G8B8A8_UNORM } });
        customised->AddDrawStateOptions(Options::FaceCullMode);
        VQ::RHI::CullMode ownerMode = VQ::RHI::CullMode::Invalid;
        customised->CustomizePipelineState(
            [&](VQ::RHI::Ptr<PipelineStateForDraw> state)
            {
                shaderMode = state->ConstDescriptor().m_renderStates.m_rasterState.m_cullMode;
                // Picks a mode that is sure to differ from the shader's: None becomes Back, and
                // anything else becomes None. Front is never chosen, so with the assertion below
                // there are three distinct modes to switch between.
                ownerMode = shaderMode == VQ::RHI::CullMode::None ? VQ::RHI::CullMode::Back : VQ::RHI::CullMode::None;
                state->RenderStatesOverlay().m_rasterState.m_cullMode = ownerMode;
            });
        // The callback runs within CustomizePipelineState, so both modes are already known at this
        // point.
        ASSERT_NE(shaderMode, VQ::RHI::CullMode::Front) << "the shader's mode and the owner's differ from the one set";
        customised->SetOutputScope(m_scene.get());
        customised->EndInit();
        ASSERT_TRUE(customised->IsReady());
        const VQ::RHI::PipelineState* ownerCull = customised->GetCurrentPipelineState();
        ASSERT_NE(ownerCull, nullptr);
        EXPECT_NE(ownerCull, shaderCull) << "the owner's customisation is drawn with";

        customised->SetCullMode(VQ::RHI::CullMode::Front);
        EXPECT_EQ(customised->GetCurrentPipelineState(), plain->GetCurrentPipelineState()) << "front faces culled in both";
        // Asks for the mode the shader had before the owner changed it. The starting state must
        // therefore be stored under the owner's mode; stored under the shader's, this lookup would
        // return the wrong culling.
        customised->SetCullMode(shaderMode);
        EXPECT_EQ(customised->GetCurrentPipelineState(), shaderCull) << "the cull mode asked for, not the owner's kept under its key";
        // Returning to the owner's mode has to find the starting state again, which closes the
        // circle of all three modes.
        customised->SetCullMode(ownerMode);
        EXPECT_EQ(customised->GetCurrentPipelineState(), ownerCull);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DynamicDrawContextTest, AShaderGivenAgainKeepsTheVertexFormatItsDrawsAreWrittenIn)
    {
        VQStd::intrusive_ptr<DynamicDrawContext> context(new DynamicDrawContext());
        context->InitShader(m_shader);
        context->InitVertexFormat({ { "POSITION", VQ::RHI::Format::R32G32B32_FLOAT }, { "COLOR", VQ::RHI::Format::R8G8B8A8_UNORM } });
        // A shader given again brings a new pipeline state with it, so the vertex format set
        // earlier has to be applied to that one too. Otherwise the size check would still pass
        // while the pipeline state described no vertices.
        context->InitShader(m_shader);
        EXPECT_TRUE(context->IsVertexSizeValid(16));
        size_t channels = 0;
        uint32_t stride = 0;
        // Used here to look at the pipeline state, not to change it; the values are copied out
        // because the checks follow the call.
        context->CustomizePipelineState(
            [&](VQ::RHI::Ptr<PipelineStateForDraw> state)
            {
                const VQ::RHI::InputStreamLayout& layout = state->ConstDescriptor().m_inputStreamLayout;
                channels = layout.GetStreamChannels().size();
                // An empty buffer list must not be indexed. It gives 0 instead, which then fails
                // the stride check with a readable value.
                stride = layout.GetStreamBuffers().empty() ? 0 : layout.GetStreamBuffers()[0].m_byteStride;
            });
        // One channel each for POSITION and COLOR, read from a buffer whose stride is 12 + 4
        // bytes.
        EXPECT_EQ(channels, 2u) << "the draws' vertices are still written in the format given";
        EXPECT_EQ(stride, 16u);
    }
} // namespace

/*
 * Exercises the render scene as the owner of feature processors and render pipelines and as the
 * source of notifications about them. Processors write their calls to a shared log that is emptied
 * by Take, while listeners on the scene's bus record events as short strings, so most tests
 * compare ordered lists of text. Many of them change the scene from inside one of its own calls
 * and check that nobody is called twice, skipped or left with an outdated picture. Others cover
 * tag registries, the pipeline-state lookup and finding a scene through an entity context.
 */
#include <Tests/RPI/SceneTestSupport.h>
#include "TaggedPipeline.h"

#include <Lumora/RPI.Public/Pass/ComputePass.h>
#include <Lumora/RPI.Public/Pass/RasterPass.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Scene.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/RHI/TestRhiEnvironment.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqFramework/Entity/EntityContext.h>
#include <VqFramework/Scene/SceneSystemComponent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using VQ::RPI::RenderPipeline;
        using VQ::RPI::RenderPipelinePtr;
        using VQ::RPI::Scene;
        using VQ::RPI::ScenePtr;
        using VQ::RPI::SceneNotification;
        using ChangeType = VQ::RPI::SceneNotification::RenderPipelineChangeType;

        // Owns the environment a scene needs. The members are built in the order trace, RHI,
        // factory and destroyed in reverse, so the trace can record reports made while the other
        // two start up and shut down.
        class SceneTest : public ::testing::Test
        {
        protected:
            // The log is shared between tests, so calls left over from this one, including those
            // of scenes destroyed at the end of the test body, are dropped before the next test
            // compares its own.
            ~SceneTest() override { SceneLog().Take(); }

            // Returns a scene that is not activated yet. The named processors are enabled during
            // creation, in the given order, and that order is also the one in which the scene
            // later calls them.
            ScenePtr MakeScene(VQStd::vector<VQStd::string> featureProcessors = {}, const char* name = "Main")
            {
                VQ::RPI::SceneDescriptor descriptor;
                descriptor.m_nameId = VQ::Name(name);
                descriptor.m_featureProcessorNames = std::move(featureProcessors);
                return Scene::CreateScene(descriptor);
            }

            // Pipelines from here share the material pipeline tag "Forward" and differ in name,
            // which the draw filter mask expectations build on. By default processors are not
            // asked to contribute to them, so tests about notifications see no processor calls.
            RenderPipelinePtr MakePipeline(const char* name, bool allowModification = false)
            {
                VQ::RPI::RenderPipelineDescriptor descriptor;
                descriptor.m_name = name;
                descriptor.m_materialPipelineTag = "Forward";
                descriptor.m_allowModification = allowModification;
                // Its one pass gives it the main view tag.
                return CreateTaggedPipeline(descriptor, { { "MainCamera", {} } });
            }

            //! A scene with one pipeline, "First", and two views for its main view tag.
            struct SceneWithViews
            {
                ScenePtr m_scene;
                RenderPipelinePtr m_pipeline;
                // Has to equal the tag that MakePipeline gives its one pass, otherwise the
                // pipeline would have no such view to set.
                VQ::Name m_tag{ "MainCamera" };
                VQ::RPI::ViewPtr m_views[2];
            };
            SceneWithViews MakeSceneWithViews()
            {
                SceneWithViews made;
                made.m_scene = MakeScene();
                made.m_pipeline = MakePipeline("First");
                made.m_scene->AddRenderPipeline(made.m_pipeline);
                // The view names matter: they show up in recorded events as the new view followed
                // by the previous one, with "-" for none. Replacing the first view by the second
                // reads "View First MainCamera Other Camera".
                made.m_views[0] = VQ::RPI::View::CreateView(VQ::Name("Camera"), VQ::RPI::View::UsageCameraView);
                made.m_views[1] = VQ::RPI::View::CreateView(VQ::Name("Other"), VQ::RPI::View::UsageCameraView);
                return made;
            }

            VqTest::RecordingTrace m_trace;
            VqTest::Rhi::TestRhiEnvironment m_rhi;
            TestFeatureProcessorFactory m_factory;
        };

        // Builds the smallest usable configuration: one attachment, and one subpass whose single
        // render target refers to attachment 0. The format is left to the caller because it is
        // part of what decides whether two passes share a pipeline state.
        VQ::RHI::RenderAttachmentConfiguration ColorTarget(VQ::RHI::Format format)
        {
            VQ::RHI::RenderAttachmentConfiguration configuration;
            configuration.m_renderAttachmentLayout.m_attachmentCount = 1;
            configuration.m_renderAttachmentLayout.m_attachmentFormats[0] = format;
            configuration.m_renderAttachmentLayout.m_subpassCount = 1;
            configuration.m_renderAttachmentLayout.m_subpassLayouts[0].m_rendertargetCount = 1;
            configuration.m_renderAttachmentLayout.m_subpassLayouts[0].m_rendertargetDescriptors[0].m_attachmentIndex = 0;
            return configuration;
        }

        // The pass is not placed in a tree; a test adds it to a root or nested parent. The draw
        // list tag selects the list of states it is entered in, and the format and sample count
        // decide which entry of that list it gets.
        VQ::RPI::Ptr<VQ::RPI::RasterPass> Raster(const char* name, VQ::RHI::DrawListTag tag, VQ::RHI::Format format, uint16_t samples)
        {
            auto pass = VQ::RPI::RasterPass::Create(VQ::RPI::PassDescriptor(VQ::Name(name)));
            pass->SetDrawListTag(tag);
            pass->SetRenderAttachmentConfiguration(ColorTarget(format));
            pass->SetMultisampleState(VQ::RHI::MultisampleState(samples, 0));
            return pass;
        }
    } // namespace

    TEST_F(SceneTest, FeatureProcessorsAreEnabledOncePerNameAndPerInterface)
    {
        // Declared before the scene so that it sees the cull scene being created and is still
        // there when the scene is destroyed. The explicit reset at the end of the test makes the
        // destruction call observable.
        RecordingVisibilitySystem visibility;
        ScenePtr scene = MakeScene({ "MeshProcessor", "SkyProcessor", "Missing" });
        EXPECT_EQ(visibility.m_calls, (std::vector<std::string>{ "Create RenderCullScene[Main]" }));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Scene: FeatureProcessor 'Missing' could not be created. Check to make sure "
                                                               "it has been registered with the FeatureProcessorFactory." }));
        // The name that could not be created is reported and skipped; the processors named next to
        // it are still enabled.
        ASSERT_NE(scene->GetFeatureProcessor(VQ::Name("MeshProcessor")), nullptr);
        VQ::RPI::FeatureProcessor* sky = scene->GetFeatureProcessor<SkyInterface>();
        ASSERT_NE(sky, nullptr) << "found through the interface it derives from";
        EXPECT_EQ(sky->GetParentScene(), scene.get());
        m_trace.Clear();

        // Enabling a name that is already there gives back the existing processor with a warning,
        // so a caller can use the result without looking the processor up first.
        EXPECT_EQ(scene->EnableFeatureProcessor(VQ::Name("SkyProcessor")), sky);
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{ "Scene: FeatureProcessor 'SkyProcessor' is already enabled for this scene. Will not re-enable." }));
        // The result is the processor already holding the interface, not null and not the one
        // asked for. A caller who needs that exact type therefore cannot conclude from a non-null
        // result that it was created.
        EXPECT_EQ(scene->EnableFeatureProcessor(VQ::Name("OtherSkyProcessor")), sky) << "the same interface is refused";
        EXPECT_EQ(m_trace.Errors(),
            (std::vector<std::string>{ "Scene: FeatureProcessor 'SkyProcessor' is already enabled for this scene, which implements the same "
                                       "interface as OtherSkyProcessor. You cannot have more than one implementation of the same feature "
                                       "processor interface in a scene." }));
        EXPECT_EQ(scene->GetFeatureProcessor(VQ::Name("OtherSkyProcessor")), nullptr);
        EXPECT_TRUE(SceneLog().Take().empty()) << "nothing is activated before the scene is";

        m_trace.Clear();
        // The refused processor was never entered under its own name, so this finds nothing to
        // disable and warns, and the sky processor that holds the interface is left in place.
        scene->DisableFeatureProcessor(VQ::Name("OtherSkyProcessor"));
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{ "Scene: FeatureProcessor 'OtherSkyProcessor' is already disabled for this scene. Will not re-disable." }));
        scene->DisableAllFeatureProcessors();
        EXPECT_EQ(SceneLog().Take(), (std::vector<std::string>{ "MeshProcessor.Deactivate", "SkyProcessor.Deactivate" }))
            << "also in a scene that was never activated";
        EXPECT_EQ(scene->GetFeatureProcessor(VQ::Name("MeshProcessor")), nullptr);
        scene.reset();
        EXPECT_EQ(visibility.m_calls.back(), "Destroy ours");
    }

    // Two kinds of null result are told apart: a scene that lacks the feature gives null quietly,
    // while a null scene pointer gives null and an assert.
    TEST_F(SceneTest, TheAuxGeomDrawQueueIsTheScenesAuxGeomFeatures)
    {
        using VQ::RPI::AuxGeomFeatureProcessorInterface;
        ScenePtr plain = MakeScene({ "MeshProcessor" }, "Plain");
        EXPECT_EQ(AuxGeomFeatureProcessorInterface::GetDrawQueueForScene(plain), nullptr) << "a scene without the feature has no queue";

        ScenePtr scene = MakeScene({ "AuxGeomProcessor" });
        auto* auxGeom = scene->GetFeatureProcessor<AuxGeomProcessor>();
        ASSERT_NE(auxGeom, nullptr);
        EXPECT_EQ(AuxGeomFeatureProcessorInterface::GetDrawQueueForScene(scene), auxGeom->m_queue);
        // Looks the queue up through a const raw pointer, a different parameter type from the
        // shared pointer above, and expects the same queue.
        const VQ::RPI::Scene* constScene = scene.get();
        EXPECT_EQ(AuxGeomFeatureProcessorInterface::GetDrawQueueForScene(constScene), auxGeom->m_queue);
        // Must come before the call with the empty pointer, which is expected to raise the one
        // assert of this test.
        EXPECT_TRUE(m_trace.Asserts().empty());

        EXPECT_EQ(AuxGeomFeatureProcessorInterface::GetDrawQueueForScene(ScenePtr()), nullptr);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "invalid scene pointer" }));
    }

    // Follows two processors and two pipelines through activation, late enabling, disabling and
    // deactivation. The fixed pipeline serves as the control: nothing that is done to the
    // processors may reach it.
    TEST_F(SceneTest, ProcessorsFollowActivationAndAskModifiablePipelinesToRebuild)
    {
        ScenePtr scene = MakeScene({ "MeshProcessor" });
        RenderPipelinePtr fixed = MakePipeline("Fixed");
        RenderPipelinePtr modifiable = MakePipeline("Modifiable", true);
        scene->AddRenderPipeline(fixed);
        scene->AddRenderPipeline(modifiable);
        EXPECT_EQ(SceneLog().Take(), (std::vector<std::string>{ "MeshProcessor.ContributePipelinePasses Modifiable",
                                         "MeshProcessor.OnPipelinePassesContributed Modifiable" }))
            << "only a modifiable pipeline takes contributions";

        // Building each tree leaves its own changes pending until the pipeline's next pass update.
        const VQ::RPI::PipelinePassChanges modifiableBefore = modifiable->GetPipelinePassChanges();
        const VQ::RPI::PipelinePassChanges fixedBefore = fixed->GetPipelinePassChanges();
        // The bit has to be clear beforehand, or the comparison after enabling the second
        // processor would hold even if the scene had not set it.
        EXPECT_EQ(modifiableBefore & VQ::RPI::PipelinePassChangeBits::PassesAddedByFeatureProcessors, 0u);
        scene->Activate();
        scene->EnableFeatureProcessor(VQ::Name("SkyProcessor"));
        EXPECT_EQ(SceneLog().Take(), (std::vector<std::string>{ "MeshProcessor.Activate", "SkyProcessor.Activate" }));
        // The exact comparison shows that one bit was added and the changes already pending were
        // kept. The log above holds no contribution from the sky processor, so enabling it marks
        // the pipeline for a later rebuild and does not build into it on the spot.
        EXPECT_EQ(modifiable->GetPipelinePassChanges(), modifiableBefore | VQ::RPI::PipelinePassChangeBits::PassesAddedByFeatureProcessors);
        EXPECT_EQ(fixed->GetPipelinePassChanges(), fixedBefore);

        scene->DisableFeatureProcessor(VQ::Name("MeshProcessor"));
        EXPECT_EQ(SceneLog().Take(), (std::vector<std::string>{ "MeshProcessor.Deactivate" }));
        scene->Activate();
        // The assert reports the misuse, and the call returns with no processor activated a second
        // time.
        EXPECT_TRUE(m_trace.HasAssert("Already activated"));
        EXPECT_EQ(SceneLog().Take(), std::vector<std::string>{}) << "a second activation activated the processors again";
        int visited = 0;
        scene->VisitFeatureProcessor([&visited](VQ::RPI::FeatureProcessor&) { return ++visited < 1; });
        EXPECT_EQ(visited, 1);
        scene->Deactivate();
        scene->Deactivate();
        EXPECT_EQ(SceneLog().Take(), (std::vector<std::string>{ "SkyProcessor.Deactivate" })) << "a second deactivation does nothing";
    }

    // A processor taken out of the scene hears Deactivate unless it has already heard it from the
    // scene's own deactivation. Together with the test of a scene that was never activated, this
    // shows that the deciding fact belongs to the processor and not to the scene's current state.
    TEST_F(SceneTest, DisablingAllProcessorsDeactivatesEachOnceAfterTheScenesOwnDeactivation)
    {
        struct Case
        {
            const char* m_name;
            // Brings a fresh scene into the state under test. What it logs is thrown away before
            // the disabling, so the expected list holds the calls of DisableAllFeatureProcessors
            // alone.
            std::function<void(VQ::RPI::Scene&)> m_before;
            std::vector<std::string> m_heardOnDisable;
        };
        const Case cases[] = {
            { "deactivated scene", [](VQ::RPI::Scene& scene) { scene.Activate(), scene.Deactivate(); }, {} },
            { "active scene", [](VQ::RPI::Scene& scene) { scene.Activate(); }, { "MeshProcessor.Deactivate", "SkyProcessor.Deactivate" } },
            { "reactivated scene", [](VQ::RPI::Scene& scene) { scene.Activate(), scene.Deactivate(), scene.Activate(); },
                { "MeshProcessor.Deactivate", "SkyProcessor.Deactivate" } },
            { "enabled after the deactivation",
                [](VQ::RPI::Scene& scene) {
                    scene.Activate(), scene.Deactivate();
                    // Both processors have been deactivated by now. Replacing the sky processor
                    // puts one in the list that has heard nothing yet, so disabling all calls
                    // Deactivate on it and passes over the mesh processor.
                    scene.DisableFeatureProcessor(VQ::Name("SkyProcessor"));
                    scene.EnableFeatureProcessor(VQ::Name("SkyProcessor"));
                },
                { "SkyProcessor.Deactivate" } },
        };
        for (const Case& c : cases)
        {
            ScenePtr scene = MakeScene({ "MeshProcessor", "SkyProcessor" });
            c.m_before(*scene);
            SceneLog().Take();
            scene->DisableAllFeatureProcessors();
            EXPECT_EQ(SceneLog().Take(), c.m_heardOnDisable) << c.m_name;
            // The processors are removed in each case, including the one where none of them hears
            // a call.
            EXPECT_EQ(scene->GetFeatureProcessor(VQ::Name("MeshProcessor")), nullptr) << c.m_name;
        }
    }

    // Runs the scene through the shared start and stop sequences and compares a description of its
    // state after them. The description includes a count of open activations, because the
    // activated flag alone would not show a processor that was started twice.
    TEST_F(SceneTest, ActivationLifecycleMatrixKeepsEachProcessorActivatedOnce)
    {
        //! The scene and how many of its processors' activations are not matched by a deactivation.
        struct CountedScene
        {
            ScenePtr m_scene;
            // Rises by one for an activation and falls by one for a deactivation. With the two
            // processors used here it is 2 while the scene is active and 0 otherwise; two
            // activations in a row that both reached the processors would leave 4.
            int m_active = 0;
            void Count()
            {
                // Take empties the log as it returns it, so a call enters the balance once however
                // often Count runs.
                for (const std::string& call : SceneLog().Take())
                {
                    m_active += call.ends_with(".Activate") ? 1 : call.ends_with(".Deactivate") ? -1 : 0;
                }
            }
        };
        VqTest::LifecycleCalls<CountedScene> calls;
        calls.make = [this]
        {
            // What an earlier scene's destructor logged is not this one's.
            SceneLog().Take();
            return std::make_unique<CountedScene>(CountedScene{ MakeScene({ "MeshProcessor", "SkyProcessor" }) });
        };
        // The result tells the matrix whether the scene is running after the attempt. Count runs
        // before it so that the balance is current when the state is asked for.
        calls.start = [](CountedScene& counted)
        {
            counted.m_scene->Activate();
            counted.Count();
            return counted.m_scene->IsActivated();
        };
        calls.stop = [](CountedScene& counted)
        {
            counted.m_scene->Deactivate();
            counted.Count();
        };
        // Folds flag and balance into one string, for example "activated, 2 processor activations
        // open", so that a difference in either shows up as a different state.
        calls.state = [](CountedScene& counted)
        {
            return std::string(counted.m_scene->IsActivated() ? "activated" : "not activated") + ", " + std::to_string(counted.m_active) +
                " processor activations open";
        };
        VqTest::RunLifecycleMatrix(calls);
        SceneLog().Take();
    }

    // The mesh processor acts on the scene from inside one of its own calls while the scene is
    // walking the processor list. Each row fixes both the order of the calls heard and the list
    // left behind, which catches skipped entries, double calls and entries lost from the walk.
    TEST_F(SceneTest, AProcessorThatEnablesOrDisablesAnotherFromItsCallsLeavesEachCalledOnceAndTheListWhole)
    {
        // The operation the test starts from outside, during which the mesh processor gets its
        // chance to act.
        enum class Run
        {
            Activate,
            Deactivate,
            DisableAll,
            DisableMesh,
            AddModifiablePipeline,
            FrameEnd,
        };
        // What the mesh processor does from inside the call named by the trigger; unless noted, it
        // is done to the sky processor.
        enum class Act
        {
            Enable,
            Disable,
            DisableAndEnableAgain,
            DeactivateTheScene, // the sky processor is left alone
            DisableItself,      // the mesh processor, not the sky processor
            DisableItselfAndEnableAgain,
            DisableAll,
            RemoveThePipeline,  // the one being contributed to
        };
        struct Case
        {
            const char* name;
            VQStd::vector<VQStd::string> processors;
            // When set, the scene is activated before the log is emptied, so those first
            // activations do not appear in the expected calls.
            bool activeBefore;
            const char* trigger; // the mesh processor's call that acts
            Act act;             // what it does to the sky processor
            Run run;
            std::vector<std::string> calls;
            std::vector<std::string> remaining;
        };
        // Calls and list can differ in order. In the first row the sky processor is appended
        // behind the aux geom processor but activated as soon as it is enabled, so it is heard
        // second and listed third. When the walk reaches its entry it must not activate it again.
        const Case cases[] = {
            { "enabled while the scene activates", { "MeshProcessor", "AuxGeomProcessor" }, false, "Activate", Act::Enable, Run::Activate,
                { "MeshProcessor.Activate", "SkyProcessor.Activate", "AuxGeomProcessor.Activate" },
                { "MeshProcessor", "AuxGeomProcessor", "SkyProcessor" } },
            // The new one may take the old one's place in memory: it is activated once all the same.
            { "disabled and enabled again while the scene activates", { "MeshProcessor", "SkyProcessor" }, false, "Activate",
                Act::DisableAndEnableAgain, Run::Activate, { "MeshProcessor.Activate", "SkyProcessor.Deactivate", "SkyProcessor.Activate" },
                { "MeshProcessor", "SkyProcessor" } },
            { "disabled while the scene deactivates", { "MeshProcessor", "SkyProcessor" }, true, "Deactivate", Act::Disable, Run::Deactivate,
                { "MeshProcessor.Deactivate", "SkyProcessor.Deactivate" }, { "MeshProcessor" } },
            // The processors after the one that stopped the scene are not started in a stopped scene.
            { "deactivated while the scene activates", { "MeshProcessor", "SkyProcessor" }, false, "Activate", Act::DeactivateTheScene,
                Run::Activate, { "MeshProcessor.Activate", "MeshProcessor.Deactivate", "SkyProcessor.Deactivate" },
                { "MeshProcessor", "SkyProcessor" } },
            { "deactivated again while the scene deactivates", { "MeshProcessor", "SkyProcessor" }, true, "Deactivate",
                Act::DeactivateTheScene, Run::Deactivate, { "MeshProcessor.Deactivate", "SkyProcessor.Deactivate" },
                { "MeshProcessor", "SkyProcessor" } },
            // A scene on its way down starts no processor: it would stay active in an inactive scene.
            { "enabled while the scene deactivates", { "MeshProcessor" }, true, "Deactivate", Act::Enable, Run::Deactivate,
                { "MeshProcessor.Deactivate" }, { "MeshProcessor", "SkyProcessor" } },
            { "disabled while all are disabled", { "MeshProcessor", "SkyProcessor" }, false, "Deactivate", Act::Disable, Run::DisableAll,
                { "MeshProcessor.Deactivate" }, {} },
            { "an earlier one disabled while one is disabled", { "SkyProcessor", "MeshProcessor", "AuxGeomProcessor" }, true, "Deactivate",
                Act::Disable, Run::DisableMesh, { "MeshProcessor.Deactivate", "SkyProcessor.Deactivate" }, { "AuxGeomProcessor" } },
            { "enabled while contributing passes", { "MeshProcessor" }, false, "ContributePipelinePasses Modifiable", Act::Enable,
                Run::AddModifiablePipeline, { "MeshProcessor.ContributePipelinePasses Modifiable", "MeshProcessor.OnPipelinePassesContributed Modifiable" },
                { "MeshProcessor", "SkyProcessor" } },
            { "disabled while the frame ends", { "MeshProcessor", "SkyProcessor" }, true, "OnFrameEnd", Act::Disable, Run::FrameEnd,
                { "MeshProcessor.OnFrameEnd", "SkyProcessor.Deactivate" }, { "MeshProcessor" } },
            // A deactivated processor is not told that a frame ends.
            { "the scene deactivated while the frame ends", { "MeshProcessor", "SkyProcessor" }, true, "OnFrameEnd",
                Act::DeactivateTheScene, Run::FrameEnd, { "MeshProcessor.OnFrameEnd", "MeshProcessor.Deactivate", "SkyProcessor.Deactivate" },
                { "MeshProcessor", "SkyProcessor" } },
            // The new one comes after the walk began: this frame's end is not its to hear.
            { "disabled and enabled again while the frame ends", { "MeshProcessor", "SkyProcessor" }, true, "OnFrameEnd",
                Act::DisableAndEnableAgain, Run::FrameEnd, { "MeshProcessor.OnFrameEnd", "SkyProcessor.Deactivate", "SkyProcessor.Activate" },
                { "MeshProcessor", "SkyProcessor" } },
            { "disabled itself while it is disabled", { "MeshProcessor", "SkyProcessor" }, true, "Deactivate", Act::DisableItself,
                Run::DisableMesh, { "MeshProcessor.Deactivate" }, { "SkyProcessor" } },
            { "disabled itself while the scene deactivates", { "MeshProcessor", "SkyProcessor" }, true, "Deactivate", Act::DisableItself,
                Run::Deactivate, { "MeshProcessor.Deactivate", "SkyProcessor.Deactivate" }, { "SkyProcessor" } },
            { "disabled itself while all are disabled", { "MeshProcessor", "SkyProcessor" }, true, "Deactivate", Act::DisableItself,
                Run::DisableAll, { "MeshProcessor.Deactivate", "SkyProcessor.Deactivate" }, {} },
            { "disabled itself while the scene activates", { "MeshProcessor", "SkyProcessor" }, false, "Activate", Act::DisableItself,
                Run::Activate, { "MeshProcessor.Activate", "MeshProcessor.Deactivate", "SkyProcessor.Activate" }, { "SkyProcessor" } },
            // The new one may take the old one's place in memory: it stays all the same.
            { "disabled itself and enabled again while it is disabled", { "MeshProcessor", "SkyProcessor" }, true, "Deactivate",
                Act::DisableItselfAndEnableAgain, Run::DisableMesh, { "MeshProcessor.Deactivate", "MeshProcessor.Activate" },
                { "SkyProcessor", "MeshProcessor" } },
            // Told of its removal, the sky processor would be asked to build into a pipeline it believes gone.
            { "the pipeline removed while passes are contributed", { "MeshProcessor", "SkyProcessor" }, true,
                "ContributePipelinePasses Modifiable", Act::RemoveThePipeline, Run::AddModifiablePipeline,
                { "MeshProcessor.ContributePipelinePasses Modifiable" }, { "MeshProcessor", "SkyProcessor" } },
            { "the pipeline removed once passes are contributed", { "MeshProcessor", "SkyProcessor" }, true,
                "OnPipelinePassesContributed Modifiable", Act::RemoveThePipeline, Run::AddModifiablePipeline,
                { "MeshProcessor.ContributePipelinePasses Modifiable", "MeshProcessor.OnPipelinePassesContributed Modifiable" },
                { "MeshProcessor", "SkyProcessor" } },
            { "all disabled again while all are disabled", { "MeshProcessor", "SkyProcessor" }, true, "Deactivate", Act::DisableAll,
                Run::DisableAll, { "MeshProcessor.Deactivate", "SkyProcessor.Deactivate" }, {} },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            ScenePtr scene = MakeScene(c.processors);
            if (c.activeBefore)
            {
                scene->Activate();
            }
            SceneLog().Take();
            // The cast relies on the factory creating this type for that name; the hook set below
            // is a member of the concrete type.
            auto* mesh = static_cast<MeshProcessor*>(scene->GetFeatureProcessor(VQ::Name("MeshProcessor")));
            ASSERT_NE(mesh, nullptr);
            bool acted = false;
            mesh->m_onCall = [&](const std::string& call)
            {
                // The hook receives the call without the processor's name, so the trigger is
                // "Activate" where the log says "MeshProcessor.Activate". The exchange sits behind
                // the comparison, so the flag is set by the matching call alone, and a second
                // match no longer acts.
                if (call == c.trigger && !std::exchange(acted, true))
                {
                    if (c.act == Act::DeactivateTheScene)
                    {
                        scene->Deactivate();
                        return;
                    }
                    if (c.act == Act::DisableItself || c.act == Act::DisableItselfAndEnableAgain)
                    {
                        scene->DisableFeatureProcessor(VQ::Name("MeshProcessor"));
                        if (c.act == Act::DisableItselfAndEnableAgain)
                        {
                            scene->EnableFeatureProcessor(VQ::Name("MeshProcessor"));
                        }
                        return;
                    }
                    if (c.act == Act::RemoveThePipeline)
                    {
                        scene->RemoveRenderPipeline(VQ::Name("Modifiable"));
                        return;
                    }
                    if (c.act == Act::DisableAll)
                    {
                        scene->DisableAllFeatureProcessors();
                        return;
                    }
                    // Three acts share this and the next condition. Enable skips the disabling,
                    // Disable skips the enabling, and DisableAndEnableAgain passes through both in
                    // that order, which replaces the sky processor by a new one.
                    if (c.act != Act::Enable)
                    {
                        scene->DisableFeatureProcessor(VQ::Name("SkyProcessor"));
                    }
                    if (c.act != Act::Disable)
                    {
                        scene->EnableFeatureProcessor(VQ::Name("SkyProcessor"));
                    }
                }
            };
            switch (c.run)
            {
            case Run::Activate:
                scene->Activate();
                break;
            case Run::Deactivate:
                scene->Deactivate();
                break;
            case Run::DisableAll:
                scene->DisableAllFeatureProcessors();
                break;
            case Run::DisableMesh:
                scene->DisableFeatureProcessor(VQ::Name("MeshProcessor"));
                break;
            case Run::AddModifiablePipeline:
                // The temporary pointer lives until the whole statement ends, so the pipeline
                // outlasts AddRenderPipeline even in the rows where the mesh processor removes it
                // from the scene halfway through.
                scene->AddRenderPipeline(MakePipeline("Modifiable", true));
                break;
            case Run::FrameEnd:
                scene->OnFrameEnd();
                break;
            }
            // Guards the table itself: with a trigger that never occurs, the row would test an
            // undisturbed walk.
            EXPECT_TRUE(acted);
            EXPECT_EQ(SceneLog().Take(), c.calls);
            std::vector<std::string> remaining;
            // Collects the names in list order. The visitor returns true to be given the next
            // processor.
            scene->VisitFeatureProcessor(
                [&remaining](VQ::RPI::FeatureProcessor& processor)
                {
                    remaining.emplace_back(processor.RTTI_GetTypeName());
                    return true;
                });
            EXPECT_EQ(remaining, c.remaining);
        }
    }

    // The pipeline remembers how far the contributions got, so taking it out in the middle and
    // adding it again resumes after the last completed step. Starting over would put a second set
    // of passes in the same tree.
    TEST_F(SceneTest, APipelineTakenOutWhileProcessorsContributeGetsTheRestOfThemWhenAddedAgain)
    {
        struct Case
        {
            const char* name;
            const char* trigger; // the mesh processor's call that takes the pipeline out; none: taken out after the addition
            // The calls expected from the second addition. In the first row the mesh processor had
            // already put its passes in, so it is spared a second request but still gets the
            // completion call it missed, and the sky processor gets both of its calls.
            std::vector<std::string> addedAgain;
        };
        const Case cases[] = {
            { "taken out while the first contributes", "ContributePipelinePasses Modifiable",
                { "MeshProcessor.OnPipelinePassesContributed Modifiable", "SkyProcessor.ContributePipelinePasses Modifiable",
                    "SkyProcessor.OnPipelinePassesContributed Modifiable" } },
            { "taken out once the first has contributed", "OnPipelinePassesContributed Modifiable",
                { "SkyProcessor.ContributePipelinePasses Modifiable", "SkyProcessor.OnPipelinePassesContributed Modifiable" } },
            // Their passes are still in the tree: none contributes twice.
            { "taken out once all have contributed", nullptr, {} },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            ScenePtr scene = MakeScene({ "MeshProcessor", "SkyProcessor" });
            scene->Activate();
            auto* mesh = static_cast<MeshProcessor*>(scene->GetFeatureProcessor(VQ::Name("MeshProcessor")));
            ASSERT_NE(mesh, nullptr);
            RenderPipelinePtr pipeline = MakePipeline("Modifiable", true);
            bool acted = false;
            mesh->m_onCall = [&](const std::string& call)
            {
                if (c.trigger && call == c.trigger && !std::exchange(acted, true))
                {
                    // The scene gives up the pipeline here while it is still in AddRenderPipeline.
                    // The local pointer keeps the pipeline alive for the second addition.
                    scene->RemoveRenderPipeline(pipeline->GetId());
                }
            };
            scene->AddRenderPipeline(pipeline);
            // Without a trigger the first addition has run to its end, so the pipeline is taken
            // out here, from outside any call.
            if (!c.trigger)
            {
                scene->RemoveRenderPipeline(pipeline->GetId());
            }
            // All three rows have to reach the second addition with the pipeline in no scene,
            // since a pipeline that still belongs to one is refused.
            ASSERT_EQ(pipeline->GetScene(), nullptr);
            SceneLog().Take();

            scene->AddRenderPipeline(pipeline);
            EXPECT_EQ(SceneLog().Take(), c.addedAgain);
            EXPECT_TRUE(pipeline->m_wasModifiedByScene);
            // Once all have contributed, a further round trip asks none of them again.
            scene->RemoveRenderPipeline(pipeline->GetId());
            scene->AddRenderPipeline(pipeline);
            EXPECT_EQ(SceneLog().Take(), std::vector<std::string>{});
            // The hook refers to locals of this iteration that are destroyed before the scene, and
            // the scene's end may still call the processor.
            mesh->m_onCall = nullptr;
        }
    }

    // EnableFeatureProcessor activates the processor before it returns, so the processor can be
    // gone by then. The result has to reflect what is in the scene after the activation, not what
    // was created.
    TEST_F(SceneTest, AProcessorThatDisablesItselfAsItIsEnabledIsNotHandedOut)
    {
        ScenePtr scene = MakeScene({ "MeshProcessor" });
        scene->Activate();
        SceneLog().Take();
        // The hook sits on the shared log because the sky processor does not exist before the call
        // that enables it, so there is no object to attach it to in advance.
        SceneLog().m_onAdd = [&scene](const std::string& call)
        {
            if (call == "SkyProcessor.Activate")
            {
                scene->DisableFeatureProcessor(VQ::Name("SkyProcessor"));
            }
        };
        VQ::RPI::FeatureProcessor* const enabled = scene->EnableFeatureProcessor(VQ::Name("SkyProcessor"));
        // The log outlives this test and the hook refers to its local scene, so the hook is
        // removed as soon as it has served.
        SceneLog().m_onAdd = nullptr;

        EXPECT_EQ(SceneLog().Take(), (std::vector<std::string>{ "SkyProcessor.Activate", "SkyProcessor.Deactivate" }));
        EXPECT_EQ(scene->GetFeatureProcessor(VQ::Name("SkyProcessor")), nullptr);
        // What is handed out was deleted with the disabling.
        EXPECT_EQ(enabled, nullptr);
    }

    // A processor's destructor may call back into the scene. Disabling one processor has to leave
    // the others findable during that call, while disabling all of them makes the lookup return
    // null even for those not destroyed yet.
    TEST_F(SceneTest, AProcessorThatLooksTheScenesProcessorsUpFromItsDestructorFindsTheListWhole)
    {
        const struct
        {
            const char* name;
            VQStd::vector<VQStd::string> processors;
            bool disableAll;
            bool auxGeomFound;
        } cases[] = {
            { "one disabled before others", { "MeshProcessor", "SkyProcessor", "AuxGeomProcessor" }, false, true },
            // The list is on its way out as a whole: nothing in it is found any more.
            { "all disabled", { "SkyProcessor", "MeshProcessor", "AuxGeomProcessor" }, true, false },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            ScenePtr scene = MakeScene(c.processors);
            scene->Activate();
            auto* mesh = static_cast<MeshProcessor*>(scene->GetFeatureProcessor(VQ::Name("MeshProcessor")));
            ASSERT_NE(mesh, nullptr);
            // Needed to read a null result correctly. In the second case null is the expected
            // answer, and without this flag a destructor that never ran would look the same.
            bool destroyed = false;
            VQ::RPI::FeatureProcessor* found = nullptr;
            // Runs from the processor's destructor, at a moment when the scene is still inside the
            // disabling call.
            mesh->m_onDestroy = [&]
            {
                destroyed = true;
                found = scene->GetFeatureProcessor(VQ::Name("AuxGeomProcessor"));
            };
            if (c.disableAll)
            {
                scene->DisableAllFeatureProcessors();
            }
            else
            {
                scene->DisableFeatureProcessor(VQ::Name("MeshProcessor"));
            }
            EXPECT_TRUE(destroyed);
            EXPECT_EQ(found != nullptr, c.auxGeomFound);
            EXPECT_EQ(scene->GetFeatureProcessor(VQ::Name("MeshProcessor")), nullptr);
        }
    }

    // The processor enters the list before its Activate is called, so it can look itself up and
    // ask for itself by name without a second one being created.
    TEST_F(SceneTest, AProcessorAddedToAnActiveSceneIsInItWhileItActivates)
    {
        ScenePtr scene = MakeScene();
        scene->Activate();
        // Built by hand and not by name, so that the hook is in place before the scene activates
        // it.
        auto sky = std::make_unique<SkyProcessor>();
        SkyProcessor* added = sky.get();
        VQ::RPI::FeatureProcessor* foundWhileActivating = nullptr;
        sky->m_onCall = [&](const std::string& call)
        {
            // Of the calls the hook hears, just the activation is of interest; the deactivation at
            // the end passes through here too.
            if (call == "Activate")
            {
                foundWhileActivating = scene->GetFeatureProcessor(VQ::Name("SkyProcessor"));
                // A processor that makes sure of what it needs, itself among them.
                scene->EnableFeatureProcessor(VQ::Name("SkyProcessor"));
            }
        };
        scene->AddFeatureProcessor(std::move(sky));

        EXPECT_EQ(foundWhileActivating, added);
        std::vector<std::string> processors;
        scene->VisitFeatureProcessor(
            [&processors](VQ::RPI::FeatureProcessor& processor)
            {
                processors.emplace_back(processor.RTTI_GetTypeName());
                return true;
            });
        EXPECT_EQ(processors, std::vector<std::string>{ "SkyProcessor" }) << "one processor per name";
        scene->Deactivate();
    }

    // Covers the rules of membership: a pipeline is in one scene at a time, names are unique
    // within a scene, and the default falls back to the first remaining pipeline. A refused
    // addition raises an assert and leaves both scenes as they were.
    TEST_F(SceneTest, PipelinesAreAddedOnceAndTheFirstRemainingOneIsTheDefault)
    {
        ScenePtr scene = MakeScene();
        ScenePtr other = MakeScene({}, "Other");
        RenderPipelinePtr first = MakePipeline("First");
        RenderPipelinePtr second = MakePipeline("Second");
        scene->AddRenderPipeline(first);
        scene->AddRenderPipeline(first);
        EXPECT_TRUE(m_trace.HasAssert("Pipeline was added to another scene"));
        // A different pipeline object with a name already taken, in contrast to the same object
        // added twice above; the two are refused with different messages.
        scene->AddRenderPipeline(MakePipeline("First"));
        EXPECT_TRUE(m_trace.HasAssert("Pipeline with same name id is already added to this scene. Please set the pipeline with a different id"));
        // The pipeline still belongs to the first scene, so the second one stays empty.
        other->AddRenderPipeline(first);
        scene->AddRenderPipeline(second);
        ASSERT_EQ(scene->GetRenderPipelines().size(), 2u);
        EXPECT_TRUE(other->GetRenderPipelines().empty());
        EXPECT_EQ(scene->GetDefaultRenderPipeline(), first);
        // The pipeline's name has bit 0 and the shared "Forward" tag bit 1, which gives 0x1 | 0x2
        // = 0x3. The second pipeline's name then takes bit 2 and reuses bit 1, giving 0x4 | 0x2 =
        // 0x6.
        EXPECT_EQ(first->m_drawFilterMask, 0x3u) << "the pipeline's name and material pipeline tags";
        EXPECT_EQ(second->m_drawFilterMask, 0x6u) << "its own name, and the material pipeline tag it shares";

        // An unknown name is answered with false and must not clear the default that is already
        // set.
        EXPECT_FALSE(scene->SetDefaultRenderPipeline(VQ::Name("Nothing")));
        EXPECT_EQ(scene->GetDefaultRenderPipeline(), first);
        EXPECT_TRUE(scene->SetDefaultRenderPipeline(VQ::Name("Second")));
        // Removes the current default, which is the case where the scene has to choose another one
        // by itself.
        scene->RemoveRenderPipeline(VQ::Name("Second"));
        EXPECT_EQ(scene->GetDefaultRenderPipeline(), first) << "the first remaining pipeline";
        EXPECT_EQ(second->GetScene(), nullptr);
        EXPECT_EQ(second->m_drawFilterMask, 0u);
        scene->RemoveRenderPipeline(VQ::Name("Second"));
        EXPECT_TRUE(m_trace.HasAssert("Pipeline Second is not added to this Scene"));
        scene->RemoveRenderPipeline(VQ::Name("First"));
        EXPECT_EQ(scene->GetDefaultRenderPipeline(), nullptr);
        // Two pipelines held the "Forward" tag. It outlasted the removal of the first holder and
        // is released with the second, so the count reaches 0 once both are gone.
        EXPECT_EQ(scene->GetDrawFilterTagRegistry()->GetAllocatedTagCount(), 0u) << "every tag went back";
        other->AddRenderPipeline(second);
        EXPECT_EQ(second->GetScene(), other.get()) << "a removed pipeline may join another scene";
    }

    // Looks at the two ends of the tag registry: equal names take one tag between them, and once
    // the tags are used up a pipeline is still added, with invalid tags, an empty mask and no
    // report.
    TEST_F(SceneTest, DrawFilterTagsAreSharedByEqualNamesAndRunOutQuietly)
    {
        ScenePtr scene = MakeScene();
        VQ::RPI::RenderPipelineDescriptor sameNames;
        sameNames.m_name = "Forward";
        sameNames.m_materialPipelineTag = "Forward";
        RenderPipelinePtr forward = RenderPipeline::CreateRenderPipeline(sameNames);
        scene->AddRenderPipeline(forward);
        EXPECT_EQ(forward->m_drawFilterTagForPipelineName, forward->m_drawFilterTagForMaterialPipeline);
        EXPECT_EQ(forward->m_drawFilterMask, 0x1u) << "one tag, one bit";

        VQ::RPI::DrawFilterTagRegistry& registry = *scene->GetDrawFilterTagRegistry();
        // One tag is taken by "Forward" already, so 31 more use up the 32 there are, as many as a
        // 32-bit mask has bits.
        for (int i = 1; i < 32; ++i)
        {
            EXPECT_TRUE(registry.AcquireTag(VQ::Name(("Filler" + std::to_string(i)).c_str())).IsValid());
        }
        m_trace.Clear();
        VQ::RPI::RenderPipelineDescriptor lateDescriptor;
        lateDescriptor.m_name = "Late";
        lateDescriptor.m_materialPipelineTag = "AlsoLate";
        RenderPipelinePtr late = RenderPipeline::CreateRenderPipeline(lateDescriptor);
        // Both names are new to the registry, so neither can share an existing tag and both
        // requests come back empty.
        scene->AddRenderPipeline(late);
        EXPECT_FALSE(late->m_drawFilterTagForPipelineName.IsValid());
        // An invalid tag carries the index 255, which is no usable bit position; the mask must be
        // made from valid tags alone, and here that leaves 0.
        EXPECT_EQ(late->m_drawFilterTagForPipelineName.GetIndex(), 255u);
        EXPECT_EQ(late->m_drawFilterMask, 0u);
        EXPECT_TRUE(m_trace.Reports().empty());
    }

    // Two pipelines share one window and differ in view type, so the handle alone would not tell
    // them apart.
    TEST_F(SceneTest, WindowPipelinesAreFoundByHandleAndViewType)
    {
        ScenePtr scene = MakeScene();
        int window = 0;
        RenderPipelinePtr eye = MakePipeline("Eye");
        // The address of a local serves as the handle. The lookup compares it, and no real window
        // is needed.
        eye->SetWindowHandle(&window);
        eye->SetViewType(VQ::RPI::ViewType::XrLeft);
        RenderPipelinePtr mono = MakePipeline("Mono");
        mono->SetWindowHandle(&window);
        scene->AddRenderPipeline(eye);
        scene->AddRenderPipeline(mono);
        // The eye pipeline was added first and has the same handle, so a lookup that ignored the
        // view type would return it here.
        EXPECT_EQ(scene->FindRenderPipelineForWindow(&window, VQ::RPI::ViewType::Default), mono);
        EXPECT_EQ(scene->FindRenderPipelineForWindow(&window, VQ::RPI::ViewType::XrLeft), eye);
        EXPECT_EQ(scene->FindRenderPipelineForWindow(nullptr, VQ::RPI::ViewType::XrRight), nullptr);
    }

    // Builds a tree with five passes that could matter and checks which of them enter the lookup,
    // which entry each one is given and what a caller gets back. Passes count when they are raster
    // passes with a draw list tag, at any depth in the tree.
    TEST_F(SceneTest, RasterPassesOfOneTagShareAPipelineStateWhenTheirFormatsAndSamplesAgree)
    {
        const VQ::RHI::DrawListTag forward = m_rhi.System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("forward"));
        const VQ::RHI::DrawListTag shadow = m_rhi.System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("shadow"));
        ScenePtr scene = MakeScene();
        NotificationRecorder recorder;
        // Connected while the scene is empty, so there is nothing to replay and the recorded
        // events come from the addition below.
        recorder.BusConnect(scene->GetId());

        RenderPipelinePtr pipeline = MakePipeline("Main");
        auto opaque = Raster("Opaque", forward, VQ::RHI::Format::R8G8B8A8_UNORM, 1);
        auto nested = VQ::RPI::ParentPass::Create(VQ::RPI::PassDescriptor(VQ::Name("Nested")));
        auto transparent = Raster("Transparent", forward, VQ::RHI::Format::R8G8B8A8_UNORM, 1);
        auto multisampled = Raster("Multisampled", forward, VQ::RHI::Format::R8G8B8A8_UNORM, 4);
        auto untagged = Raster("Untagged", shadow, VQ::RHI::Format::R8G8B8A8_UNORM, 1);
        // Takes away the tag the helper has set, which leaves a raster pass that belongs to no
        // draw list. It must not count for the shadow tag it was created with.
        untagged->SetDrawListTag(VQ::RHI::DrawListTag());
        auto compute = VQ::RPI::ComputePass::Create(VQ::RPI::PassDescriptor(VQ::Name("Compute")));
        // A compute pass without data reports it; only the scene's reports matter here.
        EXPECT_EQ(m_trace.Errors().size(), 1u);
        m_trace.Clear();
        // The opposite case to the untagged raster pass: this one has a tag but is not a raster
        // pass, so the shadow tag still ends up without any state.
        compute->SetDrawListTag(shadow);
        pipeline->GetRootPass()->AddChild(opaque.get());
        pipeline->GetRootPass()->AddChild(nested.get());
        pipeline->GetRootPass()->AddChild(untagged.get());
        pipeline->GetRootPass()->AddChild(compute.get());
        nested->AddChild(transparent.get());
        nested->AddChild(multisampled.get());
        // An outdated index from before the pass joined the scene. Building the lookup has to
        // overwrite it, and 1 is expected further down.
        multisampled->SetPipelineStateDataIndex(99);
        scene->AddRenderPipeline(pipeline);

        // The lookup is rebuilt before the addition is announced, so a listener that hears "Added
        // Main" can already query the new pipeline's states.
        EXPECT_EQ(recorder.m_events, (std::vector<std::string>{ "LookupRebuilt", "Added Main", "Changed Main 0" }));
        // Four samples make the multisampled pass differ from the other two forward passes, so
        // three passes give two entries: index 0 for one sample and index 1 for four.
        ASSERT_EQ(scene->GetPipelineStates(forward).size(), 2u);
        EXPECT_EQ(opaque->GetPipelineStateDataIndex(), 0u);
        EXPECT_EQ(transparent->GetPipelineStateDataIndex(), 0u) << "same formats and samples share entry 0";
        EXPECT_EQ(multisampled->GetPipelineStateDataIndex(), 1u);
        EXPECT_EQ(scene->GetPipelineStates(forward)[1].m_multisampleState.m_samples, 4u);
        EXPECT_FALSE(scene->HasOutputForPipelineState(shadow)) << "neither a pass without the tag flag nor a non-raster pass counts";
        EXPECT_TRUE(scene->GetPipelineStates(shadow).empty());

        VQ::RHI::PipelineStateDescriptorForDraw descriptor;
        // A value that none of the passes uses. It shows that a failed call leaves the descriptor
        // alone and that a successful one replaces the 8 by the first entry's 1.
        descriptor.m_renderStates.m_multisampleState.m_samples = 8;
        EXPECT_FALSE(scene->ConfigurePipelineState(shadow, descriptor));
        EXPECT_EQ(descriptor.m_renderStates.m_multisampleState.m_samples, 8u) << "untouched";
        // With more than one state for the tag the call still succeeds. It takes the first entry
        // and reports the ambiguity as an error, so a true result alone does not mean that the
        // choice was unique.
        EXPECT_TRUE(scene->ConfigurePipelineState(forward, descriptor));
        EXPECT_EQ(descriptor.m_renderStates.m_multisampleState.m_samples, 1u) << "the first entry";
        EXPECT_EQ(descriptor.m_renderAttachmentConfiguration.m_renderAttachmentLayout.m_attachmentFormats[0], VQ::RHI::Format::R8G8B8A8_UNORM);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "RPI: Scene::ConfigurePipelineState called for drawListTag [forward] which has "
                                                               "[2] different pipeline states.Using first pipeline state by default." }));

        // Removal may leave the lookup for the caller to rebuild later.
        recorder.m_events.clear();
        // With true as the second argument the lookup is left as it is: the forward tag still has
        // output although its pipeline is gone, and no "LookupRebuilt" is heard. A caller who
        // removes this way has to rebuild the lookup before relying on it.
        scene->RemoveRenderPipeline(VQ::Name("Main"), true);
        EXPECT_TRUE(scene->HasOutputForPipelineState(forward));
        EXPECT_EQ(recorder.m_events, (std::vector<std::string>{ "Removed Main", "Changed Main 2" }));
        scene->RebuildPipelineStatesLookup();
        EXPECT_FALSE(scene->HasOutputForPipelineState(forward));
    }

    // Pipelines stay in the scene through a deactivation, and no pipeline is added afterwards that
    // would rebuild the lookup. Activation itself must therefore leave the lookup filled for the
    // ones that were kept.
    TEST_F(SceneTest, AReactivatedSceneStillFindsThePipelineStatesOfThePipelinesItKept)
    {
        const VQ::RHI::DrawListTag forward = m_rhi.System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("forward"));
        ScenePtr scene = MakeScene();
        RenderPipelinePtr pipeline = MakePipeline("Main");
        auto opaque = Raster("Opaque", forward, VQ::RHI::Format::R8G8B8A8_UNORM, 1);
        pipeline->GetRootPass()->AddChild(opaque.get());
        scene->AddRenderPipeline(pipeline);
        scene->Activate();
        // Establishes that the state was there before the round trip, so a failure below points to
        // the deactivation or the reactivation.
        ASSERT_TRUE(scene->HasOutputForPipelineState(forward));

        scene->Deactivate();
        scene->Activate();
        EXPECT_TRUE(scene->HasOutputForPipelineState(forward)) << "the pipeline is still in the scene";
        VQ::RHI::PipelineStateDescriptorForDraw descriptor;
        EXPECT_TRUE(scene->ConfigurePipelineState(forward, descriptor));
        EXPECT_EQ(descriptor.m_renderAttachmentConfiguration.m_renderAttachmentLayout.m_attachmentFormats[0], VQ::RHI::Format::R8G8B8A8_UNORM);
        scene->Deactivate();
    }

    // A listener of the lookup's rebuild may rebuild it again from inside, to read the latest or after a pass change
    // of its own. A rebuild that finds the lookup being told tells nothing more; one that finds another lookup tells
    // every listener, and each ends having heard the lookup as it stands.
    TEST_F(SceneTest, ALookupRebuiltFromInsideItsNotificationIsToldAgainOnlyWhenItChanged)
    {
        const VQ::RHI::DrawListTag forward = m_rhi.System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("forward"));
        ScenePtr scene = MakeScene();
        RenderPipelinePtr pipeline = MakePipeline("Main");
        auto opaque = Raster("Opaque", forward, VQ::RHI::Format::R8G8B8A8_UNORM, 1);
        auto multisampled = Raster("Multisampled", forward, VQ::RHI::Format::R8G8B8A8_UNORM, 4);
        pipeline->GetRootPass()->AddChild(opaque.get());
        scene->AddRenderPipeline(pipeline);
        // The three connect in this order, which puts one listener ahead of the one that rebuilds
        // and one behind it. A nested rebuild affects the two positions differently, so both are
        // observed.
        NotificationRecorder first;
        NotificationRecorder rebuilder;
        NotificationRecorder last;
        for (NotificationRecorder* recorder : { &first, &rebuilder, &last })
        {
            recorder->BusConnect(scene->GetId());
            // Connecting replays the pipeline already in the scene; those events are dropped so
            // that the lists below hold rebuilds alone.
            recorder->m_events.clear();
        }
        // Each listener notes how many states the tag has when it hears of a rebuild.
        std::vector<std::size_t> firstSaw;
        std::vector<std::size_t> lastSaw;
        // Hooks are set after the connecting, so the replay leaves no entry in these lists.
        first.m_onEvent = [&](const std::string&) { firstSaw.push_back(scene->GetPipelineStates(forward).size()); };
        last.m_onEvent = [&](const std::string&) { lastSaw.push_back(scene->GetPipelineStates(forward).size()); };

        // Bounded only to keep a failing run from overflowing the stack.
        constexpr int Bound = 50;
        int rebuilds = 0;
        // First round: the nested rebuild gives the same lookup that is being told, so it tells
        // nobody and the count stays at 1.
        rebuilder.m_onEvent = [&](const std::string&)
        {
            if (++rebuilds < Bound)
            {
                scene->RebuildPipelineStatesLookup();
            }
        };
        scene->RebuildPipelineStatesLookup();
        EXPECT_EQ(rebuilds, 1) << "a rebuild that changed nothing is not told again";
        EXPECT_EQ(first.m_events, (std::vector<std::string>{ "LookupRebuilt" }));
        EXPECT_EQ(last.m_events, (std::vector<std::string>{ "LookupRebuilt" }));
        EXPECT_EQ(opaque->GetPipelineStateDataIndex(), 0u);

        for (NotificationRecorder* recorder : { &first, &rebuilder, &last })
        {
            recorder->m_events.clear();
        }
        firstSaw.clear();
        lastSaw.clear();
        rebuilds = 0;
        // Second round: the first telling adds a pass with four samples, which takes the forward
        // tag from one state to two. The second telling does nothing more, so the exchange comes
        // to rest after two.
        rebuilder.m_onEvent = [&](const std::string&)
        {
            if (++rebuilds == 1)
            {
                pipeline->GetRootPass()->AddChild(multisampled.get());
                scene->RebuildPipelineStatesLookup();
            }
        };
        scene->RebuildPipelineStatesLookup();
        EXPECT_EQ(rebuilds, 2) << "the changed lookup is told to the listener that changed it too";
        ASSERT_FALSE(firstSaw.empty());
        // The last number noted is what counts. This listener may have heard the lookup with one
        // state before the change was made, but it has to end on two.
        EXPECT_EQ(firstSaw.back(), 2u) << "a listener before the one that changed the lookup hears the change";
        ASSERT_FALSE(lastSaw.empty());
        EXPECT_EQ(lastSaw.back(), 2u);
        EXPECT_EQ(multisampled->GetPipelineStateDataIndex(), 1u);
    }

    // A listener that answers every rebuild by changing the passes and rebuilding again finds a different lookup
    // each time: told from inside the telling, each rebuild went one call deeper, until the stack ran out.
    TEST_F(SceneTest, ListenersThatChangeTheLookupOnEveryRebuildAreStoppedAndReported)
    {
        const VQ::RHI::DrawListTag forward = m_rhi.System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("forward"));
        ScenePtr scene = MakeScene();
        RenderPipelinePtr pipeline = MakePipeline("Main");
        auto opaque = Raster("Opaque", forward, VQ::RHI::Format::R8G8B8A8_UNORM, 1);
        pipeline->GetRootPass()->AddChild(opaque.get());
        scene->AddRenderPipeline(pipeline);
        NotificationRecorder toggler;
        toggler.BusConnect(scene->GetId());
        // Bounded only to keep a failing run from overflowing the stack.
        constexpr int Bound = 3000;
        int rebuilds = 0;
        int depth = 0;
        int deepest = 0;
        bool toggling = true;
        // Each rebuild it hears, the listener switches the pass between one and four samples and rebuilds.
        toggler.m_onEvent = [&](const std::string&)
        {
            // Once toggling is off, the first operand ends the test and the counter stands still,
            // so the checks after the run read the count of the run itself.
            if (!toggling || ++rebuilds >= Bound)
            {
                return;
            }
            // The pass starts with one sample and the counter is 1 on the first call, so the
            // sample count goes 4, 1, 4 and so on. Each rebuild therefore finds a lookup that
            // differs from the one just told.
            opaque->SetMultisampleState(VQ::RHI::MultisampleState(rebuilds % 2 == 1 ? 4 : 1, 0));
            // The depth rises around the nested rebuild. If that rebuild told its listeners before
            // returning, this hook would be entered again at depth 2; a deepest value of 1 shows
            // that the telling is left to the outermost call.
            ++depth;
            deepest = std::max(deepest, depth);
            scene->RebuildPipelineStatesLookup();
            --depth;
        };
        m_trace.Clear();
        scene->RebuildPipelineStatesLookup();
        // Stops the listener without disconnecting it, since it is needed once more to show that
        // the scene still tells of rebuilds.
        toggling = false;
        EXPECT_LT(rebuilds, Bound) << "nothing stopped the listener";
        EXPECT_EQ(deepest, 1) << "a rebuild told from inside the telling of another";
        // The bound of 3000 lies above the scene's limit of 1024 tellings, so it is the scene that
        // ends the exchange, and it reports this once.
        EXPECT_EQ(m_trace.Errors(),
            std::vector<std::string>{ "Scene: The listeners of the pipeline-state lookup still change it after 1024 tellings; the rest are told no more" });
        // The scene works on: the next rebuild is heard once, and finds the pass as it stands.
        toggler.m_events.clear();
        scene->RebuildPipelineStatesLookup();
        EXPECT_EQ(toggler.m_events.size(), 1u);
        ASSERT_EQ(scene->GetPipelineStates(forward).size(), 1u);
        // Compared with the pass as it is now, so the expectation does not depend on whether the
        // last switch left one or four samples.
        EXPECT_EQ(scene->GetPipelineStates(forward)[0].m_multisampleState.m_samples, opaque->GetMultisampleState().m_samples);
        toggler.BusDisconnect();
    }

    // Scenes are looked up by raw pointer (by entity context, by name), and a listener may let go of the last
    // reference to the scene it hears, taking a level down say: the call that told it must then touch the scene no
    // more. Run under a memory checker, a touch shows as a write to freed memory.
    TEST_F(SceneTest, AListenerThatLetsGoOfTheLastReferenceToItsSceneEndsTheCallThatToldIt)
    {
        const VQ::RHI::DrawListTag forward = m_rhi.System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("forward"));
        const struct
        {
            const char* m_heard; //!< the event on which the listener lets go
            // Takes plain references so that the call itself holds no share in the scene. With a
            // shared pointer here the scene would survive the listener's reset and the case would
            // not arise.
            std::function<void(Scene&, VQ::RPI::RenderPipeline&, VQ::RPI::ViewPtr)> m_call;
        } cases[] = {
            { "Added Second", [this](Scene& scene, VQ::RPI::RenderPipeline&, VQ::RPI::ViewPtr) { scene.AddRenderPipeline(MakePipeline("Second")); } },
            { "Changed Second 0", [this](Scene& scene, VQ::RPI::RenderPipeline&, VQ::RPI::ViewPtr) { scene.AddRenderPipeline(MakePipeline("Second")); } },
            { "Removed First", [](Scene& scene, VQ::RPI::RenderPipeline&, VQ::RPI::ViewPtr) { scene.RemoveRenderPipeline(VQ::Name("First"), false); } },
            { "LookupRebuilt", [](Scene& scene, VQ::RPI::RenderPipeline&, VQ::RPI::ViewPtr) { scene.RebuildPipelineStatesLookup(); } },
            { "View First MainCamera Camera -",
                [](Scene&, VQ::RPI::RenderPipeline& pipeline, VQ::RPI::ViewPtr view) { pipeline.SetPersistentView(VQ::Name("MainCamera"), view); } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_heard);
            SceneWithViews made = MakeSceneWithViews();
            // The temporary that holds the pass is gone after this statement, so from here on the
            // tree alone keeps it. The pass gives the lookup something to contain.
            made.m_pipeline->GetRootPass()->AddChild(Raster("Opaque", forward, VQ::RHI::Format::R8G8B8A8_UNORM, 1).get());
            // Keeps the pipeline alive past its scene, so that the view case can finish its call
            // on it and the check below can ask it for its scene.
            const RenderPipelinePtr pipeline = made.m_pipeline;
            Scene* scene = made.m_scene.get();
            NotificationRecorder dropper;
            // Connected behind the listener that drops the scene, so there is still somebody left
            // to tell when the scene has gone.
            NotificationRecorder after;
            dropper.BusConnect(scene->GetId());
            after.BusConnect(scene->GetId());
            dropper.m_events.clear();
            after.m_events.clear();
            dropper.m_onEvent = [&](const std::string& event)
            {
                if (event == c.m_heard)
                {
                    // This is the last reference, so the scene is destroyed right here, with its
                    // own notification still further up the call stack.
                    made.m_scene.reset();
                }
            };
            c.m_call(*scene, *pipeline, made.m_views[0]);
            EXPECT_FALSE(made.m_scene) << "the listener never heard " << c.m_heard;
            // A scene that ends has to detach its pipelines; the pipeline is still held here and
            // would otherwise point to freed memory.
            EXPECT_EQ(pipeline->GetScene(), nullptr);
            // Both listeners disconnect after the scene they listened to is gone, so the bus has
            // to cope with an address whose scene no longer exists.
            dropper.BusDisconnect();
            after.BusDisconnect();
        }
    }

    // A listener may connect at any time and has to learn the present state. The scene therefore
    // replays it to the newcomer in the same events it uses for live changes, and the listeners
    // already connected hear none of it.
    TEST_F(SceneTest, AConnectingHandlerAloneReceivesTheScenesPipelinesAndPersistentViews)
    {
        ScenePtr scene = MakeScene();
        RenderPipelinePtr first = MakePipeline("First");
        RenderPipelinePtr second = MakePipeline("Second");
        scene->AddRenderPipeline(first);
        scene->AddRenderPipeline(second);
        NotificationRecorder early;
        early.BusConnect(scene->GetId());
        // The replay goes pipeline by pipeline, with an addition followed by its change type,
        // exactly as a live addition is told.
        EXPECT_EQ(early.m_events, (std::vector<std::string>{ "Added First", "Changed First 0", "Added Second", "Changed Second 0" }));

        VQ::RPI::ViewPtr camera = VQ::RPI::View::CreateView(VQ::Name("Camera"), VQ::RPI::View::UsageCameraView);
        first->SetPersistentView(VQ::Name("MainCamera"), camera);
        // The event names the pipeline, the view tag, the new view and the previous one, which is
        // "-" because none was set before.
        EXPECT_EQ(early.m_events.back(), "View First MainCamera Camera -") << "a live change reaches connected handlers";

        early.m_events.clear();
        NotificationRecorder late;
        late.BusConnect(scene->GetId());
        // The persistent view is told directly after its own pipeline and before the next one, so
        // a listener knows the pipeline by the time it hears of the view.
        EXPECT_EQ(late.m_events, (std::vector<std::string>{ "Added First", "Changed First 0", "View First MainCamera Camera -", "Added Second",
                                     "Changed Second 0" }));
        EXPECT_TRUE(early.m_events.empty()) << "only the connecting handler hears the replay";
    }

    // A listener that answers a persistent view change with another: every listener ends with the view the pipeline
    // holds, having heard each change once, in the order it was made.
    TEST_F(SceneTest, APersistentViewChangedFromInsideItsNotificationIsTheLastEveryListenerHears)
    {
        const SceneWithViews made = MakeSceneWithViews();
        // The names are bound to the members of the struct above and are no copies, so the struct
        // has to live as long as the listeners that use them.
        const auto& [scene, pipeline, tag, views] = made;
        const struct
        {
            const char* m_what;
            bool m_reset; //!< the answer takes the view away rather than setting another
            std::vector<std::string> m_heard;
        } cases[] = {
            { "another view set from inside", false, { "View First MainCamera Camera -", "View First MainCamera Other Camera" } },
            { "the view taken away from inside", true, { "View First MainCamera Camera -", "View First MainCamera - Camera" } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            NotificationRecorder first;
            NotificationRecorder second;
            first.m_onEvent = [&](const std::string& event)
            {
                // Only the first expected event is answered. The change made in the answer
                // produces the second event, which does not match, so the exchange ends after two.
                if (event == c.m_heard.front())
                {
                    if (c.m_reset)
                    {
                        pipeline->ResetPersistentView(tag, views[0]);
                    }
                    else
                    {
                        pipeline->SetPersistentView(tag, views[1]);
                    }
                }
            };
            first.BusConnect(scene->GetId());
            second.BusConnect(scene->GetId());
            first.m_events.clear();
            second.m_events.clear();
            // Sets the first view, and the first listener changes it before the second has heard
            // anything. Had the inner change been told at once, the second listener would have
            // heard it first and ended with the outdated view.
            pipeline->SetPersistentView(tag, views[0]);
            EXPECT_EQ(first.m_events, c.m_heard);
            EXPECT_EQ(second.m_events, c.m_heard) << "a listener left with a view the pipeline no longer holds";
            first.BusDisconnect();
            second.BusDisconnect();
            // Returns the pipeline to having no view, since both cases expect "-" as the previous
            // view of their first event. The listeners are disconnected by now and do not hear it.
            pipeline->SetPersistentView(tag, nullptr);
        }
    }

    // A view change made during a notification waits its turn. If its pipeline leaves the scene in
    // the meantime, the waiting change has to be dropped, because listeners have already been told
    // that the pipeline is gone.
    TEST_F(SceneTest, AViewChangeOfAPipelineTakenOutMeanwhileIsToldNoMore)
    {
        // The first listener sets another view and takes the pipeline out, both from inside the view's notification.
        const SceneWithViews made = MakeSceneWithViews();
        const auto& [scene, pipeline, tag, views] = made;
        NotificationRecorder first;
        NotificationRecorder second;
        first.m_onEvent = [&](const std::string& event)
        {
            if (event == "View First MainCamera Camera -")
            {
                // This change cannot be told yet, since the first one is still being told, and the
                // removal on the next line overtakes it.
                pipeline->SetPersistentView(tag, views[1]);
                scene->RemoveRenderPipeline(VQ::Name("First"));
            }
        };
        first.BusConnect(scene->GetId());
        second.BusConnect(scene->GetId());
        second.m_events.clear();
        pipeline->SetPersistentView(tag, views[0]);
        // The check starts from the removal, as a view change told before it is legitimate. The
        // listener further back in the order is the one examined.
        const auto removed = std::find(second.m_events.begin(), second.m_events.end(), "Removed First");
        ASSERT_NE(removed, second.m_events.end());
        EXPECT_EQ(std::count_if(removed, second.m_events.end(), [](const std::string& event) { return event.starts_with("View "); }), 0)
            << "a view change told of a pipeline whose removal was told";
        first.BusDisconnect();
        second.BusDisconnect();
    }

    // The counterpart for views of the test that changes the lookup on each rebuild: listeners
    // that keep answering are cut off after a fixed number of changes, with one error.
    TEST_F(SceneTest, ListenersThatAnswerEveryViewChangeWithAnotherAreStoppedAndReported)
    {
        const SceneWithViews made = MakeSceneWithViews();
        const auto& [scene, pipeline, tag, views] = made;
        NotificationRecorder flipper;
        bool flipping = true;
        flipper.m_onEvent = [&](const std::string&)
        {
            if (flipping)
            {
                // The recorder's list grows by one with each event, so the remainder alternates
                // between 0 and 1 and two successive answers set different views. Setting the same
                // view again might not count as a change.
                pipeline->SetPersistentView(tag, views[flipper.m_events.size() % 2]);
            }
        };
        flipper.BusConnect(scene->GetId());
        // The listener is already flipping while its connection replays the scene, so anything
        // reported during that is cleared before the change under test.
        m_trace.Clear();
        pipeline->SetPersistentView(tag, views[0]);
        // Ends the answering, so that the change made further down meets a quiet listener and can
        // be counted.
        flipping = false;
        EXPECT_EQ(m_trace.Errors(),
            std::vector<std::string>{ "Scene: The listeners of persistent view changes still change views after 1024 changes; the rest are told no more" });
        // The scene works on: the next change is heard once.
        flipper.m_events.clear();
        pipeline->SetPersistentView(tag, nullptr);
        EXPECT_EQ(flipper.m_events.size(), 1u);
        flipper.BusDisconnect();
    }

    // The replay and live changes overlap here. A handler must not hear a pipeline twice because
    // it was both told live and found in the replay, nor hear in the replay of one that has left.
    TEST_F(SceneTest, AHandlerThatChangesThePipelinesDuringItsReplayHearsEachChangeOnce)
    {
        ScenePtr scene = MakeScene();
        RenderPipelinePtr first = MakePipeline("First");
        RenderPipelinePtr second = MakePipeline("Second");
        RenderPipelinePtr third = MakePipeline("Third");
        scene->AddRenderPipeline(first);
        scene->AddRenderPipeline(second);

        // On hearing of the first pipeline the handler adds a third and removes the second.
        NotificationRecorder handler;
        handler.m_onEvent = [&](const std::string& event)
        {
            // The pointer to the third pipeline doubles as the guard: the exchange below empties
            // it, so a later "Added First" would change nothing.
            if (event == "Added First" && third)
            {
                scene->AddRenderPipeline(std::exchange(third, nullptr));
                scene->RemoveRenderPipeline(VQ::Name("Second"));
            }
        };
        handler.BusConnect(scene->GetId());
        // The first event comes from the replay. The next six are told live from inside it: the
        // third pipeline's arrival and the second one's departure. The replay then finishes the
        // first pipeline and leaves out both the removed one and the one already told.
        EXPECT_EQ(handler.m_events, (std::vector<std::string>{ "Added First", "LookupRebuilt", "Added Third", "Changed Third 0", "Removed Second",
                                        "Changed Second 2", "LookupRebuilt", "Changed First 0" }))
            << "the replay tells of the pipelines still in the scene, and no change twice";
        EXPECT_EQ(scene->GetRenderPipelines().size(), 2u);
        handler.BusDisconnect();
    }

    // A listener of a pipeline's addition, removal or view change connects another handler. Whether the running
    // notification still reaches that one depends on where the connecting listener stands (a last listener's walk has
    // ended); either way it hears what a handler connected before would have heard, once: the pipeline added, nothing
    // of one removed, the view set.
    TEST_F(SceneTest, AHandlerConnectedWhileAPipelineChangeIsToldHearsOfItOnce)
    {
        enum class Change { Add, Remove, SetView, ResetView };
        const struct
        {
            const char* m_connectOn;
            Change m_change;
            // What the late handler should have heard of pipelines by the end, whether an event
            // reached it by replay or by the running notification.
            std::vector<std::string> m_heard;
        } cases[] = {
            { "Added Fresh", Change::Add, { "Added Old", "Changed Old 0", "Added Fresh", "Changed Fresh 0" } },
            { "Changed Fresh 0", Change::Add, { "Added Old", "Changed Old 0", "Added Fresh", "Changed Fresh 0" } },
            { "Removed Old", Change::Remove, { "Added Fresh", "Changed Fresh 0" } },
            { "Changed Old 2", Change::Remove, { "Added Fresh", "Changed Fresh 0" } },
            { "View Old MainCamera Camera -", Change::SetView,
                { "Added Old", "Changed Old 0", "View Old MainCamera Camera -", "Added Fresh", "Changed Fresh 0" } },
            { "View Old MainCamera - Camera", Change::ResetView, { "Added Old", "Changed Old 0", "Added Fresh", "Changed Fresh 0" } },
        };
        const VQ::RPI::ViewPtr camera = VQ::RPI::View::CreateView(VQ::Name("Camera"), VQ::RPI::View::UsageCameraView);
        for (const auto& c : cases)
        {
            // Covers both positions of the connecting listener, since the running walk may or may
            // not get to a handler that joins at the end.
            for (const bool connectorIsLast : { true, false })
            {
                SCOPED_TRACE(std::string(c.m_connectOn) + (connectorIsLast ? ", by the last listener" : ", by an earlier listener"));
                ScenePtr scene = MakeScene();
                RenderPipelinePtr old = MakePipeline("Old");
                scene->AddRenderPipeline(old);
                // Where the change is no addition, the second pipeline is put in beforehand. The
                // late handler then has a bystander to hear of, and in the removal case that is
                // all it hears.
                if (c.m_change != Change::Add)
                {
                    scene->AddRenderPipeline(MakePipeline("Fresh"));
                }
                // A view can be taken away only once it is set. No listener is connected yet, so
                // this step goes unrecorded.
                if (c.m_change == Change::ResetView)
                {
                    old->SetPersistentView(VQ::Name("MainCamera"), camera);
                }
                NotificationRecorder late;
                NotificationRecorder connector;
                NotificationRecorder after;
                connector.m_onEvent = [&](const std::string& event)
                {
                    // The late handler connects once; the guard keeps a repeated event from
                    // connecting it a second time.
                    if (event == c.m_connectOn && !late.BusIsConnected())
                    {
                        late.BusConnect(scene->GetId());
                    }
                };
                connector.BusConnect(scene->GetId());
                if (!connectorIsLast)
                {
                    // With this listener connected behind the connecting one, the walk still has
                    // somebody to reach after the new handler has joined.
                    after.BusConnect(scene->GetId());
                }
                switch (c.m_change)
                {
                case Change::Add: scene->AddRenderPipeline(MakePipeline("Fresh")); break;
                case Change::Remove: scene->RemoveRenderPipeline(VQ::Name("Old")); break;
                case Change::SetView: old->SetPersistentView(VQ::Name("MainCamera"), camera); break;
                case Change::ResetView: old->ResetPersistentView(VQ::Name("MainCamera"), camera); break;
                }
                // Shows that the event to connect on really came; otherwise the handler would have
                // heard nothing for an unrelated reason.
                ASSERT_TRUE(late.BusIsConnected());
                std::vector<std::string> aboutPipelines;
                std::copy_if(late.m_events.begin(), late.m_events.end(), std::back_inserter(aboutPipelines),
                    [](const std::string& event) { return event != "LookupRebuilt"; });
                EXPECT_EQ(aboutPipelines, c.m_heard);
                late.BusDisconnect();
                connector.BusDisconnect();
                after.BusDisconnect();
            }
        }
    }

    // A scene and the listeners of its notifications; each trigger adds a pipeline and removes it again.
    struct ListenedScene
    {
        ScenePtr m_scene;
        // Gives the trigger, which sees nothing but this struct, a way to the fixture's
        // MakePipeline.
        std::function<RenderPipelinePtr(const char*)> m_makePipeline;
        // Numbers the pipelines. A trigger run from inside another one then uses a name of its own
        // and is not refused as a duplicate.
        int m_next = 0;
    };

    // Runs the shared callback scenarios against listeners that hear a pipeline being removed. The
    // subject keeps one permanent pipeline, so the state after a removal can be told from that of
    // an empty scene.
    TEST_F(SceneTest, CallbackMatrixOverThePipelineRemovedNotification)
    {
        VqTest::CallbackCalls<ListenedScene> calls;
        calls.make = [this]
        {
            auto listened = std::make_unique<ListenedScene>();
            listened->m_scene = MakeScene();
            listened->m_makePipeline = [this](const char* name) { return MakePipeline(name); };
            listened->m_scene->AddRenderPipeline(MakePipeline("Stays"));
            return listened;
        };
        calls.subscribe = [](ListenedScene& listened, std::function<void()> callback) -> VqTest::CallbackCalls<ListenedScene>::Token
        {
            auto handler = std::make_shared<NotificationRecorder>();
            handler->m_onEvent = [callback = std::move(callback)](const std::string& event)
            {
                // Matches the prefix at position 0, so the callback runs for the trigger's own
                // pipelines "P0", "P1" and so on, and not for the removal of "Stays" or for the
                // other events of the same round.
                if (event.rfind("Removed P", 0) == 0)
                {
                    callback();
                }
            };
            handler->BusConnect(listened.m_scene->GetId());
            // Drops the replay of the permanent pipeline that connecting has just caused.
            handler->m_events.clear();
            // Hands the recorder out as an untyped token that shares its ownership; letting go of
            // the last token destroys the recorder.
            return std::shared_ptr<void>(handler, handler.get());
        };
        calls.trigger = [](ListenedScene& listened)
        {
            // The counter moves on before the scene is touched, so a trigger nested in the removal
            // below already finds the next number.
            const std::string name = "P" + std::to_string(listened.m_next++);
            // A reference of its own keeps the scene alive through both calls, whatever the
            // callbacks do to the subject.
            ScenePtr scene = listened.m_scene;
            scene->AddRenderPipeline(listened.m_makePipeline(name.c_str()));
            scene->RemoveRenderPipeline(VQ::Name(name.c_str()));
        };
        calls.ask = [](ListenedScene& listened)
        {
            // One pipeline is left, the permanent one, so the removed one has left the list and
            // the default has been settled before the listeners are told.
            EXPECT_EQ(listened.m_scene->GetRenderPipelines().size(), 1u) << "the removed pipeline is gone when its listeners hear of it";
            EXPECT_NE(listened.m_scene->GetDefaultRenderPipeline(), nullptr);
        };
        calls.clear = [](ListenedScene& listened)
        {
            // Takes the front pipeline afresh in each round, as a listener may itself change the
            // list while a removal is told.
            while (!listened.m_scene->GetRenderPipelines().empty())
            {
                listened.m_scene->RemoveRenderPipeline(listened.m_scene->GetRenderPipelines().front()->GetId());
            }
        };
        // The scene is held by its owner (the pipeline system), never by its listeners.
        calls.destroyableFromInside = false;
        VqTest::RunCallbackMatrix(calls);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    // The listener removes the pipeline between the two events that announce an addition. The
    // remaining one, "Changed Brief 0", must then be left out, because it would follow the news of
    // the removal.
    TEST_F(SceneTest, APipelineTakenOutByAListenerOfItsAdditionIsAnnouncedNoMore)
    {
        ScenePtr scene = MakeScene();
        NotificationRecorder recorder;
        recorder.BusConnect(scene->GetId());
        recorder.m_onEvent = [&scene](const std::string& event)
        {
            if (event == "Added Brief")
            {
                scene->RemoveRenderPipeline(VQ::Name("Brief"));
            }
        };
        scene->AddRenderPipeline(MakePipeline("Brief"));
        recorder.BusDisconnect();

        EXPECT_TRUE(scene->GetRenderPipelines().empty());
        // Its removal is told last: a listener must not be left believing the pipeline is in the scene.
        std::vector<std::string> aboutIt;
        std::copy_if(recorder.m_events.begin(), recorder.m_events.end(), std::back_inserter(aboutIt),
            [](const std::string& event) { return event.find("Brief") != std::string::npos; });
        // The first event belongs to the addition and the other two to the removal made inside it.
        // Back in the outer call, the scene finds the pipeline gone and says nothing more.
        EXPECT_EQ(aboutIt, (std::vector<std::string>{ "Added Brief", "Removed Brief", "Changed Brief 2" }));
    }

    // The mirror image of the test above: the listener adds the pipeline back between the two
    // events of a removal, so "Changed Returning 2" must not be told after the new addition.
    TEST_F(SceneTest, APipelineAddedBackByAListenerOfItsRemovalIsNotAnnouncedAsRemovedAfterwards)
    {
        ScenePtr scene = MakeScene();
        RenderPipelinePtr pipeline = MakePipeline("Returning");
        scene->AddRenderPipeline(pipeline);
        NotificationRecorder recorder;
        recorder.BusConnect(scene->GetId());
        recorder.m_onEvent = [&scene, &pipeline](const std::string& event)
        {
            // The pipeline belongs to no scene any more when its removal is told, so it can be
            // added again from here. The second condition keeps that from being tried while it is
            // still a member.
            if (event == "Removed Returning" && !pipeline->GetScene())
            {
                scene->AddRenderPipeline(pipeline);
            }
        };
        scene->RemoveRenderPipeline(VQ::Name("Returning"));
        recorder.BusDisconnect();

        EXPECT_EQ(scene->GetRenderPipeline(VQ::Name("Returning")), pipeline);
        EXPECT_EQ(scene->GetDefaultRenderPipeline(), pipeline);
        // Its addition is told last: a listener must not be left believing the pipeline is gone.
        std::vector<std::string> aboutIt;
        std::copy_if(recorder.m_events.begin(), recorder.m_events.end(), std::back_inserter(aboutIt),
            [](const std::string& event) { return event.find("Returning") != std::string::npos; });
        // The first two replay the pipeline already there to the listener that connects.
        EXPECT_EQ(aboutIt, (std::vector<std::string>{ "Added Returning", "Changed Returning 0", "Removed Returning", "Added Returning",
                               "Changed Returning 0" }));
        scene->RemoveRenderPipeline(VQ::Name("Returning"));
    }

    // Repeats the two tests above for each event of an addition, a removal and a pass rebuild,
    // with three listeners. The exact lists may differ between the listeners, so the test replays
    // what each one heard and checks that its picture stays consistent.
    TEST_F(SceneTest, APipelineAddedOrRemovedByAListenerIsLeftAsItIsInEveryListenersEyes)
    {
        enum class Change
        {
            Addition,
            Removal,
            PassRebuild,
        };
        // Whichever listener hears the trigger first takes the pipeline out, or puts it back when it is out; every
        // listener, before or after it, must hear of the pipeline in an order that ends where the scene left it.
        const struct
        {
            // The event on which one listener reverses the pipeline's membership; the numbers 0, 1
            // and 2 in the change events go with addition, pass rebuild and removal.
            const char* trigger;
            Change change;
            bool inSceneAfter;
        } cases[] = {
            { "Added Moving", Change::Addition, false },
            { "Changed Moving 0", Change::Addition, false },
            { "Removed Moving", Change::Removal, true },
            { "Changed Moving 2", Change::Removal, true },
            { "Rebuilt Moving", Change::PassRebuild, false },
            { "Changed Moving 1", Change::PassRebuild, false },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.trigger);
            ScenePtr scene = MakeScene();
            scene->Activate();
            RenderPipelinePtr pipeline = MakePipeline("Moving");
            // An addition begins with the pipeline outside the scene, while the other two changes
            // need it to be a member already.
            const bool inSceneBefore = c.change != Change::Addition;
            if (inSceneBefore)
            {
                scene->AddRenderPipeline(pipeline);
            }
            NotificationRecorder recorders[3];
            bool acted = false;
            for (NotificationRecorder& recorder : recorders)
            {
                recorder.BusConnect(scene->GetId());
                recorder.m_events.clear();
                // Set after the connecting, so that the replay of a pipeline already in the scene
                // cannot set off the action.
                recorder.m_onEvent = [&](const std::string& event)
                {
                    // The flag is shared by the three listeners, so the first to hear the trigger
                    // acts and the others merely record.
                    if (event == c.trigger && !std::exchange(acted, true))
                    {
                        if (pipeline->GetScene())
                        {
                            scene->RemoveRenderPipeline(VQ::Name("Moving"));
                        }
                        else
                        {
                            scene->AddRenderPipeline(pipeline);
                        }
                    }
                };
            }
            switch (c.change)
            {
            case Change::Addition:
                scene->AddRenderPipeline(pipeline);
                break;
            case Change::Removal:
                scene->RemoveRenderPipeline(VQ::Name("Moving"));
                break;
            case Change::PassRebuild:
                // Marks a change as pending; PrepareRender then carries it out and tells "Rebuilt
                // Moving" and "Changed Moving 1".
                pipeline->MarkPipelinePassChanges(0x40);
                scene->PrepareRender(VQ::RHI::JobPolicy::Serial, 0.0f);
                break;
            }
            ASSERT_TRUE(acted);
            EXPECT_EQ(pipeline->GetScene() == scene.get(), c.inSceneAfter);
            for (NotificationRecorder& recorder : recorders)
            {
                recorder.BusDisconnect();
                std::vector<std::string> aboutIt;
                std::copy_if(recorder.m_events.begin(), recorder.m_events.end(), std::back_inserter(aboutIt),
                    [](const std::string& event) { return event.find("Moving") != std::string::npos; });
                // Once a listener has heard the pipeline removed, it hears nothing more of it but its removal's change
                // type, until it hears it added.
                bool believedIn = inSceneBefore;
                std::string last;
                for (const std::string& event : aboutIt)
                {
                    if (event == "Changed Moving 2")
                    {
                        // The change type of a removal may come only straight after the removal
                        // itself. With an addition in between it would tell the listener that a
                        // pipeline now in the scene has gone.
                        EXPECT_EQ(last, "Removed Moving") << ::testing::PrintToString(aboutIt);
                    }
                    else if (event != "Added Moving" && event != "Removed Moving")
                    {
                        EXPECT_TRUE(believedIn) << event << " in " << ::testing::PrintToString(aboutIt);
                    }
                    // An addition sets the belief, a removal clears it and other events leave it
                    // alone. For "Added Moving", the listener that acts hears Added, Removed and
                    // Changed 2, which gives true, false, false and agrees with the pipeline being
                    // out.
                    believedIn = event == "Added Moving" || (believedIn && event != "Removed Moving");
                    last = event;
                }
                EXPECT_EQ(believedIn, c.inSceneAfter) << ::testing::PrintToString(aboutIt);
            }
            if (pipeline->GetScene())
            {
                scene->RemoveRenderPipeline(VQ::Name("Moving"));
            }
            scene->Deactivate();
        }
    }

    // Collects the smaller facts about a scene: its two tag registries, its identity and its
    // behaviour when it has no shader resource group.
    TEST_F(SceneTest, RegistriesAndTheAbsentSceneGroup)
    {
        ScenePtr scene = MakeScene();
        VQ::RHI::TagBitRegistry<uint32_t>& registry = scene->GetViewTagBitRegistry();
        EXPECT_EQ(&scene->GetViewTagBitRegistry(), &registry);
        const auto shadowTag = registry.AcquireTag(VQ::Name("Shadow"));
        const auto cameraTag = registry.AcquireTag(VQ::Name("Camera"));
        // The same name gives the same tag again, so independent users of a tag name agree on its
        // bit.
        EXPECT_EQ(registry.AcquireTag(VQ::Name("Shadow")), shadowTag);
        // The two tags have bits 0 and 1, which together make 0x3. The check does not depend on
        // which of them came first.
        EXPECT_EQ(VQ::RHI::TagBitRegistry<uint32_t>::GetBit(shadowTag) | VQ::RHI::TagBitRegistry<uint32_t>::GetBit(cameraTag), 0x3u);
        const VQ::RHI::Ptr<VQ::RPI::DrawFilterTagRegistry> drawFilters = scene->GetDrawFilterTagRegistry();
        EXPECT_NE(drawFilters, nullptr) << "made by the constructor";
        EXPECT_EQ(scene->GetDrawFilterTagRegistry(), drawFilters);

        // No pipeline system with a scene layout: no scene group, and preparing it does nothing.
        EXPECT_EQ(scene->GetShaderResourceGroup(), nullptr);
        EXPECT_EQ(scene->GetRHIShaderResourceGroup(), nullptr);
        int prepared = 0;
        Scene::PrepareSceneSrgEvent::Handler handler([&prepared](VQ::RPI::ShaderResourceGroup*) { ++prepared; });
        scene->ConnectEvent(handler);
        // Without a group there is nothing to offer, so the connected handler must stay uncalled
        // and nobody receives a null group.
        scene->PrepareSceneSrg();
        EXPECT_EQ(prepared, 0);
        // The unnamed scene lives until the end of the statement, so the two ids are compared
        // while both scenes exist.
        EXPECT_NE(scene->GetId(), MakeScene()->GetId());
        EXPECT_EQ(scene->GetName(), VQ::Name("Main"));
    }

    // The lookup goes from the entity context to the framework scene that holds it and from there
    // to the render scene. Each step is left out in turn and has to give null before the complete
    // chain gives the scene.
    TEST_F(SceneTest, ARenderSceneIsFoundThroughTheFrameworkSceneThatHoldsAnEntityContext)
    {
        VqFramework::SceneSystemComponent sceneSystem;
        auto game = sceneSystem.CreateScene("Game");
        ASSERT_TRUE(game.has_value());
        VqFramework::EntityContext context(VQ::Uuid::CreateRandom());
        EXPECT_EQ(Scene::GetSceneForEntityContextId(context.GetContextId()), nullptr) << "in no framework scene";
        // First link: the framework scene now holds the context but no render scene yet, so the
        // next lookup still ends in null.
        ASSERT_TRUE((*game)->SetSubsystem<VqFramework::EntityContext*>(&context));
        EXPECT_EQ(Scene::GetSceneForEntityContextId(context.GetContextId()), nullptr) << "the framework scene holds no render scene";
        ScenePtr scene = MakeScene();
        // Second link: with the render scene stored beside the context, the lookup can reach it.
        ASSERT_TRUE((*game)->SetSubsystem(scene));
        EXPECT_EQ(Scene::GetSceneForEntityContextId(context.GetContextId()), scene.get());
        EXPECT_EQ(Scene::GetSceneForEntityId(VQ::EntityId(1234)), nullptr) << "an entity no context owns";
        (*game)->UnsetSubsystem(scene);
        (*game)->UnsetSubsystem<VqFramework::EntityContext*>(&context);
    }
} // namespace RpiTest
namespace RpiTest
{
    // A handler that lets go of the last reference to the scene while the scene replays its state to it: the replay
    // goes on with its own copies and asks nothing more of the scene. Run under a memory checker.
    TEST_F(SceneTest, AHandlerThatLetsGoOfTheSceneDuringItsReplayEndsTheReplay)
    {
        for (const char* heard : { "Added First", "Changed First 0", "View First MainCamera Camera -" })
        {
            SceneWithViews made = MakeSceneWithViews();
            // Set before the handler connects, so that the replay contains all three events the
            // loop asks for.
            made.m_pipeline->SetPersistentView(made.m_tag, made.m_views[0]);
            // A plain pointer, because a second reference would keep the scene alive. It is used
            // once more, to get the id to connect with, before the replay begins.
            Scene* scene = made.m_scene.get();
            NotificationRecorder late;
            // Has to be in place before the connection is made, since the replay runs inside
            // BusConnect.
            late.m_onEvent = [&](const std::string& event)
            {
                if (event == heard)
                {
                    made.m_scene.reset();
                }
            };
            late.BusConnect(scene->GetId());
            EXPECT_FALSE(made.m_scene) << "the replay never told " << heard;
            // The connection is ended after its scene is gone; the handler has to come off the bus
            // before it is destroyed at the end of this round.
            late.BusDisconnect();
        }
    }
} // namespace RpiTest

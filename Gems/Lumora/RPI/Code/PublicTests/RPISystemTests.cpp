/*
 * Drives one render pipeline system after another through start, ticks and shutdown on a test RHI
 * factory, and checks what happens to its scenes, pipelines, views, passes, queries, XR display
 * and asset handlers. The fixture registers the factory; a test then calls Start, adds
 * InitializeSystemAssetsForTests where ticks have to do work, and shuts down. Results are read
 * from two recorders, the trace with its asserts, warnings and errors, and the scene log with the
 * calls made on feature processors. Both keep adding up until they are emptied, so tests drain
 * them just before the step they judge. The reflection tests at the end need no running system and
 * look at what Reflect puts into a context.
 */
#include <Tests/RPI/SceneTestSupport.h>
#include "TaggedPipeline.h"
#include "TestPipelineSystem.h"
#include <Tests/RPI/PassTestFixture.h>
#include <Tests/RPI/ReflectedClassFields.h>

#include <Lumora/RPI.Public/Buffer/BufferSystemInterface.h>
#include <Lumora/RPI.Public/Image/AttachmentImagePool.h>
#include <Lumora/RPI.Public/Image/ImageSystemInterface.h>
#include <Lumora/RPI.Public/Image/StreamingImagePool.h>
#include <Lumora/RPI.Public/GpuQuery/GpuQuerySystem.h>
#include <Lumora/RPI.Public/Pass/PassSystemInterface.h>
#include <Lumora/RPI.Public/RPISystem.h>
#include <Lumora/RPI.Public/Model/Model.h>
#include <Lumora/RPI.Public/Model/ModelLod.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <Lumora/RPI.Public/XR/XRRenderingInterface.h>

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/XRRenderingInterface.h>
#include <Lumora/RPI.Public/ViewGroup.h>
#include <Lumora/RPI.Public/ViewportContextBus.h>
#include <Lumora/RPI.Public/Scene.h>
#include <Lumora/RPI.Reflect/Asset/AssetInitBus.h>
#include <Lumora/RPI.Reflect/Asset/AssetReference.h>
#include <Lumora/RPI.Reflect/Pass/PassAsset.h>
#include <Lumora/RPI.Reflect/System/PipelineRenderSettings.h>
#include <Lumora/RPI.Reflect/ResourcePoolAsset.h>
#include <Lumora/RPI.Reflect/System/AnyAsset.h>
#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>
#include <Lumora/RPI.Reflect/Shader/ShaderSystemInterface.h>

#include <Tests/Asset/AssetTestFixture.h>
#include <Tests/Common/CommandLineApplication.h>
#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/RHI/TestFactory.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using VQ::RPI::RenderPipeline;
        using VQ::RPI::RenderPipelinePtr;
        using VQ::RPI::RPISystem;
        using VQ::RPI::RPISystemInterface;
        using VQ::RPI::Scene;
        using VQ::RPI::ScenePtr;

        class RPISystemTest : public VqAssetTest::AssetFixture
        {
        protected:
            void SetUp() override
            {
                // The base fixture comes up first and the factory second, so both are in place
                // before a test's Start creates devices. TearDown takes them down in the opposite
                // order.
                AssetFixture::SetUp();
                VQ::RHI::Factory::Register(&m_factory);
            }
            void TearDown() override
            {
                // The system must go while its factory is still registered and the base fixture
                // still stands. For a test that has called Shutdown this destroys a stopped
                // object; a test that leaves its system running, such as the one with a second
                // system, relies on this line to end it. After a test's own reset the pointer is
                // null and nothing happens.
                m_system.reset();
                VQ::RHI::Factory::Unregister(&m_factory);
                AssetFixture::TearDown();
                // The log is reached through a free function and is not a member of the fixture,
                // so entries left in it, including those written while the system was destroyed,
                // would show up in the next test.
                SceneLog().Take();
            }

            // Builds and initializes a system that m_system owns, so the returned reference holds
            // until m_system is reset or replaced. The system assets are not initialised here; a
            // test that needs working ticks does that itself. The assert check covers what the
            // trace has recorded since it was last cleared, not just this call.
            RPISystem& Start(VQ::RPI::RPISystemDescriptor descriptor = {})
            {
                m_system = std::make_unique<RPISystem>();
                m_system->Initialize(descriptor);
                EXPECT_TRUE(m_trace.Asserts().empty());
                return *m_system;
            }

            // The scene comes back neither activated nor registered, since both states are what
            // several tests vary. Processors are asked for by name when the scene is created, so a
            // caller that names some must have registered them with the factory first, which in
            // turn needs a started system.
            static ScenePtr MakeScene(const char* name, VQStd::vector<VQStd::string> processors = {})
            {
                VQ::RPI::SceneDescriptor descriptor;
                descriptor.m_nameId = VQ::Name(name);
                descriptor.m_featureProcessorNames = std::move(processors);
                return Scene::CreateScene(descriptor);
            }

            //! Its one pass gives it the main view tag.
            static RenderPipelinePtr MakePipeline(const char* name)
            {
                // The tag has to match the one that tests later pass to SetPersistentView; that is
                // how a camera view is tied to this pipeline.
                return CreateTaggedPipeline(name, { { "MainCamera", {} } });
            }

            // Members are destroyed in reverse order of declaration, so the name dictionary
            // outlives the trace, the factory and the system, and m_system would go first even
            // without the reset in TearDown. Scenes and pipelines held by a test body are gone
            // earlier still, before TearDown runs.
            VqTest::NameDictionaryScope m_names;
            VqTest::RecordingTrace m_trace;
            TestProcessorReflection m_processorReflection;
            // Two adapters give the device count test room to ask for two devices. Without a
            // switch a system still makes one.
            VqTest::Rhi::TestFactory m_factory{ { "Test Adapter 0", "Test Adapter 1" } };
            std::unique_ptr<RPISystem> m_system;
        };
    } // namespace

    // Takes one system through its stages. Ticks before the assets leave the counter at 0, a
    // failed load leaves the system uninitialised and free to try again, and after the test
    // initialisation one simulation tick and one render tick bring the counter to 1.
    TEST_F(RPISystemTest, TicksDoNoSceneWorkUntilTheSystemAssetsAreInitialised)
    {
        RPISystem& system = Start();
        EXPECT_EQ(RPISystemInterface::Get(), &system);
        EXPECT_EQ(system.GetRHISystem().GetDeviceCount(), 1) << "one device without a device-count switch";
        EXPECT_FALSE(system.IsInitialized());
        EXPECT_EQ(system.GetDescriptor().m_commonSrgsShaderAssetPath, "shaders/sceneandviewsrgs.vqshader");

        // Asking for the layout too early is a reported misuse: the caller gets null and the trace
        // gets an assert, so both halves are checked.
        EXPECT_EQ(system.GetViewSrgLayout(), nullptr);
        EXPECT_TRUE(m_trace.HasAssert("InitializeSystemAssets() should be called once when asset catalog loaded'"));

        RegisterTestProcessors(*VQ::RPI::FeatureProcessorFactory::Get());
        ScenePtr scene = MakeScene("Main", { "MeshProcessor" });
        scene->Activate();
        system.RegisterScene(scene);
        // Creating, activating and registering the scene may have written to the log. Draining it
        // here means that whatever is found below was written by the two ticks.
        SceneLog().Take();
        system.SimulationTick();
        system.RenderTick();
        EXPECT_TRUE(SceneLog().Take().empty());
        EXPECT_EQ(system.GetCurrentTick(), 0u);

        // Start-up from the real asset path fails here, as the shader asset named in the
        // descriptor cannot be loaded in this test. Clearing first leaves the earlier layout
        // assert out of what follows.
        m_trace.Clear();
        system.InitializeSystemAssets();
        EXPECT_EQ(m_trace.Errors().back(), "RPI system: Failed to load RPI system asset shaders/sceneandviewsrgs.vqshader");
        EXPECT_FALSE(system.IsInitialized()) << "a failed start-up may be repeated";

        system.InitializeSystemAssetsForTests();
        EXPECT_TRUE(system.IsInitialized());
        m_trace.Clear();
        // The two entry points treat a repeat differently. The test variant warns, while
        // InitializeSystemAssets returns without trying the load that failed above; had it tried,
        // the same error would be in the trace again.
        system.InitializeSystemAssetsForTests();
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "RPISystem: InitializeSystemAssets should only be called once'" }));
        system.InitializeSystemAssets();
        EXPECT_TRUE(m_trace.Errors().empty()) << "initialised already: returns at once";

        system.SimulationTick();
        system.RenderTick();
        // The comparison is exact, so entries of SkyProcessor, which this scene did not ask for,
        // are filtered out first. Of the two calls that remain, Simulate belongs to the simulation
        // tick and OnFrameEnd to the render tick, with no render call between them.
        const std::vector<std::string> calls = Without(SceneLog().Take(), "SkyProcessor");
        EXPECT_EQ(calls, (std::vector<std::string>{ "MeshProcessor.Simulate", "MeshProcessor.OnFrameEnd" }))
            << "a scene with no pipeline renders nothing but still ends its frame";
        EXPECT_EQ(system.GetCurrentTick(), 1u);
        EXPECT_EQ(system.GetRHISystem().GetNumActiveRenderPipelines(), 0u);

        system.UnregisterScene(scene);
        system.Shutdown();
        EXPECT_EQ(RPISystemInterface::Get(), nullptr);
    }

    // The handler counts its PostLoadInit calls. Three simulation ticks run, but the first comes
    // before the system assets and must not reach it, so the count ends at 2, one for each later
    // tick. No render tick is involved.
    TEST_F(RPISystemTest, EverySimulationTickFinishesTheSetUpOfLoadedAssets)
    {
        class AwaitingAsset final : public VQ::RPI::AssetInitBus::Handler
        {
        public:
            // The handler is connected for exactly as long as it lives. Being a local of the test,
            // it disconnects before TearDown destroys the system.
            AwaitingAsset() { BusConnect(); }
            ~AwaitingAsset() override { BusDisconnect(); }
            bool PostLoadInit() override
            {
                ++m_calls;
                return true;
            }
            int m_calls = 0;
        };
        RPISystem& system = Start();
        AwaitingAsset asset;
        system.SimulationTick();
        EXPECT_EQ(asset.m_calls, 0) << "not before the system assets are initialised";
        system.InitializeSystemAssetsForTests();
        system.SimulationTick();
        system.SimulationTick();
        EXPECT_EQ(asset.m_calls, 2);
        system.Shutdown();
    }

    // Everything a tick normally needs is in place: initialised assets and an activated,
    // registered scene with a processor. The empty log and the counter at 0 are therefore down to
    // m_isNullRenderer.
    TEST_F(RPISystemTest, TheNullRendererNeverTicksItsScenes)
    {
        VQ::RPI::RPISystemDescriptor descriptor;
        descriptor.m_isNullRenderer = true;
        RPISystem& system = Start(descriptor);
        system.InitializeSystemAssetsForTests();
        RegisterTestProcessors(*VQ::RPI::FeatureProcessorFactory::Get());
        ScenePtr scene = MakeScene("Main", { "MeshProcessor" });
        scene->Activate();
        system.RegisterScene(scene);
        SceneLog().Take();
        // Guards the check below against passing for the wrong reason: if the scene had no
        // MeshProcessor, that processor could not write to the log whatever the ticks did.
        ASSERT_NE(scene->GetFeatureProcessor(VQ::Name("MeshProcessor")), nullptr);
        system.SimulationTick();
        system.RenderTick();
        EXPECT_TRUE(SceneLog().Take().empty());
        EXPECT_EQ(system.GetCurrentTick(), 0u);
        EXPECT_TRUE(system.IsNullRenderer());
        system.Shutdown();
    }

    // Registration is judged by two different keys. The same scene twice is turned away with an
    // assert, whereas a second scene with a name already in use is accepted with a warning.
    // Lookups by name or for the default scene then give the earliest registered match.
    TEST_F(RPISystemTest, ScenesAreRegisteredOnceAndFoundByIdNameAndWindow)
    {
        RPISystem& system = Start();
        ScenePtr first = MakeScene("Editor");
        ScenePtr main = MakeScene("Main");
        ScenePtr sameName = MakeScene("Main");
        ScenePtr unnamed = MakeScene("");
        ScenePtr alsoUnnamed = MakeScene("");
        system.RegisterScene(first);
        system.RegisterScene(main);
        system.RegisterScene(main);
        EXPECT_TRUE(m_trace.HasAssert("Scene was already registered"));
        system.RegisterScene(sameName);
        system.RegisterScene(unnamed);
        system.RegisterScene(alsoUnnamed);
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "RPISystem: There is a registered scene with same name [Main]" }))
            << "empty names are not compared";
        // Six calls to RegisterScene leave five scenes, because the repeated main does not count
        // again while both scenes called Main and both without a name do.
        EXPECT_EQ(system.GetNumScenes(), 5u);
        EXPECT_EQ(system.GetDefaultScene(), main) << "the first scene named Main, not the first registered";
        EXPECT_EQ(system.GetScene(sameName->GetId()), sameName.get());
        EXPECT_EQ(system.GetSceneByName(VQ::Name("Editor")), first.get());
        EXPECT_EQ(system.GetScene(VQ::Uuid::CreateRandom()), nullptr);

        // The address of this local serves as the window handle; a lookup has to find the pipeline
        // that was given the same address.
        int window = 0;
        RenderPipelinePtr eye = MakePipeline("Eye");
        eye->SetWindowHandle(&window);
        // The eye pipeline has the right window and sits in the scene registered first. The lookup
        // must pass over it because of its view type and go on to later scenes, where Mono, in the
        // third one registered, is the answer.
        eye->SetViewType(VQ::RPI::ViewType::XrRight);
        first->AddRenderPipeline(eye);
        EXPECT_EQ(system.GetRenderPipelineForWindow(&window), nullptr) << "eye pipelines do not count";
        RenderPipelinePtr mono = MakePipeline("Mono");
        mono->SetWindowHandle(&window);
        sameName->AddRenderPipeline(mono);
        EXPECT_EQ(system.GetRenderPipelineForWindow(&window), mono);

        // The first call takes main out, the second finds nothing and asserts without changing the
        // count, so five scenes become four. The default then moves on to the other scene called
        // Main.
        system.UnregisterScene(main);
        system.UnregisterScene(main);
        EXPECT_TRUE(m_trace.HasAssert("Can't unregister scene which wasn't registered"));
        EXPECT_EQ(system.GetDefaultScene(), sameName);
        EXPECT_EQ(system.GetNumScenes(), 4u);
        system.Shutdown();
    }

    // One call on the system has two effects to follow: each sample state is written to the
    // pipeline's render settings and flagged as a pass change, and the shader system's
    // supervariant name is chosen from the sample count.
    TEST_F(RPISystemTest, TheApplicationMultisampleStateReachesEveryPipelineAndPicksTheSupervariant)
    {
        RPISystem& system = Start();
        ScenePtr scene = MakeScene("Main");
        RenderPipelinePtr pipeline = MakePipeline("Main");
        scene->AddRenderPipeline(pipeline);
        system.RegisterScene(scene);
        auto* shaders = VQ::RPI::ShaderSystemInterface::Get();
        ASSERT_NE(shaders, nullptr);

        // Building the pipeline's passes on addition leaves changes of its own; the state change is ORed in.
        const VQ::RPI::PipelinePassChanges before = pipeline->GetPipelinePassChanges();
        // The flag has to be clear beforehand. Were it already set, the OR in the later comparison
        // would change nothing and the test could not tell whether the new state had been flagged.
        ASSERT_EQ(before & VQ::RPI::PipelinePassChangeBits::MultisampleStateChanged, 0u);
        system.SetApplicationMultisampleState(VQ::RHI::MultisampleState(4, 0));
        EXPECT_EQ(system.GetApplicationMultisampleState().m_samples, 4u);
        EXPECT_EQ(pipeline->GetRenderSettings().m_multisampleState.m_samples, 4u);
        EXPECT_EQ(pipeline->GetPipelinePassChanges(), before | VQ::RPI::PipelinePassChangeBits::MultisampleStateChanged);
        // With 4 samples the supervariant name stays empty; going down to 1 sample turns it into
        // NoMSAA. Both directions matter, since shaders are picked by this name.
        EXPECT_TRUE(shaders->GetSupervariantName().IsEmpty());
        system.SetApplicationMultisampleState(VQ::RHI::MultisampleState(1, 0));
        EXPECT_EQ(shaders->GetSupervariantName(), VQ::Name("NoMSAA"));
        system.Shutdown();
    }

    // Covers two things in one run: the prepare policy set on the system must arrive in the
    // scene's render packet, and the tick counter must go on rising when no frame graph is built.
    TEST_F(RPISystemTest, TheJobPoliciesReachTheScenesAndASuspendedFrameGraphStillEndsTheFrame)
    {
        RPISystem& system = Start();
        system.InitializeSystemAssetsForTests();
        system.SetSimulationJobPolicy(VQ::RHI::JobPolicy::Parallel);
        system.SetRenderPrepareJobPolicy(VQ::RHI::JobPolicy::Parallel);
        EXPECT_EQ(system.GetSimulationJobPolicy(), VQ::RHI::JobPolicy::Parallel);
        ScenePtr scene = MakeScene("Main");
        scene->Activate();
        RenderPipelinePtr pipeline = MakePipeline("Main");
        VQ::RPI::ViewPtr camera = VQ::RPI::View::CreateView(VQ::Name("Camera"), VQ::RPI::View::UsageCameraView);
        scene->AddRenderPipeline(pipeline);
        pipeline->SetPersistentView(VQ::Name("MainCamera"), camera);
        system.RegisterScene(scene);
        system.RenderTick();
        // Read from the scene's own packet after the tick, so it shows that the system handed the
        // prepare policy on. The simulation policy is checked through its getter alone.
        EXPECT_EQ(scene->GetRenderPacket().m_jobPolicy, VQ::RHI::JobPolicy::Parallel);
        // One activated scene with one pipeline gives 1; the first test gets 0 from a scene that
        // has no pipeline.
        EXPECT_EQ(system.GetRHISystem().GetNumActiveRenderPipelines(), 1u);
        EXPECT_EQ(system.GetCurrentTick(), 1u);
        system.SetFrameGraphBuildSuspended(true);
        system.RenderTick();
        EXPECT_EQ(system.GetCurrentTick(), 2u) << "a suspended frame graph still ends the frame";
        system.Shutdown();
    }
    // A pipeline with m_executeOnce leaves its scene at the end of the frame in which it rendered.
    // The test separates the end of a frame from rendering: a suspended tick has the first without
    // the second, and the pipeline must survive it to get its turn later.
    TEST_F(RPISystemTest, APipelineThatRendersOnceWaitsOutASuspendedFrameGraph)
    {
        RPISystem& system = Start();
        system.InitializeSystemAssetsForTests();
        ScenePtr scene = MakeScene("Main");
        scene->Activate();
        VQ::RPI::RenderPipelineDescriptor onceDescriptor;
        onceDescriptor.m_name = "Once";
        onceDescriptor.m_executeOnce = true;
        // The test keeps no pointer to the pipeline and watches the size of the scene's pipeline
        // list instead: 1 while it waits, 0 once it has rendered.
        scene->AddRenderPipeline(RenderPipeline::CreateRenderPipeline(onceDescriptor));
        system.RegisterScene(scene);

        // It has not rendered yet: a tick without a frame graph must not count as its one frame.
        system.SetFrameGraphBuildSuspended(true);
        system.RenderTick();
        EXPECT_EQ(scene->GetRenderPipelines().size(), 1u) << "the pipeline that renders once left its scene unrendered";

        // The next tick is the first with a frame graph since the pipeline was added, so this is
        // the frame that counts as its one rendering.
        system.SetFrameGraphBuildSuspended(false);
        system.RenderTick();
        EXPECT_TRUE(scene->GetRenderPipelines().empty()) << "rendered, it leaves";
        system.UnregisterScene(scene);
        system.Shutdown();
    }

    // Uses a pair of matrices as the sign of an update. Moving a camera changes its plain
    // world-to-clip matrix at once, while the one with offset stays behind until the frame-graph
    // build updates the view. Equal matrices after a tick mean updated, unequal ones mean left
    // alone.
    TEST_F(RPISystemTest, TheFrameGraphBuildUpdatesTheViewsOfActivatedScenesUnlessItIsSuspended)
    {
        RPISystem& system = Start();
        system.InitializeSystemAssetsForTests();
        struct Camera
        {
            ScenePtr m_scene;
            VQ::RPI::ViewPtr m_view;
        };
        // Makes a scene with one pipeline and ties the view to that pipeline's tag. Activation and
        // registration are left to the caller, because the difference between the two cameras lies
        // there: both scenes are registered, one is activated.
        auto makeCamera = [this](const char* name)
        {
            Camera camera{ MakeScene(name), VQ::RPI::View::CreateView(VQ::Name("Camera"), VQ::RPI::View::UsageCameraView) };
            RenderPipelinePtr pipeline = MakePipeline(name);
            camera.m_scene->AddRenderPipeline(pipeline);
            pipeline->SetPersistentView(VQ::Name("MainCamera"), camera.m_view);
            return camera;
        };
        Camera active = makeCamera("Active");
        Camera idle = makeCamera("Idle");
        active.m_scene->Activate();
        system.RegisterScene(active.m_scene);
        system.RegisterScene(idle.m_scene);
        auto moveTo = [](const Camera& camera, float y)
        { camera.m_view->SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(0.0f, y, 0.0f))); };

        // Both cameras move before the tick, so both views are out of date and the one difference
        // that remains is whether their scene is activated.
        moveTo(active, 5.0f);
        moveTo(idle, 5.0f);
        system.RenderTick();
        EXPECT_EQ(active.m_view->GetWorldToClipMatrixWithOffset(), active.m_view->GetWorldToClipMatrix()) << "the view group was updated";
        EXPECT_NE(idle.m_view->GetWorldToClipMatrixWithOffset(), idle.m_view->GetWorldToClipMatrix()) << "a scene not activated is left alone";

        system.SetFrameGraphBuildSuspended(true);
        // The new position must differ from the 5 the view has already taken over. A second move
        // to 5 would leave the two matrices equal whether or not the tick updated the view, and
        // the inequality below would fail.
        moveTo(active, 9.0f);
        system.RenderTick();
        EXPECT_NE(active.m_view->GetWorldToClipMatrixWithOffset(), active.m_view->GetWorldToClipMatrix()) << "suspended: no update";
        system.SetFrameGraphBuildSuspended(false);
        // The camera does not move again. The move to 9 made during the suspension is still
        // pending, and the first tick with a frame graph picks it up.
        system.RenderTick();
        EXPECT_EQ(active.m_view->GetWorldToClipMatrixWithOffset(), active.m_view->GetWorldToClipMatrix());
        system.UnregisterScene(active.m_scene);
        system.UnregisterScene(idle.m_scene);
        system.Shutdown();
    }

    // A scene deactivated between ticks, activated again, or taken out of the system: the frame-graph build updates
    // its views exactly in the ticks it is both registered and activated.
    TEST_F(RPISystemTest, TheFrameGraphBuildFollowsASceneThroughDeactivationReactivationAndRemoval)
    {
        RPISystem& system = Start();
        system.InitializeSystemAssetsForTests();
        ScenePtr scene = MakeScene("Cycled");
        const VQ::RPI::ViewPtr view = VQ::RPI::View::CreateView(VQ::Name("Camera"), VQ::RPI::View::UsageCameraView);
        RenderPipelinePtr pipeline = MakePipeline("Cycled");
        scene->AddRenderPipeline(pipeline);
        pipeline->SetPersistentView(VQ::Name("MainCamera"), view);
        system.RegisterScene(scene);
        float y = 0.0f;
        // Raises y by 1 on each call, giving 1, 2, 3 and so on, so the view is out of date before
        // every tick. Equality afterwards must then come from this tick's update and cannot be
        // left over from an earlier step.
        const auto updatedThisTick = [&]
        {
            y += 1.0f;
            view->SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(0.0f, y, 0.0f)));
            system.RenderTick();
            return view->GetWorldToClipMatrixWithOffset() == view->GetWorldToClipMatrix();
        };
        // One row of the walk: a change to make, whether the tick after it must update the view,
        // and the text that names the row in a failure.
        struct Step
        {
            const char* m_what;
            std::function<void()> m_change;
            bool m_updated;
        };
        // The rows build on one another and must stay in this order. Taking the scene out leaves
        // it activated, for example, so the last row expects an update after registration alone,
        // with no second Activate. The repeated Deactivate checks that a call with nothing to do
        // does not disturb the state.
        const Step steps[] = {
            { "registered, not activated", [] {}, false },
            { "activated", [&] { scene->Activate(); }, true },
            { "deactivated", [&] { scene->Deactivate(); }, false },
            { "deactivated twice", [&] { scene->Deactivate(); }, false },
            { "activated again", [&] { scene->Activate(); }, true },
            { "taken out while active", [&] { system.UnregisterScene(scene); }, false },
            { "registered again", [&] { system.RegisterScene(scene); }, true },
        };
        for (const Step& step : steps)
        {
            step.m_change();
            EXPECT_EQ(updatedThisTick(), step.m_updated) << step.m_what;
        }
        system.UnregisterScene(scene);
        scene->Deactivate();
        system.Shutdown();
    }

    // The list of scenes shrinks while the render tick is working through it. The scene after the
    // removed one must still get its frame end in that same tick, and the removed one must get
    // none in the next.
    TEST_F(RPISystemTest, ASceneUnregisteredFromItsOwnFrameEndLeavesTheOtherScenesTickWhole)
    {
        RPISystem& system = Start();
        system.InitializeSystemAssetsForTests();
        RegisterTestProcessors(*VQ::RPI::FeatureProcessorFactory::Get());
        ScenePtr first = MakeScene("First", { "MeshProcessor" });
        ScenePtr second = MakeScene("Second", { "AuxGeomProcessor" });
        // The order is part of the test: the scene that removes itself is registered first, so
        // another is still waiting its turn at the moment of removal.
        for (const ScenePtr& scene : { first, second })
        {
            scene->Activate();
            system.RegisterScene(scene);
        }
        // A one-shot scene that takes itself out once its frame is done.
        auto* mesh = static_cast<MeshProcessor*>(first->GetFeatureProcessor(VQ::Name("MeshProcessor")));
        // The hook runs inside the system's own render tick. The test's pointer keeps the first
        // scene alive after the system has let it go, so the processor executing this call, and
        // the mesh pointer used further down, stay valid.
        mesh->m_onCall = [&](const std::string& call)
        {
            if (call == "OnFrameEnd")
            {
                system.UnregisterScene(first);
            }
        };
        // Reduces the log to frame ends, whatever else the tick wrote. Taking the log also empties
        // it, so the second use sees the second tick alone.
        auto frameEnds = []
        {
            std::vector<std::string> ends = SceneLog().Take();
            std::erase_if(ends, [](const std::string& call) { return !call.ends_with(".OnFrameEnd"); });
            return ends;
        };
        SceneLog().Take();
        system.RenderTick();
        EXPECT_EQ(frameEnds(), (std::vector<std::string>{ "MeshProcessor.OnFrameEnd", "AuxGeomProcessor.OnFrameEnd" }));
        system.RenderTick();
        EXPECT_EQ(frameEnds(), (std::vector<std::string>{ "AuxGeomProcessor.OnFrameEnd" }));
        // The hook refers to locals of this test by reference. Clearing it makes sure that no
        // later frame end can call into them.
        mesh->m_onCall = nullptr;
        system.UnregisterScene(second);
        system.Shutdown();
    }

    // Shutdown stops the object without destroying it, so ticks can still be called on it and must
    // have no effect. The tick counter is not reset by a restart: it is 1 before the shutdown, 1
    // after the idle ticks, and 2 after the first tick of the second round.
    TEST_F(RPISystemTest, AShutDownSystemTicksNothingAndStartsItsAssetServicesAgainAfterARestart)
    {
        RPISystem& system = Start();
        system.InitializeSystemAssetsForTests();
        system.RenderTick();
        ASSERT_EQ(system.GetCurrentTick(), 1u);
        system.Shutdown();
        EXPECT_FALSE(system.IsInitialized()) << "its asset services are shut down";
        system.SimulationTick();
        system.RenderTick();
        EXPECT_EQ(system.GetCurrentTick(), 1u) << "a shut-down system must not drive the services it shut down";

        system.Initialize({});
        EXPECT_FALSE(system.IsInitialized());
        m_trace.Clear();
        system.InitializeSystemAssetsForTests();
        // A repeated initialisation within one round warns, as the first test shows. No warning
        // here means that Shutdown has also cleared the record of the first initialisation.
        EXPECT_TRUE(m_trace.Warnings().empty()) << "the restarted system starts its asset services again";
        EXPECT_TRUE(system.IsInitialized());
        system.RenderTick();
        EXPECT_EQ(system.GetCurrentTick(), 2u);
        system.Shutdown();
    }

    // The system's product handlers are its own: an application that ends the asset manager first must leave
    // them to the system, whose shutdown lets them go, and whose restart serves the types with the next manager.
    TEST_F(RPISystemTest, AnAssetManagerEndedBeforeTheSystemLeavesItsHandlersToIt)
    {
        RPISystem& system = Start();
        const VQ::Uuid shaderType = VQ::RPI::ShaderAsset::RTTI_Type();
        ASSERT_NE(VQ::Data::AssetManager::Instance().GetHandler(shaderType), nullptr);
        // From here Instance() gives the next manager, in which the system has registered nothing
        // yet. The Shutdown that follows has to release handlers whose manager is gone, and
        // Initialize has to register them with the new one.
        ReplaceAssetManager();
        system.Shutdown();
        system.Initialize({});
        EXPECT_NE(VQ::Data::AssetManager::Instance().GetHandler(shaderType), nullptr);
        system.Shutdown();
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(shaderType), nullptr);
        // No step may assert, neither the release of the old handlers nor their second
        // registration. Comparing with an empty list makes a failure print the assert texts.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // The test keeps its scene alive and activated across the restart, so the system's list is
    // what changes. That list must be empty after the restart, and the scene must be welcome when
    // it is registered anew.
    TEST_F(RPISystemTest, ARestartedSystemTicksOnlyTheScenesRegisteredSinceAndTakesAnEarlierOneBack)
    {
        RPISystem& system = Start();
        system.InitializeSystemAssetsForTests();
        RegisterTestProcessors(*VQ::RPI::FeatureProcessorFactory::Get());
        ScenePtr scene = MakeScene("Main", { "MeshProcessor" });
        scene->Activate();
        system.RegisterScene(scene);
        system.SimulationTick();
        system.RenderTick();
        // Shows that the ticks do reach this scene in the first round; without that, the empty log
        // after the restart would prove nothing. Taking the log also clears it for the second
        // round.
        ASSERT_FALSE(Without(SceneLog().Take(), "SkyProcessor").empty());
        system.Shutdown(); // the host's scene is still registered: the system goes first

        system.Initialize({});
        system.InitializeSystemAssetsForTests();
        EXPECT_EQ(system.GetNumScenes(), 0u);
        EXPECT_FALSE(system.GetDefaultScene());
        system.SimulationTick();
        system.RenderTick();
        EXPECT_TRUE(Without(SceneLog().Take(), "SkyProcessor").empty()) << "a scene of the first round was ticked";

        // A scene still counted as registered from the first round would raise the assert for a
        // double registration, so the trace is cleared before the call and checked straight after
        // it.
        m_trace.Clear();
        system.RegisterScene(scene);
        EXPECT_TRUE(m_trace.Asserts().empty()) << "the host's scene could not be registered again";
        EXPECT_EQ(system.GetNumScenes(), 1u);
        system.UnregisterScene(scene);
        system.Shutdown();
    }

    // Gives the shared lifecycle matrix the calls it needs to make, start, use, stop and describe
    // a system. Start reports success by asking whether this very object is the registered one, so
    // a system refused because another is running counts as not started.
    TEST_F(RPISystemTest, LifecycleMatrixKeepsOneRegistrationAndOneSetOfDevices)
    {
        VqTest::LifecycleCalls<RPISystem> calls;
        calls.make = [] { return std::make_unique<RPISystem>(); };
        calls.start = [](RPISystem& system)
        {
            system.Initialize({});
            return RPISystemInterface::Get() == &system;
        };
        calls.stop = [](RPISystem& system) { system.Shutdown(); };
        // The host keeps no pointer to this scene, unlike in the next matrix, which holds its
        // scenes in a vector. MakeScene is static, so the lambda gets by without a capture.
        calls.use = [](RPISystem& system) { system.RegisterScene(MakeScene("Main")); };
        // Puts registration, devices, services and scenes into one text, so that two systems in
        // the same condition read the same. Values that may rightly differ between rounds, such as
        // addresses or the tick count, are left out.
        calls.state = [](RPISystem& system)
        {
            return std::string(RPISystemInterface::Get() == &system ? "registered" : "not registered") + ", " +
                std::to_string(system.GetRHISystem().GetDeviceCount()) + " devices, pass system " +
                (VQ::RPI::PassSystemInterface::Get() ? "up" : "down") + ", shader system " +
                (VQ::RPI::ShaderSystemInterface::Get() ? "up" : "down") + ", " + std::to_string(system.GetNumScenes()) + " scenes, " +
                (system.GetDefaultScene() ? "a" : "no") + " main scene";
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(RPISystemInterface::Get(), nullptr) << "a stopped or destroyed system stayed registered";
        EXPECT_EQ(VQ::RPI::PassSystemInterface::Get(), nullptr);
    }

    // The same matrix with more at stake: each start also brings up the asset services, and each
    // use renders, so that pools, queries and processors have been at work before a stop and must
    // be there again after the next start.
    TEST_F(RPISystemTest, LifecycleMatrixWithRenderedFramesStartsEveryServiceAgain)
    {
        // The scenes are the host's: a stop lets go of the ones it registered, as a host shutting the renderer down does.
        std::vector<ScenePtr> hostScenes;
        VqTest::LifecycleCalls<RPISystem> calls;
        calls.make = [] { return std::make_unique<RPISystem>(); };
        calls.start = [](RPISystem& system)
        {
            system.Initialize({});
            system.InitializeSystemAssetsForTests();
            // Comes after Initialize, when the factory can be fetched, and before a use creates a
            // scene that names MeshProcessor.
            RegisterTestProcessors(*VQ::RPI::FeatureProcessorFactory::Get());
            return RPISystemInterface::Get() == &system && system.IsInitialized();
        };
        // No scene is unregistered here. The stop drops the host's pointers and leaves the rest of
        // the clean-up to Shutdown.
        calls.stop = [&hostScenes](RPISystem& system)
        {
            hostScenes.clear();
            system.Shutdown();
        };
        calls.use = [&hostScenes](RPISystem& system)
        {
            ScenePtr scene = MakeScene("Main", { "MeshProcessor" });
            scene->Activate();
            scene->AddRenderPipeline(MakePipeline("Main"));
            system.RegisterScene(scene);
            hostScenes.push_back(std::move(scene));
            // Three full frames, each with a simulation tick, a render tick and a system tick in
            // that order, so the services go through repeated frames and not just their first.
            for (int frame = 0; frame < 3; ++frame)
            {
                system.SimulationTick();
                system.RenderTick();
                VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
            }
        };
        calls.state = [](RPISystem& system)
        {
            // The interfaces are fetched anew on each call and tested for null before a pool is
            // asked for, because the state can be taken of a system that is not running.
            auto* images = VQ::RPI::ImageSystemInterface::Get();
            auto* buffers = VQ::RPI::BufferSystemInterface::Get();
            const auto up = [](bool isUp) { return std::string(isUp ? "up" : "down"); };
            return std::string(RPISystemInterface::Get() == &system ? "registered" : "not registered") + ", assets " +
                up(system.IsInitialized()) + ", system pools " + up(images && images->GetSystemStreamingPool() && images->GetSystemAttachmentPool()) +
                ", scratch pool " + up(buffers && buffers->GetCommonBufferPool(VQ::RPI::CommonBufferPoolType::DynamicInputAssembly)) +
                ", queries " +
                up(VQ::RPI::GpuQuerySystemInterface::Get() != nullptr) + ", processors " + up(VQ::RPI::FeatureProcessorFactory::Get() != nullptr) +
                ", " + std::to_string(system.GetNumScenes()) + " scenes, " + std::to_string(system.GetRHISystem().GetDeviceCount()) + " devices";
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(RPISystemInterface::Get(), nullptr);
    }

    // The running system must come through the whole life of a second one unchanged: its refused
    // start, its Shutdown and its destruction. The handler's address and the device count are
    // noted first and compared at the end.
    TEST_F(RPISystemTest, ASecondSystemNeitherStartsNorEndsTheRunningOnesServices)
    {
        RPISystem& running = Start();
        VQ::Data::AssetHandler* const modelHandler = VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<VQ::RPI::ModelAsset>::Uuid());
        ASSERT_NE(modelHandler, nullptr);
        const int devices = running.GetRHISystem().GetDeviceCount();
        {
            // The inner block ends the second system's life before the checks below it, so they
            // cover its destructor as well as its explicit Shutdown.
            RPISystem second;
            m_trace.Clear();
            second.Initialize({});
            EXPECT_EQ(m_trace.Errors().size(), 1u) << "the refused start is reported once";
            EXPECT_TRUE(m_trace.Asserts().empty()) << "the second system started what the running one holds";
            EXPECT_EQ(RPISystemInterface::Get(), &running);
            second.Shutdown();
        }
        EXPECT_EQ(RPISystemInterface::Get(), &running);
        EXPECT_TRUE(VQ::Data::InstanceDatabase<VQ::RPI::Model>::IsReady()) << "the running system's model instances are gone";
        EXPECT_TRUE(VQ::Data::InstanceDatabase<VQ::RPI::ModelLod>::IsReady());
        // Comparing addresses is stricter than checking for null: it also fails if the second
        // system had removed the handler and put another in its place.
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<VQ::RPI::ModelAsset>::Uuid()), modelHandler);
        EXPECT_NE(VQ::RPI::PassSystemInterface::Get(), nullptr);
        EXPECT_NE(VQ::RPI::ShaderSystemInterface::Get(), nullptr);
        EXPECT_EQ(running.GetRHISystem().GetDeviceCount(), devices);
    }

    TEST_F(RPISystemTest, TheDeviceCountIsTheLastDeviceCountSwitchAndOneWithoutIt)
    {
        // The three long numbers all leave 2 when cut to their low bits: 4294967298 is 2^32 + 2,
        // -4294967294 is 2 - 2^32, and 18446744073709551618 is 2^64 + 2, beyond 64 bits too. A cut
        // would therefore give two devices, which the expected count of 1 tells apart from a
        // refusal.
        struct Case
        {
            VQStd::vector<VQStd::string> m_arguments;
            int m_devices;
            // True where a warning that names the switch must appear; the count then falls back to
            // 1. An empty value also gives 1 but is not refused, so it must stay without such a
            // warning.
            bool m_refused;
        };
        // A count beyond an int is refused with a warning: cut to its low bits, 2^32 + 2 would ask for two devices.
        const Case cases[] = {
            { { "app" }, 1, false },
            { { "app", "--device-count=" }, 1, false },
            { { "app", "--device-count=2" }, 2, false },
            { { "app", "--device-count=2", "--device-count=1" }, 1, false },
            { { "app", "--device-count=4294967298" }, 1, true },
            { { "app", "--device-count=-4294967294" }, 1, true },
            { { "app", "--device-count=18446744073709551618" }, 1, true },
            { { "app", "--device-count=two" }, 1, true },
        };
        for (const Case& c : cases)
        {
            // The command line has to exist before Start, as the device count is settled during
            // Initialize. The object lives to the end of the loop body, so each case has its own
            // arguments.
            VqTest::CommandLineApplication application(c.m_arguments);
            m_trace.Clear();
            RPISystem& system = Start();
            EXPECT_EQ(system.GetRHISystem().GetDeviceCount(), c.m_devices) << c.m_arguments.back().c_str();
            // Looks for the switch's name among the warnings, so other warnings would not upset
            // the result.
            bool warned = false;
            for (const std::string& warning : m_trace.Warnings())
            {
                warned = warned || warning.find("device-count") != std::string::npos;
            }
            EXPECT_EQ(warned, c.m_refused) << c.m_arguments.back().c_str();
            system.Shutdown();
            // Start constructs the new system before the assignment destroys the old one. The
            // reset lets every case begin with no earlier system around, and it happens while this
            // case's application object still exists.
            m_system.reset();
        }
    }

    // The factory is left without XR support, so RegisterXRSystem does not keep the display. The
    // following Unregister then has nothing to remove, which is reported by an assert.
    TEST_F(RPISystemTest, AnXRSystemIsKeptOnlyWhenTheHardwareInterfaceTakesIt)
    {
        RPISystem& system = Start();
        TestXRSystem display(2);
        system.RegisterXRSystem(&display);
        EXPECT_EQ(system.GetXRSystem(), nullptr) << "the test back end supports no XR";
        system.UnregisterXRSystem();
        EXPECT_TRUE(m_trace.HasAssert("XR System is not registered"));
        system.Shutdown();
    }

    namespace
    {
        //! The hardware side of a display with no XR back end behind it.
        class NoBackEndHardwareXR final : public VQ::RHI::XRRenderingInterface
        {
        public:
            uint32_t GetCurrentImageIndex(uint32_t) const override { return 0; }
        };
    } // namespace

    TEST_F(RPISystemTest, ARegisteredXRSystemIsBroughtUpStepByStepAndEachFailureIsReported)
    {
        // The order matters, as the lists are compared whole: device, then session, then
        // swapchain, the order in which the steps are called.
        const std::vector<std::string> failures = { "RPISystem: Failed to initialize XR device", "RPISystem: Failed to initialize XR session",
            "RPISystem: Failed to initialize XR swapchain" };
        // Must come before Start, so that the support is already there when the system creates its
        // devices and later decides whether to keep a display.
        m_factory.SetSupportsXR(true);
        RPISystem& system = Start();
        system.InitializeSystemAssetsForTests();

        // Without an XR system, or with one that has no hardware side, there is nothing to bring up.
        TestXRSystem display(2);
        system.InitXRSystem();
        system.RegisterXRSystem(&display);
        ASSERT_EQ(system.GetXRSystem(), &display);
        system.InitXRSystem();
        EXPECT_TRUE(m_trace.Errors().empty());
        system.UnregisterXRSystem();

        RecordingHardwareXR recording;
        // The hardware side is exchanged while the display is not registered: it is taken out,
        // changed and registered again, here and for the last case.
        display.m_hardware = &recording;
        system.RegisterXRSystem(&display);
        system.InitXRSystem();
        EXPECT_EQ(recording.m_calls, (std::vector<std::string>{ "device 0", "session", "swapchain" }));
        EXPECT_TRUE(m_trace.Errors().empty());

        // Now each of the three steps fails. A failed device does not keep the session and the
        // swapchain from being tried, so three calls and three errors are expected, one for each
        // step.
        recording.m_calls.clear();
        recording.m_result = VQ::RHI::ResultCode::Fail;
        system.InitXRSystem();
        EXPECT_EQ(recording.m_calls, (std::vector<std::string>{ "device 0", "session", "swapchain" })) << "every step runs";
        EXPECT_EQ(m_trace.Errors(), failures);
        system.UnregisterXRSystem();

        // A display with no XR back end reports that none of it came up.
        m_trace.Clear();
        NoBackEndHardwareXR noBackEnd;
        display.m_hardware = &noBackEnd;
        system.RegisterXRSystem(&display);
        system.InitXRSystem();
        EXPECT_EQ(m_trace.Errors(), failures);
        system.UnregisterXRSystem();
        system.Shutdown();
    }

    // Skips the initialisation of the system assets. The assert reports the early call but does
    // not end it: all three steps are still recorded on the hardware side.
    TEST_F(RPISystemTest, XRStartUpBeforeTheSystemAssetsIsReportedAndStillRuns)
    {
        m_factory.SetSupportsXR(true);
        RPISystem& system = Start();
        TestXRSystem display(1);
        RecordingHardwareXR recording;
        display.m_hardware = &recording;
        system.RegisterXRSystem(&display);
        system.InitXRSystem();
        EXPECT_TRUE(m_trace.HasAssert("IntXRSystem should not be called before the asset system is ready."));
        EXPECT_EQ(recording.m_calls.size(), 3u);
        system.UnregisterXRSystem();
        system.Shutdown();
    }

    // Follows two services side by side. Passes are built and begun when a frame graph is built,
    // while the query pools move on with each render tick, so a suspended tick is what tells the
    // two apart.
    TEST_F(RPISystemTest, ThePassAndGpuQuerySystemsLiveFromInitializeToShutdownAndFollowTheRenderTicks)
    {
        using VQ::RPI::PassSystemInterface;
        EXPECT_EQ(PassSystemInterface::Get(), nullptr);
        VQ::RHI::DeviceFeatures features;
        // The mask has one entry per queue class, and timestamps are switched on for graphics. The
        // features apply to devices made afterwards, so they are set before Start; the timestamp
        // pool checked below depends on them.
        features.m_queryTypesMask[static_cast<uint32_t>(VQ::RHI::HardwareQueueClass::Graphics)] = VQ::RHI::QueryTypeFlags::Timestamp;
        m_factory.SetFeaturesOfNewDevices(features);
        RPISystem& system = Start();
        PassSystemInterface* passes = PassSystemInterface::Get();
        ASSERT_NE(passes, nullptr);
        EXPECT_EQ(passes->GetState(), VQ::RPI::PassSystemState::Idle);
        EXPECT_NE(VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<VQ::RPI::PassAsset>::Uuid()), nullptr);
        // The only implementation of the interface, made by the pipeline system.
        auto* queries = static_cast<VQ::RPI::GpuQuerySystem*>(VQ::RPI::GpuQuerySystemInterface::Get());
        ASSERT_NE(queries, nullptr);
        VQ::RPI::QueryPool* timestamps = queries->GetQueryPoolByType(VQ::RHI::QueryType::Timestamp);
        ASSERT_NE(timestamps, nullptr) << "the test device records timestamps";
        // The index is compared with this starting value, so the test does not depend on where the
        // pool begins to count.
        const auto framesBefore = timestamps->GetPoolFrameIndex();

        system.InitializeSystemAssetsForTests();
        ScenePtr scene = MakeScene("Main");
        scene->Activate();
        VQ::RPI::RenderPipelineDescriptor onceDescriptor;
        onceDescriptor.m_name = "Once";
        onceDescriptor.m_executeOnce = true;
        scene->AddRenderPipeline(RenderPipeline::CreateRenderPipeline(onceDescriptor));
        system.RegisterScene(scene);
        Ptr<TestPass> loose = TestPass::Create(VQ::RPI::PassDescriptor(VQ::Name("Loose")));
        // Adding the pass queues it without building, hence the count of 0 until the first render
        // tick. The test keeps its own pointer to read the counters.
        passes->AddPassWithoutPipeline(Ptr<Pass>(loose.get()));
        EXPECT_EQ(loose->m_builds, 0);

        system.RenderTick();
        EXPECT_EQ(loose->m_builds, 1) << "the frame update builds what was queued";
        EXPECT_EQ(loose->m_frameBegins, 1);
        EXPECT_TRUE(scene->GetRenderPipelines().empty()) << "the frame's end removes a pipeline that renders once";
        EXPECT_EQ(passes->GetState(), VQ::RPI::PassSystemState::Idle);
        EXPECT_EQ(timestamps->GetPoolFrameIndex(), framesBefore + 1);

        system.SetFrameGraphBuildSuspended(true);
        system.RenderTick();
        EXPECT_EQ(loose->m_frameBegins, 1) << "no frame graph, no pass frame";
        EXPECT_EQ(timestamps->GetPoolFrameIndex(), framesBefore + 2) << "the queries age every render tick";

        // The test's pointer to the pass has to go before Shutdown, since a pass still alive at
        // that point would outlive the pass system and spoil the check for asserts.
        loose = nullptr;
        system.UnregisterScene(scene);
        m_trace.Clear();
        system.Shutdown();
        EXPECT_TRUE(m_trace.Asserts().empty()) << "no pass outlives the pass system";
        EXPECT_EQ(PassSystemInterface::Get(), nullptr);
        EXPECT_EQ(VQ::RPI::GpuQuerySystemInterface::Get(), nullptr);
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<VQ::RPI::PassAsset>::Uuid()), nullptr);
    }

    // The viewport context manager lives as long as the system object, not just from Initialize to
    // Shutdown. Shutdown empties its stacks but leaves the same manager in place; it disappears
    // when the object is destroyed.
    TEST_F(RPISystemTest, ShutdownEmptiesTheViewportContextManagersViewStacks)
    {
        RPISystem& system = Start();
        auto* viewports = VQ::RPI::ViewportContextRequestsInterface::Get();
        ASSERT_NE(viewports, nullptr) << "the pipeline system holds the manager";
        // The test holds the view group to the end, so the null found after Shutdown means that
        // the stack let go of it, not that the group had died.
        auto camera = std::make_shared<VQ::RPI::ViewGroup>();
        camera->Init(VQ::RPI::ViewGroup::Descriptor());
        camera->CreateMainView(VQ::Name("Camera"));
        const VQ::Name editor("Editor");
        viewports->PushViewGroup(editor, camera);
        EXPECT_EQ(viewports->GetCurrentViewGroup(editor), camera);
        system.Shutdown();
        EXPECT_EQ(VQ::RPI::ViewportContextRequestsInterface::Get(), viewports);
        EXPECT_EQ(viewports->GetCurrentViewGroup(editor), nullptr);
        m_system.reset();
        EXPECT_EQ(VQ::RPI::ViewportContextRequestsInterface::Get(), nullptr);
    }

    // A scene asset is a descriptor wrapped in an any. Creation has to check what is inside: a
    // SceneDescriptor gives a scene with its name and processors, while the integer 42 gives null
    // and one error.
    TEST_F(RPISystemTest, ScenesAreMadeFromSceneDescriptorAssets)
    {
        RPISystem& system = Start();
        RegisterTestProcessors(*VQ::RPI::FeatureProcessorFactory::Get());
        VQ::RPI::SceneDescriptor descriptor;
        descriptor.m_nameId = VQ::Name("FromAsset");
        descriptor.m_featureProcessorNames = { "MeshProcessor" };
        VQ::Data::Asset<VQ::RPI::AnyAsset> sceneAsset;
        ASSERT_TRUE(VQ::RPI::AnyAssetCreator::CreateAnyAsset(
            VQStd::any(descriptor), VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), sceneAsset));
        // The asset is built in memory and passes through no loader, so the test marks it ready by
        // hand before using it.
        sceneAsset->SetReady();
        ScenePtr scene = Scene::CreateSceneFromAsset(sceneAsset);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->GetName(), VQ::Name("FromAsset"));
        EXPECT_NE(scene->GetFeatureProcessor(VQ::Name("MeshProcessor")), nullptr);

        VQ::Data::Asset<VQ::RPI::AnyAsset> otherAsset;
        ASSERT_TRUE(VQ::RPI::AnyAssetCreator::CreateAnyAsset(VQStd::any(42), VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), otherAsset));
        otherAsset->SetReady();
        m_trace.Clear();
        EXPECT_EQ(Scene::CreateSceneFromAsset(otherAsset), nullptr);
        // Fatal on a mismatch, because the next line reads the first error and must not do so on
        // an empty list.
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_NE(m_trace.Errors()[0].find("doesn't have expected data"), std::string::npos) << m_trace.Errors()[0];
        // The assets go back to the system's handler, which the shutdown unregisters.
        scene.reset();
        sceneAsset.Reset();
        otherAsset.Reset();
        system.Shutdown();
    }

    // Calls the static Reflect on a bare context, with no system running. The table lists classes
    // with the fields they must be reflected with; the checks after it ask merely whether a class
    // is known to the context.
    TEST(RPISystemReflection, RegistersTheSettingsTheSceneDescriptorAndTheProductsButNotTheFeatureProcessorSettings)
    {
        // These tests have no fixture, so they set up the name dictionary themselves. Declared
        // before the context, it is also destroyed after it.
        VqTest::NameDictionaryScope names;
        VQ::SerializeContext context;
        RPISystem::Reflect(&context);
        const ExpectedClass cases[] = {
            { VQ::VqTypeInfo<VQ::RPI::SceneDescriptor>::Uuid(), 1, { "FeatureProcessors" } },
            { VQ::VqTypeInfo<VQ::RPI::RenderPipelineDescriptor>::Uuid(), 2,
                { "Name", "MainViewTag", "RootPassTemplate", "MaterialPipelineTag", "ExecuteOnce", "RenderSettings", "DefaultAAMethod",
                    "AllowModification", "AllowSubpassMerging" } },
            { VQ::VqTypeInfo<VQ::RPI::RPISystemDescriptor>::Uuid(), 7,
                { "CommonSrgsShaderAssetPath", "ImageSystemDescriptor", "GpuQuerySystemDescriptor", "DynamicDrawSystemDescriptor",
                    "RayTracingSystemDescriptor", "NullRenderer" } },
            { VQ::VqTypeInfo<VQ::RPI::GpuQuerySystemDescriptor>::Uuid(), 0,
                { "OcclusionQueryCount", "StatisticsQueryCount", "TimestampQueryCount", "StatisticsQueryFlags" } },
            { VQ::VqTypeInfo<VQ::RPI::AssetReference>::Uuid(), 0, { "FilePath", "AssetId" } },
        };
        for (const ExpectedClass& c : cases)
        {
            ExpectReflectedAs(context, c);
        }
        EXPECT_NE(context.FindClassData(VQ::VqTypeInfo<VQ::RPI::ResourcePoolAsset>::Uuid()), nullptr);
        EXPECT_NE(context.FindClassData(VQ::VqTypeInfo<VQ::RPI::PipelineRenderSettings>::Uuid()), nullptr);
        EXPECT_NE(context.FindClassData(VQ::VqTypeInfo<VQ::RPI::PipelineStatisticsResult>::Uuid()), nullptr);
        for (const VQ::Uuid& passRecord : { VQ::VqTypeInfo<VQ::RPI::PassAsset>::Uuid(), VQ::VqTypeInfo<VQ::RPI::PassTemplate>::Uuid(),
                 VQ::VqTypeInfo<VQ::RPI::PassRequest>::Uuid() })
        {
            EXPECT_NE(context.FindClassData(passRecord), nullptr) << "through the pass system";
        }
        EXPECT_NE(context.FindClassData(VQ::VqTypeInfo<VQ::RPI::ImageSystemDescriptor>::Uuid()), nullptr) << "through the image system";
        // The absence is checked on purpose of the test's name: reflecting this descriptor from
        // here as well would make the test fail.
        EXPECT_EQ(context.FindClassData(VQ::VqTypeInfo<VQ::RPI::FeatureProcessorDescriptor>::Uuid()), nullptr);
    }

    TEST(RPISystemReflection, GivesScriptsThePerformanceCollectionBus)
    {
        VqTest::NameDictionaryScope names;
        VQ::BehaviorContext behavior;
        RPISystem::Reflect(&behavior);
        // Looks the bus up by the name it is reflected under, so a change of that string on the
        // reflecting side fails here. The ASSERT on the result protects the read of
        // m_createHandler that follows.
        const VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName("RPIPerformaceCollectionNotificationBus");
        ASSERT_NE(bus, nullptr);
        EXPECT_NE(bus->m_createHandler, nullptr);
    }
} // namespace RpiTest

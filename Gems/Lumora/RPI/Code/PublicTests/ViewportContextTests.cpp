/*
 * Exercises a viewport context through its setters, its change events and the buses it listens on,
 * with scenes, pipelines and view groups built by one shared fixture. Most tests follow one path:
 * build a scene with a pipeline on the fixture's window, create a context through the manager,
 * connect a handler, make one change, then compare what was heard with what the context now holds.
 * A large share of them make the handler itself act, either by changing the context again or by
 * dropping its last reference in the middle of a notification. The contexts share a fixed id and
 * name, so a context has to be gone, or going, before the next one is created.
 */
#include <Tests/RPI/SceneTestSupport.h>
#include "TestPipelineSystem.h"
#include "TestWindow.h"
#include "TaggedPipeline.h"

#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Scene.h>
#include <Lumora/RPI.Public/ViewportContext.h>
#include <Lumora/RPI.Public/ViewportContextManager.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/RHI/TestRhiEnvironment.h>
#include <Tests/Support/Deadline.h>

#include <VqCore/Math/Matrix3x4.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using VQ::RPI::RenderPipeline;
        using VQ::RPI::RenderPipelinePtr;
        using VQ::RPI::Scene;
        using VQ::RPI::ScenePtr;
        using VQ::RPI::View;
        using VQ::RPI::ViewGroup;
        using VQ::RPI::ViewGroupPtr;
        using VQ::RPI::ViewPtr;
        using VQ::RPI::ViewportContextPtr;
        using VQ::RPI::ViewportContextRequestsInterface;
        using VQ::RPI::ViewType;

        // Shared setup for the tests. A test keeps its contexts, scenes and handlers in local
        // variables, so they are released before the fixture's own members are destroyed.
        class ViewportContextTest : public ::testing::Test
        {
        protected:
            // The name is more than a label: several tests tell scenes apart by GetName() and
            // compare the names a listener heard.
            ScenePtr MakeScene(const char* name)
            {
                VQ::RPI::SceneDescriptor descriptor;
                descriptor.m_nameId = VQ::Name(name);
                return Scene::CreateScene(descriptor);
            }

            //! A pipeline drawing into the window (or another), with a camera on its main view tag when one is given.
            RenderPipelinePtr AddPipeline(const ScenePtr& scene, const char* name, VqFramework::NativeWindowHandle window, ViewPtr camera = nullptr)
            {
                VQ::RPI::RenderPipelineDescriptor descriptor;
                descriptor.m_name = name;
                // The pipeline gets a single view tag, "MainCamera". The tests reach it through
                // GetMainViewTag(), which is where they look for the context's view.
                RenderPipelinePtr pipeline = CreateTaggedPipeline(descriptor, { { "MainCamera", {} } });
                // The window handle is set before the scene receives the pipeline. A context
                // already showing that scene matches pipelines by window at the moment they are
                // added, so a handle set later would come after that match.
                pipeline->SetWindowHandle(window);
                scene->AddRenderPipeline(pipeline);
                // Without a camera the helper leaves the main view tag untouched. A view found
                // there afterwards was put there by a context, which is what many tests check.
                if (camera)
                {
                    // The camera goes on after the pipeline has joined the scene. Tests that pass
                    // one create their context later still, so the context finds the view already
                    // in place.
                    pipeline->SetPersistentView(pipeline->GetMainViewTag(), camera);
                }
                return pipeline;
            }

            //! Three scenes with a pipeline on the context's window, and a context showing the first.
            struct ThreeScenes
            {
                // The struct owns the scenes as well as the context, so the two scenes not being
                // shown stay alive until a listener asks for them.
                ScenePtr m_first, m_second, m_third;
                RenderPipelinePtr m_secondPipeline, m_thirdPipeline;
                ViewportContextPtr m_context;
            };
            ThreeScenes MakeThreeScenes()
            {
                ThreeScenes made;
                made.m_first = MakeScene("First");
                AddPipeline(made.m_first, "FirstWindow", m_handle, View::CreateView(VQ::Name("Camera"), View::UsageCameraView));
                // The context is created once the first scene has its pipeline and camera, so it
                // starts with a current pipeline and a default view. The other scenes are filled
                // afterwards, while the context does not show them.
                made.m_context = Create(made.m_first);
                // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be
                // used in a function that returns one. Callers repeat the check with ASSERT before
                // they use the context.
                EXPECT_NE(made.m_context, nullptr);
                made.m_second = MakeScene("Second");
                // The second and third pipelines get no camera, so a view on either of them can
                // only be the one the context carries over.
                made.m_secondPipeline = AddPipeline(made.m_second, "SecondWindow", m_handle);
                made.m_third = MakeScene("Third");
                made.m_thirdPipeline = AddPipeline(made.m_third, "ThirdWindow", m_handle);
                return made;
            }

            //! A group with a main view, as a camera gives the context.
            static ViewGroupPtr MakeCameraGroup()
            {
                ViewGroupPtr group = std::make_shared<ViewGroup>();
                group->Init(ViewGroup::Descriptor());
                // CreateMainView supplies the view that GetView(ViewType::Default) returns. A
                // group that has only been initialised would give the context no camera to pass to
                // a pipeline.
                group->CreateMainView(VQ::Name("Camera"));
                return group;
            }

            // Makes a context on the fixture's window; the scene may be null. The manager keeps
            // track of it by id, while the returned pointer is the owner the tests release to make
            // the context go.
            ViewportContextPtr Create(const ScenePtr& scene)
            {
                ViewportContextRequestsInterface::CreationParameters params;
                params.m_device = &m_rhi.Device(0);
                params.m_windowHandle = m_handle;
                params.m_renderScene = scene;
                // Tests use this same 7 to look the context up in the manager and to address it on
                // the request bus, so changing it here means changing it there too.
                params.m_id = 7;
                // The name "Main" is also the address the render preparation test connects to on
                // the notification bus.
                return m_manager.CreateViewportContext(VQ::Name("Main"), params);
            }

            // Members are built from top to bottom and destroyed from bottom to top. The
            // environment, trace, pipeline system and factory therefore exist before the window
            // and the manager, and outlive them.
            VqTest::Rhi::TestRhiEnvironment m_rhi;
            // Collects reported errors and asserts as text. Tests clear it just before the step
            // they examine, so that messages from the setup do not enter an exact comparison.
            VqTest::RecordingTrace m_trace;
            TestPipelineSystem m_pipeline;
            TestFeatureProcessorFactory m_factory;
            // These two integers are never read. Their addresses serve as two distinct, non-null
            // window handles.
            int m_windowObjects[2] = {};
            VqFramework::NativeWindowHandle m_handle = &m_windowObjects[0];
            VqFramework::NativeWindowHandle m_otherWindow = &m_windowObjects[1];
            // Initialised from m_handle, so it must stay declared below it: default member
            // initialisers run in declaration order.
            TestWindow m_window{ m_handle };
            // Declared last, so it is destroyed first, while the window, the pipeline system and
            // the environment it was used with still exist.
            VQ::RPI::ViewportContextManager m_manager;
        };
    } // namespace

    TEST_F(ViewportContextTest, AZeroResolutionGivesAOneByOneViewport)
    {
        // The size is set before the context is created, because the test is about the size a
        // context starts with. 0 by 0 has to come out as 1 by 1.
        m_window.SetSize(0, 0);
        ViewportContextPtr context = Create(nullptr);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->GetViewportSize().m_width, 1u);
        EXPECT_EQ(context->GetViewportSize().m_height, 1u);
        int signals = 0;
        VQ::RPI::ViewportContext::SizeChangedEvent::Handler sized([&signals](VqFramework::WindowSize) { ++signals; });
        context->ConnectSizeChangedHandler(sized);
        context->OnResolutionChanged(800, 600);
        context->OnResolutionChanged(800, 600);
        // Two calls, one signal: the first goes from 1x1 to 800x600, and the second brings the
        // size already held and is not told.
        EXPECT_EQ(signals, 1);
    }

    // A context always has a group: every change of scene, pipeline or camera goes through it.
    TEST_F(ViewportContextTest, ANullViewGroupIsRefusedAndTheGroupKept)
    {
        ViewportContextPtr context = Create(nullptr);
        ASSERT_NE(context, nullptr);
        // The test keeps its own reference to the group, so that it can compare both the group and
        // its default view after the refused call.
        const ViewGroupPtr group = MakeCameraGroup();
        context->SetViewGroup(group);
        m_trace.Clear();

        context->SetViewGroup(nullptr);
        // The whole list is compared, so the refusal has to be reported once and nothing else may
        // be reported with it.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ViewportContext: A viewport context needs a view group; it keeps the one it has" });
        EXPECT_EQ(context->GetViewGroup(), group);

        ScenePtr scene = MakeScene("Scene");
        RenderPipelinePtr pipeline = AddPipeline(scene, "Window", m_handle);
        // The refused null must leave the context working. A scene set afterwards still supplies
        // its window pipeline, and that pipeline still receives the kept group's default view.
        context->SetRenderScene(scene);
        EXPECT_EQ(context->GetCurrentPipeline(), pipeline);
        EXPECT_EQ(pipeline->GetFirstView(pipeline->GetMainViewTag()), group->GetView(ViewType::Default));
    }

    TEST_F(ViewportContextTest, TheFirstSceneFillsTheGroupAndALaterSceneTakesItsViews)
    {
        ScenePtr first = MakeScene("First");
        ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        RenderPipelinePtr firstPipeline = AddPipeline(first, "FirstWindow", m_handle, camera);
        // A second pipeline in the same scene on another window. The context must pick by window,
        // not take whatever the scene holds.
        AddPipeline(first, "Elsewhere", m_otherWindow);

        ViewportContextPtr context = Create(first);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->GetCurrentPipeline(), firstPipeline);

        int sceneSignals = 0;
        VQ::RPI::ViewportContext::SceneChangedEvent::Handler sceneChanged([&sceneSignals](ScenePtr) { ++sceneSignals; });
        // Connected after creation, so the scene given to Create is not counted and the signal
        // below comes from SetRenderScene alone.
        context->ConnectSceneChangedHandler(sceneChanged);
        context->SetRenderScene(first);
        EXPECT_EQ(sceneSignals, 1) << "the same scene signals again and changes nothing";
        EXPECT_EQ(context->GetCurrentPipeline(), firstPipeline);

        // The group's own view moves into the next scene's window pipeline.
        ViewGroupPtr group = std::make_shared<ViewGroup>();
        group->Init(ViewGroup::Descriptor());
        group->CreateMainView(VQ::Name("Own"));
        // Kept to compare by pointer: the same view object has to turn up in the first pipeline,
        // in the second one and as the context's default view.
        ViewPtr own = group->GetView(ViewType::Default);
        int defaultViewSignals = 0;
        VQ::RPI::ViewportContext::ViewChangedEvent::Handler viewChanged([&defaultViewSignals](ViewPtr) { ++defaultViewSignals; });
        context->ConnectDefaultViewChangedHandler(viewChanged);
        context->SetViewGroup(group);
        // Changing the group is heard through the default view event, once, and the new view
        // replaces the camera on the current pipeline.
        EXPECT_EQ(defaultViewSignals, 1);
        EXPECT_EQ(firstPipeline->GetFirstView(firstPipeline->GetMainViewTag()), own);

        ScenePtr second = MakeScene("Second");
        // This pipeline starts without a view, so finding the group's view on it shows that the
        // change of scene put it there.
        RenderPipelinePtr secondPipeline = AddPipeline(second, "SecondWindow", m_handle);
        context->SetRenderScene(second);
        EXPECT_EQ(context->GetCurrentPipeline(), secondPipeline);
        EXPECT_EQ(secondPipeline->GetFirstView(secondPipeline->GetMainViewTag()), own);
        EXPECT_EQ(context->GetDefaultView(), own);
    }

    // A listener told of the new scene's pipeline may move the context on to yet another scene: the last scene its
    // listeners hear of is the one it shows, each change heard once.
    TEST_F(ViewportContextTest, AListenerThatChangesTheSceneDuringAChangeIsTheLastOneHeard)
    {
        const ThreeScenes scenes = MakeThreeScenes();
        const ViewportContextPtr& context = scenes.m_context;
        ASSERT_NE(context, nullptr);
        const ScenePtr& second = scenes.m_second;
        const ScenePtr& third = scenes.m_third;
        const RenderPipelinePtr& thirdPipeline = scenes.m_thirdPipeline;

        std::vector<ScenePtr> heard;
        // The handler takes the scene by value, so the recorded pointers keep the scenes alive and
        // their names can be read at the end.
        VQ::RPI::ViewportContext::SceneChangedEvent::Handler sceneChanged([&heard](ScenePtr scene) { heard.push_back(scene); });
        context->ConnectSceneChangedHandler(sceneChanged);
        VQ::RPI::ViewportContext::PipelineChangedEvent::Handler pipelineChanged(
            [&](RenderPipelinePtr pipeline)
            {
                // Answering only the second scene's pipeline is what ends the chain: the third
                // scene's pipeline arrives here too and is let through. A null pipeline is skipped
                // before it is dereferenced.
                if (pipeline && pipeline->GetScene() == second.get())
                {
                    context->SetRenderScene(third);
                }
            });
        context->ConnectCurrentPipelineChangedHandler(pipelineChanged);

        // One outer call, two changes: it makes Second's pipeline current, the listener hears of
        // that and sets Third from inside, and the outer call then resumes with Third already
        // shown.
        context->SetRenderScene(second);
        EXPECT_EQ(context->GetRenderScene(), third);
        EXPECT_EQ(context->GetCurrentPipeline(), thirdPipeline);
        // Third's pipeline had no camera of its own, so this shows that the nested change
        // completed its view setup as well.
        EXPECT_EQ(thirdPipeline->GetFirstView(thirdPipeline->GetMainViewTag()), context->GetDefaultView());
        std::vector<std::string> names;
        for (const ScenePtr& scene : heard)
        {
            // Names instead of pointers make a failed comparison readable. "none" stands for a
            // null scene.
            names.push_back(scene ? scene->GetName().GetCStr() : "none");
        }
        // Second is missing because the listener replaces it during the pipeline notice, before
        // the scene listeners are told. They hear the scene that stayed, and hear it once although
        // two calls were running.
        EXPECT_EQ(names, std::vector<std::string>{ "Third" });
    }

    // The first listener told of the new scene's pipeline moves the context on to another scene (or to none): the
    // listeners after it hear each pipeline once, never a null one, and end on the one the context holds.
    TEST_F(ViewportContextTest, APipelineChangedByAListenerOfItsChangeIsTheLastEveryListenerHears)
    {
        for (const bool toNone : { false, true })
        {
            SCOPED_TRACE(toNone ? "moved on to no scene" : "moved on to another scene");
            // Built anew for each variant, because the first pass leaves its context on another
            // scene with its pipelines already given views.
            const ThreeScenes scenes = MakeThreeScenes();
            const ViewportContextPtr& context = scenes.m_context;
            ASSERT_NE(context, nullptr);

            bool moved = false;
            VQ::RPI::ViewportContext::PipelineChangedEvent::Handler mover(
                [&](RenderPipelinePtr)
                {
                    // std::exchange returns the old value and sets the flag in one step, so the
                    // first notice is answered and later ones are not. The flag is already set
                    // when the nested change tells this same handler again.
                    if (!std::exchange(moved, true))
                    {
                        // Runs inside the notification for the second scene's pipeline, before the
                        // recorder connected after it has heard anything.
                        context->SetRenderScene(toNone ? nullptr : scenes.m_third);
                    }
                });
            std::vector<RenderPipelinePtr> heard;
            VQ::RPI::ViewportContext::PipelineChangedEvent::Handler recorder([&heard](RenderPipelinePtr pipeline) { heard.push_back(pipeline); });
            // The order of connection matters: the mover has to be told first, so that the
            // recorder is still waiting when the pipeline changes again.
            context->ConnectCurrentPipelineChangedHandler(mover);
            context->ConnectCurrentPipelineChangedHandler(recorder);
            context->SetRenderScene(scenes.m_second);
            const RenderPipelinePtr held = context->GetCurrentPipeline();
            // With another scene the context ends on the third pipeline, and the recorder should
            // have heard the second and then the third. With no scene it ends on null, and the
            // recorder should have heard the second.
            EXPECT_EQ(held, toNone ? nullptr : scenes.m_thirdPipeline);
            // This holds for the move to no scene as well: losing the pipeline is not told as a
            // change to null.
            EXPECT_EQ(std::count(heard.begin(), heard.end(), nullptr), 0) << "a pipeline change told with no pipeline";
            EXPECT_NE(std::find(heard.begin(), heard.end(), scenes.m_secondPipeline), heard.end())
                << "every listener of one telling hears the pipeline it tells, not one a listener set meanwhile";
            // After a move to no scene there is no held pipeline to compare with, and the last one
            // heard is a pipeline the context has already dropped.
            if (held)
            {
                ASSERT_FALSE(heard.empty());
                EXPECT_EQ(heard.back(), held) << "a listener left with a pipeline the context no longer shows";
            }
            // Each pipeline is heard before the one that replaced it, never after.
            const auto firstThird = std::find(heard.begin(), heard.end(), scenes.m_thirdPipeline);
            // The count runs from the first hearing of the third pipeline to the end. If the third
            // was never heard, as after a move to no scene, the range is empty and the count is 0.
            EXPECT_EQ(std::count(firstThird, heard.end(), scenes.m_secondPipeline), 0) << "the replaced pipeline heard after its replacement";
        }
    }

    TEST_F(ViewportContextTest, ListenersThatAnswerEveryPipelineChangeWithAnotherAreStoppedAndReported)
    {
        ScenePtr scenes[2] = { MakeScene("First"), MakeScene("Second") };
        // Both scenes need a pipeline on the window. A change to no pipeline is not announced, so
        // without one the listener would not be told and the chain would end by itself.
        AddPipeline(scenes[0], "FirstWindow", m_handle);
        AddPipeline(scenes[1], "SecondWindow", m_handle);
        ViewportContextPtr context = Create(nullptr);
        ASSERT_NE(context, nullptr);
        // Lets the test silence the listener without disconnecting it, so that the last change
        // goes through with the same handler still attached.
        bool flipping = true;
        std::size_t changes = 0;
        VQ::RPI::ViewportContext::PipelineChangedEvent::Handler flipper(
            [&](RenderPipelinePtr)
            {
                if (flipping)
                {
                    // The counter goes up before it is used, so the answers alternate against the
                    // scene just set: scenes[0] is answered with index 1 % 2 = 1, that one with 2
                    // % 2 = 0, and so on. Each answer is thus a real change.
                    context->SetRenderScene(scenes[++changes % 2]);
                }
            });
        context->ConnectCurrentPipelineChangedHandler(flipper);
        m_trace.Clear();
        context->SetRenderScene(scenes[0]);
        // Switched off before the context is used again; otherwise the next change would start the
        // same chain once more.
        flipping = false;
        ASSERT_FALSE(m_trace.Errors().empty());
        // Only the first message is compared, so further reports after it do not fail the test.
        EXPECT_EQ(m_trace.Errors().front(),
            "ViewportContext: The listeners of the current pipeline still change it after 1024 changes; the rest are told no more");
        // The context works on: it shows the scene it was last given.
        context->SetRenderScene(scenes[0]);
        // ASSERT, because the next line dereferences the pipeline.
        ASSERT_TRUE(context->GetCurrentPipeline());
        EXPECT_EQ(context->GetCurrentPipeline()->GetScene(), scenes[0].get());
    }

    TEST_F(ViewportContextTest, ListenersThatAnswerEveryChangeOfTheContextWithAnotherAreStoppedAndReported)
    {
        using VQ::RPI::ViewportContext;
        using Connection = std::shared_ptr<void>;
        using Heard = std::function<void(ViewportContext&)>;
        // These scenes have no pipelines: the scene event is told for the scene itself, so the row
        // does not depend on a current pipeline.
        ScenePtr scenes[2] = { MakeScene("First"), MakeScene("Second") };
        // Two groups with separate main views, so that swapping them is also a change of default
        // view, which is the event that row listens to.
        const ViewGroupPtr groups[2] = { MakeCameraGroup(), MakeCameraGroup() };
        //! A handler of the event that the given call connects, calling heard whatever the event carries.
        const auto connected = [](auto handlerType, ViewportContext& context, Heard heard, auto connect)
        {
            // The handler's type arrives as an empty std::type_identity value, so no handler has
            // to be built just to name it. The handler lives on the heap because the event refers
            // to this very object after the function returns.
            auto handler = std::make_shared<typename decltype(handlerType)::type>([&context, heard](auto&&...) { heard(context); });
            connect(context, *handler);
            // Converting to shared_ptr<void> hides the handler's type but keeps its deleter.
            // Handlers of different events fit one Connection type, and dropping the Connection
            // still destroys the right one.
            return Connection(handler);
        };
        // One kind of change: its label, how to listen for it and how to cause it. The test body
        // can then be the same for events with different argument types.
        struct Row
        {
            // Also inserted into the expected error text, so it has to match the words the context
            // uses for that value.
            const char* what;
            std::function<Connection(ViewportContext&, Heard)> connect;
            //! Another value than the context holds.
            std::function<void(ViewportContext&)> changeAgain;
        };
        // Each changeAgain reads what the context holds and picks the other of two values: a width
        // of 800 gives 640 and any other gives 800; a factor of 1 gives 2 and any other gives 1.
        // This way every answer is a change.
        const Row rows[] = {
            { "viewport size",
                [&](ViewportContext& context, Heard heard)
                {
                    return connected(std::type_identity<ViewportContext::SizeChangedEvent::Handler>(), context, heard,
                        [](ViewportContext& c, auto& h) { c.ConnectSizeChangedHandler(h); });
                },
                [](ViewportContext& context) { context.OnResolutionChanged(context.GetViewportSize().m_width == 800 ? 640 : 800, 600); } },
            { "DPI scaling factor",
                [&](ViewportContext& context, Heard heard)
                {
                    return connected(std::type_identity<ViewportContext::ScalarChangedEvent::Handler>(), context, heard,
                        [](ViewportContext& c, auto& h) { c.ConnectDpiScalingFactorChangedHandler(h); });
                },
                [](ViewportContext& context) { context.OnDpiScaleFactorChanged(context.GetDpiScalingFactor() == 1.0f ? 2.0f : 1.0f); } },
            { "render scene",
                [&](ViewportContext& context, Heard heard)
                {
                    return connected(std::type_identity<ViewportContext::SceneChangedEvent::Handler>(), context, heard,
                        [](ViewportContext& c, auto& h) { c.ConnectSceneChangedHandler(h); });
                },
                [&](ViewportContext& context) { context.SetRenderScene(context.GetRenderScene() == scenes[0] ? scenes[1] : scenes[0]); } },
            { "view group",
                [&](ViewportContext& context, Heard heard)
                {
                    // A view group has no event of its own here. The row listens for the default
                    // view, which changes because the two groups have different main views.
                    return connected(std::type_identity<ViewportContext::ViewChangedEvent::Handler>(), context, heard,
                        [](ViewportContext& c, auto& h) { c.ConnectDefaultViewChangedHandler(h); });
                },
                [&](ViewportContext& context) { context.SetViewGroup(context.GetViewGroup() == groups[0] ? groups[1] : groups[0]); } },
        };
        // Unstopped, the walk would go on for ever: the listener gives up past this many answers, so that the test
        // ends either way.
        constexpr std::size_t GiveUp = 5000;
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.what);
            VqTest::Deadline deadline(row.what, std::chrono::seconds(60));
            ViewportContextPtr context = Create(nullptr);
            ASSERT_NE(context, nullptr);
            // Done before anyone listens, so the context leaves its initial value and is on one of
            // the row's two alternating ones. A context without a scene, for instance, moves to
            // scenes[0].
            row.changeAgain(*context);
            std::size_t answers = 0;
            Connection answering = row.connect(*context,
                [&answers, &row](ViewportContext& changed)
                {
                    // The listener calls back into the context from its own notification, so this
                    // bound is the test's own way out if the context does not stop the chain.
                    if (answers < GiveUp)
                    {
                        ++answers;
                        row.changeAgain(changed);
                    }
                });
            // Drops whatever creation and the first change reported, because the errors are
            // compared as a complete list below.
            m_trace.Clear();
            row.changeAgain(*context);
            // The context should stop after 1024 changes, far below the 5000 at which the listener
            // gives up. Reaching GiveUp would mean the listener ended the chain and not the
            // context.
            EXPECT_LT(answers, GiveUp) << "the listener was told for as long as it answered";
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ViewportContext: The listeners of the " + std::string(row.what) +
                " still change it after 1024 changes; the rest are told no more" });

            // The context works on: the next change is told once.
            answering.reset();
            int heard = 0;
            // Connected after the answering handler has been destroyed, so one change with no
            // reply to it should give exactly one call.
            const Connection counting = row.connect(*context, [&heard](ViewportContext&) { ++heard; });
            row.changeAgain(*context);
            EXPECT_EQ(heard, 1);
            // Released while the counting handler is still in scope, so the context's event goes
            // before the handler connected to it.
            context = nullptr;
        }
    }

    namespace
    {
        //! A listener that changes the context again from inside the change's notification leaves every listener
        //! on the value the context holds: the ones after it hear the value it left first and the new one last. It
        //! may also set again the value the context holds, which must not be told over and over (unmended, that
        //! recursed until the stack overflowed).
        template <class Event, class Value, class Connect, class Set, class Get, class Told, class Name>
        void ExpectEveryListenerLeftOnTheHeldValue(VQ::RPI::ViewportContext& context, Connect connect, Set set, Get get, Told told, Name name,
            const std::vector<Value>& values)
        {
            // The three values must differ from one another, both as set and as told. The mover
            // recognises the second by comparison, and the names heard are compared as well.
            const Value& first = values[0];
            const Value& second = values[1];
            const Value& third = values[2];
            // In the second pass the mover also sets the held value again when it hears the third.
            // The later listener must still hear two values, so setting an unchanged value must
            // not start another round.
            for (const bool asksAgain : { false, true })
            {
                set(context, first);
                // Set up after the context was put on the first value and before the listeners are
                // connected, so neither that step nor the third value left by an earlier pass is
                // recorded.
                std::vector<std::string> laterHeard;
                typename Event::Handler mover(
                    [&](auto heard)
                    {
                        // The event may carry something other than what was set, so the second
                        // value goes through told before it is compared. For view groups that
                        // means comparing default views.
                        if (heard == told(second))
                        {
                            set(context, third);
                        }
                        else if (asksAgain)
                        {
                            set(context, get(context));
                        }
                    });
                // Stands for the listeners that come after the one making the change. It is local
                // to the pass, as the mover is, so both are gone before the next pass sets the
                // first value.
                typename Event::Handler later([&](auto heard) { laterHeard.push_back(name(heard)); });
                // The mover is connected first, so it sets the third value while the later
                // listener has not yet been told of the second.
                connect(context, mover);
                connect(context, later);
                set(context, second);
                // Traced for the viewport size: 800x600 is set, the mover answers with 1024x768,
                // the context holds 1024x768, and the later listener has heard "800x600" and then
                // "1024x768".
                EXPECT_EQ(get(context), third);
                EXPECT_EQ(laterHeard, (std::vector<std::string>{ name(told(second)), name(told(third)) }))
                    << "the last value heard is the one the context holds (asks again: " << asksAgain << ")";
            }
        }
    } // namespace

    TEST_F(ViewportContextTest, AListenerThatChangesTheContextAgainFromTheChangeLeavesEveryListenerOnTheLastValue)
    {
        using VQ::RPI::ViewportContext;
        ViewportContextPtr context = Create(MakeScene("First"));
        ASSERT_NE(context, nullptr);
        // For events that carry the very value that was set, so nothing needs converting before a
        // comparison.
        const auto same = [](const auto& value) { return value; };

        // The traces in this test share one scope and add up, so a failure in a later section also
        // lists the earlier names. The one added last names the section that failed.
        SCOPED_TRACE("scene");
        // After the context the arguments are: connect, set, get, what the event carries for a
        // value, its readable name, and the three values. The first value here is the scene the
        // context was created with.
        ExpectEveryListenerLeftOnTheHeldValue<ViewportContext::SceneChangedEvent>(
            *context, [](ViewportContext& c, ViewportContext::SceneChangedEvent::Handler& h) { c.ConnectSceneChangedHandler(h); },
            [](ViewportContext& c, const ScenePtr& scene) { c.SetRenderScene(scene); },
            [](ViewportContext& c) { return c.GetRenderScene(); }, same,
            [](const ScenePtr& scene) { return std::string(scene ? scene->GetName().GetCStr() : "none"); },
            std::vector<ScenePtr>{ context->GetRenderScene(), MakeScene("Second"), MakeScene("Third") });

        SCOPED_TRACE("view group");
        std::vector<ViewGroupPtr> groups;
        for (const char* name : { "First", "Second", "Third" })
        {
            // Each group's main view carries the name that the later listener's record is compared
            // with.
            groups.push_back(std::make_shared<ViewGroup>());
            groups.back()->Init(ViewGroup::Descriptor());
            groups.back()->CreateMainView(VQ::Name(name));
        }
        // What is set and read back is the group, but the event carries a view. The fourth
        // function turns a group into its default view so that the two can be compared.
        ExpectEveryListenerLeftOnTheHeldValue<ViewportContext::ViewChangedEvent>(
            *context, [](ViewportContext& c, ViewportContext::ViewChangedEvent::Handler& h) { c.ConnectDefaultViewChangedHandler(h); },
            [](ViewportContext& c, const ViewGroupPtr& group) { c.SetViewGroup(group); },
            [](ViewportContext& c) { return c.GetViewGroup(); },
            [](const ViewGroupPtr& group) { return group->GetView(ViewType::Default); },
            [](const ViewPtr& view) { return std::string(view ? view->GetName().GetCStr() : "none"); }, groups);

        SCOPED_TRACE("DPI scaling factor");
        // The factors are whole numbers, so multiplying by 100 and cutting to an integer gives
        // exact and distinct names: 1.0 becomes "100", 2.0 "200" and 3.0 "300".
        ExpectEveryListenerLeftOnTheHeldValue<ViewportContext::ScalarChangedEvent>(
            *context, [](ViewportContext& c, ViewportContext::ScalarChangedEvent::Handler& h) { c.ConnectDpiScalingFactorChangedHandler(h); },
            [](ViewportContext& c, float factor) { c.OnDpiScaleFactorChanged(factor); },
            [](ViewportContext& c) { return c.GetDpiScalingFactor(); }, same,
            [](float factor) { return std::to_string(static_cast<int>(factor * 100)); }, std::vector<float>{ 1.0f, 2.0f, 3.0f });

        SCOPED_TRACE("viewport size");
        using VqFramework::WindowSize;
        // OnResolutionChanged takes width and height separately, while the event and
        // GetViewportSize use one WindowSize, so the setter takes the pair apart.
        ExpectEveryListenerLeftOnTheHeldValue<ViewportContext::SizeChangedEvent>(
            *context, [](ViewportContext& c, ViewportContext::SizeChangedEvent::Handler& h) { c.ConnectSizeChangedHandler(h); },
            [](ViewportContext& c, WindowSize size) { c.OnResolutionChanged(size.m_width, size.m_height); },
            [](ViewportContext& c) { return c.GetViewportSize(); }, same,
            [](WindowSize size) { return std::to_string(size.m_width) + "x" + std::to_string(size.m_height); },
            std::vector<WindowSize>{ { 640, 480 }, { 800, 600 }, { 1024, 768 } });
    }

    // The last owner may let the context go from inside the notice of a change: nothing of the context is touched
    // afterwards (unmended, valgrind saw reads of its freed memory).
    TEST_F(ViewportContextTest, AListenerMayLetTheContextGoWhileHearingOfAChange)
    {
        using VQ::RPI::ViewportContext;
        ScenePtr other = MakeScene("Other");
        ViewGroupPtr group = std::make_shared<ViewGroup>();
        group->Init(ViewGroup::Descriptor());
        group->CreateMainView(VQ::Name("Own"));
        // The changes take the context by reference and not by shared pointer, since an extra
        // owner would keep it alive and the listener's reset would no longer be the last release.
        const std::pair<const char*, std::function<void(ViewportContext&)>> changes[] = {
            { "scene", [&](ViewportContext& c) { c.SetRenderScene(other); } },
            { "view group", [&](ViewportContext& c) { c.SetViewGroup(group); } },
            { "DPI scaling factor", [](ViewportContext& c) { c.OnDpiScaleFactorChanged(2.0f); } },
        };
        for (const auto& [what, change] : changes)
        {
            SCOPED_TRACE(what);
            ViewportContextPtr context = Create(MakeScene("First"));
            ASSERT_NE(context, nullptr);
            int heard = 0;
            // A generic lambda, so one body serves events that carry a scene, a view or a number.
            // The handlers hold copies of it, but the copies share the same counter and context
            // pointer by reference.
            const auto letGo = [&](auto)
            {
                ++heard;
                context.reset();
            };
            ViewportContext::SceneChangedEvent::Handler sceneHeard(letGo);
            ViewportContext::ViewChangedEvent::Handler viewHeard(letGo);
            ViewportContext::ScalarChangedEvent::Handler factorHeard(letGo);
            // All three events are connected for every change, so a total of one also shows that
            // no other event is told after the context has gone.
            context->ConnectSceneChangedHandler(sceneHeard);
            context->ConnectDefaultViewChangedHandler(viewHeard);
            context->ConnectDpiScalingFactorChangedHandler(factorHeard);
            // The call goes through a plain reference because the pointer is emptied while it
            // runs. The reference dangles once change returns and must not be used after that.
            ViewportContext& going = *context;
            change(going);
            EXPECT_EQ(context, nullptr);
            EXPECT_EQ(heard, 1);
        }
    }

    TEST_F(ViewportContextTest, AContextLetGoByAListenerOfItsRenderPreparationStillTellsItById)
    {
        //! Closes the viewport when it hears by name that its scene prepares a frame; counts what it hears by id.
        class Closing final
            : public VQ::RPI::ViewportContextNotificationBus::Handler
            , public VQ::RPI::ViewportContextIdNotificationBus::Handler
        {
        public:
            // Keeps a reference to the test's own pointer. Copying the shared pointer would add an
            // owner, and setting it to null would then not let the context go.
            explicit Closing(ViewportContextPtr& context)
                : m_context(context)
            {
                // Has to be the name given in Create, or the listener by name would not be the one
                // that closes the context.
                VQ::RPI::ViewportContextNotificationBus::Handler::BusConnect(VQ::Name("Main"));
                // Reads the id from the context, so the listener must be constructed while the
                // context still exists. The connection itself uses the id and does not need the
                // context later.
                VQ::RPI::ViewportContextIdNotificationBus::Handler::BusConnect(context->GetId());
            }
            ~Closing() override
            {
                VQ::RPI::ViewportContextIdNotificationBus::Handler::BusDisconnect();
                VQ::RPI::ViewportContextNotificationBus::Handler::BusDisconnect();
            }
            void OnViewportPrepareRenderBegin() override { Heard(); }
            void OnViewportPrepareRenderEnd() override { Heard(); }
            int m_heardById = 0;

        private:
            // Uses the shared pointer as its state: the call that finds it set empties it, and
            // calls that find it empty are counted. One notice by name followed by one by id
            // therefore leaves the count at 1.
            void Heard()
            {
                // Both buses call the same override: the first call is the one by name.
                if (m_context)
                {
                    m_context = nullptr;
                }
                else
                {
                    ++m_heardById;
                }
            }
            ViewportContextPtr& m_context;
        };
        using Notification = void (VQ::RPI::SceneNotification::*)();
        // Begin and end of the preparation are separate notifications, and the context passes each
        // on by name and by id, so both are tried with a context of their own.
        const std::pair<const char*, Notification> rows[] = {
            { "begin", &VQ::RPI::SceneNotification::OnBeginPrepareRender },
            { "end", &VQ::RPI::SceneNotification::OnEndPrepareRender },
        };
        for (const auto& [name, notification] : rows)
        {
            SCOPED_TRACE(name);
            ScenePtr scene = MakeScene("World");
            ViewportContextPtr context = Create(scene);
            ASSERT_NE(context, nullptr);
            // Created after the context and declared below it, so the pointer it refers to is
            // still there when it disconnects.
            Closing closing(context);
            // The telling by id read the context the listener by name had let go of (shown under valgrind).
            VQ::RPI::SceneNotificationBus::Event(scene->GetId(), notification);
            EXPECT_EQ(context, nullptr);
            EXPECT_EQ(closing.m_heardById, 1) << "the listeners by id are told all the same";
        }
    }

    TEST_F(ViewportContextTest, AContextLetGoByAListenerOfItsPipelinesViewGoesWithoutTouchingIt)
    {
        //! Closes the viewport on the given telling of a persistent view change in the scene (the context takes its
        //! view out of the pipeline, then puts it back: two tellings).
        class Closing final : public VQ::RPI::SceneNotificationBus::Handler
        {
        public:
            // Connects to the scene's bus and not to the context, so the notice that closes the
            // context comes from the scene while the context is working on its pipeline.
            Closing(const ScenePtr& scene, ViewportContextPtr& context)
                : m_context(context)
            {
                BusConnect(scene->GetId());
            }
            ~Closing() { BusDisconnect(); }
            void OnPipelinePersistentViewChanged(RenderPipeline*, VQ::RPI::PipelineViewTag, ViewPtr, ViewPtr) override
            {
                // The test for 0 comes first, so tellings before the listener is armed are not
                // even counted and m_heard starts from 0 at the call under test.
                if (m_closeOn != 0 && ++m_heard == m_closeOn)
                {
                    m_context = nullptr;
                }
            }
            // Which telling closes the context, counted from 1. The initial 0 means none.
            int m_closeOn = 0;
            int m_heard = 0;

        private:
            ViewportContextPtr& m_context;
        };
        // 1 lets the context go while its view is being taken out of the pipeline, 2 while the
        // view is being put back.
        for (const int closeOn : { 1, 2 })
        {
            SCOPED_TRACE(closeOn);
            ScenePtr scene = MakeScene("World");
            AddPipeline(scene, "Mine", m_handle);
            ViewportContextPtr context = Create(scene);
            ASSERT_NE(context, nullptr);
            // The test keeps the group, so the group and its view outlive the context whichever
            // telling closes it.
            const ViewGroupPtr group = MakeCameraGroup();
            context->SetViewGroup(group);
            // Without a current pipeline the context would have no view to take out or put back,
            // and the listener would not be told.
            ASSERT_NE(context->GetCurrentPipeline(), nullptr);
            // Connected to the scene, it hears its views at once; it closes only what it hears from here on.
            Closing closing(scene, context);
            closing.m_closeOn = closeOn;
            // The same group again re-registers its view with the window's pipeline. Unmended, the rest of the call
            // went on through the freed context (a crash, shown under valgrind).
            context->SetViewGroup(group);
            EXPECT_EQ(context, nullptr);
            // With closeOn at 1, putting the view back after the context has gone would be a
            // second telling and leave the counter at 2.
            EXPECT_EQ(closing.m_heard, closeOn) << "nothing more is changed once the context is gone";
        }
    }

    TEST_F(ViewportContextTest, PipelinesOfTheWindowComeAndGoWithTheScene)
    {
        ScenePtr scene = MakeScene("World");
        ViewportContextPtr context = Create(scene);
        ViewGroupPtr group = std::make_shared<ViewGroup>();
        group->Init(ViewGroup::Descriptor());
        group->CreateMainView(VQ::Name("Camera"));
        ViewPtr camera = group->GetView(ViewType::Default);
        // The group is set while the scene has no pipeline, so its view has to wait in the context
        // until a pipeline for the window arrives.
        context->SetViewGroup(group);
        EXPECT_EQ(context->GetCurrentPipeline(), nullptr);

        std::vector<RenderPipelinePtr> announced;
        VQ::RPI::ViewportContext::PipelineChangedEvent::Handler pipelineChanged([&announced](RenderPipelinePtr p) { announced.push_back(p); });
        context->ConnectCurrentPipelineChangedHandler(pipelineChanged);
        AddPipeline(scene, "Elsewhere", m_otherWindow);
        EXPECT_EQ(context->GetCurrentPipeline(), nullptr) << "another window's pipeline leaves the context alone";
        // Adding the pipeline to the scene is enough: by the time the helper returns, the context
        // has made it current, announced it and given it the camera.
        RenderPipelinePtr mine = AddPipeline(scene, "Mine", m_handle);
        EXPECT_EQ(context->GetCurrentPipeline(), mine);
        // The one entry also shows that the pipeline added for the other window was not announced.
        EXPECT_EQ(announced, std::vector<RenderPipelinePtr>{ mine });
        EXPECT_EQ(mine->GetFirstView(mine->GetMainViewTag()), camera);

        scene->RemoveRenderPipeline(VQ::Name("Elsewhere"));
        EXPECT_EQ(context->GetCurrentPipeline(), mine) << "a pipeline that is not current changes nothing";
        // The current pipeline leaves the scene, and the context must drop it although nobody
        // calls the context itself.
        scene->RemoveRenderPipeline(VQ::Name("Mine"));
        EXPECT_EQ(context->GetCurrentPipeline(), nullptr);
    }

    TEST_F(ViewportContextTest, AContextLetGoByAListenerOfWhatItAnnouncesGoesAndLeavesItsPipelinesAlone)
    {
        // Whose notification lets the context go. The view matrix listener belongs to the view
        // group, while the other two belong to the context.
        enum class Listener
        {
            Pipeline,
            DefaultView,
            ViewMatrix,
        };
        // What the test does to bring the notification about.
        enum class Trigger
        {
            WindowPipelineAdded,
            SceneChanged,
            ViewGroupChanged,
        };
        struct Case
        {
            const char* name;
            Listener listener;
            Trigger trigger;
        };
        const Case cases[] = {
            { "the pipeline of a window pipeline the scene adds", Listener::Pipeline, Trigger::WindowPipelineAdded },
            { "the pipeline of a new scene", Listener::Pipeline, Trigger::SceneChanged },
            { "the default view of a new view group", Listener::DefaultView, Trigger::ViewGroupChanged },
            { "the view matrix of a new view group", Listener::ViewMatrix, Trigger::ViewGroupChanged },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            ScenePtr scene = MakeScene("World");
            ScenePtr other = MakeScene("Other");
            // Shares the context's window but sits in the other scene, so it becomes current only
            // in the case that changes the scene.
            RenderPipelinePtr otherPipeline = AddPipeline(other, "Other", m_handle);
            ViewportContextPtr context = Create(scene);
            ASSERT_NE(context, nullptr);
            ViewGroupPtr group = std::make_shared<ViewGroup>();
            group->Init(ViewGroup::Descriptor());
            group->CreateMainView(VQ::Name("Camera"));
            // Gives the context a camera before any handler is connected. A pipeline it takes up
            // would normally receive that camera, which makes the check for an empty view below
            // meaningful.
            context->SetViewGroup(group);
            // The caller holds the context by a plain pointer only, as the scene's bus does.
            VQ::RPI::ViewportContext* const raw = context.get();
            ViewGroupPtr nextGroup = std::make_shared<ViewGroup>();
            nextGroup->Init(ViewGroup::Descriptor());
            nextGroup->CreateMainView(VQ::Name("Next camera"));
            int heard = 0;
            const auto letGo = [&]
            {
                ++heard;
                context.reset(); // the last reference: the context goes inside its own announcement
            };
            // All three handlers are built for each case, but the switch connects just one, so the
            // count of 1 belongs to the listener being tested.
            VQ::RPI::ViewportContext::PipelineChangedEvent::Handler pipelineChanged([&](RenderPipelinePtr) { letGo(); });
            VQ::RPI::ViewportContext::ViewChangedEvent::Handler viewChanged([&](ViewPtr) { letGo(); });
            VQ::RPI::ViewportContext::MatrixChangedEvent::Handler matrixChanged([&](const VQ::Matrix4x4&) { letGo(); });
            switch (c.listener)
            {
            case Listener::Pipeline:
                raw->ConnectCurrentPipelineChangedHandler(pipelineChanged);
                break;
            case Listener::DefaultView:
                raw->ConnectDefaultViewChangedHandler(viewChanged);
                break;
            case Listener::ViewMatrix:
                // A listener of the group the context is to take, which hears the group's matrices as it takes it.
                nextGroup->ConnectViewMatrixChangedEvent(matrixChanged, ViewType::Default);
                break;
            }

            // Stays null when the view group changes, since no pipeline is taken up there and the
            // checks on one are skipped.
            RenderPipelinePtr mine;
            switch (c.trigger)
            {
            case Trigger::WindowPipelineAdded:
                // The context goes inside this call, while the scene is still adding the pipeline.
                // The helper passes no camera, so it puts no view on the pipeline itself.
                mine = AddPipeline(scene, "Mine", m_handle);
                break;
            case Trigger::SceneChanged:
                // The context is destroyed before this returns, so raw must not be used past the
                // switch.
                raw->SetRenderScene(other);
                mine = otherPipeline;
                break;
            case Trigger::ViewGroupChanged:
                raw->SetViewGroup(nextGroup);
                break;
            }
            EXPECT_EQ(heard, 1);
            EXPECT_EQ(context, nullptr);
            // The manager must no longer find the context under its id, even though it was
            // released in the middle of its own work.
            EXPECT_EQ(m_manager.GetViewportContextById(7), nullptr);
            if (mine)
            {
                EXPECT_EQ(mine->GetScene(), nullptr) << "the context took its pipeline out of the scene as it went";
                EXPECT_EQ(mine->GetFirstView(mine->GetMainViewTag()), nullptr) << "a context already gone gave the pipeline its camera";
            }
        }
    }

    TEST_F(ViewportContextTest, ARenderTickRendersTheWindowPipelineOnceAndDestructionTakesItOutOfTheScene)
    {
        ScenePtr scene = MakeScene("World");
        ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        RenderPipelinePtr pipeline = AddPipeline(scene, "Mine", m_handle, camera);
        ViewportContextPtr context = Create(scene);
        // Off is set first so that the effect of RenderTick shows: the mode has to turn to
        // NextTickOnly, which asks for one frame.
        pipeline->SetRenderMode(RenderPipeline::RenderMode::Off);
        context->RenderTick();
        EXPECT_EQ(pipeline->GetRenderMode(), RenderPipeline::RenderMode::NextTickOnly);

        // Starts at a value other than the id 7, so a handler that was not called cannot pass for
        // one that was.
        VqFramework::ViewportId aboutToGo = -1;
        VQ::RPI::ViewportContext::ViewportIdEvent::Handler destroyed([&aboutToGo](VqFramework::ViewportId id) { aboutToGo = id; });
        context->ConnectAboutToBeDestroyedHandler(destroyed);
        // The test holds the last reference, so the destructor and the notice it sends have
        // finished when reset returns.
        context.reset();
        EXPECT_EQ(aboutToGo, 7);
        EXPECT_EQ(pipeline->GetScene(), nullptr);
        // The mode was NextTickOnly after the tick, so the departing context has turned it off.
        // The pipeline itself lives on through the test's pointer.
        EXPECT_EQ(pipeline->GetRenderMode(), RenderPipeline::RenderMode::Off);
        EXPECT_TRUE(scene->GetRenderPipelines().empty());
        EXPECT_EQ(m_manager.GetViewportContextById(7), nullptr);
    }

    TEST_F(ViewportContextTest, ASuccessorMadeWhileAContextGoesKeepsItsRegistration)
    {
        ViewportContextPtr context = Create(nullptr);
        ViewportContextPtr successor;
        // Creates a new context with the same id while the old one is still being destroyed, so
        // two contexts briefly compete for one registration.
        VQ::RPI::ViewportContext::ViewportIdEvent::Handler destroyed([this, &successor](VqFramework::ViewportId) { successor = Create(nullptr); });
        context->ConnectAboutToBeDestroyedHandler(destroyed);
        context.reset();
        ASSERT_NE(successor, nullptr) << "the id of a context that goes is free again";
        // If the old context cleared the entry for its id after its notice without checking whose
        // it was, the successor would be lost here.
        EXPECT_EQ(m_manager.GetViewportContextById(7), successor);
        // The successor takes over the window's and the id's buses from the context that goes (reported as such).
        m_trace.Clear();
        // The trace was cleared just above, so asserts seen from here on come from the successor's
        // own departure.
        successor.reset();
        EXPECT_TRUE(m_trace.Asserts().empty()) << "the successor was no longer registered when it went";
    }

    TEST_F(ViewportContextTest, ACameraRequestWhoseListenerLetsTheContextGoEndsThere)
    {
        using VQ::RPI::ViewportContext;
        using Connect = void (ViewportContext::*)(ViewportContext::MatrixChangedEvent::Handler&, ViewType);
        using Request = std::function<void()>;
        // Pairs a camera request with the event it sets off. The connect member differs because a
        // projection has an event of its own, while a view matrix and a transform both arrive as a
        // view matrix.
        struct Row
        {
            const char* name;
            Connect connect;
            Request request;
        };
        // Differs from the identity both as a translation and as a scale, so each request is a
        // real change of the camera and its listener is told.
        const VQ::Vector3 moved(1.0f, 2.0f, 3.0f);
        // The requests go over the bus to id 7 and not through the pointer, so the caller keeps
        // nothing alive while the listener lets the context go.
        const Row rows[] = {
            { "view matrix", &ViewportContext::ConnectViewMatrixChangedHandler,
                [&] { VqFramework::ViewportRequestBus::Event(7, &VqFramework::ViewportRequests::SetCameraViewMatrix, VQ::Matrix4x4::CreateTranslation(moved)); } },
            { "transform", &ViewportContext::ConnectViewMatrixChangedHandler,
                [&] { VqFramework::ViewportRequestBus::Event(7, &VqFramework::ViewportRequests::SetCameraTransform, VQ::Transform::CreateTranslation(moved)); } },
            { "projection", &ViewportContext::ConnectProjectionMatrixChangedHandler,
                [&] { VqFramework::ViewportRequestBus::Event(7, &VqFramework::ViewportRequests::SetCameraProjectionMatrix, VQ::Matrix4x4::CreateScale(moved)); } },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            ViewportContextPtr context = Create(nullptr);
            ASSERT_NE(context, nullptr);
            // The context holds the only reference to its group: the group goes with it.
            context->SetViewGroup(MakeCameraGroup());
            // Closes the viewport once its camera moves. The rest of the request went on through the freed context and
            // its group (shown under valgrind).
            int heard = 0;
            // Empties the test's pointer from within the matrix notice. The group is held by the
            // context alone, so it goes too while the request is still being handled.
            ViewportContext::MatrixChangedEvent::Handler closing(
                [&](const VQ::Matrix4x4&)
                {
                    ++heard;
                    context = nullptr;
                });
            (context.get()->*row.connect)(closing, ViewType::Default);
            row.request();
            EXPECT_EQ(context, nullptr);
            EXPECT_EQ(heard, 1) << "nothing is told once the context is gone";
        }
    }

    TEST_F(ViewportContextTest, CameraRequestsWorkOnTheDefaultViewAndAreSafeWithoutOne)
    {
        ViewportContextPtr context = Create(nullptr);
        // No scene and no group with a main view has been given yet, so there is no default view.
        // Reading the matrix yields the identity, and the setter on the next line has nothing to
        // work on and must simply return.
        EXPECT_EQ(context->GetCameraViewMatrix(), VQ::Matrix4x4::CreateIdentity());
        context->SetCameraTransform(VQ::Transform::CreateTranslation(VQ::Vector3(1.0f, 2.0f, 3.0f)));

        ViewGroupPtr group = std::make_shared<ViewGroup>();
        group->Init(ViewGroup::Descriptor());
        group->CreateMainView(VQ::Name("Camera"));
        // Kept so that the results can be read from the view itself as well as through the
        // context.
        ViewPtr camera = group->GetView(ViewType::Default);
        context->SetViewGroup(group);
        std::vector<VQ::Matrix4x4> viewMatrices;
        VQ::RPI::ViewportContext::MatrixChangedEvent::Handler viewMatrixChanged(
            [&viewMatrices](const VQ::Matrix4x4& m) { viewMatrices.push_back(m); });
        // Connected to the context once the group is in place. The matrices are copied into the
        // vector and can be compared after the call.
        context->ConnectViewMatrixChangedHandler(viewMatrixChanged);

        VQ::Transform transform = VQ::Transform::CreateTranslation(VQ::Vector3(1.0f, 2.0f, 3.0f));
        // A camera transform takes position and rotation only, so the 5 must be left out and the
        // scale read back as 1, while the translation of (1, 2, 3) stays.
        transform.SetUniformScale(5.0f);
        context->SetCameraTransform(transform);
        EXPECT_TRUE(context->GetCameraTransform().GetTranslation().IsClose(VQ::Vector3(1.0f, 2.0f, 3.0f)));
        EXPECT_FLOAT_EQ(context->GetCameraTransform().GetUniformScale(), 1.0f) << "the scale is not applied";
        // Checked with ASSERT because back() on an empty vector is undefined. The number of
        // notices is left open and only the last matrix has to match the view.
        ASSERT_FALSE(viewMatrices.empty());
        EXPECT_EQ(viewMatrices.back(), camera->GetWorldToViewMatrix());

        VQ::Matrix4x4 projection = VQ::Matrix4x4::CreateIdentity();
        // One changed element is enough to tell this matrix from the identity, so the comparisons
        // below cannot pass on a default value.
        projection.SetElement(0, 0, 2.0f);
        context->SetCameraProjectionMatrix(projection);
        EXPECT_EQ(context->GetCameraProjectionMatrix(), projection);
        // Read from the view directly, which shows that the context handed the matrix on to its
        // default view.
        EXPECT_EQ(camera->GetViewToClipMatrix(), projection);
    }
} // namespace RpiTest

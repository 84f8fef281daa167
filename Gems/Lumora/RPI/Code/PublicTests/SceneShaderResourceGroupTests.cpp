/*
 * Exercises the scene's shader resource group: the time constants it carries, the moment it is
 * offered to preparation handlers, and what happens when a handler asks for another update. A test
 * publishes a layout and an asset through the pipeline system member first and creates the scene
 * afterwards, so that the scene gets a group. UpdateSrgs then writes the constants, calls the
 * connected handlers and queues the group for compilation, in that order. An update asked for from
 * inside a handler is expected to return without calling the handlers again.
 */
#include <Tests/RPI/ShaderRuntimeTestFixture.h>
#include "TestPipelineSystem.h"

#include <Lumora/RPI.Public/Scene.h>

#include <Tests/Support/CallbackMatrix.h>

#include <algorithm>
#include <cstring>

namespace RpiTest
{
    namespace
    {
        using VQ::RPI::Scene;
        using VQ::RPI::ScenePtr;

        class SceneShaderResourceGroupTest : public ShaderRuntimeTest
        {
        protected:
            void TearDown() override
            {
                // The asset and layout hold names and shader data that the base fixture tears down.
                m_source.m_asset.Reset();
                m_source.m_sceneLayout = nullptr;
                ShaderRuntimeTest::TearDown();
            }

            //! A scene layout at slot 6 with the two time constants.
            void Publish()
            {
                auto layout = VQ::RHI::ShaderResourceGroupLayout::Create();
                layout->SetName(VQ::Name("SceneSrg"));
                layout->SetBindingSlot(6);
                // The two inputs are four bytes each, at offsets 0 and 4, so they lie side by side
                // without overlapping. ReadFloat relies on that size, and the names must match the
                // ones the tests read.
                layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_time"), 0, 4, 0, 0));
                layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_prevTime"), 4, 4, 0, 0));
                // The same layout object goes into the asset on the next line, so the layout the
                // system hands out and the one in the asset cannot differ.
                m_source.m_sceneLayout = layout;
                m_source.m_asset = CreateCommonSrgsAsset({ layout });
            }

            static float ReadFloat(ShaderResourceGroup& group, const char* name)
            {
                VQ::RHI::ShaderInputNameIndex index(name);
                const auto bytes = group.GetConstantRaw(index);
                // A negative start value stands apart from the simulated times: if the group
                // returns no bytes, nothing is copied and the caller sees -1 rather than a
                // plausible time.
                float value = -1.0f;
                EXPECT_EQ(bytes.size(), sizeof(float)) << name;
                // The size expectation above does not stop the function, so the copy is limited to
                // the shorter of the two sizes and stays inside both buffers.
                std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof(float)));
                return value;
            }

            TestPipelineSystem m_source;
        };
    } // namespace

    TEST_F(SceneShaderResourceGroupTest, TheSceneGroupCarriesThisAndTheLastSimulationTimeAndIsOfferedBeforeItCompiles)
    {
        Publish();
        VQ::RPI::SceneDescriptor descriptor;
        descriptor.m_nameId = VQ::Name("Main");
        ScenePtr scene = Scene::CreateScene(descriptor);
        ASSERT_TRUE(scene->GetShaderResourceGroup());
        EXPECT_EQ(scene->GetShaderResourceGroup()->GetLayout()->GetName(), VQ::Name("SceneSrg"));
        EXPECT_NE(scene->GetRHIShaderResourceGroup(), nullptr);

        // Both variables start with values the expectations reject, so a handler that was never
        // called makes the test fail.
        bool queuedWhenOffered = true;
        float timeWhenOffered = 0.0f;
        Scene::PrepareSceneSrgEvent::Handler handler(
            [&](ShaderResourceGroup* group)
            {
                queuedWhenOffered = group->IsQueuedForCompile();
                timeWhenOffered = ReadFloat(*group, "m_time");
            });
        scene->ConnectEvent(handler);
        scene->Activate();
        scene->Simulate(VQ::RHI::JobPolicy::Serial, 1.5f);
        // The second step is what separates the two constants: 2.5 becomes the current time and
        // the 1.5 of the first step moves to the previous one.
        scene->Simulate(VQ::RHI::JobPolicy::Serial, 2.5f);
        scene->UpdateSrgs();
        ShaderResourceGroup& group = *scene->GetShaderResourceGroup();
        EXPECT_FLOAT_EQ(ReadFloat(group, "m_time"), 2.5f);
        EXPECT_FLOAT_EQ(ReadFloat(group, "m_prevTime"), 1.5f);
        EXPECT_FLOAT_EQ(timeWhenOffered, 2.5f) << "the constants are written before the handlers see the group";
        EXPECT_FALSE(queuedWhenOffered) << "the handlers see the group before it is compiled";
        EXPECT_TRUE(group.IsQueuedForCompile());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(SceneShaderResourceGroupTest, APreparationHandlerThatPreparesTheGroupAgainIsNotCalledFromItself)
    {
        // A handler that brings the group up to date from its own preparation (asking the scene to update its
        // groups) was offered the group again from inside its own call, and again from that one, without end.
        Publish();
        VQ::RPI::SceneDescriptor descriptor;
        descriptor.m_nameId = VQ::Name("Main");
        ScenePtr scene = Scene::CreateScene(descriptor);
        ASSERT_TRUE(scene->GetShaderResourceGroup());
        scene->Activate();
        int calls = 0;
        Scene::PrepareSceneSrgEvent::Handler handler(
            [&](ShaderResourceGroup*)
            {
                if (++calls > 3)
                {
                    return; // stops the walk down the stack that the scene did not stop
                }
                scene->UpdateSrgs();
            });
        scene->ConnectEvent(handler);
        scene->UpdateSrgs();
        // The outer update calls the handler once. The update asked for inside it returns without
        // another call, and the outer one still goes on to queue the group.
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(scene->GetShaderResourceGroup()->IsQueuedForCompile());
        // The group is still queued from the first update, and being queued must not keep the
        // handlers from being offered it again.
        scene->UpdateSrgs();
        EXPECT_EQ(calls, 2) << "the next preparation offers the group again";
    }

    TEST_F(SceneShaderResourceGroupTest, ThePreparationHandlersSurviveWhatTheOtherHandlersDo)
    {
        Publish();
        struct PreparedScene
        {
            ScenePtr m_scene;
        };
        VqTest::CallbackCalls<PreparedScene> calls;
        calls.make = []
        {
            auto subject = std::make_unique<PreparedScene>();
            VQ::RPI::SceneDescriptor descriptor;
            descriptor.m_nameId = VQ::Name("Main");
            subject->m_scene = Scene::CreateScene(descriptor);
            subject->m_scene->Activate();
            return subject;
        };
        calls.subscribe = [](PreparedScene& subject, std::function<void()> callback) -> VqTest::CallbackCalls<PreparedScene>::Token
        {
            // The returned token owns the handler, and the handler owns the callback, so both live
            // for as long as the matrix holds the token.
            auto handler = std::make_shared<Scene::PrepareSceneSrgEvent::Handler>([callback = std::move(callback)](ShaderResourceGroup*) { callback(); });
            subject.m_scene->ConnectEvent(*handler);
            return handler;
        };
        calls.trigger = [](PreparedScene& subject) { subject.m_scene->UpdateSrgs(); };
        calls.ask = [](PreparedScene& subject)
        {
            ASSERT_TRUE(subject.m_scene->GetShaderResourceGroup());
            // Asked from inside a handler, the group must not be queued yet, because queueing
            // follows the last handler.
            EXPECT_FALSE(subject.m_scene->GetShaderResourceGroup()->IsQueuedForCompile()) << "offered before it compiles";
        };
        // The scene is held by its owner (the system that ticks it), never by its listeners.
        calls.destroyableFromInside = false;
        // A preparation asked from inside one is the one under way: run again, a handler that always asks would
        // never return.
        calls.sameOperationRefusedFromInside = true;
        VqTest::RunCallbackMatrix(calls);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
    }
} // namespace RpiTest

/*
 * Exercises the editor's non-uniform scale component on one live entity: setting and limiting the
 * scale, dragging it through its component mode, loading it from JSON, building the runtime copy
 * and publishing its type id to scripts. The fixture activates the entity with a transform and the
 * scale component, and the tests change the scale directly, over the request bus or through a
 * mode, then read it back over the bus. Drags are tried at three levels: calls on the mode itself,
 * mouse events sent through a manipulator manager, and a bare linear manipulator. A recording
 * trace and a scale-changed handler collect warnings and signals, so tests that judge a single
 * step clear them first.
 */
#include <VqToolsFramework/Manipulators/ManipulatorManager.h>
#include <VqToolsFramework/ComponentMode/ComponentModeDelegate.h>
#include <VqToolsFramework/ToolsComponents/EditorNonUniformScaleComponent.h>
#include <VqToolsFramework/ToolsComponents/NonUniformScaleComponentMode.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>

#include <VqFramework/Components/NonUniformScaleComponent.h>

#include "Manipulators/ManipulatorTestViewport.h"

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorMethodImpl.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::Components::EditorNonUniformScaleComponent;
    using VqToolsFramework::Components::NonUniformScaleComponentMode;
    using VqToolsFramework::Components::TransformComponent;

    ::testing::AssertionResult Near(const VQ::Vector3& actual, const VQ::Vector3& expected)
    {
        // The tolerance is a hundredth of the smallest scale expected here, 0.0001, so a result at
        // the minimum can still be told from zero and from 0.0002.
        if (actual.IsClose(expected, 1e-6f))
        {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "(" << actual.GetX() << ", " << actual.GetY() << ", " << actual.GetZ() << ")";
    }

    // Members are built in declaration order: the application stub and trace exist before the
    // descriptors, and those before the entity. The constructor body adds the components only
    // after all of that is in place.
    class NonUniformScaleTest : public ::testing::Test
    {
    protected:
        NonUniformScaleTest()
        {
            // Ids other than the fixture's entity resolve to null, which the test with entity 404
            // relies on. The lambda reads m_entity when it is called, not when it is assigned.
            m_app.m_findEntity = [this](const VQ::EntityId& id) { return id == m_entity.GetId() ? &m_entity : nullptr; };
            m_transform = new TransformComponent();
            m_scale = new EditorNonUniformScaleComponent();
            // The fixture never deletes the two components; it keeps the raw pointers only to
            // reach them while the entity holds them.
            m_entity.AddComponent(m_transform);
            m_entity.AddComponent(m_scale);
            m_entity.Init();
            m_entity.Activate();
            // Connected after activation, so m_signalled gathers the values announced by sets made
            // from here on.
            m_handler = VQ::EventHandler<const VQ::Vector3&>([this](const VQ::Vector3& scale) { m_signalled.push_back(scale); });
            m_scale->RegisterScaleChangedEvent(m_handler);
        }
        ~NonUniformScaleTest() override
        {
            // Teardown runs backwards: the handler stops listening first, then the entity is
            // deactivated, and only then are the descriptors of its component types released.
            m_handler.Disconnect();
            m_entity.Deactivate();
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
        }

        // Asks over the bus as other code would, not through m_scale. If nobody answers, the
        // result stays zero, and since the Near checks on it expect non-zero axes, a missing
        // answer fails them.
        VQ::Vector3 AskScale()
        {
            VQ::Vector3 scale = VQ::Vector3::CreateZero();
            VQ::NonUniformScaleRequestBus::EventResult(scale, m_entity.GetId(), &VQ::NonUniformScaleRequests::GetScale);
            return scale;
        }

        VqTest::ReflectionApplicationStub m_app;
        VqTest::RecordingTrace m_trace;
        std::vector<VQ::ComponentDescriptor*> m_descriptors{ TransformComponent::CreateDescriptor(), EditorNonUniformScaleComponent::CreateDescriptor() };
        VQ::Entity m_entity{ VQ::EntityId(5), "Crate" };
        TransformComponent* m_transform = nullptr;
        EditorNonUniformScaleComponent* m_scale = nullptr;
        VQ::EventHandler<const VQ::Vector3&> m_handler;
        std::vector<VQ::Vector3> m_signalled;
    };

    TEST_F(NonUniformScaleTest, ScalesOutOfRangeAreLimitedWithAWarningAndEverySetIsAnnounced)
    {
        struct Case
        {
            VQ::Vector3 given;
            VQ::Vector3 stored;
            bool warns;
        };
        // The limits are 0.0001 and 1e9 and apply to each axis alone: (0, 2, 3) is stored as
        // (0.0001, 2, 3), and (2e9, 1, 1) as (1e9, 1, 1). The untouched axes must come back as
        // given.
        const Case kCases[] = {
            { VQ::Vector3(1.0f, 2.0f, 3.0f), VQ::Vector3(1.0f, 2.0f, 3.0f), false },
            { VQ::Vector3(1.0f, 2.0f, 3.0f), VQ::Vector3(1.0f, 2.0f, 3.0f), false }, // unchanged, still announced
            { VQ::Vector3(0.0f, 2.0f, 3.0f), VQ::Vector3(0.0001f, 2.0f, 3.0f), true },
            { VQ::Vector3(2e9f, 1.0f, 1.0f), VQ::Vector3(1e9f, 1.0f, 1.0f), true },
        };
        for (const Case& c : kCases)
        {
            // Both records are emptied for each row, so the counts below belong to a single set.
            m_trace.Clear();
            m_signalled.clear();
            VQ::NonUniformScaleRequestBus::Event(m_entity.GetId(), &VQ::NonUniformScaleRequests::SetScale, c.given);
            EXPECT_TRUE(Near(AskScale(), c.stored));
            // Fatal on a wrong count, because the next line reads element 0. The signal has to
            // carry the stored, limited value and not the one that was given.
            ASSERT_EQ(m_signalled.size(), 1u);
            EXPECT_TRUE(Near(m_signalled[0], c.stored));
            ASSERT_EQ(m_trace.Warnings().size(), c.warns ? 1u : 0u);
            if (c.warns)
            {
                const std::string warning = m_trace.Warnings()[0];
                // Searching backwards from position 0 can only match at the very start, so this is
                // a "starts with" test; the old and new values that follow are left unchecked.
                EXPECT_EQ(warning.rfind("Editor Non-uniform Scale Component: SetScale value was clamped from ", 0), 0u) << warning;
                EXPECT_NE(warning.find("for entity Crate"), std::string::npos) << warning;
            }
        }
    }

    //! Stands in for the component-mode system: keeps the builders that delegates hand in.
    struct BuilderCatcher : VqToolsFramework::ComponentModeFramework::ComponentModeSystemRequestBus::Handler
    {
        // Listens for exactly as long as the object lives, so a test has to create it before it
        // triggers the request.
        BuilderCatcher() { BusConnect(); }
        ~BuilderCatcher() override { BusDisconnect(); }
        void AddComponentModes(const VqToolsFramework::ComponentModeFramework::EntityAndComponentModeBuilders& builders) override
        {
            // Stores a copy, because the argument is a reference that belongs to the caller and
            // the test uses the builders after the broadcast has returned.
            m_added.push_back(builders);
        }
        std::vector<VqToolsFramework::ComponentModeFramework::EntityAndComponentModeBuilders> m_added;
    };

    TEST_F(NonUniformScaleTest, TheComponentModeDragsAxesProportionallyAndAllTogetherWithinTheLimits)
    {
        // The delegate is connected by activation; the end of this test checks that deactivation
        // disconnects it again.
        ASSERT_TRUE(m_scale->GetComponentModeDelegate().IsConnected());
        // The delegate listens for mode requests while its entity is selected, and answers with a builder of the mode.
        BuilderCatcher catcher;
        VqToolsFramework::EntitySelectionEventsBus::Event(m_entity.GetId(), &VqToolsFramework::EntitySelectionEvents::OnSelected);
        // The request names a component type and no entity. Selection decides who responds, which
        // is why OnSelected is sent first and the entity id is checked in the answer.
        VqToolsFramework::ComponentModeFramework::ComponentModeDelegateRequestBus::Broadcast(
            &VqToolsFramework::ComponentModeFramework::ComponentModeDelegateRequests::AddComponentModeOfType,
            EditorNonUniformScaleComponent::RTTI_Type());
        ASSERT_EQ(catcher.m_added.size(), 1u);
        EXPECT_EQ(catcher.m_added[0].m_entityId, m_entity.GetId());
        ASSERT_EQ(catcher.m_added[0].m_componentModeBuilders.size(), 1u);
        const auto& builder = catcher.m_added[0].m_componentModeBuilders[0];
        EXPECT_EQ(builder.m_componentId, m_scale->GetId());
        EXPECT_EQ(builder.m_componentType, EditorNonUniformScaleComponent::RTTI_Type());
        // The builder hands over a new mode that this pointer owns to the end of the test;
        // scaleMode is only a typed view of it.
        std::unique_ptr<VqToolsFramework::ComponentModeFramework::ComponentMode> mode = builder.m_componentModeBuilder();
        auto* scaleMode = dynamic_cast<NonUniformScaleComponentMode*>(mode.get());
        ASSERT_NE(scaleMode, nullptr);
        EXPECT_EQ(scaleMode->GetComponentModeName(), "Non Uniform Scale Edit Mode");
        EXPECT_EQ(scaleMode->GetEntityComponentIdPair(), VQ::EntityComponentIdPair(m_entity.GetId(), m_scale->GetId()));

        struct Case
        {
            const char* name;
            VQ::Vector3 initial;
            bool uniform;
            float sign;
            VQ::Vector3 offset;
            VQ::Vector3 expected;
        };
        // An axis drag adds sign times offset to the starting value: 2 + (-1 * 0.5) = 1.5, while 1
        // - 5 = -4 is raised to 0.0001. A uniform drag multiplies all axes by one factor: 1 + 1 =
        // 2 turns (1, 2, 4) into (2, 4, 8). When the factor would be 1 - 3 = -2, it is limited so
        // that the smallest axis lands on 0.0001 and the 1:2:4 proportions survive.
        const Case kCases[] = {
            { "axis", VQ::Vector3(1.0f), false, 1.0f, VQ::Vector3(0.5f, 0.0f, 0.0f), VQ::Vector3(1.5f, 1.0f, 1.0f) },
            { "axis from the negative end", VQ::Vector3(2.0f), false, -1.0f, VQ::Vector3(0.5f, 0.0f, 0.0f), VQ::Vector3(1.5f, 2.0f, 2.0f) },
            { "axis below the minimum", VQ::Vector3(1.0f), false, 1.0f, VQ::Vector3(-5.0f, 0.0f, 0.0f), VQ::Vector3(0.0001f, 1.0f, 1.0f) },
            { "uniform", VQ::Vector3(1.0f, 2.0f, 4.0f), true, 1.0f, VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(2.0f, 4.0f, 8.0f) },
            { "uniform below the minimum", VQ::Vector3(1.0f, 2.0f, 4.0f), true, 1.0f, VQ::Vector3(-3.0f, 0.0f, 0.0f),
                VQ::Vector3(0.0001f, 0.0002f, 0.0004f) },
        };
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(c.name);
            m_scale->SetScale(c.initial);
            // One mode object serves all rows, so the press has to follow SetScale: each expected
            // result is counted from the scale in force at the press, not from where the previous
            // row's drag ended.
            scaleMode->OnMouseDown();
            if (c.uniform)
            {
                scaleMode->OnUniformDrag(c.sign, c.offset);
            }
            else
            {
                scaleMode->OnAxisDrag(c.sign, c.offset);
            }
            EXPECT_TRUE(Near(AskScale(), c.expected));
        }
        // The trace is not cleared in this test, so this covers every row. A drag is expected to
        // limit its result before setting it, and so stays silent where an out-of-range SetScale
        // warns.
        EXPECT_TRUE(m_trace.Warnings().empty()) << ::testing::PrintToString(m_trace.Warnings());

        m_entity.Deactivate();
        EXPECT_FALSE(m_scale->GetComponentModeDelegate().IsConnected());
        // Active again, so that the fixture's destructor deactivates an active entity.
        m_entity.Activate();
    }

    TEST_F(NonUniformScaleTest, TheModeWorksInTheEntitysPlacementWithoutItsUniformScale)
    {
        m_transform->SetWorldTM(VQ::Transform(VQ::Vector3(1.0f, 2.0f, 3.0f), VQ::Quaternion::CreateRotationZ(0.5f), 3.0f));
        NonUniformScaleComponentMode mode(VQ::EntityComponentIdPair(m_entity.GetId(), m_scale->GetId()), EditorNonUniformScaleComponent::RTTI_Type());
        // Position and rotation are taken over, but the uniform scale of 3 becomes 1.
        EXPECT_TRUE(mode.GetManipulatorSpace().IsClose(VQ::Transform(VQ::Vector3(1.0f, 2.0f, 3.0f), VQ::Quaternion::CreateRotationZ(0.5f), 1.0f)));
        // The application stub finds no entity 404, and the mode must still be constructible and
        // fall back to the identity transform.
        NonUniformScaleComponentMode orphan(VQ::EntityComponentIdPair(VQ::EntityId(404), 1), EditorNonUniformScaleComponent::RTTI_Type());
        EXPECT_TRUE(orphan.GetManipulatorSpace().IsClose(VQ::Transform::Identity()));
    }

    TEST_F(NonUniformScaleTest, DraggingAScaleLoadedOutOfRangeStartsFromTheLimitedScale)
    {
        // A prefab written by hand or by an older tool may hold a zero axis; the component takes it as stored.
        VQ::Component::ReflectComponent(&m_app.Serialize());
        VqToolsFramework::Components::EditorComponentBase::Reflect(&m_app.Serialize());
        VqToolsFramework::ComponentModeFramework::ComponentModeDelegate::Reflect(&m_app.Serialize());
        EditorNonUniformScaleComponent::Reflect(&m_app.Serialize());
        struct Case
        {
            const char* name;
            bool uniform;
            VQ::Vector3 expected;
        };
        // The stored (0, 1, 1) counts as (0.0001, 1, 1) once a drag begins. The uniform row
        // doubles that to (0.0002, 2, 2); starting from the raw zero, x would have stayed 0 under
        // any factor. The axis row adds 1 to y only, yet x still ends at the minimum.
        const Case kCases[] = {
            { "uniform", true, VQ::Vector3(0.0002f, 2.0f, 2.0f) },
            { "axis", false, VQ::Vector3(0.0001f, 2.0f, 1.0f) },
        };
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(c.name);
            rapidjson::Document stored;
            stored.Parse(R"({"NonUniformScale": [0.0, 1.0, 1.0]})");
            VQ::JsonDeserializerSettings settings;
            settings.m_serializeContext = &m_app.Serialize();
            settings.m_registrationContext = &m_app.Registration();
            // The component is loaded while inactive and then activated again. Repeating the load
            // for each row also wipes out what the previous row's drag left behind.
            m_entity.Deactivate();
            VQ::JsonSerialization::Load(m_scale, EditorNonUniformScaleComponent::RTTI_Type(), stored, settings);
            m_entity.Activate();
            // Compared exactly: loading must keep the raw zero, otherwise the drag below would not
            // be starting from an out-of-range value.
            ASSERT_EQ(AskScale().GetX(), 0.0f);

            NonUniformScaleComponentMode mode(VQ::EntityComponentIdPair(m_entity.GetId(), m_scale->GetId()), EditorNonUniformScaleComponent::RTTI_Type());
            mode.OnMouseDown();
            // Cleared after the load and the press, so that only warnings raised by the drag
            // itself are counted.
            m_trace.Clear();
            if (c.uniform)
            {
                mode.OnUniformDrag(1.0f, VQ::Vector3(0.0f, 1.0f, 0.0f));
            }
            else
            {
                mode.OnAxisDrag(1.0f, VQ::Vector3(0.0f, 1.0f, 0.0f));
            }
            EXPECT_TRUE(Near(AskScale(), c.expected));
            EXPECT_TRUE(m_trace.Warnings().empty()) << ::testing::PrintToString(m_trace.Warnings());
        }
    }

    TEST_F(NonUniformScaleTest, OneScalePerEntityAndTheRuntimeCopyTakesIt)
    {
        m_scale->SetScale(VQ::Vector3(2.0f, 3.0f, 4.0f));
        // The entity already holds one component of this type, so a second one must be refused.
        EXPECT_FALSE(m_entity.IsComponentReadyToAdd(EditorNonUniformScaleComponent::RTTI_Type()));
        VQ::Entity game(VQ::EntityId(6), "game");
        // The game entity starts empty, so the runtime component found on it can only have come
        // from this call.
        m_scale->BuildGameEntity(&game);
        auto* runtime = game.FindComponent<VqFramework::NonUniformScaleComponent>();
        ASSERT_NE(runtime, nullptr);
        EXPECT_TRUE(Near(runtime->GetScale(), VQ::Vector3(2.0f, 3.0f, 4.0f)));
    }

    TEST(NonUniformScaleScript, TheTypeIdIsPublishedToEditorScripts)
    {
        VQ::BehaviorContext behavior;
        EditorNonUniformScaleComponent::Reflect(&behavior);
        VQ::BehaviorProperty* property = behavior.FindPropertyByReflectedName("EditorNonUniformScaleComponentTypeId");
        ASSERT_NE(property, nullptr);
        ASSERT_NE(property->m_getter, nullptr);
        // With no setter, scripts can read the id but not replace it.
        EXPECT_EQ(property->m_setter, nullptr);
        VQ::Uuid id;
        VQ::BehaviorArgument result;
        // The getter returns its result through this argument: it is described as a Uuid and
        // points at the local id, which the call fills in.
        result.Set(VQ::Internal::DescribeBehaviorParameter<VQ::Uuid>());
        result.m_value = &id;
        ASSERT_TRUE(property->m_getter->Call(VQStd::span<VQ::BehaviorArgument>(), &result));
        EXPECT_EQ(id, VQ::Uuid::CreateString("{2933FB4F-B3DA-4CD1-8106-F37300730777}"));
    }

    //! A press or move seen by a camera 10 units in front of the x axis, looking along +y at (x, 0, z).
    VqToolsFramework::ViewportInteraction::MouseInteraction Looking(float x, float z, bool pressed)
    {
        VqToolsFramework::ViewportInteraction::MouseInteraction interaction;
        // The ray starts at y = -10 and runs along +y, so it meets the plane y = 0 at exactly (x,
        // 0, z).
        interaction.m_mousePick.m_rayOrigin = VQ::Vector3(x, -10.0f, z);
        interaction.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
        interaction.m_mouseButtons.m_mouseButtons = pressed ? 1 : 0;
        return interaction;
    }

    TEST_F(NonUniformScaleTest, DraggingTheXHandleInTheViewportScalesThatAxisOnly)
    {
        // The camera stands 10 units away, where handle sizes and scale offsets are those of the local units.
        UnitTest::ManipulatorTestViewport viewport;
        // Created before the mode, whose manipulators are expected to be registered as soon as it
        // is constructed.
        VqToolsFramework::ManipulatorManager manager(VqToolsFramework::GetMainManipulatorManagerId());
        VqFramework::DebugDisplayRequests display;
        m_scale->SetScale(VQ::Vector3(1.0f, 2.0f, 4.0f));
        NonUniformScaleComponentMode mode(VQ::EntityComponentIdPair(m_entity.GetId(), m_scale->GetId()), EditorNonUniformScaleComponent::RTTI_Type());
        EXPECT_TRUE(mode.GetManipulators().Registered());
        manager.DrawManipulators(display, viewport.m_camera, Looking(50.0f, 50.0f, false));

        // Pressed on the x handle (drawn from 0 to 2 along x), then dragged half a unit outwards.
        ASSERT_TRUE(manager.ConsumeViewportMousePress(Looking(1.5f, 0.0f, true)));
        manager.ConsumeViewportMouseMove(Looking(2.0f, 0.0f, true));
        // The pointer moved from x = 1.5 to x = 2.0, an offset of 0.5, so x becomes 1 + 0.5 = 1.5
        // while y and z keep 2 and 4.
        EXPECT_TRUE(Near(AskScale(), VQ::Vector3(1.5f, 2.0f, 4.0f)));
        manager.ConsumeViewportMouseRelease(Looking(2.0f, 0.0f, true));
        EXPECT_FALSE(manager.ConsumeViewportMousePress(Looking(5.0f, 3.0f, true))) << "nothing is hit away from the handles";
    }

    TEST(LinearManipulatorDrag, TheOffsetRunsAlongTheAxisAndTheSignTellsTheSideOfThePress)
    {
        struct Case
        {
            float pressAt;
            float moveTo;
            float sign;
            float offset;
        };
        // The offset is moveTo minus pressAt: 1.5 - 1 = 0.5, -1.5 + 1 = -0.5 and 0.25 - 1 = -0.75.
        // On the negative side the sign is -1, so sign times offset is positive for an outward
        // drag on either side.
        const Case kCases[] = { { 1.0f, 1.5f, 1.0f, 0.5f }, { -1.0f, -1.5f, -1.0f, -0.5f }, { 1.0f, 0.25f, 1.0f, -0.75f } };
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(c.pressAt);
            UnitTest::ManipulatorTestViewport viewport;
            auto manipulator = VqToolsFramework::LinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
            // Deliberately not of unit length: the expected offsets are plain distances, so the
            // axis may give the direction but must not double the result.
            manipulator->SetAxis(VQ::Vector3(2.0f, 0.0f, 0.0f));
            std::vector<VqToolsFramework::LinearManipulator::Action> actions;
            // Both callbacks append to the same list, so entry 0 is the press and entry 1 the
            // move.
            manipulator->InstallLeftMouseDownCallback([&actions](const auto& action) { actions.push_back(action); });
            manipulator->InstallMouseMoveCallback([&actions](const auto& action) { actions.push_back(action); });
            // The press and the move lie at different heights, z = 0.3 and z = -0.2; the expected
            // offset has no z part, so movement across the axis must be dropped.
            manipulator->OnLeftMouseDown(Looking(c.pressAt, 0.3f, true), 10.0f);
            manipulator->OnMouseMove(Looking(c.moveTo, -0.2f, true));
            ASSERT_EQ(actions.size(), 2u);
            EXPECT_TRUE(Near(actions[0].m_current.m_localScaleOffset, VQ::Vector3::CreateZero()));
            EXPECT_EQ(actions[1].m_start.m_sign, c.sign);
            EXPECT_TRUE(Near(actions[1].m_current.m_localScaleOffset, VQ::Vector3(c.offset, 0.0f, 0.0f)));
        }
    }
} // namespace


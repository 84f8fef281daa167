/*
 * Checks when the intersector component joins and leaves IntersectorBus and under which context
 * id. Activate() reads the id from the world services and connects an intersector there, and
 * Deactivate() drops it. The tests change the id through m_contextIdOverride and ask the bus who
 * is listening, so the services must exist before the component is activated.
 */
#include "../ViewportSelection/ViewportSelectionTestWorld.h"

#include <VqToolsFramework/Render/EditorIntersectorComponent.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework;
    using VqFramework::RenderGeometry::IntersectorBus;

    TEST(EditorIntersectorComponentTest, AnIntersectorServesTheContextIdReadAtEachActivation)
    {
        ViewportSelectionTest::WorldServices services;
        Components::EditorIntersectorComponent component;
        EXPECT_FALSE(IntersectorBus::HasHandlers(ViewportSelectionTest::ContextId));

        component.Activate();
        EXPECT_TRUE(IntersectorBus::HasHandlers(ViewportSelectionTest::ContextId));
        // Activated again without a Deactivate() in between.
        component.Activate();
        EXPECT_TRUE(IntersectorBus::HasHandlers(ViewportSelectionTest::ContextId)) << "a second activation keeps one intersector";

        component.Deactivate();
        EXPECT_FALSE(IntersectorBus::HasHandlers(ViewportSelectionTest::ContextId));
        EXPECT_EQ(component.GetIntersector(), nullptr);
        component.Deactivate();
        EXPECT_EQ(component.GetIntersector(), nullptr) << "a second deactivation does nothing";

        // The id is changed while the component is inactive, so the next activation has to read it
        // afresh instead of using the one from before.
        const VQ::Uuid otherContext = VQ::Uuid::CreateString("{0E0E0E0E-0000-4000-8000-00000000000E}");
        services.m_contextIdOverride = otherContext;
        component.Activate();
        EXPECT_TRUE(IntersectorBus::HasHandlers(otherContext));
        EXPECT_FALSE(IntersectorBus::HasHandlers(ViewportSelectionTest::ContextId));
        component.Deactivate();
    }

    TEST(EditorIntersectorComponentTest, ActivatingAgainKeepsTheEntitiesTheIntersectorKnows)
    {
        ViewportSelectionTest::WorldServices services;
        Components::EditorIntersectorComponent component;
        component.Activate();
        // Sent over the bus to the context's id, so it arrives only if the intersector listens
        // there. Entity 77 is then the one entry that a rebuilt intersector would lack.
        VqFramework::RenderGeometry::IntersectionNotificationBus::Event(
            ViewportSelectionTest::ContextId, &VqFramework::RenderGeometry::IntersectionNotifications::OnEntityConnected, VQ::EntityId(77));
        ASSERT_EQ(component.GetIntersector()->GetRegisteredEntities().GetEntities().size(), 1u);

        component.Activate(); // a second time, the context unchanged
        ASSERT_NE(component.GetIntersector(), nullptr);
        EXPECT_EQ(component.GetIntersector()->GetRegisteredEntities().GetEntities().size(), 1u)
            << "a fresh intersector knows none of the entities connected so far";

        const VQ::Uuid otherContext = VQ::Uuid::CreateString("{0E0E0E0E-0000-4000-8000-00000000000E}");
        services.m_contextIdOverride = otherContext;
        // There is no Deactivate() before this, so the activation itself has to leave the old id
        // as well as join the new one.
        component.Activate(); // the context changed its id: the intersector serves the new one
        EXPECT_TRUE(IntersectorBus::HasHandlers(otherContext));
        EXPECT_FALSE(IntersectorBus::HasHandlers(ViewportSelectionTest::ContextId));
        component.Deactivate();
    }

    TEST(EditorIntersectorComponentTest, ItDependsOnTheEditorEntityContextAndReflectsNoFields)
    {
        VQ::ComponentDescriptor::DependencyArrayType dependent;
        Components::EditorIntersectorComponent::GetDependentServices(dependent);
        // Compares the whole list, so a further dependency would fail as much as a missing one.
        EXPECT_EQ(dependent, (VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32(0x28D93A43) }));

        VQ::SerializeContext serialize;
        // Has to run before the lookup, which finds classes reflected into this context.
        Components::EditorIntersectorComponent::Reflect(&serialize);
        const auto* classData = serialize.FindClassData(Components::EditorIntersectorComponent::RTTI_Type());
        ASSERT_NE(classData, nullptr);
        EXPECT_EQ(classData->m_version, 0u);
        EXPECT_EQ(classData->m_elements.size(), 1u) << "the component base and no fields";
    }
} // namespace

/*
 * Checks the helper functions of viewport selection one at a time: screen scale, placement
 * distance, ray against box, entity bounds, picking, pivot offset and what scripts can reach.
 * Where an entity is needed, small handlers connect to the buses under the id Picked and answer
 * for it for as long as they live. Picking builds on the earlier helpers: the ray must first meet
 * the entity's bounds, then the nearest precise hit among its components wins. The placement
 * distance is a console variable shared by the process, so its test puts the default back.
 */
#include "ViewportSelectionTestWorld.h"

#include <VqToolsFramework/ViewportSelection/EditorComponentSelectionRequestBus.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>

#include <VqToolsFramework/ViewportSelection/EditorCameraRequestBus.h>

#include <VqFramework/Visibility/BoundsBus.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/RTTI/BehaviorContext.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

VQ_CVAR_EXTERNED(float, ed_defaultEntityPlacementDistance);

namespace
{
    using namespace VqToolsFramework;

    // Has two uses: the distance PickEntity reports when nothing is picked, and the greatest
    // finite number, which is still accepted as a placement distance.
    constexpr float Largest = std::numeric_limits<float>::max();
    const VQ::EntityId Picked(42);

    //! A selectable component of entity 42.
    class SelectableComponent : public ViewportSelectionTest::SelectableComponent
    {
    public:
        SelectableComponent(VQ::Aabb bounds, bool supportsRays, bool hit, float hitDistance)
            : ViewportSelectionTest::SelectableComponent(Picked, bounds, supportsRays, hit, hitDistance)
        {
        }
    };

    const VQ::Aabb UnitBox = VQ::Aabb::CreateFromMinMax(VQ::Vector3(-0.5f), VQ::Vector3(0.5f));

    TEST(EditorSelectionUtilTest, TheScreenToWorldMultiplierIsTheViewDepthClampedByTheNearClipOverTen)
    {
        // Depth counts along the view axis and without its sign: 50 ahead and 50 behind both give
        // 50 / 10 = 5. The first point has depth 0, so the near clip takes over and keeps the
        // result above zero, at 0.001.
        VqFramework::CameraState camera;
        EXPECT_FLOAT_EQ(CalculateScreenToWorldMultiplier(VQ::Vector3(3.0f, 0.0f, 2.0f), camera), 0.001f) << "a point in the camera plane";
        EXPECT_FLOAT_EQ(CalculateScreenToWorldMultiplier(VQ::Vector3(0.0f, 50.0f, 0.0f), camera), 5.0f);
        EXPECT_FLOAT_EQ(CalculateScreenToWorldMultiplier(VQ::Vector3(0.0f, -50.0f, 0.0f), camera), 5.0f);
    }

    // The console reads "nan" and "inf" as numbers: such a placement distance put the point under the cursor (the
    // manipulators moved there by ctrl+shift+click, a new entity, a surface drag) at no number or at infinity.
    TEST(EditorSelectionUtilTest, APlacementDistanceBeyondTheNumbersIsRefusedForTheDefault)
    {
        const float inf = std::numeric_limits<float>::infinity();
        struct Case
        {
            float m_set;
            float m_distance;
            std::size_t m_warnings;
        };
        // A finite value, even the largest, comes back unchanged and without a warning; the three
        // that are not finite each give 10 and one warning.
        const Case cases[] = { { std::numeric_limits<float>::quiet_NaN(), 10.0f, 1 }, { inf, 10.0f, 1 }, { -inf, 10.0f, 1 }, { 25.0f, 25.0f, 0 },
            { Largest, Largest, 0 } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_set);
            VqTest::RecordingTrace trace;
            ed_defaultEntityPlacementDistance = c.m_set;
            EXPECT_EQ(GetDefaultEntityPlacementDistance(), c.m_distance);
            EXPECT_EQ(trace.Warnings().size(), c.m_warnings);
        }
        ed_defaultEntityPlacementDistance = 10.0f;
    }

    TEST(EditorSelectionUtilTest, ARayHitsABoxAtItsEntryDistanceAndAMissLeavesTheDistance)
    {
        float distance = -1.0f;
        // From y -5.5 to the near face at y -0.5 is 5 units.
        EXPECT_TRUE(AabbIntersectRay(VQ::Vector3(0.0f, -5.5f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), UnitBox, distance));
        EXPECT_NEAR(distance, 5.0f, 1e-4f);

        // Set to -1, which no hit can yield, so that an unwanted write on the miss would show.
        distance = -1.0f;
        EXPECT_FALSE(AabbIntersectRay(VQ::Vector3(0.0f, -5.5f, 0.0f), VQ::Vector3(0.0f, -1.0f, 0.0f), UnitBox, distance));
        EXPECT_EQ(distance, -1.0f);

        ViewportInteraction::MouseInteraction mouse;
        mouse.m_mousePick.m_rayOrigin = VQ::Vector3(0.0f, -5.5f, 0.0f);
        mouse.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
        EXPECT_TRUE(AabbIntersectMouseRay(mouse, UnitBox));
        // Along +X the ray stays at y -5.5 and runs past the box.
        mouse.m_mousePick.m_rayDirection = VQ::Vector3(1.0f, 0.0f, 0.0f);
        EXPECT_FALSE(AabbIntersectMouseRay(mouse, UnitBox));
    }

    TEST(EditorSelectionUtilTest, ARayThatIsNotANumberOrInfiniteMissesEveryBox)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        const VQ::Vector3 origin(0.0f, -5.5f, 0.0f);
        const VQ::Vector3 toward(0.0f, 1.0f, 0.0f);
        // A NaN compares false with every number, so a box test that rejects only on a comparison
        // could take such a ray for a hit at no usable distance. One bad component is enough, as
        // the rays with only y spoiled show.
        const std::pair<VQ::Vector3, VQ::Vector3> rays[] = {
            { origin, VQ::Vector3(nan) },
            { origin, VQ::Vector3(0.0f, nan, 0.0f) },
            { VQ::Vector3(nan), toward },
            { VQ::Vector3(0.0f, nan, 0.0f), toward },
            { VQ::Vector3(0.0f, -inf, 0.0f), toward },
            { origin, VQ::Vector3(0.0f, inf, 0.0f) },
        };
        for (const auto& [rayOrigin, rayDirection] : rays)
        {
            float distance = -1.0f;
            EXPECT_FALSE(AabbIntersectRay(rayOrigin, rayDirection, UnitBox, distance))
                << rayOrigin.GetX() << " " << rayOrigin.GetY() << " " << rayDirection.GetX() << " " << rayDirection.GetY();
            EXPECT_EQ(distance, -1.0f);
            ViewportInteraction::MouseInteraction mouse;
            mouse.m_mousePick.m_rayOrigin = rayOrigin;
            mouse.m_mousePick.m_rayDirection = rayDirection;
            EXPECT_FALSE(AabbIntersectMouseRay(mouse, UnitBox));
        }
    }

    TEST(EditorSelectionUtilTest, SelectionBoundsAreTheUnionOfTheComponentsBoxes)
    {
        VqFramework::ViewportInfo info;
        EXPECT_FALSE(CalculateEditorEntitySelectionBounds(Picked, info).IsValid()) << "no selectable component";
        SelectableComponent a(VQ::Aabb::CreateFromMinMax(VQ::Vector3(0.0f), VQ::Vector3(1.0f)), false, false, 0.0f);
        SelectableComponent b(VQ::Aabb::CreateFromMinMax(VQ::Vector3(-2.0f, 0.5f, 0.0f), VQ::Vector3(0.5f, 3.0f, 0.5f)), false, false, 0.0f);
        // Minimum and maximum are taken axis by axis: x from -2 of the second box to 1 of the
        // first, y from 0 of the first to 3 of the second, z from 0 to 1 of the first. Neither
        // component takes rays, which does not keep its box out of the union.
        const VQ::Aabb bounds = CalculateEditorEntitySelectionBounds(Picked, info);
        EXPECT_EQ(bounds.GetMin(), VQ::Vector3(-2.0f, 0.0f, 0.0f));
        EXPECT_EQ(bounds.GetMax(), VQ::Vector3(1.0f, 3.0f, 1.0f));
    }

    TEST(EditorSelectionUtilTest, AnEntityIsPickedByItsNearestPreciseHitInsideItsBounds)
    {
        struct Component
        {
            bool m_supportsRays;
            bool m_hit;
            float m_distance;
        };
        struct Case
        {
            const char* m_name;
            std::vector<Component> m_components;
            VQ::Vector3 m_rayDirection;
            bool m_picked;
            float m_distance;
        };
        const VQ::Vector3 toward(0.0f, 1.0f, 0.0f);
        // Hits at 3 and 2 give 2. Where a component at 0.5 takes no rays, its distance is ignored
        // and the answer is 4, though 0.5 is nearer. Each miss gives Largest, so a miss cannot
        // come out nearer than a hit when distances are compared.
        const Case cases[] = {
            { "no selectable component", {}, toward, false, Largest },
            { "bounds hit but no component takes rays", { { false, true, 1.0f } }, toward, false, Largest },
            { "the ray misses the bounds", { { true, true, 1.0f } }, VQ::Vector3(0.0f, -1.0f, 0.0f), false, Largest },
            { "a component reports no precise hit", { { true, false, 1.0f } }, toward, false, Largest },
            { "the nearer of two hits", { { true, true, 3.0f }, { true, true, 2.0f } }, toward, true, 2.0f },
            { "a component without rays is skipped", { { false, true, 0.5f }, { true, true, 4.0f } }, toward, true, 4.0f },
            { "a ray direction without a number meets no bounds", { { true, true, 1.0f } },
                VQ::Vector3(std::numeric_limits<float>::quiet_NaN()), false, Largest },
        };
        for (const Case& c : cases)
        {
            std::vector<std::unique_ptr<SelectableComponent>> components;
            for (const Component& component : c.m_components)
            {
                components.push_back(std::make_unique<SelectableComponent>(UnitBox, component.m_supportsRays, component.m_hit, component.m_distance));
            }
            // Starts at 0, so Largest after a miss must have been written by the call.
            float distance = 0.0f;
            EXPECT_EQ(PickEntity(Picked, VQ::Vector3(0.0f, -5.0f, 0.0f), c.m_rayDirection, distance, 3), c.m_picked) << c.m_name;
            EXPECT_EQ(distance, c.m_distance) << c.m_name;
            for (const auto& component : components)
            {
                // Asked only where a pick succeeded: a ray that misses the bounds need not reach a
                // component at all.
                if (component->m_supportsRays && c.m_picked)
                {
                    EXPECT_EQ(component->m_askedViewport, 3) << c.m_name;
                }
            }
        }
    }

    TEST(EditorSelectionUtilTest, TheScreenScalingOfAViewportNobodyServesIsOne)
    {
        // With no handler for this viewport id the call has to fall back to 1, a scale that
        // changes nothing when multiplied.
        EXPECT_EQ(GetScreenDisplayScaling(12345), 1.0f);
    }

    //! The local bounds of the entity it is connected to.
    class LocalBounds : public VqFramework::BoundsRequestBus::Handler
    {
    public:
        LocalBounds(VQ::EntityId id, VQ::Aabb bounds) : m_bounds(bounds) { BusConnect(id); }
        ~LocalBounds() override { BusDisconnect(); }
        VQ::Aabb GetWorldBounds() const override { return m_bounds; }
        VQ::Aabb GetLocalBounds() const override { return m_bounds; }
        VQ::Aabb m_bounds;
    };

    TEST(EditorSelectionUtilTest, TheCenterPivotIsTheMiddleOfTheEntitysLocalBounds)
    {
        using Pivot = EditorTransformComponentSelectionRequests::Pivot;
        VqTest::ReflectionApplicationStub app;
        VQ::Entity entity(Picked, "boxed");
        // Stands in for the entity lookup: it finds Picked and returns null for other ids, which
        // is the path the last check with id 7 takes.
        app.m_findEntity = [&entity](const VQ::EntityId& id) { return id == Picked ? &entity : nullptr; };
        LocalBounds bounds(Picked, VQ::Aabb::CreateFromMinMax(VQ::Vector3(0.0f), VQ::Vector3(2.0f, 4.0f, 6.0f)));

        EXPECT_EQ(CalculateCenterOffset(Picked, Pivot::Object), VQ::Vector3::CreateZero());
        // The box from (0, 0, 0) to (2, 4, 6) has its middle at (1, 2, 3). The same bounds give
        // zero for Object, which ignores them.
        EXPECT_EQ(CalculateCenterOffset(Picked, Pivot::Center), VQ::Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(CalculateCenterOffset(VQ::EntityId(7), Pivot::Center), VQ::Vector3::CreateZero()) << "an unknown entity";
    }

    TEST(EditorSelectionUtilTest, TheSelectionAndCameraBusesAndTheTransformConstantsAreScriptable)
    {
        VQ::BehaviorContext behavior;
        EditorTransformComponentSelectionRequests::Reflect(&behavior);
        EditorCameraRequests::Reflect(&behavior);
        // Scripts reach these by name as text, so a renamed constant would still compile and break
        // them at run time.
        const char* constants[] = { "TransformMode_Rotation", "TransformMode_Translation", "TransformMode_Scale",
            "TransformRefreshType_Translation", "TransformRefreshType_Orientation", "TransformRefreshType_All", "TransformPivot_Object",
            "TransformPivot_Center" };
        for (const char* name : constants)
        {
            EXPECT_NE(behavior.FindPropertyByReflectedName(name), nullptr) << name;
        }
        // The second number is the count of script events on the bus; offering one more to scripts
        // means raising it here.
        const std::pair<const char*, size_t> buses[] = { { "EditorTransformComponentSelectionRequestBus", 13 }, { "EditorCameraRequestBus", 3 } };
        for (const auto& [name, events] : buses)
        {
            const VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName(name);
            ASSERT_NE(bus, nullptr) << name;
            EXPECT_EQ(bus->m_events.size(), events) << name;
            EXPECT_EQ(bus->m_attributes.size(), 3u) << name;
        }
        const VQ::BehaviorEBus* selection = behavior.FindEBusByReflectedName("EditorTransformComponentSelectionRequestBus");
        EXPECT_EQ(selection->m_events.count("SnapSelectedEntitiesToWorldGrid"), 0u) << "not every request is offered to scripts";
    }
} // namespace

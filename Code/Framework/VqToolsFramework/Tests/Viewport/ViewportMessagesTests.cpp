/*
 * Checks the viewport interaction helpers: mouse events and their builders, modifier and bound
 * width queries, picking against entities and terrain, ray building, the order of the mouse
 * passes, and reflection. Many helpers get their answers over buses, so the tests place small
 * handlers on them. These connect in the constructor and disconnect in the destructor, which makes
 * a handler's scope decide whether a bus has an answer. Several tests therefore query first with
 * no handler present and create the handlers afterwards.
 */
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Viewport/ViewportMessages.h>

#include <VqFramework/Terrain/TerrainDataRequestBus.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::ViewportInteraction;
    using VqFramework::ClickDetector;
    using VqFramework::RenderGeometry::NoHitDistance;
    using VqFramework::RenderGeometry::RayRequest;
    using VqFramework::RenderGeometry::RayResult;

    // Writes the raw button mask straight into the event, so a test can combine buttons freely.
    // The event is marked as not captured.
    MouseInteractionEvent EventWith(VQ::u32 buttons, MouseEvent kind)
    {
        MouseInteraction interaction;
        interaction.m_mouseButtons.m_mouseButtons = buttons;
        return BuildMouseInteractionEvent(interaction, kind, false);
    }

    TEST(ViewportClickEvents, OnlyTheLeftButtonPressAndReleaseReachTheDetector)
    {
        struct Case
        {
            VQ::u32 m_buttons;
            MouseEvent m_kind;
            ClickDetector::ClickEvent m_expected;
        };
        // The mask is tested by bit, not by equality: 5 is 4 plus 1, so the left button is in it
        // and the press counts. With 4 alone, or with 0, the same press gives Nil. A left button
        // held during a move, a wheel turn or a double click gives Nil too.
        const Case cases[] = {
            { 4, MouseEvent::Down, ClickDetector::ClickEvent::Nil },
            { 4, MouseEvent::Up, ClickDetector::ClickEvent::Nil },
            { 1, MouseEvent::Down, ClickDetector::ClickEvent::Down },
            { 1, MouseEvent::Up, ClickDetector::ClickEvent::Up },
            { 5, MouseEvent::Down, ClickDetector::ClickEvent::Down },
            { 1, MouseEvent::Move, ClickDetector::ClickEvent::Nil },
            { 1, MouseEvent::DoubleClick, ClickDetector::ClickEvent::Nil },
            { 1, MouseEvent::Wheel, ClickDetector::ClickEvent::Nil },
            { 0, MouseEvent::Down, ClickDetector::ClickEvent::Nil },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(ClickDetectorEventFromViewportInteraction(EventWith(c.m_buttons, c.m_kind)), c.m_expected)
                << "buttons " << c.m_buttons << " kind " << static_cast<int>(c.m_kind);
        }
    }

    TEST(ViewportInteractionRecords, BuildersCopyEveryPartAndLeaveNoWheelDelta)
    {
        MousePick pick;
        pick.m_rayOrigin = VQ::Vector3(1, 2, 3);
        pick.m_rayDirection = VQ::Vector3(0, 1, 0);
        pick.m_screenCoordinates = VqFramework::ScreenPoint(7, 9);
        InteractionId id;
        id.m_cameraId = VQ::EntityId(42);
        id.m_viewportId = 3;
        // The modifier mask 6 sets two bits at once, and both Ctrl and Shift must be seen in it
        // further down.
        const MouseInteraction interaction = BuildMouseInteraction(pick, MouseButtons{ 2 }, id, KeyboardModifiers{ 6 });
        EXPECT_EQ(interaction.m_mousePick.m_rayOrigin, VQ::Vector3(1, 2, 3));
        EXPECT_EQ(interaction.m_mousePick.m_screenCoordinates, VqFramework::ScreenPoint(7, 9));
        EXPECT_TRUE(interaction.m_mouseButtons.Middle());
        EXPECT_EQ(interaction.m_interactionId.m_cameraId, VQ::EntityId(42));
        EXPECT_EQ(interaction.m_interactionId.m_viewportId, 3);
        EXPECT_TRUE(interaction.m_keyboardModifiers.Ctrl() && interaction.m_keyboardModifiers.Shift());

        // The wheel delta is 0 for every kind, even for Wheel: the builder takes no delta, so a
        // caller with a real wheel turn has to set it afterwards.
        for (MouseEvent kind : { MouseEvent::Up, MouseEvent::Down, MouseEvent::DoubleClick, MouseEvent::Wheel, MouseEvent::Move })
        {
            const MouseInteractionEvent event = BuildMouseInteractionEvent(interaction, kind, true);
            EXPECT_EQ(event.m_mouseEvent, kind);
            EXPECT_TRUE(event.m_captured);
            EXPECT_EQ(event.m_wheelDelta, 0.0f);
            EXPECT_EQ(event.m_mouseInteraction.m_interactionId.m_viewportId, 3);
        }
    }

    // Answers modifier queries with a fixed mask for as long as it lives.
    struct ModifierKeys : EditorModifierKeyRequestBus::Handler
    {
        explicit ModifierKeys(VQ::u32 keys) : m_keys(keys) { BusConnect(); }
        ~ModifierKeys() override { BusDisconnect(); }
        KeyboardModifiers QueryKeyboardModifiers() override { return KeyboardModifiers{ m_keys }; }
        VQ::u32 m_keys;
    };

    TEST(ViewportKeyboardModifiers, NoHostMeansNoModifiersAndTheLastHandlerWins)
    {
        // No handler is connected yet, so the query falls back to an empty mask.
        EXPECT_EQ(QueryKeyboardModifiers().m_keyModifiers, 0u);
        // Masks 1 and 4 share no bit, so the outcomes can be told apart: 4 means the handler
        // connected last won, 1 would mean the first did, and 5 would mean the two were merged.
        ModifierKeys first(1);
        ModifierKeys second(4);
        EXPECT_EQ(QueryKeyboardModifiers().m_keyModifiers, 4u);
    }

    // Settings for one viewport, reachable under its id. Several of them write to the same list,
    // which records who was asked and in what order.
    struct ViewportSettingsStandIn : ViewportSettingsRequestBus::Handler
    {
        // The list is held by reference, so it must outlive every handler built on it. In the test
        // it is declared before them and so is destroyed after them.
        ViewportSettingsStandIn(VqFramework::ViewportId id, float width, std::vector<VqFramework::ViewportId>& asked)
            : m_id(id), m_width(width), m_asked(asked)
        {
            BusConnect(id);
        }
        ~ViewportSettingsStandIn() override { BusDisconnect(); }
        bool GridSnappingEnabled() const override { return false; }
        float GridSize() const override { return 1.0f; }
        bool ShowGrid() const override { return false; }
        bool AngleSnappingEnabled() const override { return false; }
        float AngleStep() const override { return 1.0f; }
        float ManipulatorLineBoundWidth() const override
        {
            // Allowed in a const method because the member is a reference: the list it refers to
            // is not part of this object.
            m_asked.push_back(m_id);
            return m_width;
        }
        float ManipulatorCircleBoundWidth() const override
        {
            m_asked.push_back(m_id);
            // Ten times the line width, so that a circle query answered with the line width would
            // be noticed: 30 against 3 for viewport 3.
            return m_width * 10.0f;
        }
        VqFramework::ViewportId m_id;
        float m_width;
        std::vector<VqFramework::ViewportId>& m_asked;
    };

    TEST(ManipulatorBoundWidths, AskOneViewportOrEveryViewportKeepingTheLastAnswer)
    {
        // With no viewport connected, both queries give 0, for a single id and for any viewport
        // alike.
        EXPECT_EQ(ManipulatorLineBoundWidth(1), 0.0f);
        EXPECT_EQ(ManipulatorCicleBoundWidth(AnyViewportId), 0.0f);

        std::vector<VqFramework::ViewportId> asked;
        // Each width equals the viewport's id. That makes it possible to tell from an answer alone
        // which viewport gave it.
        ViewportSettingsStandIn one(1, 1.0f, asked), two(2, 2.0f, asked), three(3, 3.0f, asked);

        EXPECT_EQ(ManipulatorLineBoundWidth(2), 2.0f);
        EXPECT_EQ(asked, std::vector<VqFramework::ViewportId>{ 2 });
        EXPECT_EQ(ManipulatorCicleBoundWidth(3), 30.0f);

        // The earlier queries left 2 and 3 in the list; they must go before the next calls are
        // counted.
        asked.clear();
        const float any = ManipulatorLineBoundWidth(AnyViewportId);
        ASSERT_EQ(asked.size(), 3u);
        // The order in which the bus visits its handlers is not assumed. Whichever viewport was
        // asked last must have supplied the answer, and its id is also its width.
        EXPECT_EQ(any, static_cast<float>(asked.back()));
        // Other viewports are connected, but none has id 9, so the answer is 0 and not borrowed
        // from one of them.
        EXPECT_EQ(ManipulatorLineBoundWidth(9), 0.0f);
    }

    // Supplies the id of the editor's entity context. Intersectors connect under the same id, so a
    // pick can find them by asking for it first.
    class EditorContext : public EditorEntityContextRequestBus::Handler
    {
    public:
        EditorContext() { BusConnect(); }
        ~EditorContext() override { BusDisconnect(); }
        VqFramework::EntityContextId GetEditorEntityContextId() override { return m_id; }
        VQ::Uuid m_id = VQ::Uuid::CreateString("{0E1F5D0C-3B7A-4A4B-9C55-6E9F1A2B3C4D}");
    };

    // Sets distance and position independently; nothing ties the two together, so a test can use
    // the position purely as a marker of who answered.
    RayResult Hit(float distance, const VQ::Vector3& where)
    {
        RayResult result;
        result.m_hitDistance = distance;
        result.m_hitPosition = where;
        return result;
    }

    // Stands for the entities of one context. It returns a prepared answer whatever the ray, and
    // keeps the ray so that a test can check what was really sent.
    class EntityIntersector : public VqFramework::RenderGeometry::IntersectorBus::Handler
    {
    public:
        explicit EntityIntersector(const VQ::Uuid& contextId) { BusConnect(contextId); }
        ~EntityIntersector() override { BusDisconnect(); }
        void OnEntityConnected(VQ::EntityId) override {}
        void OnEntityDisconnected(VQ::EntityId) override {}
        void OnGeometryChanged(VQ::EntityId) override {}
        RayResult RayIntersect(const RayRequest& ray) override
        {
            m_lastRay = ray;
            return m_answer;
        }
        RayResult m_answer;
        RayRequest m_lastRay;
    };

    // Only the answer to the ray query matters here. The other overrides return fixed values
    // because the interface requires them.
    struct Terrain : VqFramework::Terrain::TerrainDataRequestBus::Handler
    {
        Terrain() { BusConnect(); }
        ~Terrain() override { BusDisconnect(); }
        float GetTerrainHeightQueryResolution() const override { return 1.0f; }
        void SetTerrainHeightQueryResolution(float) override {}
        float GetTerrainSurfaceDataQueryResolution() const override { return 1.0f; }
        void SetTerrainSurfaceDataQueryResolution(float) override {}
        VQ::Aabb GetTerrainAabb() const override { return VQ::Aabb::CreateNull(); }
        VqFramework::Terrain::FloatRange GetTerrainHeightBounds() const override { return { 0.0f, 0.0f }; }
        float GetHeight(const VQ::Vector3&, Sampler, bool*) const override { return 0.0f; }
        bool GetIsHole(const VQ::Vector3&, Sampler) const override { return false; }
        VQ::Vector3 GetNormal(const VQ::Vector3&, Sampler, bool*) const override { return VQ::Vector3(0, 0, 1); }
        VqFramework::SurfaceData::SurfaceTagWeight GetMaxSurfaceWeight(const VQ::Vector3&, Sampler, bool*) const override { return {}; }
        void GetSurfaceWeights(const VQ::Vector3&, VqFramework::SurfaceData::SurfaceTagWeightList&, Sampler, bool*) const override {}
        void GetSurfacePoint(const VQ::Vector3&, VqFramework::SurfaceData::SurfacePoint&, Sampler, bool*) const override {}
        RayResult GetClosestIntersection(const RayRequest&) const override { return m_answer; }
        RayResult m_answer;
    };

    TEST(ClosestPickIntersection, TheCloserOfEntityAndTerrainWinsAndTheEntityWinsATie)
    {
        // The context comes first, since the intersector needs its id to connect.
        EditorContext context;
        EntityIntersector entities(context.m_id);
        Terrain terrain;
        const VQ::Vector3 entityPoint(1, 0, 0), terrainPoint(0, 1, 0);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        struct Case
        {
            float m_entity;
            float m_terrain;
            VQStd::optional<VQ::Vector3> m_expected;
        };
        // The first row is the tie, which goes to the entity. NoHitDistance on one side leaves the
        // win to the other, and on both sides there is no point at all. Each comparison with NaN
        // is false, so a terrain distance of NaN must not displace the entity's hit at 4.
        const Case cases[] = {
            { 5.0f, 5.0f, entityPoint },
            { 7.0f, 3.0f, terrainPoint },
            { 3.0f, 7.0f, entityPoint },
            { NoHitDistance, 9.0f, terrainPoint },
            { 4.0f, NoHitDistance, entityPoint },
            { 4.0f, nan, entityPoint },
            { NoHitDistance, NoHitDistance, std::nullopt },
        };
        // The handlers ignore the ray, so one request serves all the rows.
        RayRequest request;
        request.m_rayEnd = VQ::Vector3(0, 0, 10);
        for (const Case& c : cases)
        {
            entities.m_answer = Hit(c.m_entity, entityPoint);
            terrain.m_answer = Hit(c.m_terrain, terrainPoint);
            EXPECT_EQ(FindClosestPickIntersection(request), c.m_expected) << c.m_entity << " against " << c.m_terrain;
        }
    }

    TEST(ClosestPickIntersection, WithoutAHitTheDefaultDistanceAlongTheRayIsTheAnswer)
    {
        RayRequest request;
        request.m_rayStart = VQ::Vector3(0, 0, 0);
        request.m_rayEnd = VQ::Vector3(0, 0, 10);
        // Neither an editor context nor terrain is connected, and the search has to cope with
        // that. Without a default distance the result is empty.
        EXPECT_FALSE(FindClosestPickIntersection(request).has_value());
        // The default is a distance, not a fraction of the ray: 4 along the ray from 0 to z 10
        // gives z 4, where a fraction would give z 40.
        EXPECT_EQ(FindClosestPickIntersection(request, 4.0f), VQ::Vector3(0, 0, 4));

        EditorContext context;
        EntityIntersector entities(context.m_id);
        // A real hit at 2 takes precedence over the default at 4.
        entities.m_answer = Hit(2.0f, VQ::Vector3(0, 0, 2));
        EXPECT_EQ(FindClosestPickIntersection(request, 4.0f), VQ::Vector3(0, 0, 2));
    }

    // Turns a screen point into a ray that starts at the same x and y with z 0 and points down the
    // negative z axis, so expected points can be worked out by hand.
    struct ViewportRays : ViewportInteractionRequestBus::Handler
    {
        explicit ViewportRays(VqFramework::ViewportId id) { BusConnect(id); }
        ~ViewportRays() override { BusDisconnect(); }
        ProjectedViewportRay ViewportScreenToWorldRay(const VqFramework::ScreenPoint& point) override
        {
            ProjectedViewportRay ray;
            ray.m_origin = VQ::Vector3(static_cast<float>(point.m_x), static_cast<float>(point.m_y), 0);
            ray.m_direction = VQ::Vector3(0, 0, -1);
            return ray;
        }
    };

    TEST(ClosestPickIntersection, AScreenPointIsShotAlongItsViewportRayForTheGivenLength)
    {
        // Viewport 5 has no handler yet, and the ray that comes back has a zero direction.
        EXPECT_EQ(ViewportScreenToWorldRay(5, VqFramework::ScreenPoint(1, 2)).m_direction, VQ::Vector3::CreateZero());

        ViewportRays rays(5);
        EditorContext context;
        EntityIntersector entities(context.m_id);
        // The entities report no hit, which forces the default distance, yet the ray sent to them
        // is still recorded.
        entities.m_answer = Hit(NoHitDistance, VQ::Vector3::CreateZero());

        // Two lengths are in play. The ray searched runs 100 units, from (3,4,0) to (3,4,-100),
        // while the fallback point lies 6 units along it, at (3,4,-6). Mixing them up would fail
        // one of these checks.
        EXPECT_EQ(FindClosestPickIntersection(5, VqFramework::ScreenPoint(3, 4), 100.0f, 6.0f), VQ::Vector3(3, 4, -6));
        EXPECT_EQ(entities.m_lastRay.m_rayStart, VQ::Vector3(3, 4, 0));
        EXPECT_EQ(entities.m_lastRay.m_rayEnd, VQ::Vector3(3, 4, -100));
        EXPECT_FALSE(FindClosestPickIntersection(5, VqFramework::ScreenPoint(3, 4), 100.0f).has_value());
    }

    // Start and end coincide, so there is no direction to normalize, and dividing by the zero
    // length would give NaN. The fallback has to be the start itself, whatever the default
    // distance.
    TEST(ClosestPickIntersection, ARayWithoutLengthFallsBackToItsStartNotToNaN)
    {
        RayRequest still;
        still.m_rayStart = VQ::Vector3(1, 2, 3);
        still.m_rayEnd = VQ::Vector3(1, 2, 3);
        EXPECT_EQ(FindClosestPickIntersection(still, 4.0f), VQ::Vector3(1, 2, 3));
        // No viewport answers for id 9: its ray has no origin and no direction.
        EXPECT_EQ(FindClosestPickIntersection(9, VqFramework::ScreenPoint(3, 4), 100.0f, 6.0f), VQ::Vector3::CreateZero());
    }

    TEST(RefreshRayRequest, ANonPositiveLengthIsReportedAndTheRayIsBuiltAnyway)
    {
        VqTest::RecordingTrace trace;
        RayRequest request;
        // Set to false so that the check further down can show that refreshing a request leaves
        // this field as the caller had it.
        request.m_handlerFlag = false;
        ProjectedViewportRay ray;
        ray.m_origin = VQ::Vector3(1, 1, 1);
        ray.m_direction = VQ::Vector3(1, 0, 0);

        RefreshRayRequest(request, ray, 2.0f);
        EXPECT_TRUE(trace.Asserts().empty());
        // The end is origin plus direction times length: 1 + 1 * 2 gives x 3.
        EXPECT_EQ(request.m_rayEnd, VQ::Vector3(3, 1, 1));
        EXPECT_FALSE(request.m_handlerFlag);

        // NaN is in the list because it is neither positive nor at most zero: a plain test for
        // length <= 0 would let it pass without a report.
        for (float length : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN() })
        {
            // Drops the message of the previous length, which would otherwise satisfy the check
            // for this one.
            trace.Clear();
            RefreshRayRequest(request, ray, length);
            EXPECT_TRUE(trace.Saw("Invalid ray length passed to RefreshRayRequest")) << length;
            // The start is still filled in after the report. The end is left unchecked, since a
            // NaN length gives no comparable value.
            EXPECT_EQ(request.m_rayStart, VQ::Vector3(1, 1, 1));
        }
    }

    // Overrides the two passes with preset answers; the method that runs them in order is
    // inherited. Calls to the viewport pass are counted, because its return value alone cannot
    // show whether it ran.
    struct Passes : InternalMouseViewportRequests
    {
        bool InternalHandleMouseViewportInteraction(const MouseInteractionEvent&) override
        {
            ++m_viewportCalls;
            return m_viewport;
        }
        bool InternalHandleMouseManipulatorInteraction(const MouseInteractionEvent&) override { return m_manipulator; }
        bool m_manipulator = false;
        bool m_viewport = false;
        int m_viewportCalls = 0;
    };

    TEST(MouseInteractionPasses, ManipulatorsGoFirstAndTheViewportOnlyWhenTheyDecline)
    {
        struct Case
        {
            bool m_manipulator;
            bool m_viewport;
            MouseInteractionResult m_expected;
            int m_viewportCalls;
        };
        // In the first row both passes would accept, so the result shows the order, and the count
        // of 0 shows that the viewport was never offered the event. When the manipulators decline,
        // the viewport is asked once, even if it declines too.
        const Case cases[] = {
            { true, true, MouseInteractionResult::Manipulator, 0 },
            { false, true, MouseInteractionResult::Viewport, 1 },
            { false, false, MouseInteractionResult::None, 1 },
        };
        for (const Case& c : cases)
        {
            // A new object per row starts the call count at 0 again.
            Passes passes;
            passes.m_manipulator = c.m_manipulator;
            passes.m_viewport = c.m_viewport;
            EXPECT_EQ(passes.InternalHandleAllMouseInteractions(MouseInteractionEvent{}), c.m_expected);
            EXPECT_EQ(passes.m_viewportCalls, c.m_viewportCalls);
        }
    }

    // An unknown type gives an empty list, so a missing registration fails the comparison of names
    // and does not dereference null.
    std::vector<std::string> FieldNames(const VQ::SerializeContext& serialize, const VQ::Uuid& type)
    {
        std::vector<std::string> names;
        if (const VQ::Serialize::ClassData* data = serialize.FindClassData(type))
        {
            for (const auto& element : data->m_elements)
            {
                names.emplace_back(element.m_name);
            }
        }
        return names;
    }

    TEST(ViewportInteractionReflection, RecordsAreSerializedUnderTheirNamesWithoutTheCapturedFlag)
    {
        VQ::SerializeContext serialize;
        ViewportInteractionReflect(&serialize);
        using Names = std::vector<std::string>;
        // Types are looked up by literal id, so changing a type's id fails here as well as
        // renaming a field. The full list is compared in order, which is what shows that the
        // captured flag is not among the stored fields.
        EXPECT_EQ(FieldNames(serialize, VQ::Uuid::CreateString("{67FE0826-DD59-4B5B-BEFE-421E83EA7F31}")),
            (Names{ "MouseInteraction", "MouseEvent", "WheelDelta" }));
        EXPECT_EQ(FieldNames(serialize, VQ::Uuid::CreateString("{E67357C3-DFE1-40DF-921F-9CBCFE63A68C}")),
            (Names{ "MousePick", "MouseButtons", "InteractionId", "KeyboardModifiers" }));
        EXPECT_EQ(FieldNames(serialize, VQ::Uuid::CreateString("{A69B9562-FC8C-4DE7-9137-0FF867B1513D}")),
            (Names{ "RayOrigin", "RayDirection", "ScreenCoordinates" }));
        EXPECT_EQ(FieldNames(serialize, VQ::Uuid::CreateString("{35593FC2-846F-4AAD-8044-4CD84EC84F9A}")), (Names{ "CameraId", "ViewportId" }));
        EXPECT_EQ(FieldNames(serialize, VQ::Uuid::CreateString("{1D137B5D-73BF-4FD9-BECA-85E6DC3786CB}")), (Names{ "MouseButtons" }));
        EXPECT_EQ(FieldNames(serialize, VQ::Uuid::CreateString("{2635F4DF-E7DC-4919-A97B-9AE35FE086D8}")), (Names{ "KeyboardModifiers" }));

        // Running the same function with removal enabled must undo the registration, for the
        // outermost event record as well as for the nested modifiers.
        serialize.EnableRemoveReflection();
        ViewportInteractionReflect(&serialize);
        serialize.DisableRemoveReflection();
        EXPECT_EQ(serialize.FindClassData(VQ::VqTypeInfo<MouseInteractionEvent>::Uuid()), nullptr);
        EXPECT_EQ(serialize.FindClassData(VQ::VqTypeInfo<KeyboardModifiers>::Uuid()), nullptr);
    }
} // namespace

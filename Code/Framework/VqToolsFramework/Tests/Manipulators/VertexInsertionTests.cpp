/*
 * Tests how vertices are inserted and removed through the vertex buses, and the handles that lead
 * there: points, edges and splines. A container and the hover selection meet only through the
 * shared entity id, so the container has to exist before the selection that reads it. Most clicks
 * travel through a ManipulatorManager by way of Click, which draws, presses, moves, draws and
 * releases; a few tests call a handle's own functions to set hover states by hand. Results are
 * read from the container's log, its vertices and the strings or numbers that callbacks append.
 */
#include <VqToolsFramework/Manipulators/LineSegmentSelectionManipulator.h>
#include <VqToolsFramework/Manipulators/ManipulatorManager.h>
#include <VqToolsFramework/Manipulators/ManipulatorShapeViews.h>
#include <VqToolsFramework/Manipulators/SelectionManipulator.h>
#include <VqToolsFramework/Manipulators/SplineSelectionManipulator.h>
#include <VqToolsFramework/Manipulators/VertexContainerEditing.h>

#include "Manipulators/ManipulatorTestViewport.h"
#include "Manipulators/TestVertexContainer.h"

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingDebugDisplay.h>

#include <VqCore/Math/LinearSpline.h>

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace VertexInsertionTests
{
    using namespace VqToolsFramework;
    using UnitTest::ComponentChangeLog;
    using UnitTest::ManipulatorTestViewport;
    using UnitTest::RecordingDebugDisplay;
    using UnitTest::TestVertexContainer;
    using Strings = std::vector<std::string>;

    // The container, the change log and the hover selections below all use this id. The component
    // id 7 in the pair is the one that appears in the logs as "changed 7".
    const VQ::EntityId Entity(4242);
    const VQ::EntityComponentIdPair Pair(Entity, 7);
    const ManipulatorManagerId TestManagerId(99);
    // Modifier bits. The tests also use 4 for the right mouse button and 1 for the left, but those
    // go into the separate button field, so the values do not clash.
    constexpr VQ::u32 Ctrl = 4;
    constexpr VQ::u32 Shift = 2;

    //! A ray from 10 in front of the xz plane, along +y, through (x, 0, z).
    ViewportInteraction::MouseInteraction Looking(float x, float z, VQ::u32 buttons = 0, VQ::u32 modifiers = 0)
    {
        ViewportInteraction::MouseInteraction interaction;
        // With a direction of unit length, the plane y = 0 lies at distance 10, the number that
        // tests pass along when they call a press function directly.
        interaction.m_mousePick.m_rayOrigin = VQ::Vector3(x, -10.0f, z);
        interaction.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
        interaction.m_mouseButtons.m_mouseButtons = buttons;
        interaction.m_keyboardModifiers.m_keyModifiers = modifiers;
        return interaction;
    }

    //! Hovers, presses and releases the left button: the hover at `at`, the release at `releaseAt`.
    bool Click(ManipulatorManager& manager, const ManipulatorTestViewport& viewport, const ViewportInteraction::MouseInteraction& at,
        const ViewportInteraction::MouseInteraction& releaseAt)
    {
        VqFramework::DebugDisplayRequests display;
        // Drawing is what brings the hover state up to date, so it comes before the press: a press
        // goes to the handle found under the mouse by then.
        manager.DrawManipulators(display, viewport.m_camera, at);
        ViewportInteraction::MouseInteraction press = at;
        // The button is set on a copy, so the hover above carries the caller's buttons while press
        // and release count as left; the modifiers stay as given.
        press.m_mouseButtons.m_mouseButtons = 1;
        // False means that nothing took the press. No move or release is sent then, as there is no
        // drag to end.
        if (!manager.ConsumeViewportMousePress(press))
        {
            return false;
        }
        ViewportInteraction::MouseInteraction release = releaseAt;
        release.m_mouseButtons.m_mouseButtons = 1;
        manager.ConsumeViewportMouseMove(release);
        // Hover is worked out again at the release point, so a release away from the handle finds
        // it no longer under the mouse.
        manager.DrawManipulators(display, viewport.m_camera, release);
        return manager.ConsumeViewportMouseRelease(release);
    }

    TEST(VertexContainerEditing, InsertingAfterAnIndexInsertsBeforeTheNextOrAppendsAndAlwaysNotifies)
    {
        struct Case
        {
            size_t count;
            size_t after;
            Strings containerLog;
        };
        // The largest index is beyond the last vertex too: the next index must not wrap to the front.
        const Case kCases[] = { { 4, 1, { "insert 2" } }, { 4, 3, { "add" } }, { 4, 7, { "add" } }, { 0, 0, { "add" } },
                                { 4, std::numeric_limits<size_t>::max(), { "add" } } };
        for (const Case& c : kCases)
        {
            // Made anew for each case and gone at its end, so only one container at a time answers
            // for the entity.
            TestVertexContainer<VQ::Vector3> container(Entity, std::vector<VQ::Vector3>(c.count, VQ::Vector3::CreateZero()));
            ComponentChangeLog changes(Entity);
            InsertVertexAfter(Pair, c.after, VQ::Vector3(9.0f, 9.0f, 9.0f));
            // The whole log is compared: the container also logs refused inserts, so trying
            // "insert 4" before falling back to "add" would fail here.
            EXPECT_EQ(container.m_log, c.containerLog) << c.after;
            // The order counts: the property change is announced first, then the refresh.
            EXPECT_EQ(changes.m_log, (Strings{ "changed 7", "refresh 3" }));
            ASSERT_EQ(container.m_vertices.size(), c.count + 1);
            // Compares before adding, so the largest index does not wrap: it is not below 4 and
            // gives place 4, while an index of 1 gives place 2.
            const size_t at = c.after < c.count ? c.after + 1 : c.count;
            EXPECT_TRUE(container.m_vertices[at].IsClose(VQ::Vector3(9.0f, 9.0f, 9.0f)));
        }
    }

    TEST(VertexContainerEditing, RemovingNotifiesEvenWhenTheContainerRefuses)
    {
        TestVertexContainer<VQ::Vector2> container(Entity, { VQ::Vector2(1.0f, 2.0f) });
        ComponentChangeLog changes(Entity);
        // The container has one vertex and refuses index 3, yet the request is passed on and the
        // pair of notifications still goes out.
        SafeRemoveVertex<VQ::Vector2>(Pair, 3);
        SafeRemoveVertex<VQ::Vector2>(Pair, 0);
        EXPECT_EQ(container.m_log, (Strings{ "remove 3", "remove 0" }));
        EXPECT_TRUE(container.m_vertices.empty());
        EXPECT_EQ(changes.m_log, (Strings{ "changed 7", "refresh 3", "changed 7", "refresh 3" }));
        // The container is empty again, so index 0 names no vertex, and the new one is appended as
        // the first.
        InsertVertexAfter(Pair, 0, VQ::Vector2(3.0f, 4.0f));
        ASSERT_EQ(container.m_vertices.size(), 1u);
        EXPECT_TRUE(container.m_vertices[0].IsClose(VQ::Vector2(3.0f, 4.0f)));
    }

    TEST(SelectionManipulator, ALeftReleaseOffTheHandleIsNoClickButARightReleaseIs)
    {
        ManipulatorTestViewport viewport;
        ManipulatorManager manager(TestManagerId);
        auto manipulator = SelectionManipulator::MakeShared(VQ::Transform::CreateIdentity(), VQ::Vector3::CreateOne());
        ManipulatorViews views;
        // A ball of radius 0.2 at the origin: the ray through (0, 0) passes through it, while the
        // ray through (3, 0) misses it widely.
        views.push_back(CreateManipulatorViewSphere(
            VQ::Color(1.0f), 0.2f, [](const ViewportInteraction::MouseInteraction&, bool, const VQ::Color& color) { return color; }));
        manipulator->SetViews(std::move(views));
        Strings log;
        manipulator->InstallLeftMouseDownCallback([&log](const ViewportInteraction::MouseInteraction&) { log.push_back("left down"); });
        manipulator->InstallLeftMouseUpCallback([&log](const ViewportInteraction::MouseInteraction&) { log.push_back("left up"); });
        manipulator->InstallRightMouseDownCallback([&log](const ViewportInteraction::MouseInteraction&) { log.push_back("right down"); });
        manipulator->InstallRightMouseUpCallback([&log](const ViewportInteraction::MouseInteraction&) { log.push_back("right up"); });
        manipulator->Register(TestManagerId);

        EXPECT_TRUE(Click(manager, viewport, Looking(0.0f, 0.0f), Looking(0.0f, 0.0f)));
        EXPECT_EQ(log, (Strings{ "left down", "left up" }));
        // A release while the handle is not under the mouse is no click.
        log.clear();
        // Any id but the handle's own tells it that the mouse is elsewhere. The next calls go to
        // the handle directly, so no draw sets the hover back.
        manipulator->UpdateMouseOver(ManipulatorId(12345));
        manipulator->OnLeftMouseDown(Looking(0.0f, 0.0f, 1), 10.0f);
        manipulator->OnLeftMouseUp(Looking(3.0f, 0.0f, 1));
        EXPECT_EQ(log, (Strings{ "left down" }));

        log.clear();
        // The handle still counts as not hovered here, the same state in which the left release
        // was dropped.
        manipulator->OnRightMouseDown(Looking(0.0f, 0.0f, 4), 10.0f);
        manipulator->OnRightMouseUp(Looking(3.0f, 0.0f, 4));
        EXPECT_EQ(log, (Strings{ "right down", "right up" })) << "a right release counts wherever the mouse is";
        log.clear();
        // The same right click again, now through the manager, with a draw before the press so
        // that it finds the handle.
        VqFramework::DebugDisplayRequests display;
        manager.DrawManipulators(display, viewport.m_camera, Looking(0.0f, 0.0f));
        EXPECT_TRUE(manager.ConsumeViewportMousePress(Looking(0.0f, 0.0f, 4)));
        manager.DrawManipulators(display, viewport.m_camera, Looking(3.0f, 0.0f, 4));
        // The mouse has left the handle, but the manager still passes the release to the handle
        // that took the press.
        EXPECT_TRUE(manager.ConsumeViewportMouseRelease(Looking(3.0f, 0.0f, 4)));
        EXPECT_EQ(log, (Strings{ "right down", "right up" }));

        // The clicks above did not select the handle; ToggleSelected is what switches the state,
        // and here it goes on and off again.
        EXPECT_FALSE(manipulator->Selected());
        manipulator->ToggleSelected();
        EXPECT_TRUE(manipulator->Selected());
        manipulator->ToggleSelected();
        EXPECT_FALSE(manipulator->Selected());
        // Both handles sit at the origin, so this one has to leave the manager first, or the click
        // below would hit it instead of the one without views.
        manipulator->Unregister();

        auto viewless = SelectionManipulator::MakeShared(VQ::Transform::CreateIdentity(), VQ::Vector3::CreateOne());
        viewless->Register(TestManagerId);
        EXPECT_FALSE(Click(manager, viewport, Looking(0.0f, 0.0f), Looking(0.0f, 0.0f))) << "without views nothing can be hit";
        viewless->Unregister();
    }

    TEST(LineSegmentHoverSelection, ContainersGetOneEdgeForTwoVerticesAndAClosedLoopForMore)
    {
        struct Case
        {
            size_t vertices;
            size_t edges;
        };
        // With two vertices a closing edge would run back over the first, so there is just one.
        // From three on, the last vertex is joined to the first, giving as many edges as vertices.
        for (const Case& c : { Case{ 0, 0 }, Case{ 1, 0 }, Case{ 2, 1 }, Case{ 3, 3 }, Case{ 5, 5 } })
        {
            std::vector<VQ::Vector3> vertices;
            for (size_t i = 0; i < c.vertices; ++i)
            {
                vertices.push_back(VQ::Vector3(static_cast<float>(i), 0.0f, 0.0f));
            }
            // Connected before the hover selection is made, which gets the vertices over the bus
            // when it builds its edges.
            TestVertexContainer<VQ::Vector3> container(Entity, vertices);
            LineSegmentHoverSelection<VQ::Vector3> hover(Pair, TestManagerId);
            ASSERT_EQ(hover.GetManipulators().size(), c.edges) << c.vertices;
            if (c.edges == 3)
            {
                // The third edge closes the loop: it starts at vertex 2 and ends at vertex 0.
                EXPECT_TRUE(hover.GetManipulators()[2]->GetStart().IsClose(VQ::Vector3(2.0f, 0.0f, 0.0f)));
                EXPECT_TRUE(hover.GetManipulators()[2]->GetEnd().IsClose(VQ::Vector3(0.0f, 0.0f, 0.0f)));
            }
        }
    }

    TEST(LineSegmentHoverSelection, ACtrlClickOnAnEdgeInsertsAVertexAfterItsFirstVertexAtTheClosestPoint)
    {
        ManipulatorTestViewport viewport;
        ManipulatorManager manager(TestManagerId);
        // A triangle in the xy plane; the ray along +y at x = 0.5 meets edge 0 first and the diagonal edge 2 behind it.
        TestVertexContainer<VQ::Vector2> container(Entity, { VQ::Vector2(0.0f, 0.0f), VQ::Vector2(2.0f, 0.0f), VQ::Vector2(2.0f, 2.0f) });
        LineSegmentHoverSelection<VQ::Vector2> hover(Pair, TestManagerId);
        ASSERT_EQ(hover.GetManipulators().size(), 3u);

        struct Case
        {
            const char* name;
            VQ::u32 modifiers;
            bool inserts;
        };
        // Shift blocks the insertion even together with Ctrl, while the bit 1 for Alt does not.
        // The case that inserts is last, because it changes the vertices the others rely on.
        const Case kCases[] = { { "no modifier", 0, false }, { "shift alone", Shift, false }, { "ctrl and shift", Ctrl | Shift, false },
            { "ctrl and alt", Ctrl | 1, true } };
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(c.name);
            container.m_log.clear();
            // The return value is ignored: what counts is whether a vertex was asked for, not who
            // took the press.
            Click(manager, viewport, Looking(0.5f, 0.0f, 0, c.modifiers), Looking(0.5f, 0.0f, 0, c.modifiers));
            EXPECT_EQ(container.m_log, c.inserts ? Strings{ "insert 1" } : Strings{});
        }
        ASSERT_EQ(container.m_vertices.size(), 4u);
        // Edge 0 runs from (0, 0) to (2, 0), so the ray at x = 0.5 gives (0.5, 0), placed after
        // vertex 0 at index 1.
        EXPECT_TRUE(container.m_vertices[1].IsClose(VQ::Vector2(0.5f, 0.0f), 1e-4f));

        container.m_log.clear();
        LineSegmentSelectionManipulator& edge = *hover.GetManipulators()[0];
        // Clears the hover by hand. The press and release below carry Ctrl and lie on the edge, so
        // the missing hover alone has to stop the insertion.
        edge.UpdateMouseOver(InvalidManipulatorId);
        edge.OnLeftMouseDown(Looking(0.5f, 0.0f, 1, Ctrl), 10.0f);
        edge.OnLeftMouseUp(Looking(0.5f, 0.0f, 1, Ctrl));
        EXPECT_TRUE(container.m_log.empty()) << "released while the edge is not under the mouse";

        // Refresh follows moved vertices but keeps the number of edges.
        hover.Refresh();
        // The container holds 4 vertices by now, but Refresh only moves the 3 edges that are
        // there. A new count of edges needs a new hover selection.
        EXPECT_EQ(hover.GetManipulators().size(), 3u);
        // Edge 1 starts at vertex 1, which is now the inserted point instead of (2, 0).
        EXPECT_TRUE(hover.GetManipulators()[1]->GetStart().IsClose(VQ::Vector3(0.5f, 0.0f, 0.0f), 1e-4f));
    }

    TEST(LineSegmentSelectionManipulator, AnEdgeFlattenedByAScaleOfZeroGivesAPointOnTheEdgeNotNaN)
    {
        struct Case
        {
            const char* m_name;
            float m_uniformScale;
            VQ::Vector3 m_nonUniformScale;
            VQ::Vector3 m_expected;
        };
        // The edge runs from (0, 0, 5) to (4, 0, 5); the ray comes down onto x = 1. Bringing the point back
        // divided by the scale, and 0 / 0 put NaN into the vertex to be inserted.
        const Case cases[] = {
            { "unscaled", 1.0f, VQ::Vector3(1.0f, 1.0f, 1.0f), VQ::Vector3(1.0f, 0.0f, 5.0f) },
            { "flattened along z", 1.0f, VQ::Vector3(1.0f, 1.0f, 0.0f), VQ::Vector3(1.0f, 0.0f, 5.0f) },
            { "scaled to a point", 0.0f, VQ::Vector3(1.0f, 1.0f, 1.0f), VQ::Vector3(0.0f, 0.0f, 5.0f) },
        };
        for (const Case& c : cases)
        {
            const VQ::Transform space(VQ::Vector3::CreateZero(), VQ::Quaternion::CreateIdentity(), c.m_uniformScale);
            // This overload takes the two ends of an edge; the one used for splines further down
            // has the same name and is chosen by its arguments.
            const VQ::Vector3 hit = CalculateManipulationDataAction(space, c.m_nonUniformScale, VQ::Vector3(1.0f, 0.0f, 20.0f),
                -VQ::Vector3::CreateAxisZ(), 100.0f, VQ::Vector3(0.0f, 0.0f, 5.0f), VQ::Vector3(4.0f, 0.0f, 5.0f));
            EXPECT_TRUE(hit.IsClose(c.m_expected, 1e-3f)) << c.m_name << ": " << hit.GetX() << " " << hit.GetY() << " " << hit.GetZ();
        }
    }

    TEST(LineSegmentSelectionManipulator, AHoveredEdgeShowsTheInsertionPointAndReleasingCtrlTakesItOutOfPicking)
    {
        ManipulatorTestViewport viewport;
        ManipulatorManager manager(TestManagerId);
        TestVertexContainer<VQ::Vector3> container(Entity, { VQ::Vector3(0.0f, 0.0f, 0.0f), VQ::Vector3(2.0f, 0.0f, 0.0f) });
        LineSegmentHoverSelection<VQ::Vector3> hover(Pair, TestManagerId);
        // Two vertices give a single edge, so index 0 is the only one there is.
        LineSegmentSelectionManipulator& edge = *hover.GetManipulators()[0];
        RecordingDebugDisplay display;
        // Hovered with Ctrl: a green ball at the closest point, 0.1 times the view scale of 1.
        manager.DrawManipulators(display, viewport.m_camera, Looking(0.5f, 0.0f, 0, Ctrl));
        manager.DrawManipulators(display, viewport.m_camera, Looking(0.5f, 0.0f, 0, Ctrl));
        const auto balls = display.Named("DrawBall");
        ASSERT_FALSE(balls.empty());
        // The last ball recorded is compared, so it is the state after the second draw that
        // counts: centre (0.5, 0, 0), then the radius 0.1.
        EXPECT_TRUE(UnitTest::ValuesNear(balls.back().m_values, { 0.5f, 0, 0, 0.1f, 0 }));

        // PickManipulator gets only the ray and knows nothing of modifiers. Whether the edge can
        // be picked depends on the draw before it, which still had Ctrl held.
        EXPECT_TRUE(manager.PickManipulator(Looking(0.5f, 0.0f).m_mousePick).has_value());
        manager.DrawManipulators(display, viewport.m_camera, Looking(0.5f, 0.0f, 0, 0));
        EXPECT_FALSE(manager.PickManipulator(Looking(0.5f, 0.0f).m_mousePick).has_value()) << "releasing Ctrl hides the edge";
        // The edge is out of picking but keeps its view, so it can be shown again without building
        // a new one.
        EXPECT_NE(edge.GetView(), nullptr);
    }

    TEST(SplineHoverSelection, ACtrlClickOnTheSplineInsertsAfterTheSegmentsFirstVertex)
    {
        ManipulatorTestViewport viewport;
        ManipulatorManager manager(TestManagerId);
        TestVertexContainer<VQ::Vector3> container(
            Entity, { VQ::Vector3(0.0f, 0.0f, 0.0f), VQ::Vector3(2.0f, 0.0f, 0.0f), VQ::Vector3(2.0f, 0.0f, 2.0f) });
        auto spline = std::make_shared<VQ::LinearSpline>();
        // The spline gets vertices of its own. The click below inserts into the container over the
        // bus, so the spline keeps its three points for the checks that follow.
        for (const VQ::Vector3& vertex : container.m_vertices)
        {
            spline->m_vertexContainer.AddVertex(vertex);
        }
        SplineHoverSelection hover(Pair, TestManagerId, spline);

        // The press finds nothing to take it, so Click stops there and the container's log stays
        // empty.
        EXPECT_FALSE(Click(manager, viewport, Looking(2.0f, 1.5f, 0, 0), Looking(2.0f, 1.5f, 0, 0))) << "without Ctrl the spline is not there";
        EXPECT_TRUE(Click(manager, viewport, Looking(2.0f, 1.5f, 0, Ctrl), Looking(2.0f, 1.5f, 0, Ctrl)));
        EXPECT_EQ(container.m_log, (Strings{ "insert 2" }));
        // The ray meets the second segment, from (2, 0, 0) to (2, 0, 2), at z = 1.5. Its first
        // vertex is 1, so the new one goes in at index 2.
        EXPECT_TRUE(container.m_vertices[2].IsClose(VQ::Vector3(2.0f, 0.0f, 1.5f), 1e-3f));

        // A spline scaled by 2 is queried with the ray origin halved.
        const auto action = CalculateManipulationDataAction(VQ::Transform(VQ::Vector3::CreateZero(), VQ::Quaternion::CreateIdentity(), 2.0f),
            VQ::Vector3(2.0f, -10.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), spline);
        // The origin (2, -10, 0) becomes (1, -5, 0) in the spline's space and meets the first
        // segment, which is 2 long, at x = 1: a fraction of 0.5. Without the halving, x = 2 would
        // fall on the segment's end.
        EXPECT_EQ(action.m_splineAddress.m_segmentIndex, 0u);
        EXPECT_NEAR(action.m_splineAddress.m_segmentFraction, 0.5f, 1e-3f);

        // The only owner is a temporary that is gone at the end of this statement, so the weak
        // pointer has expired before it is used.
        const VQStd::weak_ptr<const VQ::Spline> gone = std::shared_ptr<const VQ::Spline>(std::make_shared<VQ::LinearSpline>());
        // An expired spline has to give the address of a default SplineAddress, not a failure.
        EXPECT_EQ(CalculateManipulationDataAction(VQ::Transform::CreateIdentity(), VQ::Vector3::CreateZero(), VQ::Vector3::CreateAxisY(), gone)
                      .m_splineAddress,
            VQ::SplineAddress());
    }

    TEST(SplineHoverSelection, ASplineThatGoesAwayDuringTheClickGetsNoVertex)
    {
        ManipulatorTestViewport viewport;
        ManipulatorManager manager(TestManagerId);
        TestVertexContainer<VQ::Vector3> container(Entity, { VQ::Vector3(0.0f, 0.0f, 0.0f), VQ::Vector3(2.0f, 0.0f, 0.0f) });
        auto spline = std::make_shared<VQ::LinearSpline>();
        for (const VQ::Vector3& vertex : container.m_vertices)
        {
            spline->m_vertexContainer.AddVertex(vertex);
        }
        // The selection must not keep the spline alive: if it owned a share, the reset further
        // down would change nothing and the release would still insert.
        SplineHoverSelection hover(Pair, TestManagerId, spline);
        VqFramework::DebugDisplayRequests display;
        const ViewportInteraction::MouseInteraction at = Looking(1.0f, 0.0f, 0, Ctrl);
        manager.DrawManipulators(display, viewport.m_camera, at);
        // The press has to be taken while the spline exists; otherwise the empty log at the end
        // would prove nothing.
        ASSERT_TRUE(manager.ConsumeViewportMousePress(Looking(1.0f, 0.0f, 1, Ctrl)));
        spline.reset(); // the component replaced its spline while the button was down
        manager.ConsumeViewportMouseRelease(Looking(1.0f, 0.0f, 1, Ctrl));
        EXPECT_EQ(container.m_log, Strings{}) << "no spline, no point on it to insert";
    }

    //! Clicks the handle twice while the first press's callback installs other press and release callbacks in its
    //! place and then goes on with what it holds; returns what the callbacks heard.
    template<bool Right, class Manipulator>
    std::vector<int> HeardWhileAPressCallbackReplacesItself(Manipulator& handle)
    {
        using Callback = typename Manipulator::MouseActionCallback;
        using Install = void (Manipulator::*)(const Callback&);
        Install installDown = &Manipulator::InstallLeftMouseDownCallback;
        Install installUp = &Manipulator::InstallLeftMouseUpCallback;
        // Decided at compile time: the right-button names are looked up only when Right is true,
        // so a handle type without them can still be used with false.
        if constexpr (Right)
        {
            installDown = &Manipulator::InstallRightMouseDownCallback;
            installUp = &Manipulator::InstallRightMouseUpCallback;
        }
        std::vector<int> heard;
        // Kept by value in the closure, as are the two installer pointers, so they vanish with the
        // closure if it is destroyed while still running.
        const std::array<int, 6> tags{ 42, 43, 44, 45, 46, 47 };
        (handle.*installDown)([&handle, &heard, installDown, installUp, tags](const auto&) {
            (handle.*installDown)([&heard](const auto&) { heard.push_back(7); });
            (handle.*installUp)([&heard](const auto&) { heard.push_back(8); });
            // Reached after the closure has been replaced in its slot; 42 comes out only if the
            // running one is still intact.
            heard.push_back(tags[0]);
        });
        const ViewportInteraction::MouseInteraction at = Looking(1.0f, 0.0f, Right ? 4 : 1, Ctrl);
        for (int click = 0; click < 2; ++click)
        {
            // Gives the handle its own id, so it counts as hovered. Without this a left release
            // would not be heard, as no manager draws here to find the hover.
            handle.OnMouseOver(handle.GetManipulatorId(), at);
            if constexpr (Right)
            {
                handle.OnRightMouseDown(at, 10.0f);
                handle.OnRightMouseUp(at);
            }
            else
            {
                handle.OnLeftMouseDown(at, 10.0f);
                handle.OnLeftMouseUp(at);
            }
        }
        // The first press gives 42 and swaps both callbacks, the first release gives 8, the second
        // press 7 and the second release 8.
        return heard;
    }

    // A handle's owner may switch what a click does from inside the click: the closure being replaced is the one
    // that runs, so it must outlive its own replacement.
    TEST(SelectionHandles, APressCallbackMayInstallOthersWhileItRuns)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        ManipulatorTestViewport viewport;
        const std::vector<int> expected{ 42, 8, 7, 8 };
        // The handles in this test are not registered with a manager; the helper calls their mouse
        // functions directly.
        auto vertex = SelectionManipulator::MakeShared(VQ::Transform::CreateIdentity(), VQ::Vector3::CreateOne());
        EXPECT_EQ(HeardWhileAPressCallbackReplacesItself<false>(*vertex), expected) << "vertex handle, left button";
        // A new handle for the right button starts with no callbacks left over from the run
        // before.
        auto vertexRight = SelectionManipulator::MakeShared(VQ::Transform::CreateIdentity(), VQ::Vector3::CreateOne());
        EXPECT_EQ(HeardWhileAPressCallbackReplacesItself<true>(*vertexRight), expected) << "vertex handle, right button";
        auto edge = LineSegmentSelectionManipulator::MakeShared();
        // The edge runs from x = 0 to x = 2, so the helper's ray at x = 1 meets it in the middle.
        edge->SetStart(VQ::Vector3(0.0f, 0.0f, 0.0f));
        edge->SetEnd(VQ::Vector3(2.0f, 0.0f, 0.0f));
        EXPECT_EQ(HeardWhileAPressCallbackReplacesItself<false>(*edge), expected) << "edge handle";
        auto line = std::make_shared<VQ::LinearSpline>();
        line->m_vertexContainer.AddVertex(VQ::Vector3(0.0f, 0.0f, 0.0f));
        line->m_vertexContainer.AddVertex(VQ::Vector3(2.0f, 0.0f, 0.0f));
        auto spline = SplineSelectionManipulator::MakeShared();
        // The local line stays in scope for the whole run, so that the clicks have a spline to
        // find their point on.
        spline->SetSpline(line);
        EXPECT_EQ(HeardWhileAPressCallbackReplacesItself<false>(*spline), expected) << "spline handle";
    }
} // namespace VertexInsertionTests

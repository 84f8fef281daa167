/*
 * Exercises the pick mode, in which a press in the viewport chooses an entity for a requester. The
 * first fixture drives EditorPickEntitySelection itself: a test puts a component under the cursor,
 * sends mouse events, draws frames and reads the outcome from one log in Tools, where requests and
 * highlight changes land in order. The second goes through the interaction system component and an
 * entity-id property, with camera rays against boxes. A move changes the highlight only when the
 * next frame is drawn, so tests pair the two. Several tests end the pick inside a callback while
 * its handler is running.
 */
#include "ViewportSelectionTestWorld.h"

#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>
#include <VqToolsFramework/UI/PropertyEditor/EditorPickModeBus.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEntityIdCtrl.h>
#include <VqToolsFramework/ViewportSelection/EditorInteractionSystemComponent.h>
#include <VqToolsFramework/ViewportSelection/EditorPickEntitySelection.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>
#include <VqToolsFramework/ViewportSelection/EditorVisibleEntityDataCache.h>

#include <VqFramework/Viewport/ViewportScreen.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <Common/PoisonFreedMemory.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EditorPickEntitySelectionTests
{
    using namespace VqToolsFramework;
    using namespace ViewportSelectionTest;
    using ViewportInteraction::MouseEvent;

    const VQ::Aabb UnitBox = VQ::Aabb::CreateFromMinMax(VQ::Vector3(-0.5f), VQ::Vector3(0.5f));

    //! The requester of the pick (an entity-id property), writing into the tools' log.
    class Picker : public EditorPickModeRequestBus::Handler
    {
    public:
        // The log is borrowed, so its owner must outlive the picker; the fixture gives it the log
        // of Tools, which puts requests and highlights in one sequence.
        explicit Picker(std::vector<std::string>& log) : m_log(log) { BusConnect(ContextId); }
        ~Picker() override { BusDisconnect(); }
        void StopEntityPickMode() override
        {
            // The entry is written before the callback runs, so the log shows the request first
            // and then whatever the callback caused, such as an unhighlight.
            m_log.push_back("stop");
            Then("stop");
        }
        void PickModeSelectEntity(VQ::EntityId entityId) override
        {
            m_log.push_back("pick " + std::to_string(VQ::u64(entityId)));
            Then("pick");
        }
        std::vector<std::string>& m_log;
        //! What the requester does on hearing of the request named.
        std::function<void(const std::string&)> m_then;

    private:
        void Then(const std::string& request)
        {
            if (m_then)
            {
                m_then(request);
            }
        }
    };

    class PickEntitySelectionTest : public VqTest::EditorTest
    {
    protected:
        // m_selection is already constructed when this body runs and holds a pointer to m_cache,
        // which is filled last, once both entities exist and are listed as shown.
        PickEntitySelectionTest()
        {
            for (VQ::u64 id : { 1, 2 })
            {
                m_entities.emplace(id, std::make_unique<Entity>(id));
                m_viewport.m_shown.push_back(VQ::EntityId(id));
            }
            VqFramework::ViewportInfo info;
            info.m_viewportId = ViewportId;
            m_cache.CalculateVisibleEntityDatas(info);
        }

        //! Puts entity `id` (or nothing, for 0) under the cursor.
        void Hover(VQ::u64 id)
        {
            // The old component goes first, so id 0 leaves nothing for the ray to hit and a new id
            // does not compete with the previous one.
            m_hit.reset();
            if (id != 0)
            {
                m_hit = std::make_unique<SelectableComponent>(VQ::EntityId(id), UnitBox, true, true, 1.0f);
            }
        }

        // Returns what the handler answers, true meaning that it consumed the event. Buttons are a
        // bit mask in which 1 is the left button and 4 the right one.
        bool Mouse(MouseEvent kind, VQ::u32 buttons = 1)
        {
            return m_selection->InternalHandleMouseViewportInteraction(PickRayEvent(kind, buttons));
        }

        void Frame()
        {
            RecordingDisplay display;
            m_selection->DisplayViewportSelection(VqFramework::ViewportInfo{ ViewportId }, display);
        }

        // Members are destroyed from the bottom up, so m_selection goes first, while the tracker,
        // the cache and the log it still uses on its way out are alive. Keep it last, and keep
        // m_picker below m_tools, whose log it refers to.
        WorldServices m_services;
        Tools m_tools;
        Viewport m_viewport;
        Picker m_picker{ m_tools.m_log };
        ViewportEditorModeTracker m_tracker;
        std::map<VQ::u64, std::unique_ptr<Entity>> m_entities;
        std::unique_ptr<SelectableComponent> m_hit;
        EditorVisibleEntityDataCache m_cache;
        // Constructing the handler is what enters pick mode, so each test starts with a pick
        // already running.
        std::unique_ptr<EditorPickEntitySelection> m_selection = std::make_unique<EditorPickEntitySelection>(&m_cache, &m_tracker);
    };

    TEST_F(PickEntitySelectionTest, ALeftPressPicksTheContainerAncestorAndEndsThePickWithoutConsumingAnything)
    {
        // With entity 1 set as the container of entity 2, a ray that hits 2 has to report 1.
        m_services.m_containerOf[2] = 1;
        Hover(2);
        struct Case
        {
            MouseEvent m_event;
            VQ::u32 m_buttons;
        };
        // Each event misses being a left press in one way: the first three carry the left button
        // but are not a Down, the last is a Down with the right button.
        for (const Case& c : { Case{ MouseEvent::Move, 1 }, Case{ MouseEvent::Up, 1 }, Case{ MouseEvent::DoubleClick, 1 }, Case{ MouseEvent::Down, 4 } })
        {
            EXPECT_FALSE(Mouse(c.m_event, c.m_buttons));
        }
        EXPECT_TRUE(m_tools.m_log.empty()) << "only a left press picks";

        // False lets the press travel on to others even though it picked something. The result is
        // sent before the stop, so a requester that stops listening at the stop has its entity by
        // then.
        EXPECT_FALSE(Mouse(MouseEvent::Down));
        EXPECT_EQ(m_tools.m_log, (std::vector<std::string>{ "pick 1", "stop" }));

        m_tools.m_log.clear();
        Hover(0);
        EXPECT_FALSE(Mouse(MouseEvent::Down));
        EXPECT_EQ(m_tools.m_log, (std::vector<std::string>{ "stop" })) << "a press on empty space ends the pick without a result";
        EXPECT_FALSE(m_selection->InternalHandleMouseManipulatorInteraction(ViewportInteraction::MouseInteractionEvent()));
    }

    TEST_F(PickEntitySelectionTest, ARequesterThatEndsThePickWhileItHearsOfItLeavesNothingBehind)
    {
        // The requester ends the pick as soon as it hears of it, which destroys the handler still handling the press.
        const VqTest::ScopedFreedMemoryPoison poison;
        const ViewportEditorModeTrackerInfo info{ ContextId };
        for (const char* endsOn : { "pick", "stop" })
        {
            SCOPED_TRACE(endsOn);
            m_tools.m_log.clear();
            m_selection = std::make_unique<EditorPickEntitySelection>(&m_cache, &m_tracker);
            // Lighting entity 1 first gives the handler a highlight to take off, so its
            // destruction shows up in the log.
            Hover(1);
            Mouse(MouseEvent::Move);
            Frame();
            m_picker.m_then = [this, endsOn](const std::string& request)
            {
                if (request == endsOn)
                {
                    // This deletes the object whose mouse handling is still on the call stack.
                    // Once the request returns, that code may not read a member again, which is
                    // what the poison above is there to expose.
                    m_selection.reset();
                }
            };
            EXPECT_FALSE(m_selection->InternalHandleMouseViewportInteraction(PickRayEvent(MouseEvent::Down, 1)));
            m_picker.m_then = nullptr;
            EXPECT_EQ(m_selection, nullptr);
            // The destructor's unhighlight marks the moment the handler died. Ending on "pick"
            // gives highlight 1, pick 1, unhighlight 1, stop: the stop is still delivered though
            // the handler is gone. Ending on "stop" gives highlight 1, pick 1, stop, unhighlight
            // 1.
            EXPECT_EQ(m_tools.m_log, (std::vector<std::string>{ "highlight 1", "pick 1", std::string(endsOn) == "pick" ? "unhighlight 1" : "stop",
                                         std::string(endsOn) == "pick" ? "stop" : "unhighlight 1" }));
            EXPECT_FALSE(m_tracker.GetViewportEditorModes(info)->IsModeActive(ViewportEditorMode::Pick));
        }
    }

    TEST_F(PickEntitySelectionTest, TheHighlightFollowsTheCursorOneEntityAtATimeAndGoesWithTheHandler)
    {
        const ViewportEditorModeTrackerInfo info{ ContextId };
        EXPECT_TRUE(m_tracker.GetViewportEditorModes(info)->IsModeActive(ViewportEditorMode::Pick));

        Hover(1);
        Mouse(MouseEvent::Move);
        Frame();
        Hover(2);
        Mouse(MouseEvent::Move);
        Frame();
        // A second frame without a move in between must add nothing: the highlight is sent on a
        // change, not on each frame.
        Frame();
        EXPECT_EQ(m_tools.m_log, (std::vector<std::string>{ "highlight 1", "unhighlight 1", "highlight 2" }));

        m_tools.m_log.clear();
        m_selection.reset();
        EXPECT_EQ(m_tools.m_log, (std::vector<std::string>{ "unhighlight 2" }));
        EXPECT_FALSE(m_tracker.GetViewportEditorModes(info)->IsModeActive(ViewportEditorMode::Pick));
    }

    TEST_F(PickEntitySelectionTest, AHostThatEndsThePickWhileTheHighlightMovesLeavesNothingBehind)
    {
        // The highlight goes from one entity to the next through the host, which may end the pick as it hears of it
        // (its user pressed Escape meanwhile): the frame that moved the highlight touches the ended pick no more.
        const VqTest::ScopedFreedMemoryPoison poison;
        const ViewportEditorModeTrackerInfo info{ ContextId };
        for (const char* endsOn : { "unhighlight 1", "highlight 2" })
        {
            SCOPED_TRACE(endsOn);
            m_selection = std::make_unique<EditorPickEntitySelection>(&m_cache, &m_tracker);
            Hover(1);
            Mouse(MouseEvent::Move);
            Frame();
            Hover(2);
            Mouse(MouseEvent::Move);
            // Drops the "highlight 1" of the set-up, so the log holds just what the frame under
            // test causes.
            m_tools.m_log.clear();
            const std::string ending = endsOn;
            // Destroying the pick inside "highlight 2" calls this function a second time, nested,
            // with "unhighlight 2". That entry differs from the ending, so the reset is not
            // repeated.
            m_tools.m_onHighlight = [this, ending](const std::string& entry)
            {
                if (entry == ending)
                {
                    m_selection.reset();
                }
            };
            EditorPickEntitySelection* pick = m_selection.get();
            RecordingDisplay display;
            pick->DisplayViewportSelection(VqFramework::ViewportInfo{ ViewportId }, display);
            m_tools.m_onHighlight = nullptr;
            EXPECT_EQ(m_selection, nullptr);
            // Ended at "unhighlight 1", nothing is lit any more, so 2 must not be lit by the rest
            // of the frame. Ended at "highlight 2", entity 2 is already lit and the destructor has
            // to put it out.
            const std::vector<std::string> expected = ending == "unhighlight 1"
                ? std::vector<std::string>{ "unhighlight 1" }
                : std::vector<std::string>{ "unhighlight 1", "highlight 2", "unhighlight 2" };
            EXPECT_EQ(m_tools.m_log, expected) << "each entity is lit and put out once";
            EXPECT_FALSE(m_tracker.GetViewportEditorModes(info)->IsModeActive(ViewportEditorMode::Pick));
        }
    }

    TEST_F(PickEntitySelectionTest, PickModeLastsWhileAnyOfTwoOverlappingPicksLives)
    {
        // A pick that replaces another while a handler call is under way is made before the old one goes.
        const ViewportEditorModeTrackerInfo info{ ContextId };
        // Both handlers live at once here, on the same tracker and context. The end of the first
        // must not switch off a mode that the second also holds, so ending a pick cannot simply
        // clear the mode.
        auto second = std::make_unique<EditorPickEntitySelection>(&m_cache, &m_tracker);
        m_selection.reset();
        EXPECT_TRUE(m_tracker.GetViewportEditorModes(info)->IsModeActive(ViewportEditorMode::Pick)) << "the second pick still runs";
        second.reset();
        EXPECT_FALSE(m_tracker.GetViewportEditorModes(info)->IsModeActive(ViewportEditorMode::Pick));
    }

    //! A component whose geometry is a solid box: a ray hits it where it enters the box, and it draws the box's edges.
    class SolidBox
        : public EditorComponentSelectionRequestsBus::Handler
        , public VqFramework::EntityDebugDisplayEventBus::Handler
    {
    public:
        SolidBox(VQ::EntityId entityId, const VQ::Aabb& box)
            : m_box(box)
        {
            EditorComponentSelectionRequestsBus::Handler::BusConnect(entityId);
            VqFramework::EntityDebugDisplayEventBus::Handler::BusConnect(entityId);
        }
        ~SolidBox() override
        {
            VqFramework::EntityDebugDisplayEventBus::Handler::BusDisconnect();
            EditorComponentSelectionRequestsBus::Handler::BusDisconnect();
        }
        VQ::Aabb GetEditorSelectionBoundsViewport(const VqFramework::ViewportInfo&) override { return m_box; }
        bool EditorSelectionIntersectRayViewport(
            const VqFramework::ViewportInfo&, const VQ::Vector3& origin, const VQ::Vector3& direction, float& distance) override
        {
            return AabbIntersectRay(origin, direction, m_box, distance);
        }
        // Without this the picking would skip the component, since its bounds alone do not select
        // an entity.
        bool SupportsRayIntersection() override { return true; }
        void DisplayEntityViewport(const VqFramework::ViewportInfo&, VqFramework::DebugDisplayRequests& debugDisplay) override
        {
            // The box is drawn before the callback, so it appears in the frame even when the
            // callback ends the pick.
            debugDisplay.DrawWireBox(m_box.GetMin(), m_box.GetMax());
            if (m_onDisplay)
            {
                // The exchange empties the member before the call and keeps the function alive as
                // a temporary until it returns, so a drawing started from inside it would not run
                // it again.
                std::exchange(m_onDisplay, nullptr)();
            }
        }

        VQ::Aabb m_box;
        //! Runs once, inside the next drawing of the box.
        std::function<void()> m_onDisplay;
    };

    //! An entity-id property picking in a running viewport: the real interaction system component, a camera at the
    //! origin looking along +Y over an 800 by 600 viewport, and two unit boxes 10 units ahead, entity 4 left and entity 5 right.
    class ViewportPickTest : public VqTest::EditorTest
    {
    protected:
        ViewportPickTest()
        {
            m_camera.m_camera = VqFramework::CreateDefaultCamera(VQ::Transform::CreateIdentity(), VqFramework::ScreenSize{ 800, 600 });
            m_settings.m_icons = false; // geometry alone answers the pick
            for (const auto& [id, x] : { std::pair<VQ::u64, float>{ 4, -2.0f }, std::pair<VQ::u64, float>{ 5, 2.0f } })
            {
                const VQ::Vector3 centre(x, 10.0f, 0.0f);
                m_entities.emplace(id, std::make_unique<Entity>(id));
                m_entities[id]->m_transform.m_world = VQ::Transform::CreateTranslation(centre);
                m_boxes.push_back(std::make_unique<SolidBox>(
                    VQ::EntityId(id), VQ::Aabb::CreateFromMinMax(centre - VQ::Vector3(0.5f), centre + VQ::Vector3(0.5f))));
                m_viewport.m_shown.push_back(VQ::EntityId(id));
            }
            m_interaction.Activate();
            QObject::connect(&m_control, &PropertyEntityIdCtrl::OnEntityIdChanged, [this](VQ::EntityId id) { m_changes.push_back(id); });
            StartPicking();
        }
        ~ViewportPickTest() override
        {
            // The tests leave a pick running, so it is stopped while the interaction system
            // component is still active to end it.
            m_control.StopEntityPickMode();
            m_interaction.Deactivate();
        }

        //! The viewport draws every frame: the first frame after the pick started fills the pick mode's cache.
        void StartPicking()
        {
            m_control.StartEntityPickMode();
            Frame();
        }

        RecordingDisplay Frame()
        {
            RecordingDisplay display;
            VqFramework::ViewportInfo info;
            info.m_viewportId = ViewportId;
            VqFramework::ViewportDebugDisplayEventBus::Event(ContextId, &VqFramework::ViewportDebugDisplayEvents::DisplayViewport, info, display);
            return display;
        }

        VqFramework::ScreenPoint ScreenPointOf(const VQ::Vector3& world) const { return VqFramework::WorldToScreen(world, m_camera.m_camera); }

        //! A mouse event at a screen point, with the ray the viewport casts through it, sent as the viewport sends it.
        void Mouse(MouseEvent kind, const VqFramework::ScreenPoint& point, VQ::u32 buttons = 1)
        {
            ViewportInteraction::MousePick pick;
            pick.m_screenCoordinates = point;
            // The ray is asked from the viewport, not worked out from the box, so a press covers
            // the projection to the screen and back.
            const ViewportInteraction::ProjectedViewportRay ray = ViewportInteraction::ViewportScreenToWorldRay(ViewportId, point);
            pick.m_rayOrigin = ray.m_origin;
            pick.m_rayDirection = ray.m_direction;
            ViewportInteraction::InteractionId id;
            id.m_viewportId = ViewportId;
            const ViewportInteraction::MouseInteraction interaction =
                ViewportInteraction::BuildMouseInteraction(pick, ViewportInteraction::MouseButtons{ buttons }, id, {});
            EditorInteractionSystemViewportSelectionRequestBus::Event(ContextId,
                &EditorInteractionSystemViewportSelection::InternalHandleMouseViewportInteraction,
                ViewportInteraction::BuildMouseInteractionEvent(interaction, kind, false));
        }

        bool PickModeActive() const
        {
            const auto* tracker = VQ::Interface<ViewportEditorModeTrackerInterface>::Get();
            return tracker->GetViewportEditorModes(ViewportEditorModeTrackerInfo{ ContextId })->IsModeActive(ViewportEditorMode::Pick);
        }

        //! The default selection that ends each pick reports the editor's action managers missing here.
        VqTest::RecordingTrace m_trace;
        WorldServices m_services;
        Tools m_tools;
        Viewport m_viewport;
        ViewportCamera m_camera;
        IconViewport m_settings;
        std::map<VQ::u64, std::unique_ptr<Entity>> m_entities;
        std::vector<std::unique_ptr<SolidBox>> m_boxes;
        EditorInteractionSystemComponent m_interaction;
        PropertyEntityIdCtrl m_control;
        std::vector<VQ::EntityId> m_changes;
    };

    TEST_F(ViewportPickTest, APressOverAnEntitysGeometryPicksItAndAPressBesideItPicksNothing)
    {
        struct Case
        {
            VQ::Vector3 m_at; //!< the world point under the press
            VQ::u64 m_picked; //!< 0: none
        };
        // The ray's line runs from the camera at the origin, so its x grows with y. For the point
        // (2.7, 10, 0) it passes the near face at y 9.5 with x near 2.565, beyond the edge at 2.5,
        // and drifts further out. For (2.4, 10, 0.4) it enters at about x 2.28 and z 0.38, inside.
        const Case cases[] = {
            { VQ::Vector3(0.0f, 10.0f, 0.0f), 0 }, // between the boxes
            { VQ::Vector3(2.7f, 10.0f, 0.0f), 0 }, // just right of entity 5
            { VQ::Vector3(-2.0f, 10.0f, 0.0f), 4 },
            { VQ::Vector3(2.0f, 10.0f, 0.0f), 5 },
            { VQ::Vector3(2.4f, 10.0f, 0.4f), 5 }, // near the box's corner, inside
        };
        for (const Case& c : cases)
        {
            m_control.ClearEntityId();
            // Emptied after the field is cleared, so a change reported by the clearing is not
            // taken for the result of the press.
            m_changes.clear();
            ASSERT_TRUE(m_control.IsPicking());
            ASSERT_TRUE(PickModeActive());

            Mouse(MouseEvent::Down, ScreenPointOf(c.m_at));
            const std::string at = std::to_string(c.m_at.GetX()) + " " + std::to_string(c.m_at.GetZ());
            EXPECT_EQ(m_control.GetEntityId(), c.m_picked ? VQ::EntityId(c.m_picked) : VQ::EntityId()) << at;
            EXPECT_EQ(m_changes, c.m_picked ? std::vector<VQ::EntityId>{ VQ::EntityId(c.m_picked) } : std::vector<VQ::EntityId>{}) << at;
            EXPECT_FALSE(m_control.IsPicking()) << "every press ends the pick, " << at;
            EXPECT_FALSE(PickModeActive()) << "the viewport is back to its default selection, " << at;
            StartPicking();
        }
    }

    TEST_F(ViewportPickTest, TheEntityUnderTheCursorIsHighlightedAndEachFrameDrawsTheEntitiesThroughTheDebugDisplay)
    {
        EXPECT_EQ(Frame().Log(), (std::vector<std::string>{ "box -2.5 9.5 -0.5 -1.5 10.5 0.5", "box 1.5 9.5 -0.5 2.5 10.5 0.5" }))
            << "each visible entity's components draw into the frame's display";

        Mouse(MouseEvent::Move, ScreenPointOf(VQ::Vector3(-2.0f, 10.0f, 0.0f)));
        Frame();
        Mouse(MouseEvent::Move, ScreenPointOf(VQ::Vector3(2.0f, 10.0f, 0.0f)));
        Frame();
        Mouse(MouseEvent::Move, ScreenPointOf(VQ::Vector3(0.0f, 10.0f, 0.0f)));
        Frame();
        EXPECT_EQ(m_tools.m_log, (std::vector<std::string>{ "highlight 4", "unhighlight 4", "highlight 5", "unhighlight 5" }));
        EXPECT_TRUE(m_control.IsPicking()) << "moving picks nothing";
    }

    TEST_F(ViewportPickTest, APickEndedWhileAnEntityDrawsLeavesNoHighlightBehind)
    {
        // An entity's drawing runs its component's code, which may end the pick (a script that clears the field): the
        // handler goes once the frame is over, and no highlight is left behind.
        const VqTest::ScopedFreedMemoryPoison poison;
        Mouse(MouseEvent::Move, ScreenPointOf(VQ::Vector3(-2.0f, 10.0f, 0.0f)));
        Frame();
        ASSERT_EQ(m_tools.m_log, std::vector<std::string>{ "highlight 4" });
        // The highlight is now due to go from 4 to 5 in the same frame in which the drawing of
        // entity 4 ends the pick.
        Mouse(MouseEvent::Move, ScreenPointOf(VQ::Vector3(2.0f, 10.0f, 0.0f)));
        // The first box is entity 4's, so the pick ends while entity 5 is still to be drawn.
        m_boxes[0]->m_onDisplay = [this] { m_control.StopEntityPickMode(); };
        Frame();
        EXPECT_FALSE(m_control.IsPicking());
        EXPECT_FALSE(PickModeActive());
        for (const char* entity : { "4", "5" })
        {
            // Counting both kinds of entry allows either outcome for entity 5, lit and put out or
            // not lit at all; only an unmatched entry fails.
            const auto count = [this](const std::string& entry) { return std::count(m_tools.m_log.begin(), m_tools.m_log.end(), entry); };
            EXPECT_EQ(count(std::string("highlight ") + entity), count(std::string("unhighlight ") + entity)) << entity << " left lit";
        }
        Frame();
        StartPicking();
    }
} // namespace EditorPickEntitySelectionTests

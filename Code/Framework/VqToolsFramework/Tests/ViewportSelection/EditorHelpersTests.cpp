/*
 * Tests how EditorHelpers sizes and draws entity icons, finds the entity under the cursor and
 * shows feedback for a rejected click. The size tests call GetIconSize directly. The others share
 * a fixture in which a test viewport lists the shown entities, a cache is filled from that list,
 * and EditorHelpers reads the cache to answer a mouse event or to draw. Order matters: entity
 * state and the shown list are set first, then the cache is calculated, then the query or draw
 * runs. Results are checked through the returned query or through text logs of what was drawn.
 */
#include "ViewportSelectionTestWorld.h"

#include <Console/ConsoleFixture.h>

#include <VqToolsFramework/ViewportSelection/EditorHelpers.h>
#include <VqToolsFramework/ViewportSelection/EditorVisibleEntityDataCache.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace EditorHelpersTests
{
    using namespace VqToolsFramework;
    using namespace ViewportSelectionTest;
    using ViewportInteraction::MouseEvent;

    // One box serves for all components, because tests tell entities apart by the hit distance
    // passed to Show, not by their bounds.
    const VQ::Aabb UnitBox = VQ::Aabb::CreateFromMinMax(VQ::Vector3(-0.5f), VQ::Vector3(0.5f));

    TEST(EditorIconSizeTest, IconsShrinkLinearlyBetweenTheCloseAndTheFarDistance)
    {
        // Full size holds up to distance 3 and the minimum from 40 on. 21.5 is halfway between
        // them, so the size is halfway too: (36 + 3.6) / 2 = 19.8. The values 0 and 1000 check
        // that the size is clamped outside that range.
        const std::pair<float, float> cases[] = { { 0.0f, 36.0f }, { 3.0f, 36.0f }, { 21.5f, 19.8f }, { 40.0f, 3.6f }, { 1000.0f, 3.6f } };
        for (const auto& [distance, size] : cases)
        {
            EXPECT_NEAR(GetIconSize(distance), size, 1e-4f) << distance;
        }
    }

    TEST(EditorIconSizeTest, IconsAreFullSizeUpToTheCloseDistanceAlsoWhenTheFarDistanceIsTheSame)
    {
        std::unique_ptr<VQ::Console> console = VqTests::CreateRegisteredConsole();
        // Far now equals close, so the ramp has no width and a plain linear fraction would be 0 /
        // 0 at distance 3. The close side must win there: 3.0 still gives 36, while 3.5 drops
        // straight to 3.6.
        console->PerformCommand("ed_iconFarDist 3");
        const std::pair<float, float> cases[] = { { 0.0f, 36.0f }, { 3.0f, 36.0f }, { 3.5f, 3.6f }, { 1000.0f, 3.6f } };
        for (const auto& [distance, size] : cases)
        {
            EXPECT_NEAR(GetIconSize(distance), size, 1e-4f) << distance;
        }
        console->PerformCommand("ed_iconFarDist 40"); // the variable outlives the console
        VqTests::DestroyRegisteredConsole(console);
    }

    // Shared set-up for the picking and drawing tests. Members are destroyed in reverse order of
    // declaration, so m_helpers, which holds a pointer to m_cache, has to stay declared after it.
    class EditorHelpersTest : public ::testing::Test
    {
    protected:
        EditorHelpersTest()
        {
            // Entities 1 to 3 exist before a test body runs, so a test can change their state
            // before it fills the cache.
            for (VQ::u64 id : { 1, 2, 3 })
            {
                m_entities.emplace(id, std::make_unique<Entity>(id));
            }
        }

        //! Every listed entity is hit by the mouse ray at the given distance.
        void Show(const std::vector<std::pair<VQ::u64, float>>& hits)
        {
            for (const auto& [id, distance] : hits)
            {
                // Components are owned here and live until the fixture is destroyed. A second call
                // in one test would add to the components and the shown list, not replace them.
                m_components.push_back(std::make_unique<SelectableComponent>(VQ::EntityId(id), UnitBox, true, true, distance));
                m_viewport.m_shown.push_back(VQ::EntityId(id));
            }
            VqFramework::ViewportInfo info;
            info.m_viewportId = ViewportId;
            // The cache is filled last, once the shown list is complete. Tests set locks,
            // visibility, focus and transforms before calling Show for the same reason.
            m_cache.CalculateVisibleEntityDatas(info);
        }

        // Sends one mouse event through the picking code. The screen point (100, 50) is the centre
        // of the 200 by 100 viewport that FeedbackShown sets up.
        CursorEntityIdQuery Find(MouseEvent kind, VQ::u32 buttons = 1)
        {
            ViewportInteraction::MouseInteractionEvent event = PickRayEvent(kind, buttons);
            event.m_mouseInteraction.m_mousePick.m_screenCoordinates = VqFramework::ScreenPoint{ 100, 50 };
            return m_helpers->FindEntityIdUnderCursor(VqFramework::CameraState(), event);
        }

        //! Whether the invalid-click feedback is showing.
        bool FeedbackShown()
        {
            m_camera.m_camera.m_viewportSize = { 200, 100 };
            RecordingDisplay display;
            m_helpers->Display2d(VqFramework::ViewportInfo{ ViewportId }, display);
            // With nothing to show, the log holds just "begin" and "end", so more than two entries
            // means that feedback was drawn between them.
            return display.Log().size() > 2;
        }

        WorldServices m_services;
        Tools m_tools;
        Viewport m_viewport;
        ViewportCamera m_camera;
        // Tests index this with 1 to 3 only. operator[] with another id would insert a null
        // pointer, which the test would then dereference.
        std::map<VQ::u64, std::unique_ptr<Entity>> m_entities;
        std::vector<std::unique_ptr<SelectableComponent>> m_components;
        EditorVisibleEntityDataCache m_cache;
        std::unique_ptr<EditorHelpers> m_helpers = std::make_unique<EditorHelpers>(&m_cache);
    };

    TEST_F(EditorHelpersTest, NothingUnderTheCursorOfAnEmptyCache)
    {
        const CursorEntityIdQuery query = Find(MouseEvent::Move);
        EXPECT_FALSE(query.EntityIdUnderCursor().IsValid());
        EXPECT_FALSE(query.ContainerAncestorEntityId().IsValid());
        EXPECT_FALSE(query.HasContainerAncestorEntityId());
    }

    TEST_F(EditorHelpersTest, TheNearestUnlockedVisibleGeometryIsUnderTheCursor)
    {
        m_entities[1]->m_locked = true;
        m_entities[3]->m_visible = false;
        // Entity 3 is nearest at 0.5 but hidden, and entity 1 is next at 1.0 but locked, so entity
        // 2 wins although it is farthest at 3.0.
        Show({ { 1, 1.0f }, { 2, 3.0f }, { 3, 0.5f } });
        const CursorEntityIdQuery query = Find(MouseEvent::Move);
        EXPECT_EQ(query.EntityIdUnderCursor(), VQ::EntityId(2)) << "locked and hidden entities are never found";
        EXPECT_EQ(query.ContainerAncestorEntityId(), VQ::EntityId(2));
        EXPECT_FALSE(query.HasContainerAncestorEntityId()) << "its own highest selectable entity";
    }

    TEST_F(EditorHelpersTest, AnEntityInAClosedContainerNamesTheContainerAsAncestor)
    {
        // Entity 2 is hit, but 3 is reported as its container. The two ids differ, which is what
        // makes HasContainerAncestorEntityId true; in the previous test both were 2 and it was
        // false.
        m_services.m_containerOf[2] = 3;
        Show({ { 2, 2.0f } });
        const CursorEntityIdQuery query = Find(MouseEvent::Move);
        EXPECT_EQ(query.EntityIdUnderCursor(), VQ::EntityId(2));
        EXPECT_EQ(query.ContainerAncestorEntityId(), VQ::EntityId(3));
        EXPECT_TRUE(query.HasContainerAncestorEntityId());
    }

    TEST_F(EditorHelpersTest, AnEntityOutsideTheFocusIsRejectedAndAPressOnItShowsFeedback)
    {
        m_services.m_outOfFocus = { 2 };
        Show({ { 2, 2.0f } });
        struct Case
        {
            MouseEvent m_event;
            VQ::u32 m_buttons;
            bool m_feedback;
        };
        // All four cases reject the entity, but only some give feedback. A move never does, a
        // press does with button mask 1 but not with 4, and a double click does even with 4.
        const Case cases[] = { { MouseEvent::Move, 1, false }, { MouseEvent::Down, 4, false }, { MouseEvent::Down, 1, true },
            { MouseEvent::DoubleClick, 4, true } };
        for (const Case& c : cases)
        {
            // New helpers for each case, so feedback started by one case cannot still be showing
            // in the next.
            m_helpers = std::make_unique<EditorHelpers>(&m_cache);
            const CursorEntityIdQuery query = Find(c.m_event, c.m_buttons);
            EXPECT_FALSE(query.EntityIdUnderCursor().IsValid()) << static_cast<int>(c.m_event);
            EXPECT_FALSE(query.ContainerAncestorEntityId().IsValid());
            EXPECT_EQ(FeedbackShown(), c.m_feedback) << static_cast<int>(c.m_event) << " " << c.m_buttons;
        }
    }

    TEST_F(EditorHelpersTest, TheFeedbackOfAPressIsDrawnOnlyInTheViewportPressed)
    {
        m_services.m_outOfFocus = { 2 };
        Show({ { 2, 2.0f } });
        // The second viewport gets a camera and a size of its own, so that its empty log comes
        // from the press having happened elsewhere and not from a lack of camera data.
        ViewportCamera otherViewport(ViewportId + 1);
        otherViewport.m_camera.m_viewportSize = { 200, 100 };
        Find(MouseEvent::Down);
        // Proves that feedback is active first; without this the empty log below would also pass
        // if the press had done nothing.
        EXPECT_TRUE(FeedbackShown());

        RecordingDisplay display;
        m_helpers->Display2d(VqFramework::ViewportInfo{ ViewportId + 1 }, display);
        EXPECT_EQ(display.Log(), (std::vector<std::string>{ "begin", "end" })) << "the pixel position means nothing in another viewport";
    }

    TEST_F(EditorHelpersTest, HelpersAndIconsAreDrawnForVisibleSelectableEntitiesInFrontOfTheCamera)
    {
        IconViewport viewport;
        // Entities 1 and 2 sit at the two ends of the size ramp: distance 3 gives the icon size 36
        // and distance 40 gives 3.6.
        m_entities[1]->m_transform.m_world = VQ::Transform::CreateTranslation(VQ::Vector3(0.0f, 3.0f, 0.0f));
        m_entities[1]->m_iconTextureId = 11;
        m_entities[2]->m_transform.m_world = VQ::Transform::CreateTranslation(VQ::Vector3(0.0f, 40.0f, 0.0f));
        m_entities[2]->m_iconTextureId = 22;
        m_entities[3]->m_transform.m_world = VQ::Transform::CreateTranslation(VQ::Vector3(0.0f, -5.0f, 0.0f)); // behind the camera
        m_tools.m_selected = Ids({ 2 });
        Show({ { 1, 1.0f }, { 2, 1.0f }, { 3, 1.0f } });
        // The hover accent arrives as a notification after the cache is filled, and is what adds
        // "highlighted" to the icon of entity 1.
        EditorComponentSelectionNotificationsBus::Event(
            VQ::EntityId(1), &EditorComponentSelectionNotifications::OnAccentTypeChanged, ComponentEntityAccentType::Hover);

        RecordingDisplay display;
        const VqFramework::ViewportInfo info{ ViewportId };
        // Entity 3 is behind the camera and gets a helper but no icon, so the camera test applies
        // to icons alone.
        m_helpers->DisplayHelpers(info, VqFramework::CameraState(), display, [](VQ::EntityId) { return true; });
        EXPECT_EQ(viewport.m_log, (std::vector<std::string>{ "helper 1", "helper 2", "helper 3", "icon 11 size 36 highlighted", "icon 22 size 3.6",
                                      "icons done" }));

        viewport.m_log.clear();
        viewport.m_helpers = false;
        viewport.m_onlySelected = true;
        // The predicate returns false for every id, yet the icon of entity 1 is still drawn: it is
        // applied to selected entities only, here entity 2.
        m_helpers->DisplayHelpers(info, VqFramework::CameraState(), display, [](VQ::EntityId) { return false; });
        EXPECT_EQ(viewport.m_log, (std::vector<std::string>{ "helper 2", "icon 11 size 36 highlighted", "icons done" }))
            << "only the selected entity's helpers; the predicate hides the selected entity's icon";

        viewport.m_log.clear();
        viewport.m_icons = false;
        m_helpers->DisplayHelpers(info, VqFramework::CameraState(), display, [](VQ::EntityId) { return true; });
        // The helper settings from the previous step still hold, so only helper 2 is drawn. With
        // icons off, even the closing "icons done" entry is absent.
        EXPECT_EQ(viewport.m_log, (std::vector<std::string>{ "helper 2" }));
    }

    TEST_F(EditorHelpersTest, AnIconUnderTheCursorPicksItsEntityUnlessTheIconIsHidden)
    {
        IconViewport viewport;
        m_entities[1]->m_transform.m_world = VQ::Transform::CreateTranslation(VQ::Vector3(0.0f, 10.0f, 0.0f));
        // The shown list is set directly instead of through Show, so no SelectableComponent exists
        // and a hit can come only from the icon.
        m_viewport.m_shown = Ids({ 1 });
        VqFramework::ViewportInfo info;
        info.m_viewportId = ViewportId;
        m_cache.CalculateVisibleEntityDatas(info);

        VqFramework::CameraState camera;
        camera.m_viewportSize = { 200, 100 };
        camera.m_fovOrZoom = 1.0f;
        const auto at = [&](int x, int y)
        {
            ViewportInteraction::MouseInteractionEvent event;
            event.m_mouseEvent = MouseEvent::Move;
            event.m_mouseInteraction.m_interactionId.m_viewportId = ViewportId;
            event.m_mouseInteraction.m_mousePick.m_screenCoordinates = VqFramework::ScreenPoint{ x, y };
            return m_helpers->FindEntityIdUnderCursor(camera, event).EntityIdUnderCursor();
        };
        EXPECT_EQ(at(100, 50), VQ::EntityId(1)) << "the icon is centred on the entity's screen point";
        // At distance 10 the icon size is 36 - 32.4 * 7 / 37, about 29.9, so it reaches about 15
        // pixels from its centre. An offset of 5 is inside and the offset of 50 below is outside.
        EXPECT_EQ(at(105, 45), VQ::EntityId(1)) << "within half the icon size";
        EXPECT_FALSE(at(150, 50).IsValid());

        viewport.m_icons = false;
        EXPECT_FALSE(at(100, 50).IsValid()) << "icons not shown are not hit";
    }

    TEST_F(EditorHelpersTest, AnIconThatIsNotDrawnBecauseOfTheCameraIsNotHitEither)
    {
        IconViewport viewport;
        VqFramework::CameraState camera;
        camera.m_viewportSize = { 200, 100 };
        camera.m_fovOrZoom = 1.0f;
        const VqFramework::ViewportInfo info{ ViewportId };
        struct Case
        {
            const char* m_name;
            VQ::u64 m_entity;
            VQ::Vector3 m_position;
        };
        // All three positions lie on the camera's viewing axis. The first two would project to the
        // screen centre if depth were ignored, and the third has zero depth to divide by.
        const Case cases[] = {
            { "nearer than the near clip", 1, VQ::Vector3(0.0f, 0.005f, 0.0f) },
            { "behind the camera", 2, VQ::Vector3(0.0f, -10.0f, 0.0f) },
            { "at the camera", 3, VQ::Vector3(0.0f, 0.0f, 0.0f) },
        };
        for (const auto& [name, id, position] : cases)
        {
            m_entities[id]->m_transform.m_world = VQ::Transform::CreateTranslation(position);
            // Replaces the list, so each pass draws and picks one entity alone.
            m_viewport.m_shown = Ids({ id });
            m_cache.CalculateVisibleEntityDatas(info);

            viewport.m_log.clear();
            RecordingDisplay display;
            m_helpers->DisplayHelpers(info, camera, display, [](VQ::EntityId) { return true; });
            // The helper is still drawn, which shows that the entity did reach the drawing code
            // and that only its icon was left out.
            EXPECT_EQ(viewport.m_log, (std::vector<std::string>{ "helper " + std::to_string(id), "icons done" })) << name << ": no icon drawn";

            ViewportInteraction::MouseInteractionEvent event;
            event.m_mouseEvent = MouseEvent::Move;
            event.m_mouseInteraction.m_interactionId.m_viewportId = ViewportId;
            // The screen centre is where an icon on the viewing axis would be, so a miss here
            // means that picking applies the same camera limits as drawing.
            event.m_mouseInteraction.m_mousePick.m_screenCoordinates = VqFramework::ScreenPoint{ 100, 50 };
            EXPECT_FALSE(m_helpers->FindEntityIdUnderCursor(camera, event).EntityIdUnderCursor().IsValid()) << name << ": nor hit";
        }
    }
} // namespace EditorHelpersTests

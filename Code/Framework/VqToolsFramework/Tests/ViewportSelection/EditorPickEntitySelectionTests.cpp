#include "ViewportSelectionTestWorld.h"

#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>
#include <VqToolsFramework/UI/PropertyEditor/EditorPickModeBus.h>
#include <VqToolsFramework/ViewportSelection/EditorPickEntitySelection.h>
#include <VqToolsFramework/ViewportSelection/EditorVisibleEntityDataCache.h>

#include <Editor/EditorTestHost.h>

#include <gtest/gtest.h>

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
        explicit Picker(std::vector<std::string>& log) : m_log(log) { BusConnect(ContextId); }
        ~Picker() override { BusDisconnect(); }
        void StopEntityPickMode() override { m_log.push_back("stop"); }
        void PickModeSelectEntity(VQ::EntityId entityId) override { m_log.push_back("pick " + std::to_string(VQ::u64(entityId))); }
        std::vector<std::string>& m_log;
    };

    class PickEntitySelectionTest : public VqTest::EditorTest
    {
    protected:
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
            m_hit.reset();
            if (id != 0)
            {
                m_hit = std::make_unique<SelectableComponent>(VQ::EntityId(id), UnitBox, true, true, 1.0f);
            }
        }

        bool Mouse(MouseEvent kind, VQ::u32 buttons = 1)
        {
            return m_selection->InternalHandleMouseViewportInteraction(PickRayEvent(kind, buttons));
        }

        void Frame()
        {
            RecordingDisplay display;
            m_selection->DisplayViewportSelection(VqFramework::ViewportInfo{ ViewportId }, display);
        }

        WorldServices m_services;
        Tools m_tools;
        Viewport m_viewport;
        Picker m_picker{ m_tools.m_log };
        ViewportEditorModeTracker m_tracker;
        std::map<VQ::u64, std::unique_ptr<Entity>> m_entities;
        std::unique_ptr<SelectableComponent> m_hit;
        EditorVisibleEntityDataCache m_cache;
        std::unique_ptr<EditorPickEntitySelection> m_selection = std::make_unique<EditorPickEntitySelection>(&m_cache, &m_tracker);
    };

    TEST_F(PickEntitySelectionTest, ALeftPressPicksTheContainerAncestorAndEndsThePickWithoutConsumingAnything)
    {
        m_services.m_containerOf[2] = 1;
        Hover(2);
        struct Case
        {
            MouseEvent m_event;
            VQ::u32 m_buttons;
        };
        for (const Case& c : { Case{ MouseEvent::Move, 1 }, Case{ MouseEvent::Up, 1 }, Case{ MouseEvent::DoubleClick, 1 }, Case{ MouseEvent::Down, 4 } })
        {
            EXPECT_FALSE(Mouse(c.m_event, c.m_buttons));
        }
        EXPECT_TRUE(m_tools.m_log.empty()) << "only a left press picks";

        EXPECT_FALSE(Mouse(MouseEvent::Down));
        EXPECT_EQ(m_tools.m_log, (std::vector<std::string>{ "pick 1", "stop" }));

        m_tools.m_log.clear();
        Hover(0);
        EXPECT_FALSE(Mouse(MouseEvent::Down));
        EXPECT_EQ(m_tools.m_log, (std::vector<std::string>{ "stop" })) << "a press on empty space ends the pick without a result";
        EXPECT_FALSE(m_selection->InternalHandleMouseManipulatorInteraction(ViewportInteraction::MouseInteractionEvent()));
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
        Frame();
        EXPECT_EQ(m_tools.m_log, (std::vector<std::string>{ "highlight 1", "unhighlight 1", "highlight 2" }));

        m_tools.m_log.clear();
        m_selection.reset();
        EXPECT_EQ(m_tools.m_log, (std::vector<std::string>{ "unhighlight 2" }));
        EXPECT_FALSE(m_tracker.GetViewportEditorModes(info)->IsModeActive(ViewportEditorMode::Pick));
    }
} // namespace EditorPickEntitySelectionTests

/*
 * Drives an EditorSelectionAccentSystemComponent through the tools application's events and checks
 * which accents reach the entities' editor objects, and in what order. The tests change the
 * selected or highlighted list in m_tools and broadcast that it changed; the component then queues
 * one refresh, which runs when the tick bus executes its queued events. Editor objects append what
 * they hear to the shared m_accents log, which Tick empties before it runs the queue. A forced
 * refresh skips the queue and is checked without a tick. The later tests use editor objects that
 * call back into the component, or destroy it, from inside SetAccent.
 */
#include "RecordingToolsApplication.h"
#include <Component/TransformStandIn.h>

#include <VqToolsFramework/ToolsComponents/EditorSelectionAccentSystemComponent.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Component/TransformBus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using VqToolsFramework::Components::EditorSelectionAccentSystemComponent;
    using VqToolsFramework::Components::EditorSelectionAccentingRequestBus;
    using VqToolsFramework::Components::EditorSelectionAccentingRequests;

    // Gives the word that the log entries are built from. A value outside the four cases becomes
    // "?", so an unexpected accent shows up as a failed string comparison.
    const char* Name(ComponentEntityAccentType accent)
    {
        switch (accent)
        {
        case ComponentEntityAccentType::None:
            return "None";
        case ComponentEntityAccentType::Hover:
            return "Hover";
        case ComponentEntityAccentType::Selected:
            return "Selected";
        case ComponentEntityAccentType::ParentSelected:
            return "ParentSelected";
        }
        return "?";
    }

    //! The editor object of one entity: writes each accent it is given, and answers its descendants as a transform would.
    class AccentedEntity : public ComponentEntityEditorRequestBus::Handler
    {
    public:
        AccentedEntity(VQ::u64 id, std::vector<std::string>& log, VQStd::vector<VQ::EntityId> descendants = {})
            : m_id(id)
            , m_log(log)
            , m_transform(VQ::EntityId(id))
        {
            m_transform.m_descendants = std::move(descendants);
            ComponentEntityEditorRequestBus::Handler::BusConnect(VQ::EntityId(id));
        }
        ~AccentedEntity() override { ComponentEntityEditorRequestBus::Handler::BusDisconnect(); }
        // An entry is the id, a space and the accent: id 2 given ParentSelected logs "2
        // ParentSelected". The expected lists in the tests are spelled this way.
        void SetAccent(ComponentEntityAccentType accent) override { m_log.push_back(std::to_string(m_id) + " " + Name(accent)); }

    private:
        VQ::u64 m_id;
        // Held by reference, so the log must outlive the entity. The fixture declares m_accents
        // ahead of its entities for this reason.
        std::vector<std::string>& m_log;
        VqTest::TransformStandIn m_transform;
    };

    //! Answers highlighting as the selection is answered by the recording tools application.
    class Tools : public VqTest::RecordingToolsApplication
    {
    public:
        EntityIdList GetHighlightedEntities() override { return m_highlighted; }
        // Tests may also write this directly, without an event, to change what the next refresh
        // reads without queuing one.
        EntityIdList m_highlighted;
    };

    // The order of the members matters: the log comes before the entities that refer to it, and
    // the component comes last, so it is destroyed before the entities and the tools application
    // it talks to.
    class SelectionAccentTest : public ::testing::Test
    {
    protected:
        SelectionAccentTest()
        {
            VQ::TickBus::ExecuteQueuedEvents(); // nothing of an earlier test waits
            m_component = std::make_unique<EditorSelectionAccentSystemComponent>();
            m_component->Activate();
        }
        ~SelectionAccentTest() override
        {
            // Some tests destroy the component themselves, so it may already be gone here.
            if (m_component)
            {
                m_component->Deactivate();
            }
            // Runs whatever the test left queued while the log and the entities still exist, since
            // members are destroyed only after this body.
            VQ::TickBus::ExecuteQueuedEvents();
        }

        // Replaces the whole selection, keeping the order of the ids, and then announces it. Both
        // lists sent with the event are empty, so the accents the tests expect can only come from
        // the selection the component asks for.
        void Select(std::vector<VQ::u64> ids)
        {
            m_tools.m_selected.clear();
            for (VQ::u64 id : ids)
            {
                m_tools.m_selected.push_back(VQ::EntityId(id));
            }
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::AfterEntitySelectionChanged, EntityIdList{}, EntityIdList{});
        }
        // Replaces the highlighted list and announces it; an empty list ends the hovering. The
        // accents follow only at the next Tick.
        void Hover(std::vector<VQ::u64> ids)
        {
            m_tools.m_highlighted.clear();
            for (VQ::u64 id : ids)
            {
                m_tools.m_highlighted.push_back(VQ::EntityId(id));
            }
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::AfterEntityHighlightingChanged);
        }
        //! What the next tick sends, in order.
        std::vector<std::string> Tick()
        {
            // Entries logged before this call are dropped, so the result holds only what running
            // the queue causes. Tests that force a refresh read m_accents directly instead.
            m_accents.clear();
            VQ::TickBus::ExecuteQueuedEvents();
            return m_accents;
        }

        VqTest::RecordingTrace m_trace;
        Tools m_tools;
        std::vector<std::string> m_accents;
        // A with child B and grandchild C; D alone.
        AccentedEntity m_a{ 1, m_accents, { VQ::EntityId(2), VQ::EntityId(3) } };
        AccentedEntity m_b{ 2, m_accents, { VQ::EntityId(3) } };
        AccentedEntity m_c{ 3, m_accents };
        AccentedEntity m_d{ 4, m_accents };
        std::unique_ptr<EditorSelectionAccentSystemComponent> m_component;
    };

    TEST_F(SelectionAccentTest, SelectedEntitiesAndTheirUnselectedDescendantsAreAccented)
    {
        Select({ 1 });
        EXPECT_TRUE(m_accents.empty()) << "nothing before the tick";
        EXPECT_EQ(Tick(), (std::vector<std::string>{ "1 Selected", "2 ParentSelected", "3 ParentSelected" }));

        // Entity 2 is now both selected and a descendant of 1, whose list is { 2, 3 }. Its own
        // selection must win, which leaves 3 as the only entity accented through a parent.
        Select({ 1, 2 });
        const std::vector<std::string> sent = Tick();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "2 ParentSelected"), 0) << ::testing::PrintToString(sent);
        // Descendants are accented after the selected entities, so 3 closes the pass.
        EXPECT_EQ(sent.back(), "3 ParentSelected");
        EXPECT_NE(std::find(sent.begin(), sent.end(), "2 Selected"), sent.end());
    }

    TEST_F(SelectionAccentTest, HoverWinsAndTheNextRefreshRestoresTheSelection)
    {
        Select({ 4 });
        Hover({ 4 });
        // Two changes lead to one pass. The selection is accented first and the hover afterwards,
        // so the last accent entity 4 hears is Hover.
        EXPECT_EQ(Tick(), (std::vector<std::string>{ "4 Selected", "4 Hover" }));
        Hover({});
        // Entity 4 received two accents in the last pass but is cleared once, and then gets its
        // selection accent back.
        EXPECT_EQ(Tick(), (std::vector<std::string>{ "4 None", "4 Selected" }));
        Select({});
        EXPECT_EQ(Tick(), (std::vector<std::string>{ "4 None" }));
        // No change was announced since the last tick, so no refresh is waiting.
        EXPECT_TRUE(Tick().empty());
    }

    TEST_F(SelectionAccentTest, ABurstOfChangesIsOneRefreshAndForcingRefreshesAtOnce)
    {
        // Five announcements arrive before a single tick. A refresh for each of them would log "4
        // None" and "4 Selected" again after the first entry.
        for (int change = 0; change < 5; ++change)
        {
            Select({ 4 });
        }
        EXPECT_EQ(Tick(), (std::vector<std::string>{ "4 Selected" }));
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());

        // The list is set without an event, so nothing is queued and only the forced refresh below
        // can pick up entity 1.
        m_tools.m_selected = { VQ::EntityId(1) };
        m_accents.clear();
        EditorSelectionAccentingRequestBus::Broadcast(&EditorSelectionAccentingRequests::ForceSelectionAccentRefresh);
        // Read without a tick, which shows that the forced pass runs inside the broadcast. It
        // clears the accent left on 4 before it gives out the new ones.
        EXPECT_EQ(m_accents, (std::vector<std::string>{ "4 None", "1 Selected", "2 ParentSelected", "3 ParentSelected" }));
    }

    TEST_F(SelectionAccentTest, AfterDeactivationOrDestructionNothingMoreIsSent)
    {
        m_component->Deactivate();
        Select({ 1 });
        EXPECT_TRUE(Tick().empty());

        // A refresh queued before the component goes away does nothing when the tick comes.
        m_component->Activate();
        Select({ 4 });
        m_component->Deactivate();
        m_component.reset();
        EXPECT_TRUE(Tick().empty());
    }

    TEST_F(SelectionAccentTest, ARefreshQueuedBeforeADeactivationIsDroppedAndTheNextActivationRefreshesAgain)
    {
        Select({ 4 });
        m_component->Deactivate();
        EXPECT_TRUE(Tick().empty()) << "an inactive component accents nothing";

        m_component->Activate();
        Select({ 1 });
        // There is no "4 None" here, because the refresh for 4 was dropped and 4 never received an
        // accent. The result also shows that the dropped refresh does not keep the reactivated
        // component from queuing a new one.
        EXPECT_EQ(Tick(), (std::vector<std::string>{ "1 Selected", "2 ParentSelected", "3 ParentSelected" }));
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(SelectionAccentTest, ARefreshTheTickNeverRunsDoesNotStopTheLaterOnes)
    {
        // The tick refuses calls while queuing is off, and drops what waits when its queue is cleared.
        for (const bool refused : { true, false })
        {
            SCOPED_TRACE(refused ? "refused" : "dropped");
            // The first round turns queuing off, so the call is never taken in. The second leaves
            // it on, and the call waits until ClearQueuedEvents removes it.
            VQ::TickBus::AllowFunctionQueuing(!refused);
            Select({ 1 });
            VQ::TickBus::AllowFunctionQueuing(true);
            VQ::TickBus::ClearQueuedEvents();
            EXPECT_TRUE(Tick().empty());

            // A component that still counted the lost refresh as waiting would queue nothing here,
            // and the tick would stay empty.
            Select({ 4 });
            EXPECT_EQ(Tick(), (std::vector<std::string>{ "4 Selected" }));
            // Clears entity 4 so that the second round also starts without accents; otherwise its
            // first pass would begin with "4 None".
            Select({});
            EXPECT_EQ(Tick(), (std::vector<std::string>{ "4 None" }));
        }
    }

    //! An editor object that asks for a refresh while its accent is being cleared.
    class RefreshingEntity : public ComponentEntityEditorRequestBus::Handler
    {
    public:
        RefreshingEntity(VQ::u64 id, std::vector<std::string>& log)
            : m_id(id)
            , m_log(log)
        {
            BusConnect(VQ::EntityId(id));
        }
        ~RefreshingEntity() override { BusDisconnect(); }
        void SetAccent(ComponentEntityAccentType accent) override
        {
            m_log.push_back(std::to_string(m_id) + " " + Name(accent));
            if (accent == ComponentEntityAccentType::None && m_refreshOnClear)
            {
                // Reset before the broadcast, because the nested refresh may clear this same
                // entity again and would otherwise recurse without end.
                m_refreshOnClear = false;
                // This runs at once, so the component starts a second pass while it is still
                // inside the clearing loop of the first.
                EditorSelectionAccentingRequestBus::Broadcast(&EditorSelectionAccentingRequests::ForceSelectionAccentRefresh);
            }
        }
        VQ::u64 m_id;
        std::vector<std::string>& m_log;
        bool m_refreshOnClear = false;
    };

    TEST_F(SelectionAccentTest, ARefreshAskedForWhileAccentsAreClearedEndsWithTheCurrentSelection)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        std::vector<std::unique_ptr<RefreshingEntity>> entities;
        std::vector<VQ::u64> ids;
        // Twenty entities, 10 to 29, receive an accent, so there is still much left to clear when
        // the first of them asks for a nested refresh.
        for (VQ::u64 id = 10; id < 30; ++id)
        {
            entities.push_back(std::make_unique<RefreshingEntity>(id, m_accents));
            ids.push_back(id);
        }
        Select(ids);
        Tick();
        for (auto& entity : entities)
        {
            entity->m_refreshOnClear = true;
        }
        Select({ 10 });
        const std::vector<std::string> sent = Tick();
        ASSERT_FALSE(sent.empty());
        // However deeply the passes nest, the last accent sent must match the current selection,
        // which is 10 alone.
        EXPECT_EQ(sent.back(), "10 Selected");
        // Each of 11 to 29 must hear None at least once; how often is left open, since nested
        // passes may repeat it. Entity 10 is left out because it stays selected.
        for (VQ::u64 id = 11; id < 30; ++id)
        {
            EXPECT_NE(std::find(sent.begin(), sent.end(), std::to_string(id) + " None"), sent.end()) << id;
        }

        // What the component holds is the new selection alone: the next clearing reaches only that entity.
        Select({});
        EXPECT_EQ(Tick(), std::vector<std::string>{ "10 None" });
    }

    //! An editor object that, when it is first given an accent, moves the selection elsewhere, as a viewport
    //! object that hands its selection on to its parent would.
    class SelectionMovingEntity : public ComponentEntityEditorRequestBus::Handler
    {
    public:
        SelectionMovingEntity(VQ::u64 id, std::vector<std::string>& log, std::function<void()> move)
            : m_id(id)
            , m_log(log)
            , m_move(std::move(move))
        {
            BusConnect(VQ::EntityId(id));
        }
        ~SelectionMovingEntity() override { BusDisconnect(); }
        void SetAccent(ComponentEntityAccentType accent) override
        {
            m_log.push_back(std::to_string(m_id) + " " + Name(accent));
            if (accent != ComponentEntityAccentType::None && m_move)
            {
                // The callback is taken out of m_move before it runs, so it fires once even if the
                // selection change leads back to this object.
                std::exchange(m_move, nullptr)();
            }
        }
        VQ::u64 m_id;
        std::vector<std::string>& m_log;
        std::function<void()> m_move;
    };

    TEST_F(SelectionAccentTest, AChangeMadeWhileTheQueuedRefreshRunsIsRefreshedOnTheNextTick)
    {
        // The callback announces a new selection from inside the running refresh. The component
        // must not mistake that refresh for one still to come, or the change to 4 would be lost.
        SelectionMovingEntity moving(50, m_accents, [this]() { Select({ 4 }); });
        Select({ 50 });
        EXPECT_EQ(Tick(), std::vector<std::string>{ "50 Selected" });
        EXPECT_EQ(Tick(), (std::vector<std::string>{ "50 None", "4 Selected" })) << "the change the refresh caused waits for no further one";
    }

    //! An editor object that destroys the accenting component when it is given one accent.
    class DestroyingEntity : public ComponentEntityEditorRequestBus::Handler
    {
    public:
        // This object logs nothing itself, so m_accents holds only what the other entities heard.
        DestroyingEntity(VQ::u64 id, ComponentEntityAccentType trigger, std::function<void()> destroy)
            : m_trigger(trigger)
            , m_destroy(std::move(destroy))
        {
            BusConnect(VQ::EntityId(id));
        }
        ~DestroyingEntity() override { BusDisconnect(); }
        void SetAccent(ComponentEntityAccentType accent) override
        {
            if (accent == m_trigger && m_destroy)
            {
                std::exchange(m_destroy, nullptr)();
            }
        }
        ComponentEntityAccentType m_trigger;
        std::function<void()> m_destroy;
    };

    TEST_F(SelectionAccentTest, AnEditorObjectMayDestroyTheComponentWhileItHearsItsAccent)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_what;
            ComponentEntityAccentType m_trigger;
            bool m_forced;
        };
        for (const Case& c : { Case{ "queued, selected", ComponentEntityAccentType::Selected, false },
                 Case{ "queued, parent selected", ComponentEntityAccentType::ParentSelected, false },
                 Case{ "queued, hovered", ComponentEntityAccentType::Hover, false },
                 Case{ "queued, cleared", ComponentEntityAccentType::None, false },
                 Case{ "forced, selected", ComponentEntityAccentType::Selected, true },
                 Case{ "forced, cleared", ComponentEntityAccentType::None, true } })
        {
            SCOPED_TRACE(c.m_what);
            m_component = std::make_unique<EditorSelectionAccentSystemComponent>();
            m_component->Activate();
            // 60 is a child of 1 here: it hears ParentSelected when 1 is selected.
            std::size_t sentBeforeDestruction = 0;
            DestroyingEntity destroying(60, c.m_trigger,
                [this, &sentBeforeDestruction]()
                {
                    // Taken before the component is destroyed, so anything sent during or after
                    // its destruction makes the log longer than this.
                    sentBeforeDestruction = m_accents.size();
                    m_component.reset();
                });
            // Selecting 70 is what makes 60 hear ParentSelected. Entity 2 stands behind 60 in the
            // list, so a pass that carried on would log it.
            AccentedEntity parent{ 70, m_accents, { VQ::EntityId(60), VQ::EntityId(2) } };
            if (c.m_trigger == ComponentEntityAccentType::None)
            {
                // 60 is accented first, so the next pass clears it.
                m_tools.m_highlighted = { VQ::EntityId(60) };
                Select({ 4 });
                Tick();
                // No event is sent for this; the refresh started further down reads the emptied
                // list and clears 60.
                m_tools.m_highlighted.clear();
            }
            // In the hover case the log holds "70 Selected", "4 Selected" and "2 ParentSelected"
            // when 60 hears Hover, a size of 3. Going on to hover 4 would make it 4.
            m_tools.m_highlighted = c.m_trigger == ComponentEntityAccentType::Hover ? EntityIdList{ VQ::EntityId(60), VQ::EntityId(4) } : EntityIdList{};
            const std::vector<VQ::u64> selection = c.m_trigger == ComponentEntityAccentType::Selected ? std::vector<VQ::u64>{ 60, 4 }
                                                                                                     : std::vector<VQ::u64>{ 70, 4 };
            if (c.m_forced)
            {
                // Filled by hand instead of through Select, so that no queued refresh exists
                // beside the forced one.
                m_tools.m_selected.clear();
                for (VQ::u64 id : selection)
                {
                    m_tools.m_selected.push_back(VQ::EntityId(id));
                }
                EditorSelectionAccentingRequestBus::Broadcast(&EditorSelectionAccentingRequests::ForceSelectionAccentRefresh);
            }
            else
            {
                Select(selection);
                Tick();
            }
            EXPECT_FALSE(m_component) << "the editor object destroyed it";
            EXPECT_EQ(m_accents.size(), sentBeforeDestruction) << "the pass went on in a destroyed component: " << ::testing::PrintToString(m_accents);
            EXPECT_TRUE(Tick().empty()) << "nothing of the destroyed component runs later";
        }
    }
} // namespace

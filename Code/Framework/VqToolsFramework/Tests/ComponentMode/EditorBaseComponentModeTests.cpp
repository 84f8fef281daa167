/*
 * Tests what EditorBaseComponentMode does for the modes derived from it: setting up the viewport
 * border and clusters, offering actions, refreshing when prefab propagation ends, and reporting
 * bad entities. Small subclasses supply the overridable parts, while listeners on the type and
 * system buses record what the base sends out. Modes join their buses on construction and leave on
 * destruction, so the tests control who hears a broadcast through object lifetime alone. The most
 * delicate part is a refresh that destroys modes or starts another propagation while the first
 * broadcast is still running.
 */
#include "ViewportUiRecorder.h"

#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeViewportUiRequestBus.h>
#include <VqToolsFramework/ComponentMode/EditorBaseComponentMode.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Component/Entity.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <memory>
#include <string>
#include <vector>

namespace EditorBaseComponentModeTests
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::ComponentModeFramework;
    using ViewportUi::ClusterId;

    // Stands for the type of the component being edited. It is separate from the mode's own type
    // id, and the viewport UI requests are addressed by it.
    const VQ::Uuid ShapeType = VQ::Uuid::CreateString("{C0FFEE00-0000-4000-8000-000000000001}");

    // A mode whose overrides return plain fields, so a test sets its clusters, name and actions
    // before calling the matching Populate method.
    class TestMode : public EditorBaseComponentMode
    {
    public:
        VQ_RTTI(TestMode, "{C0FFEE00-0000-4000-8000-0000000000AA}", EditorBaseComponentMode)
        using EditorBaseComponentMode::EditorBaseComponentMode;

        void Refresh() override
        {
            // Counted before the action runs, because the object may be gone afterwards. The
            // action is moved into a local, so the closure outlives the mode that held it, and no
            // member is touched once it returns. A nested refresh finds the field empty and just
            // counts.
            ++m_refreshes;
            // Taken out first: the action may destroy this mode.
            if (std::function<void()> action = std::exchange(m_onRefresh, nullptr))
            {
                action();
            }
        }
        VQStd::string GetComponentModeName() const override { return m_name; }
        VQ::Uuid GetComponentModeType() const override { return RTTI_Type(); }

        VQStd::vector<ClusterId> PopulateViewportUiImpl() override { return m_clusters; }
        VQStd::vector<ActionOverride> PopulateActionsImpl() override { return m_actions; }

        int m_refreshes = 0;
        std::function<void()> m_onRefresh;
        VQStd::string m_name = "Shape Edit Mode";
        VQStd::vector<ClusterId> m_clusters;
        VQStd::vector<ActionOverride> m_actions;
    };

    //! Leaves the mode type to the base, which reports it.
    class ForgetfulMode : public EditorBaseComponentMode
    {
    public:
        using EditorBaseComponentMode::EditorBaseComponentMode;
        void Refresh() override {}
        VQStd::string GetComponentModeName() const override { return "Forgetful"; }
    };

    // Takes the place of the viewport UI handler for one component type and logs requests as
    // "entity/component", such as 1/11.
    class TypeViewportUi : public ComponentModeViewportUiRequestBus::Handler
    {
    public:
        explicit TypeViewportUi(const VQ::Uuid& type) { BusConnect(type); }
        ~TypeViewportUi() override { BusDisconnect(); }
        void RegisterViewportElementGroup(const VQ::EntityComponentIdPair& pair, const VQStd::vector<ClusterId>& clusters) override
        {
            // Records how many clusters came, not which ones.
            m_log.push_back("register " + Pair(pair) + " clusters " + std::to_string(clusters.size()));
        }
        void SetComponentModeViewportUiActive(bool) override {}
        void SetViewportUiActiveEntityComponentId(const VQ::EntityComponentIdPair& pair) override { m_log.push_back("active " + Pair(pair)); }
        static std::string Pair(const VQ::EntityComponentIdPair& pair)
        {
            return std::to_string(static_cast<VQ::u64>(pair.GetEntityId())) + "/" + std::to_string(pair.GetComponentId());
        }
        std::vector<std::string> m_log;
    };

    // Counts requests to end component mode and does nothing else, so modes stay alive after such
    // a request.
    class EndListener : public ComponentModeSystemRequestBus::Handler
    {
    public:
        EndListener() { BusConnect(); }
        ~EndListener() override { BusDisconnect(); }
        void EndComponentMode() override { ++m_ends; }
        int m_ends = 0;
    };

    TEST(EditorBaseComponentMode, ASecondModeOfTheTypeOnlyRenamesTheBorderAndEachRegistersItsClusters)
    {
        VqTest::ViewportUiRecorder overlay;
        TypeViewportUi typeUi(ShapeType);
        // Connected at a different type, to show that the modes' requests go to their own type's
        // address and nowhere else.
        TypeViewportUi otherTypeUi(VQ::Uuid::CreateRandom());
        TestMode first(VQ::EntityComponentIdPair(VQ::EntityId(1), 11), ShapeType);
        TestMode second(VQ::EntityComponentIdPair(VQ::EntityId(2), 21), ShapeType);
        first.m_clusters = { ClusterId(5), ClusterId(6) };
        second.m_name = "Second Edit Mode";

        EXPECT_EQ(first.PopulateViewportUi(), (VQStd::vector<ClusterId>{ ClusterId(5), ClusterId(6) }));
        second.PopulateViewportUi();

        // The first mode creates the border with its back button; the second one, of the same
        // component type, changes just the text.
        EXPECT_EQ(overlay.m_log, (std::vector<std::string>{ "border Shape Edit Mode with back button", "border text Second Edit Mode" }));
        // Each mode registers its group first and makes its pair active second. The second mode
        // registers even though it has no clusters.
        EXPECT_EQ(typeUi.m_log, (std::vector<std::string>{ "register 1/11 clusters 2", "active 1/11", "register 2/21 clusters 0", "active 2/21" }));
        EXPECT_TRUE(otherTypeUi.m_log.empty());

        typeUi.m_log.clear();
        // After a mouse interaction the mode handling it makes its own pair active again, here
        // taking over from 2/21.
        ComponentModeRequestBus::Event(VQ::EntityComponentIdPair(VQ::EntityId(1), 11), &ComponentModeRequests::PostHandleMouseInteraction);
        EXPECT_EQ(typeUi.m_log, std::vector<std::string>{ "active 1/11" });
    }

    TEST(EditorBaseComponentMode, TheBorderBackButtonEndsComponentMode)
    {
        VqTest::ViewportUiRecorder overlay;
        EndListener system;
        TestMode mode(VQ::EntityComponentIdPair(VQ::EntityId(1), 11), ShapeType);
        mode.PopulateViewportUi();
        overlay.PressBackButton();
        // The press travels from the border's callback to the system bus as one request.
        EXPECT_EQ(system.m_ends, 1);
        EXPECT_FALSE(overlay.m_borderVisible);
    }

    TEST(EditorBaseComponentMode, ActionsComeFromTheSubclassAndTheBaseHasNone)
    {
        ForgetfulMode plain(VQ::EntityComponentIdPair(VQ::EntityId(1), 11), ShapeType);
        EXPECT_TRUE(plain.PopulateActions().empty());

        TestMode mode(VQ::EntityComponentIdPair(VQ::EntityId(1), 12), ShapeType);
        ActionOverride action;
        action.m_uri = VQ::Crc32(0x1234u);
        action.m_title = "Reset";
        mode.m_actions = { action };
        const VQStd::vector<ActionOverride> actions = mode.PopulateActions();
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0].m_title, QString("Reset"));
        EXPECT_EQ(mode.GetComponentId(), 12u);
        EXPECT_EQ(mode.GetComponentType(), ShapeType);
        // The mode type is that of the TestMode class, while the component type above is the id
        // passed to the constructor.
        EXPECT_EQ(mode.GetComponentModeType(), TestMode::RTTI_Type());
    }

    TEST(EditorBaseComponentMode, EndingPrefabPropagationRefreshesEveryLiveModeOnce)
    {
        TestMode first(VQ::EntityComponentIdPair(VQ::EntityId(1), 11), ShapeType);
        TestMode second(VQ::EntityComponentIdPair(VQ::EntityId(2), 21), ShapeType);
        {
            // Destroyed before the broadcast. If its destructor left it on the bus, the broadcast
            // below would call a dead object.
            TestMode gone(VQ::EntityComponentIdPair(VQ::EntityId(3), 31), ShapeType);
        }
        Prefab::PrefabPublicNotificationBus::Broadcast(&Prefab::PrefabPublicNotifications::OnPrefabInstancePropagationEnd);
        EXPECT_EQ(first.m_refreshes, 1);
        EXPECT_EQ(second.m_refreshes, 1);
    }

    TEST(EditorBaseComponentMode, WhatARefreshDoesWhilePropagationEndsLeavesTheOtherModesRefreshedOnce)
    {
        struct Case
        {
            const char* name;
            //! Run by the first mode's refresh, with the three modes (any may be null by then).
            std::function<void(std::vector<std::unique_ptr<TestMode>>&)> fromInside;
            std::vector<int> refreshesAfter; // of the modes still there, -1 for one that is gone
        };
        const auto end = [] { Prefab::PrefabPublicNotificationBus::Broadcast(&Prefab::PrefabPublicNotifications::OnPrefabInstancePropagationEnd); };
        // In each row the acting mode is at index 0. When it destroys index 2, the two survivors
        // still get one refresh each. With a nested broadcast every mode is reached once by the
        // inner and once by the outer one, giving 2, 2, 2. Ending component mode reaches just the
        // counting listener, so all three modes live on with one refresh.
        const Case cases[] = {
            { "the mode destroys itself", [](auto& modes) { modes[0].reset(); }, { -1, 1, 1 } },
            { "the mode destroys another", [](auto& modes) { modes[2].reset(); }, { 1, 1, -1 } },
            { "the mode destroys every mode", [](auto& modes)
                {
                    for (auto& mode : modes)
                    {
                        mode.reset();
                    }
                }, { -1, -1, -1 } },
            { "propagation ends again from inside", [end](auto&) { end(); }, { 2, 2, 2 } },
            { "component mode ends from inside", [](auto&) { ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::EndComponentMode); },
                { 1, 1, 1 } },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            EndListener system;
            std::vector<std::unique_ptr<TestMode>> modes;
            // Gives the pairs 1/11, 2/21 and 3/31, so the modes have different addresses but share
            // one component type.
            for (VQ::u64 entity = 1; entity <= 3; ++entity)
            {
                modes.push_back(std::make_unique<TestMode>(VQ::EntityComponentIdPair(VQ::EntityId(entity), entity * 10 + 1), ShapeType));
            }
            // Whichever mode the bus reaches first acts.
            for (auto& mode : modes)
            {
                // A pointer identifies the mode because its position in the vector can change in
                // the swap below.
                TestMode* const self = mode.get();
                mode->m_onRefresh = [&modes, &test, self]
                {
                    for (auto& each : modes)
                    {
                        if (each && each.get() != self)
                        {
                            // Clears the actions of the other modes so that a single one acts per
                            // case. The acting mode's own action was already taken out by Refresh.
                            each->m_onRefresh = nullptr;
                        }
                    }
                    // The rows name the first mode: the acting one is moved there.
                    const auto found = std::find_if(modes.begin(), modes.end(), [self](const auto& each) { return each.get() == self; });
                    // Swapping the owning pointers leaves the objects where they are, so the bus
                    // connections are unaffected and the expected counts hold whatever order the
                    // bus uses.
                    std::iter_swap(modes.begin(), found);
                    test.fromInside(modes);
                };
            }
            end();
            ASSERT_EQ(modes.size(), test.refreshesAfter.size());
            for (std::size_t index = 0; index < modes.size(); ++index)
            {
                // Reads the counter through the pointer only if the mode survived.
                EXPECT_EQ(modes[index] ? modes[index]->m_refreshes : -1, test.refreshesAfter[index]) << "mode " << index;
            }
        }
    }

    TEST(EditorBaseComponentMode, AnInvalidOrInactiveEntityIsReportedAndTheModeStillListens)
    {
        VqTest::RecordingTrace trace;
        VqTest::ReflectionApplicationStub app;
        VQ::Entity entity(VQ::EntityId(7), "inactive");
        // Finds the entity for id 7 and nothing else. The entity is built but not activated, so
        // the lookup succeeds and the complaint is about its state.
        app.m_findEntity = [&entity](const VQ::EntityId& id) { return id == entity.GetId() ? &entity : nullptr; };

        TestMode inactive(VQ::EntityComponentIdPair(VQ::EntityId(7), 71), ShapeType);
        EXPECT_TRUE(trace.Saw("Attempting to create a Component Mode for an Entity which is not currently active. Its current state is 0"));

        trace.Clear();
        // A default EntityId is the invalid one, which gives a different message from an entity
        // that exists but is inactive.
        TestMode invalid(VQ::EntityComponentIdPair(VQ::EntityId(), 1), ShapeType);
        EXPECT_TRUE(trace.Saw("Attempting to create a Component Mode with an invalid EntityId"));

        // The report does not stop construction: the mode has still connected at its pair.
        EXPECT_TRUE(ComponentModeRequestBus::HasHandlers(VQ::EntityComponentIdPair(VQ::EntityId(7), 71)));

        trace.Clear();
        ForgetfulMode forgetful(VQ::EntityComponentIdPair(VQ::EntityId(7), 72), ShapeType);
        // Building this mode on the inactive entity produces a report of its own. Clearing again
        // leaves just the assert raised by GetComponentModeType, which makes the count of one
        // below meaningful.
        trace.Clear();
        // The base version asserts and still returns, handing back a null type id.
        EXPECT_TRUE(forgetful.GetComponentModeType().IsNull());
        ASSERT_EQ(trace.Asserts().size(), 1u);
        EXPECT_NE(trace.Asserts()[0].find("need to override this function"), std::string::npos);
    }
} // namespace EditorBaseComponentModeTests

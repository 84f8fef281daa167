// Focus mode over a real editor entity model: the focused list as a
// breadth-first walk and as the model patches it, the viewport's focus mode
// switched only when focus starts or ends, the change notifications, and the
// sub-tree and root questions.

#include "../Entity/EditorEntityModelTestWorld.h"

#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerInterface.h>
#include <VqToolsFramework/FocusMode/FocusModeNotificationBus.h>
#include <VqToolsFramework/FocusMode/FocusModeSystemComponent.h>
#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>

#include <VqCore/Interface/Interface.h>

#include <functional>
#include <utility>

#include <Component/TransformStandIn.h>
#include <Component/PublishedComponentLifecycle.h>

namespace VqTest
{
    using VqToolsFramework::FocusModeInterface;
    using VqToolsFramework::FocusModeSystemComponent;
    using VqToolsFramework::ViewportEditorMode;
    using VqToolsFramework::ViewportEditorModeTrackerInfo;

    // Takes the tracker's interface slot and writes each mode switch down as text, so a test
    // compares the whole sequence at once. A switch for an id other than the expected one gets the
    // word elsewhere added and fails that comparison.
    class ModeTrackerStandIn : public VqToolsFramework::ViewportEditorModeTrackerInterface
    {
    public:
        ModeTrackerStandIn() { VQ::Interface<ViewportEditorModeTrackerInterface>::Register(this); }
        ~ModeTrackerStandIn() override { VQ::Interface<ViewportEditorModeTrackerInterface>::Unregister(this); }
        ModeOutcome ActivateMode(const ViewportEditorModeTrackerInfo& info, ViewportEditorMode mode) override
        {
            m_calls.push_back("activate " + std::to_string(int(mode)) + (info.m_id == m_expectedId ? "" : " elsewhere"));
            // The callback is taken out before it runs, so a nested activation does not run it
            // again. The call is already recorded by then, which puts whatever the callback causes
            // after it.
            if (auto inside = std::exchange(m_onActivate, nullptr))
            {
                inside();
            }
            return ModeOutcome::Success();
        }
        ModeOutcome DeactivateMode(const ViewportEditorModeTrackerInfo& info, ViewportEditorMode mode) override
        {
            m_calls.push_back("deactivate " + std::to_string(int(mode)) + (info.m_id == m_expectedId ? "" : " elsewhere"));
            return ModeOutcome::Success();
        }
        const VqToolsFramework::ViewportEditorModesInterface* GetViewportEditorModes(const ViewportEditorModeTrackerInfo&) const override
        {
            return nullptr;
        }
        size_t GetTrackedViewportCount() const override { return 0; }
        bool IsViewportModeTracked(const ViewportEditorModeTrackerInfo&) const override { return false; }

        VQ::Uuid m_expectedId;
        std::vector<std::string> m_calls;
        //! Run once from inside the next ActivateMode, as the tracker's own listeners would.
        std::function<void()> m_onActivate;
    };

    // Writes each change as the previous root and the next, with a dash for no root, so one list
    // shows both what was announced and in which order.
    class FocusListener : public VqToolsFramework::FocusModeNotificationBus::Handler
    {
    public:
        explicit FocusListener(const VQ::Uuid& contextId) { BusConnect(contextId); }
        ~FocusListener() override { BusDisconnect(); }
        void OnEditorFocusChanged(VQ::EntityId previous, VQ::EntityId next) override
        {
            m_changes.push_back(InfoLog::Id(previous) + " > " + InfoLog::Id(next));
        }
        std::vector<std::string> m_changes;
    };

    //! The level 1 { 2 { 4 }, 3 }, 5, with focus mode active over it.
    class FocusModeTest : public EditorEntityModelTestWorld
    {
    protected:
        void SetUp() override
        {
            EditorEntityModelTestWorld::SetUp();
            AddAll({ { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 }, { 5, 0 } });
            // Set before the component starts, so a mode switch it makes is checked against the
            // world's own context.
            m_tracker.m_expectedId = m_context.m_contextId;
            m_focus.Activate();
        }
        void TearDown() override
        {
            m_focus.Deactivate();
            EditorEntityModelTestWorld::TearDown();
        }
        const VqToolsFramework::EntityIdList& Focused() { return m_focus.GetFocusedEntities(m_context.m_contextId); }

        // Declared before the component, so the tracker is registered when the component starts
        // and is still there when it is destroyed. The base class is built first, which is why the
        // listener can take the context id here.
        ModeTrackerStandIn m_tracker;
        FocusListener m_listener{ m_context.m_contextId };
        FocusModeSystemComponent m_focus;
    };

    TEST_F(FocusModeTest, WithoutAFocusRootEveryEditorEntityIsFocusedAndEveryTopLevelEntityCountsAsRoot)
    {
        EXPECT_EQ(VQ::Interface<FocusModeInterface>::Get(), &m_focus);
        // Breadth first: the top level 1 and 5, then 2 and 3 below 1, then 4 below 2.
        EXPECT_EQ(Focused(), Ids({ 1, 5, 2, 3, 4 }));
        for (VQ::u64 id : { 1, 2, 4, 5, 99 })
        {
            EXPECT_TRUE(m_focus.IsInFocusSubTree(VQ::EntityId(id))) << id;
        }
        struct Case
        {
            VQ::u64 id;
            bool root;
        };
        // An entity without a parent counts as a root while no focus is set. That includes 99,
        // which was not added to the world; 2 and 4 have parents.
        for (const Case& c : { Case{ 1, true }, Case{ 5, true }, Case{ 99, true }, Case{ 2, false }, Case{ 4, false } })
        {
            EXPECT_EQ(m_focus.IsFocusRoot(VQ::EntityId(c.id)), c.root) << c.id;
        }
    }

    TEST_F(FocusModeTest, FocusStartsAndEndsTheViewportModeAndEveryChangeIsAnnouncedOnce)
    {
        m_focus.SetFocusRoot(VQ::EntityId(1));
        // Setting the root that already holds changes nothing, so neither a second activation nor
        // a change from 1 to 1 appears in the lists below.
        m_focus.SetFocusRoot(VQ::EntityId(1));
        EXPECT_EQ(Focused(), Ids({ 1, 2, 3, 4 }));
        // Moving from one root to another keeps the mode on: three changes come with one activate
        // and, at the clear, one deactivate.
        m_focus.SetFocusRoot(VQ::EntityId(2));
        EXPECT_EQ(Focused(), Ids({ 2, 4 }));
        EXPECT_EQ(m_focus.GetFocusRoot(m_context.m_contextId), VQ::EntityId(2));
        m_focus.ClearFocusRoot(m_context.m_contextId);

        EXPECT_EQ(m_tracker.m_calls, (std::vector<std::string>{ "activate 2", "deactivate 2" }));
        EXPECT_EQ(m_listener.m_changes, (std::vector<std::string>{ "- > 1", "1 > 2", "2 > -" }));
        EXPECT_EQ(Focused(), Ids({ 1, 5, 2, 3, 4 }));
    }

    // The mode tracker tells its own listeners that focus mode starts, and one of them may move or clear the focus
    // from there: the changes are announced in the order they were made, so the last one names the root in force.
    TEST_F(FocusModeTest, AFocusChangeMadeWhileTheModeStartsIsAnnouncedAfterTheStart)
    {
        struct Case
        {
            const char* name;
            VQ::u64 inside;
            std::vector<std::string> calls;
            std::vector<std::string> changes;
        };
        const Case cases[] = {
            { "moved on", 2, { "activate 2" }, { "- > 1", "1 > 2" } },
            { "cleared", 0, { "activate 2", "deactivate 2" }, { "- > 1", "1 > -" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Ends the focus the row before left. It comes before the lists are emptied and the
            // callback is set, so that nothing of it shows in this row.
            m_focus.ClearFocusRoot(m_context.m_contextId);
            m_tracker.m_calls.clear();
            m_listener.m_changes.clear();
            // An inside of 0 becomes the invalid id, and setting that as root clears the focus,
            // which ends the mode that was just starting.
            m_tracker.m_onActivate = [&] { m_focus.SetFocusRoot(c.inside ? VQ::EntityId(c.inside) : VQ::EntityId()); };

            // The callback changes the root from within this call, before it returns. The change
            // to 1 must still be announced first, and the move to 2 or to no root after it.
            m_focus.SetFocusRoot(VQ::EntityId(1));

            EXPECT_EQ(m_tracker.m_calls, c.calls);
            EXPECT_EQ(m_listener.m_changes, c.changes);
            const VQ::EntityId root = c.inside ? VQ::EntityId(c.inside) : VQ::EntityId();
            EXPECT_EQ(m_focus.GetFocusRoot(m_context.m_contextId), root);
        }
    }

    //! Moves the focus on from one root to another when it hears of the first.
    class FocusRedirect : public VqToolsFramework::FocusModeNotificationBus::Handler
    {
    public:
        FocusRedirect(const VQ::Uuid& contextId, FocusModeSystemComponent& focus, VQ::u64 from, VQ::u64 to)
            : m_focus(focus)
            , m_from(from)
            , m_to(to)
        {
            BusConnect(contextId);
        }
        ~FocusRedirect() override { BusDisconnect(); }
        void OnEditorFocusChanged(VQ::EntityId, VQ::EntityId next) override
        {
            // The news of the change made here names the other root as next, so it does not set
            // off another one.
            if (next == VQ::EntityId(m_from))
            {
                m_focus.SetFocusRoot(VQ::EntityId(m_to));
            }
        }
        FocusModeSystemComponent& m_focus;
        VQ::u64 m_from;
        VQ::u64 m_to;
    };

    TEST_F(FocusModeTest, AFocusChangeMadeWhileOneIsAnnouncedReachesEveryListenerAfterIt)
    {
        // Connects between the fixture's listener and the later one, so there is one on each side
        // of it. If the nested change went out at once, a listener not yet told of the first would
        // hear of 2 before it heard of 1.
        FocusRedirect redirect(m_context.m_contextId, m_focus, 1, 2);
        FocusListener later(m_context.m_contextId);
        m_focus.SetFocusRoot(VQ::EntityId(1));
        EXPECT_EQ(m_focus.GetFocusRoot(m_context.m_contextId), VQ::EntityId(2));
        const std::vector<std::string> inOrder{ "- > 1", "1 > 2" };
        EXPECT_EQ(m_listener.m_changes, inOrder);
        EXPECT_EQ(later.m_changes, inOrder) << "the last change heard is the focus that holds";
        EXPECT_EQ(m_tracker.m_calls, (std::vector<std::string>{ "activate 2" }));
    }

    TEST_F(FocusModeTest, WithAFocusRootOnlyItsTransformSubTreeIsInFocus)
    {
        m_focus.SetFocusRoot(VQ::EntityId(2));
        struct Case
        {
            VQ::EntityId id;
            bool inFocus;
        };
        // With 2 as the root, 4 lies below it; 1 is its parent and 3 its sibling, so both are
        // outside. The invalid id is outside as well.
        for (const Case& c : { Case{ VQ::EntityId(2), true }, Case{ VQ::EntityId(4), true }, Case{ VQ::EntityId(1), false },
                 Case{ VQ::EntityId(3), false }, Case{ VQ::EntityId(), false } })
        {
            EXPECT_EQ(m_focus.IsInFocusSubTree(c.id), c.inFocus) << InfoLog::Id(c.id);
        }
        EXPECT_TRUE(m_focus.IsFocusRoot(VQ::EntityId(2)));
        EXPECT_FALSE(m_focus.IsFocusRoot(VQ::EntityId(1)));
        EXPECT_FALSE(VqToolsFramework::IsInFocusSubTree(VQ::EntityId(4), VQ::EntityId())) << "an invalid root holds nothing";
    }

    // Stored transform parents may name each other; the question still gets its answer.
    TEST_F(FocusModeTest, AnEntityBelowParentsThatLoopIsAnsweredWithoutWalkingForEver)
    {
        TransformStandIn first(VQ::EntityId(70));
        TransformStandIn second(VQ::EntityId(71));
        TransformStandIn below(VQ::EntityId(72));
        // 70 and 71 name each other as parent and 72 hangs below 70, so a walk up from 72 goes 70,
        // 71, 70 and so on without meeting a top. Looking for 1 has to stop with false; looking
        // for 71 finds it at the second step.
        first.m_parentId = VQ::EntityId(71);
        second.m_parentId = VQ::EntityId(70);
        below.m_parentId = VQ::EntityId(70);
        EXPECT_FALSE(VqToolsFramework::IsInFocusSubTree(VQ::EntityId(72), VQ::EntityId(1)));
        EXPECT_TRUE(VqToolsFramework::IsInFocusSubTree(VQ::EntityId(72), VQ::EntityId(71)));
        m_focus.SetFocusRoot(VQ::EntityId(2));
        EXPECT_FALSE(m_focus.IsInFocusSubTree(VQ::EntityId(72)));
    }

    // Child lists made from stored parents may lead back to an entity already listed.
    TEST_F(FocusModeTest, ChildListsThatLeadBackListEachEntityOnceAndEnd)
    {
        // From 80 the walk lists 81 and 82. The children of 81 are 80 and 82, that of 82 is 81,
        // all listed already, so nothing is added and the walk ends.
        ChildrenStandIn top(VQ::EntityId(80), Ids({ 81, 82 }));
        ChildrenStandIn middle(VQ::EntityId(81), Ids({ 80, 82 }));
        ChildrenStandIn bottom(VQ::EntityId(82), Ids({ 81 }));
        m_focus.SetFocusRoot(VQ::EntityId(80));
        EXPECT_EQ(Focused(), Ids({ 80, 81, 82 }));
    }

    TEST_F(FocusModeTest, TheModelsChildChangesPatchTheListUntilTheNextRebuild)
    {
        m_focus.SetFocusRoot(VQ::EntityId(1));
        // 6 joins because its parent 3 is in focus, and 8 because 6 has just joined; 7 stays out
        // with its parent 5. New members go to the end of the list.
        AddAll({ { 6, 3 }, { 7, 5 }, { 8, 6 } });
        EXPECT_EQ(Focused(), Ids({ 1, 2, 3, 4, 6, 8 })) << "children of focused entities join, others do not";

        using Notifications = VqToolsFramework::EditorEntityInfoNotificationBus;
        Notifications::Broadcast(&VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedAddChildEnd, VQ::EntityId(1), VQ::EntityId(3));
        EXPECT_EQ(Focused(), Ids({ 1, 2, 3, 4, 6, 8 })) << "an entity already listed is not listed twice";

        // This sends the notification without changing the model, which still has 2 below 1. In
        // the list 1, 2, 3, 4, 6, 8 the last entry, 8, moves into the place of 2 and the list gets
        // one shorter.
        Notifications::Broadcast(&VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedRemoveChildEnd, VQ::EntityId(1), VQ::EntityId(2));
        EXPECT_EQ(Focused(), Ids({ 1, 8, 3, 4, 6 })) << "the last entity takes the removed one's place; its children stay";

        // The end of a prefab propagation makes the component build the list anew from the model,
        // which brings 2 back and restores the breadth-first order.
        VqToolsFramework::Prefab::PrefabPublicNotificationBus::Broadcast(
            &VqToolsFramework::Prefab::PrefabPublicNotifications::OnPrefabInstancePropagationEnd);
        EXPECT_EQ(Focused(), Ids({ 1, 2, 3, 4, 6, 8 }));
    }

    TEST_F(FocusModeTest, DeactivationWithdrawsTheInterface)
    {
        m_focus.Deactivate();
        EXPECT_EQ(VQ::Interface<FocusModeInterface>::Get(), nullptr);
        // Starting again publishes the component once more and leaves it active for TearDown.
        m_focus.Activate();
        EXPECT_EQ(VQ::Interface<FocusModeInterface>::Get(), &m_focus);
    }

    TEST_F(FocusModeTest, ActivateAndDeactivateInEveryOrder)
    {
        // Frees the interface the fixture's component holds, so the matrix starts without it.
        m_focus.Deactivate();
        RunLifecycleMatrix(PublishedComponentCalls<VqToolsFramework::FocusModeSystemComponent, VqToolsFramework::FocusModeInterface>());
        EXPECT_TRUE(NothingLeftPublished<VqToolsFramework::FocusModeInterface>()) << "a component destroyed while active left itself published";
        m_focus.Activate();
        EXPECT_EQ(VQ::Interface<VqToolsFramework::FocusModeInterface>::Get(), &m_focus);
    }
} // namespace VqTest

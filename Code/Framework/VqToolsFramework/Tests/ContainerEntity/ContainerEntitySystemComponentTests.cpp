/*
 * Tests the registry of container entities: which entities are containers, whether each is open,
 * and which entity a click selects as a result. Entities linked by their transforms give the
 * component a hierarchy to walk, while small handlers supply the editor context, the pick mode and
 * a record of the announcements. Registration and open state are checked apart, since an open
 * state outlives its registration. Further tests change or destroy the component from inside an
 * announcement, and activate and deactivate it in different orders.
 */
#include "../Prefab/PrefabFocusTestWorld.h"
#include "../ToolsComponents/RecordingToolsApplication.h"

#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerInterface.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntityNotificationBus.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntitySystemComponent.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>

#include <Console/ConsoleFixture.h>
#include <Component/PublishedComponentLifecycle.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Interface/Interface.h>
#include <VqFramework/Components/TransformComponent.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

// Chooses between the two ways FindHighestSelectableEntity selects. The value is shared by all
// tests in the process, so a test that turns it off has to turn it on again.
VQ_CVAR_EXTERNED(bool, ed_enableOutlinerOverrideManagement);

namespace
{
    using namespace VqToolsFramework;

    const VQ::Uuid EditorContext = VQ::Uuid::CreateString("{3F0A2C1D-5B6E-4D7F-8A9B-0C1D2E3F4A01}");
    // A context other than the one EditorContext_ reports, for checking what depends on the
    // context and what does not.
    const VQ::Uuid OtherContext = VQ::Uuid::CreateString("{3F0A2C1D-5B6E-4D7F-8A9B-0C1D2E3F4A02}");

    // Answers requests for the editor's context id. The fixture declares it before the component,
    // so it is connected before the component is made and stays so until after the component is
    // gone.
    class EditorContext_ : public EditorEntityContextRequestBus::Handler
    {
    public:
        EditorContext_() { BusConnect(); }
        ~EditorContext_() override { BusDisconnect(); }
        VqFramework::EntityContextId GetEditorEntityContextId() override { return EditorContext; }
    };

    // Records each announcement and can then act on it. The entry is written before m_onHeard
    // runs, so when that function sets a state again, the announcement that led to it still comes
    // first in m_heard.
    class StatusListener : public ContainerEntityNotificationBus::Handler
    {
    public:
        explicit StatusListener(const VQ::Uuid& id) { BusConnect(id); }
        ~StatusListener() override { BusDisconnect(); }
        void OnContainerEntityStatusChanged(VQ::EntityId entityId, bool open) override
        {
            m_heard.emplace_back(VQ::u64(entityId), open);
            if (m_onHeard)
            {
                m_onHeard(entityId, open);
            }
        }
        std::vector<std::pair<VQ::u64, bool>> m_heard;
        std::function<void(VQ::EntityId, bool)> m_onHeard;
    };

    // Acts both as the tracker and as the set of modes it hands out, so it can return itself for
    // the editor context; another context gets null. Pick is the one mode that can be active,
    // switched by m_picking. An instance is registered for as long as it lives, so tests that make
    // none run without this tracker.
    class PickModeTracker
        : public ViewportEditorModeTrackerInterface
        , public ViewportEditorModesInterface
    {
    public:
        PickModeTracker() { VQ::Interface<ViewportEditorModeTrackerInterface>::Register(this); }
        ~PickModeTracker() override { VQ::Interface<ViewportEditorModeTrackerInterface>::Unregister(this); }
        ModeOutcome ActivateMode(const ViewportEditorModeTrackerInfo&, ViewportEditorMode) override { return ModeOutcome::Success(); }
        ModeOutcome DeactivateMode(const ViewportEditorModeTrackerInfo&, ViewportEditorMode) override { return ModeOutcome::Success(); }
        const ViewportEditorModesInterface* GetViewportEditorModes(const ViewportEditorModeTrackerInfo& info) const override
        {
            return info.m_id == EditorContext ? this : nullptr;
        }
        size_t GetTrackedViewportCount() const override { return 1; }
        bool IsViewportModeTracked(const ViewportEditorModeTrackerInfo& info) const override { return info.m_id == EditorContext; }
        bool IsModeActive(ViewportEditorMode mode) const override { return m_picking && mode == ViewportEditorMode::Pick; }
        bool m_picking = false;
    };

    using Heard = std::vector<std::pair<VQ::u64, bool>>;
    using Outcome = ContainerEntityOperationResult;

    //! A chain of entities 1 <- 2 <- 3 <- 4 <- 5 (each the transform child of
    //! the one before), and 9 on its own.
    class ContainerEntitySystemComponentTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_component.Activate();
            // Entity 1 is given parent 0, which leaves it without a parent; each later id goes
            // under the id before it.
            for (VQ::u64 id = 1; id <= 5; ++id)
            {
                Add(id, id - 1);
            }
            Add(9, 0);
        }
        void TearDown() override
        {
            // The entities go first, while the component is still active and the transform
            // descriptor still exists. The descriptor was created with the fixture and is released
            // last.
            m_entities.clear();
            m_component.Deactivate();
            m_transformDescriptor->ReleaseDescriptor();
        }

        void Add(VQ::u64 id, VQ::u64 parent)
        {
            m_entities.push_back(std::make_unique<VQ::Entity>(VQ::EntityId(id), "entity"));
            VqTest::PlaceUnder(*m_entities.back(), parent);
        }

        // Registers each id, then sets its state. A second registration is refused, so the ids
        // must not be containers yet. Each set is announced, so m_heard holds these entries too
        // unless a test clears it. A failed ASSERT leaves this helper but not the test that called
        // it.
        void Containers(std::initializer_list<std::pair<VQ::u64, bool>> containers)
        {
            for (const auto& [id, open] : containers)
            {
                ASSERT_TRUE(m_component.RegisterEntityAsContainer(VQ::EntityId(id)).IsSuccess());
                ASSERT_TRUE(m_component.SetContainerOpen(VQ::EntityId(id), open).IsSuccess());
            }
        }

        VQ::u64 Highest(VQ::u64 clicked) const { return VQ::u64(m_component.FindHighestSelectableEntity(VQ::EntityId(clicked))); }

        VQ::ComponentDescriptor* m_transformDescriptor = VqFramework::TransformComponent::CreateDescriptor();
        EditorContext_ m_context;
        ContainerEntitySystemComponent m_component;
        StatusListener m_listener{ EditorContext };
        std::vector<std::unique_ptr<VQ::Entity>> m_entities;
    };

    TEST_F(ContainerEntitySystemComponentTest, RefusedOperationsSayWhyAndChangeNothing)
    {
        const VQ::EntityId container(3);
        EXPECT_TRUE(m_component.IsContainerOpen(container)) << "an entity that is no container counts as open";
        EXPECT_EQ(m_component.UnregisterEntityAsContainer(container).GetError(),
            "ContainerEntitySystemComponent error - trying to unregister entity that is not a container.");
        EXPECT_EQ(m_component.SetContainerOpen(container, false).GetError(),
            "ContainerEntitySystemComponent error - cannot set open state of entity that was not registered as container.");
        // The refused close must not have been stored either, or the entity would now read as
        // closed without being a container.
        EXPECT_FALSE(m_component.IsContainer(container));
        EXPECT_TRUE(m_component.IsContainerOpen(container));

        EXPECT_TRUE(m_component.RegisterEntityAsContainer(container).IsSuccess());
        EXPECT_TRUE(m_component.IsContainer(container));
        EXPECT_FALSE(m_component.IsContainerOpen(container)) << "a new container is closed";
        EXPECT_EQ(m_component.RegisterEntityAsContainer(container).GetError(),
            "ContainerEntitySystemComponent error - trying to register entity as container twice.");
        EXPECT_TRUE(m_component.IsContainer(container));
        EXPECT_TRUE(m_listener.m_heard.empty()) << "registering announces nothing";
    }

    TEST_F(ContainerEntitySystemComponentTest, TheOpenStateSurvivesUnregistration)
    {
        Containers({ { 3, true } });
        // Unregistering drops the entity from the containers but keeps its open state, so
        // registering it again brings it back open, where an entity without a stored state would
        // start closed.
        EXPECT_TRUE(m_component.UnregisterEntityAsContainer(VQ::EntityId(3)).IsSuccess());
        EXPECT_FALSE(m_component.IsContainer(VQ::EntityId(3)));
        EXPECT_TRUE(m_component.RegisterEntityAsContainer(VQ::EntityId(3)).IsSuccess());
        EXPECT_TRUE(m_component.IsContainerOpen(VQ::EntityId(3)));
    }

    TEST_F(ContainerEntitySystemComponentTest, EverySetAndRefreshIsAnnouncedToEveryListener)
    {
        // Listens under another context id, and still has to hear the same sets as m_listener:
        // announcements go to listeners of every context.
        StatusListener elsewhere(OtherContext);
        Containers({ { 1, false }, { 3, true } });
        EXPECT_TRUE(m_component.SetContainerOpen(VQ::EntityId(3), true).IsSuccess()) << "no change is still announced";
        const Heard sets{ { 1, false }, { 3, true }, { 3, true } };
        EXPECT_EQ(m_listener.m_heard, sets);
        EXPECT_EQ(elsewhere.m_heard, sets);

        m_listener.m_heard.clear();
        // The context passed in does not narrow the refresh: the listener of the editor context
        // hears it although the other context is named.
        m_component.RefreshAllContainerEntities(OtherContext);
        using HeardSet = std::set<std::pair<VQ::u64, bool>>;
        // Compared as a set because the order in which a refresh visits the containers is left
        // open. The size check below catches a container announced twice, which the set would
        // hide.
        EXPECT_EQ(HeardSet(m_listener.m_heard.begin(), m_listener.m_heard.end()), (HeardSet{ { 1, false }, { 3, true } }));
        EXPECT_EQ(m_listener.m_heard.size(), 2u);
    }

    // The first listener to hear the announcement sets the opposite state from inside it. The
    // other listener must still hear the old state before the new one; if the inner set were
    // delivered at once, it would hear them the wrong way round and end with a state the component
    // no longer has.
    TEST_F(ContainerEntitySystemComponentTest, AStateSetAgainWhileItIsAnnouncedIsHeardLastByEveryListener)
    {
        struct Case
        {
            const char* m_name;
            std::function<void(ContainerEntitySystemComponent&)> m_announce;
            Heard m_changes; //!< each heard once, in the order made, by each listener
        };
        const Case cases[] = {
            { "a set", [](ContainerEntitySystemComponent& c) { EXPECT_TRUE(c.SetContainerOpen(VQ::EntityId(3), true).IsSuccess()); },
              { { 3, true }, { 3, false } } },
            { "a refresh", [](ContainerEntitySystemComponent& c) { c.RefreshAllContainerEntities(EditorContext); },
              { { 3, false }, { 3, true } } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The state is set explicitly because it survives the unregistration at the end of
            // each round: the first case leaves 3 closed, the second leaves it open.
            Containers({ { 3, false } });
            m_listener.m_heard.clear();
            StatusListener second(EditorContext);
            // Shared by both listeners, so just one reversal happens per case, whichever of them
            // is called first. Without it each reversal would provoke the next.
            bool reversed = false;
            const auto reverse = [this, &reversed](VQ::EntityId entityId, bool open)
            {
                if (!reversed)
                {
                    reversed = true;
                    EXPECT_TRUE(m_component.SetContainerOpen(entityId, !open).IsSuccess());
                }
            };
            m_listener.m_onHeard = reverse;
            second.m_onHeard = reverse;
            c.m_announce(m_component);
            // The last change heard must also be the state kept. For the set that is closed, since
            // true was reversed to false; for the refresh it is open, since the closed state was
            // reversed.
            EXPECT_EQ(m_component.IsContainerOpen(VQ::EntityId(3)), c.m_changes.back().second);
            EXPECT_EQ(m_listener.m_heard, c.m_changes);
            EXPECT_EQ(second.m_heard, c.m_changes);
            // The listener belongs to the fixture and outlives this round, while the function
            // refers to the local reversed, so it has to be dropped here.
            m_listener.m_onHeard = nullptr;
            EXPECT_TRUE(m_component.UnregisterEntityAsContainer(VQ::EntityId(3)).IsSuccess());
        }
    }

    TEST_F(ContainerEntitySystemComponentTest, AListenerMayDestroyTheComponentWhileARefreshAnnouncesIt)
    {
        // The registry of a closing editor goes while its listeners still hear the refresh of its containers.
        auto owned = std::make_unique<ContainerEntitySystemComponent>();
        // Three containers, so two announcements are still to come when the first one destroys the
        // component.
        for (const VQ::u64 id : { 1, 3, 5 })
        {
            ASSERT_TRUE(owned->RegisterEntityAsContainer(VQ::EntityId(id)).IsSuccess());
        }
        m_listener.m_onHeard = [&owned](VQ::EntityId, bool) { owned.reset(); };
        // The call is still running when its own object is destroyed, so after an announcement it
        // must find out that the object is gone before it touches a member or goes on to the next
        // container.
        owned->RefreshAllContainerEntities(EditorContext);
        EXPECT_EQ(owned, nullptr);
        EXPECT_EQ(m_listener.m_heard.size(), 1u) << "a destroyed registry announces nothing more";
    }

    TEST_F(ContainerEntitySystemComponentTest, ClearingForgetsOpenStatesOnlyForTheEditorContextWithNoContainerLeft)
    {
        Containers({ { 3, true } });
        // The context is refused even though a container is also still registered, so the context
        // error is the one reported when both reasons apply.
        EXPECT_EQ(m_component.Clear(OtherContext).GetError(),
            "Error in ContainerEntitySystemComponent::Clear - cannot clear non-default Entity Context!");
        EXPECT_EQ(m_component.Clear(EditorContext).GetError(),
            "Error in ContainerEntitySystemComponent::Clear - cannot clear container states if entities are still registered!");
        // A level load tries to clear and silently keeps the states.
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnEntityStreamLoadSuccess);
        EXPECT_TRUE(m_component.IsContainerOpen(VQ::EntityId(3)));

        // With the last container gone the same load can clear. Registering again then shows the
        // difference: 3 comes back closed, where without a clear it would come back open.
        EXPECT_TRUE(m_component.UnregisterEntityAsContainer(VQ::EntityId(3)).IsSuccess());
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnEntityStreamLoadSuccess);
        EXPECT_TRUE(m_component.RegisterEntityAsContainer(VQ::EntityId(3)).IsSuccess());
        EXPECT_FALSE(m_component.IsContainerOpen(VQ::EntityId(3))) << "the load cleared the open state";

        EXPECT_TRUE(m_component.UnregisterEntityAsContainer(VQ::EntityId(3)).IsSuccess());
        EXPECT_TRUE(m_component.Clear(EditorContext).IsSuccess());
        // The one entry comes from the set in Containers at the start; the loads, the
        // registrations and the clear added none.
        EXPECT_EQ(m_listener.m_heard, (Heard{ { 3, true } })) << "clearing announces nothing";
    }

    TEST_F(ContainerEntitySystemComponentTest, WithoutOverrideManagementTheOutermostClosedContainerIsSelected)
    {
        VqTest::RecordingToolsApplication host;
        auto console = VqTests::CreateRegisteredConsole();
        ed_enableOutlinerOverrideManagement = false;
        struct Case
        {
            std::vector<std::pair<VQ::u64, bool>> m_containers;
            VQ::u64 m_clicked;
            VQ::u64 m_selected;
        };
        // The walk goes up from the clicked entity and the closed container nearest the root wins.
        // Clicking 5 with 1 and 3 closed passes 3 and selects 1; with 1 open and 3 closed it
        // selects 3; with both open nothing stands in the way and 5 itself is selected.
        const Case cases[] = {
            { {}, 5, 5 },
            { { { 3, false } }, 9, 9 }, // no parent
            { { { 5, false } }, 5, 5 }, // the entity itself does not count
            { { { 1, false }, { 3, false } }, 5, 1 },
            { { { 1, false }, { 3, true } }, 5, 1 },
            { { { 1, true }, { 3, false } }, 5, 3 },
            { { { 1, true }, { 3, true } }, 5, 5 },
            { { { 1, false } }, 1, 1 },
        };
        for (const Case& c : cases)
        {
            // A new component for each case, so that no container or open state carries over from
            // the one before.
            ContainerEntitySystemComponent component;
            for (const auto& [id, open] : c.m_containers)
            {
                component.RegisterEntityAsContainer(VQ::EntityId(id));
                component.SetContainerOpen(VQ::EntityId(id), open);
            }
            EXPECT_EQ(VQ::u64(component.FindHighestSelectableEntity(VQ::EntityId(c.m_clicked))), c.m_selected) << "clicked " << c.m_clicked;
        }
        EXPECT_FALSE(m_component.FindHighestSelectableEntity(VQ::EntityId()).IsValid());
        // The next test expects override management to be on and does not set it. The checks above
        // are EXPECTs, which do not leave the test early, so a failed case still gets here.
        ed_enableOutlinerOverrideManagement = true;
        VqTests::DestroyRegisteredConsole(console);
    }

    TEST_F(ContainerEntitySystemComponentTest, WithOverrideManagementEachClickSelectsTheOutermostUnselectedContainer)
    {
        VqTest::RecordingToolsApplication host;
        PickModeTracker tracker;
        struct Case
        {
            std::vector<std::pair<VQ::u64, bool>> m_containers;
            VqToolsFramework::EntityIdList m_selection;
            bool m_picking;
            VQ::u64 m_selected;
        };
        // Each click on 5 goes one container further down than the selection. With 1 and 3 open,
        // an empty selection gives 1, a selected 1 gives 3, and a selected 3 gives 5, although 1
        // is then an unselected container above it. A closed container stops the descent. In pick
        // mode the selection is empty and the outermost closed container is taken, or 5 if both
        // are open.
        const Case cases[] = {
            { { { 1, true }, { 3, true } }, {}, false, 1 },
            { { { 1, true }, { 3, true } }, { VQ::EntityId(1) }, false, 3 },
            { { { 1, true }, { 3, true } }, { VQ::EntityId(3) }, false, 5 },
            { { { 1, false }, { 3, true } }, { VQ::EntityId(1) }, false, 1 }, // a selected closed container keeps the selection
            { { { 1, true }, { 3, true } }, { VQ::EntityId(5) }, false, 5 },
            { { { 1, true }, { 3, true } }, {}, true, 5 }, // picking passes open containers over
            { { { 1, true }, { 3, false } }, {}, true, 3 },
            { { { 1, false }, { 3, false } }, {}, true, 1 },
        };
        for (const Case& c : cases)
        {
            ContainerEntitySystemComponent component;
            for (const auto& [id, open] : c.m_containers)
            {
                component.RegisterEntityAsContainer(VQ::EntityId(id));
                component.SetContainerOpen(VQ::EntityId(id), open);
            }
            host.m_selected = c.m_selection;
            tracker.m_picking = c.m_picking;
            // The loop variable refers to the array element itself, so the pointer difference is
            // the index of the case.
            EXPECT_EQ(VQ::u64(component.FindHighestSelectableEntity(VQ::EntityId(5))), c.m_selected)
                << "case " << (&c - cases);
        }
    }

    TEST_F(ContainerEntitySystemComponentTest, AnEntityIsUnderAClosedContainerOnlyThroughItsAncestors)
    {
        // From 5 the walk meets 4 and then the closed 3, and from 4 it meets 3 at once. From 3 and
        // 2 the one container above is 1, which is open until the test closes it.
        Containers({ { 1, true }, { 3, false } });
        EXPECT_TRUE(m_component.IsUnderClosedContainerEntity(VQ::EntityId(5)));
        EXPECT_TRUE(m_component.IsUnderClosedContainerEntity(VQ::EntityId(4)));
        EXPECT_FALSE(m_component.IsUnderClosedContainerEntity(VQ::EntityId(3))) << "its own state does not count";
        EXPECT_FALSE(m_component.IsUnderClosedContainerEntity(VQ::EntityId(2)));
        EXPECT_FALSE(m_component.IsUnderClosedContainerEntity(VQ::EntityId(9)));
        EXPECT_FALSE(m_component.IsUnderClosedContainerEntity(VQ::EntityId()));
        EXPECT_TRUE(m_component.SetContainerOpen(VQ::EntityId(1), false).IsSuccess());
        EXPECT_TRUE(m_component.IsUnderClosedContainerEntity(VQ::EntityId(3)));
    }

    TEST_F(ContainerEntitySystemComponentTest, AStoredParentCycleIsCutWhereItClosesAndTheWalkFollowsWhatRemains)
    {
        // 7 names 8 and 8 names 7: a transform drops the link that closes the loop.
        Add(7, 8);
        Add(8, 7);
        VQ::EntityId parentOf7;
        VQ::TransformBus::EventResult(parentOf7, VQ::EntityId(7), &VQ::TransformInterface::GetParentId);
        VQ::EntityId parentOf8;
        VQ::TransformBus::EventResult(parentOf8, VQ::EntityId(8), &VQ::TransformInterface::GetParentId);
        // Comparing the two flags for inequality means exactly one of the entities still has a
        // parent. Which link was dropped is left open, and the lines below work for either.
        ASSERT_NE(parentOf7.IsValid(), parentOf8.IsValid()) << "one link is left";
        // The entity without a parent is the top one: if 7 still has its parent, that is 8, so 8
        // is on top.
        const VQ::u64 top = parentOf7.IsValid() ? 8 : 7;
        // The ids add up to 15, so this gives the other of the two: 15 - 8 = 7 or 15 - 7 = 8.
        const VQ::u64 below = 15 - top;
        Containers({ { top, true } });
        EXPECT_FALSE(m_component.IsUnderClosedContainerEntity(VQ::EntityId(below)));
        EXPECT_EQ(Highest(below), top) << "an unselected container above is selected first";
        EXPECT_TRUE(m_component.SetContainerOpen(VQ::EntityId(top), false).IsSuccess());
        EXPECT_TRUE(m_component.IsUnderClosedContainerEntity(VQ::EntityId(below)));
        // The top entity is closed itself but has nothing above it; if the walk went round the
        // loop, it would meet itself and answer true.
        EXPECT_FALSE(m_component.IsUnderClosedContainerEntity(VQ::EntityId(top)));
    }

    TEST_F(ContainerEntitySystemComponentTest, ActivateAndDeactivateInEveryOrder)
    {
        // SetUp activated the fixture's component, which would keep the interface occupied while
        // the matrix publishes components of its own.
        m_component.Deactivate();
        auto calls = VqTest::PublishedComponentCalls<ContainerEntitySystemComponent, ContainerEntityInterface>();
        calls.state = [](ContainerEntitySystemComponent& c)
        {
            // Published or not, and whether a loaded level still reaches it (it closes every container then).
            const bool published = VQ::Interface<ContainerEntityInterface>::Get() == &c;
            c.RegisterEntityAsContainer(VQ::EntityId(3));
            c.SetContainerOpen(VQ::EntityId(3), true);
            EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnEntityStreamLoadSuccess);
            const bool closedByTheLoad = !c.IsContainerOpen(VQ::EntityId(3));
            c.UnregisterEntityAsContainer(VQ::EntityId(3));
            return std::string(published ? "published" : "not published") + (closedByTheLoad ? ", listening" : "");
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_TRUE(VqTest::NothingLeftPublished<ContainerEntityInterface>()) << "a component destroyed while active left itself published";
        // Shows that the interface can be taken again after the matrix, and gives TearDown an
        // active component to deactivate.
        m_component.Activate();
        EXPECT_EQ(VQ::Interface<ContainerEntityInterface>::Get(), &m_component);
    }

    TEST_F(ContainerEntitySystemComponentTest, ItIsPublishedWhileActiveAndProvidesItsService)
    {
        EXPECT_EQ(VQ::Interface<ContainerEntityInterface>::Get(), &m_component);
        {
            ContainerEntitySystemComponent second;
            second.Activate();
            // The second component was not published, so its Deactivate must not withdraw the
            // first one, which holds the interface.
            second.Deactivate();
        }
        EXPECT_EQ(VQ::Interface<ContainerEntityInterface>::Get(), &m_component) << "a second one is refused and leaves the first";

        std::unique_ptr<VQ::ComponentDescriptor> descriptor(ContainerEntitySystemComponent::CreateDescriptor());
        VQ::ComponentDescriptor::DependencyArrayType provided;
        descriptor->GetProvidedServices(provided, nullptr);
        // The whole list is compared, so a missing service and an additional one would both fail.
        EXPECT_EQ(provided, (VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32(0xF140829Du) }));
    }
} // namespace

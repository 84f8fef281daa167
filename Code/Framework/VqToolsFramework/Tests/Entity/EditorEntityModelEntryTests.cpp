// One entry of the editor entity model: its children list, the entity's own
// lock, visibility and selection flags and their notifications, the name,
// folded components, the start status, the edits scripts make through it, and
// the slice state of an entity that belongs to no slice.

#include "EditorEntityModelTestWorld.h"

#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Entity/EditorEntityModelBus.h>
#include <VqToolsFramework/ToolsComponents/EditorLockVisibilityBuses.h>
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponentBus.h>

#include <functional>

namespace VqTest
{
    using VqToolsFramework::EditorEntityAPIBus;
    using VqToolsFramework::EditorEntityAPIRequests;
    using VqToolsFramework::EditorEntityInfoRequestBus;
    using VqToolsFramework::EditorEntityInfoRequests;
    using VqToolsFramework::EditorEntityModel;
    using VqToolsFramework::EditorEntityStartStatus;

    //! The entities' own lock, visibility and editor-only flags, as their components would keep them.
    class EntityFlagsStandIn
        : public VqToolsFramework::EditorLockComponentRequestBus::MultiHandler
        , public VqToolsFramework::EditorVisibilityRequestBus::MultiHandler
        , public VqToolsFramework::EditorOnlyEntityComponentRequestBus::MultiHandler
    {
    public:
        // Connects one object under any number of ids. The sets start empty, so a served entity is
        // unlocked, visible and not editor-only until a test says otherwise. An id that was never
        // served gets no answer here, which leaves the asker with its own default; several tests
        // depend on that difference.
        void Serve(VQ::u64 id)
        {
            VqToolsFramework::EditorLockComponentRequestBus::MultiHandler::BusConnect(VQ::EntityId(id));
            VqToolsFramework::EditorVisibilityRequestBus::MultiHandler::BusConnect(VQ::EntityId(id));
            VqToolsFramework::EditorOnlyEntityComponentRequestBus::MultiHandler::BusConnect(VQ::EntityId(id));
        }
        ~EntityFlagsStandIn() override
        {
            // Called without an id, each disconnect drops all the ids Serve added on that bus.
            // Passing an id, as the reconnect test does, drops just that one.
            VqToolsFramework::EditorLockComponentRequestBus::MultiHandler::BusDisconnect();
            VqToolsFramework::EditorVisibilityRequestBus::MultiHandler::BusDisconnect();
            VqToolsFramework::EditorOnlyEntityComponentRequestBus::MultiHandler::BusDisconnect();
        }
        // Takes the id from the lock bus, so it has a value only while a lock request is being
        // handled. The visibility and editor-only methods run on other buses and must read the
        // current id of their own bus instead.
        VQ::u64 Current() const
        {
            return VQ::u64(*VqToolsFramework::EditorLockComponentRequestBus::GetCurrentBusId());
        }
        void SetLocked(bool locked) override { Flag(m_locked, locked); }
        bool GetLocked() override { return m_locked.count(Current()) != 0; }
        void SetVisibilityFlag(bool visible) override
        {
            const VQ::u64 id = VQ::u64(*VqToolsFramework::EditorVisibilityRequestBus::GetCurrentBusId());
            // The set holds the hidden ids, so showing an entity erases it. Both branches are cast
            // to void because erase returns a count and insert returns a pair, and the conditional
            // operator needs operands of matching types.
            visible ? (void)m_hidden.erase(id) : (void)m_hidden.insert(id);
        }
        bool GetVisibilityFlag() override { return !m_hidden.count(VQ::u64(*VqToolsFramework::EditorVisibilityRequestBus::GetCurrentBusId())); }
        bool IsEditorOnlyEntity() override { return m_editorOnly.count(VQ::u64(*VqToolsFramework::EditorOnlyEntityComponentRequestBus::GetCurrentBusId())) != 0; }
        void SetIsEditorOnlyEntity(bool editorOnly) override
        {
            const VQ::u64 id = VQ::u64(*VqToolsFramework::EditorOnlyEntityComponentRequestBus::GetCurrentBusId());
            editorOnly ? (void)m_editorOnly.insert(id) : (void)m_editorOnly.erase(id);
        }

        // Public so that tests can set up a state directly. Neither a direct write nor the setters
        // above send a notification, so an entry that has already read a flag is not told of the
        // change.
        std::set<VQ::u64> m_locked, m_hidden, m_editorOnly;

    private:
        // Finds the entity through Current(), so it serves lock requests only; called from a
        // visibility or editor-only handler it would look at the wrong bus.
        void Flag(std::set<VQ::u64>& set, bool on) { on ? (void)set.insert(Current()) : (void)set.erase(Current()); }
    };

    //! Records the entity's runtime flag at the moment the change is announced.
    class ActivationListener : public VqToolsFramework::EditorEntityRuntimeActivationChangeNotificationBus::Handler
    {
    public:
        ActivationListener() { BusConnect(); }
        ~ActivationListener() override { BusDisconnect(); }
        // Puts the announced value and the flag the entity holds at that instant into one string,
        // which makes the order visible: "1 inactive (was active)" means the announcement came
        // before the flag was changed. Without m_entities, or for an id not in the map, the text
        // falls back to "was inactive", so the map must be set before the first event that
        // matters.
        void OnEntityRuntimeActivationChanged(VQ::EntityId entityId, bool active) override
        {
            bool flagThen = false;
            if (m_entities && m_entities->count(VQ::u64(entityId)))
            {
                flagThen = m_entities->at(VQ::u64(entityId))->IsRuntimeActiveByDefault();
            }
            m_events.push_back(std::to_string(VQ::u64(entityId)) + (active ? " active" : " inactive") + (flagThen ? " (was active)" : " (was inactive)"));
        }
        // Borrowed from the fixture, not owned. It points at the live map, so entities added or
        // erased later are seen as well.
        const std::map<VQ::u64, std::unique_ptr<VQ::Entity>>* m_entities = nullptr;
        std::vector<std::string> m_events;
    };

    // The flags member outlives the model and the entities: TearDown destroys those before the
    // fixture's members are destructed, so the flag requests still have an answerer while the
    // world is taken down.
    class EditorEntityModelEntryTest : public EditorEntityModelTestWorld
    {
    protected:
        template<class Result, class... Args>
        Result Ask(VQ::u64 id, Result (EditorEntityInfoRequests::*request)(Args...) const, Args... args)
        {
            // The value-initialised result is what comes back when no entry is connected under the
            // id: false, zero or an empty string. A false from here can therefore mean "no" or
            // "nobody answered", and a test that has to tell them apart needs a second check.
            Result result{};
            EditorEntityInfoRequestBus::EventResult(result, VQ::EntityId(id), request, args...);
            return result;
        }
        // Takes the requests that are not declared const. Constness is part of a member function
        // pointer's type, so the overload above cannot accept them.
        template<class Result>
        Result Ask(VQ::u64 id, Result (EditorEntityInfoRequests::*request)())
        {
            Result result{};
            EditorEntityInfoRequestBus::EventResult(result, VQ::EntityId(id), request);
            return result;
        }
        //! Takes the entity out of the level, as the host does; once.
        void TakeOutOfLevel(VQ::u64 id)
        {
            // A repeated call for the same id does nothing. Without this check at() would throw on
            // the second call, for instance when a listener is notified twice.
            if (!m_entities.count(id))
            {
                return;
            }
            // The erase has to come last because it destroys the entity. The world's find function
            // searches this same map, so the entity can still be looked up while its
            // deregistration is being broadcast.
            m_entities.at(id)->Deactivate();
            VqToolsFramework::ToolsApplicationEventBus::Broadcast(&VqToolsFramework::ToolsApplicationEvents::EntityDeregistered, VQ::EntityId(id));
            m_entities.erase(id);
        }

        EntityFlagsStandIn m_flags;
    };

    TEST_F(EditorEntityModelEntryTest, ChildrenStayInIdOrderWithTheirPositions)
    {
        // No entity 5 is made or registered; the model hands out an entry all the same, so the
        // children list can be tested on its own. The reference is to the model's own entry, not
        // to a copy.
        EditorEntityModel::EditorEntityModelEntry& entry = m_model->GetInfo(VQ::EntityId(5));
        for (VQ::u64 id : { 30, 10, 20 })
        {
            entry.AddChild(VQ::EntityId(id));
        }
        EXPECT_EQ(entry.GetChildren(), Ids({ 10, 20, 30 }));
        struct Case
        {
            VQ::u64 child;
            VQ::u64 index;
        };
        // For an id that is not a child the index is the place where it would be inserted: 25
        // falls between 20 and 30 and gives 2, 5 gives 0, and 99 gives 3, the size of the list. An
        // index alone is thus no proof that the id is a child.
        for (const Case& c : { Case{ 10, 0 }, Case{ 20, 1 }, Case{ 30, 2 }, Case{ 25, 2 }, Case{ 5, 0 }, Case{ 99, 3 } })
        {
            EXPECT_EQ(entry.GetChildIndex(VQ::EntityId(c.child)), c.index) << c.child;
        }
        EXPECT_EQ(entry.GetChild(1), VQ::EntityId(20));
        // A position past the end yields the invalid id instead of failing.
        EXPECT_EQ(entry.GetChild(5), VQ::EntityId());

        entry.RemoveChild(VQ::EntityId(10));
        EXPECT_EQ(entry.GetChildren(), Ids({ 20, 30 }));
        // The stored positions have to follow the removal: with 10 gone, 20 moves from 1 to 0 and
        // 30 from 2 to 1.
        EXPECT_EQ(entry.GetChildIndex(VQ::EntityId(20)), 0u);
        EXPECT_EQ(entry.GetChildIndex(VQ::EntityId(30)), 1u);

        // 40 is no child, and its insertion place would be 2, one past the end of the two that
        // remain. The removal must notice this, report it and leave the list as it is.
        entry.RemoveChild(VQ::EntityId(40));
        EXPECT_TRUE(m_trace.Saw("Attempted to remove an unknown child"));
        EXPECT_EQ(entry.GetChildren(), Ids({ 20, 30 }));
    }

    TEST_F(EditorEntityModelEntryTest, VisibilityAndLockAreTheEntitysOwnFlags)
    {
        // Entity 3 is deliberately left unserved, so its entry has nobody to ask and shows the
        // defaults, visible and unlocked. The sets are filled before AddAll because the entries
        // read the flags when they connect.
        m_flags.Serve(1);
        m_flags.Serve(2);
        m_flags.m_hidden = { 2 };
        m_flags.m_locked = { 1 };
        AddAll({ { 1, 0 }, { 2, 1 }, { 3, 2 } });

        EXPECT_TRUE(Ask(1, &EditorEntityInfoRequests::IsVisible));
        EXPECT_FALSE(Ask(2, &EditorEntityInfoRequests::IsVisible));
        EXPECT_TRUE(Ask(2, &EditorEntityInfoRequests::IsHidden));
        EXPECT_FALSE(Ask(3, &EditorEntityInfoRequests::IsHidden)) << "a hidden parent does not hide the child's own flag";
        // Entity 2 sits under the locked entity 1 and is itself unlocked. If the lock were
        // inherited, the two requests would differ for it.
        for (VQ::u64 id : { 1, 2, 3 })
        {
            EXPECT_EQ(Ask(id, &EditorEntityInfoRequests::IsLocked), Ask(id, &EditorEntityInfoRequests::IsJustThisEntityLocked)) << id;
        }
        EXPECT_TRUE(Ask(1, &EditorEntityInfoRequests::IsLocked));
        EXPECT_FALSE(Ask(2, &EditorEntityInfoRequests::IsLocked));
    }

    TEST_F(EditorEntityModelEntryTest, FlagChangesAreAnnouncedOnlyWhenTheyChangeSomething)
    {
        AddAll({ { 1, 0 } });
        // The test sends the flag-changed notifications, and this listener hears the other pair,
        // which the entry sends on to the entity once it has taken the change in. It records
        // nothing by itself when a flag notification arrives.
        struct EffectiveState : VqToolsFramework::EditorEntityLockComponentNotificationBus::Handler,
                                VqToolsFramework::EditorEntityVisibilityNotificationBus::Handler
        {
            void OnEntityLockChanged(bool locked) override { m_seen.push_back(locked ? "locked" : "unlocked"); }
            void OnEntityVisibilityChanged(bool visible) override { m_seen.push_back(visible ? "shown" : "hidden"); }
            std::vector<std::string> m_seen;
        } state;
        // The bus has to be named because both bases bring a BusConnect, and an unqualified call
        // would be ambiguous.
        state.VqToolsFramework::EditorEntityLockComponentNotificationBus::Handler::BusConnect(VQ::EntityId(1));
        state.VqToolsFramework::EditorEntityVisibilityNotificationBus::Handler::BusConnect(VQ::EntityId(1));
        // AddAll has already logged the notifications for adding the entity; clearing them lets
        // the comparison below be exact.
        m_log.m_log.clear();

        using Lock = VqToolsFramework::EditorEntityLockComponentNotificationBus;
        using Visibility = VqToolsFramework::EditorEntityVisibilityNotificationBus;
        using Selection = VqToolsFramework::EntitySelectionEventsBus;
        // The entity starts unlocked, visible, unselected and named "e1", the name Make gives by
        // default. So the first lock, visibility, deselection and name calls repeat the current
        // state, as does the second OnSelected. Nine calls leave four log lines.
        Lock::Event(VQ::EntityId(1), &VqToolsFramework::EditorEntityLockComponentNotifications::OnEntityLockFlagChanged, false);
        Lock::Event(VQ::EntityId(1), &VqToolsFramework::EditorEntityLockComponentNotifications::OnEntityLockFlagChanged, true);
        Visibility::Event(VQ::EntityId(1), &VqToolsFramework::EditorEntityVisibilityNotifications::OnEntityVisibilityFlagChanged, true);
        Visibility::Event(VQ::EntityId(1), &VqToolsFramework::EditorEntityVisibilityNotifications::OnEntityVisibilityFlagChanged, false);
        Selection::Event(VQ::EntityId(1), &VqToolsFramework::EntitySelectionEvents::OnDeselected);
        Selection::Event(VQ::EntityId(1), &VqToolsFramework::EntitySelectionEvents::OnSelected);
        Selection::Event(VQ::EntityId(1), &VqToolsFramework::EntitySelectionEvents::OnSelected);
        m_entities.at(1)->SetName("e1");
        m_entities.at(1)->SetName("renamed");

        EXPECT_EQ(m_log.m_log, (std::vector<std::string>{ "locked 1 1", "visible 1 0", "selected 1 1", "name 1 renamed" }));
        EXPECT_EQ(state.m_seen, (std::vector<std::string>{ "locked", "hidden" }));
        EXPECT_TRUE(Ask(1, &EditorEntityInfoRequests::IsSelected));
        EXPECT_EQ(Ask(1, &EditorEntityInfoRequests::GetName), "renamed");
        state.VqToolsFramework::EditorEntityLockComponentNotificationBus::Handler::BusDisconnect();
        state.VqToolsFramework::EditorEntityVisibilityNotificationBus::Handler::BusDisconnect();
    }

    TEST_F(EditorEntityModelEntryTest, TheHostsSelectionIsReadWhenTheEntryConnects)
    {
        // Set before the entities are added, and no OnSelected is sent afterwards, so the entry
        // for 2 can have learned of its selection only by asking the host.
        m_host.m_selected = { 2 };
        AddAll({ { 1, 0 }, { 2, 0 } });
        EXPECT_FALSE(Ask(1, &EditorEntityInfoRequests::IsSelected));
        EXPECT_TRUE(Ask(2, &EditorEntityInfoRequests::IsSelected));
    }

    // An entry taken out of the model and back keeps its object; what it read the first time must not outlive
    // the ones that answered it, or it shows a selection, a lock or a hidden state nobody holds any more.
    TEST_F(EditorEntityModelEntryTest, AReconnectedEntryWithNothingToAskKeepsNoOldState)
    {
        m_host.m_selected = { 1 };
        m_flags.Serve(1);
        m_flags.m_hidden = { 1 };
        m_flags.m_locked = { 1 };
        AddAll({ { 1, 0 } });
        ASSERT_TRUE(Ask(1, &EditorEntityInfoRequests::IsSelected));
        ASSERT_TRUE(Ask(1, &EditorEntityInfoRequests::IsLocked));
        ASSERT_FALSE(Ask(1, &EditorEntityInfoRequests::IsVisible));

        // The entry leaves the model while the host and the flags still answer. They are
        // disconnected only afterwards, so that the second connection is the one that finds nobody
        // to ask.
        VqToolsFramework::ToolsApplicationEventBus::Broadcast(&VqToolsFramework::ToolsApplicationEvents::EntityDeregistered, VQ::EntityId(1));
        m_host.VqToolsFramework::ToolsApplicationRequestBus::Handler::BusDisconnect();
        m_flags.VqToolsFramework::EditorLockComponentRequestBus::MultiHandler::BusDisconnect(VQ::EntityId(1));
        m_flags.VqToolsFramework::EditorVisibilityRequestBus::MultiHandler::BusDisconnect(VQ::EntityId(1));
        // Activation is what the second round needs to repeat, and an entity that is still active
        // cannot be activated again.
        m_entities.at(1)->Deactivate();
        Register(1);
        Activate(1);
        // Read while the host is still off the bus. The host's set holds 1 the whole time, so a
        // true here could only be left over from the first connection.
        const bool selected = Ask(1, &EditorEntityInfoRequests::IsSelected);
        m_host.VqToolsFramework::ToolsApplicationRequestBus::Handler::BusConnect();

        ASSERT_TRUE(m_entities.at(1)->GetState() == VQ::Entity::State::Active);
        EXPECT_EQ(ChildrenOf(VQ::EntityId()), Ids({ 1 })) << "the entry is back in the model";
        EXPECT_FALSE(selected);
        EXPECT_FALSE(Ask(1, &EditorEntityInfoRequests::IsLocked));
        EXPECT_TRUE(Ask(1, &EditorEntityInfoRequests::IsVisible));

        // Connected again through a host that answers, it takes the host's word once more.
        VqToolsFramework::ToolsApplicationEventBus::Broadcast(&VqToolsFramework::ToolsApplicationEvents::EntityDeregistered, VQ::EntityId(1));
        // The host's set was never changed, so the true expected below shows that the earlier
        // false came from the missing answer and not from a lost selection.
        m_entities.at(1)->Deactivate();
        Register(1);
        Activate(1);
        EXPECT_TRUE(Ask(1, &EditorEntityInfoRequests::IsSelected));
    }

    TEST_F(EditorEntityModelEntryTest, OnlyFoldedComponentsAreRemembered)
    {
        AddAll({ { 1, 0 } });
        auto expanded = [](VQ::ComponentId component)
        {
            // Starts as false, the opposite of the default under test, so a true result must have
            // come from the entry itself.
            bool result = false;
            EditorEntityInfoRequestBus::EventResult(result, VQ::EntityId(1), &EditorEntityInfoRequests::IsComponentExpanded, component);
            return result;
        };
        auto set = [](VQ::ComponentId component, bool on)
        { EditorEntityInfoRequestBus::Event(VQ::EntityId(1), &EditorEntityInfoRequests::SetComponentExpanded, component, on); };
        // Component 7 has never been mentioned to the entry, and an unknown component counts as
        // expanded. Folding 7 must not affect 8, and expanding 7 again brings back the initial
        // answer.
        EXPECT_TRUE(expanded(7));
        set(7, false);
        EXPECT_FALSE(expanded(7));
        EXPECT_TRUE(expanded(8));
        set(7, true);
        EXPECT_TRUE(expanded(7));
    }

    TEST_F(EditorEntityModelEntryTest, TheStartStatusComesFromTheEditorOnlyFlagFirst)
    {
        // The editor-only flag is read and written through a request bus, so without this the
        // EditorOnly status would have nowhere to be kept.
        m_flags.Serve(1);
        AddAll({ { 1, 0 } });
        ActivationListener listener;
        listener.m_entities = &m_entities;
        auto status = [this] { return Ask(1, &EditorEntityInfoRequests::GetStartStatus); };
        auto setStatus = [](EditorEntityStartStatus s) { EditorEntityAPIBus::Event(VQ::EntityId(1), &EditorEntityAPIRequests::SetStartStatus, s); };

        EXPECT_EQ(status(), EditorEntityStartStatus::StartActive);
        setStatus(EditorEntityStartStatus::StartInactive);
        EXPECT_EQ(status(), EditorEntityStartStatus::StartInactive);
        EXPECT_FALSE(m_entities.at(1)->IsRuntimeActiveByDefault());
        EXPECT_EQ(listener.m_events, (std::vector<std::string>{ "1 inactive (was active)" })) << "announced before the flag changes";

        setStatus(EditorEntityStartStatus::EditorOnly);
        EXPECT_EQ(status(), EditorEntityStartStatus::EditorOnly);
        EXPECT_EQ(m_flags.m_editorOnly, (std::set<VQ::u64>{ 1 }));
        // Leaving EditorOnly has to clear the editor-only flag too. That flag is looked at first,
        // so if it stayed set the status would still read EditorOnly whatever the runtime flag
        // says.
        setStatus(EditorEntityStartStatus::StartActive);
        EXPECT_EQ(status(), EditorEntityStartStatus::StartActive);
        EXPECT_TRUE(m_flags.m_editorOnly.empty());

        // Both flags are written directly, past SetStartStatus, to get an entity that is
        // editor-only and inactive at once.
        m_flags.m_editorOnly = { 1 };
        m_entities.at(1)->SetRuntimeActiveByDefault(false);
        EXPECT_EQ(status(), EditorEntityStartStatus::EditorOnly) << "whatever the start-active flag";

        // An unknown value is reported as an error, and the status stays what it was.
        setStatus(static_cast<EditorEntityStartStatus>(7));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "EditorEntityModel: Invalid Editor Entity Start Status." }));
        EXPECT_EQ(status(), EditorEntityStartStatus::EditorOnly);
    }

    TEST_F(EditorEntityModelEntryTest, RenamingThroughTheApiIsOneUndoStep)
    {
        AddAll({ { 1, 0 } });
        // Drops the lines from AddAll, so that a single "name" line proves the rename was
        // announced once.
        m_log.m_log.clear();
        EditorEntityAPIBus::Event(VQ::EntityId(1), &EditorEntityAPIRequests::SetName, VQStd::string("door"));
        EXPECT_EQ(m_entities.at(1)->GetName(), "door");
        EXPECT_EQ(m_log.Only("name"), (std::vector<std::string>{ "name 1 door" }));
        EXPECT_EQ(m_host.m_dirty, Ids({ 1 }));
        // An assertion that ends the test, because the next line dereferences the top of the
        // stack.
        ASSERT_TRUE(m_host.m_stack.GetTop());
        EXPECT_EQ(m_host.m_stack.GetTop()->GetName(), "Rename Entity via API");
    }

    TEST_F(EditorEntityModelEntryTest, ARenameListenerMayDestroyTheRenamedEntity)
    {
        AddAll({ { 1, 0 } });
        // Told of the new name, a listener takes the entity out of the level.
        struct Destroyer : VqToolsFramework::EditorEntityInfoNotificationBus::Handler
        {
            Destroyer() { BusConnect(); }
            ~Destroyer() override { BusDisconnect(); }
            void OnEntityInfoUpdatedName(VQ::EntityId, const VQStd::string&) override { m_destroy(); }
            std::function<void()> m_destroy;
        } destroyer;
        // Destroys the entity in the middle of SetName, with that call still on the stack. Once
        // the notification returns, a pointer to the entity taken before it no longer points to
        // anything, so the code after it has to look the entity up again or do without it.
        destroyer.m_destroy = [this] { TakeOutOfLevel(1); };

        EditorEntityAPIBus::Event(VQ::EntityId(1), &EditorEntityAPIRequests::SetName, VQStd::string("door"));
        EXPECT_EQ(m_entities.count(1), 0u);
        EXPECT_EQ(m_log.Only("name"), (std::vector<std::string>{ "name 1 door" }));
    }

    TEST_F(EditorEntityModelEntryTest, AnInfoListenerMayResetTheModelWhileItHearsAChange)
    {
        // Told of a change, a listener starts a level change: the model drops every entry, the announcing one too.
        struct Resetter : VqToolsFramework::EditorEntityInfoNotificationBus::Handler
        {
            Resetter() { BusConnect(); }
            ~Resetter() override { BusDisconnect(); }
            void Reset(const char* what)
            {
                m_heard.push_back(what);
                // The reset runs inside the notification: when this broadcast returns, the entry
                // that is announcing its change has been dropped from the model, and control goes
                // back into that entry's code.
                VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(
                    &VqToolsFramework::EditorEntityContextNotification::OnPrepareForContextReset);
            }
            void OnEntityInfoUpdatedLocked(VQ::EntityId, bool) override { Reset("locked"); }
            void OnEntityInfoUpdatedVisibility(VQ::EntityId, bool) override { Reset("visibility"); }
            void OnEntityInfoUpdatedName(VQ::EntityId, const VQStd::string&) override { Reset("name"); }
            std::vector<std::string> m_heard;
        };
        struct Case
        {
            const char* what;
            std::function<void()> change;
        };
        const Case cases[] = {
            { "locked",
              [] {
                  VqToolsFramework::EditorEntityLockComponentNotificationBus::Event(
                      VQ::EntityId(1), &VqToolsFramework::EditorEntityLockComponentNotifications::OnEntityLockFlagChanged, true);
              } },
            { "visibility",
              [] {
                  VqToolsFramework::EditorEntityVisibilityNotificationBus::Event(
                      VQ::EntityId(1), &VqToolsFramework::EditorEntityVisibilityNotifications::OnEntityVisibilityFlagChanged, false);
              } },
            { "name", [this] { m_entities.at(1)->SetName("renamed"); } },
        };
        // Each round starts from a fresh entity 1, because the reset empties the model and the
        // loop at the end of the round empties the level.
        for (const Case& c : cases)
        {
            AddAll({ { 1, 0 } });
            // Told of the entity's own flags after the entry has gone, a component would act on a stale id.
            struct Told : VqToolsFramework::EditorEntityLockComponentNotificationBus::Handler,
                          VqToolsFramework::EditorEntityVisibilityNotificationBus::Handler
            {
                // Connected to the entity's id and not to the entry, so it would still hear a
                // notification sent after the entry has gone. Zero calls therefore means the entry
                // stopped once its listener had reset the model.
                void OnEntityLockChanged(bool) override { ++m_calls; }
                void OnEntityVisibilityChanged(bool) override { ++m_calls; }
                int m_calls = 0;
            } told;
            told.VqToolsFramework::EditorEntityLockComponentNotificationBus::Handler::BusConnect(VQ::EntityId(1));
            told.VqToolsFramework::EditorEntityVisibilityNotificationBus::Handler::BusConnect(VQ::EntityId(1));
            {
                // Lives only for the one change, so that nothing announced while cleaning up or
                // setting up the next case can start another reset.
                Resetter resetter;
                c.change();
                EXPECT_EQ(resetter.m_heard, std::vector<std::string>{ c.what });
            }
            EXPECT_EQ(told.m_calls, 0) << c.what << ": the model was reset before the entry passed the change on";
            // The entity is still in the level and still has a name; the empty string is the
            // default Ask returns when no entry is connected.
            EXPECT_EQ(Ask(1, &EditorEntityInfoRequests::GetName), "") << c.what << ": no entry answers after the reset";
            told.VqToolsFramework::EditorEntityLockComponentNotificationBus::Handler::BusDisconnect();
            told.VqToolsFramework::EditorEntityVisibilityNotificationBus::Handler::BusDisconnect();
            // Takes the first element anew each time, since TakeOutOfLevel erases it and would
            // invalidate the iterator of a range loop.
            while (!m_entities.empty())
            {
                TakeOutOfLevel(m_entities.begin()->first);
            }
        }
    }

    TEST_F(EditorEntityModelEntryTest, AStartStatusListenerMayDestroyTheEntity)
    {
        AddAll({ { 1, 0 } });
        // Told that the entity will start inactive, a listener takes it out of the level.
        struct Destroyer : VqToolsFramework::EditorEntityRuntimeActivationChangeNotificationBus::Handler
        {
            Destroyer() { BusConnect(); }
            ~Destroyer() override { BusDisconnect(); }
            void OnEntityRuntimeActivationChanged(VQ::EntityId, bool) override { m_destroy(); }
            std::function<void()> m_destroy;
        } destroyer;
        // The announcement comes before the runtime flag is changed, so here the entity is
        // destroyed before SetStartStatus gets to write to it. The write must cope with an entity
        // that no longer exists.
        destroyer.m_destroy = [this] { TakeOutOfLevel(1); };

        EditorEntityAPIBus::Event(VQ::EntityId(1), &EditorEntityAPIRequests::SetStartStatus, EditorEntityStartStatus::StartInactive);
        EXPECT_EQ(m_entities.count(1), 0u);
    }

    TEST_F(EditorEntityModelEntryTest, ReparentingThroughTheApiMovesTheTransformAndIsSkippedForTheSameParent)
    {
        AddAll({ { 1, 0 }, { 2, 0 }, { 3, 1 } });
        EditorEntityAPIBus::Event(VQ::EntityId(3), &EditorEntityAPIRequests::SetParent, VQ::EntityId(1));
        EXPECT_EQ(m_host.m_stack.GetTop(), nullptr) << "no undo step for the current parent";

        // Leaves only what the second request marks, so the comparison at the end can check the
        // order as well as the ids.
        m_host.m_dirty.clear();
        EditorEntityAPIBus::Event(VQ::EntityId(3), &EditorEntityAPIRequests::SetParent, VQ::EntityId(2));
        // Asks the transform, not the model, because the transform holds the parent. The id starts
        // out invalid, so an unanswered request would fail the check.
        VQ::EntityId transformParent;
        VQ::TransformBus::EventResult(transformParent, VQ::EntityId(3), &VQ::TransformInterface::GetParentId);
        EXPECT_EQ(transformParent, VQ::EntityId(2));
        ASSERT_TRUE(m_host.m_stack.GetTop());
        EXPECT_EQ(m_host.m_stack.GetTop()->GetName(), "Reparent Entities via API");
        EXPECT_EQ(m_host.m_dirty, Ids({ 2, 1, 3 })) << "new parent, old parent, then the entity";
    }

    TEST_F(EditorEntityModelEntryTest, AnEntityOutsideSlicesNeverGainsOverrides)
    {
        AddAll({ { 1, 0 }, { 2, 1 } });
        EditorEntityModel::EditorEntityModelEntry& entry = m_model->GetInfo(VQ::EntityId(2));
        // Called directly on the entry, with no bus in between. Neither a component change nor a
        // runtime flag change may be recorded as an override here, since the entity belongs to no
        // slice.
        entry.OnComponentCompositionChanged(5, EditorEntityModel::ComponentCompositionAction::Added);
        entry.OnEntityRuntimeActivationChanged(false);
        EXPECT_FALSE(entry.CanProcessOverrides());
        EXPECT_FALSE(entry.IsSliceEntity());
        EXPECT_FALSE(entry.HasSliceAnyOverrides());
        // Asked of the parent: the child's changes must not have been passed upwards either.
        EXPECT_FALSE(Ask(1, &EditorEntityInfoRequests::HasSliceChildrenOverrides));
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(EditorEntityModelEntryTest, TheCyclicDependencyListKeepsOneOfEachInOrder)
    {
        AddAll({ { 1, 0 } });
        // 4 is added twice but kept once, at its first place, giving 4, 5, 6. Removing 5 leaves 4,
        // 6; a kept duplicate would show up as 4, 4, 6.
        for (VQ::u64 id : { 4, 5, 4, 6 })
        {
            EditorEntityInfoRequestBus::Event(VQ::EntityId(1), &EditorEntityInfoRequests::AddToCyclicDependencyList, VQ::EntityId(id));
        }
        EditorEntityInfoRequestBus::Event(VQ::EntityId(1), &EditorEntityInfoRequests::RemoveFromCyclicDependencyList, VQ::EntityId(5));
        EXPECT_EQ(Ask(1, &EditorEntityInfoRequests::GetCyclicDependencyList), Ids({ 4, 6 }));
        // The list still holds two ids at this point, so the answer does not follow from the list
        // alone.
        EXPECT_FALSE(Ask(1, &EditorEntityInfoRequests::HasCyclicDependency)) << "only a slice root can have a cycle";
    }
} // namespace VqTest

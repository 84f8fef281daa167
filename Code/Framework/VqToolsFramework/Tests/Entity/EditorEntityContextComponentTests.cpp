// The edit-time entity context over a real prefab system: creating, cloning
// and destroying editor entities, loading the level, resetting and
// play-in-editor, with a stand-in editor host that records what it is asked.

#include "Entity/PrefabFocusStandIn.h"
#include "Prefab/PrefabSerializationFixture.h"

#include <Common/PoisonFreedMemory.h>

#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityContextComponent.h>
#include <VqToolsFramework/Undo/UndoCacheInterface.h>

#include <VqCore/Component/EntityUtils.h>
#include <VqCore/IO/ByteContainerStream.h>

#include <algorithm>
#include <functional>
#include <map>

namespace VqTest
{
    using VqToolsFramework::EditorEntityContextComponent;
    using VqToolsFramework::EditorEntityContextNotification;

    //! The editor host: a selection, and a log of what the context asks of it.
    class EditorHostStandIn
        : public VqToolsFramework::ToolsApplicationRequestBus::Handler
        , public VqToolsFramework::EditorRequestBus::Handler
    {
    public:
        // The buses are joined in the constructor, so the host already answers when the fixture's
        // SetUp activates the context. The destructor leaves them in the reverse order.
        EditorHostStandIn()
        {
            VqToolsFramework::ToolsApplicationRequestBus::Handler::BusConnect();
            VqToolsFramework::EditorRequestBus::Handler::BusConnect();
        }
        ~EditorHostStandIn() override
        {
            VqToolsFramework::EditorRequestBus::Handler::BusDisconnect();
            VqToolsFramework::ToolsApplicationRequestBus::Handler::BusDisconnect();
        }
        // Undo is not recorded in these tests.
        void AddDirtyEntity(VQ::EntityId) override {}
        bool IsDuringUndoRedo() override { return false; }
        // No batch object exists here, so a begun batch is null. ResumeUndoBatch hands back what
        // it was given, which keeps that null consistent for a caller that passes it on.
        VqToolsFramework::UndoSystem::URSequencePoint* BeginUndoBatch(const char*) override { return nullptr; }
        VqToolsFramework::UndoSystem::URSequencePoint* ResumeUndoBatch(VqToolsFramework::UndoSystem::URSequencePoint* batch, const char*) override
        {
            return batch;
        }
        bool EndUndoBatch() override { return true; }
        VqToolsFramework::EntityIdList GetHighlightedEntities() override { return {}; }
        VqToolsFramework::EntityIdList GetSelectedEntities() override { return m_selection; }
        // Stores the ids but logs just their number, so a test checks which ids came back through
        // m_selection and how often the context asked through m_log. An empty list is still
        // logged, as "select 0".
        void SetSelectedEntities(const VqToolsFramework::EntityIdList& selection) override
        {
            m_selection = selection;
            m_log.push_back("select " + std::to_string(selection.size()));
        }
        // Logs the request and leaves m_selection as it is. A test that needs the selection gone
        // during a game therefore has to clear m_selection itself after the start.
        void MarkEntitiesDeselected(const VqToolsFramework::EntityIdList& ids) override { m_log.push_back("deselect " + std::to_string(ids.size())); }

        void AddViewPane(const char*, const char*, const VqToolsFramework::ViewPaneSettings&, const VqToolsFramework::WidgetCreationFunc&) override {}
        void OpenLuaEditor(const char*) override {}
        VQStd::string GetDefaultEntityIcon() override { return {}; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }
        // The name is logged before the hook runs, because the hook may destroy the entity. For
        // the same reason nothing may touch the entity after the hook returns.
        void CreateEditorRepresentation(VQ::Entity* entity) override
        {
            m_log.push_back("represent " + std::string(entity->GetName().c_str()));
            if (m_onRepresent)
            {
                m_onRepresent(*entity);
            }
        }

        // Tests also assign this directly to play the user's part, which leaves no line in m_log.
        VqToolsFramework::EntityIdList m_selection;
        //! Runs after each representation is logged, as the editor's own work for it would.
        std::function<void(VQ::Entity&)> m_onRepresent;
        // One short line per request, in call order. Tests compare the whole list, so an
        // additional request from the context fails them as surely as a missing one.
        std::vector<std::string> m_log;
    };

    //! Every context notification, in order; a created entity's state as it is announced.
    class ContextEvents : public VqToolsFramework::EditorEntityContextNotificationBus::Handler
    {
    public:
        ContextEvents() { BusConnect(); }
        ~ContextEvents() override { BusDisconnect(); }
        void OnPrepareForContextReset() override { m_log.push_back("prepare reset"); }
        void OnContextReset() override { m_log.push_back("reset"); }
        // Looks the entity up while the announcement is still running, so the recorded state is
        // the one a listener would meet. An entity that can't be found, or a missing m_find, is
        // recorded as Destroying.
        void OnEditorEntityCreated(const VQ::EntityId& id) override
        {
            m_log.push_back("created");
            VQ::Entity* entity = m_find ? m_find(id) : nullptr;
            m_createdState = entity ? entity->GetState() : VQ::Entity::State::Destroying;
        }
        void OnEditorEntityDeleted(const VQ::EntityId&) override { m_log.push_back("deleted"); }
        void OnStartPlayInEditorBegin() override { m_log.push_back("start begin"); }
        void OnStartPlayInEditor() override { m_log.push_back("start"); }
        void OnStopPlayInEditorBegin() override { m_log.push_back("stop begin"); }
        void OnStopPlayInEditor() override { m_log.push_back("stop"); }
        void OnEntityStreamLoadBegin() override { m_log.push_back("load begin"); }
        void OnEntityStreamLoadSuccess() override { m_log.push_back("load success"); }
        void OnEntityStreamLoadFailed() override { m_log.push_back("load failed"); }

        std::vector<std::string> m_log;
        // Filled in by the fixture's SetUp, since finding an entity takes the context, which is
        // made after this listener.
        std::function<VQ::Entity*(const VQ::EntityId&)> m_find;
        // Starts as Destroying, so a test that expects Active can't pass when no creation was
        // announced at all.
        VQ::Entity::State m_createdState = VQ::Entity::State::Destroying;
    };

    class EditorEntityContextComponentTest : public PrefabSerializationFixture
    {
    protected:
        // The base fixture comes first, then the context is made and activated on top of it. The
        // lookups are installed last, as they go through m_context.
        void SetUp() override
        {
            PrefabSerializationFixture::SetUp();
            m_context = std::make_unique<EditorEntityContextComponent>();
            m_context->Activate();
            // A fatal failure in SetUp keeps the test body from running, so the tests may take a
            // published ownership service for granted.
            ASSERT_NE(VQ::Interface<VqToolsFramework::PrefabEditorEntityOwnershipInterface>::Get(), nullptr);
            // With the level root focused a new entity has a prefab to join. Tests that switch
            // this off see creation refused.
            m_focus.m_focusLevelRoot = true;
            // The lambda reads m_context at each call and not once here, so it follows whatever
            // context and service the fixture holds at that moment.
            m_app.m_findEntity = [this](const VQ::EntityId& id) { return Find(id); };
            m_events.m_find = m_app.m_findEntity;
        }
        void TearDown() override
        {
            // Dropped before the context goes, because the lambda ends in Find, which dereferences
            // m_context.
            m_app.m_findEntity = nullptr;
            m_context->Deactivate();
            m_context.reset();
            PrefabSerializationFixture::TearDown();
        }

        // Asks the ownership service for its entities on each call and scans them for the id, so
        // the answer reflects the level as it is now. Null means that no entity of the level has
        // the id. The context must exist and have a service, as neither pointer is checked.
        VQ::Entity* Find(const VQ::EntityId& id)
        {
            VqFramework::EntityList all;
            m_context->GetEntityOwnershipService()->GetAllEntities(all);
            for (VQ::Entity* entity : all)
            {
                if (entity->GetId() == id)
                {
                    return entity;
                }
            }
            return nullptr;
        }

        // Members are destroyed in reverse order of declaration, so the context goes before the
        // listener, the host and the focus that it may still call.
        FocusStandIn m_focus;
        EditorHostStandIn m_host;
        ContextEvents m_events;
        std::unique_ptr<EditorEntityContextComponent> m_context;
    };

    TEST_F(EditorEntityContextComponentTest, ANewEntityIsSetUpBeforeItIsAnnounced)
    {
        // Creation runs through the host and the notification bus before it returns, so both logs
        // are complete on the next line.
        const VQ::EntityId id = m_context->CreateNewEditorEntity("lamp");
        ASSERT_TRUE(id.IsValid());
        EXPECT_EQ(m_events.m_log, std::vector<std::string>{ "created" });
        // Active at the moment of the announcement means a listener can use the entity's
        // components at once, without waiting for a later step.
        EXPECT_EQ(m_events.m_createdState, VQ::Entity::State::Active);
        EXPECT_EQ(m_host.m_log, std::vector<std::string>{ "represent lamp" });
        EXPECT_TRUE(m_context->IsEditorEntity(id));
        // An id that no entity was made with, to show that the answer above isn't a plain yes to
        // everything.
        EXPECT_FALSE(m_context->IsEditorEntity(VQ::EntityId(987654)));

        m_context->DestroyEditorEntity(id);
        EXPECT_EQ(m_events.m_log, (std::vector<std::string>{ "created", "deleted" }));
        // The destroy takes effect within the call: the entity has left the ownership service on
        // return and isn't queued for later.
        EXPECT_EQ(Find(id), nullptr);
    }

    TEST_F(EditorEntityContextComponentTest, ActivatingAgainKeepsTheOpenLevelAndStoppingTwiceIsHarmless)
    {
        const VQ::EntityId id = m_context->CreateNewEditorEntity("lamp");
        ASSERT_TRUE(id.IsValid());
        VqFramework::EntityOwnershipService* service = m_context->GetEntityOwnershipService();
        // Drops what the creation may have reported, so the assert check below speaks for the
        // second Activate alone.
        m_trace.Clear();
        m_context->Activate();
        // The second Activate must keep the service it finds. A new one would start with an empty
        // level, and the lamp would be lost with the old one.
        EXPECT_EQ(m_context->GetEntityOwnershipService(), service);
        EXPECT_NE(Find(id), nullptr);
        EXPECT_TRUE(m_context->IsEditorEntity(id));
        EXPECT_NE(VQ::Interface<VqToolsFramework::PrefabEditorEntityOwnershipInterface>::Get(), nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty());

        // Stopped twice, then started again: one context, as after the first start.
        m_context->Deactivate();
        // The first stop has already withdrawn the interface and let go of the service, so the
        // second has to cope with finding neither.
        m_context->Deactivate();
        EXPECT_EQ(VQ::Interface<VqToolsFramework::PrefabEditorEntityOwnershipInterface>::Get(), nullptr);
        m_context->Activate();
        EXPECT_NE(VQ::Interface<VqToolsFramework::PrefabEditorEntityOwnershipInterface>::Get(), nullptr);
        // Being published isn't enough: making an entity shows that the restarted context also has
        // a level that takes it.
        EXPECT_TRUE(m_context->CreateNewEditorEntity("chair").IsValid());
    }

    TEST_F(EditorEntityContextComponentTest, CreatingWithAnInvalidOrTakenIdMakesNothing)
    {
        // Takes id 777 first, so that the second case below collides with a living entity. A
        // successful creation returns the id it was given.
        const VQ::EntityId taken = m_context->CreateNewEditorEntityWithId("first", VQ::EntityId(777));
        ASSERT_EQ(taken, VQ::EntityId(777));
        // Removes the "created" of the first entity. An empty log at the end then means that
        // neither refused attempt was announced.
        m_events.m_log.clear();
        m_trace.Clear();

        struct Case
        {
            VQ::EntityId id;
            const char* warning;
        };
        // The two ways an id can be unusable. Each has its own warning text, and the second one
        // names the id in its message.
        const Case cases[] = {
            { VQ::EntityId(), "EditorEntityContextComponent: Cannot create an entity with an invalid ID." },
            { VQ::EntityId(777), "EditorEntityContextComponent: An entity already exists with ID [777], a new entity will not be created." },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            // The refusal is told by an invalid id as the result, so a caller has to test the
            // returned id before using it.
            EXPECT_EQ(m_context->CreateNewEditorEntityWithId("second", c.id), VQ::EntityId());
            // Compares the full list of warnings: each refusal gives exactly one, and the clear at
            // the top of the loop keeps the previous row's warning out.
            EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ c.warning });
        }
        EXPECT_TRUE(m_events.m_log.empty());
        // A default id isn't zero. As a 64-bit number it has the low 32 bits set, so a check
        // against 0 would take it for a usable id.
        EXPECT_EQ(VQ::u64(VQ::EntityId()), 0xFFFFFFFFull);
    }

    TEST_F(EditorEntityContextComponentTest, ClonesGetNewIdsAndReferencesBetweenThemFollow)
    {
        VQ::EntityUtils::Reflect(&m_app.Serialize());
        // Two pairs: source refers to target and both get cloned, while referrer refers to
        // outsider, which is not cloned. They show the two outcomes for a reference, followed or
        // left alone.
        auto target = MakeEntity("target", VQ::EntityId(), 1);
        auto source = MakeEntity("source", target->GetId(), 2);
        auto outsider = MakeEntity("outsider", VQ::EntityId(), 3);
        auto referrer = MakeEntity("referrer", outsider->GetId(), 4);
        std::map<VQ::EntityId, VQ::Entity*> known{ { target->GetId(), target.get() }, { source->GetId(), source.get() },
            { referrer->GetId(), referrer.get() } };
        // These entities are owned by the test and never join the level, so the usual lookup
        // through the ownership service would miss them. The map stands in for it, and it leaves
        // the outsider out.
        m_app.m_findEntity = [&known](const VQ::EntityId& id) { return known.count(id) ? known[id] : nullptr; };

        VqToolsFramework::EntityList clones;
        VqToolsFramework::EntityIdToEntityIdMap map;
        // Four ids go in and 4242 belongs to nothing, so it is skipped without failing the call.
        // The clones keep the order of the request: source at 0, target at 1, referrer at 2.
        ASSERT_TRUE(m_context->CloneEditorEntities({ source->GetId(), VQ::EntityId(4242), target->GetId(), referrer->GetId() }, clones, map));
        ASSERT_EQ(clones.size(), 3u);
        EXPECT_EQ(map.size(), 3u);
        for (VQ::Entity* clone : clones)
        {
            // A clone must not carry the id of any original, or two entities would answer to the
            // same id.
            EXPECT_EQ(known.count(clone->GetId()), 0u);
        }
        EXPECT_EQ(clones[0]->GetName(), "source");
        // Source pointed at target, and target has a clone in this call, so the cloned reference
        // points at that clone and not at the original.
        EXPECT_EQ(ReferenceOf(*clones[0])->m_target, clones[1]->GetId());
        // The outsider has no clone, so there is no new id to map to and the reference keeps the
        // original one.
        EXPECT_EQ(ReferenceOf(*clones[2])->m_target, outsider->GetId());
        // The clones are handed to the caller and not added to the level, so the test deletes them
        // itself.
        for (VQ::Entity* clone : clones)
        {
            delete clone;
        }

        // The map is emptied by hand, but clones still holds the three pointers deleted above. An
        // empty list afterwards shows that the call resets its output. Ids that all lead nowhere
        // count as success with nothing made, not as failure.
        map.clear();
        EXPECT_TRUE(m_context->CloneEditorEntities({ VQ::EntityId(4242) }, clones, map));
        EXPECT_TRUE(clones.empty());
        EXPECT_TRUE(map.empty());
    }

    TEST_F(EditorEntityContextComponentTest, LoadsAnnounceTheirOutcomeAndSetUpTheLevel)
    {
        // Text that isn't JSON fails after the load has been announced, so listeners hear the
        // beginning and then the failure, and can undo whatever they prepared.
        VQStd::string bad("not json");
        VQ::IO::BasicByteContainerStream<VQStd::string> badStream(&bad);
        EXPECT_FALSE(m_context->LoadFromStreamWithLayers(badStream, "Levels/Straße.prefab"));
        EXPECT_EQ(m_events.m_log, (std::vector<std::string>{ "load begin", "load failed" }));
        const auto errors = m_trace.Errors();
        // The path holds a letter outside ASCII and must come out unchanged in the message. The
        // search through the list allows other errors to be reported beside this one.
        EXPECT_NE(std::find(errors.begin(), errors.end(), "Prefab: Couldn't load prefab content from 'Levels/Straße.prefab'"), errors.end());

        // Both logs start afresh here, or the failed load's lines would be counted with those of
        // the good one.
        m_events.m_log.clear();
        m_host.m_log.clear();
        VQStd::string good(R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Saved"}})");
        VQ::IO::BasicByteContainerStream<VQStd::string> goodStream(&good);
        EXPECT_TRUE(m_context->LoadFromStreamWithLayers(goodStream, "Levels/Town.prefab"));
        EXPECT_EQ(m_events.m_log, (std::vector<std::string>{ "load begin", "load success" }));
        // The root's container is the level's one entity.
        EXPECT_EQ(m_host.m_log, std::vector<std::string>{ "represent Level" });

        // Object streams are no level format of this context.
        m_events.m_log.clear();
        // The stream was read by the load before. Rewinding it makes sure the refusal below isn't
        // just the result of a stream that stands at its end.
        goodStream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        EXPECT_FALSE(m_context->LoadFromStream(goodStream));
        EXPECT_EQ(m_events.m_log, (std::vector<std::string>{ "load begin", "load failed" }));
    }

    TEST_F(EditorEntityContextComponentTest, PlayInEditorKeepsTheSelectionAndResetStopsIt)
    {
        // No entity has these ids. The context treats the selection as plain ids to keep and give
        // back, without needing the entities to exist.
        m_host.m_selection = { VQ::EntityId(5), VQ::EntityId(6) };
        m_context->StartPlayInEditor();
        EXPECT_TRUE(m_context->IsEditorRunningGame());
        // A start asks the host to deselect exactly what was selected, in one request for both
        // ids.
        EXPECT_EQ(m_host.m_log, std::vector<std::string>{ "deselect 2" });

        // The host doesn't empty its selection by itself. Without this line the ids found after
        // the reset could simply be the ones that were never removed.
        m_host.m_selection.clear();
        m_events.m_log.clear();
        m_context->ResetEditorContext();
        EXPECT_FALSE(m_context->IsEditorRunningGame());
        // The game's stop is nested in the reset: it comes after the reset is announced and before
        // the reset is reported done, so a listener of the final "reset" can rely on no game
        // running.
        EXPECT_EQ(m_events.m_log, (std::vector<std::string>{ "prepare reset", "stop begin", "stop", "reset" }));
        EXPECT_EQ(m_host.m_selection, (VqToolsFramework::EntityIdList{ VQ::EntityId(5), VQ::EntityId(6) }));

        // With nothing selected nothing is deselected, and nothing comes back.
        m_host.m_selection.clear();
        // Removes the lines of the first round, including the selection given back by the reset.
        m_host.m_log.clear();
        m_context->StartPlayInEditor();
        m_context->StopPlayInEditor();
        // The start makes no request when there is nothing to deselect, but the stop still sets
        // the kept selection, which is empty. Hence one "select 0" and no "deselect 0".
        EXPECT_EQ(m_host.m_log, std::vector<std::string>{ "select 0" });
    }

    TEST_F(EditorEntityContextComponentTest, StoppedWhilePlayingItStartsAgainEditingAndPlaysAsBefore)
    {
        m_host.m_selection = { VQ::EntityId(5), VQ::EntityId(6) };
        m_context->StartPlayInEditor();
        // The start's own notifications are dropped, so the list below holds what the stop of the
        // context announces.
        m_events.m_log.clear();
        // Stopping the context has to end the running game in the regular way, with both stop
        // notifications, because listeners have no other sign that the game is over.
        m_context->Deactivate();
        EXPECT_EQ(m_events.m_log, (std::vector<std::string>{ "stop begin", "stop" })) << "the game went without a word";
        m_context->Activate();
        EXPECT_FALSE(m_context->IsEditorRunningGame()) << "the new context plays the first round's game";

        // A different selection from the first round, so a leftover of that round would show: 7
        // must come back at the stop, not 5 and 6.
        m_host.m_selection = { VQ::EntityId(7) };
        m_events.m_log.clear();
        m_context->StartPlayInEditor();
        EXPECT_TRUE(m_context->IsEditorRunningGame());
        m_context->StopPlayInEditor();
        EXPECT_EQ(m_events.m_log, (std::vector<std::string>{ "start begin", "start", "stop begin", "stop" }));
        EXPECT_EQ(m_host.m_selection, VqToolsFramework::EntityIdList{ VQ::EntityId(7) }) << "the first round's selection came back";
    }

    TEST_F(EditorEntityContextComponentTest, AStartWhilePlayingAndAStopWhileEditingChangeNothing)
    {
        // A second start would keep the selection the first one emptied and give that back at the stop; a stop
        // with no game would take the user's selection away. Either is a no-op now.
        struct Case
        {
            const char* m_what;
            // The operations to run, in order, as "start" or any other word for a stop.
            std::vector<std::string> m_calls;
            std::vector<std::string> m_events;
            VqToolsFramework::EntityIdList m_selectionAfter;
        };
        // Every row begins with this selection and must end with it, whichever superfluous call is
        // in between.
        const VqToolsFramework::EntityIdList selected{ VQ::EntityId(5), VQ::EntityId(6) };
        const Case cases[] = {
            { "started twice", { "start", "start", "stop" }, { "start begin", "start", "stop begin", "stop" }, selected },
            { "stopped while editing", { "stop" }, {}, selected },
            { "stopped twice", { "start", "stop", "stop" }, { "start begin", "start", "stop begin", "stop" }, selected },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            m_host.m_selection = selected;
            m_events.m_log.clear();
            // In the first row the start keeps 5 and 6 and the host's list is then emptied. The
            // second start sees an empty list, and had it been kept, the stop would give back
            // nothing. With that start ignored, the stop returns 5 and 6.
            for (const std::string& call : c.m_calls)
            {
                if (call == "start")
                {
                    m_context->StartPlayInEditor();
                    m_host.m_selection.clear(); // the host took the selection away for the game
                }
                else
                {
                    m_context->StopPlayInEditor();
                }
            }
            EXPECT_EQ(m_events.m_log, c.m_events);
            // In the row that stops while editing, no start has kept a selection. The stop must
            // not touch the host, which is why 5 and 6 are still there.
            EXPECT_EQ(m_host.m_selection, c.m_selectionAfter);
            EXPECT_FALSE(m_context->IsEditorRunningGame());
        }
    }

    //! Calls into the context once, from the first announcement of the given name it hears.
    class CallsOn : public VqToolsFramework::EditorEntityContextNotificationBus::Handler
    {
    public:
        // The bus is joined last, in the body, so that no notification can reach the listener
        // before the name and the call are in place.
        CallsOn(std::string event, std::function<void()> call)
            : m_event(std::move(event))
            , m_call(std::move(call))
        {
            BusConnect();
        }
        ~CallsOn() override { BusDisconnect(); }
        void OnStartPlayInEditorBegin() override { Heard("start begin"); }
        void OnStopPlayInEditorBegin() override { Heard("stop begin"); }

    private:
        // Takes the call out of the member before running it. The call may lead to the same
        // notification again, and that nested one then finds nothing to run, so the listener can't
        // recurse without end.
        void Heard(const char* event)
        {
            if (event == m_event && m_call)
            {
                std::function<void()> once = std::move(m_call);
                // A moved-from std::function is valid but its state is unspecified, so it is set
                // to null explicitly for the check above to hold on the next notification.
                m_call = nullptr;
                once();
            }
        }
        std::string m_event;
        // Null once the call has been made, which also marks the listener as spent.
        std::function<void()> m_call;
    };

    // A listener of a start's or a stop's beginning may ask for the same again (a second press of the play button
    // it handles): the start or stop under way is the one, announced once, and the selection kept at the start comes
    // back at the stop.
    TEST_F(EditorEntityContextComponentTest, AStartOrStopAskedAgainFromItsOwnBeginningIsTheOneUnderWay)
    {
        const VqToolsFramework::EntityIdList selected{ VQ::EntityId(5), VQ::EntityId(6) };
        const struct
        {
            const char* m_event;
        } rows[] = { { "start begin" }, { "stop begin" } };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_event);
            // Picks the operation that matches the notification: a start is asked for again from
            // the start's beginning, a stop from the stop's.
            const bool again = std::string(row.m_event) == "start begin";
            // Made anew in each row, so the listener leaves the bus at the end of the row and the
            // next one has a call left to make.
            CallsOn calling(row.m_event,
                [this, again]
                {
                    if (again)
                    {
                        m_context->StartPlayInEditor();
                    }
                    else
                    {
                        m_context->StopPlayInEditor();
                    }
                });
            m_host.m_selection = selected;
            m_host.m_log.clear();
            m_events.m_log.clear();
            m_context->StartPlayInEditor();
            // The nested request must leave the outer start to finish as usual, so the game is
            // running once the outer call returns.
            EXPECT_TRUE(m_context->IsEditorRunningGame());
            m_host.m_selection.clear(); // the host took the selection away for the game
            m_context->StopPlayInEditor();
            EXPECT_FALSE(m_context->IsEditorRunningGame());
            // Four notifications and no repeats: the nested call returns without announcing
            // anything, in either row.
            EXPECT_EQ(m_events.m_log, (std::vector<std::string>{ "start begin", "start", "stop begin", "stop" }));
            // One deselect and one select, each for two ids. A second pass through a start would
            // add a deselect, and a second pass through a stop would add a select.
            EXPECT_EQ(m_host.m_log, (std::vector<std::string>{ "deselect 2", "select 2" }));
            EXPECT_EQ(m_host.m_selection, selected);
        }
    }

    // Without an ownership service there is no game to start: the start is reported and refused, the selection
    // stays, nothing is announced, and a start once the service is back begins the game as usual.
    TEST_F(EditorEntityContextComponentTest, PlayInEditorWithoutAnOwnershipServiceIsRefused)
    {
        // Kept so that the same service can be registered again. The context is not stopped here:
        // it just can't find the service through the interface during the start.
        auto* const ownership = VQ::Interface<VqToolsFramework::PrefabEditorEntityOwnershipInterface>::Get();
        VQ::Interface<VqToolsFramework::PrefabEditorEntityOwnershipInterface>::Unregister(ownership);
        m_host.m_selection = { VQ::EntityId(5) };
        m_events.m_log.clear();
        m_trace.Clear();
        m_context->StartPlayInEditor();
        // Put back right after the refused start, before the checks, so that the second start and
        // the teardown find the service registered.
        VQ::Interface<VqToolsFramework::PrefabEditorEntityOwnershipInterface>::Register(ownership);
        // The refusal is reported exactly once and not passed over in silence.
        EXPECT_EQ(m_trace.Asserts().size(), 1u);
        EXPECT_FALSE(m_context->IsEditorRunningGame());
        EXPECT_TRUE(m_events.m_log.empty());
        // An empty host log shows that the service is looked for before the host is asked to
        // deselect. In the other order the user would lose the selection to a game that doesn't
        // begin.
        EXPECT_TRUE(m_host.m_log.empty()) << "the selection is kept";

        // The refused start must leave no trace of a game under way, or this one would be taken
        // for a repeat and ignored.
        m_context->StartPlayInEditor();
        EXPECT_TRUE(m_context->IsEditorRunningGame());
        EXPECT_EQ(m_events.m_log, (std::vector<std::string>{ "start begin", "start" }));
        EXPECT_EQ(m_host.m_log, std::vector<std::string>{ "deselect 1" });
    }

    TEST_F(EditorEntityContextComponentTest, LoadingALevelWhilePlayingStopsTheGameFirst)
    {
        m_host.m_selection = { VQ::EntityId(5) };
        m_context->StartPlayInEditor();
        m_host.m_selection.clear(); // the host took the selection away for the game
        m_events.m_log.clear();
        VQStd::string level(R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Saved"}})");
        VQ::IO::BasicByteContainerStream<VQStd::string> stream(&level);
        EXPECT_TRUE(m_context->LoadFromStreamWithLayers(stream, "Levels/Town.prefab"));
        EXPECT_FALSE(m_context->IsEditorRunningGame());
        // The game ends completely before the load is announced, so listeners never see a new
        // level arrive in the middle of a game.
        EXPECT_EQ(m_events.m_log, (std::vector<std::string>{ "stop begin", "stop", "load begin", "load success" }));
        EXPECT_EQ(m_host.m_selection, VqToolsFramework::EntityIdList{ VQ::EntityId(5) }) << "the selection kept at the start comes back";
    }

    TEST_F(EditorEntityContextComponentTest, FixedAnswers)
    {
        // An arbitrary valid id as a marker: a mapping that finds nothing must leave the caller's
        // variable alone, so 31 has to be there after both calls.
        VQ::EntityId out(31);
        EXPECT_FALSE(m_context->MapEditorIdToRuntimeId(VQ::EntityId(1), out));
        EXPECT_FALSE(m_context->MapRuntimeIdToEditorId(VQ::EntityId(1), out));
        EXPECT_EQ(out, VQ::EntityId(31));

        VQStd::string written;
        VQ::IO::BasicByteContainerStream<VQStd::string> stream(&written);
        VQ::SliceComponent::SliceReferenceToInstancePtrs instances;
        // Both ways of saving report success while writing nothing, so a true result here doesn't
        // mean that the stream holds a level.
        EXPECT_TRUE(m_context->SaveToStreamForEditor(stream, {}, instances));
        EXPECT_TRUE(m_context->SaveToStreamForGame(stream, VQ::DataStream::StreamJson));
        EXPECT_TRUE(written.empty());

        // Pins the length of the list. Adding or removing a required component type means changing
        // this number too.
        EXPECT_EQ(m_context->GetRequiredComponentTypes().size(), 9u);
        // Starts as false, so the true expected below has to come from a handler that answered
        // under the context's id.
        bool picking = false;
        VqToolsFramework::EditorEntityContextPickingRequestBus::EventResult(
            picking, m_context->GetEditorEntityContextId(), &VqToolsFramework::EditorEntityContextPickingRequests::SupportsViewportEntityIdPicking);
        EXPECT_TRUE(picking);
        // The free function and the component must name the same context, since callers may use
        // either to address the bus.
        EXPECT_EQ(VqToolsFramework::GetEntityContextId(), m_context->GetEditorEntityContextId());

        // A null entity is accepted and ignored: no crash and, as the next check shows, no
        // announcement.
        m_context->FinalizeEditorEntity(nullptr);
        EXPECT_TRUE(m_events.m_log.empty());
    }

    //! Destroys each announced entity at once, as a tool that rejects new entities would.
    class DestroysCreated : public VqToolsFramework::EditorEntityContextNotificationBus::Handler
    {
    public:
        DestroysCreated() { BusConnect(); }
        ~DestroysCreated() override { BusDisconnect(); }
        // Runs inside the creating call. By the time that call goes on after its announcement, the
        // entity it made is gone.
        void OnEditorEntityCreated(const VQ::EntityId& id) override
        {
            // The id comes in as a reference and is stored by value before the destroy, so the
            // record doesn't depend on what becomes of the thing it refers to.
            m_announced.push_back(id);
            VqToolsFramework::EditorEntityContextRequestBus::Broadcast(&VqToolsFramework::EditorEntityContextRequests::DestroyEditorEntity, id);
        }
        std::vector<VQ::EntityId> m_announced;
    };

    TEST_F(EditorEntityContextComponentTest, TheIdOfACreatedEntityIsReturnedEvenWhenAListenerDestroysIt)
    {
        // With freed memory poisoned, an id read from the destroyed entity would come out wrong.
        // Without it the old bytes might still be there and hide the late read.
        const VqTest::ScopedFreedMemoryPoison poison;
        DestroysCreated listener;
        const VQ::EntityId named = m_context->CreateNewEditorEntity("doomed");
        const VQ::EntityId given = m_context->CreateNewEditorEntityWithId("doomed too", VQ::EntityId(4321));
        // One announcement per creation, in order, with the very ids the two calls returned. The
        // returned id is thus right even though it names no entity any more.
        EXPECT_EQ(listener.m_announced, (std::vector<VQ::EntityId>{ named, VQ::EntityId(4321) }));
        EXPECT_EQ(given, VQ::EntityId(4321));
        EXPECT_EQ(Find(named), nullptr);
    }

    TEST_F(EditorEntityContextComponentTest, AnEntityThatDoesNotJoinTheLevelIsNeitherAnnouncedNorHandedOut)
    {
        // Nobody takes the new entity (no prefab is focused), or its own set-up destroys it: either way
        // there is no entity to announce, and no id to hand out as if it were in the level.
        struct Case
        {
            const char* m_what;
            // False leaves the new entity without a prefab to take it in.
            bool m_focused;
            // True makes the entity's representation destroy it, after it has joined the level and
            // before it would be announced.
            bool m_destroyedWhenRepresented;
        };
        const Case cases[] = {
            { "no focused prefab", false, false },
            { "destroyed by its set-up", true, true },
        };
        using Create = std::function<VQ::EntityId()>;
        // The two ways to create an entity. Each is run against both cases, four runs in all,
        // because both must refuse in the same manner.
        const std::pair<const char*, Create> creators[] = {
            { "named", [this] { return m_context->CreateNewEditorEntity("stray"); } },
            { "with id", [this] { return m_context->CreateNewEditorEntityWithId("stray", VQ::EntityId(5150)); } },
        };
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const Case& c : cases)
        {
            for (const auto& [how, create] : creators)
            {
                SCOPED_TRACE(std::string(c.m_what) + ", " + how);
                m_focus.m_focusLevelRoot = c.m_focused;
                // The hook refers to the loop's row, so it is removed right after the creation and
                // never outlives the row.
                m_host.m_onRepresent = [&c](VQ::Entity& entity)
                {
                    if (c.m_destroyedWhenRepresented)
                    {
                        VqToolsFramework::EditorEntityContextRequestBus::Broadcast(
                            &VqToolsFramework::EditorEntityContextRequests::DestroyEditorEntity, entity.GetId());
                    }
                };
                m_events.m_log.clear();
                m_trace.Clear();
                // An invalid id is the caller's only direct sign that no entity came of the call.
                EXPECT_EQ(create(), VQ::EntityId());
                m_host.m_onRepresent = nullptr;
                // Focus is returned after each run, as the creation at the end of the test needs a
                // prefab to join.
                m_focus.m_focusLevelRoot = true;
                // Counts "created" and doesn't ask for an empty log, since destroying the entity
                // in its set-up may be announced in its own right.
                EXPECT_EQ(std::count(m_events.m_log.begin(), m_events.m_log.end(), "created"), 0);
                // Speaks for the creator with a given id. The other one uses an id of the
                // context's choosing, which the test doesn't get to know.
                EXPECT_EQ(Find(VQ::EntityId(5150)), nullptr);
                EXPECT_FALSE(m_trace.Asserts().empty());
            }
        }
        // The id was never taken: it makes an entity now.
        EXPECT_EQ(m_context->CreateNewEditorEntityWithId("kept", VQ::EntityId(5150)), VQ::EntityId(5150));
        EXPECT_NE(Find(VQ::EntityId(5150)), nullptr);
    }

    //! Destroys the context on the first notification of the name it is given.
    class DestroysOn : public VqToolsFramework::EditorEntityContextNotificationBus::Handler
    {
    public:
        // Takes the owner by reference and not the bare component, so that destroying it also
        // empties the fixture's pointer, which the test then checks.
        DestroysOn(std::string event, std::unique_ptr<EditorEntityContextComponent>& context)
            : m_event(std::move(event))
            , m_context(context)
        {
            BusConnect();
        }
        ~DestroysOn() override { BusDisconnect(); }
        void OnPrepareForContextReset() override { Heard("prepare reset"); }
        void OnStopPlayInEditor() override { Heard("stop"); }
        void OnContextReset() override { Heard("reset"); }

    private:
        void Heard(const char* event)
        {
            // The pointer is already null while unique_ptr destroys its object, so a notification
            // sent from within that destruction does nothing here.
            if (event == m_event && m_context)
            {
                m_context.reset();
            }
        }
        std::string m_event;
        std::unique_ptr<EditorEntityContextComponent>& m_context;
    };

    // A listener of a reset may destroy the context: the reset ends there, touching nothing of it and announcing
    // nothing more. Run in a child with freed memory poisoned: a use of the destroyed context crashes it.
    TEST_F(EditorEntityContextComponentTest, AListenerOfAResetMayDestroyTheContext)
    {
        const struct
        {
            // The notification at which the context is destroyed.
            const char* m_event;
            bool m_playing;
            // Everything the listeners may hear, ending with the notification that destroyed the
            // context. "deleted" for the lamp appears just in the last row, because the other two
            // end before the reset clears the level.
            std::vector<std::string> m_heard;
        } rows[] = {
            { "prepare reset", false, { "prepare reset" } },
            { "stop", true, { "prepare reset", "stop begin", "stop" } },
            { "reset", false, { "prepare reset", "deleted", "reset" } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_event);
            // Runs in the child process of the death test, so the destroyed context and the
            // poisoned memory don't affect the parent, whose fixture is whole again for the next
            // row.
            const auto run = [&]()
            {
                const VqTest::ScopedFreedMemoryPoison poison;
                // The "stop" notification comes out of a reset just when a game is running, so
                // that row has to start one first.
                if (row.m_playing)
                {
                    m_context->StartPlayInEditor();
                }
                m_context->CreateNewEditorEntity("lamp");
                // The start and the lamp have been announced by now. What remains in the log comes
                // from the reset.
                m_events.m_log.clear();
                DestroysOn destroying(row.m_event, m_context);
                // The call goes through a plain pointer because the listener empties m_context
                // while the reset is still running.
                EditorEntityContextComponent* const context = m_context.get();
                context->ResetEditorContext();
                for (const std::string& heard : m_events.m_log)
                {
                    // Written to the child's stderr, which the test framework prints when the exit
                    // code isn't the expected one, so a failure shows how far the reset got.
                    std::fprintf(stderr, "heard: %s\n", heard.c_str());
                }
                // Leaves at once without running destructors, so no teardown in the child can
                // change the result. The code is 0 when the context is gone and the log matches
                // the row, and 4 otherwise.
                std::_Exit(m_context == nullptr && m_events.m_log == row.m_heard ? 0 : 4);
            };
            EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << "exit code 4: not destroyed, or announced more after; a signal: freed memory used";
        }
    }

    // A context never started is stopped without touching the one that runs.
    TEST_F(EditorEntityContextComponentTest, AContextStoppedWithoutAStartLeavesTheRunningOneAlone)
    {
        {
            EditorEntityContextComponent idle;
            // Stopping lets go of the idle context's own service, so it has none afterwards, while
            // the published interface belongs to the fixture's context and must stay.
            idle.Deactivate();
            EXPECT_EQ(idle.GetEntityOwnershipService(), nullptr);
        }
        EXPECT_NE(VQ::Interface<VqToolsFramework::PrefabEditorEntityOwnershipInterface>::Get(), nullptr);
        // The running context must still be able to do its work, not just remain registered.
        EXPECT_TRUE(m_context->CreateNewEditorEntity("chair").IsValid());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(EditorEntityContextComponentTest, AnIdGivenTwiceIsClonedOnce)
    {
        VQ::EntityUtils::Reflect(&m_app.Serialize());
        auto target = MakeEntity("target", VQ::EntityId(), 1);
        // Finds the one entity this test owns and answers null for any other id. The entity is not
        // in the level, so the usual lookup would miss it.
        m_app.m_findEntity = [&target](const VQ::EntityId& id) { return id == target->GetId() ? target.get() : nullptr; };
        VqToolsFramework::EntityList clones;
        VqToolsFramework::EntityIdToEntityIdMap map;
        // The same id appears twice, and both entries would map to one new id. The repeat is
        // dropped, which leaves one clone and one entry in the map.
        ASSERT_TRUE(m_context->CloneEditorEntities({ target->GetId(), target->GetId() }, clones, map));
        ASSERT_EQ(clones.size(), 1u) << "two clones would share the one new id";
        EXPECT_EQ(map.size(), 1u);
        EXPECT_EQ(map[target->GetId()], clones[0]->GetId());
        for (VQ::Entity* clone : clones)
        {
            delete clone;
        }
    }

    TEST_F(EditorEntityContextComponentTest, ARepresentationThatDestroysAnEntityOfTheBatchLeavesTheRestSetUp)
    {
        // Entities join the level; representing "a" destroys one of them, which the set-up and the
        // parenting after it would still reach: a later one of a batch, or "a" itself added alone.
        struct Case
        {
            // Names of the entities to add, in the order in which they are set up.
            std::vector<std::string> m_added;
            std::string m_destroyed;
            // The representations expected in the host's log. In the first row "a" destroys "b",
            // so "b" is passed over and "c" still gets its turn.
            std::vector<std::string> m_represented;
        };
        const Case cases[] = {
            { { "a", "b", "c" }, "b", { "represent a", "represent c" } },
            { { "a" }, "a", { "represent a" } },
        };
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_destroyed);
            m_host.m_log.clear();
            VqFramework::EntityList added;
            std::map<std::string, VQ::EntityId> ids;
            for (const std::string& name : c.m_added)
            {
                // The test creates these but doesn't delete them: once added they are the level's
                // to destroy.
                added.push_back(new VQ::Entity(name.c_str()));
                // Ids are noted before the entities are added, because the pointer to the doomed
                // one can't be read afterwards.
                ids[name] = added.back()->GetId();
            }
            const VQ::EntityId doomed = ids.at(c.m_destroyed);
            // Acts just when "a" is represented, in the middle of the context's work on the batch.
            // It holds the doomed id by value.
            m_host.m_onRepresent = [doomed](VQ::Entity& entity)
            {
                if (entity.GetName() == "a")
                {
                    VqToolsFramework::EditorEntityContextRequestBus::Broadcast(
                        &VqToolsFramework::EditorEntityContextRequests::DestroyEditorEntity, doomed);
                }
            };
            // A single entity goes through the call for one and several go through the batch call,
            // so both entry points meet an entity that vanishes during set-up.
            if (added.size() == 1)
            {
                m_context->AddEditorEntity(added.front());
            }
            else
            {
                m_context->AddEditorEntities(added);
            }
            m_host.m_onRepresent = nullptr;

            EXPECT_EQ(m_host.m_log, c.m_represented);
            EXPECT_EQ(Find(doomed), nullptr);
            for (const auto& [name, id] : ids)
            {
                // The survivors of the first row are "a" and "c". In the second row nobody
                // survives, and the check is that the call returned and the entity is gone.
                if (id != doomed)
                {
                    // Fatal on failure, since the next line dereferences the result.
                    ASSERT_NE(Find(id), nullptr) << name;
                    EXPECT_EQ(Find(id)->GetState(), VQ::Entity::State::Active) << name;
                }
            }
        }
    }

    //! An undo cache that notes the entities it is told to bring up to date.
    class UndoCacheRecorder : public VqToolsFramework::UndoSystem::UndoCacheInterface
    {
    public:
        // Keeps every id in order, including repeats, so a second update for the same entity would
        // be seen.
        void UpdateCache(const VQ::EntityId& entityId) override { m_updated.push_back(entityId); }
        void PurgeCache(const VQ::EntityId&) override {}
        void Clear() override {}
        void Validate(const VQ::EntityId&) override {}

        std::vector<VQ::EntityId> m_updated;
    };

    TEST_F(EditorEntityContextComponentTest, SetUpEntitiesReachTheUndoCacheRegisteredNow)
    {
        using UndoCache = VQ::Interface<VqToolsFramework::UndoSystem::UndoCacheInterface>;
        const VqTest::ScopedFreedMemoryPoison poison;
        // A cache may already be registered by the fixture. It is set aside for the test and put
        // back at the end, and null simply means there was none.
        VqToolsFramework::UndoSystem::UndoCacheInterface* original = UndoCache::Get();
        if (original)
        {
            UndoCache::Unregister(original);
        }

        auto first = std::make_unique<UndoCacheRecorder>();
        UndoCache::Register(first.get());
        const VQ::EntityId lamp = m_context->CreateNewEditorEntity("lamp");
        // Setting up one entity updates the cache exactly once, with that entity's id.
        EXPECT_EQ(first->m_updated, std::vector<VQ::EntityId>{ lamp });

        // The cache the context met first goes away, and another takes its place.
        UndoCache::Unregister(first.get());
        // Destroyed while freed memory is poisoned, so a context that had kept its pointer would
        // run into poisoned memory at the next creation.
        first.reset();
        UndoCacheRecorder second;
        UndoCache::Register(&second);
        const VQ::EntityId chair = m_context->CreateNewEditorEntity("chair");
        EXPECT_EQ(second.m_updated, std::vector<VQ::EntityId>{ chair });

        // With none registered the entity is still set up.
        UndoCache::Unregister(&second);
        // The second cache is unregistered but still alive. If the context still used it, the
        // table's id would turn up in its list, which is checked below.
        const VQ::EntityId table = m_context->CreateNewEditorEntity("table");
        ASSERT_NE(Find(table), nullptr);
        EXPECT_EQ(Find(table)->GetState(), VQ::Entity::State::Active);
        EXPECT_EQ(second.m_updated, std::vector<VQ::EntityId>{ chair });

        if (original)
        {
            UndoCache::Register(original);
        }
    }

    //! A context of the matrices: while it lives, the application finds entities in it.
    class MatrixContext : public EditorEntityContextComponent
    {
    public:
        VQ_CLASS_ALLOCATOR(MatrixContext, VQ::SystemAllocator);

        // The reference leads to the fixture's pointer, so the newest context becomes the one in
        // which entities are looked up.
        explicit MatrixContext(MatrixContext*& current)
            : m_current(current)
        {
            m_current = this;
        }
        ~MatrixContext() override
        {
            // Clears the pointer just if it is still its own. If a second context is made before
            // the first is destroyed, the pointer already names the second and must stay.
            if (m_current == this)
            {
                m_current = nullptr;
            }
        }
        VQ::Entity* Find(const VQ::EntityId& id)
        {
            VqFramework::EntityList all;
            // A stopped context has no service. The list then stays empty and the search ends in
            // null.
            if (GetEntityOwnershipService())
            {
                GetEntityOwnershipService()->GetAllEntities(all);
            }
            const auto found = std::find_if(all.begin(), all.end(), [&id](const VQ::Entity* entity) { return entity->GetId() == id; });
            return found == all.end() ? nullptr : *found;
        }
        std::size_t EntityCount()
        {
            VqFramework::EntityList all;
            if (GetEntityOwnershipService())
            {
                GetEntityOwnershipService()->GetAllEntities(all);
            }
            return all.size();
        }

    private:
        MatrixContext*& m_current;
    };

    class EditorEntityContextMatrixTest : public EditorEntityContextComponentTest
    {
    protected:
        // Builds on the full set-up of the base fixture, then stops its context and sends both
        // lookups to the context of the current row.
        void SetUp() override
        {
            EditorEntityContextComponentTest::SetUp();
            // The fixture's context holds the interfaces; each row's context is the only one active.
            m_context->Deactivate();
            // Looks at m_current on every call, because the rows make and destroy contexts.
            // Between two of them there is none, and the answer is null.
            m_app.m_findEntity = [this](const VQ::EntityId& id) { return m_current ? m_current->Find(id) : nullptr; };
            m_events.m_find = m_app.m_findEntity;
        }
        void TearDown() override
        {
            m_app.m_findEntity = nullptr;
            m_events.m_find = nullptr;
            // The base fixture's teardown expects its context to be the running one, so it is
            // started again once the rows' contexts are gone.
            m_context->Activate();
            EditorEntityContextComponentTest::TearDown();
        }

        std::unique_ptr<MatrixContext> Make() { return std::make_unique<MatrixContext>(m_current); }

        MatrixContext* m_current = nullptr;
    };

    TEST_F(EditorEntityContextMatrixTest, ActivationAndPlayInEditorInEveryOrderLeaveOneLevelAndOneGame)
    {
        // A context made but not started already holds a service, which a stop lets go of: what counts is whether
        // the level is published, what it holds and whether it plays; in the play rows also the user's selection.
        const auto levelState = [this](MatrixContext& context)
        {
            return std::string(VQ::Interface<VqToolsFramework::PrefabEditorEntityOwnershipInterface>::Get() ? "published" : "unpublished") +
                (context.IsEditorRunningGame() ? ", playing" : "") + ", " + std::to_string(context.EntityCount()) + " entities";
        };
        // Adds the ids to the level's text: with 5 selected it ends in ", selected 5", with
        // nothing selected in ", selected".
        const auto playState = [this, levelState](MatrixContext& context)
        {
            std::string selection;
            for (const VQ::EntityId id : m_host.m_selection)
            {
                selection += " " + std::to_string(static_cast<VQ::u64>(id));
            }
            return levelState(context) + ", selected" + selection;
        };
        {
            SCOPED_TRACE("activation");
            LifecycleCalls<MatrixContext> calls;
            calls.make = [this] { return Make(); };
            calls.start = [](MatrixContext& context)
            {
                context.Activate();
                return context.GetEntityOwnershipService() != nullptr;
            };
            calls.stop = [](MatrixContext& context) { context.Deactivate(); };
            calls.state = levelState;
            // A full round with the new entity selected: afterwards the context is editing again
            // and holds an entity that a later stop or destruction has to deal with.
            calls.use = [this](MatrixContext& context)
            {
                m_host.m_selection = { context.CreateNewEditorEntity("used") };
                context.StartPlayInEditor();
                context.StopPlayInEditor();
            };
            calls.launchWork = [this](MatrixContext& context)
            {
                // Destroyed while the game runs.
                m_host.m_selection = { context.CreateNewEditorEntity("played") };
                context.StartPlayInEditor();
            };
            // The host outlives the contexts, and this group's make doesn't set a selection, so
            // the group begins with an empty one.
            m_host.m_selection.clear();
            RunLifecycleMatrix(calls);
        }
        {
            SCOPED_TRACE("play in editor");
            LifecycleCalls<MatrixContext> calls;
            // Here the thing being started and stopped is the game, so the context comes
            // activated. The selection is set each time, as earlier rows change it.
            calls.make = [this]
            {
                m_host.m_selection = { VQ::EntityId(5) };
                std::unique_ptr<MatrixContext> context = Make();
                context->Activate();
                return context;
            };
            calls.start = [](MatrixContext& context)
            {
                context.StartPlayInEditor();
                return context.IsEditorRunningGame();
            };
            calls.stop = [](MatrixContext& context) { context.StopPlayInEditor(); };
            calls.state = playState;
            // The user selects something else while playing; the stop gives back what was selected at the start.
            calls.use = [this](MatrixContext&) { m_host.m_selection = { VQ::EntityId(9) }; };
            calls.launchWork = [this](MatrixContext&) { m_host.m_selection = { VQ::EntityId(9) }; };
            RunLifecycleMatrix(calls);
        }
        // Looked at once for both groups: no order of starts, stops and destruction may raise an
        // assert.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    //! Runs what the matrix hands it on one of the context's notifications.
    class NotificationListener : public VqToolsFramework::EditorEntityContextNotificationBus::Handler
    {
    public:
        // The position in this list is the number that the tests print to tell their rows apart: 1
        // for PlayBegins up to 4 for PlayStopped.
        enum class On
        {
            Created,
            PlayBegins,
            PlayStarted,
            PlayStopBegins,
            PlayStopped,
        };
        NotificationListener(On on, std::function<void()> action)
            : m_on(on)
            , m_action(std::move(action))
        {
            BusConnect();
        }
        ~NotificationListener() override { BusDisconnect(); }
        void OnEditorEntityCreated(const VQ::EntityId&) override { Heard(On::Created); }
        void OnStartPlayInEditorBegin() override { Heard(On::PlayBegins); }
        void OnStartPlayInEditor() override { Heard(On::PlayStarted); }
        void OnStopPlayInEditorBegin() override { Heard(On::PlayStopBegins); }
        void OnStopPlayInEditor() override { Heard(On::PlayStopped); }

    private:
        // Runs the action on every matching notification, not just the first. An action that
        // causes the same notification again has to limit itself.
        void Heard(On on)
        {
            if (on == m_on)
            {
                m_action();
            }
        }
        On m_on;
        std::function<void()> m_action;
    };

    TEST_F(EditorEntityContextMatrixTest, WhatAListenerOfACreationDoesLeavesTheContextWorking)
    {
        CallbackCalls<MatrixContext> calls;
        calls.make = [this]
        {
            std::unique_ptr<MatrixContext> context = Make();
            context->Activate();
            return context;
        };
        // The listener lives as long as the returned token, so letting go of the token is what
        // takes it off the bus.
        calls.subscribe = [](MatrixContext&, std::function<void()> callback) -> CallbackCalls<MatrixContext>::Token
        { return std::make_shared<NotificationListener>(NotificationListener::On::Created, std::move(callback)); };
        calls.trigger = [](MatrixContext& context) { context.CreateNewEditorEntity("made"); };
        // Asks the context for its loose entities. The list can't be empty, as an entity has been
        // made by then.
        calls.ask = [](MatrixContext& context)
        {
            VqFramework::EntityList loose;
            context.GetLooseEditorEntities(loose);
            EXPECT_FALSE(loose.empty());
        };
        calls.clear = [](MatrixContext& context) { context.ResetEditorContext(); };
        {
            // Covers the matrix run alone: the scope ends before the asserts are looked at.
            const ScopedFreedMemoryPoison poison;
            RunCallbackMatrix(calls);
        }
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(EditorEntityContextMatrixTest, WhatAListenerOfPlayInEditorDoesLeavesTheContextWorking)
    {
        // The operation is a round of play, a start and a stop; each row listens to one of its four notifications.
        using On = NotificationListener::On;
        for (const On on : { On::PlayBegins, On::PlayStarted, On::PlayStopBegins, On::PlayStopped })
        {
            SCOPED_TRACE(std::to_string(static_cast<int>(on)));
            CallbackCalls<MatrixContext> calls;
            calls.make = [this]
            {
                m_host.m_selection = { VQ::EntityId(5) };
                std::unique_ptr<MatrixContext> context = Make();
                context->Activate();
                // A round of play makes no entity, so one is needed up front for the question
                // below to find something.
                context->CreateNewEditorEntity("lamp");
                return context;
            };
            calls.subscribe = [on](MatrixContext&, std::function<void()> callback) -> CallbackCalls<MatrixContext>::Token
            { return std::make_shared<NotificationListener>(on, std::move(callback)); };
            calls.trigger = [this](MatrixContext& context)
            {
                context.StartPlayInEditor();
                // The destructor of the context empties m_current, so comparing addresses tells
                // whether it still lives without reading anything from it.
                if (m_current == &context) // a listener of the start may have destroyed it
                {
                    context.StopPlayInEditor();
                }
            };
            calls.ask = [](MatrixContext& context)
            {
                VqFramework::EntityList loose;
                context.GetLooseEditorEntities(loose);
                EXPECT_FALSE(loose.empty());
            };
            calls.clear = [](MatrixContext& context) { context.ResetEditorContext(); };
            // A round asked from inside a start or a stop's beginning changes nothing: its start is the one under
            // way or one while playing, and its stop is the one under way or one of a game not started. Only once
            // the stop has ended does a new round run.
            calls.sameOperationRefusedFromInside = on != On::PlayStopped;
            {
                const ScopedFreedMemoryPoison poison;
                RunCallbackMatrix(calls);
            }
            // Checked after each of the four rows: whatever the listener did during the round, the
            // selection of the start is the user's again.
            EXPECT_EQ(m_host.m_selection, VqToolsFramework::EntityIdList{ VQ::EntityId(5) }) << "the selection came back";
        }
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }
    // The editor may close the level as a game begins or ends: the game goes with it, and the context stopped
    // under the call neither claims a game nor reaches for a level it no longer has.
    TEST_F(EditorEntityContextMatrixTest, AContextStoppedAsItsGameBeginsOrEndsPlaysNoGame)
    {
        using On = NotificationListener::On;
        for (const On on : { On::PlayBegins, On::PlayStopBegins })
        {
            SCOPED_TRACE(std::to_string(static_cast<int>(on)));
            m_trace.Clear();
            m_host.m_log.clear();
            // Set for each row, so both begin with the same selection whatever the row before did.
            m_host.m_selection = { VQ::EntityId(5) };
            std::unique_ptr<MatrixContext> context = Make();
            context->Activate();
            int started = 0;
            {
                // Stops the context from within its own announcement, so the start or stop that is
                // under way goes on with a context that has no level any more.
                NotificationListener stopper(on, [&context] { context->Deactivate(); });
                NotificationListener told(On::PlayStarted, [&started] { ++started; });
                // In the first row the context is stopped inside this call, and the stop on the
                // next line finds no game. In the second row the game starts normally and the
                // context is stopped inside the next call.
                context->StartPlayInEditor();
                context->StopPlayInEditor();
            }
            EXPECT_FALSE(context->IsEditorRunningGame());
            // Stopped at the beginning, the start must break off before "start" is announced, so
            // the count is 0. Stopped as the game ends, the one regular start has been counted.
            EXPECT_EQ(started, on == On::PlayBegins ? 0 : 1) << "listeners are told only of a game that started";
            EXPECT_EQ(m_host.m_selection, VqToolsFramework::EntityIdList{ VQ::EntityId(5) }) << "the selection stays the user's";
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});

            // Started again, the context plays as before.
            context->Activate();
            context->StartPlayInEditor();
            EXPECT_TRUE(context->IsEditorRunningGame());
            context->StopPlayInEditor();
            EXPECT_FALSE(context->IsEditorRunningGame());
            // Withdraws this row's level before the next row activates a context of its own.
            context->Deactivate();
        }
    }
} // namespace VqTest

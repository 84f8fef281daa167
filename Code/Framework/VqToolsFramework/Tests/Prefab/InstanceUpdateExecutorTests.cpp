#include "PrefabHierarchyFixture.h"

#include <Common/PoisonFreedMemory.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/PrefabEditorEntityOwnershipInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutor.h>
#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>

namespace
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::Prefab;

    //! The editor host's side of a pass: selection, entity context, notifications and the level owner.
    class EditorStandIn
        : public ToolsApplicationRequestBus::Handler
        , public EditorEntityContextRequestBus::Handler
        , public PrefabPublicNotificationBus::Handler
        , public PrefabEditorEntityOwnershipInterface
    {
    public:
        // Only the root instance matters to these tests.
        bool IsRootPrefabAssigned() const override { return false; }
        InstanceOptionalReference GetInstanceReferenceFromRootAliasPath(VQ::IO::Path) const override { return std::nullopt; }
        bool GetInstancesInRootAliasPath(VQ::IO::Path, const VQStd::function<bool(const InstanceOptionalReference)>&) const override { return false; }
        InstanceOptionalReference CreatePrefab(const VQStd::vector<VQ::Entity*>&, VQStd::vector<std::unique_ptr<Instance>>&&, VQ::IO::PathView,
            InstanceOptionalReference) override
        {
            return std::nullopt;
        }
        InstanceOptionalReference InstantiatePrefab(VQ::IO::PathView, InstanceOptionalReference) override { return std::nullopt; }
        bool BatchInstantiatePrefab(VQ::IO::PathView, InstanceOptionalReference, int, VQStd::vector<Instance*>&) override { return false; }

        // The handlers are live as soon as the object exists, and the destructor undoes these
        // steps in reverse. As a fixture member it is built before SetUp and destroyed after
        // TearDown, so a host is present for the whole of both.
        EditorStandIn()
        {
            ToolsApplicationRequestBus::Handler::BusConnect();
            EditorEntityContextRequestBus::Handler::BusConnect();
            PrefabPublicNotificationBus::Handler::BusConnect();
            VQ::Interface<PrefabEditorEntityOwnershipInterface>::Register(this);
        }
        ~EditorStandIn() override
        {
            VQ::Interface<PrefabEditorEntityOwnershipInterface>::Unregister(this);
            PrefabPublicNotificationBus::Handler::BusDisconnect();
            EditorEntityContextRequestBus::Handler::BusDisconnect();
            ToolsApplicationRequestBus::Handler::BusDisconnect();
        }

        void AddDirtyEntity(VQ::EntityId) override {}
        bool IsDuringUndoRedo() override { return false; }
        UndoSystem::URSequencePoint* BeginUndoBatch(const char*) override { return nullptr; }
        UndoSystem::URSequencePoint* ResumeUndoBatch(UndoSystem::URSequencePoint* batch, const char*) override { return batch; }
        bool EndUndoBatch() override { return true; }
        EntityIdList GetSelectedEntities() override { return m_selection; }
        EntityIdList GetHighlightedEntities() override { return {}; }
        // Stores what the executor hands back, so m_selection holds the filtered list after a
        // pass. The log entry also marks the moment: "select" comes after "end".
        void SetSelectedEntities(const EntityIdList& selection) override
        {
            m_selection = selection;
            m_log.push_back("select");
        }

        VQ::Uuid GetEditorEntityContextId() override { return VQ::Uuid::CreateNull(); }
        // Runs once for each rebuilt instance in a pass. The entry is logged before the callback,
        // so the rebuild is counted even when the callback destroys the instance it belongs to.
        void HandleEntitiesAdded(const VQStd::vector<VQ::Entity*>&) override
        {
            m_log.push_back("entities");
            if (m_onEntitiesAdded)
            {
                m_onEntitiesAdded();
            }
        }

        void OnPrefabInstancePropagationBegin() override { m_log.push_back("begin"); }
        void OnPrefabInstancePropagationEnd() override { m_log.push_back("end"); }
        void OnRootPrefabInstanceLoaded() override { m_log.push_back("root loaded"); }

        // Stays empty until a test points m_root at an instance. A test that leaves it null
        // therefore runs its passes without any root to compare with.
        InstanceOptionalReference GetRootPrefabInstance() override
        {
            if (!m_root)
            {
                return std::nullopt;
            }
            return *m_root;
        }
        TemplateId GetRootPrefabTemplateId() override { return m_root ? m_root->GetTemplateId() : InvalidTemplateId; }
        // Ties the executor's handler to m_gameMode, so a test starts or stops play simply by
        // signalling that event. Signals sent before this call do not reach the handler.
        void ConnectGameModeEventHandler(GameModeEvent::Handler& handler) override { handler.Connect(m_gameMode); }
        // Levels and play-in-editor are not part of these tests.
        void CreateNewLevelPrefab(VQStd::string_view, const VQStd::string&) override {}
        void StartPlayInEditor() override {}
        void StopPlayInEditor() override {}
        bool LoadFromStream(VQ::IO::GenericStream&, VQStd::string_view) override { return false; }
        bool SaveToStream(VQ::IO::GenericStream&, VQStd::string_view) override { return false; }

        // Counts exact matches over the log since it was last cleared, which lets a test total an
        // entry over several passes, as with five "entities" from three passes.
        long Count(const std::string& entry) const { return std::count(m_log.begin(), m_log.end(), entry); }

        EntityIdList m_selection;
        std::vector<std::string> m_log;
        // Not owned: the test that sets it points it at the fixture's street, which must outlive
        // the passes.
        Instance* m_root = nullptr;
        GameModeEvent m_gameMode;
        //! Runs after each announcement of rebuilt entities, as the entity context's listeners would.
        std::function<void()> m_onEntitiesAdded;
    };

    // Adds five standalone lamps to the fixture's hierarchy, whose street, car and nested lamp
    // come from the base class. The standalone ones can be rebuilt or destroyed one by one without
    // disturbing that hierarchy.
    class InstanceUpdateExecutorTest : public VqTest::PrefabHierarchyFixture
    {
    protected:
        void SetUp() override
        {
            PrefabHierarchyFixture::SetUp();
            // The tests call members of the concrete class, so the registered object has to be an
            // InstanceUpdateExecutor: static_cast does not check this, and the assertion below
            // only rules out null.
            m_executor = static_cast<InstanceUpdateExecutor*>(VQ::Interface<InstanceUpdateExecutorInterface>::Get());
            ASSERT_NE(m_executor, nullptr);
            for (int i = 0; i < 5; ++i)
            {
                m_lamps.push_back(m_system.InstantiatePrefab(VQ::IO::PathView("Lamp.prefab")));
                ASSERT_NE(m_lamps.back(), nullptr);
            }
            // Entity lookups are answered from the instances the tests own, so an entity counts as
            // existing just as long as its instance does.
            m_app.m_findEntity = [this](const VQ::EntityId& id) { return FindLiveEntity(id); };
            // Changed behind the registry's back, so only a rebuild shows it.
            rapidjson::Pointer("/Entities/Entity_[1]/Name").Set(m_system.FindTemplateDom(TemplateOf("Lamp.prefab")), "Changed");
            // Drops whatever setup reported, because some tests compare the whole list of warnings
            // with an exact expectation.
            m_trace.Clear();
        }
        // The hook captures this fixture and walks the lamps, so it is cleared before they go. The
        // lamps in turn are destroyed before the base class tears down what they were instantiated
        // from.
        void TearDown() override
        {
            m_app.m_findEntity = nullptr;
            m_lamps.clear();
            PrefabHierarchyFixture::TearDown();
        }

        // Searches the street's hierarchy and then each lamp that still exists. Tests reset lamps
        // in mid-pass, so null entries are skipped. Nothing is cached, which matters because a
        // rebuild may replace the entity objects.
        VQ::Entity* FindLiveEntity(const VQ::EntityId& id)
        {
            VQ::Entity* found = nullptr;
            std::vector<const Instance*> roots{ m_street.get() };
            for (const auto& lamp : m_lamps)
            {
                if (lamp)
                {
                    roots.push_back(lamp.get());
                }
            }
            for (const Instance* root : roots)
            {
                root->GetAllEntitiesInHierarchyConst(
                    [&](const VQ::Entity& entity)
                    {
                        if (entity.GetId() == id)
                        {
                            found = const_cast<VQ::Entity*>(&entity);
                        }
                        // Returning false ends the walk of this hierarchy. The remaining roots are
                        // still entered, but with found already set their visitor also returns
                        // false on its first entity.
                        return found == nullptr;
                    });
            }
            return found;
        }
        // Relies on the name "Changed" that SetUp wrote into the template: a lamp instantiated
        // earlier keeps its old name until a pass rebuilds it. The lamp must hold "Entity_[1]",
        // since the optional is dereferenced unchecked. Once true it stays true, so a test needing
        // a fresh check takes another lamp.
        static bool IsRebuilt(const Instance& lamp) { return lamp.GetEntity("Entity_[1]")->get().GetName() == "Changed"; }
        // Dereferences each of the five lamps, so it may be called only while none of them has
        // been reset.
        std::size_t RebuiltLamps() const
        {
            return std::count_if(m_lamps.begin(), m_lamps.end(), [](const auto& lamp) { return IsRebuilt(*lamp); });
        }

        EditorStandIn m_editor;
        // Owned elsewhere. It remains valid while a DisplacedExecutor has it out of the registry,
        // and is what gets registered again afterwards.
        InstanceUpdateExecutor* m_executor = nullptr;
        std::vector<std::unique_ptr<Instance>> m_lamps;
    };

    //! Takes the registered executor out of the registry for its lifetime, leaving the slot to an executor of its own,
    //! which it neither registers nor unregisters.
    class DisplacedExecutor
    {
    public:
        // Empties the slot at once but leaves the new executor unregistered, so the caller decides
        // when, or whether, it goes in. The given executor must be the registered one, and two of
        // these must not overlap for the same executor, as each takes it out and puts it back.
        DisplacedExecutor(InstanceUpdateExecutorInterface* registered, int batchCount)
            : m_registered(registered)
            , m_executor(std::make_unique<InstanceUpdateExecutor>(batchCount))
        {
            VQ::Interface<InstanceUpdateExecutorInterface>::Unregister(m_registered);
        }
        ~DisplacedExecutor()
        {
            // Its own executor goes first: the registry may still hold it.
            m_executor.reset();
            VQ::Interface<InstanceUpdateExecutorInterface>::Register(m_registered);
        }
        DisplacedExecutor(const DisplacedExecutor&) = delete;
        DisplacedExecutor& operator=(const DisplacedExecutor&) = delete;
        InstanceUpdateExecutor* operator->() { return m_executor.get(); }
        InstanceUpdateExecutor& operator*() { return *m_executor; }

    private:
        InstanceUpdateExecutorInterface* m_registered;
        std::unique_ptr<InstanceUpdateExecutor> m_executor;
    };

    //! Puts an executor of another batch count in the registry's place for its lifetime.
    class SwappedExecutor : public DisplacedExecutor
    {
    public:
        // The base constructor has already vacated the slot, so this registration finds it free.
        SwappedExecutor(InstanceUpdateExecutorInterface* registered, int batchCount)
            : DisplacedExecutor(registered, batchCount)
        {
            (*this)->RegisterInstanceUpdateExecutorInterface();
        }
        // Runs before the base destructor, which gives the order: unregister the temporary
        // executor, destroy it, then register the displaced one again.
        ~SwappedExecutor() { (*this)->UnregisterInstanceUpdateExecutorInterface(); }
    };

    TEST_F(InstanceUpdateExecutorTest, AnInstanceIsQueuedOnceAndRemovalKeepsTheOthers)
    {
        for (int i = 0; i < 3; ++i)
        {
            // Lamp 0 is added three times through the optional-reference overload, but the log
            // below shows one rebuild for it.
            m_executor->AddInstanceToQueue(InstanceOptionalReference(*m_lamps[0]));
        }
        m_executor->AddInstanceToQueue(m_lamps[1].get());
        m_executor->AddInstanceToQueue(m_lamps[2].get());
        m_executor->RemoveTemplateInstanceFromQueue(m_lamps[1].get());
        // Lamp 3 was never queued: removing it has to be harmless and leave the queue as it was.
        m_executor->RemoveTemplateInstanceFromQueue(m_lamps[3].get());
        m_executor->AddInstanceToQueue(InstanceOptionalReference());
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{
            "Prefab: InstanceUpdateExecutor::AddInstanceToQueue - Caller tried to insert null instance into the queue." });

        EXPECT_TRUE(m_executor->UpdateTemplateInstancesInQueue());
        // Two "entities" entries stand for lamps 0 and 2. The selection is restored after the end
        // notification, not before it.
        EXPECT_EQ(m_editor.m_log, (std::vector<std::string>{ "begin", "entities", "entities", "end", "select" }));
        EXPECT_TRUE(IsRebuilt(*m_lamps[0]));
        EXPECT_FALSE(IsRebuilt(*m_lamps[1]));
        EXPECT_TRUE(IsRebuilt(*m_lamps[2]));

        // An empty queue with the whole queue as the batch is no pass at all.
        m_editor.m_log.clear();
        EXPECT_TRUE(m_executor->UpdateTemplateInstancesInQueue());
        EXPECT_TRUE(m_editor.m_log.empty());
    }

    TEST_F(InstanceUpdateExecutorTest, ABatchCountSpreadsTheQueueOverPasses)
    {
        SwappedExecutor executor(m_executor, 2);
        // An empty queue still makes a pass: both notifications and the selection handed back.
        EXPECT_TRUE(executor->UpdateTemplateInstancesInQueue());
        EXPECT_EQ(m_editor.m_log, (std::vector<std::string>{ "begin", "end", "select" }));

        // Queues the instances of the lamp template except the nested one passed as the second
        // argument, which leaves the five standalone lamps.
        executor->AddTemplateInstancesToQueue(TemplateOf("Lamp.prefab"), InstanceOptionalConstReference(*m_lamp));
        m_editor.m_log.clear();
        // With a batch of two, the passes rebuild 2, 2 and 1 lamps, so the running totals are 2, 4
        // and 5. Each pass carries on where the last one stopped.
        for (std::size_t expected : { 2u, 4u, 5u })
        {
            EXPECT_TRUE(executor->UpdateTemplateInstancesInQueue());
            EXPECT_EQ(RebuiltLamps(), expected);
        }
        // The nested lamp was left out: five rebuilds in three passes.
        EXPECT_EQ(m_editor.Count("entities"), 5);
        EXPECT_EQ(m_editor.Count("begin"), 3);

        // No template has this id, so the call queues nothing and leaves a warning. Only the last
        // warning is compared, as earlier ones do not matter here.
        executor->AddTemplateInstancesToQueue(TemplateId(4242));
        EXPECT_EQ(m_trace.Warnings().back(),
            "Prefab: InstanceUpdateExecutor::AddTemplateInstancesToQueue - Could not find Template with Id '4242' in Template Instance Mapper.");
    }

    TEST_F(InstanceUpdateExecutorTest, TheSelectionSurvivesButForEntitiesThatVanished)
    {
        const VQ::EntityId bulb = m_lamps[0]->GetEntityId("Entity_[1]");
        const VQ::EntityId wheel = m_car->GetEntityId("Entity_[2]");
        const VQ::EntityId gone = VQ::Entity::MakeId();
        // The three ids cover the cases: wheel belongs to an instance that is not queued, gone to
        // no entity at all, and bulb to the lamp about to be rebuilt. The missing id sits in the
        // middle, so the result also shows that the order of the others is kept.
        m_editor.m_selection = { wheel, gone, bulb };
        m_executor->AddInstanceToQueue(m_lamps[0].get());
        EXPECT_TRUE(m_executor->UpdateTemplateInstancesInQueue());
        ASSERT_TRUE(IsRebuilt(*m_lamps[0]));
        // The rebuilt entity gets its former id back. Without that, a selection held as ids would
        // lose each entity that a pass rebuilds.
        EXPECT_EQ(m_lamps[0]->GetEntityId("Entity_[1]"), bulb);
        EXPECT_EQ(m_editor.m_selection, (EntityIdList{ wheel, bulb }));
    }

    TEST_F(InstanceUpdateExecutorTest, PausedOrInGameModeThePassesLeaveTheQueueAlone)
    {
        m_executor->AddInstanceToQueue(m_lamps[0].get());
        m_executor->SetShouldPauseInstancePropagation(true);
        // A held-back pass still reports success, so the return value does not tell whether
        // anything was rebuilt. It also connects the game-mode handler despite the pause, which
        // the signal further down depends on.
        EXPECT_TRUE(m_executor->UpdateTemplateInstancesInQueue());
        EXPECT_FALSE(IsRebuilt(*m_lamps[0]));
        m_executor->SetShouldPauseInstancePropagation(false);

        // The first pass connected the game-mode handler.
        m_editor.m_gameMode.Signal(GameModeState::Started);
        EXPECT_TRUE(m_executor->UpdateTemplateInstancesInQueue());
        EXPECT_FALSE(IsRebuilt(*m_lamps[0]));
        // The log has not been cleared since the test began, so this covers both held-back passes:
        // neither sent a notification or touched the selection.
        EXPECT_TRUE(m_editor.m_log.empty());
        m_editor.m_gameMode.Signal(GameModeState::Stopped);
        // The lamp was queued once, at the top. That it is rebuilt here shows that neither
        // held-back pass dropped it.
        EXPECT_TRUE(m_executor->UpdateTemplateInstancesInQueue());
        EXPECT_TRUE(IsRebuilt(*m_lamps[0]));
    }

    // A property edit pauses the passes while its components are being written, and play-in-editor pauses them for
    // as long as it runs: the end of either must not lift the other's pause.
    TEST_F(InstanceUpdateExecutorTest, AnEditAndPlayInEditorEachKeepTheirOwnPause)
    {
        enum Step
        {
            EditBegins,
            EditEnds,
            PlayStarts,
            PlayStops
        };
        struct Case
        {
            const char* name;
            std::vector<Step> steps; // the last one lifts the last pause
        };
        const Case cases[] = {
            { "play ends during an edit", { EditBegins, PlayStarts, PlayStops, EditEnds } },
            { "an edit ends during play", { PlayStarts, EditBegins, EditEnds, PlayStops } },
        };
        // The first pass connects the game-mode handler.
        EXPECT_TRUE(m_executor->UpdateTemplateInstancesInQueue());
        for (std::size_t index = 0; index < std::size(cases); ++index)
        {
            const Case& c = cases[index];
            // Each case needs a lamp of its own: the one rebuilt at the end of the first case
            // would look rebuilt from the first step of the second.
            Instance& lamp = *m_lamps[index];
            m_executor->AddInstanceToQueue(&lamp);
            for (std::size_t step = 0; step < c.steps.size(); ++step)
            {
                switch (c.steps[step])
                {
                case EditBegins:
                    m_executor->SetShouldPauseInstancePropagation(true);
                    break;
                case EditEnds:
                    m_executor->SetShouldPauseInstancePropagation(false);
                    break;
                case PlayStarts:
                    m_editor.m_gameMode.Signal(GameModeState::Started);
                    break;
                case PlayStops:
                    m_editor.m_gameMode.Signal(GameModeState::Stopped);
                    break;
                }
                // A pass is tried after each step. In the first case steps 0 to 2 leave at least
                // the edit's pause in force, so the lamp stays as it was; step 3 ends the edit and
                // the lamp is rebuilt. A single shared flag would fail at step 2, when play stops.
                EXPECT_TRUE(m_executor->UpdateTemplateInstancesInQueue());
                EXPECT_EQ(IsRebuilt(lamp), step + 1 == c.steps.size()) << c.name << ", after step " << step;
            }
        }
    }

    TEST_F(InstanceUpdateExecutorTest, TheRootPrefabIsAnnouncedOnceWhenAskedFor)
    {
        m_editor.m_root = m_street.get();
        m_executor->QueueRootPrefabLoadedNotificationForNextPropagation();
        // Both passes rebuild the root, but the request is used up by the first, so the second
        // announces nothing. A further announcement takes a new request, as the end of the test
        // shows.
        for (int pass = 0; pass < 2; ++pass)
        {
            m_executor->AddInstanceToQueue(m_lamps[0].get());
            m_executor->AddInstanceToQueue(m_street.get());
            EXPECT_TRUE(m_executor->UpdateTemplateInstancesInQueue());
        }
        EXPECT_EQ(m_editor.Count("root loaded"), 1);
        m_executor->QueueRootPrefabLoadedNotificationForNextPropagation();
        m_executor->AddInstanceToQueue(m_street.get());
        EXPECT_TRUE(m_executor->UpdateTemplateInstancesInQueue());
        EXPECT_EQ(m_editor.Count("root loaded"), 2);
    }

    TEST_F(InstanceUpdateExecutorTest, AListenerOfTheRebuiltEntitiesMayDestroyTheirInstance)
    {
        // The level is still waiting for its root to be announced, so every rebuilt instance is
        // compared with the root after its entities are announced.
        const VqTest::ScopedFreedMemoryPoison poison;
        m_executor->QueueRootPrefabLoadedNotificationForNextPropagation();
        m_executor->AddInstanceToQueue(m_lamps[0].get());
        m_executor->AddInstanceToQueue(m_lamps[1].get());
        // The first announcement, for lamp 0, destroys the very instance being rebuilt. The
        // second, for lamp 1, finds the pointer already null and resets nothing. Lamp 0 must be
        // queued first: otherwise it would be gone before its turn and the count would not reach
        // two.
        m_editor.m_onEntitiesAdded = [this] { m_lamps[0].reset(); };
        EXPECT_TRUE(m_executor->UpdateTemplateInstancesInQueue());
        // Cleared so that no later announcement runs the callback.
        m_editor.m_onEntitiesAdded = nullptr;
        EXPECT_EQ(m_editor.Count("entities"), 2);
        EXPECT_TRUE(IsRebuilt(*m_lamps[1]));
        // The editor's m_root is null, so no rebuilt instance is the root and the request goes
        // unanswered.
        EXPECT_EQ(m_editor.Count("root loaded"), 0);
    }

    TEST_F(InstanceUpdateExecutorTest, AnInstanceWithoutTemplateFailsThePassButNotTheOthers)
    {
        // Carries an id that no template has. It is queued ahead of the lamp, so the lamp's
        // rebuild proves that the pass goes on after a failure.
        Instance orphan;
        orphan.SetTemplateId(TemplateId(4242));
        m_executor->AddInstanceToQueue(&orphan);
        m_executor->AddInstanceToQueue(m_lamps[0].get());
        // Keeps anything reported while queueing out of the exact comparison below, which is about
        // the pass alone.
        m_trace.Clear();
        EXPECT_FALSE(m_executor->UpdateTemplateInstancesInQueue());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Prefab: InstanceUpdateExecutor::UpdateTemplateInstancesInQueue - Could not find "
                                                              "Template using Id '4242'. Unable to update Instance." });
        EXPECT_TRUE(IsRebuilt(*m_lamps[0]));
    }

    TEST_F(InstanceUpdateExecutorTest, AnEditReachesTheLiveInstancesOnTheNextTick)
    {
        // Undo the change made behind the registry's back, then edit properly.
        rapidjson::Pointer("/Entities/Entity_[1]/Name").Set(m_system.FindTemplateDom(TemplateOf("Lamp.prefab")), "Bulb");
        auto* propagator = VQ::Interface<InstanceToTemplateInterface>::Get();
        PrefabDom patch = VqTest::ParsePrefabDom(R"([{"op":"replace","path":"/Name","value":"Halogen"}])");
        // The path in the patch is relative to the entity, not to the template. The call changes
        // the template and queues its instances, but the live entity keeps the name "Bulb" until
        // the tick.
        ASSERT_TRUE(propagator->PatchEntityInTemplate(patch, m_lamp->GetEntityId("Entity_[1]")));
        EXPECT_EQ(m_lamp->GetEntity("Entity_[1]")->get().GetName(), "Bulb");

        // The tick runs the pass that brings the edit to the nested lamp as well as to the
        // standalone ones.
        m_system.OnSystemTick();
        EXPECT_EQ(m_lamp->GetEntity("Entity_[1]")->get().GetName(), "Halogen");
        EXPECT_EQ(m_lamps[4]->GetEntity("Entity_[1]")->get().GetName(), "Halogen");
        // The nested lamp keeps the link that joins it to the car.
        EXPECT_NE(m_lamp->GetLinkId(), InvalidLinkId);
        EXPECT_TRUE(m_system.FindLink(m_lamp->GetLinkId()).has_value());
    }

    TEST_F(InstanceUpdateExecutorTest, RegisteringAndUnregisteringHoldsInEveryOrder)
    {
        // What a caller can see: whether the registry hands this executor out, and what a pass over a probe lamp does.
        const auto state = [this](DisplacedExecutor& round)
        {
            std::string text = VQ::Interface<InstanceUpdateExecutorInterface>::Get() == &*round ? "registered" : "unregistered";
            m_editor.m_log.clear();
            round->AddInstanceToQueue(m_lamps[4].get());
            round->UpdateTemplateInstancesInQueue();
            // If the pass was held back, the probe is still queued. Removing it keeps this query
            // from leaving work behind for the next step.
            round->RemoveTemplateInstanceFromQueue(m_lamps[4].get());
            text += " pass:";
            for (const std::string& entry : m_editor.m_log)
            {
                text += " " + entry;
            }
            return text;
        };
        VqTest::LifecycleCalls<DisplacedExecutor> calls;
        calls.make = [this] { return std::make_unique<DisplacedExecutor>(m_executor, 0); };
        calls.start = [](DisplacedExecutor& round)
        {
            round->RegisterInstanceUpdateExecutorInterface();
            // Asks the registry itself, since the register call gives no result here. The double
            // operator yields the address of the inner executor, not of the wrapper.
            return VQ::Interface<InstanceUpdateExecutorInterface>::Get() == &*round;
        };
        calls.stop = [](DisplacedExecutor& round) { round->UnregisterInstanceUpdateExecutorInterface(); };
        calls.state = state;
        // The slot is another executor's meanwhile: the registry refuses this one.
        calls.failingStart = [](DisplacedExecutor& round)
        {
            InstanceUpdateExecutor holder;
            const bool held = VQ::Interface<InstanceUpdateExecutorInterface>::Register(&holder).IsSuccess();
            round->RegisterInstanceUpdateExecutorInterface();
            // Has to be read while the holder is still in place, as the slot changes once it is
            // released. The holder is unregistered only if it really got the slot, so another
            // executor's registration is left alone, and it must be out before this scope destroys
            // it.
            const bool registered = VQ::Interface<InstanceUpdateExecutorInterface>::Get() == &*round;
            if (held)
            {
                VQ::Interface<InstanceUpdateExecutorInterface>::Unregister(&holder);
            }
            return registered;
        };
        // A lamp waits in the queue while play-in-editor holds the passes back.
        calls.use = [this](DisplacedExecutor& round)
        {
            round->AddInstanceToQueue(m_lamps[0].get());
            // Connects the handler directly. Elsewhere a first pass does this, but here a pass
            // would use up the lamp that is meant to wait.
            round->LazyConnectGameModeEventHandler();
            m_editor.m_gameMode.Signal(GameModeState::Started);
        };
        calls.launchWork = [this](DisplacedExecutor& round) { round->AddInstanceToQueue(m_lamps[1].get()); };
        VqTest::RunLifecycleMatrix(calls);
    }

    TEST_F(InstanceUpdateExecutorTest, AnInstanceThatGoesWhileTheExecutorIsUnregisteredIsNeverRebuilt)
    {
        // Unregistered, the executor hears of no instance that leaves its template, so whatever it queued before may
        // be freed by the time it is registered again.
        const VqTest::ScopedFreedMemoryPoison poison;
        SwappedExecutor executor(m_executor, 0);
        executor->AddInstanceToQueue(m_lamps[2].get());
        executor->UnregisterInstanceUpdateExecutorInterface();
        m_lamps[2].reset();
        // Also restores the state that the SwappedExecutor destructor expects when it unregisters
        // the executor.
        executor->RegisterInstanceUpdateExecutorInterface();
        m_trace.Clear();
        EXPECT_TRUE(executor->UpdateTemplateInstancesInQueue());
        // The streamed front() is evaluated only when the expectation fails, that is, when the
        // list has an entry, so it does not touch an empty list.
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        EXPECT_EQ(m_editor.Count("entities"), 0);
    }

    //! Hears one notification of a pass; it leaves the bus when it goes.
    class PassListener : public PrefabPublicNotificationBus::Handler
    {
    public:
        // Connects last, once both members are set, since a notification may arrive as soon as it
        // is on the bus.
        PassListener(bool atBegin, std::function<void()> heard)
            : m_atBegin(atBegin)
            , m_heard(std::move(heard))
        {
            BusConnect();
        }
        ~PassListener() override { BusDisconnect(); }
        void OnPrefabInstancePropagationBegin() override
        {
            if (m_atBegin)
            {
                m_heard();
            }
        }
        void OnPrefabInstancePropagationEnd() override
        {
            if (!m_atBegin)
            {
                m_heard();
            }
        }

    private:
        bool m_atBegin;
        std::function<void()> m_heard;
    };

    TEST_F(InstanceUpdateExecutorTest, ListenersOfAPassMayDoAnythingToIt)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const bool atBegin : { true, false })
        {
            SCOPED_TRACE(atBegin ? "the pass's begin" : "the pass's end");
            VqTest::CallbackCalls<SwappedExecutor> calls;
            calls.make = [this] { return std::make_unique<SwappedExecutor>(m_executor, 0); };
            // The executor is not needed, as the bus is global. The returned pointer is the
            // subscription: dropping the last reference disconnects the listener.
            calls.subscribe = [atBegin](SwappedExecutor&, std::function<void()> heard)
            { return std::make_shared<PassListener>(atBegin, std::move(heard)); };
            // Every pass has work: two lamps to rebuild.
            calls.trigger = [this](SwappedExecutor& executor)
            {
                // Queued anew for each trigger, because a completed pass takes the lamps out of
                // the queue.
                executor->AddInstanceToQueue(m_lamps[0].get());
                executor->AddInstanceToQueue(m_lamps[1].get());
                executor->UpdateTemplateInstancesInQueue();
            };
            // Both notifications are sent while the executor still counts itself as updating, so
            // this holds for the begin and for the end.
            calls.ask = [](SwappedExecutor& executor) { EXPECT_TRUE(executor->IsUpdatingTemplateInstancesInQueue()); };
            // Takes back exactly what the trigger queued, possibly in the middle of the pass that
            // is working through it.
            calls.clear = [this](SwappedExecutor& executor)
            {
                executor->RemoveTemplateInstanceFromQueue(m_lamps[0].get());
                executor->RemoveTemplateInstanceFromQueue(m_lamps[1].get());
            };
            // Passes never nest: the inner one does nothing.
            calls.sameOperationRefusedFromInside = true;
            VqTest::RunCallbackMatrix(calls);
        }
    }
} // namespace

/*
 * Checks how a slice component reacts when a slice it references is reloaded, and how it listens
 * along a tree of references, clones itself, and parks and restores its instances. Each test
 * starts from the two assets that CreateSlices puts into the asset manager. The reload tests
 * connect the owner to the base's asset bus, push an edited copy of the base through the manager
 * and look the owner up again by id, because a rebuild registers a new owner asset while the
 * fixture's handle still refers to the old one. Small bus handlers hold the rebuilt asset or step
 * in during a notification. Tests that loop over cases drop their local handles, tear the slices
 * down and create them again after each round.
 */
#include "Slice/SliceTestFixture.h"

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SliceReloadTests
{
    using VQ::EntityId;
    using VQ::SliceComponent;
    using SliceData = VQ::Data::Asset<VQ::SliceAsset>;

    //! Two values: an instance overrides `a`, a reloaded base changes `b`.
    class ValuesComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(ValuesComponent, "{5E11CE00-0000-4000-8000-000000000030}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            // The cast gives null for any other kind of context, and then nothing is registered.
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                // Both fields have to be registered: EditedBase copies the base by saving and
                // loading it, and a field missing here would come back with its default value.
                serialize->Class<ValuesComponent, VQ::Component>()->Field("a", &ValuesComponent::m_a)->Field("b", &ValuesComponent::m_b);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        // The defaults 1 and 2 differ from what the tests write (5 into `a`; 3, 7, 9, 10 or 11
        // into `b`), so a value that was lost on the way shows up as a mismatch.
        int m_a = 1;
        int m_b = 2;
    };

    //! Answers a catalog path for the assets it is given, the empty text for the rest.
    struct PathCatalog : VQ::Data::AssetCatalogRequestBus::Handler
    {
        // Connected from construction to destruction, so a local catalog answers for exactly the
        // scope it is declared in.
        PathCatalog() { BusConnect(); }
        ~PathCatalog() override { BusDisconnect(); }
        VQStd::string GetAssetPathById(const VQ::Data::AssetId& id) override { return id == m_onDisk ? "slices/owner.slice" : ""; }
        // Set after construction; until then it is a default id, which matches neither of the
        // slices used here.
        VQ::Data::AssetId m_onDisk;
    };

    // Counts how often one asset is announced for reloading, which proves the request without
    // waiting for the reload to finish.
    struct PreReloadCounter : VQ::Data::AssetBus::Handler
    {
        explicit PreReloadCounter(const VQ::Data::AssetId& id) { BusConnect(id); }
        ~PreReloadCounter() override { BusDisconnect(); }
        void OnAssetPreReload(VQ::Data::Asset<VQ::Data::AssetData>) override { ++m_count; }
        int m_count = 0;
    };

    //! Holds on to what the owner asset becomes, as the owner of an in-memory slice does.
    struct ReloadKeeper : VQ::Data::AssetBus::Handler
    {
        explicit ReloadKeeper(const VQ::Data::AssetId& id) { BusConnect(id); }
        ~ReloadKeeper() override { BusDisconnect(); }
        void OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset) override { m_reloaded = asset; }
        // A strong handle: it keeps the rebuilt owner alive once the notification has returned,
        // since the fixture's m_owner goes on holding the old asset. It has to be cleared before a
        // test calls TearDown itself.
        SliceData m_reloaded;
    };

    const EntityId BaseEntity(7);
    // EditedBase creates its asset under this same id, which is how the manager knows what the new
    // data replaces.
    const VQ::Data::AssetId BaseId(VQ::Uuid::CreateString("{BA5E0000-0000-4000-8000-000000000010}"), 0);
    const VQ::Data::AssetId OwnerId(VQ::Uuid::CreateString("{0E1E0000-0000-4000-8000-000000000010}"), 0);

    // The entity must carry a ValuesComponent, as the base's entity and the instance copies made
    // from it do; the result of the lookup is dereferenced directly. The reference is writable
    // even though the entity is const.
    ValuesComponent& Values(const VQ::Entity& entity) { return *entity.FindComponent<ValuesComponent>(); }

    //! Tells whether the entity that carries it has been destroyed.
    class DestructionProbe : public VQ::Component
    {
    public:
        VQ_COMPONENT(DestructionProbe, "{5E11CE00-0000-4000-8000-000000000031}", VQ::Component)
        explicit DestructionProbe(bool* destroyed = nullptr)
            : m_destroyed(destroyed)
        {
        }
        ~DestructionProbe() override
        {
            if (m_destroyed)
            {
                *m_destroyed = true;
            }
        }
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}

    private:
        // Not owned, so the flag has to outlive the entity that carries the probe. When it is
        // null, destruction goes unrecorded.
        bool* m_destroyed;
    };

    //! Slices living in the asset manager: a base with one entity and an owner with one instance of it, whose
    //! copy of the entity overrides `a`.
    class SliceReloadTest : public VqSliceTest::SliceTest
    {
    protected:
        // Reflection is done once per test. The slices are built in a separate method so that a
        // looping test can call TearDown and CreateSlices without reflecting the classes a second
        // time.
        void SetUp() override
        {
            ValuesComponent::Reflect(&m_context);
            VQ::SliceMetadataInfoComponent::Reflect(&m_context);
            CreateSlices();
        }

        void CreateSlices()
        {
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            // CreateAsset needs a handler for the slice type, so this comes before the first call
            // of Managed.
            VQ::Data::AssetManager::Instance().RegisterHandler(new VqSliceTest::ReleasingSliceHandler(), VQ::SliceAsset::RTTI_Type());

            auto* entity = new VQ::Entity(BaseEntity, "base entity");
            entity->AddComponent(new ValuesComponent());
            m_base = Managed(BaseId, { entity });
            m_owner = Managed(OwnerId, {});
            SliceComponent::SliceReference& reference = Owner().GetSlices().emplace_back();
            reference.m_asset = m_base;
            // An empty instance has no entities of its own yet. Instantiate creates them from the
            // referenced asset, so the base has to be filled and assigned before that call.
            reference.CreateEmptyInstance();
            ASSERT_EQ(Owner().Instantiate(), SliceComponent::InstantiateResult::Succeeded);
            // Written after instantiation, so it changes the instance's copy alone: the base keeps
            // `a` at 1, and the difference between 1 and 5 is the override the reload tests expect
            // to survive.
            Values(*InstanceEntity(Owner())).m_a = 5;
        }

        // Both handles go before the manager they came from. The locals of a test body are already
        // gone when the framework calls this; a test that calls it by hand has to release its own
        // handles first.
        void TearDown() override
        {
            m_owner = {};
            m_base = {};
            VQ::Data::AssetManager::Destroy();
        }

        // Registers the asset under the id and fills it in memory, with no file involved. The
        // entities pass to the slice component.
        SliceData Managed(const VQ::Data::AssetId& id, std::vector<VQ::Entity*> entities)
        {
            SliceData asset = VQ::Data::AssetManager::Instance().CreateAsset(id, VQ::SliceAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
            Fill(*asset.Get(), std::move(entities));
            return asset;
        }

        // Ownership runs downwards: the asset takes the root entity, the root takes the slice
        // component, and the component takes the given entities. An empty list gives a slice with
        // no entities of its own, as the owner starts out.
        void Fill(VQ::SliceAsset& asset, std::vector<VQ::Entity*> entities)
        {
            auto* root = new VQ::Entity("root");
            auto* component = new SliceComponent();
            for (VQ::Entity* entity : entities)
            {
                VQ::SliceComponentTestAccess::AddOwnEntity(*component, entity);
            }
            root->AddComponent(component);
            component->SetSerializeContext(&m_context);
            // This back pointer tells the component which asset it belongs to when a reload
            // arrives; without it OnAssetReloaded asserts, as AnUnownedComponentRefusesToReload
            // shows.
            component->SetOwnerAsset(&asset);
            asset.SetData(root, component);
        }

        //! The base as its file would read after an edit of `b`: same ids, a new value.
        SliceData EditedBase(int b)
        {
            // Saving and loading gives a separate entity tree with the same ids and leaves the
            // live base untouched. The ids matter because an instance's override is matched to the
            // base's entity through them.
            VQ::Entity* root = Load<VQ::Entity>(Save(*m_base.Get()->GetEntity(), VQ::DataStream::StreamXml));
            if (!root)
            {
                // A fatal assertion cannot be used in a function that returns a value, so the
                // failure is recorded and an empty handle is returned.
                ADD_FAILURE() << "the base does not read back";
                return {};
            }
            // Created directly because the manager already holds an asset under BaseId;
            // ReloadAssetFromData is what puts this one in its place.
            auto* data = new VQ::SliceAsset(BaseId);
            auto* component = root->FindComponent<SliceComponent>();
            // The serialize context and the owner asset are runtime links that the loaded
            // component does not bring along, so they are set again as in Fill.
            component->SetSerializeContext(&m_context);
            component->SetOwnerAsset(data);
            Values(*component->GetNewEntities().front()).m_b = b;
            data->SetData(root, component);
            return SliceData(data, VQ::Data::AssetLoadBehavior::Default);
        }

        // Follows the fixture's handle: after a reload this is still the component of the old
        // asset. It must not be called once m_owner has been cleared.
        SliceComponent& Owner() { return *m_owner.Get()->GetComponent(); }
        static SliceComponent::SliceInstance& OnlyInstance(SliceComponent& owner)
        {
            // GetInstances gives const access, while removing and parking take mutable pointers,
            // hence the cast. There must be a reference with an instance in it. If it has several,
            // this is just the first in iteration order, so tests with two instances search for
            // the one they mean.
            return const_cast<SliceComponent::SliceInstance&>(*owner.GetSlices().front().GetInstances().begin());
        }
        static VQ::Entity* InstanceEntity(SliceComponent& owner)
        {
            // Null means that the instance has no container or no entities. A slice without any
            // instance must not get here, because OnlyInstance dereferences the first one.
            SliceComponent::InstantiatedContainer* container = OnlyInstance(owner).GetInstantiated();
            return container && !container->m_entities.empty() ? container->m_entities.front() : nullptr;
        }

        SliceData m_base;
        SliceData m_owner;
    };

    TEST_F(SliceReloadTest, AnInMemorySliceIsRebuiltAgainstTheReloadedSliceKeepingItsOverrides)
    {
        // Stays valid across the reload because m_owner keeps the old asset alive, so the old
        // component can still be examined at the end.
        SliceComponent& before = Owner();
        VQ::Entity* oldEntity = InstanceEntity(before);
        const EntityId instanceEntityId = oldEntity->GetId();
        before.ListenForAssetChanges();
        EXPECT_TRUE(before.BusIsConnected());

        // Connected before the reload starts; otherwise the announcement of the rebuilt owner
        // would be missed and nothing would hold it.
        ReloadKeeper keeper(OwnerId);
        SliceData edited = EditedBase(7);
        VqTest::RecordingTrace trace;
        VQ::Data::AssetManager::Instance().ReloadAssetFromData(edited);

        SliceData now = VQ::Data::AssetManager::Instance().FindAsset(OwnerId, VQ::Data::AssetLoadBehavior::Default);
        ASSERT_EQ(keeper.m_reloaded.Get(), now.Get()) << "handed out as the reloaded owner";
        ASSERT_NE(now.Get(), m_owner.Get()) << "the manager holds a new owner asset";
        SliceComponent* rebuilt = now.Get()->GetComponent();
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_EQ(rebuilt->GetOwnerAsset(), now.Get());
        ASSERT_EQ(rebuilt->GetSlices().size(), 1u);
        EXPECT_EQ(rebuilt->GetSlices().front().GetSliceAsset().Get(), edited.Get());
        VQ::Entity* entity = InstanceEntity(*rebuilt);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->GetId(), instanceEntityId) << "the instance keeps its ids";
        // The base goes from (a 1, b 2) to (a 1, b 7) and the instance overrides `a` with 5, so
        // the result has to be (5, 7). Getting (1, 7) would mean the patch was lost, and (5, 2)
        // that the instance was built from the old base.
        EXPECT_EQ(Values(*entity).m_a, 5) << "the override comes back from the saved patch";
        EXPECT_EQ(Values(*entity).m_b, 7) << "the new value of the reloaded slice";
        EXPECT_FALSE(before.BusIsConnected()) << "the old component stops listening";
        EXPECT_EQ(InstanceEntity(before), oldEntity) << "and is left as it was";
        // The streamed message is evaluated only when the expectation fails, so front() is not
        // reached with an empty list.
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    //! Acts on the owner from inside the base's reload notification, before or after the owner hears of it.
    struct ReloadActor : VQ::Data::AssetBus::Handler
    {
        ReloadActor(const VQ::Data::AssetId& id, std::function<void()> action)
            : m_action(std::move(action))
        {
            BusConnect(id);
        }
        ~ReloadActor() override { BusDisconnect(); }
        void OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData>) override
        {
            if (m_action)
            {
                // The member is emptied before the action runs, so a second notification does
                // nothing, even one raised by the action itself. The tests read an empty m_action
                // as proof that the listener ran. The callable lives in the temporary until the
                // call returns.
                std::exchange(m_action, nullptr)();
            }
        }
        std::function<void()> m_action;
    };

    TEST_F(SliceReloadTest, AListenerThatRemovesTheInstanceOrDestroysTheOwnerInsideTheReloadLeavesASoundManager)
    {
        enum class Action
        {
            RemoveTheInstance,
            DestroyTheOwner,
        };
        for (const Action action : { Action::RemoveTheInstance, Action::DestroyTheOwner })
        {
            // Together with the outer loop this gives four rounds, each on freshly created slices.
            for (const bool beforeTheOwner : { true, false })
            {
                SCOPED_TRACE(testing::Message() << (action == Action::RemoveTheInstance ? "removing the instance" : "destroying the owner")
                                                << (beforeTheOwner ? ", before the owner hears" : ", after the owner heard"));
                // In the round that destroys the owner after it has heard, this is what still
                // holds the rebuilt asset when it is looked up.
                ReloadKeeper keeper(OwnerId);
                SliceComponent::SliceInstance* instance = &OnlyInstance(Owner());
                auto act = [this, action, instance]
                {
                    if (action == Action::RemoveTheInstance)
                    {
                        EXPECT_TRUE(Owner().RemoveSliceInstance(instance));
                    }
                    else
                    {
                        m_owner = {}; // the last reference: the asset, its component and its listening go
                    }
                };
                // Both the actor and the owner listen on BaseId, and the order in which they
                // connect sets the order in which they hear of the reload. The actor is therefore
                // created either before or after ListenForAssetChanges.
                std::unique_ptr<ReloadActor> actor;
                if (beforeTheOwner)
                {
                    actor = std::make_unique<ReloadActor>(BaseId, act);
                }
                Owner().ListenForAssetChanges();
                if (!beforeTheOwner)
                {
                    actor = std::make_unique<ReloadActor>(BaseId, act);
                }
                SliceData edited = EditedBase(3);
                VQ::Data::AssetManager::Instance().ReloadAssetFromData(edited);
                EXPECT_FALSE(actor->m_action) << "the listener ran";

                SliceData now = VQ::Data::AssetManager::Instance().FindAsset(OwnerId, VQ::Data::AssetLoadBehavior::Default);
                // Only an owner destroyed before it hears leaves nothing to find. Destroyed
                // afterwards, its successor already exists and is held by the keeper.
                if (action == Action::DestroyTheOwner && beforeTheOwner)
                {
                    EXPECT_FALSE(now.Get()) << "a destroyed owner is not rebuilt";
                }
                else
                {
                    ASSERT_TRUE(now.Get());
                    SliceComponent* rebuilt = now.Get()->GetComponent();
                    ASSERT_TRUE(rebuilt);
                    // The rebuilt owner may have no reference left once its only instance was
                    // removed, so an empty list counts as zero instances and front() is not called
                    // on it.
                    const std::size_t instances = rebuilt->GetSlices().empty() ? 0 : rebuilt->GetSlices().front().GetInstances().size();
                    // Removed first, the rebuild has nothing to rebuild; removed afterwards, from the old owner only.
                    EXPECT_EQ(instances, action == Action::RemoveTheInstance && beforeTheOwner ? 0u : 1u);
                }
                // The actor leaves the bus and the local handles are dropped while the manager
                // still exists, because TearDown destroys it.
                actor.reset();
                keeper.m_reloaded = {};
                now = {};
                edited = {};
                TearDown();
                CreateSlices();
            }
        }
    }

    TEST_F(SliceReloadTest, AnInMemorySliceWithUnchangedReferencesIsNotRebuilt)
    {
        Owner().ListenForAssetChanges();
        // Called directly with the asset the reference already holds, so there is no new data to
        // rebuild against: the owner asset stays the same object and keeps listening, unlike after
        // a real rebuild.
        Owner().OnAssetReloaded(m_base);
        EXPECT_EQ(VQ::Data::AssetManager::Instance().FindAsset(OwnerId, VQ::Data::AssetLoadBehavior::Default).Get(), m_owner.Get());
        EXPECT_TRUE(Owner().BusIsConnected());
    }

    TEST_F(SliceReloadTest, ASliceWithAFileIsReloadedByTheAssetManagerAndChangesNothingItself)
    {
        PathCatalog catalog;
        // A catalog path for the owner is what separates this case from the in-memory ones: the
        // component leaves the work to the asset manager and does not build a new owner itself.
        catalog.m_onDisk = OwnerId;
        PreReloadCounter counter(OwnerId);
        VQ::Entity* entity = InstanceEntity(Owner());
        VqTest::RecordingTrace trace;
        Owner().OnAssetReloaded(m_base);
        // The pre-reload notification is queued, so the counter sees it only after the events are
        // dispatched.
        VQ::Data::AssetManager::DispatchEvents();
        EXPECT_EQ(counter.m_count, 1) << "the owner asset is asked to reload once";
        EXPECT_EQ(InstanceEntity(Owner()), entity);
        // The requested reload is still under way. It is waited for, and its remaining events are
        // delivered, before TearDown destroys the manager.
        VQ::Data::AssetManager::Instance().WaitForActiveJobsAndStreamerRequestsToFinish();
        VQ::Data::AssetManager::DispatchEvents();
    }

    TEST_F(SliceReloadTest, AReferenceToTheRebuiltSliceItselfIsReportedAndDropped)
    {
        // Now the owner has two references: the base with its one instance, and itself with none.
        // After the rebuild exactly one may be left.
        SliceComponent::SliceReference& self = Owner().GetSlices().emplace_back();
        self.m_asset = m_owner;
        Owner().ListenForAssetChanges();
        ReloadKeeper keeper(OwnerId);
        SliceData edited = EditedBase(9);
        VqTest::RecordingTrace trace;
        VQ::Data::AssetManager::Instance().ReloadAssetFromData(edited);
        SliceData now = VQ::Data::AssetManager::Instance().FindAsset(OwnerId, VQ::Data::AssetLoadBehavior::Default);
        SliceComponent* rebuilt = now.Get()->GetComponent();
        ASSERT_NE(rebuilt, &Owner());
        ASSERT_EQ(rebuilt->GetSlices().size(), 1u) << "only the reference to the base is left";
        EXPECT_EQ(rebuilt->GetSlices().front().GetSliceAsset().GetId(), BaseId);
        EXPECT_EQ(Values(*InstanceEntity(*rebuilt)).m_b, 9);
        const std::vector<std::string> errors = trace.Errors();
        // Searching backwards from position 0 matches only at the start of the text, so the
        // message has to begin with this wording and also name the owner's id. Other errors may
        // stand beside it.
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
            [](const std::string& e) { return e.rfind("Slice: Cyclic Slice references detected!", 0) == 0 && e.find(OwnerId.ToString()) != std::string::npos; }))
            << "the cycle is reported";
    }

    TEST_F(SliceReloadTest, AnUnownedComponentRefusesToReload)
    {
        SliceComponent loose;
        VqTest::RecordingTrace trace;
        // The recorded assert does not stop the test, so the call also has to return on its own
        // without an owner asset to replace.
        loose.OnAssetReloaded(m_base);
        EXPECT_TRUE(trace.HasAssert("Cannot reload a slice component that is not owned by an asset."));
    }

    TEST_F(SliceReloadTest, ListeningToTheTreeReportsAReferenceWithoutLoadedData)
    {
        SliceComponent::SliceReference& missing = Owner().GetSlices().emplace_back();
        // The handle has an id and a type but no data behind it, so the walk through the tree
        // cannot go on through this reference.
        missing.m_asset = SliceData(VQ::Data::AssetId(VQ::Uuid::CreateString("{0155E000-0000-4000-8000-000000000010}"), 0), VQ::SliceAsset::RTTI_Type());
        VqTest::RecordingTrace trace;
        Owner().ListenForDependentAssetChanges();
        EXPECT_TRUE(Owner().BusIsConnected());
        EXPECT_TRUE(m_base.Get()->GetComponent()->GetSerializeContext() != nullptr);
        // Exactly one error: the loaded base is walked without complaint, and only the empty
        // reference is reported.
        ASSERT_EQ(trace.Errors().size(), 1u);
        // No catalog is connected in this test, so both slices appear with the text for a missing
        // path, and the id is what identifies the owner.
        EXPECT_EQ(trace.Errors().front(),
            "Slices: Slice with asset ID " + OwnerId.ToString() +
                " and path invalid path has an invalid slice reference to slice with path invalid path. The Norrow editor may be unstable, "
                "it is recommended you re-launch the editor.");
        // Deactivating ends the listening and activating takes it up again, with no further call
        // to a listen method.
        Owner().Deactivate();
        EXPECT_FALSE(Owner().BusIsConnected());
        Owner().Activate();
        EXPECT_TRUE(Owner().BusIsConnected());
    }

    // References can lead back to a slice already on the way (the instantiation refuses such a cycle, but the
    // loaded data still holds it): listening to the tree walks each slice of it once, and ends.
    TEST_F(SliceReloadTest, ListeningToATreeThatLeadsBackToItselfListensToEachSliceOnce)
    {
        for (const bool throughTheBase : { false, true })
        {
            SCOPED_TRACE(throughTheBase ? "the base references the owner" : "the owner references itself");
            SliceComponent& base = *m_base.Get()->GetComponent();
            // The component that holds the reference leading back to the owner: the owner itself
            // in the first round, the base in the second.
            SliceComponent& back = throughTheBase ? base : Owner();
            back.GetSlices().emplace_back().m_asset = m_owner;
            VqTest::RecordingTrace trace;
            Owner().ListenForDependentAssetChanges();
            EXPECT_TRUE(Owner().BusIsConnectedId(BaseId));
            // In the first round the owner listens on both ids. In the second the owner listens to
            // the base and the base to the owner, which shows that the walk went through the base
            // and still ended.
            EXPECT_TRUE(back.BusIsConnectedId(OwnerId));
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{});
            // Ends this component's listening and takes the extra reference out again, so the
            // second round starts from the fixture's own references.
            back.Deactivate();
            back.GetSlices().pop_back();
        }
    }

    TEST_F(SliceReloadTest, ListeningWithoutAnySerializeContextIsReported)
    {
        SliceComponent loose;
        VqTest::RecordingTrace trace;
        loose.ListenForAssetChanges();
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_NE(trace.Errors().front().find("SliceComponent: No serialize context provided!"), std::string::npos);
    }

    TEST_F(SliceReloadTest, AClonePairsEveryInstanceWithItsCopyAndCopiesTheLiveEntities)
    {
        SliceComponent::SliceReference& reference = Owner().GetSlices().front();
        reference.CreateInstance();
        SliceComponent::SliceInstance* empty = reference.CreateEmptyInstance();
        // Any container the new instance has is deleted and its pointer cleared. The source then
        // has three instances: one with `a` at 5, one with the base's 1, and one without a
        // container, for which the clone must not make one up.
        delete empty->m_container;
        empty->m_container = nullptr;

        SliceComponent::SliceInstanceToSliceInstanceMap map;
        std::unique_ptr<SliceComponent> clone(Owner().Clone(m_context, &map));
        ASSERT_NE(clone, nullptr);
        EXPECT_TRUE(clone->IsInstantiated());
        EXPECT_EQ(clone->GetSerializeContext(), &m_context);
        // The clone belongs to no asset and listens to nothing; whoever takes it over has to set
        // that up.
        EXPECT_EQ(clone->GetOwnerAsset(), nullptr);
        EXPECT_FALSE(clone->BusIsConnected());
        ASSERT_EQ(map.size(), 3u);
        SliceComponent::SliceReference& copyReference = clone->GetSlices().front();
        EXPECT_TRUE(copyReference.IsInstantiated());
        EXPECT_EQ(copyReference.GetSliceAsset().Get(), m_base.Get());
        for (const SliceComponent::SliceInstance& source : reference.GetInstances())
        {
            // The map is keyed by the pair of reference and instance in the source. Its keys hold
            // mutable pointers, so the const of the iteration is cast away for the lookup only.
            const auto found = map.find(SliceComponent::SliceInstanceAddress(&reference, const_cast<SliceComponent::SliceInstance*>(&source)));
            ASSERT_NE(found, map.end());
            EXPECT_EQ(found->second.GetReference(), &copyReference);
            const SliceComponent::SliceInstance& copy = *found->second.GetInstance();
            EXPECT_EQ(copy.GetId(), source.GetId());
            EXPECT_EQ(copy.GetEntityIdMap(), source.GetEntityIdMap());
            EXPECT_EQ(copy.GetMetadataEntity(), nullptr);
            // Fatal on a mismatch, because the lines below dereference the copy's container
            // whenever the source has one.
            ASSERT_EQ(copy.GetInstantiated() != nullptr, source.GetInstantiated() != nullptr) << "containers exactly where the source has them";
            if (source.GetInstantiated())
            {
                ASSERT_EQ(copy.GetInstantiated()->m_entities.size(), source.GetInstantiated()->m_entities.size());
                const VQ::Entity* copied = copy.GetInstantiated()->m_entities.front();
                EXPECT_NE(copied, source.GetInstantiated()->m_entities.front()) << "a copy, not the same entity";
                // Source and copy are separate objects that share an entity id, so an id alone
                // does not tell which component an entity belongs to.
                EXPECT_EQ(copied->GetId(), source.GetInstantiated()->m_entities.front()->GetId());
                EXPECT_EQ(Values(*copied).m_a, Values(*source.GetInstantiated()->m_entities.front()).m_a);
            }
        }
    }

    TEST_F(SliceReloadTest, ACloneOfAnUninstantiatedSliceIsNotInstantiated)
    {
        SliceComponent fresh;
        fresh.SetSerializeContext(&m_context);
        SliceComponent::SliceReference& reference = fresh.GetSlices().emplace_back();
        reference.m_asset = m_base;
        // The reference has an asset and an instance, but Instantiate is not called. The clone has
        // to carry that state over and not create entities on its own.
        reference.CreateEmptyInstance();
        std::unique_ptr<SliceComponent> clone(fresh.Clone(m_context));
        ASSERT_NE(clone, nullptr);
        EXPECT_FALSE(clone->IsInstantiated());
        ASSERT_EQ(clone->GetSlices().size(), 1u);
        EXPECT_EQ(clone->GetSlices().front().GetInstances().begin()->GetInstantiated(), nullptr);
    }

    TEST_F(SliceReloadTest, AParkedInstanceAndItsReferenceComeBackAndItsEntitiesAreFoundAgain)
    {
        SliceComponent::SliceReference* reference = &Owner().GetSlices().front();
        SliceComponent::SliceInstance* instance = &OnlyInstance(Owner());
        VQ::Entity* entity = InstanceEntity(Owner());
        ASSERT_EQ(Owner().FindEntity(entity->GetId()), entity);

        // Takes each reference together with the instances to park. This was the reference's only
        // instance, so the reference leaves the list along with it.
        Owner().RemoveAndCacheInstances({ { reference, { instance } } });
        EXPECT_TRUE(Owner().GetSlices().empty()) << "the reference without instances is parked too";
        EXPECT_EQ(Owner().FindEntity(entity->GetId()), nullptr);

        Owner().RestoreCachedInstances();
        ASSERT_EQ(Owner().GetSlices().size(), 1u);
        // The address is compared as well: parking moves the reference object and does not copy
        // it, so pointers to it remain usable throughout.
        EXPECT_EQ(&Owner().GetSlices().front(), reference) << "the same reference, moved back";
        EXPECT_EQ(Owner().FindEntity(entity->GetId()), entity) << "the entity stayed alive";
        EXPECT_EQ(InstanceEntity(Owner()), entity);
    }

    TEST_F(SliceReloadTest, InstancesRestoredWhileTheMapIsUnbuiltLeaveEveryEntityFindable)
    {
        auto* own = new VQ::Entity(EntityId(600), "own");
        Owner().AddEntity(own);
        auto* loose = new VQ::Entity(EntityId(601));
        Owner().AddEntity(loose);
        VQ::Entity* entity = InstanceEntity(Owner());
        Owner().RemoveAndCacheInstances({ { &Owner().GetSlices().front(), { &OnlyInstance(Owner()) } } });
        // Nothing is looked up between parking and restoring, so the restore meets the entity map
        // as these calls left it. The first FindEntity comes afterwards and has to see both the
        // own entity and the restored one.
        Owner().RemoveLooseEntity(EntityId(601));
        // Removing a loose entity does not destroy it; it is the caller's again.
        delete loose;
        Owner().RestoreCachedInstances();
        EXPECT_EQ(Owner().FindEntity(EntityId(600)), own) << "the own entity is still found";
        EXPECT_EQ(Owner().FindEntity(entity->GetId()), entity);
    }

    TEST_F(SliceReloadTest, AParkedInstanceWhoseReferenceWentIsDestroyed)
    {
        SliceComponent::SliceReference& reference = Owner().GetSlices().front();
        SliceComponent::SliceInstance* kept = reference.CreateInstance();
        const EntityId keptEntity = kept->GetInstantiated()->m_entities.front()->GetId();
        SliceComponent::SliceInstance* parked = nullptr;
        // The position of the new instance among the others is not relied on, so the older one is
        // found by excluding `kept`.
        for (const SliceComponent::SliceInstance& instance : reference.GetInstances())
        {
            if (&instance != kept)
            {
                parked = const_cast<SliceComponent::SliceInstance*>(&instance);
            }
        }
        ASSERT_NE(parked, nullptr);
        // The id is copied now because the entity will be destroyed, and only the id can still be
        // looked up then.
        const EntityId parkedEntity = parked->GetInstantiated()->m_entities.front()->GetId();
        Owner().RemoveAndCacheInstances({ { &reference, { parked } } });
        EXPECT_EQ(Owner().GetSlices().size(), 1u) << "a reference with an instance left stays";
        // Destroys the reference together with `kept`, so `reference` must not be used after this.
        // The parked instance now has nowhere to return to, and restoring has to destroy it.
        Owner().GetSlices().clear();
        Owner().RestoreCachedInstances();
        EXPECT_TRUE(Owner().GetSlices().empty());
        EXPECT_EQ(Owner().FindEntity(parkedEntity), nullptr);
        EXPECT_EQ(Owner().FindEntity(keptEntity), nullptr);
    }

    TEST_F(SliceReloadTest, ParkingTwiceWithoutRestoringKeepsWhatWasParkedFirst)
    {
        SliceComponent::SliceReference& reference = Owner().GetSlices().front();
        SliceComponent::SliceInstance* second = reference.CreateInstance();
        // Null when the new instance happens to come first; the loop below then finds the other
        // one.
        SliceComponent::SliceInstance* first = &OnlyInstance(Owner()) == second ? nullptr : &OnlyInstance(Owner());
        for (const SliceComponent::SliceInstance& instance : reference.GetInstances())
        {
            if (&instance != second)
            {
                first = const_cast<SliceComponent::SliceInstance*>(&instance);
            }
        }
        VQ::Entity* firstEntity = first->GetInstantiated()->m_entities.front();
        VQ::Entity* secondEntity = second->GetInstantiated()->m_entities.front();
        const EntityId firstId = firstEntity->GetId();
        const EntityId secondId = secondEntity->GetId();
        Owner().RemoveAndCacheInstances({ { &reference, { first } } });
        // Recording starts after the first parking, so the assert found below comes from the
        // second one.
        VqTest::RecordingTrace trace;
        // The first parking left the reference in place because `second` was still in it. This one
        // takes the last instance, so the reference is parked as well.
        Owner().RemoveAndCacheInstances({ { &reference, { second } } });
        EXPECT_TRUE(trace.HasAssert("Stale layer instances are cached. Your scene is in an invalid state."));
        EXPECT_TRUE(Owner().GetSlices().empty());
        Owner().RestoreCachedInstances();
        ASSERT_EQ(Owner().GetSlices().size(), 1u);
        EXPECT_EQ(Owner().GetSlices().front().GetInstances().size(), 2u) << "both parkings come back: the stale one is not destroyed";
        EXPECT_EQ(Owner().FindEntity(firstId), firstEntity);
        EXPECT_EQ(Owner().FindEntity(secondId), secondEntity);
    }

    TEST_F(SliceReloadTest, AParkedInstanceWhoseIdWasTakenMeanwhileIsDestroyedNotLost)
    {
        // The reference got a new instance under the parked one's id: the parked one cannot come back beside it,
        // and giving its container away to nobody left its entities alive and unreachable.
        SliceComponent::SliceReference* reference = &Owner().GetSlices().front();
        SliceComponent::SliceInstance* parked = &OnlyInstance(Owner());
        const VQ::SliceComponent::SliceInstanceId parkedId = parked->GetId();
        VQ::Entity* parkedEntity = InstanceEntity(Owner());
        bool parkedDestroyed = false;
        // A pointer to a destroyed entity tells nothing, so the probe reports the end of the
        // parked entity through a flag held by the test.
        parkedEntity->AddComponent(new DestructionProbe(&parkedDestroyed));
        Owner().RemoveAndCacheInstances({ { reference, { parked } } });

        // The reference is itself parked at this point and out of the owner's list, but the
        // pointer still leads to the same object. Giving the parked id explicitly creates the
        // collision that the restore has to resolve.
        SliceComponent::SliceInstance* replacement = reference->CreateInstance(nullptr, parkedId);
        ASSERT_NE(replacement, nullptr);
        VQ::Entity* replacementEntity = replacement->GetInstantiated()->m_entities.front();

        Owner().RestoreCachedInstances();
        ASSERT_EQ(Owner().GetSlices().size(), 1u);
        ASSERT_EQ(Owner().GetSlices().front().GetInstances().size(), 1u);
        EXPECT_EQ(InstanceEntity(Owner()), replacementEntity) << "the live instance keeps its id and its entities";
        EXPECT_EQ(Owner().FindEntity(replacementEntity->GetId()), replacementEntity);
        EXPECT_TRUE(parkedDestroyed) << "the parked instance's entities neither came back nor were destroyed";
    }

    TEST_F(SliceReloadTest, AReloadWhileEveryInstanceIsParkedReachesTheInstancesWhenTheyComeBack)
    {
        enum class Step
        {
            Park,
            Reload,
            Restore,
            RestoreReleasingTheOwnerOnTheRebuild,
            ReleaseTheOwner,
        };
        struct Case
        {
            const char* name;
            std::vector<Step> steps;
            int expectedB; //!< 0: no owner is left
        };
        const Case cases[] = {
            { "park, reload, restore", { Step::Park, Step::Reload, Step::Restore }, 10 },
            { "park, reload twice, restore", { Step::Park, Step::Reload, Step::Reload, Step::Restore }, 11 },
            { "park, reload, release the owner while parked", { Step::Park, Step::Reload, Step::ReleaseTheOwner }, 0 },
            { "park, restore, reload", { Step::Park, Step::Restore, Step::Reload }, 10 },
            { "park, reload, restore while a listener releases the owner on hearing of its rebuild",
              { Step::Park, Step::Reload, Step::RestoreReleasingTheOwnerOnTheRebuild }, 10 },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            const EntityId instanceEntityId = InstanceEntity(Owner())->GetId();
            Owner().ListenForAssetChanges();
            ReloadKeeper keeper(OwnerId);
            // Holds every edited base of the round, and its size supplies the next value of `b`:
            // the first reload writes 10, the second 11. That is why the case with two reloads
            // expects 11 and those with one expect 10.
            std::vector<SliceData> edits;
            VqTest::RecordingTrace trace;
            for (const Step step : test.steps)
            {
                switch (step)
                {
                case Step::Park:
                    Owner().RemoveAndCacheInstances({ { &Owner().GetSlices().front(), { &OnlyInstance(Owner()) } } });
                    break;
                case Step::Reload:
                    edits.push_back(EditedBase(10 + static_cast<int>(edits.size())));
                    VQ::Data::AssetManager::Instance().ReloadAssetFromData(edits.back());
                    break;
                case Step::Restore:
                    // Owner() is the old component, which holds the parked instances. After a
                    // reload during parking, the rebuilt owner takes over their ids and overrides
                    // from here.
                    Owner().RestoreCachedInstances();
                    break;
                case Step::RestoreReleasingTheOwnerOnTheRebuild:
                {
                    bool ownerDestroyed = false;
                    // The probe sits on the root entity, which goes together with the owner's
                    // slice component, so the flag tells when that component is destroyed.
                    m_owner.Get()->GetEntity()->AddComponent(new DestructionProbe(&ownerDestroyed));
                    ReloadActor releaser(OwnerId, [this] { m_owner = {}; });
                    // The releaser drops the last handle to the old owner while this call is still
                    // running, so the component must not touch its own members after announcing
                    // the rebuild. The rebuilt asset survives because the keeper heard of it too.
                    Owner().RestoreCachedInstances();
                    EXPECT_FALSE(releaser.m_action) << "the listener ran";
                    EXPECT_TRUE(ownerDestroyed) << "the restoring component went inside its own rebuild";
                    break;
                }
                case Step::ReleaseTheOwner:
                    // The parked instances go with their owner, and no restore follows, so no
                    // rebuilt owner may turn up under this id.
                    m_owner = {};
                    break;
                }
            }

            SliceData now = VQ::Data::AssetManager::Instance().FindAsset(OwnerId, VQ::Data::AssetLoadBehavior::Default);
            if (test.expectedB == 0)
            {
                EXPECT_FALSE(now.Get()) << "a released owner is not rebuilt";
            }
            else
            {
                ASSERT_TRUE(now.Get());
                EXPECT_EQ(keeper.m_reloaded.Get(), now.Get()) << "handed out as the reloaded owner";
                SliceComponent* current = now.Get()->GetComponent();
                ASSERT_TRUE(current);
                ASSERT_EQ(current->GetSlices().size(), 1u);
                // With two reloads this has to be the second edit: a rebuild that remembered the
                // first one would still show `b` as 10.
                EXPECT_EQ(current->GetSlices().front().GetSliceAsset().Get(), edits.back().Get()) << "the latest base";
                ASSERT_EQ(current->GetSlices().front().GetInstances().size(), 1u);
                VQ::Entity* entity = InstanceEntity(*current);
                ASSERT_NE(entity, nullptr);
                EXPECT_EQ(entity->GetId(), instanceEntityId);
                EXPECT_EQ(Values(*entity).m_a, 5) << "the override is kept";
                EXPECT_EQ(Values(*entity).m_b, test.expectedB) << "the reloaded base's value";
            }
            EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();

            // The keeper, the lookup and the edits all hold assets of this manager, so they are
            // released before TearDown destroys it.
            keeper.m_reloaded = {};
            now = {};
            edits.clear();
            TearDown();
            CreateSlices();
        }
    }
} // namespace SliceReloadTests

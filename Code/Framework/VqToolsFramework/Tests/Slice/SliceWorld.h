/*
 * Builds, for each test, a root slice with reflected types, an asset manager and one slice asset,
 * and takes them apart again in the reverse direction. Live entities enter this world through
 * SliceWorld::Instantiate, which adds an instance to the root slice and registers its entities
 * with two bus handlers. From then on, code under test that knows just an entity ID can ask the
 * buses for its context, root slice, owning instance and parent. The handlers share the state of
 * the fixture: the context handler refers to m_root, and the ownership handler keeps addresses of
 * instances inside it. Both must therefore go before the root slice is emptied.
 */
#pragma once
// A small editor world of slices for the slice tooling's tests: a "Door"
// slice asset with entities 7 ("frame") and 8 ("panel", child of 7), the
// editor's root slice holding live instances of it, and stand-ins for what
// the editor's entity ownership answers: which instance owns a live entity,
// its slice-hierarchy parent, and the live entity behind an id.

#include <Asset/ReleasingSliceHandler.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqFramework/Entity/EntityContextBus.h>
#include <VqFramework/Entity/SliceEntityOwnershipServiceBus.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Slice/SliceAsset.h>
#include <VqCore/Slice/SliceBus.h>
#include <VqCore/Slice/SliceComponent.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace VqSliceTest
{
    using Address = VQ::SliceComponent::SliceInstanceAddress;
    using SliceData = VQ::Data::Asset<VQ::SliceAsset>;

    using VqTest::ReleasingSliceHandler;

    //! Answers, per live entity, the instance that owns it and its slice-hierarchy parent.
    class OwnershipStandIn
        : public VqFramework::SliceEntityRequestBus::MultiHandler
        , public VQ::SliceEntityHierarchyRequestBus::MultiHandler
    {
    public:
        // Disconnecting without an ID leaves the bus for all placed entities at once, before the
        // maps that hold the answers are destroyed.
        ~OwnershipStandIn() override
        {
            VqFramework::SliceEntityRequestBus::MultiHandler::BusDisconnect();
            VQ::SliceEntityHierarchyRequestBus::MultiHandler::BusDisconnect();
        }
        // The answers are stored before the handler connects, so a query can't arrive for an
        // entity that has no entry yet. Placing an ID again replaces its owner and parent.
        void Place(VQ::EntityId id, const Address& owner, VQ::EntityId parent)
        {
            m_owners[id] = owner;
            m_parents[id] = parent;
            VqFramework::SliceEntityRequestBus::MultiHandler::BusConnect(id);
            VQ::SliceEntityHierarchyRequestBus::MultiHandler::BusConnect(id);
        }
        Address GetOwningSlice() override
        {
            // One object answers for many entities, so the entity asked about comes from the bus
            // call in progress. It is copied before m_onAsked runs, because that callback may make
            // further bus calls.
            const VQ::EntityId asked = *VqFramework::SliceEntityRequestBus::GetCurrentBusId();
            if (m_onAsked)
            {
                m_onAsked(asked);
            }
            // Looked up after the callback, so a change it makes to m_owners is already seen in
            // this answer. An ID without an entry yields a default-constructed address, which the
            // lookup also inserts.
            return m_owners[asked];
        }
        VQ::EntityId GetSliceEntityParentId() override
        {
            const VQ::EntityId asked = *VQ::SliceEntityHierarchyRequestBus::GetCurrentBusId();
            if (m_onAsked)
            {
                m_onAsked(asked);
            }
            // Follows the same order as GetOwningSlice: the callback first, then the lookup. An
            // entity without a parent was stored with a default EntityId.
            return m_parents[asked];
        }

        std::map<VQ::EntityId, Address> m_owners;
        std::map<VQ::EntityId, VQ::EntityId> m_parents;
        //! Runs before each answer about the entity, as editor code that such a query reaches would.
        std::function<void(VQ::EntityId)> m_onAsked;
    };

    //! The editor's entity context: every placed entity belongs to it, and its root slice is the world's.
    class EditorContextStandIn
        : public VqFramework::EntityIdContextQueryBus::MultiHandler
        , public VqFramework::SliceEntityOwnershipServiceRequestBus::Handler
    {
    public:
        // Keeps a reference to the root slice without owning it, so the slice must outlive this
        // object. The base connects by context ID here, while entities are connected one by one in
        // Place.
        explicit EditorContextStandIn(VQ::SliceComponent& rootSlice)
            : m_rootSlice(rootSlice)
        {
            VqFramework::SliceEntityOwnershipServiceRequestBus::Handler::BusConnect(m_contextId);
        }
        ~EditorContextStandIn() override
        {
            VqFramework::EntityIdContextQueryBus::MultiHandler::BusDisconnect();
            VqFramework::SliceEntityOwnershipServiceRequestBus::Handler::BusDisconnect();
        }
        // Connecting is the whole registration: no list of entities is kept, and an ID that is not
        // connected gets no answer about its context.
        void Place(VQ::EntityId id) { VqFramework::EntityIdContextQueryBus::MultiHandler::BusConnect(id); }
        //! The entity leaves the editor context, as when it is taken out of the level.
        void Unplace(VQ::EntityId id) { VqFramework::EntityIdContextQueryBus::MultiHandler::BusDisconnect(id); }

        // The same context for each connected entity. With this ID a caller can then reach
        // GetRootSlice on the ownership service bus.
        VqFramework::EntityContextId GetOwningContextId() override { return m_contextId; }
        VQ::SliceComponent* GetRootSlice() override { return &m_rootSlice; }
        VQ::Data::AssetId CurrentlyInstantiatingSlice() override { return {}; }
        bool HandleRootEntityReloadedFromStream(VQ::Entity*, bool, VqFramework::EntityIdToEntityIdMap*) override { return false; }
        const VqFramework::EntityIdToEntityIdMap& GetLoadedEntityIdMap() override { return m_loaded; }
        VQ::EntityId FindLoadedEntityIdMapping(const VQ::EntityId&) const override { return {}; }
        VqFramework::SliceInstantiationTicket InstantiateSlice(
            const VQ::Data::Asset<VQ::Data::AssetData>&, const VQ::IdUtils::Remapper<VQ::EntityId>::IdMapper&, const VQ::Data::AssetFilterCB&) override
        {
            return {};
        }
        Address CloneSliceInstance(Address, VqFramework::EntityIdToEntityIdMap&) override { return {}; }
        void CancelSliceInstantiation(const VqFramework::SliceInstantiationTicket&) override {}
        VqFramework::SliceInstantiationTicket GenerateSliceInstantiationTicket() override { return {}; }
        void SetIsDynamic(bool) override {}
        const VQ::Data::Asset<VQ::SliceAsset>& GetRootAsset() const override { return m_rootAsset; }

        // Derived from the name, so it is the same in each run. It is initialised before the
        // constructor body, which connects with it.
        const VqFramework::EntityContextId m_contextId = VQ::Uuid::CreateName("editor context");

    private:
        VQ::SliceComponent& m_rootSlice;
        VqFramework::EntityIdToEntityIdMap m_loaded;
        VQ::Data::Asset<VQ::SliceAsset> m_rootAsset;
    };

    //! Records the push notifications of slice saving.
    class PushLog : public VQ::SliceAssetSerializationNotificationBus::Handler
    {
    public:
        // Listens for the whole lifetime of the object, so a test creates it before the save it
        // wants to observe. Entries stand in the order in which the notifications arrive.
        PushLog() { BusConnect(); }
        ~PushLog() override { BusDisconnect(); }
        void OnSlicePushStarting(const VQ::Data::AssetId& id) override { m_started.push_back(id); }
        void OnSlicePushFinished(const VQ::Data::AssetId& target, const VQ::Data::AssetId& saved) override { m_finished.push_back({ target, saved }); }
        std::vector<VQ::Data::AssetId> m_started;
        std::vector<std::pair<VQ::Data::AssetId, VQ::Data::AssetId>> m_finished;
    };

    // IDs inside the asset, shared by each slice that MakeSlice builds. Live entities have other
    // IDs, which LiveId looks up per instance.
    inline const VQ::EntityId FrameId(7);
    inline const VQ::EntityId PanelId(8);

    class SliceWorld : public ::testing::Test
    {
    protected:
        // The types are reflected before the slices that need them are built, and the asset
        // manager exists with its handler before the first slice asset is created. The root slice
        // receives the serialize context before it is instantiated.
        void SetUp() override
        {
            VQ::SerializeContext& context = m_app.Serialize();
            VQ::Entity::Reflect(&context);
            VQ::DataPatch::Reflect(&context);
            VQ::SliceComponent::Reflect(&context);
            VQ::SliceMetadataInfoComponent::Reflect(&context);
            // Entity lookups by ID are answered from m_root, so live entities are found there
            // while asset entities with IDs 7 and 8 are not registered anywhere else.
            m_app.m_findEntity = [this](const VQ::EntityId& id) { return m_root.FindEntity(id); };
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            VQ::Data::AssetManager::Instance().RegisterHandler(new ReleasingSliceHandler(), VQ::SliceAsset::RTTI_Type());
            m_door = MakeSlice("{D0070000-0000-4000-8000-000000000001}", "Door");
            m_root.SetSerializeContext(&context);
            ASSERT_EQ(m_root.Instantiate(), VQ::SliceComponent::InstantiateResult::Succeeded);
        }

        void TearDown() override
        {
            m_ownership.reset();
            m_context.reset();
            m_root.RemoveAllEntities();
            // Each removal changes the list, so begin() is fetched anew on each pass rather than
            // advancing an iterator.
            while (!m_root.GetSlices().empty())
            {
                m_root.RemoveSliceReference(m_root.GetSlices().begin());
            }
            // Gives up the fixture's own asset reference while the asset manager still exists.
            m_door = {};
            VQ::Data::AssetManager::Destroy();
        }

        //! A slice with a frame (7) and a panel (8) whose slice-hierarchy parent is the frame.
        SliceData MakeSlice(const char* guid, const char* name)
        {
            auto* asset = new VQ::SliceAsset(VQ::Data::AssetId(VQ::Uuid::CreateString(guid), 0));
            // Root entities are numbered 1000, 1001 and so on, which keeps them apart from each
            // other and from the IDs 7 and 8 of the slice's content.
            auto* root = new VQ::Entity(VQ::EntityId(1000 + m_slices++), name);
            auto* component = new VQ::SliceComponent();
            component->AddEntity(new VQ::Entity(FrameId, "frame"));
            component->AddEntity(new VQ::Entity(PanelId, "panel"));
            root->AddComponent(component);
            component->SetSerializeContext(&m_app.Serialize());
            component->SetOwnerAsset(asset);
            // Hands the finished root entity and its slice component to the asset, after the
            // component has its entities, context and owner.
            asset->SetData(root, component);
            return SliceData(asset, VQ::Data::AssetLoadBehavior::Default);
        }

        //! A live instance of the slice in the editor's root slice, its entities placed with the ownership stand-in.
        Address Instantiate(const SliceData& slice)
        {
            Address address = m_root.AddSlice(slice);
            EXPECT_TRUE(address.IsValid());
            // Maps asset IDs to live IDs. Each call of Instantiate makes a separate instance with
            // its own map, so two instances of one slice don't share live entities.
            const auto& ids = address.GetInstance()->GetEntityIdMap();
            // The default EntityId says that the frame has no parent in the slice hierarchy.
            m_ownership->Place(ids.at(FrameId), address, VQ::EntityId());
            // The parent is given as a live ID too, so that a walk from the panel to its parent
            // can go on asking the same buses.
            m_ownership->Place(ids.at(PanelId), address, ids.at(FrameId));
            m_context->Place(ids.at(FrameId));
            m_context->Place(ids.at(PanelId));
            return address;
        }

        // The asset ID has to be one the slice contains, such as FrameId or PanelId.
        static VQ::EntityId LiveId(const Address& address, VQ::EntityId assetId) { return address.GetInstance()->GetEntityIdMap().at(assetId); }

        VQ::Entity* Live(const Address& address, VQ::EntityId assetId) { return m_root.FindEntity(LiveId(address, assetId)); }

        // Declared first, so it is constructed before and destroyed after the other members and
        // can record what they report.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        std::unique_ptr<OwnershipStandIn> m_ownership = std::make_unique<OwnershipStandIn>();
        // Has to stay above m_context, whose initialiser binds a reference to it. Members are
        // destroyed in reverse order, so the reference never outlives the slice.
        VQ::SliceComponent m_root;
        std::unique_ptr<EditorContextStandIn> m_context = std::make_unique<EditorContextStandIn>(m_root);
        SliceData m_door;
        // Number of slices made so far, from which MakeSlice derives the next root entity ID.
        int m_slices = 0;
    };
} // namespace VqSliceTest

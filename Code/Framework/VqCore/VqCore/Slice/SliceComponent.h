#pragma once
// The slice component: carried by the root entity of a slice asset, it owns the
// slice's own entities, its metadata entity and its references to other slices.
// A reference holds instances of the referenced slice; an instance is a copy of
// the referenced slice's entities under fresh ids, kept as a data patch over
// that slice (addressed by the base ids) with per-field data flags, and the map
// from each base id to the id of its copy.
//
// Ownership: the component owns its entities, metadata entity, references and
// caches; a reference owns its instances and one counted reference to its
// asset; an instance owns its container; a container created by the serializer
// owns its entities. Every address, entity-info and metadata-entity pointer is
// a view that dies with the instance or entity it points to.
//
// Not thread-safe: one thread uses a component at a time.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Slice/SliceAsset.h>
#include <VqCore/std/containers.h>

#include <atomic>
#include <mutex>

namespace VQ
{
    class SerializeContext;

    class SliceComponent
        : public Component
        , public Data::AssetBus::MultiHandler
    {
    public:
        VQ_TYPE_INFO(SliceComponent, "{AFD304E4-1773-47C8-855A-8B622398934F}")
        VQ_CLASS_ALLOCATOR(SliceComponent, ComponentAllocator)

        //! The type id under which the component also answers as an asset-events handler.
        static Uuid AssetEventsTypeId();

        // Run-time type information by hand: the asset-events interface answers between this class and `Component`.
        static Uuid RTTI_Type() { return TYPEINFO_Uuid(); }
        static const char* RTTI_TypeName() { return TYPEINFO_Name(); }
        static bool RTTI_IsContainType(const Uuid& id) { return id == RTTI_Type() || id == AssetEventsTypeId() || Component::RTTI_IsContainType(id); }
        static void RTTI_EnumHierarchy(RTTI_EnumCallback callback, void* userData);
        Uuid RTTI_GetType() const override { return RTTI_Type(); }
        const char* RTTI_GetTypeName() const override { return RTTI_TypeName(); }
        bool RTTI_IsTypeOf(const Uuid& id) const override { return RTTI_IsContainType(id); }
        void RTTI_EnumTypes(RTTI_EnumCallback callback, void* userData) override { RTTI_EnumHierarchy(callback, userData); }
        const void* RTTI_AddressOf(const Uuid& id) const override;
        void* RTTI_AddressOf(const Uuid& id) override { return const_cast<void*>(static_cast<const SliceComponent*>(this)->RTTI_AddressOf(id)); }

        static ComponentDescriptor* CreateDescriptor() { return ComponentDescriptorDefault<SliceComponent>::CreateDescriptor(); }

        using EntityList = VQStd::vector<Entity*>;
        using EntityIdSet = VQStd::unordered_set<EntityId>;
        using EntityIdToEntityIdMap = VQStd::unordered_map<EntityId, EntityId>;
        using SliceInstanceId = Uuid;
        using DataFlagsTransformFunction = VQStd::function<DataPatch::Flags(DataPatch::Flags)>;
        using IsValidEntityFunction = VQStd::function<bool(EntityId)>;
        //! A slice asset's hint to the relative path of its file, for instantiating from files directly.
        using SliceAssetToSliceAssetPathMap = VQStd::unordered_map<VQStd::string, VQStd::string>;

        enum class InstantiateResult
        {
            Succeeded = 0,
            DependencyMissing = 1, //!< a referenced slice failed to instantiate
            DependencyCycle = 2, //!< a referenced slice is already being instantiated further up the chain, or nests too deep
        };

        //! Slices instantiated one inside the other: each level recurses, and a chain of distinct
        //! assets has no loop to stop it.
        static constexpr unsigned MaxNestedSliceDepth = 64;

        class SliceReference;
        class SliceInstance;

        //! One instance of one reference. Valid when both are set; equal when both pointers are.
        class SliceInstanceAddress
        {
        public:
            VQ_TYPE_INFO(SliceInstanceAddress, "{94142EA2-1319-44D5-82C8-A6D9D34A63BC}")

            SliceInstanceAddress() = default;
            SliceInstanceAddress(SliceReference* reference, SliceInstance* instance)
                : m_reference(reference)
                , m_instance(instance)
            {
            }

            bool operator==(const SliceInstanceAddress& rhs) const { return m_reference == rhs.m_reference && m_instance == rhs.m_instance; }
            bool operator!=(const SliceInstanceAddress& rhs) const { return !(*this == rhs); }

            bool IsValid() const { return m_reference && m_instance; }
            explicit operator bool() const { return IsValid(); }

            SliceReference* GetReference() { return m_reference; }
            const SliceReference* GetReference() const { return m_reference; }
            SliceInstance* GetInstance() { return m_instance; }
            const SliceInstance* GetInstance() const { return m_instance; }
            void SetReference(SliceReference* reference) { m_reference = reference; }
            void SetInstance(SliceInstance* instance) { m_instance = instance; }

        private:
            SliceReference* m_reference = nullptr;
            SliceInstance* m_instance = nullptr;
        };

        //! Hashes an asset reference by its id: maps keyed by slice assets tell them apart by id alone.
        struct AssetReferenceHash
        {
            std::size_t operator()(const Data::Asset<SliceAsset>& asset) const { return std::hash<Data::AssetId>()(asset.GetId()); }
        };
        struct AssetReferenceEqual
        {
            bool operator()(const Data::Asset<SliceAsset>& lhs, const Data::Asset<SliceAsset>& rhs) const { return lhs.GetId() == rhs.GetId(); }
        };

        //! Hashes an address by its two pointers, for maps from instances of one component to those of a clone.
        struct SliceInstanceAddressHash
        {
            std::size_t operator()(const SliceInstanceAddress& address) const
            {
                const std::size_t reference = std::hash<const void*>()(address.GetReference());
                return reference ^ (std::hash<const void*>()(address.GetInstance()) + 0x9e3779b9 + (reference << 6) + (reference >> 2));
            }
        };
        //! A source instance's address to that of its copy in a clone.
        using SliceInstanceToSliceInstanceMap = VQStd::unordered_map<SliceInstanceAddress, SliceInstanceAddress, SliceInstanceAddressHash>;

        //! Where an exposed entity lives: the instance it belongs to, or an empty address for the slice's own.
        struct EntityInfo
        {
            EntityInfo() = default;
            EntityInfo(Entity* entity, const SliceInstanceAddress& sliceAddress)
                : m_entity(entity)
                , m_sliceAddress(sliceAddress)
            {
            }

            Entity* m_entity = nullptr;
            SliceInstanceAddress m_sliceAddress;
        };
        using EntityInfoMap = VQStd::unordered_map<EntityId, EntityInfo>;

        //! One step of an entity's ancestry: its counterpart in the referenced slice and the instance that led there.
        struct Ancestor
        {
            Ancestor() = default;
            Ancestor(Entity* entity, const SliceInstanceAddress& sliceAddress)
                : m_entity(entity)
                , m_sliceAddress(sliceAddress)
            {
            }

            Entity* m_entity = nullptr;
            SliceInstanceAddress m_sliceAddress;
        };
        using EntityAncestorList = VQStd::vector<Ancestor>;

        //! Flag bytes (the data patch's flags) per entity, keyed by field address relative to the entity.
        //! An entity is present only while it has at least one non-zero byte. A validity function, when
        //! set, makes the checked setters refuse entities it rejects.
        class DataFlagsPerEntity
        {
        public:
            VQ_TYPE_INFO(DataFlagsPerEntity, "{57FE7B9E-B2AF-4F6F-9F8D-87F671E91C99}")
            VQ_CLASS_ALLOCATOR(DataFlagsPerEntity, SystemAllocator)

            using EntityToDataFlags = VQStd::unordered_map<EntityId, DataPatch::FlagsMap>;

            static void Reflect(ReflectContext* context);

            explicit DataFlagsPerEntity(const IsValidEntityFunction& isValidEntityFunction = nullptr);

            void SetIsValidEntityFunction(const IsValidEntityFunction& isValidEntityFunction);
            bool IsValidEntity(EntityId entityId) const;

            //! Copies (or takes) the other's flags; this object's validity function stays.
            void CopyDataFlagsFrom(const DataFlagsPerEntity& rhs);
            void CopyDataFlagsFrom(DataFlagsPerEntity&& rhs);

            //! ORs the other's non-zero bytes in, after an optional id remap (entities it lacks are skipped) and an
            //! optional transform of each byte. The validity function is not consulted.
            void ImportDataFlagsFrom(const DataFlagsPerEntity& from, const EntityIdToEntityIdMap* remapFromIdToId = nullptr,
                const DataFlagsTransformFunction& dataFlagsTransformFn = nullptr);

            //! The flags re-addressed relative to an instantiated container, after an optional id remap.
            DataPatch::FlagsMap GetDataFlagsForPatching(const EntityIdToEntityIdMap* remapFromIdToId = nullptr) const;

            //! Rekeys the flags through the map; entities without a mapping are dropped.
            void RemapEntityIds(const EntityIdToEntityIdMap& remapFromIdToId);

            //! The entity's flags, or one shared empty map.
            const DataPatch::FlagsMap& GetEntityDataFlags(EntityId entityId) const;
            //! False when the validity function rejects the entity; an empty map erases the entity.
            bool SetEntityDataFlags(EntityId entityId, const DataPatch::FlagsMap& dataFlags);
            //! Like `SetEntityDataFlags` without the validity check: undo restores flags of any entity.
            void SetEntityDataFlagsForUndo(EntityId entityId, const DataPatch::FlagsMap& dataFlags);
            bool ClearEntityDataFlags(EntityId entityId);

            DataPatch::Flags GetEntityDataFlagsAtAddress(EntityId entityId, const DataPatch::AddressType& dataAddress) const;
            //! A zero byte erases the address (and the entity once it has none left).
            bool SetEntityDataFlagsAtAddress(EntityId entityId, const DataPatch::AddressType& dataAddress, DataPatch::Flags flags);

            //! Erases the flags of every entity that is not in the list.
            void Cleanup(const EntityList& validEntities);

            //! The two address elements that put an entity's field under an instantiated container's entities.
            static DataPatch::AddressType GetContainerAddressPrefix(EntityId entityId);

            const EntityToDataFlags& GetAllEntityDataFlags() const { return m_entityToDataFlags; }

        private:
            friend class SliceComponent;

            EntityToDataFlags m_entityToDataFlags;
            IsValidEntityFunction m_isValidEntityFunction;
        };

        //! The object data patches are computed against and applied to: entities and metadata entities.
        class InstantiatedContainer
        {
        public:
            VQ_TYPE_INFO(InstantiatedContainer, "{05038EF7-9EF7-40D8-A29B-503D85B85AF8}")
            VQ_CLASS_ALLOCATOR(InstantiatedContainer, SystemAllocator)

            explicit InstantiatedContainer(bool deleteEntitiesOnDestruction = true);
            //! Gathers, without copying, what an instance of the component is made from: its entities, then the
            //! metadata entities of its instances and its own (the component is instantiated first).
            InstantiatedContainer(SliceComponent* component, bool deleteEntitiesOnDestruction);
            InstantiatedContainer(const InstantiatedContainer&) = delete;
            InstantiatedContainer& operator=(const InstantiatedContainer&) = delete;
            ~InstantiatedContainer();

            //! Deletes every entity and metadata entity, whatever the ownership; active metadata entities are
            //! announced as destroyed first.
            void DeleteEntities();
            //! Forgets every entity without deleting any.
            void ClearAndReleaseOwnership();

            EntityList m_entities;
            EntityList m_metadataEntities;
            bool m_ownsEntities = true;
        };

        class SliceInstance
        {
        public:
            VQ_TYPE_INFO(SliceInstance, "{E6F11FB3-E9BF-43BA-BD78-2A19F51D0ED3}")
            VQ_CLASS_ALLOCATOR(SliceInstance, SystemAllocator)

            //! The serializer makes instances with a random id, which a loaded "Id" then overwrites.
            explicit SliceInstance(const SliceInstanceId& id = Uuid::CreateRandom());
            //! Copies take the ids, the patch and the flags but never the entities, which have one owner; assigning
            //! over an instance destroys the entities it held.
            SliceInstance(const SliceInstance& rhs);
            SliceInstance& operator=(const SliceInstance& rhs);
            //! Moves the entities (the container and its metadata entity) over from another instance, destroying
            //! those this one held.
            void TakeEntitiesFrom(SliceInstance& rhs);
            SliceInstance(SliceInstance&& rhs) noexcept;
            ~SliceInstance();

            const SliceInstanceId& GetId() const { return m_instanceId; }
            InstantiatedContainer* GetInstantiated() const { return m_container; }
            const EntityIdToEntityIdMap& GetEntityIdMap() const { return m_baseToNewIdMap; }
            //! Instance entity id to base entity id; built on demand.
            const EntityIdToEntityIdMap& GetEntityIdToBaseMap() const
            {
                if (m_newToBaseCache.empty())
                {
                    BuildReverseLookUp();
                }
                return m_newToBaseCache;
            }
            const DataPatch& GetDataPatch() const { return m_dataPatch; }
            const DataFlagsPerEntity& GetDataFlags() const { return m_dataFlags; }
            DataFlagsPerEntity& GetDataFlags() { return m_dataFlags; }
            Entity* GetMetadataEntity() const { return m_metadataEntity; }

            //! The instance's flags under the base ids, relative to an instantiated container.
            DataPatch::FlagsMap GetDataFlagsForPatching() const;

            void BuildReverseLookUp() const;
            bool IsValidEntity(EntityId entityId) const;
            static IsValidEntityFunction GenerateValidEntityFunction(const SliceInstance* instance);

            // Kept up by the slice component and its references; everyone else reads through the accessors.
            InstantiatedContainer* m_container = nullptr;
            mutable EntityIdToEntityIdMap m_newToBaseCache;
            EntityIdToEntityIdMap m_baseToNewIdMap;
            DataPatch m_dataPatch;
            DataFlagsPerEntity m_dataFlags;
            SliceInstanceId m_instanceId;
            Entity* m_metadataEntity = nullptr;
        };

        //! Instances are told apart by the first eight bytes of their ids.
        struct SliceInstanceIdHash
        {
            std::size_t operator()(const SliceInstance& instance) const { return static_cast<std::size_t>(instance.GetId().GetHash()); }
        };
        struct SliceInstanceIdEqual
        {
            bool operator()(const SliceInstance& lhs, const SliceInstance& rhs) const { return lhs.GetId().GetHash() == rhs.GetId().GetHash(); }
        };
        using SliceInstances = VQStd::unordered_set<SliceInstance, SliceInstanceIdHash, SliceInstanceIdEqual>;

        class SliceReference
        {
        public:
            VQ_TYPE_INFO(SliceReference, "{F181B80D-44F0-4093-BB0D-C638A9A734BE}")
            VQ_CLASS_ALLOCATOR(SliceReference, SystemAllocator)

            SliceReference();
            //! Tells the walks over this reference's instances that it is gone.
            ~SliceReference();
            SliceReference(const SliceReference&) = default;
            SliceReference(SliceReference&&) = default;
            SliceReference& operator=(const SliceReference&) = default;
            SliceReference& operator=(SliceReference&&) = default;

            SliceInstances& GetInstances() { return m_instances; }
            const SliceInstances& GetInstances() const { return m_instances; }
            bool IsInstantiated() const { return m_instantiated; }
            const Data::Asset<SliceAsset>& GetSliceAsset() const { return m_asset; }
            SliceComponent* GetSliceComponent() const { return m_owner; }

            using IdMapper = IdUtils::Remapper<EntityId>::IdMapper;

            //! A new instance with that id and nothing else; null (asserted) when the id's key is taken.
            SliceInstance* CreateEmptyInstance(const SliceInstanceId& instanceId = Uuid::CreateRandom());
            //! The empty instance, or null (with an error, and no instance left) when an instantiated reference
            //! lacks its owner or a ready referenced slice, or when the caller needs an instantiated reference.
            SliceInstance* PrepareCreateInstance(const SliceInstanceId& instanceId, bool allowUninstantiated);
            //! Gives the entities inside `remapObject` their instance ids (own ids through the mapper or their
            //! generator, recorded base id to new id; then references through that map), indexes the instance
            //! and finds its metadata entity. Null, with an error and the instance removed, when the object, the
            //! serialize context, the container or its metadata entities are missing; a container that adopted its
            //! caller's entities lets go of them first, since they are still the caller's.
            SliceInstance* FinalizeCreateInstance(SliceInstance& instance, void* remapObject, const Uuid& remapTypeId, SerializeContext* context,
                const IdMapper& customMapper, bool adoptedEntities = false);
            //! A new instance; in an instantiated reference filled at once with a copy of the referenced slice
            //! under new ids (through the mapper when given), otherwise left empty until instantiation.
            SliceInstance* CreateInstance(const IdMapper& customMapper = nullptr, const SliceInstanceId& instanceId = Uuid::CreateRandom());
            //! An instance that adopts live entities, given the map from base ids to their ids; only copies of the
            //! referenced slice's metadata entities are made. Needs an instantiated reference.
            SliceInstance* CreateInstanceFromExistingEntities(
                const EntityList& entities, const EntityIdToEntityIdMap& assetToLiveIdMap, const SliceInstanceId& instanceId = Uuid::CreateRandom());
            //! A copy of one of this reference's instances under a random instance id and fresh entity ids,
            //! recording source id to clone id in the caller's map (entries already there are kept). The data
            //! patch is not copied: it is computed again from the live entities when the slice is saved.
            SliceInstance* CloneInstance(SliceInstance* instance, EntityIdToEntityIdMap& sourceToCloneEntityIdMap);
            //! Moves an instance held outside the reference back in; the outside copy gives up its container.
            void RestoreAndClearCachedInstance(SliceInstance& instance);
            //! Compares all sixteen bytes of the id.
            SliceInstance* FindInstance(const SliceInstanceId& instanceId);
            //! Destroys the instance with its container and entities; false for null (asserted) or a stranger.
            bool RemoveInstance(SliceInstance* instance);
            SliceInstances::iterator RemoveInstance(SliceInstances::iterator instanceIterator);
            //! Takes one entity out of an instance (the one the owner finds for it by default) with its flags and
            //! its base id; deletes it when asked. The owner's maps are left to the caller.
            bool RemoveEntity(EntityId entityId, bool deleteEntity, SliceInstance* instance = nullptr);
            //! Finds the instance's metadata entity (the copy of the referenced slice's own) and announces every
            //! metadata entity of the instance as created. False when a listener removed the instance meanwhile:
            //! it is gone, and nothing more is announced of it.
            bool FixUpMetadataEntityForSliceInstance(SliceInstance* instance);

            //! Instantiates the referenced slice, then every instance; true when the reference is instantiated.
            //! With a serialize context and a path map, the referenced slice is read from its file instead of
            //! taken from the asset manager.
            bool Instantiate(const ObjectStream::FilterDescriptor& filterDescriptor, SerializeContext* context,
                SliceAssetToSliceAssetPathMap* sliceAssetPathMap = nullptr);
            //! Gives the instance its container: a copy of the referenced slice under the instance's ids, with the
            //! instance's data patch applied when it has one.
            void InstantiateInstance(SliceInstance& instance, const ObjectStream::FilterDescriptor& filterDescriptor);
            //! Deletes every instance's container with its entities; the persisted data stays.
            void UnInstantiate();

            //! Sets every entity's own id in the container through the mapper, then every reference inside it;
            //! answers how many ids were set.
            static unsigned int ReplaceContainerEntityIds(InstantiatedContainer* container, const IdMapper& mapper, SerializeContext* context);

            //! Recomputes the data patches of every instance that has a container from its live entities.
            void ComputeDataPatch();
            //! The same for one instance of this reference; a stranger is reported and nothing changes.
            void ComputeDataPatch(SliceInstance* instance);
            //! Compares the live entities with the referenced slice's, both under base ids, and stores the patch;
            //! flags of entities that left the instance are dropped.
            void ComputeDataPatchForInstanceKnownToReference(SliceInstance& instance, SerializeContext* context, InstantiatedContainer& source);
            //! Appends where the entity came from, nearest first, through nested slices, up to `maxLevels`
            //! entries (0 counts as 1); false when no instance of this reference holds the entity.
            bool GetInstanceEntityAncestry(EntityId instanceEntityId, EntityAncestorList& ancestors, u32 maxLevels = 8) const;

            //! Enters the instance's entities and metadata entities in the owner's maps; ids already there keep
            //! their entries.
            void AddInstanceToEntityInfoMap(SliceInstance& instance);
            //! Erases the instance's entities and metadata entities from the owner's maps where they are built.
            void RemoveInstanceFromEntityInfoMap(SliceInstance& instance);

            // Kept up by the slice component; everyone else reads through the accessors.
            bool m_instantiated = false;
            SliceComponent* m_owner = nullptr;
            SliceInstances m_instances;
            Data::Asset<SliceAsset> m_asset;
        };
        using SliceList = VQStd::list<SliceReference>;
        //! Instances about to move into a component, grouped by the slice they are instances of.
        using SliceAssetToSliceInstancePtrs =
            VQStd::unordered_map<Data::Asset<SliceAsset>, VQStd::unordered_set<SliceInstance*>, AssetReferenceHash, AssetReferenceEqual>;
        //! Instances to park outside their references, grouped by the reference that holds them.
        using SliceReferenceToInstancePtrs = VQStd::unordered_map<SliceReference*, VQStd::unordered_set<SliceInstance*>>;

        //! What puts a removed slice entity back into its instance.
        class EntityRestoreInfo
        {
        public:
            VQ_TYPE_INFO(EntityRestoreInfo, "{AF2BE53F-C212-4BA4-880C-E1859BE75EA9}")

            EntityRestoreInfo() = default;
            EntityRestoreInfo(const Data::AssetId& assetId, const SliceInstanceId& instanceId, EntityId ancestorId,
                const DataPatch::FlagsMap& dataFlags)
                : m_assetId(assetId)
                , m_instanceId(instanceId)
                , m_ancestorId(ancestorId)
                , m_dataFlags(dataFlags)
            {
            }

            bool IsValid() const { return m_assetId.IsValid(); }

            Data::AssetId m_assetId;
            SliceInstanceId m_instanceId;
            EntityId m_ancestorId;
            DataPatch::FlagsMap m_dataFlags;
        };

        static void Reflect(ReflectContext* context);

        SliceComponent();

        //! Where an instance entity came from, for putting it back later; false (the record reset) for the slice's
        //! own entities and unknown ids.
        bool GetEntityRestoreInfo(const EntityId entityId, EntityRestoreInfo& restoreInfo);
        //! Puts a live entity (owned from then on) into the instance the record names, re-creating that instance
        //! under its old id when it is gone. The referenced slice must be loaded. With `isEntityAdd` the record's
        //! ancestor need not exist in the slice. Empty, with an error, when the entity cannot go back.
        SliceInstanceAddress RestoreEntity(Entity* entity, const EntityRestoreInfo& restoreInfo, bool isEntityAdd = false);
        //! Dissolves the reference: its instances' entities become own entities, except those from a slice nested
        //! deeper than the root's own nesting, which stay as instances of that slice under their ids. The root
        //! names the reference's instance to flatten against. False on the first failure; the work done stays.
        bool FlattenSlice(SliceReference* toFlatten, const EntityId& rootId);
        ~SliceComponent() override;

        //! Provides "Prefab"; follows the asset database when present.
        static void GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided);
        static void GetDependentServices(ComponentDescriptor::DependencyArrayType& dependent);

        //! While active the component follows the reloads of the slices it references.
        void Activate() override;
        void Deactivate() override;

        //! Takes the application's serialize context when the component has none, makes itself the owner of its
        //! references and listens to each referenced asset.
        void ListenForAssetChanges();
        //! The same for the whole tree of referenced slices; a reference without a loaded slice is reported.
        void ListenForDependentAssetChanges();
        //! A referenced slice changed. A slice with a file asks the asset manager to reload it; a slice that
        //! exists only in memory is rebuilt as a new asset whose instances follow the changed slices.
        void OnAssetReloaded(Data::Asset<Data::AssetData> asset) override;

        //! A copy through the serialize context, owned by the caller, whose instances hold copies of this
        //! component's live entities; each source instance's address is mapped to its copy when a map is given.
        //! The copy listens to nothing and has no owner asset. Null, with an error, when copying fails.
        SliceComponent* Clone(SerializeContext& serializeContext, SliceInstanceToSliceInstanceMap* sourceToCloneSliceInstanceMap = nullptr) const;

        //! The first reference to the asset, or a new one: connected to the asset, owned here and as
        //! instantiated as the component.
        SliceReference* AddOrGetSliceReference(const Data::Asset<SliceAsset>& sliceAsset);
        //! A new instance of the asset (filled at once when the reference is instantiated).
        SliceInstanceAddress AddSlice(const Data::Asset<SliceAsset>& sliceAsset, const SliceReference::IdMapper& customMapper = nullptr,
            const SliceInstanceId& sliceInstanceId = Uuid::CreateRandom());
        //! Moves a whole, not yet instantiated reference in; instantiated here when the component is.
        SliceReference* AddSlice(SliceReference& sliceReference);
        //! Destroys the first reference to the asset with its instances and entities.
        bool RemoveSlice(const Data::Asset<SliceAsset>& sliceAsset);
        bool RemoveSlice(const SliceReference* sliceReference);
        SliceList::iterator RemoveSliceReference(SliceList::iterator sliceReferenceIt);

        //! Moves one instance, container included, from its reference (of this or another component) under
        //! this component's reference to the same asset; the source reference stays, even when emptied.
        SliceInstanceAddress AddSliceInstance(SliceReference* sliceReference, SliceInstance* sliceInstance);
        //! Moves every listed instance in, replacing instances with the same id; empties the map and lists the
        //! moved instances.
        void AddSliceInstances(SliceAssetToSliceInstancePtrs& sliceInstances, VQStd::unordered_set<const SliceInstance*>& outAddedSliceInstances);
        //! Destroys the instance; a reference left without instances goes too.
        bool RemoveSliceInstance(SliceInstanceAddress sliceAddress);
        bool RemoveSliceInstance(SliceInstance* instance);

        //! A new instance of the asset made of this component's live entities, given the map from their ids to
        //! the asset's ids; empty, with a report, when the asset has no slice or no entity matches.
        SliceInstanceAddress AddSliceUsingExistingEntities(
            const Data::Asset<SliceAsset>& sliceAsset, const EntityIdToEntityIdMap& liveToAssetMap, const SliceInstanceId& sliceInstanceId = Uuid::CreateRandom());

        //! Takes ownership of the entity as one of the slice's own.
        void AddEntity(Entity* entity);
        //! Takes an own or instance entity out (deleting it when asked); an instance left empty is removed when asked.
        bool RemoveEntity(EntityId entityId, bool deleteEntity = true, bool removeEmptyInstance = true);
        bool RemoveEntity(Entity* entity, bool deleteEntity = true, bool removeEmptyInstance = true);
        //! Every own and instance entity out; the entity-info map is left empty, to be rebuilt on the next lookup.
        void RemoveAllEntities(bool deleteEntities = true, bool removeEmptyInstances = true);
        //! Lets go of an own entity without deleting it.
        void RemoveLooseEntity(EntityId entityId);
        // These three change only the list of own entities: nothing is deleted and the maps are not touched.
        void EraseEntities(const EntityList& entities);
        void AddEntities(const EntityList& entities);
        void ReplaceEntities(const EntityList& entities);

        using SliceInstanceAddressList = VQStd::vector<SliceInstanceAddress>;
        //! Which live entity of the source instance stands for which entity of a slice nested inside it: each base
        //! id of the sub-slice instance is carried up the ancestry (last level first) and looked up in the source
        //! instance's map; base id to live id, or live id to base id when flipped. Entries already there stay.
        static void GetMappingBetweenSubsliceAndSourceInstanceEntityIds(const SliceInstance* sourceSliceInstance,
            const SliceInstanceAddressList& sourceSubSliceInstanceAncestry, const SliceInstanceAddress& sourceSubSliceInstanceAddress,
            EntityIdToEntityIdMap& subSliceToLiveMappingResult, bool flipMapping = false);
        //! The part of an instance of this component that comes from a nested slice, copied into an instance of that
        //! slice of its own here; the copy keeps the live ids, or gets fresh ones (source id to copy id in the map).
        SliceInstanceAddress CloneAndAddSubSliceInstance(const SliceInstance* sourceSliceInstance,
            const SliceInstanceAddressList& sourceSubSliceInstanceAncestry, const SliceInstanceAddress& sourceSubSliceInstanceAddress,
            EntityIdToEntityIdMap* out_sourceToCloneEntityIdMap = nullptr, bool preserveIds = false);
        //! Fresh ids for every entity of the slice (metadata entities keep theirs), with every id map and flag bundle
        //! following; old id to new id goes to the map when given.
        void GenerateNewEntityIds(EntityIdToEntityIdMap* previousToNewIdMap = nullptr);
        //! Overlays the remapping on the destination: its keys take the remapping's values.
        static void ApplyEntityMapId(EntityIdToEntityIdMap& destination, const EntityIdToEntityIdMap& remapping);

        //! Parks instances outside their references (and references left without instances outside the list);
        //! their entities stay alive but leave the entity-info maps. What was parked before is destroyed.
        void RemoveAndCacheInstances(const SliceReferenceToInstancePtrs& instancesToRemove);
        //! Puts the parked references and instances back; instances whose reference is gone are destroyed.
        void RestoreCachedInstances();

        bool IsInstantiated() const { return m_slicesInstantiated.load(); }
        //! Turns the persisted references into live instances, referenced slices first. With partial
        //! instantiation allowed (the default) references that fail are dropped, with a warning, and the
        //! component counts as instantiated while one reference stands; repeated calls answer at once.
        InstantiateResult Instantiate(SerializeContext* context = nullptr, SliceAssetToSliceAssetPathMap* sliceAssetPathMap = nullptr);
        void AllowPartialInstantiation(bool allow) { m_allowPartialInstantiation = allow; }

        //! Each of these instantiates first and answers whether that succeeded; the lists are filled anyway.
        //! Instance entities come first, reference by reference, then the slice's own.
        bool GetEntities(EntityList& entities);
        bool GetEntityIds(EntityIdSet& entityIds);
        //! The own metadata entity of every instance (null for an instance without a container).
        bool GetInstanceMetadataEntities(EntityList& metadataEntities);
        //! Every metadata entity held by the instances, nested instances' included.
        bool GetAllInstanceMetadataEntities(EntityList& metadataEntities);
        //! The instances' metadata entities, then the slice's own.
        bool GetAllMetadataEntities(EntityList& metadataEntities);
        bool GetMetadataEntityIds(EntityIdSet& metadataEntityIds);

        //! Brings every instance's data patch up to date from the live entities (once instantiated) and drops
        //! flags of own entities that are gone; runs before the component is written.
        void PrepareSave();

        //! Gives the slice's metadata entity its record: the instances' metadata entities as children, the
        //! slice's entities as associated; then prunes stale associations of the instances' metadata entities.
        void InitMetadata();
        void CleanMetadataAssociations();
        const SliceList& GetInvalidSlices() const { return m_invalidSlices; }
        //! The first reference to the asset with that id (guid and sub id), or null.
        SliceReference* GetSlice(const Data::Asset<SliceAsset>& sliceAsset);
        SliceReference* GetSlice(const Data::AssetId& sliceAssetId);

        //! Every entity the component exposes, its own and its instances', by id; built on first use. Asserts
        //! unless the component is instantiated or allowed to be partly so.
        const EntityInfoMap& GetEntityInfoMap() const;
        //! Indexes the own entities, then every instance of every reference; the first entry of an id stays.
        void BuildEntityInfoMap();
        //! Rebuilds the maps only when they are built: an unbuilt map is built by the next lookup anyway.
        void RebuildEntityInfoMapIfNecessary();
        //! 0 until the component is instantiated, then the number of exposed entities.
        std::size_t GetInstantiatedEntityCount() const;

        Entity* FindEntity(EntityId entityId);
        //! The instance an entity belongs to; empty for own entities, unknown ids and the invalid id.
        SliceInstanceAddress FindSlice(EntityId entityId);
        //! Empty for a null entity and before instantiation.
        SliceInstanceAddress FindSlice(Entity* entity);
        //! Whether the entity is one of the slice's own rather than an instance's.
        bool IsNewEntity(EntityId entityId) const;

        //! The flags of an entity live with the instance that holds it, or with the slice for its own
        //! entities; null before instantiation (asserted) and for unknown entities.
        DataFlagsPerEntity* GetCorrectBundleOfDataFlags(EntityId entityId);
        const DataFlagsPerEntity* GetCorrectBundleOfDataFlags(EntityId entityId) const;
        //! The entity's flags, or one shared empty map.
        const DataPatch::FlagsMap& GetEntityDataFlags(EntityId entityId) const;
        bool SetEntityDataFlags(EntityId entityId, const DataPatch::FlagsMap& dataFlags);
        DataPatch::Flags GetEntityDataFlagsAtAddress(EntityId entityId, const DataPatch::AddressType& dataAddress) const;
        bool SetEntityDataFlagsAtAddress(EntityId entityId, const DataPatch::AddressType& dataAddress, DataPatch::Flags flags);
        //! The flags in effect for one field: the referenced slice's flags count as source flags, this slice's
        //! as target flags, and flags on a parent address reach the fields below it.
        DataPatch::Flags GetEffectOfEntityDataFlagsAtAddress(EntityId entityId, const DataPatch::AddressType& dataAddress) const;
        //! Merges this slice's flags as a slice that instantiates it sees them; the merge is kept until the flags
        //! of this slice change through `SetEntityDataFlags` or `SetEntityDataFlagsAtAddress`.
        void BuildDataFlagsForInstances() const;
        //! The merged flags of `BuildDataFlagsForInstances`, built first when needed.
        const DataFlagsPerEntity& GetDataFlagsForInstances() const;

        //! The chain of slice assets being instantiated on this thread, outermost first. Every push is paired
        //! with one pop by its caller.
        void PushInstantiateCycle(const Data::AssetId& assetId);
        //! True, with an error that shows the chain, when the asset is already being instantiated further up.
        bool CheckContainsInstantiateCycle(const Data::AssetId& assetId);
        //! True, with an error, when instantiating the asset would nest slices deeper than MaxNestedSliceDepth.
        bool CheckExceedsInstantiateDepth(const Data::AssetId& assetId);
        //! Pops the last asset pushed; asserts when it is not the given one.
        void PopInstantiateCycle(const Data::AssetId& assetId);

        //! Takes one instance's metadata entity out of its container and deletes it (announced when active),
        //! with its base id; false, with a report, when the id is no instance's metadata entity.
        bool RemoveMetaDataEntity(EntityId metaDataEntityId);

        //! Adds the asset ids of the referenced slices; the set doubles as the visited set, so that shared
        //! and cyclic references are walked once. Recursion walks only slices whose data is present.
        void GetReferencedSliceAssets(VQStd::unordered_set<Data::AssetId>& idSet, bool recurse = false);

        bool IsDynamic() const { return m_isDynamic; }
        void SetIsDynamic(bool isDynamic) { m_isDynamic = isDynamic; }
        SliceList& GetSlices() { return m_slices; }
        const SliceList& GetSlices() const { return m_slices; }
        //! The slice's own entities (no instance entities).
        const EntityList& GetNewEntities() const { return m_entities; }
        Entity* GetMetadataEntity() { return &m_metadataEntity; }
        const DataFlagsPerEntity& GetDataFlagsForNewEntities() const { return m_dataFlagsForNewEntities; }
        DataFlagsPerEntity& GetDataFlagsForNewEntities() { return m_dataFlagsForNewEntities; }
        Data::AssetData* GetOwnerAsset() const { return m_ownerAsset; }
        void SetOwnerAsset(Data::AssetData* ownerAsset) { m_ownerAsset = ownerAsset; }
        SerializeContext* GetSerializeContext() const { return m_serializeContext; }
        void SetSerializeContext(SerializeContext* context) { m_serializeContext = context; }

    private:
        using CachedInstanceMap = VQStd::unordered_map<Data::Asset<SliceAsset>, SliceInstances, AssetReferenceHash, AssetReferenceEqual>;

        friend class SliceComponentSerializationEvents;
        friend class SliceAssetHandler;
        // Tests build components in memory (own entities, instantiated state) without going through slice files.
        friend struct SliceComponentTestAccess;

        //! Drops the merged flags after a change of this slice's flags; always true.
        bool InvalidateDataFlagsForInstances();
        //! Removes the instance, then the reference when that left it empty and it is still this component's.
        void RemoveInstanceAndEmptiedReference(SliceReference& reference, SliceInstance& instance);

        Data::AssetData* m_ownerAsset = nullptr;
        SerializeContext* m_serializeContext = nullptr;
        mutable EntityInfoMap m_entityInfoMap;
        mutable EntityInfoMap m_metadataEntityInfoMap;
        EntityList m_entities;
        SliceList m_slices;
        CachedInstanceMap m_cachedInstances;
        SliceList m_cachedSlices;
        SliceList m_invalidSlices;
        Entity m_metadataEntity;
        DataFlagsPerEntity m_dataFlagsForNewEntities;
        mutable DataFlagsPerEntity m_cachedDataFlagsForInstances;
        mutable bool m_cachedDataFlagsValid = false;
        //! The count of flag changes of all slices when the merged flags were built.
        mutable u64 m_cachedDataFlagsChange = 0;
        std::atomic<bool> m_slicesInstantiated{ false };
        bool m_allowPartialInstantiation = true;
        bool m_isDynamic = false;
        Data::AssetFilterCB m_assetLoadFilter;
        u32 m_assetLoadFilterFlags = 0;
        mutable std::recursive_mutex m_instantiateMutex;
        // One chain per thread, so that slices instantiated on different threads at once do not see each other's.
        static thread_local VQStd::vector<Data::AssetId> m_instantiateCycleChecker;
    };
} // namespace VQ

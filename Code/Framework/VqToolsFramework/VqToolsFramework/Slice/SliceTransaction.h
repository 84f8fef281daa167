#pragma once
// The one way the editor tooling changes a slice file. A transaction is opened
// for a new slice, a push into an existing slice, or an overwrite of one; it is
// filled with live entities, single fields of live entities, whole slice
// instances and removals, and committed once, which writes the file. Until the
// commit nothing on disk changes and live entities are only read: every change
// goes to a private working copy of the slice. The transaction also records
// how the ids of live entities map to the ids they will have in the saved
// slice; a caller reads these maps from its pre-save or post-save callback,
// since a successful commit empties them.
//
// Every building operation returns a Result with a complete, user-readable
// error text and adds nothing when it fails; begin operations report through
// the trace (window "SliceTransaction") and return an empty pointer. Main
// thread only, apart from the reference count.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/Slice/SliceAsset.h>
#include <VqCore/Slice/SliceComponent.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>
#include <VqCore/std/string/string.h>

#include <atomic>
#include <functional>

namespace VQ
{
    class Entity;
    class SerializeContext;
}

namespace VqToolsFramework
{
    namespace SliceUtilities
    {
        class SliceTransaction
        {
        public:
            using TransactionPtr = VQStd::intrusive_ptr<SliceTransaction>;
            using SliceAssetPtr = VQ::Data::Asset<VQ::SliceAsset>;
            using Result = VQ::Outcome<void, VQStd::string>;
            //! Sees and may change the asset about to be saved; a failure aborts the commit.
            using PreSaveCallback = std::function<Result(TransactionPtr, const char* fullPath, SliceAssetPtr& asset)>;
            //! Runs after the file was written.
            using PostSaveCallback = std::function<void(TransactionPtr, const char* fullPath, const SliceAssetPtr& asset)>;
            using EntityIdToEntityIdMap = VQ::SliceComponent::EntityIdToEntityIdMap;
            //! A field of an entity, as the instance data hierarchy addresses it; empty for the whole entity.
            using FieldAddress = VQStd::vector<VQ::u64>;

            enum class TransactionKind : VQ::u32
            {
                Idle = 0,
                NewSlice = 1,
                SlicePush = 2,
                SliceOverwrite = 3,
            };

            //! Flags of BeginNewSlice.
            enum SliceCreationFlags : VQ::u32
            {
                CreateAsDynamicSlice = 1 << 0,
            };
            //! Flags of AddEntity.
            enum SliceAddEntityFlags : VQ::u32
            {
                //! Copy the entity as a plain entity even when it belongs to a slice instance.
                AddAsPlainEntity = 1 << 0,
            };
            //! Flags of Commit.
            enum SliceCommitFlags : VQ::u32
            {
                //! Write the file directly, without an undo command.
                CommitWithoutUndo = 1 << 0,
            };

            //! What goes into the slice of one live slice instance.
            struct SliceInstanceToPush
            {
                bool m_includeEntireInstance = false;
                //! Live ids of the instance's entities that go in when not the whole instance does.
                VQStd::unordered_set<VQ::EntityId> m_includedEntityIds;
                //! The live address when recorded; the instance's address inside the
                //! working slice once a commit has cloned the asset.
                VQ::SliceComponent::SliceInstanceAddress m_instanceAddress;
            };

            //! A slice named `sliceName` ("Slice" when null) with a fresh asset id.
            static TransactionPtr BeginNewSlice(const char* sliceName, VQ::SerializeContext* serializeContext = nullptr, VQ::u32 sliceCreationFlags = 0);
            //! The target must be loaded. The flags are not used.
            static TransactionPtr BeginSlicePush(const SliceAssetPtr& asset, VQ::SerializeContext* serializeContext = nullptr, VQ::u32 slicePushFlags = 0);
            //! The target must be loaded; its slice component is replaced by a copy of `overwriteComponent`.
            static TransactionPtr BeginSliceOverwrite(
                const SliceAssetPtr& asset, const VQ::SliceComponent& overwriteComponent, VQ::SerializeContext* serializeContext = nullptr);

            //! Push only: the whole live entity goes into its counterpart in the target.
            Result UpdateEntity(VQ::Entity* entity);
            Result UpdateEntity(const VQ::EntityId& entityId);
            //! Push only: one field of the live entity goes into its counterpart in the target.
            Result UpdateEntityField(VQ::Entity* entity, const FieldAddress& fieldNodeAddress);
            Result UpdateEntityField(const VQ::EntityId& entityId, const FieldAddress& fieldNodeAddress);

            //! Adds a live entity: as a plain copy with a new id, or (when it belongs
            //! to a slice instance and may) together with its instance. In a push the
            //! entity must hang below an entity of the target slice.
            Result AddEntity(const VQ::Entity* entity, VQ::u32 addEntityFlags = 0);
            Result AddEntity(VQ::EntityId entityId, VQ::u32 addEntityFlags = 0);
            //! Adds a whole live slice instance; once only.
            Result AddSliceInstance(const VQ::SliceComponent::SliceInstanceAddress& sliceAddress);

            //! Push only: the entity is taken out of the slice when the transaction is committed.
            Result RemoveEntity(VQ::Entity* entity);
            Result RemoveEntity(VQ::EntityId entityId);

            //! Writes the slice file of the target asset (its source path from the asset system).
            Result Commit(const VQ::Data::AssetId& targetAssetId, const PreSaveCallback& preSaveCallback,
                const PostSaveCallback& postSaveCallback, VQ::u32 sliceCommitFlags = 0);
            //! Writes the slice file at `fullPath`; a success resets the transaction to Idle.
            Result Commit(const char* fullPath, const PreSaveCallback& preSaveCallback, const PostSaveCallback& postSaveCallback,
                VQ::u32 sliceCommitFlags = 0);

            const EntityIdToEntityIdMap& GetLiveToAssetEntityIdMap() const { return m_liveToAssetIdMap; }
            //! An existing entry for the same live id stays.
            void AddLiveToAssetEntityIdMapping(const VQStd::pair<VQ::EntityId, VQ::EntityId>& mapping);
            //! Live id of every added entity to the id of its copy (or itself, when added with its instance).
            const EntityIdToEntityIdMap& GetAddedEntityIdRemaps() const { return m_addedEntityIdRemaps; }

            //! The id in the target slice that the live entity corresponds to, or the
            //! invalid id; fills `liveToAssetIdMap` with the ids of the entity's
            //! instance, level by level, on the way. Instances of the slice
            //! `ignoreSliceInstance` names are not searched.
            VQ::EntityId FindTargetAncestorAndUpdateInstanceIdMap(VQ::EntityId entityId, EntityIdToEntityIdMap& liveToAssetIdMap,
                const VQ::SliceComponent::SliceInstanceAddress* ignoreSliceInstance = nullptr) const;

            TransactionKind GetKind() const { return m_transactionType; }
            const SliceAssetPtr& GetTargetAsset() const { return m_targetAsset; }
            const SliceAssetPtr& GetWorkingAsset() const { return m_transactionAsset; }
            using SliceInstanceToPushMap = VQStd::unordered_map<VQ::SliceComponent::SliceInstanceAddress, SliceInstanceToPush,
                VQ::SliceComponent::SliceInstanceAddressHash>;
            const SliceInstanceToPushMap& GetInstancesToPush() const { return m_addedSliceInstances; }

            void add_ref();
            void release();

        private:
            struct EntityFieldPush
            {
                VQ::EntityId m_targetEntityId;
                VQ::EntityId m_sourceEntityId;
                FieldAddress m_fieldNodeAddress;
            };

            explicit SliceTransaction(VQ::SerializeContext* serializeContext);
            ~SliceTransaction();
            SliceTransaction(const SliceTransaction&) = delete;
            SliceTransaction& operator=(const SliceTransaction&) = delete;

            //! A push (no replacement component) or an overwrite of a loaded slice.
            static TransactionPtr BeginEditOfExistingSlice(const SliceAssetPtr& asset, const VQ::SliceComponent* overwriteComponent,
                VQ::SerializeContext* serializeContext, const char* noContextMessage);
            //! The working slice's component; null for a committed transaction.
            VQ::SliceComponent* WorkingComponent() const;
            //! As FindTargetAncestorAndUpdateInstanceIdMap; with `reachedTarget`, whether the id found lies in the
            //! target is told to the caller instead of being reported.
            VQ::EntityId FindTargetAncestor(VQ::EntityId entityId, EntityIdToEntityIdMap& liveToAssetIdMap,
                const VQ::SliceComponent::SliceInstanceAddress* ignoreSliceInstance, bool* reachedTarget) const;

            Result PushEntity(VQ::Entity* entity, const FieldAddress& fieldNodeAddress, const char* wrongKindMessage);
            SliceAssetPtr CloneAssetForSave();
            Result PreSave(const char* fullPath, SliceAssetPtr& asset, const PreSaveCallback& preSaveCallback, VQ::u32 sliceCommitFlags);
            Result ApplyRemovals(VQ::SliceComponent& component) const;
            Result ApplyFieldPushes(VQ::SliceComponent& component) const;
            void Reset();

            TransactionKind m_transactionType = TransactionKind::Idle;
            VQ::SerializeContext* m_serializeContext = nullptr;
            SliceAssetPtr m_targetAsset;
            SliceAssetPtr m_transactionAsset;
            SliceInstanceToPushMap m_addedSliceInstances;
            VQStd::vector<EntityFieldPush> m_entitiesToPush;
            VQStd::vector<VQ::EntityId> m_entitiesToRemove;
            EntityIdToEntityIdMap m_liveToAssetIdMap;
            EntityIdToEntityIdMap m_addedEntityIdRemaps;
            std::atomic<int> m_refCount{ 0 };
        };

        namespace Internal
        {
            //! A failed result whose text is formatted as printf would.
            template<class... Args>
            SliceTransaction::Result FailWith(const char* format, const Args&... args)
            {
                return SliceTransaction::Result::Failure(VQStd::string::format(format, args...));
            }
        } // namespace Internal
    } // namespace SliceUtilities
} // namespace VqToolsFramework

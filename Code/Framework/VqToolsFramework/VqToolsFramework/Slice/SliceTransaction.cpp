/*
 * Gathers changes to a slice in a private working asset and in lists of pending work, apart from
 * the loaded target. A Begin function makes the working asset and sets the transaction's kind,
 * which the add, update and remove calls check before they record anything. Two maps tie live
 * entities to the slice: m_liveToAssetIdMap gives the id each one has there, and
 * m_addedEntityIdRemaps tells which were added and how. Ownership and parent queries can run
 * editor code that changes this same transaction, so its state is checked again after them. Reset
 * puts it back to idle.
 */
#include <VqToolsFramework/Slice/SliceTransaction.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>

#include <VqFramework/Entity/SliceEntityOwnershipServiceBus.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Slice/SliceBus.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace VqToolsFramework::SliceUtilities
{
    namespace
    {
        using Result = SliceTransaction::Result;

        // A context that was given is returned as it is. The result can still be null when the
        // application does not answer, so the Begin functions check it.
        VQ::SerializeContext* ResolveSerializeContext(VQ::SerializeContext* given)
        {
            if (given == nullptr)
            {
                VQ::ComponentApplicationBus::BroadcastResult(given, &VQ::ComponentApplicationRequests::GetSerializeContext);
            }
            return given;
        }

        // An id without a live entity gives null, which PushEntity and AddEntity turn into a
        // failure; the overloads that take an id rely on that.
        VQ::Entity* FindLiveEntity(const VQ::EntityId& id)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, id);
            return entity;
        }

        // An entity that belongs to no slice instance leaves the address as constructed, which
        // callers recognise with IsValid.
        VQ::SliceComponent::SliceInstanceAddress OwningSliceOf(const VQ::EntityId& id)
        {
            VQ::SliceComponent::SliceInstanceAddress address;
            VqFramework::SliceEntityRequestBus::EventResult(address, id, &VqFramework::SliceEntityRequests::GetOwningSlice);
            return address;
        }

        VQ::EntityId SliceHierarchyParentOf(const VQ::EntityId& id)
        {
            VQ::EntityId parent;
            VQ::SliceEntityHierarchyRequestBus::EventResult(parent, id, &VQ::SliceEntityHierarchyInterface::GetSliceEntityParentId);
            return parent;
        }

        Result Fail(const char* text)
        {
            return Result::Failure(VQStd::string(text));
        }

        // The asset pointer is tested first because the other two are reached through it.
        // MakeWorkingCopy and BeginEditOfExistingSlice use the entity and the component without
        // testing them again.
        bool IsPushable(const SliceTransaction::SliceAssetPtr& target)
        {
            return target.Get() && target.Get()->GetEntity() && target.Get()->GetComponent();
        }
    } // namespace

    SliceTransaction::SliceTransaction(VQ::SerializeContext* serializeContext)
        : m_serializeContext(ResolveSerializeContext(serializeContext))
    {
        VQ_Assert(m_serializeContext, "No serialize context was provided, and none could be found.");
    }

    SliceTransaction::~SliceTransaction() = default;

    void SliceTransaction::add_ref()
    {
        m_refCount.fetch_add(1);
    }

    void SliceTransaction::release()
    {
        // fetch_sub returns the count before the subtraction. With two holders the first release
        // sees 2 and leaves the object alone, and the second sees 1 and deletes it, so a
        // transaction must be created with new and not be used after its last release.
        if (m_refCount.fetch_sub(1) == 1)
        {
            delete this;
        }
    }

    // Null once Reset has let the working asset go, so callers must first make sure that the
    // transaction is not idle.
    VQ::SliceComponent* SliceTransaction::WorkingComponent() const
    {
        return m_transactionAsset.Get() ? m_transactionAsset.Get()->GetComponent() : nullptr;
    }

    SliceTransaction::TransactionPtr SliceTransaction::BeginNewSlice(const char* sliceName, VQ::SerializeContext* serializeContext, VQ::u32 sliceCreationFlags)
    {
        serializeContext = ResolveSerializeContext(serializeContext);
        if (!serializeContext)
        {
            VQ_Assert(false, "Failed to retrieve serialize context.");
            return {};
        }

        // The transaction pointer owns the object from here on, so the early return below frees
        // it. m_targetAsset is not set, since a new slice has no existing asset to replace.
        TransactionPtr transaction(new SliceTransaction(serializeContext));
        auto* root = new VQ::Entity(VQ::Entity::MakeId(), sliceName ? sliceName : "Slice");
        transaction->m_transactionAsset = VQ::Data::AssetManager::Instance().CreateAsset(
            VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::SliceAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::QueueLoad);
        auto* component = new VQ::SliceComponent();
        root->AddComponent(component);
        component->SetIsDynamic((sliceCreationFlags & CreateAsDynamicSlice) != 0);
        // Once SetData succeeds the asset owns the root. Until then the root is still ours, and
        // deleting it also deletes the component added to it.
        if (!transaction->m_transactionAsset.Get() || !transaction->m_transactionAsset.Get()->SetData(root, component))
        {
            delete root;
            VQ_Error("SliceTransaction", false, "Unable to create the asset of the new slice.");
            return {};
        }
        // Set only when the working asset has its root and component, because AddEntity uses
        // WorkingComponent without a null test on the strength of the kind.
        transaction->m_transactionType = TransactionKind::NewSlice;
        return transaction;
    }

    namespace
    {
        //! The working asset of a push or overwrite: a new asset with the target's
        //! id whose root entity owns a copy of `source`; empty when no copy can be made.
        SliceTransaction::SliceAssetPtr MakeWorkingCopy(
            const SliceTransaction::SliceAssetPtr& target, const VQ::SliceComponent& source, VQ::SerializeContext& serializeContext)
        {
            // Cloned before anything else is allocated, so a failure leaves nothing to free.
            VQ::SliceComponent* clone = source.Clone(serializeContext);
            if (!clone)
            {
                return {};
            }
            const VQ::Entity* targetRoot = target.Get()->GetEntity();
            // The copy keeps the id and name of the target's root, so the root entity stays the
            // same one across the edit.
            auto* root = new VQ::Entity(targetRoot->GetId(), targetRoot->GetName());
            root->AddComponent(clone);
            // Built directly and not through the asset manager, because the target is already
            // loaded under this id. FindTargetAncestor compares ids, not asset objects, so live
            // instances of the target still count as instances of this copy.
            auto* working = new VQ::SliceAsset(target.GetId());
            working->SetData(root, root->FindComponent<VQ::SliceComponent>());
            return SliceTransaction::SliceAssetPtr(working, VQ::Data::AssetLoadBehavior::QueueLoad);
        }
    } // namespace

    SliceTransaction::TransactionPtr SliceTransaction::BeginSlicePush(const SliceAssetPtr& asset, VQ::SerializeContext* serializeContext, VQ::u32 /*slicePushFlags*/)
    {
        return BeginEditOfExistingSlice(asset, nullptr, serializeContext, "Failed to retrieve serialize context.");
    }

    SliceTransaction::TransactionPtr SliceTransaction::BeginSliceOverwrite(
        const SliceAssetPtr& asset, const VQ::SliceComponent& overwriteComponent, VQ::SerializeContext* serializeContext)
    {
        return BeginEditOfExistingSlice(asset, &overwriteComponent, serializeContext, "Failed to retrieve serialize context");
    }

    // A null overwrite component means a push, which starts from a copy of what the target holds
    // now. Otherwise the copy starts from the given component, and the target supplies only its
    // asset id and the id and name of its root.
    SliceTransaction::TransactionPtr SliceTransaction::BeginEditOfExistingSlice(const SliceAssetPtr& asset,
        const VQ::SliceComponent* overwriteComponent, VQ::SerializeContext* serializeContext, const char* noContextMessage)
    {
        serializeContext = ResolveSerializeContext(serializeContext);
        if (!serializeContext)
        {
            VQ_Assert(false, "%s", noContextMessage);
            return {};
        }
        if (!IsPushable(asset))
        {
            VQ_Error("SliceTransaction", false, "Target asset is not loaded. Ensure the asset is loaded before attempting a push transaction.");
            return {};
        }
        // Sent before the copy is taken, so in a push whatever a listener changes in the target
        // while handling it becomes part of the copy. The copy can still fail afterwards, so the
        // notification does not prove that a transaction exists.
        VQ::SliceAssetSerializationNotificationBus::Broadcast(&VQ::SliceAssetSerializationNotifications::OnSlicePushStarting, asset.GetId());

        TransactionPtr transaction(new SliceTransaction(serializeContext));
        transaction->m_targetAsset = asset;
        transaction->m_transactionAsset =
            MakeWorkingCopy(asset, overwriteComponent ? *overwriteComponent : *asset.Get()->GetComponent(), *serializeContext);
        // Without its private copy a transaction would have nothing to add entities to or to save.
        if (!transaction->m_transactionAsset.Get())
        {
            VQ_Error("SliceTransaction", false, "Unable to copy the target slice for the transaction.");
            return {};
        }
        transaction->m_transactionType = overwriteComponent ? TransactionKind::SliceOverwrite : TransactionKind::SlicePush;
        return transaction;
    }

    Result SliceTransaction::UpdateEntity(VQ::Entity* entity)
    {
        // The empty field address stands for the entity as a whole.
        return PushEntity(entity, FieldAddress(), "UpdateEntity() is only valid during push transactions, not creation transactions.");
    }

    Result SliceTransaction::UpdateEntity(const VQ::EntityId& entityId)
    {
        return UpdateEntity(FindLiveEntity(entityId));
    }

    Result SliceTransaction::UpdateEntityField(const VQ::EntityId& entityId, const FieldAddress& fieldNodeAddress)
    {
        return UpdateEntityField(FindLiveEntity(entityId), fieldNodeAddress);
    }

    Result SliceTransaction::UpdateEntityField(VQ::Entity* entity, const FieldAddress& fieldNodeAddress)
    {
        return PushEntity(
            entity, fieldNodeAddress, "UpdateEntityField() is only valid during push transactions, not creation transactions.");
    }

    // Records a push without reading any values: the entry holds the entity's id in the target,
    // its live id and the field address. The caller supplies the text for a wrong kind so that the
    // message names the method that was called.
    Result SliceTransaction::PushEntity(VQ::Entity* entity, const FieldAddress& fieldNodeAddress, const char* wrongKindMessage)
    {
        if (!entity)
        {
            return Fail("Null source entity for push.");
        }
        if (m_transactionType != TransactionKind::SlicePush)
        {
            return Fail(wrongKindMessage);
        }
        // This maps the other entities of the same instance as well, not just the one being
        // pushed.
        const VQ::EntityId targetId = FindTargetAncestorAndUpdateInstanceIdMap(entity->GetId(), m_liveToAssetIdMap);
        // The search asks the editor who owns the entity, and editor code may have committed this transaction meanwhile:
        // it is no push any more, and the ids the search went on to map belong to no transaction either.
        if (m_transactionType != TransactionKind::SlicePush)
        {
            m_liveToAssetIdMap.clear();
            return Fail(wrongKindMessage);
        }
        if (!targetId.IsValid())
        {
            return Internal::FailWith("Unable to locate entity %s [%llu] in target slice.", entity->GetName().c_str(),
                static_cast<unsigned long long>(static_cast<VQ::u64>(entity->GetId())));
        }
        // One entity may be listed several times, for instance once for each of two fields.
        m_entitiesToPush.push_back({ targetId, entity->GetId(), fieldNodeAddress });
        return Result::Success();
    }

    VQ::EntityId SliceTransaction::FindTargetAncestorAndUpdateInstanceIdMap(VQ::EntityId entityId, EntityIdToEntityIdMap& liveToAssetIdMap,
        const VQ::SliceComponent::SliceInstanceAddress* ignoreSliceInstance) const
    {
        // With no flag to report a miss through, the search logs an error instead and still
        // returns the last id it reached.
        return FindTargetAncestor(entityId, liveToAssetIdMap, ignoreSliceInstance, nullptr);
    }

    // Finds the id that a live entity has in the target slice by following its chain of slice
    // ancestors, and fills the map on the way. An invalid id means that there is no mapping at
    // all. A valid one may still belong to a slice other than the target, which is what
    // reachedTarget tells.
    VQ::EntityId SliceTransaction::FindTargetAncestor(VQ::EntityId entityId, EntityIdToEntityIdMap& liveToAssetIdMap,
        const VQ::SliceComponent::SliceInstanceAddress* ignoreSliceInstance, bool* reachedTarget) const
    {
        if (reachedTarget)
        {
            *reachedTarget = false;
        }
        VQ::SliceComponent* working = WorkingComponent();
        // An id that is already one of the working slice's own needs no translation, and the map
        // is left alone.
        if (working && working->FindEntity(entityId))
        {
            if (reachedTarget)
            {
                *reachedTarget = true;
            }
            return entityId;
        }

        const VQ::SliceComponent::SliceInstanceAddress owning = OwningSliceOf(entityId);
        if (!owning.IsValid())
        {
            return VQ::EntityId();
        }
        // The comparison is by slice asset, not by instance, so another instance of the same slice
        // is passed over too. AddEntity uses this to keep climbing past parents that come from the
        // added entity's own slice.
        if (ignoreSliceInstance && ignoreSliceInstance->IsValid() &&
            owning.GetReference()->GetSliceAsset().GetId() == ignoreSliceInstance->GetReference()->GetSliceAsset().GetId())
        {
            return VQ::EntityId();
        }

        const VQ::Data::AssetId workingId = m_transactionAsset.GetId();
        bool found = false;
        // Without instantiated entities the loop is skipped, and only a mapping already in the map
        // can give an answer.
        const VQ::SliceComponent::InstantiatedContainer* container = owning.GetInstance()->GetInstantiated();
        if (container)
        {
            // Every entity of the instance is mapped, so that references to its siblings can be
            // translated later as well.
            for (const VQ::Entity* instanceEntity : container->m_entities)
            {
                const VQ::EntityId liveId = instanceEntity->GetId();
                VQ::SliceComponent::EntityAncestorList ancestors;
                // The limit is the largest value there is, so the ancestry is not cut short in
                // deeply nested slices.
                owning.GetReference()->GetInstanceEntityAncestry(liveId, ancestors, std::numeric_limits<VQ::u32>::max());
                for (const VQ::SliceComponent::Ancestor& ancestor : ancestors)
                {
                    const VQ::SliceComponent::SliceInstance* ancestorInstance = ancestor.m_sliceAddress.GetInstance();
                    if (!ancestorInstance)
                    {
                        continue;
                    }
                    // Builds the reverse lookup when it is still empty.
                    const EntityIdToEntityIdMap& reverse = ancestorInstance->GetEntityIdToBaseMap();
                    // Each ancestor carries the id one level further. If the first maps live id
                    // 100 to 20 and the next, the target, maps 20 to 7, the entry goes from 100 ->
                    // 20 to 100 -> 7. An ancestor that does not know the id leaves the entry as it
                    // is.
                    auto mapped = liveToAssetIdMap.find(liveId);
                    if (mapped != liveToAssetIdMap.end())
                    {
                        auto base = reverse.find(mapped->second);
                        if (base != reverse.end())
                        {
                            mapped->second = base->second;
                        }
                    }
                    else
                    {
                        auto base = reverse.find(liveId);
                        if (base != reverse.end())
                        {
                            liveToAssetIdMap[liveId] = base->second;
                        }
                    }
                    // The walk must stop at the target: one more step would turn the id into that
                    // of a slice the target is itself built from.
                    if (ancestor.m_sliceAddress.GetReference()->GetSliceAsset().GetId() == workingId)
                    {
                        found = true;
                        break;
                    }
                }
            }
        }

        auto result = liveToAssetIdMap.find(entityId);
        if (result == liveToAssetIdMap.end())
        {
            return VQ::EntityId();
        }
        // A caller that passed the flag judges a miss for itself and gets no error message, which
        // suits AddEntity, where misses are ordinary while it climbs the parents.
        if (reachedTarget)
        {
            *reachedTarget = found;
        }
        else if (!found)
        {
            VQ_Error("SliceTransaction", false, "Failed to locate ancestor in target asset for entity [%llu]. Some Id references may not be updated.",
                static_cast<unsigned long long>(static_cast<VQ::u64>(entityId)));
        }
        return result->second;
    }

    Result SliceTransaction::AddEntity(VQ::EntityId entityId, VQ::u32 addEntityFlags)
    {
        return AddEntity(FindLiveEntity(entityId), addEntityFlags);
    }

    // An entity enters in one of two ways: as a plain copy under a new id, held by the working
    // component, or as a member of its slice instance, noted by its live id. Both ways enter it in
    // m_addedEntityIdRemaps, which is why adding it again succeeds and changes nothing.
    Result SliceTransaction::AddEntity(const VQ::Entity* entity, VQ::u32 addEntityFlags)
    {
        if (!entity)
        {
            return Fail("Invalid entity passed to AddEntity().");
        }
        if (m_transactionType == TransactionKind::Idle)
        {
            return Fail("AddEntity() is only valid during during a transaction. This transaction may've already been committed.");
        }

        const VQ::EntityId liveId = entity->GetId();
        // Already in the slice, as a copy or with its instance: a second copy would be saved beside the first,
        // with nothing mapped to it.
        if (m_addedEntityIdRemaps.find(liveId) != m_addedEntityIdRemaps.end())
        {
            return Result::Success();
        }
        const VQ::SliceComponent::SliceInstanceAddress owning = OwningSliceOf(liveId);

        bool placed = false;
        bool ended = true;
        EntityIdToEntityIdMap placement;
        // New slices and overwrites skip this search, so there an entity may be added without any
        // parent in the slice.
        if (m_transactionType == TransactionKind::SlicePush)
        {
            // The entity must hang below an entity of the target, so that it has a place in it.
            ended = VisitParentChain(liveId, SliceHierarchyParentOf,
                [this, liveId, &owning, &placed, &placement](const VQ::EntityId& parent)
                {
                    // The walk can hand over the entity itself, which cannot vouch for its own
                    // place. Returning true goes on to the next parent, and false ends the walk.
                    if (parent == liveId)
                    {
                        return true;
                    }
                    // A parent counts only when it lies in the target: one that belongs to another slice's
                    // instance still yields the ids of that slice, which have no place in the target.
                    EntityIdToEntityIdMap found;
                    bool inTarget = false;
                    placed = FindTargetAncestor(parent, found, &owning, &inTarget).IsValid() && inTarget;
                    if (placed)
                    {
                        // Only the mappings of the parent that gave the place are kept; those of
                        // parents that missed go with the local map. They wait in placement until
                        // the kind has been checked again, so none is written into a finished
                        // transaction.
                        placement = std::move(found);
                    }
                    return !placed;
                });
        }
        // The ownership and hierarchy queries reach editor code, which may have committed this transaction or added
        // the entity itself meanwhile: going on would copy into a working slice that is gone, or copy the entity twice.
        if (m_transactionType == TransactionKind::Idle)
        {
            return Fail("AddEntity() is only valid during during a transaction. This transaction may've already been committed.");
        }
        if (m_addedEntityIdRemaps.find(liveId) != m_addedEntityIdRemaps.end())
        {
            return Result::Success();
        }
        if (m_transactionType == TransactionKind::SlicePush)
        {
            // The two messages tell apart a chain that ran out from one that turned back on
            // itself. The walk's result matters only here, since finding a place also ends it
            // early.
            if (!placed)
            {
                return Fail(ended ? "Attempting to add an entity to an existing slice, but the entity could not be found in a hierarchy belonging "
                                    "to the target slice."
                                  : "Attempting to add an entity to an existing slice, but the parents above the entity form a loop.");
            }
            // Assignment and not insertion: what was found now replaces an older mapping of the
            // same live id.
            for (const auto& [from, to] : placement)
            {
                m_liveToAssetIdMap[from] = to;
            }
        }

        // In an overwrite even an entity that belongs to a slice instance is copied as a plain
        // one, so the instance code below serves only new slices and pushes.
        if ((addEntityFlags & AddAsPlainEntity) != 0 || !owning.IsValid() || m_transactionType == TransactionKind::SliceOverwrite)
        {
            auto* clone = static_cast<VQ::Entity*>(m_serializeContext->CloneObject(entity, VQ::VqTypeInfo<VQ::Entity>::Uuid()));
            if (!clone)
            {
                return Fail("Unable to copy the entity for the slice.");
            }
            // The copy still carries the live entity's id at this point and gets its own before
            // the slice takes it. If live entity 5 becomes 90, both maps note 5 -> 90; references
            // to 5 inside copied entities are not changed here.
            clone->SetId(VQ::Entity::MakeId());
            m_liveToAssetIdMap[liveId] = clone->GetId();
            m_addedEntityIdRemaps[liveId] = clone->GetId();
            WorkingComponent()->AddEntity(clone);
            return Result::Success();
        }

        auto existing = m_addedSliceInstances.find(owning);
        if (existing == m_addedSliceInstances.end())
        {
            SliceInstanceToPush& toPush = m_addedSliceInstances[owning];
            toPush.m_includeEntireInstance = false;
            toPush.m_includedEntityIds.insert(liveId);
            toPush.m_instanceAddress = owning;
            // An entity mapped to itself came with its instance, while a plain copy maps to a
            // different id. The loop below and AddSliceInstance tell the two apart by this.
            m_addedEntityIdRemaps[liveId] = liveId;
            // The first entity taken from an instance maps all the others too, although only this
            // one is included, so references to its siblings have an id to go to.
            for (const auto& [assetId, instanceLiveId] : owning.GetInstance()->GetEntityIdMap())
            {
                // An entity of the instance copied in as a plain entity before stays that copy: the instance brings
                // only the entities included from it, and the copy's live id must go on naming the copy.
                const auto added = m_addedEntityIdRemaps.find(instanceLiveId);
                if (added != m_addedEntityIdRemaps.end() && added->second != instanceLiveId)
                {
                    continue;
                }
                // In a new slice the instance's entities get fresh ids, while in a push they keep
                // their live ones.
                m_liveToAssetIdMap[instanceLiveId] = m_transactionType == TransactionKind::NewSlice ? VQ::Entity::MakeId() : instanceLiveId;
            }
        }
        else if (!existing->second.m_includeEntireInstance)
        {
            // The ids were mapped when the first entity of this instance was added, so only the
            // inclusion is noted. An instance that is included whole needs no such note.
            existing->second.m_includedEntityIds.insert(liveId);
            m_addedEntityIdRemaps[liveId] = liveId;
        }
        return Result::Success();
    }

    // Adds every entity of an instance. If some were added singly before, the existing entry is
    // widened to the whole instance, but adding a whole instance twice is a failure, unlike adding
    // an entity twice.
    Result SliceTransaction::AddSliceInstance(const VQ::SliceComponent::SliceInstanceAddress& sliceAddress)
    {
        if (!sliceAddress.IsValid())
        {
            return Fail("Invalid slice instance address passed to AddSliceInstance().");
        }
        if (m_transactionType == TransactionKind::Idle)
        {
            return Fail("AddSliceInstance() is only valid during during a transaction. This transaction may've already been committed.");
        }
        auto existing = m_addedSliceInstances.find(sliceAddress);
        if (existing == m_addedSliceInstances.end())
        {
            SliceInstanceToPush& toPush = m_addedSliceInstances[sliceAddress];
            toPush.m_includeEntireInstance = true;
            toPush.m_instanceAddress = sliceAddress;
        }
        else if (existing->second.m_includeEntireInstance)
        {
            return Fail("Slice instance has already been added to the transaction.");
        }
        else
        {
            existing->second.m_includeEntireInstance = true;
        }
        for (const auto& [assetId, liveId] : sliceAddress.GetInstance()->GetEntityIdMap())
        {
            // An entity of the instance copied in as a plain entity before now comes with its instance: the copy
            // would be saved beside it, with nothing mapped to it any more.
            const auto added = m_addedEntityIdRemaps.find(liveId);
            if (added != m_addedEntityIdRemaps.end() && added->second != liveId)
            {
                // Must come before the assignments below, which overwrite the id by which the copy
                // is found.
                WorkingComponent()->RemoveEntity(added->second);
            }
            // Replaces whatever AddEntity noted for this live id, be it the id of a plain copy or
            // the fresh id given in a new slice.
            m_liveToAssetIdMap[liveId] = liveId;
            m_addedEntityIdRemaps[liveId] = liveId;
        }
        return Result::Success();
    }

    Result SliceTransaction::RemoveEntity(VQ::Entity* entity)
    {
        if (!entity)
        {
            return Fail("Invalid entity passed to RemoveEntity().");
        }
        // Only the id is passed on, so the entity need not outlive the call.
        return RemoveEntity(entity->GetId());
    }

    // Just lists the id. The working slice keeps the entity until the commit, so until then it can
    // still serve as the parent that gives an added entity its place.
    Result SliceTransaction::RemoveEntity(VQ::EntityId entityId)
    {
        if (!entityId.IsValid())
        {
            return Fail("Invalid entity Id passed to RemoveEntity().");
        }
        if (m_transactionType != TransactionKind::SlicePush)
        {
            return Fail("RemoveEntity() is only valid during during a push transaction.");
        }
        // Listed twice, the commit would fail on the second removal of an entity already gone.
        if (std::find(m_entitiesToRemove.begin(), m_entitiesToRemove.end(), entityId) == m_entitiesToRemove.end())
        {
            m_entitiesToRemove.push_back(entityId);
        }
        return Result::Success();
    }

    void SliceTransaction::AddLiveToAssetEntityIdMapping(const VQStd::pair<VQ::EntityId, VQ::EntityId>& mapping)
    {
        // Insertion keeps an existing entry: with 5 -> 90 already noted by AddEntity, passing 5 ->
        // 12 changes nothing.
        m_liveToAssetIdMap.insert(mapping);
    }

    void SliceTransaction::Reset()
    {
        // Idle is set before the working asset is let go, so an AddEntity call made while its
        // entities are being destroyed is refused and does not reach for the missing component.
        // The Begin functions each create a new object, so a transaction that was reset is not
        // started again.
        m_transactionType = TransactionKind::Idle;
        m_serializeContext = nullptr;
        m_transactionAsset = {};
        m_addedSliceInstances.clear();
        m_entitiesToPush.clear();
        m_entitiesToRemove.clear();
        m_liveToAssetIdMap.clear();
        m_addedEntityIdRemaps.clear();
    }
} // namespace VqToolsFramework::SliceUtilities

/*
 * Pushes edited live entities into an existing slice asset by filling one slice transaction and
 * committing it. The three push functions share a shape: begin the transaction, feed it live
 * entities looked up by id, then commit, turning a failure at any stage into a Result and
 * returning early. Because the commit comes last, an early return leaves the asset file as it was.
 * The world-entity pre-save callback has the signature the commit takes and edits the slice's own
 * entities before they are written. The child-order filter stands apart and touches no
 * transaction.
 */
#include <VqToolsFramework/Slice/SlicePush.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqFramework/Entity/SliceEntityOwnershipServiceBus.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cstdio>

namespace VqToolsFramework::SliceUtilities
{
    namespace
    {
        using Result = SliceTransaction::Result;
        using Address = VQ::SliceComponent::SliceInstanceAddress;

        // The id goes through u64 to unsigned long long so that it matches %llu on every platform.
        // The longest text is 20 digits, two brackets and the terminator, 23 bytes, so 32 never
        // truncates; id 42 gives "[42]".
        VQStd::string IdText(const VQ::EntityId& id)
        {
            char text[32];
            std::snprintf(text, sizeof(text), "[%llu]", static_cast<unsigned long long>(static_cast<VQ::u64>(id)));
            return VQStd::string(text);
        }

        // Used for error text. The path stays empty when no catalog answers the request.
        VQStd::string CatalogPath(const VQ::Data::AssetId& id)
        {
            VQStd::string path;
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, id);
            return path;
        }

        // Returns a borrowed pointer, null when the application knows no entity with this id or
        // when nothing answers the bus.
        VQ::Entity* FindLiveEntity(const VQ::EntityId& id)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, id);
            return entity;
        }

        // Call this only with a failed commit, since it reads the error held by that Result. The
        // asset is named by its catalog path, looked up at the moment of failure.
        Result CommitFailed(const SliceTransaction::SliceAssetPtr& asset, const Result& commit)
        {
            return Internal::FailWith("Failed to to save slice \"%s\". Slice push aborted.\n\nError:\n%s", CatalogPath(asset.GetId()).c_str(),
                commit.GetError().c_str());
        }

        //! A push that could not begin wrote nothing: the caller must not hear that its entities were saved.
        Result CouldNotBegin()
        {
            return Result::Failure(VQStd::string("Failed to begin a transaction for pushing changes to an existing slice asset."));
        }

        // Stops at the first entity the transaction refuses. Entities updated before it stay in
        // the transaction, which does no harm because both callers then return without committing.
        Result UpdateAll(SliceTransaction& transaction, const EntityIdList& ids, const SliceTransaction::SliceAssetPtr& asset)
        {
            for (const VQ::EntityId& id : ids)
            {
                Result updated = transaction.UpdateEntity(FindLiveEntity(id));
                if (!updated)
                {
                    return Internal::FailWith("Failed to add entity with Id %s to slice transaction for \"%s\". Slice push aborted.\n\nError:\n%s",
                        IdText(id).c_str(), asset.ToString().c_str(), updated.GetError().c_str());
                }
            }
            return Result::Success();
        }

        Result EnforceWorldEntityRootRules(SliceTransaction::SliceAssetPtr& asset)
        {
            // With no loaded asset or no component the entity list stays empty. The root request
            // below is still made, and its answer decides the Result.
            VQ::SliceComponent* component = asset.Get() ? asset.Get()->GetComponent() : nullptr;
            VQ::SliceComponent::EntityList entities;
            if (component)
            {
                component->GetEntities(entities);
            }
            VQ::EntityId commonRoot;
            EntityList topLevel;
            // Starts as false so that a request nobody answers is treated as having no common
            // root, and the slice is refused instead of being saved unchecked.
            bool found = false;
            ToolsApplicationRequestBus::BroadcastResult(found, &ToolsApplicationRequests::FindCommonRoot, entities, commonRoot, &topLevel);
            if (!found)
            {
                return Result::Failure(VQStd::string("No common root for entities"));
            }
            if (topLevel.size() != 1)
            {
                return Result::Failure(VQStd::string("Must have single root entity"));
            }
            // The parent is cleared before the translation and rotation are set, so that both are
            // applied to an entity that no longer hangs under anything. A root without this
            // transform component is accepted unchanged.
            if (auto* transform = topLevel.front()->FindComponent<Components::TransformComponent>())
            {
                transform->SetParent(VQ::EntityId());
                transform->SetWorldTranslation(VQ::Vector3::CreateZero());
                transform->SetLocalRotation(VQ::Vector3::CreateZero());
            }
            // This runs after the root has moved, and over every entity, not just the root: a
            // world transform cached earlier by a child would still reflect the old placement of
            // its parent.
            for (VQ::Entity* entity : entities)
            {
                if (auto* transform = entity->FindComponent<Components::TransformComponent>())
                {
                    transform->ClearCachedWorldTransform();
                }
            }
            return Result::Success();
        }
    } // namespace

    Result PushEntitiesBackToSlice(
        const EntityIdList& entityIdList, const SliceTransaction::SliceAssetPtr& sliceAsset, const SliceTransaction::PreSaveCallback& preSaveCallback)
    {
        // Tested before a transaction is begun, so that the caller gets a message naming the asset
        // and not the general one from CouldNotBegin.
        if (!sliceAsset.Get())
        {
            return Internal::FailWith("Asset %s is not loaded, or is not a slice.", sliceAsset.ToString().c_str());
        }
        SliceTransaction::TransactionPtr transaction = SliceTransaction::BeginSlicePush(sliceAsset);
        if (!transaction)
        {
            return CouldNotBegin();
        }
        Result updated = UpdateAll(*transaction, entityIdList, sliceAsset);
        if (!updated)
        {
            return updated;
        }
        // Opened after the last early return that precedes the commit, so a refused entity leaves
        // no batch behind. The batch is scoped and stays open until the function returns, which
        // covers the commit.
        ScopedUndoBatch batch("Slice Push (Quick)");
        Result committed = transaction->Commit(sliceAsset.GetId(), preSaveCallback, nullptr, SliceTransaction::CommitWithoutUndo);
        return committed ? Result::Success() : CommitFailed(sliceAsset, committed);
    }

    // Updates go in first, then additions, then removals, all into the same transaction, so one
    // refused entity in any group abandons the whole push. The removals are the involved part: the
    // caller passes live ids, while the target slice may know the same entity under another id.
    Result PushEntitiesIncludingAdditionAndSubtractionBackToSlice(const SliceTransaction::SliceAssetPtr& sliceAsset,
        const EntityIdSet& entitiesToUpdate, const EntityIdSet& entitiesToAdd, const EntityIdSet& entitiesToRemove,
        const SliceTransaction::PreSaveCallback& preSaveCallback, const SliceTransaction::PostSaveCallback& postSaveCallback)
    {
        SliceTransaction::TransactionPtr transaction = SliceTransaction::BeginSlicePush(sliceAsset);
        if (!transaction)
        {
            return CouldNotBegin();
        }
        Result updated = UpdateAll(*transaction, EntityIdList(entitiesToUpdate.begin(), entitiesToUpdate.end()), sliceAsset);
        if (!updated)
        {
            return updated;
        }
        for (const VQ::EntityId& id : entitiesToAdd)
        {
            Result added = transaction->AddEntity(FindLiveEntity(id), 0);
            if (!added)
            {
                return Internal::FailWith("Failed to add entity with Id %s to slice transaction for \"%s\". Slice push aborted.\n\nError:\n%s",
                    IdText(id).c_str(), sliceAsset.GetHint().c_str(), added.GetError().c_str());
            }
        }

        // Distinct instances that own the updated entities, in order of first sight. Three updated
        // entities, two of them from one instance, give two addresses. Entities outside any slice
        // give an invalid address and add nothing.
        VQStd::vector<Address> instances;
        for (const VQ::EntityId& id : entitiesToUpdate)
        {
            Address owning;
            VqFramework::SliceEntityRequestBus::EventResult(owning, id, &VqFramework::SliceEntityRequests::GetOwningSlice);
            if (owning.IsValid() && std::find(instances.begin(), instances.end(), owning) == instances.end())
            {
                instances.push_back(owning);
            }
        }
        // Each id is requested once: a second request of the same removal would
        // fail the commit, although the entity is gone after the first.
        EntityIdSet requested;
        // Both removal loops below go through this lambda, so they share one record of requested
        // ids. A repeated id answers success, which lets the loops carry on as if the request had
        // just been made.
        const auto requestRemoval = [&](const VQ::EntityId& toRemove) -> Result
        {
            if (!requested.insert(toRemove).second)
            {
                return Result::Success();
            }
            Result removed = transaction->RemoveEntity(toRemove);
            if (!removed)
            {
                return Internal::FailWith("Failed to add entity with Id %s to slice transaction for \"%s\" for removal. Slice push aborted.\n\nError:\n%s",
                    IdText(toRemove).c_str(), sliceAsset.GetHint().c_str(), removed.GetError().c_str());
            }
            return removed;
        };
        // Tells whether at least one usable instance was walked. It is set before the removals are
        // looked at, and once set it rules out the fallback loop after this one.
        bool tracedThroughAnInstance = false;
        for (const Address& instance : instances)
        {
            if (!instance.GetReference() || !instance.GetInstance())
            {
                continue;
            }
            tracedThroughAnInstance = true;
            for (const VQ::EntityId& id : entitiesToRemove)
            {
                // The ancestry is asked from the owning instance's reference unless the referenced
                // slice itself holds the entity in a nested slice. In that case the nested
                // reference is used, since it is the one that knows the entity.
                const VQ::SliceComponent::SliceReference* reference = instance.GetReference();
                const VQ::SliceAsset* referenced = reference->GetSliceAsset().Get();
                if (referenced && referenced->GetComponent())
                {
                    const Address found = referenced->GetComponent()->FindSlice(id);
                    if (found.IsValid())
                    {
                        reference = found.GetReference();
                    }
                }
                EntityAncestorList ancestors;
                reference->GetInstanceEntityAncestry(id, ancestors, 8);
                // Starting from the id itself means an entity whose ancestry never reaches the
                // target slice is removed under its own id.
                VQ::EntityId toRemove = id;
                // Translates the id into the one used by the target slice. Say entity 7 has
                // ancestors 70 in slice B and 700 in slice A: a push to A removes 700, a push to B
                // removes 70, and a push to C removes 7. The loop does not stop at a match, so the
                // last matching ancestor wins.
                for (const VQ::SliceComponent::Ancestor& ancestor : ancestors)
                {
                    if (ancestor.m_entity && ancestor.m_sliceAddress.GetReference() &&
                        ancestor.m_sliceAddress.GetReference()->GetSliceAsset().GetId() == sliceAsset.GetId())
                    {
                        toRemove = ancestor.m_entity->GetId();
                    }
                }
                if (Result removed = requestRemoval(toRemove); !removed)
                {
                    return removed;
                }
            }
        }
        // Without an instance to trace them through, the removals are made under their own ids, as for an entity whose
        // ancestry never reaches the target: dropping them would answer success with the entities still in the file.
        if (!tracedThroughAnInstance)
        {
            for (const VQ::EntityId& id : entitiesToRemove)
            {
                if (Result removed = requestRemoval(id); !removed)
                {
                    return removed;
                }
            }
        }

        // As in the quick push, the batch opens only once every update, addition and removal has
        // been accepted.
        ScopedUndoBatch batch("Slice Push");
        Result committed = transaction->Commit(sliceAsset.GetId(), preSaveCallback, postSaveCallback, SliceTransaction::CommitWithoutUndo);
        return committed ? Result::Success() : CommitFailed(sliceAsset, committed);
    }

    Result PushEntityFieldBackToSlice(VQ::EntityId entityId, const SliceTransaction::SliceAssetPtr& sliceAsset,
        const FieldAddress& fieldNodeAddress, const SliceTransaction::PreSaveCallback& preSaveCallback)
    {
        if (!sliceAsset.Get())
        {
            return Internal::FailWith("Asset \"%s\" with id %s is not loaded, or is not a slice.", sliceAsset.GetHint().c_str(),
                sliceAsset.GetId().ToString().c_str());
        }
        SliceTransaction::TransactionPtr transaction = SliceTransaction::BeginSlicePush(sliceAsset);
        if (!transaction)
        {
            return CouldNotBegin();
        }
        // The entity is looked up at the time of the call, and the field address selects the one
        // node to write; the entity's other differences are not requested here.
        Result updated = transaction->UpdateEntityField(FindLiveEntity(entityId), fieldNodeAddress);
        if (!updated)
        {
            return Internal::FailWith("Failed to update field for entity with Id %s in slice transaction for \"%s\". Slice push aborted.\n\nError:\n%s",
                IdText(entityId).c_str(), sliceAsset.GetHint().c_str(), updated.GetError().c_str());
        }
        // Without a host answer the save is undoable: no change is made that cannot be taken back.
        bool undoable = true;
        EditorRequestBus::BroadcastResult(undoable, &EditorRequests::IsSliceSaveUndoable);
        // The whole-entity pushes always pass CommitWithoutUndo, while here the flag depends on
        // the host's answer. The cast gives both branches of the conditional the same unsigned
        // type.
        Result committed =
            transaction->Commit(sliceAsset.GetId(), preSaveCallback, nullptr, undoable ? 0u : static_cast<VQ::u32>(SliceTransaction::CommitWithoutUndo));
        return committed ? Result::Success() : CommitFailed(sliceAsset, committed);
    }

    // Has the shape of a pre-save callback, so it can be handed to any of the push functions
    // above. The transaction is not needed: the root rules work on the entities of the asset
    // passed in, which are changed in place.
    Result SlicePreSaveCallbackForWorldEntities(SliceTransaction::TransactionPtr /*transaction*/, const char* fullPath, SliceTransaction::SliceAssetPtr& asset)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "SliceUtilities::SlicePreSaveCallbackForWorldEntities");
        Result rules = EnforceWorldEntityRootRules(asset);
        if (!rules)
        {
            // A null path is replaced because passing a null pointer for %s is undefined.
            return Internal::FailWith("Transform root entity rules for slice save to asset\n\"%s\"\ncould not be enforced:\n%s", fullPath ? fullPath : "",
                rules.GetError().c_str());
        }
        return Result::Success();
    }

    // Order and duplicates survive. With order 1, 2, 3, a predicate that refuses 2 and a pruned
    // array already holding 9, the result is 9, 1, 3. The two arrays must be different objects,
    // since appending to the one being iterated would invalidate the loop.
    void RemoveInvalidChildOrderArrayEntries(const EntityIdList& orderArray, EntityIdList& prunedOrderArray,
        const SliceTransaction::SliceAssetPtr& sliceAsset,
        const std::function<bool(const VQ::EntityId&, const SliceTransaction::SliceAssetPtr&)>& isValidChildEntity)
    {
        // The pruned array replaces the live order: with no test to apply, keeping every entry loses no child,
        // where calling the empty predicate would throw out of the push.
        if (!isValidChildEntity)
        {
            VQ_Error("SliceUtilities", false, "RemoveInvalidChildOrderArrayEntries needs a predicate; the order array is kept whole.");
            prunedOrderArray.insert(prunedOrderArray.end(), orderArray.begin(), orderArray.end());
            return;
        }
        for (const VQ::EntityId& id : orderArray)
        {
            if (isValidChildEntity(id, sliceAsset))
            {
                prunedOrderArray.push_back(id);
            }
        }
    }
} // namespace VqToolsFramework::SliceUtilities

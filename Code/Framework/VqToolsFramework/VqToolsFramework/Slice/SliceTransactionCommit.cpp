// Committing a slice transaction: the asset to save is built from the working
// slice, the target is checked out, removals and field pushes are applied,
// live ids are rewritten to slice ids, the caller's pre-save callback runs,
// and the file is written (inside an undo step unless asked otherwise).

#include <VqToolsFramework/Slice/SliceTransaction.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/Slice/SliceSaving.h>
#include <VqToolsFramework/Slice/SliceUndoCommands.h>
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqFramework/Entity/EntityContextBus.h>
#include <VqFramework/Entity/SliceEntityOwnershipServiceBus.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Slice/SliceBus.h>

#include <cstdio>

namespace VqToolsFramework::SliceUtilities
{
    namespace
    {
        using Result = SliceTransaction::Result;

        // The varargs formatting used in this file expects exactly unsigned long long for %llu,
        // while a 64-bit typedef may be a different type of the same size on some platforms. The
        // inner cast takes the number out of the id, the outer one fixes the type.
        unsigned long long IdValue(const VQ::EntityId& id)
        {
            return static_cast<unsigned long long>(static_cast<VQ::u64>(id));
        }
    } // namespace

    // Turns the asset id into a file path and leaves the work to the path overload. It fails only
    // when the catalog gives no relative path, and at that point the transaction has not been
    // touched, so the caller can still commit it to an explicit path.
    Result SliceTransaction::Commit(const VQ::Data::AssetId& targetAssetId, const PreSaveCallback& preSaveCallback,
        const PostSaveCallback& postSaveCallback, VQ::u32 sliceCommitFlags)
    {
        VQStd::string relativePath;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(relativePath, &VQ::Data::AssetCatalogRequests::GetAssetPathById, targetAssetId);
        if (relativePath.empty())
        {
            return Internal::FailWith("Failed to resolve path for slice asset %s. Aborting slice push. No assets have been affected.",
                targetAssetId.ToString(VQ::Data::AssetId::SubIdDisplayType::Hex).c_str());
        }
        VQStd::string fullPath;
        bool found = false;
        AssetSystem::AssetSystemRequestBus::BroadcastResult(
            found, &AssetSystem::AssetSystemRequest::GetFullSourcePathFromRelativeProductPath, relativePath, fullPath);
        // Without a known source file the relative path is placed under the project root alias, so
        // slices/door.slice becomes @projectroot@/slices/door.slice. The write then goes there
        // instead of the commit failing.
        if (!found)
        {
            fullPath = VQStd::string("@projectroot@/") + relativePath;
        }
        return Commit(fullPath.c_str(), preSaveCallback, postSaveCallback, sliceCommitFlags);
    }

    // A failure at any step returns before Reset, so the transaction keeps its kind, its added
    // instances and its queued removals and pushes, and can be committed again. Each attempt
    // builds a new asset from the working slice and replays the queues on it.
    Result SliceTransaction::Commit(
        const char* fullPath, const PreSaveCallback& preSaveCallback, const PostSaveCallback& postSaveCallback, VQ::u32 sliceCommitFlags)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, VQ_FUNCTION_SIGNATURE);
        // Holds the transaction while the callbacks, which get counted pointers, run.
        TransactionPtr self(this);

        // The clone takes all edits below, so a failed removal or push leaves the working slice
        // without half-applied changes. Live instances have already been handed back when this
        // returns, which is why the early returns that follow need no cleanup for them.
        SliceAssetPtr asset = CloneAssetForSave();

        bool checkedOut = false;
        ToolsApplicationRequestBus::BroadcastResult(checkedOut, &ToolsApplicationRequests::RequestEditForFileBlocking, fullPath,
            "Checking out for edit...", RequestEditProgressCallback());
        // The flag starts as false, so a request that sets no answer counts as a refusal and the
        // file is not written.
        if (!checkedOut)
        {
            return Internal::FailWith("Unable to checkout target file \"%s\".", fullPath);
        }

        switch (m_transactionType)
        {
        // Only a push has queued removals and field pushes to replay. For the other two kinds the
        // content is already in the working slice and came over with the clone.
        case TransactionKind::SlicePush:
            {
                VQ::SliceComponent* component = asset.Get() ? asset.Get()->GetComponent() : nullptr;
                if (!component)
                {
                    return Internal::FailWith("Unable to locate entity with Id %llu in the target slice.", 0ull);
                }
                // Removals come before pushes, so a field push aimed at an entity that was also
                // removed no longer finds its target and fails the commit, rather than editing an
                // entity that is about to vanish.
                Result applied = ApplyRemovals(*component);
                if (applied)
                {
                    applied = ApplyFieldPushes(*component);
                }
                if (!applied)
                {
                    return applied;
                }
            }
            break;
        case TransactionKind::NewSlice:
        case TransactionKind::SliceOverwrite:
            break;
        case TransactionKind::Idle:
        default:
            return Internal::FailWith("%s", "Transaction cannot be committed because it was never started.");
        }

        // Runs after the removals and pushes because pushed data still carries live ids, and
        // PreSave rewrites ids across the whole asset, including what was just copied in.
        Result result = PreSave(fullPath, asset, preSaveCallback, sliceCommitFlags);
        if (!result)
        {
            return Internal::FailWith("Pre-save callback reported failure:\n%s", result.GetError().c_str());
        }

        if ((sliceCommitFlags & CommitWithoutUndo) != 0)
        {
            VQ::SerializeContext* context = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
            VQStd::vector<char> data;
            // The stream leaves out what it cannot write and says so: saved anyway, the rest would replace the
            // target as a success, and what was left out would be lost with it.
            result = Internal::SerializeSliceRoot(asset, data, context) ? Internal::SaveSliceToDisk(fullPath, data, m_serializeContext)
                                                                         : Internal::IncompleteSliceFailure();
        }
        else
        {
            ScopedUndoBatch batch("SliceTransaction SaveSliceToDisk");
            auto* command = new Internal::SaveSliceToDiskCommand("SaveSliceToDisk");
            const auto unownedCommand = UndoSystem::AttachToBatch(command, batch.GetUndoBatch());
            // The command is given the target, the new asset and the path before RunRedo, which
            // performs the save. The outcome is then read from the command, so both branches leave
            // their result in the same variable.
            command->Capture(m_targetAsset, asset, fullPath);
            command->RunRedo();
            result = command->GetRedoResult();
            if (!result && !unownedCommand)
            {
                // Nothing was written, so the step has nothing to undo: left in the batch, its undo would write the
                // slice as it was loaded over a target that the failed save never touched.
                batch.GetUndoBatch()->RemoveChild(command);
                // The command must be out of the batch before it is deleted, or the batch would
                // keep a pointer to freed memory.
                delete command;
            }
        }

        if (!result)
        {
            return Internal::FailWith("Slice asset could not be saved to disk.\n\nAsset path: %s \n\nDetails: %s", fullPath, result.GetError().c_str());
        }

        // Both the callback and the notification below come before Reset: the callback may read
        // the id maps, and the notification needs the id of the target asset. The other id it
        // sends is the random one CloneAssetForSave gave the saved asset.
        if (postSaveCallback)
        {
            postSaveCallback(self, fullPath, asset);
        }
        VQ::SliceAssetSerializationNotificationBus::Broadcast(
            &VQ::SliceAssetSerializationNotifications::OnSlicePushFinished, m_targetAsset.GetId(), asset.GetId());
        // Reached only on success. Moving it up would empty the maps that the post-save callback
        // is meant to read.
        Reset();
        return Result::Success();
    }

    // Stops at the first id that cannot be removed. Earlier ids are then already gone from the
    // component, which is harmless to the transaction because the component belongs to the clone
    // and is dropped with it.
    Result SliceTransaction::ApplyRemovals(VQ::SliceComponent& component) const
    {
        for (const VQ::EntityId& id : m_entitiesToRemove)
        {
            if (!component.RemoveEntity(id, true, true))
            {
                return Internal::FailWith("Unable to remove entity [%llu] from target slice.", IdValue(id));
            }
        }
        return Result::Success();
    }

    // Copies data from each recorded source entity into its counterpart in the asset being saved,
    // in the order recorded, so a later push to the same field wins. The first failure ends the
    // loop and Commit discards the clone.
    Result SliceTransaction::ApplyFieldPushes(VQ::SliceComponent& component) const
    {
        for (const EntityFieldPush& push : m_entitiesToPush)
        {
            VQ::Entity* source = nullptr;
            // Equal ids mean that the source is looked up in the slice itself, not among the live
            // entities. Otherwise the id is a live one and the application is asked for the
            // entity.
            if (push.m_sourceEntityId == push.m_targetEntityId)
            {
                source = component.FindEntity(push.m_sourceEntityId);
            }
            else
            {
                VQ::ComponentApplicationBus::BroadcastResult(source, &VQ::ComponentApplicationRequests::FindEntity, push.m_sourceEntityId);
            }
            if (!source)
            {
                // A 64-bit id has at most 20 digits, so with two brackets and the terminator 23
                // characters are needed and 32 are enough.
                char id[32];
                std::snprintf(id, sizeof(id), "[%llu]", IdValue(push.m_sourceEntityId));
                return Internal::FailWith("Unable to locate source entity with id %s for slice data push. It was not found in the slice, or an instance of "
                            "the slice.",
                    id);
            }
            VQ::Entity* target = component.FindEntity(push.m_targetEntityId);
            if (!target)
            {
                return Internal::FailWith("Unable to locate entity with Id %llu in the target slice.", IdValue(push.m_targetEntityId));
            }

            // Both hierarchies are built anew for each push. An earlier push may have added or
            // removed container elements in the same target entity, and nodes built before that
            // would no longer match its data.
            InstanceDataHierarchy targetHierarchy;
            targetHierarchy.AddRootInstance(target, VQ::VqTypeInfo<VQ::Entity>::Uuid());
            targetHierarchy.Build(m_serializeContext, 0);
            InstanceDataHierarchy sourceHierarchy;
            sourceHierarchy.AddRootInstance(source, VQ::VqTypeInfo<VQ::Entity>::Uuid());
            sourceHierarchy.Build(m_serializeContext, 0);

            // With an empty field address the two roots stay selected and the filter stays empty,
            // so the whole entity is copied.
            const InstanceDataNode* sourceNode = &sourceHierarchy;
            InstanceDataNode* targetNode = &targetHierarchy;
            InstanceDataHierarchy::Address filter;
            if (!push.m_fieldNodeAddress.empty())
            {
                sourceNode = sourceHierarchy.FindNodeByAddress(push.m_fieldNodeAddress);
                targetNode = targetHierarchy.FindNodeByAddress(push.m_fieldNodeAddress);
                // A field found on both sides skips these branches and is copied node to node
                // without a filter. Say the live container has four elements and the slice has
                // three: the fourth has no target node, so the walk goes up to the container,
                // which both have, and the filter limits the copy to that fourth element.
                if (sourceNode && !targetNode)
                {
                    // A field only the live entity has (a new container element): copy
                    // the nearest ancestor both have, restricted to the field.
                    filter = push.m_fieldNodeAddress;
                    const InstanceDataNode* ancestor = sourceNode->GetParent();
                    for (; ancestor; ancestor = ancestor->GetParent())
                    {
                        targetNode = targetHierarchy.FindNodeByAddress(ancestor->ComputeAddress());
                        if (targetNode)
                        {
                            break;
                        }
                    }
                    // The ancestor matches the target node found in the loop. If the walk passed
                    // the root without a match it is null, and the check below reports the
                    // failure.
                    sourceNode = ancestor;
                }
                else if (!sourceNode && targetNode)
                {
                    // A field only the slice has (a removed container element).
                    filter = push.m_fieldNodeAddress;
                    // The copy is made from the parent, because the element has no source node to
                    // copy from. With three elements in the slice and two live, both nodes become
                    // the container and the filter names the third. Only the direct parent is
                    // tried here; if the live entity lacks that as well, the push fails.
                    targetNode = targetNode->GetParent();
                    sourceNode = targetNode ? sourceHierarchy.FindNodeByAddress(targetNode->ComputeAddress()) : nullptr;
                }
                // Also catches an address that neither side knows, since both branches above are
                // skipped when both nodes are null.
                if (!sourceNode || !targetNode)
                {
                    return Internal::FailWith("%s", "Unable to locate source data node for slice push.");
                }
            }

            if (!InstanceDataHierarchy::CopyInstanceData(sourceNode, targetNode, m_serializeContext, {}, {}, filter))
            {
                return Internal::FailWith("%s", "Unable to push data node to target for slice push.");
            }
        }
        return Result::Success();
    }

    // Builds a separate asset to save and returns an empty one on failure. Live instances are
    // moved into the working slice, cloned with it, and moved back; once the first loop has run
    // there must be no early return, or the instances would stay behind in the working slice.
    SliceTransaction::SliceAssetPtr SliceTransaction::CloneAssetForSave()
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, VQ_FUNCTION_SIGNATURE);
        VQ::SliceComponent* working = WorkingComponent();
        if (!working || !m_serializeContext)
        {
            return {};
        }

        for (auto& [liveAddress, toPush] : m_addedSliceInstances)
        {
            VQ::SliceComponent::SliceInstanceAddress live = liveAddress;
            // This moves the live instance itself, and the recorded address is overwritten with
            // its place in the working slice. That new address is the key by which its clone is
            // found later.
            toPush.m_instanceAddress = working->AddSliceInstance(live.GetReference(), live.GetInstance());
        }

        const VQ::Entity* workingRoot = m_transactionAsset.Get()->GetEntity();
        auto* root = new VQ::Entity(workingRoot->GetId(), workingRoot->GetName());
        VQ::SliceComponent::SliceInstanceToSliceInstanceMap cloneMap;
        // The clone map leads from each instance address in the working slice to the address of
        // its copy, so the trimming below touches the copy and never the live instance.
        VQ::SliceComponent* clone = working->Clone(*m_serializeContext, &cloneMap);
        if (clone)
        {
            root->AddComponent(clone);
        }
        // The random id keeps this asset apart from the target, which stays registered under its
        // own id.
        SliceAssetPtr asset = VQ::Data::AssetManager::Instance().CreateAsset(
            VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::SliceAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::QueueLoad);
        // On success the asset takes over the root entity along with its slice component. On
        // failure the root still belongs to this function and is deleted here; the code then
        // carries on with an empty asset so that the instances are still given back.
        if (!asset.Get() || !asset.Get()->SetData(root, root->FindComponent<VQ::SliceComponent>()))
        {
            delete root;
            asset = {};
        }

        VQ::SliceComponent* saved = asset.Get() ? asset.Get()->GetComponent() : nullptr;
        for (auto& [liveAddress, toPush] : m_addedSliceInstances)
        {
            auto cloned = cloneMap.find(toPush.m_instanceAddress);
            if (!saved || cloned == cloneMap.end() || !cloned->second.GetInstance())
            {
                continue;
            }
            VQ::SliceComponent::SliceInstance* instance = cloned->second.GetInstance();
            bool instanceRemains = true;
            if (!toPush.m_includeEntireInstance && instance->GetInstantiated())
            {
                // The ids are collected first, because removing entities while walking the list
                // would change it. With five entities of which two are included, three are
                // excluded and the instance remains; with none included, five of five go, and the
                // instance pointer must not be used afterwards.
                VQStd::vector<VQ::EntityId> excluded;
                for (const VQ::Entity* entity : instance->GetInstantiated()->m_entities)
                {
                    if (toPush.m_includedEntityIds.count(entity->GetId()) == 0)
                    {
                        excluded.push_back(entity->GetId());
                    }
                }
                // Removing every entity removes the instance with them.
                instanceRemains = excluded.size() < instance->GetInstantiated()->m_entities.size();
                for (const VQ::EntityId& id : excluded)
                {
                    saved->RemoveEntity(id, true, true);
                }
            }
            if (instanceRemains && m_transactionType == TransactionKind::NewSlice)
            {
                // A new slice refers to the instance by the ids its entities get in the slice.
                instance->m_newToBaseCache.clear();
                // Only the values change; the base ids used as keys stay. PreSave later renames
                // the entities through the same map, so the two agree: if live id 70 maps to 12,
                // both this table and the entity end up with 12. Ids without a mapping are left
                // alone.
                for (auto& [baseId, liveId] : instance->m_baseToNewIdMap)
                {
                    auto mapped = m_liveToAssetIdMap.find(liveId);
                    if (mapped != m_liveToAssetIdMap.end())
                    {
                        liveId = mapped->second;
                    }
                }
            }
        }

        // The live instances go back to the editor's root slice they came from. Each entry is then keyed by where its
        // instance lives now: a commit tried again after a failure takes it from there, not from the address it had
        // before this one moved it out and back (which names no instance any more).
        const auto giveBack = [](VQ::SliceComponent::SliceInstanceAddress inWorking) -> VQ::SliceComponent::SliceInstanceAddress
        {
            // The owning context is found through the first entity, so an instance without
            // entities gives nothing to ask with and keeps its working address.
            if (!inWorking.GetInstance() || !inWorking.GetInstance()->GetInstantiated() ||
                inWorking.GetInstance()->GetInstantiated()->m_entities.empty())
            {
                return inWorking;
            }
            const VQ::EntityId firstId = inWorking.GetInstance()->GetInstantiated()->m_entities.front()->GetId();
            VqFramework::EntityContextId contextId = VqFramework::EntityContextId::CreateNull();
            VqFramework::EntityIdContextQueryBus::EventResult(contextId, firstId, &VqFramework::EntityIdContextQueries::GetOwningContextId);
            if (contextId.IsNull())
            {
                VQ_Error("SliceTransaction", false, "Failed to get owning context id for entity being added, slice instance will be lost.");
                return inWorking;
            }
            VQ::SliceComponent* rootSlice = nullptr;
            VqFramework::SliceEntityOwnershipServiceRequestBus::EventResult(
                rootSlice, contextId, &VqFramework::SliceEntityOwnershipServiceRequests::GetRootSlice);
            if (!rootSlice)
            {
                VQ_Error("SliceTransaction", false, "Failed to get root slice of context for entity being added, slice instance will be lost.");
                return inWorking;
            }
            const VQ::SliceComponent::SliceInstanceAddress home = rootSlice->AddSliceInstance(inWorking.GetReference(), inWorking.GetInstance());
            // If the root slice did not take the instance, the working address is kept, so the
            // entry does not end up under an address without an instance.
            return home.GetInstance() ? home : inWorking;
        };
        // Keys of a map cannot be changed in place, and inserting into the map being walked could
        // disturb the loop, so the entries are moved into a second map that then replaces the
        // first.
        SliceInstanceToPushMap rekeyed;
        for (auto& [liveAddress, toPush] : m_addedSliceInstances)
        {
            // An instance that never left keeps its address.
            const VQ::SliceComponent::SliceInstanceAddress home = toPush.m_instanceAddress.GetInstance() ? giveBack(toPush.m_instanceAddress) : liveAddress;
            rekeyed.emplace(home, std::move(toPush));
        }
        m_addedSliceInstances = std::move(rekeyed);
        return asset;
    }

    // Rewrites live ids to slice ids throughout the asset and then lets the caller look at it. The
    // callback receives the asset by reference, so what it changes or puts there is what Commit
    // writes.
    Result SliceTransaction::PreSave(const char* fullPath, SliceAssetPtr& asset, const PreSaveCallback& preSaveCallback, VQ::u32 /*sliceCommitFlags*/)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, VQ_FUNCTION_SIGNATURE);
        VQ::SliceComponent* component = asset.Get() ? asset.Get()->GetComponent() : nullptr;
        if (component)
        {
            // Metadata entities are listed separately from the ordinary ones and are added here,
            // so that live ids stored in them are rewritten too.
            VQ::SliceComponent::EntityList entities;
            component->GetEntities(entities);
            VQ::SliceComponent::EntityList metadata;
            component->GetAllMetadataEntities(metadata);
            entities.insert(entities.end(), metadata.begin(), metadata.end());

            // An id without an entry is returned unchanged. Ids that already belong to the slice,
            // or that point to something outside it, therefore survive the remapping.
            const auto mapper = [this](const VQ::EntityId& id, bool, const VQ::IdUtils::Remapper<VQ::EntityId>::IdGenerator&)
            {
                auto found = m_liveToAssetIdMap.find(id);
                return found != m_liveToAssetIdMap.end() ? found->second : id;
            };
            // The passes differ only in the replaceId flag, and the first covers all entities
            // before the second begins.
            for (bool replaceId : { true, false })
            {
                for (VQ::Entity* entity : entities)
                {
                    VQ::IdUtils::Remapper<VQ::EntityId>::RemapIds(entity, VQ::VqTypeInfo<VQ::Entity>::Uuid(), mapper, m_serializeContext, replaceId);
                }
            }
        }
        if (preSaveCallback)
        {
            // Making a counted pointer from this is sound because the count lives in the object
            // itself. Without a callback the step counts as a success.
            return preSaveCallback(TransactionPtr(this), fullPath, asset);
        }
        return Result::Success();
    }
} // namespace VqToolsFramework::SliceUtilities

#pragma once
// Writing live entity edits back into the slice they came from, one slice
// transaction per call: whole entities, entities with additions and
// removals, or a single field. Nothing is saved when any step before the
// commit fails; every failure comes back as a Result with its text. Also the
// pre-save check that a slice made of world entities has one root, placed at
// the origin, and the filter of a child-order array. No UI.

#include <VqToolsFramework/Slice/SliceTransaction.h>
#include <VqToolsFramework/Slice/SliceUtilities.h>

#include <functional>

namespace VqToolsFramework
{
    namespace SliceUtilities
    {
        using FieldAddress = SliceTransaction::FieldAddress;

        //! Updates every listed live entity in the slice; the file is written directly.
        SliceTransaction::Result PushEntitiesBackToSlice(
            const EntityIdList& entityIdList, const SliceTransaction::SliceAssetPtr& sliceAsset, const SliceTransaction::PreSaveCallback& preSaveCallback);

        //! Updates, adds and removes entities in one push. Each removal is requested
        //! once for every distinct instance that owns one of the updated entities.
        SliceTransaction::Result PushEntitiesIncludingAdditionAndSubtractionBackToSlice(const SliceTransaction::SliceAssetPtr& sliceAsset,
            const EntityIdSet& entitiesToUpdate, const EntityIdSet& entitiesToAdd, const EntityIdSet& entitiesToRemove,
            const SliceTransaction::PreSaveCallback& preSaveCallback, const SliceTransaction::PostSaveCallback& postSaveCallback);

        //! Pushes one field; undoable when the editor host says slice saves are.
        SliceTransaction::Result PushEntityFieldBackToSlice(VQ::EntityId entityId, const SliceTransaction::SliceAssetPtr& sliceAsset,
            const FieldAddress& fieldNodeAddress, const SliceTransaction::PreSaveCallback& preSaveCallback);

        //! A pre-save callback: the slice must have one top-level entity, which is
        //! unparented and put at the origin with no rotation.
        SliceTransaction::Result SlicePreSaveCallbackForWorldEntities(
            SliceTransaction::TransactionPtr transaction, const char* fullPath, SliceTransaction::SliceAssetPtr& asset);

        //! Appends, in order, the ids the predicate keeps; the pruned array is not cleared.
        void RemoveInvalidChildOrderArrayEntries(const EntityIdList& orderArray, EntityIdList& prunedOrderArray,
            const SliceTransaction::SliceAssetPtr& sliceAsset,
            const std::function<bool(const VQ::EntityId&, const SliceTransaction::SliceAssetPtr&)>& isValidChildEntity);
    } // namespace SliceUtilities
} // namespace VqToolsFramework

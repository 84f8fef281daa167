// Drag and drop on the entity outliner's list model: rows drag as an entity id
// list; a dropped list reparents and reorders the entities in one undo step;
// component types dropped on a row are added to its entity; anything else is
// offered to the drop handlers registered for the outliner.

#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserEntry.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntityIdContainer.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/ToolsComponents/ComponentTypeMimeData.h>
#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerDragAndDropContext.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QMimeData>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        // Leaves entityIds untouched and returns false when the buffer cannot be read, so a caller
        // may use the list only after a true result. On success the list replaces whatever
        // entityIds held before.
        bool DecodeEntityIds(const QMimeData* data, EntityIdList& entityIds)
        {
            const QByteArray bytes = data->data(EditorEntityIdContainer::GetMimeType());
            EditorEntityIdContainer container;
            if (!container.FromBuffer(bytes.constData(), static_cast<std::size_t>(bytes.size())))
            {
                return false;
            }
            entityIds = container.m_entityIds;
            return true;
        }

        // With no container interface registered this answers false, so every entity then counts
        // as open and can take a drop.
        bool IsClosedContainer(const VQ::EntityId& entityId)
        {
            const auto* containers = VQ::Interface<ContainerEntityInterface>::Get();
            return containers && !containers->IsContainerOpen(entityId);
        }
    } // namespace

    // Copy is offered although an entity drop moves things. After a move action a Qt item view
    // removes the dragged rows itself, whereas here rows come and go with the entity
    // notifications. CanDropMimeData relies on this too, since it refuses every other action.
    Qt::DropActions EntityOutlinerListModel::supportedDropActions() const
    {
        return Qt::CopyAction;
    }

    Qt::DropActions EntityOutlinerListModel::supportedDragActions() const
    {
        return Qt::CopyAction;
    }

    QStringList EntityOutlinerListModel::mimeTypes() const
    {
        QStringList types = QAbstractItemModel::mimeTypes();
        // Appended, not put in front: Qt's own dropMimeData, the fallback at the end of this
        // class's override, takes the first type in this list as its row format.
        types.append(EditorEntityIdContainer::GetMimeType());
        return types;
    }

    // Turns the dragged indexes into one serialized id list. A null result tells a Qt view that
    // there is nothing to drag, so no drag starts.
    QMimeData* EntityOutlinerListModel::mimeData(const QModelIndexList& indexes) const
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerListModel::mimeData");
        EditorEntityIdContainer container;
        for (const QModelIndex& index : indexes)
        {
            const VQ::EntityId entityId = GetEntityFromIndex(index);
            // A selected row can bring one index per column. Counting the name column alone stores
            // an entity once: three selected columns of two rows give six indexes but two ids.
            if (index.column() == ColumnName && entityId.IsValid())
            {
                container.m_entityIds.push_back(entityId);
            }
        }
        if (container.m_entityIds.empty())
        {
            return nullptr;
        }
        VQStd::vector<char> buffer;
        if (!container.ToBuffer(buffer))
        {
            return nullptr;
        }
        // The caller takes ownership of this object. QByteArray copies the bytes, so the local
        // buffer may go when the method returns.
        auto* data = new QMimeData();
        data->setData(EditorEntityIdContainer::GetMimeType(), QByteArray(buffer.data(), static_cast<int>(buffer.size())));
        return data;
    }

    // Qt's override, which differs from CanDropMimeData only in the case of its first letter. This
    // one decides between the kinds of data, while the other asks the registered handlers.
    bool EntityOutlinerListModel::canDropMimeData(
        const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) const
    {
        if (!data)
        {
            return false;
        }
        // The view drops only what this answer lets through: component types on an entity's row are the drop's own to
        // add, where the entity can take them; no handler is asked about them.
        if (parent.isValid() && row == -1 && column == -1 && data->hasFormat(ComponentTypeMimeData::GetMimeType()))
        {
            const VQ::EntityId entityId = GetEntityFromIndex(parent);
            // Stricter than an entity drop, which makes no read-only test of its own on the new
            // parent: adding a component changes the entity on the row itself.
            return entityId.IsValid() && !IsClosedContainer(entityId) && !IsReadOnly(entityId);
        }
        // Entity ids are tried first. The handlers are asked when the data holds no such list, and
        // also when the list cannot go under this parent.
        return canDropMimeDataForEntityIds(data, action, row, column, parent) || CanDropMimeData(data, action, row, column, parent);
    }

    bool EntityOutlinerListModel::canDropMimeDataForEntityIds(
        const QMimeData* data, Qt::DropAction, int, int column, const QModelIndex& parent) const
    {
        // Column -1, a drop on the row itself, and column 0 both pass. A drop into any later
        // column is refused before anything is decoded.
        if (!data || column > 0 || !data->hasFormat(EditorEntityIdContainer::GetMimeType()))
        {
            return false;
        }
        EntityIdList entityIds;
        return DecodeEntityIds(data, entityIds) && CanReparentEntities(GetEntityFromIndex(parent), entityIds);
    }

    bool EntityOutlinerListModel::CanDropMimeData(const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex& parent) const
    {
        // An outliner with no top-level rows takes nothing by this path, whatever the handlers
        // would say.
        if (action != Qt::CopyAction || rowCount(QModelIndex()) == 0)
        {
            return false;
        }
        const VQ::EntityId parentId = GetEntityFromIndex(parent);
        // The container and read-only tests need an entity. Where the index yields no valid id,
        // the handlers are asked with an invalid parent and decide for themselves.
        if (parentId.IsValid() && (IsClosedContainer(parentId) || IsReadOnly(parentId)))
        {
            return false;
        }
        EntityOutlinerDragAndDropContext context;
        context.m_dataBeingDropped = data;
        context.m_parentEntity = parentId;
        // Starts as a refusal, so the answer stays false when no handler is connected for the
        // outliner.
        bool accepted = false;
        VqQtComponents::DragAndDropItemViewEventsBus::Event(
            EntityOutlinerContextId, &VqQtComponents::DragAndDropItemViewEvents::CanDropItemView, accepted, context);
        return accepted;
    }

    // The order of the tests decides who gets data that carries several formats: component types
    // on a row come first, then an entity id list, then asset entries, and last Qt's own handling.
    // The first test must stay the same as the one in canDropMimeData, or the view would offer
    // drops that end up in another branch.
    bool EntityOutlinerListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
    {
        // An ignored drop counts as handled, even with no data, which is why this test stands
        // before the null check.
        if (action == Qt::IgnoreAction)
        {
            return true;
        }
        if (!data)
        {
            return false;
        }
        if (parent.isValid() && row == -1 && column == -1 && data->hasFormat(ComponentTypeMimeData::GetMimeType()))
        {
            dropMimeDataComponentPalette(data, action, row, column, parent);
            // False whether or not components were added, so the result says nothing about
            // success; the property refresh is the visible sign of it.
            return false;
        }
        if (data->hasFormat(EditorEntityIdContainer::GetMimeType()))
        {
            // An entity list ends here even if the move is refused. It does not fall through to
            // the branches below.
            return dropMimeDataEntities(data, action, row, column, parent);
        }
        if (data->hasFormat(AssetBrowser::AssetBrowserEntry::GetMimeType()) && CanDropMimeData(data, action, row, column, parent))
        {
            if (DropMimeData(data, action, row, column, parent))
            {
                return true;
            }
        }
        return QAbstractItemModel::dropMimeData(data, action, row, column, parent);
    }

    // Asks CanDropMimeData again, so a direct call keeps the same rules as one that comes through
    // dropMimeData. The handlers are therefore queried before they are told to act.
    bool EntityOutlinerListModel::DropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
    {
        if (!CanDropMimeData(data, action, row, column, parent))
        {
            return false;
        }
        EntityOutlinerDragAndDropContext context;
        context.m_dataBeingDropped = data;
        context.m_parentEntity = GetEntityFromIndex(parent);
        bool accepted = false;
        VqQtComponents::DragAndDropItemViewEventsBus::Event(
            EntityOutlinerContextId, &VqQtComponents::DragAndDropItemViewEvents::DoDropItemView, accepted, context);
        return accepted;
    }

    bool EntityOutlinerListModel::dropMimeDataComponentPalette(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent)
    {
        // The target is the row dropped on, not the selection, so exactly one entity receives the
        // components.
        const EntityIdList entityIds{ GetEntityFromIndex(parent) };
        ClassDataContainer classes;
        ComponentTypeMimeData::Get(data, classes);
        VQ::ComponentTypeList types;
        for (const VQ::Serialize::ClassData* classData : classes)
        {
            // Null class data is skipped, so the type list can be shorter than the dropped one.
            if (classData)
            {
                types.push_back(classData->m_typeId);
            }
        }
        // Begins as an error, so that a request nobody answers reads as a failure and does not
        // trigger the refresh below.
        EntityCompositionRequests::AddComponentsOutcome outcome =
            VQStd::unexpected(VQStd::string("Failed to call AddComponentsToEntities on EntityCompositionRequestBus"));
        EntityCompositionRequestBus::BroadcastResult(outcome, &EntityCompositionRequests::AddComponentsToEntities, entityIds, types);
        if (outcome.has_value())
        {
            // New components change which rows the property display has, not just their values, so
            // the entire tree is rebuilt.
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, RefreshEntireTreeNewContent);
        }
        return false;
    }

    // Turns the drop row into a place among the parent's children. With three children, row 1 puts
    // the entities before the second child, row 3 appends them at the end of a valid parent, and
    // row -1, a drop on the parent itself, puts them at the start.
    bool EntityOutlinerListModel::dropMimeDataEntities(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent)
    {
        EntityIdList decoded;
        if (!DecodeEntityIds(data, decoded))
        {
            return false;
        }
        const int count = rowCount(parent);
        const VQ::EntityId newParentId = GetEntityFromIndex(parent);
        VQ::EntityId beforeEntityId;
        if (row >= 0 && row < count)
        {
            beforeEntityId = GetEntityFromIndex(index(row, ColumnName, parent));
        }
        EntityIdList moved;
        moved.reserve(decoded.size());
        // Fills the list that is really moved, which may differ from the decoded one. If it stays
        // empty, CanReparentEntities refuses the drop.
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::GatherEntitiesForMove, decoded, moved);
        const ReparentForInvalid forInvalid = (row >= count && newParentId.IsValid()) ? AppendEnd : InsertStart;
        return ReparentEntities(newParentId, moved, beforeEntityId, forInvalid);
    }

    // Asked while the drag hovers and again by ReparentEntities just before the move, so it must
    // not change anything. One entity that cannot move refuses the entire list.
    bool EntityOutlinerListModel::CanReparentEntities(const VQ::EntityId& newParentId, const EntityIdList& selectedEntityIds) const
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerListModel::CanReparentEntities");
        if (selectedEntityIds.empty() || !newParentId.IsValid())
        {
            return false;
        }
        if (IsClosedContainer(newParentId) || !EntitiesBelongToSamePrefab(selectedEntityIds, newParentId))
        {
            return false;
        }
        for (const VQ::EntityId& entityId : selectedEntityIds)
        {
            // The two defaults differ on purpose to the result: without an answer an entity counts
            // as not being an editor entity, which refuses it, but as draggable, which does not.
            bool isEditorEntity = false;
            EditorEntityContextRequestBus::BroadcastResult(isEditorEntity, &EditorEntityContextRequests::IsEditorEntity, entityId);
            bool canDrag = true;
            ToolsApplicationRequestBus::BroadcastResult(canDrag, &ToolsApplicationRequests::CanDragEntity, entityId);
            if (!isEditorEntity || !canDrag)
            {
                return false;
            }
            // In a sorted view a move inside one parent would change nothing visible.
            if (m_sortMode != EntityOutliner::DisplaySortMode::Manually && GetTransformParentId(entityId) == newParentId)
            {
                return false;
            }
        }
        VQ::Entity* parentEntity = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(parentEntity, &VQ::ComponentApplicationRequests::FindEntity, newParentId);
        if (!parentEntity)
        {
            return false;
        }
        // An entity cannot become its own descendant; nor can one go below parents that already loop.
        bool ownDescendant = false;
        // The walk starts at the new parent itself, so an entity cannot be dropped on itself
        // either. With A above B above C, dropping A on C visits C, B and then A, finds A in the
        // list and refuses.
        const bool ended = VisitParentChain(newParentId, GetTransformParentId,
            [&selectedEntityIds, &ownDescendant](const VQ::EntityId& ancestor)
            {
                ownDescendant = std::find(selectedEntityIds.begin(), selectedEntityIds.end(), ancestor) != selectedEntityIds.end();
                return !ownDescendant;
            });
        return ended && !ownDescendant;
    }

    // Sets the parents first and then writes the new parent's child order once. forInvalid picks
    // the place when beforeEntityId is not among the children.
    bool EntityOutlinerListModel::ReparentEntities(const VQ::EntityId& newParentId, const EntityIdList& selectedEntityIds,
        const VQ::EntityId& beforeEntityId, ReparentForInvalid forInvalid)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerListModel::ReparentEntities");
        if (!CanReparentEntities(newParentId, selectedEntityIds))
        {
            return false;
        }
        m_isFilterDirty = true;
        EntityIdList order = GetEntityChildOrder(newParentId);
        // The place is taken before the moved entities leave the order: the before-entity may be one of them.
        const auto beforeAt = std::find(order.begin(), order.end(), beforeEntityId);
        const bool beforeFound = beforeAt != order.end();
        // Kept as a number because it stays right while entries are blanked in place below.
        const auto beforeIndex = beforeAt - order.begin();
        // Must return before the undo batch opens and before any parent is set, so that a refused
        // move leaves no partial change.
        if (!beforeFound && forInvalid == None)
        {
            return false;
        }

        // This batch lives until the method returns and so also covers the order written near the
        // end. The inner one closes once the parents are set.
        ScopedUndoBatch undo("Reparent Entity(s)");
        ScopedUndoBatch::MarkEntityDirty(GetEntityIdForSortInfo(newParentId));
        EntityIdList moved;
        {
            ScopedUndoBatch moves("Reparent Entity(s)");
            for (const VQ::EntityId& entityId : selectedEntityIds)
            {
                // A list that names an entity twice (drop data need not come from this model) moves it once.
                if (std::find(moved.begin(), moved.end(), entityId) != moved.end())
                {
                    continue;
                }
                // Has to be read before SetParent. Afterwards it would name the new parent, and
                // the old parent's sort information would not be marked as changed.
                const VQ::EntityId oldParentId = GetTransformParentId(entityId);
                VQ::TransformBus::Event(entityId, &VQ::TransformInterface::SetParent, newParentId);
                ScopedUndoBatch::MarkEntityDirty(GetEntityIdForSortInfo(oldParentId));
                ScopedUndoBatch::MarkEntityDirty(entityId);
                moved.push_back(entityId);
                ComponentEntityEditorRequestBus::Event(entityId, &ComponentEntityEditorRequests::RefreshVisualization);
            }
        }

        // Moved entries are blanked, not erased, to keep beforeIndex valid. Take A, B, C, D and
        // move D and B before C, index 2: blanking gives A, _, C, _, inserting gives A, _, D, B,
        // C, _, and dropping the blanks gives A, D, B, C. Erasing first would leave A, C, and
        // index 2 would put both after C.
        for (VQ::EntityId& entry : order)
        {
            if (std::find(moved.begin(), moved.end(), entry) != moved.end())
            {
                entry = VQ::EntityId();
            }
        }
        // The end is the default, which is what AppendEnd needs, so that value has no branch of
        // its own.
        auto insertAt = order.end();
        bool insert = true;
        if (beforeFound)
        {
            insertAt = order.begin() + beforeIndex;
        }
        else if (forInvalid == InsertStart)
        {
            insertAt = order.begin();
        }
        else if (forInvalid != AppendEnd)
        {
            // None without a before-entity has already returned above, so only a value outside the
            // known ones arrives here.
            VQ_Assert(false, "Unexpected type for ReparentForInvalid");
            insert = false;
        }
        if (insert)
        {
            order.insert(insertAt, moved.begin(), moved.end());
        }
        // Drops the blanks left by the moved children, along with any invalid id the order already
        // held.
        std::erase_if(order, [](const VQ::EntityId& entry) { return !entry.IsValid(); });
        SetEntityChildOrder(newParentId, order);

        // Selects the list without repeats, in the order in which the entities were moved.
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetSelectedEntities, moved);
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, RefreshValues);
        return true;
    }
} // namespace VqToolsFramework

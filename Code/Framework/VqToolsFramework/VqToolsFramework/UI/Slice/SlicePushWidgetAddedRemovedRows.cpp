/*
 * Builds the field tree rows of entities that were added under slice instances or deleted from
 * them. Both passes make loose rows keyed by entity id and then let NestRows hang them under their
 * parents' rows, because a parent's row may be made after its child's. The added pass sorts
 * entities into saveable and unsaveable ones and fills the per-asset set of unpushable ids, whose
 * contents the caller uses to skip entities it would otherwise list as changed. The removed pass
 * reads m_sliceInstances, so it has to run after the changed rows have registered their owning
 * instances.
 */
#include <VqToolsFramework/UI/Slice/SlicePushWidget.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/UI/Slice/SlicePushText.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Slice/SliceBus.h>

#include <QTreeWidget>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace VqToolsFramework
{
    namespace
    {
        using Address = VQ::SliceComponent::SliceInstanceAddress;

        using SlicePushText::EntityName;

        // Null is the start value and so the answer when no handler supplies an entity; callers
        // pass the result on to EntityName and the row factory.
        VQ::Entity* FindLiveEntity(const VQ::EntityId& id)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, id);
            return entity;
        }

        // Asks the live entity over the bus. Without an answer the parent stays a default id,
        // which NestRows normally finds no row for, so the row lands at the top level.
        VQ::EntityId LiveSliceParent(const VQ::EntityId& id)
        {
            VQ::EntityId parent;
            VQ::SliceEntityHierarchyRequestBus::EventResult(parent, id, &VQ::SliceEntityHierarchyInterface::GetSliceEntityParentId);
            return parent;
        }

        // The copy under Qt::UserRole outlasts later setIcon calls, so the row's normal icon can
        // be restored from it. Rows of group (A) pass false and store no such copy.
        void SetRowIcons(FieldTreeItem* row, const QIcon& icon, bool normalIconToo)
        {
            row->setIcon(0, icon);
            if (normalIconToo)
            {
                row->setData(0, Qt::UserRole, icon);
            }
        }

        // Unchecking comes along with disabling because a disabled row can still carry a check
        // mark, and checked rows are what a push works on.
        void Disable(FieldTreeItem* row)
        {
            row->setCheckState(0, Qt::Unchecked);
            row->setFlags(row->flags() & ~Qt::ItemIsEnabled);
        }

        // The sets are keyed by asset while an ancestor names an instance, so the lookup goes
        // through the reference of the ancestor's address to the asset id.
        bool ListsEntity(const VQStd::unordered_map<VQ::Data::AssetId, SlicePushWidget::EntityIdSet>& perAsset,
            const VQ::SliceComponent::Ancestor& ancestor, const VQ::EntityId& id)
        {
            const auto* reference = ancestor.m_sliceAddress.GetReference();
            if (!reference)
            {
                // Without a reference there is no asset to look up, which counts as not listed.
                return false;
            }
            const auto found = perAsset.find(reference->GetSliceAsset().GetId());
            return found != perAsset.end() && found->second.count(id) != 0;
        }

        // Matches the slice instance address, not just the asset id.
        bool HasAncestorAddress(const FieldTreeItem* row, const Address& address)
        {
            return std::any_of(row->m_ancestors.begin(), row->m_ancestors.end(),
                [&address](const VQ::SliceComponent::Ancestor& ancestor) { return ancestor.m_sliceAddress == address; });
        }

        //! The rows at and below the top row, depth first.
        std::vector<FieldTreeItem*> Subtree(FieldTreeItem* top, bool includeTop)
        {
            std::vector<FieldTreeItem*> rows;
            std::vector<FieldTreeItem*> pending;
            if (includeTop)
            {
                pending.push_back(top);
            }
            else
            {
                for (int i = 0; i < top->childCount(); ++i)
                {
                    pending.push_back(static_cast<FieldTreeItem*>(top->child(i)));
                }
            }
            // An explicit stack takes the place of recursion, so a deep tree costs no call depth.
            // Siblings come out last to first, which does not matter to the callers: one
            // intersects, the other filters row by row.
            while (!pending.empty())
            {
                FieldTreeItem* row = pending.back();
                pending.pop_back();
                rows.push_back(row);
                for (int i = 0; i < row->childCount(); ++i)
                {
                    pending.push_back(static_cast<FieldTreeItem*>(row->child(i)));
                }
            }
            return rows;
        }
    } // namespace

    // The rows must not be in a tree or under another row yet, since addChild and
    // insertTopLevelItem take only loose items. From here on the tree owns them.
    SlicePushWidget::EntityIdSet SlicePushWidget::NestRows(const RowMap& rows, const std::function<VQ::EntityId(const VQ::EntityId&)>& parentOf)
    {
        EntityIdSet topLevel;
        const auto isAbove = [](const QTreeWidgetItem* upper, const QTreeWidgetItem* item)
        {
            for (; item; item = item->parent())
            {
                if (item == upper)
                {
                    return true;
                }
            }
            return false;
        };
        for (const auto& [id, row] : rows)
        {
            // Stored parents may loop; the row that would close the loop stays at the top level.
            const auto parent = rows.find(parentOf(id));
            // The walk starts at the parent row itself, so an entity that is its own parent is
            // caught too. If A names B as parent and B names A, and A comes first, A goes under B;
            // for B the walk from A then reaches B, and B is put at the top level with A below it.
            if (parent != rows.end() && !isAbove(row, parent->second))
            {
                parent->second->addChild(row);
            }
            else
            {
                m_fieldTree->insertTopLevelItem(0, row);
                topLevel.insert(id);
            }
        }
        return topLevel;
    }

    // Makes one row per entity found to be a new child. An entity is unsaveable either by itself,
    // marked (A) in its text, or because a parent up its chain is, marked (B); both kinds stay
    // visible but disabled, and the status messages at the end explain the letters.
    void SlicePushWidget::PopulateFieldTreeAddedEntities(
        const EntityIdSet& entityIds, EntityIdSet& unpushableNewChildEntityIds, EntityIdSet& pushableNewChildEntityIds)
    {
        const EntityIdList ids(entityIds.begin(), entityIds.end());
        VQStd::unordered_map<VQ::EntityId, SliceUtilities::EntityAncestorList> ancestryById;
        VQStd::vector<VQStd::pair<VQ::EntityId, SliceUtilities::EntityAncestorList>> pairs;
        pushableNewChildEntityIds = SliceUtilities::GetPushableNewChildEntityIds(
            ids, m_unpushableNewChildEntityIdsPerAsset, ancestryById, pairs, m_newChildEntityIds);
        for (const auto& [asset, unpushable] : m_unpushableNewChildEntityIdsPerAsset)
        {
            // Merges the per-asset sets: being listed for one asset is enough to get an entity
            // into the result.
            unpushableNewChildEntityIds.insert(unpushable.begin(), unpushable.end());
        }

        RowMap rows;
        bool descendantOfUnsaveable = false;
        const auto mapRow = [&rows](const VQ::EntityId& id, FieldTreeItem* row)
        {
            // A later pair of the same entity replaces the row made for an earlier one.
            auto [slot, inserted] = rows.emplace(id, row);
            if (!inserted)
            {
                // Deleting is fine at this point because the rows are still loose. After nesting
                // it would take the child rows along, since a tree item deletes its children.
                delete slot->second;
                slot->second = row;
            }
        };
        for (const auto& [id, ancestry] : pairs)
        {
            VQ::Entity* entity = FindLiveEntity(id);
            const QString name = EntityName(entity);
            // The last ancestor decides whether the row as a whole is unsaveable. A listing under
            // another ancestor's asset merely takes that ancestor off the targets further down.
            if (!ancestry.empty() && ListsEntity(m_unpushableNewChildEntityIdsPerAsset, ancestry.back(), id))
            {
                FieldTreeItem* row = FieldTreeItem::CreateAddedEntityItem(entity);
                row->setText(0, QString("%1 (added, unsaveable [see (A) below])").arg(name));
                SetRowIcons(row, m_iconNewDataItem, false);
                auto moved = ancestryById.find(id);
                if (moved != ancestryById.end())
                {
                    row->m_ancestors = std::move(moved->second);
                    ancestryById.erase(moved);
                }
                Disable(row);
                mapRow(id, row);
                continue;
            }

            bool hasUnsaveableParent = false;
            VisitParentChain(LiveSliceParent(id), LiveSliceParent,
                [&, entityId = id](const VQ::EntityId& parent)
                {
                    // The flag is assigned, not accumulated, so the walk has to end at the first
                    // unpushable parent or the next one would overwrite it. It also ends when the
                    // chain comes back to the entity itself.
                    hasUnsaveableParent = unpushableNewChildEntityIds.count(parent) != 0;
                    return !hasUnsaveableParent && parent != entityId;
                });

            FieldTreeItem* row = FieldTreeItem::CreateAddedEntityItem(entity);
            SetRowIcons(row, m_iconNewDataItem, true);
            if (!hasUnsaveableParent)
            {
                row->setText(0, QString("%1 (added)").arg(name));
                // Keeps the ancestors whose asset may take the entity. With ancestors X, Y and Z
                // and the entity listed under Y's asset, X and Z remain. The last one has already
                // passed the test above, so a non-empty ancestry leaves at least one target.
                for (const VQ::SliceComponent::Ancestor& ancestor : ancestry)
                {
                    if (!ListsEntity(m_unpushableNewChildEntityIdsPerAsset, ancestor, id))
                    {
                        row->m_ancestors.push_back(ancestor);
                    }
                }
                row->setCheckState(0, m_config && m_config->m_defaultAddedEntitiesCheckState ? Qt::Checked : Qt::Unchecked);
            }
            else
            {
                row->setText(0, QString("%1 (added, unsaveable [see (B) below])").arg(name));
                row->m_ancestors = ancestry;
                Disable(row);
                descendantOfUnsaveable = true;
            }
            mapRow(id, row);
        }

        NestRows(rows, LiveSliceParent);

        if (!unpushableNewChildEntityIds.empty())
        {
            AddStatusMessage(StatusMessageType::Warning,
                tr("(A) Invalid additions detected. These are unsaveable because slices cannot contain instances of themselves. Saving these "
                   "additions would create a cyclic asset dependency, causing infinite recursion."));
        }
        if (descendantOfUnsaveable)
        {
            AddStatusMessage(StatusMessageType::Warning,
                tr("(B) Invalid additions detected. These are unsaveable because they are transform children/descendants of other "
                   "invalid-to-add entities."));
        }
    }

    // Works on the entities as stored in the slices, because the instances no longer hold them.
    // Rows are made and nested first; the targets are narrowed afterwards, as that needs finished
    // subtrees.
    void SlicePushWidget::PopulateFieldTreeRemovedEntities()
    {
        VQStd::unordered_map<VQ::EntityId, VQ::Entity*> storedEntities;
        VQStd::unordered_map<VQ::EntityId, Address> addresses;
        const EntityIdSet removed = SliceUtilities::GetUniqueRemovedEntities(m_sliceInstances, storedEntities, addresses);

        RowMap rows;
        for (const VQ::EntityId& id : removed)
        {
            Address address = addresses[id];
            VQ::Entity* stored = storedEntities[id];
            VQ::SliceComponent::SliceReference* reference = address.GetReference();

            // The cast selects the constructor that takes a tree, and null keeps the row out of
            // any tree until NestRows places it.
            auto* row = new FieldTreeItem(static_cast<QTreeWidget*>(nullptr), 0);
            row->m_entity = stored;
            row->m_entityItem = row;
            row->m_slicePushType = SlicePushType::Removed;
            row->m_sliceAddress = address;
            row->m_selectedAsset = reference ? reference->GetSliceAsset().GetId() : VQ::Data::AssetId();
            row->setText(0, QString("%1 (deleted)").arg(EntityName(stored)));
            SetRowIcons(row, m_iconRemovedDataItem, true);
            row->setCheckState(0, m_config && m_config->m_defaultRemovedEntitiesCheckState ? Qt::Checked : Qt::Unchecked);

            // The instance's own address goes in first and the deeper ancestry is appended behind
            // it, which keeps the list ordered from the nearest slice outwards.
            row->m_ancestors.push_back(VQ::SliceComponent::Ancestor(stored, address));
            if (reference)
            {
                VQ::SliceComponent::SliceReference* ancestryReference = reference;
                if (VQ::SliceAsset* asset = reference->GetSliceAsset().Get())
                {
                    Address inAsset = asset->GetComponent() ? asset->GetComponent()->FindSlice(id) : Address();
                    if (inAsset.IsValid())
                    {
                        // When the asset itself holds the entity through a nested slice, the
                        // ancestry continues from that nested reference instead of the instance's
                        // own.
                        ancestryReference = inAsset.GetReference();
                    }
                }
                ancestryReference->GetInstanceEntityAncestry(id, row->m_ancestors, 8);
            }
            rows.emplace(id, row);
        }

        const auto storedParent = [&storedEntities](const VQ::EntityId& id)
        {
            // The parent comes from the stored entity's own component, not from the bus as in
            // LiveSliceParent. An entity without such a component is reported and gets a default
            // id as parent.
            const VQ::Entity* stored = storedEntities[id];
            VQ::Component* component =
                stored ? VQ::EntityUtils::FindFirstDerivedComponent(stored, VQ::VqTypeInfo<VQ::SliceEntityHierarchyInterface>::Uuid()) : nullptr;
            auto* hierarchy = component ? VQ::RttiCast<VQ::SliceEntityHierarchyInterface>(component) : nullptr;
            if (!hierarchy)
            {
                VQ_Warning("Slice Push", false, "Attempting to get SliceEntityHierarchy parent id from entity that has no SliceEntityHierarchyInterface.");
                return VQ::EntityId();
            }
            return hierarchy->GetSliceEntityParentId();
        };
        const EntityIdSet topLevel = NestRows(rows, storedParent);

        for (const VQ::EntityId& id : topLevel)
        {
            FieldTreeItem* top = rows[id];
            // Starts from the top row's addresses and strikes out those that some row below lacks.
            // With A, B and C on top and a child that has just A and C, the shared list becomes A
            // and C, and B is no longer offered for either row.
            std::vector<Address> shared;
            for (const VQ::SliceComponent::Ancestor& ancestor : top->m_ancestors)
            {
                shared.push_back(ancestor.m_sliceAddress);
            }
            for (const FieldTreeItem* row : Subtree(top, false))
            {
                shared.erase(std::remove_if(shared.begin(), shared.end(),
                                 [row](const Address& address) { return !HasAncestorAddress(row, address); }),
                    shared.end());
            }
            // Trimming waits until the whole subtree has been compared, so that every row of it
            // ends up with the same restriction. Erasing this way keeps the remaining ancestors in
            // their order.
            for (FieldTreeItem* row : Subtree(top, true))
            {
                auto& ancestors = row->m_ancestors;
                ancestors.erase(std::remove_if(ancestors.begin(), ancestors.end(),
                                    [&shared](const VQ::SliceComponent::Ancestor& ancestor)
                                    { return std::find(shared.begin(), shared.end(), ancestor.m_sliceAddress) == shared.end(); }),
                    ancestors.end());
            }
        }
    }
} // namespace VqToolsFramework

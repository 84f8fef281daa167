#include <VqToolsFramework/UI/Slice/SlicePushWidget.h>

#include <VqToolsFramework/UI/Slice/FieldTreeWalk.h>

#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>

namespace VqToolsFramework
{
    namespace
    {
        using FieldTreeWalk::RowsInTreeOrder;

        //! The services the component of the node's class declares (provided or incompatible); none without a descriptor.
        VQ::ComponentDescriptor::DependencyArrayType Services(const InstanceDataNode& node, bool incompatible)
        {
            VQ::ComponentDescriptor::DependencyArrayType services;
            const VQ::Serialize::ClassData* classData = node.GetClassMetadata();
            VQ::ComponentDescriptor* descriptor = classData ? VQ::FindComponentDescriptor(classData->m_typeId) : nullptr;
            if (!descriptor)
            {
                return services;
            }
            const auto* component = node.GetNumInstances() ? static_cast<const VQ::Component*>(node.GetInstance(0)) : nullptr;
            if (incompatible)
            {
                descriptor->GetIncompatibleServices(services, component);
            }
            else
            {
                descriptor->GetProvidedServices(services, component);
            }
            return services;
        }

        //! Whether the first node's component declares incompatible a service that the second one's provides.
        bool Excludes(const InstanceDataNode& first, const InstanceDataNode& second)
        {
            const auto incompatible = Services(first, true);
            const auto provided = Services(second, false);
            return std::any_of(incompatible.begin(), incompatible.end(),
                [&provided](const VQ::Crc32& service) { return std::find(provided.begin(), provided.end(), service) != provided.end(); });
        }

        // Either component may be the one that declares the other incompatible: asked one way only, the answer would
        // depend on which row the tree happens to list first.
        bool SamePlace(const FieldTreeItem& a, const FieldTreeItem& b)
        {
            if (a.m_node && b.m_node && (Excludes(*a.m_node, *b.m_node) || Excludes(*b.m_node, *a.m_node)))
            {
                return true;
            }
            return a.m_address == b.m_address;
        }

        //! The entity of the outermost ancestor of the row's entity that lives in the target slice; null when none.
        const VQ::Entity* EntityInTarget(const FieldTreeItem& row, const VQ::Data::AssetId& target)
        {
            const VQ::Entity* found = nullptr;
            for (const VQ::SliceComponent::Ancestor& ancestor : row.m_entityItem->m_ancestors)
            {
                const auto* reference = ancestor.m_sliceAddress.GetReference();
                if (reference && reference->GetSliceAsset().GetId() == target)
                {
                    found = ancestor.m_entity;
                }
            }
            return found;
        }
    } // namespace

    VQStd::vector<VQ::Data::Asset<VQ::SliceAsset>> SlicePushWidget::GetValidTargetAssetsForField(const FieldTreeItem& item) const
    {
        VQStd::vector<VQ::Data::Asset<VQ::SliceAsset>> targets;
        targets.reserve(static_cast<std::size_t>(m_fieldTree->topLevelItemCount()) * 2);
        const FieldTreeItem* entityRow = item.m_entityItem ? item.m_entityItem : &item;
        for (const VQ::SliceComponent::Ancestor& ancestor : entityRow->m_ancestors)
        {
            const auto* reference = ancestor.m_sliceAddress.GetReference();
            if (reference && ancestor.m_entity && item.AllLeavesPushableToAncestor(*ancestor.m_entity))
            {
                targets.push_back(reference->GetSliceAsset());
            }
        }
        if (!entityRow->m_ancestors.empty())
        {
            return targets;
        }
        for (int i = 0; i < m_fieldTree->topLevelItemCount(); ++i)
        {
            const auto* top = static_cast<const FieldTreeItem*>(m_fieldTree->topLevelItem(i));
            for (const VQ::SliceComponent::Ancestor& ancestor : top->m_ancestors)
            {
                const auto* reference = ancestor.m_sliceAddress.GetReference();
                if (!reference)
                {
                    continue;
                }
                const VQ::Data::AssetId id = reference->GetSliceAsset().GetId();
                const bool known = std::any_of(targets.begin(), targets.end(), [&id](const auto& asset) { return asset.GetId() == id; });
                if (!known)
                {
                    targets.push_back(reference->GetSliceAsset());
                }
            }
        }
        return targets;
    }

    void SlicePushWidget::SetFieldIcon(FieldTreeItem* item)
    {
        const bool checked = item->checkState(0) == Qt::Checked;
        if (item->IsConflicting())
        {
            item->setIcon(0, m_iconCantSave);
        }
        else if (checked || item->m_conflicts.empty())
        {
            item->setIcon(0, item->data(0, Qt::UserRole).value<QIcon>());
        }
        else
        {
            item->setIcon(0, m_iconCantSaveDisabled);
        }
    }

    void SlicePushWidget::SetupConflictData(const VQ::Data::AssetId& targetAssetId)
    {
        const std::vector<FieldTreeItem*> rows = RowsInTreeOrder(m_fieldTree);
        for (FieldTreeItem* row : rows)
        {
            row->m_conflicts.clear();
        }
        for (std::size_t a = 0; a < rows.size(); ++a)
        {
            FieldTreeItem* first = rows[a];
            if (first->m_slicePushType != SlicePushType::Changed || !first->IsPushable() || !first->m_entityItem)
            {
                continue;
            }
            for (std::size_t b = a + 1; b < rows.size(); ++b)
            {
                FieldTreeItem* second = rows[b];
                if (!second->IsPushable() || !second->m_entityItem || !SamePlace(*first, *second))
                {
                    continue;
                }
                const VQ::Entity* firstInTarget = EntityInTarget(*first, targetAssetId);
                if (!firstInTarget)
                {
                    continue;
                }
                const VQ::Entity* secondInTarget = EntityInTarget(*second, targetAssetId);
                if (!secondInTarget)
                {
                    VQ_Assert(false, "Cannot find corresponding entity in the target slice while setting up override items in Advanced Push Window.");
                    continue;
                }
                if (firstInTarget == secondInTarget)
                {
                    first->m_conflicts.push_back(second);
                    second->m_conflicts.push_back(first);
                }
            }
        }
    }

    bool SlicePushWidget::GetConflictCount() const
    {
        return CountConflictingPairs() != 0;
    }

    std::size_t SlicePushWidget::CountConflictingPairs() const
    {
        // Each row of a pair names the other: the pair is counted once, however many of its rows are changed rows.
        std::set<std::pair<const FieldTreeItem*, const FieldTreeItem*>> pairs;
        for (const FieldTreeItem* row : RowsInTreeOrder(m_fieldTree))
        {
            if (row->checkState(0) != Qt::Checked || row->m_slicePushType != SlicePushType::Changed)
            {
                continue;
            }
            for (const FieldTreeItem* other : row->m_conflicts)
            {
                if (other && other->checkState(0) == Qt::Checked)
                {
                    pairs.insert(std::minmax(row, other));
                }
            }
        }
        return pairs.size();
    }

    std::size_t SlicePushWidget::CalculateReferenceCount(const VQ::Data::AssetId& assetId, const VQ::SliceComponent* rootSlice)
    {
        VQ_Warning("SlicePush", rootSlice, "SlicePushWidget::CalculateReferenceCount could not find root slice, displayed counts will be inaccurate!");
        // Every loaded slice component listens to the assets it references, so the asset's listeners are the referencing slices.
        // A component listening at several assets is met once per asset: count it once.
        std::size_t count = 0;
        std::unordered_set<const VQ::SliceComponent*> counted;
        VQ::Data::AssetBus::EnumerateHandlers(
            [&](VQ::Data::AssetEvents* handler)
            {
                auto* component = dynamic_cast<VQ::SliceComponent*>(handler);
                if (component && counted.insert(component).second && component->VQ::Data::AssetBus::MultiHandler::BusIsConnectedId(assetId))
                {
                    if (const VQ::SliceComponent::SliceReference* reference = component->GetSlice(assetId))
                    {
                        count += reference->GetInstances().size();
                    }
                }
                return true;
            });
        return count;
    }

    bool SlicePushWidget::CanPushEntityToAsset(const VQ::EntityId& entityId, const VQ::Data::AssetId& assetId) const
    {
        const auto found = m_unpushableNewChildEntityIdsPerAsset.find(assetId);
        return found == m_unpushableNewChildEntityIdsPerAsset.end() || found->second.count(entityId) == 0;
    }

    bool SlicePushWidget::WillPushEntityToAsset(const VQ::EntityId& entityId, const VQ::Data::AssetId& assetId) const
    {
        if (!CanPushEntityToAsset(entityId, assetId))
        {
            return false;
        }
        if (m_newChildEntityIds.count(entityId) == 0)
        {
            return true; // already an entity of the slices: its place in the order stays
        }
        for (const FieldTreeItem* row : RowsInTreeOrder(m_fieldTree))
        {
            if (row->m_slicePushType == SlicePushType::Added && row->checkState(0) == Qt::Checked && row->m_entity &&
                row->m_entity->GetId() == entityId && row->m_selectedAsset == assetId)
            {
                return true;
            }
        }
        return false;
    }
} // namespace VqToolsFramework

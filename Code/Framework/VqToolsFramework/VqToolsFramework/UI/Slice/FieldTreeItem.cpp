/*
 * Builds the rows of a slice push tree and answers questions about what a row would push. An
 * entity row refers to the hierarchy stored inside itself, while the field rows below it borrow
 * its entity and start with its selected asset. The two AllLeaves queries descend through changed
 * rows and let the leaves decide; added and removed rows answer for themselves without looking at
 * their children.
 */
#include <VqToolsFramework/UI/Slice/FieldTreeItem.h>

#include <VqToolsFramework/Slice/SliceUtilities.h>

#include <QSize>
#include <QTreeWidget>

namespace VqToolsFramework
{
    FieldTreeItem::FieldTreeItem(QTreeWidget* view, int type)
        : QTreeWidgetItem(view, type)
    {
        setData(0, Qt::SizeHintRole, QSize(0, RowHeight));
    }

    FieldTreeItem::FieldTreeItem(FieldTreeItem* parent, int type)
        : QTreeWidgetItem(parent, type)
    {
        setData(0, Qt::SizeHintRole, QSize(0, RowHeight));
    }

    FieldTreeItem::~FieldTreeItem() = default;

    // The node pointer leads into this same object, so it is valid just as long as the row lives.
    // It must be set before the address is computed from it.
    void FieldTreeItem::PointAtOwnHierarchy()
    {
        m_entityItem = this;
        m_node = &m_hierarchy;
        m_address = m_node->ComputeAddress();
    }

    FieldTreeItem* FieldTreeItem::CreateEntityItem(VQ::Entity* entity, QTreeWidget* tree)
    {
        auto* item = new FieldTreeItem(tree, 0);
        item->m_entity = entity;
        item->PointAtOwnHierarchy();
        return item;
    }

    FieldTreeItem* FieldTreeItem::CreateAddedEntityItem(VQ::Entity* entity)
    {
        // The cast selects the tree constructor, as a bare nullptr would fit both overloads.
        // Without a tree the row has no owner until the caller inserts it somewhere or deletes it.
        auto* item = new FieldTreeItem(static_cast<QTreeWidget*>(nullptr), 0);
        item->m_entity = entity;
        item->m_slicePushType = SlicePushType::Added;
        item->PointAtOwnHierarchy();
        return item;
    }

    // Both the node and the entity row are dereferenced and must not be null. The node is borrowed
    // and has to outlive the row.
    FieldTreeItem* FieldTreeItem::CreateFieldItem(InstanceDataNode* node, FieldTreeItem* entityItem, FieldTreeItem* parent)
    {
        auto* item = new FieldTreeItem(parent, 0);
        item->m_entity = entityItem->m_entity;
        item->m_entityItem = entityItem;
        item->m_node = node;
        item->m_address = node->ComputeAddress();
        // Copied once: a later change of the entity row's asset does not reach this row by itself.
        item->m_selectedAsset = entityItem->m_selectedAsset;
        return item;
    }

    // The cast relies on every child being a FieldTreeItem; an index out of range gives null,
    // which the callers check for.
    const FieldTreeItem* FieldTreeItem::ChildRow(int index) const
    {
        return static_cast<const FieldTreeItem*>(child(index));
    }

    // A conflict needs both sides fully checked, so a partially checked row does not count. The
    // answer is worked out from the current check states on each call and is not stored.
    bool FieldTreeItem::IsConflicting() const
    {
        if (checkState(0) != Qt::Checked || m_slicePushType != SlicePushType::Changed)
        {
            return false;
        }
        for (const FieldTreeItem* other : m_conflicts)
        {
            if (other && other->checkState(0) == Qt::Checked)
            {
                return true;
            }
        }
        return false;
    }

    bool FieldTreeItem::AllLeavesTargetAsset(const VQ::Data::AssetId& assetId) const
    {
        // A changed row with children ignores its own selected asset. With leaves set to assets 1
        // and 2, asking for 1 gives false even if the parent holds 1.
        if (m_slicePushType == SlicePushType::Changed && childCount() > 0)
        {
            for (int i = 0; i < childCount(); ++i)
            {
                const FieldTreeItem* row = ChildRow(i);
                if (row && !row->AllLeavesTargetAsset(assetId))
                {
                    return false;
                }
            }
            return true;
        }
        return m_selectedAsset == assetId;
    }

    bool FieldTreeItem::AllLeavesPushableToAncestor(const VQ::Entity& ancestorEntity) const
    {
        switch (m_slicePushType)
        {
        case SlicePushType::Removed:
            // Returns before the node is used, since a removed row has none.
            return true;
        case SlicePushType::Changed:
            // The parent's own node is not tested; one leaf that cannot be pushed makes the whole
            // branch fail.
            if (childCount() > 0)
            {
                for (int i = 0; i < childCount(); ++i)
                {
                    const FieldTreeItem* row = ChildRow(i);
                    if (row && !row->AllLeavesPushableToAncestor(ancestorEntity))
                    {
                        return false;
                    }
                }
                return true;
            }
            break;
        // Added rows, like changed leaves, go on to the test of their own node below.
        case SlicePushType::Added:
            break;
        }
        // Only removed rows lack a node; a row without one has nothing that could be pushed.
        return m_node && SliceUtilities::IsNodePushable(*m_node, SliceUtilities::IsRootEntity(ancestorEntity));
    }
} // namespace VqToolsFramework

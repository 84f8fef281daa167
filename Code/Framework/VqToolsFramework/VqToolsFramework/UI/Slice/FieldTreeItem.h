#pragma once
// A row of the slice push dialog's field tree: an entity with something to
// push (changed, added under a slice instance, or removed from one) or, below
// a changed entity, one changed field. A row is pushable when it is an added or
// removed entity or has no child rows; only pushable rows carry a target slice
// and take part in conflicts, and a changed row with children is a group whose
// check state follows them.
//
// Contract the dialog relies on: m_entityItem is never null and points to the
// entity row (an entity row points to itself); a field row's m_node lives in its
// entity row's m_hierarchy, so it stays valid while the row exists; only rows
// of removed entities have a null m_node and an empty m_address. Rows are owned
// by Qt (the tree or their parent row) and are used on the UI thread only.

#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Slice/SliceComponent.h>

#include <QTreeWidgetItem>

#include <unordered_set>
#include <vector>

class QTreeWidget;

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework
{
    enum class SlicePushType : VQ::u32
    {
        Changed = 0,
        Added = 1,
        Removed = 2,
    };

    class FieldTreeItem : public QTreeWidgetItem
    {
    public:
        //! Height of every row of the push dialog's trees.
        static constexpr int RowHeight = 22;

        //! A non-null view appends the row at the top level.
        explicit FieldTreeItem(QTreeWidget* view, int type = Type);
        //! A non-null parent appends the row as its last child.
        explicit FieldTreeItem(FieldTreeItem* parent, int type = Type);
        ~FieldTreeItem() override;

        //! The row of a changed entity, appended to the tree; its node is the root of its own hierarchy.
        static FieldTreeItem* CreateEntityItem(VQ::Entity* entity, QTreeWidget* tree);
        //! The row of an added entity, in no tree yet; the caller places it.
        static FieldTreeItem* CreateAddedEntityItem(VQ::Entity* entity);
        //! A field row appended under the parent row; it takes its entity and target from the entity row.
        static FieldTreeItem* CreateFieldItem(InstanceDataNode* node, FieldTreeItem* entityItem, FieldTreeItem* parent);

        //! An added or removed entity row, or a row without child rows: only these are pushed and carry a target.
        bool IsPushable() const { return m_slicePushType != SlicePushType::Changed || childCount() == 0; }
        //! Checked, changed, and in conflict with at least one checked row.
        bool IsConflicting() const;
        //! Whether every pushable row at or below this one targets the asset.
        bool AllLeavesTargetAsset(const VQ::Data::AssetId& assetId) const;
        //! Whether every pushable row at or below this one may be pushed to the ancestor entity's slice.
        bool AllLeavesPushableToAncestor(const VQ::Entity& ancestorEntity) const;

        InstanceDataHierarchy m_hierarchy;
        InstanceDataNode* m_node = nullptr;
        InstanceDataNode::Address m_address;
        std::vector<FieldTreeItem*> m_conflicts;
        std::unordered_set<InstanceDataNode*> m_implicitPushNodes;
        bool m_implicitPushNodesPushed = false;
        VQ::Entity* m_entity = nullptr;
        SlicePushType m_slicePushType = SlicePushType::Changed;
        VQ::SliceComponent::EntityAncestorList m_ancestors;
        VQ::SliceComponent::SliceInstanceAddress m_sliceAddress;
        VQ::Data::AssetId m_selectedAsset;
        FieldTreeItem* m_entityItem = nullptr;

    private:
        //! The row stands for the root of its own hierarchy.
        void PointAtOwnHierarchy();
        const FieldTreeItem* ChildRow(int index) const;
    };
} // namespace VqToolsFramework

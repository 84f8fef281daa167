/*
 * Fills the field tree: it runs the added entities first, then compares each remaining slice
 * entity with its nearest slice and makes a row per visible changed field, and ends with the
 * removed entities. The order matters, as the added pass says which entities to skip and the loop
 * over changed entities collects the slice instances that the removed pass searches. Within one
 * entity, a map from data node to row ties the node hierarchy to the tree and prevents double
 * rows. Invalid slice references found in an entity's ancestry become warning rows and can keep an
 * otherwise unchanged entity in the tree.
 */
#include <VqToolsFramework/UI/Slice/SlicePushWidget.h>

#include <VqToolsFramework/UI/Slice/SlicePushText.h>

#include <VqToolsFramework/Entity/EditorEntitySortComponent.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <VqFramework/Entity/SliceEntityOwnershipServiceBus.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace VqToolsFramework
{
    namespace
    {
        using NodeRows = std::unordered_map<InstanceDataNode*, FieldTreeItem*>;

        using SlicePushText::EntityName;

        // A condition counts only when its own flag is set: a node flagged just for removal that
        // is merely different does not qualify.
        bool DiffersForEntityPush(const InstanceDataNode& node, VQ::u32 flags)
        {
            return ((flags & SliceUtilities::PushWithEntityIfNew) && node.IsNewVersusComparison()) ||
                ((flags & SliceUtilities::PushWithEntityIfDifferent) && node.IsDifferentVersusComparison()) ||
                ((flags & SliceUtilities::PushWithEntityIfRemoved) && node.IsRemovedVersusComparison());
        }

        //! Whether the node's change test covers everything below it: a container whose elements
        //! cannot be told apart (no persistent id) is one field. Others push their children to visit.
        bool TestAsOneField(InstanceDataNode& node, VQ::SerializeContext& context, std::vector<InstanceDataNode*>& pending)
        {
            const VQ::Serialize::ClassData* classData = node.GetClassMetadata();
            auto& children = node.GetChildren();
            if (!classData || !classData->m_container)
            {
                for (InstanceDataNode& child : children)
                {
                    pending.push_back(&child);
                }
                return false;
            }
            // An empty container has no elements to visit or to compare as a group, so the node is
            // tested on its own.
            if (children.empty())
            {
                return false;
            }
            const VQ::Serialize::ClassData* elementClass = children.front().GetClassMetadata();
            // The first element's class stands for all of them. With a persistent id the elements
            // can be matched one by one, so each is queued as a field of its own.
            if (elementClass && elementClass->GetPersistentId(context))
            {
                for (InstanceDataNode& child : children)
                {
                    pending.push_back(&child);
                }
                return false;
            }
            return true;
        }

        //! The row of the nearest mapped node above the node; null when none is mapped.
        FieldTreeItem* NearestRowAbove(InstanceDataNode* node, const NodeRows& rows)
        {
            // Starts at the parent, so the node's own row is not considered. Unmapped nodes, such
            // as hidden ones, are stepped over.
            for (InstanceDataNode* up = node->GetParent(); up; up = up->GetParent())
            {
                const auto found = rows.find(up);
                if (found != rows.end())
                {
                    return found->second;
                }
            }
            return nullptr;
        }

        //! Deletes the row with its child rows, then every parent row left empty below the entity row.
        void DeleteRowAndEmptyParents(FieldTreeItem* row, FieldTreeItem* entityRow, NodeRows& rows)
        {
            while (row && row != entityRow)
            {
                for (auto it = rows.begin(); it != rows.end();)
                {
                    it = it->second == row ? rows.erase(it) : std::next(it);
                }
                // The parent has to be read before the delete, which destroys the row and detaches
                // it from its parent.
                auto* parent = static_cast<FieldTreeItem*>(row->parent());
                delete row;
                // With entity > a > b and b the only child of a, deleting b takes a along and
                // stops at the entity row. If a has another child, a stays.
                if (!parent || parent->childCount() != 0)
                {
                    return;
                }
                row = parent;
            }
        }
    } // namespace

    void SlicePushWidget::PopulateFieldTree(const EntityIdList& entities)
    {
        // The set drops duplicates, so an entity listed twice still gets one row.
        const EntityIdSet ids(entities.begin(), entities.end());
        EntityIdSet unpushableNewChildren;
        EntityIdSet pushableNewChildren;
        PopulateFieldTreeAddedEntities(ids, unpushableNewChildren, pushableNewChildren);

        // Owns the comparison entities. The hierarchies receive raw pointers to them, so they have
        // to live through all the change tests of the loop.
        std::vector<std::unique_ptr<VQ::Entity>> clones;
        for (const VQ::EntityId& id : ids)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, id);
            if (!entity)
            {
                continue;
            }
            VQ::SliceComponent::SliceInstanceAddress owner;
            VqFramework::SliceEntityRequestBus::EventResult(owner, id, &VqFramework::SliceEntityRequests::GetOwningSlice);
            // Entities without an owning slice have nothing to compare with, and pushable new
            // children already got their row in the added pass.
            if (!owner.IsValid() || pushableNewChildren.count(id))
            {
                continue;
            }
            // Registered before the next check on purpose: an unpushable new child gets no changed
            // row, yet its instance must still be searched for removed entities. Several entities
            // of one instance add it once.
            if (std::find(m_sliceInstances.begin(), m_sliceInstances.end(), owner) == m_sliceInstances.end())
            {
                m_sliceInstances.push_back(owner);
            }
            if (unpushableNewChildren.count(id))
            {
                continue;
            }

            VQ::SliceComponent::EntityAncestorList ancestors;
            owner.GetReference()->GetInstanceEntityAncestry(id, ancestors, 8);

            FieldTreeItem* entityRow = FieldTreeItem::CreateEntityItem(entity, m_fieldTree);
            entityRow->m_hierarchy.AddRootInstance(entity, VQ::VqTypeInfo<VQ::Entity>::Uuid());
            VQ::Entity* comparison = nullptr;
            if (!ancestors.empty() && ancestors.front().m_entity && m_serializeContext)
            {
                clones.push_back(SliceUtilities::CloneSliceEntityForComparison(*ancestors.front().m_entity, *owner.GetInstance(), *m_serializeContext));
                comparison = clones.back().get();
                if (comparison)
                {
                    entityRow->m_hierarchy.AddComparisonInstance(comparison, VQ::VqTypeInfo<VQ::Entity>::Uuid());
                }
            }
            // Builds the node tree from what was handed over before, so the live entity and its
            // comparison must both be added by now.
            entityRow->m_hierarchy.Build(m_serializeContext, 0);
            // Moved only here because the clone above is made from the front ancestor.
            // ProcessInvalidReferences later reads the list from the row.
            entityRow->m_ancestors = std::move(ancestors);
            entityRow->m_sliceAddress = owner;

            const QString name = EntityName(entity);
            entityRow->setText(0, QString("%1 (changed)").arg(name));
            entityRow->setIcon(0, m_iconChangedDataItem);
            entityRow->setData(0, Qt::UserRole, m_iconChangedDataItem);
            entityRow->setCheckState(0, Qt::Checked);

            // The root node is mapped from the start, so the path walk below skips it and its
            // direct children find the entity row above them.
            NodeRows rows{ { &entityRow->m_hierarchy, entityRow } };
            bool madeFieldRow = false;

            bool isRoot = false;
            if (m_config && m_config->m_isRootEntityCallback)
            {
                // Being root on either side is enough: the live entity or its counterpart from the
                // slice. Without a callback the entity is treated as not being the root.
                isRoot = m_config->m_isRootEntityCallback(entity) || (comparison && m_config->m_isRootEntityCallback(comparison));
            }
            else
            {
                VQ_Assert(false, "No IsRootEntity callback configured!");
            }

            std::vector<InstanceDataNode*> pending;
            for (InstanceDataNode& child : entityRow->m_hierarchy.GetChildren())
            {
                pending.push_back(&child);
            }
            while (!pending.empty())
            {
                InstanceDataNode* node = pending.back();
                pending.pop_back();

                const VQ::u32 flags = SliceUtilities::GetNodeSliceFlags(*node);
                // Checked ahead of the pushable test, so a node that gets no row of its own can
                // still go along with a push of the entity.
                if ((flags & SliceUtilities::PushWithEntity) && ((flags & SliceUtilities::PushWithEntityAlways) || DiffersForEntityPush(*node, flags)))
                {
                    entityRow->m_implicitPushNodes.insert(node);
                }
                if (!SliceUtilities::IsNodePushable(*node, isRoot))
                {
                    // Skipping here also leaves out everything below the node, because children
                    // are queued by TestAsOneField.
                    continue;
                }
                // This call must come before the change test, since it also queues the children: a
                // node without changes of its own may have changed ones below it.
                const bool wholeField = m_serializeContext && TestAsOneField(*node, *m_serializeContext, pending);
                if (!node->HasChangesVersusComparison(wholeField))
                {
                    continue;
                }

                // Collected from the node up and then walked from the root down, so a parent's row
                // exists before its child looks for it.
                std::vector<InstanceDataNode*> path;
                for (InstanceDataNode* up = node; up; up = up->GetParent())
                {
                    path.push_back(up);
                }
                for (auto it = path.rbegin(); it != path.rend(); ++it)
                {
                    InstanceDataNode* onPath = *it;
                    if (rows.count(onPath))
                    {
                        continue;
                    }
                    const VQStd::string displayName = GetNodeDisplayName(*onPath);
                    if (CalculateNodeDisplayVisibility(*onPath, true) != NodeDisplayVisibility::Visible || displayName.empty())
                    {
                        // A hidden or nameless node gets no row, but the nodes below it still do.
                        // On a path root > a > b > c with a hidden, b goes under the entity row
                        // and c under b.
                        continue;
                    }
                    FieldTreeItem* parentRow = NearestRowAbove(onPath, rows);
                    FieldTreeItem* fieldRow = FieldTreeItem::CreateFieldItem(onPath, entityRow, parentRow ? parentRow : entityRow);
                    fieldRow->setText(0, QString::fromUtf8(displayName.c_str()));
                    // The shown icon and the one kept under Qt::UserRole differ here: field rows
                    // display the browse icon.
                    fieldRow->setData(0, Qt::UserRole, m_iconChangedDataItem);
                    fieldRow->setCheckState(0, Qt::Checked);
                    fieldRow->setIcon(0, m_iconBrowse);
                    fieldRow->m_sliceAddress = owner;
                    rows[onPath] = fieldRow;
                    madeFieldRow = true;
                }
            }

            bool keepRow = madeFieldRow;
            if (ProcessInvalidReferences(entityRow))
            {
                const VQ::Uuid sortType = VQ::VqTypeInfo<Components::EditorEntitySortComponent>::Uuid();
                const auto sortNode = std::find_if(rows.begin(), rows.end(),
                    [&sortType](const auto& entry) { return entry.first->GetClassMetadata() && entry.first->GetClassMetadata()->m_typeId == sortType; });
                if (sortNode != rows.end())
                {
                    // Pruning the invalid references rewrites the child order, so it goes with every push of the entity.
                    entityRow->m_implicitPushNodes.insert(sortNode->first);
                    // The row pointer is passed by value, and the map entry behind sortNode is
                    // erased in the call, so the iterator must not be used after it. The node
                    // itself belongs to the hierarchy and stays valid for the implicit push.
                    DeleteRowAndEmptyParents(sortNode->second, entityRow, rows);
                }
                // The warnings just made point at the entity row, so it has to survive. Either
                // field rows were made and keepRow is already true, or the entity row is the sole
                // entry and is kept here with a text that says why.
                if (rows.size() == 1)
                {
                    entityRow->setText(0, tr("%1 (invalid references will be removed)").arg(name));
                    keepRow = true;
                }
            }
            if (!keepRow)
            {
                // The row was put into the tree on creation, before it was known whether anything
                // differs; deleting it takes it out again.
                delete entityRow;
            }
        }

        // Has to follow the loop, which completes m_sliceInstances.
        PopulateFieldTreeRemovedEntities();
        clones.clear();
    }

    bool SlicePushWidget::ProcessInvalidReferences(FieldTreeItem* item)
    {
        if (!item || item->m_ancestors.empty())
        {
            return false;
        }
        bool found = false;
        // Goes through the whole ancestry instead of stopping at the first hit, so that every
        // invalid reference gets its warning.
        for (const VQ::SliceComponent::Ancestor& ancestor : item->m_ancestors)
        {
            const VQ::SliceComponent::SliceReference* reference = ancestor.m_sliceAddress.GetReference();
            const VQ::Data::Asset<VQ::SliceAsset> asset = reference ? reference->GetSliceAsset() : VQ::Data::Asset<VQ::SliceAsset>();
            VQ::SliceComponent* component = asset.Get() ? asset.Get()->GetComponent() : nullptr;
            if (!component)
            {
                // An ancestor without a reference, a loaded asset or a slice component has no list
                // of invalid slices to read.
                continue;
            }
            bool foundHere = false;
            for (const VQ::SliceComponent::SliceReference& invalid : component->GetInvalidSlices())
            {
                AddWarning(item, QString::fromUtf8(asset.GetHint().c_str()),
                    tr("The %1 entity references an invalid slice: %2.")
                        .arg(EntityName(item->m_entity), QString::fromUtf8(invalid.GetSliceAsset().GetHint().c_str())));
                foundHere = true;
            }
            found = found || foundHere;
            // The push prunes the invalid references of the slice noted here and asks first only when that slice
            // lists some: an ancestor further up without any must not take the place of the one that has them.
            if (foundHere && item->m_entity)
            {
                m_entityToInvalidReferenceSlice[item->m_entity->GetId()] = component;
            }
        }
        return found;
    }

    void SlicePushWidget::AddWarning(FieldTreeItem* item, const QString& assetPath, const QString& message)
    {
        if (!item)
        {
            return;
        }
        auto* warning = new QTreeWidgetItem(QStringList{ assetPath, message });
        // Inserting at the top reverses the order: the warning added last is shown first. The
        // warning tree must exist before the field tree is filled.
        m_warningTree->insertTopLevelItem(0, warning);
        // Both pointers are stored raw, so the field row has to stay alive as long as its warning
        // can be looked up.
        m_warningItemToFieldItem[warning] = item;
    }
} // namespace VqToolsFramework

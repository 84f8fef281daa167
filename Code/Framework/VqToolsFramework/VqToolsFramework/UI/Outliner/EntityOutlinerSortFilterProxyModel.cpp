/*
 * Decides which entity rows of the list model are shown and in what order. A row is shown if its
 * parent is not a closed container and the list model's own filter does not reject it. No code
 * here listens for a container opening or closing; UpdateFilter makes the tests run again. Sorting
 * uses one fixed column, whose values lessThan compares.
 */
#include <VqToolsFramework/UI/Outliner/EntityOutlinerSortFilterProxyModel.h>

#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework
{
    EntityOutlinerSortFilterProxyModel::EntityOutlinerSortFilterProxyModel(QObject* parent)
        : QSortFilterProxyModel(parent)
    {
        VQ_Assert(VQ::Interface<ContainerEntityInterface>::Get(), "EntityOutlinerContainerProxyModel requires a ContainerEntityInterface instance on construction.");
    }

    void EntityOutlinerSortFilterProxyModel::setSourceModel(QAbstractItemModel* sourceModel)
    {
        QSortFilterProxyModel::setSourceModel(sourceModel);
        m_listModel = qobject_cast<EntityOutlinerListModel*>(sourceModel);
        VQ_Assert(m_listModel, "EntityOutlinerContainerProxyModel requires an EntityOutlinerListModel as its source .");
    }

    void EntityOutlinerSortFilterProxyModel::UpdateFilter()
    {
        invalidateFilter();
    }

    // Ignores the requested column and order, so no caller can sort the rows by anything but the
    // sort index.
    void EntityOutlinerSortFilterProxyModel::sort(int, Qt::SortOrder)
    {
        QSortFilterProxyModel::sort(EntityOutlinerListModel::ColumnSortIndex, Qt::AscendingOrder);
    }

    bool EntityOutlinerSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
    {
        // Top-level rows get the default id; for the others the cast relies on the source model
        // keeping the entity id in internalId.
        const VQ::EntityId parentId = sourceParent.isValid() ? VQ::EntityId(static_cast<VQ::u64>(sourceParent.internalId())) : VQ::EntityId();
        // Asked for on each use: the container system may be deactivated or replaced while the outliner is open.
        const ContainerEntityInterface* containers = VQ::Interface<ContainerEntityInterface>::Get();
        if (containers && !containers->IsContainerOpen(parentId))
        {
            // Only the direct parent is asked: with B closed inside an open A, B's row stays and
            // its children go.
            return false;
        }
        const QVariant passes = sourceModel()->index(sourceRow, EntityOutlinerListModel::ColumnName, sourceParent)
                                    .data(EntityOutlinerListModel::PassesFilterRole);
        // A row without data for this role counts as passing.
        return !passes.isValid() || passes.toBool();
    }

    bool EntityOutlinerSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
    {
        if (!left.isValid() || !right.isValid())
        {
            return false;
        }
        const QVariant leftData = sourceModel()->data(left, Qt::DisplayRole);
        const QVariant rightData = sourceModel()->data(right, Qt::DisplayRole);
        VQ_Assert(leftData.userType() == rightData.userType(), "EntityOutlinerSortFilterProxyModel::lessThan types do not agree!");
        // Comes before the string case because integers convert to strings too, and as text 10
        // would sort before 9.
        if (leftData.userType() == QMetaType::ULongLong || leftData.userType() == QMetaType::UInt)
        {
            return leftData.toULongLong() < rightData.toULongLong();
        }
        if (leftData.canConvert<QString>())
        {
            return leftData.toString() < rightData.toString();
        }
        VQ_Error("Editor", false, "Error! Unhandled type \"%s\" in EntityOutlinerSortFilterProxyModel::lessThan", leftData.typeName());
        // False in both directions makes the sort treat the two rows as equal.
        return false;
    }
} // namespace VqToolsFramework

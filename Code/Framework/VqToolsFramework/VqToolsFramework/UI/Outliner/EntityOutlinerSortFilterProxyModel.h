#pragma once
// Sits between the entity outliner's list model and its tree view: hides the
// children of closed containers and the rows the search filtered out, and keeps
// siblings in the order of their sort indexes whatever sort the view asks for.
// Needs ContainerEntityInterface when constructed (an assertion otherwise).

#include <QSortFilterProxyModel>

namespace VqToolsFramework
{
    class ContainerEntityInterface;
    class EntityOutlinerListModel;

    class EntityOutlinerSortFilterProxyModel : public QSortFilterProxyModel
    {
        Q_OBJECT

    public:
        explicit EntityOutlinerSortFilterProxyModel(QObject* parent = nullptr);

        //! The source must be an EntityOutlinerListModel (an assertion otherwise).
        void setSourceModel(QAbstractItemModel* sourceModel) override;
        //! Runs the filter again after the list model's search or the containers changed.
        void UpdateFilter();

        //! Always by sort index, ascending: the arguments are ignored.
        void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
        //! Sort indexes compare as numbers, so that 10 follows 9.
        bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

    private:
        EntityOutlinerListModel* m_listModel = nullptr;
    };
} // namespace VqToolsFramework

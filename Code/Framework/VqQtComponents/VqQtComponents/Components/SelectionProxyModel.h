#pragma once
// Shares one selection between a view of a model and a view of the same model
// through one or more proxies (sorting, filtering): a selection model on the
// outermost proxy that mirrors the source model's selection model both ways.
// Calls made on it act on the source selection model (a silent reset, which a
// view asks for when its model starts over, concerns it alone), and its own
// selection follows the source's, mapped through the chain of proxies fixed at
// construction. Neither the source selection model nor the proxies are owned;
// they must outlive this model. GUI thread only.

#include <QAbstractProxyModel>
#include <QItemSelectionModel>
#include <QVector>

namespace VqQtComponents
{
    class SelectionProxyModel : public QItemSelectionModel
    {
        Q_OBJECT
    public:
        SelectionProxyModel(QItemSelectionModel* sourceSelectionModel, QAbstractProxyModel* proxyModel,
                            QObject* parent = nullptr);

        void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
        void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
        void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
        void clear() override;
        void reset() override;
        void clearCurrentIndex() override;

        QModelIndex mapFromSource(const QModelIndex& sourceIndex) const;
        QItemSelection mapFromSource(const QItemSelection& sourceSelection) const;
        QModelIndex mapToSource(const QModelIndex& proxyIndex) const;
        QItemSelection mapToSource(const QItemSelection& proxySelection) const;

    private Q_SLOTS:
        void OnSourceSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
        void OnSourceSelectionCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
        void OnProxySelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
        void OnProxyModelRowsInserted(const QModelIndex& parent, int first, int last);

    private:
        void connectSourceSelection();
        //! Whether a clear, reset or selection made through the base class concerns this model alone.
        bool actsAlone() const;
        //! Makes this model's selection and current index the source's.
        void showSource();
        //! Shows in this model what the source holds, without passing it back to the source.
        void followSource(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command);

        QVector<QAbstractProxyModel*> m_proxyChain; //!< outermost first
        QItemSelectionModel* m_sourceSelectionModel;
        QMetaObject::Connection m_sourceSelectionConnection;
        bool m_reinstallingModel = false;
        int m_proxyRowsLeaving = 0; //!< inside a removal of rows or columns from the proxy
        bool m_proxyResetting = false; //!< between the proxy's announcement of a reset and its end
        bool m_followingSource = false; //!< this model's selection is being made the source's
        bool m_resettingSelf = false; //!< inside this model's own reset
    };
} // namespace VqQtComponents

#include <VqQtComponents/Components/SelectionProxyModel.h>

namespace VqQtComponents
{
    SelectionProxyModel::SelectionProxyModel(
        QItemSelectionModel* sourceSelectionModel, QAbstractProxyModel* proxyModel, QObject* parent)
        : QItemSelectionModel(proxyModel, parent)
        , m_sourceSelectionModel(sourceSelectionModel)
    {
        // Rows that leave the proxy (a filter hides them) leave this model's selection, and the
        // base class announces that as a deselection. They are only out of view here: the
        // source keeps them selected. The base class reacts to the removal in its own
        // connections, so the model is installed again after these to have them heard first.
        connect(proxyModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { ++m_proxyRowsLeaving; });
        connect(proxyModel, &QAbstractItemModel::columnsAboutToBeRemoved, this, [this] { ++m_proxyRowsLeaving; });
        connect(proxyModel, &QAbstractItemModel::rowsRemoved, this, [this] { --m_proxyRowsLeaving; });
        connect(proxyModel, &QAbstractItemModel::columnsRemoved, this, [this] { --m_proxyRowsLeaving; });
        // Installing a model resets this selection model, which must not reach the source.
        m_reinstallingModel = true;
        setModel(nullptr);
        setModel(proxyModel);
        m_reinstallingModel = false;
        // A reset of the proxy reaches the base class's reset(), which would reset the source's selection
        // as well, silently, although the source's model did not change. Only this model's indexes are gone:
        // once the proxy is back (this connection is heard after the base class's), the source's selection
        // is shown again.
        connect(proxyModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_proxyResetting = true; });
        connect(proxyModel, &QAbstractItemModel::modelReset, this,
                [this]
                {
                    m_proxyResetting = false;
                    showSource();
                });

        connectSourceSelection();
        connect(m_sourceSelectionModel, &QItemSelectionModel::currentChanged, this,
                &SelectionProxyModel::OnSourceSelectionCurrentChanged);
        connect(proxyModel, &QAbstractItemModel::rowsInserted, this, &SelectionProxyModel::OnProxyModelRowsInserted);
        connect(this, &QItemSelectionModel::selectionChanged, this, &SelectionProxyModel::OnProxySelectionChanged);

        for (QAbstractProxyModel* proxy = proxyModel; proxy;
             proxy = qobject_cast<QAbstractProxyModel*>(proxy->sourceModel()))
        {
            m_proxyChain.append(proxy);
        }

        showSource();
    }

    void SelectionProxyModel::showSource()
    {
        followSource(mapFromSource(m_sourceSelectionModel->selection()), QItemSelectionModel::ClearAndSelect);
        // Without a selection flag: a selecting current-index change would reach the source
        // through select() and replace its selection with the current item alone.
        QItemSelectionModel::setCurrentIndex(
            mapFromSource(m_sourceSelectionModel->currentIndex()), QItemSelectionModel::NoUpdate);
    }

    void SelectionProxyModel::followSource(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
    {
        // Passed back, the source's own items would be selected in it once more, which commits the range
        // that a shift-click is still extending: a second shift-click could then no longer shrink it.
        const bool outer = m_followingSource;
        m_followingSource = true;
        QItemSelectionModel::select(selection, command);
        m_followingSource = outer;
    }

    void SelectionProxyModel::connectSourceSelection()
    {
        m_sourceSelectionConnection = connect(m_sourceSelectionModel, &QItemSelectionModel::selectionChanged, this,
                                              &SelectionProxyModel::OnSourceSelectionChanged);
    }

    QModelIndex SelectionProxyModel::mapFromSource(const QModelIndex& sourceIndex) const
    {
        QModelIndex index = sourceIndex;
        for (auto proxy = m_proxyChain.crbegin(); proxy != m_proxyChain.crend(); ++proxy)
        {
            index = (*proxy)->mapFromSource(index);
        }
        return index;
    }

    QItemSelection SelectionProxyModel::mapFromSource(const QItemSelection& sourceSelection) const
    {
        QItemSelection selection = sourceSelection;
        for (auto proxy = m_proxyChain.crbegin(); proxy != m_proxyChain.crend(); ++proxy)
        {
            selection = (*proxy)->mapSelectionFromSource(selection);
        }
        return selection;
    }

    QModelIndex SelectionProxyModel::mapToSource(const QModelIndex& proxyIndex) const
    {
        QModelIndex index = proxyIndex;
        for (QAbstractProxyModel* proxy : m_proxyChain)
        {
            index = proxy->mapToSource(index);
        }
        return index;
    }

    QItemSelection SelectionProxyModel::mapToSource(const QItemSelection& proxySelection) const
    {
        QItemSelection selection = proxySelection;
        for (QAbstractProxyModel* proxy : m_proxyChain)
        {
            selection = proxy->mapSelectionToSource(selection);
        }
        return selection;
    }

    void SelectionProxyModel::OnSourceSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
    {
        followSource(mapFromSource(selected), QItemSelectionModel::Select);
        followSource(mapFromSource(deselected), QItemSelectionModel::Deselect);
    }

    void SelectionProxyModel::OnSourceSelectionCurrentChanged(const QModelIndex& current, const QModelIndex&)
    {
        QItemSelectionModel::setCurrentIndex(mapFromSource(current), QItemSelectionModel::NoUpdate);
    }

    void SelectionProxyModel::OnProxyModelRowsInserted(const QModelIndex&, int, int)
    {
        const QModelIndex current = mapFromSource(m_sourceSelectionModel->currentIndex());
        if (current != currentIndex())
        {
            // Without a selection flag: through select() it would reach the source, cut a range being extended
            // there down to the current row or select a current row that is not selected. The selection follows.
            QItemSelectionModel::setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        }
        const QItemSelection mapped = mapFromSource(m_sourceSelectionModel->selection());
        const QItemSelection own = selection();
        bool same = mapped.size() == own.size();
        for (int i = 0; same && i < mapped.size(); ++i)
        {
            same = mapped[i].topLeft() == own[i].topLeft() && mapped[i].bottomRight() == own[i].bottomRight();
        }
        if (!same)
        {
            followSource(mapped, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }

    void SelectionProxyModel::OnProxySelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
    {
        if (m_proxyRowsLeaving > 0 || m_followingSource)
        {
            return;
        }
        const QItemSelection sourceSelected = mapToSource(selected);
        const QItemSelection sourceDeselected = mapToSource(deselected);
        // The change must not come back from the source.
        disconnect(m_sourceSelectionConnection);
        if (selected.isEmpty() && deselected.isEmpty())
        {
            Q_EMIT m_sourceSelectionModel->selectionChanged(QItemSelection(), QItemSelection());
        }
        else
        {
            m_sourceSelectionModel->select(sourceSelected, QItemSelectionModel::Select);
            m_sourceSelectionModel->select(sourceDeselected, QItemSelectionModel::Deselect);
        }
        connectSourceSelection();
    }

    void SelectionProxyModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
    {
        m_sourceSelectionModel->setCurrentIndex(mapToSource(index), command);
    }

    void SelectionProxyModel::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
    {
        m_sourceSelectionModel->select(mapToSource(index), command);
    }

    void SelectionProxyModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
    {
        if (actsAlone())
        {
            // The base class's reset clears this model's selection through here.
            QItemSelectionModel::select(selection, command);
            return;
        }
        m_sourceSelectionModel->select(mapToSource(selection), command);
    }

    void SelectionProxyModel::clear()
    {
        if (actsAlone())
        {
            QItemSelectionModel::clear();
            return;
        }
        m_sourceSelectionModel->clear();
    }

    void SelectionProxyModel::reset()
    {
        if (actsAlone())
        {
            QItemSelectionModel::reset();
            return;
        }
        // A reset is silent: passed to the source it would clear the source's selection without its views
        // hearing of it. The view of the proxy asks for one whenever the proxy starts over, which changes
        // nothing in the source; so only this model starts over, and shows the source's selection again.
        m_resettingSelf = true;
        QItemSelectionModel::reset();
        m_resettingSelf = false;
        showSource();
    }

    bool SelectionProxyModel::actsAlone() const
    {
        return m_reinstallingModel || m_proxyResetting || m_resettingSelf;
    }

    void SelectionProxyModel::clearCurrentIndex()
    {
        if (actsAlone())
        {
            QItemSelectionModel::clearCurrentIndex();
            return;
        }
        m_sourceSelectionModel->clearCurrentIndex();
    }
} // namespace VqQtComponents

/*
 * Feeds one stored record of a tree's expansion, selection, current row and scrolling from the
 * signals of the live view and its models. Attach replaces just the sources that differ from those
 * already held, and each source has its own attach and detach pair that keeps its connection
 * handles. The handlers forward to the record, which also walks the tree for a capture or an
 * apply. Sources sit behind guarded pointers, so a destroyed one reads as null. Capturing has to
 * precede detaching, since it needs the view that detaching clears.
 */
#include <VqToolsFramework/UI/UICore/QTreeViewStateSaver.h>

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTreeView>

namespace VqToolsFramework
{
    QTreeViewStateSaver::QTreeViewStateSaver(VQ::u32 storageId, QObject* parent)
        : QObject(parent)
        , m_data(VQ::UserSettings::CreateFind<QTreeViewStateSaverData>(storageId, VQ::UserSettings::CT_LOCAL))
    {
    }

    QTreeViewStateSaver::~QTreeViewStateSaver()
    {
        CaptureSnapshot();
        DetachTreeView();
        DetachSelectionModel();
        DetachDataModel();
    }

    void QTreeViewStateSaver::Reflect(VQ::ReflectContext* context)
    {
        QTreeViewStateSaverData::Reflect(context);
    }

    bool QTreeViewStateSaver::Attach(QTreeView* treeView, QAbstractItemModel* dataModel, QItemSelectionModel* selectionModel)
    {
        if (treeView != m_treeView)
        {
            DetachTreeView();
            AttachTreeView(treeView);
        }
        if (selectionModel != m_selectionModel.data())
        {
            DetachSelectionModel();
            AttachSelectionModel(selectionModel);
        }
        // The flag, not the pointer, tells "never given" from "given but since destroyed", as both
        // leave m_dataModel null. With a destroyed model, passing null matches the cleared pointer
        // and succeeds, while a new model goes on to be connected.
        if (m_dataModelTracked)
        {
            if (dataModel == m_dataModel.data())
            {
                return true;
            }
            // A destroyed model took its connection with it, so there is something to disconnect
            // only while the pointer still holds.
            if (m_dataModel)
            {
                disconnect(m_resetConnection);
            }
            m_dataModel.clear();
            m_dataModelTracked = false;
        }
        else if (!dataModel)
        {
            return false;
        }
        return AttachDataModel(dataModel);
    }

    bool QTreeViewStateSaver::Detach()
    {
        CaptureSnapshot();
        bool result = DetachTreeView();
        if (result)
        {
            // Reached only when the view's connections came off; otherwise both models stay
            // attached and the caller gets false.
            DetachSelectionModel();
            result = DetachDataModel();
        }
        return result;
    }

    void QTreeViewStateSaver::CaptureSnapshot() const
    {
        // A capture rewrites the record from the rows the view shows now, so it also requires the
        // attached model to be alive. ApplySnapshot leaves the remembered lists alone and asks
        // only for a view.
        if (m_data && m_treeView && m_dataModel)
        {
            m_data->CaptureSnapshot(m_treeView);
        }
    }

    void QTreeViewStateSaver::ApplySnapshot() const
    {
        if (m_data && m_treeView)
        {
            m_data->ApplySnapshot(m_treeView);
        }
    }

    void QTreeViewStateSaver::WriteStateTo(QSet<QString>& expanded)
    {
        expanded.clear();
        if (!m_data)
        {
            return;
        }
        // The list may hold a path twice, since each expansion signal appends without looking; the
        // set merges such repeats.
        for (const VQStd::string& path : m_data->m_expandedElements)
        {
            expanded.insert(QString::fromUtf8(path.c_str(), static_cast<int>(path.size())));
        }
    }

    void QTreeViewStateSaver::ReadStateFrom(QSet<QString>& expanded)
    {
        if (!m_data)
        {
            return;
        }
        // Only the expanded list is replaced. A path still in the collapsed list is expanded all
        // the same if the set names it, because the apply tests the expanded paths first. The
        // set's arbitrary order does no harm, as paths are looked up by membership.
        m_data->m_expandedElements.clear();
        for (const QString& path : expanded)
        {
            m_data->m_expandedElements.push_back(path.toUtf8().toStdString());
        }
        ApplySnapshot();
    }

    bool QTreeViewStateSaver::AttachTreeView(QTreeView* treeView)
    {
        m_treeView = treeView;
        if (!treeView || !m_data)
        {
            return treeView != nullptr;
        }
        // The handlers capture this raw pointer. It stays valid because m_data is set only in the
        // constructor and holds its reference until the destructor has detached everything.
        QTreeViewStateSaverData* data = m_data.get();
        m_connections[0] = connect(treeView, &QTreeView::expanded, this, [data](const QModelIndex& index) { data->RowExpanded(index); });
        if (!m_connections[0])
        {
            return false;
        }
        m_connections[1] = connect(treeView, &QTreeView::collapsed, this, [data](const QModelIndex& index) { data->RowCollapsed(index); });
        if (!m_connections[1])
        {
            return false;
        }
        if (QScrollBar* bar = treeView->horizontalScrollBar())
        {
            m_connections[2] = connect(bar, &QScrollBar::valueChanged, this, [data](int value) { data->HorizontalScrollChanged(value); });
            if (!m_connections[2])
            {
                return false;
            }
        }
        if (QScrollBar* bar = treeView->verticalScrollBar())
        {
            m_connections[3] = connect(bar, &QScrollBar::valueChanged, this, [data](int value) { data->VerticalScrollChanged(value); });
            if (!m_connections[3])
            {
                return false;
            }
        }
        return true;
    }

    bool QTreeViewStateSaver::DetachTreeView()
    {
        if (!m_treeView)
        {
            return true;
        }
        bool result = true;
        for (QMetaObject::Connection& connection : m_connections)
        {
            // Handles of signals that were never connected, such as those of an absent scroll bar,
            // test false and are passed over instead of counting as a failure.
            if (result && connection)
            {
                result = disconnect(connection);
            }
            connection = {};
        }
        m_treeView = nullptr;
        return result;
    }

    bool QTreeViewStateSaver::AttachSelectionModel(QItemSelectionModel* selectionModel)
    {
        m_selectionModel = selectionModel;
        if (!selectionModel || !m_data)
        {
            return true;
        }
        QTreeViewStateSaverData* data = m_data.get();
        m_selectionConnections[0] = connect(selectionModel, &QItemSelectionModel::selectionChanged, this,
                                            [data](const QItemSelection& selected, const QItemSelection& deselected)
                                            { data->SelectionChanged(selected, deselected); });
        if (!m_selectionConnections[0])
        {
            return false;
        }
        m_selectionConnections[1] = connect(selectionModel, &QItemSelectionModel::currentChanged, this,
                                            [data](const QModelIndex& current, const QModelIndex&) { data->CurrentChanged(current); });
        return static_cast<bool>(m_selectionConnections[1]);
    }

    bool QTreeViewStateSaver::DetachSelectionModel()
    {
        if (m_selectionModel && disconnect(m_selectionConnections[0]))
        {
            disconnect(m_selectionConnections[1]);
        }
        m_selectionConnections[0] = {};
        m_selectionConnections[1] = {};
        m_selectionModel.clear();
        return true;
    }

    bool QTreeViewStateSaver::AttachDataModel(QAbstractItemModel* dataModel)
    {
        m_dataModel = dataModel;
        m_dataModelTracked = dataModel != nullptr;
        if (!dataModel || !m_data)
        {
            return true;
        }
        QTreeViewStateSaverData* data = m_data.get();
        // A reset empties the view's selection without a selectionChanged signal, so the record
        // must hear of it here to drop its selected paths. The expanded paths survive and can be
        // applied to the refilled model.
        m_resetConnection = connect(dataModel, &QAbstractItemModel::modelReset, this, [data] { data->ModelReset(); });
        return static_cast<bool>(m_resetConnection);
    }

    bool QTreeViewStateSaver::DetachDataModel()
    {
        bool result = true;
        if (m_dataModel)
        {
            result = disconnect(m_resetConnection);
            m_dataModel.clear();
        }
        m_resetConnection = {};
        m_dataModelTracked = false;
        return result;
    }
} // namespace VqToolsFramework

#include <VqToolsFramework/UI/UICore/QTreeViewWithStateSaving.h>

#include <VqToolsFramework/UI/UICore/QTreeViewStateSaver.h>

#include <typeinfo>

namespace VqToolsFramework
{
    QTreeViewWithStateSaving::QTreeViewWithStateSaving(QWidget* parent)
        : QTreeView(parent)
    {
    }

    QTreeViewWithStateSaving::~QTreeViewWithStateSaving()
    {
        if (m_treeStateSaver && m_defaultsFromSubclass)
        {
            // The subclass that names the rows expanded by default is gone by now, and a capture would take each
            // such row for one that opens only when recorded: the rows the user closed would open again next time.
            // The record is in step without it, as every expand, collapse, selection and scroll reached it at once;
            // the saver lets go of the view first, so that it does not capture either.
            m_treeStateSaver->Attach(nullptr, nullptr, nullptr);
        }
        else
        {
            CaptureTreeViewSnapshot();
        }
        m_treeStateSaver.reset();
    }

    bool QTreeViewWithStateSaving::InitializeTreeViewSaving(VQ::u32 storageId)
    {
        return SetupSaver(new QTreeViewStateSaver(storageId));
    }

    bool QTreeViewWithStateSaving::SetupSaver(QTreeViewStateSaver* saver)
    {
        // The saver this view already owns is only attached again: replacing it by itself would free it.
        if (saver != m_treeStateSaver.get())
        {
            if (m_treeStateSaver)
            {
                m_treeStateSaver->Detach();
            }
            m_treeStateSaver.reset(saver);
        }
        m_defaultsFromSubclass = typeid(*this) != typeid(QTreeViewWithStateSaving);
        return m_treeStateSaver && m_treeStateSaver->Attach(this, model(), selectionModel());
    }

    void QTreeViewWithStateSaving::setModel(QAbstractItemModel* newModel)
    {
        QTreeView::setModel(newModel);
        if (m_treeStateSaver)
        {
            m_treeStateSaver->Attach(this, model(), selectionModel());
        }
    }

    void QTreeViewWithStateSaving::setSelectionModel(QItemSelectionModel* newSelectionModel)
    {
        QTreeView::setSelectionModel(newSelectionModel);
        if (m_treeStateSaver)
        {
            m_treeStateSaver->Attach(this, model(), selectionModel());
        }
    }

    void QTreeViewWithStateSaving::CaptureTreeViewSnapshot() const
    {
        if (m_treeStateSaver)
        {
            m_treeStateSaver->CaptureSnapshot();
        }
    }

    void QTreeViewWithStateSaving::ApplyTreeViewSnapshot() const
    {
        if (m_treeStateSaver)
        {
            m_treeStateSaver->ApplySnapshot();
        }
    }

    void QTreeViewWithStateSaving::WriteTreeViewStateTo(QSet<QString>& expanded)
    {
        if (m_treeStateSaver)
        {
            m_treeStateSaver->WriteStateTo(expanded);
        }
    }

    void QTreeViewWithStateSaving::ReadTreeViewStateFrom(QSet<QString>& expanded)
    {
        if (m_treeStateSaver)
        {
            m_treeStateSaver->ReadStateFrom(expanded);
        }
    }

    void QTreeViewWithStateSaving::PauseTreeViewSaving()
    {
        if (m_treeStateSaver)
        {
            m_treeStateSaver->Detach();
        }
    }

    void QTreeViewWithStateSaving::UnpauseTreeViewSaving()
    {
        if (m_treeStateSaver)
        {
            m_treeStateSaver->Attach(this, model(), selectionModel());
        }
    }

    bool QTreeViewWithStateSaving::IsIndexExpandedByDefault(const QModelIndex& /*index*/) const
    {
        return false;
    }

    void QTreeViewWithStateSaving::Reflect(VQ::ReflectContext* context)
    {
        QTreeViewStateSaverData::Reflect(context);
    }
} // namespace VqToolsFramework

#include <VqToolsFramework/UI/UICore/QTreeViewStateSaverData.h>

#include <VqToolsFramework/UI/UICore/QTreeViewWithStateSaving.h>

#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <functional>

namespace VqToolsFramework
{
    namespace
    {
        VQStd::string DisplayText(const QModelIndex& index)
        {
            if (!index.model())
            {
                return {};
            }
            return index.data(Qt::DisplayRole).toString().toUtf8().toStdString();
        }

        //! The display texts of the index and its ancestors, outermost first, joined by "/".
        VQStd::string PathOf(const QModelIndex& index)
        {
            VQStd::string path = DisplayText(index);
            for (QModelIndex parent = index.isValid() ? index.parent() : QModelIndex(); parent.isValid(); parent = parent.parent())
            {
                path = DisplayText(parent) + "/" + path;
            }
            return path;
        }

        //! The view reports no expansion for its invisible root, whose rows are always shown.
        bool IsParentShown(const QTreeView* view, const QModelIndex& row)
        {
            return !row.parent().isValid() || view->isExpanded(row.parent());
        }

        bool Contains(const VQStd::vector<VQStd::string>& list, const VQStd::string& path)
        {
            return std::find(list.begin(), list.end(), path) != list.end();
        }

        void EraseFirst(VQStd::vector<VQStd::string>& list, const VQStd::string& path)
        {
            const auto found = std::find(list.begin(), list.end(), path);
            if (found != list.end())
            {
                list.erase(found);
            }
        }

        VQStd::string ChildPath(const VQStd::string& parentPath, const VQStd::string& text)
        {
            return parentPath.empty() ? text : parentPath + "/" + text;
        }

        //! Follows the path from the start index by first matching sibling and runs the action on the row it names.
        void FindByPath(QTreeView* view, const QModelIndex& start, const VQStd::string& path, const std::function<void(const QModelIndex&)>& action)
        {
            const size_t slash = path.find('/');
            const VQStd::string head = path.substr(0, slash);
            QAbstractItemModel* model = view->model();
            for (int row = 0; row < model->rowCount(start); ++row)
            {
                const QModelIndex child = model->index(row, 0, start);
                if (DisplayText(child) == head)
                {
                    if (slash == VQStd::string::npos)
                    {
                        action(child);
                    }
                    else
                    {
                        FindByPath(view, child, path.substr(slash + 1), action);
                    }
                    return;
                }
            }
        }
    } // namespace

    std::unique_ptr<TreeViewState> TreeViewState::CreateTreeViewState()
    {
        return std::make_unique<QTreeViewStateSaverData>();
    }

    QTreeViewStateSaverData::QTreeViewStateSaverData(const QTreeViewStateSaverData& other)
        : VQ::UserSettings()
        , TreeViewState()
        , m_expandedElements(other.m_expandedElements)
        , m_collapsedElements(other.m_collapsedElements)
        , m_selectedElements(other.m_selectedElements)
        , m_currentElement(other.m_currentElement)
        , m_horizScrollLast(other.m_horizScrollLast)
        , m_vertScrollLast(other.m_vertScrollLast)
        , m_applyingSnapshot(other.m_applyingSnapshot)
    {
    }

    void QTreeViewStateSaverData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<QTreeViewStateSaverData>()
                ->Version(2)
                ->Field("m_expandedElements", &QTreeViewStateSaverData::m_expandedElements)
                ->Field("m_collapsedElements", &QTreeViewStateSaverData::m_collapsedElements)
                ->Field("m_selectedElements", &QTreeViewStateSaverData::m_selectedElements)
                ->Field("m_currentElement", &QTreeViewStateSaverData::m_currentElement)
                ->Field("m_horizScrollLast", &QTreeViewStateSaverData::m_horizScrollLast)
                ->Field("m_vertScrollLast", &QTreeViewStateSaverData::m_vertScrollLast);
        }
    }

    void QTreeViewStateSaverData::CaptureSnapshot(QTreeView* treeView)
    {
        QAbstractItemModel* model = treeView ? treeView->model() : nullptr;
        if (!model)
        {
            return;
        }
        m_selectedElements.clear();
        m_expandedElements.clear();
        auto* withDefaults = qobject_cast<QTreeViewWithStateSaving*>(treeView);
        QItemSelectionModel* selection = treeView->selectionModel();

        std::function<void(const QModelIndex&, const VQStd::string&)> walk = [&](const QModelIndex& parent, const VQStd::string& parentPath)
        {
            for (int row = 0; row < model->rowCount(parent); ++row)
            {
                const QModelIndex child = model->index(row, 0, parent);
                const VQStd::string text = DisplayText(child);
                if (text.empty())
                {
                    continue;
                }
                const VQStd::string path = ChildPath(parentPath, text);
                const bool expanded = treeView->isExpanded(child);
                if (withDefaults)
                {
                    if (expanded != withDefaults->IsIndexExpandedByDefault(child))
                    {
                        (expanded ? m_expandedElements : m_collapsedElements).push_back(path);
                    }
                }
                else if (expanded)
                {
                    m_expandedElements.push_back(path);
                }
                if (selection && selection->isSelected(child))
                {
                    m_selectedElements.push_back(path);
                }
                walk(child, path);
            }
        };
        walk(QModelIndex(), VQStd::string());

        CurrentChanged(treeView->currentIndex());
        m_vertScrollLast = treeView->verticalScrollBar() ? treeView->verticalScrollBar()->value() : 0;
        m_horizScrollLast = treeView->horizontalScrollBar() ? treeView->horizontalScrollBar()->value() : 0;
    }

    void QTreeViewStateSaverData::ApplySnapshot(QTreeView* treeView)
    {
        QAbstractItemModel* model = treeView ? treeView->model() : nullptr;
        if (!model)
        {
            return;
        }
        m_applyingSnapshot = true;
        treeView->collapseAll();
        auto* withDefaults = qobject_cast<QTreeViewWithStateSaving*>(treeView);

        std::function<void(const QModelIndex&, const VQStd::string&)> walk = [&](const QModelIndex& parent, const VQStd::string& parentPath)
        {
            for (int row = 0; row < model->rowCount(parent); ++row)
            {
                const QModelIndex child = model->index(row, 0, parent);
                const VQStd::string path = ChildPath(parentPath, DisplayText(child));
                if (Contains(m_expandedElements, path) ||
                    (withDefaults && withDefaults->IsIndexExpandedByDefault(child) && !Contains(m_collapsedElements, path)))
                {
                    treeView->expand(child);
                }
                walk(child, path);
            }
        };
        walk(QModelIndex(), VQStd::string());

        treeView->clearSelection();
        for (const VQStd::string& path : m_selectedElements)
        {
            FindByPath(treeView, QModelIndex(), path,
                       [treeView](const QModelIndex& row)
                       {
                           if (treeView->selectionModel() && IsParentShown(treeView, row))
                           {
                               treeView->selectionModel()->select(row, QItemSelectionModel::Select);
                           }
                       });
        }
        if (!m_currentElement.empty())
        {
            FindByPath(treeView, QModelIndex(), m_currentElement,
                       [treeView](const QModelIndex& row)
                       {
                           if (IsParentShown(treeView, row))
                           {
                               // The view's own setCurrentIndex would replace the selection just restored.
                               if (treeView->selectionModel())
                               {
                                   treeView->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
                               }
                               else
                               {
                                   treeView->setCurrentIndex(row);
                               }
                           }
                       });
        }
        treeView->scrollToBottom();
        treeView->scrollToTop();
        if (treeView->verticalScrollBar())
        {
            treeView->verticalScrollBar()->setValue(m_vertScrollLast);
        }
        if (treeView->horizontalScrollBar())
        {
            treeView->horizontalScrollBar()->setValue(m_horizScrollLast);
        }
        m_applyingSnapshot = false;
    }

    void QTreeViewStateSaverData::RowExpanded(const QModelIndex& index)
    {
        if (m_applyingSnapshot)
        {
            return;
        }
        const VQStd::string path = PathOf(index);
        m_expandedElements.push_back(path);
        EraseFirst(m_collapsedElements, path);
    }

    void QTreeViewStateSaverData::RowCollapsed(const QModelIndex& index)
    {
        if (m_applyingSnapshot)
        {
            return;
        }
        const VQStd::string path = PathOf(index);
        m_collapsedElements.push_back(path);
        EraseFirst(m_expandedElements, path);
    }

    void QTreeViewStateSaverData::SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
    {
        if (m_applyingSnapshot)
        {
            return;
        }
        for (const QModelIndex& index : selected.indexes())
        {
            VQStd::string path = PathOf(index);
            if (!path.empty())
            {
                m_selectedElements.push_back(std::move(path));
            }
        }
        for (const QModelIndex& index : deselected.indexes())
        {
            EraseFirst(m_selectedElements, PathOf(index));
        }
    }

    void QTreeViewStateSaverData::CurrentChanged(const QModelIndex& current)
    {
        if (m_applyingSnapshot)
        {
            return;
        }
        m_currentElement.clear();
        if (current != QModelIndex())
        {
            m_currentElement = PathOf(current);
        }
    }

    void QTreeViewStateSaverData::HorizontalScrollChanged(int value)
    {
        if (!m_applyingSnapshot)
        {
            m_horizScrollLast = value;
        }
    }

    void QTreeViewStateSaverData::VerticalScrollChanged(int value)
    {
        if (!m_applyingSnapshot)
        {
            m_vertScrollLast = value;
        }
    }

    void QTreeViewStateSaverData::ModelReset()
    {
        if (!m_applyingSnapshot)
        {
            m_selectedElements.clear();
        }
    }
} // namespace VqToolsFramework

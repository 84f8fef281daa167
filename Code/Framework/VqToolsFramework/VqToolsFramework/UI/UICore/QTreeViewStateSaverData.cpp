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

        using PathSet = VQStd::unordered_set<VQStd::string_view>;

        PathSet SetOf(const VQStd::vector<VQStd::string>& list)
        {
            return PathSet(list.begin(), list.end());
        }
    } // namespace

    std::unique_ptr<TreeViewState> TreeViewState::CreateTreeViewState()
    {
        return std::make_unique<QTreeViewStateSaverData>();
    }

    // The apply under way, if any, is the original's: a copy made meanwhile (by a listener of the view's signals) that took
    // the flag would keep it for good, and record, capture and apply nothing ever after.
    QTreeViewStateSaverData::QTreeViewStateSaverData(const QTreeViewStateSaverData& other)
        : VQ::UserSettings()
        , TreeViewState()
        , m_expandedElements(other.m_expandedElements)
        , m_collapsedElements(other.m_collapsedElements)
        , m_selectedElements(other.m_selectedElements)
        , m_currentElement(other.m_currentElement)
        , m_horizScrollLast(other.m_horizScrollLast)
        , m_vertScrollLast(other.m_vertScrollLast)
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
        // A listener of the signals an apply raises may ask for a capture: the lists the apply is
        // walking must not change under it, and the half-restored view is no state worth keeping.
        if (!model || m_applyingSnapshot)
        {
            return;
        }
        m_selectedElements.clear();
        m_expandedElements.clear();
        auto* withDefaults = qobject_cast<QTreeViewWithStateSaving*>(treeView);
        QItemSelectionModel* selection = treeView->selectionModel();

        // Collapsed rows are kept across captures for the rows the model does not show now; a row it does show is
        // recorded afresh, so that it is listed once and a row expanded since is no longer held collapsed.
        VQStd::vector<VQStd::string> collapsedNow;
        VQStd::unordered_set<VQStd::string> visited;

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
                    visited.insert(path);
                    if (expanded != withDefaults->IsIndexExpandedByDefault(child))
                    {
                        (expanded ? m_expandedElements : collapsedNow).push_back(path);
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
        m_collapsedElements.erase(std::remove_if(m_collapsedElements.begin(), m_collapsedElements.end(),
                                      [&visited](const VQStd::string& path) { return visited.count(path) != 0; }),
            m_collapsedElements.end());
        m_collapsedElements.insert(m_collapsedElements.end(), collapsedNow.begin(), collapsedNow.end());

        CurrentChanged(treeView->currentIndex());
        m_vertScrollLast = treeView->verticalScrollBar() ? treeView->verticalScrollBar()->value() : 0;
        m_horizScrollLast = treeView->horizontalScrollBar() ? treeView->horizontalScrollBar()->value() : 0;
    }

    void QTreeViewStateSaverData::ApplySnapshot(QTreeView* treeView)
    {
        QAbstractItemModel* model = treeView ? treeView->model() : nullptr;
        if (!model || m_applyingSnapshot)
        {
            return;
        }
        m_applyingSnapshot = true;
        // A listener of the expansions below may reset or rearrange the model: the indexes this walk and the
        // lookups still hold would then name freed or other rows. The apply stops there; the view keeps what
        // the listener made of it.
        bool modelChanged = false;
        QObject watcher;
        const auto stop = [&modelChanged] { modelChanged = true; };
        QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, &watcher, stop);
        QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, &watcher, stop);
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, &watcher, stop);
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeMoved, &watcher, stop);
        QObject::connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, &watcher, stop);
        QObject::connect(model, &QObject::destroyed, &watcher, stop);
        const auto walkable = [&] { return !modelChanged && treeView->model() == model; };
        treeView->collapseAll();
        auto* withDefaults = qobject_cast<QTreeViewWithStateSaving*>(treeView);

        // Membership is tested for every row of the model, so the lists are looked up through sets built
        // once here; they would make the walk cost rows times list length. The lists themselves, order
        // and duplicates included, stay what is stored.
        const PathSet expandedPaths = SetOf(m_expandedElements);
        const PathSet collapsedPaths = SetOf(m_collapsedElements);

        // The rows that the selected and current paths name are found during the same walk. A path names a
        // row by following, from the top, the first sibling whose text equals each "/"-separated segment;
        // so only first siblings of their text, with no "/" in it, below rows of the same kind, can be named.
        // Persistent: a listener of the expansions may insert rows above those already found, which moves them.
        VQStd::unordered_map<VQStd::string_view, QPersistentModelIndex> namedRows;
        for (const VQStd::string& path : m_selectedElements)
        {
            namedRows.emplace(path, QPersistentModelIndex());
        }
        if (!m_currentElement.empty())
        {
            namedRows.emplace(m_currentElement, QPersistentModelIndex());
        }

        // The parent and the child are held persistently across the expansion: rows a listener inserts meanwhile
        // (a model that fills itself in on demand) would otherwise make them name other rows.
        std::function<void(const QPersistentModelIndex&, const VQStd::string&, const VQStd::string*)> walk =
            [&](const QPersistentModelIndex& parent, const VQStd::string& parentPath, const VQStd::string* parentName)
        {
            VQStd::unordered_set<VQStd::string> siblingTexts;
            for (int row = 0; walkable() && row < model->rowCount(parent); ++row)
            {
                const QPersistentModelIndex child(model->index(row, 0, parent));
                const VQStd::string text = DisplayText(child);
                const VQStd::string path = ChildPath(parentPath, text);
                if (expandedPaths.count(path) != 0 ||
                    (withDefaults && withDefaults->IsIndexExpandedByDefault(child) && collapsedPaths.count(path) == 0))
                {
                    treeView->expand(child);
                    if (!walkable())
                    {
                        return;
                    }
                }
                VQStd::string name;
                const bool nameable = parentName && text.find('/') == VQStd::string::npos && siblingTexts.insert(text).second;
                if (nameable)
                {
                    name = parent.isValid() ? *parentName + "/" + text : text;
                    const auto named = namedRows.find(name);
                    if (named != namedRows.end())
                    {
                        named->second = child;
                    }
                }
                walk(child, path, nameable ? &name : nullptr);
                // Rows inserted before it meanwhile are not walked; the rows after it still are.
                row = walkable() && child.isValid() ? child.row() : row;
            }
        };
        const VQStd::string topName;
        walk(QPersistentModelIndex(), VQStd::string(), &topName);

        if (!walkable())
        {
            m_applyingSnapshot = false;
            return;
        }
        treeView->clearSelection();
        for (const VQStd::string& path : m_selectedElements)
        {
            const QModelIndex row = namedRows.at(path);
            if (walkable() && row.isValid() && treeView->selectionModel() && IsParentShown(treeView, row))
            {
                treeView->selectionModel()->select(row, QItemSelectionModel::Select);
            }
        }
        if (!m_currentElement.empty())
        {
            const QModelIndex row = namedRows.at(m_currentElement);
            if (walkable() && row.isValid() && IsParentShown(treeView, row))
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
        // A selection lists every cell it covers; a row is named by its first column, as the capture names it. The
        // path of another cell ends in that column's text (a type, a size) and would name some other row, or none.
        for (const QModelIndex& index : selected.indexes())
        {
            if (index.column() != 0)
            {
                continue;
            }
            VQStd::string path = PathOf(index);
            if (!path.empty())
            {
                m_selectedElements.push_back(std::move(path));
            }
        }
        for (const QModelIndex& index : deselected.indexes())
        {
            if (index.column() == 0)
            {
                EraseFirst(m_selectedElements, PathOf(index));
            }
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

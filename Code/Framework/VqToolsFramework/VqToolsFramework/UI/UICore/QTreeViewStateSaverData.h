#pragma once
// The remembered state of a tree view: expanded, collapsed and selected rows,
// the current row and the scroll position. Rows are named by text paths of
// their display texts ("Assets/Textures"), since model indexes do not survive
// a reset. The record is a per-user setting, so it outlives the view and the
// run of the editor. Lists keep insertion order and duplicates; an apply looks
// them up through hash sets it builds, so its cost grows with the rows and the
// lists, not their product. UI thread only.

#include <VqCore/UserSettings/UserSettings.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <memory>

class QItemSelection;
class QModelIndex;
class QTreeView;

namespace VqToolsFramework
{
    class TreeViewState
    {
    public:
        virtual ~TreeViewState() = default;
        virtual void CaptureSnapshot(QTreeView* treeView) = 0;
        virtual void ApplySnapshot(QTreeView* treeView) = 0;

        //! A record kept in memory only, owned by the caller.
        static std::unique_ptr<TreeViewState> CreateTreeViewState();
    };

    class QTreeViewStateSaverData
        : public VQ::UserSettings
        , public TreeViewState
    {
    public:
        VQ_RTTI(QTreeViewStateSaverData, "{CA0FBE7A-232C-4595-9824-F4B5C50FA7B4}", VQ::UserSettings)

        QTreeViewStateSaverData() = default;
        QTreeViewStateSaverData(const QTreeViewStateSaverData& other);

        void CaptureSnapshot(QTreeView* treeView) override;
        void ApplySnapshot(QTreeView* treeView) override;

        // What the view's signals report between snapshots; ignored while a snapshot is applied.
        void RowExpanded(const QModelIndex& index);
        void RowCollapsed(const QModelIndex& index);
        void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
        void CurrentChanged(const QModelIndex& current);
        void HorizontalScrollChanged(int value);
        void VerticalScrollChanged(int value);
        void ModelReset();

        static void Reflect(VQ::ReflectContext* context);

        VQStd::vector<VQStd::string> m_expandedElements;
        VQStd::vector<VQStd::string> m_collapsedElements;
        VQStd::vector<VQStd::string> m_selectedElements;
        VQStd::string m_currentElement;
        VQ::s32 m_horizScrollLast = 0;
        VQ::s32 m_vertScrollLast = 0;
        bool m_applyingSnapshot = false;
    };
} // namespace VqToolsFramework

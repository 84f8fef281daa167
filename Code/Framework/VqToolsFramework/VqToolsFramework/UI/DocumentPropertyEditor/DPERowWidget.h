#pragma once
// The widget of one Row node of a document property editor. It keeps one entry
// per child of its DOM node, in DOM order, so that DOM indexes and patch paths
// map directly to widgets: a child row, a label, a handler widget, or null (a
// child row not made because this row is collapsed, or a property editor no
// handler serves). Labels and handler widgets sit in the row's DPELayout as
// columns; child rows are not nested Qt-wise but placed in the editor's one
// vertical list right after their predecessor, and exist only while this row is
// expanded. A row decides its first expansion from its node's attributes and
// the editor's saved states, and records the user's expander changes.
//
// Rows are pooled by the editor: Clear gives every child back and makes the row
// ready for reuse. GUI thread only.

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/DOM/DomPatch.h>
#include <VqCore/DOM/DomPath.h>
#include <VqCore/DOM/DomValue.h>

#include <QFrame>

#include <cstddef>
#include <deque>
#include <optional>
#include <unordered_map>

namespace VqToolsFramework
{
    class DocumentPropertyEditor;
    class DPELayout;

    class DPERowWidget : public QFrame
    {
        Q_OBJECT
        Q_PROPERTY(bool hasChildRows READ HasChildRows)
        Q_PROPERTY(int getLevel READ GetLevel)

    public:
        //! How one label or property editor child takes its column.
        struct AttributeInfo
        {
            VQ::DocumentPropertyEditor::Nodes::PropertyEditor::Align m_alignment{};
            bool m_sharePriorColumn = false;
            bool m_minimumWidth = false;
        };

        DPERowWidget();
        ~DPERowWidget() override;

        void Clear();
        void SetValueFromDom(const VQ::Dom::Value& domArray);
        void SetAttributesFromDom(const VQ::Dom::Value& domArray);
        void AddChildFromDomValue(const VQ::Dom::Value& childValue, size_t domIndex);
        void AddRowChild(DPERowWidget* rowWidget, size_t domIndex);
        void PlaceRowChild(DPERowWidget* rowWidget, size_t domIndex);
        void AddDomChildWidget(size_t domIndex, QWidget* childWidget);
        void AddColumnWidget(QWidget* columnWidget, size_t domIndex, const VQ::Dom::Value& domValue);
        void SetPropertyEditorAttributes(size_t domIndex, const VQ::Dom::Value& domArray, QWidget* childWidget);
        //! With a taken pointer the widget goes to the caller instead of being released.
        void RemoveChildAt(size_t childIndex, QWidget** newOwner = nullptr);

        QWidget* GetChild(size_t domIndex);
        int GetDomIndexOfChild(const QWidget* childWidget) const;
        const std::deque<QWidget*>& GetDomOrderedChildren() const { return m_domOrderedChildren; }
        const AttributeInfo* GetCachedAttributes(size_t domIndex) const;
        void ClearCachedAttributes();
        void RemoveCachedAttributes(size_t domIndex);

        DPERowWidget* GetPriorRowInLayout(size_t domIndex);
        DPERowWidget* GetLastDescendantInLayout();
        DPERowWidget* GetParentRow() const { return m_parentRow; }

        VQ::Dom::Path BuildDomPath() const;
        DocumentPropertyEditor* GetDPE() const;
        DPELayout* GetColumnLayout() const { return m_columnLayout; }

        bool IsExpanded() const;
        int GetLevel() const { return m_depth; }
        bool HasChildRows() const;
        static bool ValueHasChildRows(const VQ::Dom::Value& rowValue);

        void SetExpanded(bool expanded, bool recurse = false);
        void ApplyExpansionState(const VQ::Dom::Path& rowPath, DocumentPropertyEditor* rowDPE = nullptr);
        void SaveExpanderStatesForChildRows(bool isExpanded);

        void SetEnforceMinWidth(bool enforce) { m_enforceMinWidth = enforce; }
        std::optional<bool> GetForceAutoExpand() const { return m_forceAutoExpand; }
        std::optional<bool> GetAutoExpand() const { return m_autoExpand; }

        //! Applies one patch operation to the subtree of the row at this depth of its destination path.
        void HandleOperationAtPath(const VQ::Dom::PatchOperation& domOperation, size_t pathIndex = 0);

    public slots:
        void onExpanderChanged(int expanderState);

    private:
        void MoveChild(const VQ::Dom::PatchOperation& domOperation);
        void RefreshChildAt(size_t childIndex, const VQ::Dom::Path& childPath);
        void ReleaseChildRow(DPERowWidget* row);
        void ReleaseLabel(QWidget* label);
        void ReleaseHandlerWidget(QWidget* handlerWidget);
        bool CountsAsChildRow(const QWidget* entry) const;
        void UpdateExpanderVisibility();
        //! Keeps the records and column starts with their children when an entry is inserted at or removed from
        //! the index: the layout finds them by the index the child has now.
        void ShiftCachedAttributes(size_t domIndex, bool inserted);

        DPERowWidget* m_parentRow = nullptr;
        int m_depth = -1;
        DPELayout* m_columnLayout = nullptr;
        bool m_enforceMinWidth = true;
        std::deque<QWidget*> m_domOrderedChildren;
        std::unordered_map<size_t, AttributeInfo> m_childIndexedAttributes;
        bool m_expandingProgrammatically = false;
        std::optional<bool> m_forceAutoExpand;
        std::optional<bool> m_autoExpand;
    };
} // namespace VqToolsFramework

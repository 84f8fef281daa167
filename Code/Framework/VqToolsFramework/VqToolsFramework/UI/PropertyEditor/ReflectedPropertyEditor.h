#pragma once
// The property grid of the tools: given one or more objects of one reflected
// type (optionally with comparison objects), it builds an instance tree per
// group of objects, turns the visible nodes into property rows, gives each row
// the editing widget its handler makes (lazily, when the row first shows), and
// keeps rows, expansion, filter, selection, labels and tab order consistent.
//
// Call Setup and the configuration setters, add instances, then InvalidateAll
// (or queue a refresh). Refresh requests are coalesced into one deferred
// refresh per editor, at the deepest level asked for; while data access is
// prevented no refresh runs. Rows are pooled across rebuilds, so a row's
// identity is not stable; its path key (used for the remembered expansion) is.
// Misuse is reported as an assertion and the call carries on. GUI thread only.

#include <VqToolsFramework/UI/PropertyEditor/IPropertyEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/API/PropertyModificationRefreshLevel.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <QFrame>
#include <QSet>

#include <memory>

namespace VqToolsFramework
{
    class ComponentOverrideListener;
    class IPropertyEditorNotify;
    class PropertyRowWidget;

    class ReflectedPropertyEditor
        : public QFrame
        , public IPropertyEditor
    {
        Q_OBJECT
        Q_INTERFACES(VqToolsFramework::IPropertyEditor)
    public:
        VQ_RTTI(ReflectedPropertyEditor, "{F5B220A4-16DF-4E03-B0B2-CF776D59B9B7}", IPropertyEditor)
        VQ_CLASS_ALLOCATOR(ReflectedPropertyEditor, VQ::SystemAllocator);

        //! May change a node's visibility and whether it shows at all.
        using VisibilityCallback = VQStd::function<void(InstanceDataNode*, NodeDisplayVisibility&, bool&)>;

        explicit ReflectedPropertyEditor(QWidget* parent);
        ~ReflectedPropertyEditor() override;

        void Setup(VQ::SerializeContext* context, IPropertyEditorNotify* notify, bool enableScrollbars, int propertyLabelWidth = 200,
            ComponentOverrideListener* componentEditor = nullptr);

        void SetHideRootProperties(bool hideRootProperties) override;
        //! False when an aggregate instance is given that no hierarchy holds; nothing is rebuilt.
        bool AddInstance(void* instance, const VQ::Uuid& classId, void* aggregateInstance = nullptr, void* compareInstance = nullptr) override;
        void ClearInstances() override;
        //! Rebuilds every row; a null filter shows everything.
        void InvalidateAll(const char* filter = nullptr) override;
        void SetFilterString(VQStd::string filter) override;
        const VQStd::string& GetFilterString() const { return m_filterString; }
        void SetSavedStateKey(VQ::u32 key, VQStd::string propertyEditorName = {}) override;
        void QueueInvalidation(PropertyModificationRefreshLevel level) override;
        void CancelQueuedRefresh() override;
        //! Counted: each true needs its false before the editor reads its objects and takes input again.
        void PreventDataAccess(bool shouldPrevent) override;
        void SetAutoResizeLabels(bool autoResizeLabels) override;
        PropertyRowWidget* GetWidgetFromNode(InstanceDataNode* node) const override;
        void EnumerateInstances(const VQStd::function<void(InstanceDataHierarchy&)>& enumerationFunction) override;
        void SetValueComparisonFunction(const ValueComparisonFunction& function) override;
        void SetReadOnlyQueryFunction(const NodeQuery& function) override;
        void SetHiddenQueryFunction(const NodeQuery& function) override;
        bool HasFilteredOutNodes() const override;
        bool HasVisibleNodes() const override;
        void SetIndicatorQueryFunction(const IndicatorQuery& function) override;
        void SetDynamicEditDataProvider(DynamicEditDataProvider provider) override;
        //! The topmost ancestor row of every row.
        QSet<PropertyRowWidget*> GetTopLevelWidgets() override;

        void SetLabelAutoResizeMinimumWidth(int width);
        void SetSelectionEnabled(bool selectionEnabled);
        void DisableAutoExpand();
        void SetVisibilityCallback(const VisibilityCallback& callback);
        void SetTreeIndentation(int indentation);
        void SetLeafIndentation(int indentation);
        void SetSizeHintOffset(const QSize& offset);
        QSize GetSizeHintOffset() const;
        void SetLabelWidth(int width);

        void InvalidateAttributesAndValues();
        void InvalidateValues();
        void ForceQueuedInvalidation();
        //! Tells every editor that shows one of this editor's objects to refresh at the level.
        void QueueInvalidationForAllMatchingReflectedPropertyEditors(PropertyModificationRefreshLevel level);

        void ExpandAll(bool saveExpansion = false);
        void CollapseAll(bool saveExpansion = false);
        void SelectInstance(InstanceDataNode* node);
        InstanceDataNode* GetSelectedInstance() const;
        InstanceDataNode* GetNodeFromWidget(QWidget* widget) const;
        InstanceDataNode* GetNodeAtIndex(int index);
        const VQStd::unordered_map<InstanceDataNode*, PropertyRowWidget*>& GetWidgets() const;
        //! Every row, group rows included, top to bottom.
        const VQStd::vector<PropertyRowWidget*>& GetWidgetsInDisplayOrder() const;
        QWidget* GetContainerWidget();
        int GetContentHeight() const;
        int GetMaxLabelWidth() const;
        int GetPropertyLabelWidth() const;
        PropertyModificationRefreshLevel GetQueuedRefreshLevel() const;

        QSize sizeHint() const override;

        // Container edits; moves change the first edited object only.
        //! The nearest container above the node (a map rather than its key/value pair); null when none.
        InstanceDataNode* FindContainerNodeForNode(InstanceDataNode* node) const;
        //! The node's position among its container's elements; -1 for a node outside any container.
        int GetNodeIndexInContainer(InstanceDataNode* node);
        //! Indices outside the container, equal indices and associative containers change nothing.
        void ChangeNodeIndex(InstanceDataNode* containerNode, InstanceDataNode* node, int fromIndex, int toIndex);
        void MoveNodeToIndex(InstanceDataNode* node, int index) override;
        void MoveNodeBefore(InstanceDataNode* node, InstanceDataNode* target) override;
        void MoveNodeAfter(InstanceDataNode* node, InstanceDataNode* target) override;

    signals:
        void OnExpansionContractionDone();
        void releasePrompt();

    public slots:
        void OnPropertyRowExpandedOrContracted(PropertyRowWidget* widget, InstanceDataNode* node, bool expanded, bool fromUserInteraction);
        void DoRefresh();
        void RecreateTabOrder();
        void OnPropertyRowRequestClear(PropertyRowWidget* widget, InstanceDataNode* node);
        void OnPropertyRowRequestContainerRemoveItem(PropertyRowWidget* widget, InstanceDataNode* node);
        void OnPropertyRowRequestContainerAddItem(PropertyRowWidget* widget, InstanceDataNode* node);

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        class Impl;

        //! Nested: updates come back on when the outermost caller is done.
        void DisableUpdates();
        void EnableUpdates();

        VQStd::string m_filterString;
        int m_updatesDisabled = 0;
        std::unique_ptr<Impl> m_impl;
    };
} // namespace VqToolsFramework

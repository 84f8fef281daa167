#pragma once
// One row of the reflected property editor: the visual counterpart of one
// instance node (or of a named group of nodes). Left to right it shows an
// optional indicator, the indentation, an expander, the property's name, then
// the handler's editing widget or a default label, then the container buttons.
// Rows mirror the node tree (each knows its parent and child rows); the editor
// lays them out and indents them by depth.
//
// A row never changes data: expander clicks, container buttons, context menus
// and short clicks become signals that the editor acts on. Rows are pooled:
// constructed once, then Initialize / Clear / Initialize again, so construction
// builds every permanent widget and Initialize only adds the optional ones.
// Calling Initialize twice or Clear on a blank row asserts and carries on.
// GUI thread only.

#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/API/PropertyModificationRefreshLevel.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>

#include <optional>

class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;

namespace VqQtComponents
{
    class ElidingLabel;
}

namespace VqToolsFramework
{
    class PropertyAttributeReader;
    class PropertyHandlerBase;

    class PropertyRowWidget : public QFrame
    {
        Q_OBJECT
        Q_PROPERTY(bool hasChildRows READ HasChildRows)
        Q_PROPERTY(bool isTopLevel READ IsTopLevel)
        Q_PROPERTY(int getLevel READ GetLevel)
        Q_PROPERTY(bool canBeReordered READ CanBeReordered)
        Q_PROPERTY(bool appendDefaultLabelToName READ GetAppendDefaultLabelToName WRITE AppendDefaultLabelToName)

    public:
        VQ_CLASS_ALLOCATOR(PropertyRowWidget, VQ::SystemAllocator);

        //! A function to call on the instances of `m_node`; the attribute belongs to the edit or serialize context.
        struct ChangeNotification
        {
            InstanceDataNode* m_node = nullptr;
            VQ::Attribute* m_attribute = nullptr;
        };

        enum class DragImageType
        {
            RowOnly = 0,
            RowWithVisibleChildren = 1,
        };

        using ReadOnlyQueryFunction = VQStd::function<bool(const InstanceDataNode*)>;

        explicit PropertyRowWidget(QWidget* parent);
        ~PropertyRowWidget() override;

        bool eventFilter(QObject* watched, QEvent* event) override;

        //! Binds the row to a node (which may be null).
        virtual void Initialize(PropertyRowWidget* parent, InstanceDataNode* node, int depth, int labelWidth);
        //! Binds the row to a named group without a node.
        virtual void Initialize(const char* groupName, PropertyRowWidget* parent, int depth, int labelWidth);
        //! A group row whose header carries a switch bound to a bool node.
        virtual void InitializeToggleGroup(const char* groupName, PropertyRowWidget* parent, int depth, InstanceDataNode* node, int labelWidth);
        virtual void Clear();
        //! The Crc32 of the lower-cased name; 0 for an empty name.
        virtual VQ::u32 GetIdentifier() const;
        virtual void AddedChild(PropertyRowWidget* child);
        virtual void SetExpanded(bool expanded);
        virtual bool IsExpanded() const;

        //! Replaces the node and nothing else.
        void ChangeSourceNode(InstanceDataNode* node) { m_sourceNode = node; }
        InstanceDataNode* GetNode() const { return m_sourceNode; }

        // Name, description and labels.
        void SetNameLabel(const char* text);
        void SetDescription(const QString& text);
        QString label() const;
        void UpdateDefaultLabel(InstanceDataNode* node);
        void AppendDefaultLabelToName(bool doAppend);
        bool GetAppendDefaultLabelToName() const { return false; }
        //! Shows the image at the path, or hides the indicator when the path is empty or missing.
        void UpdateIndicator(const char* imagePath);
        void SetFilterString(const VQStd::string& text);

        // Attributes and notifications.
        void RefreshAttributesFromNode(bool initial);
        void ConsumeAttribute(VQ::u32 attributeId, PropertyAttributeReader& reader, bool initial, QString* description = nullptr,
            bool* descriptionSet = nullptr);
        static void HandleChangeNotifyAttribute(PropertyAttributeReader& reader, InstanceDataNode* node, VQStd::vector<ChangeNotification>& notifiers);
        void HandleChangeValidateAttribute(PropertyAttributeReader& reader, InstanceDataNode* node);
        //! Runs the change notifications of this row, then of its ancestor rows; the deepest refresh any of them asked for.
        PropertyModificationRefreshLevel DoPropertyNotify(std::size_t optionalIndex = 0);
        void DoEditingCompleteNotify();
        bool ShouldPreValidatePropertyChange() const { return !m_changeValidators.empty(); }
        //! False (after telling the user why) when a validation of this row or an ancestor row refuses the value.
        bool ValidatePropertyChange(void* valueToValidate, const VQ::Uuid& valueType) const;
        //! True while some row runs its change or editing-complete notifications. A notification
        //! that lets the event loop run (a dialog, for one) must come back to its rows, its list
        //! of notifications and its nodes as they were, so editors hold their rebuilds back then.
        static bool NotificationsRunning();
        //! Queues the call on the event loop once the outermost running notification has ended,
        //! unless the context is gone by then; queues it at once when no notification runs.
        static void AfterNotifications(QObject* context, VQStd::function<void()> call);
        //! Counts as a running notification while it lives: for the editor's own container notifications, which
        //! also come back to the nodes and rows of the operation that runs them.
        class NotificationScope
        {
        public:
            NotificationScope();
            ~NotificationScope();
            NotificationScope(const NotificationScope&) = delete;
            NotificationScope& operator=(const NotificationScope&) = delete;
        };

        // Handler and editing widget.
        PropertyHandlerBase* GetHandler() const;
        void ConsumeChildWidget(QWidget* widget);
        bool HasChildWidgetAlready() const { return m_childWidget != nullptr; }
        QWidget* GetChildWidget() const { return m_childWidget; }
        QWidget* GetFirstTabWidget();
        QWidget* GetLastTabWidget();
        void UpdateWidgetInternalTabbing();

        // Tree and reordering.
        bool HasChildRows() const { return m_hasChildRows; }
        VQ::u32 GetChildRowCount() const { return static_cast<VQ::u32>(m_childRows.size()); }
        PropertyRowWidget* GetChildRowByIndex(VQ::u32 index) const;
        const VQStd::vector<PropertyRowWidget*>& GetChildrenRows() const { return m_childRows; }
        PropertyRowWidget* GetParentRow() const { return m_parentRow; }
        //! The number of ancestor rows.
        int GetLevel() const;
        //! The indentation level the row was initialized with.
        int GetDepth() const { return m_depth; }
        bool IsTopLevel() const;
        int GetIndexInParent() const;
        bool CanBeReordered() const;
        bool CanChildrenBeReordered() const { return m_containerEditable; }
        bool CanMoveUp() const;
        bool CanMoveDown() const;
        //! The node itself for a null type, else the nearest of it and its ancestors of that type; null when none.
        InstanceDataNode* ResolveToNodeByType(InstanceDataNode* node, const VQ::Uuid& typeId) const;
        bool IsContainer() const { return m_isContainer; }
        bool IsContainerEditable() const { return m_containerEditable; }
        int GetContainerSize() const { return m_containerSize; }

        // Expansion and visibility.
        void DoExpandOrContract(bool expand, bool includeDescendants = false);
        void UpdateDropDownArrow();
        bool IsForbidExpansion() const;
        bool ForceAutoExpand() const;
        bool AutoExpand() const { return m_autoExpand; }
        bool IsHidden(InstanceDataNode* node) const;
        void HideContent();

        // Read-only state.
        void SetReadOnlyQueryFunction(const ReadOnlyQueryFunction& function) { m_readOnlyQueryFunction = function; }
        bool IsReadOnly() const { return m_readOnly; }
        void UpdateReadOnlyState();
        void UpdateEnabledState();

        // Selection.
        void SetSelectionEnabled(bool selectionEnabled);
        void SetSelected(bool selected);
        bool GetSelected() const { return m_selected; }

        // Styling and geometry.
        void SetOverridden(bool overridden);
        void OnValuesUpdated();
        void RefreshStyle();
        void SetIndentSize(int width);
        void SetTreeIndentation(int indentation) { m_treeIndentation = indentation; }
        void SetLeafIndentation(int indentation) { m_leafIndentation = indentation; }
        void SetLabelWidth(int width) { m_labelWidth = width; }
        int CalculateLabelWidth() const;
        QSize LabelSizeHint() const;
        int GetContainingEditorFrameWidth();
        int GetHeightOfRowAndVisibleChildren();
        int DrawDragImageAndVisibleChildrenInto(QPainter& painter, int x, int y);
        QPixmap createDragImage(const QColor& backgroundColor, const QColor& borderColor, float alpha, DragImageType imageType);

        // What tests and the editor look at.
        QCheckBox* GetExpander() const { return m_expander; }
        QToolButton* GetAddButton() const { return m_addButton; }
        QToolButton* GetClearButton() const { return m_clearButton; }
        QToolButton* GetRemoveElementButton() const { return m_removeElementButton; }
        QLabel* GetDefaultLabel() const { return m_defaultLabel; }
        VqQtComponents::ElidingLabel* GetNameLabel() const { return m_nameLabel; }
        QWidget* GetToggleSwitch() const { return m_toggleSwitch; }
        int GetIndentationWidth() const;
        bool HasDividerLook() const { return m_dividerLook; }

    signals:
        void onUserExpandedOrContracted(InstanceDataNode* node, bool expanded);
        void onRequestedContainerClear(InstanceDataNode* node);
        void onRequestedContainerElementRemove(InstanceDataNode* node);
        void onRequestedContainerAdd(InstanceDataNode* node);
        void onRequestedContextMenu(InstanceDataNode* node, const QPoint& point);
        void onRequestedSelection(InstanceDataNode* node);

    public slots:
        void OnClickedExpansionButton();
        void OnClickedToggleButton(bool checked);
        void OnClickedAddElementButton();
        void OnClickedRemoveElementButton();
        void OnClickedClearContainerButton();
        void OnContextMenuRequested(const QPoint& point);

    protected:
        void mouseDoubleClickEvent(QMouseEvent* event) override;
        void paintEvent(QPaintEvent* event) override;
        void contextMenuEvent(QContextMenuEvent* event) override;
        //! A resize, or a change of what the row holds (a pooled row given another property), places the value again.
        bool event(QEvent* event) override;

    private:
        //! Puts the value under the name where beside it the name would shrink to a few letters or none.
        void UpdateValuePlacement();
        void CreateGroupToggleSwitch();
        void createContainerButtons();
        //! Deletes a container button now, or once its click is over when it is the one in click.
        void ReleaseContainerButton(QPointer<QToolButton>& button);
        void ApplyReadOnly(bool byAttribute, bool byQuery);

        QHBoxLayout* m_mainLayout = nullptr;
        QVBoxLayout* m_leftHandSideLayout = nullptr;
        QHBoxLayout* m_middleLayout = nullptr;
        QHBoxLayout* m_rightHandSideLayout = nullptr;
        QHBoxLayout* m_buttonLayout = nullptr;
        QPointer<QCheckBox> m_expander;
        QPointer<QToolButton> m_clearButton;
        QPointer<QToolButton> m_addButton;
        QPointer<QToolButton> m_removeElementButton;
        //! The container button whose click is being delivered: what it asks may rebuild or close the editor.
        QPointer<QAbstractButton> m_buttonInClick;
        QWidget* m_leftAreaContainer = nullptr;
        QWidget* m_middleAreaContainer = nullptr;
        QToolButton* m_indicatorButton = nullptr;
        VqQtComponents::ElidingLabel* m_nameLabel = nullptr;
        QLabel* m_defaultLabel = nullptr;
        InstanceDataNode* m_sourceNode = nullptr;
        QWidget* m_toggleSwitch = nullptr;
        QString m_currentFilterString;
        VQStd::vector<ChangeNotification> m_changeNotifiers;
        VQStd::vector<ChangeNotification> m_changeValidators;
        VQStd::vector<ChangeNotification> m_editingCompleteNotifiers;
        QSpacerItem* m_indent = nullptr;
        PropertyHandlerBase* m_handler = nullptr;
        PropertyRowWidget* m_parentRow = nullptr;
        VQStd::vector<PropertyRowWidget*> m_childRows;
        QWidget* m_childWidget = nullptr;
        bool m_forbidExpansion = false;
        bool m_forceAutoExpand = false;
        bool m_autoExpand = false;
        bool m_expanded = false;
        bool m_containerEditable = false;
        bool m_isContainer = false;
        bool m_initialized = false;
        bool m_isMultiSizeContainer = false;
        bool m_isFixedSizeOrSmartPtrContainer = false;
        bool m_dividerLook = false;
        bool m_selected = false;
        bool m_selectionEnabled = false;
        bool m_readOnly = false;
        bool m_readOnlyDueToAttribute = false;
        bool m_readOnlyDueToFunction = false;
        ReadOnlyQueryFunction m_readOnlyQueryFunction;
        QElapsedTimer m_clickTimer;
        QPoint m_clickPosition;
        int m_containerSize = 0;
        int m_labelWidth = 0;
        VQ::u32 m_identifier = 0;
        VQ::u32 m_handlerName = 0;
        VQStd::string m_valueText;
        bool m_hasChildRows = false;
        int m_depth = 0;
        int m_treeIndentation = 14;
        int m_leafIndentation = 16;
        bool m_reorderAllowed = false;
    };
} // namespace VqToolsFramework

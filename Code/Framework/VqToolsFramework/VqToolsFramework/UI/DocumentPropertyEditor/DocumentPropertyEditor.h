#pragma once
// The Qt view of a document adapter: the adapter's Adapter node is a hidden root
// row and its Row children (and theirs) are row widgets stacked in one vertical
// layout inside a scroll area, nesting shown by indentation. A reset of the
// adapter rebuilds the rows, a patch is applied operation by operation to the
// rows it touches, a filter text reaches labels and handlers, and the adapter's
// requests for a container key or subclass are answered with dialogs.
//
// Row, label and handler widgets come from instance pools shared by every
// editor of the process (registered by name with the pool manager, which must
// exist); a pool lives while an editor holds it. The widgets of a reset are the
// ones the previous reset gave back.
//
// GUI thread only; adapter events must arrive on it.

#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystemInterface.h>
#include <VqToolsFramework/UI/PropertyEditor/IPropertyEditor.h>

#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>
#include <VqFramework/InstancePool/InstancePool.h>

#include <VqCore/DOM/DomPatch.h>
#include <VqCore/DOM/DomPath.h>
#include <VqCore/EBus/Event.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/Serialization/ClassData.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QMetaType>
#include <QScrollArea>

#include <memory>
#include <unordered_map>
#include <vector>

class QVBoxLayout;

namespace VqQtComponents
{
    class ElidingLabel;
}

namespace VQ::DocumentPropertyEditor
{
    class ExpanderSettings;
}

Q_DECLARE_METATYPE(VQ::DocumentPropertyEditor::DocumentAdapterPtr)

namespace VqToolsFramework
{
    class DPERowWidget;

    class DocumentPropertyEditor
        : public QScrollArea
        , public IPropertyEditor
    {
        Q_OBJECT
    public:
        //! Which handler made a handler widget, carried in the widget's "handlerId" property.
        struct HandlerInfo
        {
            PropertyHandlerId handlerId = nullptr;
            PropertyHandlerWidgetInterface* handlerWidget = nullptr;
        };

        explicit DocumentPropertyEditor(QWidget* parentWidget = nullptr);
        ~DocumentPropertyEditor() override;

        void HandleReset();
        void HandleDomChange(const VQ::Dom::Patch& patch);
        //! Answers the adapter's QueryKey and QuerySubclass messages with a dialog; the result is not written.
        void HandleDomMessage(const VQ::DocumentPropertyEditor::AdapterMessage& message, VQ::Dom::Value& value);

        void SetSpawnDebugView(bool shouldSpawn) { m_spawnDebugView = shouldSpawn; }
        void SetAllowVerticalScroll(bool allow);
        //! Rebuilds the rows when the flag changes.
        void SetEnforceMinWidth(bool enforce);
        QSize sizeHint() const override;

        QVBoxLayout* GetVerticalLayout() { return m_layout; }
        //! Places the widget right after the precursor (at the top for the root row) and shows it.
        void AddAfterWidget(QWidget* precursor, QWidget* widget);
        //! Null when the path leaves the rows; the empty path is the root row.
        QWidget* GetWidgetAtPath(const VQ::Dom::Path& path);
        //! The DOM indexes from the row up to the root row, the row's own first.
        VQStd::vector<size_t> GetPathToRoot(const DPERowWidget* row) const;
        VQ::Dom::Value GetDomValueForRow(DPERowWidget* row) const;
        DPERowWidget* GetRootRow() const { return m_rootNode; }
        VQ::DocumentPropertyEditor::DocumentAdapterPtr GetAdapter() const { return m_adapter; }

        void SetSavedStateKey(VQ::u32 key, VQStd::string propertyEditorName = {}) override;
        void ApplyExpansionStates();
        void ExpandAll();
        void CollapseAll();
        bool HasSavedExpanderStateForRow(const VQ::Dom::Path& rowPath) const;
        bool GetSavedExpanderStateForRow(const VQ::Dom::Path& rowPath) const;
        void SetSavedExpanderStateForRow(const VQ::Dom::Path& rowPath, bool isExpanded);
        void RemoveExpanderStateForRow(const VQ::Dom::Path& rowPath);
        bool ShouldEraseExpanderStateWhenRowRemoved() const;
        VQ::DocumentPropertyEditor::ExpanderSettings* GetExpanderSettings() const { return m_expanderSettings.get(); }
        bool IsRecursiveExpansionOngoing() const { return m_isRecursiveExpansionOngoing; }
        void SetRecursiveExpansionOngoing(bool isExpanding) { m_isRecursiveExpansionOngoing = isExpanding; }

        //! Passes the filter to every label and handler shown now; later rows do not receive it.
        void SetFilterString(VQStd::string filter) override;
        void ClearInstances() override;

        //! The console variable ed_enableCVarDPE; false without a console or the variable.
        static bool ShouldReplaceCVarEditor();

        //! A handler widget for the node from the handler's pool; null for a null handler id.
        QWidget* CreateWidgetForHandler(PropertyHandlerId handlerId, const VQ::Dom::Value& domValue);
        //! Pools the handler, or deletes it (and nulls the info's handler) when it cannot reset or its pool is gone.
        void ReleaseHandler(HandlerInfo& handler);
        //! Both null for a widget that is no handler widget.
        static HandlerInfo GetInfoFromWidget(const QWidget* widget);
        void RegisterHandlerPool(VQ::Name handlerName, std::shared_ptr<VQ::InstancePoolBase> handlerPool);
        static VQ::Name GetNameForHandlerId(PropertyHandlerId handlerId);

        std::shared_ptr<VQ::InstancePool<DPERowWidget>> GetRowPool() const { return m_rowPool; }
        std::shared_ptr<VQ::InstancePool<VqQtComponents::ElidingLabel>> GetLabelPool() const { return m_labelPool; }
        //! The pool names of the two widget types, the same for every editor of the process.
        static VQ::Name GetRowPoolName();
        static VQ::Name GetLabelPoolName();

    public slots:
        void SetAdapter(VQ::DocumentPropertyEditor::DocumentAdapterPtr theAdapter);
        void Clear();

    signals:
        void ExpanderChangedByUser();
        void RequestSizeUpdate();

    private:
        void HandleKeyRequest(VQ::DocumentPropertyEditor::DocumentAdapterPtr* keyAdapter, const VQ::Dom::Path& containerPath);
        void HandleSubclassRequest(
            VQStd::shared_ptr<VQStd::vector<const VQ::Serialize::ClassData*>>* classes, const VQ::Dom::Path& containerPath);

        VQ::DocumentPropertyEditor::DocumentAdapterPtr m_adapter;
        VQ::DocumentPropertyEditor::DocumentAdapter::ResetEvent::Handler m_resetHandler;
        VQ::DocumentPropertyEditor::DocumentAdapter::ChangedEvent::Handler m_changedHandler;
        VQ::DocumentPropertyEditor::DocumentAdapter::MessageEvent::Handler m_domMessageHandler;
        VQ::DocumentPropertyEditor::DocumentAdapter::FilterEvent::Handler m_filterHandler;
        QVBoxLayout* m_layout = nullptr;
        bool m_allowVerticalScroll = true;
        bool m_enforceMinWidth = true;
        std::unique_ptr<VQ::DocumentPropertyEditor::ExpanderSettings> m_expanderSettings;
        bool m_isRecursiveExpansionOngoing = false;
        bool m_spawnDebugView = false;
        DPERowWidget* m_rootNode = nullptr;
        //! Read by HandleDomChange; set while the rows are given back, so that signals raised by
        //! widgets during that time do not reach half-released rows.
        bool m_isBeingCleared = false;
        std::shared_ptr<VQ::InstancePool<DPERowWidget>> m_rowPool;
        std::shared_ptr<VQ::InstancePool<VqQtComponents::ElidingLabel>> m_labelPool;
        std::unordered_map<VQ::Name, std::shared_ptr<VQ::InstancePoolBase>, VQ::NameHash> m_handlerPools;
    };
} // namespace VqToolsFramework

Q_DECLARE_METATYPE(VqToolsFramework::DocumentPropertyEditor::HandlerInfo)

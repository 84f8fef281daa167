#pragma once
// One card of the entity inspector: one component type shown for every
// selected entity at once, one instance per entity. The card owns its header
// (title, icon, expander, warning and read-only marks, tooltip) and one
// property editor, chosen once at construction by the adapter factory: an
// empty adapter means the reflected property editor edits the instances
// directly, a component adapter means the document property editor shows the
// rows that one adapter per instance produces, merged by label and filtered by
// the search text.
//
// The inspector keeps cards in a pool: a card goes back and forth between
// empty (no instances, null type, title "-") and filled, and it carries out
// nothing by itself that changes entities: removing, disabling and adding
// components are requests raised as signals. While refreshes are prevented
// (the inspector has queued a rebuild) the card answers as if it held no
// component and ignores per-component refreshes. GUI thread only.

#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentOverrideListener.h>
#include <VqToolsFramework/API/PropertyModificationRefreshLevel.h>

#include <VqQtComponents/Components/Widgets/Card.h>

#include <VqFramework/DocumentPropertyEditor/ReflectionAdapter.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QPoint>
#include <QSize>

#include <functional>
#include <memory>
#include <span>

namespace VQ
{
    class SerializeContext;
    namespace Dom
    {
        class Value;
    }
    namespace DocumentPropertyEditor
    {
        class ComponentAdapter;
        class LabeledRowAggregateAdapter;
        class ValueStringFilter;
    } // namespace DocumentPropertyEditor
} // namespace VQ

namespace VqToolsFramework
{
    class ComponentEditorHeader;
    class DocumentPropertyEditor;
    class IPropertyEditor;
    class IPropertyEditorNotify;
    class ReflectedPropertyEditor;

    class ComponentEditor
        : public VqQtComponents::Card
        , public ComponentOverrideListener
    {
        Q_OBJECT
    public:
        //! Called once at construction and once per further instance in document mode;
        //! an empty answer at construction selects the reflected property editor.
        using ComponentAdapterFactory = std::function<std::shared_ptr<VQ::DocumentPropertyEditor::ComponentAdapter>()>;

        ComponentEditor(VQ::SerializeContext* context, IPropertyEditorNotify* notify, QWidget* parent,
                        ComponentAdapterFactory adapterFactory);
        ~ComponentEditor() override;

        ComponentEditorHeader* GetHeader() const;
        //! The reflected editor when there is one, else the document editor.
        IPropertyEditor* GetPropertyEditor() const;
        ReflectedPropertyEditor* GetReflectedPropertyEditor() const { return m_propertyEditor; }
        DocumentPropertyEditor* GetDocumentPropertyEditor() const { return m_documentPropertyEditor; }
        VQStd::vector<VQ::Component*>& GetComponents() { return m_components; }
        const VQStd::vector<VQ::Component*>& GetComponents() const { return m_components; }
        const VQ::Uuid& GetComponentType() const { return m_componentType; }
        //! False while refreshes are prevented.
        bool HasComponentWithId(VQ::ComponentId componentId) const;

        //! A null instance is ignored. The first entity's component comes without an
        //! aggregate instance, every further one with the first entity's component.
        void AddInstance(VQ::Component* componentInstance, VQ::Component* aggregateInstance, VQ::Component* compareInstance);
        void ClearInstances(bool invalidateImmediately);
        //! Records the instance's type; a type without edit reflection is warned about and shown as "-".
        void SetComponentType(const VQ::Component* componentInstance);
        void InvalidateComponentType();
        //! Which other components of the single instance's entity satisfy its required services; else empty.
        QString BuildHeaderTooltip() const;

        void SetFilterString(const VQStd::string& filterString);
        //! False when the search text filters out everything of the component, its title included.
        bool HasContents() const;
        void InvalidateAll(const char* filter = nullptr);
        void QueuePropertyEditorInvalidation(PropertyModificationRefreshLevel level);
        void QueuePropertyEditorInvalidationForComponent(VQ::EntityComponentIdPair entityComponentIdPair, PropertyModificationRefreshLevel level);
        void CancelQueuedRefresh();
        void PreventRefresh(bool shouldPrevent);

        void SetExpanded(bool expanded);
        bool IsExpanded() const;
        //! True when the card has a notification or its component has anything visible to expand.
        bool IsExpandable() const;
        void UpdateExpandability();

        //! Ignored while the card is disabled.
        void SetSelected(bool selected);
        bool IsSelected() const;
        void SetDragged(bool dragged);
        bool IsDragged() const;
        void SetDropTarget(bool dropTarget);
        bool IsDropTarget() const;

        //! Marks the title while the component is overridden in its slice instance; needs an instance.
        void SetComponentOverridden(bool overridden) override;

        void EnteredComponentMode(const VQStd::vector<VQ::Uuid>& componentModeTypes);
        void LeftComponentMode(const VQStd::vector<VQ::Uuid>& componentModeTypes);
        void ActiveComponentModeChanged(const VQ::Uuid& componentType);

        // Composition problems of the instances, shown as card notifications with buttons that raise the request signals.
        void AddNotifications();
        void ClearNotifications();
        VqQtComponents::CardNotification* CreateNotification(const QString& message);
        VqQtComponents::CardNotification* CreateNotificationForWarningComponents(const QString& message);
        VqQtComponents::CardNotification* CreateNotificationForConflictingComponents(
            const QString& message, const VQStd::vector<VQ::Component*>& conflictingComponents);
        VqQtComponents::CardNotification* CreateNotificationForMissingComponents(const QString& message,
            const VQStd::vector<VQ::ComponentServiceType>& services, const VQStd::vector<VQ::ComponentServiceType>& incompatibleServices);
        //! The problems of every instance, each listed once in first-seen order.
        EntityCompositionRequests::PendingComponentInfo GetPendingComponentInfoForAllComponents() const;
        //! The components of the selected entities that the instances keep inactive or that wait for them.
        EntityCompositionRequests::PendingComponentInfo GetPendingComponentInfoForAllComponentsInReverse() const;
        //! False while refreshes are prevented.
        bool AreAnyComponentsDisabled() const;

        //! Document mode only: the first instance's adapter contents.
        void VisitComponentAdapterContents(const std::function<void(const VQ::Dom::Value&)>& visitor) const;
        //! Document mode only: property changes reported by the first instance's adapter.
        void ConnectPropertyChangeHandler(const std::function<void(const VQ::DocumentPropertyEditor::ReflectionAdapter::PropertyChangeInfo&)>& callback);

    signals:
        void OnExpansionContractionDone();
        void OnSizeUpdateRequested();
        void OnDisplayComponentEditorMenu(const QPoint& position);
        void OnRequestRemoveComponents(std::span<VQ::Component* const> components);
        void OnRequestDisableComponents(std::span<VQ::Component* const> components);
        void OnRequestRequiredComponents(const QPoint& position, const QSize& size,
            std::span<const VQ::ComponentServiceType> services, std::span<const VQ::ComponentServiceType> incompatibleServices);
        void OnRequestSelectionChange(const QPoint& position);
        void OnComponentIconClicked(const QPoint& position);

    protected:
        void contextMenuEvent(QContextMenuEvent* event) override;

    private:
        void OnExpanderChanged(bool expanded);
        void OnContextMenuClicked(const QPoint& position);
        void OnIconLabelClicked(const QPoint& position);

        ReflectedPropertyEditor* m_propertyEditor = nullptr;
        ComponentAdapterFactory m_adapterFactory;
        std::shared_ptr<VQ::DocumentPropertyEditor::ComponentAdapter> m_adapter;
        std::shared_ptr<VQ::DocumentPropertyEditor::ValueStringFilter> m_filterAdapter;
        std::shared_ptr<VQ::DocumentPropertyEditor::LabeledRowAggregateAdapter> m_aggregateAdapter;
        DocumentPropertyEditor* m_documentPropertyEditor = nullptr;
        VQ::SerializeContext* m_serializeContext = nullptr;
        VQ::Uuid m_componentType;
        VQStd::vector<VQ::Component*> m_components;
        VQ::Crc32 m_savedStateKeySeed;
        VQ::DocumentPropertyEditor::ReflectionAdapter::PropertyChangeEvent::Handler m_propertyChangeHandler;
        bool m_refreshPrevented = false;
    };
} // namespace VqToolsFramework

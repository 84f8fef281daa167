#pragma once
// The editor of an entity-id property: the referenced entity's name in a
// read-only line, a clear button, a pick button that starts pick mode (the
// next entity clicked in the viewport or the outliner becomes the value), and
// drops of entities dragged from the outliner. With service requirements set,
// the referenced entity's components are checked against them and a mismatch
// is marked ("MismatchedServices") and explained in the tooltip.
// At most one control picks at a time; starting pick mode stops any other.
// GUI thread only.

#include <VqToolsFramework/API/EditorEventsBus.h>
#include <VqToolsFramework/UI/PropertyEditor/EditorPickModeBus.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <QIcon>
#include <QObject>
#include <QWidget>

#include <span>

class QMimeData;
class QToolButton;

namespace VqToolsFramework
{
    class EditorEntityIdContainer;
    class EntityIdQLineEdit;

    class PropertyEntityIdCtrl
        : public QWidget
        , private EditorPickModeRequestBus::Handler
        , private EditorEventsBus::Handler
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(PropertyEntityIdCtrl, VQ::SystemAllocator);

        explicit PropertyEntityIdCtrl(QWidget* parent = nullptr);
        ~PropertyEntityIdCtrl() override;

        VQ::EntityId GetEntityId() const;
        void StartEntityPickMode();
        void StopEntityPickMode() override;
        //! Shows a valid picked entity; ending pick mode is the sender's part.
        void PickModeSelectEntity(VQ::EntityId entityId) override;
        void OnEscape() override;

        VQ::Uuid GetPickModeEntityContextId() const { return m_acceptedEntityContextId; }
        //! The context pick mode is addressed to and drops must come from; the null id accepts every context.
        void SetAcceptedEntityContext(VQ::Uuid contextId);
        void SetRequiredServices(std::span<const VQ::Crc32> services);
        void SetIncompatibleServices(std::span<const VQ::Crc32> services);
        void SetMismatchedServices(bool mismatched);
        QString BuildTooltip();
        bool IsCorrectMimeData(const QMimeData* data) const;
        //! False for foreign or damaged data, an empty list, or a first entity of another accepted context.
        bool EntityIdsFromMimeData(const QMimeData& data, EditorEntityIdContainer* entityIdListContainer = nullptr) const;

        void SetHasClearButton(bool value) { m_hasClearButton = value; }
        void SetHasPickButton(bool value) { m_hasPickButton = value; }
        void SetAcceptsDrops(bool value) { m_acceptsDrops = value; }

        QWidget* GetFirstInTabOrder();
        QWidget* GetLastInTabOrder();
        void UpdateTabOrder() {}
        bool SetChildWidgetsProperty(const char* name, const QVariant& variant);

        EntityIdQLineEdit* GetLineEdit() const { return m_entityIdLineEdit; }
        QToolButton* GetPickButton() const { return m_pickButton; }
        bool IsPicking() const { return EditorPickModeRequestBus::Handler::BusIsConnected(); }

    signals:
        void OnEntityIdChanged(VQ::EntityId newEntityId);
        void OnPickStart();
        void OnPickComplete();

    public slots:
        void SetCurrentEntityId(const VQ::EntityId& newEntityId, bool emitChange, const VQStd::string& nameOverride);
        void ClearEntityId();

    protected:
        void dragEnterEvent(QDragEnterEvent* event) override;
        void dragLeaveEvent(QDragLeaveEvent* event) override;
        void dropEvent(QDropEvent* event) override;

    private:
        EntityIdQLineEdit* m_entityIdLineEdit = nullptr;
        QToolButton* m_pickButton = nullptr;
        QIcon m_pickCursorIcon;
        VQ::Uuid m_acceptedEntityContextId;
        VQStd::vector<VQ::Crc32> m_requiredServices;
        VQStd::vector<VQ::Crc32> m_incompatibleServices;
        VQStd::list<VQStd::string> m_componentsSatisfyingServices;
        bool m_hasClearButton = true;
        bool m_hasPickButton = true;
        bool m_acceptsDrops = true;
        //! Only the cursor this control pushed is popped: an idle control going away leaves other override cursors alone.
        bool m_pushedPickCursor = false;
    };

    class EntityIdPropertyHandler
        : public QObject
        , public PropertyHandler<VQ::EntityId, PropertyEntityIdCtrl>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(EntityIdPropertyHandler, VQ::SystemAllocator);

        VQ::u32 GetHandlerName() const override { return 0x63AC0D5E; } // "EntityId"
        bool IsDefaultHandler() const override { return true; }
        QWidget* GetFirstInTabOrder(PropertyEntityIdCtrl* widget) override { return widget->GetFirstInTabOrder(); }
        QWidget* GetLastInTabOrder(PropertyEntityIdCtrl* widget) override { return widget->GetLastInTabOrder(); }
        void UpdateWidgetInternalTabbing(PropertyEntityIdCtrl*) override {}

        QWidget* CreateGUI(QWidget* parent) override;
        void ConsumeAttribute(PropertyEntityIdCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override;
        void WriteGUIValuesIntoProperty(std::size_t index, PropertyEntityIdCtrl* widget, VQ::EntityId& instance, InstanceDataNode* node) override;
        //! Shows the first selected object only, in the entity context of the component that holds it.
        bool ReadValuesIntoGUI(std::size_t index, PropertyEntityIdCtrl* widget, const VQ::EntityId& instance, InstanceDataNode* node) override;
    };

    void RegisterEntityIdPropertyHandler();
} // namespace VqToolsFramework

#pragma once
// The vocabulary shared by property rows, handler widgets, the reflected
// property editor and its owner: how a node is displayed, the owner's
// notification interface, the buses on which widgets ask editors to write and
// refresh, and the bus on which handlers register with the property manager.
// Everything here is used on the Qt UI thread only; the buses have no mutex.

#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/API/PropertyModificationRefreshLevel.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/Component/Component.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/std/containers.h>

class QPoint;
class QWidget;

namespace VqToolsFramework
{
    class PropertyHandlerBase;

    enum class NodeDisplayVisibility
    {
        NotVisible = 0,
        Visible = 1,
        ShowChildrenOnly = 2,
        HideChildren = 3,
    };

    namespace Visibility
    {
        constexpr VQ::u32 AttributeId = 0x518e4300; // "visibility"
        constexpr VQ::u32 Show = 0xa43c82dd;
        constexpr VQ::u32 Hide = 0x32ab90f7;
        constexpr VQ::u32 ShowChildrenOnly = 0xef428f20;
        constexpr VQ::u32 HideChildren = 0x13cbd01e;
    } // namespace Visibility

    //! A visibility from one attribute read for the instance: a Crc32, a number (0 hides, 1 shows, others are
    //! Crc32 values) or a bool. False, with the output untouched, when it reads as none of them.
    bool ReadVisibilityAttribute(void* instance, VQ::Attribute* attribute, VQ::Crc32& visibility);
    //! The visibility the node's attributes ask for, Show when none does: its own element attributes read on its
    //! parent's objects, then its container's attributes for elements, then its class's attributes read on itself.
    VQ::Crc32 ResolveVisibilityAttribute(const InstanceDataNode& node);
    //! How the node shows. In the slice push view (the flag) every component is shown.
    NodeDisplayVisibility CalculateNodeDisplayVisibility(const InstanceDataNode& node, bool isSlicePushUI);
    //! Whether a descendant, at any depth and below hidden ones too, is Visible.
    bool HasAnyVisibleChildren(const InstanceDataNode& node, bool isSlicePushUI);
    //! The row label: the edit name, else the class's edit name, the element name (not for container
    //! elements) or the class name; a component wrapper is labelled by what it wraps.
    VQStd::string GetNodeDisplayName(const InstanceDataNode& node);
    //! True for an empty filter or a display name containing it (case-insensitive).
    bool NodeMatchesFilter(const InstanceDataNode& node, const char* filter);
    //! The same test on the description of the node's group.
    bool NodeGroupMatchesFilter(const InstanceDataNode& node, const char* filter);
    //! Tells the views of the entity that a property of the component changed outside the property editors.
    void OnEntityComponentPropertyChanged(VQ::EntityId entityId, VQ::ComponentId componentId);
    void OnEntityComponentPropertyChanged(const VQ::EntityComponentIdPair& entityComponentIdPair);

    //! What the owner of a property editor hears of its edits; every operation may be ignored.
    class IPropertyEditorNotify
    {
    public:
        virtual ~IPropertyEditorNotify() = default;

        virtual void BeforePropertyModified(InstanceDataNode* node) = 0;
        virtual void AfterPropertyModified(InstanceDataNode* node) = 0;
        virtual void SetPropertyEditingActive(InstanceDataNode* node) = 0;
        virtual void SetPropertyEditingComplete(InstanceDataNode* node) = 0;
        virtual void SealUndoStack() = 0;
        virtual void RequestPropertyContextMenu(InstanceDataNode* /*node*/, const QPoint& /*globalPosition*/) {}
        virtual void SetPropertySelected(InstanceDataNode* /*node*/, bool /*selected*/) {}
    };

    //! Broadcast by handler widgets; the editor that owns the widget acts on it.
    class PropertyEditorGUIMessages : public VQ::EBusTraits
    {
    public:
        using FillDataClassCallback = InstanceDataNode::FillDataClassCallback;
        virtual ~PropertyEditorGUIMessages() = default;

        virtual void RequestWrite(QWidget* /*editorGUI*/) {}
        virtual void RequestRefresh(PropertyModificationRefreshLevel /*level*/) {}
        virtual void AddElementsToParentContainer(QWidget* /*editorGUI*/, std::size_t /*numElements*/, const FillDataClassCallback& /*fill*/) {}
        virtual void RequestPropertyNotify(QWidget* /*editorGUI*/) {}
        virtual void OnEditingFinished(QWidget* /*editorGUI*/) {}
    };
    using PropertyEditorGUIMessagesBus = VQ::EBus<PropertyEditorGUIMessages>;

    //! Between reflected property editors: refresh every other editor that shows one of these objects.
    class InternalReflectedPropertyEditorEvents : public VQ::EBusTraits
    {
    public:
        virtual ~InternalReflectedPropertyEditorEvents() = default;

        virtual void QueueInvalidationIfSharedData(
            InternalReflectedPropertyEditorEvents* sender, PropertyModificationRefreshLevel level, const VQStd::set<void*>& sourceInstances) = 0;
    };
    using InternalReflectedPropertyEditorEventBus = VQ::EBus<InternalReflectedPropertyEditorEvents>;

    //! The registry of property handlers; the property manager is its one handler.
    class PropertyTypeRegistrationMessages : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        virtual ~PropertyTypeRegistrationMessages() = default;

        virtual void RegisterPropertyType(PropertyHandlerBase* handler) = 0;
        virtual void UnregisterPropertyType(PropertyHandlerBase* handler) = 0;
        //! Null when no handler serves the name and type.
        virtual PropertyHandlerBase* ResolvePropertyHandler(VQ::u32 handlerName, const VQ::Uuid& handledTypeId) = 0;
    };
    using PropertyTypeRegistrationMessageBus = VQ::EBus<PropertyTypeRegistrationMessages>;

    //! Addressed by the handler widget: the document property editor's wrapper that owns the widget hears its edits.
    class IndividualPropertyHandlerEditNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = QWidget*;
        virtual ~IndividualPropertyHandlerEditNotifications() = default;

        virtual void OnValueChanged(VQ::DocumentPropertyEditor::Nodes::ValueChangeType changeType) = 0;
        virtual void RequestPropertyNotify() = 0;
    };
    using IndividualPropertyHandlerEditNotificationBus = VQ::EBus<IndividualPropertyHandlerEditNotifications>;
} // namespace VqToolsFramework

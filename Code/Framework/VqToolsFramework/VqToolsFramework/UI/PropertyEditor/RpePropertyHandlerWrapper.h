#pragma once
// Lets a handler of the reflected property editor serve one row of the
// document property editor. The wrapper owns a one-value instance tree: a
// value node whose only instance is the wrapper's own value, under an owner
// node holding the object the row's "ParentValue" names. A row's DOM node is
// turned into reflection attributes and a value for the handler to show; the
// handler's edits, forwarded by the property manager on the edit-notification
// bus under the widget's address, are validated, written into the value and
// reported back through the node's "OnChanged" callback as a DOM value.
//
// Failures are trace assertions after which the call goes on; an edit the
// row's "ChangeValidate" rejects is dropped, and shown to the user in a warning
// box while it is in progress. UI thread only.

#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyHandlerWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqCore/DOM/DomValue.h>
#include <VqCore/Serialization/ClassData.h>

#include <QPointer>

#include <memory>
#include <string_view>

namespace VQ::DocumentPropertyEditor
{
    class PropertyEditorSystemInterface;
}

namespace VqToolsFramework
{
    class RpePropertyHandlerWrapper
        : public PropertyHandlerWidgetInterface
        , public IndividualPropertyHandlerEditNotificationBus::Handler
    {
    public:
        RpePropertyHandlerWrapper(PropertyHandlerBase& handler, const PropertyHandlerDetail::WrapperValueOps& ops);
        ~RpePropertyHandlerWrapper() override;
        RpePropertyHandlerWrapper(const RpePropertyHandlerWrapper&) = delete;
        RpePropertyHandlerWrapper& operator=(const RpePropertyHandlerWrapper&) = delete;

        //! The text of the handler's name id as the property editor system names it; empty without that system.
        static std::string_view GetHandlerName(PropertyHandlerBase& handler);

        QWidget* GetWidget() override;
        void SetValueFromDom(const VQ::Dom::Value& node) override;
        //! False, and no widget made, while there is no widget.
        bool ResetToDefaults() override;
        QWidget* GetFirstInTabOrder() override;
        QWidget* GetLastInTabOrder() override;

        void OnValueChanged(VQ::DocumentPropertyEditor::Nodes::ValueChangeType changeType) override;
        //! Runs the node's "ChangeNotify" and, for a refresh it asks for, its "RequestTreeUpdate".
        virtual void InvokeChangeNotify();
        void RequestPropertyNotify() override { InvokeChangeNotify(); }

        const InstanceDataNode& GetValueNode() const { return m_valueNode; }
        //! The wrapper's own value, of the handler's property type.
        const void* GetValue() const { return m_value; }

    private:
        void ConvertAttribute(
            const VQ::DocumentPropertyEditor::PropertyEditorSystemInterface& system, std::string_view name, const VQ::Dom::Value& value);
        void AddParentInstance();
        //! Loads the node's value; the value type becomes the one the value was read as.
        void LoadValue(const VQ::Dom::Value& value, VQ::Uuid& valueType, VQ::SerializeContext* context);
        //! The edited value as the node's value type expects it; false when it cannot be made.
        bool MakeDomValue(const VQ::Uuid& valueType, VQ::Dom::Value& out) const;

        PropertyHandlerBase& m_handler;
        const PropertyHandlerDetail::WrapperValueOps& m_ops;
        VQ::Dom::Value m_domNode;
        //! Counts the nodes bound; an edit whose validation outlived the wrapper, or saw it bound anew, finds out here.
        std::shared_ptr<VQ::u64> m_binding = std::make_shared<VQ::u64>(0);
        QPointer<QWidget> m_widget;
        //! Ends the edit connection when the widget goes: the next widget made at its address is not this wrapper's.
        QMetaObject::Connection m_widgetGone;
        InstanceDataNode m_valueNode;
        InstanceDataNode m_parentNode;
        VQ::Serialize::ClassData m_classData;
        VQ::Serialize::ClassElement m_classElement;
        void* m_value = nullptr;
    };
} // namespace VqToolsFramework

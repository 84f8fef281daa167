#pragma once
// Lets a handler of the reflected property editor serve one row of the
// document property editor: the row's DOM value goes into a proxy value that a
// one-node instance tree stands for, the handler shows it, and the handler's
// edits come back as the row's change callbacks.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyHandlerWidget.h>

#include <VqCore/DOM/DomValue.h>

#include <QPointer>

namespace VqToolsFramework
{
    class RpePropertyHandlerWrapper
        : public PropertyHandlerWidgetInterface
        , public IndividualPropertyHandlerEditNotificationBus::Handler
    {
    public:
        //! Takes the proxy value over; generic handlers have none (null value type and proxy).
        RpePropertyHandlerWrapper(PropertyHandlerBase& handler, const VQ::Uuid& valueType, void* proxy, void (*destroy)(void*));
        ~RpePropertyHandlerWrapper() override;
        RpePropertyHandlerWrapper(const RpePropertyHandlerWrapper&) = delete;
        RpePropertyHandlerWrapper& operator=(const RpePropertyHandlerWrapper&) = delete;

        QWidget* GetWidget() override;
        void SetValueFromDom(const VQ::Dom::Value& node) override;
        bool ResetToDefaults() override;
        QWidget* GetFirstInTabOrder() override;
        QWidget* GetLastInTabOrder() override;

        void OnValueChanged(VQ::DocumentPropertyEditor::Nodes::ValueChangeType changeType) override;
        void OnRequestPropertyNotify() override;

        const InstanceDataNode& GetProxyNode() const { return m_proxyNode; }

    private:
        VQ::Dom::Value ProxyToDom() const;

        PropertyHandlerBase& m_handler;
        VQ::Uuid m_valueType;
        VQ::SerializeContext* m_context = nullptr;
        const VQ::Serialize::ClassData* m_classData = nullptr;
        void* m_proxyValue = nullptr;
        void (*m_destroyProxy)(void*) = nullptr;
        VQ::Serialize::ClassElement m_classElement;
        VQ::Edit::ElementData m_editData;
        VQStd::vector<VQStd::shared_ptr<VQ::Attribute>> m_attributes;
        InstanceDataNode m_proxyNode;
        VQ::Dom::Value m_domNode;
        QPointer<QWidget> m_widget;
    };
} // namespace VqToolsFramework

#include <VqToolsFramework/UI/PropertyEditor/RpePropertyHandlerWrapper.h>

#include <VqFramework/DocumentPropertyEditor/AttributeDefinition.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystemInterface.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework
{
    namespace Nodes = VQ::DocumentPropertyEditor::Nodes;

    namespace PropertyHandlerDetail
    {
        PropertyHandlerInstance MakeWrapper(PropertyHandlerBase& handler, const VQ::Uuid& valueType, void* proxy, void (*destroy)(void*))
        {
            return std::make_unique<RpePropertyHandlerWrapper>(handler, valueType, proxy, destroy);
        }
    } // namespace PropertyHandlerDetail

    RpePropertyHandlerWrapper::RpePropertyHandlerWrapper(PropertyHandlerBase& handler, const VQ::Uuid& valueType, void* proxy, void (*destroy)(void*))
        : m_handler(handler)
        , m_valueType(valueType)
        , m_context(PropertyHandlerDetail::ApplicationSerializeContext())
        , m_proxyValue(proxy)
        , m_destroyProxy(destroy)
    {
        m_classData = m_context && !valueType.IsNull() ? m_context->FindClassData(valueType) : nullptr;
        m_classElement.m_name = "Value";
        m_classElement.m_nameCrc = VQ::Crc32("value");
        m_classElement.m_typeId = valueType;
        m_classElement.m_editData = &m_editData;
        m_editData.m_name = "Value";
        m_proxyNode.m_context = m_context;
        m_proxyNode.m_classData = m_proxyValue ? m_classData : nullptr;
        m_proxyNode.m_classElement = &m_classElement;
        m_proxyNode.m_elementEditData = &m_editData;
        if (m_proxyValue)
        {
            m_proxyNode.m_instances.push_back(m_proxyValue);
        }
    }

    RpePropertyHandlerWrapper::~RpePropertyHandlerWrapper()
    {
        IndividualPropertyHandlerEditNotificationBus::Handler::BusDisconnect();
        if (m_widget)
        {
            m_handler.DestroyGUI(m_widget);
        }
        if (m_proxyValue && m_destroyProxy)
        {
            m_destroyProxy(m_proxyValue);
        }
    }

    QWidget* RpePropertyHandlerWrapper::GetWidget()
    {
        if (!m_widget)
        {
            m_widget = m_handler.CreateGUI(nullptr);
            if (m_widget)
            {
                IndividualPropertyHandlerEditNotificationBus::Handler::BusConnect(m_widget.data());
            }
        }
        return m_widget;
    }

    void RpePropertyHandlerWrapper::SetValueFromDom(const VQ::Dom::Value& node)
    {
        auto* system = VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Get();
        VQ_Assert(system, "RpePropertyHandlerWrapper::SetValueFromDom called with an uninitialized PropertyEditorSystemInterface");
        if (!system || !GetWidget())
        {
            return;
        }
        m_domNode = node;
        m_editData.m_attributes.clear();
        m_attributes.clear();
        // Attributes are looked up on the row's own kind of editor, which inherits the common ones.
        const VQ::DocumentPropertyEditor::NodeMetadata* metadata = nullptr;
        const auto type = node.FindMember(Nodes::PropertyEditor::Type.GetName());
        if (type != node.MemberEnd() && type->second.IsString())
        {
            metadata = system->FindPropertyEditor(VQ::Name(type->second.GetString()));
        }
        if (!metadata)
        {
            metadata = system->FindNode(VQ::Name(Nodes::PropertyEditor::Name));
        }
        for (auto member = node.MemberBegin(); member != node.MemberEnd(); ++member)
        {
            const std::string_view name = member->first.GetStringView();
            if (name == "Type" || name == "Value" || name == "ValueType" || name == "ParentValue")
            {
                continue;
            }
            const VQ::DocumentPropertyEditor::AttributeDefinitionInterface* definition = system->FindNodeAttribute(member->first, metadata);
            if (!definition)
            {
                continue;
            }
            if (VQStd::shared_ptr<VQ::Attribute> attribute = definition->DomValueToLegacyAttribute(member->second))
            {
                m_editData.m_attributes.emplace_back(VQ::AttributeId(VQ::Crc32(name)), attribute.get());
                m_attributes.push_back(std::move(attribute));
            }
        }
        const auto value = node.FindMember(Nodes::PropertyEditor::Value.GetName());
        if (m_proxyValue && value != node.MemberEnd())
        {
            if (void* held = VQ::Dom::Utils::TryMarshalValueToPointer(value->second, m_valueType))
            {
                m_context->CloneObjectInplace(m_proxyValue, held, m_valueType);
            }
            else
            {
                VQ::Dom::Utils::LoadViaJsonSerialization(m_proxyValue, m_valueType, value->second);
            }
        }
        m_handler.ConsumeAttributes_Internal(m_widget, &m_proxyNode);
        m_handler.ReadValuesIntoGUI_Internal(m_widget, &m_proxyNode);
    }

    bool RpePropertyHandlerWrapper::ResetToDefaults()
    {
        return m_widget && m_handler.ResetGUIToDefaults_Internal(m_widget);
    }

    QWidget* RpePropertyHandlerWrapper::GetFirstInTabOrder()
    {
        return GetWidget() ? m_handler.GetFirstInTabOrder_Internal(m_widget) : nullptr;
    }

    QWidget* RpePropertyHandlerWrapper::GetLastInTabOrder()
    {
        return GetWidget() ? m_handler.GetLastInTabOrder_Internal(m_widget) : nullptr;
    }

    VQ::Dom::Value RpePropertyHandlerWrapper::ProxyToDom() const
    {
        VQ::Dom::Value out;
        if (m_proxyValue)
        {
            VQ::Dom::Utils::StoreViaJsonSerialization(m_proxyValue, nullptr, m_valueType, out);
        }
        return out;
    }

    void RpePropertyHandlerWrapper::OnValueChanged(Nodes::ValueChangeType changeType)
    {
        if (!m_widget || !m_proxyValue)
        {
            return;
        }
        if (m_classData && m_classData->m_factory && m_domNode.FindMember(Nodes::PropertyEditor::ChangeValidate.GetName()) != m_domNode.MemberEnd())
        {
            void* temp = m_classData->m_factory->Create(m_classData->m_name);
            m_context->CloneObjectInplace(temp, m_proxyValue, m_valueType);
            m_handler.WriteGUIValuesIntoTempProperty_Internal(m_widget, temp, m_valueType, m_context);
            auto verdict = Nodes::PropertyEditor::ChangeValidate.InvokeOnDomNode(m_domNode, temp, m_valueType);
            m_classData->m_factory->Destroy(temp);
            if (verdict && !verdict.value().IsSuccess())
            {
                VQ_Warning("dpe", false, "Invalid Assignment: %s", verdict.value().GetError().c_str());
                m_handler.ReadValuesIntoGUI_Internal(m_widget, &m_proxyNode);
                return;
            }
        }
        m_handler.WriteGUIValuesIntoProperty_Internal(m_widget, &m_proxyNode);
        Nodes::PropertyEditor::OnChanged.InvokeOnDomNode(m_domNode, ProxyToDom(), changeType);
    }

    void RpePropertyHandlerWrapper::OnRequestPropertyNotify()
    {
        auto level = Nodes::PropertyEditor::ChangeNotify.InvokeOnDomNode(m_domNode);
        if (level)
        {
            Nodes::PropertyEditor::RequestTreeUpdate.InvokeOnDomNode(m_domNode, level.value());
        }
    }
} // namespace VqToolsFramework

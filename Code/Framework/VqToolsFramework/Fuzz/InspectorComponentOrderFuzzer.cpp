// libFuzzer entry point for the saved inspector order of an editor entity's
// components: any bytes, read as an object stream (whose older records go
// through the version converter) and as JSON, must load into the inspector
// component or be refused with a report, never crash or leak. Levels and
// prefabs on disk carry this order and may be hand-edited or damaged. Whatever
// loads is an order with one id per saved entry.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqToolsFramework/ToolsComponents/EditorInspectorComponent.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstddef>
#include <cstdint>

namespace
{
    using VqToolsFramework::Components::EditorComponentBase;
    using VqToolsFramework::Components::EditorInspectorComponent;

    struct Contexts
    {
        Contexts()
        {
            VQ::JsonSystemComponent::Reflect(&m_registration);
            VQ::Component::ReflectComponent(&m_serialize);
            EditorComponentBase::Reflect(&m_serialize);
            EditorInspectorComponent::Reflect(&m_serialize);
            m_settings.m_serializeContext = &m_serialize;
            m_settings.m_registrationContext = &m_registration;
        }
        VQ::SerializeContext m_serialize;
        VQ::JsonRegistrationContext m_registration;
        VQ::JsonDeserializerSettings m_settings;
    };

    void Check(const EditorInspectorComponent& component)
    {
        if (component.GetComponentOrderEntries().size() != const_cast<EditorInspectorComponent&>(component).GetComponentOrderArray().size())
        {
            __builtin_trap();
        }
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace quiet;
    static Contexts* contexts = new Contexts();

    {
        VQ::IO::MemoryStream stream(data, size);
        EditorInspectorComponent loaded;
        if (VQ::Utils::LoadObjectFromStreamInPlace(stream, &contexts->m_serialize, EditorInspectorComponent::RTTI_Type(), &loaded))
        {
            Check(loaded);
        }
    }

    rapidjson::Document document;
    document.Parse(reinterpret_cast<const char*>(data), size);
    if (!document.HasParseError())
    {
        EditorInspectorComponent loaded;
        VQ::JsonSerialization::Load(&loaded, EditorInspectorComponent::RTTI_Type(), document, contexts->m_settings);
        Check(loaded);
    }
    return 0;
}

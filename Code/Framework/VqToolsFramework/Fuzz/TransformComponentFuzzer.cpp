// libFuzzer entry point for the JSON form of the editor transform: any bytes,
// parsed as JSON, must load into a transform or fail with a report, never
// crash; what loaded must store and load again. Prefabs on disk carry this
// form and may be hand-edited or damaged.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqToolsFramework/ToolsComponents/TransformComponent.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstddef>
#include <cstdint>

namespace
{
    using VqToolsFramework::Components::TransformComponent;

    struct Contexts
    {
        Contexts()
        {
            VQ::JsonSystemComponent::Reflect(&m_registration);
            VQ::Entity::Reflect(&m_serialize);
            VqToolsFramework::Components::EditorComponentBase::Reflect(&m_serialize);
            TransformComponent::Reflect(&m_serialize);
            TransformComponent::Reflect(&m_registration);
            m_load.m_serializeContext = &m_serialize;
            m_load.m_registrationContext = &m_registration;
            m_store.m_serializeContext = &m_serialize;
            m_store.m_registrationContext = &m_registration;
        }
        VQ::SerializeContext m_serialize;
        VQ::JsonRegistrationContext m_registration;
        VQ::JsonDeserializerSettings m_load;
        VQ::JsonSerializerSettings m_store;
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace quiet;
    static Contexts* contexts = new Contexts();

    rapidjson::Document document;
    document.Parse(reinterpret_cast<const char*>(data), size);
    if (document.HasParseError())
    {
        return 0;
    }
    TransformComponent loaded;
    VQ::JsonSerialization::Load(&loaded, TransformComponent::RTTI_Type(), document, contexts->m_load);

    rapidjson::Document stored;
    const auto result = VQ::JsonSerialization::Store(stored, stored.GetAllocator(), &loaded, nullptr, TransformComponent::RTTI_Type(), contexts->m_store);
    if (result.GetProcessing() == VQ::JsonSerializationResult::Processing::Halted)
    {
        __builtin_trap();
    }
    TransformComponent reloaded;
    VQ::JsonSerialization::Load(&reloaded, TransformComponent::RTTI_Type(), stored, contexts->m_load);
    if (reloaded.GetParentId() != loaded.GetParentId() || reloaded.IsStaticTransform() != loaded.IsStaticTransform())
    {
        __builtin_trap();
    }
    return 0;
}

// libFuzzer entry point for the JSON form of an editor entity's child order:
// any bytes, parsed as JSON, must load into the sort component or fail with a
// report, never crash. Prefab files on disk carry this form and may be
// hand-edited or damaged. Whatever loads must answer its own positions.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqToolsFramework/Entity/EditorEntitySortComponent.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstddef>
#include <cstdint>

namespace
{
    using VqToolsFramework::Components::EditorComponentBase;
    using VqToolsFramework::Components::EditorEntitySortComponent;

    struct Contexts
    {
        Contexts()
        {
            VQ::JsonSystemComponent::Reflect(&m_registration);
            for (VQ::ReflectContext* context : { static_cast<VQ::ReflectContext*>(&m_serialize), static_cast<VQ::ReflectContext*>(&m_registration) })
            {
                VQ::Entity::Reflect(context);
                EditorComponentBase::Reflect(context);
                EditorEntitySortComponent::Reflect(context);
            }
            m_settings.m_serializeContext = &m_serialize;
            m_settings.m_registrationContext = &m_registration;
        }
        VQ::SerializeContext m_serialize;
        VQ::JsonRegistrationContext m_registration;
        VQ::JsonDeserializerSettings m_settings;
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
    EditorEntitySortComponent component;
    VQ::JsonSerialization::Load(&component, EditorEntitySortComponent::RTTI_Type(), document, contexts->m_settings);

    const VqToolsFramework::EntityOrderArray order = component.GetChildEntityOrderArray();
    for (const VQ::EntityId& id : order)
    {
        const VQ::u64 index = component.GetChildEntityIndex(id);
        if (index >= order.size() || order[index] != id)
        {
            __builtin_trap();
        }
    }
    return 0;
}

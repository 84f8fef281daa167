// libFuzzer entry point for the JSON form of an editor entity's child order:
// any bytes, parsed as JSON, must load into the sort component or fail with a
// report, never crash. Prefab files on disk carry this form and may be
// hand-edited or damaged. Whatever loads must answer its own positions.

#include "../../VqCore/Fuzz/JsonFuzzContexts.h"
#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqToolsFramework/Entity/EditorEntitySortComponent.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstddef>
#include <cstdint>

namespace
{
    using VqToolsFramework::Components::EditorComponentBase;
    using VqToolsFramework::Components::EditorEntitySortComponent;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace quiet;
    static VqFuzz::JsonContexts* contexts = new VqFuzz::JsonContexts(
        [](VQ::SerializeContext& serialize, VQ::JsonRegistrationContext& registration)
        {
            for (VQ::ReflectContext* context : { static_cast<VQ::ReflectContext*>(&serialize), static_cast<VQ::ReflectContext*>(&registration) })
            {
                VQ::Entity::Reflect(context);
                EditorComponentBase::Reflect(context);
                EditorEntitySortComponent::Reflect(context);
            }
        });

    rapidjson::Document document;
    if (!VqFuzz::ParseJson(data, size, document))
    {
        return 0;
    }
    EditorEntitySortComponent component;
    VQ::JsonSerialization::Load(&component, EditorEntitySortComponent::RTTI_Type(), document, contexts->m_load);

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

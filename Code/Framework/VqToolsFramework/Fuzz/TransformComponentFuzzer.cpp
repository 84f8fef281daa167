// libFuzzer entry point for the JSON form of the editor transform: any bytes,
// parsed as JSON, must load into a transform or fail with a report, never
// crash; what loaded must store and load again. Prefabs on disk carry this
// form and may be hand-edited or damaged.

#include "../../VqCore/Fuzz/JsonFuzzContexts.h"
#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqToolsFramework/ToolsComponents/TransformComponent.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstddef>
#include <cstdint>

namespace
{
    using VqToolsFramework::Components::TransformComponent;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace quiet;
    static VqFuzz::JsonContexts* contexts = new VqFuzz::JsonContexts(
        [](VQ::SerializeContext& serialize, VQ::JsonRegistrationContext& registration)
        {
            VQ::Entity::Reflect(&serialize);
            VqToolsFramework::Components::EditorComponentBase::Reflect(&serialize);
            TransformComponent::Reflect(&serialize);
            TransformComponent::Reflect(&registration);
        });

    rapidjson::Document document;
    if (!VqFuzz::ParseJson(data, size, document))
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

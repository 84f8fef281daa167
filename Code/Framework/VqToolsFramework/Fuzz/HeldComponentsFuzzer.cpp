// libFuzzer entry point for the loader of an editor entity's pending
// components: any bytes, parsed as JSON, must load into the pending list or
// fail with a report, never crash or leak. Levels and prefabs on disk carry
// this list and may be hand-edited or damaged. Whatever loads is held under
// the identifier it carries.

#include "../../VqCore/Fuzz/JsonFuzzContexts.h"
#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqToolsFramework/ToolsComponents/EditorPendingCompositionComponent.h>

#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstddef>
#include <cstdint>

namespace
{
    using VqToolsFramework::Components::EditorComponentBase;
    using VqToolsFramework::Components::EditorPendingCompositionComponent;

    //! The kind of component a pending list holds.
    class FuzzHeld : public EditorComponentBase
    {
    public:
        VQ_EDITOR_COMPONENT(FuzzHeld, "{5C2A7E10-93B4-4D6F-8E21-7B0A4C9D1E01}", EditorComponentBase)
        static void Reflect(VQ::ReflectContext*) {}
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace quiet;
    static VqFuzz::JsonContexts* contexts = new VqFuzz::JsonContexts(
        [](VQ::SerializeContext& serialize, VQ::JsonRegistrationContext& registration)
        {
            VQ::Component::ReflectComponent(&serialize);
            EditorComponentBase::Reflect(&serialize);
            serialize.Class<FuzzHeld, EditorComponentBase>()->Version(1);
            EditorPendingCompositionComponent::Reflect(&serialize);
            EditorPendingCompositionComponent::Reflect(&registration);
        });

    rapidjson::Document document;
    if (!VqFuzz::ParseJson(data, size, document))
    {
        return 0;
    }
    EditorPendingCompositionComponent pending;
    VQ::JsonSerialization::Load(&pending, EditorPendingCompositionComponent::RTTI_Type(), document, contexts->m_load);

    VQStd::vector<VQ::Component*> held;
    pending.GetPendingComponents(held);
    for (const VQ::Component* component : held)
    {
        if (!component || component->GetSerializedIdentifier().empty() || !pending.IsComponentPending(component))
        {
            __builtin_trap();
        }
    }
    return 0;
}

#pragma once
// The editor selection component of older saved entities. It no longer does
// anything; the class stays so that such data still resolves, its older type
// id is known as deprecated, and its JSON serializer skips it while a prefab
// is read and records it as deprecated, so that the next save drops it.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VqToolsFramework::Components
{
    class SelectionComponent : public EditorComponentBase
    {
    public:
        VQ_COMPONENT(SelectionComponent, "{A7CBE7BC-9B4A-47DC-962F-1BFAE85DBF3A}", EditorComponentBase)

        static void Reflect(VQ::ReflectContext* context);
    };

    //! Reads nothing: reports the component as skipped and leaves the output untouched.
    class SelectionComponentSerializer : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(SelectionComponentSerializer, "{469D6DA3-0960-4A84-B806-4FCD0C7A7EBC}", VQ::BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(SelectionComponentSerializer, VQ::SystemAllocator)

        VQ::JsonSerializationResult::Result Load(void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                                 VQ::JsonDeserializerContext& context) override;
    };
} // namespace VqToolsFramework::Components

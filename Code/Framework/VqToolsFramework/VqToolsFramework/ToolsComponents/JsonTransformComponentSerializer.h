#pragma once
// The JSON form of the editor transform component in prefabs and other editor
// documents: a fixed set of members, each through the framework's ordinary
// field handling ("Id", "Parent Entity", "Transform Data", "Parent Activation
// Transform Mode", "IsStatic", "InterpolatePosition", "InterpolateRotation").
// The recorded world transform and its parent are never written or read, so a
// component loaded from JSON records them afresh on its next activation.
// A failed member does not stop the others; the report says whether the whole
// object halted.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VqToolsFramework::Components
{
    class JsonTransformComponentSerializer : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonTransformComponentSerializer, "{A4F5D1C2-6B3E-4A87-9C0D-2E1F7B8A9C35}", VQ::BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonTransformComponentSerializer, VQ::SystemAllocator)

        VQ::JsonSerializationResult::Result Load(void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                                 VQ::JsonDeserializerContext& context) override;
        VQ::JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                                  const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context) override;
    };
} // namespace VqToolsFramework::Components

#pragma once
// JSON serializer of the owning smart pointers (unique, shared, intrusive).
// A smart pointer has no form of its own: null when empty, otherwise the JSON
// of the object it holds, with "$type" when that object's class is not the
// declared one. Loading keeps the held object and loads into it unless
// "$type" names another class; a replacement is installed only once it loaded.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class JsonSmartPointerSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonSmartPointerSerializer, "{D53EF0AA-8748-4CF8-9516-EA8B7C52C756}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonSmartPointerSerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
        OperationsFlags GetOperationsFlags() const override { return OperationsFlags::HandlesExplicitDefault; }
    };
} // namespace VQ

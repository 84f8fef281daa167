#pragma once
// The JSON serializer of live prefab instances: "Source", "ContainerEntity",
// "Entities", "Instances" and, when the metadata asks for it, "LinkId". With
// the instance DOM cache requested, a loaded instance is reloaded member by
// member from the difference to its cached document instead of rebuilt.

#include <VqToolsFramework/Prefab/PrefabDomTypes.h>

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VqToolsFramework::Prefab
{
    class Instance;

    class JsonInstanceSerializer : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonInstanceSerializer, "{C0F5D1B8-6E6B-4D8F-9E31-2C51E0A0D7B2}", VQ::BaseJsonSerializer);
        VQ_CLASS_ALLOCATOR(JsonInstanceSerializer, VQ::SystemAllocator);

        VQ::JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
            const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context) override;
        VQ::JsonSerializationResult::Result Load(void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
            VQ::JsonDeserializerContext& context) override;

    private:
        static void LoadContainerEntity(const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context, Instance& instance,
            VQ::JsonSerializationResult::ResultCode& result);
        static void ClearAndLoadInstances(const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context, Instance& instance,
            VQ::JsonSerializationResult::ResultCode& result);
        static void ClearAndLoadEntities(const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context, Instance& instance,
            VQ::JsonSerializationResult::ResultCode& result);
        static void Reload(const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context, Instance& instance, const PrefabDomValue& patch,
            VQ::JsonSerializationResult::ResultCode& result);
    };
} // namespace VqToolsFramework::Prefab

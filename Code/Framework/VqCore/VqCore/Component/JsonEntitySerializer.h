#pragma once
// JSON serializers of entities and entity ids. An entity id is {"id": n}; an
// entity is its "Id", "Name", "Components" (an object keyed by each
// component's serialized identifier, holding the component with its type) and
// "IsRuntimeActive". A caller that writes ids its own way puts an id mapper in
// the metadata of the load or store; both serializers then hand every id to it.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    class EntityId;

    class JsonEntityIdSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonEntityIdSerializer, "{C3B0A4E1-2F5D-4E8A-9B7C-6D1E0F2A3B48}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonEntityIdSerializer, SystemAllocator)

        //! Reads and writes entity ids in place of the default form. The metadata holds a pointer to it, not the mapper.
        class JsonEntityIdMapper
        {
        public:
            VQ_RTTI(JsonEntityIdMapper, "{8E139C95-827F-45B1-BCF0-F54F2D02C594}")
            virtual ~JsonEntityIdMapper() = default;

            virtual JsonSerializationResult::Result MapJsonToId(EntityId& outputValue, const rapidjson::Value& inputValue,
                                                                JsonDeserializerContext& context) = 0;
            virtual JsonSerializationResult::Result MapIdToJson(rapidjson::Value& outputValue, const EntityId& inputValue,
                                                                JsonSerializerContext& context) = 0;

            //! The mapper filed in the metadata, or null.
            static JsonEntityIdMapper* Find(const JsonSerializationMetadata& metadata);
            //! Files the mapper in the metadata; false when one is there already.
            static bool Add(JsonSerializationMetadata& metadata, JsonEntityIdMapper* mapper);

            //! False exactly while an entity's own id is loaded or stored; true for ids met anywhere else.
            bool m_isEntityReference = true;
        };

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
    };

    class JsonEntitySerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonEntitySerializer, "{7A2F9C61-4B3E-4D8F-A5C2-1E9B6D0F7A34}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonEntitySerializer, SystemAllocator)

        //! An entity whose id is invalid after "Id" was read is refused whole and keeps its other fields.
        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
    };
} // namespace VQ

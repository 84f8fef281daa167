#pragma once
// JSON serializers of maps. A map is written as an object keyed by the keys
// when every key is written as a JSON string (a key at its default is the
// member "{}"), and otherwise as an array of {"Key": K, "Value": V} objects;
// both forms load. Unordered maps are written sorted so that equal maps give
// equal text, and multi-maps gather the values of one key into an array.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>
#include <VqCore/Serialization/SerializeInterfaces.h>

namespace VQ
{
    class JsonMapSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonMapSerializer, "{9D53A00C-EE25-4B39-A9C5-9EBAEB5CCF26}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonMapSerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;

    protected:
        virtual JsonSerializationResult::Result LoadContainer(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                                              JsonDeserializerContext& context);
        //! Reads one entry; without equal keys admitted a key already present has its value loaded in place.
        virtual JsonSerializationResult::Result LoadElement(void* outputValue, Serialize::IDataContainer* container,
                                                            const Serialize::ClassElement* pairElement, Serialize::IDataContainer* pairContainer,
                                                            const Serialize::ClassElement* keyElement, const Serialize::ClassElement* valueElement,
                                                            const rapidjson::Value& key, const rapidjson::Value& value,
                                                            JsonDeserializerContext& context, bool isMultiMap);
        virtual JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                                      const Uuid& valueTypeId, JsonSerializerContext& context, bool sortResult);
        //! Whether the intermediate array of [key, value] pairs can be written as an object keyed by the keys.
        virtual bool CanBeConvertedToObject(const rapidjson::Value& outputValue);
        virtual bool ShouldClearContainer(const JsonDeserializerContext& context) const;
    };

    class JsonUnorderedMapSerializer : public JsonMapSerializer
    {
    public:
        VQ_RTTI(JsonUnorderedMapSerializer, "{EF4478D3-1820-4FDB-A7B7-C9711EB41602}", JsonMapSerializer)
        VQ_CLASS_ALLOCATOR(JsonUnorderedMapSerializer, SystemAllocator)

        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
    };

    class JsonUnorderedMultiMapSerializer : public JsonMapSerializer
    {
    public:
        VQ_RTTI(JsonUnorderedMultiMapSerializer, "{2D22FFE5-6AED-4D6B-8F69-05C757757037}", JsonMapSerializer)
        VQ_CLASS_ALLOCATOR(JsonUnorderedMultiMapSerializer, SystemAllocator)

        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;

    protected:
        //! The value source of one key is an array of values, each loaded as an entry of its own.
        JsonSerializationResult::Result LoadElement(void* outputValue, Serialize::IDataContainer* container,
                                                    const Serialize::ClassElement* pairElement, Serialize::IDataContainer* pairContainer,
                                                    const Serialize::ClassElement* keyElement, const Serialize::ClassElement* valueElement,
                                                    const rapidjson::Value& key, const rapidjson::Value& value, JsonDeserializerContext& context,
                                                    bool isMultiMap) override;
    };
} // namespace VQ

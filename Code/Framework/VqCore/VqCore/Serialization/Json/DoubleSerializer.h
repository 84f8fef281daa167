/*
 * Puts floating-point values behind the type-erased BaseJsonSerializer interface, whose Load and
 * Store receive void pointers together with a type id. The two templates declared first take the
 * same job with typed arguments, so a class can settle the type and hand on a T. Both classes
 * report InitializesNewInstance, a flag JsonDeserializer consults before it decides whether an
 * explicit default reaches Load at all.
 */
#pragma once
// JSON serializers of double and float: read numbers, booleans and text in
// the "C" locale, range-checked against the target; write a JSON double and
// leave out a value within the type's epsilon of its default.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ
{
    namespace SerializerFloatingPointInternal
    {
        // No type id is passed here: T alone fixes how many bytes are written through output, so
        // the type has to be settled before the call.
        template<class T>
        JsonSerializationResult::Result Load(T* output, const rapidjson::Value& input, JsonDeserializerContext& context);
        // value is a reference and must exist, while defaultValue is a pointer so that null can
        // mean that there is no default to compare with.
        template<class T>
        JsonSerializationResult::Result Store(rapidjson::Value& output, const T& value, const T* defaultValue, JsonSerializerContext& context);
    } // namespace SerializerFloatingPointInternal

    class JsonDoubleSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonDoubleSerializer, "{1B504DA9-733C-45C8-BB08-7026430FD57F}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonDoubleSerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
        // With this flag a freshly created object is still passed to Load when the JSON holds an
        // explicit default, so its memory gets a defined value instead of staying as it was
        // allocated.
        OperationsFlags GetOperationsFlags() const override { return OperationsFlags::InitializesNewInstance; }
    };

    class JsonFloatSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonFloatSerializer, "{A6AB9CE5-B613-49F1-AC58-C16A6850731E}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonFloatSerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
        OperationsFlags GetOperationsFlags() const override { return OperationsFlags::InitializesNewInstance; }
    };
} // namespace VQ

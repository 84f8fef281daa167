#pragma once
// The JSON form of one functor entry: {"type": registered functor name,
// "args": the reflected fields of the registered class}. Loading makes a new
// object of the class the registry names and puts it in the holder (a load
// that stops early leaves the holder as it was); storing writes the name the
// registry gives the held object's class.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ::RPI
{
    class JsonMaterialFunctorSourceDataSerializer : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonMaterialFunctorSourceDataSerializer, "{56F2F0D8-165C-45BB-9FE7-54FA90148FE9}", VQ::BaseJsonSerializer);
        VQ_CLASS_ALLOCATOR(JsonMaterialFunctorSourceDataSerializer, VQ::SystemAllocator);

        VQ::JsonSerializationResult::Result Load(void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
            VQ::JsonDeserializerContext& context) override;
        VQ::JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
            const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context) override;
        //! An empty object is an entry too: it must be reported as lacking its type.
        OperationsFlags GetOperationsFlags() const override { return OperationsFlags::HandlesExplicitDefault; }
    };
} // namespace VQ::RPI

#pragma once
// A property value from a source file kept unresolved until its property's
// type is known: reading it from JSON keeps one candidate for every data type
// the JSON value reads as, and Resolve picks the candidate of the property's
// storage type from a properties layout. Its JSON form is entirely the
// serializer's; the reflected class has no fields. Tools reflect it when they
// want it; nothing in the builders uses it.

#include <Lumora/RPI.Reflect/Material/MaterialPropertiesLayout.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class MaterialPropertyValueSourceData final
    {
    public:
        VQ_RTTI(VQ::RPI::MaterialPropertyValueSourceData, "{BC6D3B5A-F562-42F2-B806-A356C4FE4BDB}");

        static void Reflect(VQ::ReflectContext* context);

        //! Picks the candidate of the property's storage type; false, with an error, when the property
        //! is not in the layout or the value is still not resolved.
        bool Resolve(const MaterialPropertiesLayout& propertiesLayout, const VQ::Name& materialPropertyName) const;
        bool IsResolved() const { return m_resolvedValue.IsValid(); }
        //! The resolved value; invalid, with an assertion, before Resolve or SetValue.
        const MaterialPropertyValue& GetValue() const;
        void SetValue(const MaterialPropertyValue& value) { m_resolvedValue = value; }

        //! Resolved values compare with each other, or with the other's candidate of the same type;
        //! unresolved ones compare all their candidates.
        static bool AreSimilar(const MaterialPropertyValueSourceData& lhs, const MaterialPropertyValueSourceData& rhs);

    private:
        friend class JsonMaterialPropertyValueSourceDataSerializer;

        mutable MaterialPropertyValue m_resolvedValue;
        //! Ordered by type id, which decides the candidate an unresolved value is written as.
        VQStd::map<VQ::Uuid, MaterialPropertyValue> m_possibleValues;
    };

    class JsonMaterialPropertyValueSourceDataSerializer : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(VQ::RPI::JsonMaterialPropertyValueSourceDataSerializer, "{940D9CA4-8BA5-4747-A566-3ED92CD217F7}", VQ::BaseJsonSerializer);
        VQ_CLASS_ALLOCATOR(JsonMaterialPropertyValueSourceDataSerializer, VQ::SystemAllocator);

        VQ::JsonSerializationResult::Result Load(void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
            VQ::JsonDeserializerContext& context) override;
        VQ::JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
            const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context) override;
        //! An empty object is a sampler state of all defaults, which is how one is written when defaults are
        //! left out: without this the framework would stop at it and the value would read as nothing.
        OperationsFlags GetOperationsFlags() const override { return OperationsFlags::HandlesExplicitDefault; }

    private:
        //! One candidate: stored when the JSON reads as a T.
        template<class T>
        bool LoadAny(MaterialPropertyValueSourceData& intoValue, const T& defaultValue, const rapidjson::Value& inputValue,
            VQ::JsonDeserializerContext& context);
    };
} // namespace VQ::RPI

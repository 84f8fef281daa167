// libFuzzer entry point for the JSON of material sources: any text, parsed as
// JSON, must load into a property value, an unresolved property value, a
// property definition and a material source document (whose older layout is
// then upgraded) and a material type source (upgraded, its UV enums filled,
// sorted and walked), or be refused with a report. A value that loads must store again with success
// (every alternative the reader makes has a JSON form), casting it to every
// alternative's type must not touch memory outside the value, and a loaded
// definition must store and load again. Functor entries resolve against a
// registry that offers the plain functor kind. Material pipeline sources load
// and store too.

#include "../../../../../Code/Framework/VqCore/Fuzz/QuietTrace.h"

#include <Lumora/RHI/ReflectSystemComponent.h>
#include <Lumora/RPI.Edit/Material/MaterialFunctorSourceDataRegistration.h>
#include <Lumora/RPI.Edit/Material/MaterialPipelineSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialPropertySourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialPropertyValueSerializer.h>
#include <Lumora/RPI.Edit/Material/MaterialPropertyValueSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialTypeSourceData.h>
#include <Lumora/RPI.Reflect/Material/MaterialDynamicMetadata.h>

#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{
    using Value = VQ::RPI::MaterialPropertyValue;

    struct Contexts
    {
        Contexts()
        {
            VQ::JsonSystemComponent::Reflect(&m_registration);
            VQ::Name::Reflect(&m_registration);
            VQ::RPI::MaterialPropertySourceData::Reflect(&m_registration);
            VQ::RPI::MaterialPropertyValueSourceData::Reflect(&m_registration);
            VQ::RPI::MaterialTypeSourceData::Reflect(&m_registration);
            VQ::Name::Reflect(&m_serialize);
            VQ::RHI::ReflectSystemComponent::Reflect(&m_serialize);
            VQ::RPI::MaterialPropertyDescriptor::Reflect(&m_serialize);
            VQ::RPI::ReflectMaterialDynamicMetadata(&m_serialize);
            VQ::RPI::MaterialPropertySourceData::Reflect(&m_serialize);
            VQ::RPI::MaterialPropertyValue::Reflect(&m_serialize);
            VQ::RPI::MaterialSourceData::Reflect(&m_serialize);
            VQ::RPI::MaterialPropertyValueSourceData::Reflect(&m_serialize);
            VQ::RPI::MaterialTypeSourceData::Reflect(&m_serialize);
            VQ::RPI::MaterialPipelineSourceData::Reflect(&m_serialize);
            VQ::RPI::MaterialFunctor::Reflect(&m_serialize);
            VQ::RPI::MaterialFunctorSourceData::Reflect(&m_serialize);
            m_functors.Init();
            m_functors.RegisterMaterialFunctor("Plain", VQ::VqTypeInfo<VQ::RPI::MaterialFunctorSourceData>::Uuid());
        }

        VQ::SerializeContext m_serialize{ true, false };
        VQ::JsonRegistrationContext m_registration;
        VQ::RPI::MaterialFunctorSourceDataRegistration m_functors;
    };

    template<std::size_t... I>
    void CastToEveryAlternative(const Value& value, std::index_sequence<I...>)
    {
        (value.CastToType(VQ::VqTypeInfo<std::variant_alternative_t<I, Value::ValueType>>::Uuid()), ...);
    }
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static VqFuzz::QuietTrace trace;
    VQ::NameDictionary::Create();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace JSR = VQ::JsonSerializationResult;
    static Contexts contexts;

    rapidjson::Document document;
    document.Parse(reinterpret_cast<const char*>(data), size);
    if (document.HasParseError())
    {
        return 0;
    }
    VQ::JsonDeserializerSettings loadSettings;
    loadSettings.m_serializeContext = &contexts.m_serialize;
    loadSettings.m_registrationContext = &contexts.m_registration;
    VQ::JsonSerializerSettings storeSettings;
    storeSettings.m_serializeContext = &contexts.m_serialize;
    storeSettings.m_registrationContext = &contexts.m_registration;

    Value value;
    VQ::JsonSerialization::Load(&value, VQ::VqTypeInfo<Value>::Uuid(), document, loadSettings);
    CastToEveryAlternative(value, std::make_index_sequence<std::variant_size_v<Value::ValueType>>{});
    if (value.IsValid())
    {
        rapidjson::Document stored;
        VQ::JsonSerializerSettings keepDefaults = storeSettings;
        keepDefaults.m_keepDefaults = true;
        const JSR::ResultCode result =
            VQ::JsonSerialization::Store(stored, stored.GetAllocator(), &value, nullptr, VQ::VqTypeInfo<Value>::Uuid(), keepDefaults);
        if (result.GetProcessing() != JSR::Processing::Completed)
        {
            std::abort(); // the reader made an alternative that has no JSON form
        }
    }

    using Property = VQ::RPI::MaterialPropertySourceData;
    Property property;
    VQ::JsonSerialization::Load(&property, VQ::VqTypeInfo<Property>::Uuid(), document, loadSettings);
    rapidjson::Document storedProperty;
    VQ::JsonSerialization::Store(storedProperty, storedProperty.GetAllocator(), &property, nullptr, VQ::VqTypeInfo<Property>::Uuid(), storeSettings);
    Property again;
    VQ::JsonSerialization::Load(&again, VQ::VqTypeInfo<Property>::Uuid(), storedProperty, loadSettings);
    // A connection of no type and no name is left out when written, as the builders skip it: only the
    // identity of the definition must survive.
    if (again.GetName() != property.GetName() || again.m_dataType != property.m_dataType)
    {
        std::abort(); // what was written does not read back
    }

    using Unresolved = VQ::RPI::MaterialPropertyValueSourceData;
    Unresolved unresolved;
    VQ::JsonSerialization::Load(&unresolved, VQ::VqTypeInfo<Unresolved>::Uuid(), document, loadSettings);
    rapidjson::Document storedUnresolved;
    VQ::JsonSerialization::Store(
        storedUnresolved, storedUnresolved.GetAllocator(), &unresolved, nullptr, VQ::VqTypeInfo<Unresolved>::Uuid(), storeSettings);
    Unresolved::AreSimilar(unresolved, Unresolved());

    VQ::RPI::MaterialSourceData material;
    VQ::JsonSerialization::Load(&material, VQ::VqTypeInfo<VQ::RPI::MaterialSourceData>::Uuid(), document, loadSettings);
    material.UpgradeLegacyFormat();

    VQ::RPI::MaterialTypeSourceData materialType;
    VQ::JsonSerialization::Load(&materialType, VQ::VqTypeInfo<VQ::RPI::MaterialTypeSourceData>::Uuid(), document, loadSettings);
    materialType.UpgradeLegacyFormat();
    materialType.ResolveUvEnums();
    materialType.SortProperties();
    materialType.EnumerateProperties(
        [&materialType](const VQ::RPI::MaterialPropertySourceData* found, const VQ::RPI::MaterialNameContext& context)
        {
            // Groups of the older layout keep unchecked names (with "." or "/" in them, say), so an id need
            // not find its property again; the look-up must only stay inside the tree.
            materialType.FindProperty(context.GetContextualizedProperty(found->GetName()));
            return true;
        });
    using Pipeline = VQ::RPI::MaterialPipelineSourceData;
    Pipeline pipeline;
    VQ::JsonSerialization::Load(&pipeline, VQ::VqTypeInfo<Pipeline>::Uuid(), document, loadSettings);
    rapidjson::Document storedPipeline;
    VQ::JsonSerialization::Store(storedPipeline, storedPipeline.GetAllocator(), &pipeline, nullptr, VQ::VqTypeInfo<Pipeline>::Uuid(), storeSettings);

    // Shaders, functors and material pipelines are written back too.
    rapidjson::Document storedType;
    VQ::JsonSerialization::Store(
        storedType, storedType.GetAllocator(), &materialType, nullptr, VQ::VqTypeInfo<VQ::RPI::MaterialTypeSourceData>::Uuid(), storeSettings);
    return 0;
}

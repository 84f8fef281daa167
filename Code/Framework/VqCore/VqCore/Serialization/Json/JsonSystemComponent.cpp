/*
 * Binds JSON serializers to the type ids they handle when it is given a JSON registration context,
 * and reflects the component itself for other contexts. Plain types are bound by the id of the
 * type, templates such as maps, tuples and smart pointers by the id of the template, so that one
 * serializer serves many specializations. A few ids are written out as literal text. The binding
 * calls chain, which lets one serializer take several ids in one statement. The function keeps no
 * state of its own: what it registers lives in the context that it is handed.
 */
#include <VqCore/Serialization/Json/JsonSystemComponent.h>

#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/RTTI/ContainerTypeInfo.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/Serialization/Json/AnySerializer.h>
#include <VqCore/Serialization/Json/ArraySerializer.h>
#include <VqCore/Serialization/Json/BasicContainerSerializer.h>
#include <VqCore/Serialization/Json/BoolSerializer.h>
#include <VqCore/Serialization/Json/ByteStreamSerializer.h>
#include <VqCore/Serialization/Json/DoubleSerializer.h>
#include <VqCore/Serialization/Json/EnumConstantJsonSerializer.h>
#include <VqCore/Serialization/Json/IntSerializer.h>
#include <VqCore/Serialization/Json/MapSerializer.h>
#include <VqCore/Serialization/Json/PointerJsonSerializer.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/Json/SmartPointerSerializer.h>
#include <VqCore/Serialization/Json/StringSerializer.h>
#include <VqCore/Serialization/Json/TupleSerializer.h>
#include <VqCore/Serialization/Json/UnorderedSetSerializer.h>
#include <VqCore/Serialization/Json/UnsupportedTypesSerializer.h>
#include <VqCore/Serialization/PointerObject.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>
#include <VqCore/Settings/ConfigurableStack.h>

namespace VQ
{
    // The kind of context decides which of two separate jobs runs, and one call never does both. A
    // caller that wants the serializers and the component reflected has to call this once with
    // each context.
    void JsonSystemComponent::Reflect(ReflectContext* context)
    {
        // The cast gives null for a context of another kind, which then falls through to the
        // component reflection at the end.
        if (auto* registration = RttiCast<JsonRegistrationContext>(context))
        {
            registration->Serializer<JsonBoolSerializer>()->HandlesTypeId(VqTypeInfo<bool>::Uuid());
            registration->Serializer<JsonDoubleSerializer>()->HandlesTypeId(VqTypeInfo<double>::Uuid());
            registration->Serializer<JsonFloatSerializer>()->HandlesTypeId(VqTypeInfo<float>::Uuid());
            registration->Serializer<JsonCharSerializer>()->HandlesTypeId(VqTypeInfo<char>::Uuid());
            registration->Serializer<JsonShortSerializer>()->HandlesTypeId(VqTypeInfo<short>::Uuid());
            // Integers are bound by language type and not by width. For example, long and long
            // long are distinct types with distinct ids even on platforms where both have 64 bits,
            // so each needs its own line.
            registration->Serializer<JsonIntSerializer>()->HandlesTypeId(VqTypeInfo<int>::Uuid());
            registration->Serializer<JsonLongSerializer>()->HandlesTypeId(VqTypeInfo<long>::Uuid());
            registration->Serializer<JsonLongLongSerializer>()->HandlesTypeId(VqTypeInfo<long long>::Uuid());
            registration->Serializer<JsonUnsignedCharSerializer>()->HandlesTypeId(VqTypeInfo<unsigned char>::Uuid());
            registration->Serializer<JsonUnsignedShortSerializer>()->HandlesTypeId(VqTypeInfo<unsigned short>::Uuid());
            registration->Serializer<JsonUnsignedIntSerializer>()->HandlesTypeId(VqTypeInfo<unsigned int>::Uuid());
            registration->Serializer<JsonUnsignedLongSerializer>()->HandlesTypeId(VqTypeInfo<unsigned long>::Uuid());
            registration->Serializer<JsonUnsignedLongLongSerializer>()->HandlesTypeId(VqTypeInfo<unsigned long long>::Uuid());
            registration->Serializer<JsonStringSerializer>()->HandlesTypeId(VqTypeInfo<VQStd::string>::Uuid());
            registration->Serializer<JsonOSStringSerializer>()->HandlesTypeId(VqTypeInfo<OSString>::Uuid());
            // This binds the full type, a vector of bytes, whereas the vector template as a whole
            // is bound to the basic container serializer in the next statement. A byte vector
            // therefore falls under both registrations.
            registration->Serializer<JsonByteStreamSerializer<>>()->HandlesTypeId(VqTypeInfo<VQStd::vector<u8>>::Uuid());
            using Internal::ContainerTemplate;
            using Internal::ContainerTemplateId;
            // Vectors, fixed vectors, lists and sets share one serializer, which the map
            // serializer also uses to extract its pairs. A change to the array it writes therefore
            // reaches maps as well.
            registration->Serializer<JsonBasicContainerSerializer>()
                ->HandlesTypeId(ContainerTemplateId(ContainerTemplate::FixedVector))
                ->HandlesTypeId(Uuid::CreateString("{D7E91EA3-326F-4019-87F0-6F45924B909A}"))
                ->HandlesTypeId(ContainerTemplateId(ContainerTemplate::List))
                ->HandlesTypeId(ContainerTemplateId(ContainerTemplate::Set))
                ->HandlesTypeId(ContainerTemplateId(ContainerTemplate::Vector))
                // The serialize context knows vectors of plain values by the generic id of their class info.
                ->HandlesTypeId(Internal::GenericKindTypeId(Internal::GenericKind::Vector));
            // The three kinds of map need separate serializers because they store differently: the
            // plain map keeps the order of the container, the unordered map sorts its output, and
            // the unordered multi-map also gathers the values of equal keys into one array.
            registration->Serializer<JsonMapSerializer>()->HandlesTypeId(ContainerTemplateId(ContainerTemplate::Map));
            registration->Serializer<JsonUnorderedMapSerializer>()->HandlesTypeId(ContainerTemplateId(ContainerTemplate::UnorderedMap));
            registration->Serializer<JsonUnorderedMultiMapSerializer>()->HandlesTypeId(ContainerTemplateId(ContainerTemplate::UnorderedMultiMap));
            registration->Serializer<JsonUnorderedSetContainerSerializer>()
                ->HandlesTypeId(ContainerTemplateId(ContainerTemplate::UnorderedSet))
                ->HandlesTypeId(Uuid::CreateString("{B5950921-7F70-4806-9C13-8C7DF841BB90}"));
            // The map serializers expect a stored pair to be an array of two values or an explicit
            // default, so the form given to pairs here matters to them too.
            registration->Serializer<JsonTupleSerializer>()
                ->HandlesTypeId(ContainerTemplateId(ContainerTemplate::Pair))
                ->HandlesTypeId(ContainerTemplateId(ContainerTemplate::Tuple));
            registration->Serializer<JsonSmartPointerSerializer>()
                ->HandlesTypeId(ContainerTemplateId(ContainerTemplate::UniquePtr))
                ->HandlesTypeId(ContainerTemplateId(ContainerTemplate::SharedPtr))
                ->HandlesTypeId(ContainerTemplateId(ContainerTemplate::IntrusivePtr));
            registration->Serializer<JsonArraySerializer>()->HandlesTypeId(ContainerTemplateId(ContainerTemplate::Array));
            registration->Serializer<JsonAnySerializer>()->HandlesTypeId(VqTypeInfo<VQStd::any>::Uuid());
            registration->Serializer<JsonVariantSerializer>()->HandlesTypeId(ContainerTemplateId(ContainerTemplate::Variant));
            registration->Serializer<JsonOptionalSerializer>()->HandlesTypeId(ContainerTemplateId(ContainerTemplate::Optional));
            registration->Serializer<JsonBitsetSerializer>()->HandlesTypeId(ContainerTemplateId(ContainerTemplate::BitSet));
            registration->Serializer<EnumConstantJsonSerializer>()->HandlesTypeId(Uuid::CreateString("{4CDFEE70-7271-4B27-833B-F8F72AA64C40}"));
            registration->Serializer<PointerJsonSerializer>()->HandlesTypeId(VqTypeInfo<PointerObject>::Uuid());
            // Every specialization of the stack carries its generic id.
            registration->Serializer<JsonConfigurableStackSerializer>()->HandlesTypeId(
                Uuid::CreateString("{0A3D2038-6E6A-4EFD-A1B4-F30D947E21B1}"));
            // The math types receive the same context, so their serializers join this registration
            // pass. The return that follows keeps the JSON context away from the component
            // reflection below.
            MathReflect(context);
            return;
        }
        ReflectComponentWithoutFields<JsonSystemComponent>(context);
    }
} // namespace VQ

#include <VqCore/Serialization/Json/JsonSystemComponent.h>

#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/RTTI/ContainerTypeInfo.h>
#include <VqCore/Serialization/Json/BasicContainerSerializer.h>
#include <VqCore/Serialization/Json/BoolSerializer.h>
#include <VqCore/Serialization/Json/DoubleSerializer.h>
#include <VqCore/Serialization/Json/IntSerializer.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/Json/StringSerializer.h>
#include <VqCore/Serialization/Json/TupleSerializer.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>
#include <VqCore/Settings/ConfigurableStack.h>

namespace VQ
{
    void JsonSystemComponent::Reflect(ReflectContext* context)
    {
        if (auto* registration = RttiCast<JsonRegistrationContext>(context))
        {
            registration->Serializer<JsonBoolSerializer>()->HandlesTypeId(VqTypeInfo<bool>::Uuid());
            registration->Serializer<JsonDoubleSerializer>()->HandlesTypeId(VqTypeInfo<double>::Uuid());
            registration->Serializer<JsonFloatSerializer>()->HandlesTypeId(VqTypeInfo<float>::Uuid());
            registration->Serializer<JsonCharSerializer>()->HandlesTypeId(VqTypeInfo<char>::Uuid());
            registration->Serializer<JsonShortSerializer>()->HandlesTypeId(VqTypeInfo<short>::Uuid());
            registration->Serializer<JsonIntSerializer>()->HandlesTypeId(VqTypeInfo<int>::Uuid());
            registration->Serializer<JsonLongSerializer>()->HandlesTypeId(VqTypeInfo<long>::Uuid());
            registration->Serializer<JsonLongLongSerializer>()->HandlesTypeId(VqTypeInfo<long long>::Uuid());
            registration->Serializer<JsonUnsignedCharSerializer>()->HandlesTypeId(VqTypeInfo<unsigned char>::Uuid());
            registration->Serializer<JsonUnsignedShortSerializer>()->HandlesTypeId(VqTypeInfo<unsigned short>::Uuid());
            registration->Serializer<JsonUnsignedIntSerializer>()->HandlesTypeId(VqTypeInfo<unsigned int>::Uuid());
            registration->Serializer<JsonUnsignedLongSerializer>()->HandlesTypeId(VqTypeInfo<unsigned long>::Uuid());
            registration->Serializer<JsonUnsignedLongLongSerializer>()->HandlesTypeId(VqTypeInfo<unsigned long long>::Uuid());
            registration->Serializer<JsonStringSerializer>()->HandlesTypeId(VqTypeInfo<VQStd::string>::Uuid());
            using Internal::ContainerTemplate;
            registration->Serializer<JsonBasicContainerSerializer>()
                ->HandlesTypeId(Uuid::CreateString("{D7E91EA3-326F-4019-87F0-6F45924B909A}"))
                ->HandlesTypeId(Internal::ContainerTemplateId(ContainerTemplate::List))
                ->HandlesTypeId(Internal::ContainerTemplateId(ContainerTemplate::Set))
                ->HandlesTypeId(Internal::ContainerTemplateId(ContainerTemplate::Vector))
                // The serialize context knows vectors of plain values by the generic id of their class info.
                ->HandlesTypeId(Internal::GenericKindTypeId(Internal::GenericKind::Vector));
            registration->Serializer<JsonTupleSerializer>()
                ->HandlesTypeId(Internal::ContainerTemplateId(ContainerTemplate::Pair))
                ->HandlesTypeId(Internal::ContainerTemplateId(ContainerTemplate::Tuple));
            // Every specialization of the stack carries its generic id.
            registration->Serializer<JsonConfigurableStackSerializer>()->HandlesTypeId(
                Uuid::CreateString("{0A3D2038-6E6A-4EFD-A1B4-F30D947E21B1}"));
            return;
        }
        ReflectComponentWithoutFields<JsonSystemComponent>(context);
    }
} // namespace VQ

#include <VqCore/Serialization/Json/JsonSystemComponent.h>

#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Serialization/Json/BoolSerializer.h>
#include <VqCore/Serialization/Json/DoubleSerializer.h>
#include <VqCore/Serialization/Json/IntSerializer.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/Json/StringSerializer.h>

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
            return;
        }
        ReflectComponentWithoutFields<JsonSystemComponent>(context);
    }
} // namespace VQ

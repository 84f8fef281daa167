/*
 * Finds the registered float serializer and reads single floats through it.
 */
#include <VqCore/Math/Internal/JsonMathFloat.h>

#include <VqCore/Serialization/Json/RegistrationContext.h>

namespace VQ::JsonMathInternal
{
    BaseJsonSerializer* FindFloatSerializer(const JsonBaseContext& context)
    {
        // The context may have no registration context, which also yields null. Callers must test
        // the pointer before dereferencing it for LoadFloat, which takes a reference.
        const JsonRegistrationContext* registration = context.GetRegistrationContext();
        return registration ? registration->GetSerializerForType(VqTypeInfo<float>::Uuid()) : nullptr;
    }

    JsonSerializationResult::Result LoadFloat(BaseJsonSerializer& floatSerializer, float& value, const rapidjson::Value& input,
                                              JsonDeserializerContext& context)
    {
        return floatSerializer.Load(&value, VqTypeInfo<float>::Uuid(), input, context);
    }
} // namespace VQ::JsonMathInternal

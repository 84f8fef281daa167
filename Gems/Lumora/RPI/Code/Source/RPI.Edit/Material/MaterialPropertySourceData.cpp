/*
 * Registers the material property types with whichever kind of context is passed in: their custom
 * JSON serializers with a JSON registration context, or their classes and containers with a
 * serialize context.
 */
#include <Lumora/RPI.Edit/Material/MaterialPropertyConnectionSerializer.h>
#include <Lumora/RPI.Edit/Material/MaterialPropertySerializer.h>
#include <Lumora/RPI.Edit/Material/MaterialPropertySourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialPropertyValueSerializer.h>

#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <memory>

namespace VQ::RPI
{
    void MaterialPropertySourceData::Reflect(VQ::ReflectContext* context)
    {
        // The cast yields null for a context of another kind, so one call serves one kind, and a
        // context of neither kind is left untouched.
        if (auto* registration = VQ::RttiCast<VQ::JsonRegistrationContext>(context))
        {
            registration->Serializer<JsonMaterialPropertySerializer>()->HandlesTypeId(VQ::VqTypeInfo<MaterialPropertySourceData>::Uuid());
            registration->Serializer<JsonMaterialPropertyConnectionSerializer>()->HandlesTypeId(VQ::VqTypeInfo<Connection>::Uuid());
            registration->Serializer<JsonMaterialPropertyValueSerializer>()->HandlesTypeId(VQ::VqTypeInfo<MaterialPropertyValue>::Uuid());
        }
        else if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // No fields are listed for these classes; their JSON layout comes from the serializers
            // registered above.
            serialize->Class<Connection>()->Version(3);
            serialize->Class<MaterialPropertySourceData>()->Version(1);
            // Containers need type information of their own. The vector of Connection, for one, is
            // loaded and stored by its type id in JsonMaterialPropertySerializer.
            VQ::SerializeGenericTypeInfo<std::unique_ptr<MaterialPropertySourceData>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<VQStd::vector<std::unique_ptr<MaterialPropertySourceData>>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<VQStd::vector<Connection>>::GetGenericInfo()->Reflect(serialize);
        }
    }
} // namespace VQ::RPI

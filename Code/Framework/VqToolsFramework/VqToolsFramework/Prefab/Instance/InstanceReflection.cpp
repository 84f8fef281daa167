#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceSerializer.h>

#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Prefab
{
    void Instance::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Its members are written by the JSON serializer below, not through class data.
            serialize->Class<Instance>()->Version(1);
        }
        else if (auto* json = VQ::RttiCast<VQ::JsonRegistrationContext>(context))
        {
            json->Serializer<JsonInstanceSerializer>()->HandlesTypeId(VQ::VqTypeInfo<Instance>::Uuid());
        }
    }
} // namespace VqToolsFramework::Prefab

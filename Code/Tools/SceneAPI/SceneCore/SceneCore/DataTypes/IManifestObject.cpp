/*
 * Registers the manifest entry base class with serialization; a reflect context of another kind is
 * left untouched.
 */
#include <SceneCore/DataTypes/IManifestObject.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneAPI::DataTypes
{
    void IManifestObject::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<IManifestObject>()->Version(0);
        }
    }
} // namespace VQ::SceneAPI::DataTypes

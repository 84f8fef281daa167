/*
 * Registers the collision settings with the serializer as two fields, the layer names and the
 * group presets; a context that is not a serialize context gets nothing registered.
 */
#include <VqFramework/Physics/Configuration/CollisionConfiguration.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VqPhysics
{
    void CollisionConfiguration::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<CollisionConfiguration>()
                ->Version(1)
                ->Field("Layers", &CollisionConfiguration::m_collisionLayers)
                ->Field("Groups", &CollisionConfiguration::m_collisionGroups);
        }
    }
} // namespace VqPhysics

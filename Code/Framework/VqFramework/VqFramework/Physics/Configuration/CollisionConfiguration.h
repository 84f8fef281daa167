#pragma once
// The collision settings of a physics system: the 64 layer names and the group
// presets, both by value. A new configuration has empty names and no presets.

#include <VqFramework/Physics/Collision/CollisionGroups.h>
#include <VqFramework/Physics/Collision/CollisionLayers.h>

namespace VqPhysics
{
    class CollisionConfiguration
    {
    public:
        VQ_TYPE_INFO(CollisionConfiguration, "{84059477-BF6E-4421-9AC7-A0A3B27DEA40}");
        VQ_CLASS_ALLOCATOR(CollisionConfiguration, VQ::SystemAllocator);

        //! This class only; its layers table and presets reflect themselves.
        static void Reflect(VQ::ReflectContext* context);

        bool operator==(const CollisionConfiguration& other) const { return m_collisionLayers == other.m_collisionLayers && m_collisionGroups == other.m_collisionGroups; }
        bool operator!=(const CollisionConfiguration& other) const { return !(*this == other); }

        CollisionLayers m_collisionLayers;
        CollisionGroups m_collisionGroups;
    };
} // namespace VqPhysics

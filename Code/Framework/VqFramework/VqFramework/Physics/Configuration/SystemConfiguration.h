#pragma once
// The settings a physics system runs with: time steps, the hit-buffer sizes of
// scene queries, the collision layers and groups, and whether the system
// updates itself. Compared with tolerances so an editor can tell whether a
// change needs applying.

#include <VqFramework/Physics/Configuration/CollisionConfiguration.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqPhysics
{
    class SystemConfiguration
    {
    public:
        VQ_RTTI(VqPhysics::SystemConfiguration, "{24697CAF-AC00-443D-9C27-28D58734A84C}");
        VQ_CLASS_ALLOCATOR(SystemConfiguration, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        virtual ~SystemConfiguration() = default;

        //! Pulls the fixed time step down to the new maximum; asks the editor to refresh.
        VQ::Crc32 OnMaxTimeStepChanged();
        float GetFixedTimeStepMax() const { return m_maxTimestep; }

        //! Time steps within 0.001; everything else exactly.
        bool operator==(const SystemConfiguration& other) const;
        bool operator!=(const SystemConfiguration& other) const { return !(*this == other); }

        float m_maxTimestep = 0.1f; //!< seconds
        float m_fixedTimestep = 0.0166667f; //!< seconds
        VQ::u32 m_raycastBufferSize = 32;
        VQ::u32 m_shapecastBufferSize = 32;
        VQ::u32 m_overlapBufferSize = 32;
        CollisionConfiguration m_collisionConfig;
        bool m_autoManageSimulationUpdate = true;
    };
} // namespace VqPhysics

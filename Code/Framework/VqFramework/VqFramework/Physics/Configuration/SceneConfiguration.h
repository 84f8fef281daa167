#pragma once
// The settings one physics scene is created with: its name, world bounds,
// gravity and continuous collision detection. Compared with tolerances so an
// editor can tell whether a change needs applying.

#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqPhysics
{
    class SceneConfiguration
    {
    public:
        VQ_TYPE_INFO(SceneConfiguration, "{4ABF9993-8E52-4E41-B38D-28FD569B4EAF}");
        VQ_CLASS_ALLOCATOR(SceneConfiguration, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);
        static SceneConfiguration CreateDefault() { return SceneConfiguration(); }

        //! Gravity and bounce threshold within 0.001; everything else exactly.
        bool operator==(const SceneConfiguration& other) const;
        bool operator!=(const SceneConfiguration& other) const { return !(*this == other); }

        VQ::Crc32 GetCcdVisibility() const;

        VQStd::string m_sceneName;
        VQ::Aabb m_worldBoundingBox = VQ::Aabb::CreateFromMinMax(VQ::Vector3(-1000.0f), VQ::Vector3(1000.0f));
        VQ::Vector3 m_gravity = VQ::Vector3(0.0f, 0.0f, -9.81f);
        void* m_customUserData = nullptr; //!< the back end's; stored and compared, never owned
        bool m_enableCcd = false;
        VQ::u32 m_maxCcdPasses = 1;
        bool m_enableCcdResweep = true;
        bool m_enableActiveActors = true;
        bool m_enablePcm = true;
        // Options only a back end gives a meaning; not stored.
        bool m_backEndOption1 = true;
        bool m_backEndOption2 = true;
        float m_bounceThresholdVelocity = 2.0f;
    };
} // namespace VqPhysics

#pragma once
// The value records of surface data: a tag with its weight, and a point on a
// surface with its normal and up to 16 tags (stored inline). Scripts and
// serialized data see them as reflected here.

#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/containers/fixed_vector.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqFramework::SurfaceData
{
    struct SurfaceTagWeight
    {
        VQ_TYPE_INFO(SurfaceTagWeight, "{EA14018E-E853-4BF5-8E13-D83BB99A54CC}")

        static constexpr VQ::u32 DefaultSurfaceType = 0x43DB22C2;

        VQ::Crc32 m_surfaceType = VQ::Crc32(DefaultSurfaceType);
        float m_weight = 0.0f;

        static void Reflect(VQ::ReflectContext* context);
    };

    //! At most 16 tags, stored inline.
    using SurfaceTagWeightList = VQStd::fixed_vector<SurfaceTagWeight, 16>;

    struct SurfacePoint
    {
        VQ_TYPE_INFO(SurfacePoint, "{331A3D0E-BB1D-47BF-96A2-249FAA0D720D}")

        VQ::Vector3 m_position = VQ::Vector3::CreateZero();
        VQ::Vector3 m_normal = VQ::Vector3::CreateZero();
        SurfaceTagWeightList m_surfaceTags;

        static void Reflect(VQ::ReflectContext* context);
    };
} // namespace VqFramework::SurfaceData

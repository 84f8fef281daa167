#pragma once
// What a terrain system answers (one handler, shared dispatch) and announces.
// No terrain system is part of this program: the buses exist so that scripts
// and editor picking can ask, and find no handler. The records of a query are
// a height range and a regular grid of query points in the x-y plane.

#include <VqFramework/Render/IntersectorInterface.h>
#include <VqFramework/Terrain/SurfaceData.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/EBus/Policies.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

#include <tuple>

namespace VQ
{
    class ReflectContext;
}

namespace VqFramework::Terrain
{
    struct FloatRange
    {
        VQ_TYPE_INFO(FloatRange, "{7E6319B6-1409-4865-8AD1-6F68272A94E9}")

        float m_min = 0.0f;
        float m_max = 0.0f;

        static void Reflect(VQ::ReflectContext* context);
    };

    //! A grid of m_countX by m_countY points from m_origin, m_step apart in x and y.
    struct TerrainQueryRegion
    {
        TerrainQueryRegion() = default;
        TerrainQueryRegion(const VQ::Vector3& origin, VQ::u64 countX, VQ::u64 countY, const VQ::Vector2& step);
        //! The origin's z is 0.
        TerrainQueryRegion(const VQ::Vector2& origin, VQ::u64 countX, VQ::u64 countY, const VQ::Vector2& step);

        //! The steps that cover the box from its minimum (not one more); all zero for an invalid box or a step
        //! that is not positive in x and y.
        static TerrainQueryRegion CreateFromAabbAndStepSize(const VQ::Aabb& box, const VQ::Vector2& step);

        VQ::Vector3 m_origin = VQ::Vector3::CreateZero();
        VQ::Vector2 m_step = VQ::Vector2::CreateZero();
        VQ::u64 m_countX = 0;
        VQ::u64 m_countY = 0;
    };

    class TerrainDataRequests : public VQ::EBusSharedDispatchTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        enum class Sampler : VQ::u8
        {
            Bilinear,
            Clamp,
            Exact,
        };

        static void Reflect(VQ::ReflectContext* context);

        virtual float GetTerrainHeightQueryResolution() const = 0;
        virtual void SetTerrainHeightQueryResolution(float queryResolution) = 0;
        virtual float GetTerrainSurfaceDataQueryResolution() const = 0;
        virtual void SetTerrainSurfaceDataQueryResolution(float queryResolution) = 0;
        virtual VQ::Aabb GetTerrainAabb() const = 0;
        virtual FloatRange GetTerrainHeightBounds() const = 0;

        //! The queries below report through `terrainExists`, when given, whether terrain is at the place.
        virtual float GetHeight(const VQ::Vector3& position, Sampler sampler, bool* terrainExists) const = 0;
        virtual bool GetIsHole(const VQ::Vector3& position, Sampler sampler) const = 0;
        virtual VQ::Vector3 GetNormal(const VQ::Vector3& position, Sampler sampler, bool* terrainExists) const = 0;
        virtual SurfaceData::SurfaceTagWeight GetMaxSurfaceWeight(const VQ::Vector3& position, Sampler sampler, bool* terrainExists) const = 0;
        virtual void GetSurfaceWeights(
            const VQ::Vector3& position, SurfaceData::SurfaceTagWeightList& weights, Sampler sampler, bool* terrainExists) const = 0;
        virtual void GetSurfacePoint(const VQ::Vector3& position, SurfaceData::SurfacePoint& point, Sampler sampler, bool* terrainExists) const = 0;
        virtual RenderGeometry::RayResult GetClosestIntersection(const RenderGeometry::RayRequest& ray) const = 0;

        // What scripts call: each query's value with the terrain-exists flag.
        std::tuple<float, bool> GetHeightForScript(const VQ::Vector3& position, Sampler sampler) const;
        std::tuple<VQ::Vector3, bool> GetNormalForScript(const VQ::Vector3& position, Sampler sampler) const;
        std::tuple<SurfaceData::SurfaceTagWeight, bool> GetMaxSurfaceWeightForScript(const VQ::Vector3& position, Sampler sampler) const;
        std::tuple<SurfaceData::SurfaceTagWeightList, bool> GetSurfaceWeightsForScript(const VQ::Vector3& position, Sampler sampler) const;
        SurfaceData::SurfacePoint GetSurfacePointForScript(const VQ::Vector3& position, Sampler sampler) const;
        //! (hit, position, first detail vector) of a ray between the points; hit when the distance is below the no-hit one.
        std::tuple<bool, VQ::Vector3, VQ::Vector3> GetClosestIntersectionForScript(const VQ::Vector3& rayStart, const VQ::Vector3& rayEnd) const;

        virtual ~TerrainDataRequests() = default;
    };
    using TerrainDataRequestBus = VQ::EBus<TerrainDataRequests>;

    class TerrainDataNotifications : public VQ::EBusTraits
    {
    public:
        enum class TerrainDataChangedMask : VQ::u8
        {
            None = 0,
            Settings = 1 << 0,
            HeightData = 1 << 1,
            ColorData = 1 << 2,
            SurfaceData = 1 << 3,
        };

        virtual void OnTerrainDataCreateBegin() {}
        virtual void OnTerrainDataCreateEnd() {}
        virtual void OnTerrainDataDestroyBegin() {}
        virtual void OnTerrainDataDestroyEnd() {}
        virtual void OnTerrainDataChanged(const VQ::Aabb& dirtyRegion, TerrainDataChangedMask dataChangedMask)
        {
            VQ_UNUSED(dirtyRegion);
            VQ_UNUSED(dataChangedMask);
        }

        virtual ~TerrainDataNotifications() = default;
    };
    using TerrainDataNotificationBus = VQ::EBus<TerrainDataNotifications>;

    // Scripts pass the two enumerations as the 8-bit integers they are.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<TerrainDataRequests::Sampler>)
    {
        return VQ::VqTypeInfo<VQ::u8>::Uuid();
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<TerrainDataRequests::Sampler>)
    {
        return VQ::TypeNameString("Sampler");
    }
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<TerrainDataNotifications::TerrainDataChangedMask>)
    {
        return VQ::VqTypeInfo<VQ::u8>::Uuid();
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<TerrainDataNotifications::TerrainDataChangedMask>)
    {
        return VQ::TypeNameString("TerrainDataChangedMask");
    }
} // namespace VqFramework::Terrain

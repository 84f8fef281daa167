/*
 * Holds what the terrain buses need besides their interfaces: the grid built from a box, the
 * script-facing forms of the queries, the reflection of both buses, and the script handler for
 * notifications. A script query arrives at a ForScript method, which calls the matching virtual
 * query on the same object and packs its out parameters into the return value. Notifications go
 * the other way: the bus calls an override of the handler, which passes the event on by its index.
 * Reflect ties the two sides together under the names scripts use.
 */
#include <VqFramework/Terrain/TerrainDataRequestBus.h>

#include <VqFramework/Terrain/TerrainDataNotificationHandler.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <cmath>

namespace VqFramework::Terrain
{
    namespace
    {
        constexpr VQ::u32 ScopeAttribute = 0x00AF55D3;
        // Shared by both buses so that they carry the same category; the text is Chinese for
        // terrain.
        constexpr const char* TerrainCategory = "地形";
    } // namespace

    void FloatRange::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FloatRange>()->Version(1)->Field("Min", &FloatRange::m_min)->Field("Max", &FloatRange::m_max);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // The accessors are captureless lambdas turned into function pointers by the unary
            // plus. They set either end alone, so nothing here keeps min at or below max.
            behavior->Class<FloatRange>("FloatRange")
                ->Property("min", +[](FloatRange* self) { return self->m_min; }, +[](FloatRange* self, float value) { self->m_min = value; })
                ->Property("max", +[](FloatRange* self) { return self->m_max; }, +[](FloatRange* self, float value) { self->m_max = value; });
        }
    }

    TerrainQueryRegion::TerrainQueryRegion(const VQ::Vector3& origin, VQ::u64 countX, VQ::u64 countY, const VQ::Vector2& step)
        : m_origin(origin)
        , m_step(step)
        , m_countX(countX)
        , m_countY(countY)
    {
    }

    TerrainQueryRegion::TerrainQueryRegion(const VQ::Vector2& origin, VQ::u64 countX, VQ::u64 countY, const VQ::Vector2& step)
        : TerrainQueryRegion(VQ::Vector3(origin.GetX(), origin.GetY(), 0.0f), countX, countY, step)
    {
    }

    // Works in x and y; z matters just for the validity of the box and for the height of the
    // origin. Every refusal returns the default region, whose counts are zero, so a loop over its
    // points does nothing.
    TerrainQueryRegion TerrainQueryRegion::CreateFromAabbAndStepSize(const VQ::Aabb& box, const VQ::Vector2& step)
    {
        TerrainQueryRegion region;
        const VQ::Vector3& min = box.GetMin();
        const VQ::Vector3& max = box.GetMax();
        // A NaN coordinate fails these comparisons, so such a box counts as invalid too.
        const bool validBox = min.GetX() <= max.GetX() && min.GetY() <= max.GetY() && min.GetZ() <= max.GetZ();
        // Written as a negated greater-than rather than as less-or-equal, so that a NaN step is
        // refused along with zero and negative ones.
        if (!validBox || !(step.GetX() > 0.0f) || !(step.GetY() > 0.0f))
        {
            return region;
        }
        // Rounding up covers a partial last step: an extent of 10 with step 3 gives 4 points, at
        // 0, 3, 6 and 9 from the minimum. An extent of 9 gives 3, at 0, 3 and 6, without one on
        // the far edge. A box with no extent in x or y gives a count of 0.
        const float countX = std::ceil((max.GetX() - min.GetX()) / step.GetX());
        const float countY = std::ceil((max.GetY() - min.GetY()) / step.GetY());
        // A count that no 64-bit number holds (an infinite extent, a step too small to count) has no
        // conversion: it would come out as garbage, a region of some 9e18 points.
        constexpr float countLimit = 18446744073709551616.0f; // 2^64
        // The negated form also catches NaN, which an infinite extent divided by an infinite step
        // yields.
        if (!(countX < countLimit) || !(countY < countLimit))
        {
            return region;
        }
        // The region is filled in after the last check, so a caller gets either a complete grid or
        // the all-zero one.
        region.m_origin = min;
        region.m_step = step;
        region.m_countX = static_cast<VQ::u64>(countX);
        region.m_countY = static_cast<VQ::u64>(countY);
        return region;
    }

    std::tuple<float, bool> TerrainDataRequests::GetHeightForScript(const VQ::Vector3& position, Sampler sampler) const
    {
        // Starts as false, so a query that leaves the flag alone reads as no terrain. The three
        // wrappers that follow do the same.
        bool terrainExists = false;
        const float height = GetHeight(position, sampler, &terrainExists);
        return { height, terrainExists };
    }

    std::tuple<VQ::Vector3, bool> TerrainDataRequests::GetNormalForScript(const VQ::Vector3& position, Sampler sampler) const
    {
        bool terrainExists = false;
        const VQ::Vector3 normal = GetNormal(position, sampler, &terrainExists);
        return { normal, terrainExists };
    }

    std::tuple<SurfaceData::SurfaceTagWeight, bool> TerrainDataRequests::GetMaxSurfaceWeightForScript(const VQ::Vector3& position, Sampler sampler) const
    {
        bool terrainExists = false;
        const SurfaceData::SurfaceTagWeight weight = GetMaxSurfaceWeight(position, sampler, &terrainExists);
        return { weight, terrainExists };
    }

    std::tuple<SurfaceData::SurfaceTagWeightList, bool> TerrainDataRequests::GetSurfaceWeightsForScript(
        const VQ::Vector3& position, Sampler sampler) const
    {
        bool terrainExists = false;
        // Starts empty and is filled through the reference; a query that adds no tags hands the
        // script an empty list.
        SurfaceData::SurfaceTagWeightList weights;
        GetSurfaceWeights(position, weights, sampler, &terrainExists);
        return { weights, terrainExists };
    }

    SurfaceData::SurfacePoint TerrainDataRequests::GetSurfacePointForScript(const VQ::Vector3& position, Sampler sampler) const
    {
        SurfaceData::SurfacePoint point;
        // The script form returns no terrain flag, hence the null pointer. If the query writes
        // nothing, the script gets the default point: zero position, zero normal and no tags.
        GetSurfacePoint(position, point, sampler, nullptr);
        return point;
    }

    std::tuple<bool, VQ::Vector3, VQ::Vector3> TerrainDataRequests::GetClosestIntersectionForScript(
        const VQ::Vector3& rayStart, const VQ::Vector3& rayEnd) const
    {
        RenderGeometry::RayRequest ray;
        ray.m_rayStart = rayStart;
        ray.m_rayEnd = rayEnd;
        ray.m_handlerFlag = true;
        const RenderGeometry::RayResult result = GetClosestIntersection(ray);
        // The hit flag comes from the distance alone. Position and vector are passed on as the
        // result holds them, so a script should test the flag before using either.
        return { result.m_hitDistance < RenderGeometry::NoHitDistance, result.m_hitPosition, result.m_hitDetailA };
    }

    void TerrainDataRequests::Reflect(VQ::ReflectContext* context)
    {
        // FloatRange goes first because GetTerrainHeightBounds, registered below, returns it. The
        // surface-data records that other queries return have Reflect functions of their own,
        // which are not called from here.
        FloatRange::Reflect(context);
        namespace Attributes = VQ::Script::Attributes;
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // One registration for each tuple type that the ForScript methods return. A wrapper
            // with a new return shape needs its own line here.
            VQ::SerializeGenericTypeInfo<std::tuple<float, bool>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<std::tuple<VQ::Vector3, bool>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<std::tuple<SurfaceData::SurfaceTagWeight, bool>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<std::tuple<SurfaceData::SurfaceTagWeightList, bool>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<std::tuple<bool, VQ::Vector3, VQ::Vector3>>::GetGenericInfo()->Reflect(serialize);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // Queries with out parameters are registered under their plain names but bound to the
            // ForScript forms, so a script calling GetHeight receives a height and a flag.
            // GetIsHole has no out parameter and is bound directly.
            behavior->EBus<TerrainDataRequestBus>("TerrainDataRequestBus")
                ->Attribute(VQ::Crc32(ScopeAttribute), Attributes::ScopeFlags::Common)
                ->Attribute(VQ::Crc32(Attributes::Category), TerrainCategory)
                ->Attribute(VQ::Crc32(Attributes::Module), static_cast<const char*>("terrain"))
                ->Event("GetTerrainHeightQueryResolution", &TerrainDataRequests::GetTerrainHeightQueryResolution)
                ->Event("SetTerrainHeightQueryResolution", &TerrainDataRequests::SetTerrainHeightQueryResolution)
                ->Event("GetTerrainSurfaceDataQueryResolution", &TerrainDataRequests::GetTerrainSurfaceDataQueryResolution)
                ->Event("SetTerrainSurfaceDataQueryResolution", &TerrainDataRequests::SetTerrainSurfaceDataQueryResolution)
                ->Event("GetTerrainAabb", &TerrainDataRequests::GetTerrainAabb)
                ->Event("GetTerrainHeightBounds", &TerrainDataRequests::GetTerrainHeightBounds)
                ->Event("GetHeight", &TerrainDataRequests::GetHeightForScript)
                ->Event("GetIsHole", &TerrainDataRequests::GetIsHole)
                ->Event("GetNormal", &TerrainDataRequests::GetNormalForScript)
                ->Event("GetMaxSurfaceWeight", &TerrainDataRequests::GetMaxSurfaceWeightForScript)
                ->Event("GetSurfaceWeights", &TerrainDataRequests::GetSurfaceWeightsForScript)
                ->Event("GetSurfacePoint", &TerrainDataRequests::GetSurfacePointForScript)
                ->Event("GetClosestIntersection", &TerrainDataRequests::GetClosestIntersectionForScript);
            // Create and Destroy are a pair: the handler is made with new and released with
            // delete, so an instance from one has to go back through the other.
            behavior->EBus<TerrainDataNotificationBus>("TerrainDataNotificationBus")
                ->Attribute(VQ::Crc32(ScopeAttribute), Attributes::ScopeFlags::Common)
                ->Attribute(VQ::Crc32(Attributes::Category), TerrainCategory)
                ->Attribute(VQ::Crc32(Attributes::Module), static_cast<const char*>("terrain"))
                ->Handler<TerrainDataNotificationHandler>(&TerrainDataNotificationHandler::Create, &TerrainDataNotificationHandler::Destroy);
        }
    }

    TerrainDataNotificationHandler::TerrainDataNotificationHandler()
    {
        // Sized to the end of the enumeration first, so that each index used below has its slot.
        m_events.resize(FN_MAX);
        // The index must be the one that the override of the same event passes to Call; a mismatch
        // would run the wrong script function.
        SetEvent<void>(FN_OnTerrainDataCreateBegin, "OnTerrainDataCreateBegin");
        SetEvent<void>(FN_OnTerrainDataCreateEnd, "OnTerrainDataCreateEnd");
        SetEvent<void>(FN_OnTerrainDataDestroyBegin, "OnTerrainDataDestroyBegin");
        SetEvent<void>(FN_OnTerrainDataDestroyEnd, "OnTerrainDataDestroyEnd");
        // The argument types repeat those that OnTerrainDataChanged hands to Call, and have to
        // change together with them.
        SetEvent<void, const VQ::Aabb&, TerrainDataChangedMask>(FN_OnTerrainDataChanged, "OnTerrainDataChanged");
    }

    TerrainDataNotificationHandler::~TerrainDataNotificationHandler()
    {
        // Leaves the bus while the object is still whole, so that no notification arrives at a
        // handler already being torn down.
        BusDisconnect();
    }

    bool TerrainDataNotificationHandler::Connect(VQ::BehaviorArgument*)
    {
        // The id is ignored, as the bus has none. Connecting twice is harmless: the second call
        // finds the handler connected and still reports success.
        if (!BusIsConnected())
        {
            BusConnect();
        }
        return true;
    }

    void TerrainDataNotificationHandler::Disconnect(VQ::BehaviorArgument*)
    {
        // Mirrors Connect: the id is ignored, and a handler that is not connected is left as it
        // is.
        if (BusIsConnected())
        {
            BusDisconnect();
        }
    }

    bool TerrainDataNotificationHandler::IsConnectedId(VQ::BehaviorArgument*)
    {
        WarnConnectedWithoutId();
        return IsConnected();
    }
} // namespace VqFramework::Terrain

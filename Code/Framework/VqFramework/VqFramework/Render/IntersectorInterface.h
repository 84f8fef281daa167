#pragma once
// Ray queries against the render geometry of one entity context. Entities
// that own render geometry announce themselves on the notification bus at
// their context id; the context's intersector answers rays on the intersector
// bus at the same id; each entity answers the exact hit of a ray against its
// own geometry on the request bus at (entity id, context id). Main thread.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <limits>

namespace VqFramework::RenderGeometry
{
    //! The distance of a result that hit nothing.
    inline constexpr float NoHitDistance = std::numeric_limits<float>::max();

    //! A world-space ray between two points, with the entities it may or may not consider.
    struct RayRequest
    {
        VQ::Vector3 m_rayStart = VQ::Vector3::CreateZero();
        VQ::Vector3 m_rayEnd = VQ::Vector3::CreateZero();
        //! Handed to the geometry handlers unchanged.
        bool m_handlerFlag = true;
        //! When not empty, only these entities are considered.
        VQStd::unordered_set<VQ::EntityId> m_includedEntities;
        VQStd::unordered_set<VQ::EntityId> m_excludedEntities;
        //! When set, entities it answers false for are not considered.
        VQStd::function<bool(VQ::EntityId)> m_entityFilter;
    };

    struct RayResult
    {
        VQ::Vector3 m_hitPosition = VQ::Vector3::CreateZero();
        //! Filled by the geometry handler; copied with the hit, never read here.
        VQ::Vector3 m_hitDetailA = VQ::Vector3::CreateZero();
        VQ::Vector3 m_hitDetailB = VQ::Vector3::CreateZero();
        //! The entity id is invalid when nothing was hit.
        VQ::EntityComponentIdPair m_hitEntityComponent;
        float m_hitDistance = NoHitDistance;
    };

    //! Folds the results of several handlers into the closest; on equal distances the earlier one wins.
    struct RayResultClosestAggregator
    {
        RayResult operator()(const RayResult& kept, const RayResult& next) const
        {
            return next.m_hitDistance != NoHitDistance && next.m_hitDistance < kept.m_hitDistance ? next : kept;
        }
    };

    //! The address of an entity's geometry on the request bus.
    struct EntityIdAndContext
    {
        VQ::EntityId m_entityId;
        VQ::Uuid m_contextId;

        bool operator==(const EntityIdAndContext& rhs) const { return m_entityId == rhs.m_entityId && m_contextId == rhs.m_contextId; }
    };

    class IntersectionNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::Uuid;

        //! The entity's geometry exists; one connection per call, undone by one disconnection.
        virtual void OnEntityConnected(VQ::EntityId entityId) = 0;
        virtual void OnEntityDisconnected(VQ::EntityId entityId) = 0;
        //! The entity's geometry or place changed: its bounds are recomputed before the next ray.
        virtual void OnGeometryChanged(VQ::EntityId entityId) = 0;

        virtual ~IntersectionNotifications() = default;
    };
    using IntersectionNotificationBus = VQ::EBus<IntersectionNotifications>;

    class IntersectorInterface : public IntersectionNotifications
    {
    public:
        VQ_RTTI(IntersectorInterface, "{2DE6434E-7BD3-4364-A53E-EB31BC42FE4F}")

        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        ~IntersectorInterface() override = default;

        //! The closest hit of the ray among the context's entities; the no-hit distance and an invalid entity when none.
        virtual RayResult RayIntersect(const RayRequest& ray) = 0;
    };
    using IntersectorBus = VQ::EBus<IntersectorInterface>;

    class IntersectionRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = EntityIdAndContext;

        //! The exact hit of the ray against this entity's geometry.
        virtual RayResult IntersectRay(const RayRequest& ray) const = 0;

        virtual ~IntersectionRequests() = default;
    };
    using IntersectionRequestBus = VQ::EBus<IntersectionRequests>;
} // namespace VqFramework::RenderGeometry

namespace std
{
    template<>
    struct hash<VqFramework::RenderGeometry::EntityIdAndContext>
    {
        size_t operator()(const VqFramework::RenderGeometry::EntityIdAndContext& value) const
        {
            const size_t entity = hash<VQ::EntityId>()(value.m_entityId);
            return entity ^ (hash<VQ::Uuid>()(value.m_contextId) + 0x9e3779b9 + (entity << 6) + (entity >> 2));
        }
    };
} // namespace std

#pragma once
// Components that know their entity's extent answer these at the entity's id;
// several answers combine into one box (per-axis minimum of the minima and
// maximum of the maxima). The free functions give the union with fallbacks:
// a unit box (+-0.5) locally, or one around the entity's position in world
// space, when no component answers with a valid box.

#include <VqCore/Component/ComponentBus.h>
#include <VqCore/EBus/Policies.h>
#include <VqCore/Math/Aabb.h>

namespace VQ
{
    class Entity;
    class ReflectContext;
} // namespace VQ

namespace VqFramework
{
    class BoundsRequests : public VQ::ComponentBus
    {
    public:
        static void Reflect(VQ::ReflectContext* context);

        virtual VQ::Aabb GetWorldBounds() const = 0;
        virtual VQ::Aabb GetLocalBounds() const = 0;
    };

    using BoundsRequestBus = VQ::EBus<BoundsRequests>;

    struct AabbUnionAggregator
    {
        VQ::Aabb operator()(const VQ::Aabb& lhs, const VQ::Aabb& rhs) const
        {
            return VQ::Aabb::CreateFromMinMax(lhs.GetMin().GetMin(rhs.GetMin()), lhs.GetMax().GetMax(rhs.GetMax()));
        }
    };

    VQ::Aabb CalculateEntityLocalBoundsUnion(const VQ::Entity* entity);
    //! The null box for an entity without a transform and without bounds.
    VQ::Aabb CalculateEntityWorldBoundsUnion(const VQ::Entity* entity);
} // namespace VqFramework

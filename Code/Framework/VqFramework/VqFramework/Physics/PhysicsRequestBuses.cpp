/*
 * Publishes the physics request buses to scripts. Each reflect function casts the context to a
 * behaviour context, and does nothing when the cast fails; otherwise it opens a bus under its
 * script name, lets PhysicsBus stamp the shared attributes on it, and chains the events scripts
 * may call. The strings are what scripts bind to, so renaming one breaks scripts even though the
 * C++ still compiles.
 */
#include <VqFramework/Physics/PhysicsEditAttributes.h>
#include <VqFramework/Physics/PhysicsRequestBuses.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

namespace
{
    namespace Attr = VQ::Script::Attributes;

    // Takes the builder by non-const reference, so callers must hold it in a named local, and
    // returns that same object so the Event chain can continue from the call.
    template<class Builder>
    auto& PhysicsBus(Builder& builder)
    {
        // Set before the first Event, so that the attributes describe the bus and not one of its
        // events. The casts make the literals plain pointers, where a deduced type could otherwise
        // be a character array.
        builder->Attribute(Physics::Script::Scope, Attr::ScopeFlags::Common)
            ->Attribute(Attr::Module, static_cast<const char*>("physics"))
            ->Attribute(Attr::Category, static_cast<const char*>("Physics"));
        return builder;
    }
} // namespace

namespace VqPhysics
{
    void ReflectSimulatedBodyComponentRequests(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            using R = SimulatedBodyComponentRequests;
            // The script name has "Request" where the C++ alias has "Requests". GetSimulatedBody
            // and GetSimulatedBodyHandle are left off the list, so scripts cannot reach them
            // through this bus.
            auto builder = behavior->EBus<SimulatedBodyComponentRequestsBus>("SimulatedBodyComponentRequestBus");
            PhysicsBus(builder)
                ->Event("EnablePhysics", &R::EnablePhysics)
                ->Event("DisablePhysics", &R::DisablePhysics)
                ->Event("IsPhysicsEnabled", &R::IsPhysicsEnabled)
                ->Event("GetAabb", &R::GetAabb)
                ->Event("RayCast", &R::RayCast);
        }
    }
} // namespace VqPhysics

namespace Physics
{
    void WindRequests::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // Unlike the other buses here, this one has a single address, so its events are called
            // without an entity id.
            auto builder = behavior->EBus<WindRequestBus>("WindRequestsBus");
            PhysicsBus(builder)
                ->Event("GetGlobalWind", &WindRequests::GetGlobalWind)
                ->Event("GetWindAtPosition", &WindRequests::GetWindAtPosition)
                ->Event("GetWindInsideAabb", &WindRequests::GetWindInsideAabb);
        }
    }

    void CharacterRequests::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            using R = CharacterRequests;
            // The third argument of each event is a readable label beside the script name. The up
            // direction is exposed for reading only: SetUpDirection exists on the C++ bus but not
            // here.
            auto builder = behavior->EBus<CharacterRequestBus>("CharacterControllerRequestBus");
            PhysicsBus(builder)
                ->Event("GetBasePosition", &R::GetBasePosition, "Get Base Position")
                ->Event("SetBasePosition", &R::SetBasePosition, "Set Base Position")
                ->Event("GetCenterPosition", &R::GetCenterPosition, "Get Center Position")
                ->Event("GetStepHeight", &R::GetStepHeight, "Get Step Height")
                ->Event("SetStepHeight", &R::SetStepHeight, "Set Step Height")
                ->Event("GetUpDirection", &R::GetUpDirection, "Get Up Direction")
                ->Event("GetSlopeLimitDegrees", &R::GetSlopeLimitDegrees, "Get Slope Limit (Degrees)")
                ->Event("SetSlopeLimitDegrees", &R::SetSlopeLimitDegrees, "Set Slope Limit (Degrees)")
                ->Event("GetMaximumSpeed", &R::GetMaximumSpeed, "Get Maximum Speed")
                ->Event("SetMaximumSpeed", &R::SetMaximumSpeed, "Set Maximum Speed")
                ->Event("GetVelocity", &R::GetVelocity, "Get Velocity")
                ->Event("AddVelocity", &R::AddVelocity, "Add Velocity")
                ->Event("AddVelocityForTick", &R::AddVelocityForTick, "Add Velocity For Tick")
                ->Event("AddVelocityForPhysicsTimestep", &R::AddVelocityForPhysicsTimestep, "Add Velocity For Physics Timestep");
        }
    }

    void CollisionFilteringRequests::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            using R = CollisionFilteringRequests;
            // The setters and the toggle take a collider tag, while the two name getters take
            // none.
            auto builder = behavior->EBus<CollisionFilteringRequestBus>("CollisionFilteringBus");
            PhysicsBus(builder)
                ->Event("SetCollisionLayer", &R::SetCollisionLayer)
                ->Event("GetCollisionLayerName", &R::GetCollisionLayerName)
                ->Event("SetCollisionGroup", &R::SetCollisionGroup)
                ->Event("GetCollisionGroupName", &R::GetCollisionGroupName)
                ->Event("ToggleCollisionLayer", &R::ToggleCollisionLayer);
        }
    }
} // namespace Physics

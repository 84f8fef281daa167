#pragma once
// The request buses a physics back end answers and scripts call: per-entity
// simulated-body and character-controller requests, collision filtering by
// entity, and the global wind. Nothing in the framework answers them, so a
// script's request finds no handler and gets the empty value.

#include <VqFramework/Physics/Common/PhysicsSceneQueries.h>
#include <VqFramework/Physics/Common/PhysicsTypes.h>

#include <VqCore/Component/ComponentBus.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqPhysics
{
    class SimulatedBody;

    class SimulatedBodyComponentRequests : public VQ::ComponentBus
    {
    public:
        virtual void EnablePhysics() = 0;
        virtual void DisablePhysics() = 0;
        virtual bool IsPhysicsEnabled() const = 0;
        virtual VQ::Aabb GetAabb() const = 0;
        virtual SimulatedBody* GetSimulatedBody() = 0;
        virtual SimulatedBodyHandle GetSimulatedBodyHandle() const = 0;
        virtual SceneQueryHit RayCast(const RayCastRequest& request) = 0;
    };
    using SimulatedBodyComponentRequestsBus = VQ::EBus<SimulatedBodyComponentRequests>;

    //! Behaviour context only: "SimulatedBodyComponentRequestBus".
    void ReflectSimulatedBodyComponentRequests(VQ::ReflectContext* context);
} // namespace VqPhysics

namespace Physics
{
    class WindRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        //! Behaviour context only: "WindRequestsBus".
        static void Reflect(VQ::ReflectContext* context);

        virtual ~WindRequests() = default;

        virtual VQ::Vector3 GetGlobalWind() const = 0;
        virtual VQ::Vector3 GetWindAtPosition(const VQ::Vector3& position) const = 0;
        virtual VQ::Vector3 GetWindInsideAabb(const VQ::Aabb& aabb) const = 0;
    };
    using WindRequestBus = VQ::EBus<WindRequests>;

    class CharacterRequests : public VQ::ComponentBus
    {
    public:
        //! Behaviour context only: "CharacterControllerRequestBus".
        static void Reflect(VQ::ReflectContext* context);

        virtual VQ::Vector3 GetBasePosition() const = 0;
        virtual void SetBasePosition(const VQ::Vector3& position) = 0;
        virtual VQ::Vector3 GetCenterPosition() const = 0;
        virtual float GetStepHeight() const = 0;
        virtual void SetStepHeight(float stepHeight) = 0;
        virtual VQ::Vector3 GetUpDirection() const = 0;
        virtual void SetUpDirection(const VQ::Vector3& upDirection) = 0;
        virtual float GetSlopeLimitDegrees() const = 0;
        virtual void SetSlopeLimitDegrees(float slopeLimitDegrees) = 0;
        virtual float GetMaximumSpeed() const = 0;
        virtual void SetMaximumSpeed(float maximumSpeed) = 0;
        virtual VQ::Vector3 GetVelocity() const = 0;
        virtual void AddVelocity(const VQ::Vector3& velocity) = 0;
        virtual void AddVelocityForTick(const VQ::Vector3& velocity) = 0;
        virtual void AddVelocityForPhysicsTimestep(const VQ::Vector3& velocity) = 0;
    };
    using CharacterRequestBus = VQ::EBus<CharacterRequests>;

    class CollisionFilteringRequests : public VQ::ComponentBus
    {
    public:
        //! Behaviour context only: "CollisionFilteringBus".
        static void Reflect(VQ::ReflectContext* context);

        //! The tag names the collider of the entity; 0 names all of them.
        virtual void SetCollisionLayer(const VQStd::string& layerName, VQ::Crc32 colliderTag) = 0;
        virtual VQStd::string GetCollisionLayerName() = 0;
        virtual void SetCollisionGroup(const VQStd::string& groupName, VQ::Crc32 colliderTag) = 0;
        virtual VQStd::string GetCollisionGroupName() = 0;
        virtual void ToggleCollisionLayer(const VQStd::string& layerName, VQ::Crc32 colliderTag, bool enabled) = 0;
    };
    using CollisionFilteringRequestBus = VQ::EBus<CollisionFilteringRequests>;
} // namespace Physics

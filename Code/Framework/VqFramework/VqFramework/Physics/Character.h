#pragma once
// The character-physics records: a character controller's settings, and the
// per-actor physics setups an animation system needs (hit detection, ragdoll,
// cloth and simulated-object colliders). Data only.

#include <VqFramework/Physics/Collision/CollisionGroups.h>
#include <VqFramework/Physics/Collision/CollisionLayers.h>
#include <VqFramework/Physics/Configuration/RagdollConfiguration.h>
#include <VqFramework/Physics/Configuration/SimulatedBodyConfiguration.h>
#include <VqFramework/Physics/Material/MaterialSlots.h>

#include <VqCore/Math/Vector3.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace Physics
{
    class CharacterConfiguration : public VqPhysics::SimulatedBodyConfiguration
    {
    public:
        VQ_RTTI(Physics::CharacterConfiguration, "{58D5A6CA-113B-4AC3-8D53-239DB0C4E240}", VqPhysics::SimulatedBodyConfiguration);
        // The base's allocator checks the size of what it allocates, so this larger record brings its own.
        VQ_CLASS_ALLOCATOR(CharacterConfiguration, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        VqPhysics::CollisionGroups::Id m_collisionGroupId;
        VqPhysics::CollisionLayer m_collisionLayer = VqPhysics::CollisionLayer::Default;
        MaterialSlots m_materialSlots;
        VQ::Vector3 m_upDirection = VQ::Vector3::CreateAxisZ();
        float m_maximumSlopeAngle = 30.0f; //!< degrees
        float m_stepHeight = 0.5f;
        float m_minimumMovementDistance = 0.001f;
        float m_maximumSpeed = 100.0f;
        VQStd::string m_colliderTag;
        // Run-time data of a back end's controller: never stored or edited.
        VQStd::shared_ptr<void> m_shapeSlot;
        VQStd::vector<VQStd::shared_ptr<void>> m_runtimeSlots;
        bool m_applyMoveOnPhysicsTick = true;
    };

    class AnimationConfiguration
    {
    public:
        VQ_RTTI(AnimationConfiguration, "{6D53168F-470E-4B41-986A-612506F09B40}");
        VQ_CLASS_ALLOCATOR(AnimationConfiguration, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        virtual ~AnimationConfiguration() = default;

        CharacterColliderConfiguration m_hitDetectionConfig;
        RagdollConfiguration m_ragdollConfig;
        CharacterColliderConfiguration m_clothConfig;
        CharacterColliderConfiguration m_simulatedObjectColliderConfig;
    };
} // namespace Physics

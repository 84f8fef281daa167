#pragma once
// How one collision shape takes part in the simulation: its layer and the
// group it collides with, trigger and query flags, its local pose on the body,
// its material slots, a tag and its contact and rest offsets. Editor-facing
// flags hide rows of its edit description; colliders are listed as pairs of a
// shared collider configuration and a shared shape configuration.

#include <VqFramework/Physics/Collision/CollisionGroups.h>
#include <VqFramework/Physics/Collision/CollisionLayers.h>
#include <VqFramework/Physics/Material/MaterialSlots.h>
#include <VqFramework/Physics/ShapeConfiguration.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
    class SerializeContext;
    namespace Serialize
    {
        class DataElementNode;
    }
} // namespace VQ

namespace Physics
{
    class ColliderConfiguration
    {
    public:
        VQ_RTTI(ColliderConfiguration, "{16206828-F867-4DA9-9E4E-549B7B2C6174}");
        VQ_CLASS_ALLOCATOR(ColliderConfiguration, VQ::SystemAllocator);

        enum class PropertyVisibility : VQ::u8
        {
            ShowCollisionLayer = 0x01,
            ShowMaterialSlots = 0x02,
            ShowTrigger = 0x04,
            ShowOffset = 0x10,
        };

        static void Reflect(VQ::ReflectContext* context);

        virtual ~ColliderConfiguration() = default;

        void SetPropertyVisibility(PropertyVisibility flag, bool visible);
        //! PropertyVisibility_Show when any of the flag's bits is set, else PropertyVisibility_Hide.
        VQ::Crc32 GetPropertyVisibility(PropertyVisibility flag) const;

        VQ::Crc32 GetIsTriggerVisibility() const;
        VQ::Crc32 GetSimulatedPropertyVisibility() const;
        VQ::Crc32 GetDummySimulatedPropertyVisibility() const;
        VQ::Crc32 GetCollisionLayerVisibility() const;
        VQ::Crc32 GetOffsetVisibility() const;
        VQ::Crc32 GetMaterialSlotsVisibility() const;

        // The editor keeps the rest offset at least 0.01 below the contact offset.
        void OnRestOffsetChanged();
        void OnContactOffsetChanged();

        VqPhysics::CollisionLayer m_collisionLayer = VqPhysics::CollisionLayer::Default;
        VqPhysics::CollisionGroups::Id m_collisionGroupId;
        bool m_isTrigger = false;
        bool m_isSimulated = true;
        bool m_isInSceneQueries = true;
        bool m_isExclusive = true;
        VQ::Vector3 m_position = VQ::Vector3::CreateZero();
        VQ::Quaternion m_rotation = VQ::Quaternion::CreateIdentity();
        MaterialSlots m_materialSlots;
        VQ::u8 m_propertyVisibilityFlags = 0xFF;
        bool m_isVisible = false;
        VQStd::string m_tag;
        float m_restOffset = 0.0f;
        float m_contactOffset = 0.02f;
        //! Shown read-only in place of the simulated flag while the collider is a trigger.
        bool m_isSimulatedDummy = false;

    private:
        bool IsSet(PropertyVisibility flag) const { return (m_propertyVisibilityFlags & static_cast<VQ::u8>(flag)) != 0; }
    };

    //! A shared collider configuration with the shared shape it applies to.
    using ColliderShapePair = VQStd::pair<VQStd::shared_ptr<ColliderConfiguration>, VQStd::shared_ptr<ShapeConfiguration>>;
    using ColliderShapePairList = VQStd::vector<ColliderShapePair>;

    namespace ClassConverters
    {
        //! Upgrades stored collider configurations below version 7.
        bool ColliderConfigurationConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement);
    } // namespace ClassConverters
} // namespace Physics

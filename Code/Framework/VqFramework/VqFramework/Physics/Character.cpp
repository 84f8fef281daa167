/*
 * Describes the character controller's settings and the animation physics setup to the
 * serialization context. The controller's record also gets an edit description with labels, limits
 * and steps, while the animation record is only made storable. Both functions do nothing for a
 * context of another kind. No simulation happens here; the code only links member addresses to
 * names and attributes.
 */
#include <VqFramework/Physics/Character.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace Physics
{
    // Works in two stages: the stored fields first, then the editor's view of them, which hangs
    // off the same serialization context.
    void CharacterConfiguration::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        // The edit context below is reached through this pointer, so there is nothing to do
        // without it.
        if (!serialize)
        {
            return;
        }
        using C = CharacterConfiguration;
        // Naming the base class ties its reflected fields to this record. The strings are the keys
        // of stored data, and some differ from the members: "MinDistance" is
        // m_minimumMovementDistance and "MaxSpeed" is m_maximumSpeed. A member can be renamed
        // freely, but a changed key no longer matches data already saved.
        serialize->Class<C, VqPhysics::SimulatedBodyConfiguration>()
            ->Version(6)
            ->Field("CollisionLayer", &C::m_collisionLayer)
            ->Field("CollisionGroupId", &C::m_collisionGroupId)
            ->Field("MaterialSlots", &C::m_materialSlots)
            ->Field("UpDirection", &C::m_upDirection)
            ->Field("MaximumSlopeAngle", &C::m_maximumSlopeAngle)
            ->Field("StepHeight", &C::m_stepHeight)
            ->Field("MinDistance", &C::m_minimumMovementDistance)
            ->Field("MaxSpeed", &C::m_maximumSpeed)
            ->Field("ColliderTag", &C::m_colliderTag)
            ->Field("ApplyMoveOnPhysicsTick", &C::m_applyMoveOnPhysicsTick);

        // Null when no edit context has been created; the record can then still be saved and
        // loaded.
        if (VQ::EditContext* edit = serialize->GetEditContext())
        {
            // An attribute applies to the element added just before it, so each must stay under
            // its own element when lines are moved. The material slots have no label and show only
            // their children, so they appear directly among the other settings. The up direction
            // is stored but has no element here. The slope limit of 89 degrees stops the field
            // short of a vertical wall.
            edit->Class<C>("Character Configuration", "Character Configuration")
                ->ClassElement(Edit::EditorData, "")
                ->DataElement(Edit::DefaultHandler, &C::m_collisionLayer, "Collision Layer", "The collision layer assigned to the controller")
                ->DataElement(Edit::DefaultHandler, &C::m_collisionGroupId, "Collides With", "The collision layers this character controller collides with")
                ->DataElement(Edit::DefaultHandler, &C::m_materialSlots, "", "")
                ->Attribute(Edit::Visibility, VQ::Crc32(Edit::PropertyVisibility_ShowChildrenOnly))
                ->DataElement(Edit::DefaultHandler, &C::m_maximumSlopeAngle, "Maximum Slope Angle", "Maximum angle of slopes on which the controller can walk")
                ->Attribute(Edit::Min, 0.0f)
                ->Attribute(Edit::Step, 1.0f)
                ->Attribute(Edit::Max, 89.0f)
                ->Attribute(Edit::Suffix, " degrees")
                ->DataElement(Edit::DefaultHandler, &C::m_stepHeight, "Step Height",
                    "Affects the height of steps the character controller will be able to traverse")
                ->Attribute(Edit::Min, 0.0f)
                ->Attribute(Edit::Step, 0.1f)
                ->DataElement(Edit::DefaultHandler, &C::m_minimumMovementDistance, "Minimum Movement Distance",
                    "To avoid jittering, the controller will not attempt to move distances below this")
                ->Attribute(Edit::Min, 0.0f)
                ->Attribute(Edit::Step, 0.001f)
                ->DataElement(Edit::DefaultHandler, &C::m_maximumSpeed, "Maximum Speed",
                    "If the accumulated requested velocity for a tick exceeds this magnitude, it will be clamped")
                ->Attribute(Edit::Min, 0.0f)
                ->Attribute(Edit::Step, 1.0f)
                ->DataElement(Edit::DefaultHandler, &C::m_colliderTag, "Collider Tag", "Used to identify the collider associated with the character controller")
                ->DataElement(Edit::DefaultHandler, &C::m_applyMoveOnPhysicsTick, "Apply Move On Tick",
                    "Requests to add velocity will be accumulated and applied once on the physics pre-simulation tick If unticked, explicit call to "
                    "apply requested velocity is required");
        }
    }

    // Unlike the controller's record, this one has no reflected base and no edit description.
    void AnimationConfiguration::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Three of the four members share the type CharacterColliderConfiguration, so the key
            // alone tells them apart. Swapping two keys would still compile but would load, for
            // example, the cloth colliders as hit detection. The nested types are not reflected
            // from here.
            serialize->Class<AnimationConfiguration>()
                ->Version(3)
                ->Field("hitDetectionConfig", &AnimationConfiguration::m_hitDetectionConfig)
                ->Field("ragdollConfig", &AnimationConfiguration::m_ragdollConfig)
                ->Field("clothConfig", &AnimationConfiguration::m_clothConfig)
                ->Field("simulatedObjectColliderConfig", &AnimationConfiguration::m_simulatedObjectColliderConfig);
        }
    }
} // namespace Physics

/*
 * Combines a manipulator's local transform with the space it sits in, reads that space from an
 * entity, and finds the view direction in a manipulator's own frame. The entity readers start from
 * neutral values, an identity transform and a scale of one, so an entity that does not answer
 * leaves ApplySpace's input unchanged.
 */
#include <VqToolsFramework/Manipulators/ManipulatorSpace.h>

#include <VqToolsFramework/Manipulators/Manipulators.h>

#include <VqCore/Component/NonUniformScaleBus.h>
#include <VqCore/Component/TransformBus.h>

namespace VqToolsFramework
{
    VQ::Transform ApplySpace(const VQ::Transform& localTransform, const VQ::Transform& space, const VQ::Vector3& nonUniformScale)
    {
        VQ::Transform result;
        result.SetRotation(space.GetRotation() * localTransform.GetRotation());
        result.SetUniformScale(space.GetUniformScale() * localTransform.GetUniformScale());
        // Both scales act along the space's own axes, so they must come before its rotation. With
        // no rotation, a local translation of (3, 0, 0), non-uniform scale (2, 1, 1), uniform
        // scale 2 and space translation (10, 0, 0) give (22, 0, 0).
        result.SetTranslation(
            space.GetRotation().TransformVector(nonUniformScale * localTransform.GetTranslation() * space.GetUniformScale()) +
            space.GetTranslation());
        return result;
    }

    VQ::Transform WorldFromLocalWithUniformScale(VQ::EntityId entityId)
    {
        VQ::Transform worldFromLocal = VQ::Transform::CreateIdentity();
        VQ::TransformBus::EventResult(worldFromLocal, entityId, &VQ::TransformInterface::GetWorldTM);
        return worldFromLocal;
    }

    VQ::Vector3 GetNonUniformScale(VQ::EntityId entityId)
    {
        VQ::Vector3 nonUniformScale = VQ::Vector3::CreateOne();
        VQ::NonUniformScaleRequestBus::EventResult(nonUniformScale, entityId, &VQ::NonUniformScaleRequests::GetScale);
        return nonUniformScale;
    }

    float GetDefaultManipulatorSphereRadius()
    {
        return 0.1f;
    }

    VQ::Vector3 CalculateViewDirection(const Manipulators& manipulators, const VQ::Vector3& worldViewPosition)
    {
        const VQ::Transform& space = manipulators.GetSpace();
        const VQ::Transform& local = manipulators.GetLocalTransform();
        const VQ::Vector3 position =
            space.GetRotation().TransformVector(local.GetTranslation() * space.GetUniformScale()) + space.GetTranslation();
        const VQ::Vector3 toManipulators = position - worldViewPosition;
        // A camera standing on the manipulators has no direction to them: zero, not NaN.
        const VQ::Vector3 forward = toManipulators.GetNormalizedSafe();
        // The conjugate of the combined rotation takes the world direction into the local frame.
        // Turned 90 degrees about Z, a world direction of (1, 0, 0) becomes (0, -1, 0).
        const VQ::Quaternion orientation = space.GetRotation() * local.GetRotation();
        return orientation.GetConjugate().TransformVector(forward).GetNormalizedSafe();
    }
} // namespace VqToolsFramework

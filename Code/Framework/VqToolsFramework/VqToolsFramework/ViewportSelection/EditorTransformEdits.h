#pragma once
// Writes of one entity's transform that the selection's own transform-changed
// handler must not answer: the flag is true while the request runs and false
// afterwards, also when nobody answers the request.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    using EntityIdTransformMap = VQStd::unordered_map<VQ::EntityId, VQ::Transform>;

    namespace Etcs
    {
        void SetEntityWorldTranslation(VQ::EntityId entityId, const VQ::Vector3& worldTranslation, bool& transformChangedInternally);
        void SetEntityLocalTranslation(VQ::EntityId entityId, const VQ::Vector3& localTranslation, bool& transformChangedInternally);
        void SetEntityWorldTransform(VQ::EntityId entityId, const VQ::Transform& worldTransform, bool& transformChangedInternally);
        void SetEntityLocalScale(VQ::EntityId entityId, float localScale, bool& transformChangedInternally);
        //! Euler angles relative to the parent.
        void SetEntityLocalRotation(VQ::EntityId entityId, const VQ::Vector3& localRotation, bool& transformChangedInternally);
        void SetEntityLocalRotation(VQ::EntityId entityId, const VQ::Quaternion& localRotation, bool& transformChangedInternally);
    } // namespace Etcs

    //! The world transform of every listed entity; the identity for an entity that does not answer.
    EntityIdTransformMap RecordTransformsBefore(const EntityIdList& entityIds);
} // namespace VqToolsFramework

/*
 * Computes a selection's manipulator transform from two independent halves. The orientation passes
 * from the single-entity rule through the group rule to the user's override; the translation is
 * the override or else the centre of the pivots' box. No result is kept between calls, so a caller
 * has to ask again after entities move. Only the keys of the entity map are read here, not the
 * initial transforms stored with them.
 */
#include <VqToolsFramework/ViewportSelection/EditorSelectionPivot.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>

#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Report.h>

#include <limits>

namespace VqToolsFramework
{
    namespace
    {
        VQ::Quaternion WorldRotation(VQ::EntityId entityId)
        {
            // The identity set here is what remains when the entity has no transform handler to
            // answer.
            VQ::Quaternion rotation = VQ::Quaternion::CreateIdentity();
            VQ::TransformBus::EventResult(rotation, entityId, &VQ::TransformInterface::GetWorldRotationQuaternion);
            return rotation;
        }
    } // namespace

    namespace Etcs
    {
        PivotOrientationResult CalculatePivotOrientation(VQ::EntityId entityId, ReferenceFrame referenceFrame)
        {
            PivotOrientationResult result;
            switch (referenceFrame)
            {
            case ReferenceFrame::Local:
                result.m_worldOrientation = WorldRotation(entityId);
                break;
            case ReferenceFrame::Parent:
                // Without a parent the default result stands, identity and an invalid m_parentId,
                // just as for World.
                if (const VQ::EntityId parentId = GetTransformParentId(entityId); parentId.IsValid())
                {
                    result.m_worldOrientation = WorldRotation(parentId);
                    result.m_parentId = parentId;
                }
                break;
            case ReferenceFrame::World:
                break;
            }
            return result;
        }

        PivotOrientationResult CalculatePivotOrientationForEntityIds(const EntityIdMap& entityIdMap, ReferenceFrame referenceFrame)
        {
            // Has to come before the group rule: in Local a single entity gives its own rotation,
            // while the rule below would give its parent's.
            if (entityIdMap.size() == 1)
            {
                return CalculatePivotOrientation(entityIdMap.begin()->first, referenceFrame);
            }
            if (referenceFrame == ReferenceFrame::World || entityIdMap.empty())
            {
                return {};
            }
            // Several entities have one orientation in common only when they share a parent.
            const VQ::EntityId commonParentId = GetTransformParentId(entityIdMap.begin()->first);
            // Entities without a parent all report the same invalid id. That does not count as a
            // shared parent, so a selection of root entities gets the identity.
            if (!commonParentId.IsValid())
            {
                return {};
            }
            // One entity with another parent settles it: two children of P and one child of Q give
            // the identity and no parent id.
            for (const auto& entry : entityIdMap)
            {
                if (GetTransformParentId(entry.first) != commonParentId)
                {
                    return {};
                }
            }
            PivotOrientationResult result;
            result.m_worldOrientation = WorldRotation(commonParentId);
            result.m_parentId = commonParentId;
            return result;
        }

        PivotOrientationResult CalculateSelectionPivotOrientation(
            const EntityIdMap& entityIdMap, const OptionalFrame& pivotOverrideFrame, ReferenceFrame referenceFrame)
        {
            PivotOrientationResult result = CalculatePivotOrientationForEntityIds(entityIdMap, referenceFrame);
            if (pivotOverrideFrame.m_orientationOverride)
            {
                // Only the orientation is replaced; m_parentId keeps what the group rule found.
                result.m_worldOrientation =
                    referenceFrame == ReferenceFrame::World ? VQ::Quaternion::CreateIdentity() : *pivotOverrideFrame.m_orientationOverride;
            }
            return result;
        }
    } // namespace Etcs

    VQ::Vector3 CalculatePivotTranslation(VQ::EntityId entityId, EditorTransformComponentSelectionRequests::Pivot pivot)
    {
        VQ::Transform worldFromLocal = VQ::Transform::CreateIdentity();
        VQ::TransformBus::EventResult(worldFromLocal, entityId, &VQ::TransformInterface::GetWorldTM);
        // The offset is in the entity's local space, so it has to go through the world transform.
        // For the Object pivot it is zero, which leaves the entity's world position.
        return worldFromLocal.TransformPoint(CalculateCenterOffset(entityId, pivot));
    }

    VQ::Vector3 CalculatePivotTranslationForEntityIds(const EntityIdMap& entityIdMap, EditorTransformComponentSelectionRequests::Pivot pivot)
    {
        // With no entities the start values below would reach the final formula, where the lowest
        // float minus the highest overflows to minus infinity.
        if (entityIdMap.empty())
        {
            return VQ::Vector3::CreateZero();
        }
        // The corners start at the opposite extremes, so the first pivot replaces both.
        VQ::Vector3 minimum(std::numeric_limits<float>::max());
        VQ::Vector3 maximum(-std::numeric_limits<float>::max());
        for (const auto& entry : entityIdMap)
        {
            const VQ::Vector3 pivotPosition = CalculatePivotTranslation(entry.first, pivot);
            minimum = minimum.GetMin(pivotPosition);
            maximum = maximum.GetMax(pivotPosition);
        }
        // The middle of the extremes, not the mean: pivots at x 0, 1 and 10 give 0 + (10 - 0) *
        // 0.5 = 5, and further entities between 0 and 10 do not shift it.
        return minimum + (maximum - minimum) * 0.5f;
    }

    VQ::Quaternion RecalculateAverageManipulatorOrientation(
        const EntityIdMap& entityIdMap, const OptionalFrame& pivotOverrideFrame, ReferenceFrame referenceFrame)
    {
        return Etcs::CalculateSelectionPivotOrientation(entityIdMap, pivotOverrideFrame, referenceFrame).m_worldOrientation;
    }

    VQ::Vector3 RecalculateAverageManipulatorTranslation(
        const EntityIdMap& entityIdMap, const OptionalFrame& pivotOverrideFrame, EditorTransformComponentSelectionRequests::Pivot pivot)
    {
        // An override wins without a look at the map, so it holds for an empty selection too.
        return pivotOverrideFrame.m_translationOverride ? *pivotOverrideFrame.m_translationOverride
                                                        : CalculatePivotTranslationForEntityIds(entityIdMap, pivot);
    }

    VQ::Transform RecalculateAverageManipulatorTransform(const EntityIdMap& entityIdMap, const OptionalFrame& pivotOverrideFrame,
        EditorTransformComponentSelectionRequests::Pivot pivot, ReferenceFrame referenceFrame)
    {
        return VQ::Transform(RecalculateAverageManipulatorTranslation(entityIdMap, pivotOverrideFrame, pivot),
            RecalculateAverageManipulatorOrientation(entityIdMap, pivotOverrideFrame, referenceFrame), 1.0f);
    }

    bool ShouldUpdateEntityTransform(VQ::EntityId entityId, const EntityIdMap& entityIdMap)
    {
        bool ancestorMoves = false;
        // The walk begins at the parent and goes on while the callback returns true. With A above
        // B above C, and A and C in the map, C passes B, finds A and gives false, while A finds no
        // ancestor and gives true.
        VisitParentChain(GetTransformParentId(entityId), GetTransformParentId,
            [&](const VQ::EntityId& ancestorId)
            {
                // Assigned anew for each ancestor, so the walk must stop once it is true, or a
                // higher ancestor outside the map would reset it. Meeting the entity itself in its
                // own chain also ends the walk and does not count as a moving ancestor.
                ancestorMoves = ancestorId != entityId && entityIdMap.count(ancestorId) != 0;
                return !ancestorMoves && ancestorId != entityId;
            });
        return !ancestorMoves;
    }

    EntityIdList EntityIdVectorFromMap(const EntityIdMap& entityIdMap)
    {
        EntityIdList entityIds;
        entityIds.reserve(entityIdMap.size());
        for (const auto& entry : entityIdMap)
        {
            entityIds.push_back(entry.first);
        }
        return entityIds;
    }

    EditorTransformComponentSelectionRequests::Pivot TogglePivotMode(EditorTransformComponentSelectionRequests::Pivot pivot)
    {
        using Pivot = EditorTransformComponentSelectionRequests::Pivot;
        switch (pivot)
        {
        case Pivot::Object:
            return Pivot::Center;
        case Pivot::Center:
            return Pivot::Object;
        }
        // Reached only with a value that is neither enumerator, since both cases return.
        VQ_Assert(false, "Invalid Pivot");
        return Pivot::Object;
    }
} // namespace VqToolsFramework

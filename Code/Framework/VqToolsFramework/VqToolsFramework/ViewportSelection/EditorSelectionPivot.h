#pragma once
// Where the manipulators of a selection stand and how they are turned. The
// orientation follows the reference frame (an entity's own, its parent's, or
// the world's) unless the user overrode it; the position is the centre of the
// box around the entities' pivots (origins or bounds centres) unless the user
// overrode it. Entities are asked through the transform bus; an entity that
// does not answer counts as the identity at the origin without a parent.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelectionRequestBus.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/std/containers.h>

#include <optional>

namespace VqToolsFramework
{
    using EntityIdContainer = VQStd::unordered_set<VQ::EntityId>;

    //! The frame manipulators are oriented in; the numbers are relied on by the viewport UI.
    enum class ReferenceFrame
    {
        Local = 0, //!< the entity's own world orientation
        Parent = 1, //!< its parent's world orientation
        World = 2, //!< identity
    };

    //! The user's override of the manipulators' position and orientation; either part may be empty.
    struct OptionalFrame
    {
        bool HasTranslationOverride() const { return m_translationOverride.has_value(); }
        bool HasOrientationOverride() const { return m_orientationOverride.has_value(); }
        bool HasTransformOverride() const { return HasTranslationOverride() || HasOrientationOverride(); }
        void Reset()
        {
            ResetPickedTranslation();
            ResetPickedOrientation();
        }
        void ResetPickedTranslation() { m_translationOverride.reset(); }
        void ResetPickedOrientation() { m_orientationOverride.reset(); }

        std::optional<VQ::Vector3> m_translationOverride;
        std::optional<VQ::Quaternion> m_orientationOverride;
    };

    //! One manipulated entity: its world transform when the current drag started or was re-based.
    struct EntityIdManipulatorLookup
    {
        VQ::Transform m_initial = VQ::Transform::CreateIdentity();
    };
    using EntityIdMap = VQStd::unordered_map<VQ::EntityId, EntityIdManipulatorLookup>;

    namespace Etcs
    {
        struct PivotOrientationResult
        {
            VQ::Quaternion m_worldOrientation = VQ::Quaternion::CreateIdentity();
            //! The parent the orientation was taken from; invalid otherwise.
            VQ::EntityId m_parentId;
        };

        PivotOrientationResult CalculatePivotOrientation(VQ::EntityId entityId, ReferenceFrame referenceFrame);
        //! One entity: its own answer. Several (or none) in Local or Parent: the common parent's orientation,
        //! identity when they do not share one. World: identity.
        PivotOrientationResult CalculatePivotOrientationForEntityIds(const EntityIdMap& entityIdMap, ReferenceFrame referenceFrame);
        //! As above, with an orientation override taking the place of the orientation in Local and Parent.
        PivotOrientationResult CalculateSelectionPivotOrientation(
            const EntityIdMap& entityIdMap, const OptionalFrame& pivotOverrideFrame, ReferenceFrame referenceFrame);
    } // namespace Etcs

    //! The entity's world transform applied to its centre offset for the pivot.
    VQ::Vector3 CalculatePivotTranslation(VQ::EntityId entityId, EditorTransformComponentSelectionRequests::Pivot pivot);
    //! The centre of the box around the entities' pivot translations; zero for an empty map.
    VQ::Vector3 CalculatePivotTranslationForEntityIds(const EntityIdMap& entityIdMap, EditorTransformComponentSelectionRequests::Pivot pivot);

    VQ::Quaternion RecalculateAverageManipulatorOrientation(
        const EntityIdMap& entityIdMap, const OptionalFrame& pivotOverrideFrame, ReferenceFrame referenceFrame);
    //! The translation override when set, else the centre of the pivots.
    VQ::Vector3 RecalculateAverageManipulatorTranslation(
        const EntityIdMap& entityIdMap, const OptionalFrame& pivotOverrideFrame, EditorTransformComponentSelectionRequests::Pivot pivot);
    //! The two above, with a uniform scale of 1.
    VQ::Transform RecalculateAverageManipulatorTransform(const EntityIdMap& entityIdMap, const OptionalFrame& pivotOverrideFrame,
        EditorTransformComponentSelectionRequests::Pivot pivot, ReferenceFrame referenceFrame);

    //! False when one of the entity's ancestors is in the map: moving the ancestor moves the entity already.
    bool ShouldUpdateEntityTransform(VQ::EntityId entityId, const EntityIdMap& entityIdMap);
    //! The map's keys, in no particular order.
    EntityIdList EntityIdVectorFromMap(const EntityIdMap& entityIdMap);
    //! Object and Center swap; any other value is asserted and gives Object.
    EditorTransformComponentSelectionRequests::Pivot TogglePivotMode(EditorTransformComponentSelectionRequests::Pivot pivot);
} // namespace VqToolsFramework

#pragma once
// Writes of one entity's transform that the selection's own transform-changed
// handler must not answer: the flag is true while the request runs and false
// afterwards, also when nobody answers the request.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionPivot.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/std/containers.h>

#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <utility>

namespace VqToolsFramework
{
    using EntityIdTransformMap = VQStd::unordered_map<VQ::EntityId, VQ::Transform>;

    namespace Etcs
    {
        //! With `owner` (here and for the world transform), the watch of the selection the flag belongs to: a listener
        //! that ends that selection leaves the flag alone afterwards, for it is gone with the selection.
        void SetEntityWorldTranslation(VQ::EntityId entityId, const VQ::Vector3& worldTranslation, bool& transformChangedInternally,
            const VQ::DestroyedWhileCalling* owner = nullptr);
        void SetEntityLocalTranslation(VQ::EntityId entityId, const VQ::Vector3& localTranslation, bool& transformChangedInternally);
        void SetEntityWorldTransform(VQ::EntityId entityId, const VQ::Transform& worldTransform, bool& transformChangedInternally,
            const VQ::DestroyedWhileCalling* owner = nullptr);
        void SetEntityLocalScale(VQ::EntityId entityId, float localScale, bool& transformChangedInternally);
        //! Euler angles relative to the parent.
        void SetEntityLocalRotation(VQ::EntityId entityId, const VQ::Vector3& localRotation, bool& transformChangedInternally);
        void SetEntityLocalRotation(VQ::EntityId entityId, const VQ::Quaternion& localRotation, bool& transformChangedInternally);
    } // namespace Etcs

    //! The world transform of every listed entity; the identity for an entity that does not answer.
    EntityIdTransformMap RecordTransformsBefore(const EntityIdList& entityIds);

    //! Where each entity of a drag starts, in the drag's order.
    using DragStarts = VQStd::vector<std::pair<VQ::EntityId, VQ::Transform>>;

    //! The starts of the listed entities that the group has a lookup for, taken before a move writes the first of
    //! them: a listener of a written entity may rebuild the group (a mode switch, a lock), and the fresh group's
    //! lookups would start the entities written after it from the origin.
    DragStarts TakeDragStarts(const EntityIdList& entityIds, const EntityIdMap& lookups);

    //! Keeps the undo step of the drag in progress open while one move writes its entities. A listener of a written
    //! entity may rebuild the group, and the rebuild ends the drag's step: the entities written after it would fall
    //! outside the step, and redo would leave them where the drag found them. Outside any open step it holds nothing.
    class HeldDragStep
    {
    public:
        HeldDragStep();
        ~HeldDragStep();
        HeldDragStep(const HeldDragStep&) = delete;
        HeldDragStep& operator=(const HeldDragStep&) = delete;

    private:
        bool m_held = false;
    };
} // namespace VqToolsFramework

// One-shot edits of the selected entities' transforms: copying ("ditto") a
// translation, orientation or scale onto the selection, resetting to the
// parent, snapping to the world grid. Each is one undo step; the edits that
// move the manipulators record them too.
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelection.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Manipulators/ManipulatorSnapping.h>
#include <VqToolsFramework/ToolsComponents/EditorTransformChangeBus.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelectionUndo.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformEdits.h>

#include <VqCore/Debug/Report.h>

#include <cmath>
#include <optional>

namespace VqToolsFramework
{
    namespace Etcs
    {
        namespace
        {
            //! The flag is up while the request runs and down afterwards, however the request ends.
            template<class... Args, class... Values>
            void WriteTransformOf(const VQ::DestroyedWhileCalling* owner, VQ::EntityId entityId, bool& transformChangedInternally,
                void (VQ::TransformInterface::*request)(Args...), Values&&... values)
            {
                // A destructor does the lowering, so the flag also comes down when the request
                // leaves by an exception, which a plain assignment after the call would miss.
                struct Lower
                {
                    // A reference to the caller's flag, usually a member of the object that is
                    // editing. It dangles if that object is destroyed during the request, which is
                    // why the owner is asked before it is written.
                    bool& m_flag;
                    // Null means the caller vouches that the flag outlives the request; the flag
                    // is then lowered without asking.
                    const VQ::DestroyedWhileCalling* m_owner;
                    ~Lower()
                    {
                        // Handlers of a transform change may destroy the object that holds the
                        // flag. Writing to the flag then would touch freed memory, so a destroyed
                        // owner leaves it alone.
                        if (!m_owner || !m_owner->Destroyed())
                        {
                            m_flag = false;
                        }
                    }
                } lower{ transformChangedInternally, owner };
                // Raised before the event, because handlers run inside it and have to see the
                // change as one made from here. The guard is already in place by then, so there is
                // no moment when the flag is up with nothing to lower it.
                transformChangedInternally = true;
                VQ::TransformBus::Event(entityId, request, std::forward<Values>(values)...);
            }

            // For callers without an owner to watch: the null owner means the flag is lowered
            // unconditionally, so whatever holds it must survive the request.
            template<class... Args, class... Values>
            void WriteTransform(VQ::EntityId entityId, bool& transformChangedInternally, void (VQ::TransformInterface::*request)(Args...),
                Values&&... values)
            {
                WriteTransformOf(nullptr, entityId, transformChangedInternally, request, std::forward<Values>(values)...);
            }
        } // namespace

        // The owner matters when the write can end the life of the object holding the flag: pass
        // the watch on that object and the flag is skipped once it is gone.
        void SetEntityWorldTranslation(
            VQ::EntityId entityId, const VQ::Vector3& worldTranslation, bool& transformChangedInternally, const VQ::DestroyedWhileCalling* owner)
        {
            WriteTransformOf(owner, entityId, transformChangedInternally, &VQ::TransformInterface::SetWorldTranslation, worldTranslation);
        }

        void SetEntityLocalTranslation(VQ::EntityId entityId, const VQ::Vector3& localTranslation, bool& transformChangedInternally)
        {
            WriteTransform(entityId, transformChangedInternally, &VQ::TransformInterface::SetLocalTranslation, localTranslation);
        }

        // Writes translation, rotation and scale in one request, so listeners don't see a
        // half-changed entity between separate writes. The owner has the same role as in the world
        // translation writer.
        void SetEntityWorldTransform(
            VQ::EntityId entityId, const VQ::Transform& worldTransform, bool& transformChangedInternally, const VQ::DestroyedWhileCalling* owner)
        {
            WriteTransformOf(owner, entityId, transformChangedInternally, &VQ::TransformInterface::SetWorldTM, worldTransform);
        }

        // The size is relative to the parent and is passed on unchecked; the ditto edits refuse
        // zero and non-finite sizes before they get here.
        void SetEntityLocalScale(VQ::EntityId entityId, float localScale, bool& transformChangedInternally)
        {
            WriteTransform(entityId, transformChangedInternally, &VQ::TransformInterface::SetLocalUniformScale, localScale);
        }

        void SetEntityLocalRotation(VQ::EntityId entityId, const VQ::Vector3& localRotation, bool& transformChangedInternally)
        {
            WriteTransform(entityId, transformChangedInternally, &VQ::TransformInterface::SetLocalRotation, localRotation);
        }

        // Takes the quaternion as it is. Callers normalize first, as the orientation dittos do
        // through AcceptedOrientation.
        void SetEntityLocalRotation(VQ::EntityId entityId, const VQ::Quaternion& localRotation, bool& transformChangedInternally)
        {
            WriteTransform(entityId, transformChangedInternally, &VQ::TransformInterface::SetLocalRotationQuaternion, localRotation);
        }
    } // namespace Etcs

    // Snapshots the world transforms before an edit writes anything. The edits need it because
    // writing a parent also changes the world transform of its children, so a value read midway
    // would already contain part of the edit.
    EntityIdTransformMap RecordTransformsBefore(const EntityIdList& entityIds)
    {
        EntityIdTransformMap transformsBefore;
        for (const VQ::EntityId& entityId : entityIds)
        {
            // Starts as identity, so an entity that does not answer the request still gets a
            // defined entry. Each id in the list therefore has a key in the result, which lets
            // callers use at() on it.
            VQ::Transform worldFromLocal = VQ::Transform::CreateIdentity();
            VQ::TransformBus::EventResult(worldFromLocal, entityId, &VQ::TransformInterface::GetWorldTM);
            transformsBefore[entityId] = worldFromLocal;
        }
        return transformsBefore;
    }

    // Pairs each entity with the start transform that BeginManipulatorDrag stored in its lookup,
    // in the order of the given list. With a list sorted by hierarchy, the starts stay sorted too.
    DragStarts TakeDragStarts(const EntityIdList& entityIds, const EntityIdMap& lookups)
    {
        DragStarts starts;
        starts.reserve(entityIds.size());
        for (const VQ::EntityId& entityId : entityIds)
        {
            // An id without a lookup is left out rather than given a made-up start, so the result
            // can be shorter than the list and must not be indexed in step with it.
            if (const auto lookup = lookups.find(entityId); lookup != lookups.end())
            {
                starts.emplace_back(entityId, lookup->second.m_initial);
            }
        }
        return starts;
    }

    // Opens a nested undo step for the length of one move, but only when a step is already open.
    // The destructor closes it, so the object has to live until the last entity of the move is
    // written.
    HeldDragStep::HeldDragStep()
    {
        // Stays null if nobody answers; that counts as no open step and nothing is nested.
        UndoSystem::URSequencePoint* open = nullptr;
        ToolsApplicationRequestBus::BroadcastResult(open, &ToolsApplicationRequests::GetCurrentUndoBatch);
        if (open)
        {
            // Nested in the drag's step: whoever ends that step early ends this one instead, and the drag's step then
            // ends here, once every entity of the move is written.
            UndoSystem::URSequencePoint* held = nullptr;
            ToolsApplicationRequestBus::BroadcastResult(held, &ToolsApplicationRequests::BeginUndoBatch, "Manipulator Move");
            // Remembers whether a step was really begun, so that the destructor never ends a step
            // that belongs to somebody else.
            m_held = held != nullptr;
        }
    }

    HeldDragStep::~HeldDragStep()
    {
        // Ending without having begun would close the enclosing step and split the drag into
        // several undo steps.
        if (m_held)
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::EndUndoBatch);
        }
    }

    namespace
    {
        // The map's own order says nothing about parents and children. Sorting puts parents first,
        // so that a world-space write to a child comes after its parent's and is not carried away
        // by it.
        EntityIdList SortedEntityIds(const EntityIdMap& lookups)
        {
            EntityIdList entityIds = EntityIdVectorFromMap(lookups);
            SortEntitiesByLocationInHierarchy(entityIds);
            return entityIds;
        }

        //! A size of zero or one that is not a number would leave non-numbers in transforms (a child under a
        //! parent scaled to nothing has no world inverse): such a request is refused with a warning.
        bool AcceptedSize(const char* edit, float size, bool negativeAllowed)
        {
            // The finite test is needed for infinity, which would pass the comparison with zero.
            // For example, 0 and infinity are refused in both cases, while -2 passes only where
            // negative sizes are allowed.
            const bool accepted = std::isfinite(size) && (size > 0.0f || (negativeAllowed && size < 0.0f));
            VQ_Warning("EditorTransformComponentSelection", accepted, "%s needs a finite size %s, not %f; nothing was changed.", edit,
                negativeAllowed ? "other than zero" : "above zero", static_cast<double>(size));
            return accepted;
        }

        //! Only the direction of a quaternion is an orientation: one of another length would also scale and push
        //! the selection about the pivot, and one of no length or with non-numbers would put every entity on the
        //! pivot. The unit form is taken; one without a direction is refused with a warning.
        std::optional<VQ::Quaternion> AcceptedOrientation(const char* edit, const VQ::Quaternion& orientation)
        {
            // Compared with the squared length, so the shortest accepted quaternion is just over
            // one millionth long. Below that, normalizing would divide by almost nothing and the
            // direction would be noise.
            constexpr float MinLengthSq = 1.0e-12f;
            const bool accepted = orientation.IsFinite() && orientation.GetLengthSq() > MinLengthSq;
            VQ_Warning("EditorTransformComponentSelection", accepted,
                "%s needs an orientation, a quaternion of finite non-zero length; nothing was changed.", edit);
            // A quaternion (0, 0, 0, 2) comes back as (0, 0, 0, 1), the same orientation at unit
            // length. Callers have to use this result and not the one they were asked for.
            return accepted ? std::optional<VQ::Quaternion>(orientation.GetNormalized()) : std::nullopt;
        }

        //! A point with a non-number or an infinity in it would put every selected entity, and the manipulators that
        //! follow them, nowhere: such a request is refused with a warning.
        bool AcceptedPoint(const char* edit, const VQ::Vector3& point)
        {
            const bool accepted = point.IsFinite();
            VQ_Warning("EditorTransformComponentSelection", accepted, "%s needs a finite point; nothing was changed.", edit);
            return accepted;
        }

        // To be called once the entities are written, since listeners and the property display
        // read the values back. One call covers the whole list, instead of one refresh per entity.
        void AnnounceTransformsChanged(const EntityIdList& entityIds)
        {
            EditorTransformChangeNotificationBus::Broadcast(&EditorTransformChangeNotifications::OnEntityTransformChanged, entityIds);
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, RefreshValues);
        }
    } // namespace

    // Records where the manipulators stand before and after a translation ditto. It must run
    // before the entities are written and before the manipulators are refreshed, or the state
    // taken as "before" would already be the new one.
    void EditorTransformComponentSelection::RecordTranslationCopy(const VQ::Vector3& translation, const ScopedUndoBatch& undoBatch)
    {
        // The state before is captured here, ahead of the override below, which moves the
        // manipulators.
        auto* manipulatorCommand = new EntityManipulatorCommand(ManipulatorState(), ManipulatorUndoRedoName);
        if (m_pivotOverrideFrame.HasTranslationOverride())
        {
            OverrideManipulatorTranslation(translation);
        }
        // The manipulators land on the target either way: through the override now, or through the refresh afterwards.
        manipulatorCommand->SetManipulatorAfter(EntityManipulatorCommand::State(
            BuildPivotOverride(m_pivotOverrideFrame.HasTranslationOverride(), m_pivotOverrideFrame.HasOrientationOverride()),
            VQ::Transform(translation, m_entityIdManipulators.m_manipulators->GetLocalTransform().GetRotation().GetNormalized(), 1.0f)));
        // The after state was put together by hand because without an override the manipulators
        // have not moved yet: asking for the current state here would record the old position.
        ParentToBatch(manipulatorCommand, undoBatch);
    }

    // Moves the selection as one body: each entity keeps its offset from the manipulators while
    // these go to the given point.
    void EditorTransformComponentSelection::CopyTranslationToSelectedEntitiesGroup(const VQ::Vector3& translation)
    {
        // The offsets are measured from the manipulators, so without them there is no point to
        // move from.
        if (m_mode != Mode::Translation || !m_entityIdManipulators.m_manipulators)
        {
            return;
        }
        // Refused before the undo batch opens, so a bad request leaves no empty undo step behind.
        if (!AcceptedPoint("Ditto translation group", translation))
        {
            return;
        }
        ScopedUndoBatch undoBatch("Ditto translation group");
        // Read before RecordTranslationCopy, which may already put the manipulators on the target.
        // Read after it, start would equal translation and no entity would move.
        const VQ::Vector3 start = m_entityIdManipulators.m_manipulators->GetLocalTransform().GetTranslation();
        RecordTranslationCopy(translation, undoBatch);

        const EntityIdList entityIds = SortedEntityIds(m_entityIdManipulators.m_lookups);
        for (const VQ::EntityId& entityId : entityIds)
        {
            // A child whose ancestor moves moves with it.
            if (ShouldUpdateEntityTransform(entityId, m_entityIdManipulators.m_lookups))
            {
                // With the manipulators at x = 1, a target of x = 5 and an entity at x = 3, the
                // entity goes to 3 - 1 + 5 = 7 and stays 2 away from the pivot.
                SetEntityWorldTranslation(entityId, GetWorldTranslation(entityId) - start + translation);
            }
        }
        // Without a translation override this is what moves the manipulators, from the new
        // positions of the entities, so it has to follow the loop.
        RefreshManipulators(RefreshType::Translation);
        AnnounceTransformsChanged(entityIds);
    }

    // Puts each entity on the same world point, so offsets within the selection are lost, unlike
    // in the group version.
    void EditorTransformComponentSelection::CopyTranslationToSelectedEntitiesIndividual(const VQ::Vector3& translation)
    {
        if (m_mode != Mode::Translation || !m_entityIdManipulators.m_manipulators)
        {
            return;
        }
        if (!AcceptedPoint("Ditto translation individual", translation))
        {
            return;
        }
        ScopedUndoBatch undoBatch("Ditto translation individual");
        RecordTranslationCopy(translation, undoBatch);

        const EntityIdList entityIds = SortedEntityIds(m_entityIdManipulators.m_lookups);
        // Children of selected parents are written too, as they must land on the point themselves.
        // Parents come first; the other way round, a parent's move would drag its child off the
        // point again.
        for (const VQ::EntityId& entityId : entityIds)
        {
            SetEntityWorldTranslation(entityId, translation);
        }
        RefreshManipulators(RefreshType::Translation);
        AnnounceTransformsChanged(entityIds);
    }

    // Turns the selection rigidly about the manipulators. Positions change as well as rotations,
    // except for an entity that sits on the pivot.
    void EditorTransformComponentSelection::CopyOrientationToSelectedEntitiesGroup(const VQ::Quaternion& requested)
    {
        if (!m_entityIdManipulators.m_manipulators)
        {
            return;
        }
        // Checked before the batch and the command are created, so a refusal leaves nothing to
        // undo.
        const std::optional<VQ::Quaternion> accepted = AcceptedOrientation("Ditto orientation group", requested);
        if (!accepted)
        {
            return;
        }
        const VQ::Quaternion& orientation = *accepted;
        ScopedUndoBatch undoBatch("Ditto orientation group");
        // Captures the manipulators before OverrideManipulatorOrientation turns them further down.
        auto* manipulatorCommand = new EntityManipulatorCommand(ManipulatorState(), ManipulatorUndoRedoName);

        const EntityIdList entityIds = SortedEntityIds(m_entityIdManipulators.m_lookups);
        // The new transforms are worked out from these recorded values and not from live ones, so
        // the writes of the loop don't feed into each other.
        const EntityIdTransformMap transformsBefore = RecordTransformsBefore(entityIds);
        // Held by value, so that the pivot, rotation and scale are the same for the whole loop.
        const VQ::Transform manipulatorTransform = m_entityIdManipulators.m_manipulators->GetLocalTransform();
        const VQ::Quaternion manipulatorRotation = manipulatorTransform.GetRotation();
        const float manipulatorScale = manipulatorTransform.GetUniformScale();
        const VQ::Vector3 pivot = manipulatorTransform.GetTranslation();

        for (const VQ::EntityId& entityId : entityIds)
        {
            const auto before = transformsBefore.find(entityId);
            // An entity whose selected ancestor turns is skipped: it turns with the ancestor, and
            // a write of its own is not needed.
            if (!ShouldUpdateEntityTransform(entityId, m_entityIdManipulators.m_lookups) || before == transformsBefore.end())
            {
                continue;
            }
            // The selection turns as one body about the manipulators until their orientation is the given one.
            const VQ::Transform& previous = before->second;
            // The offset is the entity's position in the manipulators' own frame. With unrotated
            // manipulators of scale 1 at (1, 0, 0) and an entity at (3, 0, 0) it is (2, 0, 0); an
            // orientation of 90 degrees about Z turns that into (0, 2, 0), and the entity lands on
            // (1, 2, 0).
            const VQ::Vector3 offset = manipulatorRotation.GetConjugate().TransformVector(previous.GetTranslation() - pivot) / manipulatorScale;
            SetEntityWorldTransform(entityId,
                VQ::Transform(pivot + orientation.TransformVector(offset), orientation * manipulatorRotation.GetConjugate() * previous.GetRotation(),
                    previous.GetUniformScale() / manipulatorScale));
        }

        // Set after the loop, which needs the old rotation, and before the after state is taken,
        // which needs the new one.
        OverrideManipulatorOrientation(orientation);
        manipulatorCommand->SetManipulatorAfter(ManipulatorState());
        ParentToBatch(manipulatorCommand, undoBatch);
        AnnounceTransformsChanged(entityIds);
    }

    // Gives each entity the orientation as its local rotation, in place and without moving it
    // about the pivot. It adds up along a hierarchy: with a root and its child both selected and
    // 90 degrees about Z given, the child ends at 180 degrees in the world.
    void EditorTransformComponentSelection::CopyOrientationToSelectedEntitiesIndividual(const VQ::Quaternion& requested)
    {
        if (!m_entityIdManipulators.m_manipulators)
        {
            return;
        }
        const std::optional<VQ::Quaternion> accepted = AcceptedOrientation("Ditto orientation individual", requested);
        if (!accepted)
        {
            return;
        }
        const VQ::Quaternion& orientation = *accepted;
        ScopedUndoBatch undoBatch("Ditto orientation individual");
        auto* manipulatorCommand = new EntityManipulatorCommand(ManipulatorState(), ManipulatorUndoRedoName);

        const EntityIdList entityIds = SortedEntityIds(m_entityIdManipulators.m_lookups);
        for (const VQ::EntityId& entityId : entityIds)
        {
            ScopedUndoBatch::MarkEntityDirty(entityId);
            SetEntityLocalRotation(entityId, orientation);
        }

        // The manipulators show the given orientation from now on, instead of one worked out from
        // the entities.
        OverrideManipulatorOrientation(orientation);
        manipulatorCommand->SetManipulatorAfter(ManipulatorState());
        ParentToBatch(manipulatorCommand, undoBatch);
        AnnounceTransformsChanged(entityIds);
    }

    void EditorTransformComponentSelection::ResetOrientationForSelectedEntitiesLocal()
    {
        // The manipulator reset nests in this batch: one undo step puts entities and manipulators back.
        ScopedUndoBatch undoBatch("Reset orientation to parent");
        // The unsorted map is enough here: a local rotation does not depend on whether the parent
        // was written earlier or later.
        for (const auto& entry : m_entityIdManipulators.m_lookups)
        {
            ScopedUndoBatch::MarkEntityDirty(entry.first);
            SetEntityLocalRotation(entry.first, VQ::Vector3::CreateZero());
        }
        AnnounceTransformsChanged(SortedEntityIds(m_entityIdManipulators.m_lookups));
        // Comes after the writes because it reads the orientation of the parents, and a parent may
        // itself be selected and just have been reset. Without manipulators it does nothing, while
        // the entities are still reset.
        ClearManipulatorOrientationOverride();
    }

    // Moves each entity that has a parent onto that parent's origin and then lets the manipulators
    // follow.
    void EditorTransformComponentSelection::ResetTranslationForSelectedEntitiesLocal()
    {
        if (!m_entityIdManipulators.m_manipulators)
        {
            return;
        }
        ScopedUndoBatch undoBatch("Reset translation to parent");
        const EntityIdList entityIds = SortedEntityIds(m_entityIdManipulators.m_lookups);
        for (const VQ::EntityId& entityId : entityIds)
        {
            // Left as a default id when there is no parent or no answer; the check below then
            // skips the entity.
            VQ::EntityId parentId;
            VQ::TransformBus::EventResult(parentId, entityId, &VQ::TransformInterface::GetParentId);
            // A root entity has no parent origin to go back to.
            if (parentId.IsValid())
            {
                ScopedUndoBatch::MarkEntityDirty(entityId);
                SetEntityLocalTranslation(entityId, VQ::Vector3::CreateZero());
            }
        }
        AnnounceTransformsChanged(entityIds);
        // Last, because it places the manipulators from where the entities are now. Its own undo
        // batch nests in the one opened above.
        ClearManipulatorTranslationOverride();
    }

    // Sets the size relative to the parent, so the world sizes of nested entities still multiply:
    // with 2 given to a root and its child, the child is 4 in the world. A negative size is
    // allowed, zero is not.
    void EditorTransformComponentSelection::CopyScaleToSelectedEntitiesIndividualLocal(float scale)
    {
        if (!AcceptedSize("Ditto scale individual local", scale, true))
        {
            return;
        }
        ScopedUndoBatch undoBatch("Ditto scale individual local");
        const EntityIdList entityIds = SortedEntityIds(m_entityIdManipulators.m_lookups);
        for (const VQ::EntityId& entityId : entityIds)
        {
            ScopedUndoBatch::MarkEntityDirty(entityId);
            SetEntityLocalScale(entityId, scale);
        }
        AnnounceTransformsChanged(entityIds);
    }

    // Sets the size in the world, so a selected child ends up at the given size whatever its
    // parent's size is.
    void EditorTransformComponentSelection::CopyScaleToSelectedEntitiesIndividualWorld(float scale)
    {
        if (!AcceptedSize("Ditto scale individual world", scale, true))
        {
            return;
        }
        ScopedUndoBatch undoBatch("Ditto scale individual world");
        const EntityIdList entityIds = SortedEntityIds(m_entityIdManipulators.m_lookups);
        // Taken before the first write, because scaling a parent also shifts its children. With a
        // parent at the origin scaled from 1 to 3, a child at x = 2 is carried to x = 6; its own
        // write, made later, puts it back on the recorded x = 2.
        const EntityIdTransformMap transformsBefore = RecordTransformsBefore(entityIds);
        for (const VQ::EntityId& entityId : entityIds)
        {
            ScopedUndoBatch::MarkEntityDirty(entityId);
            // at() finds an entry for each id, since the map was recorded from this same list.
            const VQ::Transform& previous = transformsBefore.at(entityId);
            SetEntityWorldTransform(entityId, VQ::Transform(previous.GetTranslation(), previous.GetRotation(), scale));
        }
        AnnounceTransformsChanged(entityIds);
    }

    // Moves each selected entity to the grid by itself, so distances within the selection can
    // change. Negative grid sizes are refused as well as zero.
    void EditorTransformComponentSelection::SnapSelectedEntitiesToWorldGrid(float gridSize)
    {
        // Rounding to a grid of no size would write non-numbers into every selected transform.
        if (!AcceptedSize("Snap to world grid", gridSize, false))
        {
            return;
        }
        const VQ::Vector3 worldAxes[] = { VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f) };
        ScopedUndoBatch undoBatch("Snap to world grid");
        // The whole selection snaps, also entities that have no manipulators. Parents go first: a parent
        // snapped after its child would carry the child off the grid again.
        EntityIdList entityIds(m_selectedEntityIds.begin(), m_selectedEntityIds.end());
        SortEntitiesByLocationInHierarchy(entityIds);
        for (const VQ::EntityId& entityId : entityIds)
        {
            ScopedUndoBatch::MarkEntityDirty(entityId);
            // Reads the position at this moment, not from a snapshot: a child is snapped from
            // where its parent's snap has just taken it.
            SetEntityWorldTranslation(entityId, CalculateSnappedPosition(GetWorldTranslation(entityId), worldAxes, 3, gridSize));
        }
        // Places the manipulators by the snapped entities. In the middle of a manipulator drag
        // this is only noted as pending.
        RefreshManipulators(RefreshType::Translation);
    }

    // This and the setters below hand over the object's own flag, so that its transform handler
    // can tell these writes from changes made elsewhere. Edits in this class should go through
    // them and not through the bus directly.
    void EditorTransformComponentSelection::SetEntityWorldTranslation(VQ::EntityId entityId, const VQ::Vector3& worldTranslation)
    {
        Etcs::SetEntityWorldTranslation(entityId, worldTranslation, m_transformChangedInternally);
    }

    void EditorTransformComponentSelection::SetEntityLocalTranslation(VQ::EntityId entityId, const VQ::Vector3& localTranslation)
    {
        Etcs::SetEntityLocalTranslation(entityId, localTranslation, m_transformChangedInternally);
    }

    void EditorTransformComponentSelection::SetEntityWorldTransform(VQ::EntityId entityId, const VQ::Transform& worldTransform)
    {
        Etcs::SetEntityWorldTransform(entityId, worldTransform, m_transformChangedInternally);
    }

    void EditorTransformComponentSelection::SetEntityLocalScale(VQ::EntityId entityId, float localScale)
    {
        Etcs::SetEntityLocalScale(entityId, localScale, m_transformChangedInternally);
    }

    // Takes the rotation as angles; the orientation reset uses it with a zero vector, which means
    // no rotation against the parent.
    void EditorTransformComponentSelection::SetEntityLocalRotation(VQ::EntityId entityId, const VQ::Vector3& localRotation)
    {
        Etcs::SetEntityLocalRotation(entityId, localRotation, m_transformChangedInternally);
    }

    void EditorTransformComponentSelection::SetEntityLocalRotation(VQ::EntityId entityId, const VQ::Quaternion& localRotation)
    {
        Etcs::SetEntityLocalRotation(entityId, localRotation, m_transformChangedInternally);
    }
} // namespace VqToolsFramework

// The one group of manipulators on the selection: how it is built, placed,
// rebuilt and overridden, and how translation drags move the entities.
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelection.h>

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/Manipulators/ManipulatorBus.h>
#include <VqToolsFramework/Manipulators/TranslationManipulators.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/ToolsComponents/EditorTransformChangeBus.h>
#include <VqToolsFramework/Viewport/ViewportSettings.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelectionUndo.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformTranslation.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework
{
    namespace
    {
        const VQ::Uuid EditorTransformComponentTypeId = VQ::Uuid::CreateString("{27F1E1A1-8D9D-4C3B-BD3A-AFB9762449C0}");

        //! The id of the entity's editor transform component; 0 when it has none.
        VQ::ComponentId EditorTransformComponentId(VQ::EntityId entityId)
        {
            // Either step may come up empty, an id without a live entity or an entity without this
            // component, and both end in the id 0 that InitializeManipulators skips.
            const VQ::Entity* entity = GetEntityById(entityId);
            const VQ::Component* transform = entity ? entity->FindComponent(EditorTransformComponentTypeId) : nullptr;
            return transform ? transform->GetId() : VQ::ComponentId(0);
        }

        //! A pure translation to the entity's world position.
        VQ::Transform TranslationOnly(VQ::EntityId entityId)
        {
            // Rotation and scale are left at identity, as a translation drag needs just the
            // starting point.
            return VQ::Transform::CreateTranslation(GetWorldTranslation(entityId));
        }

        // Brings the linear, planar and surface actions into one form, so that a single move
        // handler serves the three. The offset is passed separately because the action types name
        // that field differently.
        template<class Action>
        TranslationAction ToTranslationAction(const Action& action, const VQ::Vector3& localPositionOffset)
        {
            TranslationAction translation;
            // The position is the start of the drag plus the whole offset since then, not a step
            // from the previous event: start x = 1 and offset 2 give 3, however many moves came
            // between.
            translation.m_localPosition = action.m_start.m_localPosition + localPositionOffset;
            translation.m_localPositionOffset = localPositionOffset;
            translation.m_modifiers = action.m_modifiers;
            return translation;
        }
    } // namespace

    // Empty when there are no manipulators, so callers can tell that from manipulators that stand
    // at the identity transform.
    std::optional<VQ::Transform> EditorTransformComponentSelection::GetManipulatorTransform()
    {
        if (m_entityIdManipulators.m_manipulators)
        {
            return m_entityIdManipulators.m_manipulators->GetLocalTransform();
        }
        return std::nullopt;
    }

    // Builds the manipulators anew from the selection. It also removes entities from the selection
    // itself, not just from the manipulators, so code that runs later sees the smaller set.
    void EditorTransformComponentSelection::RegenerateManipulators()
    {
        if (auto* prefabFocus = VQ::Interface<Prefab::PrefabFocusPublicInterface>::Get())
        {
            // The focused prefab's container stands for the edited level: it is never moved as a whole.
            if (const VQ::EntityId containerId = prefabFocus->GetFocusedPrefabContainerEntityId(GetEntityContextId()); containerId.IsValid())
            {
                m_selectedEntityIds.erase(containerId);
            }
        }
        if (auto* readOnly = VQ::Interface<ReadOnlyEntityPublicInterface>::Get())
        {
            // erase returns the next valid iterator, so the loop has no increment of its own;
            // advancing an erased iterator would be undefined behaviour.
            for (auto entityId = m_selectedEntityIds.begin(); entityId != m_selectedEntityIds.end();)
            {
                entityId = readOnly->IsReadOnly(*entityId) ? m_selectedEntityIds.erase(entityId) : std::next(entityId);
            }
        }
        // The old group goes first: the creators below only add to the lookups and would otherwise
        // build on the entries of the previous selection.
        DestroyManipulators(m_entityIdManipulators);
        CreateEntityIdManipulators();
    }

    // Picks the creator for the current mode, so m_mode has to be up to date before this is
    // called.
    void EditorTransformComponentSelection::CreateEntityIdManipulators()
    {
        if (m_selectedEntityIds.empty())
        {
            return;
        }
        switch (m_mode)
        {
        case Mode::Rotation:
            CreateRotationManipulators();
            break;
        case Mode::Translation:
            CreateTranslationManipulators();
            break;
        case Mode::Scale:
            CreateScaleManipulators();
            break;
        }
        // A selection that nothing in it qualifies for shows no manipulators.
        if (m_entityIdManipulators.m_lookups.empty())
        {
            DestroyManipulators(m_entityIdManipulators);
        }
    }

    // Registers the group and decides which selected entities it acts on. It fills the lookups as
    // well, so whatever is computed from them, such as the average transform, has to come after
    // it.
    void EditorTransformComponentSelection::InitializeManipulators(Manipulators& manipulators)
    {
        manipulators.Register(GetMainManipulatorManagerId());
        for (const VQ::EntityId& entityId : m_selectedEntityIds)
        {
            // The entity the viewport looks through is left out, since dragging it would move the
            // view under the cursor; so are entities that cannot be picked in the viewport. They
            // stay in the selection.
            if (entityId == m_viewportViewEntityId || !IsSelectableInViewport(entityId))
            {
                continue;
            }
            const VQ::ComponentId transformComponentId = EditorTransformComponentId(entityId);
            if (transformComponentId == 0)
            {
                continue;
            }
            manipulators.AddEntityComponentIdPair(VQ::EntityComponentIdPair(entityId, transformComponentId));
            // The lookup starts out empty; its start transform is filled in when a drag begins.
            // The keys of this map are the entities that drags and most edits work on.
            m_entityIdManipulators.m_lookups.emplace(entityId, EntityIdManipulatorLookup());
        }
    }

    // Does nothing if there are no manipulators or they are already registered, so it may be
    // called repeatedly; UnregisterManipulator mirrors it.
    void EditorTransformComponentSelection::RegisterManipulator()
    {
        if (m_entityIdManipulators.m_manipulators && !m_entityIdManipulators.m_manipulators->Registered())
        {
            m_entityIdManipulators.m_manipulators->Register(GetMainManipulatorManagerId());
        }
    }

    void EditorTransformComponentSelection::UnregisterManipulator()
    {
        if (m_entityIdManipulators.m_manipulators && m_entityIdManipulators.m_manipulators->Registered())
        {
            m_entityIdManipulators.m_manipulators->Unregister();
        }
    }

    // Builds the group in a local pointer, wires its mouse callbacks and only then stores it in
    // the member. The three kinds of handle share the same press, move and release code.
    void EditorTransformComponentSelection::CreateTranslationManipulators()
    {
        auto translationManipulators = std::make_unique<TranslationManipulators>(
            TranslationManipulators::Dimensions::Three, VQ::Transform::CreateIdentity(), VQ::Vector3::CreateOne());
        translationManipulators->SetLineBoundWidth(ManipulatorLineBoundWidth(ViewportInteraction::AnyViewportId));
        // Needed before the transform is set below, which averages over the lookups filled here.
        InitializeManipulators(*translationManipulators);
        ConfigureTranslationManipulatorAppearance3d(translationManipulators.get());
        translationManipulators->SetLocalTransform(
            RecalculateAverageManipulatorTransform(m_entityIdManipulators.m_lookups, m_pivotOverrideFrame, m_pivotMode, m_referenceFrame));

        // Holds the sorted ids of the running drag. The callbacks share one instance, so the list
        // a press stores is the one the following moves and the release use.
        struct ManipulatorEntityIds
        {
            EntityIdList m_entityIds;
        };
        auto manipulatorEntityIds = VQStd::make_shared<ManipulatorEntityIds>();

        // Passing false stores positions only, not whole transforms. The drag start is taken
        // before the manipulator command opens, while nothing has moved yet.
        const auto mouseDown = [this, manipulatorEntityIds]()
        {
            manipulatorEntityIds->m_entityIds = BeginManipulatorDrag(false);
            BeginRecordManipulatorCommand();
        };
        // Listeners hear of the change once, on release and not per move, and then the command
        // begun by the press is closed with the final state.
        const auto mouseUp = [this, manipulatorEntityIds]()
        {
            EditorTransformChangeNotificationBus::Broadcast(
                &EditorTransformChangeNotifications::OnEntityTransformChanged, manipulatorEntityIds->m_entityIds);
            EndRecordManipulatorCommand();
        };
        // Each handle kind keeps the modifiers of its last event, shared by all its handles. A press starts them
        // afresh from its own: those a drag ended with are not the next drag's, and taken for a change of modifiers
        // they would re-base its first move, the entities lagging that far behind the manipulators to the end.
        const auto mouseMove = [this, manipulatorEntityIds](ViewportInteraction::KeyboardModifiers& prevModifiers, const TranslationAction& action)
        {
            // Writing entities runs foreign handlers that may destroy this object. The watch is
            // set up before the first write and handed down, so the update can notice that and
            // stay off the members.
            const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
            UpdateTranslationManipulator(action, manipulatorEntityIds->m_entityIds, m_entityIdManipulators, m_pivotOverrideFrame,
                prevModifiers, m_transformChangedInternally, m_spaceCluster.m_spaceLock, watch);
        };
        // One set per handle kind, held by shared pointer because the press and the move callback
        // are separate lambdas that must see the same value.
        const auto linearModifiers = VQStd::make_shared<ViewportInteraction::KeyboardModifiers>();
        const auto planarModifiers = VQStd::make_shared<ViewportInteraction::KeyboardModifiers>();
        const auto surfaceModifiers = VQStd::make_shared<ViewportInteraction::KeyboardModifiers>();

        translationManipulators->InstallLinearManipulatorMouseDownCallback(
            [mouseDown, linearModifiers](const LinearManipulator::Action& action)
            {
                *linearModifiers = action.m_modifiers;
                mouseDown();
            });
        // Linear actions carry their offset as m_localPositionOffset, while the planar and surface
        // ones use m_localOffset; this is the one difference between the three move callbacks.
        translationManipulators->InstallLinearManipulatorMouseMoveCallback(
            [mouseMove, linearModifiers](const LinearManipulator::Action& action)
            { mouseMove(*linearModifiers, ToTranslationAction(action, action.m_current.m_localPositionOffset)); });
        translationManipulators->InstallLinearManipulatorMouseUpCallback([mouseUp](const LinearManipulator::Action&) { mouseUp(); });

        translationManipulators->InstallPlanarManipulatorMouseDownCallback(
            [mouseDown, planarModifiers](const PlanarManipulator::Action& action)
            {
                *planarModifiers = action.m_modifiers;
                mouseDown();
            });
        translationManipulators->InstallPlanarManipulatorMouseMoveCallback(
            [mouseMove, planarModifiers](const PlanarManipulator::Action& action)
            { mouseMove(*planarModifiers, ToTranslationAction(action, action.m_current.m_localOffset)); });
        translationManipulators->InstallPlanarManipulatorMouseUpCallback([mouseUp](const PlanarManipulator::Action&) { mouseUp(); });

        translationManipulators->InstallSurfaceManipulatorMouseDownCallback(
            [mouseDown, surfaceModifiers](const SurfaceManipulator::Action& action)
            {
                *surfaceModifiers = action.m_modifiers;
                mouseDown();
            });
        translationManipulators->InstallSurfaceManipulatorMouseMoveCallback(
            [mouseMove, surfaceModifiers](const SurfaceManipulator::Action& action)
            { mouseMove(*surfaceModifiers, ToTranslationAction(action, action.m_current.m_localOffset)); });
        translationManipulators->InstallSurfaceManipulatorMouseUpCallback([mouseUp](const SurfaceManipulator::Action&) { mouseUp(); });

        // The surface cast passes through the selection, unless Ctrl asks to snap onto it.
        translationManipulators->InstallSurfaceManipulatorEntityIdsToIgnoreFn(
            [this](const ViewportInteraction::MouseInteraction& interaction)
            { return interaction.m_keyboardModifiers.Ctrl() ? EntityIdContainer() : m_selectedEntityIds; });

        // From here on the member owns the group. The callbacks reach the manipulators through
        // this member, which works because they run on mouse input, after the move is done.
        m_entityIdManipulators.m_manipulators = std::move(translationManipulators);
    }

    // Freezes the state a drag is measured from: the start transform of each entity and the frame
    // of the axis preview. Requires existing manipulators. Returns the ids parents first, the
    // order in which the moves write them.
    EntityIdList EditorTransformComponentSelection::BeginManipulatorDrag(bool captureWholeTransform)
    {
        EntityIdList entityIds = EntityIdVectorFromMap(m_entityIdManipulators.m_lookups);
        SortEntitiesByLocationInHierarchy(entityIds);
        for (auto& entry : m_entityIdManipulators.m_lookups)
        {
            // With captureWholeTransform the rotation and scale are kept too; without it the start
            // is a pure translation, so its rotation must not be taken for the entity's.
            entry.second.m_initial = captureWholeTransform ? GetWorldTransform(entry.first) : TranslationOnly(entry.first);
        }
        const VQ::Transform& manipulatorTransform = m_entityIdManipulators.m_manipulators->GetLocalTransform();
        m_axisPreview.m_translation = manipulatorTransform.GetTranslation();
        // Normalized, so that the preview gets a pure orientation even if rounding has crept into
        // the rotation.
        m_axisPreview.m_orientation = manipulatorTransform.GetRotation().GetNormalized();
        return entityIds;
    }

    // Moves the existing manipulators to match the entities and overrides, without rebuilding
    // them. With none it does nothing, so callers need not check first.
    void EditorTransformComponentSelection::RefreshManipulators(RefreshType refreshType)
    {
        Manipulators* manipulators = m_entityIdManipulators.m_manipulators.get();
        if (!manipulators)
        {
            return;
        }
        // Moving the manipulators under a running drag would shift the base its offsets are
        // measured from. The refresh is put off instead, and only the fact that one is due is
        // kept, not its type.
        if (manipulators->PerformingAction())
        {
            m_refreshManipulatorsPending = true;
            return;
        }

        const VQ::Transform& current = manipulators->GetLocalTransform();
        switch (refreshType)
        {
        // Changes the position and keeps the rotation; the orientation case below does the
        // opposite. In both the scale is set back to 1.
        case RefreshType::Translation:
            manipulators->SetLocalTransform(VQ::Transform(
                RecalculateAverageManipulatorTranslation(m_entityIdManipulators.m_lookups, m_pivotOverrideFrame, m_pivotMode),
                current.GetRotation(), 1.0f));
            break;
        case RefreshType::Orientation:
            manipulators->SetLocalTransform(VQ::Transform(current.GetTranslation(),
                RecalculateAverageManipulatorOrientation(m_entityIdManipulators.m_lookups, m_pivotOverrideFrame, m_referenceFrame), 1.0f));
            break;
        case RefreshType::All:
            manipulators->SetLocalTransform(
                RecalculateAverageManipulatorTransform(m_entityIdManipulators.m_lookups, m_pivotOverrideFrame, m_pivotMode, m_referenceFrame));
            break;
        }
        // Lowered only when the manipulators were really placed; the early returns above leave the
        // flag as it was or raise it.
        m_refreshManipulatorsPending = false;
    }

    // Stores the override even when there are no manipulators, so that a later rebuild can pick it
    // up. The orientation is used as given, so it should be of unit length.
    void EditorTransformComponentSelection::OverrideManipulatorOrientation(const VQ::Quaternion& orientation)
    {
        m_pivotOverrideFrame.m_orientationOverride = orientation;
        if (Manipulators* manipulators = m_entityIdManipulators.m_manipulators.get())
        {
            manipulators->SetLocalTransform(VQ::Transform(manipulators->GetLocalTransform().GetTranslation(), orientation, 1.0f));
            manipulators->SetBoundsDirty();
        }
    }

    void EditorTransformComponentSelection::OverrideManipulatorTranslation(const VQ::Vector3& translation)
    {
        m_pivotOverrideFrame.m_translationOverride = translation;
        if (Manipulators* manipulators = m_entityIdManipulators.m_manipulators.get())
        {
            manipulators->SetLocalPosition(translation);
            // The bounds used for picking belong to the old place; without this the mouse would
            // still hit the handles there.
            manipulators->SetBoundsDirty();
        }
    }

    void EditorTransformComponentSelection::ToggleCenterPivotSelection()
    {
        m_pivotMode = TogglePivotMode(m_pivotMode);
        // Only the translation is refreshed, since the pivot mode plays no part in working out the
        // orientation.
        RefreshManipulators(RefreshType::Translation);
    }

    EditorTransformComponentSelection::Mode EditorTransformComponentSelection::GetTransformMode()
    {
        return m_mode;
    }

    void EditorTransformComponentSelection::SetTransformMode(Mode mode)
    {
        // Choosing the current mode again changes nothing: no rebuild, and no notification to the
        // action manager.
        if (mode == m_mode)
        {
            return;
        }
        // Overrides keep where the manipulators stand now, in whichever mode comes next.
        if (const Manipulators* manipulators = m_entityIdManipulators.m_manipulators.get())
        {
            // Only an override that exists is updated; creating one here would pin manipulators
            // that should follow the entities. An override set at x = 0 whose manipulators now
            // stand at x = 2 becomes x = 2. It must be read before the rebuild below discards
            // them.
            if (m_pivotOverrideFrame.m_orientationOverride)
            {
                m_pivotOverrideFrame.m_orientationOverride = manipulators->GetLocalTransform().GetRotation();
            }
            if (m_pivotOverrideFrame.m_translationOverride)
            {
                m_pivotOverrideFrame.m_translationOverride = manipulators->GetLocalTransform().GetTranslation();
            }
        }
        // Set before the updater is triggered and the manipulators are rebuilt, as both depend on
        // the new mode.
        m_mode = mode;

        if (m_actionManagerInterface)
        {
            (void)m_actionManagerInterface->TriggerActionUpdater(TransformModeChangedUpdaterIdentifier);
        }

        ShowTransformModeActive(mode);

        RegenerateManipulators();
    }

    // Puts back a state recorded by an EntityManipulatorCommand. The overrides are cleared, the
    // selection is read again and the group rebuilt, and only then is the recorded transform
    // applied; a rebuild after that could replace it.
    void EditorTransformComponentSelection::UndoRedoEntityManipulatorCommand(std::uint8_t pivotOverride, const VQ::Transform& transform)
    {
        m_pivotOverrideFrame.Reset();
        RefreshSelectedEntityIds();
        RegenerateManipulators();

        if (m_entityIdManipulators.m_manipulators && PivotHasTransformOverride(pivotOverride))
        {
            // The whole transform is applied, but just the flagged parts become overrides. If only
            // the orientation was overridden, the next translation refresh places the manipulators
            // by the entities again.
            m_entityIdManipulators.m_manipulators->SetLocalTransform(transform);
            if (PivotHasOrientationOverride(pivotOverride))
            {
                m_pivotOverrideFrame.m_orientationOverride = transform.GetRotation().GetNormalized();
            }
            if (PivotHasTranslationOverride(pivotOverride))
            {
                m_pivotOverrideFrame.m_translationOverride = transform.GetTranslation();
            }
        }
    }

    // Shared frame of the two override resets: it takes the state before and after the given
    // callback and records both as one undo step. The callback has to clear the override and also
    // move the manipulators, or the after state would hold the old place.
    void EditorTransformComponentSelection::ResetManipulatorOverride(const char* undoName, const VQStd::function<void(Manipulators&)>& reset)
    {
        Manipulators* manipulators = m_entityIdManipulators.m_manipulators.get();
        // Without manipulators the callback does not run either, so an override that is set stays
        // set.
        if (!manipulators)
        {
            return;
        }
        ScopedUndoBatch undoBatch(undoName);
        auto* manipulatorCommand = new EntityManipulatorCommand(CreateManipulatorCommandStateFromSelf(), ManipulatorUndoRedoName);
        reset(*manipulators);
        manipulators->SetBoundsDirty();
        // Taken after the callback, so that redo leads to the reset state and undo to the one
        // captured above.
        manipulatorCommand->SetManipulatorAfter(CreateManipulatorCommandStateFromSelf());
        ParentToBatch(manipulatorCommand, undoBatch);
    }

    void EditorTransformComponentSelection::ClearManipulatorOrientationOverride()
    {
        ResetManipulatorOverride("Reset Manipulator Orientation",
            [this](Manipulators& manipulators)
            {
                m_pivotOverrideFrame.ResetPickedOrientation();
                // Always the parent's frame, whatever the reference frame: the reset lines the manipulators up with the hierarchy.
                const VQ::Quaternion orientation =
                    Etcs::CalculatePivotOrientationForEntityIds(m_entityIdManipulators.m_lookups, ReferenceFrame::Parent).m_worldOrientation;
                // The position is kept, so a translation override survives an orientation reset.
                manipulators.SetLocalTransform(VQ::Transform(manipulators.GetLocalTransform().GetTranslation(), orientation, 1.0f));
            });
    }

    void EditorTransformComponentSelection::ClearManipulatorTranslationOverride()
    {
        ResetManipulatorOverride("Reset Manipulator Translation",
            [this](Manipulators& manipulators)
            {
                // Cleared before the transform is recalculated, because the frame is an input to
                // that calculation and the picked point would otherwise be used again.
                m_pivotOverrideFrame.ResetPickedTranslation();
                manipulators.SetLocalTransform(RecalculateAverageManipulatorTransform(
                    m_entityIdManipulators.m_lookups, m_pivotOverrideFrame, m_pivotMode, m_referenceFrame));
            });
    }

    // Resets what the current mode edits: the picked orientation when rotating, the picked
    // position when translating. In scale mode it is the base scale of the manipulators' view that
    // goes back to 1, and the pivot overrides are left alone.
    void EditorTransformComponentSelection::DelegateClearManipulatorOverride()
    {
        switch (m_mode)
        {
        case Mode::Rotation:
            ClearManipulatorOrientationOverride();
            break;
        case Mode::Translation:
            ClearManipulatorTranslationOverride();
            break;
        case Mode::Scale:
            SetManipulatorViewBaseScale(1.0f);
            break;
        }
    }
} // namespace VqToolsFramework

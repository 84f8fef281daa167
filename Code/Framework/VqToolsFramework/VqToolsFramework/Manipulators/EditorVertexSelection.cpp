/*
 * Lets the user select an entity's vertices by click or rectangle and move them with one gizmo.
 * Create makes a selection handle per vertex, with the handle's position in the list equal to the
 * vertex index; the gizmo exists while something is selected and its lookups name the selected
 * vertices. A press on the gizmo records start positions, moves write start plus offset to the
 * vertex container over a bus, and the release refreshes hover and bounds. Box selection works on
 * its own lists during the drag and changes the gizmo's lookups on commit. Destroy must run before
 * the handles' indices may mean other vertices.
 */
#include <VqToolsFramework/Manipulators/EditorVertexSelection.h>

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Manipulators/VertexContainerEditing.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>

#include <VqFramework/Viewport/ViewportScreen.h>

#include <VqCore/Component/TransformBus.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace VqToolsFramework
{
    namespace
    {
        //! Asks every viewport for its line bound width.
        constexpr int AllViewports = 2147483647;
        // Passed as the ray length when a vertex is snapped to the surface under the cursor.
        constexpr float SnapRayLength = 1000.0f;

        template<typename Vertex>
        bool ReadVertex(VQ::EntityId entityId, size_t index, Vertex& vertex)
        {
            // Starts as false, so an entity for which nobody answers counts as having no readable
            // vertex.
            bool found = false;
            VQ::FixedVerticesRequestBus<Vertex>::EventResult(found, entityId, &VQ::FixedVertices<Vertex>::GetVertex, index, vertex);
            return found;
        }

        template<typename Vertex>
        size_t VertexCount(VQ::EntityId entityId)
        {
            // Starts at 0, so with no container answering, Create makes no handles.
            size_t count = 0;
            VQ::FixedVerticesRequestBus<Vertex>::EventResult(count, entityId, &VQ::FixedVertices<Vertex>::Size);
            return count;
        }

        template<typename T>
        bool Contains(const VQStd::vector<T>& list, const T& value)
        {
            // A linear search, run for a vertex on each recomputation of the rectangle; the lists
            // keep the order in which vertices were added.
            return std::find(list.begin(), list.end(), value) != list.end();
        }

        template<typename T>
        void RemoveFirst(VQStd::vector<T>& list, const T& value)
        {
            // Takes out one entry at most, which is enough because the box-select lists are kept
            // free of duplicates. A missing value is ignored.
            const auto found = std::find(list.begin(), list.end(), value);
            if (found != list.end())
            {
                list.erase(found);
            }
        }

        //! An offset or target as a vertex would take it: a 2-D selection drops z.
        template<typename Vertex>
        VQ::Vector3 InVertexPlane(const VQ::Vector3& position)
        {
            // The round trip through the vertex type loses what that type cannot hold; a Vector3
            // comes back unchanged.
            return VertexAsPosition(PositionAsVertex<Vertex>(position));
        }
    } // namespace

    template<typename Vertex>
    IndexedTranslationManipulator<Vertex>::IndexedTranslationManipulator(TranslationManipulators::Dimensions dimensions, size_t vertexIndex,
        const Vertex& position, const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale)
        : m_translationManipulators(dimensions, worldFromLocal, nonUniformScale)
    {
        // A gizmo begins with one vertex, so its lookups are not empty when it is created; more
        // are added by Ctrl-click or by a box selection.
        m_vertexLookups.push_back(VertexLookup{ position, VQ::Vector3::CreateZero(), vertexIndex });
    }

    // The lookups are handed over by reference, so the function can rewrite them in place.
    template<typename Vertex>
    void IndexedTranslationManipulator<Vertex>::ForEachVertexLookup(const VQStd::function<void(VertexLookup&)>& fn)
    {
        for (VertexLookup& lookup : m_vertexLookups)
        {
            fn(lookup);
        }
    }

    template<typename Vertex>
    void InitializeVertexLookup(IndexedTranslationManipulator<Vertex>& translationManipulator, VQ::EntityId entityId)
    {
        // Makes the vertices' present positions the start of the next movement. A vertex that
        // cannot be read keeps its earlier start and offset.
        translationManipulator.ForEachVertexLookup([entityId](typename IndexedTranslationManipulator<Vertex>::VertexLookup& lookup) {
            Vertex vertex;
            if (ReadVertex(entityId, lookup.m_vertexIndex, vertex))
            {
                lookup.m_startPosition = vertex;
                lookup.m_offset = VQ::Vector3::CreateZero();
            }
        });
    }

    void OnVertexSelectionCountChanged()
    {
        auto* actionManager = VQ::Interface<ActionManagerInterface>::Get();
        VQ_Assert(actionManager, "EditorVertexSelection - could not get ActionManagerInterface.");
        // The assertion reports a missing action manager; the check also avoids the call through
        // null where assertions do not stop the program.
        if (actionManager)
        {
            actionManager->TriggerActionUpdater("zeno.updater.onVertexSelectionChanged");
        }
    }

    // Recomputes the selection for the current rectangle, changing handles and lists but not the
    // gizmo. Say vertex 2 was selected before and the rectangle covers 2 and 5: 2 is already in
    // the current selection and stays untouched, while 5 joins both that list and the changed
    // list. When the rectangle shrinks off 5, it leaves both lists again; 2 stays selected, since
    // the box never changed it.
    template<typename Vertex>
    void DoBoxSelect(VQ::EntityId entityId, BoxSelectData& boxSelectData, ViewportInteraction::KeyboardModifiers keyboardModifiers, int viewportId,
        const EditorBoxSelect& editorBoxSelect, const VQStd::vector<VQStd::shared_ptr<SelectionManipulator>>& selectionManipulators)
    {
        // Gives null for a vertex without a handle; the lists are still updated for it.
        const auto handle = [&selectionManipulators](VQ::u64 index) -> SelectionManipulator* {
            return index < selectionManipulators.size() ? selectionManipulators[index].get() : nullptr;
        };
        // The changed list holds additions or removals depending on Ctrl, with no mark of which,
        // so it must not carry over from one mode to the other.
        if (keyboardModifiers != editorBoxSelect.PreviousModifiers())
        {
            // New modifiers: undo the drag so far and compute it afresh.
            for (VQ::u64 index : boxSelectData.m_changedByBox)
            {
                if (auto* selection = handle(index))
                {
                    selection->Deselect();
                }
            }
            // Reselecting comes after deselecting: a vertex that Ctrl had removed is in both lists
            // and must end up selected.
            for (VQ::u64 index : boxSelectData.m_selectedBeforeBoxSelect)
            {
                if (auto* selection = handle(index))
                {
                    selection->Select();
                }
            }
            boxSelectData.m_changedByBox.clear();
            boxSelectData.m_currentSelection = boxSelectData.m_selectedBeforeBoxSelect;
        }

        // Ctrl alone decides the direction. Another modifier still causes the restart above, but
        // goes on adding.
        const bool removing = keyboardModifiers.Ctrl();
        const VqFramework::CameraState cameraState = GetCameraState(viewportId);
        // Without a rectangle no vertex is tested, though the restart above and the direction
        // below still apply.
        if (const auto& region = editorBoxSelect.BoxRegion())
        {
            VQ::Transform worldFromLocal = VQ::Transform::CreateIdentity();
            VQ::TransformBus::EventResult(worldFromLocal, entityId, &VQ::TransformInterface::GetWorldTM);
            const VQ::Matrix3x4 cameraView = VqFramework::CameraView(cameraState);
            const VQ::Matrix4x4 cameraProjection = VqFramework::CameraProjection(cameraState);
            // The list of indices supplies the count alone; it was sized at the press, so vertices
            // added during the drag are not tested.
            for (size_t i = 0; i < boxSelectData.m_allVertexIndices.size(); ++i)
            {
                Vertex vertex;
                // A vertex that cannot be read has no position to test.
                if (!ReadVertex(entityId, i, vertex))
                {
                    continue;
                }
                // The rectangle is in screen space, so the vertex goes from the entity's space to
                // the world and then through the camera to a screen point.
                const VQ::Vector3 worldPosition = worldFromLocal.TransformPoint(VertexAsPosition(vertex));
                // A vertex that is not drawn is not selected.
                if (!IsDrawnByCamera(worldPosition, cameraView, cameraProjection))
                {
                    continue;
                }
                const VqFramework::ScreenPoint screen =
                    VqFramework::WorldToScreen(worldPosition, cameraView, cameraProjection, cameraState.m_viewportSize);
                const VQ::u64 index = i;
                if (region->contains(QPoint(screen.m_x, screen.m_y)))
                {
                    // Membership is checked first because this runs again on every move: without
                    // it, a vertex staying inside the rectangle would be listed again each time.
                    if (!removing && !Contains(boxSelectData.m_currentSelection, index))
                    {
                        boxSelectData.m_currentSelection.push_back(index);
                        boxSelectData.m_changedByBox.push_back(index);
                        if (auto* selection = handle(index))
                        {
                            selection->Select();
                        }
                    }
                    else if (removing && Contains(boxSelectData.m_currentSelection, index))
                    {
                        // With Ctrl, vertices that are not selected are left alone, so leaving
                        // them later does not select them.
                        RemoveFirst(boxSelectData.m_currentSelection, index);
                        boxSelectData.m_changedByBox.push_back(index);
                        if (auto* selection = handle(index))
                        {
                            selection->Deselect();
                        }
                    }
                }
                else if (Contains(boxSelectData.m_changedByBox, index))
                {
                    // The rectangle left a vertex it had changed: change it back.
                    RemoveFirst(boxSelectData.m_changedByBox, index);
                    if (!removing)
                    {
                        RemoveFirst(boxSelectData.m_currentSelection, index);
                        if (auto* selection = handle(index))
                        {
                            selection->Deselect();
                        }
                    }
                    else
                    {
                        if (!Contains(boxSelectData.m_currentSelection, index))
                        {
                            // Undoing a removal appends the index at the end, so the order of the
                            // current selection can differ from the one before the drag.
                            boxSelectData.m_currentSelection.push_back(index);
                        }
                        if (auto* selection = handle(index))
                        {
                            selection->Select();
                        }
                    }
                }
            }
        }
        // Remembered for the commit, which gets no modifiers and must know whether the changed
        // list holds additions or removals.
        boxSelectData.m_adding = !removing;
    }

    // Setting the state directly means the SetState call inside Destroy sees no change and
    // broadcasts nothing.
    template<typename Vertex>
    EditorVertexSelectionBase<Vertex>::~EditorVertexSelectionBase()
    {
        // Gone without a Destroy, its handles and gizmo would stay registered, kept alive by their manager, with
        // callbacks into this selection: the next click on one would run them on a freed object.
        // Going away, it asks no one to re-read its actions: the owner that would answer is being torn down.
        m_state = State::Selecting;
        if (!m_selectionManipulators.empty() || m_translationManipulator)
        {
            Destroy();
        }
        // Repeated here because Create connects to both buses even for an entity without vertices,
        // and in that case Destroy is skipped above.
        VqFramework::ViewportDebugDisplayEventBus::Handler::BusDisconnect();
        VqFramework::EntityDebugDisplayEventBus::Handler::BusDisconnect();
    }

    // Builds the handles and callbacks for one entity's vertices. The dimensions, manager and
    // configurator are kept, because a gizmo is made later, whenever a selection starts.
    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::Create(const VQ::EntityComponentIdPair& entityComponentIdPair, ManipulatorManagerId managerId,
        VQStd::unique_ptr<HoverSelection> hoverSelection, TranslationManipulators::Dimensions dimensions,
        TranslationManipulatorConfiguratorFn translationManipulatorConfigurator)
    {
        // Created again without a Destroy between: the handles and gizmo of the first round would stay registered
        // over the new ones, and the new handles' indices would name the old ones.
        if (!m_selectionManipulators.empty() || m_translationManipulator)
        {
            Destroy();
        }
        // The members are set after the Destroy above, which resets the hover selection and would
        // throw away the new one.
        m_dimensions = dimensions;
        m_manipulatorManagerId = managerId;
        m_entityComponentIdPair = entityComponentIdPair;
        m_configuratorFn = translationManipulatorConfigurator;
        m_hoverSelection = std::move(hoverSelection);

        const VQ::EntityId entityId = GetEntityId();
        const size_t vertexCount = VertexCount<Vertex>(entityId);
        m_selectionManipulators.reserve(vertexCount);
        // The handles are appended in vertex order, so handle i stands for vertex i; the rest of
        // the class relies on this when it uses a vertex index to reach a handle.
        for (size_t index = 0; index < vertexCount; ++index)
        {
            Vertex vertex;
            ReadVertex(entityId, index, vertex);
            auto selectionManipulator = SelectionManipulator::MakeShared(WorldFromLocalWithUniformScale(entityId), GetNonUniformScale(entityId));
            m_selectionManipulators.push_back(selectionManipulator);
            selectionManipulator->Register(managerId);
            selectionManipulator->AddEntityComponentIdPair(entityComponentIdPair);
            selectionManipulator->SetLocalPosition(VertexAsPosition(vertex));
            SetupSelectionManipulator(selectionManipulator, entityComponentIdPair, managerId, index);
        }

        InstallBoxSelectCallbacks();

        // Connected once the handles and box-select callbacks are in place, since display events
        // run code that uses both.
        VqFramework::EntityDebugDisplayEventBus::Handler::BusConnect(entityId);
        VqFramework::ViewportDebugDisplayEventBus::Handler::BusConnect(GetEntityContextId());

        PrepareActions();
    }

    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::InstallBoxSelectCallbacks()
    {
        // The callbacks share this data, and the member gives ClearSelected access to it during a
        // drag.
        auto boxSelectData = VQStd::make_shared<BoxSelectData>();
        m_boxSelectData = boxSelectData;
        m_editorBoxSelect.InstallLeftMouseDown([this, boxSelectData](const ViewportInteraction::MouseInteractionEvent&) {
            // A drag whose release never came (the button let go while another window had the mouse) is still open:
            // its changes were never committed, and counted again by this drag they would list a vertex twice. It
            // is undone first, as a change of modifiers undoes a drag.
            for (VQ::u64 index : boxSelectData->m_changedByBox)
            {
                // The handles may be fewer than when the unfinished drag began, so the recorded
                // indices are checked before use.
                if (index < m_selectionManipulators.size())
                {
                    m_selectionManipulators[index]->Deselect();
                }
            }
            for (VQ::u64 index : boxSelectData->m_selectedBeforeBoxSelect)
            {
                if (index < m_selectionManipulators.size())
                {
                    m_selectionManipulators[index]->Select();
                }
            }
            boxSelectData->m_changedByBox.clear();
            boxSelectData->m_selectedBeforeBoxSelect.clear();
            // The selection before the drag is read from the gizmo's lookups; without a gizmo
            // nothing is selected and the list stays empty.
            if (m_translationManipulator)
            {
                for (const auto& lookup : m_translationManipulator->m_vertexLookups)
                {
                    boxSelectData->m_selectedBeforeBoxSelect.push_back(lookup.m_vertexIndex);
                }
            }
            boxSelectData->m_currentSelection = boxSelectData->m_selectedBeforeBoxSelect;
            const size_t vertexCount = VertexCount<Vertex>(GetEntityId());
            // Sized afresh at each press, because the number of vertices may have changed since
            // the last drag.
            boxSelectData->m_allVertexIndices.resize(vertexCount);
            for (size_t i = 0; i < vertexCount; ++i)
            {
                boxSelectData->m_allVertexIndices[i] = i;
            }
        });
        m_editorBoxSelect.InstallMouseMove([this, boxSelectData](const ViewportInteraction::MouseInteractionEvent& mouseInteraction) {
            DoBoxSelect<Vertex>(GetEntityId(), *boxSelectData, mouseInteraction.m_mouseInteraction.m_keyboardModifiers,
                mouseInteraction.m_mouseInteraction.m_interactionId.m_viewportId, m_editorBoxSelect, m_selectionManipulators);
        });
        m_editorBoxSelect.InstallLeftMouseUp([this, boxSelectData]() { CommitBoxSelect(*boxSelectData); });
        m_editorBoxSelect.InstallDisplayScene(
            [this, boxSelectData](const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests&) {
                // Pressing or releasing Ctrl mid-drag takes effect without moving the mouse, in the viewport whose
                // camera the rectangle was drawn with: one selection serves every viewport, and another one's frame
                // would judge the rectangle with its own camera.
                const ViewportInteraction::KeyboardModifiers modifiers = ViewportInteraction::QueryKeyboardModifiers();
                if (m_editorBoxSelect.IsBoxViewport(viewportInfo.m_viewportId) && modifiers != m_editorBoxSelect.PreviousModifiers())
                {
                    DoBoxSelect<Vertex>(
                        GetEntityId(), *boxSelectData, modifiers, viewportInfo.m_viewportId, m_editorBoxSelect, m_selectionManipulators);
                }
            });
    }

    // Turns the result of a finished box drag into gizmo lookups. Additions extend the gizmo or
    // create it, removals shrink or release it; afterwards handle registration is adjusted to the
    // number selected, the gizmo is centred and the drag's lists are emptied for the next press.
    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::CommitBoxSelect(BoxSelectData& boxSelectData)
    {
        const VQ::EntityId entityId = GetEntityId();
        const auto handle = [this](VQ::u64 index) -> SelectionManipulator* {
            return index < m_selectionManipulators.size() ? m_selectionManipulators[index].get() : nullptr;
        };
        if (boxSelectData.m_adding)
        {
            for (VQ::u64 index : boxSelectData.m_changedByBox)
            {
                Vertex vertex;
                // A vertex that can no longer be read at the release is not added to the gizmo.
                if (!ReadVertex(entityId, index, vertex))
                {
                    continue;
                }
                // With vertices 3, 4 and 6 added to an empty selection, 3 creates the gizmo and 4
                // and 6 take this branch.
                if (m_translationManipulator)
                {
                    m_translationManipulator->m_vertexLookups.push_back({ vertex, VQ::Vector3::CreateZero(), static_cast<size_t>(index) });
                }
                else
                {
                    CreateTranslationManipulator(m_entityComponentIdPair, m_manipulatorManagerId, vertex, index);
                    if (auto* selection = handle(index))
                    {
                        // The box had already selected this handle, and creating the gizmo toggled
                        // it off; this selects it again.
                        selection->Select();
                    }
                }
            }
        }
        else if (m_translationManipulator)
        {
            auto& lookups = m_translationManipulator->m_vertexLookups;
            for (VQ::u64 index : boxSelectData.m_changedByBox)
            {
                const auto found = std::find_if(
                    lookups.begin(), lookups.end(), [index](const auto& lookup) { return lookup.m_vertexIndex == index; });
                // An index the gizmo does not hold has nothing to remove.
                if (found == lookups.end())
                {
                    continue;
                }
                lookups.erase(found);
                // A vertex that was selected alone has its handle unregistered; once it is no
                // longer selected, it needs the handle back to be clickable.
                if (auto* selection = handle(index); selection && !selection->Registered())
                {
                    selection->Register(m_manipulatorManagerId);
                }
            }
            // A gizmo must not remain without vertices, so removing the last one ends the
            // selection.
            if (lookups.empty())
            {
                ClearSelected();
            }
        }

        // With several vertices selected, their handles must be clickable so that Ctrl-click can
        // take one out. If vertex 2 was selected alone and the box adds 5, handle 2 was
        // unregistered until now and is registered again here.
        if (boxSelectData.m_currentSelection.size() >= 2)
        {
            for (VQ::u64 index : boxSelectData.m_currentSelection)
            {
                if (auto* selection = handle(index); selection && !selection->Registered())
                {
                    selection->Register(m_manipulatorManagerId);
                }
            }
        }
        else if (boxSelectData.m_currentSelection.size() == 1)
        {
            if (auto* selection = handle(boxSelectData.m_currentSelection.front()))
            {
                // A vertex just added as the sole selection has its handle unregistered, leaving
                // the gizmo alone at that spot, as after a click.
                if (boxSelectData.m_adding)
                {
                    selection->Unregister();
                }
                else
                {
                    selection->Register(m_manipulatorManagerId);
                }
            }
        }

        // The set of selected vertices may have changed, so the gizmo moves to their new centre.
        RefreshTranslationManipulator();
        // A drag that changed no vertex does not trigger the action updater.
        if (!boxSelectData.m_changedByBox.empty())
        {
            OnVertexSelectionCountChanged();
        }
        boxSelectData.m_selectedBeforeBoxSelect.clear();
        boxSelectData.m_currentSelection.clear();
        boxSelectData.m_changedByBox.clear();
        boxSelectData.m_allVertexIndices.clear();
    }

    // Undoes Create: display events stop first, then handles, gizmo and hover selection go, and
    // the state is reset. Running it on an already emptied selection finds nothing to unregister.
    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::Destroy()
    {
        VqFramework::ViewportDebugDisplayEventBus::Handler::BusDisconnect();
        VqFramework::EntityDebugDisplayEventBus::Handler::BusDisconnect();
        for (auto& selectionManipulator : m_selectionManipulators)
        {
            // The manager holds a reference of its own, so clearing the list without unregistering
            // would leave the handles alive in the viewport.
            selectionManipulator->Unregister();
        }
        m_selectionManipulators.clear();
        if (m_translationManipulator)
        {
            m_translationManipulator->m_translationManipulators.Unregister();
            m_translationManipulator.reset();
        }
        m_batchMovementInProgress = false; // a drag of the gizmo just released ends with it
        m_hoverSelection.reset();
        // The next Create starts as a fresh selection does: left translating, it would have no gizmo and offer the
        // translating state's actions until the next click. Last, as the action refresh may re-enter or destroy it.
        m_worldSpaceShown = false;
        SetState(State::Selecting);
    }

    // Replaces whatever was selected by this one vertex and places a new gizmo on it. Further
    // vertices are added to its lookups by the callers, not here.
    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::CreateTranslationManipulator(const VQ::EntityComponentIdPair& entityComponentIdPair,
        ManipulatorManagerId managerId, const Vertex& vertex, size_t vertexIndex)
    {
        // Must come first: it deselects and registers the old vertices' handles and releases the
        // old gizmo. Run after the toggle below, it could undo the new selection when the same
        // vertex was selected before.
        ClearSelected();
        if (vertexIndex < m_selectionManipulators.size())
        {
            // The handle would sit under the gizmo and compete for the same clicks, so it is taken
            // out while the vertex is selected alone.
            m_selectionManipulators[vertexIndex]->Unregister();
            m_selectionManipulators[vertexIndex]->ToggleSelected();
        }

        const VQ::EntityId entityId = entityComponentIdPair.GetEntityId();
        m_translationManipulator = VQStd::make_shared<IndexedTranslationManipulator<Vertex>>(
            m_dimensions, vertexIndex, vertex, WorldFromLocalWithUniformScale(entityId), GetNonUniformScale(entityId));
        TranslationManipulators& gizmo = m_translationManipulator->m_translationManipulators;
        gizmo.SetLineBoundWidth(ManipulatorLineBoundWidth(AllViewports));
        // The owner's configurator runs on the new gizmo before it is placed and registered.
        m_configuratorFn(&gizmo);
        gizmo.SetLocalPosition(VertexAsPosition(vertex));

        // A generic lambda, because the linear, planar and surface parts each pass their own
        // action type; one body serves the three.
        const auto beginMovement = [this, entityId](const auto&) {
            // The gizmo takes a press during its own drag as the drag starting over: the movement in progress
            // goes on as the new one, and the one release that comes ends it.
            if (!m_batchMovementInProgress)
            {
                BeginBatchMovement();
            }
            // Start positions are read at each press, since the vertices may have moved since the
            // gizmo was made. It runs for a repeated press too, because the new drag counts its
            // offsets from the new press.
            InitializeVertexLookup(*m_translationManipulator, entityId);
        };
        const auto endMovement = [this](const auto&) { EndBatchMovement(); };
        gizmo.InstallLinearManipulatorMouseDownCallback(beginMovement);
        gizmo.InstallPlanarManipulatorMouseDownCallback(beginMovement);
        gizmo.InstallSurfaceManipulatorMouseDownCallback(beginMovement);
        // The three move callbacks differ just in the action's field names; each passes the
        // gizmo's start position and an offset measured from it.
        gizmo.InstallLinearManipulatorMouseMoveCallback([this](const LinearManipulator::Action& action) {
            UpdateManipulatorsAndVerticesFromOffset(*m_translationManipulator, action.m_start.m_localPosition, action.m_current.m_localPositionOffset);
        });
        gizmo.InstallPlanarManipulatorMouseMoveCallback([this](const PlanarManipulator::Action& action) {
            UpdateManipulatorsAndVerticesFromOffset(*m_translationManipulator, action.m_start.m_localPosition, action.m_current.m_localOffset);
        });
        gizmo.InstallSurfaceManipulatorMouseMoveCallback([this](const SurfaceManipulator::Action& action) {
            UpdateManipulatorsAndVerticesFromOffset(*m_translationManipulator, action.m_start.m_localPosition, action.m_current.m_localOffset);
        });
        gizmo.InstallLinearManipulatorMouseUpCallback(endMovement);
        gizmo.InstallPlanarManipulatorMouseUpCallback(endMovement);
        gizmo.InstallSurfaceManipulatorMouseUpCallback(endMovement);

        gizmo.Register(managerId);
        gizmo.AddEntityComponentIdPair(entityComponentIdPair);
        // Enters the state in which HandleMouse accepts the snap and the double-click.
        SetState(State::Translating);
    }

    // Handles a click on a vertex's handle. With vertex 2 selected, Ctrl-click on 5 gives lookups
    // 2 and 5 with both handles registered and the gizmo between them. Ctrl-click on 5 again
    // leaves 2, whose handle is unregistered. Without Ctrl, or with nothing selected yet, the
    // clicked vertex becomes the whole selection.
    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::SelectionManipulatorSelectCallback(size_t vertexIndex,
        const ViewportInteraction::MouseInteraction& interaction, const VQ::EntityComponentIdPair& entityComponentIdPair,
        ManipulatorManagerId managerId)
    {
        Vertex vertex;
        ReadVertex(entityComponentIdPair.GetEntityId(), vertexIndex, vertex);
        if (m_translationManipulator && interaction.m_keyboardModifiers.Ctrl() && vertexIndex < m_selectionManipulators.size())
        {
            auto& lookups = m_translationManipulator->m_vertexLookups;
            // The handle of a vertex that was selected alone is unregistered; it is put back
            // before the selection grows. The case of a single remaining vertex is handled further
            // down.
            for (const auto& lookup : lookups)
            {
                if (lookup.m_vertexIndex < m_selectionManipulators.size())
                {
                    m_selectionManipulators[lookup.m_vertexIndex]->Register(managerId);
                }
            }
            SelectionManipulator& clicked = *m_selectionManipulators[vertexIndex];
            // Read before the toggle below, so it still tells the state the vertex had when it was
            // clicked.
            if (clicked.Selected())
            {
                const auto found = std::find_if(
                    lookups.begin(), lookups.end(), [vertexIndex](const auto& lookup) { return lookup.m_vertexIndex == vertexIndex; });
                if (found != lookups.end())
                {
                    lookups.erase(found);
                }
            }
            else
            {
                lookups.push_back({ vertex, VQ::Vector3::CreateZero(), vertexIndex });
            }
            // A single selected vertex leaves the gizmo alone at it.
            if (lookups.size() == 1 && lookups.front().m_vertexIndex < m_selectionManipulators.size())
            {
                m_selectionManipulators[lookups.front().m_vertexIndex]->Unregister();
            }
            // Keeps the handle's state in step with the lookups changed above.
            clicked.ToggleSelected();
            // Moves the gizmo to the centre of the changed selection.
            RefreshLocal();
        }
        else
        {
            CreateTranslationManipulator(entityComponentIdPair, managerId, vertex, vertexIndex);
        }
        OnVertexSelectionCountChanged();
    }

    // Deselects everything and returns to the selecting state. It is also the first step of
    // creating a gizmo, so it must cope with nothing being selected.
    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::ClearSelected()
    {
        // A box drag in progress would otherwise give the cleared vertices back their selected handles when it is
        // recomputed (Ctrl pressed or released), though the gizmo no longer holds them: it goes on from nothing.
        if (m_boxSelectData)
        {
            BoxSelectData& box = *m_boxSelectData;
            // Vertices the box itself added stay: with 2 selected before and 5 added, the current
            // selection goes from 2 and 5 to just 5.
            for (VQ::u64 index : box.m_selectedBeforeBoxSelect)
            {
                box.m_currentSelection.erase(
                    std::remove(box.m_currentSelection.begin(), box.m_currentSelection.end(), index), box.m_currentSelection.end());
            }
            box.m_selectedBeforeBoxSelect.clear();
        }
        if (m_translationManipulator)
        {
            for (const auto& lookup : m_translationManipulator->m_vertexLookups)
            {
                if (lookup.m_vertexIndex < m_selectionManipulators.size())
                {
                    // Brings the handles back so that the vertices can be clicked again, including
                    // one whose handle was out while it was selected alone.
                    m_selectionManipulators[lookup.m_vertexIndex]->Register(m_manipulatorManagerId);
                    m_selectionManipulators[lookup.m_vertexIndex]->Deselect();
                }
            }
            // Unregistered before the pointer is dropped, because the manager would otherwise keep
            // the gizmo in the viewport.
            m_translationManipulator->m_translationManipulators.Unregister();
            m_translationManipulator.reset();
            // A drag of the gizmo just released (Escape mid-drag) never sees its mouse-up: its movement ends here,
            // or every later refresh would be ignored and the next drag refused.
            if (m_batchMovementInProgress)
            {
                EndBatchMovement();
            }
        }
        if (m_hoverSelection)
        {
            m_hoverSelection->Register(m_manipulatorManagerId);
        }
        SetState(State::Selecting);
    }

    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::SetState(State state)
    {
        // Calls that change nothing are silent, so ClearSelected in the selecting state causes no
        // refresh. The new state is stored before the broadcast, so a listener that rebuilds its
        // actions sees it.
        if (state != m_state)
        {
            m_state = state;
            ComponentModeFramework::ComponentModeSystemRequestBus::Broadcast(&ComponentModeFramework::ComponentModeSystemRequests::RefreshActions);
        }
    }

    // While the flag is up RefreshLocal does nothing, so a container that reports each moved
    // vertex does not shift the gizmo in the middle of a drag.
    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::BeginBatchMovement()
    {
        VQ_Assert(!m_batchMovementInProgress, "Cannot begin a batch movement while one is already in progress");
        m_batchMovementInProgress = true;
    }

    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::EndBatchMovement()
    {
        VQ_Assert(m_batchMovementInProgress, "Cannot end a batch movement while one is not active");
        // Lowered before the refreshes below, so a RefreshLocal reached from them is not ignored.
        m_batchMovementInProgress = false;
        if (m_hoverSelection)
        {
            m_hoverSelection->Refresh();
        }
        SetBoundsDirty();
    }

    // Writes start plus offset for each selected vertex. The offset counts from the press, so
    // moves do not accumulate: a vertex that started at x = 1 goes to 1.5 for an offset of 0.5 and
    // then to 1.7 for 0.7, not 2.2.
    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::UpdateManipulatorsAndVerticesFromOffset(IndexedTranslationManipulator<Vertex>& translationManipulator,
        const VQ::Vector3& localManipulatorStartPosition, const VQ::Vector3& localManipulatorOffset)
    {
        const VQ::EntityId entityId = GetEntityId();
        // The container told of a moved vertex may clear or rebuild this selection from there, which releases the
        // manipulator whose lookups are walked here: it stays until the whole move has reached the container.
        const VQStd::shared_ptr<IndexedTranslationManipulator<Vertex>> keepAlive =
            m_translationManipulator.get() == &translationManipulator ? m_translationManipulator : nullptr;
        auto& lookups = translationManipulator.m_vertexLookups;
        // Walked by index with the size read on every pass, because the container may change the
        // lookups while it is being told of a vertex.
        for (size_t lookupIndex = 0; lookupIndex < lookups.size(); ++lookupIndex)
        {
            lookups[lookupIndex].m_offset = localManipulatorOffset;
            // Copied before the container is called, since the lookup may have moved or gone by
            // the time the handle is updated.
            const size_t vertexIndex = lookups[lookupIndex].m_vertexIndex;
            // The sum is made in three dimensions and then cut to the vertex type, so a 2-D vertex
            // ignores an offset along z.
            const Vertex position = PositionAsVertex<Vertex>(VertexAsPosition(lookups[lookupIndex].m_startPosition) + localManipulatorOffset);
            bool updated = false;
            VQ::FixedVerticesRequestBus<Vertex>::EventResult(updated, entityId, &VQ::FixedVertices<Vertex>::UpdateVertex, vertexIndex, position);
            // Checked after the container was told, as the handles may have been cleared from
            // there.
            if (vertexIndex < m_selectionManipulators.size())
            {
                m_selectionManipulators[vertexIndex]->SetLocalPosition(VertexAsPosition(position));
            }
        }
        translationManipulator.m_translationManipulators.SetLocalPosition(localManipulatorStartPosition + localManipulatorOffset);
        // From a copy: the owner may install another callback from inside this one.
        if (const VQStd::function<void()> callback = m_vertexPositionsUpdatedCallback)
        {
            callback();
        }
    }

    // Brings handles, gizmo and hover selection back to the positions stored in the container. It
    // adds and removes no handles, so a change in the number of vertices needs a new Create.
    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::RefreshLocal()
    {
        // During a movement the drag itself places the handles and the gizmo, and the release does
        // the remaining refreshing.
        if (m_batchMovementInProgress)
        {
            return;
        }
        const VQ::EntityId entityId = GetEntityId();
        for (size_t index = 0; index < m_selectionManipulators.size(); ++index)
        {
            Vertex vertex;
            if (ReadVertex(entityId, index, vertex))
            {
                m_selectionManipulators[index]->SetLocalPosition(VertexAsPosition(vertex));
            }
        }
        RefreshTranslationManipulator();
        if (m_hoverSelection)
        {
            m_hoverSelection->Refresh();
        }
        SetBoundsDirty();
    }

    // Puts the gizmo at the centre of the box around the selected vertices, which is not their
    // average: x values of 0, 1 and 10 give 5, not 3.67.
    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::RefreshTranslationManipulator()
    {
        if (!m_translationManipulator || m_translationManipulator->m_vertexLookups.empty())
        {
            return;
        }
        constexpr float Largest = std::numeric_limits<float>::max();
        // The box starts inverted, so the first vertex read sets both corners whatever its sign.
        VQ::Vector3 minimum(Largest);
        VQ::Vector3 maximum(-Largest);
        bool anyRead = false;
        for (const auto& lookup : m_translationManipulator->m_vertexLookups)
        {
            Vertex vertex;
            if (ReadVertex(GetEntityId(), lookup.m_vertexIndex, vertex))
            {
                minimum = minimum.GetMin(VertexAsPosition(vertex));
                maximum = maximum.GetMax(VertexAsPosition(vertex));
                anyRead = true;
            }
        }
        // With no vertex read the box is still inverted and its centre infinite: the gizmo keeps its place.
        if (anyRead)
        {
            m_translationManipulator->m_translationManipulators.SetLocalPosition(minimum + (maximum - minimum) * 0.5f);
        }
    }

    // Follows a change of the entity's transform or non-uniform scale. Local positions stay valid,
    // so just the space they are shown in is replaced.
    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::RefreshSpace(const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale)
    {
        for (auto& selectionManipulator : m_selectionManipulators)
        {
            selectionManipulator->SetSpace(worldFromLocal);
            selectionManipulator->SetNonUniformScale(nonUniformScale);
        }
        if (m_translationManipulator)
        {
            m_translationManipulator->m_translationManipulators.SetSpace(worldFromLocal);
            m_translationManipulator->m_translationManipulators.SetNonUniformScale(nonUniformScale);
        }
        if (m_hoverSelection)
        {
            m_hoverSelection->SetSpace(worldFromLocal);
            m_hoverSelection->SetNonUniformScale(nonUniformScale);
            // Refreshed after both the space and the scale are set, so that it does not work with
            // one old value and one new.
            m_hoverSelection->Refresh();
        }
        SetBoundsDirty();
    }

    // Marks handles, gizmo and hover selection together, because each keeps its own bounds and a
    // move or a change of space affects them all.
    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::SetBoundsDirty()
    {
        for (auto& selectionManipulator : m_selectionManipulators)
        {
            selectionManipulator->SetBoundsDirty();
        }
        if (m_translationManipulator)
        {
            m_translationManipulator->m_translationManipulators.SetBoundsDirty();
        }
        if (m_hoverSelection)
        {
            m_hoverSelection->SetBoundsDirty();
        }
    }

    // Returns true when the event was used up, which happens for the snap and for the double-click
    // that clears the selection.
    template<typename Vertex>
    bool EditorVertexSelectionBase<Vertex>::HandleMouse(const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        // Box selection sees every event, in both states, and its handling does not affect the
        // returned value.
        m_editorBoxSelect.HandleMouseInteraction(mouseInteraction);
        // Without a selection there is nothing to snap or clear.
        if (m_state != State::Translating)
        {
            return false;
        }
        const ViewportInteraction::MouseInteraction& interaction = mouseInteraction.m_mouseInteraction;
        if (interaction.m_mouseButtons.Middle() && mouseInteraction.m_mouseEvent == ViewportInteraction::MouseEvent::Down)
        {
            if (interaction.m_keyboardModifiers.Ctrl() && interaction.m_keyboardModifiers.Shift())
            {
                SnapVerticesToSurface(mouseInteraction);
                return true;
            }
            // A middle press without both modifiers is left for others to handle.
            return false;
        }
        if (interaction.m_mouseButtons.Left() && mouseInteraction.m_mouseEvent == ViewportInteraction::MouseEvent::DoubleClick)
        {
            ClearSelected();
            return true;
        }
        return false;
    }

    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::SnapVerticesToSurface(const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        VQ::Transform worldFromLocal = VQ::Transform::CreateIdentity();
        VQ::TransformBus::EventResult(worldFromLocal, GetEntityId(), &VQ::TransformInterface::GetWorldTM);
        // An entity scaled to nothing (or by a non-number) has no inverse transform: no point of the world has a
        // place in its space, so nothing is snapped rather than every vertex sent to infinity.
        const float scale = worldFromLocal.GetUniformScale();
        // The reciprocal is tested as well as the scale: for 0 it is infinite, and for a tiny
        // scale such as 1e-39 it overflows a float. The return comes before the undo batch, so a
        // refused snap leaves no empty undo step.
        if (!(std::isfinite(scale) && std::isfinite(1.0f / scale)))
        {
            return;
        }

        // Lives until the end of the method, so the move and the notifications after it fall
        // within one undo step.
        ScopedUndoBatch undoBatch("Snap to Surface");
        ScopedUndoBatch::MarkEntityDirty(GetEntityId());

        const ViewportInteraction::MouseInteraction& interaction = mouseInteraction.m_mouseInteraction;
        const VQ::Vector3 worldSurfacePosition = FindClosestPickIntersection(interaction.m_interactionId.m_viewportId,
            interaction.m_mousePick.m_screenCoordinates, SnapRayLength, GetDefaultEntityPlacementDistance());
        // Vertices are stored in the entity's space, so the world hit is taken back through the
        // inverse transform.
        SetSelectedPosition(worldFromLocal.GetInverse().TransformPoint(worldSurfacePosition));

        OnEntityComponentPropertyChanged(m_entityComponentIdPair);
        ToolsApplicationEventBus::Broadcast(
            &ToolsApplicationEvents::InvalidatePropertyDisplayForComponent, m_entityComponentIdPair, PropertyModificationRefreshLevel::RefreshValues);
    }

    // Moves the selection as a whole so that the gizmo's position lands on the target. With the
    // gizmo at x = 1 between vertices at 0 and 2, a target of 4 gives an offset of 3; the vertices
    // go to 3 and 5, whose centre is 4.
    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::SetSelectedPosition(const VQ::Vector3& localPosition)
    {
        if (!m_translationManipulator)
        {
            return;
        }
        // Set while the gizmo is held (a snap pressed during its drag), the move belongs to the drag's movement:
        // one begun here would be refused, and ending it would end the drag's before its release.
        const bool ownMovement = !m_batchMovementInProgress;
        if (ownMovement)
        {
            BeginBatchMovement();
        }
        // Start positions are read anew, as the offset below is measured from where the vertices
        // are now, not from the last press.
        InitializeVertexLookup(*m_translationManipulator, GetEntityId());
        const VQ::Vector3 target = InVertexPlane<Vertex>(localPosition);
        const VQ::Vector3 offset = InVertexPlane<Vertex>(target - m_translationManipulator->m_translationManipulators.GetLocalTransform().GetTranslation());
        UpdateManipulatorsAndVerticesFromOffset(*m_translationManipulator, target, offset);
        // The gizmo is placed again from the stored vertices, so it ends at their centre whatever
        // the container made of the move.
        RefreshTranslationManipulator();
        // The positions-updated callback may have cleared the selection, which already ended the movement.
        if (ownMovement && m_batchMovementInProgress)
        {
            EndBatchMovement();
        }
    }

    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::DisplayEntityViewport(
        const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        m_editorBoxSelect.DisplayScene(viewportInfo, debugDisplay);
        // A 2-D selection does not switch its gizmo between world and local axes, so the call is
        // compiled for Vector3 alone.
        if constexpr (std::is_same_v<Vertex, VQ::Vector3>)
        {
            UpdateManipulatorSpace(viewportInfo);
        }
    }

    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::DisplayViewport2d(
        const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        m_editorBoxSelect.Display2d(viewportInfo, debugDisplay);
    }

    template<typename Vertex>
    void EditorVertexSelectionBase<Vertex>::UpdateManipulatorSpace(const VqFramework::ViewportInfo& viewportInfo)
    {
        bool worldSpaceShown = false;
        ViewportInteraction::MainEditorViewportInteractionRequestBus::EventResult(
            worldSpaceShown, viewportInfo.m_viewportId, &ViewportInteraction::MainEditorViewportInteractionRequests::WorldSpaceShown);
        // During a drag the remembered flag is left as it is, so the difference remains and the
        // switch is applied on the first frame after the release.
        if (m_translationManipulator && !m_translationManipulator->m_translationManipulators.PerformingAction() &&
            worldSpaceShown != m_worldSpaceShown)
        {
            const VQ::Transform worldFromLocal = WorldFromLocalWithUniformScale(GetEntityId());
            // The conjugate of the entity's rotation cancels it: for an entity turned 90 degrees
            // about z, the gizmo gets -90 degrees locally and its axes line up with the world's.
            m_translationManipulator->m_translationManipulators.SetLocalOrientation(
                worldSpaceShown ? worldFromLocal.GetRotation().GetNormalized().GetConjugate() : VQ::Quaternion::CreateIdentity());
            m_worldSpaceShown = worldSpaceShown;
        }
    }

    // The template bodies live in this source file, so other sources can link just the types
    // instantiated here; a further vertex type needs its own lines.
    template class IndexedTranslationManipulator<VQ::Vector2>;
    template class IndexedTranslationManipulator<VQ::Vector3>;
    template void InitializeVertexLookup<VQ::Vector2>(IndexedTranslationManipulator<VQ::Vector2>&, VQ::EntityId);
    template void InitializeVertexLookup<VQ::Vector3>(IndexedTranslationManipulator<VQ::Vector3>&, VQ::EntityId);
    template void DoBoxSelect<VQ::Vector2>(VQ::EntityId, BoxSelectData&, ViewportInteraction::KeyboardModifiers, int, const EditorBoxSelect&,
        const VQStd::vector<VQStd::shared_ptr<SelectionManipulator>>&);
    template void DoBoxSelect<VQ::Vector3>(VQ::EntityId, BoxSelectData&, ViewportInteraction::KeyboardModifiers, int, const EditorBoxSelect&,
        const VQStd::vector<VQStd::shared_ptr<SelectionManipulator>>&);
    template class EditorVertexSelectionBase<VQ::Vector2>;
    template class EditorVertexSelectionBase<VQ::Vector3>;
} // namespace VqToolsFramework

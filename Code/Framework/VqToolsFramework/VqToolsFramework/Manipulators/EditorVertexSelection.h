#pragma once
// What every vertex selection shares while the vertices of a component's
// vertex container are edited in the viewport: one clickable handle per
// vertex, the selection model (clicks, Ctrl-clicks, box drags, double
// clicks), one translation gizmo over the selected vertices whose drags move
// all of them by the same offset and write them back to the container at
// once, snapping to the surface under the cursor, an optional hover selection
// for inserting vertices, and the keyboard overrides of the two states.
// Subclasses give each handle its look and click behaviour and fill the
// overrides. The selection keeps no copy of the vertices: it reads and writes
// the container through its bus every time. Its owner keeps it current
// (RefreshLocal, RefreshSpace, or Destroy and Create when the count changes).
// A 2-D vertex (x, y) stands at (x, y, 0); only x and y are written back.

#include <VqToolsFramework/Manipulators/HoverSelection.h>
#include <VqToolsFramework/Manipulators/SelectionManipulator.h>
#include <VqToolsFramework/Manipulators/TranslationManipulators.h>
#include <VqToolsFramework/ViewportSelection/ActionOverrideRequestBus.h>
#include <VqToolsFramework/ViewportSelection/EditorBoxSelect.h>

#include <VqFramework/Entity/EntityDebugDisplayBus.h>

#include <VqCore/Math/VertexContainerInterface.h>

#include <array>

namespace VqToolsFramework
{
    //! Gives every new translation gizmo of a selection its axes and look.
    using TranslationManipulatorConfiguratorFn = void (*)(TranslationManipulators*);

    //! The selected vertices, in the order they were selected, and the gizmo that moves them.
    template<typename Vertex>
    class IndexedTranslationManipulator
    {
    public:
        VQ_CLASS_ALLOCATOR(IndexedTranslationManipulator, VQ::SystemAllocator)

        struct VertexLookup
        {
            Vertex m_startPosition; //!< where the vertex was when the current movement began
            VQ::Vector3 m_offset = VQ::Vector3::CreateZero(); //!< of the current movement
            size_t m_vertexIndex = 0;
        };

        IndexedTranslationManipulator(TranslationManipulators::Dimensions dimensions, size_t vertexIndex, const Vertex& position,
            const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale);

        void ForEachVertexLookup(const VQStd::function<void(VertexLookup&)>& fn);

        VQStd::vector<VertexLookup> m_vertexLookups;
        TranslationManipulators m_translationManipulators;
    };

    //! Starts a movement: every lookup whose vertex can be read starts from it with a zero offset.
    template<typename Vertex>
    void InitializeVertexLookup(IndexedTranslationManipulator<Vertex>& translationManipulator, VQ::EntityId entityId);

    //! Re-evaluates the enabled state of the vertex selection actions.
    void OnVertexSelectionCountChanged();

    //! The bookkeeping of one box drag, shared by the box select's callbacks.
    struct BoxSelectData
    {
        VQStd::vector<VQ::u64> m_selectedBeforeBoxSelect;
        VQStd::vector<VQ::u64> m_currentSelection;
        VQStd::vector<VQ::u64> m_changedByBox; //!< in the order the rectangle changed them
        VQStd::vector<VQ::u64> m_allVertexIndices;
        bool m_adding = true; //!< false while the drag removes (Ctrl held)
    };

    //! Brings the handles' selected flags in line with the rectangle: adding without Ctrl, removing with it.
    template<typename Vertex>
    void DoBoxSelect(VQ::EntityId entityId, BoxSelectData& boxSelectData, ViewportInteraction::KeyboardModifiers keyboardModifiers, int viewportId,
        const EditorBoxSelect& editorBoxSelect, const VQStd::vector<VQStd::shared_ptr<SelectionManipulator>>& selectionManipulators);

    template<typename Vertex>
    class EditorVertexSelectionBase
        : public VqFramework::EntityDebugDisplayEventBus::Handler
        , public VqFramework::ViewportDebugDisplayEventBus::Handler
    {
    public:
        enum class State
        {
            Selecting = 0, //!< nothing selected, no gizmo
            Translating = 1, //!< a gizmo over the selection (its list may have become empty through Ctrl-clicks)
        };

        EditorVertexSelectionBase() = default;
        EditorVertexSelectionBase(const EditorVertexSelectionBase&) = delete;
        EditorVertexSelectionBase& operator=(const EditorVertexSelectionBase&) = delete;
        ~EditorVertexSelectionBase() override;

        //! The configurator must not be null.
        void Create(const VQ::EntityComponentIdPair& entityComponentIdPair, ManipulatorManagerId managerId,
            VQStd::unique_ptr<HoverSelection> hoverSelection, TranslationManipulators::Dimensions dimensions,
            TranslationManipulatorConfiguratorFn translationManipulatorConfigurator);
        void Destroy();

        void ClearSelected();
        //! Re-reads every vertex; does nothing during a batch movement.
        void RefreshLocal();
        void RefreshSpace(const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale);
        //! Centres the gizmo on the box around the selected vertices.
        void RefreshTranslationManipulator();
        void SetBoundsDirty();
        //! True when the event was consumed.
        virtual bool HandleMouse(const ViewportInteraction::MouseInteractionEvent& mouseInteraction);
        //! Moves the selection rigidly so that the gizmo lands on the local position.
        void SetSelectedPosition(const VQ::Vector3& localPosition);
        void SnapVerticesToSurface(const ViewportInteraction::MouseInteractionEvent& mouseInteraction);
        //! The overrides of the current state.
        VQStd::vector<ActionOverride> ActionOverrides() const { return m_actionOverrides[static_cast<size_t>(m_state)]; }
        void SetVertexPositionsUpdatedCallback(const VQStd::function<void()>& callback) { m_vertexPositionsUpdatedCallback = callback; }

        const VQ::EntityComponentIdPair& GetEntityComponentIdPair() const { return m_entityComponentIdPair; }
        VQ::EntityId GetEntityId() const { return m_entityComponentIdPair.GetEntityId(); }
        VQ::ComponentId GetComponentId() const { return m_entityComponentIdPair.GetComponentId(); }
        ManipulatorManagerId GetManipulatorManagerId() const { return m_manipulatorManagerId; }
        TranslationManipulators::Dimensions Dimensions() const { return m_dimensions; }
        TranslationManipulatorConfiguratorFn ConfiguratorFn() const { return m_configuratorFn; }
        State GetState() const { return m_state; }
        const VQStd::vector<VQStd::shared_ptr<SelectionManipulator>>& SelectionManipulators() const { return m_selectionManipulators; }
        IndexedTranslationManipulator<Vertex>* TranslationManipulator() const { return m_translationManipulator.get(); }
        EditorBoxSelect& BoxSelect() { return m_editorBoxSelect; }

        // EntityDebugDisplayEvents
        void DisplayEntityViewport(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay) override;

    protected:
        //! Gives the handle of vertex `vertexIndex` its views and its click callback.
        virtual void SetupSelectionManipulator(const VQStd::shared_ptr<SelectionManipulator>& selectionManipulator,
            const VQ::EntityComponentIdPair& entityComponentIdPair, ManipulatorManagerId managerId, size_t vertexIndex) = 0;
        //! Fills m_actionOverrides.
        virtual void PrepareActions() = 0;

        // ViewportDebugDisplayEvents
        void DisplayViewport2d(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay) override;

        //! Makes the vertex the only selected one, with a new gizmo at it.
        void CreateTranslationManipulator(const VQ::EntityComponentIdPair& entityComponentIdPair, ManipulatorManagerId managerId,
            const Vertex& vertex, size_t vertexIndex);
        //! What a left click on a handle does: select it alone, or toggle it with Ctrl.
        void SelectionManipulatorSelectCallback(size_t vertexIndex, const ViewportInteraction::MouseInteraction& interaction,
            const VQ::EntityComponentIdPair& entityComponentIdPair, ManipulatorManagerId managerId);
        void SetState(State state);
        void BeginBatchMovement();
        void EndBatchMovement();
        //! Every selected vertex to its start plus the offset, written back at once; the gizmo to start plus offset.
        void UpdateManipulatorsAndVerticesFromOffset(
            IndexedTranslationManipulator<Vertex>& translationManipulator, const VQ::Vector3& localManipulatorStartPosition,
            const VQ::Vector3& localManipulatorOffset);

        VQStd::unique_ptr<HoverSelection> m_hoverSelection;
        VQStd::shared_ptr<IndexedTranslationManipulator<Vertex>> m_translationManipulator;
        VQStd::vector<VQStd::shared_ptr<SelectionManipulator>> m_selectionManipulators;
        std::array<VQStd::vector<ActionOverride>, 2> m_actionOverrides;
        EditorBoxSelect m_editorBoxSelect;
        //! What the box drag in progress started from, which a clearing of the selection mid-drag takes away.
        VQStd::shared_ptr<BoxSelectData> m_boxSelectData;
        VQ::EntityComponentIdPair m_entityComponentIdPair;
        ManipulatorManagerId m_manipulatorManagerId;
        TranslationManipulators::Dimensions m_dimensions = TranslationManipulators::Dimensions::Three;
        TranslationManipulatorConfiguratorFn m_configuratorFn = nullptr;
        VQStd::function<void()> m_vertexPositionsUpdatedCallback;
        State m_state = State::Selecting;
        bool m_worldSpaceShown = false;
        bool m_batchMovementInProgress = false;

    private:
        void InstallBoxSelectCallbacks();
        void CommitBoxSelect(BoxSelectData& boxSelectData);
        void UpdateManipulatorSpace(const VqFramework::ViewportInfo& viewportInfo);
    };

    extern template class IndexedTranslationManipulator<VQ::Vector2>;
    extern template class IndexedTranslationManipulator<VQ::Vector3>;
    extern template class EditorVertexSelectionBase<VQ::Vector2>;
    extern template class EditorVertexSelectionBase<VQ::Vector3>;
} // namespace VqToolsFramework

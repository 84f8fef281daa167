#pragma once
// The vertex selection of a container that grows and shrinks: besides
// picking and moving, the selected vertices can be duplicated (each copy right
// after its original, the copies becoming the selection) and deleted, and an
// Alt-click deletes one vertex. At least one vertex always remains: a
// deletion that would remove them all is refused with a message box. The
// editor's vertex actions reach it through EditorVertexSelectionVariableRequests.

#include <VqToolsFramework/Manipulators/EditorVertexSelectionFixed.h>

namespace VqToolsFramework
{
    //! Addressed by the edited entity-component pair; every selection at the address hears an event.
    class EditorVertexSelectionVariableRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        using BusIdType = VQ::EntityComponentIdPair;

        virtual ~EditorVertexSelectionVariableRequests() = default;

        virtual void DuplicateSelectedVertices() = 0;
        virtual void DeleteSelectedVertices() = 0;
        virtual void ClearVertexSelection() = 0;
        virtual int GetSelectedVerticesCount() = 0;
    };
    using EditorVertexSelectionVariableRequestBus = VQ::EBus<EditorVertexSelectionVariableRequests>;

    template<typename Vertex>
    class EditorVertexSelectionVariable
        : public EditorVertexSelectionBase<Vertex>
        , private EditorVertexSelectionVariableRequestBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(EditorVertexSelectionVariable, VQ::SystemAllocator)

        using VertexLookup = typename IndexedTranslationManipulator<Vertex>::VertexLookup;

        explicit EditorVertexSelectionVariable(const VQ::EntityComponentIdPair& entityComponentIdPair);
        ~EditorVertexSelectionVariable() override;

        //! Copies of the selected vertices become the selection, with a new gizmo at their centre.
        void DuplicateSelected();
        //! Inserts a copy after each vertex of the list, renumbers the list to the copies and returns their centre.
        Vertex InsertSelectedInPlace(VQStd::vector<VertexLookup>& vertexLookups);
        //! Refused with a warning when it would remove every vertex.
        void DestroySelected();

    protected:
        void SetupSelectionManipulator(const VQStd::shared_ptr<SelectionManipulator>& selectionManipulator,
            const VQ::EntityComponentIdPair& entityComponentIdPair, ManipulatorManagerId managerId, size_t vertexIndex) override;
        void PrepareActions() override;

        // EditorVertexSelectionVariableRequests
        void DuplicateSelectedVertices() override { DuplicateSelected(); }
        void DeleteSelectedVertices() override { DestroySelected(); }
        void ClearVertexSelection() override;
        int GetSelectedVerticesCount() override;
        //! A modal information box over the active or the main window.
        virtual void ShowVertexDeletionWarning();
    };

    extern template class EditorVertexSelectionVariable<VQ::Vector2>;
    extern template class EditorVertexSelectionVariable<VQ::Vector3>;
} // namespace VqToolsFramework

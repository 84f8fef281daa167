#pragma once
// The vertex selection of a container whose vertex count never changes:
// vertices are picked, selected and moved, never added or removed. Handles
// are red spheres, opaque yellow while selected; Escape deselects.

#include <VqToolsFramework/Manipulators/EditorVertexSelection.h>
#include <VqToolsFramework/Manipulators/ManipulatorShapeViews.h>

namespace VqToolsFramework
{
    template<typename Vertex>
    class EditorVertexSelectionFixed : public EditorVertexSelectionBase<Vertex>
    {
    public:
        VQ_CLASS_ALLOCATOR(EditorVertexSelectionFixed, VQ::SystemAllocator)

    protected:
        void SetupSelectionManipulator(const VQStd::shared_ptr<SelectionManipulator>& selectionManipulator,
            const VQ::EntityComponentIdPair& entityComponentIdPair, ManipulatorManagerId managerId, size_t vertexIndex) override;
        void PrepareActions() override;
    };

    //! The identifier of the deselect override both vertex selections offer.
    inline constexpr VQ::u32 DeselectVerticesUri = 0xad9f4da7;

    //! A red sphere view of the default radius whose colour the function decides from its handle.
    VQStd::unique_ptr<ManipulatorView> CreateVertexSphereView(const ManipulatorViewSphere::DecideColorFn& decideColor);

    extern template class EditorVertexSelectionFixed<VQ::Vector2>;
    extern template class EditorVertexSelectionFixed<VQ::Vector3>;
} // namespace VqToolsFramework

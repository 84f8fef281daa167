/*
 * Gives each vertex handle its sphere view and click callback, and supplies the deselect override
 * for the state in which selected vertices are being moved. The click callback hands over to the
 * base class, which carries out the selection.
 */
#include <VqToolsFramework/Manipulators/EditorVertexSelectionFixed.h>

#include <VqToolsFramework/Manipulators/ManipulatorShapeViews.h>

namespace VqToolsFramework
{
    // Also used by the variable selection, so a change of base colour or radius here shows in both
    // kinds.
    VQStd::unique_ptr<ManipulatorView> CreateVertexSphereView(const ManipulatorViewSphere::DecideColorFn& decideColor)
    {
        return CreateManipulatorViewSphere(VQ::Color(1.0f, 0.0f, 0.0f, 1.0f), GetDefaultManipulatorSphereRadius(), decideColor, false);
    }

    template<typename Vertex>
    void EditorVertexSelectionFixed<Vertex>::SetupSelectionManipulator(const VQStd::shared_ptr<SelectionManipulator>& selectionManipulator,
        const VQ::EntityComponentIdPair& entityComponentIdPair, ManipulatorManagerId managerId, size_t vertexIndex)
    {
        // Weak: the view belongs to the handle and must not keep it alive.
        const VQStd::weak_ptr<SelectionManipulator> handle = selectionManipulator;
        ManipulatorViews views;
        views.push_back(CreateVertexSphereView([handle](const ViewportInteraction::MouseInteraction&, bool mouseOver, const VQ::Color& color) {
            const auto locked = handle.lock();
            // A selected handle returns before the hover test, so it stays opaque with or without
            // the mouse over it. If the handle is already gone, the colour falls through to the
            // unselected case.
            if (locked && locked->Selected())
            {
                return VQ::Color(1.0f, 1.0f, 0.0f, 1.0f);
            }
            VQ::Color shown = color;
            shown.SetA(mouseOver ? 1.0f : 0.5f);
            return shown;
        }));
        selectionManipulator->SetViews(std::move(views));
        // The index can be captured by value because the vertex count is fixed. The raw this means
        // the callback must not run after the selection is destroyed.
        selectionManipulator->InstallLeftMouseUpCallback(
            [this, vertexIndex, entityComponentIdPair, managerId](const ViewportInteraction::MouseInteraction& interaction) {
                this->SelectionManipulatorSelectCallback(vertexIndex, interaction, entityComponentIdPair, managerId);
            });
    }

    template<typename Vertex>
    void EditorVertexSelectionFixed<Vertex>::PrepareActions()
    {
        ActionOverride deselect;
        deselect.m_uri = VQ::Crc32(DeselectVerticesUri);
        deselect.m_keySequence = QKeySequence(Qt::Key_Escape);
        deselect.m_title = QStringLiteral("Deselect Vertex");
        deselect.m_tip = QStringLiteral("Deselect current vertex selection");
        deselect.m_callback = [this]() { this->ClearSelected(); };
        // Read when the actions are prepared, so the pair must be set by then.
        deselect.m_entityComponentIdPair = this->m_entityComponentIdPair;
        this->m_actionOverrides[static_cast<size_t>(EditorVertexSelectionBase<Vertex>::State::Translating)] = { deselect };
    }

    // The member definitions live in this source file, so each vertex type needs its instantiation
    // here and the matching extern declaration in the header.
    template class EditorVertexSelectionFixed<VQ::Vector2>;
    template class EditorVertexSelectionFixed<VQ::Vector3>;
} // namespace VqToolsFramework

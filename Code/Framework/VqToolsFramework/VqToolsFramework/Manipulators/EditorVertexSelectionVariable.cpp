/*
 * Edits the vertex container through the current selection. The gizmo's list of vertex lookups is
 * the shared record of what is selected: duplicating renumbers a copy of it and hands that to a
 * new gizmo, deleting walks it, and the selected count is its size. Requests arrive by the bus, by
 * the action overrides or by a click on a handle, and end in the same few functions. Insertions
 * and removals run from the highest index down so that pending indices stay valid.
 */
#include <VqToolsFramework/Manipulators/EditorVertexSelectionVariable.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/Manipulators/VertexContainerEditing.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>
#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <limits>

namespace VqToolsFramework
{
    namespace
    {
        template<typename Vertex>
        size_t VariableVertexCount(VQ::EntityId entityId)
        {
            // Remains zero if no container answers, and the deletion checks then refuse rather
            // than remove.
            size_t count = 0;
            VQ::VariableVerticesRequestBus<Vertex>::EventResult(count, entityId, &VQ::VariableVertices<Vertex>::Size);
            return count;
        }

        // From the highest index down, so that every insertion or removal leaves the indices still to come valid.
        template<typename Lookups>
        void SortHighestIndexFirst(Lookups& lookups)
        {
            std::sort(lookups.begin(), lookups.end(), [](const auto& lhs, const auto& rhs) { return lhs.m_vertexIndex > rhs.m_vertexIndex; });
        }
    } // namespace

    template<typename Vertex>
    EditorVertexSelectionVariable<Vertex>::EditorVertexSelectionVariable(const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        // From here on the editor's actions can reach this selection at the address of its pair.
        EditorVertexSelectionVariableRequestBus::Handler::BusConnect(entityComponentIdPair);
    }

    template<typename Vertex>
    EditorVertexSelectionVariable<Vertex>::~EditorVertexSelectionVariable()
    {
        EditorVertexSelectionVariableRequestBus::Handler::BusDisconnect();
    }

    template<typename Vertex>
    void EditorVertexSelectionVariable<Vertex>::SetupSelectionManipulator(const VQStd::shared_ptr<SelectionManipulator>& selectionManipulator,
        const VQ::EntityComponentIdPair& entityComponentIdPair, ManipulatorManagerId managerId, size_t vertexIndex)
    {
        const VQStd::weak_ptr<SelectionManipulator> handle = selectionManipulator;
        ManipulatorViews views;
        views.push_back(CreateVertexSphereView(
            [handle](const ViewportInteraction::MouseInteraction& interaction, bool mouseOver, const VQ::Color& color) {
                // Alt over a handle shows that a click would delete it.
                if (mouseOver && interaction.m_keyboardModifiers.Alt())
                {
                    return VQ::Color(0.5f, 0.5f, 0.5f, 0.5f);
                }
                const auto locked = handle.lock();
                VQ::Color shown = locked && locked->Selected() ? VQ::Color(1.0f, 1.0f, 0.0f, 1.0f) : color;
                // Unlike in the fixed selection, the hover alpha applies to selected handles too:
                // yellow is half transparent until the mouse is over it.
                shown.SetA(mouseOver ? 1.0f : 0.5f);
                return shown;
            }));
        selectionManipulator->SetViews(std::move(views));
        selectionManipulator->InstallLeftMouseUpCallback(
            [this, vertexIndex, entityComponentIdPair, managerId](const ViewportInteraction::MouseInteraction& interaction) {
                if (!interaction.m_keyboardModifiers.Alt())
                {
                    this->SelectionManipulatorSelectCallback(vertexIndex, interaction, entityComponentIdPair, managerId);
                    return;
                }
                // The last vertex is kept: with two vertices an Alt-click removes one, with one it
                // shows the warning.
                if (VariableVertexCount<Vertex>(entityComponentIdPair.GetEntityId()) <= 1)
                {
                    ShowVertexDeletionWarning();
                    return;
                }
                SafeRemoveVertex<Vertex>(entityComponentIdPair, vertexIndex);
            });
    }

    template<typename Vertex>
    void EditorVertexSelectionVariable<Vertex>::PrepareActions()
    {
        // Fills in what the overrides have in common, so the entries below differ just in
        // identifier, keys, texts and callback.
        const auto makeOverride = [this](VQ::u32 uri, const QKeySequence& keys, const char* title, const char* tip, VQStd::function<void()> callback) {
            ActionOverride actionOverride;
            actionOverride.m_uri = VQ::Crc32(uri);
            actionOverride.m_keySequence = keys;
            actionOverride.m_title = QString::fromUtf8(title);
            actionOverride.m_tip = QString::fromUtf8(tip);
            actionOverride.m_callback = std::move(callback);
            actionOverride.m_entityComponentIdPair = this->m_entityComponentIdPair;
            return actionOverride;
        };
        // The callbacks call the same functions as the bus requests, except that Escape goes
        // straight to ClearSelected without the count notification that ClearVertexSelection adds.
        this->m_actionOverrides[static_cast<size_t>(EditorVertexSelectionBase<Vertex>::State::Translating)] = {
            makeOverride(0xc24a3c41, QKeySequence(Qt::ControlModifier | Qt::Key_D), "Duplicate Vertices", "Duplicate current vertex selection",
                [this]() { DuplicateSelected(); }),
            makeOverride(0xaf5df9c7, QKeySequence(Qt::Key_Delete), "Delete Vertices", "Delete current vertex selection",
                [this]() { DestroySelected(); }),
            makeOverride(DeselectVerticesUri, QKeySequence(Qt::Key_Escape), "Deselect Vertices", "Deselect current vertex selection",
                [this]() { this->ClearSelected(); }),
        };
    }

    template<typename Vertex>
    void EditorVertexSelectionVariable<Vertex>::DuplicateSelected()
    {
        // Also guarantees that copies.front() below has an element to return.
        if (!this->m_translationManipulator || this->m_translationManipulator->m_vertexLookups.empty())
        {
            return;
        }
        ScopedUndoBatch undoBatch("Duplicate Vertices");
        ScopedUndoBatch::MarkEntityDirty(this->GetEntityId());

        // Works on its own list, since the indices are about to be renumbered and the gizmo
        // holding the original is about to be replaced.
        VQStd::vector<VertexLookup> copies = this->m_translationManipulator->m_vertexLookups;
        const Vertex centre = InsertSelectedInPlace(copies);
        // The list is sorted by now, so the front entry is the copy with the highest index.
        this->CreateTranslationManipulator(this->m_entityComponentIdPair, this->m_manipulatorManagerId, centre, copies.front().m_vertexIndex);
        // Every handle is deselected first so that the originals lose their selection and the
        // copies alone regain it below.
        for (auto& selectionManipulator : this->m_selectionManipulators)
        {
            selectionManipulator->Register(this->m_manipulatorManagerId);
            selectionManipulator->Deselect();
        }
        for (const VertexLookup& lookup : copies)
        {
            // Skips a copy that has no handle at its index.
            if (lookup.m_vertexIndex < this->m_selectionManipulators.size())
            {
                this->m_selectionManipulators[lookup.m_vertexIndex]->Select();
            }
        }
        // The new gizmo has to carry the whole list, because moving, deleting and counting all
        // read the selection from there.
        this->m_translationManipulator->m_vertexLookups = copies;
    }

    template<typename Vertex>
    Vertex EditorVertexSelectionVariable<Vertex>::InsertSelectedInPlace(VQStd::vector<VertexLookup>& vertexLookups)
    {
        SortHighestIndexFirst(vertexLookups);
        constexpr float Largest = std::numeric_limits<float>::max();
        // The bounds start inverted, so the first position replaces both. The list must not be
        // empty, or they would stay inverted and the centre would be meaningless.
        VQ::Vector3 minimum(Largest);
        VQ::Vector3 maximum(-Largest);
        for (VertexLookup& lookup : vertexLookups)
        {
            // The start position plus the offset, so a vertex that has been dragged is copied
            // where it is now.
            const Vertex position = PositionAsVertex<Vertex>(VertexAsPosition(lookup.m_startPosition) + lookup.m_offset);
            InsertVertexAfter(this->m_entityComponentIdPair, lookup.m_vertexIndex, position);
            ++lookup.m_vertexIndex;
            minimum = minimum.GetMin(VertexAsPosition(position));
            maximum = maximum.GetMax(VertexAsPosition(position));
        }
        // Each later insertion lay below the earlier copies and pushed them up by one.
        const size_t count = vertexLookups.size();
        // With vertices 1 and 3 selected, the copies are first numbered 4 and 2. The insertion
        // after 1 moved the earlier copy up, so it gains one and the result is 5 and 2.
        for (size_t k = 0; k < count; ++k)
        {
            vertexLookups[k].m_vertexIndex += count - 1 - k;
        }
        // The middle of the bounding box, not the average: positions 0, 1 and 10 along an axis
        // give 5.
        return PositionAsVertex<Vertex>((maximum - minimum) * 0.5f + minimum);
    }

    template<typename Vertex>
    void EditorVertexSelectionVariable<Vertex>::DestroySelected()
    {
        ScopedUndoBatch undoBatch("Delete Vertices");
        ScopedUndoBatch::MarkEntityDirty(this->GetEntityId());

        if (this->m_translationManipulator)
        {
            // Checked before the first removal, so a refusal leaves the vertices and the selection
            // as they were. With three vertices, selecting two is accepted and selecting three is
            // refused.
            if (VariableVertexCount<Vertex>(this->GetEntityId()) <= this->m_translationManipulator->m_vertexLookups.size())
            {
                ShowVertexDeletionWarning();
                return;
            }
            // Held so that the gizmo outlives anything the removals release.
            const auto translationManipulator = this->m_translationManipulator;
            // Removing 4 before 2 leaves index 2 pointing at the same vertex; the other way round,
            // 4 would by then name its neighbour.
            SortHighestIndexFirst(translationManipulator->m_vertexLookups);
            for (const VertexLookup& lookup : translationManipulator->m_vertexLookups)
            {
                SafeRemoveVertex<Vertex>(this->m_entityComponentIdPair, lookup.m_vertexIndex);
            }
            translationManipulator->m_translationManipulators.Unregister();
        }
        if (this->m_hoverSelection)
        {
            this->m_hoverSelection->Register(this->m_manipulatorManagerId);
        }
        // Reached without a gizmo as well, so the selection ends up in the selecting state unless
        // the deletion was refused.
        this->SetState(EditorVertexSelectionBase<Vertex>::State::Selecting);
    }

    template<typename Vertex>
    void EditorVertexSelectionVariable<Vertex>::ClearVertexSelection()
    {
        this->ClearSelected();
        // Comes after the clearing so that the notification is not sent while the old selection
        // still stands.
        OnVertexSelectionCountChanged();
    }

    template<typename Vertex>
    int EditorVertexSelectionVariable<Vertex>::GetSelectedVerticesCount()
    {
        // No gizmo means nothing is selected. IsVertexSelectionEmpty builds its answer from this
        // number.
        return this->m_translationManipulator ? static_cast<int>(this->m_translationManipulator->m_vertexLookups.size()) : 0;
    }

    template<typename Vertex>
    void EditorVertexSelectionVariable<Vertex>::ShowVertexDeletionWarning()
    {
        QWidget* parent = QApplication::activeWindow();
        if (!parent)
        {
            // Qt reports no active window when none of the application's windows has the focus,
            // and the box still needs a parent.
            parent = GetEditorMainWindow();
        }
        // A box on the heap: the window may close while the box runs its event loop and takes the box along, which
        // would free one on the stack a second time.
        VqQtComponents::ShowPlainMessage(QMessageBox::Information, parent, QStringLiteral("Information"),
            QStringLiteral("It is not possible to delete all vertices."), QMessageBox::Ok, QMessageBox::NoButton);
    }

    // Keep in step with the extern declarations in the header, which leave the instantiation to
    // this file.
    template class EditorVertexSelectionVariable<VQ::Vector2>;
    template class EditorVertexSelectionVariable<VQ::Vector3>;
} // namespace VqToolsFramework

#pragma once
// Adding and removing a vertex of a component's vertex container, followed by
// the notifications that tell the editor the component changed. Neither
// opens an undo batch: a caller that wants one opens it around the call.
// Neither checks the index: the container refuses what it cannot do, and
// keeping at least one vertex is the caller's rule. The notifications are
// sent whether the container accepted the change or not.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <VqCore/Math/VertexContainerInterface.h>

namespace VqToolsFramework
{
    //! A vertex as a local 3-D position: a 2-D vertex (x, y) lies at (x, y, 0).
    inline VQ::Vector3 VertexAsPosition(const VQ::Vector3& vertex) { return vertex; }
    inline VQ::Vector3 VertexAsPosition(const VQ::Vector2& vertex) { return VQ::Vector3(vertex.GetX(), vertex.GetY(), 0.0f); }

    //! A local 3-D position as a vertex: a 2-D vertex keeps x and y only.
    template<typename Vertex>
    Vertex PositionAsVertex(const VQ::Vector3& position);
    template<>
    inline VQ::Vector3 PositionAsVertex<VQ::Vector3>(const VQ::Vector3& position) { return position; }
    template<>
    inline VQ::Vector2 PositionAsVertex<VQ::Vector2>(const VQ::Vector3& position) { return VQ::Vector2(position.GetX(), position.GetY()); }

    namespace Internal
    {
        inline void NotifyVertexContainerChanged(const VQ::EntityComponentIdPair& entityComponentIdPair)
        {
            OnEntityComponentPropertyChanged(entityComponentIdPair);
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplayForComponent, entityComponentIdPair,
                PropertyModificationRefreshLevel::RefreshEntireTree);
        }
    } // namespace Internal

    //! Inserts the position after the index, or appends it when the index is the last vertex or beyond.
    template<typename Vertex>
    void InsertVertexAfter(const VQ::EntityComponentIdPair& entityComponentIdPair, size_t vertexIndex, const Vertex& localPosition)
    {
        size_t size = 0;
        VQ::VariableVerticesRequestBus<Vertex>::EventResult(size, entityComponentIdPair.GetEntityId(), &VQ::VariableVertices<Vertex>::Size);
        // Compared before the step: the next index of the largest one wraps to the front.
        if (vertexIndex < size && vertexIndex + 1 < size)
        {
            const size_t insertIndex = vertexIndex + 1;
            bool inserted = false;
            VQ::VariableVerticesRequestBus<Vertex>::EventResult(
                inserted, entityComponentIdPair.GetEntityId(), &VQ::VariableVertices<Vertex>::InsertVertex, insertIndex, localPosition);
        }
        else
        {
            VQ::VariableVerticesRequestBus<Vertex>::Event(
                entityComponentIdPair.GetEntityId(), &VQ::VariableVertices<Vertex>::AddVertex, localPosition);
        }
        Internal::NotifyVertexContainerChanged(entityComponentIdPair);
    }

    template<typename Vertex>
    void SafeRemoveVertex(const VQ::EntityComponentIdPair& entityComponentIdPair, size_t vertexIndex)
    {
        bool removed = false;
        VQ::VariableVerticesRequestBus<Vertex>::EventResult(
            removed, entityComponentIdPair.GetEntityId(), &VQ::VariableVertices<Vertex>::RemoveVertex, vertexIndex);
        Internal::NotifyVertexContainerChanged(entityComponentIdPair);
    }
} // namespace VqToolsFramework

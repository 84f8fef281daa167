#pragma once
// Labels each vertex of a shape's vertex container with its index ("[0]",
// "[1]", ...) in the viewport, at the vertex's world position. Vertices are
// local to the shape: offset, then scaled by the non-uniform scale, then
// placed by the transform. Two-dimensional vertices lie in the plane z = 0.

#include <VqFramework/Entity/EntityDebugDisplayBus.h>

#include <VqCore/Math/Color.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/VertexContainerInterface.h>

namespace VqToolsFramework::VertexContainerDisplay
{
    //! Draws nothing, and leaves the colour alone, when displayIndices is false; skips vertices that cannot be read.
    template<typename Vertex>
    void DisplayVertexContainerIndices(VqFramework::DebugDisplayRequests& debugDisplay, const VQ::FixedVertices<Vertex>& vertices,
        const VQ::Transform& transform, const VQ::Vector3& nonUniformScale, bool displayIndices, float textSize, const VQ::Color& textColor,
        const VQ::Vector3& offset);

    extern template void DisplayVertexContainerIndices<VQ::Vector2>(VqFramework::DebugDisplayRequests&, const VQ::FixedVertices<VQ::Vector2>&,
        const VQ::Transform&, const VQ::Vector3&, bool, float, const VQ::Color&, const VQ::Vector3&);
    extern template void DisplayVertexContainerIndices<VQ::Vector3>(VqFramework::DebugDisplayRequests&, const VQ::FixedVertices<VQ::Vector3>&,
        const VQ::Transform&, const VQ::Vector3&, bool, float, const VQ::Color&, const VQ::Vector3&);
} // namespace VqToolsFramework::VertexContainerDisplay

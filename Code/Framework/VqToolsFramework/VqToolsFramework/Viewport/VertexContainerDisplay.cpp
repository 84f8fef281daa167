/*
 * Turns each readable vertex into a world position and draws its index there as text. One template
 * body serves both vertex types, with the ToVector3 overloads hiding the difference in dimension.
 */
#include <VqToolsFramework/Viewport/VertexContainerDisplay.h>

#include <cstdio>

namespace VqToolsFramework::VertexContainerDisplay
{
    namespace
    {
        VQ::Vector3 ToVector3(const VQ::Vector2& vertex) { return VQ::Vector3(vertex.GetX(), vertex.GetY(), 0.0f); }
        VQ::Vector3 ToVector3(const VQ::Vector3& vertex) { return vertex; }
    } // namespace

    template<typename Vertex>
    void DisplayVertexContainerIndices(VqFramework::DebugDisplayRequests& debugDisplay, const VQ::FixedVertices<Vertex>& vertices,
        const VQ::Transform& transform, const VQ::Vector3& nonUniformScale, bool displayIndices, float textSize, const VQ::Color& textColor,
        const VQ::Vector3& offset)
    {
        if (!displayIndices)
        {
            return;
        }
        debugDisplay.SetColor(textColor);
        // The count is read again after every vertex: a container may change while it is drawn.
        for (size_t index = 0; index < vertices.Size(); ++index)
        {
            Vertex vertex;
            // A skipped vertex still uses up its index: if 1 cannot be read, the labels run [0],
            // [2].
            if (!vertices.GetVertex(index, vertex))
            {
                continue;
            }
            // The offset is scaled too: vertex (1, 2) with offset (1, 0, 0) and scale (2, 3, 1)
            // gives (4, 6, 0) before the transform.
            const VQ::Vector3 worldPosition = transform.TransformPoint((ToVector3(vertex) + offset) * nonUniformScale);
            // A 64-bit index has at most 20 digits, so brackets and terminator bring it to 23
            // characters.
            char label[32];
            std::snprintf(label, sizeof(label), "[%zu]", index);
            debugDisplay.DrawTextLabel(worldPosition, textSize, label, true, 0, 0);
        }
    }

    // The body is visible only here, so another vertex type needs its own instantiation and a
    // ToVector3 overload.
    template void DisplayVertexContainerIndices<VQ::Vector2>(VqFramework::DebugDisplayRequests&, const VQ::FixedVertices<VQ::Vector2>&,
        const VQ::Transform&, const VQ::Vector3&, bool, float, const VQ::Color&, const VQ::Vector3&);
    template void DisplayVertexContainerIndices<VQ::Vector3>(VqFramework::DebugDisplayRequests&, const VQ::FixedVertices<VQ::Vector3>&,
        const VQ::Transform&, const VQ::Vector3&, bool, float, const VQ::Color&, const VQ::Vector3&);
} // namespace VqToolsFramework::VertexContainerDisplay

/*
 * Keeps a mesh's vertex colours in a list that grows by appending, with a custom name stored
 * independently of it. Lookups return a reference into the list, which an append may invalidate,
 * or one to a shared zero colour when the index is out of range.
 */
#include <SceneData/GraphData/MeshVertexColorData.h>

#include <SceneData/GraphData/ListAccess.h>

namespace VQ::SceneData::GraphData
{
    namespace
    {
        const MeshVertexColorData::Color s_zeroColor{};
    }

    void MeshVertexColorData::CloneAttributesFrom(const VQ::SceneAPI::DataTypes::IGraphObject* sourceObject)
    {
        if (const auto* source = VQ::RttiCast<const MeshVertexColorData>(sourceObject))
        {
            // Only the name is taken over; the colours and their count stay as they were.
            m_customName = source->m_customName;
        }
    }

    std::size_t MeshVertexColorData::GetCount() const
    {
        return m_colors.size();
    }

    const MeshVertexColorData::Color& MeshVertexColorData::GetColor(std::size_t index) const
    {
        return CheckedElement(m_colors, index, s_zeroColor, "Invalid index %i for mesh vertex color.");
    }

    void MeshVertexColorData::SetCustomName(const char* name)
    {
        m_customName = NameFromText(name);
    }

    void MeshVertexColorData::ReserveContainerSpace(std::size_t numVerts)
    {
        // Adds no elements, so GetCount is unchanged until colours are appended.
        m_colors.reserve(numVerts);
    }

    void MeshVertexColorData::AppendColor(const Color& color)
    {
        m_colors.push_back(color);
    }
} // namespace VQ::SceneData::GraphData

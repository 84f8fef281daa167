/*
 * Keeps one UV set of a mesh as a list filled by appending, plus the set's custom name. Clearing
 * and refilling the list does not affect the name, and cloning attributes copies the name without
 * the UVs.
 */
#include <SceneData/GraphData/MeshVertexUVData.h>

#include <SceneData/GraphData/ListAccess.h>

namespace VQ::SceneData::GraphData
{
    namespace
    {
        // Returned by reference from failed lookups, so it has to outlive them.
        const VQ::Vector2 s_zeroUV = VQ::Vector2::CreateZero();
    }

    void MeshVertexUVData::CloneAttributesFrom(const VQ::SceneAPI::DataTypes::IGraphObject* sourceObject)
    {
        if (const auto* source = VQ::RttiCast<const MeshVertexUVData>(sourceObject))
        {
            m_customName = source->m_customName;
        }
    }

    std::size_t MeshVertexUVData::GetCount() const
    {
        return m_uvs.size();
    }

    const VQ::Vector2& MeshVertexUVData::GetUV(std::size_t index) const
    {
        return CheckedElement(m_uvs, index, s_zeroUV, "Invalid index %i for mesh vertex UVs.");
    }

    void MeshVertexUVData::SetCustomName(const char* name)
    {
        m_customName = NameFromText(name);
    }

    void MeshVertexUVData::ReserveContainerSpace(std::size_t numVerts)
    {
        m_uvs.reserve(numVerts);
    }

    void MeshVertexUVData::Clear()
    {
        // Ends the validity of references GetUV gave out earlier; until new UVs are appended, each
        // index counts as out of range.
        m_uvs.clear();
    }

    void MeshVertexUVData::AppendUV(const VQ::Vector2& uv)
    {
        m_uvs.push_back(uv);
    }
} // namespace VQ::SceneData::GraphData

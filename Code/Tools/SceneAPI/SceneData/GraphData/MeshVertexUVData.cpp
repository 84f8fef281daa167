#include <SceneData/GraphData/MeshVertexUVData.h>

#include <VqCore/Debug/Report.h>

#include <string_view>

namespace VQ::SceneData::GraphData
{
    namespace
    {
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
        if (index >= m_uvs.size())
        {
            VQ_Assert(false, "Invalid index %i for mesh vertex UVs.", static_cast<int>(index));
            return s_zeroUV;
        }
        return m_uvs[index];
    }

    void MeshVertexUVData::SetCustomName(const char* name)
    {
        m_customName = name ? VQ::Name(std::string_view(name)) : VQ::Name();
    }

    void MeshVertexUVData::ReserveContainerSpace(std::size_t numVerts)
    {
        m_uvs.reserve(numVerts);
    }

    void MeshVertexUVData::Clear()
    {
        m_uvs.clear();
    }

    void MeshVertexUVData::AppendUV(const VQ::Vector2& uv)
    {
        m_uvs.push_back(uv);
    }
} // namespace VQ::SceneData::GraphData

#include <SceneData/GraphData/MeshVertexColorData.h>

#include <VqCore/Debug/Report.h>

#include <string_view>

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
            m_customName = source->m_customName;
        }
    }

    std::size_t MeshVertexColorData::GetCount() const
    {
        return m_colors.size();
    }

    const MeshVertexColorData::Color& MeshVertexColorData::GetColor(std::size_t index) const
    {
        if (index >= m_colors.size())
        {
            VQ_Assert(false, "Invalid index %i for mesh vertex color.", static_cast<int>(index));
            return s_zeroColor;
        }
        return m_colors[index];
    }

    void MeshVertexColorData::SetCustomName(const char* name)
    {
        m_customName = name ? VQ::Name(std::string_view(name)) : VQ::Name();
    }

    void MeshVertexColorData::ReserveContainerSpace(std::size_t numVerts)
    {
        m_colors.reserve(numVerts);
    }

    void MeshVertexColorData::AppendColor(const Color& color)
    {
        m_colors.push_back(color);
    }
} // namespace VQ::SceneData::GraphData

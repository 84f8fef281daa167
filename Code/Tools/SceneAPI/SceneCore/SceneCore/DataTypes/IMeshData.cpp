/*
 * Gives mesh faces an order-sensitive equality and a hash that agrees with it, so they can serve
 * as keys in unordered containers, and adds a bounds-tolerant corner lookup and the copying of
 * unit sizes between meshes.
 */
#include <SceneCore/DataTypes/IMeshData.h>
#include <SceneCore/Utilities/DebugOutput.h>

namespace VQ::SceneAPI::DataTypes
{
    bool IMeshData::Face::operator==(const Face& other) const
    {
        // Corner order counts: (0, 1, 2) and (1, 2, 0) differ although they describe the same
        // triangle.
        return vertexIndex[0] == other.vertexIndex[0] && vertexIndex[1] == other.vertexIndex[1] && vertexIndex[2] == other.vertexIndex[2];
    }

    std::uint32_t IMeshData::Face::GetVertexIndex(int corner) const
    {
        // A corner of -1 wraps to the largest unsigned value, so one comparison rejects both ends.
        const auto unsignedCorner = static_cast<unsigned int>(corner);
        return unsignedCorner > 2 ? 0 : vertexIndex[unsignedCorner];
    }

    void IMeshData::CloneAttributesFrom(const IGraphObject* sourceObject)
    {
        if (const auto* source = VQ::RttiCast<const IMeshData>(sourceObject))
        {
            m_unitSizeInMeters = source->m_unitSizeInMeters;
            m_originalUnitSizeInMeters = source->m_originalUnitSizeInMeters;
        }
    }
} // namespace VQ::SceneAPI::DataTypes

std::size_t std::hash<VQ::SceneAPI::DataTypes::IMeshData::Face>::operator()(const VQ::SceneAPI::DataTypes::IMeshData::Face& face) const
{
    VQ::u64 seed = 0;
    for (std::uint32_t index : face.vertexIndex)
    {
        seed = VQ::SceneAPI::Utilities::CombineHash(seed, index);
    }
    return static_cast<std::size_t>(seed);
}

/*
 * Stores one four-component tangent per mesh vertex, along with the set index and generation
 * method that describe the stream as a whole. Indexed access is checked against the current
 * element count, so Resize or AppendTangent has to create an element before SetTangent can change
 * it. Script reads go through the same checked getters as C++ callers, by way of the shared
 * registration template.
 */
#include <SceneData/GraphData/MeshVertexTangentData.h>

#include <SceneData/GraphData/TangentStreamReflection.h>

#include <SceneData/GraphData/ListAccess.h>

namespace VQ::SceneData::GraphData
{
    namespace
    {
        // Must have static lifetime, since GetTangent may return a reference to it.
        const VQ::Vector4 s_zeroTangent = VQ::Vector4::CreateZero();
    }

    void MeshVertexTangentData::Reflect(VQ::ReflectContext* context)
    {
        ReflectTangentStream<MeshVertexTangentData>(context, "MeshVertexTangentData", "GetTangent", &MeshVertexTangentData::GetTangent,
            "GetTangentSetIndex", &MeshVertexTangentData::GetTangentSetIndex);
    }

    void MeshVertexTangentData::CloneAttributesFrom(const VQ::SceneAPI::DataTypes::IGraphObject* sourceObject)
    {
        if (const auto* source = VQ::RttiCast<const MeshVertexTangentData>(sourceObject))
        {
            // Both values go through the virtual setters, so a subclass that overrides them also
            // sees cloned attributes. The tangents themselves are left alone.
            SetGenerationMethod(source->GetGenerationMethod());
            SetTangentSetIndex(source->GetTangentSetIndex());
        }
    }

    std::size_t MeshVertexTangentData::GetCount() const
    {
        return m_tangents.size();
    }

    const VQ::Vector4& MeshVertexTangentData::GetTangent(std::size_t index) const
    {
        return CheckedElement(m_tangents, index, s_zeroTangent, "Invalid index %i for mesh tangents.");
    }

    void MeshVertexTangentData::SetTangent(std::size_t vertexIndex, const VQ::Vector4& tangent)
    {
        CheckedAssign(m_tangents, vertexIndex, tangent);
    }

    void MeshVertexTangentData::SetTangentSetIndex(std::size_t setIndex)
    {
        m_tangentSetIndex = setIndex;
    }

    std::size_t MeshVertexTangentData::GetTangentSetIndex() const
    {
        return m_tangentSetIndex;
    }

    MeshVertexTangentData::TangentGenerationMethod MeshVertexTangentData::GetGenerationMethod() const
    {
        return m_generationMethod;
    }

    void MeshVertexTangentData::SetGenerationMethod(TangentGenerationMethod method)
    {
        m_generationMethod = method;
    }

    void MeshVertexTangentData::ReserveContainerSpace(std::size_t numVerts)
    {
        m_tangents.reserve(numVerts);
    }

    void MeshVertexTangentData::Resize(std::size_t numVerts)
    {
        // With three tangents held, resizing to 5 adds zero vectors at indices 3 and 4, while
        // resizing to 2 drops the one at index 2. Afterwards SetTangent accepts indices from 0 up
        // to numVerts - 1.
        ResizeExactly(m_tangents, numVerts, s_zeroTangent);
    }

    void MeshVertexTangentData::AppendTangent(const VQ::Vector4& tangent)
    {
        m_tangents.push_back(tangent);
    }
} // namespace VQ::SceneData::GraphData

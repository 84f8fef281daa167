/*
 * Holds one mesh's bitangents in a flat list, with a set index and a generation method kept beside
 * it that the list operations leave alone. The list is filled either by appending, or by resizing
 * first and then assigning by index, because an indexed write is accepted only for an element that
 * already exists. Lookups hand out references into the list, so a reference should not be kept
 * across a call that grows or shrinks it.
 */
#include <SceneData/GraphData/MeshVertexBitangentData.h>

#include <SceneData/GraphData/TangentStreamReflection.h>

#include <SceneData/GraphData/ListAccess.h>

namespace VQ::SceneData::GraphData
{
    namespace
    {
        // GetBitangent returns a reference, so a failed lookup needs a value that outlives the
        // call. Resize uses the same value as its filler.
        const VQ::Vector3 s_zeroBitangent = VQ::Vector3::CreateZero();
    }

    void MeshVertexBitangentData::Reflect(VQ::ReflectContext* context)
    {
        // The element and set-index getters are named differently in each stream class, so they
        // are passed in with their script names; the template takes GetCount and
        // GetGenerationMethod from the class itself.
        ReflectTangentStream<MeshVertexBitangentData>(context, "MeshVertexBitangentData", "GetBitangent", &MeshVertexBitangentData::GetBitangent,
            "GetBitangentSetIndex", &MeshVertexBitangentData::GetBitangentSetIndex);
    }

    void MeshVertexBitangentData::CloneAttributesFrom(const VQ::SceneAPI::DataTypes::IGraphObject* sourceObject)
    {
        // A source of another class makes the cast give null, and this stream then keeps its own
        // attributes. The bitangents are not copied in either case.
        if (const auto* source = VQ::RttiCast<const MeshVertexBitangentData>(sourceObject))
        {
            SetGenerationMethod(source->GetGenerationMethod());
            SetBitangentSetIndex(source->GetBitangentSetIndex());
        }
    }

    std::size_t MeshVertexBitangentData::GetCount() const
    {
        return m_bitangents.size();
    }

    const VQ::Vector3& MeshVertexBitangentData::GetBitangent(std::size_t index) const
    {
        return CheckedElement(m_bitangents, index, s_zeroBitangent, "Invalid index %i for mesh bitangents.");
    }

    void MeshVertexBitangentData::SetBitangent(std::size_t vertexIndex, const VQ::Vector3& bitangent)
    {
        CheckedAssign(m_bitangents, vertexIndex, bitangent);
    }

    void MeshVertexBitangentData::SetBitangentSetIndex(std::size_t setIndex)
    {
        m_bitangentSetIndex = setIndex;
    }

    std::size_t MeshVertexBitangentData::GetBitangentSetIndex() const
    {
        return m_bitangentSetIndex;
    }

    MeshVertexBitangentData::TangentGenerationMethod MeshVertexBitangentData::GetGenerationMethod() const
    {
        return m_generationMethod;
    }

    void MeshVertexBitangentData::SetGenerationMethod(TangentGenerationMethod method)
    {
        m_generationMethod = method;
    }

    void MeshVertexBitangentData::ReserveContainerSpace(std::size_t numVerts)
    {
        // Changes capacity only: after reserving 100 on an empty stream the count is still 0 and
        // SetBitangent at index 0 is still out of range.
        m_bitangents.reserve(numVerts);
    }

    void MeshVertexBitangentData::Resize(std::size_t numVerts)
    {
        ResizeExactly(m_bitangents, numVerts, s_zeroBitangent);
    }

    void MeshVertexBitangentData::AppendBitangent(const VQ::Vector3& bitangent)
    {
        m_bitangents.push_back(bitangent);
    }
} // namespace VQ::SceneData::GraphData

#pragma once
// A mesh's bitangent stream: element i is the bitangent of the mesh's vertex i. A
// mesh may carry several, told apart by their set index. A read past the end is
// reported as an assertion and answers a zero vector; a write past the end is
// reported and dropped.

#include <SceneCore/DataTypes/IMeshVertexBitangentData.h>

#include <VqCore/std/containers.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneData::GraphData
{
    class MeshVertexBitangentData : public VQ::SceneAPI::DataTypes::IMeshVertexBitangentData
    {
    public:
        VQ_RTTI(MeshVertexBitangentData, "{F56FB088-4C92-4453-AFE9-4E820F03FA90}", VQ::SceneAPI::DataTypes::IMeshVertexBitangentData);

        using TangentGenerationMethod = VQ::SceneAPI::DataTypes::TangentGenerationMethod;

        static void Reflect(VQ::ReflectContext* context);

        ~MeshVertexBitangentData() override = default;

        //! Writes the description listed in GraphDataDebugOutput.cpp.
        void GetDebugOutput(VQ::SceneAPI::Utilities::DebugOutput& output) const override;

        //! Takes the generation method and set index of another bitangent stream of this class.
        void CloneAttributesFrom(const VQ::SceneAPI::DataTypes::IGraphObject* sourceObject) override;

        std::size_t GetCount() const override;
        const VQ::Vector3& GetBitangent(std::size_t index) const override;
        void SetBitangent(std::size_t vertexIndex, const VQ::Vector3& bitangent) override;
        void SetBitangentSetIndex(std::size_t setIndex) override;
        std::size_t GetBitangentSetIndex() const override;
        TangentGenerationMethod GetGenerationMethod() const override;
        void SetGenerationMethod(TangentGenerationMethod method) override;

        void ReserveContainerSpace(std::size_t numVerts);
        //! New elements are zero vectors; surplus ones are dropped.
        void Resize(std::size_t numVerts);
        void AppendBitangent(const VQ::Vector3& bitangent);
        VQStd::vector<VQ::Vector3>& GetBitangents() { return m_bitangents; }
        const VQStd::vector<VQ::Vector3>& GetBitangents() const { return m_bitangents; }

    protected:
        VQStd::vector<VQ::Vector3> m_bitangents;
        TangentGenerationMethod m_generationMethod = TangentGenerationMethod::FromSourceScene;
        std::size_t m_bitangentSetIndex = 0;
    };
} // namespace VQ::SceneData::GraphData

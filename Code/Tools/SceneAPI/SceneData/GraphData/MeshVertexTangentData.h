#pragma once
// A mesh's tangent stream: element i is the tangent of the mesh's vertex i. A
// mesh may carry several, told apart by their set index. A read past the end is
// reported as an assertion and answers a zero vector; a write past the end is
// reported and dropped.

#include <SceneCore/DataTypes/IMeshVertexTangentData.h>

#include <VqCore/std/containers.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneData::GraphData
{
    class MeshVertexTangentData : public VQ::SceneAPI::DataTypes::IMeshVertexTangentData
    {
    public:
        VQ_RTTI(MeshVertexTangentData, "{C16F0F38-8F8F-45A2-A33B-F2758922A7C4}", VQ::SceneAPI::DataTypes::IMeshVertexTangentData);

        using TangentGenerationMethod = VQ::SceneAPI::DataTypes::TangentGenerationMethod;

        static void Reflect(VQ::ReflectContext* context);

        ~MeshVertexTangentData() override = default;

        //! Writes the description listed in GraphDataDebugOutput.cpp.
        void GetDebugOutput(VQ::SceneAPI::Utilities::DebugOutput& output) const override;

        //! Takes the generation method and set index of another tangent stream of this class.
        void CloneAttributesFrom(const VQ::SceneAPI::DataTypes::IGraphObject* sourceObject) override;

        std::size_t GetCount() const override;
        const VQ::Vector4& GetTangent(std::size_t index) const override;
        void SetTangent(std::size_t vertexIndex, const VQ::Vector4& tangent) override;
        void SetTangentSetIndex(std::size_t setIndex) override;
        std::size_t GetTangentSetIndex() const override;
        TangentGenerationMethod GetGenerationMethod() const override;
        void SetGenerationMethod(TangentGenerationMethod method) override;

        void ReserveContainerSpace(std::size_t numVerts);
        //! New elements are zero vectors; surplus ones are dropped.
        void Resize(std::size_t numVerts);
        void AppendTangent(const VQ::Vector4& tangent);
        VQStd::vector<VQ::Vector4>& GetTangents() { return m_tangents; }
        const VQStd::vector<VQ::Vector4>& GetTangents() const { return m_tangents; }

    protected:
        VQStd::vector<VQ::Vector4> m_tangents;
        TangentGenerationMethod m_generationMethod = TangentGenerationMethod::FromSourceScene;
        std::size_t m_tangentSetIndex = 0;
    };
} // namespace VQ::SceneData::GraphData

#pragma once
// A mesh's vertex colour stream: element i is the colour of the mesh's vertex i;
// a custom name tells several colour streams apart. A read past the end is
// reported as an assertion and answers a zero colour. Not reflected: only its
// interface is known to serialization.

#include <SceneCore/DataTypes/IMeshVertexColorData.h>

#include <VqCore/std/containers.h>

namespace VQ::SceneData::GraphData
{
    class MeshVertexColorData : public VQ::SceneAPI::DataTypes::IMeshVertexColorData
    {
    public:
        VQ_RTTI(MeshVertexColorData, "{17477B86-B163-4574-8FB2-4916BC218B3D}", VQ::SceneAPI::DataTypes::IMeshVertexColorData);

        using Color = VQ::SceneAPI::DataTypes::Color;

        ~MeshVertexColorData() override = default;

        //! Writes the description listed in GraphDataDebugOutput.cpp.
        void GetDebugOutput(VQ::SceneAPI::Utilities::DebugOutput& output) const override;

        //! Takes the custom name of another colour stream of this class.
        void CloneAttributesFrom(const VQ::SceneAPI::DataTypes::IGraphObject* sourceObject) override;

        const VQ::Name& GetCustomName() const override { return m_customName; }
        std::size_t GetCount() const override;
        const Color& GetColor(std::size_t index) const override;

        void SetCustomName(const VQ::Name& name) { m_customName = name; }
        //! A null text gives the empty name.
        void SetCustomName(const char* name);
        void ReserveContainerSpace(std::size_t numVerts);
        void AppendColor(const Color& color);
        VQStd::vector<Color>& GetColors() { return m_colors; }
        const VQStd::vector<Color>& GetColors() const { return m_colors; }

    protected:
        VQStd::vector<Color> m_colors;
        VQ::Name m_customName;
    };
} // namespace VQ::SceneData::GraphData

#pragma once
// A mesh's texture-coordinate stream: element i is the UV of the mesh's vertex i;
// a custom name tells several UV sets apart. A read past the end is reported as
// an assertion and answers a zero UV. Not reflected: only its interface is known
// to serialization.

#include <SceneCore/DataTypes/IMeshVertexUVData.h>

#include <VqCore/std/containers.h>

namespace VQ::SceneData::GraphData
{
    class MeshVertexUVData : public VQ::SceneAPI::DataTypes::IMeshVertexUVData
    {
    public:
        VQ_RTTI(MeshVertexUVData, "{B435C091-482C-4EB9-B1F4-FA5B480796DA}", VQ::SceneAPI::DataTypes::IMeshVertexUVData);

        ~MeshVertexUVData() override = default;

        //! Writes the description listed in GraphDataDebugOutput.cpp.
        void GetDebugOutput(VQ::SceneAPI::Utilities::DebugOutput& output) const override;

        //! Takes the custom name of another UV stream of this class.
        void CloneAttributesFrom(const VQ::SceneAPI::DataTypes::IGraphObject* sourceObject) override;

        const VQ::Name& GetCustomName() const override { return m_customName; }
        std::size_t GetCount() const override;
        const VQ::Vector2& GetUV(std::size_t index) const override;

        void SetCustomName(const VQ::Name& name) { m_customName = name; }
        //! A null text gives the empty name.
        void SetCustomName(const char* name);
        void ReserveContainerSpace(std::size_t numVerts);
        //! Empties the list; the custom name stays.
        void Clear();
        void AppendUV(const VQ::Vector2& uv);
        VQStd::vector<VQ::Vector2>& GetUVs() { return m_uvs; }
        const VQStd::vector<VQ::Vector2>& GetUVs() const { return m_uvs; }

    protected:
        VQStd::vector<VQ::Vector2> m_uvs;
        VQ::Name m_customName;
    };
} // namespace VQ::SceneData::GraphData

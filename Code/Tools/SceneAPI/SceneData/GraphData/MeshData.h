#pragma once
// The indexed triangle mesh importers fill: positions, optional normals (one per
// position when present), triangles and one material id per triangle. Every
// face append stores its material id in the same call, so both lists stay the
// same length. Face indices are not checked against the positions: keeping
// them in range is the producer's business. Out-of-range reads are reported as
// assertions and answer a zero value instead of reading past a list.

#include <SceneCore/DataTypes/IMeshData.h>

#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneData::GraphData
{
    class MeshData : public VQ::SceneAPI::DataTypes::IMeshData
    {
    public:
        VQ_RTTI(MeshData, "{A2589BD4-42FB-40BA-A38D-CFCD6E9EA169}", VQ::SceneAPI::DataTypes::IMeshData);

        using Face = VQ::SceneAPI::DataTypes::IMeshData::Face;

        //! Registers the mesh, its interface and the face record with a serialize or behavior context.
        static void Reflect(VQ::ReflectContext* context);

        ~MeshData() override = default;

        //! Writes the description listed in GraphDataDebugOutput.cpp.
        void GetDebugOutput(VQ::SceneAPI::Utilities::DebugOutput& output) const override;

        unsigned int GetVertexCount() const override;
        bool HasNormalData() const override;
        const VQ::Vector3& GetPosition(unsigned int index) const override;
        const VQ::Vector3& GetNormal(unsigned int index) const override;
        unsigned int GetFaceCount() const override;
        const Face& GetFaceInfo(unsigned int index) const override;
        unsigned int GetFaceMaterialId(unsigned int index) const override;
        std::size_t GetVertexIndexCount() const override;
        unsigned int GetVertexIndex(int faceIndex, int vertexIndexInFace) const override;

        virtual void AddPosition(const VQ::Vector3& position);
        virtual void AddNormal(const VQ::Vector3& normal);

        void AddFace(std::uint32_t index1, std::uint32_t index2, std::uint32_t index3, std::uint32_t faceMaterialId);
        void AddFace(const Face& face, std::uint32_t faceMaterialId);

        VQStd::vector<VQ::Vector3>& GetPositions() { return m_positions; }
        const VQStd::vector<VQ::Vector3>& GetPositions() const { return m_positions; }
        VQStd::vector<VQ::Vector3>& GetNormals() { return m_normals; }
        const VQStd::vector<VQ::Vector3>& GetNormals() const { return m_normals; }
        VQStd::vector<Face>& GetFaces() { return m_faceList; }
        const VQStd::vector<Face>& GetFaces() const { return m_faceList; }

    protected:
        VQStd::vector<VQ::Vector3> m_positions;
        VQStd::vector<VQ::Vector3> m_normals;
        VQStd::vector<Face> m_faceList;
        VQStd::vector<std::uint32_t> m_faceMaterialIds;
    };
} // namespace VQ::SceneData::GraphData

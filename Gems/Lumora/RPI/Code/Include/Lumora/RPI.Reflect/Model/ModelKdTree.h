#pragma once
// The spatial index behind ray queries on larger models: a kd-tree over the
// triangles of a model's LOD 0, in model space. Nodes split at the middle of
// their largest extent while fewer than one triangle in ten lands on both
// sides; nodes of at most MaxTrianglesPerLeaf triangles are leaves. The tree
// keeps pointers into the LOD's meshes and spans over its buffer data, so
// they must stay loaded while it is queried. Built once, then read-only: any
// number of threads may query it. Mesh data replaced after the build is
// answered by testing every triangle the meshes then hold.

#include <Lumora/RPI.Reflect/Model/ModelLodAsset.h>

#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/std/containers.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

namespace VQ::RPI
{
    class ModelAsset;
    class ModelKdTreeNode;

    class ModelKdTree
    {
    public:
        static constexpr std::size_t MaxTrianglesPerLeaf = 30;
        //! A split is kept while (lower + upper) / node triangles stays below this.
        static constexpr float MaxDuplicationRatio = 1.1f;

        enum ESplitAxis : uint8_t
        {
            X = 0,
            Y = 1,
            Z = 2,
            None = 3,
        };

        struct MeshData
        {
            const ModelLodAsset::Mesh* m_mesh = nullptr;
            //! Three floats per vertex; empty when the mesh has no usable position stream.
            std::span<const float> m_vertexData;
            //! The revisions of the mesh's position and index data the tree was built on.
            uint64_t m_dataRevision = 0;
        };

        struct TriangleIndices
        {
            uint32_t m_indices[3] = { 0, 0, 0 };
        };
        //! The mesh index is as wide as the vertex indices: a narrower one costs the entry no bytes (it is padded to
        //! their alignment) and would leave the meshes past its range out of every ray query.
        using TriangleEntry = std::pair<uint32_t, TriangleIndices>;

        struct SSplitInfo
        {
            VQ::Aabb m_belowBoundBox;
            VQStd::vector<TriangleEntry> m_belowTriangles;
            VQ::Aabb m_aboveBoundBox;
            VQStd::vector<TriangleEntry> m_aboveTriangles;
        };

        ModelKdTree();
        ~ModelKdTree();
        ModelKdTree(ModelKdTree&& other) noexcept;
        ModelKdTree& operator=(ModelKdTree&&) = delete;
        ModelKdTree(const ModelKdTree&) = delete;
        ModelKdTree& operator=(const ModelKdTree&) = delete;

        //! Builds the tree from LOD 0; false only for a null model.
        bool Build(const ModelAsset* model);
        //! Nearest front-facing hit; distance and normal are written only on a hit.
        bool RayIntersection(const VQ::Vector3& raySrc, const VQ::Vector3& rayDir, float& distance, VQ::Vector3& normal) const;
        //! Appends, in pre-order, the boxes of the nodes the ray enters or starts in.
        void GetPenetratedBoxes(const VQ::Vector3& raySrc, const VQ::Vector3& rayDir, VQStd::vector<VQ::Aabb>& outBoxes) const;

        //! The meshes of LOD 0; the transform is not applied.
        void ConstructMeshList(const ModelAsset* model, const VQ::Transform& matParent);

        static std::span<const float> GetPositionsBuffer(const ModelLodAsset::Mesh& mesh);
        //! The mesh's triangles, 16-bit indices widened as the index view's element size says.
        static VQStd::vector<TriangleIndices> GetIndexBuffer(const ModelLodAsset::Mesh& mesh);
        static std::pair<ESplitAxis, float> SearchForBestSplitAxis(const VQ::Aabb& aabb);

        //! Whether the LOD's mesh list and every mesh still hold the data the tree was built on; queries on a tree
        //! that does not are answered by testing every triangle, so its model builds a new one.
        bool DescribesCurrentData() const;

        const ModelKdTreeNode* GetRoot() const { return m_pRootNode.get(); }
        std::span<const MeshData> GetMeshes() const { return { m_meshes.data(), m_meshes.size() }; }

    private:
        bool SplitNode(const VQ::Aabb& boundbox, const VQStd::vector<TriangleEntry>& indices, ESplitAxis splitAxis, float splitPos,
            SSplitInfo& outInfo) const;
        void BuildRecursively(ModelKdTreeNode* pNode, const VQ::Aabb& boundbox, VQStd::vector<TriangleEntry>& indices);
        bool RayIntersectionRecursively(
            const ModelKdTreeNode* pNode, const VQ::Vector3& raySrc, const VQ::Vector3& rayDir, float& distance, VQ::Vector3& normal) const;
        void GetPenetratedBoxesRecursively(
            const ModelKdTreeNode* pNode, const VQ::Vector3& raySrc, const VQ::Vector3& rayDir, VQStd::vector<VQ::Aabb>& outBoxes) const;
        //! The three vertices of the triangle, false when the mesh has no positions or an index leaves them.
        bool TriangleVertices(const TriangleEntry& entry, std::array<VQ::Vector3, 3>& vertices) const;
        //! The nearest hit among all triangles the meshes hold now, for a tree whose data was replaced.
        bool RayIntersectionOverCurrentData(const VQ::Vector3& raySrc, const VQ::Vector3& rayDir, float& distance, VQ::Vector3& normal) const;

        std::unique_ptr<ModelKdTreeNode> m_pRootNode;
        VQStd::vector<MeshData> m_meshes;
        //! The LOD the meshes belong to and its mesh list as it was at the build: a list that has since grown may
        //! have moved, and the mesh pointers with it.
        const ModelLodAsset* m_lod = nullptr;
        std::span<const ModelLodAsset::Mesh> m_lodMeshes;
    };

    class ModelKdTreeNode
    {
    public:
        using TriangleEntry = ModelKdTree::TriangleEntry;

        const VQ::Aabb& GetBoundBox() const { return m_boundBox; }
        void SetBoundBox(const VQ::Aabb& box) { m_boundBox = box; }
        bool IsLeaf() const { return !m_children[0]; }
        const ModelKdTreeNode* GetChild(int index) const { return m_children[index].get(); }
        ModelKdTreeNode* GetChild(int index) { return m_children[index].get(); }
        void SetChild(int index, std::unique_ptr<ModelKdTreeNode> child) { m_children[index] = std::move(child); }
        const VQStd::vector<TriangleEntry>& GetTriangles() const { return m_triangles; }
        void SetTriangles(VQStd::vector<TriangleEntry>&& triangles) { m_triangles = std::move(triangles); }
        float GetSplitPos() const { return m_splitPos; }
        ModelKdTree::ESplitAxis GetSplitAxis() const { return m_splitAxis; }
        void SetSplit(ModelKdTree::ESplitAxis axis, float position)
        {
            m_splitAxis = axis;
            m_splitPos = position;
        }

    private:
        VQ::Aabb m_boundBox = VQ::Aabb::CreateNull();
        VQStd::vector<TriangleEntry> m_triangles;
        std::unique_ptr<ModelKdTreeNode> m_children[2];
        float m_splitPos = 0.0f;
        ModelKdTree::ESplitAxis m_splitAxis = ModelKdTree::None;
    };
} // namespace VQ::RPI

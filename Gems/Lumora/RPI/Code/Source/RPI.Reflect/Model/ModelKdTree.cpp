/*
 * Finds the nearest triangle of a model that a ray hits, using a tree of boxes over the meshes of
 * its first LOD. Build lists the meshes with their position spans and data revisions, then halves
 * the box recursively; leaves store triangles as a mesh number and three vertex indices, and the
 * coordinates are read through the spans at query time. Each ray query first compares those
 * records with what the meshes hold now. If they differ, it tests all triangles of the current
 * data instead of walking the tree. The tree refers to the LOD's meshes by address, so the LOD
 * must outlive its use.
 */
#include <Lumora/RPI.Reflect/Model/ModelKdTree.h>

#include <Lumora/RPI.Reflect/Model/ModelAsset.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Intersect.h>

#include <limits>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* Window = "ModelKdTree";
        // The starting value for a nearest-hit search: a real hit is smaller, and no box is
        // skipped for lying beyond it.
        constexpr float NoHit = std::numeric_limits<float>::max();

        //! What a query needs to know of a mesh's data, found with one semantic lookup.
        struct MeshState
        {
            //! The positions as GetPositionsBuffer finds them, without its warning.
            std::span<const float> m_positions;
            //! The sum of the position and index data revisions: both only grow, so it changes with either.
            uint64_t m_revision = 0;
        };

        // Parts that are absent keep their defaults: a mesh without an index buffer adds nothing
        // to the revision, and one without position data gets an empty span. With position
        // revision 2 and index revision 1 the sum is 3, and an update of either makes it 4.
        MeshState CurrentState(const ModelLodAsset::Mesh& mesh)
        {
            MeshState state;
            if (const BufferAsset* indices = mesh.GetIndexBufferAssetView().GetBufferAsset().Get())
            {
                state.m_revision += indices->GetDataRevision();
            }
            if (const BufferAssetView* view = mesh.GetSemanticBufferAssetView(VQ::Name("POSITION")))
            {
                if (const BufferAsset* buffer = view->GetBufferAsset().Get())
                {
                    state.m_revision += buffer->GetDataRevision();
                    if (!buffer->GetBuffer().empty())
                    {
                        state.m_positions = mesh.GetBufferTyped<float>(*view);
                    }
                }
            }
            return state;
        }

        // Looks up the three corners of a triangle. On false the output may be partly written and
        // must not be used.
        bool Vertices(std::span<const float> positions, const ModelKdTree::TriangleIndices& triangle, std::array<VQ::Vector3, 3>& vertices)
        {
            if (positions.empty())
            {
                return false;
            }
            for (int corner = 0; corner < 3; ++corner)
            {
                // Computed in 64 bits, since index 1431655766 times 3 would wrap to 2 in 32 bits
                // and pass the range test. With 72 floats, index 23 reads floats 69 to 71 and is
                // accepted, while index 24 starts at 72 and is refused.
                const uint64_t base = 3ull * triangle.m_indices[corner];
                // An index past the mesh's vertices is a malformed product: the triangle takes no part.
                if (base + 2 >= positions.size())
                {
                    return false;
                }
                vertices[corner] = VQ::Vector3(positions[base], positions[base + 1], positions[base + 2]);
            }
            return true;
        }
    } // namespace

    ModelKdTree::ModelKdTree() = default;
    ModelKdTree::~ModelKdTree() = default;

    // Moving the LOD pointer and the span only copies them, so the source is reset by hand. It is
    // then left without a root or meshes, and a ray query on it finds nothing.
    ModelKdTree::ModelKdTree(ModelKdTree&& other) noexcept
        : m_pRootNode(std::move(other.m_pRootNode))
        , m_meshes(std::move(other.m_meshes))
        , m_lod(other.m_lod)
        , m_lodMeshes(other.m_lodMeshes)
    {
        other.m_meshes.clear();
        other.m_lod = nullptr;
        other.m_lodMeshes = {};
    }

    std::span<const float> ModelKdTree::GetPositionsBuffer(const ModelLodAsset::Mesh& mesh)
    {
        const std::span<const float> positions = CurrentState(mesh).m_positions;
        VQ_Warning(Window, !positions.empty(), "Could not find position buffers in a mesh");
        return positions;
    }

    // Returns a copy in one form whatever the width of the stored indices, so callers need not
    // care about it. An element size other than two bytes is read as 32-bit indices.
    VQStd::vector<ModelKdTree::TriangleIndices> ModelKdTree::GetIndexBuffer(const ModelLodAsset::Mesh& mesh)
    {
        const BufferAssetView& view = mesh.GetIndexBufferAssetView();
        if (view.GetBufferViewDescriptor().m_elementSize != sizeof(uint16_t))
        {
            const std::span<const TriangleIndices> triangles = mesh.GetBufferTyped<TriangleIndices>(view);
            return VQStd::vector<TriangleIndices>(triangles.begin(), triangles.end());
        }
        // Models are drawn with 16-bit indices too; read as 32-bit ones they would name other vertices.
        const std::span<const uint16_t> shorts = mesh.GetBufferTyped<uint16_t>(view);
        // The division drops indices that do not fill a triangle: 8 of them give 2 triangles.
        VQStd::vector<TriangleIndices> triangles(shorts.size() / 3);
        for (std::size_t i = 0; i < triangles.size(); ++i)
        {
            triangles[i] = TriangleIndices{ { shorts[3 * i], shorts[3 * i + 1], shorts[3 * i + 2] } };
        }
        return triangles;
    }

    // Takes only the first LOD and appends to m_meshes, so Build empties the list beforehand.
    // Without a LOD it adds nothing.
    void ModelKdTree::ConstructMeshList(const ModelAsset* model, [[maybe_unused]] const VQ::Transform& matParent)
    {
        if (!model || model->GetLodAssets().empty())
        {
            return;
        }
        const ModelLodAsset* lod = model->GetLodAssets()[0].Get();
        if (!lod)
        {
            return;
        }
        const std::span<const ModelLodAsset::Mesh> meshes = lod->GetMeshes();
        // Kept so that DescribesCurrentData can tell whether the LOD's mesh list has since moved
        // or changed its length.
        m_lod = lod;
        m_lodMeshes = meshes;
        m_meshes.reserve(m_meshes.size() + meshes.size());
        for (std::size_t i = 0; i < meshes.size(); ++i)
        {
            // A mesh without positions is listed as well: its revision is then watched, and a
            // later query notices when it receives data.
            m_meshes.push_back(MeshData{ &meshes[i], GetPositionsBuffer(meshes[i]), CurrentState(meshes[i]).m_revision });
        }
    }

    // Fails only for a null model. One without meshes still succeeds and gets a single empty leaf
    // as its root.
    bool ModelKdTree::Build(const ModelAsset* model)
    {
        if (!model)
        {
            return false;
        }
        // Records of an earlier build go first, since ConstructMeshList may return without setting
        // any.
        m_meshes.clear();
        m_lod = nullptr;
        m_lodMeshes = {};
        ConstructMeshList(model, VQ::Transform::CreateIdentity());

        VQ::Aabb entireBox = VQ::Aabb::CreateNull();
        VQStd::vector<TriangleEntry> triangles;
        std::size_t vertexCount = 0;
        for (const MeshData& mesh : m_meshes)
        {
            vertexCount += mesh.m_vertexData.size() / 3;
        }
        // The vertex count is just a guess at the number of triangles to avoid repeated growth;
        // the cube has 24 vertices but 12 triangles.
        triangles.reserve(vertexCount);

        for (std::size_t i = 0; i < m_meshes.size(); ++i)
        {
            const std::span<const float> positions = m_meshes[i].m_vertexData;
            for (std::size_t v = 0; v + 2 < positions.size(); v += 3)
            {
                entireBox.AddPoint(VQ::Vector3(positions[v], positions[v + 1], positions[v + 2]));
            }
            for (const TriangleIndices& triangle : GetIndexBuffer(*m_meshes[i].m_mesh))
            {
                // The mesh number goes with the indices because each mesh counts its vertices from
                // 0.
                triangles.emplace_back(static_cast<uint32_t>(i), triangle);
            }
        }

        m_pRootNode = std::make_unique<ModelKdTreeNode>();
        BuildRecursively(m_pRootNode.get(), entireBox, triangles);
        return true;
    }

    // Picks the longest axis and the position half its extent above the box's minimum. Extents of
    // 4, 10 and 2 with a minimum y of 0 give Y and 5. On equal lengths X goes before Y, and Y
    // before Z.
    std::pair<ModelKdTree::ESplitAxis, float> ModelKdTree::SearchForBestSplitAxis(const VQ::Aabb& aabb)
    {
        const VQ::Vector3 extent = aabb.GetExtents();
        const float x = extent.GetX();
        const float y = extent.GetY();
        const float z = extent.GetZ();
        if (x >= y && x >= z)
        {
            return { X, aabb.GetMin().GetX() + x * 0.5f };
        }
        if (x <= y && y >= z)
        {
            return { Y, aabb.GetMin().GetY() + y * 0.5f };
        }
        return { Z, aabb.GetMin().GetZ() + z * 0.5f };
    }

    // Reads through the span recorded by Build, so it may be used only while that span still
    // describes the mesh's data.
    bool ModelKdTree::TriangleVertices(const TriangleEntry& entry, std::array<VQ::Vector3, 3>& vertices) const
    {
        return Vertices(m_meshes[entry.first].m_vertexData, entry.second, vertices);
    }

    // Tells whether the records made by Build still match the meshes. A tree with no LOD has no
    // meshes either and counts as current.
    bool ModelKdTree::DescribesCurrentData() const
    {
        // This must come before the loop: the recorded mesh pointers lead into this list, and if
        // it was reallocated they point to freed memory.
        if (m_lod && (m_lod->GetMeshes().data() != m_lodMeshes.data() || m_lod->GetMeshes().size() != m_lodMeshes.size()))
        {
            return false;
        }
        for (const MeshData& mesh : m_meshes)
        {
            const MeshState state = CurrentState(*mesh.m_mesh);
            // Address and length are compared besides the revision, because a buffer that was
            // released and loaded again can have the same revision at another place.
            if (state.m_revision != mesh.m_dataRevision || state.m_positions.data() != mesh.m_vertexData.data() ||
                state.m_positions.size() != mesh.m_vertexData.size())
            {
                return false;
            }
        }
        return true;
    }

    // Tests each triangle of the LOD's present meshes, without using the nodes or the recorded
    // spans. It costs far more than a walk through the tree, as it also copies the indices of each
    // mesh it tests. Distance and normal are left alone when nothing is hit.
    bool ModelKdTree::RayIntersectionOverCurrentData(
        const VQ::Vector3& raySrc, const VQ::Vector3& rayDir, float& distance, VQ::Vector3& normal) const
    {
        // The tested segment ends at raySrc + rayDir, so the length of rayDir limits how far a hit
        // can lie.
        const VQ::Intersect::SegmentTriangleHitTester tester(raySrc, raySrc + rayDir);
        float best = NoHit;
        const std::span<const ModelLodAsset::Mesh> meshes = m_lod ? m_lod->GetMeshes() : std::span<const ModelLodAsset::Mesh>();
        for (const ModelLodAsset::Mesh& mesh : meshes)
        {
            const std::span<const float> positions = CurrentState(mesh).m_positions;
            if (positions.empty())
            {
                continue;
            }
            for (const TriangleIndices& triangle : GetIndexBuffer(mesh))
            {
                std::array<VQ::Vector3, 3> vertices;
                VQ::Vector3 hitNormal;
                float hitDistance = 0.0f;
                if (Vertices(positions, triangle, vertices) &&
                    tester.Intersect<true>(vertices[0], vertices[1], vertices[2], hitNormal, hitDistance) && hitDistance < best)
                {
                    best = hitDistance;
                    normal = hitNormal;
                }
            }
        }
        if (best < NoHit)
        {
            distance = best;
            return true;
        }
        return false;
    }

    // Sorts the triangles to the two sides of the plane and judges whether the split pays off. A
    // triangle that crosses the plane goes into both lists, so that a ray through either half
    // finds it. On false the caller must ignore outInfo, which may already be filled.
    bool ModelKdTree::SplitNode(const VQ::Aabb& boundbox, const VQStd::vector<TriangleEntry>& indices, ESplitAxis splitAxis, float splitPos,
        SSplitInfo& outInfo) const
    {
        if (splitAxis == None)
        {
            return false;
        }
        const int axis = static_cast<int>(splitAxis);
        outInfo.m_belowBoundBox = boundbox;
        VQ::Vector3 belowMax = boundbox.GetMax();
        belowMax.SetElement(axis, splitPos);
        outInfo.m_belowBoundBox.SetMax(belowMax);
        outInfo.m_aboveBoundBox = boundbox;
        VQ::Vector3 aboveMin = boundbox.GetMin();
        aboveMin.SetElement(axis, splitPos);
        outInfo.m_aboveBoundBox.SetMin(aboveMin);

        for (const TriangleEntry& entry : indices)
        {
            std::array<VQ::Vector3, 3> vertices;
            if (!TriangleVertices(entry, vertices))
            {
                // A triangle with an index out of range goes to neither side, though it still
                // counts in the total below.
                continue;
            }
            bool below = false;
            bool above = false;
            for (const VQ::Vector3& vertex : vertices)
            {
                const float coordinate = vertex.GetElement(axis);
                // A vertex on the plane counts as above. With the plane at 5, corners at 5, 6 and
                // 7 go above only, while 3, 4 and 5 go to both sides.
                below = below || coordinate < splitPos;
                above = above || coordinate >= splitPos;
            }
            if (below)
            {
                outInfo.m_belowTriangles.push_back(entry);
            }
            if (above)
            {
                outInfo.m_aboveTriangles.push_back(entry);
            }
        }

        const std::size_t count = indices.size();
        // A side that keeps all the triangles means no progress, and recursing on it might never
        // end. An empty input also leaves here, before the division by count.
        if (outInfo.m_belowTriangles.size() == count || outInfo.m_aboveTriangles.size() == count)
        {
            return false;
        }
        // Measures how many entries the split adds: 100 triangles sorted into 60 below and 70
        // above give 1.3.
        const float ratio = static_cast<float>(outInfo.m_belowTriangles.size() + outInfo.m_aboveTriangles.size()) / static_cast<float>(count);
        return ratio < MaxDuplicationRatio;
    }

    // Fills the node and everything under it, and uses up the caller's list. The recursion ends
    // because SplitNode accepts a split only if each side has fewer triangles than the node.
    void ModelKdTree::BuildRecursively(ModelKdTreeNode* pNode, const VQ::Aabb& boundbox, VQStd::vector<TriangleEntry>& indices)
    {
        pNode->SetBoundBox(boundbox);
        if (indices.size() <= MaxTrianglesPerLeaf)
        {
            pNode->SetTriangles(std::move(indices));
            return;
        }

        const auto [axis, position] = SearchForBestSplitAxis(boundbox);
        pNode->SetSplit(axis, position);

        SSplitInfo splitInfo;
        // SplitNode can accept an empty side when triangles were dropped: of 40 with one
        // malformed, 0 below and 39 above are both less than 40. Such a node stays a leaf.
        if (SplitNode(boundbox, indices, axis, position, splitInfo) && !splitInfo.m_belowTriangles.empty() && !splitInfo.m_aboveTriangles.empty())
        {
            // The two sides hold every triangle now. Kept while the children are built, this node's list would stay
            // alive with those of all its ancestors: a deep tree would hold its triangles once per level.
            VQStd::vector<TriangleEntry>().swap(indices);
            pNode->SetChild(0, std::make_unique<ModelKdTreeNode>());
            pNode->SetChild(1, std::make_unique<ModelKdTreeNode>());
            BuildRecursively(pNode->GetChild(0), splitInfo.m_belowBoundBox, splitInfo.m_belowTriangles);
            BuildRecursively(pNode->GetChild(1), splitInfo.m_aboveBoundBox, splitInfo.m_aboveTriangles);
            return;
        }
        // No useful split was found, so the node keeps its whole list, even above
        // MaxTrianglesPerLeaf.
        pNode->SetTriangles(std::move(indices));
    }

    bool ModelKdTree::RayIntersection(const VQ::Vector3& raySrc, const VQ::Vector3& rayDir, float& distance, VQ::Vector3& normal) const
    {
        // The nodes and the spans were made from data that has since been replaced (and the spans may point into
        // freed memory): the meshes are asked for what they hold now.
        if (!DescribesCurrentData())
        {
            return RayIntersectionOverCurrentData(raySrc, rayDir, distance, normal);
        }
        // The caller's incoming distance is not a limit: the search starts from NoHit, and
        // distance is written only when something was hit.
        float best = NoHit;
        if (RayIntersectionRecursively(m_pRootNode.get(), raySrc, rayDir, best, normal))
        {
            distance = best;
            return true;
        }
        return false;
    }

    // The distance parameter carries the nearest hit so far through the whole walk. True means
    // this subtree found a nearer one and has updated both distance and normal.
    bool ModelKdTree::RayIntersectionRecursively(
        const ModelKdTreeNode* pNode, const VQ::Vector3& raySrc, const VQ::Vector3& rayDir, float& distance, VQ::Vector3& normal) const
    {
        if (!pNode)
        {
            return false;
        }
        float start = 0.0f;
        float end = 0.0f;
        // A box the ray enters beyond the best hit cannot hold a nearer one, so its whole subtree
        // is skipped.
        if (VQ::Intersect::IntersectRayAABB2(raySrc, rayDir.GetReciprocal(), pNode->GetBoundBox(), start, end) == 0 || start > distance)
        {
            return false;
        }

        if (!pNode->IsLeaf())
        {
            // Both sides are walked before the results are joined. Written as one || expression, a
            // hit below would skip the other side, which may hold a nearer one.
            const bool below = RayIntersectionRecursively(pNode->GetChild(0), raySrc, rayDir, distance, normal);
            const bool above = RayIntersectionRecursively(pNode->GetChild(1), raySrc, rayDir, distance, normal);
            return below || above;
        }

        if (m_meshes.empty() || pNode->GetTriangles().empty())
        {
            return false;
        }
        const VQ::Intersect::SegmentTriangleHitTester tester(raySrc, raySrc + rayDir);
        // Starts from the walk's best, not the leaf's own: a hit farther than one an
        // earlier leaf found must not replace that leaf's normal.
        float best = distance;
        for (const TriangleEntry& entry : pNode->GetTriangles())
        {
            std::array<VQ::Vector3, 3> vertices;
            if (!TriangleVertices(entry, vertices))
            {
                continue;
            }
            VQ::Vector3 hitNormal;
            float hitDistance = 0.0f;
            // A triangle stored in several leaves gives the same distance each time, and the
            // strict comparison keeps the first.
            if (tester.Intersect<true>(vertices[0], vertices[1], vertices[2], hitNormal, hitDistance) && hitDistance < best)
            {
                best = hitDistance;
                normal = hitNormal;
            }
        }
        if (best < distance)
        {
            distance = best;
            return true;
        }
        return false;
    }

    // Appends to outBoxes without clearing it. The boxes are those stored by the last Build.
    void ModelKdTree::GetPenetratedBoxes(const VQ::Vector3& raySrc, const VQ::Vector3& rayDir, VQStd::vector<VQ::Aabb>& outBoxes) const
    {
        GetPenetratedBoxesRecursively(m_pRootNode.get(), raySrc, rayDir, outBoxes);
    }

    // Adds a node's box before those of its children, so the result runs from the outer boxes to
    // the inner ones, with the lower side of each split first.
    void ModelKdTree::GetPenetratedBoxesRecursively(
        const ModelKdTreeNode* pNode, const VQ::Vector3& raySrc, const VQ::Vector3& rayDir, VQStd::vector<VQ::Aabb>& outBoxes) const
    {
        if (!pNode)
        {
            return;
        }
        const VQ::Aabb& box = pNode->GetBoundBox();
        // A ray that starts in the box or on its surface counts as passing through it, whatever
        // its direction, and needs no intersection test.
        const bool startsInside = box.GetMin().IsLessEqualThan(raySrc) && raySrc.IsLessEqualThan(box.GetMax());
        float start = 0.0f;
        float end = 0.0f;
        VQ::Vector3 startNormal;
        if (!startsInside &&
            VQ::Intersect::IntersectRayAABB(raySrc, rayDir, rayDir.GetReciprocal(), box, start, end, startNormal) == VQ::Intersect::RayAabbResult::None)
        {
            return;
        }
        outBoxes.push_back(box);
        // No leaf test is needed: a leaf was given no children, and the null check above ends the
        // walk there.
        GetPenetratedBoxesRecursively(pNode->GetChild(0), raySrc, rayDir, outBoxes);
        GetPenetratedBoxesRecursively(pNode->GetChild(1), raySrc, rayDir, outBoxes);
    }
} // namespace VQ::RPI

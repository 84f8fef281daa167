// Ray queries through a model's kd-tree beside testing every triangle. A
// model of one mesh of 10^3 to 10^5 small triangles (sides of 1 to 3 units)
// scattered through a cube of 100 units; 200 segments from points around the
// cube through random points inside it. The kd-tree is built once, untimed;
// both sides use the math library's segment-triangle test on the same
// vertices and keep the nearest front-facing hit, so both must report the
// same hit at the same distance, or none.

#include "RpiRows.h"

#include <Tests/RPI/InMemoryBufferAsset.h>

#include <Lumora/RPI.Reflect/Model/ModelAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelKdTree.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAssetCreator.h>

#include <VqCore/Math/Intersect.h>
#include <VqCore/Math/Uuid.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace RpiBenchmark
{
    namespace
    {
        using namespace VQ::RPI;
        using VQ::Data::Asset;
        using VQ::Data::AssetId;

        // The row label "200 ray queries" further down spells this number out, so the two have to
        // change together.
        constexpr int RayCount = 200;
        constexpr float Side = 100.0f;

        // A miss is stored with distance 0 on both sides, so two misses compare equal field by
        // field.
        struct Hit
        {
            bool m_hit = false;
            float m_distance = 0.0f;
        };

        //! A model whose one LOD holds one mesh of these positions and triangles.
        Asset<ModelAsset> MakeModel(const std::vector<float>& positions, const std::vector<uint32_t>& indices)
        {
            // One random guid serves the whole model; the sub-ids 1 to 4 tell the position buffer,
            // index buffer, LOD and model apart.
            const VQ::Uuid guid = VQ::Uuid::CreateRandom();
            // 12 bytes are one position of three floats: 1,000 triangles give 9,000 floats, 36,000
            // bytes and 3,000 positions.
            const Asset<BufferAsset> positionBuffer =
                RpiTest::MakeInputAssemblyBuffer(AssetId(guid, 1), positions.data(), positions.size() * sizeof(float), 12);
            const Asset<BufferAsset> indexBuffer =
                RpiTest::MakeInputAssemblyBuffer(AssetId(guid, 2), indices.data(), indices.size() * sizeof(uint32_t), 4);
            // Disagree exits the process, so the code below dereferences the buffers only when
            // both exist.
            if (!positionBuffer.Get() || !indexBuffer.Get())
            {
                Disagree("the buffers of %zu triangles were not made\n", indices.size() / 3);
            }
            ModelLodAssetCreator lodCreator;
            lodCreator.Begin(AssetId(guid, 3));
            lodCreator.BeginMesh();
            lodCreator.SetMeshAabb(VQ::Aabb::CreateFromMinMaxValues(0.0f, 0.0f, 0.0f, Side, Side, Side));
            lodCreator.SetMeshIndexBuffer(BufferAssetView(indexBuffer, indexBuffer->GetBufferViewDescriptor()));
            lodCreator.AddMeshStreamBuffer(
                VQ::RHI::ShaderSemantic("POSITION"), VQ::Name(), BufferAssetView(positionBuffer, positionBuffer->GetBufferViewDescriptor()));
            lodCreator.EndMesh();
            Asset<ModelLodAsset> lod;
            if (!lodCreator.End(lod))
            {
                Disagree("the LOD of %zu triangles was not made\n", indices.size() / 3);
            }
            Asset<ModelAsset> model(AssetId(guid, 4), new ModelAsset(), VQ::Data::AssetLoadBehavior::Default);
            const std::vector<Asset<ModelLodAsset>> lods{ lod };
            model->InitData(VQ::Name("kd-tree benchmark"), lods, {}, ModelMaterialSlot(), {});
            model->SetReady();
            return model;
        }
    } // namespace

    void KdTreeRayRows(std::size_t triangles, int rounds, Rows& rows)
    {
        // Seeding with the triangle count gives one build the same scene for a size on each run.
        // The rays draw from this generator after the triangles, so an extra draw anywhere shifts
        // everything that follows it.
        std::mt19937 random{ static_cast<unsigned>(triangles) };
        std::uniform_real_distribution<float> place(0.0f, Side);
        std::uniform_real_distribution<float> offset(-3.0f, 3.0f);
        std::vector<float> positions;
        std::vector<uint32_t> indices;
        for (std::size_t index = 0; index < triangles; ++index)
        {
            const VQ::Vector3 corner(place(random), place(random), place(random));
            for (int vertex = 0; vertex < 3; ++vertex)
            {
                const VQ::Vector3 point = vertex == 0 ? corner : corner + VQ::Vector3(offset(random), offset(random), offset(random));
                positions.insert(positions.end(), { point.GetX(), point.GetY(), point.GetZ() });
                // Triangles share no vertices, so the indices simply count up: triangle 2 gets 6,
                // 7 and 8, and 10^5 triangles end at 299,999.
                indices.push_back(static_cast<uint32_t>(3 * index + vertex));
            }
        }
        const Asset<ModelAsset> model = MakeModel(positions, indices);
        ModelKdTree tree;
        if (!tree.Build(model.Get()))
        {
            Disagree("the kd-tree of %zu triangles was not built\n", triangles);
        }

        // Segments from a sphere around the cube, through a point inside it, twice as long as the way there.
        std::vector<std::pair<VQ::Vector3, VQ::Vector3>> rays;
        // Three independent normal draws, once normalised, favour no direction; uniform draws from
        // a box would crowd the rays towards its corners.
        std::normal_distribution<float> around(0.0f, 1.0f);
        const VQ::Vector3 centre(Side / 2.0f);
        for (int ray = 0; ray < RayCount; ++ray)
        {
            // The sphere's radius is 200, while a corner of the cube is about 87 from the centre,
            // so the starts lie well outside the cube.
            const VQ::Vector3 from = centre + VQ::Vector3(around(random), around(random), around(random)).GetNormalizedSafe() * (2.0f * Side);
            const VQ::Vector3 through(place(random), place(random), place(random));
            // The second vector is a displacement, not an end point, and its length bounds the
            // query. From x = 250 through x = 60 it is -380, so the segment ends at x = -130 with
            // the inner point halfway along.
            rays.emplace_back(from, (through - from) * 2.0f);
        }

        // Both result lists get their full size here, so the timed queries allocate nothing for
        // them and each round overwrites the last.
        std::vector<Hit> fromTree(rays.size());
        std::vector<Hit> fromAll(rays.size());
        const auto queryTree = [&]
        {
            for (std::size_t ray = 0; ray < rays.size(); ++ray)
            {
                float distance = 0.0f;
                VQ::Vector3 normal;
                fromTree[ray].m_hit = tree.RayIntersection(rays[ray].first, rays[ray].second, distance, normal);
                // Whatever the query leaves in distance on a miss is dropped for the 0 that
                // queryAll also stores.
                fromTree[ray].m_distance = fromTree[ray].m_hit ? distance : 0.0f;
            }
        };
        const auto queryAll = [&]
        {
            for (std::size_t ray = 0; ray < rays.size(); ++ray)
            {
                // The tester takes the two end points, so the displacement is added back to the
                // start. It depends on the ray alone and is built once for all triangles.
                const VQ::Intersect::SegmentTriangleHitTester tester(rays[ray].first, rays[ray].first + rays[ray].second);
                // The largest float stands for "nothing hit yet", so any real hit distance is
                // smaller.
                float best = std::numeric_limits<float>::max();
                for (std::size_t first = 0; first < indices.size(); first += 3)
                {
                    VQ::Vector3 vertices[3];
                    for (int vertex = 0; vertex < 3; ++vertex)
                    {
                        // Three floats per vertex: vertex 7 starts at positions[21].
                        const float* p = &positions[3 * std::size_t(indices[first + vertex])];
                        vertices[vertex] = VQ::Vector3(p[0], p[1], p[2]);
                    }
                    VQ::Vector3 normal;
                    float distance = 0.0f;
                    // The distance is read only after a hit. Hits at 0.6, 0.4 and 0.5 leave best
                    // at 0.4; a tie changes nothing, so the order of the triangles does not affect
                    // the result.
                    if (tester.Intersect<true>(vertices[0], vertices[1], vertices[2], normal, distance) && distance < best)
                    {
                        best = distance;
                    }
                }
                fromAll[ray] = { best < std::numeric_limits<float>::max(), best < std::numeric_limits<float>::max() ? best : 0.0f };
            }
        };
        // The queries change only their own result lists, so there is nothing to prepare between
        // rounds. The tree comes first to match the column order given in main.
        rows.push_back(VqBenchmark::TimeInTurn("200 ray queries", double(triangles), rounds, [] {}, { queryTree, queryAll }));
        std::size_t hits = 0;
        for (std::size_t ray = 0; ray < rays.size(); ++ray)
        {
            // The distances are compared without a tolerance, so a change to the arithmetic on one
            // side alone can end the run here.
            if (fromTree[ray].m_hit != fromAll[ray].m_hit || fromTree[ray].m_distance != fromAll[ray].m_distance)
            {
                Disagree("ray %zu of %zu triangles: the kd-tree says %s at %g, every triangle %s at %g\n", ray, triangles,
                    fromTree[ray].m_hit ? "hit" : "miss", fromTree[ray].m_distance, fromAll[ray].m_hit ? "hit" : "miss", fromAll[ray].m_distance);
            }
            hits += fromTree[ray].m_hit;
        }
        // If all rays missed, the two sides would agree without having compared a single distance.
        if (hits == 0)
        {
            Disagree("no ray met any of %zu triangles\n", triangles);
        }
        g_sink += hits;
    }
} // namespace RpiBenchmark

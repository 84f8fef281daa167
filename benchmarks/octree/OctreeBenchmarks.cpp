// The octree visibility scene beside a loop over every entry and beside
// Boost.Geometry's R-tree, in the same run and in turn, at 10^4, 10^5 and 10^6
// entries: inserting every entry, moving every entry a short way, and 100
// frustum queries from random cameras. Entries are boxes of 1 to 20 units
// spread over the default world; each query reports the entries whose boxes
// reach inside every plane of the frustum, and all three count the same
// entries. The octree and the R-tree are both searched by their nodes' boxes
// and then test each entry they hand back; the R-tree is asked for the
// frustum's bounding box, since it has no frustum query of its own. A box that
// passes every plane on its own may still lie beyond the frustum's corners, so
// all three also ask that the box meet the frustum's bounding box.

#include <VqFramework/Visibility/OctreeScene.h>

#include <VqCore/Math/Frustum.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Name/NameDictionary.h>

#include <support/PairedTable.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
    namespace bg = boost::geometry;
    namespace bgi = boost::geometry::index;
    using RPoint = bg::model::point<float, 3, bg::cs::cartesian>;
    using RBox = bg::model::box<RPoint>;
    using RValue = std::pair<RBox, std::size_t>;
    using RTree = bgi::rtree<RValue, bgi::quadratic<16>>;

    using VqFramework::IVisibilityScene;
    using VqFramework::OctreeScene;
    using VqFramework::VisibilityEntry;

    constexpr float Spread = 8000.0f;
    constexpr int Queries = 100;
    std::size_t g_sink = 0;

    //! The box reaches inside every plane: the test the octree applies to its nodes, here applied to each entry.
    bool InFrustum(const VQ::Aabb& box, const VQ::Frustum& frustum)
    {
        const VQ::Vector3 centre = box.GetCenter();
        const VQ::Vector3 half = box.GetExtents() * 0.5f;
        for (int plane = 0; plane < VQ::Frustum::PlaneCount; ++plane)
        {
            const VQ::Plane& p = frustum.GetPlane(VQ::Frustum::PlaneId(plane));
            if (!(p.GetPointDist(centre) + p.GetNormal().GetAbs().Dot(half) > 0.0f))
            {
                return false;
            }
        }
        return true;
    }

    RBox ToRBox(const VQ::Aabb& box)
    {
        return RBox(RPoint(box.GetMin().GetX(), box.GetMin().GetY(), box.GetMin().GetZ()),
            RPoint(box.GetMax().GetX(), box.GetMax().GetY(), box.GetMax().GetZ()));
    }

    VQ::Aabb FrustumBounds(const VQ::Frustum& frustum)
    {
        // The eight corners of the frustum, from the three planes that meet at each.
        VQ::Aabb bounds = VQ::Aabb::CreateNull();
        using Id = VQ::Frustum::PlaneId;
        const Id sides[2][2] = { { Id::Left, Id::Right }, { Id::Top, Id::Bottom } };
        for (const Id depth : { Id::Near, Id::Far })
        {
            for (const Id horizontal : sides[0])
            {
                for (const Id vertical : sides[1])
                {
                    const VQ::Plane* planes[3] = { &frustum.GetPlane(depth), &frustum.GetPlane(horizontal), &frustum.GetPlane(vertical) };
                    const VQ::Vector3 n0 = planes[0]->GetNormal(), n1 = planes[1]->GetNormal(), n2 = planes[2]->GetNormal();
                    const float det = n0.Dot(n1.Cross(n2));
                    const VQ::Vector3 corner = (n1.Cross(n2) * -planes[0]->GetDistance() + n2.Cross(n0) * -planes[1]->GetDistance() +
                                                   n0.Cross(n1) * -planes[2]->GetDistance()) /
                        det;
                    bounds.AddPoint(corner);
                }
            }
        }
        // A unit of margin, so that rounding in the corners loses no entry that touches the frustum's edge.
        return VQ::Aabb::CreateFromMinMax(bounds.GetMin() - VQ::Vector3(1.0f), bounds.GetMax() + VQ::Vector3(1.0f));
    }

    struct Scenario
    {
        explicit Scenario(std::size_t count)
        {
            std::mt19937 random{ static_cast<unsigned>(count) };
            std::uniform_real_distribution<float> place(-Spread, Spread);
            std::uniform_real_distribution<float> size(1.0f, 20.0f);
            std::uniform_real_distribution<float> step(-5.0f, 5.0f);
            m_boxes.reserve(count);
            m_moved.reserve(count);
            for (std::size_t index = 0; index < count; ++index)
            {
                const VQ::Vector3 low(place(random), place(random), place(random));
                m_boxes.push_back(VQ::Aabb::CreateFromMinMax(low, low + VQ::Vector3(size(random), size(random), size(random))));
                m_moved.push_back(m_boxes.back().GetTranslated(VQ::Vector3(step(random), step(random), step(random))));
            }
            // Cameras inside the spread, each seeing a cone 60 degrees wide and 2000 units deep.
            for (int query = 0; query < Queries; ++query)
            {
                const VQ::Vector3 from(place(random), place(random), place(random));
                const VQ::Vector3 to(place(random), place(random), place(random));
                const VQ::Transform camera = VQ::Transform::CreateLookAt(from, to, VQ::Constants::Axis::PositiveY);
                m_frusta.emplace_back(VQ::ViewFrustumAttributes(camera, 16.0f / 9.0f, 1.0472f, 0.1f, 2000.0f));
                m_bounds.push_back(FrustumBounds(m_frusta.back()));
            }
        }
        std::vector<VQ::Aabb> m_boxes;
        std::vector<VQ::Aabb> m_moved;
        std::vector<VQ::Frustum> m_frusta;
        std::vector<VQ::Aabb> m_bounds;
    };

    bool Visible(const VQ::Aabb& box, const Scenario& scenario, std::size_t query)
    {
        return box.Overlaps(scenario.m_bounds[query]) && InFrustum(box, scenario.m_frusta[query]);
    }

    void Run(std::size_t count, int rounds, std::vector<VqBenchmark::PairedRow>& changes, std::vector<VqBenchmark::PairedRow>& queries)
    {
        const Scenario scenario(count);
        std::vector<VisibilityEntry> entries(count);
        std::unique_ptr<OctreeScene> octree;
        RTree rtree;
        std::vector<VQ::Aabb> plain;

        const auto fillOctree = [&]
        {
            octree = std::make_unique<OctreeScene>(VQ::Name("benchmark"));
            for (std::size_t index = 0; index < count; ++index)
            {
                entries[index] = VisibilityEntry{};
                entries[index].m_boundingBox = scenario.m_boxes[index];
                octree->InsertOrUpdateEntry(entries[index]);
            }
        };
        const auto fillRTree = [&]
        {
            rtree.clear();
            for (std::size_t index = 0; index < count; ++index)
            {
                rtree.insert(RValue(ToRBox(scenario.m_boxes[index]), index));
            }
        };
        const auto clear = [&]
        {
            octree.reset();
            rtree.clear();
        };
        changes.push_back(VqBenchmark::TimeInTurn("insert every entry", double(count), rounds, clear, { fillOctree, fillRTree }));

        fillOctree();
        fillRTree();
        plain = scenario.m_boxes;
        bool movedOut = false;
        const auto moveOctree = [&]
        {
            const std::vector<VQ::Aabb>& target = movedOut ? scenario.m_boxes : scenario.m_moved;
            for (std::size_t index = 0; index < count; ++index)
            {
                entries[index].m_boundingBox = target[index];
                octree->InsertOrUpdateEntry(entries[index]);
            }
        };
        const auto moveRTree = [&]
        {
            const std::vector<VQ::Aabb>& from = movedOut ? scenario.m_moved : scenario.m_boxes;
            const std::vector<VQ::Aabb>& target = movedOut ? scenario.m_boxes : scenario.m_moved;
            for (std::size_t index = 0; index < count; ++index)
            {
                rtree.remove(RValue(ToRBox(from[index]), index));
                rtree.insert(RValue(ToRBox(target[index]), index));
            }
            movedOut = !movedOut;
        };
        changes.push_back(VqBenchmark::TimeInTurn("move every entry", double(count), rounds, [] {}, { moveOctree, moveRTree }));
        // Each side moved as many times; both hold the same boxes again.
        plain = movedOut ? scenario.m_moved : scenario.m_boxes;

        std::size_t found[3] = {};
        const auto queryOctree = [&]
        {
            found[0] = 0;
            for (std::size_t query = 0; query < scenario.m_frusta.size(); ++query)
            {
                octree->Enumerate(scenario.m_frusta[query],
                    [&](const IVisibilityScene::NodeData& node)
                    {
                        for (const VisibilityEntry* entry : node.m_entries)
                        {
                            found[0] += Visible(entry->m_boundingBox, scenario, query);
                        }
                    });
            }
        };
        const auto queryPlain = [&]
        {
            found[1] = 0;
            for (std::size_t query = 0; query < scenario.m_frusta.size(); ++query)
            {
                for (const VQ::Aabb& box : plain)
                {
                    found[1] += Visible(box, scenario, query);
                }
            }
        };
        std::vector<RValue> hits;
        const auto queryRTree = [&]
        {
            found[2] = 0;
            for (std::size_t query = 0; query < scenario.m_frusta.size(); ++query)
            {
                hits.clear();
                rtree.query(bgi::intersects(ToRBox(scenario.m_bounds[query])), std::back_inserter(hits));
                for (const RValue& hit : hits)
                {
                    found[2] += Visible(plain[hit.second], scenario, query);
                }
            }
        };
        queries.push_back(VqBenchmark::TimeInTurn("100 frustum queries", double(count), rounds, [] {}, { queryOctree, queryPlain, queryRTree }));
        octree.reset();
        if (found[0] != found[1] || found[2] != found[1])
        {
            std::fprintf(stderr, "octree found %zu, the loop %zu, the R-tree %zu entries at %zu\n", found[0], found[1], found[2], count);
            std::exit(1);
        }
        g_sink += found[0];
    }
} // namespace

int main()
{
    VQ::NameDictionary::Create();
    std::vector<VqBenchmark::PairedRow> changes;
    std::vector<VqBenchmark::PairedRow> queries;
    for (const std::size_t count : { std::size_t(10000), std::size_t(100000), std::size_t(1000000) })
    {
        Run(count, count >= 1000000 ? 3 : 7, changes, queries);
    }
    VqBenchmark::PrintTable("Octree beside Boost.Geometry's R-tree (medians)", { "octree", "R-tree" }, changes);
    VqBenchmark::PrintTable("Frustum queries (medians)", { "octree", "every entry", "R-tree" }, queries);
    VQ::NameDictionary::Destroy();
    return g_sink == 0 ? 1 : 0;
}

// Random sequences of inserts, moves and removals on an octree, with box, sphere and frustum
// queries after each step, each checked against a loop over every live entry: every entry
// the shape touches must be reported, once, and nothing that is not in the scene. Boxes cluster
// around a few points, some at the world's edge where one float step is about 1/1000, and some
// clusters share one point exactly. VQ_RANDOM_ROUNDS=<n> runs n sequences instead of the fixed ones.

#include <VqFramework/Visibility/OctreeScene.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace OctreeSceneRandomTests
{
    using VqFramework::IVisibilityScene;
    using VqFramework::OctreeScene;
    using VqFramework::VisibilityEntry;

    // Used as a half extent: coordinates run from -World to World on each axis.
    constexpr float World = 16384.0f;
    // Few enough slots that steps often hit the same one again, which turns inserts into moves and
    // lets removals find live entries.
    constexpr int Slots = 160;
    // With the shares used in Sequence this gives about 180 inserts or moves, 60 removals and 160
    // queries.
    constexpr int StepsPerSequence = 400;
    //! Entries this close to a frustum plane may fall either way under float rounding; they are not checked.
    constexpr double PlaneTolerance = 0.05;

    // Holds every value a step needs, so a replay draws no random numbers and any subset of a
    // sequence is itself a valid sequence. Shrink depends on that.
    struct Step
    {
        enum Kind
        {
            Insert, //!< also moves an entry already in the scene
            Remove,
            QueryBox,
            QuerySphere,
            QueryFrustum,
        };
        Kind m_kind = Insert;
        // Drawn for queries as well, where it has no effect.
        int m_slot = 0;
        VQ::Vector3 m_min = VQ::Vector3::CreateZero(); //!< box minimum; query centre for spheres and frusta
        VQ::Vector3 m_max = VQ::Vector3::CreateZero(); //!< box maximum
        float m_radius = 0.0f; //!< sphere radius
        VQ::Vector3 m_normals[VQ::Frustum::PlaneCount]; //!< frustum: inward unit normals
        float m_reach[VQ::Frustum::PlaneCount] = {}; //!< frustum: each plane's distance from the centre
    };

    std::string Describe(const VQ::Vector3& v)
    {
        char text[96];
        // Nine significant digits are enough to get the same float back, so a printed box or point
        // can be copied into a test exactly.
        std::snprintf(text, sizeof(text), "(%.9g, %.9g, %.9g)", v.GetX(), v.GetY(), v.GetZ());
        return text;
    }

    // Prints just the fields that the step's kind uses; the others still hold their defaults.
    std::string Describe(const Step& step)
    {
        std::ostringstream out;
        switch (step.m_kind)
        {
        case Step::Insert:
            out << "insert/move #" << step.m_slot << " " << Describe(step.m_min) << "-" << Describe(step.m_max);
            break;
        case Step::Remove:
            out << "remove #" << step.m_slot;
            break;
        case Step::QueryBox:
            out << "query box " << Describe(step.m_min) << "-" << Describe(step.m_max);
            break;
        case Step::QuerySphere:
            out << "query sphere " << Describe(step.m_min) << " r " << step.m_radius;
            break;
        case Step::QueryFrustum:
            out << "query frustum around " << Describe(step.m_min);
            for (int p = 0; p < VQ::Frustum::PlaneCount; ++p)
            {
                out << " n" << Describe(step.m_normals[p]) << " at " << step.m_reach[p];
            }
            break;
        }
        return out.str();
    }

    // Produces the steps for one seed. Every draw comes from a single engine, so adding, removing
    // or reordering a draw changes all the steps after it.
    class Generator
    {
    public:
        explicit Generator(unsigned seed)
            : m_random(seed)
        {
            // A cluster at the origin, two at the world's edges and one at a random place.
            m_clusters = { VQ::Vector3::CreateZero(), VQ::Vector3(World - Uniform(0, 2), -World + Uniform(0, 2), World - Uniform(0, 2)),
                VQ::Vector3(Uniform(8193, World), Uniform(-World, -8193), Uniform(-1, 1)), RandomPoint() };
        }

        std::vector<Step> Sequence()
        {
            std::vector<Step> steps(StepsPerSequence);
            for (Step& step : steps)
            {
                // The roll splits 100 values into 45 for inserts, 15 for removals, 15 for boxes,
                // 13 for spheres and 12 for frusta. Inserts outnumber removals three to one, so
                // the scene fills up as the sequence runs.
                const int roll = Int(0, 99);
                step.m_slot = Int(0, Slots - 1);
                if (roll < 45)
                {
                    step.m_kind = Step::Insert;
                    RandomBox(step.m_min, step.m_max, true);
                }
                else if (roll < 60)
                {
                    step.m_kind = Step::Remove;
                }
                else if (roll < 75)
                {
                    step.m_kind = Step::QueryBox;
                    // Query boxes are not clamped and may reach past the world's edge.
                    RandomBox(step.m_min, step.m_max, false);
                }
                else if (roll < 88)
                {
                    step.m_kind = Step::QuerySphere;
                    step.m_min = NearSomething();
                    step.m_radius = Size();
                }
                else
                {
                    step.m_kind = Step::QueryFrustum;
                    step.m_min = NearSomething();
                    for (int p = 0; p < VQ::Frustum::PlaneCount; ++p)
                    {
                        step.m_normals[p] = UnitVector();
                        // Size returns exactly 0 in about one draw out of four. The small addition
                        // keeps each plane behind the centre, so the centre lies inside all planes
                        // and the frustum is never empty.
                        step.m_reach[p] = Size() + 0.001f;
                    }
                }
            }
            return steps;
        }

    private:
        float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(m_random); }
        int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
        VQ::Vector3 RandomPoint() { return VQ::Vector3(Uniform(-World, World), Uniform(-World, World), Uniform(-World, World)); }

        //! From a float step to a tenth of the world, spread over the magnitudes.
        float Size()
        {
            switch (Int(0, 3))
            {
            case 0:
                // Zero sizes make flat or point boxes and spheres of radius 0, where only an
                // inclusive comparison finds a touch.
                return 0.0f;
            case 1:
                return Uniform(0.0f, 0.01f);
            case 2:
                return Uniform(0.0f, 10.0f);
            default:
                // A uniform exponent gives every doubling the same chance: a size from 1 to 2 is
                // as likely as one from 1024 to 2048. The range runs from about 0.001 to 2048.
                return std::exp2(Uniform(-10.0f, 11.0f));
            }
        }

        // Draws points in a cube and keeps those inside the unit ball, so no direction is favoured
        // as the cube's corners would be. About half the draws pass, so the loop ends quickly; the
        // lower limit avoids dividing by a tiny length.
        VQ::Vector3 UnitVector()
        {
            while (true)
            {
                const VQ::Vector3 v(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
                const float length = v.GetLength();
                if (length > 0.1f && length <= 1.0f)
                {
                    return v / length;
                }
            }
        }

        // One point in four is anywhere in the world; the rest lie around a cluster, either within
        // 0.01 or within 50 on each axis. Near the world's edge the result can fall outside it, so
        // callers that need a point inside must clamp it.
        VQ::Vector3 NearSomething()
        {
            if (Int(0, 3) == 0)
            {
                return RandomPoint();
            }
            const VQ::Vector3& centre = m_clusters[static_cast<std::size_t>(Int(0, int(m_clusters.size()) - 1))];
            const float spread = Int(0, 1) ? 0.01f : 50.0f;
            return centre + VQ::Vector3(Uniform(-spread, spread), Uniform(-spread, spread), Uniform(-spread, spread));
        }

        //! Entry boxes stay inside the world: outside it only the root holds them, and a query that
        //! misses the root does not look for them.
        void RandomBox(VQ::Vector3& low, VQ::Vector3& high, bool insideWorld)
        {
            // Applies to one insert in three, about 60 per sequence, or roughly 15 for each of the
            // four cluster points. Queries skip this branch without making the draw.
            if (insideWorld && Int(0, 2) == 0)
            {
                // Many entries on one exact point: the case that splits deepest.
                low = high = m_clusters[static_cast<std::size_t>(Int(0, int(m_clusters.size()) - 1))];
            }
            else
            {
                low = NearSomething();
                // Size is never negative, so low stays at or below high on each axis.
                high = low + VQ::Vector3(Size(), Size(), Size());
            }
            if (insideWorld)
            {
                // Clamping both corners keeps their order. A box wholly past an edge collapses
                // onto it: x from 16390 to 16400 becomes a flat box at 16384.
                low = low.GetClamp(VQ::Vector3(-World), VQ::Vector3(World));
                high = high.GetClamp(VQ::Vector3(-World), VQ::Vector3(World));
            }
        }

        std::mt19937 m_random;
        std::vector<VQ::Vector3> m_clusters;
    };

    // The reference answer for boxes and spheres, with shared faces counted as touching. Replay
    // sends frusta to FrustumSide instead, so the default case is not used for them.
    bool Touches(const VQ::Aabb& box, const Step& query)
    {
        const VQ::Vector3& low = box.GetMin();
        const VQ::Vector3& high = box.GetMax();
        switch (query.m_kind)
        {
        case Step::QueryBox:
            for (int axis = 0; axis < 3; ++axis)
            {
                if (high.GetElement(axis) < query.m_min.GetElement(axis) || query.m_max.GetElement(axis) < low.GetElement(axis))
                {
                    return false;
                }
            }
            return true;
        case Step::QuerySphere:
        {
            // Clamping the centre to the box gives the box's nearest point. For a box from 0 to 1
            // and a centre at (3, 0.5, 0.5) that is (1, 0.5, 0.5), a squared distance of 4, so the
            // sphere touches from radius 2 on.
            const VQ::Vector3 nearest = query.m_min.GetClamp(low, high);
            return (nearest - query.m_min).GetLengthSq() <= query.m_radius * query.m_radius;
        }
        default:
            return false;
        }
    }

    //! For a frustum: +1 when the box reaches well inside every plane, -1 when it lies well behind one, 0 when too close to tell.
    int FrustumSide(const VQ::Aabb& box, const Step& query)
    {
        int side = 1;
        for (int p = 0; p < VQ::Frustum::PlaneCount; ++p)
        {
            // The corner farthest along the normal, measured from the plane in double precision.
            double farthest = 0.0;
            for (int axis = 0; axis < 3; ++axis)
            {
                const double n = query.m_normals[p].GetElement(axis);
                // A positive component takes the box maximum and a negative one the minimum. A
                // zero component adds nothing, whichever is taken.
                const double corner = n > 0 ? box.GetMax().GetElement(axis) : box.GetMin().GetElement(axis);
                farthest += n * (corner - double(query.m_min.GetElement(axis)));
            }
            // The sum so far is relative to the centre; adding the reach makes it relative to the
            // plane. With normal (1,0,0), centre x = 10 and reach 2 the plane is at x = 8, so a
            // box ending at x = 7 gives 7 - 10 + 2 = -1 and lies behind it.
            farthest += query.m_reach[p];
            if (farthest < -PlaneTolerance)
            {
                return -1;
            }
            if (farthest < PlaneTolerance)
            {
                // Keeps looking instead of returning, since a later plane may still put the box
                // clearly outside.
                side = 0;
            }
        }
        // Planes are tested one at a time, so a box can pass them all and yet miss the volume they
        // enclose. Such a box gives +1 too, and the scene is expected to report it.
        return side;
    }

    //! Replays the steps on a fresh scene; the first disagreement with the loop over all entries, if any.
    std::optional<std::string> Replay(const std::vector<Step>& steps, bool quadtree, std::size_t& queries)
    {
        // Set only around the scene's construction and put back straight after, so the choice of
        // tree does not leak into other scenes.
        bg_octreeUseQuadtree = quadtree;
        // Sized once and never resized: the scene keeps pointers to these entries, and collect
        // turns such a pointer back into a slot number. The vector is declared before the scene,
        // so on an early return the scene is destroyed first.
        std::vector<VisibilityEntry> entries(Slots);
        std::vector<bool> live(Slots, false);
        OctreeScene scene{ VQ::Name("random") };
        bg_octreeUseQuadtree = false;
        for (std::size_t index = 0; index < steps.size(); ++index)
        {
            const Step& step = steps[index];
            VisibilityEntry& entry = entries[static_cast<std::size_t>(step.m_slot)];
            std::set<const VisibilityEntry*> reported;
            std::string problem;
            const auto collect = [&](const IVisibilityScene::NodeData& node)
            {
                for (const VisibilityEntry* found : node.m_entries)
                {
                    const std::ptrdiff_t slot = found - entries.data();
                    // The range is checked before the slot is used as an index. An entry that was
                    // removed earlier fails the live check, so a stale pointer left in a node is
                    // caught as well.
                    if (slot < 0 || slot >= Slots || !live[static_cast<std::size_t>(slot)])
                    {
                        problem = "reported an entry that is not in the scene";
                    }
                    else if (!reported.insert(found).second)
                    {
                        problem = "reported #" + std::to_string(slot) + " twice";
                    }
                }
            };
            switch (step.m_kind)
            {
            case Step::Insert:
                entry.m_boundingBox = VQ::Aabb::CreateFromMinMax(step.m_min, step.m_max);
                // The box is changed before the call even when the entry is already in the scene,
                // so the scene has to find the entry's old place without relying on its box.
                scene.InsertOrUpdateEntry(entry);
                live[static_cast<std::size_t>(step.m_slot)] = true;
                break;
            case Step::Remove:
                // The slot may hold no live entry, so removing one that is not in the scene must
                // change nothing; the count check below confirms it.
                scene.RemoveEntry(entry);
                live[static_cast<std::size_t>(step.m_slot)] = false;
                break;
            case Step::QueryBox:
                scene.Enumerate(VQ::Aabb::CreateFromMinMax(step.m_min, step.m_max), collect);
                break;
            case Step::QuerySphere:
                scene.Enumerate(VQ::Sphere(step.m_min, step.m_radius), collect);
                break;
            case Step::QueryFrustum:
            {
                VQ::Plane planes[VQ::Frustum::PlaneCount];
                for (int p = 0; p < VQ::Frustum::PlaneCount; ++p)
                {
                    // Steps back from the centre against the inward normal by the plane's reach,
                    // so the centre ends up that far in front of the plane.
                    planes[p] = VQ::Plane::CreateFromNormalAndPoint(step.m_normals[p], step.m_min - step.m_normals[p] * step.m_reach[p]);
                }
                scene.Enumerate(VQ::Frustum(planes[0], planes[1], planes[2], planes[3], planes[4], planes[5]), collect);
                break;
            }
            }
            const auto failure = [&](const std::string& what) { return "step " + std::to_string(index) + ": " + what; };
            const std::size_t liveCount = static_cast<std::size_t>(std::count(live.begin(), live.end(), true));
            // Compared after every step, so a miscount is reported at the insert or removal that
            // caused it and not at some later query.
            if (scene.GetEntryCount() != liveCount)
            {
                return failure("the scene counts " + std::to_string(scene.GetEntryCount()) + " entries, " + std::to_string(liveCount) + " are in it");
            }
            if (step.m_kind == Step::Insert || step.m_kind == Step::Remove)
            {
                continue;
            }
            // Counts through the caller's reference, which adds up the queries of all sequences.
            ++queries;
            if (!problem.empty())
            {
                return failure(problem);
            }
            // Looks only for missed entries. Live entries outside the shape may be reported too,
            // because the scene hands over whole nodes.
            for (int slot = 0; slot < Slots; ++slot)
            {
                const VisibilityEntry& candidate = entries[static_cast<std::size_t>(slot)];
                if (!live[static_cast<std::size_t>(slot)])
                {
                    continue;
                }
                // Only a clear +1 demands a report; a frustum result of 0 or -1 demands nothing.
                const bool touches =
                    step.m_kind == Step::QueryFrustum ? FrustumSide(candidate.m_boundingBox, step) > 0 : Touches(candidate.m_boundingBox, step);
                if (touches && !reported.count(&candidate))
                {
                    return failure("missed #" + std::to_string(slot) + " " + Describe(candidate.m_boundingBox.GetMin()) + "-" +
                        Describe(candidate.m_boundingBox.GetMax()));
                }
            }
        }
        for (int slot = 0; slot < Slots; ++slot)
        {
            if (live[static_cast<std::size_t>(slot)])
            {
                scene.RemoveEntry(entries[static_cast<std::size_t>(slot)]);
            }
        }
        // Once the scene is empty, every split must have been merged again, leaving the root as
        // the only node.
        if (scene.GetNodeCount() != 1)
        {
            return std::string("after every removal the scene keeps ") + std::to_string(scene.GetNodeCount()) + " nodes";
        }
        return std::nullopt;
    }

    //! Drops steps while the replay still fails, halving the chunk size down to single steps.
    std::vector<Step> Shrink(std::vector<Step> steps, bool quadtree)
    {
        // Keeps the replays made while shrinking out of the count of checked queries.
        std::size_t ignored = 0;
        // For 400 steps the chunks are 200, 100, 50, 25, 12, 6, 3 and 1. A single step gives a
        // chunk of 0 and comes back unchanged.
        for (std::size_t chunk = steps.size() / 2; chunk > 0; chunk /= 2)
        {
            for (std::size_t start = 0; start < steps.size();)
            {
                std::vector<Step> candidate = steps;
                // The end is capped at the list's size, as the last chunk may be shorter than the
                // others.
                candidate.erase(candidate.begin() + static_cast<std::ptrdiff_t>(start),
                    candidate.begin() + static_cast<std::ptrdiff_t>(std::min(steps.size(), start + chunk)));
                // Any failure keeps the cut, even one that differs from the original mismatch.
                if (Replay(candidate, quadtree, ignored))
                {
                    // Start stays where it is, because the steps after the cut have moved into its
                    // place.
                    steps = std::move(candidate);
                }
                else
                {
                    start += chunk;
                }
            }
        }
        return steps;
    }

    TEST(OctreeSceneRandomTest, QueriesFindEveryEntryTheLoopOverAllEntriesFinds)
    {
        VqTest::NameDictionaryScope names;
        VqTest::RecordingTrace trace;
        std::vector<unsigned> seeds = { 1, 2, 3, 4, 5, 6 };
        if (const char* rounds = std::getenv("VQ_RANDOM_ROUNDS"))
        {
            seeds.clear();
            // Seeds count up from 1, so a longer run repeats the sequences of a shorter one first.
            // Text that does not start with a number reads as 0 and gives no sequences.
            for (unsigned seed = 1, count = unsigned(std::strtoul(rounds, nullptr, 10)); seed <= count; ++seed)
            {
                seeds.push_back(seed);
            }
        }
        std::size_t queries = 0;
        for (const unsigned seed : seeds)
        {
            // Every fourth seed uses the quadtree; among the fixed seeds that is only seed 4.
            const bool quadtree = seed % 4 == 0;
            Generator generator(seed);
            const std::vector<Step> steps = generator.Sequence();
            if (const std::optional<std::string> mismatch = Replay(steps, quadtree, queries))
            {
                const std::vector<Step> shrunk = Shrink(steps, quadtree);
                std::size_t ignored = 0;
                std::string listing;
                for (const Step& step : shrunk)
                {
                    listing += "  " + Describe(step) + "\n";
                }
                // Replays the shrunk list once more for its own message, since its step numbers
                // differ from those in the first mismatch.
                ADD_FAILURE() << "seed " << seed << (quadtree ? " (quadtree)" : "") << ": " << *mismatch << "\nshrunk to "
                              << shrunk.size() << " steps (" << Replay(shrunk, quadtree, ignored).value_or("passes") << "):\n"
                              << listing;
                // Stops at the first failing seed, as its shrunk listing is enough to work from.
                break;
            }
        }
        std::printf("%zu queries over %zu sequences checked\n", queries, seeds.size());
        // The message is only evaluated when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }
} // namespace OctreeSceneRandomTests

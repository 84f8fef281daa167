/*
 * Builds kd-trees over small generated models and checks their shape, their memory use and the
 * answers they give to ray queries. Most tests go through a shared fixture that keeps the model
 * alive next to the tree, because the tree reads vertex data in place instead of owning a copy.
 * Ray results are checked against hand-computed distances, the model's own brute force query, or a
 * double precision search written here that also says when a ray has no clear answer. Random
 * rounds feed that search and the tree the same triangles, and shrink a failing list before
 * reporting it. Distances are fractions of the ray's direction vector, not lengths.
 */
#include "ModelTestFixture.h"

#include <Lumora/RPI.Reflect/Model/ModelKdTree.h>

#include <Support/BoundedAddressSpace.h>
#include <Support/RandomRounds.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace RpiTest
{
    namespace
    {
        using Triangle = std::array<std::array<float, 3>, 3>;

        // A segment rather than an endless ray: it ends at start + direction, so the length of the
        // direction matters and a hit lies at a fraction between 0 and 1.
        struct Ray
        {
            std::array<float, 3> start;
            std::array<float, 3> direction;
        };

        //! The nearest front face a segment meets, found by testing every triangle in double precision.
        struct BruteHit
        {
            // When this is set the other two fields may still be filled, but they must not be used
            // to judge the tree.
            bool ambiguous = false;
            // Empty on a miss, otherwise the fraction of the direction at which the face is met.
            std::optional<double> distance;
            std::array<double, 3> normal{};
        };

        // Widening the first operand makes the whole subtraction run in double, so nearby float
        // coordinates lose nothing to float rounding here.
        std::array<double, 3> Sub(const std::array<float, 3>& a, const std::array<float, 3>& b)
        {
            return { double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2] };
        }
        std::array<double, 3> Cross(const std::array<double, 3>& a, const std::array<double, 3>& b)
        {
            return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
        }
        double Dot(const std::array<double, 3>& a, const std::array<double, 3>& b)
        {
            return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        }

        //! Every triangle's plane is met and the point's barycentric coordinates are
        //! checked; a ray that passes near an edge, grazes a face or meets two faces
        //! at about the same distance has no single right answer in float and is
        //! reported as ambiguous rather than judged.
        BruteHit BruteForce(const std::vector<Triangle>& triangles, const Ray& ray)
        {
            // One tolerance serves both barycentric coordinates and fractions of the ray. It
            // equals the distance error that Mismatch accepts, so hits closer together than this
            // cannot be told apart there either.
            constexpr double Edge = 1e-4;
            const std::array<double, 3> d{ ray.direction[0], ray.direction[1], ray.direction[2] };
            const double dLength = std::sqrt(Dot(d, d));
            struct Candidate
            {
                // A value of -1 marks a grazed triangle, for which no real intersection was
                // computed.
                double t;
                double minBarycentric;
                std::array<double, 3> normal;
            };
            std::vector<Candidate> candidates;
            for (const Triangle& tri : triangles)
            {
                const std::array<double, 3> e1 = Sub(tri[1], tri[0]);
                const std::array<double, 3> e2 = Sub(tri[2], tri[0]);
                const std::array<double, 3> n = Cross(e1, e2);
                const double nLength = std::sqrt(Dot(n, n));
                const double facing = Dot(n, d);
                // A triangle without area has no normal and cannot be hit; leaving here also keeps
                // the cosine below from dividing by zero.
                if (nLength == 0.0)
                {
                    continue;
                }
                // Dividing by both lengths makes the grazing threshold depend on the angle alone,
                // not on the size of the triangle or the length of the ray.
                const double cosine = facing / (nLength * dLength);
                const std::array<double, 3> s = Sub(ray.start, tri[0]);
                if (std::abs(cosine) < 1e-3)
                {
                    // Grazing: only ambiguous when the segment passes within the triangle's reach.
                    std::array<double, 3> centre{};
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        centre[axis] = (double(tri[0][axis]) + tri[1][axis] + tri[2][axis]) / 3.0;
                    }
                    double radius = 0.0;
                    for (const auto& v : tri)
                    {
                        const std::array<double, 3> r{ v[0] - centre[0], v[1] - centre[1], v[2] - centre[2] };
                        radius = std::max(radius, std::sqrt(Dot(r, r)));
                    }
                    const std::array<double, 3> toCentre{ centre[0] - ray.start[0], centre[1] - ray.start[1], centre[2] - ray.start[2] };
                    // Finds the point of the segment closest to the centroid, clamped to the
                    // segment's ends. With the start at the origin, direction (10, 0, 0) and
                    // centre (3, 4, 0), along is 30 / 100 = 0.3 and the gap is (0, 4, 0), so a
                    // triangle of radius 0.5 is out of reach, since 4 > 0.506.
                    const double along = std::clamp(Dot(toCentre, d) / Dot(d, d), 0.0, 1.0);
                    const std::array<double, 3> gap{ toCentre[0] - along * d[0], toCentre[1] - along * d[1], toCentre[2] - along * d[2] };
                    if (std::sqrt(Dot(gap, gap)) <= radius * 1.01 + 1e-3)
                    {
                        // The negative t makes the selection loop below mark the whole ray as
                        // ambiguous, wherever the other hits lie.
                        candidates.push_back({ -1.0, 0.0, {} });
                    }
                    continue;
                }
                // Solve start + t d = v0 + b1 e1 + b2 e2.
                const std::array<double, 3> p = Cross(d, e2);
                // This determinant equals -facing, so the grazing exit above has already kept it
                // away from zero for the three divisions that follow.
                const double det = Dot(e1, p);
                const double b1 = Dot(s, p) / det;
                const std::array<double, 3> q = Cross(s, e1);
                const double b2 = Dot(d, q) / det;
                const double t = Dot(e2, q) / det;
                // The smallest of the three coordinates tells how far inside the point is:
                // positive inside, zero on an edge, negative outside.
                const double minBarycentric = std::min({ b1, b2, 1.0 - b1 - b2 });
                // Back faces are dropped outright, but hits up to Edge outside the triangle or the
                // segment are kept, so that the loops below can call them ambiguous instead of
                // counting them as clear misses.
                if (facing >= 0.0 || t < -Edge || t > 1.0 + Edge || minBarycentric < -Edge)
                {
                    continue;
                }
                candidates.push_back({ t, minBarycentric, { n[0] / nLength, n[1] / nLength, n[2] / nLength } });
            }
            BruteHit hit;
            // Points into candidates, which must not grow from here on.
            const Candidate* best = nullptr;
            for (const Candidate& c : candidates)
            {
                // Catches the grazing marker as well as faces met just behind the start, with t
                // between -Edge and 0.
                if (c.t < 0.0)
                {
                    hit.ambiguous = true;
                }
                else if (c.minBarycentric >= 0.0 && c.t <= 1.0 && (!best || c.t < best->t))
                {
                    best = &c;
                }
            }
            for (const Candidate& c : candidates)
            {
                const bool nearEdge = c.minBarycentric < Edge || c.t < Edge || c.t > 1.0 - Edge;
                // A doubtful hit matters only if it could come first. With the best at 0.3, an
                // edge touched at 0.5 is ignored because 0.5 is not below 0.3001, while one at 0.2
                // could hide the best. The best hit passes this test itself, so being near its own
                // edge makes the ray ambiguous.
                const bool couldBeNearest = !best || c.t < best->t + Edge;
                if (nearEdge && couldBeNearest)
                {
                    hit.ambiguous = true;
                }
                // Two clear hits such as 0.50000 and 0.50005 may swap order in float, and their
                // normals can differ.
                if (best && &c != best && c.minBarycentric >= 0.0 && std::abs(c.t - best->t) < Edge)
                {
                    hit.ambiguous = true;
                }
            }
            if (best)
            {
                hit.distance = best->t;
                hit.normal = best->normal;
            }
            return hit;
        }

        std::string Describe(const std::vector<Triangle>& triangles, const Ray& ray)
        {
            std::ostringstream text;
            // Nine significant digits are enough to read each float back exactly, so the printed
            // case can be pasted into a test and reproduce the same values.
            text.precision(9);
            text << "ray start (" << ray.start[0] << ", " << ray.start[1] << ", " << ray.start[2] << ") direction ("
                 << ray.direction[0] << ", " << ray.direction[1] << ", " << ray.direction[2] << "), " << triangles.size()
                 << " triangles:";
            for (const Triangle& tri : triangles)
            {
                text << "\n ";
                for (const auto& v : tri)
                {
                    text << " (" << v[0] << ", " << v[1] << ", " << v[2] << ")";
                }
            }
            return text.str();
        }

        //! The bytes of address space the process holds now, as the kernel reports it.
        rlim_t CurrentAddressSpace()
        {
            std::ifstream file("/proc/self/status", std::ios::binary);
            // The extra parentheses keep this from being parsed as a function declaration. The
            // text is read to its end through iterators because files under /proc do not report a
            // usable size.
            const std::string status((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            const std::size_t at = status.find("VmSize:");
            // A missing label is passed on as npos, so one check below covers both failures.
            const std::size_t digits = at == std::string::npos ? at : status.find_first_of("0123456789", at);
            uint64_t kilobytes = 0;
            if (digits == std::string::npos ||
                std::from_chars(status.data() + digits, status.data() + status.size(), kilobytes).ec != std::errc())
            {
                // Falls back to 4 GiB when the size cannot be read, so the caller still gets a
                // finite number to add to.
                return rlim_t(1) << 32;
            }
            // The kernel reports the value in units of 1024 bytes: 10240 becomes 10240 << 10 =
            // 10,485,760 bytes.
            return static_cast<rlim_t>(kilobytes) << 10;
        }
    } // namespace

    class ModelKdTreeTest : public ModelTest
    {
    protected:
        //! The kept model goes back to its handler while the asset manager still runs.
        void TearDown() override
        {
            m_model.Reset();
            ModelTest::TearDown();
        }

        //! Builds the tree over the model kept by the test, so the tree's views stay valid.
        const ModelKdTree& Build(const std::vector<MeshSource>& meshes)
        {
            // The returned reference is always to m_tree, so a second call replaces the model and
            // changes what references from earlier calls show.
            m_model = Model({ Lod(meshes) });
            // Expects rather than asserts, because a fatal assertion can only be used in a
            // function returning void; callers go on even after a failed build.
            EXPECT_TRUE(m_tree.Build(m_model.Get()));
            return m_tree;
        }
        // Counts leaves by recursion, with a missing node counting as zero, so it also works on a
        // tree without a root.
        static std::size_t Leaves(const ModelKdTreeNode* node)
        {
            return !node ? 0 : node->IsLeaf() ? 1 : Leaves(node->GetChild(0)) + Leaves(node->GetChild(1));
        }

        Asset<ModelAsset> m_model;
        ModelKdTree m_tree;
    };

    TEST_F(ModelKdTreeTest, NodesSplitOnlyAboveThirtyTrianglesAndWhenFewAreDuplicated)
    {
        EXPECT_FALSE(ModelKdTree().Build(nullptr));

        const ModelKdTree& thirty = Build({ Strip(30) });
        ASSERT_NE(thirty.GetRoot(), nullptr);
        // Thirty triangles is the largest count that must stay in one leaf; the next model has
        // just one more.
        EXPECT_TRUE(thirty.GetRoot()->IsLeaf());
        EXPECT_EQ(thirty.GetRoot()->GetTriangles().size(), 30u);

        ModelKdTree separated;
        const Asset<ModelAsset> model = Model({ Lod({ Strip(31) }) });
        ASSERT_TRUE(separated.Build(model.Get()));
        const ModelKdTreeNode* root = separated.GetRoot();
        // Stops the test here if the root is a leaf, since the lines below dereference its
        // children.
        ASSERT_FALSE(root->IsLeaf());
        EXPECT_EQ(root->GetSplitAxis(), ModelKdTree::X);
        EXPECT_TRUE(root->GetChild(0)->IsLeaf());
        EXPECT_TRUE(root->GetChild(1)->IsLeaf());
        // The middle triangle crosses the split and is kept on both sides.
        EXPECT_EQ(root->GetChild(0)->GetTriangles().size(), 16u);
        EXPECT_EQ(root->GetChild(1)->GetTriangles().size(), 16u);
        // An inner node keeps no triangles of its own; they live in the leaves.
        EXPECT_TRUE(root->GetTriangles().empty());

        // Forty triangles that all cross the middle of the longest extent stay together.
        MeshSource crossing;
        for (int i = 0; i < 40; ++i)
        {
            const float z = 0.01f * static_cast<float>(i);
            const uint32_t first = static_cast<uint32_t>(crossing.m_positions.size() / 3);
            // Each triangle spans x from 0 to 10 while z grows only to 0.39, so the split would
            // fall at x = 5 and put all forty on both sides, gaining nothing.
            crossing.m_positions.insert(crossing.m_positions.end(), { 0, 0, z, 10, 0, z, 0, 1, z });
            crossing.m_indices.insert(crossing.m_indices.end(), { first, first + 1, first + 2 });
        }
        ModelKdTree straddled;
        const Asset<ModelAsset> crossingModel = Model({ Lod({ crossing }) });
        ASSERT_TRUE(straddled.Build(crossingModel.Get()));
        EXPECT_TRUE(straddled.GetRoot()->IsLeaf());
        EXPECT_EQ(straddled.GetRoot()->GetTriangles().size(), 40u);
    }

    TEST_F(ModelKdTreeTest, TheSplitAxisIsTheLongestExtentPreferringXThenY)
    {
        struct Case
        {
            VQ::Aabb box;
            ModelKdTree::ESplitAxis axis;
            float position;
        };
        // In turn: x and y tie at 2 and X wins; y and z tie at 4 and Y wins; z is longest at 6
        // with its middle at 0; a box shrunk to a point still yields X, at the point itself.
        const Case cases[] = {
            { VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 2, 2, 1), ModelKdTree::X, 1.0f },
            { VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 1, 4, 4), ModelKdTree::Y, 2.0f },
            { VQ::Aabb::CreateFromMinMaxValues(0, 0, -3, 1, 1, 3), ModelKdTree::Z, 0.0f },
            { VQ::Aabb::CreateFromMinMaxValues(1, 1, 1, 1, 1, 1), ModelKdTree::X, 1.0f },
        };
        for (const Case& c : cases)
        {
            const auto [axis, position] = ModelKdTree::SearchForBestSplitAxis(c.box);
            EXPECT_EQ(axis, c.axis);
            EXPECT_FLOAT_EQ(position, c.position);
        }
    }

    TEST_F(ModelKdTreeTest, RaysFindTheSameNearestHitAsTheBruteForceTestWithIndicesOfEitherWidth)
    {
        for (const uint32_t indexSize : { 4u, 2u })
        {
            SCOPED_TRACE(std::to_string(indexSize * 8) + "-bit indices");
            // Three layers of strips at different heights, front faces up, so each ray has one nearest answer.
            std::vector<MeshSource> meshes{ Strip(120, 0.0f), Strip(120, 1.0f), Strip(60, 2.0f) };
            for (MeshSource& mesh : meshes)
            {
                mesh.m_indexElementSize = indexSize;
            }
            // Rebuilds the fixture's model and tree for each index width, so nothing of the
            // previous pass is queried.
            const ModelKdTree& tree = Build(meshes);
            ASSERT_FALSE(tree.GetRoot()->IsLeaf());
            EXPECT_GT(Leaves(tree.GetRoot()), 4u);
            int hits = 0;
            // The step of 0.7 shifts each ray's place within its triangle, so the rays do not all
            // test the same spot.
            for (float x = 0.05f; x < 121.0f; x += 0.7f)
            {
                SCOPED_TRACE(x);
                const VQ::Vector3 start(x, 0.1f, 3.0f);
                const VQ::Vector3 direction(0, 0, -4.0f);
                // Both distances start at the same value, so the comparison after the queries also
                // holds on a miss that leaves them untouched.
                float treeDistance = -1;
                float bruteDistance = -1;
                VQ::Vector3 treeNormal;
                VQ::Vector3 bruteNormal;
                const bool treeHit = tree.RayIntersection(start, direction, treeDistance, treeNormal);
                // Fatal on purpose: once hit and miss disagree, comparing distances and normals
                // has no meaning.
                ASSERT_EQ(treeHit, m_model->BruteForceRayIntersect(start, direction, bruteDistance, bruteNormal));
                EXPECT_FLOAT_EQ(treeDistance, bruteDistance);
                if (treeHit)
                {
                    ++hits;
                    EXPECT_TRUE(treeNormal.IsClose(bruteNormal));
                }
            }
            // Without this the loop would also pass if both queries missed every time.
            EXPECT_GT(hits, 100) << "the rays cross the strips";
        }
    }

    TEST_F(ModelKdTreeTest, AMissLeavesTheOutputsAndStillListsTheBoxesTheRayStartsIn)
    {
        const ModelKdTree& tree = Build({ Strip(10) });
        float distance = -1;
        // A value no query would produce, so any write on a miss shows.
        VQ::Vector3 normal(7, 7, 7);
        // Starts inside the root box, above the gap of the first triangle, pointing away from all faces.
        const VQ::Vector3 start(0.8f, 0.8f, 0.0f);
        EXPECT_FALSE(tree.RayIntersection(start, VQ::Vector3(0, 0, 1), distance, normal));
        EXPECT_EQ(distance, -1);
        EXPECT_EQ(normal, VQ::Vector3(7, 7, 7));
        // The list starts with one entry to prove that boxes are appended and not written over it.
        // Ten triangles fit in a single leaf, so the root's box is the only one added.
        VQStd::vector<VQ::Aabb> boxes{ VQ::Aabb::CreateNull() };
        tree.GetPenetratedBoxes(start, VQ::Vector3(0, 0, 1), boxes);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1], tree.GetRoot()->GetBoundBox());

        VQStd::vector<VQ::Aabb> missed;
        tree.GetPenetratedBoxes(VQ::Vector3(0, 50, 0), VQ::Vector3(0, 1, 0), missed);
        EXPECT_TRUE(missed.empty());
    }

    TEST_F(ModelKdTreeTest, EveryMeshOfAModelWithManyMeshesIsIndexedAndHit)
    {
        // One triangle per mesh, mesh i at height i, all facing up: a ray down from above meets the last mesh first.
        for (const std::size_t count : { std::size_t{ 256 }, std::size_t{ 257 }, std::size_t{ 300 } })
        {
            SCOPED_TRACE(count);
            // Clears what the previous count logged, so the warning check below speaks for this
            // round alone.
            m_trace.Clear();
            std::vector<MeshSource> meshes;
            for (std::size_t i = 0; i < count; ++i)
            {
                meshes.push_back(Strip(1, static_cast<float>(i)));
            }
            ModelKdTree tree;
            const Asset<ModelAsset> model = Model({ Lod(meshes) });
            ASSERT_TRUE(tree.Build(model.Get()));
            EXPECT_EQ(tree.GetMeshes().size(), count);
            EXPECT_TRUE(m_trace.Warnings().empty());

            float distance = -1.0f;
            VQ::Vector3 normal;
            ASSERT_TRUE(tree.RayIntersection(VQ::Vector3(0.2f, 0.2f, 400.0f), VQ::Vector3(0, 0, -400.0f), distance, normal));
            // The topmost mesh lies at height count - 1: for 256 meshes the ray drops from 400 to
            // 255, which is 145 / 400 = 0.3625 of its length.
            EXPECT_FLOAT_EQ(distance, (400.0f - static_cast<float>(count - 1)) / 400.0f);
            EXPECT_EQ(normal, VQ::Vector3(0, 0, 1));
        }
    }

    // Each split of this model peels one triangle off a node of a million, so the tree is some 150 levels deep.
    // Every level kept its own copy of the million while its children were built: gigabytes for a model of a
    // few megabytes. The child's memory is bounded so that such a build fails there.
    TEST_F(ModelKdTreeTest, ADeepTreeIsBuiltInMemoryOfTheOrderOfItsTriangles)
    {
        // This style runs the test binary afresh for the child instead of continuing from a bare
        // fork, so the child does not start from the parent's threads and heap.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const auto builtInBoundedMemory = [&]
        {
            MeshSource mesh;
            mesh.m_positions = { 0.0f, 0.0f, 0.0f };
            // A million triangles whose corners all name vertex 0 sit at the origin, where no
            // split can separate them from each other.
            mesh.m_indices.assign(3u * 1000000u, 0u);
            // One triangle at every power of two from 1 down to the smallest float: the middle of each node's
            // extent lies just below one of them.
            for (int exponent = 0; exponent >= -149; --exponent)
            {
                const uint32_t vertex = static_cast<uint32_t>(mesh.m_positions.size() / 3);
                mesh.m_positions.insert(mesh.m_positions.end(), { std::ldexp(1.0f, exponent), 0.0f, 0.0f });
                // All three corners name the same vertex, so the triangle is a point and cannot
                // lie across a split.
                mesh.m_indices.insert(mesh.m_indices.end(), { vertex, vertex, vertex });
            }
            const Asset<ModelAsset> model = Model({ Lod({ mesh }) });
            // Measured after the model exists, so the 512 MiB on top (512 << 20 = 536,870,912
            // bytes) are left for building the tree and not used up by its input.
            VqTest::BoundAddressSpace(CurrentAddressSpace() + (rlim_t(512) << 20));
            ModelKdTree tree;
            if (!tree.Build(model.Get()) || !tree.GetRoot() || tree.GetRoot()->IsLeaf())
            {
                // Ends the child at once without running destructors, so the exit code reports the
                // build alone.
                std::_Exit(3);
            }
            std::size_t depth = 0;
            // Follows the low side, where the million triangles at the origin remain after each
            // split.
            for (const ModelKdTreeNode* node = tree.GetRoot(); !node->IsLeaf(); node = node->GetChild(0))
            {
                ++depth;
            }
            // The model has 150 separate powers of two; asking for more than 100 levels proves the
            // deep case was really built without fixing the exact depth.
            std::_Exit(depth > 100 ? 0 : 4);
        };
        // The body runs in a child process, so the address space limit and the early exits do not
        // touch the other tests.
        EXPECT_EXIT(builtInBoundedMemory(), ::testing::ExitedWithCode(0), "")
            << "3: no tree; 4: not the deep tree this model makes; a signal: the build did not fit";
    }

    TEST_F(ModelKdTreeTest, TrianglesWithoutPositionsOrWithIndicesPastThemAreIgnored)
    {
        MeshSource broken = Strip(40);
        broken.m_indices[0] = 1000;
        MeshSource wide = Strip(2, 5.0f);
        wide.m_positionElementSize = 24;
        const ModelKdTree& tree = Build({ broken, wide });
        // Both meshes stay listed even though some of their triangles are left out of the tree.
        ASSERT_EQ(tree.GetMeshes().size(), 2u);
        float distance = 0;
        VQ::Vector3 normal;
        // The first triangle's corner is outside the mesh; the second triangle is still found.
        EXPECT_FALSE(tree.RayIntersection(VQ::Vector3(0.2f, 0.2f, 1), VQ::Vector3(0, 0, -2), distance, normal));
        EXPECT_TRUE(tree.RayIntersection(VQ::Vector3(1.2f, 0.2f, 1), VQ::Vector3(0, 0, -2), distance, normal));
        EXPECT_FLOAT_EQ(distance, 0.5f);
    }

    // The tree reads positions in place; a mesh whose data is replaced after the build (in place, or grown so the
    // buffer moves) must be answered from the data it now holds, never from what the tree saw or from freed bytes.
    TEST_F(ModelKdTreeTest, RaysAfterTheMeshDataChangedMeetTheDataItNowHolds)
    {
        struct Case
        {
            const char* m_what;
            int m_extraTriangles;
        };
        // No extra triangles keeps the data at its old size; 40 more doubles the strip, so the
        // positions need a larger buffer.
        const Case cases[] = { { "replaced in place", 0 }, { "grown", 40 } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            const ModelKdTree& tree = Build({ Strip(40) });
            ASSERT_FALSE(tree.GetRoot()->IsLeaf());

            // The same strip moved 100 along y; the index data still names its first 40 triangles.
            std::vector<float> moved = Strip(40 + c.m_extraTriangles).m_positions;
            // Positions are x, y, z triples, so starting at 1 and stepping by 3 touches only y.
            for (std::size_t i = 1; i < moved.size(); i += 3)
            {
                moved[i] += 100.0f;
            }
            const ModelLodAsset::Mesh& mesh = m_model->GetLodAssets()[0]->GetMeshes()[0];
            ASSERT_TRUE(mesh.UpdateMeshData(VQ::Name("POSITION"), moved.data(), static_cast<int>(moved.size())));

            float distance = -1.0f;
            VQ::Vector3 normal;
            // The two rays belong together: this one must find the strip at its new place, 100
            // away from where it was built, and the one below must no longer find it at the old
            // place.
            EXPECT_TRUE(tree.RayIntersection(VQ::Vector3(10.2f, 100.2f, 10.0f), VQ::Vector3(0, 0, -20.0f), distance, normal));
            EXPECT_FLOAT_EQ(distance, 0.5f);
            EXPECT_FALSE(tree.RayIntersection(VQ::Vector3(10.2f, 0.2f, 10.0f), VQ::Vector3(0, 0, -20.0f), distance, normal));
        }
    }

    // Meshes added to the LOD after the build move its mesh list: the tree must not reach the meshes through the
    // pointers it took, and still meets what the LOD holds.
    TEST_F(ModelKdTreeTest, RaysAfterMeshesWereAddedToTheLodMeetItsMeshes)
    {
        const ModelKdTree& tree = Build({ Strip(40) });
        ModelLodAsset* lod = m_model->GetLodAssets()[0].Get();
        // A copy, not a reference: adding meshes can move the list, and a reference into it would
        // then dangle while being added again.
        const ModelLodAsset::Mesh mesh = lod->GetMeshes()[0];
        for (int i = 0; i < 8; ++i)
        {
            lod->AddMesh(mesh);
        }
        float distance = -1.0f;
        VQ::Vector3 normal;
        // The added meshes are copies at the same place, so the nearest distance stays 0.5: from
        // height 10 down to 0 along a ray of 20.
        EXPECT_TRUE(tree.RayIntersection(VQ::Vector3(10.2f, 0.2f, 10.0f), VQ::Vector3(0, 0, -20.0f), distance, normal));
        EXPECT_FLOAT_EQ(distance, 0.5f);
    }

    //! Random triangle soups, and rays aimed at random points of them, against every triangle tested in turn.
    class ModelKdTreeRandomTest : public ModelKdTreeTest
    {
    protected:
        //! Empty when the tree agrees with the brute force (or the ray has no clear answer), else what differs.
        std::string Mismatch(const std::vector<Triangle>& triangles, const Ray& ray)
        {
            // Judged before the tree is built, so a ray without a clear answer costs no build and
            // counts as agreement. While a list is being shrunk, this also rejects shorter lists
            // that make the ray ambiguous.
            const BruteHit expected = BruteForce(triangles, ray);
            if (expected.ambiguous)
            {
                ++m_ambiguous;
                return {};
            }
            MeshSource mesh;
            for (const Triangle& tri : triangles)
            {
                // Every triangle gets three vertices of its own, so the indices simply run on and
                // removing a triangle cannot affect another.
                const uint32_t first = static_cast<uint32_t>(mesh.m_positions.size() / 3);
                for (const auto& v : tri)
                {
                    mesh.m_positions.insert(mesh.m_positions.end(), v.begin(), v.end());
                }
                mesh.m_indices.insert(mesh.m_indices.end(), { first, first + 1, first + 2 });
            }
            ModelKdTree tree;
            const Asset<ModelAsset> model = Model({ Lod({ mesh }) });
            if (!tree.Build(model.Get()))
            {
                return "the tree was not built";
            }
            float distance = -1;
            VQ::Vector3 normal;
            const VQ::Vector3 start(ray.start[0], ray.start[1], ray.start[2]);
            const VQ::Vector3 direction(ray.direction[0], ray.direction[1], ray.direction[2]);
            const bool hit = tree.RayIntersection(start, direction, distance, normal);
            std::ostringstream text;
            if (hit != expected.distance.has_value())
            {
                text << "tree " << (hit ? "hits" : "misses") << ", brute force " << (hit ? "misses" : "hits");
            }
            else if (hit && std::abs(distance - *expected.distance) > 1e-4)
            {
                text << "distance " << distance << ", brute force " << *expected.distance;
            }
            else if (
                hit &&
                normal.GetX() * expected.normal[0] + normal.GetY() * expected.normal[1] + normal.GetZ() * expected.normal[2] < 0.9999)
            {
                text << "normal (" << normal.GetX() << ", " << normal.GetY() << ", " << normal.GetZ() << "), brute force ("
                     << expected.normal[0] << ", " << expected.normal[1] << ", " << expected.normal[2] << ")";
            }
            return text.str();
        }

        std::size_t m_ambiguous = 0;
    };

    TEST_F(ModelKdTreeRandomTest, RayQueriesAgreeWithTestingEveryTriangle)
    {
        constexpr int RaysPerSoup = 16;
        const std::size_t rounds = VqTest::RandomRounds(12);
        std::size_t rays = 0;
        for (const std::uint32_t seed : VqTest::RandomSeeds)
        {
            for (std::size_t round = 0; round < rounds; ++round)
            {
                // Made anew from the seed and the round, so the two numbers in a failure message
                // are enough to bring back the same soup and rays.
                std::mt19937 random = VqTest::RoundGenerator(seed, round);
                std::uniform_real_distribution<float> place(0.0f, 20.0f);
                std::uniform_real_distribution<float> offset(-0.6f, 0.6f);
                std::uniform_real_distribution<float> unit(0.0f, 1.0f);
                // At least 31 triangles, one more than a leaf may hold without trying to split.
                std::vector<Triangle> triangles(std::uniform_int_distribution<int>(31, 200)(random));
                for (Triangle& tri : triangles)
                {
                    // Braced lists are evaluated from left to right, so the random draws fall in a
                    // fixed order; as function arguments their order could vary between compilers.
                    const std::array<float, 3> centre{ place(random), place(random), place(random) };
                    for (auto& v : tri)
                    {
                        v = { centre[0] + offset(random), centre[1] + offset(random), centre[2] + offset(random) };
                    }
                }
                // A few sheets across the whole soup lie in many leaves at once, as large faces of a model do.
                for (int sheet = std::uniform_int_distribution<int>(1, 3)(random); sheet > 0; --sheet)
                {
                    const float z = place(random);
                    // The long edge runs along x + y = 40, so the sheet covers the whole square
                    // from 0 to 20 that holds the centres, with (20, 20) right on that edge.
                    Triangle wide{ { { -1.0f, -1.0f, z + offset(random) }, { 41.0f, -1.0f, z + offset(random) }, { -1.0f, 41.0f, z + offset(random) } } };
                    if (unit(random) < 0.5f)
                    {
                        // Swapping two corners reverses the winding, so about half of the sheets
                        // face down instead of up.
                        std::swap(wide[1], wide[2]);
                    }
                    triangles.push_back(wide);
                }
                for (int r = 0; r < RaysPerSoup; ++r, ++rays)
                {
                    // Aim at a point inside a random triangle, from anywhere around the soup, reaching past it.
                    const Triangle& target = triangles[std::uniform_int_distribution<std::size_t>(0, triangles.size() - 1)(random)];
                    float b1 = unit(random);
                    float b2 = unit(random);
                    // Folds points from the far half of the unit square back into the triangle:
                    // 0.8 and 0.6 become 0.2 and 0.4. The points stay evenly spread.
                    if (b1 + b2 > 1.0f)
                    {
                        b1 = 1.0f - b1;
                        b2 = 1.0f - b2;
                    }
                    // Between 1 and 3, which puts the aimed point at 1 / reach of the segment: a
                    // reach of 2 places it at 0.5. The target need not be the answer, since it may
                    // face away or lie behind another triangle.
                    const float reach = 1.0f + 2.0f * unit(random);
                    std::uniform_real_distribution<float> around(-5.0f, 25.0f);
                    Ray ray;
                    ray.start = { around(random), around(random), around(random) };
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        const float point = target[0][axis] + b1 * (target[1][axis] - target[0][axis]) + b2 * (target[2][axis] - target[0][axis]);
                        ray.direction[axis] = (point - ray.start[axis]) * reach;
                    }
                    if (Mismatch(triangles, ray).empty())
                    {
                        continue;
                    }
                    // The predicate is true while a shorter list still shows a mismatch, so the
                    // result is a smaller case that fails for the same ray.
                    const std::vector<Triangle> smallest = VqTest::ShrinkList(
                        triangles,
                        [&](const std::vector<Triangle>& fewer)
                        {
                            return !Mismatch(fewer, ray).empty();
                        });
                    // Leaves the test at the first mismatch. The text is computed again because
                    // the shrunken list may differ in another way than the full one did.
                    FAIL() << "seed " << seed << " round " << round << " ray " << r << ": " << Mismatch(smallest, ray) << "\n"
                           << Describe(smallest, ray);
                }
            }
        }
        std::cout << rays << " rays, " << m_ambiguous << " without a single right answer skipped\n";
        // Fewer than one ray in twenty may be skipped: out of 1600, at most 79. Multiplying avoids
        // the rounding of an integer division.
        EXPECT_LT(m_ambiguous * 20, rays);
    }
} // namespace RpiTest

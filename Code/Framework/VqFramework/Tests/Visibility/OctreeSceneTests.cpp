/*
 * Exercises OctreeScene through its public calls and checks the resulting tree by node, entry,
 * page and free-node counts. The fixture owns the entries and one scene; tests add boxes whose
 * coordinates decide which child takes them, then remove, move or enumerate them and compare the
 * tree with numbers worked out by hand. Those numbers rest on a leaf splitting at its 65th entry,
 * children merging at 32, and a world reaching from -16384 to 16384 on each axis. Entries and
 * nodes point at each other, so an entry must be removed from its scene, or the scene destroyed,
 * before the entry goes away.
 */
#include <VqFramework/Visibility/OctreeScene.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/PoisonFreedMemory.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/Common/SmallStack.h>
#include <Tests/Support/Deadline.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    using VqFramework::IVisibilityScene;
    using VqFramework::OctreeNode;
    using VqFramework::OctreeScene;
    using VqFramework::VisibilityEntry;

    VQ::Aabb Box(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
    {
        return VQ::Aabb::CreateFromMinMaxValues(minX, minY, minZ, maxX, maxY, maxZ);
    }

    //! Small boxes spread along x inside the all-positive octant (child 7 of the
    //! root); numbers up to 40 lie in the first eighth of that octant, the rest in the second.
    VQ::Aabb UpperBox(float i) { return Box(100 + i * 200, 100, 100, 101 + i * 200, 101, 101); }
    //! Crosses every split plane of the root.
    VQ::Aabb StraddlingBox() { return Box(-1, -1, -1, 1, 1, 1); }

    // Members are destroyed in reverse order of declaration, so the scene goes first, while the
    // entries it may still hold are alive. Moving m_scene above m_entries would let its destructor
    // write to destroyed entries.
    struct OctreeSceneTest : ::testing::Test
    {
        // Returns a reference that stays valid through later calls, because a deque does not move
        // its elements when it grows at the end. The scene keeps pointers to the same entries, so
        // a vector would break both on reallocation.
        VisibilityEntry& Add(const VQ::Aabb& box)
        {
            VisibilityEntry& entry = m_entries.emplace_back();
            // The box has to be set before the insertion, since it decides which node takes the
            // entry.
            entry.m_boundingBox = box;
            m_scene->InsertOrUpdateEntry(entry);
            return entry;
        }

        //! Every entry points back at the node and slot that hold it.
        void ExpectConsistent() const
        {
            std::size_t seen = 0;
            m_scene->EnumerateNoCull([&](const IVisibilityScene::NodeData& node)
            {
                for (VQ::u32 i = 0; i < node.m_entries.size(); ++i)
                {
                    EXPECT_EQ(node.m_entries[i]->m_indexInNode, i);
                    EXPECT_TRUE(node.m_bounds == node.m_entries[i]->m_node->GetBounds());
                    ++seen;
                }
            });
            // Checking links alone would miss an entry that no node holds any more; comparing the
            // number walked with the scene's own count finds it.
            EXPECT_EQ(seen, m_scene->GetEntryCount());
        }

        // Gives the bounds of the reported nodes in visiting order. Nodes without entries are not
        // reported, so the result can be shorter than the list of nodes the query touches.
        std::vector<VQ::Aabb> VisitedNodes(const VQ::Aabb& query) const
        {
            std::vector<VQ::Aabb> boxes;
            m_scene->Enumerate(query, [&](const IVisibilityScene::NodeData& node) { boxes.push_back(node.m_bounds); });
            return boxes;
        }

        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        std::deque<VisibilityEntry> m_entries;
        std::unique_ptr<OctreeScene> m_scene = std::make_unique<OctreeScene>(VQ::Name("test"));
    };

    TEST_F(OctreeSceneTest, TheSixtyFifthInsertSplitsTheLeafAndStraddlersStay)
    {
        // 60 upper boxes and 4 straddlers make 64, the most a leaf holds without splitting, so the
        // next insertion is the one that splits.
        for (int i = 0; i < 60; ++i)
        {
            Add(UpperBox(float(i)));
        }
        for (int i = 0; i < 4; ++i)
        {
            Add(StraddlingBox());
        }
        EXPECT_EQ(m_scene->GetNodeCount(), 1u);
        // This box lies in the all-negative octant, so after the split it is the only entry of
        // child 0. That tells redistribution to the right child apart from moving everything into
        // one.
        VisibilityEntry& lower = Add(Box(-200, -200, -200, -199, -199, -199));

        // The root and its eight children make 9. The children come as one block from the first
        // page.
        EXPECT_EQ(m_scene->GetNodeCount(), 9u);
        EXPECT_EQ(m_scene->GetPageCount(), 1u);
        const OctreeNode& root = m_scene->GetRoot();
        ASSERT_FALSE(root.IsLeaf());
        EXPECT_EQ(root.GetEntries().size(), 4u);
        EXPECT_EQ(root.GetChildren()[7].GetEntries().size(), 60u);
        EXPECT_EQ(lower.m_node, &root.GetChildren()[0]);
        EXPECT_TRUE(root.GetChildren()[7].GetBounds() == Box(0, 0, 0, 16384, 16384, 16384));
        // Child 1 is positive in x and negative in y and z, so the lowest bit of a child's index
        // picks the x half. Child 7 is positive on all three axes.
        EXPECT_TRUE(root.GetChildren()[1].GetBounds() == Box(0, -16384, -16384, 16384, 0, 0));
        EXPECT_EQ(m_scene->GetEntryCount(), 65u);
        ExpectConsistent();
    }

    // The 65th box splits the root, but none fits a child, so all stay. The root is then no longer
    // a leaf, and the five boxes after it cause no further split even though the root holds more
    // than 64.
    TEST_F(OctreeSceneTest, ALeafOfStraddlersSplitsOnceAndKeepsThemAll)
    {
        for (int i = 0; i < 70; ++i)
        {
            Add(StraddlingBox());
        }
        EXPECT_EQ(m_scene->GetNodeCount(), 9u);
        EXPECT_EQ(m_scene->GetRoot().GetEntries().size(), 70u);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_TRUE(m_scene->GetRoot().GetChildren()[i].GetEntries().empty());
        }
        // A point on every split plane goes to the child of lowest index that holds it.
        VisibilityEntry& onPlanes = Add(VQ::Aabb::CreateFromPoint(VQ::Vector3::CreateZero()));
        EXPECT_EQ(onPlanes.m_node, &m_scene->GetRoot().GetChildren()[0]);
    }

    TEST_F(OctreeSceneTest, ChildrenMergeOnlyOnceTheSubtreeHoldsTheMinimum)
    {
        std::vector<VisibilityEntry*> upper;
        // All 65 boxes fall in child 7, so splitting the root leaves that child over the limit and
        // it splits in turn: 1 + 8 + 8 = 17 nodes.
        for (int i = 0; i < 65; ++i)
        {
            upper.push_back(&Add(UpperBox(float(i))));
        }
        // 65 entries of child 7 split it again: three levels.
        EXPECT_EQ(m_scene->GetNodeCount(), 17u);
        // Takes the highest numbers first, so the second eighth of child 7 (numbers 41 to 64)
        // empties before the first loses anything. The merge therefore has to depend on the total
        // of the subtree, not on one child becoming empty.
        const auto removeLast = [&]
        {
            m_scene->RemoveEntry(*upper.back());
            upper.pop_back();
        };
        // Stops at 33, one above the number at which children merge, and checks the links after
        // each removal on the way.
        while (m_scene->GetEntryCount() > 33)
        {
            removeLast();
            ExpectConsistent();
        }
        EXPECT_EQ(m_scene->GetNodeCount(), 17u);
        // At 32 the lower level merges into child 7; the root is examined only
        // by the next removal, which is then from child 7.
        removeLast();
        EXPECT_EQ(m_scene->GetNodeCount(), 9u);
        EXPECT_EQ(m_scene->GetFreeNodeCount(), 8u);
        removeLast();
        EXPECT_EQ(m_scene->GetNodeCount(), 1u);
        // Both blocks of eight are now free: the lower one from the removal before, the root's
        // children from this one. The 31 entries left have moved up into the root.
        EXPECT_EQ(m_scene->GetFreeNodeCount(), 16u);
        EXPECT_EQ(m_scene->GetRoot().GetEntries().size(), 31u);
        ExpectConsistent();

        // Freed blocks are reused before the page grows: the 71 entries now
        // all lie low in child 7 and need a third level.
        for (int i = 0; i < 40; ++i)
        {
            // Boxes 0 to 39 join the remaining 0 to 30. At the 65th entry the root, child 7 and
            // the first eighth of child 7 each hold too many in turn, so one insertion causes
            // three splits.
            upper.push_back(&Add(UpperBox(float(i))));
        }
        // 1 + 3 * 8 = 25 nodes. Two of the three blocks come from the 16 freed nodes and the third
        // from the same page, which leaves nothing free and one page.
        EXPECT_EQ(m_scene->GetNodeCount(), 25u);
        EXPECT_EQ(m_scene->GetFreeNodeCount(), 0u);
        EXPECT_EQ(m_scene->GetPageCount(), 1u);
        ExpectConsistent();
        for (VisibilityEntry* entry : upper)
        {
            m_scene->RemoveEntry(*entry);
        }
        EXPECT_EQ(m_scene->GetEntryCount(), 0u);
    }

    TEST_F(OctreeSceneTest, UpdatesMoveEntriesAndSurviveTheMergeOfTheirOwnNode)
    {
        std::vector<VisibilityEntry*> upper;
        for (int i = 0; i < 64; ++i)
        {
            upper.push_back(&Add(UpperBox(float(i))));
        }
        // The 65th entry splits the root, so the mover starts in child 0 while the other 64 fill
        // child 7 exactly to its limit.
        VisibilityEntry& mover = Add(Box(-200, -200, -200, -199, -199, -199));
        ASSERT_EQ(mover.m_node, &m_scene->GetRoot().GetChildren()[0]);
        const OctreeNode* before = mover.m_node;
        // Updating with an unchanged box must leave the entry where it is, and the entry must not
        // be counted twice.
        m_scene->InsertOrUpdateEntry(mover);
        EXPECT_EQ(mover.m_node, before);

        // Leaving lets child 0 empty; with 64 left elsewhere nothing merges yet.
        mover.m_boundingBox = Box(500, -300, -300, 501, -299, -299);
        m_scene->InsertOrUpdateEntry(mover);
        EXPECT_EQ(mover.m_node, &m_scene->GetRoot().GetChildren()[1]);
        EXPECT_EQ(m_scene->GetEntryCount(), 65u);

        // Down to 32 the removal of the mover merges the root's children, the
        // mover's own node included; the entry must stay reachable.
        while (upper.size() > 32)
        {
            // Leaves 32 upper boxes and the mover, 33 in all, so the tree is still split when the
            // mover is updated.
            m_scene->RemoveEntry(*upper.back());
            upper.pop_back();
        }
        mover.m_boundingBox = Box(-300, 300, -300, -299, 301, -299);
        // The update takes the mover out of child 1 first, which brings the total to 32 and merges
        // the children while the move is under way. The new place has to be looked up from the
        // root afterwards; going on from the old node would use one that has been freed.
        m_scene->InsertOrUpdateEntry(mover);
        EXPECT_TRUE(m_scene->GetRoot().IsLeaf());
        EXPECT_EQ(mover.m_node, &m_scene->GetRoot());
        EXPECT_EQ(m_scene->GetEntryCount(), 33u);
        ExpectConsistent();
    }

    TEST_F(OctreeSceneTest, ACallbackMayChangeTheSceneItIsEnumerating)
    {
        // The reader lock is this thread's own: a write from inside its callback would wait for it for good.
        // The walk goes on over the nodes as they are after the change.
        struct Row
        {
            const char* m_name;
            std::function<void(OctreeSceneTest&, std::vector<VisibilityEntry*>&)> m_inside;
            std::size_t m_entriesAfter;
        };
        // Each action gets the fixture and the entry list as arguments instead of capturing them,
        // because the loop below builds a new scene and list for each row.
        const Row rows[] = {
            { "removing every entry, so that the children merge",
                [](OctreeSceneTest& test, std::vector<VisibilityEntry*>& upper)
                {
                    for (VisibilityEntry* entry : upper)
                    {
                        test.m_scene->RemoveEntry(*entry);
                    }
                    upper.clear();
                },
                0 },
            { "inserting entries until a leaf splits",
                [](OctreeSceneTest& test, std::vector<VisibilityEntry*>&)
                {
                    for (int i = 0; i < 70; ++i)
                    {
                        // The added half puts the new boxes between the existing ones. 40 of them
                        // start below x = 8192 and join the 41 already in the first eighth of
                        // child 7, so that leaf reaches 81 and splits in the middle of the walk.
                        test.Add(UpperBox(float(i) + 0.5f));
                    }
                },
                65 + 70 },
            { "moving an entry to another child",
                [](OctreeSceneTest& test, std::vector<VisibilityEntry*>& upper)
                {
                    upper.front()->m_boundingBox = Box(-300, -300, -300, -299, -299, -299);
                    test.m_scene->InsertOrUpdateEntry(*upper.front());
                },
                65 },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            // The assignment builds the new scene and then destroys the old one, which still
            // writes to the entries it holds. The entries may therefore be cleared only after this
            // line.
            m_scene = std::make_unique<OctreeScene>(VQ::Name("test"));
            m_entries.clear();
            std::vector<VisibilityEntry*> upper;
            for (int i = 0; i < 65; ++i)
            {
                upper.push_back(&Add(UpperBox(float(i))));
            }
            ASSERT_FALSE(m_scene->GetRoot().IsLeaf());
            bool acted = false;
            {
                VqTest::Deadline deadline(std::string("an enumeration whose callback is ") + row.m_name, std::chrono::seconds(10));
                m_scene->EnumerateNoCull(
                    [&](const IVisibilityScene::NodeData&)
                    {
                        // Only the first call changes the scene. Later calls of the same walk pass
                        // through, otherwise the insertions would be repeated for each node
                        // visited and the expected count would be wrong.
                        if (!std::exchange(acted, true))
                        {
                            row.m_inside(*this, upper);
                        }
                    });
            }
            EXPECT_TRUE(acted);
            EXPECT_EQ(m_scene->GetEntryCount(), row.m_entriesAfter);
            ExpectConsistent();
            // The streamed message is evaluated only if the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        }
    }

    // Each of two threads writes from inside its own enumeration: each write waits for the other thread's reader,
    // which is itself waiting to write, and neither may wait for the other for good.
    TEST_F(OctreeSceneTest, CallbacksOfTwoThreadsMayBothChangeTheScene)
    {
        // The root needs an entry, because a node without entries is not reported and neither
        // callback would run.
        Add(UpperBox(0));
        // Each thread writes only its own element, so the entries need no locking; what the
        // threads share is the scene and the counter.
        std::deque<VisibilityEntry> added(2);
        std::atomic<int> inside{ 0 };
        {
            VqTest::Deadline deadline("two enumerations whose callbacks both insert", std::chrono::seconds(10));
            const auto enumerateAndInsert = [&](std::size_t thread)
            {
                bool acted = false;
                m_scene->EnumerateNoCull(
                    [&](const IVisibilityScene::NodeData&)
                    {
                        if (std::exchange(acted, true))
                        {
                            return;
                        }
                        // Both readers are in before either writes.
                        ++inside;
                        // Waits until both threads are inside their callbacks. Without it one
                        // thread could finish its walk before the other began, and the case of two
                        // readers both wanting to write would not arise.
                        while (inside.load() < 2)
                        {
                            std::this_thread::yield();
                        }
                        added[thread].m_boundingBox = UpperBox(float(10 + thread));
                        m_scene->InsertOrUpdateEntry(added[thread]);
                    });
            };
            std::thread first(enumerateAndInsert, 0);
            std::thread second(enumerateAndInsert, 1);
            first.join();
            second.join();
        }
        EXPECT_EQ(m_scene->GetEntryCount(), 3u);
        ExpectConsistent();
        // These entries are local while the scene lives on in the fixture, so they have to be
        // taken out before they are destroyed.
        for (VisibilityEntry& entry : added)
        {
            m_scene->RemoveEntry(entry);
        }
        EXPECT_EQ(m_scene->GetEntryCount(), 1u);
    }

    // A callback that destroys the scene it is enumerating ends the walk: the nodes still to visit went with the
    // scene. Another scene's walk around it goes on, and a scene made in its place starts with no reader.
    TEST_F(OctreeSceneTest, ACallbackMayDestroyTheSceneItIsEnumerating)
    {
        // Declared first so that it stays in force until the end of the test, covering the scene
        // destroyed in the middle.
        const VqTest::ScopedFreedMemoryPoison poison;
        const auto fill = [this]
        {
            for (int i = 0; i < 65; ++i)
            {
                Add(UpperBox(float(i)));
            }
            Add(StraddlingBox()); // held by the root, which is visited first
        };
        fill();
        ASSERT_FALSE(m_scene->GetRoot().IsLeaf());
        OctreeScene outer(VQ::Name("outer"));
        VisibilityEntry outerEntry;
        outerEntry.m_boundingBox = StraddlingBox();
        // The outer scene has a single node with one entry, so its walk makes exactly one call.
        outer.InsertOrUpdateEntry(outerEntry);

        int outerCalls = 0;
        int innerCalls = 0;
        {
            VqTest::Deadline deadline("a scene destroyed by its own enumeration's callback", std::chrono::seconds(10));
            outer.EnumerateNoCull(
                [&](const IVisibilityScene::NodeData&)
                {
                    ++outerCalls;
                    m_scene->EnumerateNoCull(
                        [&](const IVisibilityScene::NodeData&)
                        {
                            ++innerCalls;
                            // The explicit reset frees the old scene before the new one is
                            // allocated, which makes it possible for both to have the same
                            // address. Assigning the new scene directly would build it while the
                            // old one still stood.
                            m_scene.reset();
                            m_scene = std::make_unique<OctreeScene>(VQ::Name("test"));
                            // The new scene may stand where the old one stood: writing to it waits for no reader.
                            m_entries.clear();
                            Add(UpperBox(1));
                        });
                });
        }
        EXPECT_EQ(outerCalls, 1);
        // The 65 upper boxes lay in nodes below the root that were still to be visited, so a walk
        // that went on after the destruction would not stop at one call.
        EXPECT_EQ(innerCalls, 1);
        EXPECT_EQ(m_scene->GetEntryCount(), 1u);
        ExpectConsistent();
        // outerEntry was declared after its scene and is destroyed before it, so it has to be
        // removed here, or the scene's destructor would write to a dead entry.
        outer.RemoveEntry(outerEntry);
        EXPECT_EQ(outer.GetEntryCount(), 0u);
    }

    TEST_F(OctreeSceneTest, EntriesOutsideTheWorldStayInTheRoot)
    {
        for (int i = 0; i < 65; ++i)
        {
            Add(UpperBox(float(i)));
        }
        // No child contains this box, and neither does the root. The root still takes it, so an
        // entry beyond the world is kept rather than dropped.
        VisibilityEntry& far = Add(Box(20000, 20000, 20000, 20001, 20001, 20001));
        EXPECT_EQ(far.m_node, &m_scene->GetRoot());
        // A query touching only the root's outer face still reports the root.
        EXPECT_EQ(VisitedNodes(Box(16384, -5, -5, 16400, -1, -1)).size(), 1u);
        // Queries are tested against the bounds of nodes, not the boxes of entries. A query wholly
        // outside the root's bounds reports nothing, even though the root holds an entry lying
        // outside them.
        EXPECT_TRUE(VisitedNodes(Box(17000, 17000, 17000, 17001, 17001, 17001)).empty());
    }

    TEST_F(OctreeSceneTest, ShapesVisitTheNodesTheyOverlap)
    {
        for (int i = 0; i < 64; ++i)
        {
            Add(UpperBox(float(i)));
        }
        // The 65th entry, which splits the root and stays there. With the next two boxes the
        // entries are spread as root 1, child 0 2 and child 7 64; the other six children are empty
        // and go unreported.
        Add(StraddlingBox());
        Add(Box(-200, -200, -200, -199, -199, -199));
        Add(Box(0, 0, 0, 0, 0, 0)); // lowest index child holding the origin: child 0

        // Wraps one enumeration call so that every shape below shares the same counting callback,
        // which also checks that no empty node is reported.
        const auto count = [&](auto&& enumerate)
        {
            int visited = 0;
            enumerate([&](const IVisibilityScene::NodeData& node)
            {
                EXPECT_FALSE(node.m_entries.empty());
                ++visited;
            });
            return visited;
        };
        // The root, then the lower child and the upper child; the touching box visits child 0 through its corner.
        EXPECT_EQ(count([&](auto cb) { m_scene->Enumerate(VQ::Aabb::CreateFromPoint(VQ::Vector3(0, 0, 0)), cb); }), 3);
        EXPECT_EQ(count([&](auto cb) { m_scene->Enumerate(VQ::Sphere(VQ::Vector3(-200, -200, -200), 1.0f), cb); }), 2);
        EXPECT_EQ(count([&](auto cb) { m_scene->Enumerate(VQ::Sphere(VQ::Vector3(100, 100, 100), 1.0f), cb); }), 2);
        // A hemisphere facing away from the upper octant, centred outside it, misses it.
        EXPECT_EQ(count([&](auto cb) { m_scene->Enumerate(VQ::Hemisphere(VQ::Vector3(-1, 50, 50), 10.0f, VQ::Vector3(-1, 0, 0)), cb); }), 1);
        // Same centre and radius, now facing +x: the half-ball reaches from x = -1 to x = 9 and so
        // enters child 7. With y and z between 40 and 60, neither direction can reach child 0.
        EXPECT_EQ(count([&](auto cb) { m_scene->Enumerate(VQ::Hemisphere(VQ::Vector3(-1, 50, 50), 10.0f, VQ::Vector3(1, 0, 0)), cb); }), 2);
        EXPECT_EQ(count([&](auto cb) { m_scene->Enumerate(VQ::Capsule(VQ::Vector3(90, 100, 100), VQ::Vector3(110, 100, 100), 1.0f), cb); }), 2);
        // The ends are 0.0005 apart, and such a capsule visits no node, not even the root, despite
        // its radius of 100.
        EXPECT_EQ(count([&](auto cb) { m_scene->Enumerate(VQ::Capsule(VQ::Vector3(5, 5, 5), VQ::Vector3(5.0005f, 5, 5), 100.0f), cb); }), 0);
        EXPECT_EQ(count([&](auto cb) { m_scene->EnumerateNoCull(cb); }), 3);
    }

    //! A box-shaped frustum from -e to +e on each axis, normals pointing inwards.
    VQ::Frustum BoxFrustum(const VQ::Vector3& centre, float e)
    {
        // Puts each plane at distance e from the centre, against its normal. For a centre of 8192
        // and e = 8200, the normal (1, 0, 0) gives the plane x = -8 and the normal (-1, 0, 0)
        // gives x = 16392.
        const auto plane = [&](const VQ::Vector3& n) { return VQ::Plane::CreateFromNormalAndPoint(n, centre - n * e); };
        return VQ::Frustum(plane(VQ::Vector3(0, 1, 0)), plane(VQ::Vector3(0, -1, 0)), plane(VQ::Vector3(1, 0, 0)), plane(VQ::Vector3(-1, 0, 0)),
            plane(VQ::Vector3(0, 0, -1)), plane(VQ::Vector3(0, 0, 1)));
    }

    TEST_F(OctreeSceneTest, FrustaCullNodesAndTheExcludedInsideIsSkipped)
    {
        for (int i = 0; i < 64; ++i)
        {
            Add(UpperBox(float(i)));
        }
        Add(StraddlingBox());
        Add(Box(-200, -200, -200, -199, -199, -199));

        std::vector<VQ::Aabb> visited;
        const auto record = [&](const IVisibilityScene::NodeData& node) { visited.push_back(node.m_bounds); };
        // Touching the upper child's face from outside (distance exactly 0) excludes it.
        m_scene->Enumerate(BoxFrustum(VQ::Vector3(-10, -10, -10), 10.0f), record);
        // The frustum reaches from -20 to 0 on each axis, so it meets the root and child 0 and
        // only touches child 7 at the origin. The box query in the shapes test counts such a touch
        // as an overlap; a frustum does not.
        EXPECT_EQ(visited.size(), 2u);

        visited.clear();
        // Reaches from -8 to 16392 on each axis. Child 7, from 0 to 16384, lies wholly inside,
        // while child 0 is cut at -8. Passing the same frustum as the excluded one leaves just the
        // nodes that cross its planes.
        const VQ::Frustum around = BoxFrustum(VQ::Vector3(8192, 8192, 8192), 8200.0f);
        m_scene->Enumerate(around, around, record);
        // The root and the lower child cross the frustum's planes; the upper child lies wholly inside it.
        ASSERT_EQ(visited.size(), 2u);
        EXPECT_TRUE(visited[0] == m_scene->GetRoot().GetBounds());
        EXPECT_TRUE(visited[1] == m_scene->GetRoot().GetChildren()[0].GetBounds());
    }

    TEST_F(OctreeSceneTest, NeutralCallsChangeNothing)
    {
        VisibilityEntry unbound;
        m_scene->RemoveEntry(unbound);
        EXPECT_EQ(m_scene->GetEntryCount(), 0u);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(OctreeSceneTest, BrokenPreconditionsAreReported)
    {
        VisibilityEntry& entry = Add(UpperBox(0));
        OctreeNode stray(Box(0, 0, 0, 1, 1, 1));
        // The entry is bound to the root, not to this node. This one call gives the first two of
        // the expected messages.
        stray.Remove(*m_scene, &entry);
        // Binds the entry to slot 0 of the root again, where Add had put it as the only entry, so
        // the scene is consistent for the insertions below and for its own destruction.
        entry.m_node = const_cast<OctreeNode*>(&m_scene->GetRoot());
        entry.m_indexInNode = 0;
        stray.Merge(*m_scene);
        OctreeScene unnamed{ VQ::Name() };
        const std::vector<std::string> expected = { "Remove invoked for an entry bound to a different OctreeNode",
            "Visibility entry data is corrupt", "Merge invoked on an octreeScene node that does not have children", "sceneName must be a valid string" };
        EXPECT_EQ(m_trace.Asserts(), expected);
        m_trace.Clear();
        VisibilityEntry& second = Add(UpperBox(1));
        // Calls the node directly, going round the scene, which would treat an entry it already
        // holds as an update.
        const_cast<OctreeNode&>(m_scene->GetRoot()).Insert(*m_scene, &second);
        EXPECT_TRUE(m_trace.Saw("Double-insertion: Insert invoked for an entry already bound to the OctreeScene"));
    }

    // A scene destroyed while it still holds entries (its owner tore it down first) leaves them in no scene:
    // their node pointers would name freed nodes, and the next scene would walk those and refuse them.
    TEST_F(OctreeSceneTest, ASceneDestroyedWithEntriesLeavesThemInNoScene)
    {
        for (int i = 0; i < 70; ++i)
        {
            // Numbers 0 to 9 come twice. The 70 boxes split the tree more than once, so the
            // entries checked below come from leaves as well as from the root.
            Add(UpperBox(float(i % 60)));
        }
        Add(StraddlingBox());
        ASSERT_GT(m_scene->GetNodeCount(), 1u);
        m_scene.reset();
        for (const VisibilityEntry& entry : m_entries)
        {
            // A null node is the sign of an entry that is in no scene. It is what lets the next
            // scene accept these entries instead of refusing them as bound elsewhere.
            EXPECT_EQ(entry.m_node, nullptr);
            EXPECT_EQ(entry.m_indexInNode, 0u);
        }
        m_scene = std::make_unique<OctreeScene>(VQ::Name("next"));
        for (VisibilityEntry& entry : m_entries)
        {
            m_scene->InsertOrUpdateEntry(entry);
        }
        EXPECT_EQ(m_scene->GetEntryCount(), 71u);
        ExpectConsistent();
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(OctreeSceneTest, EntriesOfAnotherSceneAreRefused)
    {
        OctreeScene other{ VQ::Name("other") };
        std::deque<VisibilityEntry> theirs(70);
        for (std::size_t i = 0; i < theirs.size(); ++i)
        {
            theirs[i].m_boundingBox = UpperBox(float(i % 60));
            other.InsertOrUpdateEntry(theirs[i]);
        }
        const VQ::u32 otherNodes = other.GetNodeCount();
        ASSERT_GT(otherNodes, 1u);
        // Changes the box first, so that a scene which failed to check the binding would have a
        // real move to carry out.
        theirs[0].m_boundingBox = StraddlingBox();
        m_scene->InsertOrUpdateEntry(theirs[0]);
        for (VisibilityEntry& entry : theirs)
        {
            m_scene->RemoveEntry(entry);
        }
        EXPECT_EQ(m_scene->GetEntryCount(), 0u) << "the count does not wrap below zero";
        EXPECT_EQ(m_scene->GetNodeCount(), 1u);
        EXPECT_EQ(other.GetEntryCount(), 70u);
        EXPECT_EQ(other.GetNodeCount(), otherNodes);
        std::size_t held = 0;
        other.EnumerateNoCull([&](const IVisibilityScene::NodeData& node) { held += node.m_entries.size(); });
        EXPECT_EQ(held, 70u) << "the other scene still holds every entry";
        // One refused insertion and 70 refused removals, each reported once.
        EXPECT_EQ(m_trace.Asserts().size(), 71u);
        EXPECT_TRUE(m_trace.Saw("Entry is bound to another visibility scene"));
        for (VisibilityEntry& entry : theirs)
        {
            other.RemoveEntry(entry);
        }
    }

    TEST_F(OctreeSceneTest, AQuadtreeSplitsIntoFourFullHeightQuarters)
    {
        // The flag is read when the scene is constructed. Setting it back straight away keeps
        // later scenes octrees, while this one goes on splitting into four.
        bg_octreeUseQuadtree = true;
        OctreeScene quadtree{ VQ::Name("quad") };
        bg_octreeUseQuadtree = false;
        EXPECT_EQ(quadtree.GetChildNodeCount(), 4u);
        std::deque<VisibilityEntry> entries(65);
        for (int i = 0; i < 65; ++i)
        {
            entries[i].m_boundingBox = Box(100 + float(i) * 200, 100, 1000, 101 + float(i) * 200, 101, 1001);
            quadtree.InsertOrUpdateEntry(entries[i]);
        }
        // The 65 boxes all lie in child 3, which splits again: 1 + 4 + 4 = 9. The z range plays no
        // part in choosing a child, so each quarter keeps the full height.
        EXPECT_EQ(quadtree.GetNodeCount(), 9u);
        EXPECT_TRUE(quadtree.GetRoot().GetChildren()[3].GetBounds() == Box(0, 0, -16384, 16384, 16384, 16384));
        EXPECT_TRUE(quadtree.GetRoot().GetEntries().empty());
        for (int i = 0; i < 33; ++i)
        {
            quadtree.RemoveEntry(entries[i]);
        }
        // 33 removals leave 32 entries, which merges the lower level only. As in the octree, the
        // root's own children wait for the next removal.
        EXPECT_EQ(quadtree.GetFreeNodeCount(), 4u);
        for (int i = 33; i < 65; ++i)
        {
            quadtree.RemoveEntry(entries[i]);
        }
    }

    // Identical points always land in the same child, so no split ever brings the node back under
    // its limit. Only a stop based on the node's size ends the recursion.
    TEST_F(OctreeSceneTest, EntriesSharingOnePointStopSplittingWhereFloatsCannotHalveTheNode)
    {
        // Near the origin the fixed smallest extent stops the splits; from 8192 on, a node one float
        // step wide is wider than that extent and cannot be halved.
        const VQ::Vector3 points[] = { VQ::Vector3(0.3f, 0.3f, 0.3f), VQ::Vector3(8193.5f, -9000.25f, 12000.125f),
            VQ::Vector3(16383.999f), VQ::Vector3(-16384.0f), VQ::Vector3(12345.678f, 0.5f, -0.25f) };
        for (const bool quadtree : { false, true })
        {
            for (const VQ::Vector3& point : points)
            {
                const auto fill = [&](OctreeScene& scene, std::deque<VisibilityEntry>& entries)
                {
                    for (VisibilityEntry& entry : entries)
                    {
                        entry.m_boundingBox = VQ::Aabb::CreateFromPoint(point);
                        scene.InsertOrUpdateEntry(entry);
                    }
                };
                bg_octreeUseQuadtree = quadtree;
                OctreeScene scene{ VQ::Name("shared point") };
                bg_octreeUseQuadtree = false;
                std::deque<VisibilityEntry> entries(100);
                // The body runs in a child process, so endless splitting would kill that process
                // and be reported as a failure. What it inserts is lost with the process, which is
                // why the same fill runs again here afterwards.
                ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack([&] { fill(scene, entries); }), testing::ExitedWithCode(0), "")
                    << "the splits did not stop at " << point.GetX() << " quadtree " << quadtree;
                fill(scene, entries);

                const OctreeNode* holder = entries.front().m_node;
                // The splits must end with all 100 entries together in a leaf, even though that is
                // over the limit of 64.
                ASSERT_NE(holder, nullptr);
                EXPECT_TRUE(holder->IsLeaf());
                EXPECT_EQ(holder->GetEntries().size(), entries.size());
                EXPECT_TRUE(holder->GetBounds().Contains(point));
                // Each split halves the node (26 times from the world's 32768 down to 1/1024 at most).
                EXPECT_LE(scene.GetNodeCount(), 1u + 26u * scene.GetChildNodeCount()) << point.GetX();
                for (VisibilityEntry& entry : entries)
                {
                    scene.RemoveEntry(entry);
                }
                // Removing the entries has to merge the whole chain of levels back until only the
                // root is left.
                EXPECT_EQ(scene.GetNodeCount(), 1u);
            }
        }
    }

    TEST_F(OctreeSceneTest, StatisticsArePrintedAtInfoLevelOnly)
    {
        Add(UpperBox(0));
        // The level belongs to the shared trace instance, so it is kept here and put back after
        // the two calls.
        const int level = VQ::Debug::ITrace::Instance().GetTraceLogLevel();
        VQ::Debug::ITrace::Instance().SetTraceLogLevel(2);
        m_scene->DumpStats();
        EXPECT_TRUE(m_trace.Printfs().empty());
        VQ::Debug::ITrace::Instance().SetTraceLogLevel(3);
        m_scene->DumpStats();
        VQ::Debug::ITrace::Instance().SetTraceLogLevel(level);
        // The root is counted as a node but takes no space in a page, so a scene that has never
        // split shows one node and no pages.
        const std::vector<std::string> expected = { "Console: OctreeScene[\"test\"]::EntryCount = 1\n",
            "Console: OctreeScene[\"test\"]::NodeCount = 1\n", "Console: OctreeScene[\"test\"]::FreeNodeCount = 0\n",
            "Console: OctreeScene[\"test\"]::PageCount = 0\n", "Console: OctreeScene[\"test\"]::ChildNodeCount = 8\n" };
        EXPECT_EQ(m_trace.Printfs(), expected);
    }

    TEST_F(OctreeSceneTest, ReadersAndWritersShareTheSceneAcrossThreads)
    {
        std::deque<VisibilityEntry> entries(400);
        std::atomic<bool> done{ false };
        std::vector<std::thread> readers;
        for (int r = 0; r < 3; ++r)
        {
            readers.emplace_back([&]
            {
                while (!done)
                {
                    // Runs while the writers split and merge nodes. A reader that saw a node
                    // halfway through a change could be handed one without entries.
                    m_scene->EnumerateNoCull([](const IVisibilityScene::NodeData& node) { EXPECT_FALSE(node.m_entries.empty()); });
                }
            });
        }
        std::vector<std::thread> writers;
        for (int w = 0; w < 2; ++w)
        {
            // w is captured by value because the loop changes it while the thread runs. Each
            // writer works on its own 200 entries, so no entry is written by two threads.
            writers.emplace_back([&, w]
            {
                for (int i = w * 200; i < (w + 1) * 200; ++i)
                {
                    entries[i].m_boundingBox = UpperBox(float(i % 80));
                    m_scene->InsertOrUpdateEntry(entries[i]);
                }
                // Removes every second entry, which makes merges run against the other writer's
                // insertions and leaves 100 entries from each writer.
                for (int i = w * 200; i < (w + 1) * 200; i += 2)
                {
                    m_scene->RemoveEntry(entries[i]);
                }
            });
        }
        for (auto& writer : writers)
        {
            writer.join();
        }
        // Set only after the writers have been joined, so the readers keep walking for as long as
        // the scene changes.
        done = true;
        for (auto& reader : readers)
        {
            reader.join();
        }
        EXPECT_EQ(m_scene->GetEntryCount(), 200u);
        ExpectConsistent();
        for (int i = 1; i < 400; i += 2)
        {
            m_scene->RemoveEntry(entries[i]);
        }
    }

    // Settings come from the console: a leaf limit of 0 and a world of no, negative, infinite or NaN size
    // must neither split for ever nor lose entries.
    TEST_F(OctreeSceneTest, ExtremeSettingsNeitherSplitForEverNorLoseEntries)
    {
        const float extents[] = { 0.0f, -5.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e-30f };
        const VQ::u32 savedMax = bg_octreeNodeMaxEntries;
        const VQ::u32 savedMin = bg_octreeNodeMinEntries;
        const float savedExtents = bg_octreeMaxWorldExtents;
        for (const VQ::u32 maxEntries : { 0u, 1u })
        {
            for (const float extent : extents)
            {
                bg_octreeNodeMaxEntries = maxEntries;
                // The merge limit is above both the split limit and the 80 entries used, so a
                // subtree just split already counts as small enough to merge. Splitting and
                // merging must not chase each other.
                bg_octreeNodeMinEntries = 100;
                bg_octreeMaxWorldExtents = extent;
                OctreeScene scene{ VQ::Name("extreme") };
                // The extent can be put back once the scene is built. The two entry limits stay in
                // force through the insertions and removals and are restored after the loops.
                bg_octreeMaxWorldExtents = savedExtents;
                std::deque<VisibilityEntry> entries(80);
                const auto fill = [&]
                {
                    for (std::size_t i = 0; i < entries.size(); ++i)
                    {
                        // Half the entries are points at the origin, which can never be separated
                        // by splitting; the other half are boxes lying off the split planes.
                        entries[i].m_boundingBox = i % 2 ? VQ::Aabb::CreateFromPoint(VQ::Vector3(0.0f)) : Box(1, 1, 1, 2, 2, 2);
                        scene.InsertOrUpdateEntry(entries[i]);
                    }
                };
                ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack(fill), testing::ExitedWithCode(0), "") << extent << " " << maxEntries;
                fill();
                EXPECT_EQ(scene.GetEntryCount(), entries.size());
                for (std::size_t i = 0; i < entries.size(); i += 2)
                {
                    scene.RemoveEntry(entries[i]);
                }
                for (std::size_t i = 1; i < entries.size(); i += 2)
                {
                    // Moves the 40 remaining entries while the limits are still extreme, so that
                    // removal and insertion inside one update are covered too.
                    entries[i].m_boundingBox = Box(3, 3, 3, 4, 4, 4);
                    scene.InsertOrUpdateEntry(entries[i]);
                }
                std::size_t seen = 0;
                scene.EnumerateNoCull([&](const IVisibilityScene::NodeData& node) { seen += node.m_entries.size(); });
                EXPECT_EQ(seen, entries.size() / 2);
                // The entries with even index are already out of the scene. Removing an unbound
                // entry does nothing, so the loop need not tell them apart.
                for (VisibilityEntry& entry : entries)
                {
                    scene.RemoveEntry(entry);
                }
                EXPECT_EQ(scene.GetEntryCount(), 0u);
            }
        }
        bg_octreeNodeMaxEntries = savedMax;
        bg_octreeNodeMinEntries = savedMin;
    }
} // namespace

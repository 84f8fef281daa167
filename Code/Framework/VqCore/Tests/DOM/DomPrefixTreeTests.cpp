#include <VqCore/DOM/DomPrefixTree.h>

#include "DOM/DomTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace VQ::Dom::Tests
{
    class DomPrefixTreeTests : public VqTest::DomFixture
    {
    };

    TEST_F(DomPrefixTreeTests, StoresFindsAndErasesValuesBelowPaths)
    {
        DomPrefixTree<int> tree;
        tree.SetValue(Path("/a/0"), 1);
        tree.SetValue(Path("/a/0/b"), 2);
        tree.SetValue(Path("/c"), 3);
        ASSERT_NE(tree.ValueAtPath(Path("/a/0")), nullptr);
        EXPECT_EQ(*tree.ValueAtPath(Path("/a/0")), 1);
        EXPECT_EQ(tree.ValueAtPath(Path("/a")), nullptr) << "an inner node holds no value";
        EXPECT_EQ(tree.ValueAtPath(Path("/a/1")), nullptr);

        tree.SetValue(Path("/a/0"), 4);
        EXPECT_EQ(*tree.ValueAtPath(Path("/a/0")), 4);
        EXPECT_EQ(*tree.ValueAtPath(Path("/a/0/b")), 2);

        tree.EraseValue(Path("/a/0"));
        EXPECT_EQ(tree.ValueAtPath(Path("/a/0")), nullptr);
        EXPECT_EQ(tree.ValueAtPath(Path("/a/0/b")), nullptr);
        EXPECT_EQ(*tree.ValueAtPath(Path("/c")), 3);
        tree.EraseValue(Path("/missing/path"));

        tree.SetValue(Path(), 5);
        EXPECT_EQ(*tree.ValueAtPath(Path()), 5);
        tree.EraseValue(Path());
        EXPECT_EQ(tree.ValueAtPath(Path("/c")), nullptr);
        EXPECT_EQ(tree.ValueAtPath(Path()), nullptr);
    }

    TEST_F(DomPrefixTreeTests, AReplacedValueIsDestroyedAfterItsSuccessorIsIn)
    {
        DomPrefixTree<std::shared_ptr<int>> tree;
        auto first = std::make_shared<int>(1);
        std::weak_ptr<int> watch = first;
        tree.SetValue(Path("/x"), std::move(first));
        tree.SetValue(Path("/x"), std::make_shared<int>(2));
        EXPECT_TRUE(watch.expired());
        EXPECT_EQ(**tree.ValueAtPath(Path("/x")), 2);
    }
} // namespace VQ::Dom::Tests

namespace VQ::Dom::Tests
{
    TEST_F(DomPrefixTreeTests, VisitsFollowTheTraversalFlags)
    {
        DomPrefixTree<int> tree;
        tree.SetValue(Path("/a"), 1);
        tree.SetValue(Path("/a/b"), 2);
        tree.SetValue(Path("/a/b/c"), 3);
        tree.SetValue(Path("/a/b/c/d"), 4);
        tree.SetValue(Path("/x"), 9);

        using F = PrefixTreeTraversalFlags;
        struct Case
        {
            const char* path;
            F flags;
            std::vector<int> visited;
        };
        const Case cases[] = {
            { "/a/b", F::ExcludeChildPaths | F::TraverseMostToLeastSpecific, { 2, 1 } },
            { "/a/b", F::ExcludeParentPaths | F::ExcludeChildPaths, { 2 } },
            { "/a/b", F::ExcludeParentPaths | F::TraverseMostToLeastSpecific, { 4, 3, 2 } },
            { "/a/b", F::ExcludeParentPaths | F::TraverseLeastToMostSpecific, { 2, 3, 4 } },
            { "/a/b", F::ExcludeExactPath | F::ExcludeParentPaths, { 3, 4 } },
            { "/a/q", F::ExcludeParentPaths, {} },
            { "/a/q/r", F::None, { 1 } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.path);
            std::vector<int> visited;
            tree.VisitPath(Path(c.path), [&visited](const Path&, int value) { visited.push_back(value); return true; }, c.flags);
            EXPECT_EQ(visited, c.visited);
        }

        std::vector<int> first;
        tree.VisitPath(Path("/a"), [&first](const Path&, int value) { first.push_back(value); return false; }, F::ExcludeParentPaths);
        EXPECT_EQ(first, std::vector<int>{ 1 }) << "a visitor answering false ends the visit";
    }

    TEST_F(DomPrefixTreeTests, AVisitorMayEraseWhatTheVisitHasStillToReach)
    {
        // The visit finds each node again when its turn comes: a node the visitor erased is passed over
        // instead of being read after it was freed.
        DomPrefixTree<std::vector<int>> tree;
        tree.SetValue(Path("/a"), { 1 });
        tree.SetValue(Path("/a/b"), { 2 });
        tree.SetValue(Path("/a/b/c"), { 3 });
        tree.SetValue(Path("/a/z"), { 5 });
        std::vector<int> visited;
        tree.VisitPath(
            Path("/a"),
            [&](const Path&, const std::vector<int>& value)
            {
                visited.push_back(value.empty() ? -1 : value.front());
                if (value == std::vector<int>{ 1 })
                {
                    tree.EraseValue(Path("/a/b"));
                }
                return true;
            },
            PrefixTreeTraversalFlags::None);
        std::sort(visited.begin(), visited.end());
        EXPECT_EQ(visited, (std::vector<int>{ 1, 5 }));
        EXPECT_EQ(tree.ValueAtPath(Path("/a/b/c")), nullptr);
    }

    TEST_F(DomPrefixTreeTests, DetachedSubtreesGoBackWhole)
    {
        DomPrefixTree<int> tree;
        tree.SetValue(Path("/a/b"), 2);
        tree.SetValue(Path("/a/b/c"), 3);
        tree.SetValue(Path("/a/z"), 5);

        EXPECT_TRUE(tree.DetachSubTree(Path("/nowhere")).IsEmpty());
        DomPrefixTree<int> detached = tree.DetachSubTree(Path("/a/b"));
        EXPECT_EQ(tree.ValueAtPath(Path("/a/b")), nullptr);
        EXPECT_EQ(tree.ValueAtPath(Path("/a/b/c")), nullptr);
        ASSERT_NE(detached.ValueAtPath(Path()), nullptr);
        EXPECT_EQ(*detached.ValueAtPath(Path("/c")), 3);

        tree.SetValue(Path("/m/n/old"), 7);
        tree.OverwritePath(Path("/m/n"), std::move(detached));
        EXPECT_EQ(*tree.ValueAtPath(Path("/m/n")), 2);
        EXPECT_EQ(*tree.ValueAtPath(Path("/m/n/c")), 3);
        EXPECT_EQ(tree.ValueAtPath(Path("/m/n/old")), nullptr) << "what the node held is replaced";
        EXPECT_EQ(*tree.ValueAtPath(Path("/a/z")), 5);
    }
} // namespace VQ::Dom::Tests

/*
 * Exercises a tree that stores values below paths: setting, finding, erasing, visiting, detaching
 * and overwriting. Most tests build a small tree, act on one path and then look at that path, at
 * those below it and at unrelated branches, since an operation on a node often takes its whole
 * subtree along. The last test repeats the destructive and visiting operations on a path of 100000
 * levels, each in a child process with a small stack. There the exit code carries the result back.
 */
#include <VqCore/DOM/DomPrefixTree.h>

#include "DOM/DomTestFixture.h"

#include <Common/SmallStack.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VQ::Dom::Tests
{
    class DomPrefixTreeTests : public VqTest::DomFixture
    {
    };

    // Walks one tree through its life, so each step relies on the values left by the step before.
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

        // Setting a value again replaces only that node's value; the child "/a/0/b" keeps its 2.
        tree.SetValue(Path("/a/0"), 4);
        EXPECT_EQ(*tree.ValueAtPath(Path("/a/0")), 4);
        EXPECT_EQ(*tree.ValueAtPath(Path("/a/0/b")), 2);

        // Erasing removes the node with everything below it, so "/a/0/b" goes as well while the
        // sibling branch "/c" stays.
        tree.EraseValue(Path("/a/0"));
        EXPECT_EQ(tree.ValueAtPath(Path("/a/0")), nullptr);
        EXPECT_EQ(tree.ValueAtPath(Path("/a/0/b")), nullptr);
        EXPECT_EQ(*tree.ValueAtPath(Path("/c")), 3);
        // A path without a node must be accepted and change nothing.
        tree.EraseValue(Path("/missing/path"));

        // The empty path addresses the root, which can hold a value like any other node. Erasing
        // there empties the whole tree, "/c" included.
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
        // Moving hands over the only strong reference, so the weak pointer expires as soon as the
        // tree lets go of the value.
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
        // Lies on another branch, so 9 must not turn up in any row below.
        tree.SetValue(Path("/x"), 9);

        using F = PrefixTreeTraversalFlags;
        struct Case
        {
            const char* path;
            F flags;
            std::vector<int> visited;
        };
        // Seen from "/a/b", the parent holds 1, the exact node 2 and the children 3 and 4. The
        // first row drops the children and walks from the deepest node up: 2, then 1. Without an
        // order flag the walk goes downwards, as in { 3, 4 }. The path need not exist: "/a/q/r"
        // has no node, yet its parent "/a" is still visited and gives 1.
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
        // The exact node comes before its children here, so stopping at once leaves only 1 in the
        // list.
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
                // A value that is empty when the visitor sees it is recorded as -1, which would
                // make the final comparison fail.
                visited.push_back(value.empty() ? -1 : value.front());
                if (value == std::vector<int>{ 1 })
                {
                    // Runs while "/a" is being visited, before its children. Erasing "/a/b" also
                    // removes "/a/b/c", so 2 and 3 must not appear, while "/a/z" is untouched and
                    // still gives 5.
                    tree.EraseValue(Path("/a/b"));
                }
                return true;
            },
            PrefixTreeTraversalFlags::None);
        // Sorting keeps the check independent of the order of the visit.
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

        // Detaching where no node exists gives an empty tree.
        EXPECT_TRUE(tree.DetachSubTree(Path("/nowhere")).IsEmpty());
        // The detached node becomes the root of the new tree and paths are shortened to match: the
        // value of "/a/b" is found at the empty path, that of "/a/b/c" at "/c".
        DomPrefixTree<int> detached = tree.DetachSubTree(Path("/a/b"));
        EXPECT_EQ(tree.ValueAtPath(Path("/a/b")), nullptr);
        EXPECT_EQ(tree.ValueAtPath(Path("/a/b/c")), nullptr);
        ASSERT_NE(detached.ValueAtPath(Path()), nullptr);
        EXPECT_EQ(*detached.ValueAtPath(Path("/c")), 3);

        tree.SetValue(Path("/m/n/old"), 7);
        // Grafts the tree at another place: its root value 2 lands on "/m/n" and its "/c" on
        // "/m/n/c". The tree is moved from here and not used again.
        tree.OverwritePath(Path("/m/n"), std::move(detached));
        EXPECT_EQ(*tree.ValueAtPath(Path("/m/n")), 2);
        EXPECT_EQ(*tree.ValueAtPath(Path("/m/n/c")), 3);
        EXPECT_EQ(tree.ValueAtPath(Path("/m/n/old")), nullptr) << "what the node held is replaced";
        EXPECT_EQ(*tree.ValueAtPath(Path("/a/z")), 5);
    }
} // namespace VQ::Dom::Tests

namespace VQ::Dom::Tests
{
    // A patch's path in a prefab is outside text and may name far more levels than any stack holds calls: the tree
    // is visited, erased, detached, overwritten and freed without a call per level.
    TEST_F(DomPrefixTreeTests, PathsNestedBeyondAnyStackAreVisitedErasedAndFreed)
    {
        constexpr std::size_t Depth = 100000;
        std::string text;
        // Each level adds the two characters "/a".
        text.reserve(Depth * 2);
        for (std::size_t level = 0; level < Depth; ++level)
        {
            text += "/a";
        }
        const Path deep(text);
        ASSERT_EQ(deep.Size(), Depth);
        const Path top("/a");
        // Puts values on the first and the last level only; the 99998 levels between them are
        // nodes without a value, which every operation still has to pass through.
        const auto makeTree = [&](DomPrefixTree<int>& tree)
        {
            tree.SetValue(top, 1);
            tree.SetValue(deep, 2);
        };
        // Each case builds its tree inside the function, so building and freeing run on the small
        // stack too, not just the operation the case is named after.
        const std::vector<std::pair<const char*, std::function<void()>>> cases = {
            { "freed", [&] { DomPrefixTree<int> tree; makeTree(tree); } },
            { "cleared", [&] { DomPrefixTree<int> tree; makeTree(tree); tree.EraseValue(Path()); } },
            { "erased", [&] { DomPrefixTree<int> tree; makeTree(tree); tree.EraseValue(top); } },
            { "overwritten", [&] {
                DomPrefixTree<int> tree;
                makeTree(tree);
                DomPrefixTree<int> other;
                other.SetValue(Path(), 3);
                tree.OverwritePath(top, std::move(other));
                if (!tree.ValueAtPath(top) || *tree.ValueAtPath(top) != 3 || tree.ValueAtPath(deep))
                {
                    // The child process can report only through its exit code, so each failed
                    // check has its own: 3 for overwriting, 4 for visiting, 5 for detaching.
                    std::_Exit(3);
                }
            } },
            { "visited", [&] {
                DomPrefixTree<int> tree;
                makeTree(tree);
                std::vector<std::pair<std::size_t, int>> seen;
                tree.VisitPath(
                    Path(),
                    [&](const Path& path, int value)
                    {
                        // Records the depth instead of the path, which keeps the result small and
                        // easy to compare.
                        seen.emplace_back(path.Size(), value);
                        return true;
                    },
                    PrefixTreeTraversalFlags::None);
                // Nodes without a value are not reported, not even the root the visit starts from,
                // so just the first and last levels appear.
                const std::vector<std::pair<std::size_t, int>> expected = { { 1, 1 }, { Depth, 2 } };
                if (seen != expected)
                {
                    std::_Exit(4);
                }
                // Detaching the first level moves its value to the root of the new tree and leaves
                // nothing at that path in the old one.
                DomPrefixTree<int> detached = tree.DetachSubTree(top);
                if (!detached.ValueAtPath(Path()) || tree.ValueAtPath(top))
                {
                    std::_Exit(5);
                }
            } },
        };
        for (const auto& [name, work] : cases)
        {
            SCOPED_TRACE(name);
            // Running out of stack ends only the child process, which shows up as a failed case
            // under the name traced above.
            EXPECT_EXIT(VqTest::ExitAfterRunningOnSmallStack(work), testing::ExitedWithCode(0), "");
        }
    }
} // namespace VQ::Dom::Tests

#include <VqCore/DOM/DomPrefixTree.h>

#include "DOM/DomTestFixture.h"

#include <gtest/gtest.h>

#include <memory>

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

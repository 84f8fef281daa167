/*
 * Pins down how a SceneGraph numbers, names, links, finds and refuses nodes. Each test builds its
 * own graph, adds nodes by name under or beside an existing NodeIndex, and reads the result back
 * through the query methods. Indices are handed out in creation order starting from the root's 0,
 * and many expectations rely on that. Where a call is meant to raise an assert, a RecordingTrace
 * created before the graph collects the messages so that the test can count or compare them.
 */
#include <Common/RecordingTrace.h>

#include <SceneCore/Containers/SceneGraph.h>

#include <gtest/gtest.h>

#include <charconv>
#include <string>

namespace SceneGraphTests
{
    using VQ::SceneAPI::Containers::SceneGraph;
    using NodeIndex = SceneGraph::NodeIndex;

    // Carries no data; the tests need an object whose identity and reference count they can
    // follow.
    class Marker : public VQ::SceneAPI::DataTypes::IGraphObject
    {
    public:
        VQ_RTTI(Marker, "{2B9E4C61-7D3A-4F58-9C1E-6A0D8B5F3E27}", VQ::SceneAPI::DataTypes::IGraphObject);
    };

    std::string PathOf(const SceneGraph& graph, NodeIndex node)
    {
        return graph.GetNodeName(node).GetPath();
    }

    // The root exists from the start with index 0 and the empty path, which is why Find with an
    // empty string returns it and the node count begins at 1.
    TEST(SceneGraph, ANewGraphHoldsOnlyTheRoot)
    {
        SceneGraph graph;
        EXPECT_EQ(graph.GetNodeCount(), 1u);
        EXPECT_EQ(graph.Find(""), graph.GetRoot());
        EXPECT_EQ(graph.GetRoot().AsNumber(), 0u);
        EXPECT_EQ(PathOf(graph, graph.GetRoot()), "");
        EXPECT_FALSE(graph.IsNodeEndPoint(graph.GetRoot()));
        EXPECT_FALSE(graph.GetNodeParent(graph.GetRoot()).IsValid());
        EXPECT_FALSE(graph.HasNodeContent(graph.GetRoot()));
    }

    // Paths join names with a dot, except below the root, whose empty path adds no separator.
    // Adding a second child to the root leaves a as its first child and links c as the sibling of
    // a.
    TEST(SceneGraph, ChildrenAndSiblingsGetJoinedPaths)
    {
        SceneGraph graph;
        const NodeIndex a = graph.AddChild(graph.GetRoot(), "a");
        const NodeIndex b = graph.AddChild(a, "b");
        const NodeIndex c = graph.AddChild(graph.GetRoot(), "c");
        EXPECT_EQ(a.AsNumber(), 1u);
        EXPECT_EQ(b.AsNumber(), 2u);
        EXPECT_EQ(PathOf(graph, a), "a");
        EXPECT_EQ(PathOf(graph, b), "a.b");
        EXPECT_STREQ(graph.GetNodeName(b).GetName(), "b");
        // In "a.b" the node's own name starts at offset 2, after the parent's path and the dot.
        EXPECT_EQ(graph.GetNodeName(b).GetNameOffset(), 2u);
        EXPECT_EQ(graph.GetNodeSibling(a), c);
        EXPECT_EQ(graph.GetNodeParent(c), graph.GetRoot());
        EXPECT_EQ(graph.GetNodeChild(graph.GetRoot()), a);
        EXPECT_EQ(graph.Find("a.b"), b);
        // With a start node the path is relative to it, so "b" below a finds the same node as
        // "a.b" from the top.
        EXPECT_EQ(graph.Find(a, "b"), b);
        EXPECT_EQ(graph.Find(graph.GetRoot(), "c"), c);
        EXPECT_FALSE(graph.Find(NodeIndex(), "b").IsValid());
    }

    // A name that holds the separator, is empty or is null yields an invalid index, one assert and
    // no new node.
    TEST(SceneGraph, InvalidNamesAddNothing)
    {
        for (const char* name : { "a.b", "", static_cast<const char*>(nullptr) })
        {
            // Trace and graph are created anew in each pass, so the count of one assert belongs to
            // a single name.
            VqTest::RecordingTrace trace;
            SceneGraph graph;
            EXPECT_FALSE(graph.AddChild(graph.GetRoot(), name).IsValid());
            EXPECT_EQ(graph.GetNodeCount(), 1u);
            ASSERT_EQ(trace.Asserts().size(), 1u);
            // A null name appears as an empty one in the message.
            EXPECT_EQ(trace.Asserts()[0], std::string("Name '") + (name ? name : "") +
                    "' for SceneGraph sibling contains invalid characters. This is likely due to the name containing the node "
                    "separation character '.' ");
        }
    }

    // Fills a graph to the limit of 2097151 nodes and then tries the three ways to add one more:
    // beside the last node, below it, and below a root that already has children.
    TEST(SceneGraph, NodesPastTheIndexLimitAreRefused)
    {
        // A node's links hold 21 bits; 0x1FFFFF stands for "none", so the last node has index 0x1FFFFE.
        constexpr std::size_t MostNodes = 0x1FFFFF;
        VqTest::RecordingTrace trace;
        SceneGraph graph;
        NodeIndex last = graph.AddChild(graph.GetRoot(), "n");
        char name[16] = { 'n' };
        // The current node count goes into the name, giving n2, n3 and so on up to n2097150. The
        // names must differ, since a repeated path raises an assert and the trace has to be empty
        // after the loop. One byte of the buffer is kept back for the terminator.
        while (graph.GetNodeCount() < MostNodes)
        {
            *std::to_chars(name + 1, name + sizeof(name) - 1, graph.GetNodeCount()).ptr = '\0';
            last = graph.AddSibling(last, name);
        }
        ASSERT_EQ(last.AsNumber(), MostNodes - 1);
        ASSERT_TRUE(trace.Asserts().empty());

        EXPECT_FALSE(graph.AddSibling(last, "over").IsValid());
        EXPECT_FALSE(graph.AddChild(last, "under").IsValid());
        EXPECT_FALSE(graph.AddChild(graph.GetRoot(), "wide").IsValid());
        EXPECT_EQ(graph.GetNodeCount(), MostNodes);
        // A refused node must not leave a link behind on the node it was to be attached to.
        EXPECT_FALSE(graph.HasNodeSibling(last));
        EXPECT_FALSE(graph.HasNodeChild(last));
        EXPECT_FALSE(graph.Find("over").IsValid());
        EXPECT_EQ(trace.Asserts().size(), 3u);
    }

    // A sibling shares the parent of the node it is added to, and the root has none. The path is
    // therefore just "x", as it would be for a child of the root.
    TEST(SceneGraph, ASiblingOfTheRootHasNoParent)
    {
        SceneGraph graph;
        const NodeIndex x = graph.AddSibling(graph.GetRoot(), "x");
        EXPECT_EQ(PathOf(graph, x), "x");
        EXPECT_FALSE(graph.HasNodeParent(x));
        const NodeIndex y = graph.AddChild(x, "y");
        EXPECT_EQ(PathOf(graph, y), "x.y");
    }

    // A repeated path is reported but not refused: all three nodes are created, and with the root
    // the count is 4. The two later ones can be reached by index, while Find keeps returning the
    // first.
    TEST(SceneGraph, DuplicatePathsAreReportedAndTheFirstIsFound)
    {
        VqTest::RecordingTrace trace;
        SceneGraph graph;
        const NodeIndex first = graph.AddChild(graph.GetRoot(), "a");
        const NodeIndex second = graph.AddChild(graph.GetRoot(), "a");
        const NodeIndex third = graph.AddChild(graph.GetRoot(), "a");
        EXPECT_TRUE(second.IsValid());
        EXPECT_TRUE(third.IsValid());
        EXPECT_EQ(graph.GetNodeCount(), 4u);
        EXPECT_EQ(graph.Find("a"), first);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Duplicate name found in SceneGraph: a", "Duplicate name found in SceneGraph: a" }));
    }

    // The end point mark blocks a first child only. The node leaf had no children when it was
    // marked and refuses one; branch already had first, so second is still linked in as the
    // sibling of first.
    TEST(SceneGraph, EndPointsRefuseNewChildrenButExtendExistingOnes)
    {
        VqTest::RecordingTrace trace;
        SceneGraph graph;
        const NodeIndex leaf = graph.AddChild(graph.GetRoot(), "leaf");
        ASSERT_TRUE(graph.MakeEndPoint(leaf));
        EXPECT_FALSE(graph.AddChild(leaf, "child").IsValid());
        EXPECT_TRUE(trace.Saw("Attempting to add a child 'child' to node which is marked as an end point."));

        const NodeIndex branch = graph.AddChild(graph.GetRoot(), "branch");
        const NodeIndex first = graph.AddChild(branch, "first");
        ASSERT_TRUE(graph.MakeEndPoint(branch));
        const NodeIndex second = graph.AddChild(branch, "second");
        EXPECT_EQ(graph.GetNodeSibling(first), second);
        EXPECT_EQ(PathOf(graph, second), "branch.second");
        EXPECT_FALSE(graph.MakeEndPoint(NodeIndex()));
    }

    // An index is a number without a tie to its graph. Here far is 5 in the larger graph, while
    // the tested graph holds indices 0 and 1, so queries return defaults and changes are refused.
    TEST(SceneGraph, OutOfRangeIndicesGiveTheDocumentedDefaults)
    {
        SceneGraph graph;
        graph.AddChild(graph.GetRoot(), "a");
        SceneGraph larger;
        NodeIndex far = larger.GetRoot();
        for (const char* name : { "p", "q", "r", "s", "t" })
        {
            far = larger.AddChild(larger.GetRoot(), name);
        }
        EXPECT_EQ(PathOf(graph, far), "<Invalid>");
        // An index out of range counts as an end point, so this answer alone does not prove that a
        // node exists.
        EXPECT_TRUE(graph.IsNodeEndPoint(far));
        EXPECT_FALSE(graph.HasNodeChild(far));
        EXPECT_FALSE(graph.GetNodeParent(far).IsValid());
        EXPECT_FALSE(graph.SetContent(far, VQStd::make_shared<Marker>()));
        EXPECT_FALSE(graph.AddChild(far, "b").IsValid());
        EXPECT_FALSE(graph.AddSibling(far, "b").IsValid());
        EXPECT_EQ(graph.GetNodeCount(), 2u);
    }

    TEST(SceneGraph, LookupsAreCaseSensitive)
    {
        SceneGraph graph;
        graph.AddChild(graph.GetRoot(), "a");
        EXPECT_FALSE(graph.Find("A").IsValid());
        // The cast makes the argument a typed null C string; it finds nothing, unlike the empty
        // string, which finds the root.
        EXPECT_FALSE(graph.Find(static_cast<const char*>(nullptr)).IsValid());
    }

    TEST(SceneGraph, ContentIsSharedAndReplaceable)
    {
        SceneGraph graph;
        auto marker = VQStd::make_shared<Marker>();
        const NodeIndex node = graph.AddChild(graph.GetRoot(), "m", marker);
        EXPECT_TRUE(graph.HasNodeContent(node));
        EXPECT_EQ(graph.GetNodeContent(node), marker);
        SceneGraph copy = graph;
        EXPECT_EQ(copy.GetNodeContent(node), marker);
        ASSERT_TRUE(graph.SetContent(node, nullptr));
        EXPECT_FALSE(graph.HasNodeContent(node));
        // Copying a graph copies the pointers, not the content. The count goes from 1 to 2 with
        // AddChild and to 3 with the copy, and falls back to 2 when the first graph lets go; the
        // local variable and the copy remain.
        EXPECT_EQ(marker.use_count(), 2);
    }

    TEST(SceneGraph, ClearLeavesTheRootAlone)
    {
        SceneGraph graph;
        graph.AddChild(graph.AddChild(graph.GetRoot(), "a"), "b");
        graph.Clear();
        EXPECT_EQ(graph.GetNodeCount(), 1u);
        EXPECT_FALSE(graph.Find("a").IsValid());
        EXPECT_FALSE(graph.HasNodeChild(graph.GetRoot()));
        // Numbering starts again after Clear, so an index kept from before may name a new node.
        EXPECT_EQ(graph.AddChild(graph.GetRoot(), "a").AsNumber(), 1u);
    }

    TEST(SceneGraph, IndexDistanceAndTextWrapAsUnsigned)
    {
        SceneGraph graph;
        NodeIndex nodes[4] = { graph.GetRoot() };
        for (int i = 1; i < 4; ++i)
        {
            nodes[i] = graph.AddChild(graph.GetRoot(), std::to_string(i).c_str());
        }
        // Distance subtracts the index it is called on from its argument in 32 bits: 1 - 3 wraps
        // to 4294967294, while 3 - 1 gives 2. Callers have to go from the lower index to the
        // higher.
        EXPECT_EQ(nodes[3].Distance(nodes[1]), 4294967294u);
        EXPECT_EQ(nodes[1].Distance(nodes[3]), 2u);
        EXPECT_EQ(nodes[3].ToString(), "3");
        // A default index has all 32 bits set and prints as that number, not as an empty text.
        EXPECT_EQ(NodeIndex().ToString(), "4294967295");
    }

    // A null path and an empty one both return the starting value, since no byte is mixed in.
    TEST(SceneGraph, PathHashIsSignExtendedFnv1a)
    {
        EXPECT_EQ(SceneGraph::HashPath(nullptr), 0xCBF29CE484222325ull);
        EXPECT_EQ(SceneGraph::HashPath(""), 0xCBF29CE484222325ull);
        EXPECT_EQ(SceneGraph::HashPath("a"), 0xAF63DC4C8601EC8Cull);
        // A byte above 0x7F enters as a sign-extended value.
        const VQ::u64 high = (0xCBF29CE484222325ull ^ 0xFFFFFFFFFFFFFFE9ull) * 0x100000001B3ull;
        // As a signed char, 0xE9 is -23, which widens to 0xFFFFFFFFFFFFFFE9 before the xor. Plain
        // FNV-1a would mix in 0xE9 alone, so the two agree for ASCII paths and differ for bytes
        // above 0x7F.
        EXPECT_EQ(SceneGraph::HashPath("\xE9"), high);
    }
} // namespace SceneGraphTests

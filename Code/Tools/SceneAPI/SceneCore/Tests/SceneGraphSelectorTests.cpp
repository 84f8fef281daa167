/*
 * Checks how lists of selected and unselected paths turn into the set of scene graph nodes to work
 * on. The fixture builds one small tree; a test typically fills the two lists in m_list, runs a
 * SceneGraphSelector call on the tree and the list, and compares whole path vectors, so that order
 * counts as well as content. Targets wraps GenerateTargetNodes and converts its result to plain
 * strings. The expected vectors follow the order in which the nodes were added, which for this
 * tree is also breadth first.
 */
#include <Common/RecordingTrace.h>

#include <SceneCore/DataTypes/ICustomPropertyData.h>
#include <SceneCore/DataTypes/SceneDataInterfaces.h>
#include <SceneCore/Utilities/SceneGraphSelector.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    using VQ::SceneAPI::Containers::SceneGraph;
    using VQ::SceneAPI::Utilities::SceneGraphSelector;
    using NodeIndex = SceneGraph::NodeIndex;
    using Paths = std::vector<std::string>;

    // Keeps both lists as vectors in insertion order, so a test can check the order in which the
    // selector names nodes. The Add methods leave a path in one list at a time; a test that
    // assigns the public vectors directly can still put it in both.
    class SelectionList : public VQ::SceneAPI::DataTypes::ISceneNodeSelectionList
    {
    public:
        void AddSelectedNode(const VQStd::string& name) override { Move(m_unselected, m_selected, name); }
        void AddSelectedNode(VQStd::string&& name) override { Move(m_unselected, m_selected, name); }
        void AddUnselectedNode(const VQStd::string& name) override { Move(m_selected, m_unselected, name); }
        void ClearSelectedNodes() override { m_selected.clear(); }
        void ClearUnselectedNodes() override { m_unselected.clear(); }
        void EnumerateSelectedNodes(const std::function<bool(const VQStd::string&)>& callback) const override { Each(m_selected, callback); }
        void EnumerateUnselectedNodes(const std::function<bool(const VQStd::string&)>& callback) const override { Each(m_unselected, callback); }

        Paths m_selected;
        Paths m_unselected;

    private:
        // Drops the name from one list, then appends it to the other unless it is already there.
        // With a and b selected, unselecting b leaves a selected and b unselected, and unselecting
        // b again changes nothing.
        static void Move(Paths& from, Paths& to, const VQStd::string& name)
        {
            from.erase(std::remove(from.begin(), from.end(), name.c_str()), from.end());
            if (std::find(to.begin(), to.end(), name.c_str()) == to.end())
            {
                to.push_back(name.c_str());
            }
        }
        static void Each(const Paths& paths, const std::function<bool(const VQStd::string&)>& callback)
        {
            for (const std::string& path : paths)
            {
                // A callback that returns false ends the walk, and the remaining paths are not
                // visited.
                if (!callback(path.c_str()))
                {
                    return;
                }
            }
        }
    };

    // Stands in for a mesh without implementing the mesh interface: it carries
    // the mesh interface's type id, which is all the selector asks for.
    class Mesh : public VQ::SceneAPI::DataTypes::IGraphObject
    {
    public:
        VQ_RTTI(Mesh, "{B94A59C0-F3A5-40A0-B541-7E36B6576C4A}", VQ::SceneAPI::DataTypes::IGraphObject);
    };

    // The map is public so that a test can edit it after the object has been added to the graph.
    // The graph holds the same shared object, so such edits show up in the next remap call.
    class Properties : public VQ::SceneAPI::DataTypes::ICustomPropertyData
    {
    public:
        VQ_RTTI(Properties, "{8C1D3E5F-7A92-4B64-B0D8-E6F2A4C81B37}", VQ::SceneAPI::DataTypes::ICustomPropertyData);
        PropertyMap& GetPropertyMap() override { return m_map; }
        const PropertyMap& GetPropertyMap() const override { return m_map; }
        void SetPropertyMap(const PropertyMap& map) override { m_map = map; }
        PropertyMap m_map;
    };

    // Together with Same this is the neutral choice: no node is rejected and none is replaced, so
    // Targets() without arguments shows the effect of the lists alone.
    bool Everything(const SceneGraph&, NodeIndex&) { return true; }
    // Compares the last part of the path, so it rejects b but lets b.e through.
    bool NotB(const SceneGraph& graph, NodeIndex& node) { return std::string(graph.GetNodeName(node).GetName()) != "b"; }
    NodeIndex Same(const SceneGraph&, const NodeIndex& node) { return node; }

    // root
    //   a        b        end (end point)
    //   a.c a.d  b.e
    //   a.c.f
    class SceneGraphSelectorTest : public ::testing::Test
    {
    protected:
        // Nodes are added level by level, which gives a, b, end, a.c, a.d, b.e and a.c.f the
        // indices 1 to 7 after the root's 0. The expected vectors in the tests depend on this
        // order.
        SceneGraphSelectorTest()
        {
            m_a = m_graph.AddChild(m_graph.GetRoot(), "a");
            m_b = m_graph.AddSibling(m_a, "b");
            m_end = m_graph.AddSibling(m_b, "end");
            m_graph.MakeEndPoint(m_end);
            // This is the one node here with content; the others are added without any, which is
            // what lets a.c and a.d give different answers to IsMesh.
            m_c = m_graph.AddChild(m_a, "c", std::make_shared<Mesh>());
            m_graph.AddSibling(m_c, "d");
            m_graph.AddChild(m_b, "e");
            m_graph.AddChild(m_c, "f");
        }
        Paths Targets(SceneGraphSelector::NodeFilterFunction filter = &Everything, SceneGraphSelector::NodeRemapFunction remap = &Same)
        {
            Paths paths;
            for (const VQStd::string& path : SceneGraphSelector::GenerateTargetNodes(m_graph, m_list, filter, remap))
            {
                paths.push_back(path.c_str());
            }
            return paths;
        }

        // Declared before the graph, so it exists before the graph is built and is destroyed after
        // it.
        VqTest::RecordingTrace m_trace;
        SceneGraph m_graph;
        SelectionList m_list;
        NodeIndex m_a, m_b, m_c, m_end;
    };

    // An unlisted node takes the state of its nearest listed ancestor, and the root counts as
    // selected when the unselected list has an entry. Unselecting a.c alone thus selects
    // everything below the root but a.c and its child a.c.f, while selecting a alone leaves out b,
    // end and b.e.
    TEST_F(SceneGraphSelectorTest, UnlistedNodesInheritAndTheRootFollowsWhetherAnythingIsUnselected)
    {
        struct Case
        {
            const char* name;
            Paths selected;
            Paths unselected;
            Paths targets;
        };
        const std::string root = m_graph.GetNodeName(m_graph.GetRoot()).GetPath();
        // In the second row, naming the root has no effect because nothing is unselected. In the
        // last row b is in both lists and unselected wins, so b and b.e drop out; the same entry
        // makes the root count as selected, which is why end appears.
        const Case cases[] = {
            { "empty list", {}, {}, {} },
            { "only the root selected", { root }, {}, {} },
            { "one deep unselected", {}, { "a.c" }, { "a", "b", "end", "a.d", "b.e" } },
            { "one selected", { "a" }, {}, { "a", "a.c", "a.d", "a.c.f" } },
            { "both lists name it", { "a", "b" }, { "b" }, { "a", "end", "a.c", "a.d", "a.c.f" } },
        };
        for (const Case& c : cases)
        {
            // The vectors are assigned directly because AddUnselectedNode would take b out of the
            // selected list and the last row could not be set up.
            m_list.m_selected = c.selected;
            m_list.m_unselected = c.unselected;
            EXPECT_EQ(Targets(), c.targets) << c.name;
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // The filter decides whether a node is reported, not what its children inherit: b is selected
    // but rejected, and b.e is still a target through it.
    TEST_F(SceneGraphSelectorTest, ARejectedNodeStillPassesItsSelectionOn)
    {
        m_list.m_selected = { "b" };
        EXPECT_EQ(Targets(&NotB), Paths{ "b.e" });
    }

    // SelectAll lists 7 of the 8 nodes. As nothing is unselected, the root counts as unselected
    // and the unlisted end inherits that, so the 7 names yield 6 targets.
    TEST_F(SceneGraphSelectorTest, SelectingAllLeavesOutTheRootAndItsEndPointChildren)
    {
        SceneGraphSelector::SelectAll(m_graph, m_list);
        EXPECT_TRUE(m_list.m_unselected.empty());
        EXPECT_EQ(m_list.m_selected.size(), 7u) << "every node but the end point, root included";
        EXPECT_EQ(Targets(), (Paths{ "a", "b", "a.c", "a.d", "b.e", "a.c.f" }));
        SceneGraphSelector::UnselectAll(m_graph, m_list);
        EXPECT_TRUE(m_list.m_selected.empty());
        EXPECT_EQ(m_list.m_unselected.size(), 7u);
    }

    TEST_F(SceneGraphSelectorTest, UpdatingTheSelectionNamesEveryNodeWithItsInheritedState)
    {
        m_list.m_selected = { "a" };
        SceneGraphSelector::UpdateNodeSelection(m_graph, m_list);
        EXPECT_EQ(m_list.m_selected, (Paths{ "a", "a.c", "a.d", "a.c.f" }));
        EXPECT_EQ(m_list.m_unselected, (Paths{ "b", "end", "b.e" }));

        // The call replaces the earlier state: a was selected and is now unselected. NotB rejects
        // b, so b ends up in neither list although it was in the unselected one before.
        SceneGraphSelector::UpdateTargetNodes(m_graph, m_list, { "b.e" }, &NotB);
        EXPECT_EQ(m_list.m_selected, Paths{ "b.e" });
        EXPECT_EQ(m_list.m_unselected, (Paths{ "a", "end", "a.c", "a.d", "a.c.f" }));
        // With no targets and no rejected node, all 7 nodes below the root become unselected,
        // including end, which SelectAll passes over.
        SceneGraphSelector::UpdateTargetNodes(m_graph, m_list, {}, &Everything);
        EXPECT_TRUE(m_list.m_selected.empty());
        EXPECT_EQ(m_list.m_unselected.size(), 7u) << "every node but the root";
    }

    TEST_F(SceneGraphSelectorTest, NodeKindsAreToldApart)
    {
        NodeIndex root = m_graph.GetRoot();
        // The graph has indices 0 to 7, so 1000 lies past its end and the queries have to answer
        // false for it.
        NodeIndex outside = m_graph.ConvertToNodeIndex(1000);
        NodeIndex d = m_graph.Find("a.d");
        EXPECT_FALSE(SceneGraphSelector::IsTreeViewType(m_graph, root));
        EXPECT_FALSE(SceneGraphSelector::IsTreeViewType(m_graph, m_end));
        EXPECT_FALSE(SceneGraphSelector::IsTreeViewType(m_graph, outside));
        EXPECT_TRUE(SceneGraphSelector::IsTreeViewType(m_graph, m_a));
        EXPECT_TRUE(SceneGraphSelector::IsMesh(m_graph, m_c));
        EXPECT_FALSE(SceneGraphSelector::IsMesh(m_graph, d));
        EXPECT_FALSE(SceneGraphSelector::IsMesh(m_graph, outside));
        EXPECT_FALSE(SceneGraphSelector::IsMeshObject(nullptr));
        // The IsMesh result for a.c rests on this equality. If the interface gets a new type id,
        // the id in Mesh has to follow.
        ASSERT_EQ(Mesh::RTTI_Type(), VQ::SceneAPI::DataTypes::IMeshData::RTTI_Type());
    }

    // The remap functions look for a property child of the node and read a node index from its
    // map. When a step fails they return the node they were given, so a broken link does not lose
    // a target.
    TEST_F(SceneGraphSelectorTest, OptimizedMeshLinksRemapAndBrokenLinksKeepTheNode)
    {
        auto properties = std::make_shared<Properties>();
        m_graph.AddChild(m_b, "props", properties);
        EXPECT_EQ(SceneGraphSelector::RemapToOptimizedMesh(m_graph, m_a), m_a) << "no property child";
        EXPECT_EQ(SceneGraphSelector::RemapToOptimizedMesh(m_graph, m_b), m_b) << "no such key";
        properties->m_map["zeno_optimized_mesh_node"] = VQStd::any(VQStd::string("a.c"));
        EXPECT_EQ(SceneGraphSelector::RemapToOptimizedMesh(m_graph, m_b), m_b) << "not a node index";
        NodeIndex c = m_c;
        // The any now holds a pointer to a NodeIndex, which is another type than NodeIndex, so the
        // link is ignored even though the index behind it is good.
        properties->m_map["zeno_optimized_mesh_node"] = VQStd::any(&c);
        EXPECT_EQ(SceneGraphSelector::RemapToOptimizedMesh(m_graph, m_b), m_b) << "held by pointer";
        SceneGraph larger = m_graph;
        // With props added, m_graph ends at index 8, so the node added to the copy gets 9: a
        // well-formed index that names nothing in m_graph.
        const NodeIndex beyond = larger.AddChild(larger.GetRoot(), "beyond");
        for (NodeIndex broken : { NodeIndex(), beyond })
        {
            properties->m_map["zeno_optimized_mesh_node"] = VQStd::any(broken);
            EXPECT_EQ(SceneGraphSelector::RemapToOptimizedMesh(m_graph, m_b), m_b) << "no node of this graph: " << broken.AsNumber();
            m_list.m_selected = { "b" };
            EXPECT_EQ(Targets(&Everything, &SceneGraphSelector::RemapToOptimizedMesh), (Paths{ "b", "b.e", "b.props" })) << broken.AsNumber();
        }
        properties->m_map["zeno_optimized_mesh_node"] = VQStd::any(m_c);
        properties->m_map["zeno_original_unoptimized_mesh_node"] = VQStd::any(m_a);
        EXPECT_EQ(SceneGraphSelector::RemapToOptimizedMesh(m_graph, m_b), m_c);
        EXPECT_EQ(SceneGraphSelector::RemapToOriginalUnoptimizedMesh(m_graph, m_b), m_a);

        m_list.m_selected = { "b" };
        // The remapped a.c takes b's place in the order, although a.c itself is not selected. The
        // nodes b.e and b.props inherit their state from b and have no property child, so they
        // stay as they are.
        EXPECT_EQ(Targets(&Everything, &SceneGraphSelector::RemapToOptimizedMesh), (Paths{ "a.c", "b.e", "b.props" }));
    }

    class Group : public VQ::SceneAPI::DataTypes::ISceneNodeGroup
    {
    public:
        VQ_RTTI(Group, "{2A4C6E80-1B3D-4F57-9A1C-3E5F7092B4D6}", VQ::SceneAPI::DataTypes::ISceneNodeGroup);
        const VQStd::string& GetName() const override { return m_name; }
        VQStd::string m_name = "Default";
    };

    TEST_F(SceneGraphSelectorTest, AnOptimizedNodeIsNamedAfterTheNodeAndTheGroup)
    {
        const NodeIndex box = m_graph.AddChild(m_graph.Find("a.c.f"), "Box");
        // The result starts with the node's own name, not its path a.c.f.Box, followed by the
        // group's name.
        EXPECT_EQ(SceneGraphSelector::GenerateOptimizedMeshNodeName(m_graph, box, Group()), "Box_Default_optimized");
    }
} // namespace

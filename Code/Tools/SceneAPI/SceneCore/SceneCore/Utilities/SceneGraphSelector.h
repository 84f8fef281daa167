#pragma once
// Turns a node selection (selected and unselected node paths) into the list
// of target nodes, writes selections back, and remaps between optimized mesh
// nodes and the unoptimized ones they were made from. A node neither list
// names takes its parent's state; the root counts as selected as soon as
// anything is unselected, and as unselected otherwise, whatever the list says
// about it. Graphs are walked breadth-first, so every parent is decided before
// its children. Stateless; the graph and the list must not change meanwhile.

#include <SceneCore/Containers/SceneGraph.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <unordered_set>

namespace VQ::SceneAPI::DataTypes
{
    class IGraphObject;
    class ISceneNodeGroup;
    class ISceneNodeSelectionList;
} // namespace VQ::SceneAPI::DataTypes

namespace VQ::SceneAPI::Utilities
{
    class SceneGraphSelector
    {
    public:
        using NodeIndex = Containers::SceneGraph::NodeIndex;
        //! Whether the node may be a target.
        using NodeFilterFunction = bool (*)(const Containers::SceneGraph& graph, NodeIndex& node);
        //! The node that stands for the given one in the output.
        using NodeRemapFunction = NodeIndex (*)(const Containers::SceneGraph& graph, const NodeIndex& node);

        static constexpr const char* s_optimizedMeshKey = "zeno_optimized_mesh_node";
        static constexpr const char* s_originalUnoptimizedMeshKey = "zeno_original_unoptimized_mesh_node";

        //! Target paths in walk order, each after the remap; never the root.
        static VQStd::vector<VQStd::string> GenerateTargetNodes(const Containers::SceneGraph& graph,
            const DataTypes::ISceneNodeSelectionList& list, NodeFilterFunction filter, NodeRemapFunction remap);
        //! Every node but the end points, root included, as selected (or unselected).
        static void SelectAll(const Containers::SceneGraph& graph, DataTypes::ISceneNodeSelectionList& list);
        static void UnselectAll(const Containers::SceneGraph& graph, DataTypes::ISceneNodeSelectionList& list);
        //! Names every node below the root explicitly with the state it inherits.
        static void UpdateNodeSelection(const Containers::SceneGraph& graph, DataTypes::ISceneNodeSelectionList& list);
        //! Nodes the filter accepts become selected when in the set, unselected otherwise.
        static void UpdateTargetNodes(const Containers::SceneGraph& graph, DataTypes::ISceneNodeSelectionList& list,
            const std::unordered_set<VQStd::string>& targetNodes, NodeFilterFunction filter);

        static bool IsTreeViewType(const Containers::SceneGraph& graph, NodeIndex& node);
        static bool IsMesh(const Containers::SceneGraph& graph, NodeIndex& node);
        static bool IsMeshObject(const VQStd::shared_ptr<const DataTypes::IGraphObject>& object);

        //! The node a custom property of the node links to under the key; the
        //! node itself when the link is missing, not a node index or no node of the graph.
        static NodeIndex RemapNodeIndex(const Containers::SceneGraph& graph, const NodeIndex& node, VQStd::string_view key);
        static NodeIndex RemapToOptimizedMesh(const Containers::SceneGraph& graph, const NodeIndex& node);
        static NodeIndex RemapToOriginalUnoptimizedMesh(const Containers::SceneGraph& graph, const NodeIndex& node);

        //! "<node name>_<group name>_optimized".
        static VQStd::string GenerateOptimizedMeshNodeName(
            const Containers::SceneGraph& graph, const NodeIndex& node, const DataTypes::ISceneNodeGroup& group);
    };
} // namespace VQ::SceneAPI::Utilities

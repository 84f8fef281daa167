#include <SceneCore/Utilities/SceneGraphSelector.h>

#include <SceneCore/DataTypes/ICustomPropertyData.h>
#include <SceneCore/DataTypes/SceneDataInterfaces.h>
#include <SceneCore/Utilities/BreadthFirstWalk.h>
#include <SceneCore/Utilities/SceneGraphTransforms.h>

#include <VqCore/Debug/Report.h>

namespace VQ::SceneAPI::Utilities
{
    namespace
    {
        using Containers::SceneGraph;
        using NodeIndex = SceneGraph::NodeIndex;
        using PathSet = std::unordered_set<std::string>;

        struct Sets
        {
            PathSet m_selected;
            PathSet m_unselected;
        };

        std::string PathOf(const SceneGraph& graph, NodeIndex node)
        {
            return graph.GetNodeName(node).GetPath();
        }

        //! The list's paths, then the root rule.
        Sets LoadSets(const SceneGraph& graph, const DataTypes::ISceneNodeSelectionList& list)
        {
            Sets sets;
            list.EnumerateSelectedNodes([&sets](const VQStd::string& path) { return sets.m_selected.insert(path.c_str()), true; });
            list.EnumerateUnselectedNodes([&sets](const VQStd::string& path) { return sets.m_unselected.insert(path.c_str()), true; });
            const std::string root = PathOf(graph, graph.GetRoot());
            if (!sets.m_unselected.empty())
            {
                sets.m_selected.insert(root);
                sets.m_unselected.erase(root);
            }
            else
            {
                sets.m_unselected.insert(root);
                sets.m_selected.erase(root);
            }
            return sets;
        }

        void AddEveryNode(const SceneGraph& graph, DataTypes::ISceneNodeSelectionList& list, bool selected)
        {
            list.ClearSelectedNodes();
            list.ClearUnselectedNodes();
            for (NodeIndex::IndexType i = 0; i < graph.GetNodeCount(); ++i)
            {
                const NodeIndex node = graph.ConvertToNodeIndex(i);
                if (graph.IsNodeEndPoint(node))
                {
                    continue;
                }
                VQStd::string path = graph.GetNodeName(node).GetPath();
                if (selected)
                {
                    list.AddSelectedNode(std::move(path));
                }
                else
                {
                    list.AddUnselectedNode(path);
                }
            }
        }
    } // namespace

    VQStd::vector<VQStd::string> SceneGraphSelector::GenerateTargetNodes(
        const SceneGraph& graph, const DataTypes::ISceneNodeSelectionList& list, NodeFilterFunction filter, NodeRemapFunction remap)
    {
        Sets sets = LoadSets(graph, list);
        VQStd::vector<VQStd::string> targets;
        WalkBreadthFirst(graph, false,
            [&](NodeIndex node)
            {
                const std::string path = PathOf(graph, node);
                if (sets.m_unselected.contains(path))
                {
                    return;
                }
                if (!sets.m_selected.contains(path))
                {
                    if (!graph.HasNodeParent(node))
                    {
                        return;
                    }
                    const std::string parent = PathOf(graph, graph.GetNodeParent(node));
                    if (sets.m_unselected.contains(parent))
                    {
                        sets.m_unselected.insert(path);
                        return;
                    }
                    if (!sets.m_selected.contains(parent))
                    {
                        VQ_Assert(false,
                            "SceneGraphSelector does a breadth first iteration so parent should be processed, but '%s' wasn't found in "
                            "either selected or unselected list.",
                            path.c_str());
                        return;
                    }
                    sets.m_selected.insert(path);
                }
                NodeIndex candidate = node;
                if (!filter(graph, candidate))
                {
                    return; // stays selected for its descendants
                }
                const NodeIndex remapped = remap(graph, node);
                targets.push_back(remapped == node ? VQStd::string(path.c_str()) : VQStd::string(graph.GetNodeName(remapped).GetPath()));
            });
        return targets;
    }

    void SceneGraphSelector::SelectAll(const SceneGraph& graph, DataTypes::ISceneNodeSelectionList& list)
    {
        AddEveryNode(graph, list, true);
    }

    void SceneGraphSelector::UnselectAll(const SceneGraph& graph, DataTypes::ISceneNodeSelectionList& list)
    {
        AddEveryNode(graph, list, false);
    }

    void SceneGraphSelector::UpdateNodeSelection(const SceneGraph& graph, DataTypes::ISceneNodeSelectionList& list)
    {
        Sets sets = LoadSets(graph, list);
        list.ClearSelectedNodes();
        list.ClearUnselectedNodes();
        WalkBreadthFirst(graph, false,
            [&](NodeIndex node)
            {
                const std::string path = PathOf(graph, node);
                if (sets.m_unselected.contains(path))
                {
                    list.AddUnselectedNode(VQStd::string(path.c_str()));
                }
                else if (sets.m_selected.contains(path))
                {
                    list.AddSelectedNode(VQStd::string(path.c_str()));
                }
                else if (graph.HasNodeParent(node))
                {
                    if (sets.m_unselected.contains(PathOf(graph, graph.GetNodeParent(node))))
                    {
                        sets.m_unselected.insert(path);
                        list.AddUnselectedNode(VQStd::string(path.c_str()));
                    }
                    else
                    {
                        sets.m_selected.insert(path);
                        list.AddSelectedNode(VQStd::string(path.c_str()));
                    }
                }
            });
    }

    void SceneGraphSelector::UpdateTargetNodes(const SceneGraph& graph, DataTypes::ISceneNodeSelectionList& list,
        const std::unordered_set<VQStd::string>& targetNodes, NodeFilterFunction filter)
    {
        list.ClearSelectedNodes();
        list.ClearUnselectedNodes();
        for (NodeIndex::IndexType i = 1; i < graph.GetNodeCount(); ++i)
        {
            NodeIndex node = graph.ConvertToNodeIndex(i);
            if (!filter(graph, node))
            {
                continue;
            }
            const VQStd::string path = graph.GetNodeName(node).GetPath();
            if (targetNodes.contains(path))
            {
                list.AddSelectedNode(path);
            }
            else
            {
                list.AddUnselectedNode(path);
            }
        }
    }

    bool SceneGraphSelector::IsTreeViewType(const SceneGraph& graph, NodeIndex& node)
    {
        return node != graph.GetRoot() && node.AsNumber() < graph.GetNodeCount() && !graph.IsNodeEndPoint(node);
    }

    bool SceneGraphSelector::IsMesh(const SceneGraph& graph, NodeIndex& node)
    {
        if (node.AsNumber() >= graph.GetNodeCount() || !graph.HasNodeContent(node))
        {
            return false;
        }
        return IsMeshObject(graph.GetNodeContent(node));
    }

    bool SceneGraphSelector::IsMeshObject(const VQStd::shared_ptr<const DataTypes::IGraphObject>& object)
    {
        return object && object->RTTI_IsTypeOf(DataTypes::IMeshData::RTTI_Type());
    }

    NodeIndex SceneGraphSelector::RemapNodeIndex(const SceneGraph& graph, const NodeIndex& node, VQStd::string_view key)
    {
        const NodeIndex propertyNode = GetImmediateChildOfType(graph, node, DataTypes::ICustomPropertyData::RTTI_Type());
        if (!propertyNode.IsValid())
        {
            return node;
        }
        const auto* properties = VQ::RttiCast<const DataTypes::ICustomPropertyData>(graph.GetNodeContent(propertyNode).get());
        if (!properties)
        {
            return node;
        }
        const DataTypes::ICustomPropertyData::PropertyMap& map = properties->GetPropertyMap();
        const auto found = map.find(VQStd::string(key.data(), key.size()));
        if (found == map.end())
        {
            return node;
        }
        const NodeIndex* linked = VQStd::any_cast<NodeIndex>(&found->second);
        // A link to no node of this graph (the invalid index, or one of another graph) is broken.
        if (!linked || linked->AsNumber() >= graph.GetNodeCount())
        {
            return node;
        }
        return *linked;
    }

    NodeIndex SceneGraphSelector::RemapToOptimizedMesh(const SceneGraph& graph, const NodeIndex& node)
    {
        return RemapNodeIndex(graph, node, s_optimizedMeshKey);
    }

    NodeIndex SceneGraphSelector::RemapToOriginalUnoptimizedMesh(const SceneGraph& graph, const NodeIndex& node)
    {
        return RemapNodeIndex(graph, node, s_originalUnoptimizedMeshKey);
    }

    VQStd::string SceneGraphSelector::GenerateOptimizedMeshNodeName(
        const SceneGraph& graph, const NodeIndex& node, const DataTypes::ISceneNodeGroup& group)
    {
        return VQStd::string::format("%s_%s%s", graph.GetNodeName(node).GetName(), group.GetName().c_str(), "_optimized");
    }
} // namespace VQ::SceneAPI::Utilities

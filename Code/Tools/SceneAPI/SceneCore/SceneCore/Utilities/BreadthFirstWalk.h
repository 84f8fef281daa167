#pragma once
// Visits the nodes of a scene graph breadth-first from the root: the nodes of
// a level in sibling order, the children of earlier nodes before those of
// later ones, so every node comes after its parent.

#include <SceneCore/Containers/SceneGraph.h>

#include <deque>

namespace VQ::SceneAPI::Utilities
{
    //! Calls visit(NodeIndex) per node; the root itself only when asked.
    template<class Visit>
    void WalkBreadthFirst(const Containers::SceneGraph& graph, bool includeRoot, Visit&& visit)
    {
        using NodeIndex = Containers::SceneGraph::NodeIndex;
        const NodeIndex root = graph.GetRoot();
        if (graph.GetNodeCount() == 0)
        {
            return;
        }
        std::deque<NodeIndex> queue;
        NodeIndex node = root;
        while (node.IsValid())
        {
            if (node != root || includeRoot)
            {
                visit(node);
            }
            if (graph.HasNodeChild(node))
            {
                queue.push_back(graph.GetNodeChild(node));
            }
            // Siblings of the root, were there any, are not below it.
            if (node != root && graph.HasNodeSibling(node))
            {
                node = graph.GetNodeSibling(node);
            }
            else if (!queue.empty())
            {
                node = queue.front();
                queue.pop_front();
            }
            else
            {
                node = NodeIndex();
            }
        }
    }
} // namespace VQ::SceneAPI::Utilities

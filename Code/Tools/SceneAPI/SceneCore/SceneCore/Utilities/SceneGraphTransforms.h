#pragma once
// Where a scene-graph node sits in the world. A node's transform is the matrix
// of its first end-point child whose content is an ITransform, else its own
// content's when that is an ITransform, else the identity; world transforms are
// the product down from the root (parent first). The coordinate-system rule of
// a group can replace that with its own transform relative to an origin node.
// Matrices apply to column vectors: in A * B, B applies first.

#include <SceneCore/Containers/SceneGraph.h>

#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Uuid.h>

namespace VQ::SceneAPI::Containers
{
    class RuleContainer;
    class Scene;
} // namespace VQ::SceneAPI::Containers

namespace VQ::SceneAPI::Utilities
{
    //! The product of every transform from the node up to the top; the identity for the invalid index.
    VQ::Matrix3x4 BuildWorldTransform(const Containers::SceneGraph& graph, Containers::SceneGraph::NodeIndex node);
    //! With the rules' first coordinate-system rule in advanced mode: that rule's
    //! transform times the inverse of the origin node's world transform (the rule's
    //! alone without an origin). Otherwise the world transform, stopping at the
    //! first transform that is already in world space.
    VQ::Matrix3x4 DetermineWorldTransform(
        const Containers::Scene& scene, Containers::SceneGraph::NodeIndex node, const Containers::RuleContainer& rules);
    //! The first direct child whose content is of the type (derived types included), or the invalid index.
    Containers::SceneGraph::NodeIndex GetImmediateChildOfType(
        const Containers::SceneGraph& graph, const Containers::SceneGraph::NodeIndex& node, const VQ::Uuid& type);
} // namespace VQ::SceneAPI::Utilities

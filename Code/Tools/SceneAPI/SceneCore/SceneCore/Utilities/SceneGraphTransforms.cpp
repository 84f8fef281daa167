/*
 * Multiplies matrices along a path through the scene graph, and swaps the result for a rule's own
 * transform when a group asks for it. Both public transform functions share one upward walk and
 * differ only in whether it may end early at a matrix already in world space. The rule branch uses
 * the same walk for its origin node and then inverts the result. Nothing is stored between calls,
 * and graph, scene and rules are only read.
 */
#include <SceneCore/Utilities/SceneGraphTransforms.h>

#include <SceneCore/Containers/RuleContainer.h>
#include <SceneCore/Containers/Scene.h>
#include <SceneCore/DataTypes/SceneDataInterfaces.h>

#include <cmath>

namespace VQ::SceneAPI::Utilities
{
    namespace
    {
        using Containers::SceneGraph;
        using DataTypes::ITransform;

        // A limit on each quaternion component, not an angle. A turn of 0.1 degrees about X gives
        // X = 0.00087 and counts as none; 0.2 degrees gives 0.00175 and counts.
        constexpr float RotationTolerance = 0.001f;

        // The returned pointer is borrowed from the graph's content. It is null for empty content
        // and for content of another type, so callers need just one test.
        const ITransform* AsTransform(const SceneGraph::Content& content)
        {
            return content ? static_cast<const ITransform*>(content->RTTI_AddressOf(ITransform::RTTI_Type())) : nullptr;
        }

        const ITransform* TransformOf(const SceneGraph& graph, SceneGraph::NodeIndex node)
        {
            for (SceneGraph::NodeIndex child = graph.GetNodeChild(node); child.IsValid(); child = graph.GetNodeSibling(child))
            {
                // A child that is no end point is a node in its own right, so its transform must
                // not leak into the parent's.
                if (graph.IsNodeEndPoint(child))
                {
                    if (const ITransform* transform = AsTransform(graph.GetNodeContent(child)))
                    {
                        return transform;
                    }
                }
            }
            return AsTransform(graph.GetNodeContent(node));
        }

        VQ::Matrix3x4 WalkUp(const SceneGraph& graph, SceneGraph::NodeIndex node, bool stopAtWorldSpace)
        {
            VQ::Matrix3x4 result = VQ::Matrix3x4::CreateIdentity();
            for (; node.IsValid(); node = graph.GetNodeParent(node))
            {
                if (const ITransform* transform = TransformOf(graph, node))
                {
                    // The parent's matrix goes on the left because the walk runs upwards: for node
                    // N under root R the result is N first, then R * N.
                    result = transform->GetMatrix() * result;
                    // Tested after the multiplication, so the world-space matrix itself still
                    // counts and only its ancestors are left out.
                    if (stopAtWorldSpace && transform->IsWorldTransform())
                    {
                        break;
                    }
                }
            }
            return result;
        }

        bool DiffersFromIdentity(const VQ::Quaternion& rotation)
        {
            const VQ::Quaternion identity = VQ::Quaternion::CreateIdentity();
            return std::fabs(rotation.GetX() - identity.GetX()) >= RotationTolerance ||
                std::fabs(rotation.GetY() - identity.GetY()) >= RotationTolerance ||
                std::fabs(rotation.GetZ() - identity.GetZ()) >= RotationTolerance ||
                std::fabs(rotation.GetW() - identity.GetW()) >= RotationTolerance;
        }
    } // namespace

    VQ::Matrix3x4 BuildWorldTransform(const SceneGraph& graph, SceneGraph::NodeIndex node)
    {
        return WalkUp(graph, node, false);
    }

    VQ::Matrix3x4 DetermineWorldTransform(const Containers::Scene& scene, SceneGraph::NodeIndex node, const Containers::RuleContainer& rules)
    {
        const DataTypes::ICoordinateSystemRule* rule = nullptr;
        // The loop condition ends the search at the first match, so a first rule without advanced
        // data also hides a later one that has it.
        for (std::size_t index = 0; index < rules.GetRuleCount() && !rule; ++index)
        {
            const auto& candidate = rules.GetRule(index);
            if (candidate)
            {
                rule = static_cast<const DataTypes::ICoordinateSystemRule*>(candidate->RTTI_AddressOf(DataTypes::ICoordinateSystemRule::RTTI_Type()));
            }
        }
        if (!rule || !rule->GetUseAdvancedData())
        {
            return WalkUp(scene.GetGraph(), node, true);
        }

        VQ::Matrix3x4 ruleTransform = VQ::Matrix3x4::CreateIdentity();
        const VQ::Vector3& translation = rule->GetTranslation();
        const bool moved = translation.GetX() != 0.0f || translation.GetY() != 0.0f || translation.GetZ() != 0.0f;
        // Any non-zero translation brings the rotation in exactly as given, even one below the
        // tolerance.
        if (moved || DiffersFromIdentity(rule->GetRotation()))
        {
            ruleTransform = VQ::Matrix3x4::CreateFromQuaternionAndTranslation(rule->GetRotation(), translation);
        }
        const float scale = rule->GetScale();
        if (!(scale == 1.0f))
        {
            // Only the 3x3 part is scaled; column 3, the translation, stays. With scale 2 and
            // translation (1, 0, 0), the point (1, 0, 0) lands at (3, 0, 0), not (4, 0, 0).
            for (int row = 0; row < 3; ++row)
            {
                for (int column = 0; column < 3; ++column)
                {
                    ruleTransform.SetElement(row, column, ruleTransform.GetElement(row, column) * scale);
                }
            }
        }

        const VQStd::string& originName = rule->GetOriginNodeName();
        if (originName.empty())
        {
            return ruleTransform;
        }
        const SceneGraph::NodeIndex origin = scene.GetGraph().Find(originName.c_str());
        if (!origin.IsValid())
        {
            return ruleTransform;
        }
        // The inverse applies first: it takes a world-space point into the origin node's space,
        // and the rule's transform then acts there.
        return ruleTransform * WalkUp(scene.GetGraph(), origin, true).GetInverseFull();
    }

    // Siblings are tried in graph order and grandchildren are not visited. Children without
    // content are skipped before their type is asked for.
    SceneGraph::NodeIndex GetImmediateChildOfType(const SceneGraph& graph, const SceneGraph::NodeIndex& node, const VQ::Uuid& type)
    {
        for (SceneGraph::NodeIndex child = graph.GetNodeChild(node); child.IsValid(); child = graph.GetNodeSibling(child))
        {
            const SceneGraph::Content& content = graph.GetNodeContent(child);
            if (content && content->RTTI_IsTypeOf(type))
            {
                return child;
            }
        }
        return {};
    }
} // namespace VQ::SceneAPI::Utilities

/*
 * Draws a character's colliders and ragdoll joints through a debug display, with callbacks
 * supplying each node's transform and state. For ragdolls, colliders are first tested pairwise
 * across nodes, and the hits are kept as one bit mask per node that the per-node drawing turns
 * into the error colour. Joint limits are built by the joint helpers into buffers owned by the
 * drawing object, which are emptied and refilled for each joint. Missing configurations, shapes or
 * helpers lead to nothing being drawn for them.
 */
#include <VqFramework/Physics/DebugDraw/CharacterPhysicsDebugDraw.h>

#include <VqFramework/Physics/Collision/CollisionRequestBus.h>
#include <VqFramework/Physics/Common/PhysicsJointHelpers.h>
#include <VqFramework/Physics/ShapeConfiguration.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Capsule.h>
#include <VqCore/Math/Obb.h>
#include <VqCore/Math/ShapeIntersection.h>
#include <VqCore/Math/Sphere.h>

#include <algorithm>
#include <atomic>
#include <variant>

namespace Physics
{
    namespace
    {
        //! The node's world transform carrying the collider's offset; the scale stays the node's.
        VQ::Transform ColliderWorldTransform(const VQ::Transform& world, const ColliderConfiguration& collider)
        {
            // The collider's offset is in the node's space, so it is scaled, then rotated, then
            // added. With the node at (5, 0, 0), no rotation and scale 2, an offset of (1, 0, 0)
            // ends at (7, 0, 0).
            const VQ::Vector3 translation =
                world.GetTranslation() + world.GetRotation().TransformVector(collider.m_position * world.GetUniformScale());
            // The collider's rotation stands on the right so that it is applied first, within the
            // node's own frame.
            return VQ::Transform(translation, world.GetRotation() * collider.m_rotation, world.GetUniformScale());
        }

        using MathShape = std::variant<std::monostate, VQ::Obb, VQ::Capsule, VQ::Sphere>;

        // Converts a shape configuration to a math primitive already placed in the world, ready
        // for Overlap. A shape that is not a box, capsule or sphere becomes the empty alternative,
        // which overlaps nothing.
        MathShape ToMathShape(const ShapeConfiguration* shape, const VQ::Transform& transform)
        {
            if (const auto* box = VQ::RttiCast<const BoxShapeConfiguration>(shape))
            {
                return box->ToObb(transform);
            }
            if (const auto* capsule = VQ::RttiCast<const CapsuleShapeConfiguration>(shape))
            {
                return capsule->ToCapsule(transform);
            }
            if (const auto* sphere = VQ::RttiCast<const SphereShapeConfiguration>(shape))
            {
                return sphere->ToSphere(transform);
            }
            return std::monostate();
        }

        bool Overlap(const MathShape& a, const MathShape& b)
        {
            // Visiting two variants compiles the lambda for each combination of types. The branch
            // is therefore decided at compile time, so that Overlaps is never instantiated with
            // the empty type. A new primitive in MathShape needs Overlaps to accept it together
            // with each of the others, in both orders.
            return std::visit(
                [](const auto& first, const auto& second)
                {
                    using First = std::decay_t<decltype(first)>;
                    using Second = std::decay_t<decltype(second)>;
                    if constexpr (std::is_same_v<First, std::monostate> || std::is_same_v<Second, std::monostate>)
                    {
                        return false;
                    }
                    else
                    {
                        return VQ::ShapeIntersection::Overlaps(first, second);
                    }
                },
                a, b);
        }

        VQ::Vector4 AsVector4(const VQ::Color& color) { return VQ::Vector4(color.GetR(), color.GetG(), color.GetB(), color.GetA()); }

        //! One report per process of a joint-limit buffer mismatch.
        std::atomic<bool> s_reportedBufferMismatch{ false };
    } // namespace

    // The four buffers describe a single joint and are emptied together, so their sizes can be
    // checked against each other after the next fill.
    void CharacterPhysicsDebugDraw::JointLimitRenderBuffers::Clear()
    {
        m_vertexBuffer.clear();
        m_indexBuffer.clear();
        m_lineBuffer.clear();
        m_lineValidityBuffer.clear();
    }

    // Draws one node's colliders. Bit i % 32 of errorMask marks shape i as overlapping; a mask of
    // 0 means that no shape gets the error colour.
    void CharacterPhysicsDebugDraw::RenderColliders(VqFramework::DebugDisplayRequests* debugDisplay,
        const CharacterColliderNodeConfiguration& nodeConfig, const NodeDebugDrawDataFunction& nodeDebugDrawData,
        const ColorSettings& colorSettings, VQ::u32 errorMask)
    {
        const NodeDebugDrawData node = nodeDebugDrawData(nodeConfig);
        if (!node.m_valid)
        {
            return;
        }
        debugDisplay->DepthTestOff();
        for (std::size_t i = 0; i < nodeConfig.m_shapes.size(); ++i)
        {
            const ColliderShapePair& pair = nodeConfig.m_shapes[i];
            // Must use the same mapping from shape to bit as RenderRagdollColliders. Shapes 0 and
            // 32 share bit 0, so both are marked if either overlaps; the modulo also keeps the
            // shift within the width of the mask.
            const bool overlapping = (errorMask & (1u << (i % 32))) != 0;
            // Selection wins over hovering, and hovering over an overlap, so the error colour
            // appears only on nodes that are neither selected nor hovered.
            debugDisplay->SetColor(node.m_selected ? colorSettings.m_selectedColor
                    : node.m_hovered                ? colorSettings.m_hoveredColor
                    : overlapping                   ? colorSettings.m_errorColor
                                                    : colorSettings.m_defaultColor);
            if (!pair.first || !pair.second)
            {
                continue;
            }
            const VQ::Transform world = ColliderWorldTransform(node.m_worldTransform, *pair.first);
            const VQ::Quaternion& q = world.GetRotation();
            const float s = world.GetUniformScale();
            // The exact type is compared, which makes the static casts below valid. A type derived
            // from one of these shapes, or any other shape, is not drawn.
            const VQ::Uuid shapeType = pair.second->RTTI_GetType();
            if (shapeType == SphereShapeConfiguration::RTTI_Type())
            {
                debugDisplay->DrawWireSphere(world.GetTranslation(), static_cast<const SphereShapeConfiguration&>(*pair.second).m_radius);
            }
            else if (shapeType == CapsuleShapeConfiguration::RTTI_Type())
            {
                const auto& capsule = static_cast<const CapsuleShapeConfiguration&>(*pair.second);
                // The height includes both round caps, so the straight part is the height less two
                // radii: 1.0 with a radius of 0.25 leaves 0.5. The clamp gives 0 for a capsule too
                // short for its caps, such as a height of 0.4 with the same radius.
                debugDisplay->DrawWireCapsule(world.GetTranslation(), q.TransformVector(VQ::Vector3(0.0f, 0.0f, s)), capsule.m_radius,
                    std::max(0.0f, capsule.m_height - 2.0f * capsule.m_radius));
            }
            else if (shapeType == BoxShapeConfiguration::RTTI_Type())
            {
                const auto& box = static_cast<const BoxShapeConfiguration&>(*pair.second);
                // The three axes carry the node's scale in their length, and the dimensions are
                // full edge lengths, halved here to extents from the centre.
                debugDisplay->DrawWireOBB(world.GetTranslation(), q.TransformVector(VQ::Vector3(s, 0.0f, 0.0f)),
                    q.TransformVector(VQ::Vector3(0.0f, s, 0.0f)), q.TransformVector(VQ::Vector3(0.0f, 0.0f, s)), box.m_dimensions * 0.5f);
            }
        }
    }

    // Draws all nodes without any overlap test, hence the mask of 0.
    void CharacterPhysicsDebugDraw::RenderColliders(VqFramework::DebugDisplayRequests* debugDisplay,
        const CharacterColliderConfiguration* colliderConfig, const NodeDebugDrawDataFunction& nodeDebugDrawData, const ColorSettings& colorSettings)
    {
        if (!colliderConfig)
        {
            return;
        }
        for (const CharacterColliderNodeConfiguration& node : colliderConfig->m_nodes)
        {
            RenderColliders(debugDisplay, node, nodeDebugDrawData, colorSettings, 0);
        }
    }

    // Works in two passes: all overlaps are collected before anything is drawn, because a node
    // drawn early may overlap one that comes later. The pair test grows with the square of the
    // node count.
    void CharacterPhysicsDebugDraw::RenderRagdollColliders(VqFramework::DebugDisplayRequests* debugDisplay,
        const CharacterColliderConfiguration* colliderConfig, const NodeDebugDrawDataFunction& nodeDebugDrawData,
        const VQStd::vector<std::size_t>& parentIndices, const ColorSettings& colorSettings)
    {
        if (!colliderConfig)
        {
            return;
        }
        const VQStd::vector<CharacterColliderNodeConfiguration>& nodes = colliderConfig->m_nodes;
        // One mask per node, at the same index as the node itself.
        VQStd::vector<VQ::u32> errorMasks(nodes.size(), 0);
        // parentIndices is indexed by node. A child beyond its end is treated as having no parent,
        // so a short list is never read out of range.
        const auto isParentOf = [&parentIndices](std::size_t child, std::size_t parent)
        { return child < parentIndices.size() && parentIndices[child] == parent; };
        // Visits each unordered pair of nodes once: three nodes give (0, 1), (0, 2) and (1, 2).
        // Shapes within the same node are not tested against each other.
        for (std::size_t a = 0; nodes.size() >= 2 && a + 1 < nodes.size(); ++a)
        {
            const NodeDebugDrawData dataA = nodeDebugDrawData(nodes[a]);
            for (std::size_t b = a + 1; b < nodes.size(); ++b)
            {
                // Nodes directly joined as parent and child are skipped in either order, so an
                // overlap between them is not reported. More distant relatives are still tested.
                if (isParentOf(a, b) || isParentOf(b, a))
                {
                    continue;
                }
                const NodeDebugDrawData dataB = nodeDebugDrawData(nodes[b]);
                for (std::size_t i = 0; i < nodes[a].m_shapes.size(); ++i)
                {
                    const ColliderShapePair& first = nodes[a].m_shapes[i];
                    for (std::size_t j = 0; j < nodes[b].m_shapes.size(); ++j)
                    {
                        const ColliderShapePair& second = nodes[b].m_shapes[j];
                        if (!first.first || !second.first)
                        {
                            continue;
                        }
                        // Starts as false so that the pair is ignored if no handler answers the
                        // request. Asking first also spares pairs that are not meant to collide
                        // the conversion and the geometric test.
                        bool shouldCollide = false;
                        CollisionRequestBus::BroadcastResult(shouldCollide, &CollisionRequests::ShouldCollide, *first.first, *second.first);
                        if (!shouldCollide)
                        {
                            continue;
                        }
                        const MathShape shapeA = ToMathShape(first.second.get(), ColliderWorldTransform(dataA.m_worldTransform, *first.first));
                        const MathShape shapeB = ToMathShape(second.second.get(), ColliderWorldTransform(dataB.m_worldTransform, *second.first));
                        if (Overlap(shapeA, shapeB))
                        {
                            // Both sides are marked, each under its own shape index: shape 3 of
                            // node a sets 0x8 in that node's mask. The OR keeps marks from earlier
                            // pairs.
                            errorMasks[a] |= 1u << (i % 32);
                            errorMasks[b] |= 1u << (j % 32);
                        }
                    }
                }
            }
        }
        for (std::size_t i = 0; i < nodes.size(); ++i)
        {
            RenderColliders(debugDisplay, nodes[i], nodeDebugDrawData, colorSettings, errorMasks[i]);
        }
    }

    // Draws an arrow along the x axis of the joint's frame on the child side, starting at the
    // child's origin. A node without a joint configuration draws nothing.
    void CharacterPhysicsDebugDraw::RenderJointFrame(VqFramework::DebugDisplayRequests* debugDisplay,
        const RagdollNodeConfiguration& ragdollNodeConfig, const JointDebugDrawData& jointDebugDrawData, const ColorSettings& colorSettings)
    {
        if (!ragdollNodeConfig.m_jointConfig)
        {
            return;
        }
        const VQ::Transform& child = jointDebugDrawData.m_childWorldTransform;
        // The joint's local rotation is applied first and the child's world rotation second, which
        // gives the frame in world space.
        const VQ::Quaternion frame = child.GetRotation() * ragdollNodeConfig.m_jointConfig->m_childLocalRotation;
        const VQ::Vector3 origin = child.TransformPoint(VQ::Vector3::CreateZero());
        // The unit axis is multiplied by the child's scale, so the arrow's length follows it:
        // scale 2 gives an arrow of length 2.
        const VQ::Vector3 axis = frame.TransformVector(VQ::Vector3(child.GetUniformScale(), 0.0f, 0.0f));
        debugDisplay->SetColor(colorSettings.m_selectedColor);
        debugDisplay->DrawArrow(origin, origin + axis, 0.1f, false);
    }

    // Fills the shared buffers through the joint helpers, checks them, and draws the lines. The
    // buffers are members so that their storage can be reused from one joint to the next, which
    // also means that the method must not run concurrently on one object.
    void CharacterPhysicsDebugDraw::RenderJointLimit(VqFramework::DebugDisplayRequests* debugDisplay,
        const RagdollNodeConfiguration& ragdollNodeConfig, const JointDebugDrawData& jointDebugDrawData, const ColorSettings& colorSettings)
    {
        JointLimitRenderBuffers& buffers = m_jointLimitRenderBuffers;
        // Comes before the early return, so no lines of a previous joint remain in the buffers
        // when this node has no joint.
        buffers.Clear();
        if (!ragdollNodeConfig.m_jointConfig)
        {
            return;
        }
        // If no helpers are registered the buffers stay empty; the size check then compares 0 with
        // 0 and the loop has nothing to draw.
        if (auto* helpers = VQ::Interface<VqPhysics::JointHelpersInterface>::Get())
        {
            helpers->BuildJointLimitVisualization(*ragdollNodeConfig.m_jointConfig, jointDebugDrawData.m_parentRotation,
                jointDebugDrawData.m_childRotation, 0.1f, 32, 2, buffers.m_vertexBuffer, buffers.m_indexBuffer, buffers.m_lineBuffer,
                buffers.m_lineValidityBuffer);
        }
        // Each validity flag belongs to one line, and a line has two end points, so 3 flags
        // require 6 points. The loop below indexes the points by flag, and this check keeps it
        // within the buffer.
        if (buffers.m_lineValidityBuffer.size() * 2 != buffers.m_lineBuffer.size())
        {
            // exchange returns the previous value, so only the first caller sees false and
            // reports, even when several threads arrive together. Later mismatches still skip the
            // drawing, but silently.
            if (!s_reportedBufferMismatch.exchange(true))
            {
                VQ_Error("Ragdoll Debug Draw", false, "Unexpected buffer size in joint limit visualization for node %s",
                    ragdollNodeConfig.m_debugName.c_str());
            }
            return;
        }
        // The points are treated as relative to the parent, so the parent's world transform places
        // them.
        const VQ::Transform& place = jointDebugDrawData.m_parentWorldTransform;
        for (std::size_t k = 0; k < buffers.m_lineValidityBuffer.size(); ++k)
        {
            debugDisplay->DepthTestOff();
            const VQ::Vector4 color = AsVector4(buffers.m_lineValidityBuffer[k] ? colorSettings.m_selectedColor : colorSettings.m_errorColor);
            debugDisplay->DrawLine(place.TransformPoint(buffers.m_lineBuffer[2 * k]), place.TransformPoint(buffers.m_lineBuffer[2 * k + 1]), color, color);
        }
    }

    // Asks the callback once for each node and draws only joints that are both valid and visible.
    // The same data serves the limit and the frame, so the two agree on the child's pose.
    void CharacterPhysicsDebugDraw::RenderJointLimits(VqFramework::DebugDisplayRequests* debugDisplay, const RagdollConfiguration& ragdollConfig,
        const JointDebugDrawDataFunction& jointDebugDrawData, const ColorSettings& colorSettings)
    {
        for (const RagdollNodeConfiguration& node : ragdollConfig.m_nodes)
        {
            const JointDebugDrawData data = jointDebugDrawData(node);
            if (!data.m_valid || !data.m_visible)
            {
                continue;
            }
            RenderJointLimit(debugDisplay, node, data, colorSettings);
            RenderJointFrame(debugDisplay, node, data, colorSettings);
        }
    }
} // namespace Physics

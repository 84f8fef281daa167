#pragma once
// Draws the physics description of an animated character through a debug
// display: the wire shapes of the colliders on its joints, the ragdoll's
// colliders with those that overlap a non-neighbouring collider highlighted,
// and each ragdoll joint's frame and limits. The caller says, per node, where
// the node is and whether it is selected, hovered or drawn at all.
//
// The joint-limit buffers live in the object and are cleared, not freed,
// before each joint: one object draws on one thread at a time.

#include <VqFramework/Entity/EntityDebugDisplayBus.h>
#include <VqFramework/Physics/Configuration/RagdollConfiguration.h>

#include <VqCore/Math/Color.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/std/containers.h>

namespace Physics
{
    class CharacterPhysicsDebugDraw
    {
    public:
        struct ColorSettings
        {
            VQ::Color m_defaultColor;
            //! Also valid joint-limit lines and joint frames.
            VQ::Color m_selectedColor;
            VQ::Color m_hoveredColor;
            //! Overlapping ragdoll colliders and invalid joint-limit lines.
            VQ::Color m_errorColor;
        };

        struct NodeDebugDrawData
        {
            VQ::Transform m_worldTransform = VQ::Transform::CreateIdentity();
            VQ::Vector3 m_localOffset = VQ::Vector3::CreateZero();
            bool m_selected = false;
            bool m_hovered = false;
            //! The node is drawn at all.
            bool m_valid = false;
        };

        struct JointDebugDrawData
        {
            VQ::Quaternion m_childRotation = VQ::Quaternion::CreateIdentity();
            VQ::Quaternion m_parentRotation = VQ::Quaternion::CreateIdentity();
            VQ::Transform m_childWorldTransform = VQ::Transform::CreateIdentity();
            //! Where the joint-limit geometry is placed.
            VQ::Transform m_parentWorldTransform = VQ::Transform::CreateIdentity();
            bool m_selected = false;
            bool m_visible = false;
            bool m_valid = false;
        };

        struct JointLimitRenderBuffers
        {
            //! Empties every buffer and keeps its storage.
            void Clear();

            VQStd::vector<VQ::Vector3> m_vertexBuffer;
            VQStd::vector<VQ::u32> m_indexBuffer;
            //! Two points per line.
            VQStd::vector<VQ::Vector3> m_lineBuffer;
            //! One entry per line.
            VQStd::vector<bool> m_lineValidityBuffer;
        };

        using NodeDebugDrawDataFunction = VQStd::function<NodeDebugDrawData(const CharacterColliderNodeConfiguration&)>;
        using JointDebugDrawDataFunction = VQStd::function<JointDebugDrawData(const RagdollNodeConfiguration&)>;

        //! One node's colliders; bit (i modulo 32) of the mask marks collider i as overlapping.
        void RenderColliders(VqFramework::DebugDisplayRequests* debugDisplay, const CharacterColliderNodeConfiguration& nodeConfig,
            const NodeDebugDrawDataFunction& nodeDebugDrawData, const ColorSettings& colorSettings, VQ::u32 errorMask);
        //! Every node with no highlight; a null list draws nothing.
        void RenderColliders(VqFramework::DebugDisplayRequests* debugDisplay, const CharacterColliderConfiguration* colliderConfig,
            const NodeDebugDrawDataFunction& nodeDebugDrawData, const ColorSettings& colorSettings);
        //! Every node, its colliders that may collide with and overlap those of a node that is neither its parent
        //! nor its child in the error colour; entry i of the parent indices is node i's parent.
        void RenderRagdollColliders(VqFramework::DebugDisplayRequests* debugDisplay, const CharacterColliderConfiguration* colliderConfig,
            const NodeDebugDrawDataFunction& nodeDebugDrawData, const VQStd::vector<std::size_t>& parentIndices, const ColorSettings& colorSettings);
        void RenderJointFrame(VqFramework::DebugDisplayRequests* debugDisplay, const RagdollNodeConfiguration& ragdollNodeConfig,
            const JointDebugDrawData& jointDebugDrawData, const ColorSettings& colorSettings);
        //! Reports, once per process, a joint whose limit geometry has a validity entry per line missing or extra.
        void RenderJointLimit(VqFramework::DebugDisplayRequests* debugDisplay, const RagdollNodeConfiguration& ragdollNodeConfig,
            const JointDebugDrawData& jointDebugDrawData, const ColorSettings& colorSettings);
        //! Limits and frames of the nodes that are valid and visible.
        void RenderJointLimits(VqFramework::DebugDisplayRequests* debugDisplay, const RagdollConfiguration& ragdollConfig,
            const JointDebugDrawDataFunction& jointDebugDrawData, const ColorSettings& colorSettings);

    private:
        JointLimitRenderBuffers m_jointLimitRenderBuffers;
    };
} // namespace Physics

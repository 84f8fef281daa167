#pragma once
// How a character gets physics: colliders attached to named skeleton joints
// (the character-collider configuration) and a ragdoll of one rigid body per
// joint with a joint to its parent (the ragdoll configuration). The records
// only describe; nodes are found and removed by exact, case-sensitive name.

#include <VqFramework/Physics/Configuration/ColliderConfiguration.h>
#include <VqFramework/Physics/Configuration/JointConfiguration.h>
#include <VqFramework/Physics/Configuration/RigidBodyConfiguration.h>

#include <VqCore/Math/Transform.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstddef>

namespace Physics
{
    class CharacterColliderNodeConfiguration
    {
    public:
        VQ_RTTI(Physics::CharacterColliderNodeConfiguration, "{C16F3301-0979-400C-B734-692D83755C39}");
        VQ_CLASS_ALLOCATOR(CharacterColliderNodeConfiguration, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        virtual ~CharacterColliderNodeConfiguration() = default;

        VQStd::string m_name; //!< the skeleton joint
        ColliderShapePairList m_shapes;
    };

    class CharacterColliderConfiguration
    {
    public:
        VQ_RTTI(Physics::CharacterColliderConfiguration, "{4DFF1434-DF5B-4ED5-BE0F-D3E66F9B331A}");
        VQ_CLASS_ALLOCATOR(CharacterColliderConfiguration, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        virtual ~CharacterColliderConfiguration() = default;

        //! The first node of that exact name, or null.
        CharacterColliderNodeConfiguration* FindNodeConfigByName(const VQStd::string& nodeName) const;
        VQStd::optional<std::size_t> FindNodeConfigIndexByName(const VQStd::string& nodeName) const;
        //! Erases the first node of that name, keeping the order of the others.
        void RemoveNodeConfigByName(const VQStd::string& nodeName);

        VQStd::vector<CharacterColliderNodeConfiguration> m_nodes;
    };

    class RagdollNodeConfiguration : public VqPhysics::RigidBodyConfiguration
    {
    public:
        VQ_RTTI(RagdollNodeConfiguration, "{A1796586-85AB-496E-93C9-C5841F03B1AD}", VqPhysics::RigidBodyConfiguration);
        // The base's allocator checks the size of what it allocates, so this larger record brings its own.
        VQ_CLASS_ALLOCATOR(RagdollNodeConfiguration, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        RagdollNodeConfiguration();

        VQStd::shared_ptr<VqPhysics::JointConfiguration> m_jointConfig; //!< the joint to the parent node
    };

    class RagdollConfiguration : public VqPhysics::SimulatedBodyConfiguration
    {
    public:
        VQ_RTTI(RagdollConfiguration, "{7C96D332-61D8-4C58-A2BF-707716D38D14}", VqPhysics::SimulatedBodyConfiguration);
        VQ_CLASS_ALLOCATOR(RagdollConfiguration, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        RagdollConfiguration();

        //! The first node whose base name is exactly that, or null.
        RagdollNodeConfiguration* FindNodeConfigByName(const VQStd::string& nodeName) const;
        VQStd::optional<std::size_t> FindNodeConfigIndexByName(const VQStd::string& nodeName) const;
        void RemoveNodeConfigByName(const VQStd::string& nodeName);

        VQStd::vector<RagdollNodeConfiguration> m_nodes;
        CharacterColliderConfiguration m_colliders;
        // Run-time data of a back end's ragdoll: never stored.
        VQStd::vector<VQ::Quaternion> m_initialLocalRotations;
        VQStd::vector<VQStd::pair<VQ::s32, VQ::s32>> m_parentIndices;
    };

    namespace ClassConverters
    {
        bool RagdollNodeConfigConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement);
        bool RagdollConfigConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement);
    } // namespace ClassConverters
} // namespace Physics

/*
 * Describes character colliders and ragdolls to the serializer, finds and removes their nodes by
 * name, and upgrades older stored records. Both node lists share one linear search, which the
 * pointer lookups and the removals reach through the index lookup. The two converters work on the
 * stored element tree before it becomes objects: the node converter turns a plain list of shapes
 * into collider and shape pairs under the node, and the ragdoll converter moves such pairs out of
 * the nodes into the ragdoll's own collider configuration, keyed by node name.
 */
#include <VqFramework/Physics/Configuration/RagdollConfiguration.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <algorithm>

namespace Physics
{
    namespace
    {
        using Node = VQ::Serialize::DataElementNode;

        // Finds the first node whose name equals nodeName, or gives an empty optional. The name
        // accessor is a parameter because the two node types keep their names in different
        // members. With duplicates the lowest index wins: for names a, b, b a search for b gives
        // 1.
        template<class Nodes, class NameOf>
        VQStd::optional<std::size_t> IndexOf(const Nodes& nodes, const VQStd::string& nodeName, NameOf nameOf)
        {
            const auto found = std::find_if(nodes.begin(), nodes.end(), [&](const auto& node) { return nameOf(node) == nodeName; });
            if (found == nodes.end())
            {
                return {};
            }
            return static_cast<std::size_t>(found - nodes.begin());
        }

        const VQStd::string& ColliderNodeName(const CharacterColliderNodeConfiguration& node)
        {
            return node.m_name;
        }

        const VQStd::string& RagdollNodeName(const RagdollNodeConfiguration& node)
        {
            return node.m_debugName;
        }

        // Overwrites the target only when the element exists and can be read, so a setting missing
        // from old data keeps the default the caller put there.
        template<class T>
        void CopyIfPresent(Node& from, const char* name, T& into)
        {
            if (Node* element = from.FindSubElement(VQ::Serialize::NameCrc(name)))
            {
                // Reading goes into a copy, so a failed read cannot leave the target half changed.
                T value = into;
                if (element->GetData(value))
                {
                    into = value;
                }
            }
        }

        // A stored shape of the old list, with the collider settings its base used to carry.
        void AddPairFromOldShape(VQ::SerializeContext& context, Node& list, Node shape)
        {
            // Starts from the collider defaults; only the four settings looked up below can
            // replace them.
            ColliderConfiguration collider;
            if (Node* base = shape.FindSubElement(VQ::Serialize::NameCrc("BaseClass1")))
            {
                CopyIfPresent(*base, "Trigger", collider.m_isTrigger);
                CopyIfPresent(*base, "Position", collider.m_position);
                CopyIfPresent(*base, "Rotation", collider.m_rotation);
                CopyIfPresent(*base, "CollisionLayer", collider.m_collisionLayer);
                // The settings now live in the collider, so the base is taken off the shape before
                // it goes into the pair. The shape was passed by value, so the caller's node keeps
                // its base.
                shape.RemoveElementByName(VQ::Serialize::NameCrc("BaseClass1"));
            }
            const int pairIndex = list.AddElement<ColliderShapePair>(context, "element");
            if (pairIndex < 0)
            {
                return;
            }
            Node& pair = list.GetSubElement(pairIndex);
            // Writing out an empty pair gives the new element its two pointer children, which are
            // then filled in the order of ColliderShapePair: collider first, shape second. The
            // count is checked before either child is touched.
            const ColliderShapePair empty;
            pair.SetDataHierarchy(context, &empty, VQ::VqTypeInfo<ColliderShapePair>::Uuid());
            if (pair.GetNumSubElements() < 2)
            {
                return;
            }
            Node& colliderPointer = pair.GetSubElement(0);
            const int colliderIndex = colliderPointer.AddElement<ColliderConfiguration>(context, "element");
            if (colliderIndex >= 0)
            {
                colliderPointer.GetSubElement(colliderIndex).SetDataHierarchy(context, &collider, ColliderConfiguration::RTTI_Type());
            }
            // The shape element is attached as it stands, so it keeps its own type and remaining
            // fields without this code having to know which kind of shape it is.
            pair.GetSubElement(1).AddElement(shape);
        }
    } // namespace

    void CharacterColliderNodeConfiguration::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<CharacterColliderNodeConfiguration>()
                ->Version(1)
                ->Field("name", &CharacterColliderNodeConfiguration::m_name)
                ->Field("shapes", &CharacterColliderNodeConfiguration::m_shapes);
        }
    }

    void CharacterColliderConfiguration::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<CharacterColliderConfiguration>()->Version(1)->Field("nodes", &CharacterColliderConfiguration::m_nodes);
        }
    }

    // The const_cast lets callers edit the node through a const configuration. The pointer refers
    // into m_nodes, so it must not be kept across an insertion or removal there.
    CharacterColliderNodeConfiguration* CharacterColliderConfiguration::FindNodeConfigByName(const VQStd::string& nodeName) const
    {
        const VQStd::optional<std::size_t> index = FindNodeConfigIndexByName(nodeName);
        return index ? const_cast<CharacterColliderNodeConfiguration*>(&m_nodes[*index]) : nullptr;
    }

    VQStd::optional<std::size_t> CharacterColliderConfiguration::FindNodeConfigIndexByName(const VQStd::string& nodeName) const
    {
        return IndexOf(m_nodes, nodeName, &ColliderNodeName);
    }

    // Does nothing when the name is not found. Later nodes move down by one, so indices obtained
    // earlier may be stale: after removing b from a, b, c, node c has index 1 instead of 2.
    void CharacterColliderConfiguration::RemoveNodeConfigByName(const VQStd::string& nodeName)
    {
        if (const VQStd::optional<std::size_t> index = FindNodeConfigIndexByName(nodeName))
        {
            m_nodes.erase(m_nodes.begin() + static_cast<std::ptrdiff_t>(*index));
        }
    }

    // The mask is a base class member, so it is assigned in the body and replaces whatever the
    // base constructor chose. 0x01BE sets bits 1 to 5, 7 and 8 and leaves bits 0 and 6 clear.
    RagdollNodeConfiguration::RagdollNodeConfiguration()
    {
        m_propertyVisibilityFlags = 0x01BE;
    }

    void RagdollNodeConfiguration::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        // The node's name comes from the base classes, so this class adds only the joint. It has
        // no shapes field: colliders belong to the ragdoll, and RagdollConfigConverter moves
        // stored ones there.
        serialize->Class<RagdollNodeConfiguration, VqPhysics::RigidBodyConfiguration>()
            ->Version(5, &ClassConverters::RagdollNodeConfigConverter)
            ->Field("JointConfig", &RagdollNodeConfiguration::m_jointConfig);
        if (VQ::EditContext* edit = serialize->GetEditContext())
        {
            edit->Class<RagdollNodeConfiguration>("Ragdoll node Configuration", "")
                ->ClassElement(Edit::EditorData, "")
                ->Attribute(Edit::AutoExpand, "")
                ->Attribute(Edit::Visibility, VQ::Crc32(Edit::PropertyVisibility_ShowChildrenOnly));
        }
    }

    // Replaces the base class setting, so a newly made ragdoll does not ask to be simulated from
    // the start.
    RagdollConfiguration::RagdollConfiguration()
    {
        m_startSimulationEnabled = false;
    }

    void RagdollConfiguration::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<RagdollConfiguration, VqPhysics::SimulatedBodyConfiguration>()
                ->Version(2, &ClassConverters::RagdollConfigConverter)
                ->Field("nodes", &RagdollConfiguration::m_nodes)
                ->Field("colliders", &RagdollConfiguration::m_colliders);
        }
    }

    // As with the collider nodes, the result points into m_nodes and is valid only until that list
    // changes.
    RagdollNodeConfiguration* RagdollConfiguration::FindNodeConfigByName(const VQStd::string& nodeName) const
    {
        const VQStd::optional<std::size_t> index = FindNodeConfigIndexByName(nodeName);
        return index ? const_cast<RagdollNodeConfiguration*>(&m_nodes[*index]) : nullptr;
    }

    VQStd::optional<std::size_t> RagdollConfiguration::FindNodeConfigIndexByName(const VQStd::string& nodeName) const
    {
        return IndexOf(m_nodes, nodeName, &RagdollNodeName);
    }

    // Removes the first match from m_nodes only. A collider node of the same name stays in
    // m_colliders, and m_parentIndices and m_initialLocalRotations are not adjusted, so a caller
    // that relies on them has to update them itself.
    void RagdollConfiguration::RemoveNodeConfigByName(const VQStd::string& nodeName)
    {
        if (const VQStd::optional<std::size_t> index = FindNodeConfigIndexByName(nodeName))
        {
            m_nodes.erase(m_nodes.begin() + static_cast<std::ptrdiff_t>(*index));
        }
    }

    namespace ClassConverters
    {
        // Below version 2 a node's shapes were a list of entries, each wrapping one shape; they
        // are rebuilt as pairs under the same element name, in the list type that
        // RagdollConfigConverter reads.
        bool RagdollNodeConfigConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement)
        {
            const unsigned int version = classElement.GetVersion();
            Node* oldShapes = version < 2 ? classElement.FindSubElement(VQ::Serialize::NameCrc("shapes")) : nullptr;
            if (oldShapes)
            {
                // The shapes are copied out first, because removing the old element below also
                // removes the nodes that oldShapes refers to.
                VQStd::vector<Node> shapes;
                for (int i = 0; i < oldShapes->GetNumSubElements(); ++i)
                {
                    Node& entry = oldShapes->GetSubElement(i);
                    // An entry without a child holds no shape and is skipped: three entries with
                    // the second one empty give two pairs.
                    if (entry.GetNumSubElements() > 0)
                    {
                        shapes.push_back(entry.GetSubElement(0));
                    }
                }
                classElement.RemoveElementByName(VQ::Serialize::NameCrc("shapes"));
                const int listIndex = classElement.AddElement<ColliderShapePairList>(context, "shapes");
                if (listIndex >= 0)
                {
                    Node& list = classElement.GetSubElement(listIndex);
                    for (Node& shape : shapes)
                    {
                        AddPairFromOldShape(context, list, shape);
                    }
                }
            }
            if (version <= 3)
            {
                if (Node* rigidBody = classElement.FindSubElement(VQ::Serialize::NameCrc("RigidBodyConfiguration")))
                {
                    const int flags = rigidBody->AddElement<VQ::u16>(context, "Property Visibility Flags");
                    if (flags >= 0)
                    {
                        rigidBody->GetSubElement(flags).SetData(context, VQ::u16(0x00BE));
                    }
                }
            }
            return true;
        }

        // Gathers one collider configuration from the stored ragdoll and from its nodes, then
        // writes it back as a single element. A node contributes only if both its name and its
        // list of pairs can be read.
        bool RagdollConfigConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement)
        {
            if (classElement.GetVersion() > 2)
            {
                return true;
            }
            CharacterColliderConfiguration colliders;
            // A stored ragdoll that already carries colliders keeps them, ahead of those its nodes give: the
            // element added below would otherwise stand beside it and the load would take one of the two.
            if (Node* stored = classElement.FindSubElement(VQ::Serialize::NameCrc("colliders")))
            {
                if (!stored->GetDataHierarchy(&colliders, CharacterColliderConfiguration::RTTI_Type()))
                {
                    // A failed read may already have filled in some nodes, so the list is emptied
                    // and gathering starts afresh.
                    colliders.m_nodes.clear();
                }
                classElement.RemoveElementByName(VQ::Serialize::NameCrc("colliders"));
            }
            if (Node* nodes = classElement.FindSubElement(VQ::Serialize::NameCrc("nodes")))
            {
                for (int i = 0; i < nodes->GetNumSubElements(); ++i)
                {
                    Node& node = nodes->GetSubElement(i);
                    VQStd::string name;
                    bool named = false;
                    // The name sits two base classes down: the first BaseClass1 is the node's
                    // rigid body part, the one inside it the simulated body part that stores the
                    // name.
                    if (Node* rigidBody = node.FindSubElement(VQ::Serialize::NameCrc("BaseClass1")))
                    {
                        if (Node* simulatedBody = rigidBody->FindSubElement(VQ::Serialize::NameCrc("BaseClass1")))
                        {
                            if (Node* nameElement = simulatedBody->FindSubElement(VQ::Serialize::NameCrc("name")))
                            {
                                named = nameElement->GetData(name);
                            }
                        }
                    }
                    ColliderShapePairList shapes;
                    Node* shapesElement = node.FindSubElement(VQ::Serialize::NameCrc("shapes"));
                    if (named && shapesElement && shapesElement->GetDataHierarchy(&shapes, VQ::VqTypeInfo<ColliderShapePairList>::Uuid()))
                    {
                        CharacterColliderNodeConfiguration collider;
                        collider.m_name = name;
                        collider.m_shapes = shapes;
                        // Names are not checked for duplicates. If the stored colliders already
                        // have a node a and a ragdoll node a adds another, FindNodeConfigByName
                        // returns the stored one, since it comes first.
                        colliders.m_nodes.push_back(std::move(collider));
                    }
                    // Removed whether or not it was used, since the node class no longer has a
                    // field to load it into.
                    node.RemoveElementByName(VQ::Serialize::NameCrc("shapes"));
                }
            }
            // Added even when no colliders were gathered, in which case the ragdoll gets an empty
            // configuration.
            const int index = classElement.AddElement<CharacterColliderConfiguration>(context, "colliders");
            if (index >= 0)
            {
                classElement.GetSubElement(index).SetDataHierarchy(context, &colliders, CharacterColliderConfiguration::RTTI_Type());
            }
            return true;
        }
    } // namespace ClassConverters
} // namespace Physics

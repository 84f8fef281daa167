#pragma once
// The registry of the property document vocabulary: which node types a document
// may hold, which of them are property editors, and which typed attributes each
// node type carries. Node types register through the templates below, which
// build their metadata from a node definition structure (a static `Name` and,
// optionally, the static placement predicates).

#include <VqCore/DOM/DomValue.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <string_view>

namespace VQ::DocumentPropertyEditor
{
    class AttributeDefinitionInterface;

    //! The interned name of a node definition, made once on first use.
    template<class NodeDefinition>
    const Name& GetNodeTypeName()
    {
        static const Name s_name(NodeDefinition::Name);
        return s_name;
    }

    struct NodeMetadata
    {
        using Predicate = VQStd::function<bool(const Dom::Value&)>;

        Name m_name;
        Predicate m_canAddToParentNode;
        Predicate m_canBeParentToValue;
        //! The registered metadata of the node type this one derives from; not owned.
        const NodeMetadata* m_parent = nullptr;

        //! Whether `name` is this node type's own or one of its ancestors'.
        bool InheritsFrom(const Name& name) const;

        template<class NodeDefinition>
        static NodeMetadata FromType(const NodeMetadata* parent = nullptr)
        {
            NodeMetadata metadata;
            metadata.m_name = GetNodeTypeName<NodeDefinition>();
            if constexpr (requires(const Dom::Value& value) { NodeDefinition::CanAddToParentNode(value); })
            {
                metadata.m_canAddToParentNode = &NodeDefinition::CanAddToParentNode;
            }
            else
            {
                metadata.m_canAddToParentNode = [](const Dom::Value&) { return true; };
            }
            if constexpr (requires(const Dom::Value& value) { NodeDefinition::CanBeParentToValue(value); })
            {
                metadata.m_canBeParentToValue = &NodeDefinition::CanBeParentToValue;
            }
            else
            {
                metadata.m_canBeParentToValue = [](const Dom::Value&) { return true; };
            }
            metadata.m_parent = parent;
            return metadata;
        }
    };
    using PropertyEditorMetadata = NodeMetadata;

    namespace Internal
    {
        //! The registration templates' asserts, kept out of line.
        void ReportMissingParentNode(const Name& parent);
        void ReportMissingParentPropertyEditor(const Name& parent);
        void ReportMissingAttributeNode(const Name& node);
        //! The name of the root of every property editor.
        const Name& PropertyEditorNodeName();
    } // namespace Internal

    using NameHasher = VQ::NameHash;

    class PropertyEditorSystemInterface
    {
    public:
        VQ_RTTI(PropertyEditorSystemInterface, "{4F30FC7E-28F3-4D75-9F8E-D818FDBBE984}")

        using AttributeVisitor = VQStd::function<void(const AttributeDefinitionInterface&)>;

        virtual ~PropertyEditorSystemInterface() = default;

        virtual void RegisterNode(NodeMetadata metadata) = 0;
        virtual void RegisterPropertyEditor(PropertyEditorMetadata metadata) = 0;
        virtual void RegisterNodeAttribute(const NodeMetadata* node, const AttributeDefinitionInterface* definition) = 0;
        virtual const NodeMetadata* FindNode(Name name) const = 0;
        virtual const PropertyEditorMetadata* FindPropertyEditor(Name name) const = 0;
        virtual const AttributeDefinitionInterface* FindNodeAttribute(Name name, const NodeMetadata* node) const = 0;
        virtual void EnumerateRegisteredAttributes(Name name, const AttributeVisitor& visitor) const = 0;
        //! Logically a query, but an unknown CRC is remembered under its decimal text.
        virtual Name LookupNameFromId(Crc32 crc) const = 0;

        template<class NodeDefinition>
        void RegisterNode(const NodeMetadata* parent = nullptr)
        {
            RegisterNode(NodeMetadata::FromType<NodeDefinition>(parent));
        }

        template<class NodeDefinition, class ParentNodeDefinition>
        void RegisterNode()
        {
            const Name& parentName = GetNodeTypeName<ParentNodeDefinition>();
            const NodeMetadata* parent = FindNode(parentName);
            if (!parent)
            {
                Internal::ReportMissingParentNode(parentName);
            }
            RegisterNode(NodeMetadata::FromType<NodeDefinition>(parent));
        }

        template<class PropertyEditorDefinition>
        void RegisterPropertyEditor(const NodeMetadata* parent = nullptr)
        {
            if (!parent)
            {
                parent = FindPropertyEditor(Internal::PropertyEditorNodeName());
            }
            RegisterPropertyEditor(NodeMetadata::FromType<PropertyEditorDefinition>(parent));
        }

        template<class PropertyEditorDefinition, class ParentPropertyEditorDefinition>
        void RegisterPropertyEditor()
        {
            const Name& parentName = GetNodeTypeName<ParentPropertyEditorDefinition>();
            const NodeMetadata* parent = FindPropertyEditor(parentName);
            if (!parent)
            {
                // Passed on null: the system then reports the editor as not derived from PropertyEditor.
                Internal::ReportMissingParentPropertyEditor(parentName);
            }
            RegisterPropertyEditor(NodeMetadata::FromType<PropertyEditorDefinition>(parent));
        }

        template<class NodeDefinition, class Definition>
        void RegisterNodeAttribute(const Definition& definition)
        {
            const Name& nodeName = GetNodeTypeName<NodeDefinition>();
            const NodeMetadata* node = FindNode(nodeName);
            if (!node)
            {
                Internal::ReportMissingAttributeNode(nodeName);
            }
            RegisterNodeAttribute(node, &definition);
        }
    };
} // namespace VQ::DocumentPropertyEditor

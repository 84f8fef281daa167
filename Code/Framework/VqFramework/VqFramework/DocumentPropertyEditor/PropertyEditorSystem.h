#pragma once
// The process-wide registry of the document property editor's schema. It
// registers the built-in node schema when constructed and publishes itself as
// the PropertyEditorSystemInterface; further node types and attributes may be
// registered at any time. No lock: built and used on the editor's main thread,
// except the table of names by CRC, which attribute definitions read from any
// thread and which a lookup of an unknown CRC adds to.

#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystemInterface.h>

#include <shared_mutex>

namespace VQ::DocumentPropertyEditor
{
    class PropertyEditorSystem : public PropertyEditorSystemInterface
    {
    public:
        VQ_RTTI(PropertyEditorSystem, "{5DD4E43F-B17C-463E-8D4C-5A1E22DD452D}", PropertyEditorSystemInterface)

        PropertyEditorSystem();
        ~PropertyEditorSystem() override;
        PropertyEditorSystem(const PropertyEditorSystem&) = delete;
        PropertyEditorSystem& operator=(const PropertyEditorSystem&) = delete;

        using PropertyEditorSystemInterface::RegisterNode;
        using PropertyEditorSystemInterface::RegisterNodeAttribute;
        using PropertyEditorSystemInterface::RegisterPropertyEditor;

        void RegisterNode(NodeMetadata metadata) override;
        void RegisterPropertyEditor(PropertyEditorMetadata metadata) override;
        void RegisterNodeAttribute(const NodeMetadata* node, const AttributeDefinitionInterface* definition) override;
        const NodeMetadata* FindNode(Name name) const override;
        const PropertyEditorMetadata* FindPropertyEditor(Name name) const override;
        const AttributeDefinitionInterface* FindNodeAttribute(Name name, const NodeMetadata* node) const override;
        void EnumerateRegisteredAttributes(Name name, const AttributeVisitor& visitor) const override;
        Name LookupNameFromId(Crc32 crc) const override;

        //! Files the name under the CRC of its lower-cased text; a later name with that CRC replaces it.
        void AddNameToCrcTable(Name name) const;

        //! Whether the console variable ed_DebugDPE is on; read on every call.
        static bool DPEDebugEnabled();

    private:
        using AttributesByNode = VQStd::unordered_multimap<Name, const AttributeDefinitionInterface*, NameHasher>;

        // Node-based maps: registered metadata is pointed at by its children, so it must not move.
        mutable std::shared_mutex m_crcToNameMutex;
        mutable VQStd::unordered_map<Crc32, Name> m_crcToName;
        VQStd::unordered_map<Name, NodeMetadata, NameHasher> m_nodeMetadata;
        VQStd::unordered_map<Name, AttributesByNode, NameHasher> m_attributeMetadata;
    };
} // namespace VQ::DocumentPropertyEditor

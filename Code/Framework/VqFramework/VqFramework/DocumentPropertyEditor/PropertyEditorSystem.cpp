/*
 * Holds the schema in hash tables: node metadata by node name, attribute definitions by attribute
 * name and then node name, and names by CRC. Derivation is a chain of raw parent pointers into the
 * node table, so a parent has to be registered before the nodes that name it, and entries have to
 * stay where they are. Both the property editor test and the attribute lookup walk that chain
 * upwards. Registering a node or attribute also files its name by CRC, which lets an id be turned
 * back into text later.
 */
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqFramework/DocumentPropertyEditor/AttributeDefinition.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/Console/IConsole.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/std/string/fixed_string.h>

#include <cstdio>

// DPEDebugEnabled reads this back through the console by its name, so the text there has to change
// along with the name here.
VQ_CVAR(bool, ed_DebugDPE, false, nullptr, static_cast<VQ::ConsoleFunctorFlags>(257),
    "If set, prints extra debug info from the DPE to the console. Instances of the DPE also spawn a DPE debug view window, "
    "which allows users inspect the hierarchy and the DOM in pseudo XML format");

namespace VQ::DocumentPropertyEditor
{
    namespace Internal
    {
        // The calling template carries on after this report and registers the node with a null
        // parent, which makes it a root.
        void ReportMissingParentNode(const Name& parent)
        {
            VQ_Assert(false, "DPE RegisterNode: No node definiton found for parent \"%s\"", parent.GetCStr());
        }

        void ReportMissingParentPropertyEditor(const Name& parent)
        {
            VQ_Assert(false, "DPE RegisterNode: No property editor definiton found for parent \"%s\"", parent.GetCStr());
        }

        void ReportMissingAttributeNode(const Name& node)
        {
            VQ_Assert(false, "DPE RegisterAttribute: No node definition found for parent \"%s\"", node.GetCStr());
        }

        const Name& PropertyEditorNodeName()
        {
            return GetNodeTypeName<Nodes::PropertyEditor>();
        }
    } // namespace Internal

    bool NodeMetadata::InheritsFrom(const Name& name) const
    {
        // Starting at the node itself makes a type inherit from its own name. The walk ends only
        // at a null parent, so it relies on RegisterNode keeping loops out.
        for (const NodeMetadata* metadata = this; metadata; metadata = metadata->m_parent)
        {
            if (metadata->m_name == name)
            {
                return true;
            }
        }
        return false;
    }

    PropertyEditorSystem::PropertyEditorSystem()
    {
        // Up to four entries per bucket on average before a rehash: smaller tables for slightly
        // longer searches. Set before the built-in schema is filled in.
        m_crcToName.max_load_factor(4.0f);
        m_nodeMetadata.max_load_factor(4.0f);
        m_attributeMetadata.max_load_factor(4.0f);
        // Runs before publication, so whoever obtains the system through the interface already
        // finds the built-in nodes.
        Nodes::Reflect(this);
        // A second system while one is published stays unpublished, as intended.
        (void)Interface<PropertyEditorSystemInterface>::Register(this);
    }

    PropertyEditorSystem::~PropertyEditorSystem()
    {
        // An unpublished second system must not withdraw the published one when it goes.
        if (Interface<PropertyEditorSystemInterface>::Get() == this)
        {
            (void)Interface<PropertyEditorSystemInterface>::Unregister(this);
        }
    }

    void PropertyEditorSystem::RegisterNode(NodeMetadata metadata)
    {
        const Name name = metadata.m_name;
        if (const auto existing = m_nodeMetadata.find(name); existing != m_nodeMetadata.end())
        {
            // A parent that derives from the node re-registered would make its ancestry a loop, which every walk up it follows forever.
            for (const NodeMetadata* ancestor = metadata.m_parent; ancestor; ancestor = ancestor->m_parent)
            {
                // Example: B derives from A, and A is registered again with B as parent. The walk
                // goes from B to A's existing entry and stops here. A node given as its own parent
                // is caught at the first step. A new name needs no check, since no entry can point
                // at it yet.
                if (ancestor == &existing->second)
                {
                    VQ_Error("PropertyEditorSystem", false, "DPE RegisterNode: the parent given for \"%s\" derives from it; the registration is refused",
                        name.GetCStr());
                    return;
                }
            }
        }
        AddNameToCrcTable(name);
        // Assigning in place keeps the entry's address, which children point at.
        m_nodeMetadata[name] = std::move(metadata);
    }

    void PropertyEditorSystem::RegisterPropertyEditor(PropertyEditorMetadata metadata)
    {
        // If execution continues past the assert, the node is registered all the same, but
        // FindPropertyEditor repeats the ancestry test and answers null for it.
        VQ_Assert(metadata.InheritsFrom(Internal::PropertyEditorNodeName()),
            "DPE RegisterPropertyEditor: Attempted to register a node (\"%s\") that is not derived from PropertyEditor as a property editor",
            metadata.m_name.GetCStr());
        RegisterNode(std::move(metadata));
    }

    void PropertyEditorSystem::RegisterNodeAttribute(const NodeMetadata* node, const AttributeDefinitionInterface* definition)
    {
        const Name attributeName = definition->GetName();
        // Filed ahead of the null check, so the name of a refused attribute can still be looked up
        // by its CRC.
        AddNameToCrcTable(attributeName);
        if (!node)
        {
            VQ_Error("PropertyEditorSystem", false, "Failed to register attribute, no parent Node specified: %s", attributeName.GetCStr());
            return;
        }
        // Keyed by the node's name, not its address. Only the definition's pointer is kept, so the
        // definition has to outlive its use through this table.
        AttributesByNode& byNode = m_attributeMetadata[attributeName];
        byNode.max_load_factor(4.0f);
        const auto [first, last] = byNode.equal_range(node->m_name);
        auto lastEqual = byNode.end();
        for (auto entry = first; entry != last; ++entry)
        {
            // Duplicates are told by address: two separate definition objects for the same
            // attribute and node are both kept.
            if (entry->second == definition)
            {
                VQ_Warning("PropertyEditorSystem", false,
                    "Detected attempt to re-register a registered attribute definition interface for attribute %s", attributeName.GetCStr());
                return;
            }
            lastEqual = entry;
        }
        // Lookups answer with the first registration, so a later one goes behind its equal keys: a hint at the
        // last of them places it right after; without an equal hint the table would put it in front of them.
        if (lastEqual != byNode.end())
        {
            byNode.insert(lastEqual, { node->m_name, definition });
        }
        else
        {
            byNode.insert({ node->m_name, definition });
        }
    }

    const NodeMetadata* PropertyEditorSystem::FindNode(Name name) const
    {
        const auto found = m_nodeMetadata.find(name);
        return found == m_nodeMetadata.end() ? nullptr : &found->second;
    }

    const PropertyEditorMetadata* PropertyEditorSystem::FindPropertyEditor(Name name) const
    {
        const NodeMetadata* metadata = FindNode(name);
        return metadata && metadata->InheritsFrom(Internal::PropertyEditorNodeName()) ? metadata : nullptr;
    }

    const AttributeDefinitionInterface* PropertyEditorSystem::FindNodeAttribute(Name name, const NodeMetadata* node) const
    {
        const auto attribute = m_attributeMetadata.find(name);
        if (attribute == m_attributeMetadata.end() || !node)
        {
            return nullptr;
        }
        // The nearest type wins: a definition on the node itself hides one of the same name on its
        // ancestors, and an inherited one is found only when no closer type has its own.
        for (const NodeMetadata* metadata = node; metadata; metadata = metadata->m_parent)
        {
            const auto [first, last] = attribute->second.equal_range(metadata->m_name);
            if (first != last)
            {
                return first->second;
            }
        }
        return nullptr;
    }

    void PropertyEditorSystem::EnumerateRegisteredAttributes(Name name, const AttributeVisitor& visitor) const
    {
        const auto attribute = m_attributeMetadata.find(name);
        if (attribute == m_attributeMetadata.end())
        {
            return;
        }
        // Over the definitions registered when the walk began: a visitor that registers attributes may grow the
        // table under the walk, and new definitions wait for the next enumeration.
        VQStd::vector<const AttributeDefinitionInterface*> definitions;
        // Holds the definitions of every node type carrying the attribute, in table order rather
        // than registration order.
        definitions.reserve(attribute->second.size());
        for (const auto& [nodeName, definition] : attribute->second)
        {
            definitions.push_back(definition);
        }
        for (const AttributeDefinitionInterface* definition : definitions)
        {
            visitor(*definition);
        }
    }

    Name PropertyEditorSystem::LookupNameFromId(Crc32 crc) const
    {
        {
            // The shared lock ends with this block because a shared_mutex cannot be upgraded:
            // taking the exclusive lock below while still holding it would deadlock.
            std::shared_lock lock(m_crcToNameMutex);
            if (const auto found = m_crcToName.find(crc); found != m_crcToName.end())
            {
                return found->second;
            }
        }
        // The macro reports when its condition is false, hence the negation: the message appears
        // only with debugging on. The fallback is filed below, so later lookups of the same CRC
        // return early.
        VQ_Warning("DPE", !DPEDebugEnabled(), "No name found for CRC, falling back to CRC value: %u", static_cast<u32>(crc));
        // The largest 32-bit value, 4294967295, takes ten digits and a terminator, so the text
        // always fits.
        char text[16];
        std::snprintf(text, sizeof(text), "%u", static_cast<u32>(crc));
        const Name name{ std::string_view(text) };
        std::unique_lock lock(m_crcToNameMutex);
        // Another thread may have filed the id meanwhile, a registration included: what it filed stays.
        return m_crcToName.try_emplace(crc, name).first->second;
    }

    void PropertyEditorSystem::AddNameToCrcTable(Name name) const
    {
        const std::string_view text = name.GetStringView();
        const Crc32 crc = text.empty() ? Crc32() : Crc32(text.data(), text.size(), true);
        std::unique_lock lock(m_crcToNameMutex);
        m_crcToName[crc] = name;
    }

    bool PropertyEditorSystem::DPEDebugEnabled()
    {
        IConsole* console = Interface<IConsole>::Get();
        if (!console)
        {
            return false;
        }
        bool enabled = false;
        // A failed read, such as a variable the console does not know, counts as off.
        return console->GetValueAs("ed_DebugDPE", enabled) == GetValueResult::Success && enabled;
    }
} // namespace VQ::DocumentPropertyEditor

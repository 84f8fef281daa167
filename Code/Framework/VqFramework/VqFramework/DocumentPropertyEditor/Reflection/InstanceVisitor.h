#pragma once
// The walker behind VisitLegacyInMemoryInstance. It keeps one stack entry per
// value being visited and is itself the IObjectAccess and IAttributes that the
// visitor receives: both always describe the top entry. Entries live in a
// deque so that the walk may hold a reference to one entry while it pushes and
// pops others above it.

#include <VqFramework/DocumentPropertyEditor/Reflection/Visitor.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/PointerObject.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace VQ
{
    class SerializeContext;
    namespace Serialize
    {
        class ClassData;
        class ClassElement;
        class IDataContainer;
        class EnumerateInstanceCallContext;
    } // namespace Serialize
    namespace Edit
    {
        struct ElementData;
    }
} // namespace VQ

namespace VQ::Reflection::LegacyReflectionInternal
{
    struct CachedAttribute
    {
        Name m_group;
        Name m_name;
        Dom::Value m_value;
    };
    using AttributeList = VQStd::vector<CachedAttribute>;

    //! The key of a map value, handed to the value's "KeyValue" attribute.
    struct KeyEntry
    {
        VQ_TYPE_INFO(KeyEntry, "{3D9A3C51-7E0B-4C2A-9B61-5F1E2D3C4B70}")

        bool IsValid() const { return m_keyInstance.IsValid(); }

        PointerObject m_keyInstance;
        AttributeList m_attributes;
    };

    class InstanceVisitor
        : public IObjectAccess
        , public IAttributes
    {
    public:
        struct NamedStackEntry;

        struct StackEntry
        {
            PointerObject m_instance;
            PointerObject m_attributeInstance;
            bool m_isAnonymousGroup = false;
            const Serialize::ClassData* m_classData = nullptr;
            const Serialize::ClassElement* m_classElement = nullptr;
            const Edit::ElementData* m_editElement = nullptr;
            AttributeList m_cachedAttributes;
            VQStd::string m_path;
            Crc32 m_computedVisibility = Crc32(0xa43c82dd);
            bool m_skipObjectVisit = false;
            std::size_t m_childIndex = 0;
            VQStd::string_view m_group;
            bool m_isSetElement = false;
            VQStd::string m_keyLabel;
            bool m_disabled = false;
            bool m_ancestorDisabled = false;
            bool m_noHandlerFromEditElement = false;
            bool m_pushedByBeginNode = false;
            // Entries of associative containers: a map's pairs pass their key on to their value.
            bool m_isKeyValuePair = false;
            Serialize::IDataContainer* m_pairContainer = nullptr;
            PointerObject m_containerInstance;
            PointerObject m_pairInstance;
            PointerObject m_pendingKeyInstance;
            AttributeList m_pendingKeyAttributes;
            VQStd::string m_pendingKeyLabel;
            PointerObject m_keyInstance;
            AttributeList m_keyAttributes;
            // Groups and UI elements of the entry's class, in declaration order.
            VQStd::vector<NamedStackEntry> m_groups;
            std::map<VQStd::string, VQStd::vector<StackEntry>> m_groupEntries;
            std::map<VQStd::string, VQStd::string> m_propertyToGroupMap;
            VQStd::vector<NamedStackEntry> m_uiElements;
        };

        //! A group header or UI element with the name it is filed under.
        struct NamedStackEntry
        {
            NamedStackEntry(VQStd::string name, StackEntry entry)
                : m_name(std::move(name))
                , m_entry(std::move(entry))
            {
            }
            VQStd::string m_name;
            StackEntry m_entry;
        };

        InstanceVisitor(IReadWrite* visitor, void* address, const Uuid& typeId, SerializeContext* serializeContext, bool showRootChildrenOnly);
        ~InstanceVisitor();
        InstanceVisitor(const InstanceVisitor&) = delete;
        InstanceVisitor& operator=(const InstanceVisitor&) = delete;

        void Visit();

        // IObjectAccess, of the top entry.
        Uuid GetType() const override;
        VQStd::string_view GetTypeName() const override;
        void* Get() override;
        const void* Get() const override;

        // IAttributes, of the top entry.
        const Dom::Value* Find(Name name) const override;
        const Dom::Value* Find(Name group, Name name) const override;
        void ListAttributes(const IterationCallback& callback) const override;

    private:
        bool BeginNode(void* address, const Serialize::ClassData* classData, const Serialize::ClassElement* classElement);
        //! The edit data the enclosing objects' classes hand out for a value that has none of its own, or null.
        const Edit::ElementData* ProvidedEditElement(const void* address, const Uuid& typeId) const;
        bool EndNode();
        void RegisterPrimitiveHandlers();
        VQStd::string BuildEntryPath(const StackEntry& parent, const StackEntry& entry) const;

        void CacheAttributes();
        static void PropagateChangeNotify(const StackEntry& parent, StackEntry& entry);

        bool DeferGroupedEntry(StackEntry& entry, StackEntry& parent);
        void CollectGroups(StackEntry& entry);
        void CollectUiElements(StackEntry& entry);
        bool HandleAssociativeEntry(StackEntry& parent, StackEntry& entry);
        void EmitUiElements(const VQStd::string& anchor);
        void EmitGroups(StackEntry& entry);
        const Serialize::ClassElement* MakeSyntheticElement(const Edit::ElementData* editElement);

        IReadWrite* m_visitor;
        SerializeContext* m_serializeContext;
        std::unique_ptr<Serialize::EnumerateInstanceCallContext> m_enumerateContext;
        std::deque<StackEntry> m_stack;
        bool m_skipNextEnd = false;
        VQStd::unordered_map<Uuid, VQStd::function<bool()>> m_handlers;
        bool m_showRootChildrenOnly;
        // Class elements made for group headers and UI elements; entries point at them for the whole walk.
        std::deque<std::unique_ptr<Serialize::ClassElement>> m_syntheticElements;
    };

    //! The text of a map key for its value's label: ToString, an enum constant's description, the string itself or its serializer's text.
    std::optional<VQStd::string> GetKeyLabel(const Serialize::ClassData* classData, const Serialize::ClassElement* classElement,
        const SerializeContext* serializeContext, void* address);
} // namespace VQ::Reflection::LegacyReflectionInternal

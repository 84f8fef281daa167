#pragma once
// A tree of the reflected values of one or more objects of one type, built from
// the serialize context's enumeration and the edit context's metadata. With
// several objects the tree keeps only what all of them share, and each node
// holds one address per object, so that all of them can be edited at once.

#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/AttributeReader.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    class InstanceDataHierarchy;
    class ComponentOverrideListener;
    class RpePropertyHandlerWrapper;

    class InstanceDataNode
    {
        friend class InstanceDataHierarchy;
        friend class RpePropertyHandlerWrapper;

    public:
        using Address = VQStd::vector<VQ::u64>;
        using NodeContainer = VQStd::list<InstanceDataNode>;
        static constexpr VQ::u64 InvalidIdentifier = ~VQ::u64(0);
        //! Chooses the class of the object made for a new pointer element: (element type, base type, context).
        using SelectClassCallback =
            VQStd::function<const VQ::Serialize::ClassData*(const VQ::Uuid&, const VQ::Uuid&, VQ::SerializeContext*)>;
        //! Fills a new value element: (element address, class element, no-default-data, context).
        using FillDataClassCallback =
            VQStd::function<bool(void*, const VQ::Serialize::ClassElement*, bool, VQ::SerializeContext*)>;

        static constexpr VQ::u32 DefaultElementNameId = 0x41405e39;
        static constexpr VQ::u32 ScriptArrayElementTypeId = 0x7c0b82f9;

        void* GetInstance(std::size_t idx) const;
        //! The slot holding the pointer, for values held by pointer only.
        void** GetInstanceAddress(std::size_t idx) const;
        std::size_t GetNumInstances() const { return m_instances.size(); }

        VQ::Attribute* FindAttribute(VQ::AttributeId nameCrc) const;
        //! Reads an attribute that all instances agree on; false leaves the value as it was.
        template<class T>
        bool ReadAttribute(VQ::AttributeId nameCrc, T& value, bool readChildAttributes = false) const;

        Address ComputeAddress() const;
        bool ChildMatchesAddress(const Address& elementAddress) const;

        //! Adds one element to the container in every instance; elements added before a failure stay.
        bool CreateContainerElement(const SelectClassCallback& selectClass, const FillDataClassCallback& fillData);
        //! The first instance's value as that type; true only when every instance holds an equal value.
        bool ReadRaw(void*& value, VQ::Uuid typeId) const;
        //! Copies the value into every instance of the node's own type.
        void WriteRaw(const void* value, VQ::Uuid typeId);

        void MarkNewVersusComparison() { m_comparisonFlags = ComparisonNew; }
        void MarkDifferentVersusComparison() { m_comparisonFlags = ComparisonDifferent; }
        void MarkRemovedVersusComparison() { m_comparisonFlags = ComparisonRemoved; }
        void ClearComparisonData()
        {
            m_comparisonFlags = 0;
            m_comparisonNode = nullptr;
        }
        bool IsNewVersusComparison() const { return (m_comparisonFlags & ComparisonNew) != 0; }
        bool IsDifferentVersusComparison() const { return (m_comparisonFlags & ComparisonDifferent) != 0; }
        bool IsRemovedVersusComparison() const { return (m_comparisonFlags & ComparisonRemoved) != 0; }
        const InstanceDataNode* GetComparisonNode() const { return m_comparisonNode; }
        bool HasChangesVersusComparison(bool includeChildren) const;

        const VQ::Serialize::ClassData* GetClassMetadata() const { return m_classData; }
        const VQ::Serialize::ClassElement* GetElementMetadata() const { return m_classElement; }
        const VQ::Edit::ElementData* GetElementEditMetadata() const { return m_elementEditData; }
        const VQ::Edit::ElementData* GetGroupElementMetadata() const { return m_groupElementData; }
        InstanceDataNode* GetParent() const { return m_parent; }
        InstanceDataHierarchy* GetRoot() const { return reinterpret_cast<InstanceDataHierarchy*>(m_root); }
        NodeContainer& GetChildren() { return m_children; }
        const NodeContainer& GetChildren() const { return m_children; }
        VQ::u64 GetIdentifier() const { return m_identifier; }
        VQ::SerializeContext* GetSerializeContext() const { return m_context; }
        //! After a build: whether every root instance (or, for a node, every instance) had this node.
        bool IsMatched() const { return m_matched; }

    protected:
        static constexpr VQ::u32 ComparisonNew = 1;
        static constexpr VQ::u32 ComparisonDifferent = 2;
        static constexpr VQ::u32 ComparisonRemoved = 4;

        void* ResolvedInstance(void* address) const;

        VQStd::vector<void*> m_instances;
        InstanceDataNode* m_parent = nullptr;
        InstanceDataNode* m_root = nullptr;
        NodeContainer m_children;
        const VQ::Serialize::ClassData* m_classData = nullptr;
        const VQ::Serialize::ClassElement* m_classElement = nullptr;
        const VQ::Edit::ElementData* m_elementEditData = nullptr;
        VQ::SerializeContext* m_context = nullptr;
        VQ::u32 m_comparisonFlags = 0;
        const InstanceDataNode* m_comparisonNode = nullptr;
        bool m_matched = false;
        VQ::u64 m_identifier = InvalidIdentifier;
        const VQ::Edit::ElementData* m_groupElementData = nullptr;
    };

    class InstanceDataHierarchy : public InstanceDataNode
    {
    public:
        //! Gives edit data for a value in place of its own; null keeps the value's own.
        using DynamicEditDataProvider = VQStd::function<const VQ::Edit::ElementData*(const void*, const VQ::Serialize::ClassData*)>;

        static constexpr VQ::u32 GroupId = 0x6dc044c5;
        static constexpr VQ::u32 UIElementId = 0x4fb5a8e3;
        static constexpr VQ::u32 ClassEditDataId = 0xf44f1a1d;
        static constexpr VQ::u32 MultiEditAllowedId = 0x1d14a103;
        //! Class element flag of the rows that have no data field.
        static constexpr VQ::u32 UIElementFlag = 16;
        static constexpr VQ::u8 NoKeyValueLabels = 1;
        static constexpr VQ::u32 KeyValuePairLabelsId = 0xefb4b240;
        static constexpr VQ::u32 ChildLabelOverrideId = 0x73dd2909;
        static constexpr VQ::u32 NameLabelOverrideId = 0x9ff79cab;
        static constexpr VQ::u32 KeyLabelOverrideId = 0xe8f2a004;
        static constexpr VQ::u32 PairInstanceAddressesId = 0x38163ba4;
        static constexpr VQ::u32 IndexedChildNameLabelOverrideId = 0x5f313ac2;
        static constexpr VQ::u32 EnumTypeId = 0xb177e1b5;

        //! Equality of two leaf values.
        using ValueComparisonFunction = VQStd::function<bool(const InstanceDataNode*, const InstanceDataNode*)>;
        using Bytes = VQStd::vector<VQ::u8>;
        //! (target node, bytes of the new subtree's top value)
        using NewNodeCB = VQStd::function<void(InstanceDataNode*, Bytes&)>;
        //! (source node, target parent or null)
        using RemovedNodeCB = VQStd::function<void(const InstanceDataNode*, InstanceDataNode*)>;
        //! (source node, target node, source bytes, target bytes)
        using ChangedNodeCB = VQStd::function<void(const InstanceDataNode*, InstanceDataNode*, Bytes&, Bytes&)>;
        using ContainerChildNodeBeingRemovedCB = VQStd::function<void(const InstanceDataNode*)>;
        using ContainerChildNodeBeingCreatedCB = VQStd::function<void(const InstanceDataNode*, InstanceDataNode*)>;

        InstanceDataHierarchy();
        virtual ~InstanceDataHierarchy();
        InstanceDataHierarchy(const InstanceDataHierarchy&) = delete;
        InstanceDataHierarchy& operator=(const InstanceDataHierarchy&) = delete;

        void AddRootInstance(void* instance, const VQ::Uuid& classId);
        bool ContainsRootInstance(const void* instance) const;
        void SetBuildFlags(VQ::u8 flags) { m_buildFlags = flags; }

        void AddComparisonInstance(void* instance, const VQ::Uuid& classId);

        void Build(VQ::SerializeContext* sc, unsigned int accessFlags, const DynamicEditDataProvider& provider = {},
            ComponentOverrideListener* editor = nullptr);

        //! True when nothing differs; false also when there is nothing to compare against.
        bool RefreshComparisonData(unsigned int accessFlags, const DynamicEditDataProvider& provider);
        void SetValueComparisonFunction(const ValueComparisonFunction& function);
        static bool DefaultValueComparisonFunction(const InstanceDataNode* source, const InstanceDataNode* target);
        static void CompareHierarchies(const InstanceDataNode* source, InstanceDataNode* target, Bytes& sourceBytes, Bytes& targetBytes,
            const ValueComparisonFunction& valueComparison, VQ::SerializeContext* context, const NewNodeCB& newNode,
            const RemovedNodeCB& removedNode, const ChangedNodeCB& changedNode);
        static void CompareHierarchies(const InstanceDataNode* source, InstanceDataNode* target,
            const ValueComparisonFunction& valueComparison, VQ::SerializeContext* context, const NewNodeCB& newNode,
            const RemovedNodeCB& removedNode, const ChangedNodeCB& changedNode);
        //! Makes the target objects equal to the source along the filter address (everything when empty).
        static bool CopyInstanceData(const InstanceDataNode* source, InstanceDataNode* target, VQ::SerializeContext* context,
            const ContainerChildNodeBeingRemovedCB& removing = {}, const ContainerChildNodeBeingCreatedCB& creating = {},
            const Address& filter = {});
        InstanceDataNode* FindNodeByAddress(const Address& address) const;
        //! The entries must appear in order on the path from the root, other nodes allowed between them.
        InstanceDataNode* FindNodeByPartialAddress(const Address& address) const;

        bool BeginNode(void* ptr, const VQ::Serialize::ClassData* classData, const VQ::Serialize::ClassElement* classElement,
            const DynamicEditDataProvider& provider);
        bool EndNode();
        void EnumerateUIElements(InstanceDataNode* node, const DynamicEditDataProvider& provider);
        //! Gives container elements and key/value pairs their labels and the attributes their container declares.
        void FixupEditData(InstanceDataNode* node, int siblingIdx);

    private:
        //! The copy once the pair has been found copyable all the way down.
        static bool CopyCheckedInstanceData(const InstanceDataNode* source, InstanceDataNode* target, VQ::SerializeContext* context,
            const ContainerChildNodeBeingRemovedCB& removing, const ContainerChildNodeBeingCreatedCB& creating, const Address& filter);
        void Enumerate(void* instance, const VQ::Uuid& typeId, const DynamicEditDataProvider& provider);
        //! What a node stores for a value the walk met: the value itself, or for a value
        //! held through a pointer the pointer's slot.
        void* InstanceAddress(void* value, const VQ::Serialize::ClassElement* classElement);
        //! Whether an object of that class is the instance of a node the walk is inside (a pointer loop).
        bool LeadsBackInto(const void* object, const VQ::Serialize::ClassData* classData) const;
        InstanceDataNode* MatchChild(const VQ::Serialize::ClassData* classData, const VQ::Serialize::ClassElement* classElement,
            const VQ::Edit::ElementData* editData);
        void AssignIdentifier(InstanceDataNode& node, void* ptr);
        static const VQ::Edit::ElementData* GroupOf(const InstanceDataNode& node);

        InstanceDataNode* m_curParentNode = nullptr;
        //! The element address a container handed out for the element being entered: for a
        //! container of pointers, the pointer's slot, which the enumeration itself does not pass on.
        void* m_containerSlot = nullptr;
        bool m_isMerging = false;
        bool m_nodeMismatch = false;
        int m_childIndexOverride = -1;
        VQStd::vector<VQStd::pair<void*, VQ::Uuid>> m_rootInstances;
        //! Edit data made for one node; the texts of its element point into its label.
        struct SupplementaryEditData
        {
            VQ::Edit::ElementData m_editElement;
            VQStd::string m_displayLabel;
            VQStd::vector<VQStd::unique_ptr<VQ::Attribute>> m_attributes;
        };
        SupplementaryEditData& NewRecord(const VQ::Edit::ElementData* copyOf);
        static VQStd::string ReadStringAttribute(const InstanceDataNode& node, VQ::u32 id);
        static bool ReadKeyLabel(const InstanceDataNode& key, VQStd::string& label);

        static bool ReadIndexedLabel(const InstanceDataNode& node, int index, VQStd::string& label);

        //! An object in the walk whose class hands out the edit data of the values below it.
        struct ClassProvider
        {
            VQ::Edit::EditDataProvider m_provider = nullptr;
            const InstanceDataNode* m_node = nullptr;
            const void* m_ownerInstance = nullptr;
        };
        VQStd::vector<ClassProvider> m_classProviders;

        VQStd::list<VQ::Serialize::ClassElement> m_elementCopies;
        VQStd::list<SupplementaryEditData> m_supplementaryEditData;
        VQStd::vector<VQStd::pair<void*, VQ::Uuid>> m_comparisonInstances;
        VQStd::vector<VQStd::unique_ptr<InstanceDataHierarchy>> m_comparisonHierarchies;
        ValueComparisonFunction m_valueComparisonFunction;
        VQ::u8 m_buildFlags = 0;
    };

    //! True when the multi-edit attribute reads false for the joining object or any instance of the node.
    bool MultiEditForbidden(VQ::Attribute* attribute, const InstanceDataNode& node, void* joining);

    template<class T>
    bool InstanceDataNode::ReadAttribute(VQ::AttributeId nameCrc, T& value, bool readChildAttributes) const
    {
        const InstanceDataNode* owner = this;
        VQ::Attribute* attribute = FindAttribute(nameCrc);
        if (readChildAttributes)
        {
            if (attribute && !attribute->DescribesChildren())
            {
                attribute = nullptr;
            }
        }
        else if (attribute && attribute->DescribesChildren())
        {
            attribute = nullptr;
        }
        if (!attribute && !readChildAttributes && m_parent)
        {
            attribute = m_parent->FindAttribute(nameCrc);
            owner = m_parent;
            if (attribute && !attribute->DescribesChildren())
            {
                attribute = nullptr;
            }
        }
        if (!attribute)
        {
            return false;
        }
        if (owner->m_instances.empty())
        {
            value = T{};
            return true;
        }
        T first{};
        if (!VQ::ReadAttributeValue(attribute, owner->GetInstance(0), first))
        {
            return false;
        }
        for (std::size_t i = 1; i < owner->m_instances.size(); ++i)
        {
            T other{};
            if (!VQ::ReadAttributeValue(attribute, owner->GetInstance(i), other) || !(other == first))
            {
                return false;
            }
        }
        value = first;
        return true;
    }
} // namespace VqToolsFramework

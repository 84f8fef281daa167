#pragma once
// Reads and writes the reflected properties of one object by a text path, for
// scripts and tools, with no user interface: the object's instance tree is
// flattened into a map from "Group|Name|Child" paths to tree nodes. The tree
// is built once, over the object as it is when the editor is made; the object
// must outlive the editor. One thread at a time.

#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/API/PropertyModificationRefreshLevel.h>

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <memory>
#include <optional>
#include <string_view>

namespace VQ::Data
{
    struct AssetId;
}

namespace VqToolsFramework
{
    class PropertyTreeEditor
    {
    public:
        VQ_RTTI(PropertyTreeEditor, "{704E727E-E941-47EE-9C70-065BC3AD66F3}")

        using PropertyAccessOutcome = VQ::Outcome<VQStd::any, VQStd::string>;

        PropertyTreeEditor(void* pointer, VQ::Uuid typeId);
        virtual ~PropertyTreeEditor() = default;
        PropertyTreeEditor(const PropertyTreeEditor&) = default;
        PropertyTreeEditor& operator=(const PropertyTreeEditor&) = default;

        VQStd::vector<VQStd::string> BuildPathsList() const;
        //! "path (class name,Visibility[,ReadOnly])" per entry.
        VQStd::vector<VQStd::string> BuildPathsListWithTypes();
        //! Limits the paths to what a property editor would show; a change rebuilds the map.
        void SetVisibleEnforcement(bool enforceVisiblity);
        VQStd::string GetPropertyType(std::string_view propertyPath);
        PropertyAccessOutcome GetProperty(std::string_view propertyPath);
        //! An empty value resets the property to its default. A number the property's type cannot hold (NaN,
        //! an infinity, out of range) fails with the reason and leaves the property as it was.
        PropertyAccessOutcome SetProperty(std::string_view propertyPath, const VQStd::any& value);
        bool CompareProperty(std::string_view propertyPath, const VQStd::any& value);
        bool HasAttribute(std::string_view propertyPath, std::string_view attribute);

        // Container properties, on the first instance only. Sequences take an index as the key
        // (any integer or floating-point number, fraction dropped; a negative, NaN or infinite one is
        // refused with the reason); sets and maps take a key of
        // exactly their key type, and values must hold exactly the element type. The paths of
        // added or removed elements are not listed until a new editor is made.
        bool IsContainer(std::string_view propertyPath) const;
        //! The element count as unsigned long long.
        PropertyAccessOutcome GetContainerCount(std::string_view propertyPath) const;
        PropertyAccessOutcome ResetContainer(std::string_view propertyPath);
        //! Sequences only; the same as AddContainerItem with no key.
        PropertyAccessOutcome AppendContainerItem(std::string_view propertyPath, const VQStd::any& value);
        //! A sequence ignores the key and appends the value.
        PropertyAccessOutcome AddContainerItem(std::string_view propertyPath, const VQStd::any& key, const VQStd::any& value);
        PropertyAccessOutcome RemoveContainerItem(std::string_view propertyPath, const VQStd::any& key);
        PropertyAccessOutcome UpdateContainerItem(std::string_view propertyPath, const VQStd::any& key, const VQStd::any& value);
        //! A copy of the element, or of a map's mapped value.
        PropertyAccessOutcome GetContainerItem(std::string_view propertyPath, const VQStd::any& key) const;

    private:
        struct ChangeNotification
        {
            InstanceDataNode* m_node = nullptr;
            VQ::Attribute* m_attribute = nullptr;
        };

        struct PropertyTreeEditorNode
        {
            std::optional<VQ::Attribute*> FindAttribute(VQ::Crc32 nameCrc) const;

            InstanceDataNode* m_nodePtr = nullptr;
            std::optional<VQStd::string> m_newName;
            VQStd::string m_parentPath;
            VQStd::vector<ChangeNotification> m_notifiers;
        };

        struct ContainerData
        {
            const PropertyTreeEditorNode* m_node = nullptr;
            VQ::Serialize::IDataContainer* m_container = nullptr;
            const VQ::Serialize::ClassElement* m_element = nullptr;
        };

        struct AssociatePairInfo
        {
            const VQ::Serialize::ClassData* m_pairClass = nullptr;
            const VQ::Serialize::ClassElement* m_keyElement = nullptr;
            const VQ::Serialize::ClassElement* m_valueElement = nullptr;
        };

        std::optional<ContainerData> FetchContainerData(std::string_view propertyPath) const;
        std::optional<AssociatePairInfo> MakeAssociatePair(const VQ::Serialize::ClassElement* element) const;
        //! Copies `value` into `storage` when it holds exactly `element`'s type; false otherwise.
        bool CloneInto(void* storage, const VQ::Serialize::ClassElement* element, const VQStd::any& value) const;

        std::optional<PropertyTreeEditorNode> FetchPropertyTreeEditorNode(std::string_view propertyPath);
        bool IsPropertyTreeEditorNodeHidden(const PropertyTreeEditorNode& node) const;
        void PopulateNodeMap(InstanceDataNode::NodeContainer& nodeList, std::string_view previousPath = {});
        //! Forgets the values below `node`, for this editor and every copy sharing its tree: an edit of the container or a
        //! write of the whole value may have moved or freed them, and neither the tree nor the map is rebuilt, so an entry
        //! left behind, or one a later rebuild of a map made from the tree, would reach storage that is gone.
        void ForgetEntriesBelow(const InstanceDataNode& node);
        //! The same after a write of the whole value of `node`: the fields of an object are written where they are, so
        //! only what sits in its containers or behind its pointers is forgotten.
        void ForgetEntriesMovedByWrite(const InstanceDataNode& node);
        bool IsForgotten(const InstanceDataNode* node) const { return m_forgotten->count(node) != 0; }
        //! The map's entry for the path, unless its value was forgotten.
        VQStd::unordered_map<VQStd::string, PropertyTreeEditorNode>::const_iterator FindEntry(std::string_view propertyPath) const;
        //! The same for the values inside each element of a container, whose own entries stay valid when an element is
        //! replaced in place.
        void ForgetEntriesBelowElements(const InstanceDataNode& container);
        void HandleChangeNotifyAttribute(VQ::Attribute* attribute, InstanceDataNode* node, VQStd::vector<ChangeNotification>& notifiers);
        PropertyModificationRefreshLevel PropertyNotify(const PropertyTreeEditorNode& node, std::size_t index = 0);
        //! The value to write as `toType`: the source itself for equal types, else a converted copy kept in `convertedValue`, else
        //! null. A number the target type cannot hold (NaN, an infinity, out of range) gives null and says why in `refusal`.
        void* HandleTypeConversion(
            VQ::Uuid fromType, VQ::Uuid toType, const void* sourceValuePtr, VQStd::any& convertedValue, VQStd::string& refusal);
        template<typename T>
        void* HandleTypeConversion(const void* sourceValuePtr, VQ::Uuid toType, VQStd::any& convertedValue, VQStd::string& refusal);
        bool SetSimpleAssetPath(const VQ::Data::AssetId& assetId, const PropertyTreeEditorNode& node);
        bool SetAssetData(const VQ::Data::AssetId& assetId, const PropertyTreeEditorNode& node);

        VQ::SerializeContext* m_serializeContext = nullptr;
        std::shared_ptr<InstanceDataHierarchy> m_instanceDataHierarchy;
        VQStd::unordered_map<VQStd::string, PropertyTreeEditorNode> m_nodeMap;
        std::shared_ptr<VQStd::unordered_set<const InstanceDataNode*>> m_forgotten =
            std::make_shared<VQStd::unordered_set<const InstanceDataNode*>>();
        bool m_visibleEnforcement = false;
    };
} // namespace VqToolsFramework

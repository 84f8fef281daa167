/*
 * Reads, writes and compares the properties of one reflected object by text path, with the steps
 * joined by "|". The constructor builds an instance hierarchy over the object and flattens it into
 * a map from path to node, where the calls that take a path look it up. A read copies the value
 * out; a write converts the given value to the property's type, stores it in the node's instances
 * and runs the change handlers of the node and of its enclosing entries. Since a write can move or
 * destroy what lies below a property, nodes whose memory may be gone are recorded as forgotten,
 * and their entries are dropped and stay out when the map is filled again. Visibility enforcement
 * decides which nodes get an entry, and is checked once more when a property is read, written or
 * compared.
 */
#include <VqToolsFramework/PropertyTreeEditor/PropertyTreeEditor.h>

#include <VqToolsFramework/UI/PropertyEditor/PropertyChangeNotification.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <VqFramework/Asset/SimpleAsset.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/RTTI/AttributeReader.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr VQ::u32 ChangeNotifyId = 0xf793bc19;
        constexpr VQ::u32 ReadOnlyId = 0x3c5ecbf8;

        // A value outside the four cases gives an empty text, never null, so the result can be
        // appended unchecked.
        const char* VisibilityName(NodeDisplayVisibility visibility)
        {
            switch (visibility)
            {
            case NodeDisplayVisibility::NotVisible:
                return "NotVisible";
            case NodeDisplayVisibility::Visible:
                return "Visible";
            case NodeDisplayVisibility::ShowChildrenOnly:
                return "ShowChildrenOnly";
            case NodeDisplayVisibility::HideChildren:
                return "HideChildren";
            }
            return "";
        }

        //! A script's number as the property's type; a value the type cannot hold is refused rather than wrapped.
        template<class To, class From>
        VQ::NumberConversion::Checked<To> ConvertNumber(From source)
        {
            // Integer targets take the checked path: 300 for an unsigned char is an error, not the
            // 44 that a plain cast would leave.
            if constexpr (!std::is_same_v<To, float>)
            {
                return VQ::NumberConversion::ToInteger<To>(source);
            }
            else if constexpr (std::is_same_v<From, double>)
            {
                return VQ::NumberConversion::ToFloat(source);
            }
            else
            {
                // A whole number is never refused for a float, but it may lose digits: 16777217
                // becomes 16777216, because a float keeps 24 significant bits.
                return VQ::NumberConversion::Checked<float>::Success(static_cast<float>(source));
            }
        }

        // Null class data, or a class registered without RTTI, counts as not of the kind, so
        // callers need no check of their own.
        bool IsKindOf(const VQ::Serialize::ClassData* classData, const VQ::Uuid& typeId)
        {
            return classData && classData->m_azRtti && classData->m_azRtti->IsTypeOf(typeId);
        }

        // Tests against the common base, so every reference class derived from it matches,
        // whatever asset type it refers to.
        bool IsSimpleAssetReference(const VQ::Serialize::ClassData* classData)
        {
            return IsKindOf(classData, VQ::VqTypeInfo<VqFramework::SimpleAssetReferenceBase>::Uuid());
        }

        //! Whether the class is one of the asset reference template's specializations.
        bool IsAssetReference(const VQ::Serialize::ClassData* classData)
        {
            VQ::SerializeContext* context = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
            VQ::GenericClassInfo* assetInfo = VQ::SerializeGenericTypeInfo<VQ::Data::Asset<VQ::Data::AssetData>>::GetGenericInfo();
            // Each specialization has a type id of its own, so the class is first resolved to its
            // generic info and then the id of the template is compared with that of
            // Asset<AssetData>. Without a serialize context, or for a class that is not generic,
            // the answer is false.
            VQ::GenericClassInfo* info = (context && classData) ? context->FindGenericClassInfo(classData->m_typeId) : nullptr;
            return info && assetInfo && info->GetGenericTypeId() == assetInfo->GetGenericTypeId();
        }

        // An empty path skips the catalog and gives a default id, which is also what remains when
        // nothing answers the broadcast.
        VQ::Data::AssetId AssetIdOfPath(const VQStd::string& path)
        {
            VQ::Data::AssetId id;
            if (!path.empty())
            {
                VQ::Data::AssetCatalogRequestBus::BroadcastResult(
                    id, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath, path.c_str(), VQ::Data::AssetType(), false);
            }
            return id;
        }

        // A value that holds something other than an AssetId is simply not the same asset. Only
        // the guid and the sub id are compared.
        bool SameAsset(const VQ::Data::AssetId& id, const VQStd::any& value)
        {
            const auto* given = VQStd::any_cast<VQ::Data::AssetId>(&value);
            return given && given->m_guid == id.m_guid && given->m_subId == id.m_subId;
        }

    } // namespace

    // The hierarchy refers to the caller's object instead of copying it, so the object must stay
    // alive while properties are read or written through the editor. The context comes first
    // because the build needs it; without one the hierarchy stays null and the map empty, so each
    // later lookup reports an unknown path.
    PropertyTreeEditor::PropertyTreeEditor(void* pointer, VQ::Uuid typeId)
    {
        VQ::ComponentApplicationBus::BroadcastResult(m_serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        if (!m_serializeContext)
        {
            VQ_Error("Editor", false, "Serialize context not available");
            return;
        }
        m_instanceDataHierarchy = std::make_shared<InstanceDataHierarchy>();
        m_instanceDataHierarchy->AddRootInstance(pointer, typeId);
        m_instanceDataHierarchy->Build(m_serializeContext, 0, {}, nullptr);
        // The map entries hold bare pointers to nodes that the hierarchy owns, so the hierarchy
        // has to be kept for as long as the map is used.
        PopulateNodeMap(m_instanceDataHierarchy->GetChildren());
    }

    // Deprecated names have entries of their own and are listed next to the current ones. The map
    // is unordered, so callers must not rely on the order of the paths.
    VQStd::vector<VQStd::string> PropertyTreeEditor::BuildPathsList() const
    {
        VQStd::vector<VQStd::string> paths;
        paths.reserve(m_nodeMap.size());
        for (const auto& [path, node] : m_nodeMap)
        {
            if (!IsForgotten(node.m_nodePtr))
            {
                paths.push_back(path);
            }
        }
        return paths;
    }

    // One line for each path in the form "Config|Speed (float,Visible)", with ",ReadOnly" ahead of
    // the closing bracket where it applies.
    VQStd::vector<VQStd::string> PropertyTreeEditor::BuildPathsListWithTypes()
    {
        VQStd::vector<VQStd::string> paths;
        paths.reserve(m_nodeMap.size());
        for (const auto& [path, node] : m_nodeMap)
        {
            const InstanceDataNode* data = node.m_nodePtr;
            if (IsForgotten(data))
            {
                continue;
            }
            // The class metadata needs no null check, since PopulateNodeMap enters only nodes that
            // have it; the name inside it may still be null.
            VQStd::string line = path + " (" + (data->GetClassMetadata()->m_name ? data->GetClassMetadata()->m_name : "") + ","
                + VisibilityName(CalculateNodeDisplayVisibility(*data, false));
            bool readOnly = false;
            // The attribute's presence is not enough, because it can also read as false. It is
            // evaluated on the first instance, so a node without instances must be ruled out
            // before GetInstance(0).
            if (VQ::Attribute* attribute = data->FindAttribute(VQ::AttributeId(ReadOnlyId));
                attribute && data->GetNumInstances() && VQ::ReadAttributeValue(attribute, data->GetInstance(0), readOnly) && readOnly)
            {
                line += ",ReadOnly";
            }
            paths.push_back(line + ")");
        }
        return paths;
    }

    void PropertyTreeEditor::SetVisibleEnforcement(bool enforceVisiblity)
    {
        if (enforceVisiblity == m_visibleEnforcement)
        {
            return;
        }
        // The filter works while the map is filled, so a changed setting needs a full refill.
        // Forgotten nodes are skipped again during that refill, as the hierarchy itself is not
        // rebuilt and still contains them.
        m_visibleEnforcement = enforceVisiblity;
        m_nodeMap.clear();
        if (m_instanceDataHierarchy)
        {
            PopulateNodeMap(m_instanceDataHierarchy->GetChildren());
        }
    }

    VQStd::string PropertyTreeEditor::GetPropertyType(std::string_view propertyPath)
    {
        // Goes to the map directly, without the visibility check of FetchPropertyTreeEditorNode,
        // so a node that became hidden after the map was filled still tells its type.
        const auto found = FindEntry(propertyPath);
        if (found == m_nodeMap.end())
        {
            VQ_Warning("PropertyTreeEditor", false, "GetPropertyType - path provided was not found in tree.");
            return {};
        }
        // Only an entry made for a deprecated name carries a new name. Such a path keeps working
        // and leads to the same node; the warning tells the caller which name to use.
        if (found->second.m_newName)
        {
            VQ_Warning("PropertyTreeEditor", false, "GetPropertyType - This path is deprecated; property name has been changed to %s.",
                found->second.m_newName->c_str());
        }
        const char* name = found->second.m_nodePtr->GetClassMetadata()->m_name;
        return name ? name : "";
    }

    // The result is a detached copy, so changing it does not touch the property. Both kinds of
    // asset reference come back as an AssetId, the same form that SetProperty accepts for them.
    PropertyTreeEditor::PropertyAccessOutcome PropertyTreeEditor::GetProperty(std::string_view propertyPath)
    {
        std::optional<PropertyTreeEditorNode> node = FetchPropertyTreeEditorNode(propertyPath);
        if (!node)
        {
            return PropertyAccessOutcome::Failure("GetProperty - path provided was not found in tree.");
        }
        if (node->m_newName)
        {
            VQ_Warning("PropertyTreeEditor", false, "GetProperty - This path [ %.*s ] is deprecated; property name has been changed to %s.",
                int(propertyPath.size()), propertyPath.data(), node->m_newName->c_str());
        }
        const VQ::Serialize::ClassData* classData = node->m_nodePtr->GetClassMetadata();
        VQ::Uuid typeId = classData->m_typeId;
        // A type with an underlying one, such as an enumeration, is read as that underlying type,
        // so the caller receives a plain number. The cast check keeps the property's own type
        // where the serializer knows no way between the two.
        const VQ::Uuid underlying = m_serializeContext->GetUnderlyingTypeId(typeId);
        if (underlying != typeId && m_serializeContext->CanDowncast(typeId, underlying))
        {
            typeId = underlying;
        }
        void* value = nullptr;
        // Disagreeing instances still give the first one's value; only a failed cast fails the read.
        if (!node->m_nodePtr->ReadRaw(value, typeId) && !value)
        {
            VQ_Warning("PropertyTreeEditor", false, "GetProperty - path provided [ %.*s ] was found, but read operation failed.",
                int(propertyPath.size()), propertyPath.data());
            return PropertyAccessOutcome::Failure("GetProperty - path provided was found, but read operation failed.");
        }
        // Both reference checks must come before the general clone below, which would hand out the
        // reference object itself instead of an id. This kind stores a path, so the id has to be
        // asked from the catalog.
        if (IsSimpleAssetReference(classData))
        {
            const auto* reference = static_cast<VqFramework::SimpleAssetReferenceBase*>(
                m_serializeContext->DownCast(value, typeId, VQ::VqTypeInfo<VqFramework::SimpleAssetReferenceBase>::Uuid(), classData->m_azRtti));
            return PropertyAccessOutcome::Success(VQStd::any(reference ? AssetIdOfPath(reference->GetAssetPath()) : VQ::Data::AssetId()));
        }
        if (IsAssetReference(classData))
        {
            return PropertyAccessOutcome::Success(VQStd::any(static_cast<VQ::Data::Asset<VQ::Data::AssetData>*>(value)->GetId()));
        }
        // The new value provides storage of the right type and the clone fills it in place. A type
        // for which no such storage can be made ends in the failure below.
        VQStd::any result = m_serializeContext->CreateAny(typeId);
        if (void* target = VQ::Serialize::GetAnyValueAddress(result))
        {
            m_serializeContext->CloneObjectInplace(target, value, typeId);
            return PropertyAccessOutcome::Success(result);
        }
        VQ_Warning("PropertyTreeEditor", false, "GetProperty - path provided [ %.*s ] was found, but read operation failed.",
            int(propertyPath.size()), propertyPath.data());
        return PropertyAccessOutcome::Failure("GetProperty - path provided was found, but read operation failed.");
    }

    // Takes one of three ways: an empty value resets the property, an AssetId sets an asset
    // reference, and everything else goes through type conversion. On success the outcome holds
    // the value as it was given, not the converted one.
    PropertyTreeEditor::PropertyAccessOutcome PropertyTreeEditor::SetProperty(std::string_view propertyPath, const VQStd::any& value)
    {
        // This is a copy of the map entry. The handlers run by PropertyNotify may write through
        // this editor and erase entries, which would leave a reference into the map dangling.
        std::optional<PropertyTreeEditorNode> node = FetchPropertyTreeEditorNode(propertyPath);
        if (!node)
        {
            return PropertyAccessOutcome::Failure("SetProperty - path provided was not found in tree.");
        }
        if (node->m_newName)
        {
            VQ_Warning("PropertyTreeEditor", false, "SetProperty - This path [ %.*s ] is deprecated; property name has been changed to %s.",
                int(propertyPath.size()), propertyPath.data(), node->m_newName->c_str());
        }
        InstanceDataNode* data = node->m_nodePtr;
        const VQ::Serialize::ClassData* classData = data->GetClassMetadata();
        const VQ::Uuid classType = classData->m_typeId;

        // An empty value means "back to default": an asset reference gets a null id, and other
        // types are overwritten with a freshly created object of their class.
        if (!value.has_value())
        {
            if (IsSimpleAssetReference(classData))
            {
                SetSimpleAssetPath(VQ::Data::AssetId(), *node);
            }
            else if (IsAssetReference(classData))
            {
                SetAssetData(VQ::Data::AssetId(), *node);
            }
            else
            {
                VQStd::any fresh = m_serializeContext->CreateAny(classType);
                if (const void* defaults = VQ::Serialize::GetAnyValueAddress(fresh))
                {
                    data->WriteRaw(defaults, classType);
                }
            }
            PropertyNotify(*node, 0);
            ForgetEntriesMovedByWrite(*data);
            return PropertyAccessOutcome::Success(value);
        }

        // An AssetId is special only for the two reference kinds. For a property whose own type is
        // AssetId neither branch matches, and the value is written below as one of equal type.
        if (const auto* assetId = VQStd::any_cast<VQ::Data::AssetId>(&value))
        {
            if (IsSimpleAssetReference(classData))
            {
                // The setter returns false when the node has no instances; nothing was changed
                // then, so no handler is run.
                if (SetSimpleAssetPath(*assetId, *node))
                {
                    PropertyNotify(*node, 0);
                }
                return PropertyAccessOutcome::Success(value);
            }
            if (IsAssetReference(classData))
            {
                if (SetAssetData(*assetId, *node))
                {
                    PropertyNotify(*node, 0);
                }
                return PropertyAccessOutcome::Success(value);
            }
        }

        // The pointer to write leads either into this copy or into `converted`, so both must live
        // until WriteRaw has returned.
        VQStd::any given = value;
        const VQ::Uuid valueType = VQ::Serialize::GetAnyTypeId(given);
        const void* source = VQ::Serialize::GetAnyValueAddress(given);
        VQStd::any converted;
        VQStd::string refusal;
        const void* toWrite = source ? HandleTypeConversion(valueType, classType, source, converted, refusal) : nullptr;
        const VQ::Uuid underlying = m_serializeContext->GetUnderlyingTypeId(classType);
        // The first attempt finds no conversion to an enumeration's own type id, so the number is
        // tried against the underlying type. For an enumeration over unsigned char, a long long 3
        // fails the first attempt without a refusal and is stored as an unsigned char by the
        // second. A refusal means that a conversion existed and the value did not fit, so there is
        // nothing more to try.
        if (!toWrite && refusal.empty() && !underlying.IsNull() && underlying != classType && source)
        {
            // An enumeration shares its underlying type's bytes.
            toWrite = HandleTypeConversion(valueType, underlying, source, converted, refusal);
        }
        if (toWrite)
        {
            data->WriteRaw(toWrite, classType);
            PropertyNotify(*node, 0);
            // The write may have given container elements and pointed-to objects new addresses, so
            // the entries for them must not be used again.
            ForgetEntriesMovedByWrite(*data);
            return PropertyAccessOutcome::Success(value);
        }
        // A refusal text separates a value out of range from a type without a conversion, so the
        // caller learns which of the two it was.
        if (!refusal.empty())
        {
            const VQStd::string error = "SetProperty - value does not fit the property's type: " + refusal;
            VQ_Warning("PropertyTreeEditor", false, "%s", error.c_str());
            return PropertyAccessOutcome::Failure(error);
        }
        VQ_Warning("PropertyTreeEditor", false, "SetProperty - value type cannot be converted to the property's type.");
        return PropertyAccessOutcome::Failure("SetProperty - value type cannot be converted to the property's type.");
    }

    // False stands for an unknown or hidden path, a failed read and an unsuitable value as well as
    // for a real difference; only the warnings tell these apart.
    bool PropertyTreeEditor::CompareProperty(std::string_view propertyPath, const VQStd::any& value)
    {
        std::optional<PropertyTreeEditorNode> node = FetchPropertyTreeEditorNode(propertyPath);
        if (!node)
        {
            return false;
        }
        if (node->m_newName)
        {
            VQ_Warning("PropertyTreeEditor", false, "CompareProperty - This path [ %.*s ] is deprecated; property name has been changed to %s.",
                int(propertyPath.size()), propertyPath.data(), node->m_newName->c_str());
        }
        const VQ::Serialize::ClassData* classData = node->m_nodePtr->GetClassMetadata();
        void* current = nullptr;
        // As in GetProperty, instances that disagree do not fail the read: the first one's value
        // is compared.
        if (!node->m_nodePtr->ReadRaw(current, classData->m_typeId) && !current)
        {
            VQ_Warning("PropertyTreeEditor", false, "CompareProperty - path provided [ %.*s ] was found, but read operation failed.",
                int(propertyPath.size()), propertyPath.data());
            return false;
        }
        if (IsSimpleAssetReference(classData))
        {
            const auto* reference = static_cast<VqFramework::SimpleAssetReferenceBase*>(m_serializeContext->DownCast(
                current, classData->m_typeId, VQ::VqTypeInfo<VqFramework::SimpleAssetReferenceBase>::Uuid(), classData->m_azRtti));
            // The stored path is turned into an id before comparing, so the given value has to be
            // an AssetId; a path given as text does not match.
            return reference && SameAsset(AssetIdOfPath(reference->GetAssetPath()), value);
        }
        if (IsAssetReference(classData))
        {
            return SameAsset(static_cast<VQ::Data::Asset<VQ::Data::AssetData>*>(current)->GetId(), value);
        }
        VQStd::any given = value;
        VQStd::any converted;
        const void* source = VQ::Serialize::GetAnyValueAddress(given);
        VQStd::string refusal;
        const void* comparable =
            HandleTypeConversion(VQ::Serialize::GetAnyTypeId(given), classData->m_typeId, source, converted, refusal);
        if (!comparable)
        {
            VQ_Warning("PropertyTreeEditor", false, "CompareProperty - value type cannot be converted to the property's type.");
            return false;
        }
        // The comparison is left to the class's serializer. A class without one never compares
        // equal, whatever the two values hold.
        return classData->m_serializer && classData->m_serializer->CompareValueData(current, comparable);
    }

    // Uses the map entry as it stands and does not apply the visibility check, so attributes of a
    // node that has since become hidden can still be queried.
    bool PropertyTreeEditor::HasAttribute(std::string_view propertyPath, std::string_view attribute)
    {
        const auto found = FindEntry(propertyPath);
        if (found == m_nodeMap.end())
        {
            VQ_Warning("PropertyTreeEditor", false, "HasAttribute - path provided [ %.*s ] was not found in tree.", int(propertyPath.size()),
                propertyPath.data());
            return false;
        }
        const VQ::Crc32 id = attribute.empty() ? VQ::Crc32() : VQ::Crc32(attribute.data(), attribute.size(), true);
        return found->second.FindAttribute(id).has_value();
    }

    // A missing attribute gives an empty optional and never one that holds null, so has_value()
    // alone answers whether it exists.
    std::optional<VQ::Attribute*> PropertyTreeEditor::PropertyTreeEditorNode::FindAttribute(VQ::Crc32 nameCrc) const
    {
        if (!m_nodePtr)
        {
            VQ_Error("Editor", false, "Null m_nodePtr has no attributes.");
            return std::nullopt;
        }
        if (VQ::Attribute* attribute = m_nodePtr->FindAttribute(VQ::AttributeId(nameCrc)))
        {
            return attribute;
        }
        return std::nullopt;
    }

    std::optional<PropertyTreeEditor::PropertyTreeEditorNode> PropertyTreeEditor::FetchPropertyTreeEditorNode(std::string_view propertyPath)
    {
        const auto found = FindEntry(propertyPath);
        if (found == m_nodeMap.end())
        {
            VQ_Warning("PropertyTreeEditor", false, "Property path provided [ %.*s ] was not found in tree.", int(propertyPath.size()),
                propertyPath.data());
            return std::nullopt;
        }
        // Filtering while the map is filled is not enough: visibility may have changed since, and
        // a ShowChildrenOnly node still gets an entry under its deprecated name. Callers receive
        // the same empty result as for an unknown path.
        if (m_visibleEnforcement && IsPropertyTreeEditorNodeHidden(found->second))
        {
            // A hidden property is an expected result, so it is logged only from trace level 3 up,
            // while an unknown path always gives a warning.
            if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
            {
                VQ_Printf("PropertyTreeEditor", "Property path provided [ %.*s ] is hidden.", int(propertyPath.size()), propertyPath.data());
            }
            return std::nullopt;
        }
        return found->second;
    }

    // Asks about the node itself, not its children. ShowChildrenOnly therefore counts as hidden,
    // and HideChildren does not.
    bool PropertyTreeEditor::IsPropertyTreeEditorNodeHidden(const PropertyTreeEditorNode& node) const
    {
        const NodeDisplayVisibility visibility = CalculateNodeDisplayVisibility(*node.m_nodePtr, false);
        return visibility == NodeDisplayVisibility::NotVisible || visibility == NodeDisplayVisibility::ShowChildrenOnly;
    }

    // Walks the tree depth first, handing each node's path down to its children. With "Config" as
    // the previous path, a property "Color" in the group "Light" is entered as
    // "Config|Light|Color". The previous path is stored as the parent path without the group, so
    // that PropertyNotify finds the enclosing entry by it.
    void PropertyTreeEditor::PopulateNodeMap(InstanceDataNode::NodeContainer& nodeList, std::string_view previousPath)
    {
        for (InstanceDataNode& node : nodeList)
        {
            VQStd::string path(previousPath);
            VQStd::vector<ChangeNotification> notifiers;
            const VQ::Edit::ElementData* edit = node.GetElementEditMetadata();
            // A node without edit data adds no step: its children continue from the same previous
            // path, as if they belonged to the node above.
            if (!edit)
            {
                PopulateNodeMap(node.GetChildren(), previousPath);
                continue;
            }
            if (!edit->m_name)
            {
                VQ_Warning("PropertyTreeEditor", false, "Found ElementData with no name on node \"%s\" with path\"%.*s\", skipping.",
                    node.GetElementMetadata() && node.GetElementMetadata()->m_name ? node.GetElementMetadata()->m_name : "",
                    int(previousPath.size()), previousPath.data());
                PopulateNodeMap(node.GetChildren(), previousPath);
                continue;
            }
            if (!path.empty())
            {
                path += "|";
            }
            if (const VQ::Edit::ElementData* group = node.GetGroupElementMetadata(); group && group->m_description)
            {
                path += group->m_description;
                path += "|";
            }

            bool add = true;
            bool visitChildren = true;
            bool skipName = false;
            if (m_visibleEnforcement)
            {
                // NotVisible cuts off the whole branch, HideChildren keeps the node and stops
                // there, and ShowChildrenOnly drops the node but goes on below it without its
                // name. A ShowChildrenOnly node "Settings" at the top with a child "Speed" thus
                // gives just "Speed".
                switch (CalculateNodeDisplayVisibility(node, false))
                {
                case NodeDisplayVisibility::NotVisible:
                    add = false;
                    visitChildren = false;
                    break;
                case NodeDisplayVisibility::ShowChildrenOnly:
                    add = false;
                    skipName = true;
                    break;
                case NodeDisplayVisibility::HideChildren:
                    visitChildren = false;
                    break;
                case NodeDisplayVisibility::Visible:
                    break;
                }
                if (!add && !visitChildren)
                {
                    continue;
                }
            }
            if (!skipName)
            {
                path += edit->m_name;
            }
            // Collected before the entries are made, because the current and the deprecated name
            // each get a copy of the same list.
            if (VQ::Attribute* notify = edit->FindAttribute(VQ::AttributeId(ChangeNotifyId)))
            {
                HandleChangeNotifyAttribute(notify, &node, notifiers);
            }
            // This check upholds what the rest of the class relies on: an entry's node has class
            // metadata. It also keeps forgotten nodes from returning when SetVisibleEnforcement
            // fills the map again.
            if (node.GetClassMetadata() && !IsForgotten(&node))
            {
                if (add)
                {
                    // emplace leaves an existing entry alone, so when two nodes produce the same
                    // path the first one visited keeps it.
                    m_nodeMap.emplace(path, PropertyTreeEditorNode{ &node, std::nullopt, VQStd::string(previousPath), notifiers });
                }
                if (edit->m_deprecatedName && *edit->m_deprecatedName)
                {
                    // The alias is built from the previous path and the old name only. If "Color"
                    // in the group "Light" below "Config" was once "Tint", the entries are
                    // "Config|Light|Color" and "Config|Tint".
                    VQStd::string alias(previousPath);
                    if (!alias.empty())
                    {
                        alias += "|";
                    }
                    alias += edit->m_deprecatedName;
                    m_nodeMap.emplace(alias, PropertyTreeEditorNode{ &node, VQStd::string(edit->m_name), VQStd::string(previousPath), notifiers });
                }
            }
            if (visitChildren)
            {
                PopulateNodeMap(node.GetChildren(), path);
            }
        }
    }

    void PropertyTreeEditor::HandleChangeNotifyAttribute(VQ::Attribute* attribute, InstanceDataNode* node, VQStd::vector<ChangeNotification>& notifiers)
    {
        // The handler may belong to a class further out than the property, so the node to call it
        // on is resolved once here and stored with the attribute. Without a matching node the
        // attribute is not recorded.
        if (InstanceDataNode* target = FindNotificationTarget(node, ChangeNotifyOwningClass(attribute)))
        {
            notifiers.push_back({ target, attribute });
        }
    }

    // Forgets all descendants but not the node itself. The nodes stay in the hierarchy; their
    // addresses are recorded so that later lookups and refills pass them over.
    void PropertyTreeEditor::ForgetEntriesBelow(const InstanceDataNode& node)
    {
        VQStd::vector<const InstanceDataNode*> pending{ &node };
        while (!pending.empty())
        {
            const InstanceDataNode* current = pending.back();
            pending.pop_back();
            for (const InstanceDataNode& child : current->GetChildren())
            {
                m_forgotten->insert(&child);
                pending.push_back(&child);
            }
        }
        // Entries are matched by node and not by path, so a deprecated name disappears together
        // with the current one. erase returns the next iterator, which keeps the loop valid.
        for (auto entry = m_nodeMap.begin(); entry != m_nodeMap.end();)
        {
            entry = IsForgotten(entry->second.m_nodePtr) ? m_nodeMap.erase(entry) : std::next(entry);
        }
    }

    // Separates what stays in place after a write from what may have moved. For an object with a
    // float and a list of three elements, the entries of the float and of the list remain, while
    // those of the three elements and everything below them go.
    void PropertyTreeEditor::ForgetEntriesMovedByWrite(const InstanceDataNode& node)
    {
        VQStd::vector<const InstanceDataNode*> moved;
        VQStd::vector<const InstanceDataNode*> pending{ &node };
        while (!pending.empty())
        {
            const InstanceDataNode* current = pending.back();
            pending.pop_back();
            const bool container = current->GetClassMetadata() && current->GetClassMetadata()->m_container;
            for (const InstanceDataNode& child : current->GetChildren())
            {
                // Container elements and objects held by pointer live in storage of their own,
                // which a write may replace. Other children lie inside their parent's memory, so
                // they keep their address and the search goes on below them.
                const bool heldByPointer =
                    child.GetElementMetadata() && (child.GetElementMetadata()->m_flags & VQ::Serialize::ClassElement::FLG_POINTER);
                (container || heldByPointer ? moved : pending).push_back(&child);
            }
        }
        for (const InstanceDataNode* gone : moved)
        {
            // ForgetEntriesBelow leaves out the node it is given, so the moved node has to be
            // recorded separately.
            m_forgotten->insert(gone);
            ForgetEntriesBelow(*gone);
        }
        for (auto entry = m_nodeMap.begin(); entry != m_nodeMap.end();)
        {
            entry = IsForgotten(entry->second.m_nodePtr) ? m_nodeMap.erase(entry) : std::next(entry);
        }
    }

    // An entry whose node is forgotten counts as not found even while it is still in the map, so
    // callers need to compare only with end().
    VQStd::unordered_map<VQStd::string, PropertyTreeEditor::PropertyTreeEditorNode>::const_iterator PropertyTreeEditor::FindEntry(
        std::string_view propertyPath) const
    {
        const auto found = m_nodeMap.find(VQStd::string(propertyPath));
        return found != m_nodeMap.end() && IsForgotten(found->second.m_nodePtr) ? m_nodeMap.cend() : found;
    }

    // The container's direct elements keep their entries; only what lies below each of them is
    // forgotten.
    void PropertyTreeEditor::ForgetEntriesBelowElements(const InstanceDataNode& container)
    {
        for (const InstanceDataNode& element : container.GetChildren())
        {
            ForgetEntriesBelow(element);
        }
    }

    // Runs the node's handlers on every instance of their owner, then climbs through the parent
    // paths: a change at "A|B|C" notifies C, then "A|B", then "A". The strongest refresh level met
    // on the way is returned, or RefreshNone if no handler ran. The node passed in must not be a
    // reference into the map, since handlers may erase entries.
    PropertyModificationRefreshLevel PropertyTreeEditor::PropertyNotify(const PropertyTreeEditorNode& node, std::size_t index)
    {
        PropertyModificationRefreshLevel level = RefreshNone;
        for (const ChangeNotification& notifier : node.m_notifiers)
        {
            InstanceDataNode* owner = NotificationInstanceNode(notifier.m_node);
            if (!owner)
            {
                continue;
            }
            for (std::size_t i = 0; i < owner->GetNumInstances(); ++i)
            {
                level = std::max(level, InvokeChangeNotification(notifier.m_attribute, owner->GetInstance(i), index, *owner));
            }
        }
        if (!node.m_parentPath.empty())
        {
            // The climb ends at the first enclosing path without an entry, for example one left
            // out by visibility enforcement.
            if (const auto parent = m_nodeMap.find(node.m_parentPath); parent != m_nodeMap.end())
            {
                // A copy: a handler that writes through this editor may drop the entry while its handlers run.
                const PropertyTreeEditorNode enclosing = parent->second;
                level = std::max(level, PropertyNotify(enclosing, index));
            }
        }
        return level;
    }

    // Converts from the number type T to the type named by the id. The result lives in
    // `convertedValue`, so the returned pointer is valid only while that stays alive and
    // unchanged.
    template<typename T>
    void* PropertyTreeEditor::HandleTypeConversion(const void* sourceValuePtr, VQ::Uuid toType, VQStd::any& convertedValue, VQStd::string& refusal)
    {
        const T source = *static_cast<const T*>(sourceValuePtr);
        // A failed check passes its error on as the refusal and returns null. On success the
        // pointer is fetched with exactly the type just stored, because any_cast gives null for
        // another one.
        auto store = [&convertedValue, &refusal](const auto& checked) -> void*
        {
            if (!checked)
            {
                refusal = checked.GetError();
                return nullptr;
            }
            using Value = std::decay_t<decltype(checked.GetValue())>;
            convertedValue = checked.GetValue();
            return VQStd::any_cast<Value>(&convertedValue);
        };
        if (toType == VQ::VqTypeInfo<float>::Uuid())
        {
            return store(ConvertNumber<float>(source));
        }
        if (toType == VQ::VqTypeInfo<unsigned int>::Uuid())
        {
            return store(ConvertNumber<unsigned int>(source));
        }
        if (toType == VQ::VqTypeInfo<int>::Uuid())
        {
            return store(ConvertNumber<int>(source));
        }
        if (toType == VQ::VqTypeInfo<unsigned short>::Uuid())
        {
            return store(ConvertNumber<unsigned short>(source));
        }
        if (toType == VQ::VqTypeInfo<short>::Uuid())
        {
            return store(ConvertNumber<short>(source));
        }
        if (toType == VQ::VqTypeInfo<unsigned char>::Uuid())
        {
            return store(ConvertNumber<unsigned char>(source));
        }
        if (toType == VQ::VqTypeInfo<signed char>::Uuid())
        {
            return store(ConvertNumber<signed char>(source));
        }
        // The target is none of the listed types. The refusal stays empty, which SetProperty takes
        // as leave to try the underlying type.
        return nullptr;
    }

    // Chooses the conversion by the type of the given value. Null with an empty refusal means that
    // no conversion exists; null with a text means that the value did not fit.
    void* PropertyTreeEditor::HandleTypeConversion(
        VQ::Uuid fromType, VQ::Uuid toType, const void* sourceValuePtr, VQStd::any& convertedValue, VQStd::string& refusal)
    {
        // Equal types need no conversion, whether they are numbers or not: the source itself is
        // returned and `convertedValue` stays untouched. The const is cast away only to fit the
        // return type, so callers must treat the result as read-only.
        if (fromType == toType)
        {
            return const_cast<void*>(sourceValuePtr);
        }
        VQ_Assert(sourceValuePtr, "Invalid pointer to the source value");
        if (!sourceValuePtr)
        {
            return nullptr;
        }
        // Only double and long long are accepted as sources for a conversion. An int given for a
        // float property, for instance, finds none and returns null.
        if (fromType == VQ::VqTypeInfo<double>::Uuid())
        {
            return HandleTypeConversion<double>(sourceValuePtr, toType, convertedValue, refusal);
        }
        if (fromType == VQ::VqTypeInfo<long long>::Uuid())
        {
            return HandleTypeConversion<long long>(sourceValuePtr, toType, convertedValue, refusal);
        }
        return nullptr;
    }

    // A null id never reaches the catalog and leaves the path empty, which clears the reference.
    // The result says whether there were instances to write to, and SetProperty notifies on that
    // basis.
    bool PropertyTreeEditor::SetSimpleAssetPath(const VQ::Data::AssetId& assetId, const PropertyTreeEditorNode& node)
    {
        VQStd::string path;
        if (!assetId.m_guid.IsNull())
        {
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, assetId);
        }
        InstanceDataNode* data = node.m_nodePtr;
        const VQ::Serialize::ClassData* classData = data->GetClassMetadata();
        for (std::size_t i = 0; i < data->GetNumInstances(); ++i)
        {
            // The path is set through the base class, so the instance's address has to be cast
            // from its own class first.
            auto* reference = static_cast<VqFramework::SimpleAssetReferenceBase*>(m_serializeContext->DownCast(
                data->GetInstance(i), classData->m_typeId, VQ::VqTypeInfo<VqFramework::SimpleAssetReferenceBase>::Uuid(), classData->m_azRtti));
            if (reference)
            {
                reference->SetAssetPath(path.c_str());
            }
        }
        return data->GetNumInstances() > 0;
    }

    // Callers must have checked the node with IsAssetReference, since the instances are cast
    // without a further test. As in SetSimpleAssetPath, false means that there were no instances.
    bool PropertyTreeEditor::SetAssetData(const VQ::Data::AssetId& assetId, const PropertyTreeEditorNode& node)
    {
        InstanceDataNode* data = node.m_nodePtr;
        for (std::size_t i = 0; i < data->GetNumInstances(); ++i)
        {
            auto* asset = static_cast<VQ::Data::Asset<VQ::Data::AssetData>*>(data->GetInstance(i));
            // Both settings are read before the assignment, which replaces the whole reference and
            // would lose the property's asset type and load behavior.
            const VQ::Data::AssetType type = asset->GetType();
            const VQ::Data::AssetLoadBehavior behavior = asset->GetAutoLoadBehavior();
            // Without an id, or while the asset manager is not ready, the property becomes an
            // empty reference of the same type.
            if (assetId.m_guid.IsNull() || !VQ::Data::AssetManager::IsReady())
            {
                *asset = VQ::Data::Asset<VQ::Data::AssetData>(VQ::Data::AssetId(), type);
                // The constructor used here is not given the load behavior, so it is put back by
                // hand; GetAsset below receives it as an argument.
                asset->SetAutoLoadBehavior(behavior);
            }
            else
            {
                *asset = VQ::Data::AssetManager::Instance().GetAsset(assetId, type, behavior);
            }
        }
        return data->GetNumInstances() > 0;
    }
} // namespace VqToolsFramework

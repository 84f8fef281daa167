/*
 * Works out from a node's reflected metadata whether and how its row shows, which label it carries
 * and whether a search text matches it, and passes component changes on to a bus. An attribute
 * value becomes a visibility in ReadVisibilityAttribute; ResolveVisibilityAttribute picks the
 * attribute that speaks for the node; CalculateNodeDisplayVisibility turns the outcome into a
 * display mode, which HasAnyVisibleChildren tests down a subtree. The functions keep no state
 * between calls, so they can be called in any order. Missing metadata is an expected input and
 * leads to a fallback.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyAttributeReader.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <deque>

namespace VqToolsFramework
{
    namespace
    {
        // Compared by hash in GetNodeDisplayName, so that elements of a container fall through to
        // their class name instead of all getting the same label.
        constexpr VQ::u32 ContainerElementNameCrc = 0x41405e39; // "element"

        bool ContainsIgnoringCase(const char* text, const char* filter)
        {
            // Only npos means a miss: a match at position 0 counts too.
            return VQ::StringFunc::Find(text, filter, 0, false, false) != std::string_view::npos;
        }

        bool IsContainer(const InstanceDataNode* node)
        {
            // Accepts null, so that a root's missing parent can be passed as it is. A node without
            // class metadata counts as no container.
            return node && node->GetClassMetadata() && node->GetClassMetadata()->m_container;
        }

        bool HasClassEditData(const InstanceDataNode& node)
        {
            return node.GetClassMetadata() && node.GetClassMetadata()->m_editData;
        }

        //! Each matching attribute of the list, read against each instance, until one yields a visibility.
        template<class Accept>
        bool ReadFromList(const VQ::Edit::ElementData& edit, const InstanceDataNode& instances, const Accept& accept, VQ::Crc32& visibility)
        {
            // Attributes are tried in list order and, for each, the instances by index; the first
            // pair that can be read wins. If the first of two instances yields nothing and the
            // second reads as Hide, the result is Hide. Without instances nothing is read and the
            // result is false.
            for (const auto& [id, attribute] : edit.m_attributes)
            {
                if (VQ::u32(id) != Visibility::AttributeId || !attribute || !accept(*attribute))
                {
                    continue;
                }
                for (std::size_t i = 0; i < instances.GetNumInstances(); ++i)
                {
                    if (ReadVisibilityAttribute(instances.GetInstance(i), attribute, visibility))
                    {
                        return true;
                    }
                }
            }
            return false;
        }
    } // namespace

    bool ReadVisibilityAttribute(void* instance, VQ::Attribute* attribute, VQ::Crc32& visibility)
    {
        // The order of the reads matters: a Crc32 is taken as it stands, before the numeric
        // reading could map 0 and 1 to Hide and Show. Each read goes into its own local, so a
        // failed one cannot disturb the caller's value.
        PropertyAttributeReader reader(instance, attribute);
        VQ::Crc32 crc;
        if (reader.Read(crc))
        {
            visibility = crc;
            return true;
        }
        VQ::u32 number = 0;
        if (reader.Read(number))
        {
            // For example, 0xef428f20 stored as a plain number passes through unchanged and later
            // compares equal to ShowChildrenOnly.
            visibility = number == 0 ? VQ::Crc32(Visibility::Hide) : number == 1 ? VQ::Crc32(Visibility::Show) : VQ::Crc32(number);
            return true;
        }
        bool shown = false;
        if (reader.Read(shown))
        {
            visibility = VQ::Crc32(shown ? Visibility::Show : Visibility::Hide);
            return true;
        }
        return false;
    }

    VQ::Crc32 ResolveVisibilityAttribute(const InstanceDataNode& node)
    {
        VQ::Crc32 visibility;
        const InstanceDataNode* parent = node.GetParent();
        // An element's attributes belong to the object that owns the element.
        if (const VQ::Edit::ElementData* edit = node.GetElementEditMetadata(); edit && parent)
        {
            // DescribesChildren divides a container's attribute list between two readers. Those
            // about the field itself are accepted here; the others are skipped and take effect
            // when a child of the container is resolved in the next step.
            if (ReadFromList(*edit, *parent, [](const VQ::Attribute& a) { return !a.DescribesChildren(); }, visibility))
            {
                return visibility;
            }
        }
        if (IsContainer(parent) && parent->GetElementEditMetadata())
        {
            // Read on the container's own instances, whereas the container's own visibility is
            // read on the instances of its parent.
            if (ReadFromList(*parent->GetElementEditMetadata(), *parent, [](const VQ::Attribute& a) { return a.DescribesChildren(); }, visibility))
            {
                return visibility;
            }
        }
        // The class's own attributes sit on its leading class element; a leading data element speaks for one field only.
        if (HasClassEditData(node) && !node.GetClassMetadata()->m_editData->m_elements.empty())
        {
            const VQ::Edit::ElementData& first = node.GetClassMetadata()->m_editData->m_elements.front();
            if (VQ::u32(first.m_elementId) == InstanceDataHierarchy::ClassEditDataId
                && ReadFromList(first, node, [](const VQ::Attribute&) { return true; }, visibility))
            {
                return visibility;
            }
        }
        // Also reached when a visibility attribute exists but could not be read, so an unreadable
        // attribute leaves the node shown.
        return VQ::Crc32(Visibility::Show);
    }

    NodeDisplayVisibility CalculateNodeDisplayVisibility(const InstanceDataNode& node, bool isSlicePushUI)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "NodeDisplayVisibility VqToolsFramework::CalculateNodeDisplayVisibility(const InstanceDataNode &, bool)");
        const VQ::Serialize::ClassElement* element = node.GetElementMetadata();
        const VQ::u32 flags = element ? element->m_flags : 0;
        const InstanceDataNode* parent = node.GetParent();
        // Three kinds of node are governed by attributes even without edit metadata of their own:
        // UI elements, dynamic fields below a parent with element edit metadata, and roots or
        // container elements whose class has edit data. Without element metadata the flags are 0,
        // so only the last kind can apply.
        const bool attributesDecide = (flags & InstanceDataHierarchy::UIElementFlag)
            || ((flags & VQ::Serialize::ClassElement::FLG_DYNAMIC_FIELD) && parent && parent->GetElementEditMetadata())
            || ((!parent || IsContainer(parent)) && HasClassEditData(node));

        // Stays in force when neither branch below applies: a field reflected without edit
        // metadata gets no row.
        NodeDisplayVisibility result = NodeDisplayVisibility::NotVisible;
        // Tested before the attribute branch, so the visibility attributes of such a base class
        // are not consulted; its fields appear without a row for the base itself.
        if (!attributesDecide && (flags & VQ::Serialize::ClassElement::FLG_BASE_CLASS) && HasClassEditData(node))
        {
            result = NodeDisplayVisibility::ShowChildrenOnly;
        }
        else if (attributesDecide || node.GetElementEditMetadata())
        {
            const VQ::u32 visibility = ResolveVisibilityAttribute(node);
            if (visibility == Visibility::ShowChildrenOnly)
            {
                result = NodeDisplayVisibility::ShowChildrenOnly;
            }
            else if (visibility == Visibility::Hide)
            {
                result = NodeDisplayVisibility::NotVisible;
            }
            else if (visibility == Visibility::HideChildren)
            {
                result = NodeDisplayVisibility::HideChildren;
            }
            else
            {
                // Any value other than the three above shows the node. The number 5, say, becomes
                // Crc32(5), matches none of them and ends here.
                return NodeDisplayVisibility::Visible;
            }
        }
        // The slice push view lists every component, hidden or not.
        if (isSlicePushUI && node.GetClassMetadata() && node.GetClassMetadata()->m_azRtti
            && node.GetClassMetadata()->m_azRtti->IsTypeOf(VQ::VqTypeInfo<VQ::Component>::Uuid()))
        {
            // Overrides ShowChildrenOnly and HideChildren as well as NotVisible.
            return NodeDisplayVisibility::Visible;
        }
        return result;
    }

    bool HasAnyVisibleChildren(const InstanceDataNode& node, bool isSlicePushUI)
    {
        // Searches breadth-first from the children, so the node's own visibility plays no part in
        // the answer.
        std::deque<const InstanceDataNode*> pending;
        for (const InstanceDataNode& child : node.GetChildren())
        {
            pending.push_back(&child);
        }
        while (!pending.empty())
        {
            const InstanceDataNode* current = pending.front();
            pending.pop_front();
            // ShowChildrenOnly and HideChildren do not count as visible. The search goes on below
            // such nodes, since their children are queued whatever the node's own mode is.
            if (CalculateNodeDisplayVisibility(*current, isSlicePushUI) == NodeDisplayVisibility::Visible)
            {
                return true;
            }
            for (const InstanceDataNode& child : current->GetChildren())
            {
                pending.push_back(&child);
            }
        }
        return false;
    }

    VQStd::string GetNodeDisplayName(const InstanceDataNode& node)
    {
        const VQ::Serialize::ClassData* classData = node.GetClassMetadata();
        // The exact type match is what permits the static_cast from an untyped instance pointer
        // below.
        if (classData && classData->m_typeId == VQ::VqTypeInfo<Components::GenericComponentWrapper>::Uuid())
        {
            // A node without instances borrows the wrapper from its comparison node, so it can
            // still be labelled by component.
            const InstanceDataNode* read = node.GetNumInstances() ? &node : node.GetComparisonNode();
            if (read && read->GetNumInstances() && read->GetInstance(0))
            {
                const auto* wrapper = static_cast<const Components::GenericComponentWrapper*>(read->GetInstance(0));
                if (wrapper->GetTemplate())
                {
                    // The wrapper's own display name is this, cached on a non-const wrapper.
                    return GetFriendlyComponentName(wrapper->GetTemplate());
                }
                // Used only when a wrapper was found but holds no template. Without a readable
                // instance the general names below apply.
                return "<empty component>";
            }
        }
        // From here on only a null name passes to the next source; an empty, non-null name is
        // returned and gives a blank label.
        if (const VQ::Edit::ElementData* edit = node.GetElementEditMetadata(); edit && edit->m_name)
        {
            return edit->m_name;
        }
        if (classData && classData->m_editData && classData->m_editData->m_name)
        {
            return classData->m_editData->m_name;
        }
        if (const VQ::Serialize::ClassElement* element = node.GetElementMetadata();
            element && element->m_name && VQ::Crc32(element->m_name) != VQ::Crc32(ContainerElementNameCrc))
        {
            return element->m_name;
        }
        if (classData && classData->m_name)
        {
            return classData->m_name;
        }
        return {};
    }

    bool NodeMatchesFilter(const InstanceDataNode& node, const char* filter)
    {
        if (!filter || !*filter)
        {
            return true;
        }
        const VQ::Edit::ElementData* edit = node.GetElementEditMetadata();
        // Compares the element's edit name alone, so a node without one matches no filter text,
        // whatever label GetNodeDisplayName gives it.
        return edit && edit->m_name && ContainsIgnoringCase(edit->m_name, filter);
    }

    bool NodeGroupMatchesFilter(const InstanceDataNode& node, const char* filter)
    {
        // Tested before the group, so a node outside any group passes an empty filter and fails
        // every other.
        if (!filter || !*filter)
        {
            return true;
        }
        const VQ::Edit::ElementData* group = node.GetGroupElementMetadata();
        return group && group->m_description && ContainsIgnoringCase(group->m_description, filter);
    }

    void OnEntityComponentPropertyChanged(VQ::EntityId entityId, VQ::ComponentId componentId)
    {
        // Addressed by entity id: handlers connected under another entity's id do not hear it.
        PropertyEditorEntityChangeNotificationBus::Event(
            entityId, &PropertyEditorEntityChangeNotifications::OnEntityComponentPropertyChanged, componentId);
    }

    void OnEntityComponentPropertyChanged(const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        OnEntityComponentPropertyChanged(entityComponentIdPair.GetEntityId(), entityComponentIdPair.GetComponentId());
    }
} // namespace VqToolsFramework

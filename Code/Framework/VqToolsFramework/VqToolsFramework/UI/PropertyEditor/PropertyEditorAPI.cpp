#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <VqCore/RTTI/AttributeReader.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace VqToolsFramework
{
    namespace
    {
        constexpr VQ::u32 ClassEditDataId = 0xf44f1a1d;

        bool ContainsIgnoringCase(std::string_view text, std::string_view filter)
        {
            auto found = std::search(text.begin(), text.end(), filter.begin(), filter.end(),
                [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
            return found != text.end();
        }

        //! The object attribute functions of this node are called with: the holder of a field, the node itself at the root.
        void* AttributeInstance(const InstanceDataNode& node, bool classWide)
        {
            if (!classWide && node.GetParent() && node.GetParent()->GetNumInstances())
            {
                return node.GetParent()->GetInstance(0);
            }
            return node.GetNumInstances() ? node.GetInstance(0) : nullptr;
        }

        bool ReadVisibility(VQ::Attribute* attribute, void* instance, VQ::u32& visibility)
        {
            bool shown = true;
            VQ::Crc32 crc;
            if (VQ::ReadAttributeValue(attribute, instance, visibility))
            {
                return true;
            }
            if (VQ::ReadAttributeValue(attribute, instance, crc))
            {
                visibility = crc;
                return true;
            }
            if (VQ::ReadAttributeValue(attribute, instance, shown))
            {
                visibility = shown ? Visibility::Show : Visibility::Hide;
                return true;
            }
            return false;
        }
    } // namespace

    VQ::u32 ResolveVisibilityAttribute(const InstanceDataNode& node)
    {
        VQ::u32 visibility = Visibility::Show;
        if (const VQ::Edit::ElementData* edit = node.GetElementEditMetadata())
        {
            if (ReadVisibility(edit->FindAttribute(VQ::AttributeId(Visibility::AttributeId)), AttributeInstance(node, false), visibility))
            {
                return visibility;
            }
        }
        const VQ::Serialize::ClassData* classData = node.GetClassMetadata();
        if (classData && classData->m_editData)
        {
            if (const VQ::Edit::ElementData* classWide = classData->m_editData->FindElementData(VQ::AttributeId(ClassEditDataId)))
            {
                ReadVisibility(classWide->FindAttribute(VQ::AttributeId(Visibility::AttributeId)), AttributeInstance(node, true), visibility);
            }
        }
        return visibility;
    }

    NodeDisplayVisibility CalculateNodeDisplayVisibility(const InstanceDataNode& node, bool /*isSliceEditing*/)
    {
        const VQ::u32 visibility = ResolveVisibilityAttribute(node);
        if (visibility == Visibility::Hide)
        {
            return NodeDisplayVisibility::NotVisible;
        }
        if (visibility == Visibility::ShowChildrenOnly)
        {
            return NodeDisplayVisibility::ShowChildrenOnly;
        }
        if (!node.GetElementEditMetadata())
        {
            const VQ::Serialize::ClassElement* element = node.GetElementMetadata();
            const bool basePart = element && (element->m_flags & VQ::Serialize::ClassElement::FLG_BASE_CLASS);
            return (basePart || !node.GetParent()) ? NodeDisplayVisibility::ShowChildrenOnly : NodeDisplayVisibility::NotVisible;
        }
        return visibility == Visibility::HideChildren ? NodeDisplayVisibility::HideChildren : NodeDisplayVisibility::Visible;
    }

    VQStd::string GetNodeDisplayName(const InstanceDataNode& node)
    {
        const VQ::Edit::ElementData* edit = node.GetElementEditMetadata();
        return (edit && edit->m_name) ? VQStd::string(edit->m_name) : VQStd::string();
    }

    bool NodeMatchesFilter(const InstanceDataNode& node, const char* filter)
    {
        if (!filter || !*filter)
        {
            return true;
        }
        const VQ::Edit::ElementData* edit = node.GetElementEditMetadata();
        return edit && edit->m_name && ContainsIgnoringCase(edit->m_name, filter);
    }

    bool NodeGroupMatchesFilter(const InstanceDataNode& node, const char* filter)
    {
        if (!filter || !*filter)
        {
            return true;
        }
        const VQ::Edit::ElementData* group = node.GetGroupElementMetadata();
        return group && group->m_description && ContainsIgnoringCase(group->m_description, filter);
    }
} // namespace VqToolsFramework

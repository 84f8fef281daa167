#include <VqToolsFramework/PropertyTreeEditor/PropertyTreeEditorComponent.h>

#include <VqToolsFramework/PropertyTreeEditor/PropertyTreeEditor.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Components
{
    void PropertyTreeEditorComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<PropertyTreeEditorComponent, VQ::Component>();
        }
        else if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            constexpr VQ::u32 Alias = 0xe16c6b94; // "alias"
            using Editor = PropertyTreeEditor;
            behavior->Class<Editor>("PropertyTreeEditor")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, "Property")
                ->Attribute(Attributes::Module, "property")
                ->Method("BuildPathsList", &Editor::BuildPathsList, nullptr, nullptr, "Get a complete list of all property paths in the tree.")
                ->Attribute(Alias, "build_paths_list")
                ->Method("BuildPathsListWithTypes", &Editor::BuildPathsListWithTypes, nullptr, nullptr,
                    "Get a complete list of all property paths in the tree with (typename)s.")
                ->Attribute(Alias, "build_paths_list_with_types")
                ->Method("SetVisibleEnforcement", &Editor::SetVisibleEnforcement, nullptr, nullptr,
                    "Limits the properties using the visibility flags such as ShowChildrenOnly.")
                ->Attribute(Alias, "set_visible_enforcement")
                ->Method("HasAttribute", &Editor::HasAttribute, nullptr, nullptr, "Detects if a property has an attribute.")
                ->Attribute(Alias, "has_attribute")
                ->Method("GetProperty", &Editor::GetProperty, nullptr, nullptr, "Gets a property value.")
                ->Attribute(Alias, "get_value")
                ->Method("SetProperty", &Editor::SetProperty, nullptr, nullptr, "Sets a property value.")
                ->Attribute(Alias, "set_value")
                ->Method("CompareProperty", &Editor::CompareProperty, nullptr, nullptr, "Compares a property value.")
                ->Attribute(Alias, "compare_value")
                ->Method("IsContainer", &Editor::IsContainer, nullptr, nullptr, "True if property path points to a container.")
                ->Attribute(Alias, "is_container")
                ->Method("GetContainerCount", &Editor::GetContainerCount, nullptr, nullptr, "Returns the size of the container.")
                ->Attribute(Alias, "get_container_count")
                ->Method("ResetContainer", &Editor::ResetContainer, nullptr, nullptr, "Clears the items in a container.")
                ->Attribute(Alias, "reset_container")
                ->Method("AddContainerItem", &Editor::AddContainerItem, nullptr, nullptr, "Add an item in a container.")
                ->Attribute(Alias, "add_container_item")
                ->Method("AppendContainerItem", &Editor::AppendContainerItem, nullptr, nullptr,
                    "Appends an item in an non-associative container.")
                ->Attribute(Alias, "append_container_item")
                ->Method("RemoveContainerItem", &Editor::RemoveContainerItem, nullptr, nullptr, "Removes a single item from a container.")
                ->Attribute(Alias, "remove_container_item")
                ->Method("UpdateContainerItem", &Editor::UpdateContainerItem, nullptr, nullptr,
                    "Updates an existing the item's value in a container.")
                ->Attribute(Alias, "update_container_item")
                ->Method("GetContainerItem", &Editor::GetContainerItem, nullptr, nullptr, "Retrieves an item value from a container.")
                ->Attribute(Alias, "get_container_item");
        }
    }
} // namespace VqToolsFramework::Components

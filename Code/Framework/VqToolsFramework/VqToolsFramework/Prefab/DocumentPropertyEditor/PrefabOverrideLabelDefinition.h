#pragma once
// The override label node of the document property editor: a PropertyEditor
// node of type "PrefabOverrideLabel" that shows a property's label, whether
// the prefab instance overrides the property, and how to revert it.

#include <VqFramework/DocumentPropertyEditor/AttributeDefinition.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/std/string/string.h>

namespace VqToolsFramework::Prefab
{
    struct PrefabOverrideLabel : VQ::DocumentPropertyEditor::Nodes::PropertyEditor
    {
        static constexpr std::string_view Name = "PrefabOverrideLabel";
        //! The label text.
        static const VQ::DocumentPropertyEditor::AttributeDefinition<VQStd::string_view> Value;
        //! "Components", the component alias and the property's serialized path; empty for the component row.
        static const VQ::DocumentPropertyEditor::AttributeDefinition<VQStd::string_view> RelativePath;
        static const VQ::DocumentPropertyEditor::AttributeDefinition<bool> IsOverridden;
        //! Called with the relative path to revert the overrides there.
        static const VQ::DocumentPropertyEditor::CallbackAttributeDefinition<void(VQStd::string_view)> RevertOverride;
    };
} // namespace VqToolsFramework::Prefab

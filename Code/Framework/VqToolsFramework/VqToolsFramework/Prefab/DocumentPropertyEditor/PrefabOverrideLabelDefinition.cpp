/*
 * Gives the override label's attributes their storage and the names under which a node keeps them;
 * the label handler reads and invokes them through these same objects, which keeps writer and
 * reader on one name.
 */
#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabOverrideLabelDefinition.h>

namespace VqToolsFramework::Prefab
{
    const VQ::DocumentPropertyEditor::AttributeDefinition<VQStd::string_view> PrefabOverrideLabel::Value{ "Value" };
    const VQ::DocumentPropertyEditor::AttributeDefinition<VQStd::string_view> PrefabOverrideLabel::RelativePath{ "RelativePath" };
    const VQ::DocumentPropertyEditor::AttributeDefinition<bool> PrefabOverrideLabel::IsOverridden{ "IsOverridden" };
    const VQ::DocumentPropertyEditor::CallbackAttributeDefinition<void(VQStd::string_view)> PrefabOverrideLabel::RevertOverride{ "RevertOverride" };
} // namespace VqToolsFramework::Prefab

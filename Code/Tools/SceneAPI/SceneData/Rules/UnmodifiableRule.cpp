/*
 * Prefixes the tooltip of a group that can't be modified and registers the rule for storage and
 * editing.
 */
#include <SceneData/Rules/UnmodifiableRule.h>

#include <SceneData/EditAttributes.h>

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneAPI::SceneData
{
    bool UnmodifiableRule::ModifyTooltip(VQStd::string& tooltip)
    {
        // The prefix is added without looking for an earlier one, so two calls on the same string
        // put it there twice.
        tooltip.insert(0, "This group is not modifiable. ");
        return true;
    }

    void UnmodifiableRule::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        // No fields are registered: the presence of the rule is all that a manifest records.
        serialize->Class<UnmodifiableRule, DataTypes::IUnmodifiableRule>()->Version(1);

        if (VQ::EditContext* edit = serialize->GetEditContext())
        {
            edit->Class<UnmodifiableRule>("Unmodifiable", "This rule marks the container as unable to be modified.")
                ->ClassElement(Edit::EditorData, "")
                ->Attribute(Edit::NameLabelOverride, "");
        }
    }
} // namespace VQ::SceneAPI::SceneData

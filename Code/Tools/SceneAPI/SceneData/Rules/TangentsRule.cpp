/*
 * Ties the visibility of the MikkT variant to the chosen generation method, and registers the rule
 * for storage and for editing. Reflection runs in two stages: the stored fields go to the
 * serialize context, then the layout goes to its edit context if it has one. The layout refers to
 * the visibility method by pointer, so the second combo box follows the current value of the
 * first.
 */
#include <SceneData/Rules/TangentsRule.h>

#include <SceneData/EditAttributes.h>

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneAPI::SceneData
{
    VQ::Crc32 TangentsRule::GetSpaceMethodVisibility() const
    {
        // Hiding changes nothing in m_tSpaceMethod, so a variant picked earlier is still there
        // when MikkT is selected again.
        return VQ::Crc32(m_generationMethod == DataTypes::TangentGenerationMethod::MikkT ? Edit::PropertyVisibilityShow : Edit::PropertyVisibilityHide);
    }

    void TangentsRule::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        // The cast gives null for any other kind of context, such as a behavior context, and
        // nothing is registered there.
        if (!serialize)
        {
            return;
        }
        // Stored manifests keep the generation method under "tangentSpace".
        serialize->Class<TangentsRule, DataTypes::IRule>()
            ->Version(4)
            ->Field("tangentSpace", &TangentsRule::m_generationMethod)
            ->Field("tSpaceMethod", &TangentsRule::m_tSpaceMethod);

        VQ::EditContext* edit = serialize->GetEditContext();
        // The fields are registered by this point, so a context without edit data can still load
        // and save the rule.
        if (!edit)
        {
            return;
        }
        // A change of generation method refreshes the entire tree because another row depends on
        // it: without that, the TSpace box could stay shown after a switch from MikkT to the
        // source scene.
        edit->Class<TangentsRule>("Tangents", "Specify how tangents are imported or generated.")
            ->ClassElement(Edit::EditorData, "")
            ->Attribute(Edit::AutoExpand, true)
            ->Attribute(Edit::NameLabelOverride, "")
            ->DataElement(Edit::ComboBox, &TangentsRule::m_generationMethod, "Generation Method",
                "Specify the tangent generation method. Choose 'From Source Scene' to extract the tangents and bitangents directly from "
                "the source scene file. When there is no tangents rule or the source scene has no tangents stored inside it, the 'MikkT' "
                "option will be used.",
                "")
            ->EnumAttribute(DataTypes::TangentGenerationMethod::FromSourceScene, "From Source Scene")
            ->EnumAttribute(DataTypes::TangentGenerationMethod::MikkT, "MikkT")
            ->Attribute(Edit::ChangeNotify, VQ::Crc32(Edit::RefreshEntireTree))
            ->DataElement(Edit::ComboBox, &TangentsRule::m_tSpaceMethod, "TSpace Method",
                "TSpace generates the tangents and bitangents with their true magnitudes which can be used for relief mapping effects.  "
                "It calculates the 'real' bitangent which may not be perpendicular to the tangent. However, both, the tangent and "
                "bitangent are perpendicular to the vertex normal. TSpaceBasic calculates unit vector tangents and bitangents at "
                "pixel/vertex level which are sufficient for basic normal mapping.",
                "")
            ->EnumAttribute(DataTypes::MikkTSpaceMethod::TSpace, "TSpace")
            ->EnumAttribute(DataTypes::MikkTSpaceMethod::TSpaceBasic, "TSpaceBasic")
            ->Attribute(Edit::Visibility, &TangentsRule::GetSpaceMethodVisibility);
    }
} // namespace VQ::SceneAPI::SceneData

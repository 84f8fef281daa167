/*
 * Makes a rule of four values known to serialization, the editor and scripting. The kind of
 * context passed in decides which registration runs, and a context of neither kind is ignored.
 * Storage and editor entries point at the same members, so an edit in the user interface changes
 * exactly what gets saved.
 */
#include <SceneData/Rules/ProductContentSignatureRule.h>

#include <SceneData/EditAttributes.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneAPI::SceneData
{
    void ProductContentSignatureRule::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Names IRule as the base class so that the serializer knows the inheritance. The
            // quoted field names identify the values in stored data, so renaming one affects data
            // already saved, whereas renaming the C++ member alone does not.
            serialize->Class<ProductContentSignatureRule, DataTypes::IRule>()
                ->Version(1)
                ->Field("typeId", &ProductContentSignatureRule::m_typeId)
                ->Field("nodePath", &ProductContentSignatureRule::m_nodePath)
                ->Field("contentHash", &ProductContentSignatureRule::m_contentHash)
                ->Field("productType", &ProductContentSignatureRule::m_productType);

            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                // These titles and descriptions are display text only and can change without
                // touching stored data. The hash appears as an ordinary field; registering it
                // neither computes nor compares anything.
                edit->Class<ProductContentSignatureRule>(
                        "Product Content Signature", "Stores content signature for tracking product mappings across file moves")
                    ->ClassElement(Edit::EditorData, "")
                    ->Attribute(Edit::AutoExpand, true)
                    ->DataElement(Edit::DefaultHandler, &ProductContentSignatureRule::m_typeId, "Type ID", "Product type identifier", "")
                    ->DataElement(Edit::DefaultHandler, &ProductContentSignatureRule::m_nodePath, "Node Path", "Scene graph node path", "")
                    ->DataElement(Edit::DefaultHandler, &ProductContentSignatureRule::m_contentHash, "Content Hash", "SHA256 hash for matching", "")
                    ->DataElement(Edit::DefaultHandler, &ProductContentSignatureRule::m_productType, "Product Type", "Product type description", "");
            }
            return;
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // The class itself gets no script methods or properties here; it is only linked to a
            // request bus. The link is made by text, so the string has to match the name under
            // which that bus is registered.
            behavior->Class<ProductContentSignatureRule>("ProductContentSignatureRule")->RequestBus("ProductContentSignatureRuleBus");
        }
    }
} // namespace VQ::SceneAPI::SceneData

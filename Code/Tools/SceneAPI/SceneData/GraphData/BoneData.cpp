/*
 * Registers BoneData with whichever reflection context it is handed: its stored field and editor
 * entry for serialization, or its script classes for behavior.
 */
#include <SceneData/GraphData/BoneData.h>

#include <SceneData/EditAttributes.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneData::GraphData
{
    // Called once per context, and the casts choose the branch. A context of any other kind is
    // left untouched.
    void BoneData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The node index and name are not stored.
            serialize->Class<BoneData>()->Version(1)->Field("worldTransform", &BoneData::m_worldTransform);
            // The edit context is optional, and the stored field is registered whether or not
            // there is one.
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<BoneData>("Bone data", "Data this individual bone contributes to the overall skeleton.")
                    ->DataElement(VQ::SceneAPI::SceneData::Edit::DefaultHandler, &BoneData::m_worldTransform, "World",
                        "World transform this bone contributes to the overall skeleton.");
            }
            return;
        }
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        using namespace VQ::Script::Attributes;
        behavior->Class<VQ::SceneAPI::DataTypes::IBoneData>("IBoneData")
            ->Attribute(ExcludeFrom, ExcludeFlags::All)
            ->Attribute(Scope, ScopeFlags::Common)
            ->Attribute(Module, "scene");
        // Scripts get a single method, which reads the transform. The setters and the node's index
        // and name are not registered, so a script cannot change a bone through this class.
        behavior->Class<BoneData>("BoneData")
            ->Attribute(ExcludeFrom, ExcludeFlags::ListAndDocumentation)
            ->Attribute(Scope, ScopeFlags::Common)
            ->Attribute(Module, "scene")
            ->Method("GetWorldTransform", &BoneData::GetWorldTransform);
    }
} // namespace VQ::SceneData::GraphData

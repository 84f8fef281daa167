/*
 * Describes a node's transform to serialization, the editor and scripts. Reflect handles one kind
 * of context per call: a serialize context gets the stored field and, if present, the editor
 * layout, while a behavior context gets the script classes. All of these work on the matrix alone;
 * the world-transform flag is reachable only from C++.
 */
#include <SceneData/GraphData/TransformData.h>

#include <SceneData/EditAttributes.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneData::GraphData
{
    // The world-transform flag keeps its default of false, so a world matrix also needs a call to
    // SetAsWorldTransform.
    TransformData::TransformData(const VQ::Matrix3x4& transform)
        : m_transform(transform)
    {
    }

    void TransformData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The world-transform flag is not stored.
            serialize->Class<TransformData>()->Version(1)->Field("transform", &TransformData::m_transform);
            // The edit context is optional; without one, the class is still registered for
            // storage.
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<TransformData>("Transform", "Transform matrix applied as a node or as a child.")
                    ->DataElement(VQ::SceneAPI::SceneData::Edit::DefaultHandler, &TransformData::m_transform, "",
                        "Transform matrix applied as a node or as a child.");
            }
            return;
        }
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        using namespace VQ::Script::Attributes;
        behavior->Class<VQ::SceneAPI::DataTypes::ITransform>("ITransform")
            ->Attribute(ExcludeFrom, ExcludeFlags::ListAndDocumentation)
            ->Attribute(Scope, ScopeFlags::Common)
            ->Attribute(Module, "scene");
        // The getter returns the matrix by value, so a script that alters the result must assign
        // it back to change the node. Assignment writes the member directly and does not pass
        // through the virtual SetMatrix. The unary plus turns each captureless lambda into a plain
        // function pointer.
        behavior->Class<TransformData>("TransformData")
            ->Attribute(ExcludeFrom, ExcludeFlags::ListAndDocumentation)
            ->Attribute(Scope, ScopeFlags::Common)
            ->Attribute(Module, "scene")
            ->Property("transform", +[](const TransformData* data) { return data->m_transform; },
                +[](TransformData* data, const VQ::Matrix3x4& transform) { data->m_transform = transform; });
    }
} // namespace VQ::SceneData::GraphData

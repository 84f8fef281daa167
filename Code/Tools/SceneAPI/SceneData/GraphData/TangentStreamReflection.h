#pragma once
// The registration the tangent and bitangent streams share: serialized as an
// empty class of version 2 (neither the list nor its attributes are stored), and
// scripted with their four read operations and the two generation methods as
// class constants.

#include <SceneCore/DataTypes/TangentGenerationMethod.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneData::GraphData
{
    template<class Stream, class ElementGetter, class SetIndexGetter>
    void ReflectTangentStream(VQ::ReflectContext* context, const char* scriptName, const char* elementGetterName, ElementGetter elementGetter,
        const char* setIndexGetterName, SetIndexGetter setIndexGetter)
    {
        using namespace VQ::Script::Attributes;
        using VQ::SceneAPI::DataTypes::TangentGenerationMethod;
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<Stream>()->Version(2);
            return;
        }
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        behavior->template Class<Stream>(scriptName)
            ->Attribute(Scope, ScopeFlags::Common)
            ->Attribute(Module, "scene")
            ->Method("GetCount", &Stream::GetCount)
            ->Method(elementGetterName, elementGetter)
            ->Method(setIndexGetterName, setIndexGetter)
            ->Method("GetGenerationMethod", &Stream::GetGenerationMethod)
            ->Property("FromSourceScene", +[]() { return static_cast<int>(TangentGenerationMethod::FromSourceScene); }, nullptr)
            ->Attribute(ClassConstantValue, true)
            ->Property("MikkT", +[]() { return static_cast<int>(TangentGenerationMethod::MikkT); }, nullptr)
            ->Attribute(ClassConstantValue, true);
    }
} // namespace VQ::SceneData::GraphData

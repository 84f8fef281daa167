/*
 * Holds the parts of CustomPropertyData that deal with its whole map: taking it over, replacing
 * it, and describing it to serialization or script.
 */
#include <SceneData/GraphData/CustomPropertyData.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

namespace VQ::SceneData::GraphData
{
    // Takes the map by value and moves it into place, so a caller that passes a temporary pays for
    // no copy.
    CustomPropertyData::CustomPropertyData(PropertyMap propertyMap)
        : m_propertyMap(std::move(propertyMap))
    {
    }

    void CustomPropertyData::SetPropertyMap(const PropertyMap& propertyMap)
    {
        // GetPropertyMap hands out a reference to this very map, so a caller may pass it straight
        // back; assigning it to itself is skipped.
        if (&propertyMap != &m_propertyMap)
        {
            m_propertyMap = propertyMap;
        }
    }

    void CustomPropertyData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<CustomPropertyData>()->Version(1)->Field("propertyMap", &CustomPropertyData::m_propertyMap);
            return;
        }
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        using namespace VQ::Script::Attributes;
        behavior->Class<VQ::SceneAPI::DataTypes::ICustomPropertyData>("ICustomPropertyData")
            ->Attribute(ExcludeFrom, ExcludeFlags::ListAndDocumentation)
            ->Attribute(Scope, ScopeFlags::Common)
            ->Attribute(Module, "scene");
        // GetPropertyMap has a const and a non-const overload, so its address alone would be
        // ambiguous. The lambda picks one, returns the map as const, and the plus sign turns it
        // into a function pointer.
        behavior->Class<CustomPropertyData>("CustomPropertyData")
            ->Attribute(Scope, ScopeFlags::Common)
            ->Attribute(Module, "scene")
            ->Method("GetPropertyMap", +[](CustomPropertyData& self) -> const PropertyMap& { return self.GetPropertyMap(); });
    }
} // namespace VQ::SceneData::GraphData

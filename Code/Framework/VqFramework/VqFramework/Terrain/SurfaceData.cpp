#include <VqFramework/Terrain/SurfaceData.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

namespace VqFramework::SurfaceData
{
    void SurfaceTagWeight::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SurfaceTagWeight>()
                ->Field("m_surfaceType", &SurfaceTagWeight::m_surfaceType)
                ->Field("m_weight", &SurfaceTagWeight::m_weight);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            behavior->Class<SurfaceTagWeight>("SurfaceTagWeight")
                ->Attribute(VQ::Crc32(VQ::Script::Attributes::Category), static_cast<const char*>("SurfaceData"))
                ->template ConstructorWithClass<SurfaceTagWeight>()
                ->Property("surfaceType", +[](SurfaceTagWeight* self) { return self->m_surfaceType; }, +[](SurfaceTagWeight* self, const decltype(SurfaceTagWeight::m_surfaceType)& value) { self->m_surfaceType = value; })
                ->Property("weight", +[](SurfaceTagWeight* self) { return self->m_weight; }, +[](SurfaceTagWeight* self, const decltype(SurfaceTagWeight::m_weight)& value) { self->m_weight = value; });
        }
    }

    void SurfacePoint::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            VQ::SerializeGenericTypeInfo<SurfaceTagWeightList>::GetGenericInfo()->Reflect(serialize);
            serialize->Class<SurfacePoint>()
                ->Field("m_position", &SurfacePoint::m_position)
                ->Field("m_normal", &SurfacePoint::m_normal)
                ->Field("m_surfaceTags", &SurfacePoint::m_surfaceTags);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // The tag list is a class of its own to scripts, under its type name.
            behavior->Class<SurfaceTagWeightList>();
            behavior->Class<SurfacePoint>("VqFramework::SurfaceData::SurfacePoint")
                ->Attribute(VQ::Crc32(VQ::Script::Attributes::Category), static_cast<const char*>("SurfaceData"))
                ->template ConstructorWithClass<SurfacePoint>()
                ->Property("position", +[](SurfacePoint* self) { return self->m_position; }, +[](SurfacePoint* self, const decltype(SurfacePoint::m_position)& value) { self->m_position = value; })
                ->Property("normal", +[](SurfacePoint* self) { return self->m_normal; }, +[](SurfacePoint* self, const decltype(SurfacePoint::m_normal)& value) { self->m_normal = value; })
                ->Property("surfaceTags", +[](SurfacePoint* self) { return self->m_surfaceTags; }, +[](SurfacePoint* self, const decltype(SurfacePoint::m_surfaceTags)& value) { self->m_surfaceTags = value; });
        }
    }
} // namespace VqFramework::SurfaceData

/*
 * Registers the two surface-data records with the reflection context passed in: as named fields
 * for serialization, as properties with a getter and a setter for scripts. Each Reflect tries both
 * casts and acts on those that succeed, so one function serves either kind of context. The small
 * templates turn a pointer to member into the plain function pointers that the script properties
 * are built from.
 */
#include <VqFramework/Terrain/SurfaceData.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

namespace VqFramework::SurfaceData
{
    namespace
    {
        //! The getter and setter of a script property over a plain member.
        template<auto Member, class Class, class Value>
        auto GetOf(Value Class::*)
        {
            // Member is a template argument, so the lambda captures nothing and the unary plus can
            // turn it into a plain function pointer.
            return +[](Class* self) { return self->*Member; };
        }
        template<auto Member, class Class, class Value>
        auto SetOf(Value Class::*)
        {
            return +[](Class* self, const Value& value) { self->*Member = value; };
        }
        // Names the member once. Passing it on as an argument as well lets GetOf deduce the class
        // and value types; the argument itself goes unused there.
        template<auto Member>
        auto Get()
        {
            return GetOf<Member>(Member);
        }
        template<auto Member>
        auto Set()
        {
            return SetOf<Member>(Member);
        }
    } // namespace

    void SurfaceTagWeight::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The serialized names keep the m_ prefix while the script names below drop it. Both
            // are strings of their own, so renaming a C++ member changes neither.
            serialize->Class<SurfaceTagWeight>()
                ->Field("m_surfaceType", &SurfaceTagWeight::m_surfaceType)
                ->Field("m_weight", &SurfaceTagWeight::m_weight);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            behavior->Class<SurfaceTagWeight>("SurfaceTagWeight")
                ->Attribute(VQ::Crc32(VQ::Script::Attributes::Category), static_cast<const char*>("SurfaceData"))
                ->template ConstructorWithClass<SurfaceTagWeight>()
                ->Property("surfaceType", Get<&SurfaceTagWeight::m_surfaceType>(), Set<&SurfaceTagWeight::m_surfaceType>())
                ->Property("weight", Get<&SurfaceTagWeight::m_weight>(), Set<&SurfaceTagWeight::m_weight>());
        }
    }

    void SurfacePoint::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The list is a template instance with no Reflect of its own here, so its generic
            // class info is registered first, ahead of the class whose m_surfaceTags field has
            // that type.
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
            // Scripts know this class by its qualified name, unlike SurfaceTagWeight, which is
            // registered under its bare one.
            behavior->Class<SurfacePoint>("VqFramework::SurfaceData::SurfacePoint")
                ->Attribute(VQ::Crc32(VQ::Script::Attributes::Category), static_cast<const char*>("SurfaceData"))
                ->template ConstructorWithClass<SurfacePoint>()
                ->Property("position", Get<&SurfacePoint::m_position>(), Set<&SurfacePoint::m_position>())
                ->Property("normal", Get<&SurfacePoint::m_normal>(), Set<&SurfacePoint::m_normal>())
                ->Property("surfaceTags", Get<&SurfacePoint::m_surfaceTags>(), Set<&SurfacePoint::m_surfaceTags>());
        }
    }
} // namespace VqFramework::SurfaceData

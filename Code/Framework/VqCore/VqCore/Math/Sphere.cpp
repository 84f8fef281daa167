#include <VqCore/Math/Sphere.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>

namespace VQ
{
    void Sphere::Reflect(ReflectContext* context)
    {
        auto* behavior = RttiCast<BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        namespace Attr = Script::Attributes;
        // Scripts build spheres only to hand them to queries such as the occlusion views', so a value with its two parts is enough.
        behavior->Class<Sphere>()
            ->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
            ->Attribute(Attr::Module, "math")
            ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
            ->Attribute(Attr::Storage, Attr::StorageType::Value)
            // A script's Sphere(centre, radius) runs the constructor with both parts, not the default one lists need.
            ->Attribute(Script::Attributes::DefaultConstructorOverrideIndex, 0)
            ->ConstructorWithClass<Sphere, const Vector3&, float>()
            ->Method("GetCenter", &Sphere::GetCenter)
            ->Method("GetRadius", &Sphere::GetRadius);
    }
} // namespace VQ

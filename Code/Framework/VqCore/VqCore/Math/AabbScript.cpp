/*
 * Registers Aabb with a BehaviorContext as a script value class and supplies the adapters that
 * script calls need. ReflectAabbScript ties the parts together: it binds most methods straight to
 * Aabb, some to thin wrappers with a plain typed signature, and Set, Contains and GetAsSphere
 * additionally to generic overrides. Those overrides exchange arguments and results through a
 * ScriptDataContext instead of C++ parameters. When the arguments of Set or Contains do not fit,
 * the override reports an error and returns with the box unchanged and no result pushed.
 */
#include <VqCore/Math/AabbScript.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/MathStringConversions.h>
#include <VqCore/Math/Obb.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/VectorScriptHelpers.h>

namespace VQ
{
    namespace
    {
        using namespace Internal::ScriptMath;

        // Prints the two stored corners as they are; validity is not checked, so a null box is
        // printed like any other.
        VQStd::string AabbToString(const Aabb& box)
        {
            return "Min " + Vector3ToString(box.GetMin()) + " Max " + Vector3ToString(box.GetMax());
        }

        // Contains is overloaded for points and boxes, and the address of an overloaded member is
        // ambiguous when registered. These wrappers each name one overload and take the box as an
        // explicit first parameter.
        bool ContainsPoint(const Aabb* box, const Vector3& point) { return box->Contains(point); }
        bool ContainsBox(const Aabb* box, const Aabb& other) { return box->Contains(other); }
        Obb GetTransformedObb(const Aabb* box, const Transform& transform) { return box->GetTransformedObb(transform); }

        void GetAsSphereGeneric(const Aabb* self, ScriptDataContext& dc)
        {
            // The C++ method hands back its results through reference parameters, which become two
            // script results here. The push order, center and then radius, is what the text
            // registered with GetAsSphere announces.
            Vector3 center;
            float radius = 0.0f;
            self->GetAsSphere(center, radius);
            dc.PushResult(center);
            dc.PushResult(radius);
        }
    } // namespace

    void AabbSetGeneric(Aabb* self, ScriptDataContext& dc)
    {
        // The argument count is tested before anything is read, and the second argument is read
        // only if the first was a Vector3. So max is non-null only when all the conditions hold,
        // and the single test below covers them.
        const Vector3* min = dc.GetNumArguments() == 2 ? ReadObject<Vector3>(dc, 0) : nullptr;
        const Vector3* max = min ? ReadObject<Vector3>(dc, 1) : nullptr;
        if (!max)
        {
            VQ_Error("Script", false, "ScriptAabb Set only supports two arguments: Vector3 min, Vector3 max");
            return;
        }
        self->Set(*min, *max);
    }

    void AabbContainsGeneric(const Aabb* self, ScriptDataContext& dc)
    {
        if (dc.GetNumArguments() == 1)
        {
            // ReadObject yields null when the argument is not of the requested type, so the types
            // are tried in turn. Each match returns at once; a wrong count or an unmatched type
            // falls through to the error at the end.
            if (const Vector3* point = ReadObject<Vector3>(dc, 0))
            {
                dc.PushResult(self->Contains(*point));
                return;
            }
            if (const Aabb* box = ReadObject<Aabb>(dc, 0))
            {
                dc.PushResult(self->Contains(*box));
                return;
            }
        }
        VQ_Error("Script", false, "ScriptAabb Contains expects one argument: Either Vector3 or Aabb");
    }

    namespace Internal
    {
        // Constructs in place, so self must point to storage of the right size and alignment that
        // holds no live Aabb: nothing is destroyed or allocated here.
        void AabbDefaultConstructor(Aabb* self) { ::new (static_cast<void*>(self)) Aabb(Aabb::CreateNull()); }

        void ReflectAabbScript(BehaviorContext& context)
        {
            // Marks the class itself and, further down, the methods that change the box in place,
            // such as Expand or Translate. Their counterparts that return a new box, such as
            // GetExpanded and GetTranslated, do not carry it.
            const Attr::ExcludeFlags all = Attr::ExcludeFlags::All;
            auto classBuilder = context.Class<Aabb>();
            // Order matters in this chain: an Attribute belongs to the Method written just before
            // it, and those ahead of the first Property belong to the class. Moving a Method
            // without its attributes would hand them to its neighbour. A MethodOverride keeps the
            // typed signature as the registered one while script calls go to the generic function.
            classBuilder->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
                ->Attribute(Attr::Module, "math")
                ->Attribute(Attr::ExcludeFrom, all)
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Attribute(Attr::GenericConstructorOverride, &AabbDefaultConstructor)
                ->Property("min", &Aabb::GetMin, &Aabb::SetMin)
                ->Property("max", &Aabb::GetMax, &Aabb::SetMax)
                ->Method("ToString", &AabbToString)
                ->Attribute(Attr::Operator, Attr::OperatorType::ToString)
                ->Method("CreateNull", &Aabb::CreateNull)
                ->Method("IsValid", &Aabb::IsValid)
                ->Method("CreateFromPoint", &Aabb::CreateFromPoint)
                ->Method("CreateFromMinMax", &Aabb::CreateFromMinMax)
                ->Method("CreateFromMinMaxValues", &Aabb::CreateFromMinMaxValues)
                ->Method("CreateCenterHalfExtents", &Aabb::CreateCenterHalfExtents)
                ->Method("CreateCenterRadius", &Aabb::CreateCenterRadius)
                ->Method("GetExtents", &Aabb::GetExtents)
                ->Method("GetCenter", &Aabb::GetCenter)
                ->Method("Set", &Aabb::Set)
                ->Attribute(Attr::MethodOverride, &AabbSetGeneric)
                ->Attribute(Attr::ExcludeFrom, all)
                ->Method("CreateFromObb", &Aabb::CreateFromObb)
                ->Method("GetXExtent", &Aabb::GetXExtent)
                ->Method("GetYExtent", &Aabb::GetYExtent)
                ->Method("GetZExtent", &Aabb::GetZExtent)
                ->Method("GetAsSphere", &Aabb::GetAsSphere, nullptr, VQStd::array<BehaviorParameterOverrides, 2>{},
                    "() -> Vector3(center) and float(radius)")
                ->Attribute(Attr::MethodOverride, &GetAsSphereGeneric)
                ->Attribute(Attr::ExcludeFrom, all)
                ->Method("Contains", &ContainsBox, nullptr, VQStd::array<BehaviorParameterOverrides, 2>{}, "const Vector3& or const Aabb&")
                ->Attribute(Attr::MethodOverride, &AabbContainsGeneric)
                ->Method("ContainsVector3", &ContainsPoint, nullptr, VQStd::array<BehaviorParameterOverrides, 2>{}, "const Vector3&")
                ->Attribute(Attr::Ignore, 0)
                ->Method("Overlaps", &Aabb::Overlaps)
                ->Method("Expand", &Aabb::Expand)
                ->Attribute(Attr::ExcludeFrom, all)
                ->Method("GetExpanded", &Aabb::GetExpanded)
                ->Method("AddPoint", &Aabb::AddPoint)
                ->Attribute(Attr::ExcludeFrom, all)
                ->Method("AddAabb", &Aabb::AddAabb)
                ->Attribute(Attr::ExcludeFrom, all)
                ->Method("GetDistance", &Aabb::GetDistance)
                ->Method("GetClamped", &Aabb::GetClamped)
                ->Method("Clamp", &Aabb::Clamp)
                ->Attribute(Attr::ExcludeFrom, all)
                ->Method("SetNull", &Aabb::SetNull)
                ->Attribute(Attr::ExcludeFrom, all)
                ->Method("Translate", &Aabb::Translate)
                ->Attribute(Attr::ExcludeFrom, all)
                ->Method("GetTranslated", &Aabb::GetTranslated)
                ->Method("GetSurfaceArea", &Aabb::GetSurfaceArea)
                ->Method("GetTransformedObb", &GetTransformedObb)
                ->Method("GetTransformedAabb", &Aabb::GetTransformedAabb)
                ->Method("ApplyTransform", &Aabb::ApplyTransform)
                ->Attribute(Attr::ExcludeFrom, all)
                ->Method("Clone", &Clone<Aabb>)
                ->Attribute(Attr::ExcludeFrom, all)
                ->Method("IsFinite", &Aabb::IsFinite)
                ->Method("Equal", &Equal<Aabb>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Equal)
                ->Attribute(Attr::ExcludeFrom, all);
        }
    } // namespace Internal
} // namespace VQ

/*
 * Publishes the plane to scripts and adapts the calls that do not map directly onto script
 * arguments. Set picks a native overload from the argument count and types. The two intersection
 * calls replace the native output reference with three pushed results: flag, point and ray
 * parameter. Both read their vectors through one helper and push through another, so their result
 * order stays the same.
 */
#include <VqCore/Math/PlaneScript.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/MathStringConversions.h>
#include <VqCore/Math/Plane.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/VectorScriptHelpers.h>

namespace VQ
{
    namespace
    {
        using namespace Internal::ScriptMath;

        VQStd::string PlaneToString(const Plane& plane) { return Vector4ToString(plane.GetPlaneEquationCoefficients()); }
        // The native Set is overloaded; this gives the registration one unambiguous function to
        // bind.
        void SetEquation(Plane* plane, const Vector4& equation) { plane->Set(equation); }

        //! The two vectors both multiple-return functions read first; null when either is missing.
        bool ReadTwoVectors(const ScriptDataContext& dc, const Vector3*& first, const Vector3*& second)
        {
            // The count is tested before anything is read, so a short call never reaches a missing
            // argument.
            first = dc.GetNumArguments() >= 2 ? ReadObject<Vector3>(dc, 0) : nullptr;
            // Read only when the first vector was found, which is why testing the second alone is
            // enough for the return value.
            second = first ? ReadObject<Vector3>(dc, 1) : nullptr;
            return second != nullptr;
        }

        //! Pushes the hit flag, the point start + along * t and t; a miss pushes false, the start and 0.
        void PushHit(ScriptDataContext& dc, bool parallel, bool hit, const Vector3& start, const Vector3& along, float t)
        {
            // The parallel flag overrides the hit flag. With parallel false and hit false, the
            // point and t are still the computed ones, which is how a crossing beyond a segment's
            // ends is passed on.
            dc.PushResult(!parallel && hit);
            // The start is pushed as it is for a parallel ray, because multiplying an infinite
            // component of the direction by 0 would give NaN.
            dc.PushResult(parallel ? start : start + along * t);
            dc.PushResult(parallel ? 0.0f : t);
        }
    } // namespace

    namespace Internal
    {
        void ReflectPlaneScript(BehaviorContext& context)
        {
            auto classBuilder = context.Class<Plane>();
            // A plane constructed by a script is (0, 0, 1, 0), the XY plane facing +Z, while the
            // native default constructor leaves the equation unset. Each method override belongs
            // to the method registered just before it, so these pairs must be kept together when
            // the chain is reordered.
            classBuilder->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Attribute(Attr::GenericConstructorOverride,
                    +[](Plane* plane) { ::new (static_cast<void*>(plane)) Plane(Plane::CreateFromCoefficients(0.0f, 0.0f, 1.0f, 0.0f)); })
                ->Method("ToString", &PlaneToString)
                ->Attribute(Attr::Operator, Attr::OperatorType::ToString)
                ->Method("Clone", &Clone<Plane>)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateFromCoefficients", &Plane::CreateFromCoefficients)
                ->Method("CreateFromNormalAndPoint", &Plane::CreateFromNormalAndPoint)
                ->Method("CreateFromNormalAndDistance", &Plane::CreateFromNormalAndDistance)
                ->Method("Set", &SetEquation)
                ->Attribute(Attr::MethodOverride, &PlaneSetGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetNormal", &Plane::SetNormal)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetDistance", &Plane::SetDistance)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("ApplyTransform", &Plane::ApplyTransform)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetTransform", &Plane::GetTransform)
                ->Method("GetPlaneEquationCoefficients", &Plane::GetPlaneEquationCoefficients)
                ->Method("GetNormal", &Plane::GetNormal)
                ->Method("GetDistance", &Plane::GetDistance)
                ->Method("GetPointDist", &Plane::GetPointDist)
                ->Method("GetProjected", &Plane::GetProjected)
                ->Method("CastRay", &Plane::CastRay)
                ->Attribute(Attr::MethodOverride, &PlaneCastRayMultipleReturn)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("IntersectSegment", &Plane::IntersectSegment)
                ->Attribute(Attr::MethodOverride, &PlaneIntersectSegmentMultipleReturn)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("IsFinite", &Plane::IsFinite);
        }

        void PlaneSetGeneric(Plane* self, ScriptDataContext& dc)
        {
            // Arguments are counted without the plane itself, so index 0 is the first value after
            // it. A count that matches but holds the wrong types falls out of the chain to the
            // error at the end, leaving the plane unchanged.
            const int count = dc.GetNumArguments();
            float values[4] = {};
            if (count == 1)
            {
                if (const Vector4* equation = ReadObject<Vector4>(dc, 0))
                {
                    self->Set(*equation);
                    return;
                }
            }
            else if (count == 2 && dc.IsNumber(1))
            {
                if (const Vector3* normal = ReadObject<Vector3>(dc, 0))
                {
                    dc.ReadArg(1, values[0]);
                    self->Set(*normal, values[0]);
                    return;
                }
            }
            else if (count == 4 && ReadNumbers(dc, 0, 4, values))
            {
                // Four numbers are the coefficients in order: Set(0, 0, 1, -2) gives z - 2 = 0,
                // the plane at height 2.
                self->Set(values[0], values[1], values[2], values[3]);
                return;
            }
            VQ_Error("Script", false, "Plane.Set only supports Set(Vector4), Set(Vector3, number), Set(number, number, number, number)");
        }

        void PlaneCastRayMultipleReturn(const Plane* self, ScriptDataContext& dc)
        {
            const Vector3* start = nullptr;
            const Vector3* direction = nullptr;
            if (!ReadTwoVectors(dc, start, direction))
            {
                // Nothing is pushed on this path, so the script receives no results rather than a
                // miss.
                VQ_Error("Script", false, "ScriptPlane CastRay requires two ScriptVector3s as arguments.");
                return;
            }
            float t = 0.0f;
            // CastRay leaves t alone when it returns false, so the initial 0 stands.
            const bool hit = self->CastRay(*start, *direction, t);
            // Every false answer from CastRay is treated as parallel, including a distance that is
            // not finite. t counts lengths of the direction: for the plane z = 0, start (0, 0, 2)
            // and direction (0, 0, -4) give t = 0.5 and the point (0, 0, 0). A hit behind the
            // start has a negative t and still pushes true.
            PushHit(dc, !hit, hit, *start, *direction, t);
        }

        void PlaneIntersectSegmentMultipleReturn(const Plane* self, ScriptDataContext& dc)
        {
            const Vector3* start = nullptr;
            const Vector3* end = nullptr;
            if (!ReadTwoVectors(dc, start, end))
            {
                VQ_Error("Script", false, "ScriptPlane IntersectSegment requires two ScriptVector3s as arguments.");
                return;
            }
            // The native test answers false both for a parallel segment and for a hit outside it; the
            // script gets the point and fraction of the second.
            float fraction = 0.0f;
            // Supplies only the flag that the crossing lies between the two ends, both included.
            const bool inside = self->IntersectSegment(*start, *end, fraction);
            // Left unnormalised so that t is the fraction of the segment, 0 at the start and 1 at
            // the end.
            const Vector3 along = *end - *start;
            float t = 0.0f;
            // Casting along the whole segment separates a parallel one from a crossing outside it.
            // For the plane z = 0, a segment from (0, 0, 3) to (0, 0, 1) gives t = -3 / -2 = 1.5,
            // so the script receives false, the point (0, 0, 0) and 1.5.
            const bool parallel = !self->CastRay(*start, along, t);
            PushHit(dc, parallel, inside, *start, along, t);
        }
    } // namespace Internal
} // namespace VQ

/*
 * Exposes Vector2 to scripts through the behavior context. ReflectVector2Script registers the
 * class in one long builder chain, mixing helpers shared by the vector types with members named
 * here. Calls whose argument types or count vary go to the constructor, multiply, divide and set
 * handlers, which read their arguments from a ScriptDataContext. These handlers try a shared
 * helper first and report a script error when it does not accept the arguments.
 */
#include <VqCore/Math/Vector2Script.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/MathStringConversions.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Math/VectorScriptHelpers.h>

namespace VQ
{
    namespace
    {
        using namespace Internal::ScriptMath;

        // A constructor has no address to pass to the builder, so this plain function stands in
        // for it.
        Vector2 ConstructFromValues(float x, float y) { return Vector2(x, y); }
        // Handles construction from one object argument. It is passed to ConstructVector as a
        // callback; a false return means that argument 0 is none of the three vector types, and
        // self is then unchanged.
        bool FromObject(Vector2& self, const ScriptDataContext& dc)
        {
            // Each read yields null when the argument is not of the requested type, so the chain
            // falls through to the next candidate.
            if (const Vector4* v4 = ReadObject<Vector4>(dc, 0))
            {
                // Only x and y are taken: a Vector4 (1, 2, 3, 4) becomes (1, 2).
                self.Set(v4->GetX(), v4->GetY());
            }
            else if (const Vector2* v2 = ReadObject<Vector2>(dc, 0))
            {
                self = *v2;
            }
            else if (const Vector3* v3 = ReadObject<Vector3>(dc, 0))
            {
                self.Set(v3->GetX(), v3->GetY());
            }
            else
            {
                return false;
            }
            return true;
        }
    } // namespace

    namespace Internal
    {
        // The quoted names are what scripts bind to, so renaming one breaks scripts that use it
        // even though the C++ still compiles.
        void ReflectVector2Script(BehaviorContext& context)
        {
            // The helpers receive this object's address, so it has to be a named local that
            // outlives the whole chain.
            auto classBuilder = context.Class<Vector2>();
            // The properties go through the getters and setters because x and y are register
            // lanes, not float members that could be pointed to. The helper's returned builder is
            // kept so that the later groups extend the same class.
            ClassBuilderBase* builder = ReflectVectorClass<Vector2, float, float>(&classBuilder, &Vector2ScriptConstructor)
                ->Property("x", &Vector2::GetX, &Vector2::SetX)
                ->Property("y", &Vector2::GetY, &Vector2::SetY);
            // The generic handlers are passed in because the right-hand side may be a Vector2 or a
            // number, which one fixed C++ signature cannot express.
            builder = ReflectScaling<Vector2>(builder, &Vector2ToString, "MultiplyVector2", "DivideVector2", &Vector2MultiplyGeneric, &Vector2DivideGeneric);
            // An Attribute call qualifies the Method placed before it, so a new Method must not be
            // inserted between the two. Set is registered with its two-float signature, and
            // MethodOverride supplies Vector2SetGeneric, which also takes a single number.
            // Defaults are passed explicitly because a member function pointer carries no C++
            // default arguments.
            builder = ReflectComparisonsAndSums<Vector2>(builder)
                ->Method("Set", &Vector2::Set)
                ->Attribute(Attr::MethodOverride, &Vector2SetGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Clone", &Clone<Vector2>, nullptr, VQStd::array<BehaviorParameterOverrides, 1>{ BehaviorParameterOverrides("Vector2") })
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetElement", &Vector2::GetElement)
                ->Method("SetElement", &Vector2::SetElement, nullptr,
                    VQStd::array<BehaviorParameterOverrides, 2>{ BehaviorParameterOverrides("Index"), BehaviorParameterOverrides("Value") })
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetLength", &Vector2::GetLength, LengthSource(), VQStd::array<BehaviorParameterOverrides, 0>{})
                ->Attribute(Attr::ExplicitOverload, ExplicitOverloadInfo("Length", "Math"))
                ->Method("GetLengthSq", &Vector2::GetLengthSq)
                ->Method("SetLength", &Vector2::SetLength)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetNormalized", &Vector2::GetNormalized)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetNormalizedSafe", &Vector2::GetNormalizedSafe)
                ->Method("Normalize", &Vector2::Normalize)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("NormalizeWithLength", &Vector2::NormalizeWithLength)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("NormalizeSafe", &Vector2::NormalizeSafe, nullptr, Defaults(context, Tolerance))
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("NormalizeSafeWithLength", &Vector2::NormalizeSafeWithLength, nullptr, Defaults(context, Tolerance))
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("IsNormalized", &Vector2::IsNormalized, nullptr, Defaults(context, Tolerance))
                ->Method("GetDistance", &Vector2::GetDistance)
                ->Method("GetDistanceSq", &Vector2::GetDistanceSq)
                ->Method("Angle", &Vector2::Angle)
                ->Method("AngleDeg", &Vector2::AngleDeg)
                ->Method("AngleSafe", &Vector2::AngleSafe)
                ->Method("AngleSafeDeg", &Vector2::AngleSafeDeg)
                ->Method("Lerp", &Vector2::Lerp)
                ->Method("Slerp", &Vector2::Slerp)
                ->Method("Dot", &Vector2::Dot)
                ->Method("GetPerpendicular", &Vector2::GetPerpendicular);
            // The defaults 1.0f for the axes and 0.0f for the angle repeat those declared in
            // Vector2.h; change both places together, or scripts and C++ will behave differently.
            builder = ReflectClosenessAndOrder<Vector2>(builder, context)
                ->Method("GetMin", &Vector2::GetMin)
                ->Method("GetMax", &Vector2::GetMax)
                ->Method("GetClamp", &Vector2::GetClamp)
                ->Method("GetAbs", &Vector2::GetAbs)
                ->Method("Project", &Vector2::Project)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("ProjectOnNormal", &Vector2::ProjectOnNormal)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetProjected", &Vector2::GetProjected)
                ->Method("GetProjectedOnNormal", &Vector2::GetProjectedOnNormal)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("IsFinite", &Vector2::IsFinite)
                ->Method("CreateAxisX", &Vector2::CreateAxisX, nullptr, Defaults(context, 1.0f))
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateAxisY", &Vector2::CreateAxisY, nullptr, Defaults(context, 1.0f))
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateFromAngle", &Vector2::CreateFromAngle, nullptr, Defaults(context, 0.0f))
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateOne", &Vector2::CreateOne)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateZero", &Vector2::CreateZero)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateSelectCmpEqual", &Vector2::CreateSelectCmpEqual)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateSelectCmpGreaterEqual", &Vector2::CreateSelectCmpGreaterEqual)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateSelectCmpGreater", &Vector2::CreateSelectCmpGreater)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetSelect", &Vector2::GetSelect)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Select", &Vector2::Select)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetMadd", &Vector2::GetMadd)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Madd", &Vector2::Madd)
                ->Attribute(Attr::ExcludeFrom, Excluded);
            // Passes the builder left by the previous groups, so this stays after them.
            ReflectConstructAndDivideExplicit<Vector2>(builder, &ConstructFromValues);
        }

        void Vector2ScriptConstructor(Vector2* self, ScriptDataContext& dc)
        {
            // The 2 is the component count and CreateFromFloat2 turns the numbers that were read
            // into a vector. The texts cover, in order, a single argument of the wrong type, two
            // arguments that are not both numbers, and a wrong argument count, whose value fills
            // the %d. Keep that order, as the texts are told apart by position.
            ConstructVector<Vector2, 2, &Vector2::CreateFromFloat2>(self, dc, &FromObject, ConstructorTexts{ "When only providing 1 argument to Vector2(), it must be a number or a Vector2,3,4", "When providing 2 arguments to Vector2(), all must be numbers!", "Vector2() accepts only 1 or 2 arguments, not %d!" });
        }

        void Vector2MultiplyGeneric(const Vector2* self, ScriptDataContext& dc)
        {
            // The template flag chooses the operation: false multiplies, true divides. On success
            // the helper has already pushed the result, so nothing more is pushed here.
            if (!PushScaled<false>(*self, dc))
            {
                // The false is the checked condition, so reaching this line reports the error.
                VQ_Error("Script", false, "Vector2 multiply should have only 1 argument - Vector2 or a Float/Number!");
                // A zero vector is pushed after the error so that the script expression still
                // receives a Vector2.
                dc.PushResult(Vector2::CreateZero());
            }
        }

        // Mirrors the multiply handler, including the zero vector as the result for unsupported
        // arguments.
        void Vector2DivideGeneric(const Vector2* self, ScriptDataContext& dc)
        {
            if (!PushScaled<true>(*self, dc))
            {
                VQ_Error("Script", false, "Vector2 divide should have only 1 argument - Vector2 or a Float/Number!");
                dc.PushResult(Vector2::CreateZero());
            }
        }

        // Changes self in place. Unlike multiply and divide, it pushes no substitute value when
        // the arguments are rejected and just reports the error.
        void Vector2SetGeneric(Vector2* self, ScriptDataContext& dc)
        {
            if (!SetFromNumbers<Vector2, 2, &Vector2::CreateFromFloat2>(*self, dc))
            {
                VQ_Error("Script", false, "Vector2.Set only supports Set(number,number), Set(number)");
            }
        }
    } // namespace Internal
} // namespace VQ

/*
 * Publishes Vector3 to the behavior context and adapts the calls whose script arguments or results
 * do not fit the C++ signatures. ReflectVector3Script threads one builder through shared helper
 * templates and its own Method calls, so the helpers add what is common and the rest is listed
 * here. The generic functions read their arguments from the ScriptDataContext and push results
 * back to it. Construction goes through FromObject when a single object is given, and
 * multiplication or division by an unsupported argument reports an error and yields a zero vector.
 */
#include <VqCore/Math/Vector3Script.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Color.h>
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

        // Wraps the constructor in an ordinary function, because C++ does not allow taking a
        // constructor's address for the registration below.
        Vector3 ConstructFromValues(float x, float y, float z) { return Vector3(x, y, z); }

        // Turns the two output references of GetSinCos into two script results. The push order is
        // the order the script receives: sine, then cosine.
        void GetSinCosGeneric(const Vector3* self, ScriptDataContext& dc)
        {
            Vector3 sine;
            Vector3 cosine;
            self->GetSinCos(sine, cosine);
            dc.PushResult(sine);
            dc.PushResult(cosine);
        }

        // Same scheme as GetSinCosGeneric: the tangent is the first result and the bitangent the
        // second.
        void BuildTangentBasisGeneric(const Vector3* self, ScriptDataContext& dc)
        {
            Vector3 tangent;
            Vector3 bitangent;
            self->BuildTangentBasis(tangent, bitangent);
            dc.PushResult(tangent);
            dc.PushResult(bitangent);
        }
        // Fills self from the object at argument 0, trying one type after the other. Returns false
        // with self untouched if no type matches, so the caller can tell a conversion from a
        // rejected argument.
        bool FromObject(Vector3& self, const ScriptDataContext& dc)
        {
            if (const Vector4* v4 = ReadObject<Vector4>(dc, 0))
            {
                // w is dropped without dividing by it, so (2,4,6,2) becomes (2,4,6) and not
                // (1,2,3).
                self.Set(v4->GetX(), v4->GetY(), v4->GetZ());
            }
            else if (const Vector2* v2 = ReadObject<Vector2>(dc, 0))
            {
                // The missing z becomes 0: Vector2 (1,2) gives (1,2,0).
                self.Set(v2->GetX(), v2->GetY(), 0.0f);
            }
            else if (const Vector3* v3 = ReadObject<Vector3>(dc, 0))
            {
                self = *v3;
            }
            else if (const Color* color = ReadObject<Color>(dc, 0))
            {
                // Red, green and blue map to x, y and z, and alpha is ignored.
                self.Set(color->GetR(), color->GetG(), color->GetB());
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
        // An Attribute call follows the Method it qualifies, so a new method must not be inserted
        // between a method and its attributes. C++ default arguments are not part of a function
        // pointer, which is why methods such as CreateAxisX and IsPerpendicular get their defaults
        // again through Defaults.
        void ReflectVector3Script(BehaviorContext& context)
        {
            using Unnamed2 = VQStd::array<BehaviorParameterOverrides, 2>;
            // Must stay alive for the whole function, since the builder chain starts from its
            // address.
            auto classBuilder = context.Class<Vector3>();
            // The three float parameters match the x, y, z constructor, while
            // Vector3ScriptConstructor is passed along for loosely typed script calls.
            ClassBuilderBase* builder = ReflectVectorClass<Vector3, float, float, float>(&classBuilder, &Vector3ScriptConstructor)
                ->Property("x", &Vector3::GetX, &Vector3::SetX)
                ->Property("y", &Vector3::GetY, &Vector3::SetY)
                ->Property("z", &Vector3::GetZ, &Vector3::SetZ);
            // Passes the generic multiply and divide functions along, because the accepted operand
            // may be a number or one of several object types.
            builder = ReflectScaling<Vector3>(builder, &Vector3ToString, "MultiplyVector3", "DivideVector3", &Vector3MultiplyGeneric, &Vector3DivideGeneric);
            builder->Method("Clone", &Clone<Vector3>)->Attribute(Attr::ExcludeFrom, Excluded);
            // Set is bound with its three-float signature, but the override also lets scripts call
            // it with a single number. GetElement and SetElement use the same indices 0 to 2 as in
            // C++.
            builder = ReflectComparisonsAndSums<Vector3>(builder)
                ->Method("Set", &Vector3::Set)
                ->Attribute(Attr::MethodOverride, &Vector3SetGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetElement", &Vector3::GetElement)
                ->Method("SetElement", &Vector3::SetElement, nullptr, Unnamed2{})
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetLength", &Vector3::GetLength, LengthSource(), VQStd::array<BehaviorParameterOverrides, 0>{})
                ->Attribute(Attr::ExplicitOverload, ExplicitOverloadInfo("Length", "Math"))
                ->Method("GetLengthSq", &Vector3::GetLengthSq)
                ->Method("GetLengthReciprocal", &Vector3::GetLengthReciprocal);
            // Adds the methods on length, distance, angle, interpolation and cross products. The
            // ones that modify the vector in place, such as SetLength, carry the ExcludeFrom
            // attribute, as do the three with the axis on the left.
            builder = ReflectNormalization<Vector3>(builder, context)
                ->Method("SetLength", &Vector3::SetLength)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetLengthEstimate", &Vector3::SetLengthEstimate)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetDistance", &Vector3::GetDistance)
                ->Method("GetDistanceSq", &Vector3::GetDistanceSq)
                ->Method("Angle", &Vector3::Angle)
                ->Method("AngleDeg", &Vector3::AngleDeg)
                ->Method("AngleSafe", &Vector3::AngleSafe)
                ->Method("AngleSafeDeg", &Vector3::AngleSafeDeg)
                ->Method("Lerp", &Vector3::Lerp)
                ->Method("Slerp", &Vector3::Slerp)
                ->Method("Dot", &Vector3::Dot)
                ->Method("Cross", &Vector3::Cross)
                ->Method("CrossXAxis", &Vector3::CrossXAxis)
                ->Method("CrossYAxis", &Vector3::CrossYAxis)
                ->Method("CrossZAxis", &Vector3::CrossZAxis)
                ->Method("XAxisCross", &Vector3::XAxisCross)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("YAxisCross", &Vector3::YAxisCross)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("ZAxisCross", &Vector3::ZAxisCross)
                ->Attribute(Attr::ExcludeFrom, Excluded);
            // GetSinCos and BuildTangentBasis return values through reference parameters, so both
            // carry a MethodOverride that pushes those values as results instead.
            builder = ReflectClosenessAndOrder<Vector3>(builder, context)
                ->Method("GetMin", &Vector3::GetMin)
                ->Method("GetMax", &Vector3::GetMax)
                ->Method("GetClamp", &Vector3::GetClamp)
                ->Method("GetSin", &Vector3::GetSin)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetCos", &Vector3::GetCos)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetSinCos", &Vector3::GetSinCos)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Attribute(Attr::MethodOverride, &GetSinCosGeneric)
                ->Method("GetAngleMod", &Vector3::GetAngleMod)
                ->Method("GetAbs", &Vector3::GetAbs)
                ->Method("GetReciprocal", &Vector3::GetReciprocal)
                ->Method("BuildTangentBasis", &Vector3::BuildTangentBasis)
                ->Attribute(Attr::MethodOverride, &BuildTangentBasisGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetMadd", &Vector3::GetMadd)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Madd", &Vector3::Madd)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("IsPerpendicular", &Vector3::IsPerpendicular, nullptr, Defaults(context, Tolerance))
                ->Method("Project", &Vector3::Project)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("ProjectOnNormal", &Vector3::ProjectOnNormal)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetProjected", &Vector3::GetProjected)
                ->Method("GetProjectedOnNormal", &Vector3::GetProjectedOnNormal)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("IsFinite", &Vector3::IsFinite)
                ->Method("CreateAxisX", &Vector3::CreateAxisX, nullptr, Defaults(context, 1.0f))
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateAxisY", &Vector3::CreateAxisY, nullptr, Defaults(context, 1.0f))
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateAxisZ", &Vector3::CreateAxisZ, nullptr, Defaults(context, 1.0f))
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateOne", &Vector3::CreateOne)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateZero", &Vector3::CreateZero)
                ->Attribute(Attr::ExcludeFrom, Excluded);
            // Comes last and takes the builder as the earlier steps left it.
            ReflectConstructAndDivideExplicit<Vector3>(builder, &ConstructFromValues);
        }

        void Vector3ScriptConstructor(Vector3* self, ScriptDataContext& dc)
        {
            // The template arguments fix the component count at 3 and name the function that
            // builds a vector from three floats. FromObject is the conversion for a single object
            // argument, and the texts name the accepted forms: one argument or three numbers.
            ConstructVector<Vector3, 3, &Vector3::CreateFromFloat3>(self, dc, &FromObject, ConstructorTexts{ "When only providing 1 argument to Vector3(), it must be a number, Vector2,3,4 or Color", "When providing 3 arguments to Vector3(), all must be numbers!", "Vector3() accepts only 1 or 3 arguments, not %d!" });
        }

        void Vector3MultiplyGeneric(const Vector3* self, ScriptDataContext& dc)
        {
            // The flag is false for multiplication and true for division. A true return means the
            // operand was accepted, and nothing more is pushed here.
            if (!PushScaled<false>(*self, dc))
            {
                VQ_Error("Script", false,
                    "Vector3 multiply should have only 1 argument - Vector3, Float/Number, Matrix3x3, Matrix4x4, or Transform!");
                // Pushes a zero vector after the error, so that the calling script still receives
                // a Vector3 as its result.
                dc.PushResult(Vector3::CreateZero());
            }
        }

        void Vector3DivideGeneric(const Vector3* self, ScriptDataContext& dc)
        {
            // The accepted operands are fewer than for multiplication: the error text lists a
            // Vector3 or a number, but no matrix or transform.
            if (!PushScaled<true>(*self, dc))
            {
                VQ_Error("Script", false, "Vector3 divide should have only 1 argument - Vector3 or a Float/Number!");
                dc.PushResult(Vector3::CreateZero());
            }
        }

        void Vector3SetGeneric(Vector3* self, ScriptDataContext& dc)
        {
            // Unlike multiply and divide, this function pushes no result itself, and a rejected
            // argument list only leads to the error below.
            if (!SetFromNumbers<Vector3, 3, &Vector3::CreateFromFloat3>(*self, dc))
            {
                VQ_Error("Script", false, "Vector3.Set only supports Set(number,number,number), Set(number)");
            }
        }
    } // namespace Internal
} // namespace VQ

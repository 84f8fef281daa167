/*
 * Exposes Vector4 to the behavior context and supplies the functions that script calls with
 * loosely typed arguments run through. Registration passes one builder through a chain of shared
 * helpers, and the constructor, multiply, divide and Set functions are attached there as overrides
 * of the typed members. At call time these overrides inspect the argument count and types, try the
 * shared numeric forms first, then the object forms. A refused multiply or divide still pushes a
 * zero vector, while a refused Set leaves its target as it was.
 */
#include <VqCore/Math/Vector4Script.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/MathStringConversions.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Math/VectorScriptHelpers.h>

namespace VQ
{
    namespace
    {
        using namespace Internal::ScriptMath;

        // Gives the four-float constructor an address: C++ allows no pointer to a constructor, and
        // the registration below needs a function to bind.
        Vector4 ConstructFromValues(float x, float y, float z, float w) { return Vector4(x, y, z, w); }
        // Converts the single object argument of a script construction. ConstructVector calls it
        // only after the number test has failed, and turns a false result into the one-argument
        // error; self is then left untouched and so keeps the zero written beforehand.
        bool FromObject(Vector4& self, const ScriptDataContext& dc)
        {
            if (const Vector4* v4 = ReadObject<Vector4>(dc, 0))
            {
                self = *v4;
            }
            else if (const Vector2* v2 = ReadObject<Vector2>(dc, 0))
            {
                // A Vector2 gets z = 0 and w = 1, so (3, 4) becomes (3, 4, 0, 1).
                self.Set(v2->GetX(), v2->GetY(), 0.0f, 1.0f);
            }
            else if (const Vector3* v3 = ReadObject<Vector3>(dc, 0))
            {
                self = Vector4::CreateFromVector3(*v3);
            }
            else if (const Color* color = ReadObject<Color>(dc, 0))
            {
                self.Set(color->GetR(), color->GetG(), color->GetB(), color->GetA());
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
        // The chain order matters: an Attribute call qualifies the member or class registered just
        // before it, so a new Method must not be slipped between a member and its attributes.
        // classBuilder is a local that the helpers only point to, so it has to outlive the last
        // call here.
        void ReflectVector4Script(BehaviorContext& context)
        {
            auto classBuilder = context.Class<Vector4>();
            ClassBuilderBase* builder = ReflectVectorClass<Vector4, float, float, float, float>(&classBuilder, &Vector4ScriptConstructor)
                ->Property("x", &Vector4::GetX, &Vector4::SetX)
                ->Property("y", &Vector4::GetY, &Vector4::SetY)
                ->Property("z", &Vector4::GetZ, &Vector4::SetZ)
                ->Property("w", &Vector4::GetW, &Vector4::SetW);
            // The generic functions override MultiplyFloat and DivideFloat, the members bound to
            // the Mul and Div operators. That is how one script operator takes a number, a vector
            // or, for multiply, a matrix.
            builder = ReflectScaling<Vector4>(builder, &Vector4ToString, "MultiplyVector4", "DivideVector4", &Vector4MultiplyGeneric, &Vector4DivideGeneric);
            builder->Method("Clone", &Clone<Vector4>)->Attribute(Attr::ExcludeFrom, Excluded);
            builder = ReflectComparisonsAndSums<Vector4>(builder)
                ->Method("Set", &Vector4::Set)
                ->Attribute(Attr::MethodOverride, &Vector4SetGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetElement", &Vector4::GetElement)
                ->Method("SetElement", &Vector4::SetElement, nullptr, VQStd::array<BehaviorParameterOverrides, 2>{})
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetLength", &Vector4::GetLength, LengthSource(), VQStd::array<BehaviorParameterOverrides, 0>{})
                ->Attribute(Attr::ExplicitOverload, ExplicitOverloadInfo("Length", "Math"))
                ->Method("GetLengthSq", &Vector4::GetLengthSq)
                ->Method("GetLengthReciprocal", &Vector4::GetLengthReciprocal);
            builder = ReflectNormalization<Vector4>(builder, context)
                ->Method("Dot", &Vector4::Dot)
                ->Method("Dot3", &Vector4::Dot3)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Homogenize", &Vector4::Homogenize)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetHomogenized", &Vector4::GetHomogenized)
                ->Attribute(Attr::ExcludeFrom, Excluded);
            builder = ReflectClosenessAndOrder<Vector4>(builder, context)
                ->Method("GetAbs", &Vector4::GetAbs)
                ->Method("GetReciprocal", &Vector4::GetReciprocal)
                ->Method("IsFinite", &Vector4::IsFinite)
                ->Method("CreateAxisX", &Vector4::CreateAxisX, nullptr, Defaults(context, 1.0f))
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateAxisY", &Vector4::CreateAxisY, nullptr, Defaults(context, 1.0f))
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateAxisZ", &Vector4::CreateAxisZ, nullptr, Defaults(context, 1.0f))
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateAxisW", &Vector4::CreateAxisW, nullptr, Defaults(context, 1.0f))
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateFromVector3", &Vector4::CreateFromVector3)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateFromVector3AndFloat", &Vector4::CreateFromVector3AndFloat, nullptr, VQStd::array<BehaviorParameterOverrides, 2>{})
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateOne", &Vector4::CreateOne)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateZero", &Vector4::CreateZero)
                ->Attribute(Attr::ExcludeFrom, Excluded);
            ReflectConstructAndDivideExplicit<Vector4>(builder, &ConstructFromValues);
        }

        void Vector4ScriptConstructor(Vector4* self, ScriptDataContext& dc)
        {
            // self is raw storage until ConstructVector places a zero vector in it, before any
            // argument is looked at. Vector4(2) then gives (2, 2, 2, 2), Vector4(1, 2, 3, 4) takes
            // the numbers in order, and Vector4(1, 2) stays zero and reports a count of 2.
            ConstructVector<Vector4, 4, &Vector4::CreateFromFloat4>(self, dc, &FromObject, ConstructorTexts{ "When only providing 1 argument to Vector4(), it must be a number, Vector2,3,4, or Color", "When providing 4 arguments to Vector4(), all must be numbers!", "Vector4() accepts only 1 or 4 arguments, not %d!" });
        }

        void Vector4MultiplyGeneric(const Vector4* self, ScriptDataContext& dc)
        {
            // True means the product with a number or another Vector4 is already pushed, so going
            // on would push a second result.
            if (PushScaled<false>(*self, dc))
            {
                return;
            }
            // PushScaled also returns false for a wrong argument count, so the count is tested
            // again before argument 0 is read as a matrix.
            if (dc.GetNumArguments() == 1)
            {
                if (const Matrix4x4* m = ReadObject<Matrix4x4>(dc, 0))
                {
                    // The vector multiplies the matrix from the left: a sum of the stored rows.
                    dc.PushResult(m->GetRow(0) * self->GetX() + m->GetRow(1) * self->GetY() + m->GetRow(2) * self->GetZ()
                        + m->GetRow(3) * self->GetW());
                    return;
                }
            }
            VQ_Error("Script", false, "Vector4 multiply should have only 1 argument - Vector4, Matrix4x4, Transform, or a Float/Number!");
            dc.PushResult(Vector4::CreateZero());
        }

        void Vector4DivideGeneric(const Vector4* self, ScriptDataContext& dc)
        {
            if (!PushScaled<true>(*self, dc))
            {
                // Reached for a wrong count as well as a wrong type; the zero pushed next gives
                // the script a Vector4 result even so.
                VQ_Error("Script", false, "Vector4 divide should have only 1 argument - Vector4 or a Float/Number!");
                dc.PushResult(Vector4::CreateZero());
            }
        }

        void Vector4SetGeneric(Vector4* self, ScriptDataContext& dc)
        {
            // Covers Set(5), which gives (5, 5, 5, 5), and four numbers. A lone argument that is
            // no number falls through to the Vector3 forms.
            if (SetFromNumbers<Vector4, 4, &Vector4::CreateFromFloat4>(*self, dc))
            {
                return;
            }
            const int count = dc.GetNumArguments();
            // Other counts leave v null, which rules out both forms below with one test.
            const Vector3* v = count == 1 || count == 2 ? ReadObject<Vector3>(dc, 0) : nullptr;
            if (v && count == 1)
            {
                *self = Vector4::CreateFromVector3(*v);
                return;
            }
            // Testing the type first sends a non-numeric w to the error instead of storing the 0
            // that w starts with.
            if (v && count == 2 && dc.IsNumber(1))
            {
                float w = 0.0f;
                dc.ReadArg(1, w);
                *self = Vector4::CreateFromVector3AndFloat(*v, w);
                return;
            }
            VQ_Error("Script", false,
                "Vector4.Set only supports Set(number,number,number,number), Set(number), Set(Vector3), Set(Vector3,float)");
        }
    } // namespace Internal
} // namespace VQ

/*
 * Registers Color with the script system and supplies the functions that take untyped script
 * arguments. ReflectColorScript builds the class entry in one long chain, pairing typed methods
 * with the generic functions named as their overrides. Those generic functions look at the
 * argument count and types in a ScriptDataContext, then write through self or push a result. A
 * call that fits no accepted form is reported; the constructor still leaves a built object, and
 * multiply and divide still push a colour.
 */
#include <VqCore/Math/ColorScript.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Math/VectorScriptHelpers.h>

namespace VQ
{
    namespace
    {
        using namespace Internal::ScriptMath;

        // Free function with self as its first parameter, so the reflection chain can register it
        // like a method; the work stays in the member Dot3.
        float Dot3(const Color* self, const Color& other) { return self->Dot3(other); }
    } // namespace

    namespace Internal
    {
        void ReflectColorScript(BehaviorContext& context)
        {
            // The builder is kept in a named variable because its address is handed to
            // ReflectClosenessAndOrder further down, which continues the same class entry.
            auto classBuilder = context.Class<Color>();
            // Attributes are written directly after the class, constructor or method they qualify,
            // so a new entry must not be inserted between a Method and its Attribute calls.
            classBuilder->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
                ->Attribute(Attr::Module, "math")
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->ConstructorWithClass<Color, float>()
                ->ConstructorWithClass<Color, float, float, float, float>()
                ->Attribute(Attr::ConstructorOverride, &ScriptColorConstructor)
                ->Attribute(Attr::GenericConstructorOverride, &ColorDefaultConstructor)
                ->Property("r", &Color::GetR, &Color::SetR)
                ->Property("g", &Color::GetG, &Color::SetG)
                ->Property("b", &Color::GetB, &Color::SetB)
                ->Property("a", &Color::GetA, &Color::SetA)
                ->Method("Unary", &Unary<Color>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Unary)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("ToString", &ColorToString)
                ->Attribute(Attr::Operator, Attr::OperatorType::ToString)
                ->Method("MultiplyFloat", &MultiplyFloat<Color>)
                ->Attribute(Attr::MethodOverride, &ColorMultiplyGeneric)
                ->Attribute(Attr::Operator, Attr::OperatorType::Mul)
                ->Method("MultiplyColor", &MultiplySame<Color>)
                ->Attribute(Attr::Ignore, 0)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("DivideFloat", &DivideFloat<Color>)
                ->Attribute(Attr::MethodOverride, &ColorDivideGeneric)
                ->Attribute(Attr::Operator, Attr::OperatorType::Div)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("DivideColor", &DivideSame<Color>)
                ->Attribute(Attr::Ignore, 0)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Clone", &Clone<Color>)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Equal", &Equal<Color>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Equal)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("LessThan", &LessThan<Color>)
                ->Attribute(Attr::Operator, Attr::OperatorType::LessThan)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("LessEqualThan", &LessEqualThan<Color>)
                ->Attribute(Attr::Operator, Attr::OperatorType::LessEqualThan)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Add", &Add<Color>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Add)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Subtract", &Subtract<Color>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Sub)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Set", &Color::Set)
                ->Attribute(Attr::MethodOverride, &ColorSetGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetElement", &Color::GetElement)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetElement", &Color::SetElement)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Dot", &Color::Dot)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Dot3", &Dot3)
                ->Attribute(Attr::ExcludeFrom, Excluded);
            // The helper adds its shared methods for Color and returns something the chain can go
            // on with, so the remaining methods still belong to this class.
            ReflectClosenessAndOrder<Color>(&classBuilder, context)
                ->Method("CreateFromVector3", &Color::CreateFromVector3)
                ->Method("CreateFromVector3AndFloat", &Color::CreateFromVector3AndFloat)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateOne", &Color::CreateOne)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateZero", &Color::CreateZero)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("ToU32", &Color::ToU32)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("ToU32LinearToGamma", &Color::ToU32LinearToGamma)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("FromU32", &Color::FromU32)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("FromU32GammaToLinear", &Color::FromU32GammaToLinear)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("LinearToGamma", &Color::LinearToGamma)
                ->Method("GammaToLinear", &Color::GammaToLinear)
                ->Method("ConstructFromValues", &Color::ConstructFromValues);
        }

        // Placement new, because the storage handed in holds no Color yet. This gives zero in the
        // components, alpha included, unlike the script constructor, which starts from opaque
        // white.
        void ColorDefaultConstructor(Color* self) { ::new (static_cast<void*>(self)) Color(0.0f); }

        // Turns the arguments of a script call Color(...) into a value. The object is constructed
        // before the arguments are looked at, so each later branch may assign to a live Color, and
        // an error path can simply report and return without leaving raw storage behind.
        void ScriptColorConstructor(Color* self, ScriptDataContext& dc)
        {
            // Opaque white without arguments, and what a refused call leaves.
            ::new (static_cast<void*>(self)) Color(1.0f);
            // Selects the branch: 0, 1, 3 and 4 are accepted, while 2 or more than 4 end in the
            // error at the bottom.
            const int count = dc.GetNumArguments();
            // Scratch space for the one-number and three-number forms; the four-number form reads
            // through AssignNumbers instead.
            float values[4] = {};
            if (count == 0)
            {
                // Nothing to read: the white value built above is the result.
                return;
            }
            if (count == 1)
            {
                // The single argument is tried as a number first, then as one object type after
                // another until a read succeeds. A number goes through the one-float constructor,
                // so Color(0.5) sets alpha to 0.5 as well, not to 1.
                if (ReadNumbers(dc, 0, 1, values))
                {
                    *self = Color(values[0]);
                }
                else if (const Color* color = ReadObject<Color>(dc, 0))
                {
                    *self = *color;
                }
                else if (const Vector4* v4 = ReadObject<Vector4>(dc, 0))
                {
                    // A Vector4 maps x, y, z, w to r, g, b, a, so its w becomes the alpha.
                    self->Set(v4->GetX(), v4->GetY(), v4->GetZ(), v4->GetW());
                }
                else if (const Vector3* v3 = ReadObject<Vector3>(dc, 0))
                {
                    *self = Color::CreateFromVector3(*v3);
                }
                else if (const Vector2* v2 = ReadObject<Vector2>(dc, 0))
                {
                    // Two components fill red and green only; blue becomes 0 and alpha 1. A
                    // Vector2 of (0.2, 0.4) therefore gives (0.2, 0.4, 0, 1).
                    self->Set(v2->GetX(), v2->GetY(), 0.0f, 1.0f);
                }
                else
                {
                    ReportScriptError(dc, "When only providing 1 argument to Color(), it must be a number, Color, Vector4, Vector3, or Vector2");
                }
            }
            else if (count == 3)
            {
                if (ReadNumbers(dc, 0, 3, values))
                {
                    // Three numbers carry no alpha, so the colour is made opaque: Color(0.1, 0.2,
                    // 0.3) ends as (0.1, 0.2, 0.3, 1).
                    self->Set(values[0], values[1], values[2], 1.0f);
                }
                else
                {
                    ReportScriptError(dc, "When providing 3 arguments to Color(), all must be numbers!");
                }
            }
            else if (count == 4)
            {
                // The template arguments name the target type, the number of values to read and
                // the factory that turns them into a Color; a false return means that the
                // arguments were refused.
                if (!AssignNumbers<Color, 4, &Color::CreateFromFloat4>(*self, dc))
                {
                    ReportScriptError(dc, "When providing 4 arguments to Color(), all must be numbers!");
                }
            }
            else
            {
                // Reached with 2 arguments or with 5 and more. The count is passed as an int to
                // match the %d.
                ReportScriptError(dc, "Color() accepts only 1, 3, or 4 arguments, not %d!", count);
            }
        }

        // Script side of the multiplication operator. PushScaled pushes the product itself when it
        // accepts the operand, so this function pushes a value only after a refusal; pushing in
        // both cases would give the script two results.
        void ColorMultiplyGeneric(const Color* self, ScriptDataContext& dc)
        {
            if (!PushScaled<false>(*self, dc))
            {
                VQ_Error("Script", false, "Color multiply should have only 1 argument - Color or a Float/Number!");
                // The script expression still receives a Color to work with, here zero, after the
                // error is reported.
                dc.PushResult(Color::CreateZero());
            }
        }

        // Same scheme as ColorMultiplyGeneric; the true template argument selects division.
        void ColorDivideGeneric(const Color* self, ScriptDataContext& dc)
        {
            if (!PushScaled<true>(*self, dc))
            {
                VQ_Error("Script", false, "Color divide should have only 1 argument - Color or a Float/Number!");
                dc.PushResult(Color::CreateZero());
            }
        }

        // Replaces an existing colour from several argument forms: numbers first, then a Vector3
        // with an alpha, then a single object. Every accepted form returns at once, so the report
        // at the end is reached only when nothing matched.
        void ColorSetGeneric(Color* self, ScriptDataContext& dc)
        {
            if (SetFromNumbers<Color, 4, &Color::CreateFromFloat4>(*self, dc))
            {
                return;
            }
            const int count = dc.GetNumArguments();
            // The second argument is checked before the vector is read, so a Vector3 followed by
            // something other than a number changes nothing and falls through to the report.
            if (count == 2 && dc.IsNumber(1))
            {
                if (const Vector3* v = ReadObject<Vector3>(dc, 0))
                {
                    float alpha = 0.0f;
                    // The type was tested above, so the result of the read is not looked at.
                    dc.ReadArg(1, alpha);
                    *self = Color::CreateFromVector3AndFloat(*v, alpha);
                    return;
                }
            }
            else if (count == 1)
            {
                // One object may be a Color, a Vector3 or a Vector4. The Vector2 form of the
                // constructor has no counterpart here.
                if (const Color* color = ReadObject<Color>(dc, 0))
                {
                    *self = *color;
                    return;
                }
                if (const Vector3* v3 = ReadObject<Vector3>(dc, 0))
                {
                    *self = Color::CreateFromVector3(*v3);
                    return;
                }
                if (const Vector4* v4 = ReadObject<Vector4>(dc, 0))
                {
                    self->Set(v4->GetX(), v4->GetY(), v4->GetZ(), v4->GetW());
                    return;
                }
            }
            VQ_Error("Script", false, "Color.Set only supports Set(number,number,number,number), Set(number), Set(Vector4), Set(Vector3,float)");
        }
    } // namespace Internal
} // namespace VQ

/*
 * Publishes the matrix type to scripts and supplies the functions that stand in for C++ calls a
 * script cannot make directly. ReflectMatrix3x3Script binds names to members, to small adapters
 * and to overrides. The overrides take a ScriptDataContext, inspect the number and types of the
 * arguments themselves, call the ordinary matrix operation and push the results. This lets one
 * script name accept several argument forms or return several values. No state is kept between
 * calls.
 */
#include <VqCore/Math/Matrix3x3Script.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/VectorScriptHelpers.h>

namespace VQ
{
    namespace
    {
        using namespace Internal::ScriptMath;

        // Gives the vector overload of operator* a name of its own that can be bound without
        // choosing among the overloads. The matrix pointer must not be null.
        Vector3 MultiplyVector3(const Matrix3x3* m, const Vector3& v) { return *m * v; }

        Matrix3x3 ConstructFromValues(Vector3 row0, Vector3 row1, Vector3 row2) { return Matrix3x3::CreateFromRows(row0, row1, row2); }

        // The arguments run row by row, unlike the column-major flat float form: the second
        // argument here is element (0, 1), while the second float there is element (1, 0).
        Matrix3x3 ConstructFromValuesNumeric(
            float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
        {
            return Matrix3x3::CreateFromRows(Vector3(m00, m01, m02), Vector3(m10, m11, m12), Vector3(m20, m21, m22));
        }

        //! Pushes the three vectors the getter fills, in order.
        template<void (Matrix3x3::*Getter)(Vector3*, Vector3*, Vector3*) const>
        void PushThreeGeneric(const Matrix3x3* self, ScriptDataContext& dc)
        {
            // The getter writes through pointers, so it needs local targets; the script passes no
            // arguments and receives three values instead.
            Vector3 a;
            Vector3 b;
            Vector3 c;
            (self->*Getter)(&a, &b, &c);
            // The push order is the order in which the script receives the values, so it must
            // follow the getter's parameters.
            dc.PushResult(a);
            dc.PushResult(b);
            dc.PushResult(c);
        }

        // Returns both factors of M = U S, where the C++ method returns U alone. For diag(2, 2, 2)
        // the script gets the identity and then diag(2, 2, 2).
        void PolarDecompositionGeneric(const Matrix3x3* self, ScriptDataContext& dc)
        {
            // Kept in a local so that both results come from one decomposition and the iteration
            // runs once.
            const Matrix3x3 orthogonal = self->GetPolarDecomposition();
            dc.PushResult(orthogonal);
            // The transpose serves as the inverse of the orthogonal factor, so this is S =
            // inverse(U) * M. When a near-singular matrix yields the identity for U, S is the
            // matrix itself, and the product of the two still gives back M.
            dc.PushResult(orthogonal.GetTranspose() * *self);
        }
    } // namespace

    namespace Internal
    {
        // Called from Matrix3x3::Reflect when the context is a behavior context. The quoted names
        // are what scripts use, so changing one breaks the scripts that call it, even if the C++
        // member keeps its name.
        void ReflectMatrix3x3Script(BehaviorContext& context)
        {
            // The chain depends on order: an Attribute applies to the Class, Property or Method
            // entry just before it, so a new entry must not be placed between a method and its
            // attributes. Multiplication shows the pattern: MultiplyFloat carries the Mul operator
            // and the override that sorts out argument types, while the vector and matrix variants
            // are marked Ignore. GetBasis and GetColumns share one override because the basis
            // vectors are the columns. IsOrthogonal and IsClose register a default for their
            // tolerance.
            auto classBuilder = context.Class<Matrix3x3>();
            // The attributes up to the first Property describe the class itself. Both constructor
            // overrides start from the identity, because the default constructor would leave the
            // elements unset. The generic one receives raw storage and therefore uses placement
            // new rather than assignment.
            classBuilder->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
                ->Attribute(Attr::Module, "math")
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Attribute(Attr::ConstructorOverride, &Matrix3x3ScriptConstructor)
                ->Attribute(Attr::GenericConstructorOverride,
                    +[](Matrix3x3* m) { ::new (static_cast<void*>(m)) Matrix3x3(Matrix3x3::CreateIdentity()); })
                ->Property("basisX", &Matrix3x3::GetBasisX, &Matrix3x3::SetBasisX)
                ->Property("basisY", &Matrix3x3::GetBasisY, &Matrix3x3::SetBasisY)
                ->Property("basisZ", &Matrix3x3::GetBasisZ, &Matrix3x3::SetBasisZ)
                ->Method("Unary", &Unary<Matrix3x3>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Unary)
                ->Method("ToString", &Matrix3x3ToString)
                ->Attribute(Attr::Operator, Attr::OperatorType::ToString)
                ->Method("MultiplyFloat", &MultiplyFloat<Matrix3x3>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Mul)
                ->Attribute(Attr::MethodOverride, &Matrix3x3MultiplyGeneric)
                ->Method("MultiplyVector3", &MultiplyVector3)
                ->Attribute(Attr::Ignore, 0)
                ->Method("MultiplyMatrix3x3", &MultiplySame<Matrix3x3>)
                ->Attribute(Attr::Ignore, 0)
                ->Method("DivideFloat", &DivideFloat<Matrix3x3>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Div)
                ->Attribute(Attr::MethodOverride, &Matrix3x3DivideGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Clone", &Clone<Matrix3x3>)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Equal", &Equal<Matrix3x3>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Equal)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Add", &Add<Matrix3x3>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Add)
                ->Method("Subtract", &Subtract<Matrix3x3>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Sub)
                ->Method("GetBasis", &Matrix3x3::GetBasis)
                ->Attribute(Attr::MethodOverride, &PushThreeGeneric<&Matrix3x3::GetColumns>)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetBasis", &Matrix3x3::SetBasis)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetElement", &Matrix3x3::GetElement)
                ->Method("SetElement", &Matrix3x3::SetElement)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetRow", &Matrix3x3::GetRow)
                ->Method("GetRows", &Matrix3x3::GetRows)
                ->Attribute(Attr::MethodOverride, &PushThreeGeneric<&Matrix3x3::GetRows>)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetRow", &Matrix3x3::SetRow)
                ->Attribute(Attr::MethodOverride, &Matrix3x3SetRowGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetRows", &Matrix3x3::SetRows)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetColumn", &Matrix3x3::GetColumn)
                ->Method("GetColumns", &Matrix3x3::GetColumns)
                ->Attribute(Attr::MethodOverride, &PushThreeGeneric<&Matrix3x3::GetColumns>)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetColumn", &Matrix3x3::SetColumn)
                ->Attribute(Attr::MethodOverride, &Matrix3x3SetColumnGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetColumns", &Matrix3x3::SetColumns)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("TransposedMultiply", &Matrix3x3::TransposedMultiply)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetTranspose", &Matrix3x3::GetTranspose)
                ->Method("Transpose", &Matrix3x3::Transpose)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetInverseFull", &Matrix3x3::GetInverseFull)
                ->Method("InvertFull", &Matrix3x3::InvertFull)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetInverseFast", &Matrix3x3::GetInverseFast)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("InvertFast", &Matrix3x3::InvertFast)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("RetrieveScale", &Matrix3x3::RetrieveScale)
                ->Method("ExtractScale", &Matrix3x3::ExtractScale)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("MultiplyByScale", &Matrix3x3::MultiplyByScale)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetPolarDecomposition", &Matrix3x3::GetPolarDecomposition)
                ->Attribute(Attr::MethodOverride, &PolarDecompositionGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("IsOrthogonal", &Matrix3x3::IsOrthogonal, nullptr, Defaults(context, Tolerance))
                ->Method("GetOrthogonalized", &Matrix3x3::GetOrthogonalized)
                ->Method("Orthogonalize", &Matrix3x3::Orthogonalize)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("IsClose", &Matrix3x3::IsClose, nullptr, Defaults(context, Tolerance))
                ->Method("SetRotationPartFromQuaternion", &Matrix3x3::SetRotationPartFromQuaternion)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetDiagonal", &Matrix3x3::GetDiagonal)
                ->Method("GetDeterminant", &Matrix3x3::GetDeterminant)
                ->Method("GetAdjugate", &Matrix3x3::GetAdjugate)
                ->Method("IsFinite", &Matrix3x3::IsFinite)
                ->Method("CreateIdentity", &Matrix3x3::CreateIdentity)
                ->Method("CreateZero", &Matrix3x3::CreateZero)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateFromValue", &Matrix3x3::CreateFromValue)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateFromRows", &Matrix3x3::CreateFromRows)
                ->Method("CreateFromColumns", &Matrix3x3::CreateFromColumns)
                ->Method("CreateRotationX", &Matrix3x3::CreateRotationX)
                ->Method("CreateRotationY", &Matrix3x3::CreateRotationY)
                ->Method("CreateRotationZ", &Matrix3x3::CreateRotationZ)
                ->Method("CreateFromTransform", &Matrix3x3::CreateFromTransform)
                ->Method("CreateFromMatrix4x4", &Matrix3x3::CreateFromMatrix4x4)
                ->Method("CreateFromQuaternion", &Matrix3x3::CreateFromQuaternion)
                ->Method("CreateScale", &Matrix3x3::CreateScale)
                ->Method("CreateDiagonal", &Matrix3x3::CreateDiagonal)
                ->Method("CreateCrossProduct", &Matrix3x3::CreateCrossProduct)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("ConstructFromValues", &ConstructFromValues)
                ->Method("ConstructFromValuesNumeric", &ConstructFromValuesNumeric);
        }

        // Runs on storage that holds no matrix yet, so the object has to be constructed before
        // either branch below may assign to it.
        void Matrix3x3ScriptConstructor(Matrix3x3* self, ScriptDataContext& dc)
        {
            // Whatever the arguments, the instance starts as the identity rather than as undefined floats.
            ::new (static_cast<void*>(self)) Matrix3x3(Matrix3x3::CreateIdentity());
            // With no argument, or with more than one, the script silently gets the identity.
            if (dc.GetNumArguments() != 1)
            {
                return;
            }
            // The read gives null when the argument is of another type, so the types are tried in
            // turn and the first match decides. A quaternion is converted as given, so it should
            // have unit length if a rotation is wanted.
            if (const Matrix3x3* other = ReadObject<Matrix3x3>(dc, 0))
            {
                *self = *other;
            }
            else if (const Quaternion* q = ReadObject<Quaternion>(dc, 0))
            {
                *self = Matrix3x3::CreateFromQuaternion(*q);
            }
            else
            {
                // Reached with exactly one argument that is neither type. This is a warning, and
                // the instance remains a usable identity.
                VQ_Warning("Script", false, "Matrix3x3 constructor needs one Matrix3x3, or Quaternion to be constructed");
            }
        }

        // The type of the result follows the argument: a Vector3 operand gives a Vector3. Each
        // path through the method leaves a result for the script, even after an error.
        void Matrix3x3MultiplyGeneric(const Matrix3x3* self, ScriptDataContext& dc)
        {
            // A true return means that the operand was handled and its result pushed, so pushing
            // again here would hand the script an extra value.
            if (PushScaled<false>(*self, dc))
            {
                return;
            }
            // The count is tested before argument 0 is read, so a call without arguments goes
            // straight to the error.
            if (dc.GetNumArguments() == 1)
            {
                if (const Vector3* v = ReadObject<Vector3>(dc, 0))
                {
                    // The matrix stands on the left and the vector is a column, so each component
                    // is the dot product of a row with the vector.
                    dc.PushResult(*self * *v);
                    return;
                }
            }
            VQ_Error("Script", false, "Matrix3x3 multiply should have only 1 argument - Matrix3x3, Vector3 or a Float/Number!");
            // Pushed after the error so that the script expression still has a matrix to go on
            // with.
            dc.PushResult(Matrix3x3::CreateIdentity());
        }

        // Accepts a single number. Zero is not singled out: it reaches operator/ and yields
        // infinities or NaN under IEEE rules, without the error below.
        void Matrix3x3DivideGeneric(const Matrix3x3* self, ScriptDataContext& dc)
        {
            float s = 0.0f;
            // The order matters: the count is checked first, so the number is read only when there
            // is exactly one argument. The value in s is used only if that read succeeds.
            if (dc.GetNumArguments() == 1 && ReadNumbers(dc, 0, 1, &s))
            {
                dc.PushResult(*self / s);
                return;
            }
            VQ_Error("Script", false, "Matrix3x3 divide should have only 1 argument - a Float/Number!");
            dc.PushResult(Matrix3x3::CreateIdentity());
        }

        // Replaces the plain binding so that a script may give the row as a Vector3 or as three
        // separate numbers after the index.
        void Matrix3x3SetRowGeneric(Matrix3x3* self, ScriptDataContext& dc)
        {
            // The setter is passed as a member pointer, which lets the same helper serve rows and
            // columns, as SetRow and SetColumn have identical signatures. The index check inside
            // the setter applies here as well, so a bad index changes nothing.
            if (!SetThreeLaneLine(*self, dc, &Matrix3x3::SetRow))
            {
                VQ_Error("Script", false, "Matrix3x3 SetRow should have two signatures SetRow(index,Vector3) or SetRaw(index,x,y,z)!");
                dc.PushResult(Matrix3x3::CreateIdentity());
            }
        }

        // Takes the same two argument forms as the row version. In the form with numbers, x, y and
        // z go to rows 0, 1 and 2 of the chosen column.
        void Matrix3x3SetColumnGeneric(Matrix3x3* self, ScriptDataContext& dc)
        {
            if (!SetThreeLaneLine(*self, dc, &Matrix3x3::SetColumn))
            {
                VQ_Error("Script", false, "Matrix3x3 SetColumn should have two signatures SetColumn(index,Vector3) or SetColumn(index,x,y,z)!");
            }
        }
    } // namespace Internal
} // namespace VQ

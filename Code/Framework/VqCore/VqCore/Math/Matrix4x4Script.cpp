/*
 * Exposes Matrix4x4 to scripts: one long builder chain binds its properties, operators, factories
 * and methods, and small adapters stand in where a C++ signature does not suit a script call. An
 * entry with a MethodOverride is served by a function taking the matrix and a ScriptDataContext,
 * through which arguments come in and results go out. Those functions leave the argument handling
 * to shared ScriptMath helpers and add the choice of setter and the error text. No state is kept
 * here between calls.
 */
#include <VqCore/Math/Matrix4x4Script.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Math/VectorScriptHelpers.h>

namespace VQ
{
    namespace
    {
        using namespace Internal::ScriptMath;

        // Taking the matrix as a pointer in first place lets a free function be bound like a
        // member. The entry carries the Mul operator, but its override, Matrix4x4MultiplyGeneric,
        // also covers the other operand types. The pointer is dereferenced unchecked, so it must
        // not be null.
        Vector3 MultiplyVector3(const Matrix4x4* m, const Vector3& v) { return *m * v; }
        // A separate name per operand type gives the chain an unambiguous function address, since
        // operator* accepts several right-hand types. The Mul operator is not repeated on this
        // entry: it sits on MultiplyVector3 alone.
        Vector4 MultiplyVector4(const Matrix4x4* m, const Vector4& v) { return *m * v; }

        // The arguments are rows, top to bottom. Handing over columns instead would build the
        // transpose, and nothing in the types would reveal it.
        Matrix4x4 ConstructFromValues(Vector4 row0, Vector4 row1, Vector4 row2, Vector4 row3)
        {
            return Matrix4x4::CreateFromRows(row0, row1, row2, row3);
        }

        // The values are read row by row: in mRC, R is the row and C the column. Passing 1 to 16
        // in order makes row 1 equal to (5, 6, 7, 8), so m13 is 8.
        Matrix4x4 ConstructFromValuesNumeric(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
            float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        {
            // All sixteen parameters are floats, so the compiler cannot notice two that are
            // swapped; the grouping by four here is what fixes each value's place.
            return Matrix4x4::CreateFromRows(
                Vector4(m00, m01, m02, m03), Vector4(m10, m11, m12, m13), Vector4(m20, m21, m22, m23), Vector4(m30, m31, m32, m33));
        }

        //! Pushes the four vectors the getter fills, in order.
        template<void (Matrix4x4::*Getter)(Vector4*, Vector4*, Vector4*, Vector4*) const>
        void PushFourGeneric(const Matrix4x4* self, ScriptDataContext& dc)
        {
            // The getter returns its vectors through out-pointers, which a script cannot supply,
            // so local storage takes them first. Having the getter as a template argument leaves
            // the plain (self, dc) signature an override needs, and one template serves both
            // GetRows and GetColumns.
            Vector4 v[4];
            (self->*Getter)(&v[0], &v[1], &v[2], &v[3]);
            for (const Vector4& each : v)
            {
                // Each vector is a result of its own, so one script call yields four Vector4
                // values rather than a container.
                dc.PushResult(each);
            }
        }
    } // namespace

    namespace Internal
    {
        // The quoted names are what scripts call, so renaming one breaks scripts even if the C++
        // method keeps its name. IsClose is registered with a default for its tolerance, so
        // scripts may leave that argument out.
        void ReflectMatrix4x4Script(BehaviorContext& context)
        {
            // The GenericConstructorOverride in the chain builds the matrix with placement new in
            // the storage it is given, so a script matrix made without values starts as the
            // identity and not with indeterminate elements. It reads nothing from that storage
            // beforehand. The unary plus turns the lambda into a plain function pointer.
            auto classBuilder = context.Class<Matrix4x4>();
            // Order matters throughout the chain: an Attribute belongs to the Method or Property
            // just before it, and those ahead of the first Property belong to the class. A new
            // method inserted between an entry and its attributes would take over its operator,
            // override or exclusion. For instance, the MethodOverride after SetRow has to stay
            // ahead of the SetRows entry.
            classBuilder->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
                ->Attribute(Attr::Module, "math")
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Attribute(Attr::GenericConstructorOverride,
                    +[](Matrix4x4* m) { ::new (static_cast<void*>(m)) Matrix4x4(Matrix4x4::CreateIdentity()); })
                ->Property("basisX", &Matrix4x4::GetBasisX, &Matrix4x4::SetBasisX)
                ->Property("basisY", &Matrix4x4::GetBasisY, &Matrix4x4::SetBasisY)
                ->Property("basisZ", &Matrix4x4::GetBasisZ, &Matrix4x4::SetBasisZ)
                ->Property("translation", &Matrix4x4::GetTranslation, &Matrix4x4::SetTranslation)
                ->Method("ToString", &Matrix4x4ToString)
                ->Attribute(Attr::Operator, Attr::OperatorType::ToString)
                ->Method("MultiplyVector3", &MultiplyVector3)
                ->Attribute(Attr::Operator, Attr::OperatorType::Mul)
                ->Attribute(Attr::MethodOverride, &Matrix4x4MultiplyGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("MultiplyVector4", &MultiplyVector4)
                ->Attribute(Attr::Ignore, 0)
                ->Method("MultiplyMatrix4x4", &MultiplySame<Matrix4x4>)
                ->Attribute(Attr::Ignore, 0)
                ->Method("Add", &Add<Matrix4x4>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Add)
                ->Method("Subtract", &Subtract<Matrix4x4>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Sub)
                ->Method("Equal", &Equal<Matrix4x4>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Equal)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Clone", &Clone<Matrix4x4>)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetElement", &Matrix4x4::GetElement)
                ->Method("SetElement", &Matrix4x4::SetElement)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetRow", &Matrix4x4::GetRow)
                ->Method("GetRowAsVector3", &Matrix4x4::GetRowAsVector3)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetColumnAsVector3", &Matrix4x4::GetColumnAsVector3)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetRows", &Matrix4x4::GetRows)
                ->Attribute(Attr::MethodOverride, &PushFourGeneric<&Matrix4x4::GetRows>)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetRow", &Matrix4x4::SetRow)
                ->Attribute(Attr::MethodOverride, &Matrix4x4SetRowGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetRows", &Matrix4x4::SetRows)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetColumn", &Matrix4x4::GetColumn)
                ->Method("GetColumns", &Matrix4x4::GetColumns)
                ->Attribute(Attr::MethodOverride, &PushFourGeneric<&Matrix4x4::GetColumns>)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetColumn", &Matrix4x4::SetColumn)
                ->Attribute(Attr::MethodOverride, &Matrix4x4SetColumnGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetColumns", &Matrix4x4::SetColumns)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetBasisAndTranslation", &Matrix4x4::SetBasisAndTranslation)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("TransposedMultiply3x3", &Matrix4x4::TransposedMultiply3x3)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Multiply3x3", &Matrix4x4::Multiply3x3)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetTranslation", &Matrix4x4::GetTranslation)
                ->Method("SetTranslation", &Matrix4x4::SetTranslation)
                ->Attribute(Attr::MethodOverride, &Matrix4x4SetTranslationGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetTranspose", &Matrix4x4::GetTranspose)
                ->Method("Transpose", &Matrix4x4::Transpose)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetInverseFull", &Matrix4x4::GetInverseFull)
                ->Method("InvertFull", &Matrix4x4::InvertFull)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetInverseTransform", &Matrix4x4::GetInverseTransform)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("InvertTransform", &Matrix4x4::InvertTransform)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetInverseFast", &Matrix4x4::GetInverseFast)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("InvertFast", &Matrix4x4::InvertFast)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("RetrieveScale", &Matrix4x4::RetrieveScale)
                ->Method("ExtractScale", &Matrix4x4::ExtractScale)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("MultiplyByScale", &Matrix4x4::MultiplyByScale)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("IsClose", &Matrix4x4::IsClose, nullptr, Defaults(context, Tolerance))
                ->Method("SetRotationPartFromQuaternion", &Matrix4x4::SetRotationPartFromQuaternion)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetDiagonal", &Matrix4x4::GetDiagonal)
                ->Method("IsFinite", &Matrix4x4::IsFinite)
                ->Method("CreateIdentity", &Matrix4x4::CreateIdentity)
                ->Method("CreateZero", &Matrix4x4::CreateZero)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateFromValue", &Matrix4x4::CreateFromValue)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateFromRows", &Matrix4x4::CreateFromRows)
                ->Method("CreateFromColumns", &Matrix4x4::CreateFromColumns)
                ->Method("CreateRotationX", &Matrix4x4::CreateRotationX)
                ->Method("CreateRotationY", &Matrix4x4::CreateRotationY)
                ->Method("CreateRotationZ", &Matrix4x4::CreateRotationZ)
                ->Method("CreateFromQuaternion", &Matrix4x4::CreateFromQuaternion)
                ->Method("CreateFromQuaternionAndTranslation", &Matrix4x4::CreateFromQuaternionAndTranslation)
                ->Method("CreateScale", &Matrix4x4::CreateScale)
                ->Method("CreateDiagonal", &Matrix4x4::CreateDiagonal)
                ->Method("CreateTranslation", &Matrix4x4::CreateTranslation)
                ->Method("CreateProjection", &Matrix4x4::CreateProjection)
                ->Method("CreateProjectionFov", &Matrix4x4::CreateProjectionFov)
                ->Method("CreateProjectionOffset", &Matrix4x4::CreateProjectionOffset)
                ->Method("ConstructFromValues", &ConstructFromValues)
                ->Method("ConstructFromValuesNumeric", &ConstructFromValuesNumeric);
        }

        // Bound as the override of MultiplyVector3, so a single script operator accepts a matrix,
        // a Vector3 or a Vector4.
        void Matrix4x4MultiplyGeneric(const Matrix4x4* self, ScriptDataContext& dc)
        {
            // The matrix is only read; the product leaves through dc. The text goes along as the
            // helper's error message, so it has to name the operand types the helper takes.
            MultiplyByMatrixOrVector(*self, dc, "Matrix4x4 multiply should have only 1 argument - Matrix4x4, Vector3 or Vector4!");
        }

        // Three spellings lead to the same row: SetRow(1, Vector4(1,2,3,4)), SetRow(1,
        // Vector3(1,2,3), 4) and SetRow(1, 1,2,3,4).
        void Matrix4x4SetRowGeneric(Matrix4x4* self, ScriptDataContext& dc)
        {
            // The member pointer is the sole difference from the column version; the helper
            // handles the arguments and returns false if they fit none of the forms.
            if (!SetFourLaneLine(*self, dc, &Matrix4x4::SetRow))
            {
                // The condition is the constant false because the test has already been made, so
                // reaching this statement always reports. The function then returns normally.
                VQ_Error("Script", false,
                    "Matrix4x4 SetRow only supports the following signatures: SetRow(index,Vector4), SetRow(index,Vector3,number) or "
                    "SetRow(index,x,y,z,w).");
            }
        }

        // Same argument forms as for rows, with the index naming a column and the four numbers
        // running down it.
        void Matrix4x4SetColumnGeneric(Matrix4x4* self, ScriptDataContext& dc)
        {
            if (!SetFourLaneLine(*self, dc, &Matrix4x4::SetColumn))
            {
                // The listed signatures mirror what SetFourLaneLine accepts, so a change to its
                // forms must be carried into both this text and the one for SetRow.
                VQ_Error("Script", false,
                    "Matrix4x4 SetColumn only supports the following signatures: SetColumn(index,Vector4), SetColumn(index,Vector3,number) "
                    "or SetColumn(index,x,y,z,w).");
            }
        }

        // There is no index here, as a matrix has one translation: SetTranslation(1,2,3) and
        // SetTranslation(Vector3(1,2,3)) mean the same.
        void Matrix4x4SetTranslationGeneric(Matrix4x4* self, ScriptDataContext& dc)
        {
            // Success leaves early, so the error below is reached only when the arguments matched
            // neither form.
            if (SetTranslationFromArguments(*self, dc))
            {
                return;
            }
            VQ_Error("Script", false,
                "Matrix4x4 SetTranslation only supports the following signatures: SetTranslation(Vector3), SetTranslation(number,number,number)");
        }
    } // namespace Internal
} // namespace VQ

/*
 * Exposes Matrix3x4 to scripts: one registration function binds the properties and methods, and
 * small adapters stand between script arguments and the native class. Methods with fixed argument
 * types are bound directly or through typed wrappers, which turn degrees into radians or deal with
 * bad indices. Methods with several signatures or several results have a generic override that
 * works on the ScriptDataContext. The generic setters hand the decoding of arguments to shared
 * helpers and report a script error listing the accepted signatures when a helper refuses them.
 */
#include <VqCore/Math/Matrix3x4Script.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/VectorScriptHelpers.h>

#include <algorithm>

namespace VQ
{
    namespace
    {
        using namespace Internal::ScriptMath;

        // Scripts give rotation angles in degrees while the native factories take radians: 90
        // becomes about 1.5708.
        constexpr float DegreesToRadians = 3.1415927f / 180.0f;

        // The native operator* is overloaded, so each vector product gets a function with its own
        // name to bind. This one applies the translation; Multiply3x3 is the one that leaves it
        // out.
        Vector3 MultiplyVector3(const Matrix3x4* m, const Vector3& v) { return *m * v; }
        Vector4 MultiplyVector4(const Matrix3x4* m, const Vector4& v) { return *m * v; }

        // Indices arrive from scripts untested. The row and column reads clamp them; the element
        // accessors and the generic setters refuse them with a script error, so that script input
        // never reaches the matrix's own out-of-range assertion.
        bool IsRow(int row) { return row >= 0 && row < Matrix3x4::RowCount; }
        // The limit differs from that of rows: index 3 is a valid column, the translation, but not
        // a valid row.
        bool IsColumn(int col) { return col >= 0 && col < Matrix3x4::ColCount; }

        // Row -5 reads row 0 and row 7 reads row 2, without any report.
        Vector4 GetRowClamped(const Matrix3x4* m, int row) { return m->GetRow(std::clamp(row, 0, Matrix3x4::RowCount - 1)); }
        Vector3 GetRowAsVector3Clamped(const Matrix3x4* m, int row)
        {
            return m->GetRowAsVector3(std::clamp(row, 0, Matrix3x4::RowCount - 1));
        }
        // An index above 3 reads the translation column, and a negative one reads basis X.
        Vector3 GetColumnClamped(const Matrix3x4* m, int col) { return m->GetColumn(std::clamp(col, 0, Matrix3x4::ColCount - 1)); }

        float GetElementChecked(const Matrix3x4* m, int row, int col)
        {
            if (!IsRow(row) || !IsColumn(col))
            {
                // The script goes on after the report with 0, a value that a valid element can
                // hold too, so the error is the only sign of a bad index.
                VQ_Error("Script", false, "Matrix3x4 GetElement: element (%d, %d) is outside the 3 rows and 4 columns", row, col);
                return 0.0f;
            }
            return m->GetElement(row, col);
        }

        void SetElementChecked(Matrix3x4* m, int row, int col, float value)
        {
            // The test comes before the native call, so a refused write leaves the matrix as it
            // was.
            if (!IsRow(row) || !IsColumn(col))
            {
                VQ_Error("Script", false, "Matrix3x4 SetElement: element (%d, %d) is outside the 3 rows and 4 columns", row, col);
                return;
            }
            m->SetElement(row, col, value);
        }

        // Bound under the name CreateRotationX, so the same name takes degrees in scripts and
        // radians in native code. The Y and Z versions follow the same rule.
        Matrix3x4 CreateRotationXDegrees(float degrees) { return Matrix3x4::CreateRotationX(degrees * DegreesToRadians); }
        Matrix3x4 CreateRotationYDegrees(float degrees) { return Matrix3x4::CreateRotationY(degrees * DegreesToRadians); }
        Matrix3x4 CreateRotationZDegrees(float degrees) { return Matrix3x4::CreateRotationZ(degrees * DegreesToRadians); }

        // The native GetRows returns its rows through pointers; here they become three separate
        // script results, row 0 first. Scripts rely on that order when they unpack them.
        void PushRowsGeneric(const Matrix3x4* self, ScriptDataContext& dc)
        {
            Vector4 rows[Matrix3x4::RowCount];
            self->GetRows(&rows[0], &rows[1], &rows[2]);
            for (const Vector4& row : rows)
            {
                dc.PushResult(row);
            }
        }

        //! Basis X, Y, Z and the translation.
        void PushColumnsGeneric(const Matrix3x4* self, ScriptDataContext& dc)
        {
            // Serves both GetColumns and GetBasisAndTranslation, which give the same four vectors
            // in the same order. The array size follows ColCount, but the call below names four
            // entries, so the two must change together.
            Vector3 columns[Matrix3x4::ColCount];
            self->GetColumns(&columns[0], &columns[1], &columns[2], &columns[3]);
            for (const Vector3& column : columns)
            {
                dc.PushResult(column);
            }
        }

        //! The index a line setter is given first; false when it is a number outside the lines.
        bool IndexInRange(const ScriptDataContext& dc, bool (*inRange)(int))
        {
            // A missing or non-numeric index counts as in range here, so that the line setter
            // called next gets to judge the arguments. A false result therefore means one thing
            // only: a number that names no line.
            if (dc.GetNumArguments() < 1 || !dc.IsNumber(0))
            {
                return true;
            }
            // Starting from 0 gives the range test a defined value to work on.
            int index = 0;
            dc.ReadArg(0, index);
            return inRange(index);
        }
    } // namespace

    namespace Internal
    {
        // Registers the class in one chain of calls. An Attribute belongs to the entry it follows,
        // so a Method inserted between another Method and its attributes would take them over.
        // Where MethodOverride is present, the native member supplies the declared signature and
        // the generic function handles the loosely typed call. IsOrthogonal and IsClose pass their
        // tolerance through Defaults because a member function pointer does not carry C++ default
        // arguments.
        void ReflectMatrix3x4Script(BehaviorContext& context)
        {
            auto classBuilder = context.Class<Matrix3x4>();
            // The constructor override builds an identity in the given storage with placement new;
            // the native default constructor would leave a new script matrix with unset elements.
            // The basis and translation getters return copies, so changing a component of the
            // returned vector does not reach the matrix: a script must assign the whole vector
            // back. SetRows and SetColumns take no index and are bound without a range check,
            // whereas SetRow and SetColumn have overrides that test it.
            classBuilder->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
                ->Attribute(Attr::Module, "math")
                ->Attribute(Attr::Category, "Math")
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Attribute(Attr::GenericConstructorOverride,
                    +[](Matrix3x4* m) { ::new (static_cast<void*>(m)) Matrix3x4(Matrix3x4::CreateIdentity()); })
                ->Property("basisX", &Matrix3x4::GetBasisX, &Matrix3x4::SetBasisX)
                ->Property("basisY", &Matrix3x4::GetBasisY, &Matrix3x4::SetBasisY)
                ->Property("basisZ", &Matrix3x4::GetBasisZ, &Matrix3x4::SetBasisZ)
                ->Property("translation", &Matrix3x4::GetTranslation, &Matrix3x4::SetTranslation)
                ->Method("ToString", &Matrix3x4ToString)
                ->Attribute(Attr::Operator, Attr::OperatorType::ToString)
                ->Method("MultiplyVector3", &MultiplyVector3)
                ->Method("MultiplyVector4", &MultiplyVector4)
                ->Method("MultiplyMatrix3x4", &MultiplySame<Matrix3x4>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Mul)
                ->Attribute(Attr::MethodOverride, &Matrix3x4MultiplyGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Equal", &Equal<Matrix3x4>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Equal)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Clone", &Clone<Matrix3x4>)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetElement", &GetElementChecked)
                ->Method("SetElement", &SetElementChecked)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetRow", &GetRowClamped)
                ->Method("GetRows", &Matrix3x4::GetRows)
                ->Attribute(Attr::MethodOverride, &PushRowsGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetRowAsVector3", &GetRowAsVector3Clamped)
                ->Method("SetRow", &Matrix3x4::SetRow)
                ->Attribute(Attr::MethodOverride, &Matrix3x4SetRowGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetRows", &Matrix3x4::SetRows)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetColumn", &GetColumnClamped)
                ->Method("GetColumns", &Matrix3x4::GetColumns)
                ->Attribute(Attr::MethodOverride, &PushColumnsGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetColumn", &Matrix3x4::SetColumn)
                ->Attribute(Attr::MethodOverride, &Matrix3x4SetColumnGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetColumns", &Matrix3x4::SetColumns)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetTranslation", &Matrix3x4::GetTranslation)
                ->Method("SetBasisAndTranslation", &Matrix3x4::SetBasisAndTranslation)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetBasisAndTranslation", &Matrix3x4::GetBasisAndTranslation)
                ->Attribute(Attr::MethodOverride, &PushColumnsGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Multiply3x3", &Matrix3x4::Multiply3x3)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetTranspose3x3", &Matrix3x4::GetTranspose3x3)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Transpose3x3", &Matrix3x4::Transpose3x3)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("SetTranslation", &Matrix3x4::SetTranslation)
                ->Attribute(Attr::MethodOverride, &Matrix3x4SetTranslationGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetTranspose", &Matrix3x4::GetTranspose)
                ->Method("Transpose", &Matrix3x4::Transpose)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetInverseFull", &Matrix3x4::GetInverseFull)
                ->Method("InvertFull", &Matrix3x4::InvertFull)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetInverseFast", &Matrix3x4::GetInverseFast)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("InvertFast", &Matrix3x4::InvertFast)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("RetrieveScale", &Matrix3x4::RetrieveScale)
                ->Method("ExtractScale", &Matrix3x4::ExtractScale)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetMultipliedByScale", &Matrix3x4::GetMultipliedByScale)
                ->Method("IsOrthogonal", &Matrix3x4::IsOrthogonal, nullptr, Defaults(context, Tolerance))
                ->Method("GetOrthogonalized", &Matrix3x4::GetOrthogonalized)
                ->Method("Orthogonalize", &Matrix3x4::Orthogonalize)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("IsClose", &Matrix3x4::IsClose, nullptr, Defaults(context, Tolerance))
                ->Method("SetRotationPartFromQuaternion", &Matrix3x4::SetRotationPartFromQuaternion)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetDeterminant3x3", &Matrix3x4::GetDeterminant3x3)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("IsFinite", &Matrix3x4::IsFinite)
                ->Method("CreateIdentity", &Matrix3x4::CreateIdentity)
                ->Method("CreateZero", &Matrix3x4::CreateZero)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateFromValue", &Matrix3x4::CreateFromValue)
                ->Method("CreateFromRows", &Matrix3x4::CreateFromRows)
                ->Method("CreateFromColumns", &Matrix3x4::CreateFromColumns)
                ->Method("CreateRotationX", &CreateRotationXDegrees)
                ->Method("CreateRotationY", &CreateRotationYDegrees)
                ->Method("CreateRotationZ", &CreateRotationZDegrees)
                ->Method("CreateFromQuaternion", &Matrix3x4::CreateFromQuaternion)
                ->Method("CreateFromQuaternionAndTranslation", &Matrix3x4::CreateFromQuaternionAndTranslation)
                ->Method("CreateFromMatrix3x3", &Matrix3x4::CreateFromMatrix3x3)
                ->Method("CreateFromMatrix3x3AndTranslation", &Matrix3x4::CreateFromMatrix3x3AndTranslation)
                ->Method("CreateScale", &Matrix3x4::CreateScale)
                ->Method("CreateDiagonal", &Matrix3x4::CreateDiagonal)
                ->Method("CreateTranslation", &Matrix3x4::CreateTranslation)
                ->Method("UnsafeCreateFromMatrix4x4", &Matrix3x4::UnsafeCreateFromMatrix4x4);
        }

        // Covers the three operand types with one script operator. MultiplyVector3,
        // MultiplyVector4 and MultiplyMatrix3x4 are the fixed-type forms of the same products.
        void Matrix3x4MultiplyGeneric(const Matrix3x4* self, ScriptDataContext& dc)
        {
            // The text goes along so that the shared helper can report a wrong argument in terms
            // of this class.
            MultiplyByMatrixOrVector(*self, dc, "Matrix3x4 Multiply should have only 1 argument - Matrix3x4, Vector3 or a Vector4.");
        }

        void Matrix3x4SetRowGeneric(Matrix3x4* self, ScriptDataContext& dc)
        {
            // The order matters: the index is tested first, and a bad one stops the evaluation
            // before the helper can call SetRow and meet its assertion. SetRow(3, v) fails in
            // IsRow, changes nothing and ends in the error below. A wrong argument list gives the
            // same message, so the text alone does not tell the two cases apart.
            if (!IndexInRange(dc, &IsRow) || !SetFourLaneLine(*self, dc, &Matrix3x4::SetRow))
            {
                VQ_Error("Script", false,
                    "Matrix3x4 SetRow only supports the following signatures: SetRow(index, Vector4), SetRow(index, Vector3, number) or "
                    "SetRow(index, x, y, z, w).");
            }
        }

        void Matrix3x4SetColumnGeneric(Matrix3x4* self, ScriptDataContext& dc)
        {
            // Index 3 passes here, so SetColumn(3, x, y, z) replaces the translation, while index
            // 4 is refused before the matrix is touched. A column has three elements, hence the
            // three-lane helper and no form with a fourth number.
            if (!IndexInRange(dc, &IsColumn) || !SetThreeLaneLine(*self, dc, &Matrix3x4::SetColumn))
            {
                VQ_Error("Script", false,
                    "Matrix3x4 SetColumn only supports the following signatures: SetColumn(index, Vector3) or SetColumn(index, x, y, z).");
            }
        }

        void Matrix3x4SetTranslationGeneric(Matrix3x4* self, ScriptDataContext& dc)
        {
            // There is no index to test, so the helper's result alone decides. The property
            // "translation" takes a whole vector; this method also accepts three separate numbers.
            if (!SetTranslationFromArguments(*self, dc))
            {
                VQ_Error("Script", false,
                    "Matrix3x4 SetTranslation only supports the following signatures: SetTranslation(Vector3), SetTranslation(number, number, number).");
            }
        }
    } // namespace Internal
} // namespace VQ

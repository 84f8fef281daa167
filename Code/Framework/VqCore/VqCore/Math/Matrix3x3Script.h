#pragma once
// The script class "Matrix3x3" of the module "math" and its generic script
// functions, which accept loosely typed script arguments.

namespace VQ
{
    class BehaviorContext;
    class Matrix3x3;
    class ScriptDataContext;

    namespace Internal
    {
        //! Registers (or removes) the class with its properties and methods.
        void ReflectMatrix3x3Script(BehaviorContext& context);

        void Matrix3x3ScriptConstructor(Matrix3x3* self, ScriptDataContext& dc);
        void Matrix3x3MultiplyGeneric(const Matrix3x3* self, ScriptDataContext& dc);
        void Matrix3x3DivideGeneric(const Matrix3x3* self, ScriptDataContext& dc);
        void Matrix3x3SetRowGeneric(Matrix3x3* self, ScriptDataContext& dc);
        void Matrix3x3SetColumnGeneric(Matrix3x3* self, ScriptDataContext& dc);
    } // namespace Internal
} // namespace VQ

#pragma once
// The script class "Matrix3x4" of the module "math" and its generic script
// functions, which accept loosely typed script arguments.

namespace VQ
{
    class BehaviorContext;
    class Matrix3x4;
    class ScriptDataContext;

    namespace Internal
    {
        //! Registers (or removes) the class with its properties and methods.
        void ReflectMatrix3x4Script(BehaviorContext& context);

        void Matrix3x4MultiplyGeneric(const Matrix3x4* self, ScriptDataContext& dc);
        void Matrix3x4SetRowGeneric(Matrix3x4* self, ScriptDataContext& dc);
        void Matrix3x4SetColumnGeneric(Matrix3x4* self, ScriptDataContext& dc);
        void Matrix3x4SetTranslationGeneric(Matrix3x4* self, ScriptDataContext& dc);
    } // namespace Internal
} // namespace VQ

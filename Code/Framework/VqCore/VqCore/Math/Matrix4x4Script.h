#pragma once
// The script class "Matrix4x4" of the module "math" and its generic script
// functions, which accept loosely typed script arguments.

namespace VQ
{
    class BehaviorContext;
    class Matrix4x4;
    class ScriptDataContext;

    namespace Internal
    {
        //! Registers (or removes) the class with its properties and methods.
        void ReflectMatrix4x4Script(BehaviorContext& context);

        void Matrix4x4MultiplyGeneric(const Matrix4x4* self, ScriptDataContext& dc);
        void Matrix4x4SetRowGeneric(Matrix4x4* self, ScriptDataContext& dc);
        void Matrix4x4SetColumnGeneric(Matrix4x4* self, ScriptDataContext& dc);
        void Matrix4x4SetTranslationGeneric(Matrix4x4* self, ScriptDataContext& dc);
    } // namespace Internal
} // namespace VQ

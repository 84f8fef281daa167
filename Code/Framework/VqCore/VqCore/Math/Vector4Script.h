#pragma once
// The script class "Vector4" of the module "math" and its generic script
// functions, which accept loosely typed script arguments.

namespace VQ
{
    class BehaviorContext;
    class ScriptDataContext;
    class Vector4;

    namespace Internal
    {
        //! Registers (or removes) the class with its properties and methods.
        void ReflectVector4Script(BehaviorContext& context);

        void Vector4ScriptConstructor(Vector4* self, ScriptDataContext& dc);
        void Vector4MultiplyGeneric(const Vector4* self, ScriptDataContext& dc);
        void Vector4DivideGeneric(const Vector4* self, ScriptDataContext& dc);
        void Vector4SetGeneric(Vector4* self, ScriptDataContext& dc);
    } // namespace Internal
} // namespace VQ

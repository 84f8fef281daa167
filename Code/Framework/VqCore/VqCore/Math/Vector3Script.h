#pragma once
// The script class "Vector3" of the module "math" and its generic script
// functions, which accept loosely typed script arguments.

namespace VQ
{
    class BehaviorContext;
    class ScriptDataContext;
    class Vector3;

    namespace Internal
    {
        //! Registers (or removes) the class with its properties and methods.
        void ReflectVector3Script(BehaviorContext& context);

        void Vector3ScriptConstructor(Vector3* self, ScriptDataContext& dc);
        void Vector3MultiplyGeneric(const Vector3* self, ScriptDataContext& dc);
        void Vector3DivideGeneric(const Vector3* self, ScriptDataContext& dc);
        void Vector3SetGeneric(Vector3* self, ScriptDataContext& dc);
    } // namespace Internal
} // namespace VQ

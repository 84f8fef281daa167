#pragma once
// The script class "Vector2" of the module "math" and its generic script
// functions, which accept loosely typed script arguments.

namespace VQ
{
    class BehaviorContext;
    class ScriptDataContext;
    class Vector2;

    namespace Internal
    {
        //! Registers (or removes) the class with its properties and methods.
        void ReflectVector2Script(BehaviorContext& context);

        void Vector2ScriptConstructor(Vector2* self, ScriptDataContext& dc);
        void Vector2MultiplyGeneric(const Vector2* self, ScriptDataContext& dc);
        void Vector2DivideGeneric(const Vector2* self, ScriptDataContext& dc);
        void Vector2SetGeneric(Vector2* self, ScriptDataContext& dc);
    } // namespace Internal
} // namespace VQ

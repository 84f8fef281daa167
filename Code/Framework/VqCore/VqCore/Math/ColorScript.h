#pragma once
// The script class "Color" of the module "math" and its generic script
// functions, which accept loosely typed script arguments.

namespace VQ
{
    class BehaviorContext;
    class Color;
    class ScriptDataContext;

    namespace Internal
    {
        //! Registers (or removes) the class with its properties and methods.
        void ReflectColorScript(BehaviorContext& context);

        void ScriptColorConstructor(Color* self, ScriptDataContext& dc);
        void ColorDefaultConstructor(Color* self);
        void ColorMultiplyGeneric(const Color* self, ScriptDataContext& dc);
        void ColorDivideGeneric(const Color* self, ScriptDataContext& dc);
        void ColorSetGeneric(Color* self, ScriptDataContext& dc);
    } // namespace Internal
} // namespace VQ

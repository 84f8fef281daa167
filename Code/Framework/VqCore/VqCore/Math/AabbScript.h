#pragma once
// The script class "Aabb" of the module "math" and its generic script
// functions, which accept loosely typed script arguments.

namespace VQ
{
    class Aabb;
    class BehaviorContext;
    class ScriptDataContext;

    void AabbSetGeneric(Aabb* self, ScriptDataContext& dc);
    void AabbContainsGeneric(const Aabb* self, ScriptDataContext& dc);

    namespace Internal
    {
        //! Registers (or removes) the class with its properties and methods.
        void ReflectAabbScript(BehaviorContext& context);

        //! A new script instance is the null box.
        void AabbDefaultConstructor(Aabb* self);
    } // namespace Internal
} // namespace VQ

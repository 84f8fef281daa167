#pragma once
// The script class "Obb" of the math library.

namespace VQ
{
    class BehaviorContext;

    namespace Internal
    {
        //! Registers (or removes) the class with its properties and methods.
        void ReflectObbScript(BehaviorContext& context);
    } // namespace Internal
} // namespace VQ

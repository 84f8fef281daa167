#pragma once
// The script class "MatrixMxN" of the module "math": scripts size a matrix,
// read and write its elements and combine it with vectors of any length.

namespace VQ
{
    class BehaviorContext;

    namespace Internal
    {
        //! Registers (or removes) the class with its constructor and methods.
        void ReflectMatrixMxNScript(BehaviorContext& context);
    } // namespace Internal
} // namespace VQ

#pragma once
// The script class "Name" of the module "name": scripts build names from text,
// read the text back and compare names by their hashes.

namespace VQ
{
    class BehaviorContext;

    namespace Internal
    {
        //! Registers (or removes) the class with its constructors and methods.
        void ReflectNameScript(BehaviorContext& context);
    } // namespace Internal
} // namespace VQ

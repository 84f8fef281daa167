#pragma once
// The script class "Quaternion" of the module "math" and its generic script
// functions, which accept loosely typed script arguments.

namespace VQ
{
    class BehaviorContext;
    class Quaternion;
    class ScriptDataContext;

    namespace Internal
    {
        //! Registers (or removes) the class with its properties and methods.
        void ReflectQuaternionScript(BehaviorContext& context);

        void QuaternionScriptConstructor(Quaternion* self, ScriptDataContext& dc);
        void QuaternionMultiplyGeneric(const Quaternion* self, ScriptDataContext& dc);
        void QuaternionDivideGeneric(const Quaternion* self, ScriptDataContext& dc);
        void QuaternionSetGeneric(Quaternion* self, ScriptDataContext& dc);
    } // namespace Internal
} // namespace VQ

#pragma once
// The script class "Transform" of the module "math" and its generic script
// functions, which accept loosely typed script arguments.

namespace VQ
{
    class BehaviorContext;
    class ScriptDataContext;
    class Transform;

    namespace Internal
    {
        //! Registers (or removes) the class with its properties and methods.
        void ReflectTransformScript(BehaviorContext& context);

        void TransformMultiplyGeneric(const Transform* self, ScriptDataContext& dc);
        void TransformSetTranslationGeneric(Transform* self, ScriptDataContext& dc);
    } // namespace Internal
} // namespace VQ

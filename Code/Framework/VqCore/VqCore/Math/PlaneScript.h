#pragma once
// The script class "Plane" of the math library and its generic script
// functions, which accept loosely typed script arguments and return several results.

namespace VQ
{
    class BehaviorContext;
    class Plane;
    class ScriptDataContext;

    namespace Internal
    {
        //! Registers (or removes) the class with its methods.
        void ReflectPlaneScript(BehaviorContext& context);

        void PlaneSetGeneric(Plane* self, ScriptDataContext& dc);
        void PlaneCastRayMultipleReturn(const Plane* self, ScriptDataContext& dc);
        void PlaneIntersectSegmentMultipleReturn(const Plane* self, ScriptDataContext& dc);
    } // namespace Internal
} // namespace VQ

#pragma once
// Script side of the spline family: the query records "SplineAddress",
// "PositionSplineQueryResult" and "RaySplineQueryResult" held by value, and
// "Spline", whose methods answer with each kind's own geometry on a spline
// the native side owns.

namespace VQ
{
    class ReflectContext;
    class ScriptDataContext;
    struct SplineAddress;

    namespace Internal
    {
        //! Registers (or removes) the spline classes in a behavior context; other contexts are left alone.
        void ReflectSplines(ReflectContext* context);

        //! SplineAddress(index) or SplineAddress(index, fraction) from script.
        void SplineAddressScriptConstructor(SplineAddress* self, ScriptDataContext& dc);
    } // namespace Internal
} // namespace VQ

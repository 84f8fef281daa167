#pragma once
// Reflection of the spline family. The serialize context gets the spline
// kinds on their abstract base ("Vertices", "Closed"), with their editor
// entries when it has an edit context, and the query records
// "SplineAddress", "PositionSplineQueryResult" and "RaySplineQueryResult".
// Scripts hold the records by value and reach "Spline", whose methods answer
// with each kind's own geometry on a spline the native side owns.

namespace VQ
{
    class ReflectContext;
    class ScriptDataContext;
    struct SplineAddress;

    namespace Internal
    {
        //! Registers (or removes) the spline classes in a serialize or behavior context; other contexts are left alone.
        //! The vertex containers the splines hold are registered by VertexContainerReflect.
        void ReflectSplines(ReflectContext* context);

        //! SplineAddress(index) or SplineAddress(index, fraction) from script.
        void SplineAddressScriptConstructor(SplineAddress* self, ScriptDataContext& dc);
    } // namespace Internal
} // namespace VQ

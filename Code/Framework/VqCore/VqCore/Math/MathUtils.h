#pragma once
// Tolerances and constants the math value types share.

namespace VQ
{
    namespace Constants
    {
        //! Default tolerance of closeness, normalisation and perpendicularity tests.
        inline constexpr float Tolerance = 0.001f;
        //! 2^-23: default tolerance of the zero tests.
        inline constexpr float FloatEpsilon = 1.1920929e-07f;
        inline constexpr float Pi = 3.1415927f;
        inline constexpr float HalfPi = 1.5707964f;
        inline constexpr float TwoPi = 6.2831855f;
    } // namespace Constants

    //! Tolerance within which serialized float components compare equal.
    inline float GetTransformEpsilon() { return 0.0001f; }
} // namespace VQ

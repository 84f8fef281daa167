#pragma once
// Four-lane single-precision helpers shared by the vector and quaternion
// types. Every value type of the math library keeps one of these registers;
// the helpers here are the few lane operations the inline members need.

#include <xmmintrin.h>

namespace VQ::Simd
{
    using Vec4 = __m128;

    inline Vec4 Splat(float value) { return _mm_set1_ps(value); }
    inline Vec4 Load(float x, float y, float z, float w) { return _mm_setr_ps(x, y, z, w); }
    inline Vec4 Zero() { return _mm_setzero_ps(); }

    template<int Lane>
    inline float Get(Vec4 value)
    {
        if constexpr (Lane == 0)
        {
            return _mm_cvtss_f32(value);
        }
        else
        {
            return _mm_cvtss_f32(_mm_shuffle_ps(value, value, _MM_SHUFFLE(Lane, Lane, Lane, Lane)));
        }
    }

    //! The lane selected by a run-time index; the caller guarantees 0 <= index < 4.
    inline float GetLane(Vec4 value, int index)
    {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, value);
        return lanes[index];
    }

    inline Vec4 SetLane(Vec4 value, int index, float lane)
    {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, value);
        lanes[index] = lane;
        return _mm_load_ps(lanes);
    }

    //! Lanes 0 and 1 of the value, 1.0 in lanes 2 and 3: a divisor whose hidden lanes never divide by zero.
    inline Vec4 OnesAbove2(Vec4 value) { return _mm_movelh_ps(value, _mm_set1_ps(1.0f)); }

    //! Lanes 0 to 2 of the value, 1.0 in lane 3.
    inline Vec4 OnesAbove3(Vec4 value)
    {
        return _mm_shuffle_ps(value, _mm_unpackhi_ps(value, _mm_set1_ps(1.0f)), _MM_SHUFFLE(1, 0, 1, 0));
    }

    inline float Dot2(Vec4 a, Vec4 b)
    {
        const Vec4 m = _mm_mul_ps(a, b);
        return Get<0>(m) + Get<1>(m);
    }

    inline float Dot3(Vec4 a, Vec4 b)
    {
        const Vec4 m = _mm_mul_ps(a, b);
        return (Get<0>(m) + Get<1>(m)) + Get<2>(m);
    }

    inline float Dot4(Vec4 a, Vec4 b)
    {
        const Vec4 m = _mm_mul_ps(a, b);
        return (Get<0>(m) + Get<1>(m)) + (Get<2>(m) + Get<3>(m));
    }

    inline Vec4 Abs(Vec4 value) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), value); }

    //! Bit k of the result is set when lane k of the comparison holds.
    inline int Mask(Vec4 comparison) { return _mm_movemask_ps(comparison); }
} // namespace VQ::Simd

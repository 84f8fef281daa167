/*
 * Approximates trigonometric functions with short polynomials. The sine family works on four
 * lanes: Reduce folds each angle into a quarter turn around zero and evaluates both polynomials,
 * then Select picks one and sets its sign from the quadrant. The inverse functions are scalar:
 * they work on the absolute value, then restore the sign or reflect the result. Atan2 builds on
 * Atan and adds the half-plane that a ratio alone cannot tell.
 */
#include <VqCore/Math/MathApprox.h>

#include <emmintrin.h>

#include <cmath>

namespace VQ::MathApprox
{
    namespace
    {
        using Simd::Vec4;

        struct Reduced
        {
            Vec4 sinPoly;
            Vec4 cosPoly;
            __m128i quadrant;
        };

        // Reduces each lane into [-pi/4, pi/4] and evaluates both polynomials once.
        Reduced Reduce(Vec4 x)
        {
            Reduced out;
            // Counts the quarter turns nearest to x and subtracts them. For x = 2, 2 * 0.6366 =
            // 1.27 rounds to quadrant 1 and leaves r = 0.429; sin(2) is then cos(0.429) = 0.909.
            out.quadrant = _mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(0.63661975f))); // nearest, ties to even
            const Vec4 q = _mm_cvtepi32_ps(out.quadrant);
            const Vec4 r = _mm_add_ps(x, _mm_mul_ps(q, _mm_set1_ps(-1.5707964f)));
            const Vec4 r2 = _mm_mul_ps(r, r);
            const Vec4 r3 = _mm_mul_ps(r2, r);

            Vec4 s = _mm_sub_ps(_mm_set1_ps(0.008332076f), _mm_mul_ps(_mm_set1_ps(0.0001950727f), r2));
            s = _mm_add_ps(_mm_set1_ps(-0.16666652f), _mm_mul_ps(r2, s));
            out.sinPoly = _mm_add_ps(r, _mm_mul_ps(r3, s));

            Vec4 c = _mm_sub_ps(_mm_set1_ps(0.041656695f), _mm_mul_ps(_mm_set1_ps(0.0013602249f), r2));
            c = _mm_add_ps(_mm_set1_ps(-0.49999902f), _mm_mul_ps(r2, c));
            out.cosPoly = _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(r2, c));
            return out;
        }

        // Odd quadrants take the other polynomial; bit 1 of the quadrant negates.
        Vec4 Select(const Reduced& reduced, __m128i quadrant)
        {
            const Vec4 odd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(quadrant, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
            const Vec4 chosen = _mm_or_ps(_mm_and_ps(odd, reduced.cosPoly), _mm_andnot_ps(odd, reduced.sinPoly));
            // Shifting by 30 moves bit 1 onto the float's sign bit. Two's complement makes
            // negative quadrants work too: -1 ends in binary 11, so it takes the negated cosine
            // polynomial, as sin(-pi/2) = -1 requires.
            const Vec4 sign = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(quadrant, _mm_set1_epi32(2)), 30));
            return _mm_xor_ps(chosen, sign);
        }
    } // namespace

    Vec4 Sin(Vec4 angles)
    {
        const Reduced reduced = Reduce(angles);
        return Select(reduced, reduced.quadrant);
    }

    Vec4 Cos(Vec4 angles)
    {
        return Sin(_mm_add_ps(angles, _mm_set1_ps(1.5707964f)));
    }

    void SinCos(Vec4 angles, Vec4& sines, Vec4& cosines)
    {
        const Reduced reduced = Reduce(angles);
        sines = Select(reduced, reduced.quadrant);
        // Cosine: the polynomials swap roles, and the sign follows quadrant q + 1.
        const __m128i next = _mm_add_epi32(reduced.quadrant, _mm_set1_epi32(1));
        const Vec4 odd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(reduced.quadrant, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
        const Vec4 chosen = _mm_or_ps(_mm_and_ps(odd, reduced.sinPoly), _mm_andnot_ps(odd, reduced.cosPoly));
        // For x = 2, q is 1 and next is 2, so the sine polynomial is negated: -0.416.
        const Vec4 sign = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(next, _mm_set1_epi32(2)), 30));
        cosines = _mm_xor_ps(chosen, sign);
    }

    void SinCos(float angle, float& sine, float& cosine)
    {
        const Vec4 result = Sin(_mm_setr_ps(angle, angle + 1.5707964f, 0.0f, 0.0f));
        sine = Simd::Get<0>(result);
        cosine = Simd::Get<1>(result);
    }

    float Acos(float value)
    {
        const float t = std::fabs(value);
        const float t2 = t * t;
        const float t3 = t2 * t;
        const float t4 = t2 * t2;
        const float low = ((1.5707963f - 0.2145988f * t) + 0.08897899f * t2) - 0.050174303f * t3;
        const float high = ((0.03089188f - 0.017088126f * t) + 0.00667009f * t2) - 0.0012624911f * t3;
        // The root brings the result to exactly 0 at t = 1; negative arguments use acos(-x) = pi -
        // acos(x).
        const float r = std::sqrt(1.0f - t) * (low + high * t4);
        return value < 0.0f ? 3.1415927f - r : r;
    }

    float Atan(float value)
    {
        const float a = std::fabs(value);
        float base = 0.0f;
        float u = a;
        // The cuts are tan(3pi/8) and tan(pi/8); they keep u within about 0.414 of zero, where the
        // polynomial fits. An input of 1 gives base pi/4 and u = 0.
        if (a > 2.4142137f)
        {
            base = 1.5707964f;
            u = -1.0f / a;
        }
        else if (a > 0.41421357f)
        {
            base = 0.78539819f;
            u = (a - 1.0f) / (a + 1.0f);
        }
        const float z = u * u;
        const float p = u + u * z * ((((0.080537446f * z - 0.13877685f) * z + 0.19977711f) * z) - 0.3333295f);
        return std::copysign(base + p, value);
    }

    float Atan2(float y, float x)
    {
        // Handling x = 0 first keeps the division below from seeing a zero divisor.
        if (x == 0.0f && y != 0.0f)
        {
            return y > 0.0f ? 1.5707964f : -1.5707964f;
        }
        if (y == 0.0f)
        {
            return x < 0.0f ? 3.1415927f : 0.0f;
        }
        float result = Atan(y / x);
        if (x < 0.0f)
        {
            // Atan covers just the right half-plane. For y = 1, x = -1 it gives -pi/4, and adding
            // pi yields 3pi/4.
            result += y > 0.0f ? 3.1415927f : -3.1415927f;
        }
        return result;
    }
} // namespace VQ::MathApprox

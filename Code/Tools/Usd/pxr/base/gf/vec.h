/*
 * Stores N components inline in a plain array and builds the arithmetic from loops over it. The
 * operators are friends taking their left operand by value where they return a vector, so that
 * copy becomes the result and the caller's operand stays unchanged. What * means depends on its
 * operands: vector with scalar scales, vector with vector gives the dot product, which GetLength()
 * builds on.
 */
#pragma once
// Fixed-size vectors of the scene-description value types (GfVec2f ... GfVec4i).
// Plain aggregates of N components: value semantics, component-wise equality,
// the arithmetic the schemas need and nothing more.

#include <cmath>
#include <cstddef>

namespace pxr
{
    template <class T, int N>
    class GfVec
    {
    public:
        using ScalarType = T;
        static constexpr int dimension = N;

        constexpr GfVec() = default;
        // Fills every component with s; explicit, so a scalar does not silently become a vector.
        explicit constexpr GfVec(T s)
        {
            for (int i = 0; i < N; ++i)
            {
                _v[i] = s;
            }
        }
        // Takes part only when exactly N arguments are given and N exceeds 1, which leaves single
        // arguments to the other constructors. Each argument is cast to T, so GfVec3i(1.9, 2, 3)
        // holds 1, 2, 3.
        template <class... A, class = std::enable_if_t<sizeof...(A) == N && (N > 1)>>
        constexpr GfVec(A... a)
            : _v{ static_cast<T>(a)... }
        {
        }
        template <class U>
        explicit constexpr GfVec(const GfVec<U, N>& o)
        {
            for (int i = 0; i < N; ++i)
            {
                _v[i] = static_cast<T>(o[i]);
            }
        }

        // The index is not checked; i must be below N.
        constexpr T& operator[](std::size_t i) { return _v[i]; }
        constexpr const T& operator[](std::size_t i) const { return _v[i]; }
        T* data() { return _v; }
        const T* data() const { return _v; }
        static constexpr std::size_t size() { return N; }

        friend constexpr bool operator==(const GfVec& a, const GfVec& b)
        {
            for (int i = 0; i < N; ++i)
            {
                // A NaN component makes vectors unequal, even a vector and itself.
                if (!(a._v[i] == b._v[i]))
                {
                    return false;
                }
            }
            return true;
        }
        friend constexpr bool operator!=(const GfVec& a, const GfVec& b) { return !(a == b); }

        friend constexpr GfVec operator+(GfVec a, const GfVec& b)
        {
            for (int i = 0; i < N; ++i)
            {
                a._v[i] += b._v[i];
            }
            return a;
        }
        friend constexpr GfVec operator-(GfVec a, const GfVec& b)
        {
            for (int i = 0; i < N; ++i)
            {
                a._v[i] -= b._v[i];
            }
            return a;
        }
        friend constexpr GfVec operator*(GfVec a, T s)
        {
            for (int i = 0; i < N; ++i)
            {
                a._v[i] *= s;
            }
            return a;
        }
        friend constexpr GfVec operator*(T s, GfVec a) { return a * s; }
        friend constexpr GfVec operator-(GfVec a)
        {
            for (int i = 0; i < N; ++i)
            {
                a._v[i] = -a._v[i];
            }
            return a;
        }
        // Dot product, as the scene-description math library spells it.
        friend constexpr T operator*(const GfVec& a, const GfVec& b)
        {
            // For (1, 2, 3) and (4, 5, 6) this sums 4 + 10 + 18 = 32.
            T r = T();
            for (int i = 0; i < N; ++i)
            {
                r += a._v[i] * b._v[i];
            }
            return r;
        }

        // The product is the dot product: (3, 4) gives sqrt(25) = 5. With an integer T the cast
        // drops the fraction, so (1, 1) gives 1.
        T GetLength() const { return static_cast<T>(std::sqrt(*this * *this)); }

    private:
        T _v[N] = {};
    };

    // Right-handed order: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping the arguments
    // flips the sign.
    template <class T>
    constexpr GfVec<T, 3> GfCross(const GfVec<T, 3>& a, const GfVec<T, 3>& b)
    {
        return GfVec<T, 3>(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
    }

    using GfVec2f = GfVec<float, 2>;
    using GfVec3f = GfVec<float, 3>;
    using GfVec4f = GfVec<float, 4>;
    using GfVec2d = GfVec<double, 2>;
    using GfVec3d = GfVec<double, 3>;
    using GfVec4d = GfVec<double, 4>;
    using GfVec2i = GfVec<int, 2>;
    using GfVec3i = GfVec<int, 3>;
    using GfVec4i = GfVec<int, 4>;
} // namespace pxr

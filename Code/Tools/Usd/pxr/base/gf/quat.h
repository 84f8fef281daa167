/*
 * Holds a quaternion as one scalar plus a GfVec of three, and leaves per-component work on the
 * imaginary part, such as conversion and comparison, to GfVec. Nothing here normalises: the parts
 * are stored just as given. Both constructors and setters take the real part apart from the
 * imaginary one.
 */
#pragma once
// Quaternions (GfQuatf, GfQuatd): a real part and an imaginary 3-vector.
// The text form of the scene-description format writes the real part first.

#include <pxr/base/gf/vec.h>

namespace pxr
{
    template <class T>
    class GfQuat
    {
    public:
        using ScalarType = T;
        using ImaginaryType = GfVec<T, 3>;

        // Gives all zeros through the member initialisers, not the identity rotation; use
        // GetIdentity() for that.
        constexpr GfQuat() = default;
        constexpr GfQuat(T real, T i, T j, T k)
            : _real(real)
            , _imaginary(i, j, k)
        {
        }
        constexpr GfQuat(T real, const ImaginaryType& imaginary)
            : _real(real)
            , _imaginary(imaginary)
        {
        }
        // Explicit because going from double to float may round each part.
        template <class U>
        explicit constexpr GfQuat(const GfQuat<U>& o)
            : _real(static_cast<T>(o.GetReal()))
            , _imaginary(GfVec<T, 3>(o.GetImaginary()))
        {
        }

        static constexpr GfQuat GetIdentity() { return GfQuat(T(1), T(0), T(0), T(0)); }

        constexpr T GetReal() const { return _real; }
        constexpr const ImaginaryType& GetImaginary() const { return _imaginary; }
        void SetReal(T r) { _real = r; }
        void SetImaginary(const ImaginaryType& i) { _imaginary = i; }

        // Compares components exactly, so q and -q differ although they describe the same
        // rotation.
        friend constexpr bool operator==(const GfQuat& a, const GfQuat& b)
        {
            return a._real == b._real && a._imaginary == b._imaginary;
        }
        friend constexpr bool operator!=(const GfQuat& a, const GfQuat& b) { return !(a == b); }

    private:
        T _real = T(0);
        ImaginaryType _imaginary;
    };

    using GfQuatf = GfQuat<float>;
    using GfQuatd = GfQuat<double>;
} // namespace pxr

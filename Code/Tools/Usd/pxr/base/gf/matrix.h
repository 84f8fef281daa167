#pragma once
// Square matrices of doubles (GfMatrix2d, GfMatrix3d, GfMatrix4d), row-major,
// with row vectors as the scene-description convention has it: a point is
// transformed as p * M and the translation sits in the last row.

#include <pxr/base/gf/quat.h>
#include <pxr/base/gf/vec.h>

namespace pxr
{
    template <int N>
    class GfMatrixNd
    {
    public:
        using ScalarType = double;
        static constexpr int numRows = N;
        static constexpr int numColumns = N;

        // Identity, as the scene-description default for matrices.
        constexpr GfMatrixNd() { SetIdentity(); }
        explicit constexpr GfMatrixNd(double diagonal) { SetDiagonal(diagonal); }

        constexpr GfMatrixNd& SetIdentity() { return SetDiagonal(1.0); }
        constexpr GfMatrixNd& SetDiagonal(double s)
        {
            for (int r = 0; r < N; ++r)
            {
                for (int c = 0; c < N; ++c)
                {
                    _m[r][c] = r == c ? s : 0.0;
                }
            }
            return *this;
        }

        constexpr double* operator[](int row) { return _m[row]; }
        constexpr const double* operator[](int row) const { return _m[row]; }
        GfVec<double, N> GetRow(int row) const
        {
            GfVec<double, N> v;
            for (int c = 0; c < N; ++c)
            {
                v[c] = _m[row][c];
            }
            return v;
        }
        void SetRow(int row, const GfVec<double, N>& v)
        {
            for (int c = 0; c < N; ++c)
            {
                _m[row][c] = v[c];
            }
        }
        double* data() { return &_m[0][0]; }
        const double* data() const { return &_m[0][0]; }

        friend constexpr bool operator==(const GfMatrixNd& a, const GfMatrixNd& b)
        {
            for (int r = 0; r < N; ++r)
            {
                for (int c = 0; c < N; ++c)
                {
                    if (!(a._m[r][c] == b._m[r][c]))
                    {
                        return false;
                    }
                }
            }
            return true;
        }
        friend constexpr bool operator!=(const GfMatrixNd& a, const GfMatrixNd& b) { return !(a == b); }

        friend constexpr GfMatrixNd operator*(const GfMatrixNd& a, const GfMatrixNd& b)
        {
            GfMatrixNd r(0.0);
            for (int i = 0; i < N; ++i)
            {
                for (int j = 0; j < N; ++j)
                {
                    double s = 0.0;
                    for (int k = 0; k < N; ++k)
                    {
                        s += a._m[i][k] * b._m[k][j];
                    }
                    r._m[i][j] = s;
                }
            }
            return r;
        }

    protected:
        double _m[N][N] = {};
    };

    using GfMatrix2d = GfMatrixNd<2>;
    using GfMatrix3d = GfMatrixNd<3>;

    class GfMatrix4d : public GfMatrixNd<4>
    {
    public:
        using GfMatrixNd<4>::GfMatrixNd;
        GfMatrix4d() = default;
        GfMatrix4d(const GfMatrixNd<4>& m)
            : GfMatrixNd<4>(m)
        {
        }

        // Replaces the upper 3x3 block by the rotation of q (taken as given,
        // not normalised) and keeps the translation row.
        GfMatrix4d& SetRotateOnly(const GfQuatd& q);
        // Replaces the translation row and keeps the upper 3x3 block.
        GfMatrix4d& SetTranslateOnly(const GfVec3d& t);
        GfMatrix4d& SetTranslate(const GfVec3d& t);
        GfMatrix4d& SetScale(const GfVec3d& s);
        GfVec3d ExtractTranslation() const { return GfVec3d(_m[3][0], _m[3][1], _m[3][2]); }
        GfVec3d Transform(const GfVec3d& p) const;
    };
} // namespace pxr

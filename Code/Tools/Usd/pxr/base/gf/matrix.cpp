/*
 * Fills 4x4 matrices with rotation, translation or scale and applies them to points. The "Only"
 * setters leave the other block alone, so they can be combined on one matrix, while SetTranslate
 * and SetScale discard what was there.
 */
#include <pxr/base/gf/matrix.h>

namespace pxr
{
    GfMatrix4d& GfMatrix4d::SetRotateOnly(const GfQuatd& q)
    {
        // A quarter turn about z has r = k = √½, so row 0 becomes (0, 1, 0): x maps to y.
        const double r = q.GetReal();
        const double i = q.GetImaginary()[0];
        const double j = q.GetImaginary()[1];
        const double k = q.GetImaginary()[2];
        // Row-vector convention: the rows are the images of the axes.
        _m[0][0] = 1.0 - 2.0 * (j * j + k * k);
        _m[0][1] = 2.0 * (i * j + k * r);
        _m[0][2] = 2.0 * (k * i - j * r);
        _m[1][0] = 2.0 * (i * j - k * r);
        _m[1][1] = 1.0 - 2.0 * (k * k + i * i);
        _m[1][2] = 2.0 * (j * k + i * r);
        _m[2][0] = 2.0 * (k * i + j * r);
        _m[2][1] = 2.0 * (j * k - i * r);
        _m[2][2] = 1.0 - 2.0 * (j * j + i * i);
        return *this;
    }

    GfMatrix4d& GfMatrix4d::SetTranslateOnly(const GfVec3d& t)
    {
        _m[3][0] = t[0];
        _m[3][1] = t[1];
        _m[3][2] = t[2];
        _m[3][3] = 1.0;
        return *this;
    }

    GfMatrix4d& GfMatrix4d::SetTranslate(const GfVec3d& t)
    {
        SetIdentity();
        return SetTranslateOnly(t);
    }

    GfMatrix4d& GfMatrix4d::SetScale(const GfVec3d& s)
    {
        SetIdentity();
        _m[0][0] = s[0];
        _m[1][1] = s[1];
        _m[2][2] = s[2];
        return *this;
    }

    GfVec3d GfMatrix4d::Transform(const GfVec3d& p) const
    {
        GfVec3d out;
        // With a last column of 0, 0, 0, 1, w is 1 and the division changes nothing; it matters
        // only for projective matrices.
        const double w = p[0] * _m[0][3] + p[1] * _m[1][3] + p[2] * _m[2][3] + _m[3][3];
        for (int c = 0; c < 3; ++c)
        {
            out[c] = (p[0] * _m[0][c] + p[1] * _m[1][c] + p[2] * _m[2][c] + _m[3][c]) / w;
        }
        return out;
    }
} // namespace pxr

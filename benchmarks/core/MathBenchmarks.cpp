// Products of the math types against the same formulas written inline on
// plain floats, over arrays of 1024 operands so nothing folds to a constant.
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    // Times products of matrices, quaternions and transforms, once with the VQ types and once with
    // hand-written float code. Operands come from a deterministic generator indexed by element, so
    // both versions of a product multiply the same numbers. Maker functions build one operand per
    // index, and a shared template fills two arrays with them, times an element-by-element pass
    // and reports a rate per product. A benchmark supplies just a maker and an operation, so the
    // two makers of a pair must stay in step for the comparison to hold.
    constexpr std::size_t Count = 1024;

    // The result lies in [-0.5, 0.5] and depends only on the arguments; k selects a component
    // within operand i. For i = 2, k = 3 it is sin(62 + 21) * 0.5.
    float Value(std::size_t i, int k) { return std::sin(static_cast<float>(i * 31 + k * 7)) * 0.5f; }

    struct PlainQuat
    {
        float x, y, z, w;
    };
    struct PlainVec
    {
        float x, y, z;
    };
    // The brace initialisers below depend on this field order: rotation, translation, scale.
    struct PlainTransform
    {
        PlainQuat r;
        PlainVec t;
        float s;
    };
    struct PlainMat3
    {
        float m[3][3];
    };
    struct PlainMat4
    {
        float m[4][4];
    };

    // With w fixed at 1 before scaling, the squared length is between 1 and 1.75, so the division
    // never meets zero. The result has unit length, which Rotate relies on.
    PlainQuat PlainQuatAt(std::size_t i)
    {
        const float x = Value(i, 0), y = Value(i, 1), z = Value(i, 2), w = 1.0f;
        const float n = 1.0f / std::sqrt(x * x + y * y + z * z + w * w);
        return { x * n, y * n, z * n, w * n };
    }
    VQ::Quaternion QuatAt(std::size_t i)
    {
        const PlainQuat q = PlainQuatAt(i);
        return VQ::Quaternion(q.x, q.y, q.z, q.w);
    }

    // Hamilton product. Rotating by the result means rotating by b first and then by a, so the
    // operands cannot be swapped.
    inline PlainQuat Mul(const PlainQuat& a, const PlainQuat& b)
    {
        return { a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z };
    }

    // Computes v(w² - u·u) + 2u(u·v) + 2w(u × v), with u the vector part of q, which avoids two
    // full quaternion products. A q that is not of unit length would also scale v by its squared
    // length. Example: q = (0, 0, √½, √½) and v = (1, 0, 0) give a = 0, b = 0, c = √2, hence (0,
    // 1, 0), a quarter turn about z.
    inline PlainVec Rotate(const PlainQuat& q, const PlainVec& v)
    {
        const float uu = q.x * q.x + q.y * q.y + q.z * q.z;
        const float uv = q.x * v.x + q.y * v.y + q.z * v.z;
        const float a = q.w * q.w - uu, b = 2.0f * uv, c = 2.0f * q.w;
        return { v.x * a + q.x * b + (q.y * v.z - q.z * v.y) * c, v.y * a + q.y * b + (q.z * v.x - q.x * v.z) * c,
            v.z * a + q.z * b + (q.x * v.y - q.y * v.x) * c };
    }

    template<class Mat, class Row, int N>
    Mat MatAt(std::size_t i)
    {
        Row rows[N];
        for (int r = 0; r < N; ++r)
        {
            // The choice has to be made at compile time: a discarded branch is not instantiated,
            // so Row needs only the constructor that matches N.
            if constexpr (N == 3)
            {
                rows[r] = Row(Value(i, r * 3), Value(i, r * 3 + 1), Value(i, r * 3 + 2));
            }
            else
            {
                rows[r] = Row(Value(i, r * 4), Value(i, r * 4 + 1), Value(i, r * 4 + 2), Value(i, r * 4 + 3));
            }
        }
        if constexpr (N == 3)
        {
            return Mat::CreateFromRows(rows[0], rows[1], rows[2]);
        }
        else
        {
            return Mat::CreateFromRows(rows[0], rows[1], rows[2], rows[3]);
        }
    }

    template<class Plain, int N>
    Plain PlainMatAt(std::size_t i)
    {
        Plain p;
        for (int r = 0; r < N; ++r)
        {
            for (int c = 0; c < N; ++c)
            {
                // Numbers the elements row by row as MatAt does: for N = 4, row 2, column 1 takes
                // k = 9 in both.
                p.m[r][c] = Value(i, r * N + c);
            }
        }
        return p;
    }

    template<class Plain, int N>
    inline Plain MulPlain(const Plain& a, const Plain& b)
    {
        Plain result;
        for (int r = 0; r < N; ++r)
        {
            for (int c = 0; c < N; ++c)
            {
                float sum = 0.0f;
                for (int k = 0; k < N; ++k)
                {
                    sum += a.m[r][k] * b.m[k][c];
                }
                result.m[r][c] = sum;
            }
        }
        return result;
    }

    // The operation is a template parameter rather than a function pointer, so the compiler can
    // inline it into the timed loop. T must be default-constructible because out is sized up
    // front, which keeps allocation of the array out of the timing.
    template<class T, class Make, class Op>
    void Products(benchmark::State& state, Make make, Op op)
    {
        std::vector<T> a, b, out(Count);
        for (std::size_t i = 0; i < Count; ++i)
        {
            a.push_back(make(i));
            // Right-hand operands use indices 1024 to 2047, so no element is multiplied by itself.
            b.push_back(make(i + Count));
        }
        for (auto _ : state)
        {
            for (std::size_t i = 0; i < Count; ++i)
            {
                out[i] = op(a[i], b[i]);
            }
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(out.data());
        // Counts products rather than passes: 10 iterations report 10240 items.
        state.SetItemsProcessed(state.iterations() * Count);
    }

    void Matrix3x3Product(benchmark::State& state)
    {
        Products<VQ::Matrix3x3>(state, MatAt<VQ::Matrix3x3, VQ::Vector3, 3>, [](const auto& x, const auto& y) { return x * y; });
    }
    void Matrix3x3ProductPlain(benchmark::State& state)
    {
        // N appears nowhere in the function arguments, so MulPlain's template arguments must be
        // spelled out.
        Products<PlainMat3>(state, PlainMatAt<PlainMat3, 3>, [](const auto& x, const auto& y) { return MulPlain<PlainMat3, 3>(x, y); });
    }
    void Matrix4x4Product(benchmark::State& state)
    {
        Products<VQ::Matrix4x4>(state, MatAt<VQ::Matrix4x4, VQ::Vector4, 4>, [](const auto& x, const auto& y) { return x * y; });
    }
    void Matrix4x4ProductPlain(benchmark::State& state)
    {
        Products<PlainMat4>(state, PlainMatAt<PlainMat4, 4>, [](const auto& x, const auto& y) { return MulPlain<PlainMat4, 4>(x, y); });
    }
    void QuaternionProduct(benchmark::State& state)
    {
        Products<VQ::Quaternion>(state, QuatAt, [](const auto& x, const auto& y) { return x * y; });
    }
    void QuaternionProductPlain(benchmark::State& state)
    {
        Products<PlainQuat>(state, PlainQuatAt, [](const auto& x, const auto& y) { return Mul(x, y); });
    }

    // Components 4 to 7 are used here because QuatAt already takes 0 to 2. The scale stays within
    // 0.95 to 1.05, so it is never zero or negative.
    VQ::Transform TransformAt(std::size_t i)
    {
        return VQ::Transform(VQ::Vector3(Value(i, 4), Value(i, 5), Value(i, 6)), QuatAt(i), 1.0f + Value(i, 7) * 0.1f);
    }
    PlainTransform PlainTransformAt(std::size_t i)
    {
        return { PlainQuatAt(i), { Value(i, 4), Value(i, 5), Value(i, 6) }, 1.0f + Value(i, 7) * 0.1f };
    }

    void TransformProduct(benchmark::State& state)
    {
        Products<VQ::Transform>(state, TransformAt, [](const auto& x, const auto& y) { return x * y; });
    }
    void TransformProductPlain(benchmark::State& state)
    {
        Products<PlainTransform>(state, PlainTransformAt, [](const PlainTransform& x, const PlainTransform& y) {
            // The product applies y first, then x, so y's translation is scaled and rotated by x
            // before x's own is added. With no rotation, x.s = 2, x.t.x = 1 and y.t.x = 3 give 3 *
            // 2 + 1 = 7.
            const PlainVec scaled{ y.t.x * x.s, y.t.y * x.s, y.t.z * x.s };
            const PlainVec rotated = Rotate(x.r, scaled);
            return PlainTransform{ Mul(x.r, y.r), { rotated.x + x.t.x, rotated.y + x.t.y, rotated.z + x.t.z }, y.s * x.s };
        });
    }

    BENCHMARK(Matrix3x3Product);
    BENCHMARK(Matrix3x3ProductPlain);
    BENCHMARK(Matrix4x4Product);
    BENCHMARK(Matrix4x4ProductPlain);
    BENCHMARK(TransformProduct);
    BENCHMARK(TransformProductPlain);
    BENCHMARK(QuaternionProduct);
    BENCHMARK(QuaternionProductPlain);
} // namespace

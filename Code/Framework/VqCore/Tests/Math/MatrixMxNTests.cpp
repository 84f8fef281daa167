/*
 * Checks MatrixMxN, a matrix kept as a grid of transposed 4 x 4 blocks, and its products with
 * VectorN against plain element-by-element loops. The helpers at the top fill operands with
 * repeatable values and scan the padding of partly used blocks, which has to stay zero. Later
 * tests pass counts that are out of range, overflow the grid or exceed the memory, and compare the
 * reports gathered by a RecordingTrace that is alive during the call. The tests share no state;
 * the one on random elements seeds std::rand itself.
 */
#include <VqCore/Math/MatrixMxN.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
    using namespace VQ;

    // Yields multiples of 0.5 from -2.5 to 2.5, which a float holds exactly. For (2, 1): 14 + 3 =
    // 17, 17 % 11 = 6, 6 - 5 = 1, times 0.5 gives 0.5. The remainder becomes an int before the
    // subtraction, since in u64 a remainder below 5 would wrap round to a huge value.
    float Sample(u64 row, u64 col)
    {
        return static_cast<float>(static_cast<int>((row * 7 + col * 3) % 11) - 5) * 0.5f;
    }

    MatrixMxN MakeMatrix(u64 rows, u64 cols)
    {
        MatrixMxN m(rows, cols);
        for (u64 r = 0; r < rows; ++r)
        {
            for (u64 c = 0; c < cols; ++c)
            {
                m.SetElement(r, c, Sample(r, c));
            }
        }
        return m;
    }

    // Writes the lanes directly: element 6 goes to group 6 / 4 = 1, lane 6 % 4 = 2. The samples
    // are multiples of 0.5, so adding 0.25 keeps every element off zero and a skipped one can show
    // up in a product.
    VectorN MakeVector(u64 count)
    {
        VectorN v(count);
        for (u64 i = 0; i < count; ++i)
        {
            v.m_values[i / 4].SetElement(static_cast<int>(i % 4), Sample(i, 2) + 0.25f);
        }
        return v;
    }

    // Does not compare i with m_numElements, so tests can also read the spare lanes behind the
    // last element; i has to stay below four times the number of groups.
    float VectorElement(const VectorN& v, u64 i)
    {
        return v.m_values[i / 4].GetElement(static_cast<int>(i % 4));
    }

    //! Every element beyond the row and column counts is zero.
    void ExpectSpareElementsZero(const MatrixMxN& m)
    {
        // Walks whole groups, not counts: a 5 x 3 matrix has 2 x 1 blocks, so 8 x 4 = 32 places
        // are visited and the 17 outside the counts are tested.
        for (u64 r = 0; r < m.GetRowGroups() * 4; ++r)
        {
            for (u64 c = 0; c < m.GetColumnGroups() * 4; ++c)
            {
                if (r >= m.GetRowCount() || c >= m.GetColumnCount())
                {
                    // Reads through the block because GetElement refuses such positions. The
                    // column comes first in the block's GetElement, as a block holds its part of
                    // the matrix transposed.
                    const Matrix4x4& block = m.GetSubmatrix(r / 4, c / 4);
                    EXPECT_EQ(block.GetElement(static_cast<int>(c % 4), static_cast<int>(r % 4)), 0.0f) << r << "," << c;
                }
            }
        }
    }

    TEST(MatrixMxN, BlocksHoldTransposedSubMatricesWithZeroSpareElements)
    {
        MatrixMxN m(5, 3);
        EXPECT_EQ(m.GetRowGroups(), 2u);
        EXPECT_EQ(m.GetColumnGroups(), 1u);
        ASSERT_EQ(m.m_values.size(), 2u);
        m = MakeMatrix(5, 3);
        m.SetElement(4, 2, 9.0f);
        // Element (4, 2) lies in row group 1, at row 0 of that block. Stored transposed, column 2
        // is the block's row 2 and row 0 is its X. Likewise (2, 1) is found in row 1, Z. The 9 is
        // outside the range of Sample, so it cannot be mistaken for a filled value.
        EXPECT_EQ(m.GetSubmatrix(1, 0).GetRow(2).GetX(), 9.0f);
        EXPECT_EQ(m.GetSubmatrix(0, 0).GetRow(1).GetZ(), Sample(2, 1));
        for (u64 r = 0; r < 5; ++r)
        {
            for (u64 c = 0; c < 3; ++c)
            {
                EXPECT_EQ(m.GetElement(r, c), r == 4 && c == 2 ? 9.0f : Sample(r, c));
            }
        }
        ExpectSpareElementsZero(m);
    }

    TEST(MatrixMxN, ElementWiseOperationsMatchTheScalarFunctions)
    {
        MatrixMxN m(2, 5);
        const float values[] = { 2.5f, 3.5f, -2.5f, -1.25f, 0.75f, 1.5f, -0.5f, 7.0f, -3.75f, 4.5f };
        for (u64 i = 0; i < 10; ++i)
        {
            m.SetElement(i / 5, i % 5, values[i]);
        }
        struct Case
        {
            const char* m_name;
            MatrixMxN m_result;
            float (*m_scalar)(float);
        };
        // The results are computed while the table is built. The rounding reference treats ties
        // itself, since std::round takes halves away from zero: for 2.5, round(1.25) = 1 doubled
        // gives 2; for 3.5, round(1.75) = 2 doubled gives 4.
        const Case cases[] = {
            { "floor", m.GetFloor(), [](float x) { return std::floor(x); } },
            { "ceil", m.GetCeil(), [](float x) { return std::ceil(x); } },
            { "round", m.GetRound(), [](float x) { return x - std::floor(x) == 0.5f ? 2.0f * std::round(x * 0.5f) : std::round(x); } },
            { "abs", m.GetAbs(), [](float x) { return std::fabs(x); } },
            { "square", m.GetSquare(), [](float x) { return x * x; } },
        };
        for (const Case& c : cases)
        {
            for (u64 i = 0; i < 10; ++i)
            {
                EXPECT_EQ(c.m_result.GetElement(i / 5, i % 5), c.m_scalar(values[i])) << c.m_name << " " << values[i];
            }
            ExpectSpareElementsZero(c.m_result);
        }
        EXPECT_EQ(m.GetRound().GetElement(0, 0), 2.0f);
        EXPECT_EQ(m.GetRound().GetElement(0, 1), 4.0f);

        const MatrixMxN other = MakeMatrix(2, 5);
        // Each element is clamped to [y, y + 1], with y from the other matrix. At (0, 0), x = 2.5
        // and y = -2.5 give the upper bound -1.5; at (0, 2), x = -2.5 and y = 0.5 give the lower
        // bound 0.5.
        MatrixMxN low = other;
        MatrixMxN high = other;
        for (u64 i = 0; i < 10; ++i)
        {
            high.SetElement(i / 5, i % 5, other.GetElement(i / 5, i % 5) + 1.0f);
        }
        const MatrixMxN minimum = m.GetMin(other);
        const MatrixMxN maximum = m.GetMax(other);
        const MatrixMxN clamped = m.GetClamp(low, high);
        for (u64 i = 0; i < 10; ++i)
        {
            const float x = values[i];
            const float y = other.GetElement(i / 5, i % 5);
            EXPECT_EQ(minimum.GetElement(i / 5, i % 5), std::min(x, y));
            EXPECT_EQ(maximum.GetElement(i / 5, i % 5), std::max(x, y));
            EXPECT_EQ(clamped.GetElement(i / 5, i % 5), std::max(std::min(x, y + 1.0f), y));
        }
    }

    TEST(MatrixMxN, TransposeSwapsRowsAndColumnsAcrossBlocks)
    {
        // Neither 5 nor 7 is a multiple of 4, so spare rows have to become spare columns and the
        // other way round; the padding check on the result covers that.
        const MatrixMxN m = MakeMatrix(5, 7);
        const MatrixMxN t = m.GetTranspose();
        ASSERT_EQ(t.GetRowCount(), 7u);
        ASSERT_EQ(t.GetColumnCount(), 5u);
        for (u64 r = 0; r < 5; ++r)
        {
            for (u64 c = 0; c < 7; ++c)
            {
                EXPECT_EQ(t.GetElement(c, r), m.GetElement(r, c));
            }
        }
        ExpectSpareElementsZero(t);
    }

    TEST(MatrixMxN, ProductsMatchTheDefinitions)
    {
        // The shared dimension of 5 spans two groups, the second with a single element, so each
        // result element has to gather terms from two blocks of either operand.
        const MatrixMxN a = MakeMatrix(6, 5);
        const MatrixMxN b = MakeMatrix(5, 7);
        MatrixMxN product;
        MatrixMatrixMultiply(a, b, product);
        ASSERT_EQ(product.GetRowCount(), 6u);
        ASSERT_EQ(product.GetColumnCount(), 7u);
        for (u64 r = 0; r < 6; ++r)
        {
            for (u64 c = 0; c < 7; ++c)
            {
                float expected = 0.0f;
                for (u64 k = 0; k < 5; ++k)
                {
                    expected += a.GetElement(r, k) * b.GetElement(k, c);
                }
                EXPECT_FLOAT_EQ(product.GetElement(r, c), expected) << r << "," << c;
            }
        }
        ExpectSpareElementsZero(product);

        const VectorN lhs = MakeVector(5);
        const VectorN rhs = MakeVector(6);
        MatrixMxN outer;
        // The left vector sets the rows and the right one the columns. Each element is a single
        // multiplication, so the comparison can be exact, unlike the sums above.
        OuterProduct(lhs, rhs, outer);
        ASSERT_EQ(outer.GetRowCount(), 5u);
        ASSERT_EQ(outer.GetColumnCount(), 6u);
        for (u64 r = 0; r < 5; ++r)
        {
            for (u64 c = 0; c < 6; ++c)
            {
                EXPECT_EQ(outer.GetElement(r, c), VectorElement(lhs, r) * VectorElement(rhs, c));
            }
        }
        ExpectSpareElementsZero(outer);
    }

    TEST(MatrixMxN, VectorProductsIgnoreTheOutputsContentsAndMaskTheLastGroup)
    {
        const MatrixMxN m = MakeMatrix(3, 5);
        const VectorN v = MakeVector(5);
        VectorN output(9, 4.0f);
        // The first round has to shrink the output from nine elements to three. The second finds
        // the right size with the first result in it, so a product that added to old contents
        // would give twice the sums.
        for (int round = 0; round < 2; ++round)
        {
            VectorMatrixMultiply(m, v, output);
            ASSERT_EQ(output.m_numElements, 3u);
            ASSERT_EQ(output.m_values.size(), 1u);
            for (u64 r = 0; r < 3; ++r)
            {
                float expected = 0.0f;
                for (u64 c = 0; c < 5; ++c)
                {
                    expected += m.GetElement(r, c) * VectorElement(v, c);
                }
                EXPECT_FLOAT_EQ(VectorElement(output, r), expected);
            }
            EXPECT_EQ(output.m_values[0].GetW(), 0.0f);
        }

        const VectorN left = MakeVector(3);
        VectorMatrixMultiplyLeft(left, m, output);
        ASSERT_EQ(output.m_numElements, 5u);
        ASSERT_EQ(output.m_values.size(), 2u);
        for (u64 c = 0; c < 5; ++c)
        {
            float expected = 0.0f;
            for (u64 r = 0; r < 3; ++r)
            {
                expected += VectorElement(left, r) * m.GetElement(r, c);
            }
            EXPECT_FLOAT_EQ(VectorElement(output, c), expected);
        }
        // Five columns need two groups; the second holds element 4 in its first lane and zeros in
        // the other three.
        EXPECT_TRUE(output.m_values[1] == Vector4(VectorElement(output, 4), 0.0f, 0.0f, 0.0f));

        // An operand may also be the output.
        MatrixMxN square = MakeMatrix(5, 5);
        // Keeps the operand's values, because the next call overwrites square while also reading
        // it. If results went straight into the output, later sums would pick up elements of the
        // product instead of the operand.
        const MatrixMxN copy = square;
        MatrixMatrixMultiply(square, copy, square);
        MatrixMxN expected;
        MatrixMatrixMultiply(copy, copy, expected);
        EXPECT_EQ(square.m_values, expected.m_values);
    }

    TEST(MatrixMxN, MisuseIsReportedAndStaysInsideTheStorage)
    {
        VqTest::RecordingTrace trace;
        MatrixMxN m = MakeMatrix(5, 3);
        const MatrixMxN before = m;
        EXPECT_EQ(m.GetElement(5, 0), 0.0f);
        // Column 3 is past the count but still has a place in the block's padding, so a check
        // against the storage size alone would let this write through and break the zero padding.
        m.SetElement(0, 3, 1.0f);
        EXPECT_TRUE(trace.HasAssert("Out of bounds element requested"));
        trace.Clear();
        EXPECT_TRUE(m.GetSubmatrix(2, 0) == Matrix4x4::CreateZero());
        EXPECT_TRUE(trace.HasAssert("Out of range row group requested"));
        // With one column group, an unchecked (0, 1) would come to storage index 1, which is the
        // block of row group 1. This write and the SetSubmatrix below both have to leave that
        // block alone, which the comparison with before confirms.
        m.GetSubmatrix(0, 1).SetRow(0, Vector4(1.0f));
        m.SetSubmatrix(0, 1, Matrix4x4::CreateIdentity());
        EXPECT_TRUE(trace.HasAssert("Out of range column group requested"));
        EXPECT_EQ(m.m_values, before.m_values);

        trace.Clear();
        // 5 x 3 and 5 x 4 share the same 2 x 1 grid, so the mismatch shows in the counts alone.
        // Exactly one assert is expected, and the result holds the left operand's values.
        const MatrixMxN minimum = m.GetMin(MakeMatrix(5, 4));
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Dimensionality must be equal" });
        EXPECT_EQ(minimum.m_values, m.m_values);

        struct Case
        {
            const char* m_message;
            void (*m_run)(const MatrixMxN&, VectorN&);
            u64 m_outputCount;
        };
        // A 5 x 3 matrix takes 3 elements on its right and 5 on its left, and each case passes the
        // other number. The output is still sized for the result, 5 or 3, and filled with zeros,
        // so the ones it began with are gone.
        const Case cases[] = {
            { "Input vector dimensionality must match matrix column count",
                [](const MatrixMxN& matrix, VectorN& out) { VectorMatrixMultiply(matrix, MakeVector(5), out); }, 5 },
            { "Input vector dimensionality must match matrix row count",
                [](const MatrixMxN& matrix, VectorN& out) { VectorMatrixMultiplyLeft(MakeVector(3), matrix, out); }, 3 },
        };
        for (const Case& c : cases)
        {
            trace.Clear();
            VectorN output(2, 1.0f);
            c.m_run(m, output);
            EXPECT_TRUE(trace.HasAssert(c.m_message)) << c.m_message;
            EXPECT_EQ(output.m_numElements, c.m_outputCount);
            for (const Vector4& group : output.m_values)
            {
                EXPECT_TRUE(group == Vector4::CreateZero());
            }
        }

        trace.Clear();
        MatrixMxN product;
        MatrixMatrixMultiply(m, m, product);
        EXPECT_TRUE(trace.HasAssert("Left-hand side column count must match right-hand side row count"));
        EXPECT_EQ(product.GetRowCount(), 5u);
        EXPECT_EQ(product.GetColumnCount(), 3u);
    }

    TEST(MatrixMxN, CountsWhoseGridOverflowsHoldNoElementsAndTouchNoMemory)
    {
        // Counts a script or a saved file can give: the group count or the block count
        // would wrap round to 0, leaving an empty grid that passes for a full one (and a
        // transpose of the second case asks for more blocks than a vector can hold).
        struct Case
        {
            u64 m_rows;
            u64 m_columns;
        };
        const u64 wrapsTheBlockCount = u64{ 1 } << 34; // 2^32 groups each way: 2^64 blocks
        // In the second case the largest u64 plus 3 wraps to 2, which divided by 4 would give 0
        // groups. In the third, 5 x 2^62 is 2^64 + 2^62, which wraps to 2^62.
        const Case cases[] = {
            { wrapsTheBlockCount, wrapsTheBlockCount },
            { ~u64{ 0 }, 1 }, // rows + 3 wraps
            { 17, ~u64{ 0 } }, // 5 row groups of 2^62 column groups
        };
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            MatrixMxN m(c.m_rows, c.m_columns);
            EXPECT_TRUE(m.m_values.empty());
            // Row 0 and column 0 lie below both counts, so a check against the counts accepts
            // them; here and in the calls below, the empty storage is what has to stop the access.
            EXPECT_EQ(m.GetElement(0, 0), 0.0f);
            m.SetElement(0, 0, 1.0f);
            EXPECT_TRUE(m.GetSubmatrix(0, 0) == Matrix4x4::CreateZero());
            m.SetSubmatrix(0, 0, Matrix4x4::CreateIdentity());
            EXPECT_TRUE(m.m_values.empty());
            EXPECT_TRUE(m.GetTranspose().m_values.empty());
            EXPECT_TRUE(m.GetMin(m).m_values.empty());
        }
    }

    TEST(MatrixMxN, CountsBeyondTheMemoryAreReportedOnEveryPathAndHoldNoBlocks)
    {
        // A block vector could hold these grids, but no machine has the bytes: each path that sizes
        // a matrix (or a product vector) from counts refuses with an error instead of ending the process.
        const u64 huge = u64{ 1 } << 58;
        // 2^58 rows make 2^56 blocks, or 2^62 bytes at 64 bytes a block. That is below the size
        // limit of a vector, so the refusal comes from the memory and not from the overflow
        // checks.
        const std::string count = std::to_string(huge);
        const std::string tall = "MatrixMxN: No memory for " + count + " x 1 elements; the matrix holds none";
        const std::string wide = "MatrixMxN: No memory for 1 x " + count + " elements; the matrix holds none";
        const std::string vector = "VectorN: No memory for " + count + " elements; the vector holds none";
        struct Case
        {
            const char* m_path;
            std::function<bool()> m_run; // true when the result holds no blocks
            std::vector<std::string> m_errors;
        };
        const MatrixMxN one = MakeMatrix(1, 1);
        const VectorN unit = MakeVector(1);
        // The errors are listed in the order in which the objects are sized, one for each that
        // gets no blocks: the transpose case reports its 2^58 x 1 operand first and then the 1 x
        // 2^58 result.
        const Case cases[] = {
            { "constructor", [&] { return MatrixMxN(huge, 1).m_values.empty(); }, { tall } },
            { "resize",
                [&]
                {
                    MatrixMxN m = MakeMatrix(2, 1);
                    m.m_rowCount = huge;
                    m.OnDimensionsChanged();
                    const bool refused = m.m_values.empty() && m.GetElement(0, 0) == 0.0f;
                    // A count the memory holds afterwards gives the matrix its blocks again.
                    m.m_rowCount = 5;
                    m.OnDimensionsChanged();
                    m.SetElement(4, 0, 3.0f);
                    return refused && m.m_values.size() == 2 && m.GetElement(4, 0) == 3.0f;
                },
                { tall } },
            { "outer product",
                [&]
                {
                    VectorN lhs;
                    // Sets the count without giving the vector storage, so the vector itself
                    // reports nothing and the one expected error belongs to the result matrix.
                    lhs.m_numElements = huge;
                    MatrixMxN out = MakeMatrix(2, 2);
                    OuterProduct(lhs, unit, out);
                    return out.m_values.empty() && out.GetRowCount() == huge;
                },
                { tall } },
            { "transpose", [&] { return MatrixMxN(huge, 1).GetTranspose().m_values.empty(); }, { tall, wide } },
            { "matrix product",
                [&]
                {
                    MatrixMxN out;
                    MatrixMatrixMultiply(MatrixMxN(huge, 1), one, out);
                    return out.m_values.empty();
                },
                { tall, tall } },
            { "vector product",
                [&]
                {
                    VectorN out = MakeVector(3);
                    VectorMatrixMultiply(MatrixMxN(huge, 1), unit, out);
                    return out.m_values.empty() && out.m_numElements == huge;
                },
                { tall, vector } },
            { "left vector product",
                [&]
                {
                    VectorN out = MakeVector(3);
                    VectorMatrixMultiplyLeft(unit, MatrixMxN(1, huge), out);
                    return out.m_values.empty() && out.m_numElements == huge;
                },
                { wide, vector } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_path);
            // Has to exist before m_run, since the matrices are built inside the lambda and their
            // errors belong to this case. The whole list is compared, so an extra or repeated
            // report fails too.
            VqTest::RecordingTrace trace;
            EXPECT_TRUE(c.m_run());
            EXPECT_EQ(trace.Errors(), c.m_errors);
        }
    }

    TEST(MatrixMxN, ProductsWhoseResultGetsNoStorageWriteNothing)
    {
        // Operands that are whole grids can size a result that gets no blocks: empty operands along the
        // shared dimension (2^60 groups of rows or columns, a block count past 2^64), or two vectors of a
        // million elements whose outer product wants 4 TiB. A product that filled such a result group by
        // group would write far past an empty vector.
        const u64 huge = u64{ 1 } << 62;
        // 2^20 elements are 2^18 groups, so the outer product needs 2^36 blocks of 64 bytes. The
        // operands with 2^62 rows and 0 columns are different: 2^60 x 0 groups need no blocks at
        // all, and it is the result that cannot be held.
        const u64 million = u64{ 1 } << 20;
        struct Case
        {
            const char* m_path;
            std::function<bool()> m_run; // true when the output holds the counts and no blocks
            std::vector<std::string> m_errors;
        };
        // An empty list means silence is expected: counts past what a vector can hold give no
        // error, while the outer product, whose grid would fit a vector, reports the lack of
        // memory.
        const Case cases[] = {
            { "vector product",
                [&]
                {
                    VectorN out = MakeVector(3);
                    VectorMatrixMultiply(MatrixMxN(huge, 0), VectorN(0), out);
                    return out.m_values.empty() && out.m_numElements == huge;
                },
                {} },
            { "left vector product",
                [&]
                {
                    VectorN out = MakeVector(3);
                    VectorMatrixMultiplyLeft(VectorN(0), MatrixMxN(0, huge), out);
                    return out.m_values.empty() && out.m_numElements == huge;
                },
                {} },
            { "outer product",
                [&]
                {
                    MatrixMxN out = MakeMatrix(2, 2);
                    OuterProduct(VectorN(million), VectorN(million), out);
                    return out.m_values.empty() && out.GetRowCount() == million && out.GetColumnCount() == million;
                },
                { "MatrixMxN: No memory for 1048576 x 1048576 elements; the matrix holds none" } },
            { "matrix product",
                [&]
                {
                    MatrixMxN out = MakeMatrix(2, 2);
                    MatrixMatrixMultiply(MatrixMxN(huge, 0), MatrixMxN(0, huge), out);
                    return out.m_values.empty() && out.GetRowCount() == huge && out.GetColumnCount() == huge;
                },
                {} },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_path);
            VqTest::RecordingTrace trace;
            EXPECT_TRUE(c.m_run());
            EXPECT_EQ(trace.Errors(), c.m_errors);
        }
    }

    TEST(MatrixMxN, ResizingKeepsBlocksAtTheirStorageIndex)
    {
        MatrixMxN m(8, 4);
        // In the 2 x 1 grid this block has storage index 1. Five columns make the grid 2 x 2,
        // where index 1 is block (0, 1), so the values move from rows 4 to 7 up to rows 0 to 3.
        m.SetSubmatrix(1, 0, Matrix4x4::CreateFromValue(2.0f));
        m.m_colCount = 5;
        m.OnDimensionsChanged();
        ASSERT_EQ(m.m_values.size(), 4u);
        // The old block of row group 1 now sits at (0, 1), where only its first column is an element.
        EXPECT_TRUE(m.GetSubmatrix(0, 1).GetRow(0) == Vector4(2.0f));
        // These block rows stand for matrix columns 5 to 7, which lie past the count, so the
        // resize has to clear the 2s that came along with the block.
        for (int row = 1; row < 4; ++row)
        {
            EXPECT_TRUE(m.GetSubmatrix(0, 1).GetRow(row) == Vector4::CreateZero());
        }
        EXPECT_TRUE(m.GetSubmatrix(1, 0) == Matrix4x4::CreateZero());
        EXPECT_TRUE(m.GetSubmatrix(1, 1) == Matrix4x4::CreateZero());

        m.m_rowCount = 6;
        m.OnDimensionsChanged();
        EXPECT_EQ(m.m_values.size(), 4u);
        ExpectSpareElementsZero(m);
    }

    TEST(MatrixMxN, RandomElementsComeFromTheSeededLaneGenerator)
    {
        // Seeding twice with the same number lets the test draw the same four lane seeds as
        // CreateRandom. Nothing may call std::rand between the second seeding and CreateRandom.
        std::srand(1234);
        u32 state[4];
        for (u32& lane : state)
        {
            lane = static_cast<u32>(std::rand());
        }
        std::srand(1234);
        const MatrixMxN m = MatrixMxN::CreateRandom(6, 7);
        // Element (1, 0) is lane 1 of the first step; element (0, 1) is lane 0 of the second.
        const auto unit = [](u32 s)
        {
            // Puts the low 23 bits under the exponent of 1.0f, which gives a value from 1 up to
            // but not including 2, and then takes 1 off: low bits of 0x400000 make 1.5 and so 0.5.
            const u32 bits = (s & 0x7FFFFFu) | 0x3F800000u;
            float f;
            std::memcpy(&f, &bits, sizeof(f));
            return f - 1.0f;
        };
        // Drops the top bit, then lets the unsigned arithmetic wrap modulo 2^32. Element (0, 1)
        // needs two steps of lane 0, as one step fills one block row, which is four elements of a
        // matrix column.
        const auto step = [](u32 s) { return (s & 0x7FFFFFFFu) * 1103515245u + 12345u; };
        EXPECT_EQ(m.GetElement(1, 0), unit(step(state[1])));
        EXPECT_EQ(m.GetElement(0, 1), unit(step(step(state[0]))));

        float first = m.GetElement(0, 0);
        bool varied = false;
        for (u64 r = 0; r < 6; ++r)
        {
            for (u64 c = 0; c < 7; ++c)
            {
                const float v = m.GetElement(r, c);
                EXPECT_GE(v, 0.0f);
                EXPECT_LT(v, 1.0f);
                varied = varied || v != first;
            }
        }
        EXPECT_TRUE(varied);
        ExpectSpareElementsZero(m);
    }

    TEST(MatrixMxN, EveryProductAndTheTransposeMatchTheirDefinitionsAtEverySizeUpToNineEmptyIncluded)
    {
        // Every remainder of the counts modulo 4, and every empty dimension, against the element-wise
        // definitions; outputs start with other contents, which must not show.
        for (u64 m = 0; m < 10; ++m)
        {
            // Counts up to 9 reach a third group with a single element in it. With n = 0 the sums
            // are empty, so an m x p product of zeros is expected and not the values the output
            // began with.
            for (u64 n = 0; n < 10; ++n)
            {
                for (u64 p = 0; p < 7; ++p)
                {
                    SCOPED_TRACE(testing::Message() << m << " x " << n << " x " << p);
                    const MatrixMxN a = MakeMatrix(m, n);
                    const MatrixMxN b = MakeMatrix(n, p);
                    const VectorN right = MakeVector(n);
                    const VectorN left = MakeVector(m);

                    MatrixMxN product = MakeMatrix(2, 3);
                    MatrixMatrixMultiply(a, b, product);
                    ASSERT_EQ(product.GetRowCount(), m);
                    ASSERT_EQ(product.GetColumnCount(), p);
                    VectorN column(2, 5.0f);
                    VectorMatrixMultiply(a, right, column);
                    ASSERT_EQ(column.m_numElements, m);
                    VectorN row(3, 5.0f);
                    VectorMatrixMultiplyLeft(left, a, row);
                    ASSERT_EQ(row.m_numElements, n);
                    for (u64 r = 0; r < m; ++r)
                    {
                        for (u64 c = 0; c < p; ++c)
                        {
                            float expected = 0.0f;
                            for (u64 k = 0; k < n; ++k)
                            {
                                expected += a.GetElement(r, k) * b.GetElement(k, c);
                            }
                            EXPECT_NEAR(product.GetElement(r, c), expected, 1e-4f) << r << "," << c;
                        }
                        float expected = 0.0f;
                        for (u64 k = 0; k < n; ++k)
                        {
                            expected += a.GetElement(r, k) * VectorElement(right, k);
                        }
                        EXPECT_NEAR(VectorElement(column, r), expected, 1e-4f) << r;
                    }
                    for (u64 c = 0; c < n; ++c)
                    {
                        float expected = 0.0f;
                        for (u64 k = 0; k < m; ++k)
                        {
                            expected += VectorElement(left, k) * a.GetElement(k, c);
                        }
                        EXPECT_NEAR(VectorElement(row, c), expected, 1e-4f) << c;
                    }
                    // For m = 5 the column has two groups, so lanes 5 to 7 are spare; for a
                    // multiple of 4 the loop does not run.
                    for (u64 lane = m; lane < column.m_values.size() * 4; ++lane)
                    {
                        EXPECT_EQ(VectorElement(column, lane), 0.0f) << lane;
                    }
                    ExpectSpareElementsZero(product);

                    const MatrixMxN transpose = a.GetTranspose();
                    MatrixMxN outer;
                    // right has n elements and left has m, so the outer product is n x m, the
                    // shape of the transpose, and the same loops can compare both.
                    OuterProduct(right, left, outer);
                    for (u64 r = 0; r < m; ++r)
                    {
                        for (u64 c = 0; c < n; ++c)
                        {
                            EXPECT_EQ(transpose.GetElement(c, r), a.GetElement(r, c));
                            EXPECT_EQ(outer.GetElement(c, r), VectorElement(right, c) * VectorElement(left, r));
                        }
                    }
                    ExpectSpareElementsZero(transpose);
                    ExpectSpareElementsZero(outer);
                }
            }
        }
    }
} // namespace

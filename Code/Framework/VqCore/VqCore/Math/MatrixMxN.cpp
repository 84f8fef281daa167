/*
 * Stores a matrix of any size as a row-major grid of 4x4 blocks and does its arithmetic on whole
 * blocks. Each block is held transposed: a stored row is a column of the matrix, and its four
 * lanes are successive matrix rows. Counts that are not multiples of four leave spare lanes in the
 * last groups, which are zeroed so that block arithmetic needs no special edges. Construction goes
 * through OnDimensionsChanged, which derives the group counts and sizes the storage; element
 * access and the products check that these agree before indexing. Products build their result
 * aside and move it to the output last.
 */
#include <VqCore/Math/MatrixMxN.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/allocator.h>

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace VQ
{
    namespace
    {
        //! Lane masks keeping the first count % 4 lanes (all four when it is 0).
        Simd::Vec4 KeepMask(u64 count)
        {
            // Index 0 keeps everything because a remainder of 0 means the last group is full. A
            // count of 6 gives 6 % 4 = 2, so lanes 0 and 1 survive; setr lists the lowest lane
            // first.
            static const __m128i masks[4] = {
                _mm_set1_epi32(-1),
                _mm_setr_epi32(-1, 0, 0, 0),
                _mm_setr_epi32(-1, -1, 0, 0),
                _mm_setr_epi32(-1, -1, -1, 0),
            };
            return _mm_castsi128_ps(masks[count % 4]);
        }

        Vector4 Masked(const Vector4& v, Simd::Vec4 mask)
        {
            // A bitwise AND with all-ones or all-zero lanes either keeps a float exactly or makes
            // it +0, even if it was NaN or infinite, which multiplying by 0 would not do.
            return Vector4(_mm_and_ps(v.GetSimdValue(), mask));
        }

        //! Sizes a vector for count elements, all zero; a count the memory cannot hold is refused by
        //! the vector itself, which then has no blocks.
        void ResetVector(VectorN& vector, u64 count)
        {
            // Dropping the old blocks first means no earlier value can survive into the resized
            // vector.
            vector.m_values.clear();
            vector.m_numElements = count;
            vector.ApplyElementCount();
        }

        //! Whether byteSize bytes of blocks can be had now. Counts come from the editor, scripts and
        //! saved files: a grid no memory holds would otherwise end the process in the allocation.
        bool MemoryFor(std::size_t byteSize)
        {
            VQStd::allocator raw;
            // The block is only a test and is given back at once, so success reserves nothing for
            // the later resize. Size and alignment must be the same in both calls.
            void* probe = raw.allocate(byteSize, alignof(Matrix4x4));
            if (!probe)
            {
                return false;
            }
            raw.deallocate(static_cast<VQStd::allocator::pointer>(probe), byteSize, alignof(Matrix4x4));
            return true;
        }

        //! The block a bad index refers to: zero, and writes to it go nowhere.
        Matrix4x4& ScratchBlock()
        {
            // One block per thread, so threads with bad indices do not write over each other.
            thread_local Matrix4x4 scratch;
            // Zeroed on every call, so a value written through an earlier bad reference is not
            // read back by the next one. Such references on one thread all share this block.
            scratch = Matrix4x4::CreateZero();
            return scratch;
        }

        //! Groups of four for count elements; count + 3 would wrap for the largest counts.
        u64 GroupCount(u64 count)
        {
            // 5 elements give 1 + 1 = 2 groups, 8 give 2, and 0 give 0.
            return count / 4 + (count % 4 != 0 ? 1 : 0);
        }

        //! The blocks of a grid, or nothing when no block vector can hold them: a wrapped product
        //! would pass a small (or empty) grid off as the whole matrix.
        VQStd::optional<u64> BlockCount(u64 rowGroups, u64 colGroups)
        {
            u64 blocks = 0;
            // 2^32 by 2^32 groups would wrap to 0 in 64 bits; the builtin reports that instead of
            // handing back the wrapped value.
            if (__builtin_mul_overflow(rowGroups, colGroups, &blocks) || blocks > VQStd::vector<Matrix4x4>().max_size())
            {
                return std::nullopt;
            }
            return blocks;
        }

        //! The counts, the groups and the blocks agree, as OnDimensionsChanged leaves them. The
        //! fields are open to the serializer and the editor, so nothing indexes blocks without this.
        bool GridMatches(const MatrixMxN& m)
        {
            // A 5 x 3 matrix needs 2 row groups, 1 column group and 2 blocks. If storage was
            // refused, the counts remain but the size differs, so the check fails and callers take
            // their empty path.
            const VQStd::optional<u64> blocks = BlockCount(m.m_numRowGroups, m.m_numColGroups);
            return m.m_numRowGroups == GroupCount(m.m_rowCount) && m.m_numColGroups == GroupCount(m.m_colCount) && blocks &&
                m.m_values.size() == *blocks;
        }

        bool VectorMatches(const VectorN& v)
        {
            return v.m_values.size() == GroupCount(v.m_numElements);
        }

        u32 NextRandom(u32 state)
        {
            // A linear congruential step: the state is cut to 31 bits, and the unsigned arithmetic
            // may wrap, which is well defined. State 0 gives 12345, and 1 gives 1103527590.
            return (state & 0x7FFFFFFFu) * 1103515245u + 12345u;
        }

        float RandomUnitFloat(u32 state)
        {
            // The low 23 bits become the mantissa under the exponent of 1.0, which makes a float
            // in [1, 2); subtracting 1 then gives [0, 1). With state 0x400000 the bits are
            // 0x3FC00000, or 1.5, so the result is 0.5.
            const u32 bits = (state & 0x7FFFFFu) | 0x3F800000u;
            float value = 0.0f;
            static_assert(sizeof(value) == sizeof(bits));
            // Copying the bytes reads the bit pattern as a float without breaking the aliasing
            // rules a pointer cast would.
            __builtin_memcpy(&value, &bits, sizeof(value));
            return value - 1.0f;
        }
    } // namespace

    MatrixMxN::MatrixMxN(u64 rowCount, u64 colCount)
        : m_rowCount(rowCount)
        , m_colCount(colCount)
    {
        OnDimensionsChanged();
    }

    // The constructor already fills new blocks with zeros, so nothing is left to do here.
    MatrixMxN MatrixMxN::CreateZero(u64 rowCount, u64 colCount)
    {
        return MatrixMxN(rowCount, colCount);
    }

    MatrixMxN MatrixMxN::CreateRandom(u64 rowCount, u64 colCount)
    {
        MatrixMxN result(rowCount, colCount);
        // Four generators run side by side, one per lane, each seeded from std::rand, so the
        // sequence depends on how the program seeded that.
        u32 state[4];
        for (u32& lane : state)
        {
            lane = static_cast<u32>(std::rand());
        }
        for (Matrix4x4& block : result.m_values)
        {
            for (int row = 0; row < 4; ++row)
            {
                float lanes[4];
                for (int lane = 0; lane < 4; ++lane)
                {
                    state[lane] = NextRandom(state[lane]);
                    lanes[lane] = RandomUnitFloat(state[lane]);
                }
                block.SetRow(row, Vector4::CreateFromFloat4(lanes));
            }
        }
        // The loop fills whole blocks, spare lanes included, so these must be zeroed again
        // afterwards.
        result.ClearSpareElements();
        return result;
    }

    bool MatrixMxN::HasElement(u64 row, u64 col) const
    {
        // The result of the test is returned as well as asserted, so a bad index is still refused
        // if execution continues past the assertion. The grid check covers counts that are set
        // while the storage is missing or out of step.
        const bool valid = row < m_rowCount && col < m_colCount;
        VQ_Assert(valid, "Out of bounds element requested");
        return valid && GridMatches(*this);
    }

    bool MatrixMxN::HasBlock(u64 rowGroup, u64 colGroup) const
    {
        const bool validRow = rowGroup < m_numRowGroups;
        const bool validCol = colGroup < m_numColGroups;
        VQ_Assert(validRow, "Out of range row group requested");
        VQ_Assert(validCol, "Out of range column group requested");
        return validRow && validCol && GridMatches(*this);
    }

    float MatrixMxN::GetElement(u64 row, u64 col) const
    {
        if (!HasElement(row, col))
        {
            return 0.0f;
        }
        // In a 6 x 9 matrix, with 3 column groups, element (5, 2) lies in block 1 * 3 + 0 = 3, at
        // stored row 2, lane 1. Column comes before row in the block access because blocks are
        // transposed.
        const Matrix4x4& block = m_values[(row / 4) * m_numColGroups + col / 4];
        return block.GetElement(static_cast<int>(col % 4), static_cast<int>(row % 4));
    }

    void MatrixMxN::SetElement(u64 row, u64 col, float value)
    {
        // A write outside the matrix is dropped, matching the 0 that GetElement returns there.
        if (!HasElement(row, col))
        {
            return;
        }
        Matrix4x4& block = m_values[(row / 4) * m_numColGroups + col / 4];
        block.SetElement(static_cast<int>(col % 4), static_cast<int>(row % 4), value);
    }

    // The block comes back in its stored, transposed form: row c, lane r holds element (r, c) of
    // the sub-matrix.
    const Matrix4x4& MatrixMxN::GetSubmatrix(u64 rowGroup, u64 colGroup) const
    {
        return HasBlock(rowGroup, colGroup) ? m_values[rowGroup * m_numColGroups + colGroup] : ScratchBlock();
    }

    // Writes through the reference change the matrix directly and must keep the transposed layout.
    // Resizing the storage can leave the reference dangling.
    Matrix4x4& MatrixMxN::GetSubmatrix(u64 rowGroup, u64 colGroup)
    {
        return HasBlock(rowGroup, colGroup) ? m_values[rowGroup * m_numColGroups + colGroup] : ScratchBlock();
    }

    void MatrixMxN::SetSubmatrix(u64 rowGroup, u64 colGroup, const Matrix4x4& block)
    {
        if (HasBlock(rowGroup, colGroup))
        {
            m_values[rowGroup * m_numColGroups + colGroup] = block;
        }
    }

    MatrixMxN MatrixMxN::GetTranspose() const
    {
        MatrixMxN result(m_colCount, m_rowCount);
        if (!GridMatches(*this))
        {
            return result;
        }
        for (u64 g = 0; g < m_numRowGroups; ++g)
        {
            for (u64 h = 0; h < m_numColGroups; ++h)
            {
                // Two steps are needed: the block moves from place (g, h) to (h, g), and its
                // contents are transposed too. Either one alone would misplace elements.
                result.m_values[h * result.m_numColGroups + g] = m_values[g * m_numColGroups + h].GetTranspose();
            }
        }
        return result;
    }

    // Every lane is mapped, spare ones included, so the operation must turn 0 into 0 or the
    // padding rule breaks. Floor, ceil, round, absolute value and square all do; adding a constant
    // would not.
    template<class Operation>
    MatrixMxN MatrixMxN::MapLanes(Operation operation) const
    {
        MatrixMxN result(*this);
        for (Matrix4x4& block : result.m_values)
        {
            for (int row = 0; row < 4; ++row)
            {
                float lanes[4];
                block.GetRow(row).StoreToFloat4(lanes);
                for (float& lane : lanes)
                {
                    lane = operation(lane);
                }
                block.SetRow(row, Vector4::CreateFromFloat4(lanes));
            }
        }
        return result;
    }

    MatrixMxN MatrixMxN::GetFloor() const
    {
        return MapLanes([](float x) { return std::floor(x); });
    }

    MatrixMxN MatrixMxN::GetCeil() const
    {
        return MapLanes([](float x) { return std::ceil(x); });
    }

    MatrixMxN MatrixMxN::GetRound() const
    {
        // The default rounding mode: to nearest, ties to even.
        return MapLanes([](float x) { return std::nearbyint(x); });
    }

    MatrixMxN MatrixMxN::GetAbs() const
    {
        return MapLanes([](float x) { return std::fabs(x); });
    }

    MatrixMxN MatrixMxN::GetSquare() const
    {
        return MapLanes([](float x) { return x * x; });
    }

    // Equal counts together with two matching grids imply equal block numbers, which lets
    // MapBlocks use one index for both operands.
    bool MatrixMxN::CheckSameSize(const MatrixMxN& rhs) const
    {
        const bool sameRows = m_rowCount == rhs.m_rowCount;
        const bool sameCols = m_colCount == rhs.m_colCount;
        VQ_Assert(sameRows, "Dimensionality must be equal");
        VQ_Assert(sameCols, "Dimensionality must be equal");
        return sameRows && sameCols && GridMatches(*this) && GridMatches(rhs);
    }

    // The operation receives this matrix's lanes first and rhs second. When sizes differ, the
    // result is an unchanged copy of this matrix. Spare lanes go through as well, so two zeros
    // must give zero.
    template<class Operation>
    MatrixMxN MatrixMxN::MapBlocks(const MatrixMxN& rhs, Operation operation) const
    {
        MatrixMxN result(*this);
        if (!CheckSameSize(rhs))
        {
            return result;
        }
        for (std::size_t b = 0; b < result.m_values.size(); ++b)
        {
            Matrix4x4& block = result.m_values[b];
            for (int row = 0; row < 4; ++row)
            {
                block.SetRow(row, Vector4(operation(block.GetRow(row).GetSimdValue(), rhs.m_values[b].GetRow(row).GetSimdValue())));
            }
        }
        return result;
    }

    MatrixMxN MatrixMxN::GetMin(const MatrixMxN& rhs) const
    {
        // The SSE minimum returns its second operand if either is NaN, so a NaN in this matrix is
        // replaced by the value from rhs, while a NaN in rhs is passed on. The maximum behaves
        // alike.
        return MapBlocks(rhs, [](Simd::Vec4 a, Simd::Vec4 b) { return _mm_min_ps(a, b); });
    }

    MatrixMxN MatrixMxN::GetMax(const MatrixMxN& rhs) const
    {
        return MapBlocks(rhs, [](Simd::Vec4 a, Simd::Vec4 b) { return _mm_max_ps(a, b); });
    }

    MatrixMxN MatrixMxN::GetClamp(const MatrixMxN& min, const MatrixMxN& max) const
    {
        // Both bounds are tested up front so that a mismatch in one cannot leave the result
        // clamped on one side only.
        if (!CheckSameSize(min) || !CheckSameSize(max))
        {
            return *this;
        }
        // The lower bound is applied last and wins where the bounds cross: for value 5, min 4 and
        // max 2, the first step gives 2 and the second 4.
        return GetMin(max).GetMax(min);
    }

    // Has to run after the counts change, since the groups and storage are derived from them.
    void MatrixMxN::OnDimensionsChanged()
    {
        m_numRowGroups = GroupCount(m_rowCount);
        m_numColGroups = GroupCount(m_colCount);
        // A grid too large to count holds no blocks, and so no element is ever indexed in it.
        const VQStd::optional<u64> blocks = BlockCount(m_numRowGroups, m_numColGroups);
        std::size_t blockCount = blocks ? static_cast<std::size_t>(*blocks) : 0;
        // Storage that already fits needs no allocation, so the probe is made only when the vector
        // would have to grow.
        if (blockCount > m_values.capacity() && !MemoryFor(blockCount * sizeof(Matrix4x4)))
        {
            // Nor does a grid the memory cannot hold: the counts stay, so the matrix reads as empty.
            VQ_Error("MatrixMxN", false, "No memory for %llu x %llu elements; the matrix holds none", static_cast<unsigned long long>(m_rowCount),
                static_cast<unsigned long long>(m_colCount));
            blockCount = 0;
        }
        // Only added blocks are zero-filled. Kept blocks stay at their flat index, so a new number
        // of column groups gives them another place in the grid: going from 4 x 8 to 8 x 4 turns
        // block 1 from the second column group into the second row group.
        m_values.resize(blockCount, Matrix4x4::CreateZero());
        ClearSpareElements();
    }

    void MatrixMxN::ClearSpareElements()
    {
        // Past this test both group counts are at least 1, so the subtractions of 1 below cannot
        // wrap.
        if (m_values.empty() || !GridMatches(*this))
        {
            return;
        }
        // Matrix rows are lanes, so surplus rows are removed with a lane mask, while surplus
        // columns are whole stored rows and are zeroed outright. For 6 x 5, the last row group
        // keeps lanes 0 and 1, and the last column group keeps stored row 0.
        const Simd::Vec4 rowMask = KeepMask(m_rowCount);
        const u64 lastRowGroup = m_numRowGroups - 1;
        for (u64 h = 0; h < m_numColGroups; ++h)
        {
            Matrix4x4& block = m_values[lastRowGroup * m_numColGroups + h];
            for (int row = 0; row < 4; ++row)
            {
                block.SetRow(row, Masked(block.GetRow(row), rowMask));
            }
        }
        const int usedColumns = static_cast<int>(m_colCount % 4);
        if (usedColumns != 0)
        {
            const u64 lastColGroup = m_numColGroups - 1;
            for (u64 g = 0; g < m_numRowGroups; ++g)
            {
                Matrix4x4& block = m_values[g * m_numColGroups + lastColGroup];
                for (int row = usedColumns; row < 4; ++row)
                {
                    block.SetRow(row, Vector4::CreateZero());
                }
            }
        }
    }

    void OuterProduct(const VectorN& lhs, const VectorN& rhs, MatrixMxN& output)
    {
        MatrixMxN result(lhs.m_numElements, rhs.m_numElements);
        // Whole operands can still ask for a result no memory holds: it then has no blocks to fill.
        if (!VectorMatches(lhs) || !VectorMatches(rhs) || !GridMatches(result))
        {
            output = std::move(result);
            return;
        }
        for (u64 g = 0; g < result.m_numRowGroups; ++g)
        {
            for (u64 h = 0; h < result.m_numColGroups; ++h)
            {
                Matrix4x4& block = result.m_values[g * result.m_numColGroups + h];
                for (int k = 0; k < 4; ++k)
                {
                    // Stored row k is column k of the block: the four lhs values scaled by one rhs
                    // value, so element (r, c) becomes lhs[r] * rhs[c].
                    block.SetRow(k, lhs.m_values[g] * rhs.m_values[h].GetElement(k));
                }
            }
        }
        output = std::move(result);
    }

    void VectorMatrixMultiply(const MatrixMxN& matrix, const VectorN& vector, VectorN& output)
    {
        // Building the result separately allows output to be the same object as vector. On
        // mismatched sizes the output is a zero vector with one element per matrix row.
        VectorN result;
        ResetVector(result, matrix.m_rowCount);
        const bool valid = vector.m_numElements == matrix.m_colCount;
        VQ_Assert(valid, "Input vector dimensionality must match matrix column count");
        // An empty matrix of 2^62 rows is whole, but the result's groups get no storage.
        if (valid && VectorMatches(vector) && GridMatches(matrix) && VectorMatches(result))
        {
            for (u64 g = 0; g < matrix.m_numRowGroups; ++g)
            {
                Vector4 sum = Vector4::CreateZero();
                for (u64 h = 0; h < matrix.m_numColGroups; ++h)
                {
                    const Matrix4x4& block = matrix.m_values[g * matrix.m_numColGroups + h];
                    const Vector4& lanes = vector.m_values[h];
                    for (int k = 0; k < 4; ++k)
                    {
                        // The product is gathered as a sum of columns, each scaled by its vector
                        // element, which suits the transposed blocks: no horizontal adds are
                        // needed.
                        sum += block.GetRow(k) * lanes.GetElement(k);
                    }
                }
                result.m_values[g] = sum;
            }
            if (!result.m_values.empty())
            {
                // Zero padding times an infinite or NaN vector element gives NaN, so the spare
                // lanes are cleared once more at the end.
                result.m_values.back() = Masked(result.m_values.back(), KeepMask(matrix.m_rowCount));
            }
        }
        output = std::move(result);
    }

    void VectorMatrixMultiplyLeft(const VectorN& vector, const MatrixMxN& matrix, VectorN& output)
    {
        VectorN result;
        ResetVector(result, matrix.m_colCount);
        const bool valid = vector.m_numElements == matrix.m_rowCount;
        VQ_Assert(valid, "Input vector dimensionality must match matrix row count");
        if (valid && VectorMatches(vector) && GridMatches(matrix) && VectorMatches(result))
        {
            for (u64 h = 0; h < matrix.m_numColGroups; ++h)
            {
                float sums[4] = {};
                for (u64 g = 0; g < matrix.m_numRowGroups; ++g)
                {
                    const Matrix4x4& block = matrix.m_values[g * matrix.m_numColGroups + h];
                    for (int k = 0; k < 4; ++k)
                    {
                        // With the vector on the left, each result element is a dot product with
                        // one matrix column, and a column is exactly one stored row. The sums run
                        // over all row groups before being stored.
                        sums[k] += block.GetRow(k).Dot(vector.m_values[g]);
                    }
                }
                result.m_values[h] = Vector4::CreateFromFloat4(sums);
            }
            if (!result.m_values.empty())
            {
                result.m_values.back() = Masked(result.m_values.back(), KeepMask(matrix.m_colCount));
            }
        }
        output = std::move(result);
    }

    void MatrixMatrixMultiply(const MatrixMxN& lhs, const MatrixMxN& rhs, MatrixMxN& output)
    {
        // The local result lets output be either operand. If the inner dimensions differ, it is
        // passed on as zeros, with the rows of lhs and the columns of rhs.
        MatrixMxN result(lhs.m_rowCount, rhs.m_colCount);
        const bool valid = lhs.m_colCount == rhs.m_rowCount;
        VQ_Assert(valid, "Left-hand side column count must match right-hand side row count");
        // Operands empty along the shared dimension are whole, yet can size a grid that holds no blocks.
        if (valid && GridMatches(lhs) && GridMatches(rhs) && GridMatches(result))
        {
            for (u64 g = 0; g < result.m_numRowGroups; ++g)
            {
                for (u64 h = 0; h < result.m_numColGroups; ++h)
                {
                    // Stored blocks are transposed sub-matrices, so R^T L^T = (L R)^T is the stored product.
                    Matrix4x4 sum = Matrix4x4::CreateZero();
                    for (u64 k = 0; k < lhs.m_numColGroups; ++k)
                    {
                        sum = sum + rhs.m_values[k * rhs.m_numColGroups + h] * lhs.m_values[g * lhs.m_numColGroups + k];
                    }
                    // If the shared dimension is 0, the inner loop does not run and the block
                    // stays zero, the value of an empty sum.
                    result.m_values[g * result.m_numColGroups + h] = sum;
                }
            }
        }
        output = std::move(result);
    }
} // namespace VQ

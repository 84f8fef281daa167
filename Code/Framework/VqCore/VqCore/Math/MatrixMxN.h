#pragma once
// Dense single-precision matrix of any size, stored as a grid of 4-by-4
// blocks so that every operation works on four lanes at once; it pairs with
// VectorN. Block (g, h) covers rows 4g..4g+3 and columns 4h..4h+3 and sits at
// index g * column groups + h. Inside a block the sub-matrix is stored
// transposed: each Vector4 holds four consecutive rows of one column, so
// element (row, col) is lane row % 4 of the block's row col % 4. Elements
// outside the M x N matrix are kept zero.
//
// Out-of-range element or block indices and operands of unequal sizes are
// reported as assertions; such reads give zero, such writes change nothing and
// mismatched operations return their zero-filled or unchanged result.

#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/VectorN.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class ReflectContext;

    class MatrixMxN
    {
    public:
        VQ_TYPE_INFO(MatrixMxN, "{B751D885-87D0-40BF-A6B3-48EFF0147AFA}")
        //! Registers the type with the serialize context at version 1 with its sizes and blocks, with the editor's
        //! row and column counts, and as the script class "MatrixMxN".
        static void Reflect(ReflectContext* context);

        //! An all-zero matrix of the given size.
        explicit MatrixMxN(u64 rowCount = 0, u64 colCount = 0);

        static MatrixMxN CreateZero(u64 rowCount, u64 colCount);
        //! Elements uniform in [0, 1) from a lane-wise generator seeded by the C library's rand.
        static MatrixMxN CreateRandom(u64 rowCount, u64 colCount);

        u64 GetRowCount() const { return m_rowCount; }
        u64 GetColumnCount() const { return m_colCount; }
        u64 GetRowGroups() const { return m_numRowGroups; }
        u64 GetColumnGroups() const { return m_numColGroups; }

        float GetElement(u64 row, u64 col) const;
        void SetElement(u64 row, u64 col, float value);
        //! The block in its stored (transposed) layout.
        const Matrix4x4& GetSubmatrix(u64 rowGroup, u64 colGroup) const;
        Matrix4x4& GetSubmatrix(u64 rowGroup, u64 colGroup);
        //! Stores the block as given, spare elements included.
        void SetSubmatrix(u64 rowGroup, u64 colGroup, const Matrix4x4& block);

        MatrixMxN GetTranspose() const;
        MatrixMxN GetFloor() const;
        MatrixMxN GetCeil() const;
        //! To nearest, ties to even.
        MatrixMxN GetRound() const;
        MatrixMxN GetAbs() const;
        //! Each element squared.
        MatrixMxN GetSquare() const;
        MatrixMxN GetMin(const MatrixMxN& rhs) const;
        MatrixMxN GetMax(const MatrixMxN& rhs) const;
        //! max(min(x, max), min) element by element.
        MatrixMxN GetClamp(const MatrixMxN& min, const MatrixMxN& max) const;

        //! Brings the block grid in line with the row and column counts. Blocks
        //! keep their storage index, so after a column count change old contents
        //! no longer line up with their elements; new blocks are zero.
        void OnDimensionsChanged();
        //! Zeroes the elements beyond the row and column counts.
        void ClearSpareElements();

        // Serialized fields; the editor writes the counts and then calls OnDimensionsChanged.
        u64 m_rowCount = 0;
        u64 m_colCount = 0;
        u64 m_numRowGroups = 0;
        u64 m_numColGroups = 0;
        VQStd::vector<Matrix4x4> m_values;

    private:
        bool HasElement(u64 row, u64 col) const;
        bool HasBlock(u64 rowGroup, u64 colGroup) const;
        bool CheckSameSize(const MatrixMxN& rhs) const;
        template<class Operation>
        MatrixMxN MapLanes(Operation operation) const;
        template<class Operation>
        MatrixMxN MapBlocks(const MatrixMxN& rhs, Operation operation) const;
    };

    //! output(i, j) = lhs_i * rhs_j.
    void OuterProduct(const VectorN& lhs, const VectorN& rhs, MatrixMxN& output);
    //! output = matrix * vector; the vector needs as many elements as the matrix has columns.
    void VectorMatrixMultiply(const MatrixMxN& matrix, const VectorN& vector, VectorN& output);
    //! output = vector^T * matrix; the vector needs as many elements as the matrix has rows.
    void VectorMatrixMultiplyLeft(const VectorN& vector, const MatrixMxN& matrix, VectorN& output);
    //! output = lhs * rhs; lhs needs as many columns as rhs has rows.
    void MatrixMatrixMultiply(const MatrixMxN& lhs, const MatrixMxN& rhs, MatrixMxN& output);
} // namespace VQ

/*
 * Keeps shader constants in one block of bytes, with a layout that says which interval belongs to
 * which input. Typed setters turn a value into shader bytes and write them through WriteTyped or
 * WriteMatrixRows; raw writes and bool arrays use SetConstantRaw, and typed getters use ReadTyped.
 * These paths check twice: ValidateConstantAccess reports a bad access but lets everything pass
 * while validation is off, so the span from InputBytes is tested for room as well. Setters return
 * false on failure, typed getters a zero value or false.
 */
#include <Lumora/RHI/ConstantsData.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cstring>

namespace VQ::RHI
{
    namespace
    {
        // The matrix rows are SIMD vectors: their bytes are the shader's 16-byte rows.
        static_assert(sizeof(Matrix3x3) == 48 && sizeof(Matrix3x4) == 48 && sizeof(Matrix4x4) == 64);

        // A bool fills a whole 4-byte lane of the block, not the single byte it usually has in
        // C++.
        constexpr uint32_t BoolSize = 4;
        // Three rows, the last of which stops after its third float: 16 + 16 + 12 = 44. Writing
        // all 48 bytes would overwrite whatever the layout places right behind.
        constexpr uint32_t Matrix3x3Size = 44;
    } // namespace

    ConstantsData::ConstantsData(const ConstantsLayout* layout)
        : m_layout(const_cast<ConstantsLayout*>(layout))
    {
        VQ_Assert(layout != nullptr, "Null ConstantsLayout");
        if (layout != nullptr)
        {
            // Zero-filled, so an input reads as zero until it is set. With a null layout the block
            // stays empty and InputBytes finds nothing in it.
            m_constantData.resize(layout->GetDataSize(), 0);
        }
    }

    const ConstantsLayout* ConstantsData::GetLayout() const
    {
        VQ_Assert(m_layout, "Constants layout is null");
        return m_layout.get();
    }

    // Complete wants exactly the whole input, Range any part of it, ArrayElement one element of an
    // evenly divided input. Offsets count from the start of the input. With validation off the
    // answer is true for any arguments, even without a layout, so true alone does not prove that
    // the bytes exist.
    bool ConstantsData::ValidateConstantAccess(
        ShaderInputConstantIndex inputIndex, ValidateConstantAccessExpect expect, uint32_t byteOffset, uint32_t byteCount) const
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        if (!m_layout || !m_layout->ValidateAccess(inputIndex))
        {
            return false;
        }
        const ShaderInputConstantDescriptor& input = m_layout->GetShaderInput(inputIndex);
        const uint64_t inputBytes = input.m_constantByteCount;
        // Added in 64 bits: in 32 bits, offset 0xFFFFFFF8 plus 16 bytes would wrap to 8 and seem
        // to fit.
        const uint64_t end = uint64_t(byteOffset) + byteCount;
        const char* name = input.m_name.GetCStr();
        switch (expect)
        {
        case ValidateConstantAccessExpect::Complete:
            // Too few bytes fail just like too many: a 12-byte value is refused for a 16-byte
            // input.
            if (byteOffset == 0 && byteCount == inputBytes)
            {
                return true;
            }
            VQ_Assert(false,
                "Constant Input '%s': This method requires that the full allocated constant range be accessed. The requested offset must "
                "be 0, and the requested size must be the full size of the constant shader input. Expected Range: [0, %d). Actual Range: "
                "[%d, %d).",
                name, static_cast<int>(inputBytes), static_cast<int>(byteOffset), static_cast<int>(end));
            return false;
        case ValidateConstantAccessExpect::Range:
        case ValidateConstantAccessExpect::ArrayElement:
            if (end > inputBytes)
            {
                VQ_Assert(false,
                    "Constant Input '%s': The requested region of constant data exceeds the allocated size of the constant shader input. "
                    "Total Bytes: %d Actual: [%d, %d).",
                    name, static_cast<int>(inputBytes), static_cast<int>(byteOffset), static_cast<int>(end));
                return false;
            }
            if (expect == ValidateConstantAccessExpect::ArrayElement)
            {
                // The input must split into whole elements, and the offset must fall on the start
                // of one. In a 48-byte input, 16-byte elements pass at offset 32 but fail at
                // offset 8, and 20-byte elements fail because 48 % 20 leaves 8. A byte count of 0
                // is caught before either modulo could divide by it.
                const uint64_t remainder = byteCount == 0 ? 1 : (inputBytes < byteCount ? inputBytes : inputBytes % byteCount);
                if (byteCount == 0 || remainder != 0 || byteOffset % byteCount != 0)
                {
                    VQ_Assert(false,
                        "Constant Input '%s': The requested region of constant data does not map to an array of elements of size '%d' "
                        "Total Bytes: %d Actual: [%d, %d)",
                        name, static_cast<int>(byteCount), static_cast<int>(inputBytes), static_cast<int>(byteOffset),
                        static_cast<int>(end));
                    return false;
                }
            }
            return true;
        }
        return true;
    }

    bool ConstantsData::ValidateConstantBufferAccess(uint32_t byteOffset, uint32_t byteCount) const
    {
        if (Validation::s_isEnabled && uint64_t(byteOffset) + byteCount > m_constantData.size())
        {
            VQ_Error("ConstantsData", false, "Exceeded size declared for constant buffer.");
            return false;
        }
        return true;
    }

    // Finds an input's bytes whether validation is on or off, and is the bound that the reads and
    // writes of single inputs rely on. A missing layout, a null or too large index, or an interval
    // that does not fit the block gives an empty span instead of a message.
    std::span<const uint8_t> ConstantsData::InputBytes(ShaderInputConstantIndex inputIndex) const
    {
        if (!m_layout || inputIndex.IsNull() || inputIndex.GetIndex() >= m_layout->GetShaderInputList().size())
        {
            return {};
        }
        const Interval interval = m_layout->GetInterval(inputIndex);
        // Together these give min <= max <= block size. Without the second test, a minimum above
        // the maximum would turn into a huge length in the subtraction below.
        if (interval.m_max > m_constantData.size() || interval.m_min > interval.m_max)
        {
            return {};
        }
        return std::span<const uint8_t>(m_constantData.data() + interval.m_min, interval.m_max - interval.m_min);
    }

    bool ConstantsData::SetConstantRaw(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteCount)
    {
        return SetConstantRaw(inputIndex, bytes, 0, byteCount);
    }

    // The offset is relative to the input: for an input at block bytes 16 to 32, offset 4 writes
    // from block byte 20.
    bool ConstantsData::SetConstantRaw(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteOffset, uint32_t byteCount)
    {
        if (!ValidateConstantAccess(inputIndex, ValidateConstantAccessExpect::Range, byteOffset, byteCount))
        {
            return false;
        }
        // Validation off checks nothing above; the block's own bounds still hold.
        const std::span<const uint8_t> input = InputBytes(inputIndex);
        if (uint64_t(byteOffset) + byteCount > input.size())
        {
            // An index beyond the list has no name to print, so it fails without this message.
            if (m_layout && inputIndex.GetIndex() < m_layout->GetShaderInputList().size())
            {
                VQ_Error("ConstantsData", false, "Constant '%s': %u bytes at offset %u exceed its %u bytes.",
                    m_layout->GetShaderInput(inputIndex).m_name.GetCStr(), byteCount, byteOffset, static_cast<uint32_t>(input.size()));
            }
            return false;
        }
        // With a count of 0 the source pointer is never used, so it may be null.
        if (byteCount > 0)
        {
            // The bytes may be a view into this block (another input's, or this one's own): the ranges can overlap.
            std::memmove(const_cast<uint8_t*>(input.data()) + byteOffset, bytes, byteCount);
        }
        return true;
    }

    bool ConstantsData::SetConstantData(const void* bytes, uint32_t byteCount)
    {
        return SetConstantData(bytes, 0, byteCount);
    }

    // The offset here counts from the start of the block, and the write may run across several
    // inputs; the layout is not consulted.
    bool ConstantsData::SetConstantData(const void* bytes, uint32_t byteOffset, uint32_t byteCount)
    {
        // The second test repeats the bound for when validation is off. In a 64-byte block, 8
        // bytes at offset 60 would end at 68 and are refused.
        if (!ValidateConstantBufferAccess(byteOffset, byteCount) || uint64_t(byteOffset) + byteCount > m_constantData.size())
        {
            return false;
        }
        if (byteCount > 0)
        {
            // The bytes may be a view into this block: the ranges can overlap.
            std::memmove(m_constantData.data() + byteOffset, bytes, byteCount);
        }
        return true;
    }

    // With validation on, the size must match the input exactly. With it off, a smaller value goes
    // to the start of the input and the rest keeps its bytes: 12 bytes written to a 16-byte input
    // leave the last 4 alone.
    bool ConstantsData::WriteTyped(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteCount)
    {
        if (!ValidateConstantAccess(inputIndex, ValidateConstantAccessExpect::Complete, 0, byteCount))
        {
            return false;
        }
        const std::span<const uint8_t> input = InputBytes(inputIndex);
        if (input.size() < byteCount)
        {
            return false;
        }
        // A value read in place out of this block may overlap the input it is written to.
        std::memmove(const_cast<uint8_t*>(input.data()), bytes, byteCount);
        return true;
    }

    // On false the destination is untouched, so the getters supply their own fallback.
    bool ConstantsData::ReadTyped(ShaderInputConstantIndex inputIndex, void* bytes, uint32_t byteCount) const
    {
        if (!ValidateConstantAccess(inputIndex, ValidateConstantAccessExpect::Complete, 0, byteCount))
        {
            return false;
        }
        const std::span<const uint8_t> input = InputBytes(inputIndex);
        if (input.size() < byteCount)
        {
            return false;
        }
        std::memcpy(bytes, input.data(), byteCount);
        return true;
    }

    bool ConstantsData::SetConstant(ShaderInputConstantIndex inputIndex, bool value)
    {
        // Widened to 32 bits so that the write replaces all four bytes of the lane.
        const uint32_t lane = value ? 1 : 0;
        return WriteTyped(inputIndex, &lane, BoolSize);
    }

    bool ConstantsData::SetConstant(ShaderInputConstantIndex inputIndex, const Vector2& value)
    {
        float lanes[2];
        value.StoreToFloat2(lanes);
        return WriteTyped(inputIndex, lanes, sizeof(lanes));
    }

    bool ConstantsData::SetConstant(ShaderInputConstantIndex inputIndex, const Vector3& value)
    {
        // Going through a float array fixes the size at 12 bytes, however large Vector3 is in
        // memory; the exact size check depends on that.
        float lanes[3];
        value.StoreToFloat3(lanes);
        return WriteTyped(inputIndex, lanes, sizeof(lanes));
    }

    bool ConstantsData::SetConstant(ShaderInputConstantIndex inputIndex, const Vector4& value)
    {
        float lanes[4];
        value.StoreToFloat4(lanes);
        return WriteTyped(inputIndex, lanes, sizeof(lanes));
    }

    bool ConstantsData::SetConstant(ShaderInputConstantIndex inputIndex, const Color& value)
    {
        float lanes[4];
        value.StoreToFloat4(lanes);
        return WriteTyped(inputIndex, lanes, sizeof(lanes));
    }

    bool ConstantsData::SetConstant(ShaderInputConstantIndex inputIndex, const Matrix3x3& value)
    {
        // Copies the first 44 of the matrix's 48 bytes, which leaves out the fourth lane of the
        // last row.
        return WriteTyped(inputIndex, &value, Matrix3x3Size);
    }

    bool ConstantsData::SetConstant(ShaderInputConstantIndex inputIndex, const Matrix3x4& value)
    {
        return WriteTyped(inputIndex, &value, sizeof(Matrix3x4));
    }

    bool ConstantsData::SetConstant(ShaderInputConstantIndex inputIndex, const Matrix4x4& value)
    {
        return WriteTyped(inputIndex, &value, sizeof(Matrix4x4));
    }

    bool ConstantsData::SetConstantArray(ShaderInputConstantIndex inputIndex, std::span<const bool> values)
    {
        // Checking the total first means that, with validation on, a wrong number of values is
        // refused before any is written. Three values need an input of exactly 12 bytes.
        if (!ValidateConstantAccess(inputIndex, ValidateConstantAccessExpect::Complete, 0, static_cast<uint32_t>(BoolSize * values.size())))
        {
            return false;
        }
        bool written = true;
        for (size_t i = 0; i < values.size(); ++i)
        {
            const uint32_t lane = values[i] ? 1 : 0;
            // The call comes before && so that a failure does not skip the elements after it. With
            // validation off, five values for a 16-byte input store the first four, and the result
            // is false.
            written = SetConstantRaw(inputIndex, &lane, static_cast<uint32_t>(BoolSize * i), BoolSize) && written;
        }
        return written;
    }

    // Writes the leading rows at 16 bytes each and cuts the last one short at floatLimit. That
    // limit also bounds how far rows is read, so it must not exceed four times the number of
    // vectors in the array.
    bool ConstantsData::WriteMatrixRows(ShaderInputConstantIndex inputIndex, const Vector4* rows, uint32_t rowCount, uint32_t floatLimit)
    {
        // With a limit of 11, two rows give 8 floats or 32 bytes, and three give 11 floats or 44
        // bytes. A row count of 5 gives 44 as well, so no fourth row is read.
        const uint32_t byteCount = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(4) * rowCount, floatLimit) * sizeof(float));
        if (!ValidateConstantAccess(inputIndex, ValidateConstantAccessExpect::Complete, 0, byteCount))
        {
            return false;
        }
        const std::span<const uint8_t> input = InputBytes(inputIndex);
        if (input.size() < byteCount)
        {
            return false;
        }
        uint8_t* destination = const_cast<uint8_t*>(input.data());
        // For 44 bytes, rows 0 and 1 copy 16 each and row 2 copies min(16, 44 - 32) = 12.
        for (uint32_t row = 0; row * 16 < byteCount; ++row)
        {
            float lanes[4];
            rows[row].StoreToFloat4(lanes);
            std::memcpy(destination + row * 16, lanes, std::min<uint32_t>(16, byteCount - row * 16));
        }
        return true;
    }

    bool ConstantsData::SetConstantMatrixRows(ShaderInputConstantIndex inputIndex, const Matrix3x3& value, uint32_t rowCount)
    {
        Vector4 rows[3];
        // Widened to 3x4 because WriteMatrixRows takes rows of four lanes; the limit of 11 floats
        // then drops the fourth lane of row 2.
        Matrix3x4::CreateFromMatrix3x3(value).GetRows(&rows[0], &rows[1], &rows[2]);
        return WriteMatrixRows(inputIndex, rows, rowCount, 11);
    }

    bool ConstantsData::SetConstantMatrixRows(ShaderInputConstantIndex inputIndex, const Matrix3x4& value, uint32_t rowCount)
    {
        Vector4 rows[3];
        value.GetRows(&rows[0], &rows[1], &rows[2]);
        return WriteMatrixRows(inputIndex, rows, rowCount, 12);
    }

    bool ConstantsData::SetConstantMatrixRows(ShaderInputConstantIndex inputIndex, const Matrix4x4& value, uint32_t rowCount)
    {
        Vector4 rows[4];
        value.GetRows(&rows[0], &rows[1], &rows[2], &rows[3]);
        return WriteMatrixRows(inputIndex, rows, rowCount, 16);
    }

    // A failed read gives false too, so the caller cannot tell it from a stored false.
    template<>
    bool ConstantsData::GetConstant<bool>(ShaderInputConstantIndex inputIndex) const
    {
        uint8_t lanes[BoolSize] = {};
        return ReadTyped(inputIndex, lanes, BoolSize) && lanes[0] != 0;
    }

    // Zero can mean a stored zero or a failed read; the vector, colour and matrix getters below
    // share this.
    template<>
    Vector2 ConstantsData::GetConstant<Vector2>(ShaderInputConstantIndex inputIndex) const
    {
        float lanes[2] = {};
        return ReadTyped(inputIndex, lanes, sizeof(lanes)) ? Vector2::CreateFromFloat2(lanes) : Vector2::CreateZero();
    }

    template<>
    Vector3 ConstantsData::GetConstant<Vector3>(ShaderInputConstantIndex inputIndex) const
    {
        float lanes[3] = {};
        return ReadTyped(inputIndex, lanes, sizeof(lanes)) ? Vector3::CreateFromFloat3(lanes) : Vector3::CreateZero();
    }

    template<>
    Vector4 ConstantsData::GetConstant<Vector4>(ShaderInputConstantIndex inputIndex) const
    {
        float lanes[4] = {};
        return ReadTyped(inputIndex, lanes, sizeof(lanes)) ? Vector4::CreateFromFloat4(lanes) : Vector4::CreateZero();
    }

    template<>
    Color ConstantsData::GetConstant<Color>(ShaderInputConstantIndex inputIndex) const
    {
        float lanes[4] = {};
        return ReadTyped(inputIndex, lanes, sizeof(lanes)) ? Color::CreateFromFloat4(lanes) : Color::CreateZero();
    }

    template<>
    Matrix3x3 ConstantsData::GetConstant<Matrix3x3>(ShaderInputConstantIndex inputIndex) const
    {
        // Row 2 has no fourth lane in the block: it stays the zero it starts as.
        Matrix3x3 value = Matrix3x3::CreateZero();
        return ReadTyped(inputIndex, &value, Matrix3x3Size) ? value : Matrix3x3::CreateZero();
    }

    template<>
    Matrix3x4 ConstantsData::GetConstant<Matrix3x4>(ShaderInputConstantIndex inputIndex) const
    {
        Matrix3x4 value = Matrix3x4::CreateZero();
        // The bytes land directly in the matrix object, which depends on the sizes asserted at the
        // top.
        return ReadTyped(inputIndex, &value, sizeof(Matrix3x4)) ? value : Matrix3x4::CreateZero();
    }

    template<>
    Matrix4x4 ConstantsData::GetConstant<Matrix4x4>(ShaderInputConstantIndex inputIndex) const
    {
        Matrix4x4 value = Matrix4x4::CreateZero();
        return ReadTyped(inputIndex, &value, sizeof(Matrix4x4)) ? value : Matrix4x4::CreateZero();
    }

    // Skips validation, so a bad index gives an empty span without a report. The span points into
    // the block, and later writes show through it.
    std::span<const uint8_t> ConstantsData::GetConstantRaw(ShaderInputConstantIndex inputIndex) const
    {
        return InputBytes(inputIndex);
    }

    bool ConstantsData::ConstantIsEqual(const ConstantsData& other, ShaderInputConstantIndex inputIndex) const
    {
        const std::span<const uint8_t> mine = InputBytes(inputIndex);
        const std::span<const uint8_t> theirs = other.InputBytes(inputIndex);
        // Equal addresses mean the same bytes, so the sizes settle it. An input that neither side
        // has is an empty span on both and counts as equal.
        if (mine.data() == theirs.data())
        {
            return mine.size() == theirs.size();
        }
        // Sizes come first because memcmp reads the same number of bytes from both sides.
        return mine.size() == theirs.size() && (mine.empty() || std::memcmp(mine.data(), theirs.data(), mine.size()) == 0);
    }

    // Pairs inputs by index, not by name, and returns the indices in ascending order.
    VQStd::vector<uint32_t> ConstantsData::GetIndicesOfDifferingConstants(const ConstantsData& other) const
    {
        VQStd::vector<uint32_t> differing;
        // Without a layout on either side there is nothing to pair, so an empty list does not by
        // itself mean that the two are equal.
        if (!m_layout || !other.m_layout)
        {
            return differing;
        }
        const size_t mine = m_layout->GetShaderInputList().size();
        const size_t theirs = other.m_layout->GetShaderInputList().size();
        const size_t shared = std::min(mine, theirs);
        for (size_t i = 0; i < shared; ++i)
        {
            if (!ConstantIsEqual(other, ShaderInputConstantIndex(static_cast<uint32_t>(i))))
            {
                differing.push_back(static_cast<uint32_t>(i));
            }
        }
        // Inputs that only one side has count as differing, whichever side is longer: 3 inputs
        // against 5 add indices 3 and 4.
        for (size_t i = shared; i < std::max(mine, theirs); ++i)
        {
            differing.push_back(static_cast<uint32_t>(i));
        }
        return differing;
    }
} // namespace VQ::RHI

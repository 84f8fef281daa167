#pragma once
// The CPU copy of a block of shader constants, sized and laid out by a
// ConstantsLayout and zero-filled at construction. Typed setters and getters
// know the shader packing of vectors and matrices (rows at 16-byte steps).
// With validation on every access is checked against the input's byte count
// and reported; with it off only the block's own bounds are kept, so no
// write ever leaves the block.

#include <Lumora/RHI.Reflect/ConstantsLayout.h>
#include <Lumora/RHI.Reflect/ShaderInputDescriptors.h>

#include <VqCore/Math/Color.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/std/containers.h>

#include <cstdint>
#include <span>
#include <type_traits>

namespace VQ::RHI
{
    //! What a constant access must cover of its input.
    enum class ValidateConstantAccessExpect : uint32_t
    {
        Complete = 0, //!< the whole input
        Range = 1, //!< a range inside the input
        ArrayElement = 2 //!< a range of whole array elements of the given size
    };

    class ConstantsData
    {
    public:
        //! No layout and no bytes.
        ConstantsData() = default;
        //! The layout must not be null.
        explicit ConstantsData(const ConstantsLayout* layout);

        const ConstantsLayout* GetLayout() const;

        bool ValidateConstantAccess(
            ShaderInputConstantIndex inputIndex, ValidateConstantAccessExpect expect, uint32_t byteOffset, uint32_t byteCount) const;
        bool ValidateConstantBufferAccess(uint32_t byteOffset, uint32_t byteCount) const;

        bool SetConstantRaw(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteCount);
        bool SetConstantRaw(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteOffset, uint32_t byteCount);
        bool SetConstantData(const void* bytes, uint32_t byteCount);
        bool SetConstantData(const void* bytes, uint32_t byteOffset, uint32_t byteCount);

        bool SetConstant(ShaderInputConstantIndex inputIndex, bool value);
        bool SetConstant(ShaderInputConstantIndex inputIndex, const Vector2& value);
        bool SetConstant(ShaderInputConstantIndex inputIndex, const Vector3& value);
        bool SetConstant(ShaderInputConstantIndex inputIndex, const Vector4& value);
        bool SetConstant(ShaderInputConstantIndex inputIndex, const Color& value);
        //! Copies the fourth lanes of rows 0 and 1 as the matrix holds them.
        bool SetConstant(ShaderInputConstantIndex inputIndex, const Matrix3x3& value);
        bool SetConstant(ShaderInputConstantIndex inputIndex, const Matrix3x4& value);
        bool SetConstant(ShaderInputConstantIndex inputIndex, const Matrix4x4& value);
        //! Any other plain type: a copy of its bytes.
        template<class T>
        bool SetConstant(ShaderInputConstantIndex inputIndex, const T& value);

        //! Each bool as a 32-bit 0 or 1.
        bool SetConstantArray(ShaderInputConstantIndex inputIndex, std::span<const bool> values);

        //! The first rowCount rows, four floats each; a 3x3 matrix gets zero fourth lanes and ends after 11 floats.
        bool SetConstantMatrixRows(ShaderInputConstantIndex inputIndex, const Matrix3x3& value, uint32_t rowCount);
        bool SetConstantMatrixRows(ShaderInputConstantIndex inputIndex, const Matrix3x4& value, uint32_t rowCount);
        bool SetConstantMatrixRows(ShaderInputConstantIndex inputIndex, const Matrix4x4& value, uint32_t rowCount);

        //! Zero values when the access fails.
        template<class T>
        T GetConstant(ShaderInputConstantIndex inputIndex) const;

        std::span<const uint8_t> GetConstantRaw(ShaderInputConstantIndex inputIndex) const;
        std::span<const uint8_t> GetConstantData() const { return m_constantData; }

        //! The input's bytes here and in other, matched by index.
        bool ConstantIsEqual(const ConstantsData& other, ShaderInputConstantIndex inputIndex) const;
        //! Inputs present in only one of the layouts always differ.
        VQStd::vector<uint32_t> GetIndicesOfDifferingConstants(const ConstantsData& other) const;

    private:
        //! The bytes of the input inside the block; empty for an input the block cannot hold.
        std::span<const uint8_t> InputBytes(ShaderInputConstantIndex inputIndex) const;
        bool WriteTyped(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteCount);
        bool ReadTyped(ShaderInputConstantIndex inputIndex, void* bytes, uint32_t byteCount) const;
        bool WriteMatrixRows(ShaderInputConstantIndex inputIndex, const Vector4* rows, uint32_t rowCount, uint32_t floatLimit);

        VQStd::intrusive_ptr<ConstantsLayout> m_layout;
        VQStd::vector<uint8_t> m_constantData;
    };

    template<class T>
    bool ConstantsData::SetConstant(ShaderInputConstantIndex inputIndex, const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "Constants are plain bytes");
        if (!ValidateConstantAccess(inputIndex, ValidateConstantAccessExpect::Complete, 0, static_cast<uint32_t>(sizeof(T))))
        {
            return false;
        }
        return SetConstantRaw(inputIndex, &value, static_cast<uint32_t>(sizeof(T)));
    }

    template<>
    bool ConstantsData::GetConstant<bool>(ShaderInputConstantIndex inputIndex) const;
    template<>
    Vector2 ConstantsData::GetConstant<Vector2>(ShaderInputConstantIndex inputIndex) const;
    template<>
    Vector3 ConstantsData::GetConstant<Vector3>(ShaderInputConstantIndex inputIndex) const;
    template<>
    Vector4 ConstantsData::GetConstant<Vector4>(ShaderInputConstantIndex inputIndex) const;
    template<>
    Color ConstantsData::GetConstant<Color>(ShaderInputConstantIndex inputIndex) const;
    template<>
    Matrix3x3 ConstantsData::GetConstant<Matrix3x3>(ShaderInputConstantIndex inputIndex) const;
    template<>
    Matrix3x4 ConstantsData::GetConstant<Matrix3x4>(ShaderInputConstantIndex inputIndex) const;
    template<>
    Matrix4x4 ConstantsData::GetConstant<Matrix4x4>(ShaderInputConstantIndex inputIndex) const;
} // namespace VQ::RHI

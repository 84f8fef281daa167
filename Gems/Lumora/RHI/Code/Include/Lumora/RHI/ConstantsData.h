#pragma once
// The constant bytes of a shader resource group, laid out by a
// ConstantsLayout: the layout's data size, zero-filled at construction. Every
// write is checked against the layout so that no write leaves the buffer,
// whatever the validation switch says; with validation on, bad handles are
// also reported by the layout.

#include <Lumora/RHI.Reflect/ConstantsLayout.h>
#include <Lumora/RHI.Reflect/ShaderInputDescriptors.h>

#include <VqCore/std/containers.h>

#include <cstdint>
#include <span>

namespace VQ::RHI
{
    class ConstantsData
    {
    public:
        //! No layout and no bytes.
        ConstantsData() = default;
        //! The layout must not be null.
        explicit ConstantsData(const ConstantsLayout* layout);

        const ConstantsLayout* GetLayout() const { return m_layout.get(); }

        //! Writes bytes at the offset within the constant; false, with nothing written,
        //! when the handle is not valid or the bytes do not fit in the constant.
        bool SetConstantRaw(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteCount);
        bool SetConstantRaw(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteOffset, uint32_t byteCount);

        //! Writes into the whole constant buffer; false, with the error "Exceeded size
        //! declared for constant buffer." when validation is on, when the bytes do not fit.
        bool SetConstantData(const void* bytes, uint32_t byteCount);
        bool SetConstantData(const void* bytes, uint32_t byteOffset, uint32_t byteCount);

        //! The constant's bytes; empty for a handle that is not valid.
        std::span<const uint8_t> GetConstantRaw(ShaderInputConstantIndex inputIndex) const;
        std::span<const uint8_t> GetConstantData() const { return m_constantData; }

        //! Whether byteCount bytes at byteOffset lie within the constant of a valid handle.
        bool ValidateConstantAccess(ShaderInputConstantIndex inputIndex, uint32_t byteOffset, uint32_t byteCount) const;

    private:
        VQStd::intrusive_ptr<ConstantsLayout> m_layout;
        VQStd::vector<uint8_t> m_constantData;
    };
} // namespace VQ::RHI

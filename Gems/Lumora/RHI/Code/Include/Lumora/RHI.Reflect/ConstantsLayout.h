#pragma once
// One block of shader constants: which named constants it holds, where each
// sits (byte offset and count) and which register it binds to. Filled by
// AddShaderInput, then finalized once; a finalized layout is read-only and
// shared through counted pointers. Its hash identifies it inside the hashes
// of the layouts that own it; all bits set means not finalized.

#include <Lumora/RHI.Reflect/Interval.h>
#include <Lumora/RHI.Reflect/NameIdReflectionMap.h>
#include <Lumora/RHI.Reflect/ShaderInputDescriptors.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <span>

namespace VQ::RHI
{
    class ConstantsLayout : public VQStd::intrusive_base
    {
    public:
        VQ_TYPE_INFO(ConstantsLayout, "{66EDAC32-7730-4F05-AF9D-B3CB0F5D90E0}")
        VQ_CLASS_ALLOCATOR(ConstantsLayout, VQ::SystemAllocator)
        //! With the name-to-index map over ShaderInputConstantIndex.
        static void Reflect(VQ::ReflectContext* context);

        static constexpr HashValue64 InvalidHash = ~HashValue64(0);

        //! A new layout; the caller holds its only reference.
        static VQStd::intrusive_ptr<ConstantsLayout> Create();

        ConstantsLayout() = default;
        ~ConstantsLayout() override = default;

        //! Appends a copy; nothing is checked until Finalize.
        void AddShaderInput(const ShaderInputConstantDescriptor& descriptor);
        void Clear();
        //! Builds the name map, the size and the hash; on a duplicate name or an invalid size the layout is cleared.
        bool Finalize();
        bool IsFinalized() const { return m_hash != InvalidHash; }
        //! With validation on, a layout of named constants must have a size.
        bool ValidateConstantInputs() const;
        HashValue64 GetHash() const { return m_hash; }

        ShaderInputConstantIndex FindShaderInputIndex(const VQ::Name& name) const;
        //! A shared default input for an index out of range, without a report.
        const ShaderInputConstantDescriptor& GetShaderInput(ShaderInputConstantIndex index) const;
        //! The input's bytes [offset, offset + count].
        Interval GetInterval(ShaderInputConstantIndex index) const;
        std::span<const ShaderInputConstantDescriptor> GetShaderInputList() const { return m_inputs; }
        uint32_t GetDataSize() const { return m_sizeInBytes; }
        //! With validation on, an index out of range is reported and refused.
        bool ValidateAccess(ShaderInputConstantIndex index) const;
        //! Prints the names of the inputs at those indices (window "RHI").
        void DebugPrintNames(std::span<const ShaderInputConstantIndex> indices) const;

    private:
        VQStd::vector<ShaderInputConstantDescriptor> m_inputs;
        NameIdReflectionMap<ShaderInputConstantIndex> m_idReflection;
        uint32_t m_sizeInBytes = 0;
        HashValue64 m_hash = InvalidHash;
    };
} // namespace VQ::RHI

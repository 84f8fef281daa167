#pragma once
// One shader resource group: the unit in which a shader's resources are
// bound, one per binding slot of a pipeline. The builder adds inputs of each
// kind, sets the binding slot and optionally the shader-variant-key fallback
// constant, then finalizes: every counted input gets a contiguous run of
// slots in its kind's table, each table its size, each kind a name map, and
// the layout a 64-bit hash. A finalized layout is read-only and shared
// through counted pointers; everything Finalize computes is stored.

#include <Lumora/RHI.Reflect/ConstantsLayout.h>
#include <Lumora/RHI.Reflect/Interval.h>
#include <Lumora/RHI.Reflect/NameIdReflectionMap.h>
#include <Lumora/RHI.Reflect/ShaderInputDescriptors.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

#include <span>

namespace VQ::RHI
{
    //! The most shader resource groups a pipeline binds.
    inline constexpr uint32_t MaxShaderResourceGroupCount = 8;

    enum class ValidateFinalizeStateExpect : uint32_t
    {
        NotFinalized = 0,
        Finalized
    };

    class ShaderResourceGroupLayout : public VQStd::intrusive_base
    {
    public:
        VQ_RTTI(ShaderResourceGroupLayout, "{1F92C651-9B83-4379-AB5C-5201F1B2C278}")
        VQ_CLASS_ALLOCATOR(ShaderResourceGroupLayout, VQ::SystemAllocator)
        //! The class, its binding-slot handle and the name maps of its five kinds.
        static void Reflect(VQ::ReflectContext* context);

        //! A new layout; the caller holds its only reference.
        static VQStd::intrusive_ptr<ShaderResourceGroupLayout> Create();

        ShaderResourceGroupLayout();
        ~ShaderResourceGroupLayout() override = default;

        // Building. The name and the origin file may change at any time; the inputs, the slot and the fallback are
        // refused, with an error, once the layout is finalized (Clear makes it buildable again).
        void SetName(const VQ::Name& name) { m_name = name; }
        const VQ::Name& GetName() const { return m_name; }
        void SetVqslFileOfOrigin(const VQStd::string& vqslFileOfOrigin) { m_vqslFileOfOrigin = vqslFileOfOrigin; }
        const VQStd::string& GetVqslFileOfOrigin() const { return m_vqslFileOfOrigin; }

        void AddStaticSampler(const ShaderInputStaticSamplerDescriptor& sampler);
        void AddShaderInput(const ShaderInputBufferDescriptor& buffer);
        void AddShaderInput(const ShaderInputImageDescriptor& image);
        void AddShaderInput(const ShaderInputBufferUnboundedArrayDescriptor& bufferUnboundedArray);
        void AddShaderInput(const ShaderInputImageUnboundedArrayDescriptor& imageUnboundedArray);
        void AddShaderInput(const ShaderInputSamplerDescriptor& sampler);
        //! Goes to the constants layout.
        void AddShaderInput(const ShaderInputConstantDescriptor& constant);
        void SetBindingSlot(uint32_t bindingSlot);
        //! The constant that receives the shader-variant-key fallback value, and its size in bits.
        void SetShaderVariantKeyFallback(const VQ::Name& name, uint32_t bitSize);

        //! True at once when already finalized; on bad input the layout is cleared and false returned.
        bool Finalize();
        //! Inputs, tables, maps, constants, binding slot and hash; the names and the fallback stay.
        void Clear();
        bool IsFinalized() const { return m_hash != 0; }

        // Queries of a finalized layout.
        ShaderInputBufferIndex FindShaderInputBufferIndex(const VQ::Name& name) const;
        ShaderInputImageIndex FindShaderInputImageIndex(const VQ::Name& name) const;
        ShaderInputSamplerIndex FindShaderInputSamplerIndex(const VQ::Name& name) const;
        ShaderInputBufferUnboundedArrayIndex FindShaderInputBufferUnboundedArrayIndex(const VQ::Name& name) const;
        ShaderInputImageUnboundedArrayIndex FindShaderInputImageUnboundedArrayIndex(const VQ::Name& name) const;
        ShaderInputConstantIndex FindShaderInputConstantIndex(const VQ::Name& name) const;

        //! The index must be below the kind's input count (check untrusted ones with ValidateAccess).
        const ShaderInputBufferDescriptor& GetShaderInput(ShaderInputBufferIndex index) const;
        const ShaderInputImageDescriptor& GetShaderInput(ShaderInputImageIndex index) const;
        const ShaderInputSamplerDescriptor& GetShaderInput(ShaderInputSamplerIndex index) const;
        const ShaderInputBufferUnboundedArrayDescriptor& GetShaderInput(ShaderInputBufferUnboundedArrayIndex index) const;
        const ShaderInputImageUnboundedArrayDescriptor& GetShaderInput(ShaderInputImageUnboundedArrayIndex index) const;
        const ShaderInputConstantDescriptor& GetShaderInput(ShaderInputConstantIndex index) const;

        std::span<const ShaderInputBufferDescriptor> GetShaderInputListForBuffers() const { return m_inputsForBuffers; }
        std::span<const ShaderInputImageDescriptor> GetShaderInputListForImages() const { return m_inputsForImages; }
        std::span<const ShaderInputSamplerDescriptor> GetShaderInputListForSamplers() const { return m_inputsForSamplers; }
        std::span<const ShaderInputBufferUnboundedArrayDescriptor> GetShaderInputListForBufferUnboundedArrays() const
        {
            return m_inputsForBufferUnboundedArrays;
        }
        std::span<const ShaderInputImageUnboundedArrayDescriptor> GetShaderInputListForImageUnboundedArrays() const
        {
            return m_inputsForImageUnboundedArrays;
        }
        std::span<const ShaderInputConstantDescriptor> GetShaderInputListForConstants() const;
        std::span<const ShaderInputStaticSamplerDescriptor> GetStaticSamplers() const { return m_staticSamplers; }

        Interval GetGroupInterval(ShaderInputBufferIndex index) const;
        Interval GetGroupInterval(ShaderInputImageIndex index) const;
        Interval GetGroupInterval(ShaderInputSamplerIndex index) const;
        //! The constant's bytes [offset, offset + count].
        Interval GetConstantInterval(ShaderInputConstantIndex index) const;

        uint32_t GetGroupSizeForBuffers() const { return m_groupSizeForBuffers; }
        uint32_t GetGroupSizeForImages() const { return m_groupSizeForImages; }
        uint32_t GetGroupSizeForBufferUnboundedArrays() const { return m_groupSizeForBufferUnboundedArrays; }
        uint32_t GetGroupSizeForImageUnboundedArrays() const { return m_groupSizeForImageUnboundedArrays; }
        uint32_t GetGroupSizeForSamplers() const { return m_groupSizeForSamplers; }
        uint32_t GetConstantDataSize() const;
        const ConstantsLayout* GetConstantsLayout() const { return m_constantsDataLayout.get(); }

        //! These check that the layout is finalized and answer the stored value whatever the check says.
        uint32_t GetBindingSlot() const;
        HashValue64 GetHash() const;

        uint32_t GetShaderVariantKeyFallbackSize() const { return m_shaderVariantKeyFallbackSize; }
        bool HasShaderVariantKeyFallbackEntry() const { return m_shaderVariantKeyFallbackSize != 0; }
        const ShaderInputConstantIndex& GetShaderVariantKeyFallbackConstantIndex() const { return m_shaderVariantKeyFallbackConstantIndex; }

        //! With validation on, out-of-range input or array indices are reported and refused.
        bool ValidateAccess(ShaderInputBufferIndex index, uint32_t arrayIndex) const;
        bool ValidateAccess(ShaderInputImageIndex index, uint32_t arrayIndex) const;
        bool ValidateAccess(ShaderInputSamplerIndex index, uint32_t arrayIndex) const;
        bool ValidateAccess(ShaderInputBufferUnboundedArrayIndex index) const;
        bool ValidateAccess(ShaderInputImageUnboundedArrayIndex index) const;
        bool ValidateAccess(ShaderInputConstantIndex index) const;
        //! With validation on, reports a layout not in the expected state.
        bool ValidateFinalizeState(ValidateFinalizeStateExpect expect) const;

    private:
        friend class ShaderResourceGroupLayoutSerializationEvents;

        //! True, with an error, when the layout is finalized.
        bool RefuseChangeWhenFinalized() const;

        template<class Descriptor, class Index>
        bool FinalizeKind(const VQStd::vector<Descriptor>& inputs, NameIdReflectionMap<Index>& map, VQStd::vector<Interval>* intervals,
            uint32_t& groupSize);

        VQ::Name m_name;
        VQStd::string m_vqslFileOfOrigin;
        VQStd::vector<ShaderInputStaticSamplerDescriptor> m_staticSamplers;
        VQStd::vector<ShaderInputBufferDescriptor> m_inputsForBuffers;
        VQStd::vector<ShaderInputImageDescriptor> m_inputsForImages;
        VQStd::vector<ShaderInputSamplerDescriptor> m_inputsForSamplers;
        VQStd::vector<ShaderInputBufferUnboundedArrayDescriptor> m_inputsForBufferUnboundedArrays;
        VQStd::vector<ShaderInputImageUnboundedArrayDescriptor> m_inputsForImageUnboundedArrays;
        VQStd::vector<Interval> m_intervalsForBuffers;
        VQStd::vector<Interval> m_intervalsForImages;
        VQStd::vector<Interval> m_intervalsForSamplers;
        uint32_t m_groupSizeForBuffers = 0;
        uint32_t m_groupSizeForImages = 0;
        uint32_t m_groupSizeForBufferUnboundedArrays = 0;
        uint32_t m_groupSizeForImageUnboundedArrays = 0;
        uint32_t m_groupSizeForSamplers = 0;
        uint32_t m_shaderVariantKeyFallbackSize = 0;
        ShaderInputConstantIndex m_shaderVariantKeyFallbackConstantIndex;
        VQ::Name m_shaderVariantKeyFallbackName; //!< not stored
        NameIdReflectionMap<ShaderInputBufferIndex> m_idReflectionForBuffers;
        NameIdReflectionMap<ShaderInputImageIndex> m_idReflectionForImages;
        NameIdReflectionMap<ShaderInputBufferUnboundedArrayIndex> m_idReflectionForBufferUnboundedArrays;
        NameIdReflectionMap<ShaderInputImageUnboundedArrayIndex> m_idReflectionForImageUnboundedArrays;
        NameIdReflectionMap<ShaderInputSamplerIndex> m_idReflectionForSamplers;
        Handle<uint32_t> m_bindingSlot;
        VQStd::intrusive_ptr<ConstantsLayout> m_constantsDataLayout;
        HashValue64 m_hash = 0;
    };
} // namespace VQ::RHI

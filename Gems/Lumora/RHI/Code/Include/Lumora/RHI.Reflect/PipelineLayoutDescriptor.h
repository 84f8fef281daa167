#pragma once
// Which shader resource groups a pipeline binds, at which slot each sits,
// which registers their constants and resources use, and the pipeline's root
// constants. Up to eight groups; finalized into a hash that pipeline-state
// hashes fold in, then shared read-only through counted pointers. A back end
// may derive its own descriptor and hook into reset, finalize and hashing.

#include <Lumora/RHI.Reflect/ConstantsLayout.h>
#include <Lumora/RHI.Reflect/NameHasher.h>
#include <Lumora/RHI.Reflect/ResultCode.h>
#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>
#include <Lumora/RHI.Reflect/ShaderStage.h>

#include <VqCore/std/containers/fixed_vector.h>

#include <array>
#include <utility>

namespace VQ::RHI
{
    //! Where one resource binds.
    struct ResourceBindingInfo
    {
        VQ_TYPE_INFO(ResourceBindingInfo, "{2B25FA97-21C2-4567-8F01-6A64F7B9DFF6}")
        static void Reflect(VQ::ReflectContext* context);

        ResourceBindingInfo() = default;
        ResourceBindingInfo(ShaderStageMask shaderStageMask, uint32_t registerId, uint32_t spaceId)
            : m_shaderStageMask(shaderStageMask)
            , m_registerId(registerId)
            , m_spaceId(spaceId)
        {
        }

        //! The stages and the register; the space does not enter.
        HashValue64 GetHash() const;

        ShaderStageMask m_shaderStageMask = ShaderStageMask::None;
        uint32_t m_registerId = UndefinedRegisterSlot;
        uint32_t m_spaceId = UndefinedRegisterSlot;
    };
    static_assert(sizeof(ResourceBindingInfo) == 12, "group binding hashes read the record's bytes");

    //! The bindings of one shader resource group.
    struct ShaderResourceGroupBindingInfo
    {
        VQ_TYPE_INFO(ShaderResourceGroupBindingInfo, "{FE67D6A9-57E7-4075-94F9-3E2F443D1BD3}")
        //! Reflects ResourceBindingInfo first.
        static void Reflect(VQ::ReflectContext* context);

        //! The constant buffer's whole binding (its space included), then each named resource's.
        HashValue64 GetHash() const;

        ResourceBindingInfo m_constantDataBindingInfo;
        VQStd::unordered_map<VQ::Name, ResourceBindingInfo, NameHasher> m_resourcesRegisterMap;
    };

    class PipelineLayoutDescriptor : public VQStd::intrusive_base
    {
    public:
        VQ_RTTI(PipelineLayoutDescriptor, "{F2901A0F-9700-49E9-A266-55DCF1E39CF9}")
        VQ_CLASS_ALLOCATOR(PipelineLayoutDescriptor, VQ::SystemAllocator)
        //! With the binding infos and the constants layout.
        static void Reflect(VQ::ReflectContext* context);

        static constexpr HashValue64 InvalidHash = ~HashValue64(0);
        //! The slot entry of a slot no group claims (after Reset).
        static constexpr uint32_t InvalidIndex = MaxShaderResourceGroupCount;

        //! A new descriptor; the caller holds its only reference.
        static VQStd::intrusive_ptr<PipelineLayoutDescriptor> Create();

        PipelineLayoutDescriptor();
        ~PipelineLayoutDescriptor() override = default;

        //! Drops the groups and the slot table; the root constants stay.
        void Reset();
        //! The group goes to its binding slot; a later group at the same slot wins the slot entry.
        void AddShaderResourceGroupLayoutInfo(const ShaderResourceGroupLayout& layout, const ShaderResourceGroupBindingInfo& bindingInfo);
        void SetRootConstantsLayout(const ConstantsLayout& rootConstantsLayout);
        //! The back end's result when its hook fails; the hash otherwise.
        ResultCode Finalize();
        bool IsFinalized() const { return m_hash != InvalidHash; }

        //! Each asserts on a descriptor that is not finalized and answers anyway.
        std::size_t GetShaderResourceGroupLayoutCount() const;
        const ShaderResourceGroupLayout* GetShaderResourceGroupLayout(std::size_t index) const;
        const ShaderResourceGroupBindingInfo& GetShaderResourceGroupBindingInfo(std::size_t index) const;
        const ConstantsLayout* GetRootConstantsLayout() const;
        HashValue64 GetHash() const;
        uint32_t GetShaderResourceGroupIndexFromBindingSlot(uint32_t bindingSlot) const;

    protected:
        virtual void ResetInternal() {}
        virtual ResultCode FinalizeInternal() { return ResultCode::Success; }
        virtual HashValue64 GetHashInternal(HashValue64 hash) const { return hash; }

    private:
        using GroupEntry = std::pair<VQStd::intrusive_ptr<ShaderResourceGroupLayout>, ShaderResourceGroupBindingInfo>;

        void AssertFinalized() const;
        //! A position past the groups is reported and answered with an empty entry.
        const GroupEntry& EntryAt(std::size_t index) const;

        VQStd::fixed_vector<GroupEntry, MaxShaderResourceGroupCount> m_shaderResourceGroupLayoutsInfo;
        VQStd::intrusive_ptr<ConstantsLayout> m_rootConstantLayout;
        std::array<uint32_t, MaxShaderResourceGroupCount> m_bindingSlotToIndex{};
        HashValue64 m_hash = InvalidHash;
    };
} // namespace VQ::RHI

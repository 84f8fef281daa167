/*
 * Describes a pipeline's resource layout: a list of shader resource groups with their register
 * bindings, an optional root constants layout and a table from binding slot to position in the
 * list. A descriptor is filled through AddShaderResourceGroupLayoutInfo() and
 * SetRootConstantsLayout(), then sealed by Finalize(), which folds all of it into m_hash. Changing
 * it sets m_hash back to InvalidHash, so Finalize() has to run again before the accessors are
 * used, since they assert on a descriptor that is not finalized. A back end takes part through
 * ResetInternal(), FinalizeInternal() and GetHashInternal().
 */
#include <Lumora/RHI.Reflect/PipelineLayoutDescriptor.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <utility>

namespace VQ::RHI
{
    void ResourceBindingInfo::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ResourceBindingInfo>()
                ->Version(1)
                ->Field("m_shaderStageMask", &ResourceBindingInfo::m_shaderStageMask)
                ->Field("m_registerId", &ResourceBindingInfo::m_registerId)
                ->Field("m_spaceId", &ResourceBindingInfo::m_spaceId);
        }
    }

    HashValue64 ResourceBindingInfo::GetHash() const
    {
        const HashValue64 hash = TypeHash64(reinterpret_cast<const u8*>(&m_shaderStageMask), sizeof(m_shaderStageMask));
        return HashBytesOf(m_registerId, hash);
    }

    void ShaderResourceGroupBindingInfo::Reflect(VQ::ReflectContext* context)
    {
        // Both the constant data binding and the register map hold ResourceBindingInfo, so it is
        // registered along with the type that uses it.
        ResourceBindingInfo::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ShaderResourceGroupBindingInfo>()
                ->Version(1)
                ->Field("m_constantDataBindingInfo", &ShaderResourceGroupBindingInfo::m_constantDataBindingInfo)
                ->Field("m_resourcesRegisterMap", &ShaderResourceGroupBindingInfo::m_resourcesRegisterMap);
        }
    }

    HashValue64 ShaderResourceGroupBindingInfo::GetHash() const
    {
        // The constant data binding starts the chain; the named resources are then folded on top
        // of it.
        HashValue64 hash = TypeHash64(reinterpret_cast<const u8*>(&m_constantDataBindingInfo), sizeof(ResourceBindingInfo));
        // Folded in the order of the names' hashes, not the map's iteration order: that order follows the map's
        // fill history and bucket count, so equal maps hashed differently and equal layouts looked different.
        VQStd::vector<std::pair<uint32_t, const ResourceBindingInfo*>> entries;
        // The entries point into the map instead of copying the binding infos, which works because
        // the map is not touched until the loop below is done.
        entries.reserve(m_resourcesRegisterMap.size());
        for (const auto& [name, info] : m_resourcesRegisterMap)
        {
            entries.emplace_back(name.GetHash(), &info);
        }
        // Names whose hashes are 9 and 3 are folded as 3, then 9, whichever was inserted first.
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [nameHash, info] : entries)
        {
            // The name goes in as well as the binding, so two resources that trade registers
            // change the hash.
            hash = HashBytesOf(nameHash, hash);
            hash = HashBytesOf(*info, hash);
        }
        return hash;
    }

    void PipelineLayoutDescriptor::Reflect(VQ::ReflectContext* context)
    {
        ShaderResourceGroupBindingInfo::Reflect(context);
        ConstantsLayout::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The hash is registered with the other members, so a stored descriptor carries the
            // m_hash it had when it was written.
            serializeContext->Class<PipelineLayoutDescriptor>()
                ->Version(4)
                ->Field("m_shaderResourceGroupLayoutsInfo", &PipelineLayoutDescriptor::m_shaderResourceGroupLayoutsInfo)
                ->Field("m_rootConstantLayout", &PipelineLayoutDescriptor::m_rootConstantLayout)
                ->Field("m_bindingSlotToIndex", &PipelineLayoutDescriptor::m_bindingSlotToIndex)
                ->Field("m_hash", &PipelineLayoutDescriptor::m_hash);
        }
    }

    VQStd::intrusive_ptr<PipelineLayoutDescriptor> PipelineLayoutDescriptor::Create()
    {
        return VQStd::intrusive_ptr<PipelineLayoutDescriptor>(new PipelineLayoutDescriptor());
    }

    PipelineLayoutDescriptor::PipelineLayoutDescriptor() = default;

    // Empties the group list and the slot table and drops the hash, then lets the back end clear
    // its own state.
    void PipelineLayoutDescriptor::Reset()
    {
        m_hash = InvalidHash;
        m_shaderResourceGroupLayoutsInfo.clear();
        // Zero would not do as the empty mark, because 0 is the index of the first group in the
        // list.
        m_bindingSlotToIndex.fill(InvalidIndex);
        ResetInternal();
    }

    // Appends a group and records its position under the layout's binding slot. Adding a group
    // with slot 4 and then one with slot 1 leaves entry 4 of the table at 0 and entry 1 at 1. A
    // slot already in use is redirected to the newer group. A slot outside the table asserts, but
    // the group is still appended and can then be reached by index only.
    void PipelineLayoutDescriptor::AddShaderResourceGroupLayoutInfo(
        const ShaderResourceGroupLayout& layout, const ShaderResourceGroupBindingInfo& bindingInfo)
    {
        // A refused group must not take the slot of a group already in the list.
        if (m_shaderResourceGroupLayoutsInfo.full())
        {
            VQ_Assert(false, "emplace_back cannot be invoked on full storage");
            return;
        }
        // Taken before the append, when the size equals the index the new entry will get.
        const uint32_t index = static_cast<uint32_t>(m_shaderResourceGroupLayoutsInfo.size());
        const uint32_t bindingSlot = layout.GetBindingSlot();
        if (bindingSlot < m_bindingSlotToIndex.size())
        {
            m_bindingSlotToIndex[bindingSlot] = index;
        }
        else
        {
            VQ_Assert(false, "out of range");
        }
        // The entry shares ownership of the caller's layout through its reference count, so the
        // layout has to be a heap object managed that way. The const_cast is needed because the
        // pointer type is not const.
        m_shaderResourceGroupLayoutsInfo.emplace_back(
            VQStd::intrusive_ptr<ShaderResourceGroupLayout>(const_cast<ShaderResourceGroupLayout*>(&layout)), bindingInfo);
        // Pipeline states fold this hash into theirs: kept after a change, it would pass the changed layout off
        // as the one finalized before, and a pipeline built for that one would be reused.
        m_hash = InvalidHash;
    }

    // Keeps a counted pointer to the caller's object, not a copy. A later change made directly to
    // that object does not reset m_hash here.
    void PipelineLayoutDescriptor::SetRootConstantsLayout(const ConstantsLayout& rootConstantsLayout)
    {
        m_rootConstantLayout = const_cast<ConstantsLayout*>(&rootConstantsLayout);
        m_hash = InvalidHash;
    }

    // Checks the groups, runs the back end's step and then computes the hash. Each early return
    // leaves m_hash as it was, so a descriptor changed since its last Finalize() stays without a
    // valid hash when this fails.
    ResultCode PipelineLayoutDescriptor::Finalize()
    {
        // Only a stored descriptor can hold a group without its layout: there is nothing to hash, and a back end
        // would bind nothing, so it is refused before the back end's own step sees it.
        for (const GroupEntry& entry : m_shaderResourceGroupLayoutsInfo)
        {
            if (!entry.first)
            {
                VQ_Assert(false, "You can't dereference a null pointer");
                return ResultCode::InvalidArgument;
            }
        }
        const ResultCode result = FinalizeInternal();
        if (result != ResultCode::Success)
        {
            return result;
        }
        HashValue64 hash = 0;
        // Groups are folded in list order, so adding the same groups in another order gives a
        // different chain of values.
        for (const GroupEntry& entry : m_shaderResourceGroupLayoutsInfo)
        {
            hash = HashBytesOf(entry.first->GetHash(), hash);
            hash = HashBytesOf(entry.second.GetHash(), hash);
        }
        if (m_rootConstantLayout)
        {
            hash = HashBytesOf(m_rootConstantLayout->GetHash(), hash);
        }
        for (uint32_t slotIndex : m_bindingSlotToIndex)
        {
            hash = HashBytesOf(slotIndex, hash);
        }
        // The back end gets the finished common hash and returns the value that is stored, which
        // lets it mix in state of its own.
        m_hash = GetHashInternal(hash);
        return ResultCode::Success;
    }

    // Shared bounds check of the two indexed accessors. A bad index asserts and yields a default
    // entry, whose layout pointer is null; the entry is static because it is returned by
    // reference.
    const PipelineLayoutDescriptor::GroupEntry& PipelineLayoutDescriptor::EntryAt(std::size_t index) const
    {
        if (index < m_shaderResourceGroupLayoutsInfo.size())
        {
            return m_shaderResourceGroupLayoutsInfo[index];
        }
        VQ_Assert(false, "VQStd::fixed_vector<>::at - position is out of range");
        static const GroupEntry s_none;
        return s_none;
    }

    void PipelineLayoutDescriptor::AssertFinalized() const
    {
        VQ_Assert(IsFinalized(), "Accessor called on a non-finalized pipeline layout. This is not permitted.");
    }

    std::size_t PipelineLayoutDescriptor::GetShaderResourceGroupLayoutCount() const
    {
        AssertFinalized();
        return m_shaderResourceGroupLayoutsInfo.size();
    }

    const ShaderResourceGroupLayout* PipelineLayoutDescriptor::GetShaderResourceGroupLayout(std::size_t index) const
    {
        AssertFinalized();
        return EntryAt(index).first.get();
    }

    const ShaderResourceGroupBindingInfo& PipelineLayoutDescriptor::GetShaderResourceGroupBindingInfo(std::size_t index) const
    {
        AssertFinalized();
        return EntryAt(index).second;
    }

    const ConstantsLayout* PipelineLayoutDescriptor::GetRootConstantsLayout() const
    {
        AssertFinalized();
        return m_rootConstantLayout.get();
    }

    HashValue64 PipelineLayoutDescriptor::GetHash() const
    {
        AssertFinalized();
        return m_hash;
    }

    // Returns the group's position in the list, for use with the indexed accessors. InvalidIndex
    // is the answer both for a slot outside the table and for a slot that no group took.
    uint32_t PipelineLayoutDescriptor::GetShaderResourceGroupIndexFromBindingSlot(uint32_t bindingSlot) const
    {
        AssertFinalized();
        if (bindingSlot >= m_bindingSlotToIndex.size())
        {
            VQ_Assert(false, "out of range");
            return InvalidIndex;
        }
        return m_bindingSlotToIndex[bindingSlot];
    }
} // namespace VQ::RHI

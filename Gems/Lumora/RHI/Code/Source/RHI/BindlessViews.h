#pragma once
// Recording of bindless entries, shared by the device and the multi-device
// shader resource group data: the entry's views in call order, the kind of
// its last view, and (for device views) the bindless index of each view.

#include <Lumora/RHI/BindlessResourceType.h>
#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <span>

namespace VQ::RHI::BindlessViews
{
    //! Whether the pool that holds an indirect buffer keeps it in device memory,
    //! which is protected against triple buffering.
    inline bool IsInDeviceMemory(const ResourcePoolDescriptor* poolDescriptor)
    {
        const void* address = poolDescriptor ? poolDescriptor->RTTI_AddressOf(BufferPoolDescriptor::RTTI_Type()) : nullptr;
        const auto* bufferPool = static_cast<const BufferPoolDescriptor*>(address);
        return bufferPool != nullptr && bufferPool->m_heapMemoryLevel == HeapMemoryLevel::Device;
    }

    inline void CheckIndirectBufferMemory(const ResourcePoolDescriptor* poolDescriptor)
    {
        VQ_Assert(IsInDeviceMemory(poolDescriptor),
            "Indirect buffer that contains indices to the bindless resource views should be device as that is protected against "
            "triple buffering.");
    }

    //! Replaces the entry's views. Views past the end of the flags are not
    //! recorded: their access is unknown.
    template<class EntryT, class ViewT>
    void Record(EntryT& entry, std::span<const ViewT* const> views, uint32_t* outIndices, std::span<const bool> isViewReadOnly,
        BindlessResourceType readType, BindlessResourceType readWriteType)
    {
        // The new views are referenced before the old ones are let go: a view recorded again may have no
        // holder but this entry.
        decltype(entry.m_resources) previous;
        previous.swap(entry.m_resources);
        VQ_Assert(views.size() == isViewReadOnly.size(), "Mismatch sizes. For each view we need to know if it is read only or readwrite");
        const size_t count = std::min(views.size(), isViewReadOnly.size());
        for (size_t i = 0; i < count; ++i)
        {
            entry.m_resources.emplace_back(views[i]);
            if constexpr (requires { views[i]->GetBindlessReadWriteIndex(); })
            {
                // A null view has no index to give: the multi-device form passes one for every device the view's
                // resource does not live on, so this is reached by callers that did nothing wrong.
                if (outIndices != nullptr && views[i] == nullptr)
                {
                    VQ_Assert(false, "Bindless view %zu is null: its index is not written.", i);
                }
                else if (outIndices != nullptr)
                {
                    outIndices[i] = isViewReadOnly[i] ? views[i]->GetBindlessReadIndex() : views[i]->GetBindlessReadWriteIndex();
                }
            }
            entry.m_bindlessResourceType = isViewReadOnly[i] ? readType : readWriteType;
        }
    }
} // namespace VQ::RHI::BindlessViews

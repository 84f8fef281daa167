#include "ImageUpdateValidation.h"

#include <Lumora/RHI/AliasedHeap.h>
#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/DeviceBuffer.h>
#include <Lumora/RHI/DeviceImage.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/HashCombine.h>
#include <Lumora/RHI/Scope.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cstring>

namespace VQ::RHI
{
    namespace
    {
        // What the description's hash is made from: an image's bytes, a buffer's fields.
        bool SameDescription(const ImageDescriptor& held, const ImageDescriptor& asked)
        {
            return std::memcmp(&held, &asked, sizeof(ImageDescriptor)) == 0;
        }
        bool SameDescription(const BufferDescriptor& held, const BufferDescriptor& asked)
        {
            return held.m_byteCount == asked.m_byteCount && held.m_alignment == asked.m_alignment && held.m_bindFlags == asked.m_bindFlags &&
                held.m_sharedQueueMask == asked.m_sharedQueueMask && held.m_ownerDeviceIndex == asked.m_ownerDeviceIndex;
        }
        bool SameClearValue(const std::optional<ClearValue>& held, const ClearValue* asked)
        {
            return held.has_value() == (asked != nullptr) && (!held || *held == *asked);
        }
    } // namespace

    ResultCode AliasedHeap::Init(Device& device, const AliasedHeapDescriptor& descriptor)
    {
        return DeviceResourcePool::Init(device, descriptor,
            [this, &device, &descriptor]()
            {
                m_descriptor = descriptor;
                const ResultCode result = InitInternal(device, m_descriptor);
                if (result != ResultCode::Success)
                {
                    return result;
                }
                m_barrierTracker = CreateBarrierTrackerInternal();

                // The whole block counts as resident and in use.
                HeapMemoryUsage& usage = m_memoryUsage.m_memoryUsagePerLevel[static_cast<size_t>(HeapMemoryLevel::Device)];
                usage.m_totalResidentInBytes = m_descriptor.m_budgetInBytes;
                usage.m_usedResidentInBytes = m_descriptor.m_budgetInBytes;

                m_cache.SetCapacity(m_descriptor.m_cacheSize);

                m_allocator.Init(AllocatorDescriptor());

                m_statistics.m_name = GetName();
                m_statistics.m_heapSize = m_descriptor.m_budgetInBytes;
                m_statistics.m_resourceTypeFlags = m_descriptor.m_resourceTypeMask;
                return ResultCode::Success;
            });
    }

    FreeListAllocator::Descriptor AliasedHeap::AllocatorDescriptor() const
    {
        FreeListAllocator::Descriptor allocatorDescriptor;
        allocatorDescriptor.m_baseAddress = VirtualAddress{ 0 };
        allocatorDescriptor.m_minimumAlignment = m_descriptor.m_alignment;
        allocatorDescriptor.m_capacity = m_descriptor.m_budgetInBytes;
        allocatorDescriptor.m_releaseLatency = 0;
        allocatorDescriptor.m_policy = FreeListSearchPolicy::FirstFit;
        return allocatorDescriptor;
    }

    bool AliasedHeap::ValidateIsInitialized() const
    {
        if (!IsInitialized())
        {
            // Not initialised, or shut down: there is no device to ask for sizes and no block to place in.
            VQ_Error("AliasedHeap", false, "Aliased heap '%s' is not initialized.", GetName().GetCStr());
            return false;
        }
        return true;
    }

    void AliasedHeap::Begin(TransientAttachmentPoolCompileFlags compileFlags)
    {
        const bool placementsLeft = m_allocator.GetAllocationCount() != 0;
        if (!m_activeAttachmentLookup.empty() || placementsLeft)
        {
            // The last frame was never ended. Its attachments go with it: kept, a late deactivation of one would name
            // a record of this frame by its old index, and free that attachment's bytes while it is still in use.
            VQ_Assert(false, "There are still active allocations.");
            m_activeAttachmentLookup.clear();
            if (placementsLeft)
            {
                m_allocator.Init(AllocatorDescriptor());
            }
        }
        m_allocationCount = 0;
        m_compileFlags = compileFlags;
        m_statistics.m_watermarkSize = 0;
        m_statistics.m_attachments.clear();
        // Held across the call: the tracker's hooks may shut the heap down, which lets go of the tracker.
        if (const std::shared_ptr<AliasingBarrierTracker> tracker = m_barrierTracker)
        {
            tracker->Reset();
        }
        m_displaced.clear();
        m_trackedThisFrame.clear();
    }

    HashValue64 AliasedHeap::CacheKey(HashValue64 descriptorHash, uint64_t offset)
    {
        HashValue64 key = descriptorHash;
        HashCombine64(key, offset);
        return key;
    }

    VirtualAddress AliasedHeap::Place(const ResourceMemoryRequirements& requirements)
    {
        const VirtualAddress address = m_allocator.Allocate(requirements.m_sizeInBytes, requirements.m_alignmentInBytes);
        if (!address.IsNull())
        {
            m_statistics.m_watermarkSize = std::max(m_statistics.m_watermarkSize, address.m_value + requirements.m_sizeInBytes);
        }
        return address;
    }

    void AliasedHeap::Unplace(VirtualAddress address)
    {
        m_allocator.DeAllocate(address);
        m_allocator.GarbageCollectForce();
    }

    template<class ResourceT, class DescriptorT>
    ResourceT* AliasedHeap::FindCached(HashValue64 key, const AttachmentId& attachmentId, const DescriptorT& description, const ClearValue* clearValue)
    {
        VQ_Assert(m_allocationCount < m_descriptor.m_cacheSize,
            "Exceeded the size of the cache! This will destroy actively used resources. (Total Allocations was %u, and Cache capacity was %zu)",
            m_allocationCount, static_cast<size_t>(m_cache.GetCapacity()));
        ++m_allocationCount;
        if (DeviceResource* cached = m_cache.Find(key))
        {
            // The key is a hash: it may be another attachment's object, of another kind or description.
            ResourceT* typed = VQ::RttiCast<ResourceT>(cached);
            const auto entry = m_cacheKeys.find(attachmentId);
            if (typed && cached->GetName() == attachmentId && SameDescription(typed->GetDescriptor(), description) &&
                entry != m_cacheKeys.end() && entry->second.m_key == key && SameClearValue(entry->second.m_clearValue, clearValue))
            {
                return typed;
            }
            // The displaced object's attachment forgets the key too: kept, it would later take this key's new
            // object out of the cache in its own name.
            if (const auto displacedKey = m_cacheKeys.find(cached->GetName());
                displacedKey != m_cacheKeys.end() && displacedKey->second.m_key == key)
            {
                m_cacheKeys.erase(displacedKey);
            }
            m_displaced.emplace_back(cached);
            m_cache.EraseItem(key);
        }
        // The attachment's object of an earlier description or offset is not reused.
        const auto earlier = m_cacheKeys.find(attachmentId);
        if (earlier != m_cacheKeys.end())
        {
            m_cache.EraseItem(earlier->second.m_key);
            m_cacheKeys.erase(earlier);
        }
        return nullptr;
    }

    void AliasedHeap::Cache(DeviceResource& resource, HashValue64 key, const AttachmentId& attachmentId, const ClearValue* clearValue)
    {
        resource.SetName(attachmentId);
        m_cache.Insert(key, Ptr<DeviceResource>(&resource));
        if (!attachmentId.IsEmpty())
        {
            CacheEntry& entry = m_cacheKeys[attachmentId];
            entry.m_key = key;
            entry.m_clearValue = clearValue != nullptr ? std::optional<ClearValue>(*clearValue) : std::nullopt;
        }
    }

    ResultCode AliasedHeap::ActivateBuffer(const TransientBufferDescriptor& descriptor, Scope& scope, DeviceBuffer** activatedBuffer)
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        const ResourceMemoryRequirements requirements = GetDevice().GetBufferMemoryRequirements(descriptor.m_bufferDescriptor);
        const VirtualAddress address = Place(requirements);
        if (address.IsNull())
        {
            return ResultCode::OutOfMemory;
        }

        DeviceBuffer* buffer = nullptr;
        if (!CheckBitsAny(m_compileFlags, TransientAttachmentPoolCompileFlags::NoResourceAllocation))
        {
            const HashValue64 key = GetCacheKey(CacheKey(descriptor.GetHash(), address.m_value));
            buffer = FindCached<DeviceBuffer>(key, descriptor.m_attachmentId, descriptor.m_bufferDescriptor, nullptr);
            if (buffer == nullptr)
            {
                Ptr<DeviceBuffer> created = Factory::Get().CreateBuffer();
                if (!created)
                {
                    Unplace(address);
                    return ResultCode::Fail;
                }
                created->SetDescriptor(descriptor.m_bufferDescriptor);
                const ResultCode result = InitResource(created.get(),
                    [&]()
                    {
                        DeviceBufferInitRequest request;
                        request.m_buffer = created.get();
                        request.m_descriptor = descriptor.m_bufferDescriptor;
                        return InitBufferInternal(request, address.m_value);
                    });
                if (result != ResultCode::Success)
                {
                    Unplace(address);
                    return result;
                }
                Cache(*created, key, descriptor.m_attachmentId, nullptr);
                buffer = created.get();
            }
        }

        RecordActivation(descriptor.m_attachmentId, buffer, scope, address.m_value, requirements.m_sizeInBytes, AliasedResourceType::Buffer);
        if (activatedBuffer != nullptr)
        {
            *activatedBuffer = buffer;
        }
        return ResultCode::Success;
    }

    ResultCode AliasedHeap::ActivateImage(const TransientImageDescriptor& descriptor, Scope& scope, DeviceImage** activatedImage)
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        // Before the device sizes it: the back end would size and make its image from the numbers as they are.
        if (!ValidateImageDescriptor(descriptor.m_imageDescriptor, "AliasedHeap"))
        {
            return ResultCode::InvalidArgument;
        }
        const ResourceMemoryRequirements requirements = GetDevice().GetImageMemoryRequirements(descriptor.m_imageDescriptor);
        const VirtualAddress address = Place(requirements);
        if (address.IsNull())
        {
            return ResultCode::OutOfMemory;
        }

        DeviceImage* image = nullptr;
        if (!CheckBitsAny(m_compileFlags, TransientAttachmentPoolCompileFlags::NoResourceAllocation))
        {
            const HashValue64 key = GetCacheKey(CacheKey(descriptor.GetHash(), address.m_value));
            image = FindCached<DeviceImage>(key, descriptor.m_attachmentId, descriptor.m_imageDescriptor, descriptor.m_optimizedClearValue);
            if (image == nullptr)
            {
                Ptr<DeviceImage> created = Factory::Get().CreateImage();
                if (!created)
                {
                    Unplace(address);
                    return ResultCode::Fail;
                }
                created->SetDescriptor(descriptor.m_imageDescriptor);
                const ResultCode result = InitResource(created.get(),
                    [&]()
                    {
                        DeviceImageInitRequest request;
                        request.m_image = created.get();
                        request.m_descriptor = descriptor.m_imageDescriptor;
                        request.m_optimizedClearValue = descriptor.m_optimizedClearValue;
                        return InitImageInternal(request, address.m_value);
                    });
                if (result != ResultCode::Success)
                {
                    Unplace(address);
                    return result;
                }
                Cache(*created, key, descriptor.m_attachmentId, descriptor.m_optimizedClearValue);
                image = created.get();
            }
        }

        const bool isRenderTarget =
            CheckBitsAny(descriptor.m_imageDescriptor.m_bindFlags, ImageBindFlags::Color | ImageBindFlags::Depth | ImageBindFlags::Stencil);
        RecordActivation(descriptor.m_attachmentId, image, scope, address.m_value, requirements.m_sizeInBytes,
            isRenderTarget ? AliasedResourceType::Rendertarget : AliasedResourceType::Image);
        if (activatedImage != nullptr)
        {
            *activatedImage = image;
        }
        return ResultCode::Success;
    }

    void AliasedHeap::RecordActivation(
        const AttachmentId& attachmentId, DeviceResource* resource, Scope& scope, uint64_t offset, uint64_t size, AliasedResourceType type)
    {
        AttachmentData& data = m_activeAttachmentLookup[attachmentId];
        if (data.m_resource)
        {
            // Activated again before it was deactivated: the object handed out first is still the frame graph's, and
            // this entry held its last reference once the second activation took it out of the cache.
            m_displaced.emplace_back(std::move(data.m_resource));
        }
        data.m_resource = resource;
        data.m_statisticsIndex = static_cast<uint32_t>(m_statistics.m_attachments.size());
        data.m_activateScope = &scope;

        TransientAttachmentStatistics::Attachment& record = m_statistics.m_attachments.emplace_back();
        record.m_id = attachmentId;
        record.m_heapOffsetMin = offset;
        record.m_heapOffsetMax = offset + size - 1;
        record.m_scopeOffsetMin = scope.GetIndex();
        record.m_scopeOffsetMax = 0;
        record.m_sizeInBytes = size;
        record.m_type = type;
    }

    void AliasedHeap::DeactivateBuffer(const AttachmentId& attachmentId, Scope& scope)
    {
        DeactivateResourceInternal(attachmentId, scope, AliasedResourceType::Buffer);
    }

    void AliasedHeap::DeactivateImage(const AttachmentId& attachmentId, Scope& scope)
    {
        DeactivateResourceInternal(attachmentId, scope, AliasedResourceType::Image);
    }

    void AliasedHeap::DeactivateResourceInternal(const AttachmentId& attachmentId, Scope& scope, AliasedResourceType type)
    {
        const auto found = m_activeAttachmentLookup.find(attachmentId);
        if (found == m_activeAttachmentLookup.end())
        {
            VQ_Assert(false, "Failed to find transient attachment: %s", attachmentId.GetCStr());
            return;
        }
        const AttachmentData data = found->second;
        if (data.m_statisticsIndex >= m_statistics.m_attachments.size())
        {
            VQ_Assert(false, "Stale attachment index for transient attachment: %s", attachmentId.GetCStr());
            m_activeAttachmentLookup.erase(found);
            return;
        }
        TransientAttachmentStatistics::Attachment& record = m_statistics.m_attachments[data.m_statisticsIndex];
        record.m_scopeOffsetMax = scope.GetIndex();

        AliasedResource resource;
        resource.m_attachmentId = attachmentId;
        resource.m_beginScope = data.m_activateScope;
        resource.m_endScope = &scope;
        resource.m_resource = data.m_resource.get();
        resource.m_byteOffsetFront = record.m_heapOffsetMin;
        resource.m_byteOffsetBack = record.m_heapOffsetMax;
        resource.m_type = type;
        const std::shared_ptr<AliasingBarrierTracker> tracker =
            CheckBitsAny(m_compileFlags, TransientAttachmentPoolCompileFlags::NoResourceAllocation) ? nullptr : m_barrierTracker;
        if (tracker)
        {
            // The tracker names the object by a raw pointer until it ends; the cache may evict it, or drop it for
            // its attachment's new description, before then.
            m_trackedThisFrame.emplace_back(data.m_resource);
        }

        // The heap's own bookkeeping is done before the tracker is told: its barrier hook is the back end's code, which
        // may shut the heap down or begin another frame on it, emptying the entries and the records used here.
        m_allocator.DeAllocate(VirtualAddress{ resource.m_byteOffsetFront });
        m_allocator.GarbageCollectForce();
        m_activeAttachmentLookup.erase(found);
        if (tracker)
        {
            tracker->AddResource(resource);
        }
    }

    void AliasedHeap::End()
    {
        const bool placementsLeft = m_allocator.GetAllocationCount() != 0;
        VQ_Assert(m_activeAttachmentLookup.empty() && !placementsLeft, "There are still active allocations.");
        m_activeAttachmentLookup.clear();
        if (placementsLeft)
        {
            // Every placement lives within its frame. One left behind (never deactivated, or lost to a second
            // activation of its attachment) would keep its bytes in every later frame: the block starts free again.
            m_allocator.Init(AllocatorDescriptor());
        }
        if (CheckBitsAny(m_compileFlags, TransientAttachmentPoolCompileFlags::TrackStatistics))
        {
            std::sort(m_statistics.m_attachments.begin(), m_statistics.m_attachments.end(),
                [](const TransientAttachmentStatistics::Attachment& a, const TransientAttachmentStatistics::Attachment& b)
                {
                    return a.m_scopeOffsetMin != b.m_scopeOffsetMin ? a.m_scopeOffsetMin < b.m_scopeOffsetMin : a.m_heapOffsetMin < b.m_heapOffsetMin;
                });
        }
        if (const std::shared_ptr<AliasingBarrierTracker> tracker = m_barrierTracker)
        {
            tracker->End();
        }
        m_trackedThisFrame.clear();
    }

    void AliasedHeap::RemoveFromCache(AttachmentId attachmentId)
    {
        const auto found = m_cacheKeys.find(attachmentId);
        if (found != m_cacheKeys.end())
        {
            m_cache.EraseItem(found->second.m_key);
            m_cacheKeys.erase(found);
        }
    }

    void AliasedHeap::ShutdownInternal()
    {
        // The placements of a frame left open go with the block: kept, a late deactivation of one would free bytes
        // that a later start's frame has placed another attachment in.
        m_activeAttachmentLookup.clear();
        m_barrierTracker.reset();
        m_displaced.clear();
        m_trackedThisFrame.clear();
        m_cache.Clear();
        m_cacheKeys.clear();
        m_allocator.Shutdown();
    }

    void AliasedHeap::ComputeFragmentation() const
    {
        auto& usage = const_cast<HeapMemoryUsage&>(m_memoryUsage.m_memoryUsagePerLevel[static_cast<size_t>(HeapMemoryLevel::Device)]);
        usage.m_fragmentation = m_allocator.ComputeFragmentation();
    }
} // namespace VQ::RHI

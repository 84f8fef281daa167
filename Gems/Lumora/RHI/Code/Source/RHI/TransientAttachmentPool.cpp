#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/Scope.h>
#include <Lumora/RHI/TransientAttachmentPool.h>


namespace VQ::RHI
{
    ResultCode TransientAttachmentPool::Init(
        MultiDevice::DeviceMask deviceMask, const VQStd::unordered_map<int, TransientAttachmentPoolDescriptor>& descriptors)
    {
        if (!ValidateDeviceMask(deviceMask, "TransientAttachmentPool") || !ValidateNamesPresentDevice(deviceMask, "TransientAttachmentPool"))
        {
            return ResultCode::InvalidArgument;
        }
        // With validation on or off: new device pools would take the place of the live ones under the frame's
        // attachments and the cache of this pool.
        if (IsInitialized())
        {
            VQ_Error("TransientAttachmentPool", false, "TransientAttachmentPool is already initialized!");
            return ResultCode::InvalidOperation;
        }
        m_descriptors = descriptors;
        MultiDeviceObject::Init(deviceMask);

        ResultCode result = ResultCode::Success;
        IterateDevices(deviceMask,
            [&](int deviceIndex)
            {
                const TransientAttachmentPoolDescriptor& descriptor = m_descriptors[deviceIndex];
                Ptr<DeviceTransientAttachmentPool> devicePool = DeviceTransientAttachmentPool::CreateRHITransientAttachmentPool();
                m_deviceObjects[deviceIndex] = devicePool.get();
                Device* device = RHISystemInterface::Get()->GetDevice(deviceIndex);
                result = devicePool && device != nullptr ? devicePool->Init(*device, descriptor) : ResultCode::Fail;
                if (result == ResultCode::Success && !IsInitialized())
                {
                    // The device pool's start is the back end's code, and it stopped this pool: reported started, the
                    // pool would be stopped and still hold the device pools made so far.
                    VQ_Error("TransientAttachmentPool", false, "TransientAttachmentPool was shut down while it was being initialized.");
                    result = ResultCode::InvalidOperation;
                }
                return result == ResultCode::Success;
            });
        if (result != ResultCode::Success)
        {
            MultiDeviceObject::Shutdown();
            return result;
        }
        const VQ::Name name = GetName();
        if (!name.IsEmpty())
        {
            SetName(name);
        }
        return ResultCode::Success;
    }

    void TransientAttachmentPool::Shutdown()
    {
        if (IsInitialized())
        {
            MultiDeviceObject::Shutdown();
            m_displaced.clear();
            m_cache.Clear();
            m_cacheKeys.clear();
        }
    }

    DeviceTransientAttachmentPool* TransientAttachmentPool::GetDevicePool(int deviceIndex) const
    {
        return GetDeviceObject<DeviceTransientAttachmentPool>(deviceIndex).get();
    }

    void TransientAttachmentPool::Begin(TransientAttachmentPoolCompileFlags compileFlags)
    {
        m_compileFlags = compileFlags;
        m_displaced.clear();
        const bool allocates = !CheckBitsAny(compileFlags, TransientAttachmentPoolCompileFlags::NoResourceAllocation);
        // A device pool's begin is the back end's code: it may shut this pool down, start it again or let it go. So
        // each device pool's hint is settled first, and the walk is over the device pools held, kept alive here,
        // reading nothing of this pool.
        struct Begun
        {
            Ptr<DeviceObject> m_devicePool;
            bool m_usesHints;
        };
        VQStd::vector<Begun> begun;
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            const auto descriptor = m_descriptors.find(deviceIndex);
            begun.push_back({ deviceObject,
                allocates && descriptor != m_descriptors.end() && descriptor->second.m_heapParameters.m_type == HeapAllocationStrategy::MemoryHint });
        }
        for (const Begun& each : begun)
        {
            auto* devicePool = static_cast<DeviceTransientAttachmentPool*>(each.m_devicePool.get());
            const TransientAttachmentStatistics::MemoryUsage previousPass = devicePool->GetStatistics().m_reservedMemory;
            devicePool->Begin(compileFlags, each.m_usesHints ? &previousPass : nullptr);
        }
    }

    void TransientAttachmentPool::BeginScope(Scope& scopeBase)
    {
        m_currentScope = &scopeBase;
        if (DeviceTransientAttachmentPool* devicePool = GetDevicePool(scopeBase.GetDeviceIndex()))
        {
            devicePool->BeginScope(scopeBase);
        }
    }

    void TransientAttachmentPool::EndScope()
    {
        if (m_currentScope == nullptr)
        {
            return;
        }
        if (DeviceTransientAttachmentPool* devicePool = GetDevicePool(m_currentScope->GetDeviceIndex()))
        {
            devicePool->EndScope();
        }
        m_currentScope = nullptr;
    }

    void TransientAttachmentPool::End()
    {
        // Walked over a held copy for the same reason as the begin.
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            static_cast<DeviceTransientAttachmentPool*>(deviceObject.get())->End();
        }
    }

    template<class ResourceType>
    ResourceType* TransientAttachmentPool::FindOrCreate(HashValue64 key, const AttachmentId& attachmentId)
    {
        if (Resource* cached = m_cache.Find(key))
        {
            // The key is a hash: it may hold another attachment's object, or an object of the other kind.
            if (ResourceType* typed = VQ::RttiCast<ResourceType>(cached); typed && cached->GetName() == attachmentId)
            {
                return typed;
            }
            // The displaced object's attachment forgets the key too: kept, it would later take this key's new
            // object out of the cache in its own name.
            if (const auto displacedKey = m_cacheKeys.find(cached->GetName()); displacedKey != m_cacheKeys.end() && displacedKey->second == key)
            {
                m_cacheKeys.erase(displacedKey);
            }
            m_displaced.emplace_back(cached);
            m_cache.EraseItem(key);
        }
        const auto earlier = m_cacheKeys.find(attachmentId);
        if (earlier != m_cacheKeys.end())
        {
            m_cache.EraseItem(earlier->second);
            m_cacheKeys.erase(earlier);
        }
        Ptr<ResourceType> resource = new ResourceType();
        resource->SetName(attachmentId);
        m_cache.Insert(key, Ptr<Resource>(resource.get()));
        if (!attachmentId.IsEmpty())
        {
            m_cacheKeys[attachmentId] = key;
        }
        return resource.get();
    }

    template<class ResourceType>
    bool TransientAttachmentPool::DropIfEmpty(ResourceType& resource, const AttachmentId& attachmentId)
    {
        if (!resource.m_deviceObjects.empty())
        {
            return false;
        }
        const auto recorded = m_cacheKeys.find(attachmentId);
        if (recorded != m_cacheKeys.end())
        {
            m_cache.EraseItem(recorded->second);
            m_cacheKeys.erase(recorded);
        }
        return true;
    }

    Image* TransientAttachmentPool::ActivateImage(const TransientImageDescriptor& descriptor)
    {
        // Refused before the cache is looked at: a new description would put the attachment's live object out of it.
        if (m_currentScope == nullptr)
        {
            VQ_Assert(false, "Activating transient image %s outside a scope", descriptor.m_attachmentId.GetCStr());
            return nullptr;
        }
        Image* image = FindOrCreate<Image>(GetCacheKey(descriptor.GetHash()), descriptor.m_attachmentId);
        const int deviceIndex = m_currentScope->GetDeviceIndex();
        // The device pool's activation is the back end's code: it may shut this pool down (the cache lets go of the
        // object) or release its last reference. All three are held across it, and nothing is handed out after.
        const Ptr<TransientAttachmentPool> self(this);
        const Ptr<Image> heldImage(image);
        const Ptr<DeviceTransientAttachmentPool> devicePool = GetDeviceObject<DeviceTransientAttachmentPool>(deviceIndex);
        DeviceImage* deviceImage = devicePool != nullptr ? devicePool->ActivateImage(descriptor) : nullptr;
        if (!IsInitialized() || self->GetUseCount() == 1)
        {
            return nullptr;
        }
        if (deviceImage != nullptr)
        {
            const auto held = image->m_deviceObjects.find(deviceIndex);
            if (held == image->m_deviceObjects.end() || held->second.get() != deviceImage)
            {
                image->ClearResourceViewCache();
            }
            image->m_deviceObjects[deviceIndex] = deviceImage;
            image->SetDescriptor(deviceImage->GetDescriptor());
            image->MultiDeviceObject::Init(image->GetDeviceMask() | (MultiDevice::DeviceMask(1) << deviceIndex));
            const VQ::Name name = image->GetName();
            if (!name.IsEmpty())
            {
                deviceImage->SetName(name);
            }
        }
        else if (!CheckBitsAny(m_compileFlags, TransientAttachmentPoolCompileFlags::NoResourceAllocation))
        {
            // A failure on this device only: handed out, the object would stand for the attachment here with this
            // device's bit and no device object behind it.
            image->m_deviceObjects.erase(deviceIndex);
            if (deviceIndex >= 0 && deviceIndex < 32)
            {
                image->MultiDeviceObject::Init(image->GetDeviceMask() & ~(MultiDevice::DeviceMask(1) << deviceIndex));
            }
            DropIfEmpty(*image, descriptor.m_attachmentId);
            return nullptr;
        }
        return DropIfEmpty(*image, descriptor.m_attachmentId) ? nullptr : image;
    }

    Buffer* TransientAttachmentPool::ActivateBuffer(const TransientBufferDescriptor& descriptor)
    {
        // Refused before the cache is looked at: a new description would put the attachment's live object out of it.
        if (m_currentScope == nullptr)
        {
            VQ_Assert(false, "Activating transient buffer %s outside a scope", descriptor.m_attachmentId.GetCStr());
            return nullptr;
        }
        Buffer* buffer = FindOrCreate<Buffer>(GetCacheKey(descriptor.GetHash()), descriptor.m_attachmentId);
        const int deviceIndex = m_currentScope->GetDeviceIndex();
        // The device pool's activation is the back end's code: it may shut this pool down (the cache lets go of the
        // object) or release its last reference. All three are held across it, and nothing is handed out after.
        const Ptr<TransientAttachmentPool> self(this);
        const Ptr<Buffer> heldBuffer(buffer);
        const Ptr<DeviceTransientAttachmentPool> devicePool = GetDeviceObject<DeviceTransientAttachmentPool>(deviceIndex);
        DeviceBuffer* deviceBuffer = devicePool != nullptr ? devicePool->ActivateBuffer(descriptor) : nullptr;
        if (!IsInitialized() || self->GetUseCount() == 1)
        {
            return nullptr;
        }
        if (deviceBuffer != nullptr)
        {
            const auto held = buffer->m_deviceObjects.find(deviceIndex);
            if (held == buffer->m_deviceObjects.end() || held->second.get() != deviceBuffer)
            {
                buffer->ClearResourceViewCache();
            }
            buffer->m_deviceObjects[deviceIndex] = deviceBuffer;
            buffer->SetDescriptor(deviceBuffer->GetDescriptor());
            buffer->MultiDeviceObject::Init(buffer->GetDeviceMask() | (MultiDevice::DeviceMask(1) << deviceIndex));
            const VQ::Name name = buffer->GetName();
            if (!name.IsEmpty())
            {
                deviceBuffer->SetName(name);
            }
        }
        else if (!CheckBitsAny(m_compileFlags, TransientAttachmentPoolCompileFlags::NoResourceAllocation))
        {
            // A failure on this device only: handed out, the object would stand for the attachment here with this
            // device's bit and no device object behind it.
            buffer->m_deviceObjects.erase(deviceIndex);
            if (deviceIndex >= 0 && deviceIndex < 32)
            {
                buffer->MultiDeviceObject::Init(buffer->GetDeviceMask() & ~(MultiDevice::DeviceMask(1) << deviceIndex));
            }
            DropIfEmpty(*buffer, descriptor.m_attachmentId);
            return nullptr;
        }
        return DropIfEmpty(*buffer, descriptor.m_attachmentId) ? nullptr : buffer;
    }

    void TransientAttachmentPool::DeactivateImage(const AttachmentId& attachmentId)
    {
        if (m_currentScope != nullptr)
        {
            // Held across the call, as for an activation: the back end's deactivation may shut this pool down,
            // which lets go of the device pool.
            if (const Ptr<DeviceTransientAttachmentPool> devicePool = GetDeviceObject<DeviceTransientAttachmentPool>(m_currentScope->GetDeviceIndex()))
            {
                devicePool->DeactivateImage(attachmentId);
            }
        }
    }

    void TransientAttachmentPool::DeactivateBuffer(const AttachmentId& attachmentId)
    {
        if (m_currentScope != nullptr)
        {
            // Held across the call, as for an activation: the back end's deactivation may shut this pool down,
            // which lets go of the device pool.
            if (const Ptr<DeviceTransientAttachmentPool> devicePool = GetDeviceObject<DeviceTransientAttachmentPool>(m_currentScope->GetDeviceIndex()))
            {
                devicePool->DeactivateBuffer(attachmentId);
            }
        }
    }

    void TransientAttachmentPool::RemoveDeviceImage(int deviceIndex, Image* image)
    {
        image->MultiDeviceObject::Init(image->GetDeviceMask() & ~(MultiDevice::DeviceMask(1) << deviceIndex));
        image->m_deviceObjects.erase(deviceIndex);
    }

    void TransientAttachmentPool::RemoveDeviceBuffer(int deviceIndex, Buffer* buffer)
    {
        buffer->MultiDeviceObject::Init(buffer->GetDeviceMask() & ~(MultiDevice::DeviceMask(1) << deviceIndex));
        buffer->m_deviceObjects.erase(deviceIndex);
    }

    void TransientAttachmentPool::RemoveFromCache(AttachmentId attachmentId)
    {
        const auto found = m_cacheKeys.find(attachmentId);
        if (found != m_cacheKeys.end())
        {
            m_cache.EraseItem(found->second);
            m_cacheKeys.erase(found);
        }
    }

    VQStd::unordered_map<int, TransientAttachmentStatistics> TransientAttachmentPool::GetStatistics() const
    {
        VQStd::unordered_map<int, TransientAttachmentStatistics> statistics;
        for (const auto& [deviceIndex, deviceObject] : m_deviceObjects)
        {
            statistics[deviceIndex] = static_cast<const DeviceTransientAttachmentPool*>(deviceObject.get())->GetStatistics();
        }
        return statistics;
    }
} // namespace VQ::RHI

/*
 * Spreads one logical acceleration structure over several devices: a wrapper keeps a device mask
 * and one device object per device, and forwards creation to each. A creation call validates the
 * mask, sets it, drops the objects of devices no longer wanted, then builds device by device; a
 * failed build shuts the wrapper down. Bottom-level wrappers keep their descriptor so that devices
 * can be added later, which is why a creation call must come before AddDevice. The top-level
 * wrapper also caches buffer wrappers, made on first request under a mutex and discarded when the
 * structure is created again.
 */
#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/RHIUtils.h>
#include <Lumora/RHI/RayTracingAccelerationStructure.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>

#include <iterator>
#include <string>

namespace VQ::RHI
{
    namespace
    {
        constexpr const char* LogWindow = "RayTracingBlasLifetime";

        // The console variable and a trace level of 3 or more are both needed. Log code tests this
        // before it takes event ids, so none are used up while logging is off.
        bool ShouldLog()
        {
            return IsRayTracingBlasLifetimeLoggingEnabled() && VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3;
        }

        // Null counts as 0 references. The cast matches the %u in the log formats.
        unsigned UseCount(const Object* object)
        {
            return object != nullptr ? static_cast<unsigned>(object->GetUseCount()) : 0u;
        }

        // An index outside 0 to 31 gives 0, a mask without devices, because shifting by a negative
        // or too large amount would be undefined. Index 3 gives 0x8.
        MultiDevice::DeviceMask Bit(int deviceIndex)
        {
            return deviceIndex >= 0 && deviceIndex < 32 ? MultiDevice::DeviceMask(1) << deviceIndex : 0;
        }

        //! The loop every multi-device creation shares: one build per device of the
        //! mask, in device order, stopping at the first failure, which is returned.
        template<class BuildOnDevice>
        ResultCode CreateOnDevices(MultiDevice::DeviceMask deviceMask, BuildOnDevice&& buildOnDevice)
        {
            // Starts as Success, so a mask that names no device would succeed. With mask 0b111 and
            // a failure on device 1, the lambda returns false, device 2 is not built, and the code
            // from device 1 is the result.
            ResultCode result = ResultCode::Success;
            MultiDeviceObject::IterateDevices(deviceMask,
                [&](int deviceIndex)
                {
                    result = buildOnDevice(deviceIndex);
                    return result == ResultCode::Success;
                });
            return result;
        }

        //! A creation leaves one device object per device of its mask: those of devices an earlier creation
        //! had and this one has not are let go.
        void DropDevicesOutside(MultiDevice::DeviceMask deviceMask, VQStd::unordered_map<int, Ptr<DeviceObject>>& deviceObjects)
        {
            for (auto entry = deviceObjects.begin(); entry != deviceObjects.end();)
            {
                // erase returns the next entry, so the loop header has no increment and no
                // invalidated iterator is used. With objects for devices 0, 1 and 2 and mask
                // 0b101, device 1 gives 0b010 & 0b101 = 0 and is released.
                entry = (Bit(entry->first) & deviceMask) == 0 ? deviceObjects.erase(entry) : std::next(entry);
            }
        }

        // The build functions treat a null result as a failed build.
        const DeviceRayTracingBufferPools* DevicePoolsOf(const RayTracingBufferPools& bufferPools, int deviceIndex)
        {
            return bufferPools.GetDeviceObject<DeviceRayTracingBufferPools>(deviceIndex).get();
        }
    } // namespace

    // Resolves the multi-device buffer views to those of one device. The bounds and build flags
    // are the same for each device and are copied unchanged. Triangle geometries and an AABB
    // exclude each other, which the assert checks before anything is copied.
    DeviceRayTracingBlasDescriptor RayTracingBlasDescriptor::GetDeviceRayTracingBlasDescriptor(int deviceIndex) const
    {
        VQ_Assert(m_geometries.empty() || !m_aabb.has_value(), "Triangle geometry and procedural geometry must not be used in the same BLAS");
        DeviceRayTracingBlasDescriptor device;
        device.m_geometries.reserve(m_geometries.size());
        for (const RayTracingGeometry& geometry : m_geometries)
        {
            DeviceRayTracingGeometry& deviceGeometry = device.m_geometries.emplace_back();
            deviceGeometry.m_vertexFormat = geometry.m_vertexFormat;
            deviceGeometry.m_vertexBuffer = geometry.m_vertexBuffer.GetDeviceStreamBufferView(deviceIndex);
            deviceGeometry.m_indexBuffer = geometry.m_indexBuffer.GetDeviceIndexBufferView(deviceIndex);
        }
        device.m_aabb = m_aabb;
        device.m_buildFlags = m_buildFlags;
        return device;
    }

    // The source infos array view is required and the count view is optional. When the array view
    // is missing, the device view stays unset after the assert, and
    // RayTracingClusterBlas::BuildOnDevice turns that into InvalidArgument.
    DeviceRayTracingClusterBlasDescriptor RayTracingClusterBlasDescriptor::GetDeviceRayTracingClusterBlasDescriptor(int deviceIndex) const
    {
        DeviceRayTracingClusterBlasDescriptor device;
        device.m_parameters = m_parameters;
        if (!m_srcInfosArrayBufferView)
        {
            VQ_Assert(false, "You can't dereference a null pointer");
        }
        else
        {
            device.m_srcInfosArrayBufferView = m_srcInfosArrayBufferView->GetDeviceBufferView(deviceIndex);
        }
        if (m_srcInfosCountBufferView)
        {
            device.m_srcInfosCountBufferView = m_srcInfosCountBufferView->GetDeviceBufferView(deviceIndex);
        }
        return device;
    }

    // Makes a fresh device object on each call, replacing one that the map already holds for this
    // device, and builds it from m_descriptor, which must therefore be set first.
    ResultCode RayTracingBlas::BuildOnDevice(int deviceIndex, const RayTracingBufferPools& bufferPools)
    {
        Device* device = RHISystemInterface::Get()->GetDevice(deviceIndex);
        Ptr<DeviceRayTracingBlas> blas = DeviceRayTracingBlas::CreateRHIRayTracingBlas();
        const DeviceRayTracingBufferPools* pools = DevicePoolsOf(bufferPools, deviceIndex);
        // Checked before the map is touched, so a Fail from here leaves an existing entry in
        // place.
        if (device == nullptr || !blas || pools == nullptr)
        {
            return ResultCode::Fail;
        }
        // The map is filled before the buffers are built, so an error from the device build leaves
        // the new object in the map; RayTracingBlas::CreateBuffers answers that with a shutdown.
        m_deviceObjects[deviceIndex] = blas.get();
        if (const Name name = GetName(); !name.IsEmpty())
        {
            // The device index is appended to tell the copies apart: a wrapper named Tree gives
            // Tree0 on device 0 and Tree1 on device 1.
            blas->SetName(Name(std::string(name.GetStringView()) + std::to_string(deviceIndex)));
        }
        const DeviceRayTracingBlasDescriptor deviceDescriptor = m_descriptor.GetDeviceRayTracingBlasDescriptor(deviceIndex);
        return blas->CreateBuffers(*device, &deviceDescriptor, *pools);
    }

    // Builds from an existing structure instead of from m_descriptor. sourceBlas must hold an
    // object for the same deviceIndex; without one the result is InvalidArgument.
    ResultCode RayTracingBlas::BuildCompactedOnDevice(
        int deviceIndex, const RayTracingBlas& sourceBlas, uint64_t compactedBufferSize, const RayTracingBufferPools& bufferPools)
    {
        Device* device = RHISystemInterface::Get()->GetDevice(deviceIndex);
        Ptr<DeviceRayTracingBlas> blas = DeviceRayTracingBlas::CreateRHIRayTracingBlas();
        const DeviceRayTracingBufferPools* pools = DevicePoolsOf(bufferPools, deviceIndex);
        Ptr<DeviceRayTracingBlas> source = sourceBlas.GetDeviceRayTracingBlas(deviceIndex);
        if (device == nullptr || !blas || pools == nullptr)
        {
            return ResultCode::Fail;
        }
        m_deviceObjects[deviceIndex] = blas.get();
        if (!source)
        {
            return ResultCode::InvalidArgument;
        }
        return blas->CreateCompactedBuffers(*device, source, compactedBufferSize, *pools);
    }

    // The argument checks come before any member changes, so a rejected call leaves an earlier
    // build untouched. After that the old state is given up: a failure on one device shuts down
    // the whole wrapper, including devices that had already succeeded.
    ResultCode RayTracingBlas::CreateBuffers(
        MultiDevice::DeviceMask deviceMask, const RayTracingBlasDescriptor* descriptor, const RayTracingBufferPools& bufferPools)
    {
        if (!ValidateDeviceMask(deviceMask, "RayTracingBlas") || !ValidateNamesPresentDevice(deviceMask, "RayTracingBlas"))
        {
            return ResultCode::InvalidArgument;
        }
        if (descriptor == nullptr)
        {
            return ResultCode::InvalidArgument;
        }
        m_descriptor = *descriptor;
        MultiDeviceObject::Init(deviceMask);
        // The build replaces the entries of devices in the mask, so entries outside it would
        // otherwise linger and still be examined by IsValid.
        DropDevicesOutside(deviceMask, m_deviceObjects);
        const ResultCode result =
            CreateOnDevices(deviceMask, [this, &bufferPools](int deviceIndex) { return BuildOnDevice(deviceIndex, bufferPools); });
        if (result != ResultCode::Success)
        {
            // Calls the base version directly, so the log lines of RayTracingBlas::Shutdown are
            // not printed on this path.
            MultiDeviceObject::Shutdown();
        }
        if (const Name name = GetName(); !name.IsEmpty())
        {
            SetName(name);
        }
        return result;
    }

    // compactedSizes needs an entry for each device in deviceMask; extra entries are ignored. With
    // mask 0b11 and a size for device 0 alone, device 0 is built, device 1 yields InvalidArgument,
    // and the wrapper is shut down.
    ResultCode RayTracingBlas::CreateCompactedBuffers(MultiDevice::DeviceMask deviceMask, const RayTracingBlas& sourceBlas,
        const VQStd::unordered_map<int, uint64_t>& compactedSizes, const RayTracingBufferPools& bufferPools)
    {
        if (!ValidateDeviceMask(deviceMask, "RayTracingBlas") || !ValidateNamesPresentDevice(deviceMask, "RayTracingBlas"))
        {
            return ResultCode::InvalidArgument;
        }
        // Taken from the source so that a later AddDevice on this object has a descriptor to build
        // from.
        m_descriptor = sourceBlas.m_descriptor;
        MultiDeviceObject::Init(deviceMask);
        DropDevicesOutside(deviceMask, m_deviceObjects);
        const ResultCode result = CreateOnDevices(deviceMask,
            [&](int deviceIndex)
            {
                const auto size = compactedSizes.find(deviceIndex);
                if (size == compactedSizes.end())
                {
                    VQ_Assert(false, "Element with key is not present");
                    return ResultCode::InvalidArgument;
                }
                return BuildCompactedOnDevice(deviceIndex, sourceBlas, size->second, bufferPools);
            });
        if (result != ResultCode::Success)
        {
            MultiDeviceObject::Shutdown();
        }
        if (const Name name = GetName(); !name.IsEmpty())
        {
            SetName(name);
        }
        return result;
    }

    // Extends the mask and builds just the new device, while the others keep their objects. With
    // mask 0b001 and deviceIndex 2 the mask becomes 0b101. The geometry comes from m_descriptor,
    // so CreateBuffers or CreateCompactedBuffers must have run before.
    ResultCode RayTracingBlas::AddDevice(int deviceIndex, const RayTracingBufferPools& bufferPools)
    {
        MultiDeviceObject::Init(GetDeviceMask() | Bit(deviceIndex));
        return BuildOnDevice(deviceIndex, bufferPools);
    }

    // Takes the size for its one device directly instead of through a map. The build reads
    // sourceBlas, and m_descriptor stays as it is.
    ResultCode RayTracingBlas::AddDeviceCompacted(
        int deviceIndex, const RayTracingBlas& sourceBlas, uint64_t compactedBufferSize, const RayTracingBufferPools& bufferPools)
    {
        MultiDeviceObject::Init(GetDeviceMask() | Bit(deviceIndex));
        return BuildCompactedOnDevice(deviceIndex, sourceBlas, compactedBufferSize, bufferPools);
    }

    // Clears the bit and releases the object together to keep mask and map in step: mask 0b101
    // without device 2 becomes 0b001. Erasing an index that is not in the map does nothing.
    void RayTracingBlas::RemoveDevice(int deviceIndex)
    {
        MultiDeviceObject::Init(GetDeviceMask() & ~Bit(deviceIndex));
        m_deviceObjects.erase(deviceIndex);
    }

    // Valid means that at least one device object exists and that all of them are valid, so one
    // bad device makes the whole structure invalid. The cast holds because the build functions of
    // this class put DeviceRayTracingBlas objects in the map.
    bool RayTracingBlas::IsValid() const
    {
        if (m_deviceObjects.empty())
        {
            return false;
        }
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            if (!static_cast<const DeviceRayTracingBlas*>(deviceObject.get())->IsValid())
            {
                return false;
            }
        }
        return true;
    }

    // Logging comes first because it prints the mask and device objects that the base shutdown
    // then gives up.
    void RayTracingBlas::Shutdown()
    {
        if (ShouldLog())
        {
            VQ_Printf(LogWindow, "[%llu][RHI_BLAS_SHUTDOWN] wrapper=%p deviceMask=0x%x deviceObjects=%zu\n",
                static_cast<unsigned long long>(GetNextRayTracingBlasLifetimeEventId()), static_cast<const void*>(this), GetDeviceMask(),
                m_deviceObjects.size());
            // A printed deviceRefs of 1 means that the map is the sole remaining owner: the map
            // and the ordered copy make 2, and 2 - 1 = 1. A higher number shows that something
            // else still holds the device object.
            for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
            {
                // The ordered copy holds one reference of its own.
                VQ_Printf(LogWindow, "[%llu][RHI_BLAS_RELEASE_DEVICE] wrapper=%p device=%d deviceBlas=%p deviceRefs=%u\n",
                    static_cast<unsigned long long>(GetNextRayTracingBlasLifetimeEventId()), static_cast<const void*>(this), deviceIndex,
                    static_cast<const void*>(deviceObject.get()), UseCount(deviceObject.get()) - 1);
            }
        }
        MultiDeviceObject::Shutdown();
    }

    // Follows the same steps as RayTracingBlas::BuildOnDevice, but does not name the device object
    // here.
    ResultCode RayTracingClusterBlas::BuildOnDevice(int deviceIndex, const RayTracingBufferPools& bufferPools)
    {
        Device* device = RHISystemInterface::Get()->GetDevice(deviceIndex);
        Ptr<DeviceRayTracingClusterBlas> blas = DeviceRayTracingClusterBlas::CreateRHIRayTracingClusterBlas();
        const DeviceRayTracingBufferPools* pools = DevicePoolsOf(bufferPools, deviceIndex);
        if (device == nullptr || !blas || pools == nullptr)
        {
            return ResultCode::Fail;
        }
        m_deviceObjects[deviceIndex] = blas.get();
        const DeviceRayTracingClusterBlasDescriptor deviceDescriptor = m_descriptor.GetDeviceRayTracingClusterBlasDescriptor(deviceIndex);
        // The descriptor conversion leaves this unset when the wrapper has no source infos array.
        // Stopping here keeps the device build from running without its input.
        if (!deviceDescriptor.m_srcInfosArrayBufferView)
        {
            return ResultCode::InvalidArgument;
        }
        return blas->CreateBuffers(*device, &deviceDescriptor, *pools);
    }

    ResultCode RayTracingClusterBlas::CreateBuffers(
        MultiDevice::DeviceMask deviceMask, const RayTracingClusterBlasDescriptor* descriptor, const RayTracingBufferPools& bufferPools)
    {
        if (!ValidateDeviceMask(deviceMask, "RayTracingClusterBlas") || !ValidateNamesPresentDevice(deviceMask, "RayTracingClusterBlas"))
        {
            return ResultCode::InvalidArgument;
        }
        if (descriptor == nullptr)
        {
            return ResultCode::InvalidArgument;
        }
        // Stored before the devices are built because BuildOnDevice reads m_descriptor, and kept
        // afterwards for AddDevice.
        m_descriptor = *descriptor;
        MultiDeviceObject::Init(deviceMask);
        DropDevicesOutside(deviceMask, m_deviceObjects);
        const ResultCode result =
            CreateOnDevices(deviceMask, [this, &bufferPools](int deviceIndex) { return BuildOnDevice(deviceIndex, bufferPools); });
        if (result != ResultCode::Success)
        {
            MultiDeviceObject::Shutdown();
        }
        // A name may have been given before the device objects existed, so it is set once more
        // after the build. This also runs after a failure, and the caller still gets the error in
        // result.
        if (const Name name = GetName(); !name.IsEmpty())
        {
            SetName(name);
        }
        return result;
    }

    // Builds from the descriptor stored by the last CreateBuffers, so that call has to come first.
    // The result code is that of the new device alone.
    ResultCode RayTracingClusterBlas::AddDevice(int deviceIndex, const RayTracingBufferPools& bufferPools)
    {
        MultiDeviceObject::Init(GetDeviceMask() | Bit(deviceIndex));
        return BuildOnDevice(deviceIndex, bufferPools);
    }

    // Unlike the bottom-level wrappers, this takes a ready descriptor per device and stores none
    // of them, so descriptors must cover the whole deviceMask. A missing one asserts and fails the
    // creation, even if other devices were already built.
    ResultCode RayTracingTlas::CreateBuffers(MultiDevice::DeviceMask deviceMask,
        const VQStd::unordered_map<int, DeviceRayTracingTlasDescriptor>& descriptors, const RayTracingBufferPools& bufferPools)
    {
        if (!ValidateDeviceMask(deviceMask, "RayTracingTlas") || !ValidateNamesPresentDevice(deviceMask, "RayTracingTlas"))
        {
            return ResultCode::InvalidArgument;
        }
        MultiDeviceObject::Init(deviceMask);
        DropDevicesOutside(deviceMask, m_deviceObjects);
        const ResultCode result = CreateOnDevices(deviceMask,
            [&](int deviceIndex)
            {
                Device* device = RHISystemInterface::Get()->GetDevice(deviceIndex);
                const DeviceRayTracingBufferPools* pools = DevicePoolsOf(bufferPools, deviceIndex);
                if (device == nullptr || pools == nullptr)
                {
                    return ResultCode::Fail;
                }
                // A device object from an earlier creation is reused and has CreateBuffers called
                // on it again, whereas RayTracingBlas makes a new object each time.
                if (m_deviceObjects.find(deviceIndex) == m_deviceObjects.end())
                {
                    Ptr<DeviceRayTracingTlas> created = DeviceRayTracingTlas::CreateRHIRayTracingTlas();
                    if (!created)
                    {
                        return ResultCode::Fail;
                    }
                    m_deviceObjects[deviceIndex] = created.get();
                }
                const auto descriptor = descriptors.find(deviceIndex);
                if (descriptor == descriptors.end())
                {
                    VQ_Assert(false, "TLAS descriptor for device %d was not provided even though it's in the deviceMask", deviceIndex);
                    return ResultCode::Fail;
                }
                return static_cast<DeviceRayTracingTlas*>(m_deviceObjects[deviceIndex].get())->CreateBuffers(*device, &descriptor->second, *pools);
            });
        if (result != ResultCode::Success)
        {
            MultiDeviceObject::Shutdown();
        }
        if (const Name name = GetName(); !name.IsEmpty())
        {
            SetName(name);
        }
        {
            // A cached wrapper refers to the device buffers of the previous creation, so it is
            // dropped on success and failure alike, and the next GetTlasBuffer wraps the current
            // ones. Callers that still hold the old wrapper keep it alive through their own
            // reference.
            std::lock_guard lock(m_tlasBufferMutex);
            // Logged before the reset, since the function prints nothing once m_tlasBuffer is
            // null.
            LogTlasBufferWrapper("reset");
            m_tlasBuffer = nullptr;
        }
        {
            // This cache has its own mutex. The first one is already released, so the two are not
            // held together here.
            std::lock_guard lock(m_tlasInstancesBufferMutex);
            m_tlasInstancesBuffer = nullptr;
        }
        return result;
    }

    // Reads m_tlasBuffer without locking, so the caller must hold m_tlasBufferMutex, as
    // CreateBuffers and GetTlasBuffer do.
    void RayTracingTlas::LogTlasBufferWrapper(const char* action) const
    {
        if (!m_tlasBuffer || !ShouldLog())
        {
            return;
        }
        // The ordered copy holds one reference of its own to each device buffer.
        for (const auto& [deviceIndex, deviceBuffer] : m_tlasBuffer->DeviceObjectsInOrder())
        {
            VQ_Printf(LogWindow,
                "[%llu][RHI_TLAS_BUFFER_WRAPPER] action=%s tlas=%p wrapper=%p wrapperRefs=%u device=%d deviceBuffer=%p deviceBufferRefs=%u\n",
                static_cast<unsigned long long>(GetNextRayTracingBlasLifetimeEventId()), action, static_cast<const void*>(this),
                static_cast<const void*>(m_tlasBuffer.get()), UseCount(m_tlasBuffer.get()), deviceIndex,
                static_cast<const void*>(deviceBuffer.get()), UseCount(deviceBuffer.get()) - 1);
        }
    }


    // Builds a Buffer that shares the existing device buffers. The member pointer chooses which
    // device getter to call, so both public getters use one loop. The result is all or nothing: if
    // one device has no buffer, null is returned rather than a partly filled wrapper.
    Ptr<Buffer> RayTracingTlas::WrapDeviceBuffers(Ptr<DeviceBuffer> (DeviceRayTracingTlas::*getDeviceBuffer)() const) const
    {
        Ptr<Buffer> buffer(new Buffer());
        buffer->MultiDeviceObject::Init(GetDeviceMask());
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            Ptr<DeviceBuffer> deviceBuffer = (static_cast<const DeviceRayTracingTlas*>(deviceObject.get())->*getDeviceBuffer)();
            if (!deviceBuffer)
            {
                buffer->m_deviceObjects.clear();
                return nullptr;
            }
            buffer->m_deviceObjects[deviceIndex] = deviceBuffer.get();
            // Set for each device in turn, so the descriptor of the last device in order remains.
            // With devices 0 and 1 it is that of device 1.
            buffer->SetDescriptor(deviceBuffer->GetDescriptor());
        }
        return buffer;
    }

    // The wrapper is made on first request and then returned from the cache until CreateBuffers
    // resets it. The lock spans the test and the creation, so threads asking at once share one
    // wrapper. Null means that there are no device objects or that a device has no buffer.
    Ptr<Buffer> RayTracingTlas::GetTlasBuffer() const
    {
        std::lock_guard lock(m_tlasBufferMutex);
        if (m_deviceObjects.empty())
        {
            return nullptr;
        }
        if (!m_tlasBuffer)
        {
            m_tlasBuffer = WrapDeviceBuffers(&DeviceRayTracingTlas::GetTlasBuffer);
            // Null is not kept as an answer: the next call finds the cache empty and tries again.
            if (!m_tlasBuffer)
            {
                return nullptr;
            }
            if (const Name name = m_tlasBuffer->GetName(); !name.IsEmpty())
            {
                m_tlasBuffer->SetName(name);
            }
            LogTlasBufferWrapper("create");
        }
        return m_tlasBuffer;
    }

    // Works like GetTlasBuffer with its own mutex and cache, but writes no log. A failed wrap
    // leaves the member null, so a later call tries again.
    Ptr<Buffer> RayTracingTlas::GetTlasInstancesBuffer() const
    {
        std::lock_guard lock(m_tlasInstancesBufferMutex);
        if (m_deviceObjects.empty())
        {
            return nullptr;
        }
        if (!m_tlasInstancesBuffer)
        {
            m_tlasInstancesBuffer = WrapDeviceBuffers(&DeviceRayTracingTlas::GetTlasInstancesBuffer);
        }
        return m_tlasInstancesBuffer;
    }
} // namespace VQ::RHI

/*
 * Carries the generic pool and view bases down to the test objects. A TestResourcePool creates one
 * device pool per device, and later one device resource per device, inside callbacks it hands to
 * the base class; the device objects log their steps in the same way. The cache helper at the end
 * creates views on demand.
 */
#include <RHI/TestResources.h>

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/RHISystemInterface.h>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    std::string CallName(const char* kind, const DeviceObject& object, const char* hook)
    {
        // The device is asked for only when the object is initialised; otherwise the index is
        // written as "?", as in "View?.ShutdownInternal".
        const std::string index = object.IsInitialized() ? std::to_string(object.GetDevice().GetDeviceIndex()) : std::string("?");
        return std::string(kind) + index + "." + hook;
    }

    ResultCode TestDeviceResourceView::InitInternal(Device& device, const DeviceResource&)
    {
        return m_log.Record("View" + std::to_string(device.GetDeviceIndex()) + ".InitInternal");
    }

    ResultCode TestDeviceResourcePool::Init(Device& device, const ResourcePoolDescriptor& descriptor)
    {
        m_descriptor = descriptor;
        return DeviceResourcePool::Init(device, descriptor, [this, &device]() {
            return m_log.Record("Pool" + std::to_string(device.GetDeviceIndex()) + ".InitInternal");
        });
    }

    ResultCode TestDeviceResourcePool::InitResource(TestDeviceResource& resource)
    {
        // The index is the pool's, not the resource's, so the entry names the right device even if
        // the resource is not bound yet.
        return DeviceResourcePool::InitResource(&resource, [this]() { return m_log.Record(CallName("Resource", *this, "InitInternal")); });
    }

    ResultCode TestResourcePool::Init(MultiDevice::DeviceMask deviceMask)
    {
        // Set before the base call, because the callback passes m_descriptor on to each device
        // pool.
        m_descriptor.m_deviceMask = deviceMask;
        return ResourcePool::Init(deviceMask, [this, deviceMask]() {
            // Starts as success, so a pass that visits no device succeeds. After that it holds the
            // result of the last device visited.
            ResultCode result = ResultCode::Success;
            IterateDevices(deviceMask, [this, &result](int deviceIndex) {
                Ptr<TestDeviceResourcePool> devicePool(new TestDeviceResourcePool(m_log));
                // The slot is filled before the device pool is initialised, so a pool whose Init
                // fails is still stored here.
                m_deviceObjects[deviceIndex] = devicePool.get();
                result = devicePool->Init(*RHISystemInterface::Get()->GetDevice(deviceIndex), m_descriptor);
                return result == ResultCode::Success;
            });
            return result;
        });
    }

    ResultCode TestResourcePool::InitResource(TestResource& resource)
    {
        return ResourcePool::InitResource(&resource, [this, &resource]() {
            ResultCode result = ResultCode::Success;
            IterateDevices(GetDeviceMask(), [this, &resource, &result](int deviceIndex) {
                Ptr<TestDeviceResource> deviceResource(new TestDeviceResource(m_log));
                resource.SetDeviceResource(deviceIndex, deviceResource);
                // Needs the device pool that Init stored for this index, so the pool must be
                // initialised before its resources.
                result = GetDevicePool(deviceIndex)->InitResource(*deviceResource);
                return result == ResultCode::Success;
            });
            return result;
        });
    }
} // namespace VqTest::Rhi

namespace VQ::RHI
{
    Ptr<DeviceResourceView> ResourceViewCacheHelper<VqTest::Rhi::TestViewDescriptor>::CreateView(
        const DeviceResource& resource, const VqTest::Rhi::TestViewDescriptor& descriptor)
    {
        // An unchecked cast: this helper may only be given TestDeviceResource objects. The view
        // logs to the log of its resource.
        const auto& testResource = static_cast<const VqTest::Rhi::TestDeviceResource&>(resource);
        Ptr<VqTest::Rhi::TestDeviceResourceView> view(new VqTest::Rhi::TestDeviceResourceView(testResource.Log(), descriptor));
        if (view->Init(resource) != ResultCode::Success)
        {
            return nullptr;
        }
        // The result takes its own reference before the local Ptr lets go, so the view survives
        // the return.
        return view.get();
    }

    Ptr<ResourceView> ResourceViewCacheHelper<VqTest::Rhi::TestViewDescriptor>::CreateView(
        const Resource& resource, const VqTest::Rhi::TestViewDescriptor& descriptor)
    {
        return new VqTest::Rhi::TestResourceView(resource, descriptor);
    }
} // namespace VQ::RHI

#include <Lumora/RHI/MultiDeviceObject.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <algorithm>
#include <string>

namespace VQ::RHI
{
    MultiDeviceObject::MultiDeviceObject() = default;

    MultiDeviceObject::~MultiDeviceObject() = default;

    int MultiDeviceObject::GetDeviceCount()
    {
        RHISystemInterface* system = RHISystemInterface::Get();
        VQ_Assert(system != nullptr, "Multi-device objects need a registered RHI system.");
        return system != nullptr ? system->GetDeviceCount() : 0;
    }

    bool MultiDeviceObject::ValidateDeviceMask(MultiDevice::DeviceMask deviceMask, const char* window)
    {
        VQ_Error(window, deviceMask != 0, "A start on no device is refused: the device mask is 0.");
        return deviceMask != 0;
    }

    bool MultiDeviceObject::ValidateNamesPresentDevice(MultiDevice::DeviceMask deviceMask, const char* window)
    {
        const int deviceCount = GetDeviceCount();
        const MultiDevice::DeviceMask present =
            deviceCount >= 32 ? MultiDevice::AllDevices : (MultiDevice::DeviceMask(1) << std::max(deviceCount, 0)) - 1;
        if (deviceMask != 0 && (deviceMask & present) == 0)
        {
            VQ_Error(window, false, "The device mask 0x%x names none of the system's %d devices.", static_cast<unsigned>(deviceMask), deviceCount);
            return false;
        }
        return true;
    }

    void MultiDeviceObject::Init(MultiDevice::DeviceMask deviceMask)
    {
        m_deviceMask = deviceMask;
    }

    void MultiDeviceObject::Shutdown()
    {
        m_deviceMask = 0;
        // Let go of outside the map: each release runs the back end's code, which may ask this object for its
        // shut-down again, for its device objects, or for a start with new ones, while the map is being cleared.
        decltype(m_deviceObjects) released;
        released.swap(m_deviceObjects);
        released.clear();
    }

    VQStd::vector<std::pair<int, Ptr<DeviceObject>>> MultiDeviceObject::DeviceObjectsInOrder() const
    {
        VQStd::vector<std::pair<int, Ptr<DeviceObject>>> ordered(m_deviceObjects.begin(), m_deviceObjects.end());
        std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return ordered;
    }

    void MultiDeviceObject::SetNameInternal(std::string_view name)
    {
        // Each device object's name hook is the back end's code: it may stop this object or start it again on other
        // devices. The walk goes over references of its own, so no device object is let go inside its own naming
        // and the map may change under it.
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            if (deviceObject)
            {
                std::string deviceName(name);
                deviceName += std::to_string(deviceIndex);
                deviceObject->SetName(Name(deviceName));
            }
        }
    }
} // namespace VQ::RHI

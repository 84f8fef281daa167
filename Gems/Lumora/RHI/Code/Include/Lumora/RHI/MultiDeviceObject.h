#pragma once
// One logical hardware object spread over several devices: it carries a device
// mask (bit i for device index i, 0 while uninitialised) and one device object
// per set bit, which the derived class creates through the Factory while it
// initialises. Operations are forwarded to the device objects in ascending
// device order through IterateDevices. A name given to the object reaches each
// device object as the name followed by its decimal device index.

#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/containers.h>

namespace VQ::RHI
{
    class MultiDeviceObject : public Object
    {
    public:
        VQ_RTTI(MultiDeviceObject, "{6A1F3B9E-0C74-4D8B-A6E5-93D1C2B7F418}", Object);

        ~MultiDeviceObject() override;

        //! True while the mask is not 0.
        bool IsInitialized() const { return m_deviceMask != 0; }

        MultiDevice::DeviceMask GetDeviceMask() const { return m_deviceMask; }

        //! How many device objects are stored (not always one per bit of the mask while a pool changes it).
        size_t GetDeviceObjectCount() const { return m_deviceObjects.size(); }

        //! The number of devices of the registered RHI system; 0, with an
        //! assertion, when none is registered.
        static int GetDeviceCount();

        //! Calls callback(deviceIndex) for every set bit below the device count,
        //! in ascending order, until it returns false. Bits at or above the count
        //! are ignored; a mask of 0 is reported and visits nothing.
        template<class Callback>
        static void IterateDevices(MultiDevice::DeviceMask deviceMask, Callback&& callback)
        {
            VQ_Error("RPI::MultiDeviceObject::IterateDevices", deviceMask != 0,
                "Device mask is not initialized with a valid value.");
            const int deviceCount = GetDeviceCount();
            for (int deviceIndex = 0; deviceIndex < deviceCount && deviceIndex < 32; ++deviceIndex)
            {
                if ((deviceMask & (MultiDevice::DeviceMask(1) << deviceIndex)) != 0)
                {
                    if (!callback(deviceIndex))
                    {
                        return;
                    }
                }
            }
        }

        //! The device object stored for the index, as the device class the derived
        //! class stored there (unchecked); null, with an error, when none is stored.
        template<class T>
        Ptr<T> GetDeviceObject(int deviceIndex) const
        {
            const auto found = m_deviceObjects.find(deviceIndex);
            if (found == m_deviceObjects.end())
            {
                VQ_Error("MultiDeviceObject", false, "No DeviceObject found for device index %d\n", deviceIndex);
                return nullptr;
            }
            return Ptr<T>(static_cast<T*>(found->second.get()));
        }

        //! False, with an error naming the caller, for a mask of 0. A start on no device starts nothing, so the
        //! starts ask this before they change anything: the object stays as it was and the caller is told.
        static bool ValidateDeviceMask(MultiDevice::DeviceMask deviceMask, const char* window);

        //! False, with an error naming the caller, for a mask that is not 0 but names none of the system's devices:
        //! the walk over such a mask visits nothing, so a start on it would make no device object and still count
        //! as started. A mask naming some present devices (all devices, say) is true.
        static bool ValidateNamesPresentDevice(MultiDevice::DeviceMask deviceMask, const char* window);

        //! Stores the mask; device objects are created by the derived class.
        //! Called by derived classes and, for their resources, by pools.
        void Init(MultiDevice::DeviceMask deviceMask);

        //! Sets the mask to 0 and drops every device object reference; a device
        //! object nobody else holds is shut down and deleted by its release.
        void Shutdown() override;

    protected:
        MultiDeviceObject();

        //! The stored device objects in ascending device order, so that per-device
        //! steps run, stop and report in the same order on every run.
        VQStd::vector<std::pair<int, Ptr<DeviceObject>>> DeviceObjectsInOrder() const;

        void SetNameInternal(std::string_view name) override;

        VQStd::unordered_map<int, Ptr<DeviceObject>> m_deviceObjects;

    private:
        MultiDevice::DeviceMask m_deviceMask = 0;
    };
} // namespace VQ::RHI

#pragma once
// A hardware object bound to exactly one Device: every device-level class
// (resources, pools, views, fences, pipeline states, queues) derives from it,
// and a back end creates them through the Factory. The object holds a counted
// reference to its device from Init until Shutdown; nothing points back from
// the device or from a multi-device owner.

#include <Lumora/RHI/Object.h>

namespace VQ::RHI
{
    class Device;

    class DeviceObject : public Object
    {
    public:
        VQ_RTTI(DeviceObject, "{17D34F71-944C-4AF4-ABD1-5AA6C2C4A9F5}", Object);

        ~DeviceObject() override;

        //! True from Init until Shutdown.
        bool IsInitialized() const;

        //! The bound device; on an uninitialised object the null-pointer assertion is raised.
        Device& GetDevice() const;

        //! Binds the object to the device, dropping any device bound before.
        //! Called by derived classes and, for their resources, by pools.
        void Init(Device& device);

        //! Drops the device. Derived classes that override it call it last.
        void Shutdown() override;

    protected:
        DeviceObject();

    private:
        Ptr<Device> m_device;
    };
} // namespace VQ::RHI

/*
 * The stored device pointer doubles as the initialised state: Init sets it, Shutdown clears it,
 * and GetDevice dereferences it unchecked, so it needs an initialised object.
 */
#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/DeviceObject.h>

namespace VQ::RHI
{
    DeviceObject::DeviceObject() = default;

    DeviceObject::~DeviceObject() = default;

    bool DeviceObject::IsInitialized() const
    {
        return m_device != nullptr;
    }

    Device& DeviceObject::GetDevice() const
    {
        return *m_device;
    }

    void DeviceObject::Init(Device& device)
    {
        m_device = &device;
    }

    void DeviceObject::Shutdown()
    {
        m_device = nullptr;
    }
} // namespace VQ::RHI

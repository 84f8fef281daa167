#pragma once
// A fence on every device of a mask: one DeviceFence per device, created
// through the back-end factory. With a cross-device index, that device's fence
// is made first and the other devices' fences share its signal, so resetting
// it resets them all. Waits are per device: wait on GetDeviceFence(index).

#include <Lumora/RHI/DeviceFence.h>
#include <Lumora/RHI/MultiDeviceObject.h>

#include <optional>

namespace VQ::RHI
{
    class Fence : public MultiDeviceObject
    {
    public:
        VQ_RTTI(Fence, "{5FF150A4-2C1E-4EC6-AE36-8EBD1CE22C31}", MultiDeviceObject);

        Fence() = default;

        //! Creates and initialises the device fences; when one fails none is kept,
        //! the mask goes back to 0 and that failure is returned.
        ResultCode Init(MultiDevice::DeviceMask deviceMask, FenceState initialState, bool usedForCrossDevice = false,
            std::optional<int> crossDeviceIndex = std::nullopt);

        //! Forgets the cross-device source with the device fences: a later call must not look for a source that went.
        void Shutdown() override
        {
            MultiDeviceObject::Shutdown();
            m_crossDeviceIndex.reset();
        }

        //! Signals every device fence in device order.
        ResultCode SignalOnCpu();
        //! Resets the cross-device source alone, or every device fence.
        ResultCode Reset();

        Ptr<DeviceFence> GetDeviceFence(int deviceIndex) const { return GetDeviceObject<DeviceFence>(deviceIndex); }

        bool ValidateIsInitialized() const;

    private:
        std::optional<int> m_crossDeviceIndex;
    };
} // namespace VQ::RHI

#pragma once
// A pipeline state over several devices: one DevicePipelineState per device,
// made through the factory. PreInitialize creates the device states without
// compiling them, so that the object can be shared (published in the
// pipeline-state cache) before Init compiles it. Init compiles on the devices
// of the mask that the library (when given) also has; a failure leaves the
// mask empty and the device states for Shutdown to release.

#include <Lumora/RHI/DevicePipelineState.h>
#include <Lumora/RHI/MultiDeviceObject.h>
#include <Lumora/RHI/PipelineStateDescriptor.h>

namespace VQ::RHI
{
    class PipelineLibrary;

    class PipelineState : public MultiDeviceObject
    {
    public:
        VQ_RTTI(PipelineState, "{77B85640-C2E2-4312-AD67-68FED421F84E}", MultiDeviceObject);

        PipelineState() = default;

        //! Creates a device state for every device of the mask (replacing any); the mask stays empty. Does nothing
        //! on a started state.
        void PreInitialize(MultiDevice::DeviceMask deviceMask);

        ResultCode Init(MultiDevice::DeviceMask deviceMask, const PipelineStateDescriptor& descriptor, PipelineLibrary* pipelineLibrary = nullptr);

        //! Count until initialised.
        PipelineStateType GetType() const { return m_type; }

        Ptr<DevicePipelineState> GetDevicePipelineState(int deviceIndex) const { return GetDeviceObject<DevicePipelineState>(deviceIndex); }

        bool ValidateNotInitialized() const;

        //! Releases every device state, also those of a state never initialised.
        void Shutdown() override;

    private:
        PipelineStateType m_type = PipelineStateType::Count;
    };
} // namespace VQ::RHI

#pragma once
// A compiled pipeline state on one device, compiled by the back end from a
// draw, dispatch or ray-tracing descriptor, optionally through a pipeline
// library. Under validation Init refuses a state that is initialised, and a
// draw descriptor whose stream layout is not finalised, whose subpass index is
// out of range, or whose depth-stencil, render-target, subpass-input or
// resolve formats are missing or mismatched (each reported as an error).

#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI/PipelineStateDescriptor.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

namespace VQ::RHI
{
    class DevicePipelineLibrary;

    class DevicePipelineState : public DeviceObject
    {
    public:
        VQ_RTTI(DevicePipelineState, "{4A9E27D3-0B61-4C85-9F3E-B7128D6A0C54}", DeviceObject);

        ResultCode Init(Device& device, const PipelineStateDescriptorForDraw& descriptor, DevicePipelineLibrary* pipelineLibrary = nullptr);
        ResultCode Init(Device& device, const PipelineStateDescriptorForDispatch& descriptor, DevicePipelineLibrary* pipelineLibrary = nullptr);
        ResultCode Init(Device& device, const PipelineStateDescriptorForRayTracing& descriptor, DevicePipelineLibrary* pipelineLibrary = nullptr);

        //! The descriptor kind of the last successful Init; Count before.
        PipelineStateType GetType() const { return m_type; }

        bool ValidateNotInitialized() const;

        void Shutdown() override;

    protected:
        DevicePipelineState() = default;

    private:
        bool ValidateDrawDescriptor(const PipelineStateDescriptorForDraw& descriptor) const;
        ResultCode Finish(ResultCode result, Device& device, PipelineStateType type);

        virtual ResultCode InitInternal(Device& device, const PipelineStateDescriptorForDraw& descriptor, DevicePipelineLibrary* pipelineLibrary) = 0;
        virtual ResultCode InitInternal(Device& device, const PipelineStateDescriptorForDispatch& descriptor, DevicePipelineLibrary* pipelineLibrary) = 0;
        virtual ResultCode InitInternal(Device& device, const PipelineStateDescriptorForRayTracing& descriptor, DevicePipelineLibrary* pipelineLibrary) = 0;
        virtual void ShutdownInternal() = 0;

        PipelineStateType m_type = PipelineStateType::Count;
    };
} // namespace VQ::RHI

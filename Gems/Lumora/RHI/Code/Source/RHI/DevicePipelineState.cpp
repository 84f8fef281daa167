#include <Lumora/RHI/DevicePipelineState.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    namespace
    {
        constexpr const char* Window = "DevicePipelineState";
    }

    bool DevicePipelineState::ValidateNotInitialized() const
    {
        // With validation on or off: the back end would compile again over the live state, which its single
        // release never frees, and the state would change its type and device under its users.
        if (IsInitialized())
        {
            VQ_Error(Window, false, "DevicePipelineState already initialized!");
            return false;
        }
        return true;
    }

    bool DevicePipelineState::ValidateDrawDescriptor(const PipelineStateDescriptorForDraw& descriptor) const
    {
        bool valid = true;
        if (!descriptor.m_inputStreamLayout.IsFinalized())
        {
            VQ_Error(Window, false, "InputStreamLayout is not finalized!");
            valid = false;
        }

        const RenderAttachmentConfiguration& attachments = descriptor.m_renderAttachmentConfiguration;
        const uint32_t subpassCount = attachments.m_renderAttachmentLayout.m_subpassCount;
        if (attachments.m_subpassIndex >= subpassCount)
        {
            VQ_Error(Window, false, "Invalid subpassIndex %d. SubpassCount is %d.", attachments.m_subpassIndex, subpassCount);
            return false;
        }

        const DepthStencilState& depthStencil = descriptor.m_renderStates.m_depthStencilState;
        if ((depthStencil.m_depth.m_enable != 0 || depthStencil.m_stencil.m_enable != 0) && attachments.GetDepthStencilFormat() == Format::Unknown)
        {
            VQ_Error(Window, false, "Depth-stencil format is not set.");
            valid = false;
        }
        const uint32_t renderTargetCount = attachments.GetRenderTargetCount();
        for (uint32_t i = 0; i < renderTargetCount; ++i)
        {
            if (attachments.GetRenderTargetFormat(i) == Format::Unknown)
            {
                VQ_Error(Window, false, "Rendertarget attachment %d format is not set.", i);
                valid = false;
            }
        }
        for (uint32_t i = 0; i < attachments.GetSubpassInputCount(); ++i)
        {
            if (attachments.GetSubpassInputFormat(i) == Format::Unknown)
            {
                VQ_Error(Window, false, "Subpass input attachment %d format is not set.", i);
                valid = false;
            }
        }
        for (uint32_t i = 0; i < renderTargetCount; ++i)
        {
            if (attachments.DoesRenderTargetResolve(i) && attachments.GetRenderTargetResolveFormat(i) != attachments.GetRenderTargetFormat(i))
            {
                VQ_Error(Window, false, "Invalid resolve format for attachment %d.", i);
                valid = false;
            }
        }
        return valid;
    }

    ResultCode DevicePipelineState::Finish(ResultCode result, Device& device, PipelineStateType type)
    {
        if (result != ResultCode::Success)
        {
            return result;
        }
        m_type = type;
        DeviceObject::Init(device);
        return ResultCode::Success;
    }

    ResultCode DevicePipelineState::Init(Device& device, const PipelineStateDescriptorForDraw& descriptor, DevicePipelineLibrary* pipelineLibrary)
    {
        if (!ValidateNotInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (Validation::s_isEnabled && !ValidateDrawDescriptor(descriptor))
        {
            return ResultCode::InvalidOperation;
        }
        return Finish(InitInternal(device, descriptor, pipelineLibrary), device, PipelineStateType::Draw);
    }

    ResultCode DevicePipelineState::Init(Device& device, const PipelineStateDescriptorForDispatch& descriptor, DevicePipelineLibrary* pipelineLibrary)
    {
        if (!ValidateNotInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        return Finish(InitInternal(device, descriptor, pipelineLibrary), device, PipelineStateType::Dispatch);
    }

    ResultCode DevicePipelineState::Init(Device& device, const PipelineStateDescriptorForRayTracing& descriptor, DevicePipelineLibrary* pipelineLibrary)
    {
        if (!ValidateNotInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        return Finish(InitInternal(device, descriptor, pipelineLibrary), device, PipelineStateType::RayTracing);
    }

    void DevicePipelineState::Shutdown()
    {
        if (IsInitialized())
        {
            ShutdownInternal();
            DeviceObject::Shutdown();
        }
    }
} // namespace VQ::RHI

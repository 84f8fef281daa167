#include <Lumora/RHI/DeviceRayTracingPipelineState.h>
#include <Lumora/RHI/Factory.h>

namespace VQ::RHI
{
    Ptr<DeviceRayTracingPipelineState> DeviceRayTracingPipelineState::CreateRHIRayTracingPipelineState()
    {
        Ptr<DeviceRayTracingPipelineState> pipelineState = Factory::Get().CreateRayTracingPipelineState();
        VQ_Error("DeviceRayTracingPipelineState", pipelineState, "Failed to create RHI::DeviceRayTracingPipelineState");
        return pipelineState;
    }

    ResultCode DeviceRayTracingPipelineState::Init(Device& device, const DeviceRayTracingPipelineStateDescriptor* descriptor)
    {
        // The back end would compile its state again over the live one, which its single release never frees.
        if (IsInitialized())
        {
            VQ_Error("DeviceRayTracingPipelineState", false, "The ray tracing pipeline state is already initialized.");
            return ResultCode::InvalidOperation;
        }
        m_configuration = descriptor->m_configuration;
        m_shaderLibraries = descriptor->m_shaderLibraries;
        m_hitGroups = descriptor->m_hitGroups;
        m_pipelineState = descriptor->m_pipelineState;
        const ResultCode result = InitInternal(device, descriptor);
        if (result != ResultCode::Success)
        {
            return result;
        }
        DeviceObject::Init(device);
        return ResultCode::Success;
    }

    void DeviceRayTracingPipelineState::Shutdown()
    {
        // The last release shuts every object down, also one that was never initialized or was already shut down:
        // the back end frees its state only for an initialized one, and only once.
        if (!IsInitialized())
        {
            return;
        }
        ShutdownInternal();
        DeviceObject::Shutdown();
    }
} // namespace VQ::RHI

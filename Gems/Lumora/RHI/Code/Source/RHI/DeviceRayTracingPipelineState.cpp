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
        ShutdownInternal();
        DeviceObject::Shutdown();
    }
} // namespace VQ::RHI

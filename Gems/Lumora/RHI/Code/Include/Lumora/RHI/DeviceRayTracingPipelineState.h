#pragma once
// A ray-tracing pipeline state compiled by the back end on one device from a
// device copy of its descriptor.

#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI/RayTracingPipelineStateDescriptor.h>

#include <Lumora/RHI.Reflect/ResultCode.h>

namespace VQ::RHI
{
    class DeviceRayTracingPipelineState : public DeviceObject
    {
    public:
        //! A new back-end object from the factory; empty, with an error, when it gives none.
        static Ptr<DeviceRayTracingPipelineState> CreateRHIRayTracingPipelineState();

        //! Keeps a copy of the description (also when the back end fails) and compiles it.
        ResultCode Init(Device& device, const DeviceRayTracingPipelineStateDescriptor* descriptor);
        void Shutdown() override;

        const RayTracingConfiguration& GetConfiguration() const { return m_configuration; }
        const VQStd::vector<RayTracingShaderLibrary>& GetShaderLibraries() const { return m_shaderLibraries; }
        const VQStd::vector<RayTracingHitGroup>& GetHitGroups() const { return m_hitGroups; }
        const DevicePipelineState* GetPipelineState() const { return m_pipelineState; }

    protected:
        virtual ResultCode InitInternal(Device& device, const DeviceRayTracingPipelineStateDescriptor* descriptor) = 0;
        virtual void ShutdownInternal() = 0;

    private:
        RayTracingConfiguration m_configuration;
        VQStd::vector<RayTracingShaderLibrary> m_shaderLibraries;
        VQStd::vector<RayTracingHitGroup> m_hitGroups;
        const DevicePipelineState* m_pipelineState = nullptr;
    };
} // namespace VQ::RHI

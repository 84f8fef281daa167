#pragma once
// What a ray-tracing pipeline state is compiled from: three configuration
// values the back end reads, shader libraries that each contribute shaders in
// one role (ray generation, miss, callable, closest hit, any hit,
// intersection), hit groups that combine a closest-hit, an any-hit and an
// intersection shader under one name, and the global pipeline state of the
// ray-tracing work. Entries are only appended; a device's copy refers to the
// global state's device pipeline state of that device.

#include <Lumora/RHI/PipelineStateDescriptorForRayTracing.h>

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <array>

namespace VQ::RHI
{
    class DevicePipelineState;
    class PipelineState;

    struct RayTracingConfiguration
    {
        uint32_t m_maxPayloadSize = 0;
        uint32_t m_maxAttributeSize = 0;
        uint32_t m_maxRecursionDepth = 0;
    };

    struct RayTracingShaderLibrary
    {
        PipelineStateDescriptorForRayTracing m_descriptor;
        VQ::Name m_rayGenerationShaderName;
        VQ::Name m_missShaderName;
        VQ::Name m_callableShaderName;
        VQ::Name m_closestHitShaderName;
        VQ::Name m_anyHitShaderName;
        VQ::Name m_intersectionShaderName;
    };

    struct RayTracingHitGroup
    {
        VQ::Name m_hitGroupName;
        VQ::Name m_closestHitShaderName;
        VQ::Name m_anyHitShaderName;
        VQ::Name m_intersectionShaderName;
    };

    struct DeviceRayTracingPipelineStateDescriptor
    {
        RayTracingConfiguration m_configuration;
        VQStd::vector<RayTracingShaderLibrary> m_shaderLibraries;
        VQStd::vector<RayTracingHitGroup> m_hitGroups;
        //! Not owned.
        const DevicePipelineState* m_pipelineState = nullptr;
    };

    struct RayTracingPipelineStateDescriptor
    {
        //! Each appends one library entry with the shader of that role named and the other five empty.
        void AddRayGenerationShaderLibrary(const PipelineStateDescriptorForRayTracing& descriptor, const VQ::Name& shaderName);
        void AddMissShaderLibrary(const PipelineStateDescriptorForRayTracing& descriptor, const VQ::Name& shaderName);
        void AddCallableShaderLibrary(const PipelineStateDescriptorForRayTracing& descriptor, const VQ::Name& shaderName);
        void AddClosestHitShaderLibrary(const PipelineStateDescriptorForRayTracing& descriptor, const VQ::Name& shaderName);
        void AddAnyHitShaderLibrary(const PipelineStateDescriptorForRayTracing& descriptor, const VQ::Name& shaderName);
        void AddIntersectionShaderLibrary(const PipelineStateDescriptorForRayTracing& descriptor, const VQ::Name& shaderName);

        void AddHitGroup(const VQ::Name& hitGroupName, const VQ::Name& closestHitShaderName);
        void AddHitGroup(const VQ::Name& hitGroupName, const VQ::Name& closestHitShaderName, const VQ::Name& intersectionShaderName);

        //! The device's copy; asserts (and goes on) when there is no global pipeline state.
        DeviceRayTracingPipelineStateDescriptor GetDeviceRayTracingPipelineStateDescriptor(int deviceIndex) const;

        RayTracingConfiguration m_configuration;
        VQStd::vector<RayTracingShaderLibrary> m_shaderLibraries;
        VQStd::vector<RayTracingHitGroup> m_hitGroups;
        //! Not owned.
        const PipelineState* m_pipelineState = nullptr;
    };
} // namespace VQ::RHI

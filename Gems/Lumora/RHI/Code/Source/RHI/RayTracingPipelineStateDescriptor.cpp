/*
 * Gathers the parts of a ray tracing pipeline and turns them into a descriptor for one device.
 * Each Add call appends one entry without looking for duplicates, so the lists keep the order of
 * the calls. RayTracingPipelineState::Init stores the descriptor it is given and asks that stored
 * one for a device version for each device it visits, so entries added to the caller's descriptor
 * afterwards do not reach it.
 */
#include <Lumora/RHI/PipelineState.h>
#include <Lumora/RHI/RayTracingPipelineStateDescriptor.h>

namespace VQ::RHI
{
    namespace
    {
        // The reference points into the vector and is good only until the next library is added,
        // since growth may move the elements. Callers use it at once to set the one shader name of
        // their stage; the other names keep their defaults.
        RayTracingShaderLibrary& AddLibrary(VQStd::vector<RayTracingShaderLibrary>& libraries, const PipelineStateDescriptorForRayTracing& descriptor)
        {
            RayTracingShaderLibrary& library = libraries.emplace_back();
            library.m_descriptor = descriptor;
            return library;
        }
    } // namespace

    // Adding the same descriptor for two ray generation shaders gives two libraries, each with one
    // name.
    void RayTracingPipelineStateDescriptor::AddRayGenerationShaderLibrary(const PipelineStateDescriptorForRayTracing& descriptor, const VQ::Name& shaderName)
    {
        AddLibrary(m_shaderLibraries, descriptor).m_rayGenerationShaderName = shaderName;
    }

    void RayTracingPipelineStateDescriptor::AddMissShaderLibrary(const PipelineStateDescriptorForRayTracing& descriptor, const VQ::Name& shaderName)
    {
        AddLibrary(m_shaderLibraries, descriptor).m_missShaderName = shaderName;
    }

    void RayTracingPipelineStateDescriptor::AddCallableShaderLibrary(const PipelineStateDescriptorForRayTracing& descriptor, const VQ::Name& shaderName)
    {
        AddLibrary(m_shaderLibraries, descriptor).m_callableShaderName = shaderName;
    }

    void RayTracingPipelineStateDescriptor::AddClosestHitShaderLibrary(const PipelineStateDescriptorForRayTracing& descriptor, const VQ::Name& shaderName)
    {
        AddLibrary(m_shaderLibraries, descriptor).m_closestHitShaderName = shaderName;
    }

    void RayTracingPipelineStateDescriptor::AddAnyHitShaderLibrary(const PipelineStateDescriptorForRayTracing& descriptor, const VQ::Name& shaderName)
    {
        AddLibrary(m_shaderLibraries, descriptor).m_anyHitShaderName = shaderName;
    }

    void RayTracingPipelineStateDescriptor::AddIntersectionShaderLibrary(const PipelineStateDescriptorForRayTracing& descriptor, const VQ::Name& shaderName)
    {
        AddLibrary(m_shaderLibraries, descriptor).m_intersectionShaderName = shaderName;
    }

    // For a hit group without an intersection shader: that name keeps its default.
    void RayTracingPipelineStateDescriptor::AddHitGroup(const VQ::Name& hitGroupName, const VQ::Name& closestHitShaderName)
    {
        RayTracingHitGroup& hitGroup = m_hitGroups.emplace_back();
        hitGroup.m_hitGroupName = hitGroupName;
        hitGroup.m_closestHitShaderName = closestHitShaderName;
    }

    void RayTracingPipelineStateDescriptor::AddHitGroup(
        const VQ::Name& hitGroupName, const VQ::Name& closestHitShaderName, const VQ::Name& intersectionShaderName)
    {
        RayTracingHitGroup& hitGroup = m_hitGroups.emplace_back();
        hitGroup.m_hitGroupName = hitGroupName;
        hitGroup.m_closestHitShaderName = closestHitShaderName;
        hitGroup.m_intersectionShaderName = intersectionShaderName;
    }

    DeviceRayTracingPipelineStateDescriptor RayTracingPipelineStateDescriptor::GetDeviceRayTracingPipelineStateDescriptor(int deviceIndex) const
    {
        VQ_Assert(m_pipelineState != nullptr, "No PipelineState available\n");
        DeviceRayTracingPipelineStateDescriptor descriptor;
        descriptor.m_configuration = m_configuration;
        descriptor.m_shaderLibraries = m_shaderLibraries;
        descriptor.m_hitGroups = m_hitGroups;
        // Tested again because an assert may be compiled out or passed over. The descriptor then
        // goes out with its libraries and hit groups but without a pipeline state.
        if (m_pipelineState != nullptr)
        {
            descriptor.m_pipelineState = m_pipelineState->GetDevicePipelineState(deviceIndex).get();
        }
        return descriptor;
    }
} // namespace VQ::RHI

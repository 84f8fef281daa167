#pragma once
// What a ray-tracing shader table holds: for ray generation, misses and each
// hit group a record that names the shader (or hit group) of the pipeline
// state to run and may carry a shader resource group of its own. Hit-group
// records carry a caller's key by which they are removed in bulk. A device's
// copy refers to the pipeline state's and the groups' objects of that device.

#include <Lumora/RHI/DeviceRayTracingPipelineState.h>
#include <Lumora/RHI/Ptr.h>

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <list>
#include <memory>

namespace VQ::RHI
{
    class DeviceRayTracingPipelineState;
    class DeviceShaderResourceGroup;
    class RayTracingPipelineState;
    class ShaderResourceGroup;

    struct RayTracingShaderTableRecord
    {
        explicit RayTracingShaderTableRecord(const VQ::Name& shaderExportName)
            : m_shaderExportName(shaderExportName)
        {
        }

        VQ::Name m_shaderExportName;
        //! Not owned.
        const ShaderResourceGroup* m_shaderResourceGroup = nullptr;
        uint32_t m_key = 0xFFFFFFFFu;
    };

    struct DeviceRayTracingShaderTableRecord
    {
        VQ::Name m_shaderExportName;
        //! Not owned.
        const DeviceShaderResourceGroup* m_shaderResourceGroup = nullptr;
        uint32_t m_key = 0xFFFFFFFFu;
    };

    struct DeviceRayTracingShaderTableDescriptor
    {
        void RemoveHitGroupRecords(uint32_t key);

        VQ::Name m_name;
        Ptr<DeviceRayTracingPipelineState> m_rayTracingPipelineState;
        std::list<DeviceRayTracingShaderTableRecord> m_rayGenerationRecord;
        std::list<DeviceRayTracingShaderTableRecord> m_missRecords;
        std::list<DeviceRayTracingShaderTableRecord> m_callableRecords;
        std::list<DeviceRayTracingShaderTableRecord> m_hitGroupRecords;
    };

    struct RayTracingShaderTableDescriptor
    {
        void RemoveHitGroupRecords(uint32_t key);

        //! The device's copy; more than one ray-generation record is reported and converted all the same.
        std::shared_ptr<DeviceRayTracingShaderTableDescriptor> GetDeviceRayTracingShaderTableDescriptor(int deviceIndex) const;

        VQ::Name m_name;
        Ptr<RayTracingPipelineState> m_rayTracingPipelineState;
        std::list<RayTracingShaderTableRecord> m_rayGenerationRecord;
        std::list<RayTracingShaderTableRecord> m_missRecords;
        std::list<RayTracingShaderTableRecord> m_hitGroupRecords;
    };
} // namespace VQ::RHI

/*
 * Converts the records of a shader table into a descriptor for one device. The conversion copies
 * the records in order and swaps the pipeline state and the shader resource groups for those of
 * the device asked for. RayTracingShaderTable::Build asks for one per device table, and each
 * result has lists of its own, so a later removal on either side leaves the other unchanged.
 */
#include <Lumora/RHI/RayTracingPipelineState.h>
#include <Lumora/RHI/RayTracingShaderTableDescriptor.h>
#include <Lumora/RHI/ShaderResourceGroup.h>

namespace VQ::RHI
{
    namespace
    {
        void AppendConverted(std::list<DeviceRayTracingShaderTableRecord>& into, const std::list<RayTracingShaderTableRecord>& records,
            int deviceIndex, bool keepKeys)
        {
            for (const RayTracingShaderTableRecord& record : records)
            {
                DeviceRayTracingShaderTableRecord& converted = into.emplace_back();
                converted.m_shaderExportName = record.m_shaderExportName;
                if (record.m_shaderResourceGroup != nullptr)
                {
                    converted.m_shaderResourceGroup = record.m_shaderResourceGroup->GetDeviceShaderResourceGroup(deviceIndex).get();
                }
                if (keepKeys)
                {
                    converted.m_key = record.m_key;
                }
            }
        }
    } // namespace

    // Removes every record with the key, not just the first: from keys 7, 9, 7, removing 7 leaves
    // only 9. A key that no record has changes nothing.
    void RayTracingShaderTableDescriptor::RemoveHitGroupRecords(uint32_t key)
    {
        m_hitGroupRecords.remove_if([key](const RayTracingShaderTableRecord& record) { return record.m_key == key; });
    }

    void DeviceRayTracingShaderTableDescriptor::RemoveHitGroupRecords(uint32_t key)
    {
        m_hitGroupRecords.remove_if([key](const DeviceRayTracingShaderTableRecord& record) { return record.m_key == key; });
    }

    std::shared_ptr<DeviceRayTracingShaderTableDescriptor> RayTracingShaderTableDescriptor::GetDeviceRayTracingShaderTableDescriptor(int deviceIndex) const
    {
        VQ_Assert(m_rayGenerationRecord.size() <= 1, "Only one ray generation record is allowed");
        auto descriptor = std::make_shared<DeviceRayTracingShaderTableDescriptor>();
        // Without a pipeline state the name is left out too, but the records are still converted.
        if (m_rayTracingPipelineState)
        {
            descriptor->m_name = m_name;
            descriptor->m_rayTracingPipelineState = m_rayTracingPipelineState->GetDeviceObject<DeviceRayTracingPipelineState>(deviceIndex);
        }
        AppendConverted(descriptor->m_rayGenerationRecord, m_rayGenerationRecord, deviceIndex, false);
        AppendConverted(descriptor->m_missRecords, m_missRecords, deviceIndex, false);
        // Only hit group records keep their key, since the device descriptor's own
        // RemoveHitGroupRecords selects by it.
        AppendConverted(descriptor->m_hitGroupRecords, m_hitGroupRecords, deviceIndex, true);
        return descriptor;
    }
} // namespace VQ::RHI

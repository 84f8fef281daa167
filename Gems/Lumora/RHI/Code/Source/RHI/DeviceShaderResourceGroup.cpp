#include <Lumora/RHI/DeviceShaderResourceGroup.h>

namespace VQ::RHI
{
    DeviceShaderResourceGroup::DeviceShaderResourceGroup(uint32_t resourceTypeIterationLimit)
        : m_resourceTypeIterationLimit(resourceTypeIterationLimit)
    {
    }

    void DeviceShaderResourceGroup::ResetResourceTypeIteration(ResourceType resourceType)
    {
        const auto index = static_cast<uint32_t>(resourceType);
        if (index < ResourceTypeCount)
        {
            m_resourceTypeIteration[index] = 0;
        }
    }

    void DeviceShaderResourceGroup::DisableCompilationForAllResourceTypes()
    {
        for (uint32_t type = 0; type < ResourceTypeCount; ++type)
        {
            const uint32_t bit = 1u << type;
            if ((m_rhiUpdateMask & bit) == 0)
            {
                continue;
            }
            if (m_resourceTypeIteration[type] >= m_resourceTypeIterationLimit)
            {
                m_rhiUpdateMask &= ~bit;
            }
            ++m_resourceTypeIteration[type];
        }
    }

    HashValue64 DeviceShaderResourceGroup::GetViewHash(const Name& shaderInputName)
    {
        return m_viewHash.try_emplace(shaderInputName, HashValue64(0)).first->second;
    }

    void DeviceShaderResourceGroup::UpdateViewHash(const Name& shaderInputName, HashValue64 viewHash)
    {
        m_viewHash.insert_or_assign(shaderInputName, viewHash);
    }

    void DeviceShaderResourceGroup::ReportMemoryUsage(MemoryStatisticsBuilder&) const
    {
    }

    void DeviceShaderResourceGroup::SetData(const DeviceShaderResourceGroupData& data)
    {
        m_data = data;
        const uint32_t updateMask = data.GetUpdateMask();
        m_rhiUpdateMask |= updateMask;
        for (uint32_t type = 0; type < ResourceTypeCount; ++type)
        {
            if ((updateMask & (1u << type)) != 0)
            {
                m_resourceTypeIteration[type] = 0;
            }
        }
    }
} // namespace VQ::RHI

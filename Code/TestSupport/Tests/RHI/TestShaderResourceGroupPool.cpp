/*
 * Reports a group compile to the call log and returns the log's answer as the compile's result;
 * while the log is not recording, it succeeds at once.
 */
#include <RHI/TestResources.h>
#include <RHI/TestShaderResourceGroup.h>

#include <string>

namespace VqTest::Rhi
{
    VQ::RHI::ResultCode TestDeviceShaderResourceGroupPool::CompileGroupInternal(
        VQ::RHI::DeviceShaderResourceGroup& group, const VQ::RHI::DeviceShaderResourceGroupData&)
    {
        if (!m_log.IsRecording())
        {
            return VQ::RHI::ResultCode::Success;
        }
        // One bit per resource type: types 0 and 1 enabled give 1 | 2 = 3.
        uint32_t mask = 0;
        for (uint32_t type = 0; type < VQ::RHI::DeviceShaderResourceGroup::ResourceTypeCount; ++type)
        {
            mask |= group.IsResourceTypeEnabledForCompilation(1u << type) ? (1u << type) : 0u;
        }
        return m_log.Record(CallName("SrgPool", *this, "CompileGroupInternal") + " " + std::to_string(mask));
    }
} // namespace VqTest::Rhi

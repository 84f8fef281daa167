#pragma once
// Shader resource groups of the test back end. The device group writes a
// changed resource type on limit + 1 compiles (2 unless told otherwise) and
// lets tests do what the group's pool does: give it data and queue it. The
// device pool records "SrgPool<device index>.CompileGroupInternal <mask>", the
// mask being the resource types the compile writes, and fails on request.

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/DeviceShaderResourceGroup.h>
#include <Lumora/RHI/DeviceShaderResourceGroupPool.h>
#include <Lumora/RHI/ShaderResourceGroup.h>

namespace VqTest::Rhi
{
    class TestDeviceShaderResourceGroup final : public VQ::RHI::DeviceShaderResourceGroup
    {
    public:
        VQ_RTTI(TestDeviceShaderResourceGroup, "{7A1C3E5F-9B6D-4F28-8C4A-2F5B7D9E1A36}", VQ::RHI::DeviceShaderResourceGroup);

        explicit TestDeviceShaderResourceGroup(uint32_t resourceTypeIterationLimit = 2)
            : DeviceShaderResourceGroup(resourceTypeIterationLimit)
        {
        }

        using DeviceShaderResourceGroup::GetResourceTypeIteration;
        using DeviceShaderResourceGroup::SetData;
        using DeviceShaderResourceGroup::SetQueuedForCompile;
    };

    class TestShaderResourceGroup final : public VQ::RHI::ShaderResourceGroup
    {
    public:
        VQ_RTTI(TestShaderResourceGroup, "{9C3E5A7B-1D8F-4A40-9E6C-4B7D9F1A3C58}", VQ::RHI::ShaderResourceGroup);

        //! What the group's pool does for each device.
        void SetDeviceGroup(int deviceIndex, const VQ::RHI::Ptr<TestDeviceShaderResourceGroup>& deviceGroup)
        {
            m_deviceObjects[deviceIndex] = deviceGroup.get();
        }
    };

    class TestDeviceShaderResourceGroupPool final : public VQ::RHI::DeviceShaderResourceGroupPool
    {
    public:
        explicit TestDeviceShaderResourceGroupPool(TestCallLog& log)
            : m_log(log)
        {
        }

    private:
        VQ::RHI::ResultCode CompileGroupInternal(
            VQ::RHI::DeviceShaderResourceGroup& group, const VQ::RHI::DeviceShaderResourceGroupData& groupData) override;

        TestCallLog& m_log;
    };
} // namespace VqTest::Rhi

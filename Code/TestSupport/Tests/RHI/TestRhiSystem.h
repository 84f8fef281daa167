#pragma once
// The test back end's RHI system: registered as the process's RHISystemInterface
// for its lifetime, with one device per adapter of the factory (created through
// the registered Factory and initialised with its index, as the real system
// does). Devices whose creation or initialisation fails are left out.

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <vector>

namespace VqTest::Rhi
{
    class TestRhiSystem final : public VQ::RHI::RHISystemInterface
    {
    public:
        TestRhiSystem();
        ~TestRhiSystem() override;
        TestRhiSystem(const TestRhiSystem&) = delete;
        TestRhiSystem& operator=(const TestRhiSystem&) = delete;

        VQ::RHI::Device* GetDevice(int deviceIndex) override;
        const VQ::RHI::Device* GetDevice(int deviceIndex) const override;
        int GetDeviceCount() const override { return static_cast<int>(m_devices.size()); }

    private:
        std::vector<VQ::RHI::Ptr<VQ::RHI::Device>> m_devices;
    };
} // namespace VqTest::Rhi

#pragma once
// A back end for tests of the hardware-interface system itself: adapters with
// a description, kind and vendor, and devices with the features a test gives
// them, mapped formats, and a log of their shutdown and bindless set-up.

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/PhysicalDevice.h>

#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

#include <RHI/TestFactory.h>

#include <functional>
#include <string>
#include <vector>

namespace RhiTest
{
    using namespace VQ::RHI;

    struct Adapter
    {
        std::string m_description;
        PhysicalDeviceType m_type = PhysicalDeviceType::Unknown;
        VendorId m_vendor = VendorId::Unknown;
    };

    class SystemTestAdapter final : public PhysicalDevice
    {
    public:
        explicit SystemTestAdapter(const Adapter& adapter)
        {
            m_descriptor.m_description = adapter.m_description.c_str();
            m_descriptor.m_type = adapter.m_type;
            m_descriptor.m_vendorId = adapter.m_vendor;
        }
    };

    //! A device with the features and limits a test gives it; it records its shutdown order.
    class SystemTestDevice final : public Device
    {
    public:
        SystemTestDevice(const DeviceFeatures& features, std::vector<std::string>& log)
            : m_log(log)
        {
            m_features = features;
            m_descriptor.m_platformLimitsDescriptor = PlatformLimitsDescriptor::Create().get();
        }

        void PrepareForShutdown() override
        {
            m_log.push_back("PrepareForShutdown " + std::to_string(GetDeviceIndex()) + " of " +
                std::string(GetPhysicalDevice().GetDescriptor().m_description.c_str()));
            if (m_onPrepareForShutdown)
            {
                m_onPrepareForShutdown();
            }
        }
        ResultCode InitBindlessSrgInternal(const BindlessSrgDescriptor&) override
        {
            m_log.push_back("InitBindlessSrg " + std::to_string(GetDeviceIndex()));
            return m_bindlessResult;
        }

        ResourceMemoryRequirements GetImageMemoryRequirements(const ImageDescriptor&) override { return {}; }
        ResourceMemoryRequirements GetBufferMemoryRequirements(const BufferDescriptor&) override { return {}; }
        std::chrono::microseconds TimestampTicksToMicroseconds(uint64_t, HardwareQueueClass) const override { return {}; }

        //! The device uses nearest for format, and nearest has the capabilities.
        void MapFormat(Format format, Format nearest, FormatCapabilities capabilities)
        {
            m_nearestSupportedFormats[static_cast<size_t>(format)] = nearest;
            m_formatsCapabilities[static_cast<size_t>(nearest)] = capabilities;
        }

        ResultCode m_bindlessResult = ResultCode::Success;
        //! Run by the back end's shutdown step, after it is logged: code of the back end calling back into the system.
        std::function<void()> m_onPrepareForShutdown;

    private:
        ResultCode InitInternal(PhysicalDevice&) override { return ResultCode::Success; }
        void WaitForIdleInternal() override {}
        void FillFormatCapabilitiesInternal(FormatCapabilitiesList&) override {}
        ResultCode PostInitInternal() override { return ResultCode::Success; }

        std::vector<std::string>& m_log;
    };

    class SystemTestFactory final : public VqTest::Rhi::TestFactory
    {
    public:
        VQStd::vector<Ptr<PhysicalDevice>> EnumeratePhysicalDevices() override
        {
            VQStd::vector<Ptr<PhysicalDevice>> adapters;
            for (const Adapter& adapter : m_adapters)
            {
                adapters.emplace_back(new SystemTestAdapter(adapter));
            }
            return adapters;
        }
        Ptr<Device> CreateDevice() override
        {
            const DeviceFeatures features = m_created < m_features.size() ? m_features[m_created] : DeviceFeatures();
            ++m_created;
            return new SystemTestDevice(features, m_log);
        }
        bool SupportsXR() const override { return m_xr; }

        std::vector<Adapter> m_adapters;
        std::vector<DeviceFeatures> m_features;
        size_t m_created = 0;
        bool m_xr = false;
        std::vector<std::string> m_log;
    };

} // namespace RhiTest

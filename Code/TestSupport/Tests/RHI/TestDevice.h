#pragma once
// The test back end's adapter and device. The device records its hooks in the
// factory's call log as "Device<index>.<hook>" (the index it is being
// initialised for) and fails them on request. It reports the format
// capabilities a test gave it before Init (none otherwise) and keeps the
// bindless registers it was set up with.

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/PhysicalDevice.h>
#include <Lumora/RHI.Reflect/BufferDescriptor.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>

#include <map>
#include <optional>
#include <string>

namespace VqTest::Rhi
{
    class TestPhysicalDevice final : public VQ::RHI::PhysicalDevice
    {
    public:
        explicit TestPhysicalDevice(const std::string& description) { m_descriptor.m_description = description.c_str(); }
    };

    class TestDevice final : public VQ::RHI::Device
    {
    public:
        VQ_RTTI(TestDevice, "{0D5C7E21-6B1A-4F0E-9A3D-2C8B7E4F1A65}", VQ::RHI::Device);

        explicit TestDevice(TestCallLog& log)
            : m_log(log)
        {
        }

        //! The index Init is running for, so hooks can name the device before Init stores it.
        void SetPendingIndex(int deviceIndex) { m_pendingIndex = deviceIndex; }

        //! Buffers take their byte count, images four bytes per texel of their first mip; both aligned to 256.
        VQ::RHI::ResourceMemoryRequirements GetImageMemoryRequirements(const VQ::RHI::ImageDescriptor& descriptor) override
        {
            const auto& size = descriptor.m_size;
            return { 256, uint64_t(size.m_width) * size.m_height * size.m_depth * descriptor.m_arraySize * 4 };
        }
        VQ::RHI::ResourceMemoryRequirements GetBufferMemoryRequirements(const VQ::RHI::BufferDescriptor& descriptor) override
        {
            return { 256, descriptor.m_byteCount };
        }

        void PrepareForShutdown() override { m_log.Record("Device" + std::to_string(GetDeviceIndex()) + ".PrepareForShutdown"); }
        //! Ticks are nanoseconds on every queue.
        std::chrono::microseconds TimestampTicksToMicroseconds(uint64_t gpuTimestamp, VQ::RHI::HardwareQueueClass) const override
        {
            return std::chrono::microseconds(gpuTimestamp / 1000);
        }

        //! What the device reports for the format when it is initialised.
        void SupportFormat(VQ::RHI::Format format, VQ::RHI::FormatCapabilities capabilities) { m_supportedFormats[format] = capabilities; }
        void SetFeatures(const VQ::RHI::DeviceFeatures& features) { m_features = features; }
        //! The formats offered to every window's swap chain; the device's default answer until a test sets them.
        void SetValidSwapChainImageFormats(VQStd::vector<VQ::RHI::Format> formats) { m_swapChainFormats = std::move(formats); }
        VQStd::vector<VQ::RHI::Format> GetValidSwapChainImageFormats(const VQ::RHI::Handle<uint64_t>& windowHandle) const override
        {
            return m_swapChainFormats ? *m_swapChainFormats : VQ::RHI::Device::GetValidSwapChainImageFormats(windowHandle);
        }
        const VQ::RHI::BindlessSrgDescriptor& LastBindlessSrgDescriptor() const { return m_bindlessSrgDescriptor; }

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::PhysicalDevice&) override
        {
            return m_log.Record("Device" + std::to_string(m_pendingIndex) + ".InitInternal");
        }
        void ShutdownInternal() override { m_log.Record("Device" + std::to_string(GetDeviceIndex()) + ".ShutdownInternal"); }
        VQ::RHI::ResultCode BeginFrameInternal() override { return m_log.Record("Device" + std::to_string(GetDeviceIndex()) + ".BeginFrameInternal"); }
        void EndFrameInternal() override { m_log.Record("Device" + std::to_string(GetDeviceIndex()) + ".EndFrameInternal"); }
        void WaitForIdleInternal() override { m_log.Record("Device" + std::to_string(GetDeviceIndex()) + ".WaitForIdleInternal"); }
        void UpdateCpuTimingStatisticsInternal() override
        {
            m_log.Record("Device" + std::to_string(GetDeviceIndex()) + ".UpdateCpuTimingStatisticsInternal");
        }
        void FillFormatCapabilitiesInternal(VQ::RHI::FormatCapabilitiesList& formatsCapabilities) override
        {
            for (const auto& [format, capabilities] : m_supportedFormats)
            {
                formatsCapabilities[static_cast<size_t>(format)] = capabilities;
            }
        }
        VQ::RHI::ResultCode PostInitInternal() override { return m_log.Record("Device" + std::to_string(GetDeviceIndex()) + ".PostInitInternal"); }
        VQ::RHI::ResultCode InitBindlessSrgInternal(const VQ::RHI::BindlessSrgDescriptor& descriptor) override
        {
            m_bindlessSrgDescriptor = descriptor;
            return m_log.Record("Device" + std::to_string(GetDeviceIndex()) + ".InitBindlessSrgInternal");
        }

        TestCallLog& m_log;
        int m_pendingIndex = -1;
        std::map<VQ::RHI::Format, VQ::RHI::FormatCapabilities> m_supportedFormats;
        VQ::RHI::BindlessSrgDescriptor m_bindlessSrgDescriptor;
        std::optional<VQStd::vector<VQ::RHI::Format>> m_swapChainFormats;
    };
} // namespace VqTest::Rhi

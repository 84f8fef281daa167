#pragma once
// Images, buffers and their views of the test back end, as its factory
// creates them. Tests give an image or buffer its descriptor directly
// (SetDescriptor) and bind it to a device (Init) without a pool. View hooks
// record "ImageView<index>.<Hook>" or "BufferView<index>.<Hook>".

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/DeviceBufferView.h>
#include <Lumora/RHI/DeviceImageView.h>

#include <string>

namespace VqTest::Rhi
{
    class TestDeviceImage final : public VQ::RHI::DeviceImage
    {
    public:
        VQ_RTTI(TestDeviceImage, "{0B7E3A9C-5D1F-4C62-8A04-3E6B9D2F7C18}", VQ::RHI::DeviceImage);

        using VQ::RHI::DeviceImage::SetDescriptor;
        void ReportMemoryUsage(VQ::RHI::MemoryStatisticsBuilder&) const override {}
    };

    class TestDeviceBuffer final : public VQ::RHI::DeviceBuffer
    {
    public:
        VQ_RTTI(TestDeviceBuffer, "{2D9F5C1E-7B3A-4E84-9C26-5A8D1F4B9E30}", VQ::RHI::DeviceBuffer);

        using VQ::RHI::DeviceBuffer::SetDescriptor;
        void ReportMemoryUsage(VQ::RHI::MemoryStatisticsBuilder&) const override {}
    };

    class TestDeviceImageView final : public VQ::RHI::DeviceImageView
    {
    public:
        VQ_RTTI(TestDeviceImageView, "{4F1B7E3A-9D5C-4A06-8B48-7C0F3B6D1A52}", VQ::RHI::DeviceImageView);

        explicit TestDeviceImageView(TestCallLog& log)
            : m_log(log)
        {
        }
        bool IsFullView() const override { return true; }

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::Device& device, const VQ::RHI::DeviceResource&) override
        {
            return m_log.Record("ImageView" + std::to_string(device.GetDeviceIndex()) + ".InitInternal");
        }
        void ShutdownInternal() override {}
        VQ::RHI::ResultCode InvalidateInternal() override { return VQ::RHI::ResultCode::Success; }

        TestCallLog& m_log;
    };

    class TestDeviceBufferView final : public VQ::RHI::DeviceBufferView
    {
    public:
        VQ_RTTI(TestDeviceBufferView, "{6A3D9F5C-1B7E-4C28-9D6A-9E2B5D8F3C74}", VQ::RHI::DeviceBufferView);

        explicit TestDeviceBufferView(TestCallLog& log)
            : m_log(log)
        {
        }
        bool IsFullView() const override { return true; }

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::Device& device, const VQ::RHI::DeviceResource&) override
        {
            return m_log.Record("BufferView" + std::to_string(device.GetDeviceIndex()) + ".InitInternal");
        }
        void ShutdownInternal() override {}
        VQ::RHI::ResultCode InvalidateInternal() override { return VQ::RHI::ResultCode::Success; }

        TestCallLog& m_log;
    };
} // namespace VqTest::Rhi

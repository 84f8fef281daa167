#pragma once
// Images, buffers and their views of the test back end, as its factory
// creates them. Tests give an image or buffer its descriptor directly
// (SetDescriptor) and bind it to a device (Init) without a pool; multi-device
// TestImage and TestBuffer spread themselves over the devices of a mask the
// same way. View hooks record "ImageView<index>.<Hook>" or
// "BufferView<index>.<Hook>".

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/BufferView.h>
#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/DeviceBufferView.h>
#include <Lumora/RHI/DeviceImageView.h>
#include <Lumora/RHI/ImageView.h>

#include <string>
#include <type_traits>

namespace VqTest::Rhi
{
    //! Reports the layouts of its descriptor's format (every depth slice of a
    //! subresource counted) and remembers the last range it was asked for.
    class TestDeviceImage final : public VQ::RHI::DeviceImage
    {
    public:
        VQ_RTTI(TestDeviceImage, "{0B7E3A9C-5D1F-4C62-8A04-3E6B9D2F7C18}", VQ::RHI::DeviceImage);

        using VQ::RHI::DeviceImage::SetDescriptor;
        using VQ::RHI::DeviceImage::SetResidentMipLevel;

        void SetStreamable(bool streamable) { m_streamable = streamable; }
        const VQ::RHI::ImageSubresourceRange& LastLayoutRange() const { return m_lastLayoutRange; }
        //! Rows of the reported layouts start at multiples of this many bytes, as a device's copy pitch does (0: tight).
        void SetRowPitchAlignment(uint32_t alignment) { m_rowPitchAlignment = alignment; }

    private:
        void GetSubresourceLayoutsInternal(const VQ::RHI::ImageSubresourceRange& range,
            VQ::RHI::DeviceImageSubresourceLayout* subresourceLayouts, uint64_t* totalSizeInBytes) const override;
        bool IsStreamableInternal() const override { return m_streamable; }

        mutable VQ::RHI::ImageSubresourceRange m_lastLayoutRange;
        bool m_streamable = false;
        uint32_t m_rowPitchAlignment = 0;
    };

    class TestDeviceBuffer final : public VQ::RHI::DeviceBuffer
    {
    public:
        VQ_RTTI(TestDeviceBuffer, "{2D9F5C1E-7B3A-4E84-9C26-5A8D1F4B9E30}", VQ::RHI::DeviceBuffer);

        using VQ::RHI::DeviceBuffer::SetDescriptor;
    };

    //! A device image or buffer view; its hooks record "<Kind>View<index>.<Hook>".
    template<class ViewBase>
    class TestDeviceView final : public ViewBase
    {
    public:
        explicit TestDeviceView(TestCallLog& log)
            : m_log(log)
        {
        }
        //! The indices the back end would give the view in the bindless heap.
        void SetBindlessIndices(uint32_t readIndex, uint32_t readWriteIndex)
        {
            m_bindlessReadIndex = readIndex;
            m_bindlessReadWriteIndex = readWriteIndex;
        }
        uint32_t GetBindlessReadIndex() const override { return m_bindlessReadIndex; }
        uint32_t GetBindlessReadWriteIndex() const override { return m_bindlessReadWriteIndex; }

    private:
        static constexpr const char* Kind = std::is_same_v<ViewBase, VQ::RHI::DeviceImageView> ? "ImageView" : "BufferView";

        VQ::RHI::ResultCode InitInternal(VQ::RHI::Device& device, const VQ::RHI::DeviceResource&) override
        {
            return m_log.Record(Kind + std::to_string(device.GetDeviceIndex()) + ".InitInternal");
        }
        void ShutdownInternal() override {}
        VQ::RHI::ResultCode InvalidateInternal() override { return VQ::RHI::ResultCode::Success; }

        TestCallLog& m_log;
        uint32_t m_bindlessReadIndex = 0xFFFFFFFFu;
        uint32_t m_bindlessReadWriteIndex = 0xFFFFFFFFu;
    };

    using TestDeviceImageView = TestDeviceView<VQ::RHI::DeviceImageView>;
    using TestDeviceBufferView = TestDeviceView<VQ::RHI::DeviceBufferView>;

    class TestImage final : public VQ::RHI::Image
    {
    public:
        VQ_RTTI(TestImage, "{8C5F1B7E-3A9D-4E40-AF82-1D4B7E0C5A96}", VQ::RHI::Image);

        //! One TestDeviceImage with the descriptor per device of the mask, as an image pool would make them.
        void InitOnDevices(VQ::RHI::MultiDevice::DeviceMask deviceMask, const VQ::RHI::ImageDescriptor& descriptor);
    };

    class TestBuffer final : public VQ::RHI::Buffer
    {
    public:
        VQ_RTTI(TestBuffer, "{9E7A3D1C-5B0F-4A62-B0D4-3F6D9A2E7C18}", VQ::RHI::Buffer);

        //! One TestDeviceBuffer with the descriptor per device of the mask, as a buffer pool would make them.
        void InitOnDevices(VQ::RHI::MultiDevice::DeviceMask deviceMask, const VQ::RHI::BufferDescriptor& descriptor);
    };
} // namespace VqTest::Rhi

#pragma once
// The test back end's indirect buffer signature: every command takes 16 bytes
// in layout order (offset = 16 x index + a shift the test may set), the
// stride is 16 bytes per command; InitInternal records
// "IndirectSignature<device index>.InitInternal" and fails on request.

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/IndirectBufferSignature.h>

namespace VqTest::Rhi
{
    class TestDeviceIndirectBufferSignature final : public VQ::RHI::DeviceIndirectBufferSignature
    {
    public:
        VQ_RTTI(TestDeviceIndirectBufferSignature, "{A3D6F0B8-1C47-4E92-9B5E-7F2A4C8D1E06}", VQ::RHI::DeviceIndirectBufferSignature);

        explicit TestDeviceIndirectBufferSignature(TestCallLog& log)
            : m_log(log)
        {
        }

        void ShiftOffsets(uint32_t shift) { m_offsetShift = shift; }

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::Device& device, const VQ::RHI::DeviceIndirectBufferSignatureDescriptor& descriptor) override;
        uint32_t GetByteStrideInternal() const override { return m_byteStride; }
        uint32_t GetOffsetInternal(VQ::RHI::IndirectCommandIndex index) const override { return 16 * index.GetIndex() + m_offsetShift; }
        void ShutdownInternal() override {}

        TestCallLog& m_log;
        uint32_t m_byteStride = 0;
        uint32_t m_offsetShift = 0;
    };
} // namespace VqTest::Rhi

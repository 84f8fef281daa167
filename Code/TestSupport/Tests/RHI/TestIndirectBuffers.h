#pragma once
// The test back end's indirect buffer signature: every command takes 16 bytes
// in layout order (offset = 16 x index + a shift the test may set), the
// stride is 16 bytes per command; InitInternal records
// "IndirectSignature<device index>.InitInternal" and fails on request,
// ShutdownInternal records "IndirectSignature.ShutdownInternal".
//
// The test back end's indirect buffer writer records "IndirectWriter.<Hook>"
// and encodes each command at (current sequence x stride + the command's
// offset) of the target memory as four 32-bit words: a tag (1 draw, 2 indexed
// draw, 3 dispatch, 4 vertex view, 5 index view) and three arguments; root
// constants are copied as given.

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/DeviceIndirectBufferWriter.h>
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
        void ShutdownInternal() override { m_log.Record("IndirectSignature.ShutdownInternal"); }

        TestCallLog& m_log;
        uint32_t m_byteStride = 0;
        uint32_t m_offsetShift = 0;
    };

    class TestDeviceIndirectBufferWriter final : public VQ::RHI::DeviceIndirectBufferWriter
    {
    public:
        VQ_RTTI(TestDeviceIndirectBufferWriter, "{E4A91C37-8B2D-4F60-A5C3-1D7E9B4F2A86}", VQ::RHI::DeviceIndirectBufferWriter);

        explicit TestDeviceIndirectBufferWriter(TestCallLog& log)
            : m_log(log)
        {
        }

        static constexpr uint32_t DrawTag = 1;
        static constexpr uint32_t DrawIndexedTag = 2;
        static constexpr uint32_t DispatchTag = 3;
        static constexpr uint32_t VertexViewTag = 4;
        static constexpr uint32_t IndexViewTag = 5;

    private:
        void SetVertexViewInternal(VQ::RHI::IndirectCommandIndex index, const VQ::RHI::DeviceStreamBufferView& view) override;
        void SetIndexViewInternal(VQ::RHI::IndirectCommandIndex index, const VQ::RHI::DeviceIndexBufferView& view) override;
        void DrawInternal(VQ::RHI::IndirectCommandIndex index, const VQ::RHI::DrawLinear& arguments,
            const VQ::RHI::DrawInstanceArguments& drawInstanceArgs) override;
        void DrawIndexedInternal(VQ::RHI::IndirectCommandIndex index, const VQ::RHI::DrawIndexed& arguments,
            const VQ::RHI::DrawInstanceArguments& drawInstanceArgs) override;
        void DispatchInternal(VQ::RHI::IndirectCommandIndex index, const VQ::RHI::DispatchDirect& arguments) override;
        void SetRootConstantsInternal(VQ::RHI::IndirectCommandIndex index, const uint8_t* data, uint32_t byteSize) override;

        uint8_t* CommandTarget(VQ::RHI::IndirectCommandIndex index) const;
        void WriteWords(const char* hook, VQ::RHI::IndirectCommandIndex index, uint32_t tag, uint32_t a, uint32_t b, uint32_t c);

        TestCallLog& m_log;
    };
} // namespace VqTest::Rhi

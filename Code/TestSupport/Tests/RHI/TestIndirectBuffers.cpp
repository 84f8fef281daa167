/*
 * Lays indirect commands out in fixed 16-byte slots and writes them as plain words a test can read
 * back from the target memory. The signature supplies stride and offsets, the writer turns them
 * into an address, and the hooks other than root constants go through WriteWords.
 */
#include <RHI/TestIndirectBuffers.h>

#include <Lumora/RHI/Device.h>

#include <cstring>
#include <string>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    ResultCode TestDeviceIndirectBufferSignature::InitInternal(Device& device, const DeviceIndirectBufferSignatureDescriptor& descriptor)
    {
        // A layout of 3 commands gives a stride of 48 bytes. The shift set by ShiftOffsets moves
        // the offsets but doesn't enter the stride.
        m_byteStride = 16 * static_cast<uint32_t>(descriptor.m_layout.GetCommands().size());
        return m_log.Record("IndirectSignature" + std::to_string(device.GetDeviceIndex()) + ".InitInternal");
    }

    uint8_t* TestDeviceIndirectBufferWriter::CommandTarget(IndirectCommandIndex index) const
    {
        // With stride 48, sequence 2 and a command offset of 16, the command lands at byte 112.
        // The widening keeps the product from overflowing 32 bits.
        return GetTargetMemory() + uint64_t(GetCurrentSequenceIndex()) * GetSequenceStride() + GetSignature()->GetOffset(index);
    }

    void TestDeviceIndirectBufferWriter::WriteWords(const char* hook, IndirectCommandIndex index, uint32_t tag, uint32_t a, uint32_t b, uint32_t c)
    {
        m_log.Record(std::string("IndirectWriter.") + hook);
        const uint32_t words[4] = { tag, a, b, c };
        // The four words fill the command's slot exactly, and memcpy needs no alignment of the
        // target, which a shifted offset may not have.
        std::memcpy(CommandTarget(index), words, sizeof(words));
    }

    void TestDeviceIndirectBufferWriter::SetVertexViewInternal(IndirectCommandIndex index, const DeviceStreamBufferView& view)
    {
        WriteWords("SetVertexViewInternal", index, VertexViewTag, view.GetByteOffset(), view.GetByteCount(), view.GetByteStride());
    }

    void TestDeviceIndirectBufferWriter::SetIndexViewInternal(IndirectCommandIndex index, const DeviceIndexBufferView& view)
    {
        WriteWords("SetIndexViewInternal", index, IndexViewTag, view.GetByteOffset(), view.GetByteCount(), static_cast<uint32_t>(view.GetIndexFormat()));
    }

    void TestDeviceIndirectBufferWriter::DrawInternal(IndirectCommandIndex index, const DrawLinear& arguments, const DrawInstanceArguments& drawInstanceArgs)
    {
        // A draw of 3 vertices and 2 instances from vertex 6 is stored as 1, 3, 2, 6.
        WriteWords("DrawInternal", index, DrawTag, arguments.m_vertexCount, drawInstanceArgs.m_instanceCount, arguments.m_vertexOffset);
    }

    void TestDeviceIndirectBufferWriter::DrawIndexedInternal(
        IndirectCommandIndex index, const VQ::RHI::DrawIndexed& arguments, const DrawInstanceArguments& drawInstanceArgs)
    {
        WriteWords("DrawIndexedInternal", index, DrawIndexedTag, arguments.m_indexCount, drawInstanceArgs.m_instanceCount, arguments.m_indexOffset);
    }

    void TestDeviceIndirectBufferWriter::DispatchInternal(IndirectCommandIndex index, const DispatchDirect& arguments)
    {
        // The words hold total thread counts, not group counts.
        WriteWords("DispatchInternal", index, DispatchTag, arguments.m_totalNumberOfThreadsX, arguments.m_totalNumberOfThreadsY,
            arguments.m_totalNumberOfThreadsZ);
    }

    void TestDeviceIndirectBufferWriter::SetRootConstantsInternal(IndirectCommandIndex index, const uint8_t* data, uint32_t byteSize)
    {
        m_log.Record("IndirectWriter.SetRootConstantsInternal");
        // No tag is written, so a reader must know from the layout that this slot holds constants.
        // Data of up to 16 bytes stays within the slot.
        std::memcpy(CommandTarget(index), data, byteSize);
    }
} // namespace VqTest::Rhi

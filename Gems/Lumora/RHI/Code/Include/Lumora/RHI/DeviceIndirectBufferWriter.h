#pragma once
// Writes indirect command sequences on one device, one sequence after the
// other, either into a buffer range that the writer maps through the buffer's
// pool or into memory the caller owns. The writer finds each command in the
// signature's layout and checks it; the back end encodes it at its offset in
// the current sequence (the six *Internal hooks, which see the target memory,
// the current sequence, the sequence stride and the signature).
//
// A buffer writer maps its whole range once and keeps it mapped across writes
// until Flush or Shutdown; a write after Flush maps it again. Neither the
// buffer nor the signature is counted: both must outlive the writer's use.
// Checks marked "under validation" run only while Validation::s_isEnabled is
// on; a refused write is asserted, writes nothing and still returns the writer.

#include <Lumora/RHI/DrawArguments.h>
#include <Lumora/RHI/DrawItem.h>
#include <Lumora/RHI/IndexBufferView.h>
#include <Lumora/RHI/IndirectBufferSignature.h>
#include <Lumora/RHI/Object.h>
#include <Lumora/RHI/StreamBufferView.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <cstdint>

namespace VQ::RHI
{
    class DeviceBuffer;

    class DeviceIndirectBufferWriter : public Object
    {
    public:
        VQ_RTTI(DeviceIndirectBufferWriter, "{5C8E2B71-4D9A-4F36-A1E7-0B3D6F9C2A58}", Object);

        //! Maps [byteOffset, byteOffset + byteStride x maxCommandSequences) of the buffer. An initialised
        //! writer gives InvalidOperation; a range past the buffer's end and bad arguments (an unfinished
        //! layout, a stride below the signature's, no sequence) give InvalidArgument, with validation on
        //! or off; a failed map returns the pool's result.
        ResultCode Init(DeviceBuffer& buffer, uint64_t byteOffset, uint32_t byteStride, uint32_t maxCommandSequences,
            const DeviceIndirectBufferSignature& signature);
        //! Writes into memory of at least byteStride x maxCommandSequences bytes; null memory gives InvalidArgument.
        ResultCode Init(void* memoryPtr, uint32_t byteStride, uint32_t maxCommandSequences, const DeviceIndirectBufferSignature& signature);

        DeviceIndirectBufferWriter* SetVertexView(uint32_t slot, const DeviceStreamBufferView& view);
        DeviceIndirectBufferWriter* SetIndexView(const DeviceIndexBufferView& view);
        DeviceIndirectBufferWriter* Draw(const DrawLinear& arguments, const DrawInstanceArguments& drawInstanceArgs);
        DeviceIndirectBufferWriter* DrawIndexed(const VQ::RHI::DrawIndexed& arguments, const DrawInstanceArguments& drawInstanceArgs);
        DeviceIndirectBufferWriter* Dispatch(const DispatchDirect& arguments);
        //! With validation on or off the byte count must be the command's room in the sequence: up to
        //! the next command, or to the signature's stride for the last one.
        DeviceIndirectBufferWriter* SetRootConstants(const uint8_t* data, uint32_t byteSize);

        //! Moves to the next sequence; false, staying, at the last one.
        bool NextSequence();
        //! Moves to the sequence; false, staying, for one past the last.
        bool Seek(uint32_t sequenceIndex);
        //! Unmaps the buffer if it is mapped.
        void Flush();

        uint32_t GetCurrentSequenceIndex() const { return m_currentSequenceIndex; }
        bool IsInitialized() const { return m_signature != nullptr; }
        //! The caller's memory, or the mapped range; null while a buffer writer is unmapped.
        uint8_t* GetTargetMemory() const { return m_targetMemory; }

        //! Unmaps and forgets buffer, memory and signature; the sequence index becomes 0xFFFFFFFF.
        void Shutdown() override;

    protected:
        DeviceIndirectBufferWriter() = default;

        uint32_t GetSequenceStride() const { return m_sequenceStride; }
        const DeviceIndirectBufferSignature* GetSignature() const { return m_signature; }

    private:
        bool ValidateArguments(uint32_t byteStride, uint32_t maxCommandSequences, const DeviceIndirectBufferSignature& signature) const;
        bool ValidateInitializedState() const;
        bool IsMapped() const { return m_buffer != nullptr && m_targetMemory != nullptr; }
        ResultCode MapBuffer();
        void UnmapBuffer();
        //! The command's index when it can be written now (mapping the buffer if need be); null otherwise.
        IndirectCommandIndex PrepareWriting(const IndirectCommandDescriptor& command);

        virtual void SetVertexViewInternal(IndirectCommandIndex index, const DeviceStreamBufferView& view) = 0;
        virtual void SetIndexViewInternal(IndirectCommandIndex index, const DeviceIndexBufferView& view) = 0;
        virtual void DrawInternal(IndirectCommandIndex index, const DrawLinear& arguments, const DrawInstanceArguments& drawInstanceArgs) = 0;
        virtual void DrawIndexedInternal(
            IndirectCommandIndex index, const VQ::RHI::DrawIndexed& arguments, const DrawInstanceArguments& drawInstanceArgs) = 0;
        virtual void DispatchInternal(IndirectCommandIndex index, const DispatchDirect& arguments) = 0;
        virtual void SetRootConstantsInternal(IndirectCommandIndex index, const uint8_t* data, uint32_t byteSize) = 0;

        uint32_t m_currentSequenceIndex = 0;
        uint8_t* m_targetMemory = nullptr;
        DeviceBuffer* m_buffer = nullptr;
        const DeviceIndirectBufferSignature* m_signature = nullptr;
        uint32_t m_maxSequences = 0;
        uint32_t m_sequenceStride = 0;
        uint64_t m_bufferByteOffset = 0;
    };
} // namespace VQ::RHI

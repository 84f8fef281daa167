/*
 * Writes sequences of indirect commands, laid out by a signature, into a mapped buffer range or
 * into memory the caller supplies. Init checks the arguments and starts at sequence 0;
 * NextSequence and Seek move between sequences. Each setter goes through PrepareWriting, which
 * finds the command in the layout and maps the buffer if needed, and then hands the index to the
 * back end. Flush unmaps but keeps the position, so a later setter maps the same range again,
 * while Shutdown also forgets the target and needs a new Init before more writing.
 */
#include <Lumora/RHI/DeviceBuffer.h>
#include <Lumora/RHI/DeviceBufferPool.h>
#include <Lumora/RHI/DeviceIndirectBufferWriter.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    bool DeviceIndirectBufferWriter::ValidateArguments(
        uint32_t byteStride, uint32_t maxCommandSequences, const DeviceIndirectBufferSignature& signature) const
    {
        // With validation on or off: the commands are written at the signature's offsets one stride apart, so an
        // unfinished layout, a stride below the signature's or no sequence at all has them written past the range.
        if (!signature.GetLayout().IsFinalized())
        {
            VQ_Assert(false, "Layout is not finalized");
            return false;
        }
        // A larger stride is accepted and leaves a gap between sequences: a signature of 20 bytes
        // may be written 32 bytes apart.
        if (byteStride < signature.GetByteStride())
        {
            VQ_Assert(false, "Byte stride (%d) is smaller than the minimum required stride (%d)", byteStride, signature.GetByteStride());
            return false;
        }
        // Reached with zero only if the signature's own stride is zero too, since the check above
        // has refused the rest.
        if (byteStride == 0)
        {
            VQ_Assert(false, "Invalid sequence stride");
            return false;
        }
        if (maxCommandSequences == 0)
        {
            VQ_Assert(false, "Invalid max sequences count");
            return false;
        }
        return true;
    }

    // Tests the state only while validation is on; with it off the answer is true for any writer,
    // which is why PrepareWriting also looks at the signature itself.
    bool DeviceIndirectBufferWriter::ValidateInitializedState() const
    {
        if (Validation::s_isEnabled && !IsInitialized())
        {
            VQ_Assert(false, "DeviceIndirectBufferWriter must be initialized when calling this method.");
            return false;
        }
        return true;
    }

    // Targets a range of a buffer and maps it at once, returning the map's result. The range must
    // fit: in a buffer of 256 bytes, offset 64 leaves 192, so 6 sequences of 32 bytes fit exactly
    // and 7 are refused. The offset is compared first so that the subtraction cannot wrap, and the
    // product is taken in 64 bits so that it cannot overflow.
    ResultCode DeviceIndirectBufferWriter::Init(DeviceBuffer& buffer, uint64_t byteOffset, uint32_t byteStride, uint32_t maxCommandSequences,
        const DeviceIndirectBufferSignature& signature)
    {
        // With validation on or off: a writer started again would leave the range it mapped mapped for good.
        if (IsInitialized())
        {
            // The condition makes the assert fire only while validation is on; the call is refused
            // either way.
            VQ_Assert(!Validation::s_isEnabled, "DeviceIndirectBufferWriter cannot be initialized when calling this method.");
            return ResultCode::InvalidOperation;
        }
        if (!ValidateArguments(byteStride, maxCommandSequences, signature))
        {
            return ResultCode::InvalidArgument;
        }
        // With validation on or off: the range is mapped and written, and past the buffer's end it is not its memory.
        if (byteOffset > buffer.GetDescriptor().m_byteCount ||
            uint64_t(byteStride) * maxCommandSequences > buffer.GetDescriptor().m_byteCount - byteOffset)
        {
            VQ_Assert(false, "DeviceBuffer is too small to contain the required commands");
            return ResultCode::InvalidArgument;
        }
        m_buffer = &buffer;
        m_signature = &signature;
        m_bufferByteOffset = byteOffset;
        m_sequenceStride = byteStride;
        m_maxSequences = maxCommandSequences;
        m_currentSequenceIndex = 0;
        // Comes last because MapBuffer works out the range from the offset, stride and count
        // stored above.
        return MapBuffer();
    }

    // Targets memory the caller owns. Its size is not known here, so the caller must provide at
    // least stride times count bytes and keep them valid while commands are written.
    ResultCode DeviceIndirectBufferWriter::Init(
        void* memoryPtr, uint32_t byteStride, uint32_t maxCommandSequences, const DeviceIndirectBufferSignature& signature)
    {
        // With validation on or off: a writer started again would leave the range it mapped mapped for good.
        if (IsInitialized())
        {
            VQ_Assert(!Validation::s_isEnabled, "DeviceIndirectBufferWriter cannot be initialized when calling this method.");
            return ResultCode::InvalidOperation;
        }
        if (!ValidateArguments(byteStride, maxCommandSequences, signature))
        {
            return ResultCode::InvalidArgument;
        }
        if (memoryPtr == nullptr)
        {
            VQ_Assert(false, "Null target memory");
            return ResultCode::InvalidArgument;
        }
        // A null buffer marks the caller's memory as the target, and PrepareWriting then never
        // tries to map.
        m_buffer = nullptr;
        m_targetMemory = static_cast<uint8_t*>(memoryPtr);
        m_signature = &signature;
        m_sequenceStride = byteStride;
        m_maxSequences = maxCommandSequences;
        m_currentSequenceIndex = 0;
        return ResultCode::Success;
    }

    // Maps the whole range of all sequences, not just the current one, so moving between sequences
    // needs no new map.
    ResultCode DeviceIndirectBufferWriter::MapBuffer()
    {
        // Refused without validation too: a second map of the range would never be undone.
        if (m_buffer == nullptr || IsMapped())
        {
            VQ_Assert(!Validation::s_isEnabled, "Could not map buffer because it's already mapped or invalid buffer");
            return ResultCode::InvalidOperation;
        }
        auto* pool = static_cast<DeviceBufferPool*>(m_buffer->GetPool());
        // Stays the result when the buffer belongs to no pool, so that case fails like a refused
        // map.
        ResultCode result = ResultCode::InvalidOperation;
        DeviceBufferMapResponse response;
        if (pool != nullptr)
        {
            result = pool->MapBuffer(DeviceBufferMapRequest(*m_buffer, m_bufferByteOffset, uint64_t(m_sequenceStride) * m_maxSequences), response);
        }
        if (result != ResultCode::Success)
        {
            VQ_Assert(false, "Failed to map buffer for DeviceIndirectBufferWriter");
            return result;
        }
        m_targetMemory = static_cast<uint8_t*>(response.m_mappedData);
        return ResultCode::Success;
    }

    void DeviceIndirectBufferWriter::UnmapBuffer()
    {
        if (!IsMapped())
        {
            VQ_Assert(!Validation::s_isEnabled, "Could not unmap buffer because of invalid buffer or buffer was not mapped.");
            return;
        }
        if (auto* pool = static_cast<DeviceBufferPool*>(m_buffer->GetPool()))
        {
            pool->UnmapBuffer(*m_buffer);
        }
        // Dropped even when no pool was found, so the old address is not kept after the unmap.
        m_targetMemory = nullptr;
    }

    // Common entry of the setters. A null index means that nothing may be written: the writer has
    // no signature, the layout lacks the command, or the buffer could not be mapped.
    IndirectCommandIndex DeviceIndirectBufferWriter::PrepareWriting(const IndirectCommandDescriptor& command)
    {
        if (!ValidateInitializedState() || m_signature == nullptr)
        {
            return IndirectCommandIndex();
        }
        // The search uses the whole descriptor, so a vertex view is found by its slot as well as
        // its type.
        const IndirectCommandIndex index = m_signature->GetLayout().FindCommandIndex(command);
        if (index.IsNull())
        {
            // Without the command there is no offset to write at, validation or not.
            VQ_Assert(!Validation::s_isEnabled, "Command is not included in the Indirect Buffer Layout");
            return IndirectCommandIndex();
        }
        // Maps again after a Flush. The sequence index was kept, so writing goes on where it
        // stopped.
        if (m_buffer != nullptr && !IsMapped() && MapBuffer() != ResultCode::Success)
        {
            return IndirectCommandIndex();
        }
        return index;
    }

    // Like the other setters, returns this writer even when the command was skipped, so calls can
    // be chained but the result does not tell whether anything was written.
    DeviceIndirectBufferWriter* DeviceIndirectBufferWriter::SetVertexView(uint32_t slot, const DeviceStreamBufferView& view)
    {
        IndirectBufferViewArguments arguments;
        arguments.m_slot = slot;
        const IndirectCommandIndex index = PrepareWriting(IndirectCommandDescriptor(IndirectCommandType::VertexBufferView, arguments));
        if (!index.IsNull())
        {
            SetVertexViewInternal(index, view);
        }
        return this;
    }

    DeviceIndirectBufferWriter* DeviceIndirectBufferWriter::SetIndexView(const DeviceIndexBufferView& view)
    {
        const IndirectCommandIndex index = PrepareWriting(IndirectCommandDescriptor(IndirectCommandType::IndexBufferView));
        if (!index.IsNull())
        {
            SetIndexViewInternal(index, view);
        }
        return this;
    }

    DeviceIndirectBufferWriter* DeviceIndirectBufferWriter::Draw(const DrawLinear& arguments, const DrawInstanceArguments& drawInstanceArgs)
    {
        const IndirectCommandIndex index = PrepareWriting(IndirectCommandDescriptor(IndirectCommandType::Draw));
        if (!index.IsNull())
        {
            DrawInternal(index, arguments, drawInstanceArgs);
        }
        return this;
    }

    DeviceIndirectBufferWriter* DeviceIndirectBufferWriter::DrawIndexed(
        const VQ::RHI::DrawIndexed& arguments, const DrawInstanceArguments& drawInstanceArgs)
    {
        const IndirectCommandIndex index = PrepareWriting(IndirectCommandDescriptor(IndirectCommandType::DrawIndexed));
        if (!index.IsNull())
        {
            DrawIndexedInternal(index, arguments, drawInstanceArgs);
        }
        return this;
    }

    DeviceIndirectBufferWriter* DeviceIndirectBufferWriter::Dispatch(const DispatchDirect& arguments)
    {
        const IndirectCommandIndex index = PrepareWriting(IndirectCommandDescriptor(IndirectCommandType::Dispatch));
        if (!index.IsNull())
        {
            DispatchInternal(index, arguments);
        }
        return this;
    }

    // The size must equal the room the signature gives the constants; a smaller block is refused
    // just like a larger one.
    DeviceIndirectBufferWriter* DeviceIndirectBufferWriter::SetRootConstants(const uint8_t* data, uint32_t byteSize)
    {
        const IndirectCommandIndex index = PrepareWriting(IndirectCommandDescriptor(IndirectCommandType::RootConstants));
        if (index.IsNull())
        {
            return this;
        }
        // With validation on or off: constants of another size than the command's room are written over the next
        // command, or past the range for the last one.
        {
            // The room runs from this command's offset to the next one's, or to the signature's
            // stride for the last command. With offsets 0 and 16 and a stride of 36, the first has
            // 16 bytes and the second 20. The signature's stride is used, not the writer's, which
            // may include a gap.
            const uint32_t nextIndex = index.GetIndex() + 1;
            const uint32_t end = nextIndex < m_signature->GetLayout().GetCommands().size() ? m_signature->GetOffset(IndirectCommandIndex(nextIndex))
                                                                                            : m_signature->GetByteStride();
            if (byteSize != end - m_signature->GetOffset(index))
            {
                VQ_Assert(false, "Size of inline constants command doesn't match the expected size from the signature.");
                return this;
            }
        }
        SetRootConstantsInternal(index, data, byteSize);
        return this;
    }

    // Returns false at the last sequence and stays there: with 3 sequences the index goes 0, 1, 2
    // and then no further.
    bool DeviceIndirectBufferWriter::NextSequence()
    {
        // Widened so that adding one to the index 0xFFFFFFFF left by Shutdown does not wrap to 0.
        if (uint64_t(m_currentSequenceIndex) + 1 < m_maxSequences)
        {
            ++m_currentSequenceIndex;
            return true;
        }
        return false;
    }

    // Moves to any sequence, forwards or back; an index at or past the count leaves the position
    // unchanged.
    bool DeviceIndirectBufferWriter::Seek(uint32_t sequenceIndex)
    {
        if (sequenceIndex < m_maxSequences)
        {
            m_currentSequenceIndex = sequenceIndex;
            return true;
        }
        return false;
    }

    void DeviceIndirectBufferWriter::Flush()
    {
        if (!ValidateInitializedState())
        {
            return;
        }
        // Asked first because UnmapBuffer asserts when nothing is mapped, so flushing twice is
        // harmless.
        if (IsMapped())
        {
            UnmapBuffer();
        }
    }

    void DeviceIndirectBufferWriter::Shutdown()
    {
        // Must come before the buffer is cleared, since UnmapBuffer reaches the pool through it.
        if (IsMapped())
        {
            UnmapBuffer();
        }
        m_targetMemory = nullptr;
        m_buffer = nullptr;
        m_signature = nullptr;
        // With a count of 0, both Seek and NextSequence return false until the next Init.
        m_maxSequences = 0;
        m_sequenceStride = 0;
        m_currentSequenceIndex = 0xFFFFFFFFu;
    }
} // namespace VQ::RHI

#pragma once
// Writes indirect command sequences on every device at once: one device
// writer per device, made through the factory, each writing the same
// commands into its device's buffer (or memory), with the multi-device views
// turned into the device's views. All device writers share the stride and
// the sequence count, so they move from sequence to sequence together.
//
// Under validation, writes to a writer that is not fully initialised are
// asserted once and still forwarded, so each device writer reports as well.

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/DeviceIndirectBufferWriter.h>
#include <Lumora/RHI/IndexBufferView.h>
#include <Lumora/RHI/IndirectBufferSignature.h>
#include <Lumora/RHI/Object.h>
#include <Lumora/RHI/StreamBufferView.h>

#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RHI
{
    class IndirectBufferWriter : public Object
    {
    public:
        VQ_RTTI(IndirectBufferWriter, "{B2E7A4C9-6F13-4D58-9A0C-7E1F3B5D8C24}", Object);

        IndirectBufferWriter() = default;

        //! One device writer per device of the buffer's mask, over that device's buffer and signature.
        //! The first device that fails empties the table and gives its result; a mask of 0 makes no
        //! writer and succeeds.
        ResultCode Init(Buffer& buffer, uint64_t byteOffset, uint32_t byteStride, uint32_t maxCommandSequences,
            const IndirectBufferSignature& signature);
        //! One device writer per device of the signature's mask, writing into that device's memory; a
        //! device of the mask without memory fails with InvalidArgument. Earlier device writers are replaced.
        ResultCode Init(const VQStd::unordered_map<int, void*>& memoryPtrs, uint32_t byteStride, uint32_t maxCommandSequences,
            const IndirectBufferSignature& signature);

        IndirectBufferWriter* SetVertexView(uint32_t slot, const StreamBufferView& view);
        IndirectBufferWriter* SetIndexView(const IndexBufferView& view);
        IndirectBufferWriter* Draw(const DrawLinear& arguments, const DrawInstanceArguments& drawInstanceArgs);
        IndirectBufferWriter* DrawIndexed(const VQ::RHI::DrawIndexed& arguments, const DrawInstanceArguments& drawInstanceArgs);
        IndirectBufferWriter* Dispatch(const DispatchDirect& arguments);
        IndirectBufferWriter* SetRootConstants(const uint8_t* data, uint32_t byteSize);

        //! True when every device writer moved; false without device writers.
        bool NextSequence();
        bool Seek(uint32_t sequenceIndex);
        void Flush();

        //! The first device writer's index, asserting for every device writer that differs;
        //! 0xFFFFFFFF without device writers.
        uint32_t GetCurrentSequenceIndex() const;
        //! At least one device writer, and all initialised.
        bool IsInitialized() const;

        //! The device writer of the index, null when there is none.
        Ptr<DeviceIndirectBufferWriter> GetDeviceIndirectBufferWriter(int deviceIndex) const;

        //! Shuts every device writer down; the table is kept.
        void Shutdown() override;

    private:
        bool ValidateInitializedState() const;
        template<class Write>
        IndirectBufferWriter* ForEachDevice(Write&& write);
        //! Holds the device signature of a device writer that started, until the writer stops.
        void KeepSignature(int deviceIndex, ResultCode deviceResult, const Ptr<DeviceIndirectBufferSignature>& deviceSignature);

        VQStd::unordered_map<int, Ptr<DeviceIndirectBufferWriter>> m_deviceIndirectBufferWriters;
        //! The device signatures the device writers write with, held for them.
        VQStd::unordered_map<int, Ptr<DeviceIndirectBufferSignature>> m_deviceSignatures;
        //! Shuts down the device writers whose device buffer the buffer no longer has (it was shut down or set up
        //! again since): they would write a range nobody reads, and unmap through what the buffer let go.
        void StopWritersOfDeviceBuffersLetGo();

        //! The buffer of the buffer form and the device buffers its device writers map, held for them: the buffer
        //! lets its device buffers go when it is shut down or set up again, and would free them under the writers.
        ConstPtr<Buffer> m_buffer;
        VQStd::unordered_map<int, Ptr<DeviceBuffer>> m_deviceBuffers;
    };
} // namespace VQ::RHI

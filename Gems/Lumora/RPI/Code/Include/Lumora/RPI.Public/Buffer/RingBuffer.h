#pragma once
// Three GPU buffers from one common pool, used in turn, so per-frame data gets
// a buffer of its own each frame without waiting for the GPU: the CPU writes
// one while the frames still in flight read the other two. Each slot's buffer
// is made the first time the ring reaches it with a create-or-resize, and
// grows (never shrinks) when a larger update comes. The three buffers share
// one name but are not uniquely named, so each has its own identity.
//
// Update operations answer false when the current slot holds no buffer
// (never made, or its creation failed, which the buffer system reports).
// No lock: a ring is used by one thread at a time.

#include <Lumora/RPI.Public/Buffer/Buffer.h>
#include <Lumora/RPI.Public/Buffer/BufferSystemInterface.h>

#include <Lumora/RHI.Reflect/Format.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <array>
#include <cstdint>

namespace VQ::RPI
{
    class RingBuffer
    {
    public:
        static constexpr uint32_t BufferCount = 3;

        //! Typed buffers of the format; the element size is the format's size.
        RingBuffer(const VQStd::string& bufferName, CommonBufferPoolType bufferPoolType, VQ::RHI::Format elementFormat);
        //! Structured buffers of the element size (which must not be 0); the format is Unknown.
        RingBuffer(const VQStd::string& bufferName, CommonBufferPoolType bufferPoolType, uint32_t elementSize);

        bool IsCurrentBufferValid() const { return static_cast<bool>(m_buffers[m_currentBufferIndex]); }
        //! Null when the current slot holds no buffer.
        const VQ::Data::Instance<Buffer>& GetCurrentBuffer() const { return m_buffers[m_currentBufferIndex]; }
        //! The current buffer's default view; null when the slot holds no buffer.
        const VQ::RHI::BufferView* GetCurrentBufferView() const;
        uint32_t GetCurrentBufferIndex() const { return m_currentBufferIndex; }

        //! Makes the current slot's buffer of byteCount bytes, or grows it to byteCount (contents not kept).
        void CreateOrResizeCurrentBuffer(uint64_t byteCount);
        //! Moves to the next slot (the first call writes slot 1), creates or grows it, and writes the bytes at offset 0.
        bool AdvanceCurrentBufferAndUpdateData(const void* data, uint64_t byteCount);
        bool AdvanceCurrentBufferAndUpdateData(const VQStd::unordered_map<int, const void*>& data, uint64_t byteCount);
        //! Writes into the current buffer, neither moving on nor creating or growing it.
        bool UpdateCurrentBufferData(const void* data, uint64_t byteCount, uint64_t bufferByteOffset = 0);
        bool UpdateCurrentBufferData(const VQStd::unordered_map<int, const void*>& data, uint64_t byteCount, uint64_t bufferByteOffset = 0);

        //! Moves to the next slot without touching it; for users that keep mappings of their own.
        void AdvanceCurrentBuffer() { m_currentBufferIndex = (m_currentBufferIndex + 1) % BufferCount; }

    private:
        std::array<VQ::Data::Instance<Buffer>, BufferCount> m_buffers;
        uint32_t m_currentBufferIndex = 0;
        VQStd::string m_bufferName;
        CommonBufferPoolType m_bufferPoolType = CommonBufferPoolType::Invalid;
        uint32_t m_elementSize = 1;
        VQ::RHI::Format m_elementFormat = VQ::RHI::Format::Unknown;
    };
} // namespace VQ::RPI

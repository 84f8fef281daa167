#pragma once
// A growable structured buffer from the renderer's common read-only pool,
// for feature processors that keep an array of records on the GPU and show it
// to shaders through one shader resource group. It remembers where the buffer
// and an optional element-count constant live in the group's layout, uploads
// new contents and binds both. The buffer only grows, in powers of two from
// 64 KiB, so slowly growing arrays rarely reallocate; a resize does not keep
// the old contents (each upload writes them all). A value type: the buffer is
// released with its handler. Inputs missing from the layout are reported in
// the window "GpuBufferHandler"; without the buffer input there is no buffer
// and uploads answer false. A buffer the pool refused is asked for again at
// the next upload.

#include <Lumora/RPI.Public/Buffer/Buffer.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>

#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/ShaderInputDescriptors.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>
#include <optional>

namespace VQ::RHI
{
    class ShaderResourceGroupLayout;
} // namespace VQ::RHI

namespace VQ::Render
{
    class GpuBufferHandler
    {
    public:
        struct Descriptor
        {
            VQStd::string m_bufferName;
            VQStd::string m_bufferSrgName;
            //! Empty when the group has no element-count constant.
            VQStd::string m_elementCountSrgName;
            const VQ::RHI::ShaderResourceGroupLayout* m_srgLayout = nullptr;
            uint32_t m_elementSize = 0;
            //! Unknown for structured elements; any other format gives the element size.
            VQ::RHI::Format m_elementFormat = VQ::RHI::Format::Unknown;
        };

        //! The buffer bytes for a byte count: the smallest power of two that holds it, at least 64 KiB; a count above
        //! 2^63, which no power of two holds, is its own size.
        static uint64_t GetPoolSize(uint64_t byteCount);

        GpuBufferHandler() = default;
        explicit GpuBufferHandler(const Descriptor& descriptor);

        bool IsValid() const { return m_buffer != nullptr; }
        //! Drops the buffer and forgets where it was bound.
        void Release();

        //! Stores the count and uploads count × element size bytes, growing the buffer first when needed.
        bool UpdateBuffer(uint32_t elementCount, const void* data);
        //! The same with one source per device index.
        bool UpdateBuffer(const VQStd::unordered_map<int, const void*>& dataPerDevice, uint32_t elementCount);

        //! Binds the buffer's view and writes the element count, where the layout has them.
        void UpdateSrg(VQ::RPI::ShaderResourceGroup* srg) const;

        const VQ::Data::Instance<VQ::RPI::Buffer>& GetBuffer() const { return m_buffer; }
        uint32_t GetElementCount() const { return m_elementCount; }
        uint32_t GetElementSize() const { return m_elementSize; }

    private:
        //! Grows the buffer for the count; the byte count to upload, none when it does not fit 32 bits or the buffer cannot grow.
        std::optional<uint32_t> PrepareUpload(uint32_t elementCount);
        //! Keeps the element count of an upload that reached the buffer; returns whether it did.
        bool Uploaded(uint32_t elementCount, bool uploaded);
        //! Makes the buffer from the common pool when there is none yet and the layout has its input; whether there is one.
        bool CreateBuffer();

        VQ::Data::Instance<VQ::RPI::Buffer> m_buffer;
        VQ::RHI::ShaderInputBufferIndex m_bufferIndex;
        VQ::RHI::ShaderInputConstantIndex m_elementCountIndex;
        uint32_t m_elementCount = 0;
        uint32_t m_elementSize = 0;
        VQStd::string m_bufferName;
        VQ::RHI::Format m_elementFormat = VQ::RHI::Format::Unknown;
    };
} // namespace VQ::Render

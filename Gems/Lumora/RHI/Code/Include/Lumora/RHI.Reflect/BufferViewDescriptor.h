#pragma once
// The part of a buffer a view sees: a run of typed or structured elements.
// View caches key on the hash of the record's 24 bytes, so the three bytes
// after the last field are kept zero by every constructor and copy.

#include <Lumora/RHI.Reflect/BufferDescriptor.h>
#include <Lumora/RHI.Reflect/Format.h>

namespace VQ::RHI
{
    struct BufferViewDescriptor
    {
        VQ_TYPE_INFO(BufferViewDescriptor, "{AC5C4601-1824-434F-B070-B4A48DBDB437}")
        static void Reflect(VQ::ReflectContext* context);

        BufferViewDescriptor();
        BufferViewDescriptor(const BufferViewDescriptor& other);
        BufferViewDescriptor& operator=(const BufferViewDescriptor& other);

        //! Elements of a size with no format.
        static BufferViewDescriptor CreateStructured(uint32_t elementOffset, uint32_t elementCount, uint32_t elementSize);
        //! 32-bit words: both byte values are divided by 4.
        static BufferViewDescriptor CreateRaw(uint32_t byteOffset, uint32_t byteCount);
        //! Elements of a format, sized by it.
        static BufferViewDescriptor CreateTyped(uint32_t elementOffset, uint32_t elementCount, Format elementFormat);
        //! A top-level acceleration structure: 16-byte elements over the whole size.
        static BufferViewDescriptor CreateRayTracingTLAS(uint32_t totalByteCount);

        HashValue64 GetHash(HashValue64 seed = 0) const;
        //! The six fields; the trailing bytes are not compared.
        bool operator==(const BufferViewDescriptor& other) const;
        bool operator!=(const BufferViewDescriptor& other) const { return !(*this == other); }
        //! Whether the two views' byte ranges overlap (closed ranges).
        bool OverlapsSubResource(const BufferViewDescriptor& other) const;

        uint32_t m_elementOffset = 0;
        uint32_t m_elementCount = 0;
        uint32_t m_elementSize = 0;
        Format m_elementFormat = Format::Unknown; //!< Unknown for structured views
        BufferBindFlags m_overrideBindFlags = BufferBindFlags::None; //!< a subset of the buffer's; not stored
        bool m_ignoreFrameAttachmentValidation = false;
    };
    static_assert(sizeof(BufferViewDescriptor) == 24, "the hash reads the descriptor's bytes");
} // namespace VQ::RHI

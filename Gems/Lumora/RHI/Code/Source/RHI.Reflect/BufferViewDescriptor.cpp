/*
 * Describes a window onto a buffer as an element offset, count and size, with factories that
 * derive those numbers for structured, raw, typed and ray tracing views. The object is hashed as
 * raw bytes, so the constructors and the assignment handle it as one block of memory, padding
 * included. Overlap tests turn the element numbers into byte positions with 128-bit arithmetic.
 */
#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>
#include <Lumora/RHI.Reflect/Interval.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <cstring>

namespace VQ::RHI
{
    void BufferViewDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<BufferViewDescriptor>()
                ->Version(1)
                ->Field("m_elementOffset", &BufferViewDescriptor::m_elementOffset)
                ->Field("m_elementCount", &BufferViewDescriptor::m_elementCount)
                ->Field("m_elementSize", &BufferViewDescriptor::m_elementSize)
                ->Field("m_elementFormat", &BufferViewDescriptor::m_elementFormat)
                ->Field("m_ignoreFrameAttachmentValidation", &BufferViewDescriptor::m_ignoreFrameAttachmentValidation);
        }
    }

    BufferViewDescriptor::BufferViewDescriptor()
    {
        // Every default is zero, the trailing bytes included.
        std::memset(static_cast<void*>(this), 0, sizeof(BufferViewDescriptor));
    }

    // Copies the whole object and not field by field, because a memberwise copy need not carry the
    // padding over, and the copy could then hash differently from its source.
    BufferViewDescriptor::BufferViewDescriptor(const BufferViewDescriptor& other)
    {
        std::memcpy(static_cast<void*>(this), &other, sizeof(BufferViewDescriptor));
    }

    BufferViewDescriptor& BufferViewDescriptor::operator=(const BufferViewDescriptor& other)
    {
        // Unlike memcpy, memmove allows source and destination to be the same object, so
        // self-assignment is well defined.
        std::memmove(static_cast<void*>(this), &other, sizeof(BufferViewDescriptor));
        return *this;
    }

    // Offset and count are in elements, not bytes. The format keeps its zero default, since the
    // layout comes from elementSize alone.
    BufferViewDescriptor BufferViewDescriptor::CreateStructured(uint32_t elementOffset, uint32_t elementCount, uint32_t elementSize)
    {
        BufferViewDescriptor descriptor;
        descriptor.m_elementOffset = elementOffset;
        descriptor.m_elementCount = elementCount;
        descriptor.m_elementSize = elementSize;
        return descriptor;
    }

    // Takes bytes and stores 4-byte words: offset 64 and count 256 become element 16 and 64
    // elements. Remainders are dropped, so 10 bytes become 2 words, and callers should pass
    // multiples of 4.
    BufferViewDescriptor BufferViewDescriptor::CreateRaw(uint32_t byteOffset, uint32_t byteCount)
    {
        constexpr uint32_t WordSize = 4;
        BufferViewDescriptor descriptor;
        descriptor.m_elementOffset = byteOffset / WordSize;
        descriptor.m_elementCount = byteCount / WordSize;
        descriptor.m_elementSize = WordSize;
        descriptor.m_elementFormat = Format::R32_UINT;
        return descriptor;
    }

    BufferViewDescriptor BufferViewDescriptor::CreateTyped(uint32_t elementOffset, uint32_t elementCount, Format elementFormat)
    {
        BufferViewDescriptor descriptor;
        descriptor.m_elementOffset = elementOffset;
        descriptor.m_elementCount = elementCount;
        // A format without a known size asserts and yields 0 here, which makes a view of no bytes
        // that overlaps nothing.
        descriptor.m_elementSize = GetFormatSize(elementFormat);
        descriptor.m_elementFormat = elementFormat;
        return descriptor;
    }

    // The view starts at offset 0 and counts 16-byte elements: 160 bytes give 10. The element size
    // stays 16 although the format set below is a 4-byte one, so the size must not be derived from
    // the format.
    BufferViewDescriptor BufferViewDescriptor::CreateRayTracingTLAS(uint32_t totalByteCount)
    {
        constexpr uint32_t InstanceSize = 16;
        BufferViewDescriptor descriptor;
        descriptor.m_elementCount = totalByteCount / InstanceSize;
        descriptor.m_elementSize = InstanceSize;
        descriptor.m_elementFormat = Format::R32_UINT;
        return descriptor;
    }

    // Reads the object's memory directly, so the padding has to hold known values. The zeroing
    // constructor provides that, and a new field enters the hash without a change here.
    HashValue64 BufferViewDescriptor::GetHash(HashValue64 seed) const
    {
        return TypeHash64(reinterpret_cast<const u8*>(this), sizeof(BufferViewDescriptor), seed);
    }

    // Compares field by field, so unlike GetHash it does not look at padding. A new field has to
    // be added here by hand.
    bool BufferViewDescriptor::operator==(const BufferViewDescriptor& other) const
    {
        return m_elementOffset == other.m_elementOffset && m_elementCount == other.m_elementCount && m_elementSize == other.m_elementSize &&
            m_elementFormat == other.m_elementFormat && m_overrideBindFlags == other.m_overrideBindFlags &&
            m_ignoreFrameAttachmentValidation == other.m_ignoreFrameAttachmentValidation;
    }

    namespace
    {
        //! A byte position of a view: up to (2^33 - 2) x (2^32 - 1), past what 64 bits hold, so kept in two words.
        struct BytePosition
        {
            uint64_t m_high = 0;
            uint64_t m_low = 0;

            bool operator<(const BytePosition& other) const
            {
                // The high words decide, and the low words count only when the high ones are
                // equal.
                return m_high != other.m_high ? m_high < other.m_high : m_low < other.m_low;
            }
            bool operator==(const BytePosition& other) const { return m_high == other.m_high && m_low == other.m_low; }
        };

        // Long multiplication in 32-bit halves. Both partial products fit in 64 bits, since a
        // product of two 32-bit numbers is below 2^64. With 0x100000003 elements of 8 bytes, low
        // is 24 and high is 8, so m_low is 0x800000018 and m_high is 0.
        BytePosition Multiply(uint64_t elements, uint32_t elementSize)
        {
            const uint64_t low = (elements & 0xFFFFFFFFu) * elementSize;
            const uint64_t high = (elements >> 32) * elementSize;
            BytePosition position;
            position.m_low = low + (high << 32);
            // An unsigned sum smaller than one of its operands has wrapped, so a carry goes to the
            // high word. For 0x1FFFFFFFE elements of 0xFFFFFFFF bytes, m_low wraps to
            // 0xFFFFFFFC00000002 and m_high becomes 1.
            position.m_high = (high >> 32) + (position.m_low < low ? 1 : 0);
            return position;
        }
    } // namespace

    bool BufferViewDescriptor::OverlapsSubResource(const BufferViewDescriptor& other) const
    {
        // Byte positions are wider than the fields: in 32 bits a view past 4 GiB wrapped onto the start of the buffer,
        // and even in 64 bits the end of a view of the largest elements wrapped, so that it overlapped not even itself.
        // A view of no bytes overlaps nothing.
        const auto begin = [](const BufferViewDescriptor& view) { return Multiply(view.m_elementOffset, view.m_elementSize); };
        // One operand is widened before the addition, otherwise offset plus count could wrap in 32
        // bits before Multiply sees it.
        const auto end = [](const BufferViewDescriptor& view)
        { return Multiply(uint64_t(view.m_elementOffset) + view.m_elementCount, view.m_elementSize); };
        // Begin equals end when the count or the element size is zero.
        if (begin(*this) == end(*this) || begin(other) == end(other))
        {
            return false;
        }
        // The ranges are half-open, so neighbours do not overlap: with 16-byte elements, a view of
        // elements 0 to 3 ends at byte 64, and one starting at element 4 begins there.
        return begin(*this) < end(other) && begin(other) < end(*this);
    }
} // namespace VQ::RHI

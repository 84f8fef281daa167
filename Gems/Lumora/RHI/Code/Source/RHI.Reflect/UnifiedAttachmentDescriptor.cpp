/*
 * Holds either a buffer or an image description together with its view, told apart by m_type, and
 * hashes itself as raw bytes. The constructors therefore clear the whole object first, then set
 * the type and build the matching pair in place. Copies carry the bytes over unchanged, so a copy
 * hashes like its source under the same seed.
 */
#include <Lumora/RHI.Reflect/UnifiedAttachmentDescriptor.h>

#include <cstring>
#include <new>
#include <optional>
#include <type_traits>

namespace VQ::RHI
{
    namespace
    {
        // The bytes the active pair leaves uncovered are part of the hash.
        void ZeroFill(UnifiedAttachmentDescriptor* descriptor)
        {
            std::memset(static_cast<void*>(descriptor), 0, sizeof(UnifiedAttachmentDescriptor));
        }
    } // namespace

    UnifiedAttachmentDescriptor::UnifiedAttachmentDescriptor()
    {
        ZeroFill(this);
        m_type = AttachmentType::Uninitialized;
    }

    UnifiedAttachmentDescriptor::UnifiedAttachmentDescriptor(const BufferDescriptor& bufferDescriptor)
        : UnifiedAttachmentDescriptor(bufferDescriptor, BufferViewDescriptor())
    {
    }

    UnifiedAttachmentDescriptor::UnifiedAttachmentDescriptor(
        const BufferDescriptor& bufferDescriptor, const BufferViewDescriptor& bufferViewDescriptor)
    {
        // Has to come first: it wipes the entire object, m_type and both descriptors included.
        ZeroFill(this);
        m_type = AttachmentType::Buffer;
        new (&m_bufferDescriptor) BufferDescriptor(bufferDescriptor);
        // The owner index is copied as a value: an optional copies its bytes, and an empty one keeps those of its
        // last value, which the hash would read.
        std::optional<int32_t>& ownerDeviceIndex = m_bufferDescriptor.m_ownerDeviceIndex;
        static_assert(std::is_trivially_copyable_v<std::optional<int32_t>>, "cleared by its bytes");
        // An empty index thus ends up as all zero bytes: one that held 3 and was then reset may
        // still carry the 3 in the source, but not here.
        std::memset(static_cast<void*>(&ownerDeviceIndex), 0, sizeof(ownerDeviceIndex));
        if (bufferDescriptor.m_ownerDeviceIndex)
        {
            ownerDeviceIndex = *bufferDescriptor.m_ownerDeviceIndex;
        }
        new (&m_bufferViewDescriptor) BufferViewDescriptor(bufferViewDescriptor);
    }

    UnifiedAttachmentDescriptor::UnifiedAttachmentDescriptor(const ImageDescriptor& imageDescriptor)
        : UnifiedAttachmentDescriptor(imageDescriptor, ImageViewDescriptor())
    {
    }

    UnifiedAttachmentDescriptor::UnifiedAttachmentDescriptor(const ImageDescriptor& imageDescriptor, const ImageViewDescriptor& imageViewDescriptor)
    {
        ZeroFill(this);
        m_type = AttachmentType::Image;
        new (&m_imageDescriptor) ImageDescriptor(imageDescriptor);
        new (&m_imageViewDescriptor) ImageViewDescriptor(imageViewDescriptor);
    }

    UnifiedAttachmentDescriptor::UnifiedAttachmentDescriptor(const UnifiedAttachmentDescriptor& other)
    {
        // Takes the bytes outside the active pair along too, since GetHash reads them.
        std::memcpy(static_cast<void*>(this), &other, sizeof(UnifiedAttachmentDescriptor));
    }

    UnifiedAttachmentDescriptor& UnifiedAttachmentDescriptor::operator=(const UnifiedAttachmentDescriptor& other)
    {
        // Self-assignment makes source and destination the same memory, which memmove allows and
        // memcpy does not.
        std::memmove(static_cast<void*>(this), &other, sizeof(UnifiedAttachmentDescriptor));
        return *this;
    }

    HashValue64 UnifiedAttachmentDescriptor::GetHash(HashValue64 seed) const
    {
        // Covers the full object size, so a difference in any byte, even padding, changes the
        // input of the hash.
        return TypeHash64(reinterpret_cast<const u8*>(this), sizeof(UnifiedAttachmentDescriptor), seed);
    }
} // namespace VQ::RHI

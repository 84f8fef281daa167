#include <Lumora/RHI.Reflect/TransientAttachmentDescriptors.h>

namespace VQ::RHI
{
    namespace
    {
        HashValue64 HashName(const VQ::Name& name, HashValue64 seed)
        {
            const uint32_t nameHash = name.GetHash();
            return HashBytesOf(nameHash, seed);
        }
    } // namespace

    TransientBufferDescriptor::TransientBufferDescriptor(const AttachmentId& attachmentId, const BufferDescriptor& bufferDescriptor)
        : m_attachmentId(attachmentId)
        , m_bufferDescriptor(bufferDescriptor)
    {
    }

    HashValue64 TransientBufferDescriptor::GetHash(HashValue64 seed) const
    {
        return m_bufferDescriptor.GetHash(HashName(m_attachmentId, seed));
    }

    TransientImageDescriptor::TransientImageDescriptor(const AttachmentId& attachmentId, const ImageDescriptor& imageDescriptor,
        HardwareQueueClassMask supportedQueueMask, const ClearValue* optimizedClearValue)
        : m_attachmentId(attachmentId)
        , m_imageDescriptor(imageDescriptor)
        , m_supportedQueueMask(supportedQueueMask)
        , m_optimizedClearValue(optimizedClearValue)
    {
    }

    HashValue64 TransientImageDescriptor::GetHash(HashValue64 seed) const
    {
        HashValue64 hash = HashName(m_attachmentId, seed);
        hash = m_imageDescriptor.GetHash(hash);
        hash = HashBytesOf(m_supportedQueueMask, hash);
        if (m_optimizedClearValue)
        {
            const HashValue64 clearHash = m_optimizedClearValue->GetHash(hash);
            hash = HashBytesOf(clearHash, hash);
        }
        return hash;
    }
} // namespace VQ::RHI

/*
 * Manages the custom blob of a message, which is either an owned copy or a borrowed pointer;
 * m_isBlobOwner tells ReleaseBlob which one it has.
 */
#include <VqFramework/Network/IRemoteTools.h>

#include <cstring>

namespace VqFramework
{
    RemoteToolsMessage::~RemoteToolsMessage() { ReleaseBlob(); }

    void RemoteToolsMessage::ReleaseBlob()
    {
        if (m_isBlobOwner && m_customBlob)
        {
            // Size and alignment must match the allocation in AddCustomBlob. The cast is needed
            // because the same member also holds borrowed const bytes.
            VQ::AllocatorInstance<VQ::OSAllocator>::Get().deallocate(const_cast<void*>(m_customBlob), static_cast<std::size_t>(m_customBlobSize), 16);
        }
        m_customBlob = nullptr;
        m_customBlobSize = 0;
        m_isBlobOwner = false;
    }

    void RemoteToolsMessage::AddCustomBlob(const void* blob, std::size_t blobSize)
    {
        if (!blob || blobSize == 0)
        {
            ReleaseBlob();
            return;
        }
        // Copied before the old block goes: the bytes may be that very block.
        void* copy = VQ::AllocatorInstance<VQ::OSAllocator>::Get().allocate(blobSize, 16);
        std::memcpy(copy, blob, blobSize);
        ReleaseBlob();
        m_customBlob = copy;
        m_customBlobSize = blobSize;
        m_isBlobOwner = true;
    }

    void RemoteToolsMessage::AddCustomBlobClone(const void* blob, std::size_t blobSize)
    {
        ReleaseBlob();
        // ReleaseBlob has cleared m_isBlobOwner, so these bytes are never freed here; the caller
        // must keep them alive while the message uses them.
        m_customBlob = blob;
        m_customBlobSize = blobSize;
    }
} // namespace VqFramework

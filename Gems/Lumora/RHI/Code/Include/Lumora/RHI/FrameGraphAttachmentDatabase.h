#pragma once
// Everything the scopes of one frame graph touch in one frame: the frame
// attachments that producers import or ask for as transient, the scope
// attachments that record each scope's use of them, and the last scope that
// used each resource pool. It owns both kinds of attachment until Clear. A
// scope's uses of an attachment are found with one hash look-up on the pair of
// ids. Written only by the thread that builds the frame graph; no lock.

#include <Lumora/RHI/BufferFrameAttachment.h>
#include <Lumora/RHI/ImageFrameAttachment.h>
#include <Lumora/RHI/ResolveScopeAttachment.h>
#include <Lumora/RHI/ResourcePool.h>
#include <Lumora/RHI/Scope.h>
#include <Lumora/RHI/SwapChainFrameAttachment.h>
#include <Lumora/RHI.Reflect/NameHasher.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <VqCore/std/containers.h>

#include <cstdint>
#include <unordered_map>

namespace VQ::RHI
{
    class FrameGraphAttachmentDatabase
    {
    public:
        FrameGraphAttachmentDatabase() = default;
        ~FrameGraphAttachmentDatabase();

        FrameGraphAttachmentDatabase(const FrameGraphAttachmentDatabase&) = delete;
        FrameGraphAttachmentDatabase& operator=(const FrameGraphAttachmentDatabase&) = delete;

        //! With validation on or off, an id registered already is refused with InvalidArgument.
        ResultCode ImportSwapChain(const AttachmentId& attachmentId, Ptr<SwapChain> swapChain);
        //! Importing the resource an id already imports changes nothing and succeeds; another resource, or an id
        //! taken by a swap chain or a transient, is refused with an error and keeps the first.
        ResultCode ImportImage(const AttachmentId& attachmentId, Ptr<Image> image);
        ResultCode ImportBuffer(const AttachmentId& attachmentId, Ptr<Buffer> buffer);
        //! With validation on or off, an id registered already is refused with InvalidArgument.
        ResultCode CreateTransientImage(const TransientImageDescriptor& descriptor);
        ResultCode CreateTransientBuffer(const TransientBufferDescriptor& descriptor);

        bool IsAttachmentValid(const AttachmentId& attachmentId) const;
        //! The first attachment registered under the id, or null.
        FrameAttachment* FindAttachment(const AttachmentId& attachmentId);
        const FrameAttachment* FindAttachment(const AttachmentId& attachmentId) const;
        template<class T>
        T* FindAttachment(const AttachmentId& attachmentId)
        {
            return RttiCast<T>(FindAttachment(attachmentId));
        }
        //! Default descriptors for unknown ids or attachments of the other kind.
        ImageDescriptor GetImageDescriptor(const AttachmentId& attachmentId) const;
        BufferDescriptor GetBufferDescriptor(const AttachmentId& attachmentId) const;

        //! The scope's uses of the attachment in declaration order, or null.
        const VQStd::vector<ScopeAttachment*>* FindScopeAttachmentList(const ScopeId& scopeId, const AttachmentId& attachmentId) const;
        //! The first use; the filtered forms the first that matches. Missing uses
        //! of a listed pair are reported.
        ScopeAttachment* FindScopeAttachment(const ScopeId& scopeId, const AttachmentId& attachmentId) const;
        ScopeAttachment* FindScopeAttachment(const ScopeId& scopeId, const AttachmentId& attachmentId, ScopeAttachmentUsage usage) const;
        ScopeAttachment* FindScopeAttachment(const ScopeId& scopeId, const AttachmentId& attachmentId,
            const ImageViewDescriptor& viewDescriptor, ScopeAttachmentUsage usage) const;

        const VQStd::vector<ScopeAttachment*>& GetScopeAttachments() const { return m_scopeAttachments; }
        const VQStd::vector<FrameAttachment*>& GetAttachments() const { return m_attachments; }
        const VQStd::vector<SwapChainFrameAttachment*>& GetSwapChainAttachments() const { return m_swapChainAttachments; }
        const VQStd::vector<ImageFrameAttachment*>& GetImageAttachments() const { return m_imageAttachments; }
        const VQStd::vector<ImageFrameAttachment*>& GetImportedImageAttachments() const { return m_importedImageAttachments; }
        const VQStd::vector<ImageFrameAttachment*>& GetTransientImageAttachments() const { return m_transientImageAttachments; }
        const VQStd::vector<BufferFrameAttachment*>& GetBufferAttachments() const { return m_bufferAttachments; }
        const VQStd::vector<BufferFrameAttachment*>& GetImportedBufferAttachments() const { return m_importedBufferAttachments; }
        const VQStd::vector<BufferFrameAttachment*>& GetTransientBufferAttachments() const { return m_transientBufferAttachments; }

        static uint64_t HashScopeAttachmentPair(const ScopeId& scopeId, const AttachmentId& attachmentId);

        //! Creates a scope's use, links it after the last use on the scope's device
        //! and widens the attachment's used queues. For the frame graph.
        template<class T, class... Args>
        T* EmplaceScopeAttachment(Scope& scope, FrameAttachment& frameAttachment, Args&&... arguments)
        {
            T* scopeAttachment = new T(scope, frameAttachment, std::forward<Args>(arguments)...);
            LinkScopeAttachment(scope, frameAttachment, *scopeAttachment);
            return scopeAttachment;
        }

        //! The scope that used the pool before in this frame (empty for none); the scope becomes its latest user.
        ScopeId EmplaceResourcePoolUse(ResourcePool& pool, const ScopeId& scopeId);

        //! Deletes every attachment; imported swap chains then process a pending recreation.
        void Clear();

    private:
        bool ValidateAttachmentIsUnregistered(const AttachmentId& attachmentId) const;
        //! Success for an import of the resource the id already imports; an error for anything else under it.
        ResultCode ValidateReimport(const AttachmentId& attachmentId, const Resource* resource) const;
        template<class T, class... Args>
        T* EmplaceFrameAttachment(Args&&... arguments);
        void LinkScopeAttachment(Scope& scope, FrameAttachment& frameAttachment, ScopeAttachment& scopeAttachment);
        const VQStd::vector<ScopeAttachment*>* FindNonEmptyList(const ScopeId& scopeId, const AttachmentId& attachmentId) const;

        struct PtrHash
        {
            size_t operator()(const Ptr<ResourcePool>& pool) const { return std::hash<const ResourcePool*>()(pool.get()); }
        };

        //! The pair itself, not its hash, names a scope's uses of an attachment: pairs of other scopes and
        //! attachments share hashes.
        struct ScopeAttachmentKey
        {
            ScopeId m_scopeId;
            AttachmentId m_attachmentId;
            bool operator==(const ScopeAttachmentKey& other) const = default;
        };
        struct ScopeAttachmentKeyHash
        {
            size_t operator()(const ScopeAttachmentKey& key) const { return size_t(HashScopeAttachmentPair(key.m_scopeId, key.m_attachmentId)); }
        };

        VQStd::vector<ScopeAttachment*> m_scopeAttachments;
        std::unordered_map<ScopeAttachmentKey, VQStd::vector<ScopeAttachment*>, ScopeAttachmentKeyHash> m_scopeAttachmentLookup;
        VQStd::vector<FrameAttachment*> m_attachments;
        std::unordered_map<AttachmentId, FrameAttachment*, NameHasher> m_attachmentLookup;
        VQStd::vector<SwapChainFrameAttachment*> m_swapChainAttachments;
        VQStd::vector<ImageFrameAttachment*> m_imageAttachments;
        VQStd::vector<ImageFrameAttachment*> m_importedImageAttachments;
        VQStd::vector<ImageFrameAttachment*> m_transientImageAttachments;
        VQStd::vector<BufferFrameAttachment*> m_bufferAttachments;
        VQStd::vector<BufferFrameAttachment*> m_importedBufferAttachments;
        VQStd::vector<BufferFrameAttachment*> m_transientBufferAttachments;
        std::unordered_map<Ptr<ResourcePool>, ScopeId, PtrHash> m_resourcePoolUses;
    };
} // namespace VQ::RHI

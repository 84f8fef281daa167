/*
 * Keeps the attachments of a frame and records which scopes use them. Imports and transient
 * creations each make one frame attachment per id, put it in an owning list and an id lookup, and
 * add it to lists sorted by kind and origin. Linking then chains scope attachments onto their
 * frame attachment per device and files them under the pair of scope id and attachment id, which
 * the scope lookups read. Clear ends the cycle: it deletes both sorts of attachment and only then
 * lets the swap chains process a recreation. The typed lists and both lookups hold plain pointers,
 * so they must be emptied together with the owning lists.
 */
#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    FrameGraphAttachmentDatabase::~FrameGraphAttachmentDatabase()
    {
        // Destruction does the full work of Clear, including the swap chain recreation step, not
        // just the freeing of memory.
        Clear();
    }

    bool FrameGraphAttachmentDatabase::ValidateAttachmentIsUnregistered(const AttachmentId& attachmentId) const
    {
        // With validation on or off: a second attachment of the id would be listed, and given memory, beside the first
        // while the lookup keeps finding only the first, so scopes would use the one and the pool fill the other.
        if (IsAttachmentValid(attachmentId))
        {
            VQ_Error("AttachmentDatabase", false, "Attachment with 'id' %s is already registered!", attachmentId.GetCStr());
            return false;
        }
        return true;
    }

    // Allocates the attachment and gives it to m_attachments, which owns it until Clear. The id is
    // read back from the finished object because the arguments may have been moved from. Since
    // emplace leaves an existing entry alone, callers must first make sure that the id is free.
    // The concrete type is returned so that the caller can fill its typed lists without a cast.
    template<class T, class... Args>
    T* FrameGraphAttachmentDatabase::EmplaceFrameAttachment(Args&&... arguments)
    {
        T* attachment = new T(std::forward<Args>(arguments)...);
        m_attachments.push_back(attachment);
        m_attachmentLookup.emplace(attachment->GetId(), attachment);
        return attachment;
    }

    ResultCode FrameGraphAttachmentDatabase::ImportSwapChain(const AttachmentId& attachmentId, Ptr<SwapChain> swapChain)
    {
        // Unlike images and buffers, a swap chain can't be imported twice under one id, even if it
        // is the same chain.
        if (!ValidateAttachmentIsUnregistered(attachmentId))
        {
            return ResultCode::InvalidArgument;
        }
        auto* attachment = EmplaceFrameAttachment<SwapChainFrameAttachment>(attachmentId, std::move(swapChain));
        // A swap chain attachment is listed among all images too, but not among the imported ones;
        // Clear relies on its own list to find the chains.
        m_imageAttachments.push_back(attachment);
        m_swapChainAttachments.push_back(attachment);
        return ResultCode::Success;
    }

    // Requires that the id is already registered, since the result of the lookup is used without a
    // null test. Example: image A imported twice under one id succeeds both times and keeps the
    // one attachment, while image B under that id gives InvalidArgument.
    ResultCode FrameGraphAttachmentDatabase::ValidateReimport(const AttachmentId& attachmentId, const Resource* resource) const
    {
        // Several scopes import the same resource under its id in one frame; another resource under an id already
        // taken would be silently replaced by the first, and its scopes would work on the wrong memory.
        const FrameAttachment* registered = FindAttachment(attachmentId);
        // The lifetime test turns down an import over a transient attachment, whatever resource
        // that attachment holds at the time.
        if (registered->GetResource() == resource && registered->GetLifetimeType() == AttachmentLifetimeType::Imported)
        {
            return ResultCode::Success;
        }
        VQ_Error("AttachmentDatabase", false, "Attachment with 'id' %s is already registered!", attachmentId.GetCStr());
        return ResultCode::InvalidArgument;
    }

    ResultCode FrameGraphAttachmentDatabase::ImportImage(const AttachmentId& attachmentId, Ptr<Image> image)
    {
        // A taken id is not an error yet: it may be the same resource coming in again, in which
        // case nothing is added to the lists.
        if (IsAttachmentValid(attachmentId))
        {
            return ValidateReimport(attachmentId, image.get());
        }
        auto* attachment = EmplaceFrameAttachment<ImageFrameAttachment>(attachmentId, std::move(image));
        m_imageAttachments.push_back(attachment);
        m_importedImageAttachments.push_back(attachment);
        return ResultCode::Success;
    }

    ResultCode FrameGraphAttachmentDatabase::ImportBuffer(const AttachmentId& attachmentId, Ptr<Buffer> buffer)
    {
        if (IsAttachmentValid(attachmentId))
        {
            return ValidateReimport(attachmentId, buffer.get());
        }
        auto* attachment = EmplaceFrameAttachment<BufferFrameAttachment>(attachmentId, std::move(buffer));
        m_bufferAttachments.push_back(attachment);
        m_importedBufferAttachments.push_back(attachment);
        return ResultCode::Success;
    }

    ResultCode FrameGraphAttachmentDatabase::CreateTransientImage(const TransientImageDescriptor& descriptor)
    {
        if (!ValidateAttachmentIsUnregistered(descriptor.m_attachmentId))
        {
            return ResultCode::InvalidArgument;
        }
        auto* attachment = EmplaceFrameAttachment<ImageFrameAttachment>(descriptor);
        m_imageAttachments.push_back(attachment);
        m_transientImageAttachments.push_back(attachment);
        return ResultCode::Success;
    }

    ResultCode FrameGraphAttachmentDatabase::CreateTransientBuffer(const TransientBufferDescriptor& descriptor)
    {
        if (!ValidateAttachmentIsUnregistered(descriptor.m_attachmentId))
        {
            return ResultCode::InvalidArgument;
        }
        auto* attachment = EmplaceFrameAttachment<BufferFrameAttachment>(descriptor);
        m_bufferAttachments.push_back(attachment);
        m_transientBufferAttachments.push_back(attachment);
        return ResultCode::Success;
    }

    bool FrameGraphAttachmentDatabase::IsAttachmentValid(const AttachmentId& attachmentId) const
    {
        // Null can stand for "not registered" because the lookup is filled only with freshly
        // allocated attachments.
        return FindAttachment(attachmentId) != nullptr;
    }

    FrameAttachment* FrameGraphAttachmentDatabase::FindAttachment(const AttachmentId& attachmentId)
    {
        const auto found = m_attachmentLookup.find(attachmentId);
        return found != m_attachmentLookup.end() ? found->second : nullptr;
    }

    const FrameAttachment* FrameGraphAttachmentDatabase::FindAttachment(const AttachmentId& attachmentId) const
    {
        // Casting const away selects the other overload, which only reads the map; without the
        // cast this would call itself forever. The result becomes const again on return.
        return const_cast<FrameGraphAttachmentDatabase*>(this)->FindAttachment(attachmentId);
    }

    ImageDescriptor FrameGraphAttachmentDatabase::GetImageDescriptor(const AttachmentId& attachmentId) const
    {
        const auto* attachment = RttiCast<const ImageFrameAttachment>(FindAttachment(attachmentId));
        // An attachment of another type yields a default descriptor with no report, so the caller
        // can't tell that case from the returned value alone.
        return attachment != nullptr ? attachment->GetImageDescriptor() : ImageDescriptor();
    }

    BufferDescriptor FrameGraphAttachmentDatabase::GetBufferDescriptor(const AttachmentId& attachmentId) const
    {
        const auto* attachment = RttiCast<const BufferFrameAttachment>(FindAttachment(attachmentId));
        return attachment != nullptr ? attachment->GetBufferDescriptor() : BufferDescriptor();
    }

    // The attachment hash is mixed with shifted copies of the scope part, so the two ids don't
    // play the same role and swapping them generally changes the result. The widening to 64 bits
    // comes before the sums and shifts, so the left shift keeps bits that 32 bits would lose.
    uint64_t FrameGraphAttachmentDatabase::HashScopeAttachmentPair(const ScopeId& scopeId, const AttachmentId& attachmentId)
    {
        const uint64_t s = uint64_t(scopeId.GetHash()) + 0x9E3779B9u;
        return s ^ (uint64_t(attachmentId.GetHash()) + 0x9E3779B9u + (s << 6) + (s >> 2));
    }

    // Null means that this scope never linked this attachment. The returned pointer leads into the
    // lookup itself, so it must not be kept past Clear.
    const VQStd::vector<ScopeAttachment*>* FrameGraphAttachmentDatabase::FindScopeAttachmentList(
        const ScopeId& scopeId, const AttachmentId& attachmentId) const
    {
        const auto found = m_scopeAttachmentLookup.find(ScopeAttachmentKey{ scopeId, attachmentId });
        return found != m_scopeAttachmentLookup.end() ? &found->second : nullptr;
    }

    // Returns the use linked first when the scope has several of the same attachment. An unlinked
    // pair gives null without a report, so this can serve as a plain query.
    ScopeAttachment* FrameGraphAttachmentDatabase::FindScopeAttachment(const ScopeId& scopeId, const AttachmentId& attachmentId) const
    {
        const VQStd::vector<ScopeAttachment*>* list = FindScopeAttachmentList(scopeId, attachmentId);
        if (list == nullptr)
        {
            return nullptr;
        }
        if (list->empty())
        {
            VQ_Error("AttachmentDatabase", false, "Couldnt fine Scopeattachment %s for scope %s", attachmentId.GetCStr(), scopeId.GetCStr());
            return nullptr;
        }
        return list->front();
    }

    // Tells two misses apart: an unlinked pair returns null quietly, while a pair that is linked,
    // but with other usages only, is reported as an error. Among equal usages the one linked first
    // wins.
    ScopeAttachment* FrameGraphAttachmentDatabase::FindScopeAttachment(
        const ScopeId& scopeId, const AttachmentId& attachmentId, ScopeAttachmentUsage usage) const
    {
        const VQStd::vector<ScopeAttachment*>* list = FindScopeAttachmentList(scopeId, attachmentId);
        if (list == nullptr)
        {
            return nullptr;
        }
        for (ScopeAttachment* use : *list)
        {
            if (use->GetUsage() == usage)
            {
                return use;
            }
        }
        VQ_Error("AttachmentDatabase", false, "Couldnt find ScopeAttachment %s with the same view and usage for scope %s",
            attachmentId.GetCStr(), scopeId.GetCStr());
        return nullptr;
    }

    ScopeAttachment* FrameGraphAttachmentDatabase::FindScopeAttachment(const ScopeId& scopeId, const AttachmentId& attachmentId,
        const ImageViewDescriptor& viewDescriptor, ScopeAttachmentUsage usage) const
    {
        const VQStd::vector<ScopeAttachment*>* list = FindScopeAttachmentList(scopeId, attachmentId);
        if (list == nullptr)
        {
            return nullptr;
        }
        for (ScopeAttachment* use : *list)
        {
            const auto* imageUse = RttiCast<const ImageScopeAttachment>(use);
            if (imageUse == nullptr)
            {
                VQ_Assert(false, "AttachmentId %s is not of type ImageScopeAttachment", attachmentId.GetCStr());
                // A use that isn't an image has no image view to compare, so the search moves on
                // to the next one.
                continue;
            }
            // Both must match, since one scope may use several views of an image, or one view in
            // several ways.
            if (imageUse->GetDescriptor().m_imageViewDescriptor.IsSameSubResource(viewDescriptor) && use->GetUsage() == usage)
            {
                return use;
            }
        }
        VQ_Error("AttachmentDatabase", false, "Couldnt find ScopeAttachment %s with the same view and usage for scope %s",
            attachmentId.GetCStr(), scopeId.GetCStr());
        return nullptr;
    }

    // Appends a use to the attachment's chain for the scope's device and takes ownership of it:
    // Clear deletes it, so it must come from new and be linked only once. The order of calls
    // becomes the order of the chain. Example: uses a and b on device 0, then c on device 1, give
    // a chain a, b for device 0 and a separate chain of c alone for device 1, with 0 as the first
    // device index.
    void FrameGraphAttachmentDatabase::LinkScopeAttachment(Scope& scope, FrameAttachment& frameAttachment, ScopeAttachment& scopeAttachment)
    {
        const int deviceIndex = scope.GetDeviceIndex();
        VQ_Error("FrameGraph", deviceIndex >= 0, "Scope '%s' has an invalid device index.", scope.GetId().GetCStr());

        auto found = frameAttachment.m_scopeInfos.find(deviceIndex);
        if (found != frameAttachment.m_scopeInfos.end())
        {
            ScopeAttachment* last = found->second.m_lastScopeAttachment;
            last->m_next = &scopeAttachment;
            scopeAttachment.m_previous = last;
        }
        else
        {
            FrameAttachment::ScopeInfo info;
            info.m_firstScopeAttachment = &scopeAttachment;
            info.m_firstScope = &scope;
            // Taking the iterator of the new entry lets the lines after the branch set the last
            // use and scope for both cases; for a new chain, first and last are then the same.
            found = frameAttachment.m_scopeInfos.emplace(deviceIndex, info).first;
            if (frameAttachment.m_firstDeviceIndex == -1)
            {
                frameAttachment.m_firstDeviceIndex = deviceIndex;
            }
        }
        found->second.m_lastScopeAttachment = &scopeAttachment;
        found->second.m_lastScope = &scope;

        const HardwareQueueClassMask queueMask = GetHardwareQueueClassMask(scope.GetHardwareQueueClass());
        VQ_Warning("FrameGraph", CheckBitsAll(frameAttachment.m_supportedQueueMask, queueMask),
            "Attachment '%s' does not support usage on the %s queue on scope '%s'. This may cause visual artifacts or even device "
            "removal and should be addressed.",
            frameAttachment.GetId().GetCStr(), GetHardwareQueueClassName(scope.GetHardwareQueueClass()), scope.GetId().GetCStr());
        // The queue is recorded even when the warning above fires, so the mask shows actual use
        // and may hold queues outside the supported mask.
        frameAttachment.m_usedQueueMask |= queueMask;

        m_scopeAttachments.push_back(&scopeAttachment);
        // The first link of a pair creates its list here and fills it at once; later links of the
        // same pair append, which keeps link order for the lookups.
        m_scopeAttachmentLookup[ScopeAttachmentKey{ scope.GetId(), frameAttachment.GetId() }].push_back(&scopeAttachment);
    }

    // Records the latest scope to use a pool and returns the one before it. Calls for one pool
    // with scopes A, B and C return an empty id, then A, then B. The key holds a reference, which
    // keeps the pool alive until Clear.
    ScopeId FrameGraphAttachmentDatabase::EmplaceResourcePoolUse(ResourcePool& pool, const ScopeId& scopeId)
    {
        auto [found, inserted] = m_resourcePoolUses.try_emplace(Ptr<ResourcePool>(&pool), scopeId);
        if (inserted)
        {
            return ScopeId();
        }
        // Copied before the entry is overwritten, or the new scope would be returned as its own
        // predecessor.
        ScopeId previous = found->second;
        found->second = scopeId;
        return previous;
    }

    // The lookups and typed lists go first, so none of them is left pointing at a deleted
    // attachment. The containers end up empty, so a second call finds nothing to delete.
    void FrameGraphAttachmentDatabase::Clear()
    {
        m_scopeAttachmentLookup.clear();
        m_imageAttachments.clear();
        m_importedImageAttachments.clear();
        m_transientImageAttachments.clear();
        m_bufferAttachments.clear();
        m_importedBufferAttachments.clear();
        m_transientBufferAttachments.clear();
        m_attachmentLookup.clear();
        m_resourcePoolUses.clear();

        for (ScopeAttachment* scopeAttachment : m_scopeAttachments)
        {
            delete scopeAttachment;
        }
        m_scopeAttachments.clear();

        // A recreation shuts the chain's images down and makes new ones: the image this frame used must have left its
        // attachment first, or it is shut down while still attached, and the attachment then lets go of a dead image.
        // The references keep each chain alive past its attachment.
        VQStd::vector<Ptr<SwapChain>> swapChains;
        swapChains.reserve(m_swapChainAttachments.size());
        for (SwapChainFrameAttachment* attachment : m_swapChainAttachments)
        {
            if (SwapChain* swapChain = attachment->GetSwapChain())
            {
                swapChains.emplace_back(swapChain);
            }
        }
        m_swapChainAttachments.clear();
        for (FrameAttachment* attachment : m_attachments)
        {
            delete attachment;
        }
        m_attachments.clear();
        // Runs only after the loop above has deleted every frame attachment. The local references
        // are dropped when the function returns, which may be the end of a chain that nobody else
        // holds.
        for (const Ptr<SwapChain>& swapChain : swapChains)
        {
            swapChain->ProcessRecreation();
        }
    }
} // namespace VQ::RHI

#pragma once
// One resource (a buffer, an image or a swap chain's current image) that the
// scopes of one frame graph use. It lives for one frame: the frame-graph
// attachment database creates it on import or transient request and destroys
// it when the frame graph is cleared. Per device index it keeps the first and
// last use (scope attachment) and scope of the chain of uses on that device;
// the database writes them as scopes declare uses. While a resource is
// assigned, the resource points back to the attachment.

#include <Lumora/RHI/Resource.h>
#include <Lumora/RHI.Reflect/AttachmentEnums.h>

#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

namespace VQ::RHI
{
    class Scope;
    class ScopeAttachment;

    using AttachmentId = VQ::Name;

    class FrameAttachment
    {
        friend class FrameGraphAttachmentDatabase;
        friend class FrameGraphCompiler;

    public:
        VQ_RTTI(FrameAttachment, "{F35548B3-4B2C-478C-9ED9-759CAEAE2729}");

        struct ScopeInfo
        {
            ScopeAttachment* m_firstScopeAttachment = nullptr;
            ScopeAttachment* m_lastScopeAttachment = nullptr;
            Scope* m_firstScope = nullptr;
            Scope* m_lastScope = nullptr;
        };

        //! Clears the resource's back pointer: on every device used, or on all for an import.
        virtual ~FrameAttachment();

        FrameAttachment(const FrameAttachment&) = delete;
        FrameAttachment& operator=(const FrameAttachment&) = delete;

        const AttachmentId& GetId() const { return m_attachmentId; }
        Resource* GetResource() { return m_resource.get(); }
        const Resource* GetResource() const { return m_resource.get(); }
        AttachmentLifetimeType GetLifetimeType() const { return m_lifetimeType; }
        HardwareQueueClassMask GetSupportedQueueMask() const { return m_supportedQueueMask; }
        HardwareQueueClassMask GetUsedQueueMask() const { return m_usedQueueMask; }
        //! -1 until the first use; then the device of that use.
        int GetFirstDeviceIndex() const { return m_firstDeviceIndex; }
        bool HasScopeAttachments() const { return !m_scopeInfos.empty(); }

        //! Null when the attachment has no use on the device.
        ScopeAttachment* GetFirstScopeAttachment(int deviceIndex);
        const ScopeAttachment* GetFirstScopeAttachment(int deviceIndex) const;
        ScopeAttachment* GetLastScopeAttachment(int deviceIndex);
        const ScopeAttachment* GetLastScopeAttachment(int deviceIndex) const;
        Scope* GetFirstScope(int deviceIndex) const;
        Scope* GetLastScope(int deviceIndex) const;
        //! The device indices the attachment is used on, with their chains.
        const VQStd::unordered_map<int, ScopeInfo>& GetScopeInfos() const { return m_scopeInfos; }

        //! Assigns the resource for one device, or for all with -1; a second,
        //! different resource and a null one are asserted (a null one is not taken).
        void SetResource(Ptr<Resource> resource, int deviceIndex);

    protected:
        FrameAttachment(const AttachmentId& attachmentId, HardwareQueueClassMask supportedQueueMask, AttachmentLifetimeType lifetimeType);

    private:
        const ScopeInfo* FindScopeInfo(int deviceIndex) const;
        //! Clears the back pointer of every device resource of the resource that points at this attachment.
        void LetGoOfDeviceResources(Resource& resource) const;

        AttachmentId m_attachmentId;
        Ptr<Resource> m_resource;
        AttachmentLifetimeType m_lifetimeType;
        HardwareQueueClassMask m_usedQueueMask = HardwareQueueClassMask::None;
        HardwareQueueClassMask m_supportedQueueMask;
        int m_firstDeviceIndex = -1;
        VQStd::unordered_map<int, ScopeInfo> m_scopeInfos;
    };
} // namespace VQ::RHI

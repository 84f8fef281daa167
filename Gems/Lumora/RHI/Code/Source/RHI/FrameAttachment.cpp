/*
 * Keeps the resource bound to a frame attachment and, for each device, the first and last scopes
 * and scope attachments that use it. The scope queries go through FindScopeInfo and answer null
 * for a device without an entry; FrameGraph asks GetLastScope for the producer of a new use.
 * SetResource makes the resource point back at this attachment, and the destructor or a
 * replacement takes that pointer away again, because the resource can live longer than the
 * attachment.
 */
#include <Lumora/RHI/FrameAttachment.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    FrameAttachment::FrameAttachment(
        const AttachmentId& attachmentId, HardwareQueueClassMask supportedQueueMask, AttachmentLifetimeType lifetimeType)
        : m_attachmentId(attachmentId)
        , m_lifetimeType(lifetimeType)
        , m_supportedQueueMask(supportedQueueMask)
    {
        VQ_Assert(!attachmentId.IsEmpty(), "Frame Attachment was created with an empty attachment id!");
    }

    FrameAttachment::~FrameAttachment()
    {
        if (!m_resource)
        {
            return;
        }
        if (m_lifetimeType == AttachmentLifetimeType::Transient)
        {
            // The pool keeps the resource for later frames, so none of its device resources may point back here,
            // whether a scope used that device or not (with aliasing off an unused transient is made all the same).
            // A device resource another attachment has taken since is left to that one.
            LetGoOfDeviceResources(*m_resource);
        }
        else
        {
            // Other lifetimes clear the link with a single call and the index -1 instead of
            // walking the device mask.
            m_resource->SetFrameAttachment(nullptr, -1);
        }
    }

    const FrameAttachment::ScopeInfo* FrameAttachment::FindScopeInfo(int deviceIndex) const
    {
        const auto found = m_scopeInfos.find(deviceIndex);
        return found != m_scopeInfos.end() ? &found->second : nullptr;
    }

    ScopeAttachment* FrameAttachment::GetFirstScopeAttachment(int deviceIndex)
    {
        const ScopeInfo* info = FindScopeInfo(deviceIndex);
        return info != nullptr ? info->m_firstScopeAttachment : nullptr;
    }

    const ScopeAttachment* FrameAttachment::GetFirstScopeAttachment(int deviceIndex) const
    {
        // The cast only selects the non-const overload, which changes nothing.
        return const_cast<FrameAttachment*>(this)->GetFirstScopeAttachment(deviceIndex);
    }

    ScopeAttachment* FrameAttachment::GetLastScopeAttachment(int deviceIndex)
    {
        const ScopeInfo* info = FindScopeInfo(deviceIndex);
        return info != nullptr ? info->m_lastScopeAttachment : nullptr;
    }

    const ScopeAttachment* FrameAttachment::GetLastScopeAttachment(int deviceIndex) const
    {
        return const_cast<FrameAttachment*>(this)->GetLastScopeAttachment(deviceIndex);
    }

    Scope* FrameAttachment::GetFirstScope(int deviceIndex) const
    {
        const ScopeInfo* info = FindScopeInfo(deviceIndex);
        return info != nullptr ? info->m_firstScope : nullptr;
    }

    Scope* FrameAttachment::GetLastScope(int deviceIndex) const
    {
        const ScopeInfo* info = FindScopeInfo(deviceIndex);
        return info != nullptr ? info->m_lastScope : nullptr;
    }

    void FrameAttachment::SetResource(Ptr<Resource> resource, int deviceIndex)
    {
        // Setting the same resource again is allowed, so it can be bound for one device index
        // after another.
        VQ_Assert(!m_resource || m_resource == resource, "A different resource has already been assigned to this frame attachment.");
        if (!resource)
        {
            VQ_Assert(false, "Assigning a null resource to attachment %s.", m_attachmentId.GetCStr());
            return;
        }
        if (m_resource && m_resource != resource)
        {
            // The replaced resource outlives this attachment when others hold it: it must not point back here.
            LetGoOfDeviceResources(*m_resource);
        }
        // The old resource is let go of before this move, which drops the reference held here. The
        // parameter is empty afterwards, so the next call goes through the member.
        m_resource = std::move(resource);
        m_resource->SetFrameAttachment(this, deviceIndex);
    }

    void FrameAttachment::LetGoOfDeviceResources(Resource& resource) const
    {
        const MultiDevice::DeviceMask mask = resource.GetDeviceMask();
        // Bits 0 to 31 of the mask stand for device indices: a mask of 5 visits devices 0 and 2.
        for (int index = 0; index < 32; ++index)
        {
            if ((mask & (MultiDevice::DeviceMask(1) << index)) == 0)
            {
                continue;
            }
            Ptr<DeviceResource> deviceResource = resource.GetDeviceResource(index);
            // The test is made for each device on its own, since different attachments may hold
            // different device resources of one resource.
            if (deviceResource && deviceResource->GetFrameAttachment() == this)
            {
                resource.SetFrameAttachment(nullptr, index);
            }
        }
    }
} // namespace VQ::RHI

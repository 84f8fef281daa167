// The pass side of readback and copy requests: a pass keeps the requests it
// accepted and starts them at its frame begin, before or after its own scopes.

#include <Lumora/RPI.Public/Pass/AttachmentReadback.h>
#include <Lumora/RPI.Public/Pass/Pass.h>
#include <Lumora/RPI.Public/Pass/Specific/ImageAttachmentCopy.h>

#include <VqCore/Debug/Report.h>


namespace VQ::RPI
{
    // Asks the readback to read the first binding of this name that holds an image or buffer.
    // Bindings of the name without such an attachment are passed over. The request is queued once
    // the readback accepts it, and UpdateReadbackAttachment starts it later.
    bool Pass::ReadbackAttachment(std::shared_ptr<AttachmentReadback> readback, uint32_t readbackIndex, const VQ::Name& slotName,
        PassAttachmentReadbackOption option, const VQ::RHI::ImageSubresourceRange* mipsRange)
    {
        if (!readback)
        {
            VQ_Error("Pass", false, "ReadbackAttachment: pass [%s] was given no readback for slot [%s]", GetPathName().GetCStr(), slotName.GetCStr());
            return false;
        }
        for (size_t position = 0; position < m_bindings.size(); ++position)
        {
            const PassAttachmentBinding& binding = m_bindings[position];
            if (binding.m_name != slotName || !binding.m_attachment)
            {
                continue;
            }
            const VQ::RHI::AttachmentType type = binding.m_attachment->GetAttachmentType();
            if (type != VQ::RHI::AttachmentType::Image && type != VQ::RHI::AttachmentType::Buffer)
            {
                continue;
            }
            // Index, position and pass name keep readbacks of one attachment apart: id "Color",
            // index 2, the binding at position 0 and pass "Blur" give "Color_2_0_Blur".
            const VQStd::string readbackName = VQStd::string::format("%s_%u_%zu_%s", binding.m_attachment->GetAttachmentId().GetCStr(),
                readbackIndex, position, m_name.GetCStr());
            const bool accepted = readback->ReadPassAttachment(binding.m_attachment.get(), VQ::Name(readbackName), mipsRange);
            if (accepted)
            {
                // Only an input-output shows a content before the pass writes it.
                m_attachmentReadbacks.push_back(PendingReadback{ std::move(readback),
                    binding.m_slotType == PassSlotType::InputOutput ? option : PassAttachmentReadbackOption::Output });
            }
            // The first usable binding decides: if it is refused, no later one is tried.
            return accepted;
        }
        VQ_Warning("Pass", false, "ReadbackAttachment: failed to find slot [%s] from pass [%s]", slotName.GetCStr(), GetPathName().GetCStr());
        return false;
    }

    // Reads an attachment handed in directly, without looking for a slot, so there is no slot type
    // to judge by and the readback is queued for after the pass's scopes.
    bool Pass::ReadbackOwnAttachment(std::shared_ptr<AttachmentReadback> readback, const PassAttachment& attachment)
    {
        if (!readback)
        {
            return false;
        }
        const VQ::Name readbackName(VQStd::string::format("%s_%s", attachment.GetAttachmentId().GetCStr(), m_name.GetCStr()));
        const bool accepted = readback->ReadPassAttachment(&attachment, readbackName, nullptr);
        if (accepted)
        {
            m_attachmentReadbacks.push_back(PendingReadback{ std::move(readback), PassAttachmentReadbackOption::Output });
        }
        return accepted;
    }

    // Starts the queued readbacks due at this point: Input ones when called before the scopes are
    // added, Output ones after. Those of the other kind stay queued, and a started one is gone
    // from the list, so it starts once per request.
    void Pass::UpdateReadbackAttachment(FramePrepareParams params, bool beforeAddScopes)
    {
        const PassAttachmentReadbackOption due = beforeAddScopes ? PassAttachmentReadbackOption::Input : PassAttachmentReadbackOption::Output;
        // Taken out of the list first: a readback may ask this pass for another one while it starts.
        VQStd::vector<std::shared_ptr<AttachmentReadback>> readbacks;
        for (auto pending = m_attachmentReadbacks.begin(); pending != m_attachmentReadbacks.end();)
        {
            if (pending->m_option == due)
            {
                // The pointer is moved out before the erase, and erase returns the next element,
                // so the loop advances by itself in this branch.
                readbacks.push_back(std::move(pending->m_readback));
                pending = m_attachmentReadbacks.erase(pending);
            }
            else
            {
                ++pending;
            }
        }
        for (const std::shared_ptr<AttachmentReadback>& readback : readbacks)
        {
            readback->FrameBegin(params);
        }
    }

    void Pass::UpdateAttachmentCopy(FramePrepareParams params)
    {
        // The pass holds the copy weakly: lock() keeps it alive during the call, and a copy that
        // is already gone is skipped.
        if (std::shared_ptr<ImageAttachmentCopy> copy = m_attachmentCopy.lock())
        {
            copy->FrameBegin(params);
        }
    }

    void Pass::InvalidateAttachmentCopy()
    {
        if (std::shared_ptr<ImageAttachmentCopy> copy = m_attachmentCopy.lock())
        {
            copy->InvalidateDestImage();
        }
    }
} // namespace VQ::RPI

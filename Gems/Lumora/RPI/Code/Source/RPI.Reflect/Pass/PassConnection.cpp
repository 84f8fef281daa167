/*
 * Registers the records that describe how passes are wired together. A connection pairs a local
 * slot with a reference, and the reference names a pass and an attachment. Two further records tie
 * an input slot to an output slot, and a global name to a slot.
 */
#include <Lumora/RPI.Reflect/Pass/PassConnection.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void PassAttachmentRef::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PassAttachmentRef>()
                ->Version(0)
                ->Field("Pass", &PassAttachmentRef::m_pass)
                ->Field("Attachment", &PassAttachmentRef::m_attachment);
        }
    }

    void PassConnection::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // AttachmentRef is a nested record, so PassAttachmentRef needs its own registration.
            // ReflectPassRecords makes that call just before this one.
            serializeContext->Class<PassConnection>()
                ->Version(0)
                ->Field("LocalSlot", &PassConnection::m_localSlot)
                ->Field("AttachmentRef", &PassConnection::m_attachmentRef);
        }
    }

    void PassFallbackConnection::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The stored names are the short Input and Output, not the member names, so data has
            // to use the short form.
            serializeContext->Class<PassFallbackConnection>()
                ->Version(0)
                ->Field("Input", &PassFallbackConnection::m_inputSlotName)
                ->Field("Output", &PassFallbackConnection::m_outputSlotName);
        }
    }

    void PipelineGlobalConnection::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PipelineGlobalConnection>()
                ->Version(1)
                ->Field("GlobalName", &PipelineGlobalConnection::m_globalName)
                ->Field("Slot", &PipelineGlobalConnection::m_slot);
        }
    }
} // namespace VQ::RPI

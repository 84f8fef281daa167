#pragma once
// How a pass description names attachments of other passes, and joins its own
// slots to them. A reference's pass name is seen from the pass that holds it:
// "This" is that pass, "Parent" its parent, "PipelineGlobal" a connection the
// render pipeline exports under a global name, "Pipeline" (in the size, format
// and multisample sources of an attachment) the pipeline's render settings,
// any other name a sibling or, for a parent, a child. The pass code resolves
// them; these records only carry the names.

#include <Lumora/RHI.Reflect/Base.h>

#include <VqCore/Name/Name.h>

namespace VQ::RPI
{
    //! Both names empty means no reference; exactly one name set is an error of the resolver.
    struct PassAttachmentRef
    {
        VQ_TYPE_INFO(PassAttachmentRef, "{BEA90E90-95AB-45DB-968C-9E269AA53FC5}")
        static void Reflect(VQ::ReflectContext* context);

        VQ::Name m_pass;
        //! A slot of that pass, or an attachment it owns.
        VQ::Name m_attachment;
    };

    //! A slot of the describing pass joined to an attachment or slot elsewhere.
    struct PassConnection
    {
        VQ_TYPE_INFO(PassConnection, "{AC5E6572-3D9E-4F94-BB28-373A3FB59E63}")
        static void Reflect(VQ::ReflectContext* context);

        VQ::Name m_localSlot;
        PassAttachmentRef m_attachmentRef;
    };

    //! While the pass is disabled its output slot presents the attachment of its input slot.
    struct PassFallbackConnection
    {
        VQ_TYPE_INFO(PassFallbackConnection, "{281C6C09-2BB8-49C0-967E-DF6A57DE1095}")
        static void Reflect(VQ::ReflectContext* context);

        VQ::Name m_inputSlotName;
        VQ::Name m_outputSlotName;
    };

    //! A slot of the pass that the render pipeline registers under a name every pass of it can reach.
    struct PipelineGlobalConnection
    {
        VQ_TYPE_INFO(PipelineGlobalConnection, "{8D708E59-E94C-4B25-8B0A-5D890BC8E6FE}")
        static void Reflect(VQ::ReflectContext* context);

        VQ::Name m_globalName;
        VQ::Name m_slot;
    };
} // namespace VQ::RPI

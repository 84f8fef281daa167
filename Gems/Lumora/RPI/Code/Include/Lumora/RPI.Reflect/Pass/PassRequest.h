#pragma once
// A request for one pass instance: its name, the template to instantiate, how
// its slots connect to its parent, its siblings or pipeline-global
// connections, and what it overrides of the template. Pass data given here
// replaces the template's whole (there is no merging); an attachment given
// here replaces the template's attachment of the same name, or is added.

#include <Lumora/RPI.Reflect/Pass/PassAttachmentDesc.h>
#include <Lumora/RPI.Reflect/Pass/PassConnection.h>
#include <Lumora/RPI.Reflect/Pass/PassData.h>

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

namespace VQ::RPI
{
    struct PassRequest
    {
        VQ_TYPE_INFO(PassRequest, "{C43802D1-8501-4D7A-B642-85F8646DF46D}")
        static void Reflect(VQ::ReflectContext* context);

        //! Appended as given; duplicates are not checked.
        void AddInputConnection(PassConnection connection);

        VQ::Name m_passName;
        VQ::Name m_templateName;
        //! Passes this one runs after or before, named as the pass of an attachment reference is; a name that
        //! resolves to no pass is ignored.
        VQStd::vector<VQ::Name> m_executeAfterPasses;
        VQStd::vector<VQ::Name> m_executeBeforePasses;
        VQStd::vector<PassConnection> m_connections;
        VQStd::vector<PassImageAttachmentDesc> m_imageAttachmentOverrides;
        VQStd::vector<PassBufferAttachmentDesc> m_bufferAttachmentOverrides;
        //! Null: the template's pass data applies.
        VQStd::shared_ptr<PassData> m_passData;
        bool m_passEnabled = true;
    };
} // namespace VQ::RPI

#pragma once
// The reusable description of one kind of pass: the pass class that
// implements it (by the name the pass factory knows), its slots, the
// attachments it owns, how its slots connect, the requests for the children a
// parent pass creates, and its per-class settings. Templates are copyable and
// shared through shared pointers; they own everything but their pass data,
// which they share.

#include <Lumora/RPI.Reflect/Pass/PassAttachmentDesc.h>
#include <Lumora/RPI.Reflect/Pass/PassConnection.h>
#include <Lumora/RPI.Reflect/Pass/PassData.h>
#include <Lumora/RPI.Reflect/Pass/PassRequest.h>
#include <Lumora/RPI.Reflect/Pass/PassSlot.h>

#include <Lumora/RHI.Reflect/AttachmentEnums.h>

#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

namespace VQ::RPI
{
    // Final: it carries RTTI without a virtual destructor, so nothing may derive from it.
    struct PassTemplate final
    {
        VQ_RTTI(PassTemplate, "{BF485F6D-02EC-4BAD-94BA-519248F59D14}")
        static void Reflect(VQ::ReflectContext* context);

        // Each appends its argument as given; none checks for duplicate names.
        void AddSlot(PassSlot passSlot);
        void AddOutputConnection(PassConnection connection);
        void AddImageAttachment(PassImageAttachmentDesc imageAttachment);
        void AddBufferAttachment(PassBufferAttachmentDesc bufferAttachment);
        void AddPassRequest(PassRequest passRequest);

        //! The first request of that name, or null.
        const PassRequest* FindPassRequest(const VQ::Name& passName) const;

        //! The key under which the pass library registers the template, and which requests name.
        VQ::Name m_name;
        //! The pass factory's name of the class that implements the template.
        VQ::Name m_passClass;
        VQStd::vector<PassSlot> m_slots;
        //! A connection to "This" binds a slot to one of the pass's own attachments.
        VQStd::vector<PassConnection> m_connections;
        VQStd::vector<PassFallbackConnection> m_fallbackConnections;
        VQStd::vector<PassImageAttachmentDesc> m_imageAttachments;
        VQStd::vector<PassBufferAttachmentDesc> m_bufferAttachments;
        //! The children a parent pass creates, in this order.
        VQStd::vector<PassRequest> m_passRequests;
        VQStd::shared_ptr<PassData> m_passData;
        //! The stages of shader-usage bindings whose slot names no stage.
        VQ::RHI::ScopeAttachmentStage m_defaultShaderAttachmentStage = VQ::RHI::ScopeAttachmentStage::AnyGraphics;
    };
} // namespace VQ::RPI

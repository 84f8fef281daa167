/*
 * The inline builders each fill a default-constructed descriptor from C strings and plain values
 * and return it to the caller. They register nothing and look nothing up, so a test can name
 * passes and templates that do not exist. A test typically starts with MakeTemplate and then
 * assigns the results of the other builders to the template's lists.
 */
#pragma once
// A running pass system over the test hardware interface, with a recording
// trace, and small builders for the templates the pass tests describe inline.

#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/Pass/PassTree.h>

#include <Lumora/RPI.Reflect/Pass/PassTemplate.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace RpiTest
{
    using namespace VQ::RPI;

    //! A slot of the given type; a clear load action when asked.
    inline PassSlot MakeSlot(const char* name, PassSlotType type,
        VQ::RHI::ScopeAttachmentUsage usage = VQ::RHI::ScopeAttachmentUsage::RenderTarget, bool clear = false)
    {
        PassSlot slot;
        slot.m_name = VQ::Name(name);
        slot.m_slotType = type;
        slot.m_scopeAttachmentUsage = usage;
        if (clear)
        {
            // Only the load action changes; without the flag the slot keeps its default load and
            // store actions.
            slot.m_loadStoreAction.m_loadAction = VQ::RHI::AttachmentLoadAction::Clear;
        }
        return slot;
    }

    inline PassConnection MakeConnection(const char* localSlot, const char* pass, const char* attachment)
    {
        PassConnection connection;
        connection.m_localSlot = VQ::Name(localSlot);
        // The other end of the connection is held purely as a pair of names, and neither is
        // checked here.
        connection.m_attachmentRef.m_pass = VQ::Name(pass);
        connection.m_attachmentRef.m_attachment = VQ::Name(attachment);
        return connection;
    }

    inline PassImageAttachmentDesc MakeImage(const char* name, uint32_t width, uint32_t height)
    {
        PassImageAttachmentDesc desc;
        desc.m_name = VQ::Name(name);
        // Size is the only choice left to the caller: the format is fixed at four bytes per pixel,
        // and no bind flags are set.
        desc.m_imageDescriptor = VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::None, width, height, VQ::RHI::Format::R8G8B8A8_UNORM);
        return desc;
    }

    inline std::shared_ptr<PassTemplate> MakeTemplate(const char* name, const char* passClass)
    {
        // Each call makes a separate, non-const template, so a test can go on editing it without
        // touching another's.
        auto passTemplate = std::make_shared<PassTemplate>();
        passTemplate->m_name = VQ::Name(name);
        passTemplate->m_passClass = VQ::Name(passClass);
        return passTemplate;
    }

    inline PassRequest MakeRequest(const char* passName, const char* templateName)
    {
        PassRequest request;
        request.m_passName = VQ::Name(passName);
        request.m_templateName = VQ::Name(templateName);
        return request;
    }

} // namespace RpiTest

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
            slot.m_loadStoreAction.m_loadAction = VQ::RHI::AttachmentLoadAction::Clear;
        }
        return slot;
    }

    inline PassConnection MakeConnection(const char* localSlot, const char* pass, const char* attachment)
    {
        PassConnection connection;
        connection.m_localSlot = VQ::Name(localSlot);
        connection.m_attachmentRef.m_pass = VQ::Name(pass);
        connection.m_attachmentRef.m_attachment = VQ::Name(attachment);
        return connection;
    }

    inline PassImageAttachmentDesc MakeImage(const char* name, uint32_t width, uint32_t height)
    {
        PassImageAttachmentDesc desc;
        desc.m_name = VQ::Name(name);
        desc.m_imageDescriptor = VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::None, width, height, VQ::RHI::Format::R8G8B8A8_UNORM);
        return desc;
    }

    inline std::shared_ptr<PassTemplate> MakeTemplate(const char* name, const char* passClass)
    {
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

namespace RpiTest
{
    //! A plain pass made from a descriptor, with its hooks counted.
    class TestPass : public Pass
    {
    public:
        VQ_RTTI(TestPass, "{5C1F0E2B-7A0D-4E0B-9C55-3D2A8F6E1B01}", Pass)
        VQ_CLASS_ALLOCATOR(TestPass, VQ::SystemAllocator)

        static Ptr<TestPass> Create(const PassDescriptor& descriptor) { return new TestPass(descriptor); }

        int m_frameBegins = 0;
        int m_builds = 0;
        int m_initializations = 0;

    protected:
        explicit TestPass(const PassDescriptor& descriptor)
            : Pass(descriptor)
        {
        }
        void BuildInternal() override { ++m_builds; }
        void InitializeInternal() override { ++m_initializations; }
        void FrameBeginInternal(FramePrepareParams) override { ++m_frameBegins; }
    };

    //! A parent that is the root of a hierarchy, as the pass system's root is, built and idle.
    class TestRootPass : public ParentPass
    {
    public:
        VQ_CLASS_ALLOCATOR(TestRootPass, VQ::SystemAllocator)

        static Ptr<TestRootPass> Create(const char* name)
        {
            Ptr<TestRootPass> root = new TestRootPass(PassDescriptor(VQ::Name(name)));
            root->m_flags.m_partOfHierarchy = true;
            root->m_flags.m_createChildren = false;
            return root;
        }

    protected:
        using ParentPass::ParentPass;
    };

    //! A parent whose children are added by hand: its builds create none and so remove none.
    class TestParentPass : public ParentPass
    {
    public:
        VQ_CLASS_ALLOCATOR(TestParentPass, VQ::SystemAllocator)

        static Ptr<TestParentPass> Create(const char* name) { return Create(PassDescriptor(VQ::Name(name))); }
        static Ptr<TestParentPass> Create(const PassDescriptor& descriptor)
        {
            Ptr<TestParentPass> parent = new TestParentPass(descriptor);
            parent->m_flags.m_createChildren = false;
            return parent;
        }

    protected:
        using ParentPass::ParentPass;
    };

    inline PassDescriptor MakeDescriptor(const char* name, const std::shared_ptr<PassTemplate>& passTemplate, const PassRequest* request = nullptr)
    {
        return PassDescriptor(VQ::Name(name), passTemplate, request);
    }

    //! Builds, initialises and finishes the pass outside any queue.
    inline void BuildAndInitialize(Pass& pass)
    {
        pass.ManualPipelineBuildAndInitialize();
    }
} // namespace RpiTest

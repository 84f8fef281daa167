#pragma once
// The base of passes that render into attachments: it knows the layout of the
// attachments it renders into and their multisample state, which pipeline
// states drawn inside the pass must match. Derived passes fill both in as
// they build their attachments.

#include <Lumora/RPI.Public/Pass/Pass.h>

#include <Lumora/RHI.Reflect/MultisampleState.h>
#include <Lumora/RHI.Reflect/RenderAttachmentLayout.h>
#include <Lumora/RHI.Reflect/RenderAttachmentLayoutBuilder.h>

#include <optional>

namespace VQ::RPI
{
    class RenderPass : public Pass
    {
    public:
        VQ_RTTI(RenderPass, "{0B4F4B52-6C5E-4E1A-9D43-7E8F3A2C1B90}", Pass)
        VQ_CLASS_ALLOCATOR(RenderPass, VQ::SystemAllocator)

        //! Reported ("Null RenderAttachmentConfiguration for pass [name]") and answered empty before the pass built one.
        RHI::RenderAttachmentConfiguration GetRenderAttachmentConfiguration() const;
        const RHI::MultisampleState& GetMultisampleState() const { return m_multisampleState; }

        void SetRenderAttachmentConfiguration(const RHI::RenderAttachmentConfiguration& configuration) { m_renderAttachmentConfiguration = configuration; }
        //! The configuration a merging parent hands out, with the group its subpasses share.
        void SetRenderAttachmentConfiguration(const RHI::RenderAttachmentConfiguration& configuration, const VQ::Name& subpassGroupId)
        {
            m_renderAttachmentConfiguration = configuration;
            m_subpassGroupId = subpassGroupId;
        }
        const VQ::Name& GetSubpassGroupId() const { return m_subpassGroupId; }

        //! Adds the pass's attachments to one subpass of a render attachment layout, by each binding's usage.
        bool BuildSubpassLayout(RHI::RenderAttachmentLayoutBuilder::SubpassAttachmentLayoutBuilder& subpassLayoutBuilder);
        void SetMultisampleState(const RHI::MultisampleState& multisampleState) { m_multisampleState = multisampleState; }

        //! Whether a merging parent may take this pass as one of its subpasses.
        bool CanBecomeSubpass() const { return CanBeSubpass(); }

    protected:
        //! A render pass may become a subpass unless its pass data says otherwise.
        explicit RenderPass(const PassDescriptor& descriptor)
            : Pass(descriptor)
        {
            m_flags.m_canBeSubpass = m_passData ? m_passData->m_canBeSubpass : true;
        }

    private:
        std::optional<RHI::RenderAttachmentConfiguration> m_renderAttachmentConfiguration;
        RHI::MultisampleState m_multisampleState;
        VQ::Name m_subpassGroupId;
    };
} // namespace VQ::RPI

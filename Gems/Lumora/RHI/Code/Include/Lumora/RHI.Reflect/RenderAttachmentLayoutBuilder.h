#pragma once
// Describes a render pass subpass by subpass with named attachments and turns
// the description into a RenderAttachmentLayout. Every distinct name across
// all subpasses becomes one attachment with one format; a later subpass that
// names it again refers to the same index. Formats are validated in End,
// which reports each problem and fails with InvalidArgument.

#include <Lumora/RHI.Reflect/RenderAttachmentLayout.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/containers/fixed_vector.h>

#include <array>

namespace VQ::RHI
{
    class RenderAttachmentLayoutBuilder
    {
    public:
        class SubpassAttachmentLayoutBuilder
        {
        public:
            struct RenderAttachmentEntry
            {
                VQ::Name m_name;
                Format m_format = Format::Unknown; //!< Unknown: the format the attachment already has
                AttachmentLoadStoreAction m_loadStoreAction;
                VQ::Name m_resolveName;
                ScopeAttachmentAccess m_scopeAttachmentAccess = ScopeAttachmentAccess::Unknown;
                ScopeAttachmentStage m_scopeAttachmentStage = ScopeAttachmentStage::Uninitialized;
                const RenderAttachmentExtras* m_extras = nullptr;
            };

            struct SubpassAttachmentEntry
            {
                VQ::Name m_name;
                ImageAspectFlags m_imageAspects = ImageAspectFlags::None;
                ScopeAttachmentAccess m_scopeAttachmentAccess = ScopeAttachmentAccess::Unknown;
                ScopeAttachmentStage m_scopeAttachmentStage = ScopeAttachmentStage::Uninitialized;
                AttachmentLoadStoreAction m_loadStoreAction;
                const RenderAttachmentExtras* m_extras = nullptr;
            };

            explicit SubpassAttachmentLayoutBuilder(uint32_t subpassIndex);

            //! An empty name becomes "Color<n>_Subpass<i>"; with resolve, a resolve target is named too.
            SubpassAttachmentLayoutBuilder* RenderTargetAttachment(Format format, const VQ::Name& name,
                const AttachmentLoadStoreAction& loadStoreAction = {}, bool resolve = false, const RenderAttachmentExtras* extras = nullptr);
            SubpassAttachmentLayoutBuilder* RenderTargetAttachment(Format format, bool resolve = false);
            SubpassAttachmentLayoutBuilder* RenderTargetAttachment(const VQ::Name& name, bool resolve = false);
            SubpassAttachmentLayoutBuilder* RenderTargetAttachment(const VQ::Name& name, const AttachmentLoadStoreAction& loadStoreAction,
                bool resolve = false, const RenderAttachmentExtras* extras = nullptr);
            //! An empty resolve name becomes "Resolve<n>_Subpass<i>"; an unknown source is reported.
            SubpassAttachmentLayoutBuilder* ResolveAttachment(const VQ::Name& sourceName, const VQ::Name& resolveName = {});
            SubpassAttachmentLayoutBuilder* DepthStencilAttachment(Format format, const VQ::Name& name = {},
                const AttachmentLoadStoreAction& loadStoreAction = {}, ScopeAttachmentAccess access = ScopeAttachmentAccess::ReadWrite,
                ScopeAttachmentStage stage = ScopeAttachmentStage::EarlyFragmentTest | ScopeAttachmentStage::LateFragmentTest,
                const RenderAttachmentExtras* extras = nullptr);
            //! Keeps the depth-stencil format already set.
            SubpassAttachmentLayoutBuilder* DepthStencilAttachment(const VQ::Name& name, const AttachmentLoadStoreAction& loadStoreAction,
                ScopeAttachmentAccess access, ScopeAttachmentStage stage, const RenderAttachmentExtras* extras = nullptr);
            SubpassAttachmentLayoutBuilder* DepthStencilAttachment(const AttachmentLoadStoreAction& loadStoreAction, ScopeAttachmentAccess access,
                ScopeAttachmentStage stage, const RenderAttachmentExtras* extras = nullptr);
            SubpassAttachmentLayoutBuilder* SubpassInputAttachment(const VQ::Name& name, ImageAspectFlags aspectFlags,
                const AttachmentLoadStoreAction& loadStoreAction = {}, const RenderAttachmentExtras* extras = nullptr);
            //! An empty name becomes "ShadingRate_Subpass<i>".
            SubpassAttachmentLayoutBuilder* ShadingRateAttachment(
                Format format, const VQ::Name& name = {}, const RenderAttachmentExtras* extras = nullptr);

            bool HasAttachments() const;
            uint32_t GetSubpassIndex() const { return m_subpassIndex; }

        private:
            friend class RenderAttachmentLayoutBuilder;

            VQStd::fixed_vector<RenderAttachmentEntry, Limits::Pipeline::RenderTargetCountMax> m_renderTargetAttachments;
            VQStd::fixed_vector<SubpassAttachmentEntry, Limits::Pipeline::SubpassInputCountMax> m_subpassInputAttachments;
            RenderAttachmentEntry m_depthStencilAttachment;
            RenderAttachmentEntry m_shadingRateAttachment;
            uint32_t m_subpassIndex = 0;
            //! What was asked for, past what the lists hold: End refuses a subpass that lost an attachment.
            uint32_t m_renderTargetsAsked = 0;
            uint32_t m_subpassInputsAsked = 0;
        };

        //! Valid until the next AddSubpass or Reset.
        SubpassAttachmentLayoutBuilder* AddSubpass();
        std::size_t GetSubpassCount() const { return m_subpassLayoutBuilders.size(); }
        void Reset();
        //! Appends the subpasses to the layout; with `attachmentNames`, slot i receives the name of attachment i.
        ResultCode End(RenderAttachmentLayout& layout,
            std::array<VQ::Name, Limits::Pipeline::RenderAttachmentCountMax>* attachmentNames = nullptr) const;

    private:
        VQStd::vector<SubpassAttachmentLayoutBuilder> m_subpassLayoutBuilders;
    };
} // namespace VQ::RHI

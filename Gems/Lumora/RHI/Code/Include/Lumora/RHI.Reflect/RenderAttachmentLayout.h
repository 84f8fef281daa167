#pragma once
// Which attachments a group of subpasses shares (each by its format) and, per
// subpass, which it writes as render targets, reads as subpass inputs, uses
// as depth-stencil and shading-rate attachment, and where each is resolved.
// Fixed-size values hashed as raw bytes, so entries beyond the counts stay in
// their default state. Filled by RenderAttachmentLayoutBuilder.

#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/AttachmentLoadStoreAction.h>
#include <Lumora/RHI.Reflect/Format.h>

#include <array>

namespace VQ::RHI
{
    //! A back end's own data about an attachment; never owned, looked into or compared here.
    struct RenderAttachmentExtras;

    namespace Limits::Pipeline
    {
        inline constexpr uint32_t RenderAttachmentCountMax = 18;
        inline constexpr uint32_t SubpassCountMax = 13;
        inline constexpr uint32_t RenderTargetCountMax = 8;
        inline constexpr uint32_t SubpassInputCountMax = 8;
    } // namespace Limits::Pipeline

    //! No attachment, no resolve.
    inline constexpr uint32_t InvalidRenderAttachmentIndex = Limits::Pipeline::RenderAttachmentCountMax;

    //! How a subpass uses one attachment.
    struct RenderAttachmentDescriptor
    {
        VQ_TYPE_INFO(RenderAttachmentDescriptor, "{2855E1D2-BDA1-45A8-ABB9-5D8FB1E78EF4}")
        static void Reflect(VQ::ReflectContext* context);

        bool IsValid() const { return m_attachmentIndex != InvalidRenderAttachmentIndex; }
        bool operator==(const RenderAttachmentDescriptor& other) const { return IsEqual(other, true); }
        bool operator!=(const RenderAttachmentDescriptor& other) const { return !(*this == other); }
        //! Load/store actions count only when asked.
        bool IsEqual(const RenderAttachmentDescriptor& other, bool compareLoadStoreAction) const;

        uint32_t m_attachmentIndex = InvalidRenderAttachmentIndex;
        uint32_t m_resolveAttachmentIndex = InvalidRenderAttachmentIndex;
        AttachmentLoadStoreAction m_loadStoreAction;
        ScopeAttachmentAccess m_scopeAttachmentAccess = ScopeAttachmentAccess::Unknown;
        ScopeAttachmentStage m_scopeAttachmentStage = ScopeAttachmentStage::Uninitialized;
        const RenderAttachmentExtras* m_extras = nullptr; //!< not stored
    };

    //! One attachment a subpass reads as input.
    struct SubpassInputDescriptor
    {
        VQ_TYPE_INFO(SubpassInputDescriptor, "{5E5B933D-8209-4722-8AC5-C3FEA1D75BB3}")
        static void Reflect(VQ::ReflectContext* context);

        //! Index, aspects, access and stage; not the load/store action or the extras.
        bool operator==(const SubpassInputDescriptor& other) const;
        bool operator!=(const SubpassInputDescriptor& other) const { return !(*this == other); }

        uint32_t m_attachmentIndex = 0;
        ImageAspectFlags m_aspectFlags = ImageAspectFlags::None;
        ScopeAttachmentAccess m_scopeAttachmentAccess = ScopeAttachmentAccess::Unknown;
        ScopeAttachmentStage m_scopeAttachmentStage = ScopeAttachmentStage::Uninitialized;
        AttachmentLoadStoreAction m_loadStoreAction; //!< not stored
        const RenderAttachmentExtras* m_extras = nullptr; //!< not stored
    };

    struct SubpassRenderAttachmentLayout
    {
        VQ_TYPE_INFO(SubpassRenderAttachmentLayout, "{7AF04EC1-D835-4F97-8433-0D445C0D6F5B}")
        //! Reflects SubpassInputDescriptor before and RenderAttachmentDescriptor after itself.
        static void Reflect(VQ::ReflectContext* context);

        bool operator==(const SubpassRenderAttachmentLayout& other) const { return IsEqual(other, true); }
        bool operator!=(const SubpassRenderAttachmentLayout& other) const { return !(*this == other); }
        //! The meaningful entries only; the shading-rate entry takes no part.
        bool IsEqual(const SubpassRenderAttachmentLayout& other, bool compareLoadStoreAction) const;

        uint32_t m_rendertargetCount = 0;
        uint32_t m_subpassInputCount = 0;
        std::array<RenderAttachmentDescriptor, Limits::Pipeline::RenderTargetCountMax> m_rendertargetDescriptors{};
        std::array<SubpassInputDescriptor, Limits::Pipeline::SubpassInputCountMax> m_subpassInputDescriptors{};
        RenderAttachmentDescriptor m_depthStencilDescriptor;
        RenderAttachmentDescriptor m_shadingRateDescriptor; //!< not stored
    };

    struct RenderAttachmentLayout
    {
        VQ_TYPE_INFO(RenderAttachmentLayout, "{5ED96982-BFB0-4EFF-ABBE-1552CECE707D}")
        //! Reflects SubpassRenderAttachmentLayout after itself.
        static void Reflect(VQ::ReflectContext* context);

        //! Every byte of the record, entries beyond the counts included.
        HashValue64 GetHash() const;
        bool operator==(const RenderAttachmentLayout& other) const { return IsEqual(other, true); }
        bool operator!=(const RenderAttachmentLayout& other) const { return !(*this == other); }
        bool IsEqual(const RenderAttachmentLayout& other, bool compareLoadStoreAction) const;

        uint32_t m_attachmentCount = 0;
        std::array<Format, Limits::Pipeline::RenderAttachmentCountMax> m_attachmentFormats{};
        uint32_t m_subpassCount = 0;
        std::array<SubpassRenderAttachmentLayout, Limits::Pipeline::SubpassCountMax> m_subpassLayouts{};
    };

    //! A layout and the subpass a pipeline runs in; every accessor reads that subpass.
    struct RenderAttachmentConfiguration
    {
        VQ_TYPE_INFO(RenderAttachmentConfiguration, "{037F27A5-B568-439B-81D4-928DFA3A74F2}")
        //! Reflects RenderAttachmentLayout first.
        static void Reflect(VQ::ReflectContext* context);

        HashValue64 GetHash() const;
        //! Callers pass indices below the subpass's counts.
        Format GetRenderTargetFormat(uint32_t index) const;
        Format GetSubpassInputFormat(uint32_t index) const;
        //! Unknown for a render target without resolve.
        Format GetRenderTargetResolveFormat(uint32_t index) const;
        //! Unknown without a depth-stencil attachment.
        Format GetDepthStencilFormat() const;
        uint32_t GetRenderTargetCount() const;
        uint32_t GetSubpassInputCount() const;
        bool DoesRenderTargetResolve(uint32_t index) const;

        bool operator==(const RenderAttachmentConfiguration& other) const { return IsEqual(other, true); }
        bool operator!=(const RenderAttachmentConfiguration& other) const { return !(*this == other); }
        bool IsEqual(const RenderAttachmentConfiguration& other, bool compareLoadStoreAction) const;

        RenderAttachmentLayout m_renderAttachmentLayout;
        uint32_t m_subpassIndex = 0;
    };
} // namespace VQ::RHI

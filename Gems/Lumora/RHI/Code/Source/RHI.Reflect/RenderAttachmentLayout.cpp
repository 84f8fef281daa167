/*
 * Describes which attachments the subpasses of a render pass use, and compares, hashes and queries
 * those descriptions. A RenderAttachmentLayout holds the attachment formats and one layout per
 * subpass; the subpass entries refer to attachments by index into the formats. A
 * RenderAttachmentConfiguration adds the index of one subpass, and its getters go from that
 * subpass to a descriptor and from there to a format. Indices past an array's end lead to default
 * objects or Format::Unknown instead of a read outside the array. The IsEqual() methods pass one
 * flag down the whole structure that decides whether load and store actions count.
 */
#include <Lumora/RHI.Reflect/RenderAttachmentLayout.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    void RenderAttachmentDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<RenderAttachmentDescriptor>()
                ->Version(1)
                ->Field("AttachmentIndex", &RenderAttachmentDescriptor::m_attachmentIndex)
                ->Field("ResolveAttachmentIndex", &RenderAttachmentDescriptor::m_resolveAttachmentIndex)
                ->Field("AttachmentLoadStore", &RenderAttachmentDescriptor::m_loadStoreAction)
                ->Field("ScopeAttachmentAccess", &RenderAttachmentDescriptor::m_scopeAttachmentAccess)
                ->Field("ScopeAttachmentStage", &RenderAttachmentDescriptor::m_scopeAttachmentStage);
        }
    }

    // With compareLoadStoreAction false, two descriptors that differ only in their load and store
    // actions are equal; with true they are not. The remaining members are compared in both cases.
    bool RenderAttachmentDescriptor::IsEqual(const RenderAttachmentDescriptor& other, bool compareLoadStoreAction) const
    {
        return m_attachmentIndex == other.m_attachmentIndex && m_resolveAttachmentIndex == other.m_resolveAttachmentIndex &&
            (!compareLoadStoreAction || m_loadStoreAction == other.m_loadStoreAction) &&
            m_scopeAttachmentAccess == other.m_scopeAttachmentAccess && m_scopeAttachmentStage == other.m_scopeAttachmentStage;
    }

    void SubpassInputDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<SubpassInputDescriptor>()
                ->Version(1)
                ->Field("RenderAttachmentIndex", &SubpassInputDescriptor::m_attachmentIndex)
                ->Field("AspectFlags", &SubpassInputDescriptor::m_aspectFlags)
                ->Field("ScopeAttachmentAccess", &SubpassInputDescriptor::m_scopeAttachmentAccess)
                ->Field("ScopeAttachmentStage", &SubpassInputDescriptor::m_scopeAttachmentStage);
        }
    }

    bool SubpassInputDescriptor::operator==(const SubpassInputDescriptor& other) const
    {
        return m_attachmentIndex == other.m_attachmentIndex && m_aspectFlags == other.m_aspectFlags &&
            m_scopeAttachmentAccess == other.m_scopeAttachmentAccess && m_scopeAttachmentStage == other.m_scopeAttachmentStage;
    }

    void SubpassRenderAttachmentLayout::Reflect(VQ::ReflectContext* context)
    {
        // The types of the nested descriptors are registered from here too, so reflecting the
        // subpass layout covers them.
        SubpassInputDescriptor::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<SubpassRenderAttachmentLayout>()
                ->Version(0)
                ->Field("RenderTargetCount", &SubpassRenderAttachmentLayout::m_rendertargetCount)
                ->Field("SubpassInputCount", &SubpassRenderAttachmentLayout::m_subpassInputCount)
                ->Field("RenderTargetDescriptors", &SubpassRenderAttachmentLayout::m_rendertargetDescriptors)
                ->Field("SubpasInputAttachmentDescriptors", &SubpassRenderAttachmentLayout::m_subpassInputDescriptors)
                ->Field("DepthStencilDescriptor", &SubpassRenderAttachmentLayout::m_depthStencilDescriptor);
        }
        RenderAttachmentDescriptor::Reflect(context);
    }

    // Compares the counts and the depth-stencil descriptor before the arrays. Entries past the
    // counts are ignored: with a count of 2, entries 0 and 1 have to match, while entry 2 may
    // differ.
    bool SubpassRenderAttachmentLayout::IsEqual(const SubpassRenderAttachmentLayout& other, bool compareLoadStoreAction) const
    {
        if (m_rendertargetCount != other.m_rendertargetCount || m_subpassInputCount != other.m_subpassInputCount ||
            !m_depthStencilDescriptor.IsEqual(other.m_depthStencilDescriptor, compareLoadStoreAction))
        {
            return false;
        }
        // The counts are known to be equal here, so one of them bounds both arrays. The second
        // condition keeps the index inside the array even if the count is larger than its
        // capacity.
        for (uint32_t i = 0; i < m_rendertargetCount && i < Limits::Pipeline::RenderTargetCountMax; ++i)
        {
            if (!m_rendertargetDescriptors[i].IsEqual(other.m_rendertargetDescriptors[i], compareLoadStoreAction))
            {
                return false;
            }
        }
        // Subpass inputs are compared without the flag, as their descriptor's comparison involves
        // no load or store action.
        for (uint32_t i = 0; i < m_subpassInputCount && i < Limits::Pipeline::SubpassInputCountMax; ++i)
        {
            if (m_subpassInputDescriptors[i] != other.m_subpassInputDescriptors[i])
            {
                return false;
            }
        }
        return true;
    }

    void RenderAttachmentLayout::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<RenderAttachmentLayout>()
                ->Version(0)
                ->Field("AttachmentCount", &RenderAttachmentLayout::m_attachmentCount)
                ->Field("SubpassCount", &RenderAttachmentLayout::m_subpassCount)
                ->Field("AttachmentFormats", &RenderAttachmentLayout::m_attachmentFormats)
                ->Field("SubpassLayouts", &RenderAttachmentLayout::m_subpassLayouts);
        }
        // Continues the chain down to the subpass types, which register their own descriptors in
        // turn.
        SubpassRenderAttachmentLayout::Reflect(context);
    }

    // Hashes the object's own bytes, so the members have to stay plain values: with a pointer or a
    // container among them, an address would enter the hash. Load and store actions are part of
    // those bytes, so layouts that are equal only with compareLoadStoreAction false can have
    // different hashes.
    HashValue64 RenderAttachmentLayout::GetHash() const
    {
        return TypeHash64(reinterpret_cast<const u8*>(this), sizeof(RenderAttachmentLayout));
    }

    // Formats and subpasses are compared up to their counts, once those are known to match. The
    // flag has no effect on the formats and is only handed on to the subpass layouts.
    bool RenderAttachmentLayout::IsEqual(const RenderAttachmentLayout& other, bool compareLoadStoreAction) const
    {
        if (m_attachmentCount != other.m_attachmentCount || m_subpassCount != other.m_subpassCount)
        {
            return false;
        }
        for (uint32_t i = 0; i < m_attachmentCount && i < Limits::Pipeline::RenderAttachmentCountMax; ++i)
        {
            if (m_attachmentFormats[i] != other.m_attachmentFormats[i])
            {
                return false;
            }
        }
        for (uint32_t i = 0; i < m_subpassCount && i < Limits::Pipeline::SubpassCountMax; ++i)
        {
            if (!m_subpassLayouts[i].IsEqual(other.m_subpassLayouts[i], compareLoadStoreAction))
            {
                return false;
            }
        }
        return true;
    }

    namespace
    {
        //! The subpass a configuration reads; an index past the array reads a default subpass.
        const SubpassRenderAttachmentLayout& SubpassOf(const RenderAttachmentConfiguration& configuration)
        {
            // Static because the function returns a reference, which has to outlive the call.
            static const SubpassRenderAttachmentLayout s_none;
            return configuration.m_subpassIndex < Limits::Pipeline::SubpassCountMax
                ? configuration.m_renderAttachmentLayout.m_subpassLayouts[configuration.m_subpassIndex]
                : s_none;
        }

        //! Unknown for the invalid index and anything else outside the formats.
        Format FormatAt(const RenderAttachmentLayout& layout, uint32_t attachmentIndex)
        {
            return attachmentIndex < Limits::Pipeline::RenderAttachmentCountMax ? layout.m_attachmentFormats[attachmentIndex] : Format::Unknown;
        }

        // Covers two bad inputs at once: a render target index past the array gives the default
        // descriptor here, and a bad subpass index is replaced in SubpassOf(). The limit is the
        // array's capacity, not m_rendertargetCount, so an entry past the count is returned as it
        // is stored.
        const RenderAttachmentDescriptor& RenderTargetOf(const RenderAttachmentConfiguration& configuration, uint32_t index)
        {
            static const RenderAttachmentDescriptor s_none;
            return index < Limits::Pipeline::RenderTargetCountMax ? SubpassOf(configuration).m_rendertargetDescriptors[index] : s_none;
        }
    } // namespace

    void RenderAttachmentConfiguration::Reflect(VQ::ReflectContext* context)
    {
        // Registers the layout, and through it the subpass types, before the configuration that
        // holds it.
        RenderAttachmentLayout::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<RenderAttachmentConfiguration>()
                ->Version(0)
                ->Field("RenderAttachmentLayout", &RenderAttachmentConfiguration::m_renderAttachmentLayout)
                ->Field("SubpassIndex", &RenderAttachmentConfiguration::m_subpassIndex);
        }
    }

    HashValue64 RenderAttachmentConfiguration::GetHash() const
    {
        // The layout's hash is the seed, so the same layout used with another subpass index gives
        // another input to the hash.
        return HashBytesOf(m_subpassIndex, m_renderAttachmentLayout.GetHash());
    }

    // Looks up in two steps. If the chosen subpass has m_attachmentIndex 3 in render target 0,
    // then index 0 returns m_attachmentFormats[3].
    Format RenderAttachmentConfiguration::GetRenderTargetFormat(uint32_t index) const
    {
        return FormatAt(m_renderAttachmentLayout, RenderTargetOf(*this, index).m_attachmentIndex);
    }

    Format RenderAttachmentConfiguration::GetSubpassInputFormat(uint32_t index) const
    {
        // Subpass inputs have their own array and limit, so the check in RenderTargetOf() does not
        // cover them and the index is tested here.
        if (index >= Limits::Pipeline::SubpassInputCountMax)
        {
            return Format::Unknown;
        }
        return FormatAt(m_renderAttachmentLayout, SubpassOf(*this).m_subpassInputDescriptors[index].m_attachmentIndex);
    }

    // Takes the same path as GetRenderTargetFormat(), but through the resolve index. A target that
    // does not resolve holds the invalid index and so gives Format::Unknown.
    Format RenderAttachmentConfiguration::GetRenderTargetResolveFormat(uint32_t index) const
    {
        return FormatAt(m_renderAttachmentLayout, RenderTargetOf(*this, index).m_resolveAttachmentIndex);
    }

    // A subpass has a single depth-stencil descriptor, so no index is needed; without an
    // attachment behind it, the result is Format::Unknown.
    Format RenderAttachmentConfiguration::GetDepthStencilFormat() const
    {
        return FormatAt(m_renderAttachmentLayout, SubpassOf(*this).m_depthStencilDescriptor.m_attachmentIndex);
    }

    // The count comes back as stored in the chosen subpass, without being limited to the array's
    // capacity.
    uint32_t RenderAttachmentConfiguration::GetRenderTargetCount() const
    {
        return SubpassOf(*this).m_rendertargetCount;
    }

    uint32_t RenderAttachmentConfiguration::GetSubpassInputCount() const
    {
        return SubpassOf(*this).m_subpassInputCount;
    }

    // Tests only for the invalid index. It does not check that the resolve index refers to an
    // attachment with a known format.
    bool RenderAttachmentConfiguration::DoesRenderTargetResolve(uint32_t index) const
    {
        return RenderTargetOf(*this, index).m_resolveAttachmentIndex != InvalidRenderAttachmentIndex;
    }

    // The subpass index takes part as well: two configurations with equal layouts but subpasses 0
    // and 1 are not equal.
    bool RenderAttachmentConfiguration::IsEqual(const RenderAttachmentConfiguration& other, bool compareLoadStoreAction) const
    {
        return m_renderAttachmentLayout.IsEqual(other.m_renderAttachmentLayout, compareLoadStoreAction) && m_subpassIndex == other.m_subpassIndex;
    }
} // namespace VQ::RHI

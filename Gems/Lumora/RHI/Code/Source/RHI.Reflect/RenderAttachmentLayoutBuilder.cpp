/*
 * Collects the attachments of a render pass subpass by subpass and turns them into a
 * RenderAttachmentLayout, where attachments are referred to by index instead of by name.
 * AddSubpass hands out a builder whose calls mostly just store entries; checks that span subpasses
 * wait until End. End walks the subpasses in the order they were added and shares one
 * AttachmentTable among them, so a name repeated in a later subpass means the same attachment and
 * can leave its format out. Inside a subpass, resolve targets are numbered first, then render
 * targets, depth-stencil and shading rate, while inputs must already be known by name.
 */
#include <Lumora/RHI.Reflect/NameHasher.h>
#include <Lumora/RHI.Reflect/RenderAttachmentLayoutBuilder.h>

#include <VqCore/Debug/Report.h>

#include <cstdio>

namespace VQ::RHI
{
    using SubpassBuilder = RenderAttachmentLayoutBuilder::SubpassAttachmentLayoutBuilder;

    namespace
    {
        // Builds a default name from a pattern that must hold one %zu and one %d, in that order,
        // because count and subpassIndex are passed with exactly those types. "Color%zu_Subpass%d"
        // with count 1 and subpass 2 becomes "Color1_Subpass2". Text longer than 63 characters
        // would be cut off, not written past the buffer.
        VQ::Name FormatName(const char* format, std::size_t count, uint32_t subpassIndex)
        {
            char text[64];
            std::snprintf(text, sizeof text, format, count, static_cast<int>(subpassIndex));
            return VQ::Name(text);
        }
    } // namespace

    SubpassBuilder::SubpassAttachmentLayoutBuilder(uint32_t subpassIndex)
        : m_subpassIndex(subpassIndex)
    {
    }

    // The other overloads end up here. An empty name is replaced by a generated one, and
    // Format::Unknown is stored as it is: End then takes the format recorded under that name, or
    // refuses the entry if the name is new.
    SubpassBuilder* SubpassBuilder::RenderTargetAttachment(Format format, const VQ::Name& name, const AttachmentLoadStoreAction& loadStoreAction,
        bool resolve, const RenderAttachmentExtras* extras)
    {
        // Counted before the capacity check, so that calls which find no room still leave a trace.
        // With room for 8 targets, a ninth call stores nothing but brings the count to 9, and End
        // compares that count with the limit and fails. The builder is still returned, so a chain
        // of calls can go on.
        ++m_renderTargetsAsked;
        if (m_renderTargetAttachments.full())
        {
            return this;
        }
        // Must be worked out before emplace_back: the size is still the position the new entry
        // will take, so the first unnamed target of subpass 0 is "Color0_Subpass0".
        const VQ::Name attachmentName =
            name.IsEmpty() ? FormatName("Color%zu_Subpass%d", m_renderTargetAttachments.size(), m_subpassIndex) : name;
        RenderAttachmentEntry* entry = m_renderTargetAttachments.emplace_back();
        entry->m_name = attachmentName;
        entry->m_format = format;
        entry->m_loadStoreAction = loadStoreAction;
        entry->m_scopeAttachmentAccess = ScopeAttachmentAccess::Write;
        entry->m_scopeAttachmentStage = ScopeAttachmentStage::ColorAttachmentOutput;
        entry->m_extras = extras;
        // The entry already carries its name at this point, which ResolveAttachment needs because
        // it searches the stored targets by name.
        if (resolve)
        {
            ResolveAttachment(attachmentName);
        }
        return this;
    }

    SubpassBuilder* SubpassBuilder::RenderTargetAttachment(Format format, bool resolve)
    {
        return RenderTargetAttachment(format, VQ::Name(), AttachmentLoadStoreAction(), resolve, nullptr);
    }

    // Refers to an attachment by name alone. The format stays Unknown, so End accepts it when an
    // attachment of that name has been recorded by the time this target is handled.
    SubpassBuilder* SubpassBuilder::RenderTargetAttachment(const VQ::Name& name, bool resolve)
    {
        return RenderTargetAttachment(Format::Unknown, name, AttachmentLoadStoreAction(), resolve, nullptr);
    }

    SubpassBuilder* SubpassBuilder::RenderTargetAttachment(
        const VQ::Name& name, const AttachmentLoadStoreAction& loadStoreAction, bool resolve, const RenderAttachmentExtras* extras)
    {
        return RenderTargetAttachment(Format::Unknown, name, loadStoreAction, resolve, extras);
    }

    // Attaches a resolve name to the first stored render target called sourceName, so that target
    // has to be added first. Nothing is numbered yet; End does that. A second call for the same
    // source replaces the earlier resolve name, and an unknown source is reported and leaves the
    // builder unchanged.
    SubpassBuilder* SubpassBuilder::ResolveAttachment(const VQ::Name& sourceName, const VQ::Name& resolveName)
    {
        for (std::size_t position = 0; position < m_renderTargetAttachments.size(); ++position)
        {
            RenderAttachmentEntry& entry = m_renderTargetAttachments[position];
            if (entry.m_name == sourceName)
            {
                // Numbered after the render target it resolves (the render target count when that one was just added):
                // numbered by the count, every target resolved after the last was added would share one resolve
                // attachment, and End would resolve them all into the same image.
                entry.m_resolveName =
                    resolveName.IsEmpty() ? FormatName("Resolve%zu_Subpass%d", position + 1, m_subpassIndex) : resolveName;
                return this;
            }
        }
        VQ_Assert(false, "Could not find render target attachment %s to resolve", sourceName.GetCStr());
        return this;
    }

    // A subpass holds a single depth-stencil entry, so a further call replaces the whole entry,
    // including its name, actions and extras. Just the format is tied to the earlier call: once
    // set, it has to be given again unchanged.
    SubpassBuilder* SubpassBuilder::DepthStencilAttachment(Format format, const VQ::Name& name, const AttachmentLoadStoreAction& loadStoreAction,
        ScopeAttachmentAccess access, ScopeAttachmentStage stage, const RenderAttachmentExtras* extras)
    {
        VQ_Assert(m_depthStencilAttachment.m_format == Format::Unknown || m_depthStencilAttachment.m_format == format,
            "DepthStencil format has already been set");
        RenderAttachmentEntry entry;
        // The default name carries no subpass number, unlike the colour and shading-rate defaults.
        // Two subpasses that both leave the name out therefore share one depth-stencil attachment,
        // and the second needs no format of its own.
        entry.m_name = name.IsEmpty() ? VQ::Name("DepthStencil") : name;
        entry.m_format = format;
        entry.m_loadStoreAction = loadStoreAction;
        entry.m_scopeAttachmentAccess = access;
        entry.m_scopeAttachmentStage = stage;
        entry.m_extras = extras;
        m_depthStencilAttachment = entry;
        return this;
    }

    // Passes the stored format back in, so a format set by an earlier call on this builder
    // survives the replacement of the entry and satisfies the format assertion. Without an earlier
    // call it is whatever a new entry holds.
    SubpassBuilder* SubpassBuilder::DepthStencilAttachment(const VQ::Name& name, const AttachmentLoadStoreAction& loadStoreAction,
        ScopeAttachmentAccess access, ScopeAttachmentStage stage, const RenderAttachmentExtras* extras)
    {
        return DepthStencilAttachment(m_depthStencilAttachment.m_format, name, loadStoreAction, access, stage, extras);
    }

    // Leaves the name empty, so the entry falls back to the shared "DepthStencil" name even if an
    // earlier call on this builder had set another one.
    SubpassBuilder* SubpassBuilder::DepthStencilAttachment(
        const AttachmentLoadStoreAction& loadStoreAction, ScopeAttachmentAccess access, ScopeAttachmentStage stage, const RenderAttachmentExtras* extras)
    {
        return DepthStencilAttachment(m_depthStencilAttachment.m_format, VQ::Name(), loadStoreAction, access, stage, extras);
    }

    // An input carries no format, because it reads an attachment that has to be recorded
    // elsewhere. The name is not checked here; End looks it up and fails if it is unknown.
    SubpassBuilder* SubpassBuilder::SubpassInputAttachment(
        const VQ::Name& name, ImageAspectFlags aspectFlags, const AttachmentLoadStoreAction& loadStoreAction, const RenderAttachmentExtras* extras)
    {
        // Counted before the capacity check for the same reason as render targets: End must be
        // able to tell that an input was dropped.
        ++m_subpassInputsAsked;
        if (m_subpassInputAttachments.full())
        {
            return this;
        }
        SubpassAttachmentEntry* entry = m_subpassInputAttachments.emplace_back();
        entry->m_name = name;
        entry->m_imageAspects = aspectFlags;
        entry->m_scopeAttachmentAccess = ScopeAttachmentAccess::Read;
        entry->m_scopeAttachmentStage = ScopeAttachmentStage::FragmentShader;
        entry->m_loadStoreAction = loadStoreAction;
        entry->m_extras = extras;
        return this;
    }

    // Like depth-stencil, a subpass has one shading-rate entry, and a later call replaces it but
    // must keep the same format. The default name includes the subpass number, so unnamed
    // shading-rate images of different subpasses stay separate attachments.
    SubpassBuilder* SubpassBuilder::ShadingRateAttachment(Format format, const VQ::Name& name, const RenderAttachmentExtras* extras)
    {
        VQ_Assert(m_shadingRateAttachment.m_format == Format::Unknown || m_shadingRateAttachment.m_format == format,
            "Shading Rate format has already been set");
        RenderAttachmentEntry entry;
        if (name.IsEmpty())
        {
            char text[64];
            std::snprintf(text, sizeof text, "ShadingRate_Subpass%d", static_cast<int>(m_subpassIndex));
            entry.m_name = VQ::Name(text);
        }
        else
        {
            entry.m_name = name;
        }
        entry.m_format = format;
        // The subpass reads this image and does not write it, so there is no result to store. The
        // load action keeps its default.
        entry.m_loadStoreAction.m_storeAction = AttachmentStoreAction::None;
        entry.m_scopeAttachmentAccess = ScopeAttachmentAccess::Read;
        entry.m_scopeAttachmentStage = ScopeAttachmentStage::ShadingRate;
        entry.m_extras = extras;
        m_shadingRateAttachment = entry;
        return this;
    }

    // The two lists tell by their size whether they are used. The single depth-stencil and
    // shading-rate entries tell by their name, which works because their setters fill in a default
    // when none is given.
    bool SubpassBuilder::HasAttachments() const
    {
        return !m_subpassInputAttachments.empty() || !m_renderTargetAttachments.empty() || !m_shadingRateAttachment.m_name.IsEmpty() ||
            !m_depthStencilAttachment.m_name.IsEmpty();
    }

    // The size is read before the new builder is added, so the first subpass gets index 0 and the
    // next one index 1. That index goes into the default attachment names. The returned pointer
    // refers to an element owned by this object.
    SubpassBuilder* RenderAttachmentLayoutBuilder::AddSubpass()
    {
        return &m_subpassLayoutBuilders.emplace_back(static_cast<uint32_t>(m_subpassLayoutBuilders.size()));
    }

    // Destroys the subpass builders, so pointers obtained from AddSubpass must not be used
    // afterwards. The next AddSubpass starts again at index 0.
    void RenderAttachmentLayoutBuilder::Reset()
    {
        m_subpassLayoutBuilders.clear();
    }

    namespace
    {
        //! The attachments End has named so far, and the layout whose formats it records.
        class AttachmentTable
        {
        public:
            explicit AttachmentTable(RenderAttachmentLayout& layout)
                : m_layout(layout)
            {
            }

            //! The attachment's index, or the invalid index when the name is new.
            uint32_t Find(const VQ::Name& name) const
            {
                const auto found = m_indices.find(name);
                return found == m_indices.end() ? InvalidRenderAttachmentIndex : found->second;
            }

            //! The new attachment's index; the invalid index, after a report, when the layout has no room left. The
            //! invalid index is also the "no resolve" index, so an attachment past the last one must never be numbered.
            uint32_t Add(const VQ::Name& name, Format format)
            {
                if (m_layout.m_attachmentCount >= Limits::Pipeline::RenderAttachmentCountMax)
                {
                    VQ_Assert(false, "A render attachment layout holds at most %u attachments: %s is one too many.",
                        static_cast<unsigned>(Limits::Pipeline::RenderAttachmentCountMax), name.GetCStr());
                    return InvalidRenderAttachmentIndex;
                }
                // Call this after Find has failed for the name. emplace does not replace an
                // existing key, so adding a name twice would use up a second index while Find kept
                // returning the first. With two attachments recorded, the new one gets index 2 and
                // the count becomes 3.
                const uint32_t index = m_layout.m_attachmentCount++;
                m_indices.emplace(name, index);
                m_layout.m_attachmentFormats[index] = format;
                return index;
            }

            Format FormatOf(uint32_t index) const
            {
                // The bound check lets callers pass an index without a slot and get Unknown back
                // instead of reading past the array.
                return index < Limits::Pipeline::RenderAttachmentCountMax ? m_layout.m_attachmentFormats[index] : Format::Unknown;
            }

            void WriteNames(std::array<VQ::Name, Limits::Pipeline::RenderAttachmentCountMax>& names) const
            {
                // Turns the name-to-index map around, so that names[i] belongs to
                // m_attachmentFormats[i]. Slots without an attachment keep whatever the caller had
                // in them.
                for (const auto& [name, index] : m_indices)
                {
                    if (index < m_layout.m_attachmentCount && index < names.size())
                    {
                        names[index] = name;
                    }
                }
            }

            //! False, after a report, when the entry names an attachment recorded with another format: an attachment
            //! has one format, whatever the subpasses use it as.
            bool MatchesFormat(const SubpassBuilder::RenderAttachmentEntry& entry, uint32_t index) const
            {
                // An entry with Format::Unknown makes no claim about the format, so it matches
                // whatever is recorded.
                if (entry.m_format != Format::Unknown && FormatOf(index) != entry.m_format)
                {
                    VQ_Assert(false, "Incompatible format for attachment %s. Expected %d. Actual %d", entry.m_name.GetCStr(),
                        static_cast<int>(FormatOf(index)), static_cast<int>(entry.m_format));
                    return false;
                }
                return true;
            }

            //! False, after a report, when an attachment already named is used the other way: an entry without a
            //! format takes the recorded one, so a colour image would be bound as depth-stencil, or a depth image
            //! drawn into as colour, with nothing else to catch it.
            bool FitsUse(const VQ::Name& name, uint32_t index, bool asDepthStencil) const
            {
                const Format format = FormatOf(index);
                // One matching aspect is enough, so a format with depth but no stencil also counts
                // as depth-stencil. Used as a render target, such an attachment gives true here
                // against false for asDepthStencil, and is refused.
                const bool isDepthStencil = CheckBitsAny(GetImageAspectFlags(format), ImageAspectFlags::DepthStencil);
                if (format == Format::Unknown || isDepthStencil == asDepthStencil)
                {
                    return true;
                }
                VQ_Assert(false, "Attachment %s of format %s cannot be %s", name.GetCStr(), ToString(format),
                    asDepthStencil ? "a depth-stencil attachment" : "a render target");
                return false;
            }

            //! The resolve index of an entry; false, after a report, for a resolve target without a usable format.
            bool Resolve(const SubpassBuilder::RenderAttachmentEntry& entry, uint32_t& resolveIndex)
            {
                resolveIndex = InvalidRenderAttachmentIndex;
                if (entry.m_resolveName.IsEmpty())
                {
                    return true;
                }
                // Looking the name up first makes this method repeatable: End calls it twice for a
                // render target, and the second call finds the index the first one assigned. It
                // also lets a target resolve into an attachment recorded by an earlier subpass.
                resolveIndex = Find(entry.m_resolveName);
                if (resolveIndex == InvalidRenderAttachmentIndex)
                {
                    // A new resolve target takes its format from the entry that resolves into it.
                    // An entry without a format can therefore resolve only into a name that is
                    // already recorded.
                    if (entry.m_format == Format::Unknown)
                    {
                        VQ_Assert(false, "Invalid format for resolve attachment %s", entry.m_name.GetCStr());
                        return false;
                    }
                    resolveIndex = Add(entry.m_resolveName, entry.m_format);
                    if (resolveIndex == InvalidRenderAttachmentIndex)
                    {
                        return false;
                    }
                }
                // An entry named without a format draws into the attachment of that name, in the format recorded for
                // it: a resolve target of another format would otherwise pass unchecked.
                Format format = entry.m_format;
                // On End's first pass the entry's own name may not be recorded yet. The format
                // then stays Unknown and the comparison below is skipped; the second call, made
                // once the target has its index, does compare.
                if (const uint32_t own = Find(entry.m_name); format == Format::Unknown && own != InvalidRenderAttachmentIndex)
                {
                    format = FormatOf(own);
                }
                if (format != Format::Unknown && FormatOf(resolveIndex) != format)
                {
                    VQ_Assert(false, "Incompatible format for resolve attachment %s. Expected %d. Actual %d", entry.m_name.GetCStr(),
                        static_cast<int>(FormatOf(resolveIndex)), static_cast<int>(format));
                    return false;
                }
                return true;
            }

        private:
            // Held by reference: Add writes the count and formats straight into the caller's
            // layout, and FormatOf reads them back from there. The table must not outlive that
            // layout.
            RenderAttachmentLayout& m_layout;
            VQStd::unordered_map<VQ::Name, uint32_t, NameHasher> m_indices;
        };

        // Copies the settings of an entry next to the indices that replace its names. For an
        // attachment that does not resolve, resolveIndex is the invalid index.
        RenderAttachmentDescriptor Describe(const SubpassBuilder::RenderAttachmentEntry& entry, uint32_t index, uint32_t resolveIndex)
        {
            RenderAttachmentDescriptor descriptor;
            descriptor.m_attachmentIndex = index;
            descriptor.m_resolveAttachmentIndex = resolveIndex;
            descriptor.m_loadStoreAction = entry.m_loadStoreAction;
            descriptor.m_scopeAttachmentAccess = entry.m_scopeAttachmentAccess;
            descriptor.m_scopeAttachmentStage = entry.m_scopeAttachmentStage;
            descriptor.m_extras = entry.m_extras;
            return descriptor;
        }
    } // namespace

    // Adds to the counts already in layout and does not clear them, so it expects a layout without
    // subpasses or attachments. Errors return at once and leave the layout partly filled, so its
    // contents count only after Success. The builder itself is not changed.
    ResultCode RenderAttachmentLayoutBuilder::End(
        RenderAttachmentLayout& layout, std::array<VQ::Name, Limits::Pipeline::RenderAttachmentCountMax>* attachmentNames) const
    {
        AttachmentTable table(layout);
        // The format of the depth-stencil attachment most recently added by the loop. It outlives
        // a single subpass so that a later one giving a different depth-stencil format is refused,
        // even under another name.
        Format depthStencilFormat = Format::Unknown;
        for (const SubpassAttachmentLayoutBuilder& builder : m_subpassLayoutBuilders)
        {
            // Counted only once there is room: a layout counting a subpass it has no slot for would read past its
            // subpasses wherever the count is trusted.
            if (layout.m_subpassCount >= Limits::Pipeline::SubpassCountMax)
            {
                VQ_Assert(false, "A render attachment layout holds at most %u subpasses: subpass %u is one too many.",
                    static_cast<unsigned>(Limits::Pipeline::SubpassCountMax), builder.GetSubpassIndex());
                return ResultCode::InvalidArgument;
            }
            // The slot comes from the layout's count, while default names use the builder's own
            // index. The two agree when the layout started with no subpasses.
            const uint32_t subpassIndex = layout.m_subpassCount++;
            // A layout without the attachments that did not fit would have the pass draw into fewer targets, or read
            // fewer inputs, than it binds.
            if (builder.m_renderTargetsAsked > Limits::Pipeline::RenderTargetCountMax)
            {
                VQ_Assert(false, "Subpass %u asks for %u render targets; a subpass holds at most %u", subpassIndex, builder.m_renderTargetsAsked,
                    static_cast<unsigned>(Limits::Pipeline::RenderTargetCountMax));
                return ResultCode::InvalidArgument;
            }
            if (builder.m_subpassInputsAsked > Limits::Pipeline::SubpassInputCountMax)
            {
                VQ_Assert(false, "Subpass %u asks for %u subpass inputs; a subpass holds at most %u", subpassIndex, builder.m_subpassInputsAsked,
                    static_cast<unsigned>(Limits::Pipeline::SubpassInputCountMax));
                return ResultCode::InvalidArgument;
            }
            SubpassRenderAttachmentLayout& subpass = layout.m_subpassLayouts[subpassIndex];
            subpass.m_rendertargetCount = static_cast<uint32_t>(builder.m_renderTargetAttachments.size());
            subpass.m_subpassInputCount = static_cast<uint32_t>(builder.m_subpassInputAttachments.size());

            // Resolve targets get their indices before the attachments they resolve.
            uint32_t ignored = 0;
            // Two unnamed targets in subpass 0 that both resolve get these indices in an empty
            // layout: Resolve1_Subpass0 is 0, Resolve2_Subpass0 is 1, Color0_Subpass0 is 2 and
            // Color1_Subpass0 is 3. The results are not acted on here; the calls further down are
            // the ones that make End fail.
            for (const auto& entry : builder.m_renderTargetAttachments)
            {
                table.Resolve(entry, ignored);
            }
            table.Resolve(builder.m_depthStencilAttachment, ignored);

            for (std::size_t i = 0; i < builder.m_renderTargetAttachments.size(); ++i)
            {
                const auto& entry = builder.m_renderTargetAttachments[i];
                // A known name is reused with its index, whether it came from an earlier subpass
                // or from the resolve pass just above. Just a new name needs a format and a free
                // slot.
                uint32_t index = table.Find(entry.m_name);
                if (index == InvalidRenderAttachmentIndex)
                {
                    if (entry.m_format == Format::Unknown)
                    {
                        VQ_Assert(false, "Invalid format for rendertarget %s", entry.m_name.GetCStr());
                        return ResultCode::InvalidArgument;
                    }
                    index = table.Add(entry.m_name, entry.m_format);
                    if (index == InvalidRenderAttachmentIndex)
                    {
                        return ResultCode::InvalidArgument;
                    }
                }
                else if (!table.FitsUse(entry.m_name, index, false))
                {
                    return ResultCode::InvalidArgument;
                }
                uint32_t resolveIndex = InvalidRenderAttachmentIndex;
                // Called after the target has its own index, so that Resolve can look up the
                // recorded format of an entry that gave none.
                if (!table.Resolve(entry, resolveIndex))
                {
                    return ResultCode::InvalidArgument;
                }
                if (!table.MatchesFormat(entry, index))
                {
                    return ResultCode::InvalidArgument;
                }
                subpass.m_rendertargetDescriptors[i] = Describe(entry, index, resolveIndex);
            }

            const auto& depthStencil = builder.m_depthStencilAttachment;
            if (!depthStencil.m_name.IsEmpty())
            {
                // Compared only when both formats are known: an entry without one may still refer
                // to a recorded attachment by name, and that case is settled below.
                if (depthStencilFormat != Format::Unknown && depthStencil.m_format != Format::Unknown && depthStencilFormat != depthStencil.m_format)
                {
                    VQ_Assert(false, "Invalid depth stencil format. Expected %s. Current %s", ToString(depthStencilFormat),
                        ToString(depthStencil.m_format));
                    return ResultCode::InvalidArgument;
                }
                uint32_t index = table.Find(depthStencil.m_name);
                // The order matters: a format given by the entry is compared first, then the
                // recorded format is checked for a depth or stencil aspect, which also covers
                // entries that gave no format.
                if (index != InvalidRenderAttachmentIndex && (!table.MatchesFormat(depthStencil, index) || !table.FitsUse(depthStencil.m_name, index, true)))
                {
                    return ResultCode::InvalidArgument;
                }
                if (index == InvalidRenderAttachmentIndex)
                {
                    // A new name has to bring its own format. The one remembered from an earlier
                    // subpass is not handed down to it, so a new name with an unknown format fails
                    // here.
                    depthStencilFormat = depthStencil.m_format;
                    if (depthStencilFormat == Format::Unknown)
                    {
                        VQ_Assert(false, "Invalid depth stencil format %s", ToString(depthStencilFormat));
                        return ResultCode::InvalidArgument;
                    }
                    index = table.Add(depthStencil.m_name, depthStencilFormat);
                    if (index == InvalidRenderAttachmentIndex)
                    {
                        return ResultCode::InvalidArgument;
                    }
                }
                uint32_t resolveIndex = InvalidRenderAttachmentIndex;
                if (!table.Resolve(depthStencil, resolveIndex))
                {
                    return ResultCode::InvalidArgument;
                }
                subpass.m_depthStencilDescriptor = Describe(depthStencil, index, resolveIndex);
            }

            // A resolve writes its target from the attachment it resolves after the subpass drew: into that same
            // attachment, or into another one the subpass draws into, the back end would resolve an image into one
            // it is rendering to.
            for (std::size_t i = 0; i < builder.m_renderTargetAttachments.size(); ++i)
            {
                // This loop runs after the render targets and the depth-stencil have all been
                // described, because a target can resolve into one that comes later in the list.
                // If Color0 resolves into "Color1_Subpass0", the resolve pass records that name,
                // the target Color1 then finds the same index, and the comparison below catches
                // it.
                const uint32_t resolveIndex = subpass.m_rendertargetDescriptors[i].m_resolveAttachmentIndex;
                if (resolveIndex == InvalidRenderAttachmentIndex)
                {
                    continue;
                }
                // The depth-stencil descriptor is filled in only when the entry has a name, so the
                // name is tested before the index is looked at.
                bool drawnInto = !depthStencil.m_name.IsEmpty() && subpass.m_depthStencilDescriptor.m_attachmentIndex == resolveIndex;
                // Includes the target itself, which catches an attachment that resolves into
                // itself.
                for (std::size_t j = 0; j < builder.m_renderTargetAttachments.size() && !drawnInto; ++j)
                {
                    drawnInto = subpass.m_rendertargetDescriptors[j].m_attachmentIndex == resolveIndex;
                }
                if (drawnInto)
                {
                    VQ_Assert(false, "Render target %s resolves into %s, an attachment its own subpass draws into",
                        builder.m_renderTargetAttachments[i].m_name.GetCStr(), builder.m_renderTargetAttachments[i].m_resolveName.GetCStr());
                    return ResultCode::InvalidArgument;
                }
                // Two resolves into one image would each overwrite the other's result: a default resolve name counts the
                // targets held when it is named, so one named after a later target's resolve takes that resolve's name.
                for (std::size_t j = 0; j < i; ++j)
                {
                    // Looking at earlier targets alone compares each pair once. Targets that do
                    // not resolve cannot match, since resolveIndex is a valid index by this point.
                    if (subpass.m_rendertargetDescriptors[j].m_resolveAttachmentIndex == resolveIndex)
                    {
                        VQ_Assert(false, "Render targets %s and %s resolve into one attachment, %s",
                            builder.m_renderTargetAttachments[j].m_name.GetCStr(), builder.m_renderTargetAttachments[i].m_name.GetCStr(),
                            builder.m_renderTargetAttachments[i].m_resolveName.GetCStr());
                        return ResultCode::InvalidArgument;
                    }
                }
            }

            for (std::size_t i = 0; i < builder.m_subpassInputAttachments.size(); ++i)
            {
                const auto& entry = builder.m_subpassInputAttachments[i];
                // Looked up after this subpass's own targets, resolves and depth-stencil are
                // recorded, so an input can name one of those as well as an attachment of an
                // earlier subpass. An input never adds an attachment.
                const uint32_t index = table.Find(entry.m_name);
                if (index == InvalidRenderAttachmentIndex)
                {
                    VQ_Assert(false, "Subpass input attachment %s was not written by any subpass", entry.m_name.GetCStr());
                    return ResultCode::InvalidArgument;
                }
                SubpassInputDescriptor& descriptor = subpass.m_subpassInputDescriptors[i];
                descriptor.m_attachmentIndex = index;
                descriptor.m_aspectFlags = entry.m_imageAspects;
                descriptor.m_scopeAttachmentAccess = entry.m_scopeAttachmentAccess;
                descriptor.m_scopeAttachmentStage = entry.m_scopeAttachmentStage;
                descriptor.m_loadStoreAction = entry.m_loadStoreAction;
                descriptor.m_extras = entry.m_extras;
            }

            const auto& shadingRate = builder.m_shadingRateAttachment;
            if (!shadingRate.m_name.IsEmpty())
            {
                uint32_t index = table.Find(shadingRate.m_name);
                // A recorded attachment can serve as the shading-rate image if the formats agree
                // or the entry gives none. A new name is added below and needs a format.
                if (index != InvalidRenderAttachmentIndex && !table.MatchesFormat(shadingRate, index))
                {
                    return ResultCode::InvalidArgument;
                }
                if (index == InvalidRenderAttachmentIndex)
                {
                    if (shadingRate.m_format == Format::Unknown)
                    {
                        VQ_Assert(false, "Invalid shading rate format %s", ToString(shadingRate.m_format));
                        return ResultCode::InvalidArgument;
                    }
                    index = table.Add(shadingRate.m_name, shadingRate.m_format);
                    if (index == InvalidRenderAttachmentIndex)
                    {
                        return ResultCode::InvalidArgument;
                    }
                }
                // The subpass reads its shading rates from this image while it draws: drawn into (as a render target,
                // a resolve target or the depth-stencil) by that same subpass, the back end would read the rates from an
                // image it is writing.
                bool drawnInto = !depthStencil.m_name.IsEmpty() && subpass.m_depthStencilDescriptor.m_attachmentIndex == index;
                for (std::size_t i = 0; i < builder.m_renderTargetAttachments.size() && !drawnInto; ++i)
                {
                    const RenderAttachmentDescriptor& target = subpass.m_rendertargetDescriptors[i];
                    // The resolve index is compared without a separate test: index is valid here,
                    // so the invalid index of a target that does not resolve cannot equal it.
                    drawnInto = target.m_attachmentIndex == index || target.m_resolveAttachmentIndex == index;
                }
                if (drawnInto)
                {
                    VQ_Assert(false, "Shading-rate attachment %s is an attachment its own subpass draws into", shadingRate.m_name.GetCStr());
                    return ResultCode::InvalidArgument;
                }
                subpass.m_shadingRateDescriptor = Describe(shadingRate, index, InvalidRenderAttachmentIndex);
            }
        }
        // The names are optional and are written only once all subpasses have passed, so a failed
        // call leaves the caller's array untouched.
        if (attachmentNames)
        {
            table.WriteNames(*attachmentNames);
        }
        return ResultCode::Success;
    }
} // namespace VQ::RHI

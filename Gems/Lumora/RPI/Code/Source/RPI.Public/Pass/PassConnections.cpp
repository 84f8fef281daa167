// The half of the pass base that deals with bindings, connections and the
// attachments a pass owns: creating them while the pass builds, resolving the
// connections, and declaring or importing the attachments every frame.

#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/Pass/Pass.h>
#include <Lumora/RPI.Public/RenderPipeline.h>

#include <Lumora/RPI.Public/Buffer/Buffer.h>
#include <Lumora/RPI.Public/Image/AttachmentImage.h>
#include <Lumora/RPI.Public/Image/ImageSystemInterface.h>
#include <Lumora/RPI.Reflect/Asset/AssetUtils.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAsset.h>
#include <Lumora/RPI.Reflect/Image/AttachmentImageAsset.h>
#include <Lumora/RPI.Reflect/Pass/PassTemplate.h>

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/FrameAttachment.h>
#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphInterface.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace VQ::RPI
{
    namespace
    {
        // Turns a slot type into a mask bit, for example the value 2 into 1u << 2 = 4. The shift
        // needs a value below 32, which is why NamesOnlyValues checks the slot type before a
        // binding is stored.
        constexpr PassSlotMask SlotBit(PassSlotType type)
        {
            return 1u << static_cast<uint32_t>(type);
        }
        // Input-outputs are connected along with the inputs. The two masks share no bit, so a
        // connection that is offered to both the input and the output step is acted on in one of
        // them.
        constexpr PassSlotMask InputSlotMask = SlotBit(PassSlotType::Input) | SlotBit(PassSlotType::InputOutput);
        constexpr PassSlotMask OutputSlotMask = SlotBit(PassSlotType::Output);

        // Maps an index among the slots of one kind to the binding itself. With positions {0, 3},
        // index 1 gives bindings[3]; index 2 is out of range and falls back to bindings[3] as
        // well, after the assert.
        PassAttachmentBinding& BindingAt(PassAttachmentBindingList& bindings, const VQStd::vector<uint8_t>& positions, uint32_t index)
        {
            if (index >= positions.size())
            {
                VQ_Assert(false, "Index out of bounds.");
                // The last binding of the kind keeps the caller on valid memory; with none, an empty binding
                // that belongs to no pass (reset on every such call) does.
                if (!positions.empty())
                {
                    return bindings[positions.back()];
                }
                static thread_local PassAttachmentBinding s_noBinding;
                s_noBinding = PassAttachmentBinding();
                return s_noBinding;
            }
            return bindings[positions[index]];
        }

        //! Records a changed connection of the slot in the request, so that the next build processes it like any other.
        void RecordConnection(VQStd::vector<PassConnection>& connections, const VQ::Name& localSlot, const VQ::Name& passName,
            const VQ::Name& attachmentName)
        {
            // One record per slot: an existing record is redirected in place, so repeated changes
            // do not pile up and the next build does not meet an older target for the same slot
            // among the records made here.
            for (PassConnection& connection : connections)
            {
                if (connection.m_localSlot == localSlot)
                {
                    connection.m_attachmentRef.m_pass = passName;
                    connection.m_attachmentRef.m_attachment = attachmentName;
                    return;
                }
            }
            PassConnection connection;
            connection.m_localSlot = localSlot;
            connection.m_attachmentRef.m_pass = passName;
            connection.m_attachmentRef.m_attachment = attachmentName;
            connections.push_back(connection);
        }
    } // namespace

    // Bindings

    bool Pass::UseFallback() const
    {
        // While the pass is building the answer is no, even for a disabled pass, so a build
        // resolves outputs through their connections. After that, a disabled pass passes its
        // fallback input on through the output.
        return m_state != PassState::Building && !IsEnabled();
    }

    bool Pass::NamesOnlyValues(const PassAttachmentBinding& binding) const
    {
        // Stored enums are read as any number. A slot type that names no type would reach the frame graph as an
        // access that names none (and the connection walk shifts a bit by it); a usage or a load or store action
        // that names none would reach the frame graph and the back end as it is.
        const VQ::RHI::AttachmentLoadStoreAction& actions = binding.m_unifiedScopeDesc.m_loadStoreAction;
        // Both ends of a range are allowed values. Count lies one past the last usage, hence the -
        // 1, whereas Uninitialized and None are themselves accepted. The values are compared
        // unsigned, so a negative stored number turns into a large one and fails the upper bound.
        const struct
        {
            const char* m_field;
            uint32_t m_value;
            uint32_t m_first;
            uint32_t m_last;
        } fields[] = {
            { "slot type", static_cast<uint32_t>(binding.m_slotType), static_cast<uint32_t>(PassSlotType::Input),
                static_cast<uint32_t>(PassSlotType::Uninitialized) },
            { "scope attachment usage", static_cast<uint32_t>(binding.m_scopeAttachmentUsage), 0,
                static_cast<uint32_t>(VQ::RHI::ScopeAttachmentUsage::Count) - 1 },
            { "load action", static_cast<uint32_t>(actions.m_loadAction), 0, static_cast<uint32_t>(VQ::RHI::AttachmentLoadAction::None) },
            { "store action", static_cast<uint32_t>(actions.m_storeAction), 0, static_cast<uint32_t>(VQ::RHI::AttachmentStoreAction::None) },
            { "stencil load action", static_cast<uint32_t>(actions.m_loadActionStencil), 0,
                static_cast<uint32_t>(VQ::RHI::AttachmentLoadAction::None) },
            { "stencil store action", static_cast<uint32_t>(actions.m_storeActionStencil), 0,
                static_cast<uint32_t>(VQ::RHI::AttachmentStoreAction::None) },
        };
        for (const auto& field : fields)
        {
            if (field.m_value < field.m_first || field.m_value > field.m_last)
            {
                // The first field out of range ends the check, so a binding with several bad
                // fields is reported for one of them.
                VQ_Error("Pass System", false, "Pass [%s]: slot [%s] holds the %s %u, which names no value; it is left out",
                    GetPathName().GetCStr(), binding.m_name.GetCStr(), field.m_field, field.m_value);
                return false;
            }
        }
        return true;
    }

    // Takes the binding by value so that the stage can be filled in before it is stored. A refused
    // binding leaves both the list and the position lists unchanged; an accepted one gets the next
    // free position, which is also recorded under its kind for the indexed getters and the
    // connection updates.
    void Pass::AddAttachmentBinding(PassAttachmentBinding attachmentBinding)
    {
        if (!NamesOnlyValues(attachmentBinding))
        {
            return;
        }
        // A stage the slot left open is filled in here: shader usage takes the pass's default
        // shader stage, other usages take Any. A stage given by the slot is kept.
        if (attachmentBinding.m_scopeAttachmentStage == VQ::RHI::ScopeAttachmentStage::Uninitialized)
        {
            attachmentBinding.m_scopeAttachmentStage = attachmentBinding.m_scopeAttachmentUsage == VQ::RHI::ScopeAttachmentUsage::Shader
                ? m_defaultShaderAttachmentStage
                : VQ::RHI::ScopeAttachmentStage::Any;
        }
        // Positions are kept in 8 bits.
        if (m_bindings.size() > std::numeric_limits<uint8_t>::max())
        {
            VQ_Error("Pass System", false, "Pass [%s] cannot take more than 256 bindings; slot [%s] is left out", GetPathName().GetCStr(),
                attachmentBinding.m_name.GetCStr());
            return;
        }
        // The cast loses nothing after the check above: with 255 bindings present the new one gets
        // position 255, the highest that fits, and with 256 present it has already been refused.
        const uint8_t position = static_cast<uint8_t>(m_bindings.size());
        m_bindings.push_back(attachmentBinding);
        switch (attachmentBinding.m_slotType)
        {
        case PassSlotType::Input:
            m_inputBindingIndices.push_back(position);
            break;
        case PassSlotType::Output:
            m_outputBindingIndices.push_back(position);
            break;
        case PassSlotType::InputOutput:
            m_inputOutputBindingIndices.push_back(position);
            break;
        // A slot of type Uninitialized is still stored and can be found by name, but it is in none
        // of the three position lists, so the updates that walk those lists pass it by.
        default:
            break;
        }
    }

    // The index counts inputs alone, not positions in m_bindings. With slots input, output, input,
    // index 1 means the third binding. An index out of range asserts and yields a substitute, as
    // BindingAt describes.
    PassAttachmentBinding& Pass::GetInputBinding(uint32_t index)
    {
        return BindingAt(m_bindings, m_inputBindingIndices, index);
    }

    PassAttachmentBinding& Pass::GetInputOutputBinding(uint32_t index)
    {
        return BindingAt(m_bindings, m_inputOutputBindingIndices, index);
    }

    PassAttachmentBinding& Pass::GetOutputBinding(uint32_t index)
    {
        return BindingAt(m_bindings, m_outputBindingIndices, index);
    }

    // The first binding of the name wins, so a second slot with the same name cannot be reached
    // this way. Returns null when there is none; callers must check.
    PassAttachmentBinding* Pass::FindAttachmentBinding(const VQ::Name& slotName)
    {
        for (PassAttachmentBinding& binding : m_bindings)
        {
            if (binding.m_name == slotName)
            {
                return &binding;
            }
        }
        return nullptr;
    }

    const PassAttachmentBinding* Pass::FindAttachmentBinding(const VQ::Name& slotName) const
    {
        // Shares the search with the overload above. The cast is harmless because the search
        // changes nothing and the result is handed out as const.
        return const_cast<Pass*>(this)->FindAttachmentBinding(slotName);
    }

    Ptr<PassAttachment> Pass::FindOwnedAttachment(const VQ::Name& attachmentName) const
    {
        for (const Ptr<PassAttachment>& attachment : m_ownedAttachments)
        {
            if (attachment->m_name == attachmentName)
            {
                return attachment;
            }
        }
        return nullptr;
    }

    // A slot takes precedence over an owned attachment of the same name. Once the slot is found
    // the answer is its attachment, even if that is null; the owned attachments are searched when
    // no slot has the name.
    Ptr<PassAttachment> Pass::FindAttachment(const VQ::Name& slotName) const
    {
        if (const PassAttachmentBinding* binding = FindAttachmentBinding(slotName))
        {
            return binding->m_attachment;
        }
        return FindOwnedAttachment(slotName);
    }

    // Search order is this pass, its parent, the siblings, then its own children, and the first
    // match wins. A child is therefore hidden by a sibling of the same name. A pass without a
    // parent finds itself through the keyword and nothing else, not even its children.
    Ptr<Pass> Pass::FindAdjacentPass(const VQ::Name& passName)
    {
        if (passName == m_keywordThis)
        {
            return this;
        }
        if (!m_parent)
        {
            return nullptr;
        }
        if (passName == m_keywordParent || passName == m_parent->GetName())
        {
            return m_parent;
        }
        if (Ptr<Pass> sibling = m_parent->FindChildPass(passName))
        {
            return sibling;
        }
        if (ParentPass* asParent = AsParent())
        {
            return asParent->FindChildPass(passName);
        }
        return nullptr;
    }

    // Resolves a reference to a binding in this pass or one near it. The last argument is used for
    // the message, to say which source could not be found.
    PassAttachmentBinding* Pass::FindAdjacentBinding(const PassAttachmentRef& attachmentRef, const char* attachmentSourceTypeName)
    {
        const bool hasPass = !attachmentRef.m_pass.IsEmpty();
        const bool hasAttachment = !attachmentRef.m_attachment.IsEmpty();
        // An empty reference means that no source was asked for, so it yields null without a
        // message. SetupOwnedAttachment relies on this for the sources a description leaves out. A
        // half-filled reference is reported as an error below.
        if (!hasPass && !hasAttachment)
        {
            return nullptr;
        }
        if (!hasPass || !hasAttachment)
        {
            VQ_Error("Pass", false, "Invalid attachment reference (Pass [%s], Attachment [%s]). Both Pass and Attachment must be set.",
                attachmentRef.m_pass.GetCStr(), attachmentRef.m_attachment.GetCStr());
            return nullptr;
        }
        PassAttachmentBinding* binding = nullptr;
        if (Ptr<Pass> pass = FindAdjacentPass(attachmentRef.m_pass))
        {
            binding = pass->FindAttachmentBinding(attachmentRef.m_attachment);
        }
        // The binding itself is the condition, so the message appears when it is null. That covers
        // both a pass that was not found and a pass without such a slot.
        VQ_Error("Pass", binding, "Pass [%s] could not find %s (Pass [%s], Attachment [%s])", GetPathName().GetCStr(), attachmentSourceTypeName,
            attachmentRef.m_pass.GetCStr(), attachmentRef.m_attachment.GetCStr());
        return binding;
    }

    // Building steps

    void Pass::CreateBindingsFromTemplate()
    {
        if (!m_template)
        {
            return;
        }
        // Slots are added in template order, and that order carries meaning:
        // DeclareAttachmentsToFrameGraph takes the binding just before a resolve slot as the image
        // to resolve.
        for (const PassSlot& slot : m_template->m_slots)
        {
            AddAttachmentBinding(PassAttachmentBinding(slot));
        }
    }

    // Collects the passes this one must run after and before. The names from the request are
    // looked up near this pass, and a name that finds nothing is skipped without a message. The
    // lists are appended to, not reset here, so running this again on filled lists would repeat
    // the entries.
    void Pass::SetupPassDependencies()
    {
        if (m_flags.m_createdFromRequest)
        {
            for (const VQ::Name& passName : m_request.m_executeAfterPasses)
            {
                if (Ptr<Pass> pass = FindAdjacentPass(passName))
                {
                    m_executeAfterPasses.push_back(pass.get());
                }
            }
            for (const VQ::Name& passName : m_request.m_executeBeforePasses)
            {
                if (Ptr<Pass> pass = FindAdjacentPass(passName))
                {
                    m_executeBeforePasses.push_back(pass.get());
                }
            }
        }
        if (m_parent)
        {
            // A parent builds before its children, so they inherit the ordering of all their ancestors.
            const Pass& parent = *m_parent;
            m_executeAfterPasses.insert(m_executeAfterPasses.end(), parent.m_executeAfterPasses.begin(), parent.m_executeAfterPasses.end());
            m_executeBeforePasses.insert(m_executeBeforePasses.end(), parent.m_executeBeforePasses.begin(), parent.m_executeBeforePasses.end());
        }
    }

    // Makes the attachments the template describes and adds them to the owned list, images before
    // buffers. Sources for size, format and the like are looked up as bindings while each
    // attachment is made, so a binding named as a source has to exist by then, including one of
    // this pass.
    void Pass::CreateAttachmentsFromTemplate()
    {
        if (!m_template)
        {
            return;
        }
        for (const PassImageAttachmentDesc& imageDesc : m_template->m_imageAttachments)
        {
            if (Ptr<PassAttachment> attachment = CreateAttachmentFromDesc(imageDesc))
            {
                m_ownedAttachments.push_back(attachment);
            }
        }
        for (const PassBufferAttachmentDesc& bufferDesc : m_template->m_bufferAttachments)
        {
            if (Ptr<PassAttachment> attachment = CreateAttachmentFromDesc(bufferDesc))
            {
                m_ownedAttachments.push_back(attachment);
            }
        }
    }

    // Applies the request's attachments on top of those already owned: one with a known name
    // replaces the old one, another is appended. For a template's attachment to be overridden it
    // must already be in the list; added afterwards, it would stand beside the override.
    void Pass::CreateAttachmentsFromRequest()
    {
        if (!m_flags.m_createdFromRequest)
        {
            return;
        }
        for (const PassImageAttachmentDesc& imageDesc : m_request.m_imageAttachmentOverrides)
        {
            OverrideOrAddAttachment(imageDesc);
        }
        for (const PassBufferAttachmentDesc& bufferDesc : m_request.m_bufferAttachmentOverrides)
        {
            OverrideOrAddAttachment(bufferDesc);
        }
    }

    namespace
    {
        //! Replaces the attachment of the same name in place, or appends the new one.
        void ReplaceOrAppend(PassAttachmentList& attachments, const Ptr<PassAttachment>& attachment)
        {
            if (!attachment)
            {
                return;
            }
            // Replacing in place keeps the order of the list and leaves one attachment per name,
            // which FindOwnedAttachment needs because it returns the first match. A binding that
            // already holds the old attachment is not redirected, so connections belong after the
            // overrides.
            for (Ptr<PassAttachment>& owned : attachments)
            {
                if (owned->m_name == attachment->m_name)
                {
                    owned = attachment;
                    return;
                }
            }
            attachments.push_back(attachment);
        }
    } // namespace

    void Pass::OverrideOrAddAttachment(const PassImageAttachmentDesc& imageDesc)
    {
        ReplaceOrAppend(m_ownedAttachments, CreateAttachmentFromDesc(imageDesc));
    }

    void Pass::OverrideOrAddAttachment(const PassBufferAttachmentDesc& bufferDesc)
    {
        ReplaceOrAppend(m_ownedAttachments, CreateAttachmentFromDesc(bufferDesc));
    }

    namespace
    {
        //! The imported resource of an asset-backed description: a buffer, or an attachment image.
        void ImportFromAsset(PassAttachment& attachment, const AssetReference& assetRef)
        {
            // Without an asset there is nothing to load, and the attachment stays without a
            // resource. AttachImageToSlot and AttachBufferToSlot use this path and set the
            // resource themselves afterwards.
            if (!assetRef.m_assetId.IsValid())
            {
                return;
            }
            if (attachment.GetAttachmentType() == VQ::RHI::AttachmentType::Buffer)
            {
                VQ::Data::Asset<BufferAsset> asset =
                    AssetUtils::LoadAssetById<BufferAsset>(assetRef.m_assetId, AssetUtils::TraceLevel::Error);
                // A failed load leaves path, descriptor and resource as they were. A slot without
                // a view type then refuses the attachment, because SetAttachment finds nothing to
                // derive the type from.
                if (!asset.IsReady())
                {
                    return;
                }
                if (VQ::Data::Instance<Buffer> buffer = Buffer::FindOrCreate(asset))
                {
                    // Path, resource and descriptor are replaced together: the attachment goes by
                    // the buffer's own id, and its descriptor tells what the buffer really is
                    // rather than what the description asked for.
                    attachment.m_path = buffer->GetAttachmentId();
                    attachment.m_importedResource = buffer.get();
                    attachment.m_descriptor = VQ::RHI::UnifiedAttachmentDescriptor(buffer->GetRHIBuffer()->GetDescriptor());
                }
            }
            else if (attachment.GetAttachmentType() == VQ::RHI::AttachmentType::Image)
            {
                VQ::Data::Asset<AttachmentImageAsset> asset =
                    AssetUtils::LoadAssetById<AttachmentImageAsset>(assetRef.m_assetId, AssetUtils::TraceLevel::Error);
                if (!asset.IsReady())
                {
                    return;
                }
                if (VQ::Data::Instance<AttachmentImage> image = AttachmentImage::FindOrCreate(asset))
                {
                    // As for buffers, the loaded image overrules the description: its id replaces
                    // the path set from the name, and its RHI descriptor replaces size, format and
                    // the rest.
                    attachment.m_path = image->GetAttachmentId();
                    attachment.m_importedResource = image.get();
                    attachment.m_descriptor = VQ::RHI::UnifiedAttachmentDescriptor(image->GetRHIImage()->GetDescriptor());
                }
            }
            else
            {
                VQ_Assert(false, "Unsupported imported attachment type");
            }
        }
    } // namespace

    // Makes the attachment and resolves its sources, but does not add it to m_ownedAttachments;
    // the caller does that, by appending it or by replacing one of the same name.
    Ptr<PassAttachment> Pass::CreateAttachmentFromDesc(const PassImageAttachmentDesc& imageDesc)
    {
        Ptr<PassAttachment> attachment = new PassAttachment(imageDesc);
        SetupOwnedAttachment(*attachment, imageDesc);
        return attachment;
    }

    Ptr<PassAttachment> Pass::CreateAttachmentFromDesc(const PassBufferAttachmentDesc& bufferDesc)
    {
        Ptr<PassAttachment> attachment = new PassAttachment(bufferDesc);
        SetupOwnedAttachment(*attachment, bufferDesc);
        return attachment;
    }

    // Gives a new attachment its path, its resource where it has one, and the sources its size,
    // format, sample count and array size follow. Sources are kept as pointers to bindings or as
    // flags for the pipeline, not as values, so a later update of the attachment can read them
    // anew.
    void Pass::SetupOwnedAttachment(PassAttachment& attachment, const PassAttachmentDesc& desc)
    {
        // A transient attachment gets its path from the path of this pass. Another one goes by its
        // plain name, unless an asset then supplies the id of its resource.
        if (attachment.m_lifetime == VQ::RHI::AttachmentLifetimeType::Transient)
        {
            attachment.ComputePathName(GetPathName());
        }
        else
        {
            attachment.m_path = desc.m_name;
            ImportFromAsset(attachment, desc.m_assetRef);
        }

        const PassAttachmentRef& sizeSource = desc.m_sizeSource.m_source;
        // The pipeline keyword names no pass, so it is handled before the search, which would
        // report it as not found. The pipeline is remembered and a flag says which property to
        // take from it; the same scheme serves format and sample state below.
        if (sizeSource.m_pass == m_keywordPipeline)
        {
            attachment.m_renderPipelineSource = m_renderPipeline;
            attachment.m_settingFlags.m_getSizeFromPipeline = true;
            attachment.m_sizeMultipliers = desc.m_sizeSource.m_multipliers;
        }
        else if (PassAttachmentBinding* binding = FindAdjacentBinding(sizeSource, "SizeSource"))
        {
            // The multipliers are taken over together with a source. A missing or empty size
            // source leaves both the source and the multipliers as the attachment was constructed.
            attachment.m_sizeSource = binding;
            attachment.m_sizeMultipliers = desc.m_sizeSource.m_multipliers;
        }

        if (desc.m_formatSource.m_pass == m_keywordPipeline)
        {
            attachment.m_renderPipelineSource = m_renderPipeline;
            attachment.m_settingFlags.m_getFormatFromPipeline = true;
        }
        else
        {
            attachment.m_formatSource = FindAdjacentBinding(desc.m_formatSource, "FormatSource");
        }

        if (desc.m_multisampleSource.m_pass == m_keywordPipeline)
        {
            attachment.m_renderPipelineSource = m_renderPipeline;
            attachment.m_settingFlags.m_getMultisampleStateFromPipeline = true;
        }
        else
        {
            attachment.m_multisampleSource = FindAdjacentBinding(desc.m_multisampleSource, "MultisampleSource");
        }

        // Array size has no pipeline form here: its source is looked up as a binding, and an empty
        // reference gives null without a message.
        attachment.m_arraySizeSource = FindAdjacentBinding(desc.m_arraySizeSource, "ArraySizeSource");
        // The owner is kept as a plain pointer. UpdateImportedAttachmentImage reads it to name new
        // images after the owning pass, even when another pass asks for the update.
        attachment.m_ownerPass = this;
    }

    void Pass::SetupInputsFromTemplate()
    {
        if (!m_template)
        {
            return;
        }
        for (const PassConnection& connection : m_template->m_connections)
        {
            // The whole list is offered with a mask, and ProcessConnection returns early for slots
            // of the other kind. SetupOutputsFromTemplate walks the same list again for the
            // outputs, which lets inputs and outputs be connected at different points of a build.
            ProcessConnection(connection, InputSlotMask);
        }
    }

    void Pass::SetupInputsFromRequest()
    {
        // Not only a request's: ChangeConnection records its changes here for any pass, so that they outlive a
        // rebuild. A pass made without a request has none of its own.
        for (const PassConnection& connection : m_request.m_connections)
        {
            ProcessConnection(connection, InputSlotMask);
        }
    }

    void Pass::SetupOutputsFromTemplate()
    {
        if (!m_template)
        {
            return;
        }
        for (const PassConnection& connection : m_template->m_connections)
        {
            ProcessConnection(connection, OutputSlotMask);
        }
        // Fallbacks follow the connections. Processing a fallback updates its output once more,
        // and while the pass builds, UseFallback is false, so that update picks the connected
        // attachment and leaves the fallback for later.
        for (const PassFallbackConnection& fallback : m_template->m_fallbackConnections)
        {
            ProcessFallbackConnection(fallback);
        }
    }

    void Pass::SetupOutputsFromRequest()
    {
        // As for the inputs: the connections changed at run time are kept here whatever made the pass.
        for (const PassConnection& connection : m_request.m_connections)
        {
            // When two records connect one slot to different bindings, the one processed later
            // stands, since ProcessConnection overwrites m_connectedBinding.
            ProcessConnection(connection, OutputSlotMask);
        }
    }

    // Connects one local slot in three steps: find the slot and check that its kind is due, look
    // for the target, then apply the result. The target is looked for as this pass's own
    // attachment, a pipeline global, the parent, a sibling, a child and at last this pass by name.
    // The search yields either a binding, which the slot follows from then on, or an attachment,
    // which is set on the slot directly.
    void Pass::ProcessConnection(const PassConnection& connection, PassSlotMask slotTypeMask)
    {
        const VQ::Name& targetPassName = connection.m_attachmentRef.m_pass;
        const VQ::Name& targetName = connection.m_attachmentRef.m_attachment;
        const VQStd::string prefix = VQStd::string::format("Pass::ProcessConnection %s:%s -> %s:%s", GetPathName().GetCStr(),
            connection.m_localSlot.GetCStr(), targetPassName.GetCStr(), targetName.GetCStr());

        PassAttachmentBinding* localBinding = FindAttachmentBinding(connection.m_localSlot);
        if (!localBinding)
        {
            VQ_Error("Pass System", false, "%s: failed to find Local Slot.", prefix.c_str());
            return;
        }
        // Not an error: the connection belongs to the other step, which walks the same list with
        // the other mask.
        if ((SlotBit(localBinding->m_slotType) & slotTypeMask) == 0)
        {
            return;
        }

        // foundPass says that the target pass was recognised, even if the slot or attachment on it
        // was not. It stops the later searches and selects the message at the end.
        bool foundPass = false;
        bool typeMismatch = false;
        PassAttachmentBinding* connectedBinding = nullptr;
        Ptr<PassAttachment> attachment;
        const PassSlotType localType = localBinding->m_slotType;
        // A parent's slot meets a child's slot of the same kind; an input-output meets anything.
        const auto differentKinds = [localType](PassSlotType other) {
            return localType != PassSlotType::InputOutput && other != PassSlotType::InputOutput && localType != other;
        };

        if (targetPassName == m_keywordThis)
        {
            // The keyword reaches the attachments this pass owns, not its bindings. The result is
            // an attachment rather than a binding, so the slot gets it through
            // SetOriginalAttachment.
            attachment = FindOwnedAttachment(targetName);
            foundPass = true;
            VQ_Error("Pass System", attachment, "%s: Current Pass doesn't own an attachment named [%s].", prefix.c_str(), targetName.GetCStr());
        }
        else if (targetPassName == m_keywordPipelineGlobal)
        {
            foundPass = true;
            if (!m_renderPipeline)
            {
                VQ_Error("Pass System", false, "%s: Pass doesn't have a valid pipeline pointer.", prefix.c_str());
            }
            else
            {
                // The slot types are not compared for a global: whatever kind of slot published
                // it, this one may connect to it.
                const PipelineGlobalBinding* global = m_renderPipeline->GetPipelineGlobalConnection(targetName);
                if (global && global->m_binding)
                {
                    connectedBinding = global->m_binding;
                }
                else
                {
                    VQ_Error("Pass System", false, "%s: Cannot find pipeline global connection.", prefix.c_str());
                }
            }
        }
        else if (m_parent && targetPassName != m_name)
        {
            // The condition keeps out a target with this pass's own name: the search among the
            // parent's children could return this very pass, and an input naming an input of its
            // own would then be refused as a mismatch. That case is left to the last search below.
            ParentPass& parent = *m_parent;
            if (targetPassName == m_keywordParent)
            {
                foundPass = true;
                // A slot of the parent comes before an attachment of the same name that the parent
                // owns. The kinds are compared for a slot alone, since an owned attachment has
                // none.
                if (PassAttachmentBinding* parentBinding = parent.FindAttachmentBinding(targetName))
                {
                    connectedBinding = parentBinding;
                    typeMismatch = differentKinds(parentBinding->m_slotType);
                }
                else
                {
                    attachment = parent.FindOwnedAttachment(targetName);
                }
            }
            else if (Ptr<Pass> sibling = parent.FindChildPass(targetPassName))
            {
                foundPass = true;
                // Between siblings the rule is the reverse of that for parent and child. An input
                // may follow a sibling's output, but input to input or output to output is a
                // mismatch; an input-output may meet either, and another input-output too.
                if (PassAttachmentBinding* siblingBinding = sibling->FindAttachmentBinding(targetName))
                {
                    connectedBinding = siblingBinding;
                    // An input must meet an output.
                    typeMismatch = siblingBinding->m_slotType == localType && localType != PassSlotType::InputOutput;
                }
            }
        }

        // Children come after the parent and the siblings, so a sibling hides a child of the same
        // name. This is how a parent's output takes what a child's output produced.
        if (!foundPass)
        {
            if (ParentPass* asParent = AsParent())
            {
                if (Ptr<Pass> child = asParent->FindChildPass(targetPassName))
                {
                    foundPass = true;
                    if (PassAttachmentBinding* childBinding = child->FindAttachmentBinding(targetName))
                    {
                        connectedBinding = childBinding;
                        typeMismatch = differentKinds(childBinding->m_slotType);
                    }
                }
            }
        }

        // A connection naming this pass itself reaches one of its own bindings: a change of connection
        // within the pass is recorded that way, and must survive the next build like any other.
        if (!foundPass && targetPassName == m_name)
        {
            foundPass = true;
            connectedBinding = FindAttachmentBinding(targetName);
        }

        // Tested first because a mismatch still has connectedBinding set; in the other order the
        // slot would be connected regardless. The slot keeps the state it had before the call.
        if (typeMismatch)
        {
            VQ_Error("Pass System", false,
                "%s: Slot Type Mismatch - When connecting to a child slot, both slots must be of the same type, or one must be InputOutput.",
                prefix.c_str());
        }
        else if (connectedBinding)
        {
            // Has to be set before the update, which reads it. The link stays even when the target
            // holds no attachment yet, so a later update of this slot picks the attachment up once
            // it is there.
            localBinding->m_connectedBinding = connectedBinding;
            localBinding->UpdateConnection(UseFallback());
        }
        else if (attachment)
        {
            localBinding->SetOriginalAttachment(attachment);
        }
        else if (m_flags.m_partOfHierarchy)
        {
            // For a pass still in the hierarchy a missing target is an error, and the message
            // tells an unknown pass from an unknown slot. Outside the hierarchy neighbours may be
            // gone, so that case gives a warning.
            if (foundPass)
            {
                VQ_Error("Pass System", false, "%s: Could not find binding on target.", prefix.c_str());
            }
            else
            {
                VQ_Error("Pass System", false, "%s: Could not find target pass.", prefix.c_str());
            }
        }
        else
        {
            VQ_Warning("Pass System", false, "%s: Pass is no longer part of the hierarchy and about to be removed.", prefix.c_str());
        }
    }

    // Pairs an input with an output of this same pass, so that the output can hand on the input's
    // attachment while the pass is disabled. Both slots must exist and be exactly Input and
    // Output; an input-output is refused on either side.
    void Pass::ProcessFallbackConnection(const PassFallbackConnection& connection)
    {
        const VQStd::string prefix = VQStd::string::format("Pass::ProcessFallbackConnection: %s, %s -> %s", GetPathName().GetCStr(),
            connection.m_inputSlotName.GetCStr(), connection.m_outputSlotName.GetCStr());

        PassAttachmentBinding* inputBinding = FindAttachmentBinding(connection.m_inputSlotName);
        PassAttachmentBinding* outputBinding = FindAttachmentBinding(connection.m_outputSlotName);
        if (!inputBinding || !outputBinding)
        {
            // Each message has its own condition, so whichever slot is missing is named, and both
            // are when both are missing. The type checks below work the same way.
            VQ_Error("Pass System", inputBinding, "%s: failed to find input slot.", prefix.c_str());
            VQ_Error("Pass System", outputBinding, "%s: failed to find output slot.", prefix.c_str());
            return;
        }
        const bool inputIsInput = inputBinding->m_slotType == PassSlotType::Input;
        const bool outputIsOutput = outputBinding->m_slotType == PassSlotType::Output;
        if (!inputIsInput || !outputIsOutput)
        {
            VQ_Error("Pass System", inputIsInput, "%s: Input doesn't have SlotType::Input.", prefix.c_str());
            VQ_Error("Pass System", outputIsOutput, "%s: Output doesn't have SlotType::Output.", prefix.c_str());
            return;
        }
        outputBinding->m_fallbackBinding = inputBinding;
        // Brings the output in line with the current state: on a pass that is disabled and not
        // building it takes the input's attachment at once, otherwise the connected or directly
        // set one.
        outputBinding->UpdateConnection(UseFallback());
    }

    void Pass::StoreImportedAttachmentReferences()
    {
        // The list is rebuilt from the owned attachments, so calling this again neither repeats
        // entries nor keeps attachments that are no longer owned.
        m_importedAttachmentReferences.clear();
        for (const Ptr<PassAttachment>& attachment : m_ownedAttachments)
        {
            if (attachment->m_lifetime == VQ::RHI::AttachmentLifetimeType::Imported)
            {
                m_importedAttachmentReferences.push_back(attachment);
            }
        }
    }

    // Updating connections

    void Pass::UpdateConnectedBinding(PassAttachmentBinding& binding)
    {
        binding.UpdateConnection(UseFallback());
    }

    // Refreshes the inputs and the input-outputs, leaving the outputs to
    // UpdateConnectedOutputBindings.
    void Pass::UpdateConnectedInputBindings()
    {
        for (uint8_t position : m_inputBindingIndices)
        {
            UpdateConnectedBinding(m_bindings[position]);
        }
        for (uint8_t position : m_inputOutputBindingIndices)
        {
            UpdateConnectedBinding(m_bindings[position]);
        }
    }

    // An output that uses its fallback copies the attachment its input holds at this moment, so
    // the inputs have to be refreshed before this for it to get the current one.
    void Pass::UpdateConnectedOutputBindings()
    {
        for (uint8_t position : m_outputBindingIndices)
        {
            UpdateConnectedBinding(m_bindings[position]);
        }
    }

    // Walks the bindings by position, whatever their kind, and so also reaches slots of type
    // Uninitialized, which the two updates above do not.
    void Pass::UpdateConnectedBindings()
    {
        for (PassAttachmentBinding& binding : m_bindings)
        {
            UpdateConnectedBinding(binding);
        }
    }

    // Numbers repeated uses of one connection or attachment within the pass. If bindings 0, 2 and
    // 3 share an attachment they get 0, 1 and 2, while an attachment used once keeps 0. Indices
    // are not reset here, so the numbering counts on starting from zero.
    void Pass::UpdateAttachmentUsageIndices()
    {
        const size_t count = m_bindings.size();
        for (size_t first = 0; first + 1 < count; ++first)
        {
            const PassAttachmentBinding& start = m_bindings[first];
            // A non-zero index marks a binding already counted as a repeat of an earlier one.
            // Starting from it again would number the rest of its group a second time, from 1.
            if (start.m_attachmentUsageIndex != 0)
            {
                continue;
            }
            uint8_t counter = 0;
            for (size_t later = first + 1; later < count; ++later)
            {
                PassAttachmentBinding& other = m_bindings[later];
                // Null is checked first on both lines, as two unconnected slots or two empty ones
                // would otherwise count as sharing something.
                const bool sameConnection = start.m_connectedBinding && start.m_connectedBinding == other.m_connectedBinding;
                const bool sameAttachment = start.m_attachment && start.m_attachment == other.m_attachment;
                if (sameConnection || sameAttachment)
                {
                    other.m_attachmentUsageIndex = ++counter;
                }
            }
        }
    }

    // Publishes slots of this pass under global names, which ProcessConnection looks up for the
    // pipeline global keyword. A binding has to exist before its slot is registered; a missing
    // slot is reported and the others are still registered.
    void Pass::RegisterPipelineGlobalConnections()
    {
        if (!m_pipelineGlobalConnections.empty() && !m_renderPipeline)
        {
            VQ_Error("Pass System", false,
                "Pass::RegisterPipelineGlobalConnections() - PipelineGlobal connections specified but no pipeline set on pass [%s]",
                GetPathName().GetCStr());
        }
        else
        {
            // A null pipeline gets here only with an empty list, so the loop body does not run and
            // the pointer is not used.
            for (const PipelineGlobalConnection& connection : m_pipelineGlobalConnections)
            {
                if (PassAttachmentBinding* binding = FindAttachmentBinding(connection.m_slot))
                {
                    m_renderPipeline->AddPipelineGlobalConnection(connection.m_globalName, binding, this);
                }
                else
                {
                    VQ_Error("Pass System", false, "Pass::RegisterPipelineGlobalConnections() - Could not find local binding [%s]",
                        connection.m_slot.GetCStr());
                }
            }
        }
        // Tells whether the pass has global connections listed, not whether registering them
        // succeeded.
        m_flags.m_hasGlobalConnections = !m_pipelineGlobalConnections.empty();
    }

    // Finds the pass that the name stands for and passes it to the overload below, which records
    // and connects. The pipeline global case is finished here, because it needs the pipeline and
    // records a different name.
    void Pass::ChangeConnection(const VQ::Name& localSlot, const VQ::Name& passName, const VQ::Name& attachmentName, RenderPipeline* pipeline)
    {
        Pass* target = nullptr;
        if (passName == m_keywordParent)
        {
            target = m_parent;
        }
        else if (passName == m_keywordPipelineGlobal)
        {
            // The global name need not be the name of the slot it publishes: the binding comes from the connection,
            // and the keyword is what is recorded, so that the next build finds the same connection.
            const PipelineGlobalBinding* global = pipeline ? pipeline->GetPipelineGlobalConnection(attachmentName) : nullptr;
            if (!global || !global->m_pass)
            {
                VQ_Assert(false, "Pass %s not found.", passName.GetCStr());
                return;
            }
            // The slot name of the published binding is used, for the global name may differ from
            // it: a global "SceneDepth" may be published by a slot named "Output". Without a
            // binding, the global name itself is tried as a slot name.
            ConnectSlot(localSlot, *global->m_pass, global->m_binding ? global->m_binding->m_name : attachmentName);
            RecordConnection(m_request.m_connections, localSlot, m_keywordPipelineGlobal, attachmentName);
            return;
        }
        else if (passName == m_keywordThis)
        {
            target = this;
        }
        else if (m_parent)
        {
            // A plain name is looked for among the parent's children and nowhere else. To connect
            // to a child of this pass, use the overload that takes the pass.
            target = m_parent->FindChildPass(passName).get();
        }
        if (!target)
        {
            VQ_Assert(false, "Pass %s not found.", passName.GetCStr());
            return;
        }
        ChangeConnection(localSlot, target, attachmentName);
    }

    // Records the connection first and then makes it. The order matters when the target slot does
    // not exist yet: ConnectSlot may then queue a build, and that build needs the record to find
    // the connection again.
    void Pass::ChangeConnection(const VQ::Name& localSlot, Pass* pass, const VQ::Name& attachmentName)
    {
        if (!pass)
        {
            return;
        }
        // The next build finds the pass again only by what it is to this one: itself, the parent (under its
        // keyword), a sibling, or a child no sibling's name hides. Recorded by name, any other pass would be looked
        // for among those, and a sibling or child of that name would take the connection over unannounced.
        const bool sibling = pass != this && m_parent && m_parent->FindChildPass(pass->GetName()).get() == pass;
        // A sibling of that name hides a child, as ProcessConnection looks at siblings first. If
        // both a child and a sibling are called "Blur", connecting to the child is not recorded,
        // because the next build would pick the sibling.
        const bool siblingNamed = m_parent && m_parent->FindChildPass(pass->GetName());
        const ParentPass* asParent = AsParent();
        const bool child = !siblingNamed && asParent && asParent->FindChildPass(pass->GetName()).get() == pass;
        if (pass == this || pass == m_parent || sibling || child)
        {
            // The parent is recorded under its keyword because ProcessConnection knows it by that
            // alone; its plain name would be searched among siblings and children.
            RecordConnection(m_request.m_connections, localSlot, pass == m_parent ? m_keywordParent : pass->GetName(), attachmentName);
        }
        else
        {
            VQ_Warning("Pass System", false,
                "Pass::ChangeConnection - %s:%s is connected to %s:%s until its next build only: a connection to a pass other than "
                "itself, its parent, a sibling or a child is not kept",
                GetPathName().GetCStr(), localSlot.GetCStr(), pass->GetPathName().GetCStr(), attachmentName.GetCStr());
        }
        ConnectSlot(localSlot, *pass, attachmentName);
    }

    namespace
    {
        //! (target, connected pass) of every connection made at run time to another pass, once per pair. Never
        //! destroyed: a pass held by a static object may go after this file's statics.
        std::vector<std::pair<const Pass*, Pass*>>& RunTimeLinks()
        {
            static auto* links = new std::vector<std::pair<const Pass*, Pass*>>();
            return *links;
        }
        // Guards the list above. Code that uses the list holds this mutex for the whole use, since
        // the list is handed out by reference and is shared by passes of different pipelines.
        std::mutex& RunTimeLinksMutex()
        {
            static auto* mutex = new std::mutex();
            return *mutex;
        }
    } // namespace

    // Detaches other passes from one that is going away. Run-time connections may come from passes
    // the leaving one knows nothing about, so they are found through the shared list. Pointers
    // into its bindings are then removed from slots and attachments, and a pass that lost
    // something is queued for a build where its state allows it.
    void Pass::CutRunTimeConnectionsInto(Pass& leaving)
    {
        std::vector<Pass*> connected;
        {
            // The lock covers the list work alone. The passes are collected first and handled
            // after it is released, so queueing a build below does not happen while the mutex is
            // held.
            std::lock_guard lock(RunTimeLinksMutex());
            auto& links = RunTimeLinks();
            for (const auto& [target, from] : links)
            {
                if (target == &leaving && from != &leaving)
                {
                    connected.push_back(from);
                }
            }
            // Entries are dropped on both sides, as target and as connected pass. They are plain
            // pointers, and one left behind would dangle after the pass is destroyed, or match a
            // new pass at the same address.
            std::erase_if(links, [&leaving](const auto& link) { return link.first == &leaving || link.second == &leaving; });
        }
        for (Pass* pass : connected)
        {
            bool cut = false;
            const auto isLeaving = [&leaving](const PassAttachmentBinding* binding) { return leaving.m_bindings.Holds(binding); };
            for (PassAttachmentBinding& binding : pass->m_bindings)
            {
                // The list tells that a connection was made once, not that it still stands:
                // connecting the slot elsewhere does not remove the entry. What the slot points to
                // now is therefore compared with the leaving pass's bindings.
                if (binding.m_connectedBinding && leaving.m_bindings.Holds(binding.m_connectedBinding))
                {
                    binding.m_connectedBinding = nullptr;
                    cut = true;
                }
                // The attachment it still holds from the leaving pass reads its sources through that pass's bindings.
                for (const Ptr<PassAttachment>& held : { binding.m_attachment, binding.m_originalAttachment })
                {
                    // The call stands before || cut on purpose. The other way round, the short
                    // circuit would skip cutting the sources of later attachments once something
                    // had been cut.
                    cut = (held && held->CutSourcesInto(isLeaving)) || cut;
                }
            }
            // Attachments this pass owns may also take size, format or sample count from the
            // leaving pass's bindings, even if no slot shares those attachments.
            for (const Ptr<PassAttachment>& attachment : pass->m_ownedAttachments)
            {
                cut = attachment->CutSourcesInto(isLeaving) || cut;
            }
            // A pass going with a tree taken down is not built again; one being reset or built connects anew anyway.
            const PassState state = pass->GetPassState();
            if (cut && !IsTreeBeingTakenDown() && state != PassState::Resetting && state != PassState::Reset && state != PassState::Building)
            {
                // The new build resolves the recorded connections again. By then the name may lead
                // to another pass that has taken the place of the leaving one.
                pass->QueueForBuildAndInitialization();
            }
        }
    }

    // Makes a connection at run time without touching the request. An unknown local slot is
    // ignored without a message. When the target slot exists the attachment is taken over at once,
    // otherwise a build is left to sort it out.
    void Pass::ConnectSlot(const VQ::Name& localSlot, Pass& pass, const VQ::Name& attachmentName)
    {
        PassAttachmentBinding* localBinding = FindAttachmentBinding(localSlot);
        if (!localBinding)
        {
            return;
        }
        if (PassAttachmentBinding* targetBinding = pass.FindAttachmentBinding(attachmentName))
        {
            localBinding->m_connectedBinding = targetBinding;
            // A link within the pass needs no entry, since both ends go together. For another pass
            // the entry is what lets CutRunTimeConnectionsInto find this one when the target goes
            // away.
            if (&pass != this)
            {
                std::lock_guard lock(RunTimeLinksMutex());
                auto& links = RunTimeLinks();
                const std::pair<const Pass*, Pass*> link(&pass, this);
                // Connecting several slots to the same pass, or one slot repeatedly, leaves a
                // single entry for the pair. CutRunTimeConnectionsInto walks all bindings of the
                // connected pass, so one is enough.
                if (std::find(links.begin(), links.end(), link) == links.end())
                {
                    links.push_back(link);
                }
            }
            // The fallback is not considered here, even on a disabled pass: the slot takes the new
            // connection's attachment, if there is one. A later update through
            // UpdateConnectedBinding applies the fallback again.
            localBinding->UpdateConnection(false);
        }
        else if (m_state != PassState::Building)
        {
            // The target may get the slot in a build, so this pass is queued for one of its own.
            // While it is already building nothing is queued, and the slot keeps the connection it
            // had.
            QueueForBuildAndInitialization();
        }
    }

    // Closes a build: settles which subpass inputs the device can take, runs the pass's own final
    // step, then marks the pass as built and no longer queued.
    void Pass::OnBuildFinished()
    {
        // Zero stands for no support and remains if the pipeline does not merge subpasses or there
        // is no RHI system or device. The call below then turns the subpass inputs into plain
        // shader inputs.
        uint32_t support = 0;
        if (m_renderPipeline && m_renderPipeline->SubpassMergingSupported())
        {
            if (const VQ::RHI::RHISystemInterface* rhiSystem = VQ::RHI::RHISystemInterface::Get())
            {
                if (const VQ::RHI::Device* device = rhiSystem->GetDevice(0))
                {
                    support = static_cast<uint32_t>(device->GetFeatures().m_subpassInputSupport);
                }
            }
        }
        ReplaceSubpassInputs(support);
        OnBuildFinishedInternal();

        bool hasSubpassInput = false;
        // Counted again although ReplaceSubpassInputs has set the flag, so that it also reflects
        // what OnBuildFinishedInternal did to the bindings.
        for (const PassAttachmentBinding& binding : m_bindings)
        {
            hasSubpassInput = hasSubpassInput || binding.m_scopeAttachmentUsage == VQ::RHI::ScopeAttachmentUsage::SubpassInput;
        }
        m_flags.m_hasSubpassInput = hasSubpassInput;
        // The state changes after the steps above, so a connection updated during them by a pass
        // that is still Building does not use its fallback. From here on UseFallback depends on
        // whether the pass is enabled.
        m_state = PassState::Built;
        m_queueState = PassQueueState::NoQueue;
    }

    // Keeps a subpass input where the device supports its aspect and turns the others into shader
    // reads. Bit 1 of the support mask stands for color, bit 2 for depth and stencil. With support
    // 1, a color view stays a subpass input and a depth view becomes a shader input; with 3 both
    // stay.
    void Pass::ReplaceSubpassInputs(uint32_t subpassInputSupport)
    {
        m_flags.m_hasSubpassInput = false;
        for (PassAttachmentBinding& binding : m_bindings)
        {
            if (binding.m_scopeAttachmentUsage != VQ::RHI::ScopeAttachmentUsage::SubpassInput)
            {
                continue;
            }
            const auto aspects = static_cast<uint32_t>(binding.m_unifiedScopeDesc.GetImageViewDescriptor().m_aspectFlags);
            const bool color = (subpassInputSupport & 1u) && (aspects & static_cast<uint32_t>(VQ::RHI::ImageAspectFlags::Color));
            const bool depthStencil = (subpassInputSupport & 2u) &&
                (aspects & (static_cast<uint32_t>(VQ::RHI::ImageAspectFlags::Depth) | static_cast<uint32_t>(VQ::RHI::ImageAspectFlags::Stencil)));
            if (color || depthStencil)
            {
                m_flags.m_hasSubpassInput = true;
            }
            else
            {
                // The replaced usage is stored in the binding itself, so a later call skips it:
                // the change is not undone if support returns, until the binding is made anew.
                binding.m_scopeAttachmentUsage = VQ::RHI::ScopeAttachmentUsage::Shader;
            }
        }
    }

    // Attaching external resources

    void Pass::AttachImageToSlot(const VQ::Name& slotName, VQ::Data::Instance<AttachmentImage> image)
    {
        PassAttachmentBinding* binding = FindAttachmentBinding(slotName);
        if (!binding)
        {
            VQ_Error("Pass System", false, "Pass::AttachImageToSlot - Pass [%s] failed to find slot [%s].", GetPathName().GetCStr(), slotName.GetCStr());
            return;
        }
        // A slot filled in another way, for instance through a connection, is refused as well;
        // this does not replace an attachment.
        if (binding->m_attachment)
        {
            VQ_Error("Pass System", false, "Pass::AttachImageToSlot - Slot [%s] already has attachment [%s].", slotName.GetCStr(),
                binding->m_attachment->m_name.GetCStr());
            return;
        }
        // The RHI image is required too, because the descriptor below is copied from it.
        if (!image || !image->GetRHIImage())
        {
            VQ_Error("Pass System", false, "Pass::AttachImageToSlot - Pass [%s] was given no image for slot [%s].", GetPathName().GetCStr(),
                slotName.GetCStr());
            return;
        }
        PassImageAttachmentDesc desc;
        desc.m_name = image->GetAttachmentId();
        desc.m_lifetime = VQ::RHI::AttachmentLifetimeType::Imported;
        desc.m_imageDescriptor = image->GetRHIImage()->GetDescriptor();
        // The description names no asset, so nothing is loaded here: the attachment keeps the
        // image's id as its path, and the resource is filled in on the next line.
        Ptr<PassAttachment> attachment = CreateAttachmentFromDesc(desc);
        attachment->m_importedResource = image.get();
        m_ownedAttachments.push_back(attachment);
        // Must come after the resource is set: for a slot without a view of its own, SetAttachment
        // derives the view from the resource and refuses the attachment if it is missing.
        binding->SetOriginalAttachment(attachment);
    }

    void Pass::AttachBufferToSlot(const VQ::Name& slotName, VQ::Data::Instance<Buffer> buffer)
    {
        // No buffer means nothing to attach, and the call ends without a message, unlike the image
        // version, which reports it.
        if (!buffer)
        {
            return;
        }
        PassAttachmentBinding* binding = FindAttachmentBinding(slotName);
        if (!binding)
        {
            VQ_Error("Pass System", false, "Pass::AttachBufferToSlot - Pass [%s] failed to find slot [%s].", GetPathName().GetCStr(), slotName.GetCStr());
            return;
        }
        if (binding->m_attachment)
        {
            VQ_Error("Pass System", false, "Pass::AttachBufferToSlot - Slot [%s] already has attachment [%s].", slotName.GetCStr(),
                binding->m_attachment->m_name.GetCStr());
            return;
        }
        PassBufferAttachmentDesc desc;
        desc.m_name = buffer->GetAttachmentId();
        desc.m_lifetime = VQ::RHI::AttachmentLifetimeType::Imported;
        // A buffer without an RHI buffer is still attached, with the default buffer descriptor.
        // For the image version the same lack is an error.
        if (buffer->GetRHIBuffer())
        {
            desc.m_bufferDescriptor = buffer->GetRHIBuffer()->GetDescriptor();
        }
        Ptr<PassAttachment> attachment = CreateAttachmentFromDesc(desc);
        attachment->m_importedResource = buffer.get();
        m_ownedAttachments.push_back(attachment);
        binding->SetOriginalAttachment(attachment);
    }

    void Pass::AttachBufferToSlot(std::string_view slotName, VQ::Data::Instance<Buffer> buffer)
    {
        AttachBufferToSlot(VQ::Name(slotName), std::move(buffer));
    }

    // Owned attachments, every frame

    void Pass::UpdateOwnedAttachments()
    {
        for (const Ptr<PassAttachment>& attachment : m_ownedAttachments)
        {
            // Imported images are left out, since a changed size means making a new image for
            // them, which UpdateImportedAttachmentImage does. Buffers are skipped as well.
            if (attachment->m_lifetime == VQ::RHI::AttachmentLifetimeType::Transient &&
                attachment->GetAttachmentType() == VQ::RHI::AttachmentType::Image)
            {
                attachment->Update();
            }
        }
    }

    // Makes sure that an imported attachment holds an image matching its present description,
    // creating a new one when needed. Returns true if such an image is in place, kept or new.
    // False means there was no image attachment, no known format, or no image could be made; the
    // resource is then the one it had.
    bool Pass::UpdateImportedAttachmentImage(Ptr<PassAttachment>& attachment, VQ::RHI::ImageBindFlags bindFlags, VQ::RHI::ImageAspectFlags aspectFlags)
    {
        // Only an image attachment has an image descriptor: a buffer's descriptor shares its bytes, and read as
        // one its size would take image bind flags and its resource would become an image.
        if (!attachment || attachment->GetAttachmentType() != VQ::RHI::AttachmentType::Image)
        {
            return false;
        }
        // Comes before the descriptor is read, so that the comparison below sees the current size,
        // format and sample count from the attachment's sources.
        attachment->Update(true);
        VQ::RHI::ImageDescriptor& imageDescriptor = attachment->m_descriptor.m_imageDescriptor;
        if (imageDescriptor.m_format == VQ::RHI::Format::Unknown)
        {
            return false;
        }
        // With no resource yet, or one of another type, the cast gives null and a new image is
        // made. An existing 1920x1080 image is kept while the descriptor still says so, and
        // replaced once it says 1280x720.
        if (const AttachmentImage* current = dynamic_cast<const AttachmentImage*>(attachment->m_importedResource.get()))
        {
            // The image is kept only while it is still the target the attachment describes: a format or sample
            // count that its sources changed needs a new one as much as a new size does.
            const VQ::RHI::ImageDescriptor& made = current->GetDescriptor();
            if (current->GetRHIImage() && made.m_size == imageDescriptor.m_size && made.m_format == imageDescriptor.m_format &&
                made.m_multisampleState == imageDescriptor.m_multisampleState && made.m_arraySize == imageDescriptor.m_arraySize &&
                made.m_mipLevels == imageDescriptor.m_mipLevels)
            {
                return true;
            }
        }

        // Flags are added to those in the attachment's descriptor and stay there, so a later image
        // is created with them too.
        imageDescriptor.m_bindFlags |= bindFlags;
        VQ::RHI::ImageViewDescriptor viewDescriptor = VQ::RHI::ImageViewDescriptor::Create(imageDescriptor.m_format, 0, 0);
        viewDescriptor.m_aspectFlags = aspectFlags;
        // The image is named after the pass that owns the attachment, whichever pass asks for the
        // update. This pass stands in when no owner is set.
        const Pass* owner = attachment->m_ownerPass ? attachment->m_ownerPass : this;
        const VQ::Name imageName = ConcatPassName(owner->GetPathName(), attachment->m_path);

        VQ::Data::Instance<AttachmentImage> image;
        if (ImageSystemInterface* imageSystem = ImageSystemInterface::Get())
        {
            if (const VQ::Data::Instance<AttachmentImagePool>& pool = imageSystem->GetSystemAttachmentPool())
            {
                image = AttachmentImage::Create(*pool, imageDescriptor, imageName, nullptr, &viewDescriptor);
            }
        }
        if (!image)
        {
            VQ_Error("Pass", false, "UpdateImportedAttachmentImage failed because it is unable to create an attachment image.");
            return false;
        }
        // The attachment takes over the id of the new image along with the resource.
        // UpdateConnection compares ids, so a binding whose scope descriptor still holds a former
        // id is bound again at its next update.
        attachment->m_path = image->GetAttachmentId();
        attachment->m_importedResource = image.get();
        return true;
    }

    // Declares the transient attachments this pass owns, and no others, to the frame's database.
    // DeclareAttachmentsToFrameGraph skips ids the database does not know, so this has to happen
    // before the bindings that use them are declared.
    void Pass::CreateTransientAttachments(VQ::RHI::FrameGraphAttachmentDatabase& attachmentDatabase)
    {
        for (const Ptr<PassAttachment>& attachment : m_ownedAttachments)
        {
            if (attachment->m_lifetime != VQ::RHI::AttachmentLifetimeType::Transient)
            {
                continue;
            }
            if (attachment->GetAttachmentType() == VQ::RHI::AttachmentType::Image)
            {
                attachmentDatabase.CreateTransientImage(attachment->GetTransientImageDescriptor());
            }
            else if (attachment->GetAttachmentType() == VQ::RHI::AttachmentType::Buffer)
            {
                attachmentDatabase.CreateTransientBuffer(attachment->GetTransientBufferDescriptor());
            }
            else
            {
                VQ_Assert(false, "Error, transient attachment is neither an image nor a buffer!");
            }
        }
    }

    // Enters the imported resources of this pass into the frame's database. The same resource may
    // come in through several passes: the first import enters it, and later ones merely check that
    // the id stands for the same resource, because two resources under one id could not be told
    // apart.
    void Pass::ImportAttachments(VQ::RHI::FrameGraphAttachmentDatabase& attachmentDatabase)
    {
        for (const Ptr<PassAttachment>& attachment : m_ownedAttachments)
        {
            if (attachment->m_lifetime != VQ::RHI::AttachmentLifetimeType::Imported)
            {
                continue;
            }
            const VQ::Name attachmentId = attachment->GetAttachmentId();
            const VQ::RHI::FrameAttachment* existing = attachmentDatabase.FindAttachment(attachmentId);
            if (Image* image = dynamic_cast<Image*>(attachment->m_importedResource.get()))
            {
                if (existing)
                {
                    VQ_Assert(existing->GetResource() == image->GetRHIImage(),
                        "Importing image attachment named \"%s\" but a different attachment with the same name already exists in the "
                        "database.\n",
                        attachmentId.GetCStr());
                }
                else
                {
                    attachmentDatabase.ImportImage(attachmentId, image->GetRHIImage());
                }
            }
            else if (Buffer* buffer = dynamic_cast<Buffer*>(attachment->m_importedResource.get()))
            {
                if (existing)
                {
                    VQ_Assert(existing->GetResource() == buffer->GetRHIBuffer(),
                        "Importing buffer attachment named \"%s\" but a different attachment with the same name already exists in the "
                        "database.\n",
                        attachmentId.GetCStr());
                }
                else
                {
                    attachmentDatabase.ImportBuffer(attachmentId, buffer->GetRHIBuffer());
                }
            }
            else
            {
                // Also reached when the attachment has no resource at all, as both casts then give
                // null. It is reported, and the loop goes on with the next attachment.
                VQ_Error("Pass System", false, "Can't import unknown resource type");
            }
        }
    }

    // Tells the frame graph which attachments the pass's scope uses and how. Uninitialized as slot
    // type acts as a wildcard that lets bindings of every kind through; another value picks one
    // kind, which allows inputs and outputs to be declared in separate calls.
    void Pass::DeclareAttachmentsToFrameGraph(VQ::RHI::FrameGraphInterface frameGraph, PassSlotType slotType,
        VQ::RHI::ScopeAttachmentAccess accessMask) const
    {
        const VQ::RHI::FrameGraphAttachmentDatabase& database = frameGraph.GetAttachmentDatabase();
        for (size_t index = 0; index < m_bindings.size(); ++index)
        {
            const PassAttachmentBinding& binding = m_bindings[index];
            if (slotType != PassSlotType::Uninitialized && slotType != binding.m_slotType)
            {
                continue;
            }
            // An empty slot, or an id that is not in this frame's database, is left out without a
            // message, so an unconnected slot does not stop the others from being declared.
            if (!binding.m_attachment || !database.IsAttachmentValid(binding.m_unifiedScopeDesc.m_attachmentId))
            {
                continue;
            }
            // The mask narrows what the slot would ask for: a binding that reads and writes,
            // declared with a mask of read alone, is used as a read. Resolve and subpass inputs
            // below do not take this value.
            const VQ::RHI::ScopeAttachmentAccess access = binding.GetAttachmentAccess() & accessMask;
            switch (binding.m_unifiedScopeDesc.GetType())
            {
            case VQ::RHI::AttachmentType::Buffer:
                frameGraph.UseAttachment(binding.m_unifiedScopeDesc.GetAsBuffer(), access, binding.m_scopeAttachmentUsage,
                    binding.m_scopeAttachmentStage);
                break;
            case VQ::RHI::AttachmentType::Image:
                if (binding.m_scopeAttachmentUsage == VQ::RHI::ScopeAttachmentUsage::Resolve)
                {
                    // A resolve slot follows the slot of the multisampled image it resolves.
                    if (index == 0)
                    {
                        VQ_Error("Pass System", false, "Pass [%s]: resolve slot [%s] has no slot before it to resolve", GetPathName().GetCStr(),
                            binding.m_name.GetCStr());
                        break;
                    }
                    // The pairing goes by position in the list, not by name: with a color slot at
                    // 2 and the resolve slot at 3, the image at 2 is the source. Inserting a slot
                    // between the two changes what is resolved.
                    const PassAttachmentBinding& resolved = m_bindings[index - 1];
                    VQ::RHI::ImageViewDescriptor view = binding.m_unifiedScopeDesc.GetAsImage().m_imageViewDescriptor;
                    frameGraph.UseResolveAttachment(VQ::RHI::ResolveScopeAttachmentDescriptor(
                        binding.m_unifiedScopeDesc.m_attachmentId, resolved.m_unifiedScopeDesc.m_attachmentId, view,
                        binding.m_unifiedScopeDesc.m_loadStoreAction));
                }
                else if (binding.m_scopeAttachmentUsage == VQ::RHI::ScopeAttachmentUsage::SubpassInput)
                {
                    // Held in a local because the span refers to it, and it has to live until the
                    // call returns.
                    const VQ::RHI::ImageScopeAttachmentDescriptor descriptor = binding.m_unifiedScopeDesc.GetAsImage();
                    frameGraph.UseSubpassInputAttachments(std::span(&descriptor, 1), binding.m_scopeAttachmentStage);
                }
                else
                {
                    frameGraph.UseAttachment(binding.m_unifiedScopeDesc.GetAsImage(), access, binding.m_scopeAttachmentUsage,
                        binding.m_scopeAttachmentStage);
                }
                break;
            default:
                VQ_Assert(false, "Error, trying to bind an attachment that is neither an image nor a buffer!");
                break;
            }
        }
    }
} // namespace VQ::RPI

/*
 * Keeps the descriptor of an attachment that passes read and write in step with whatever it is
 * derived from. An image can take its format, multisample state and size from a pipeline's render
 * settings, and those or its array size from the attachment behind another binding; Update pulls
 * these in and then derives the mip count. Each pull first updates the source it reads from, so a
 * chain of attachments resolves from its far end whichever one is updated first. Binding an
 * attachment widens its bind flags through OnAttached. ComputePathName has to run before
 * GetAttachmentId or the transient descriptors, because the path serves as the id.
 */
#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Public/Pass/PassAttachmentBinding.h>
#include <Lumora/RPI.Public/RenderPipeline.h>

#include <Lumora/RHI/RHIUtils.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cmath>

namespace VQ::RPI
{
    // Joins with a single dot, so "Root" and "Depth" give "Root.Depth". An empty first name still
    // leaves the dot in front. IsJoinedPath in Pass.cpp tests for exactly this layout without
    // building the string, so a change of separator has to be made in both places.
    VQ::Name ConcatPassName(const VQ::Name& first, const VQ::Name& second)
    {
        const std::string_view firstText = first.GetStringView();
        const std::string_view secondText = second.GetStringView();
        VQStd::string path;
        // The extra character is the dot: "Root" and "Depth" need 4 + 5 + 1 = 10.
        path.reserve(firstText.size() + secondText.size() + 1);
        path.append(firstText);
        path.push_back('.');
        path.append(secondText);
        return VQ::Name(path);
    }

    PassAttachment::PassAttachment(const PassImageAttachmentDesc& attachmentDesc)
        : m_name(attachmentDesc.m_name)
        , m_descriptor(attachmentDesc.m_imageDescriptor, attachmentDesc.m_imageViewDescriptor)
        , m_lifetime(attachmentDesc.m_lifetime)
        , m_generateFullMipChain(attachmentDesc.m_generateFullMipChain)
    {
        // Runs in the body because it reads the type and format out of the descriptor that the
        // initialiser list has just filled.
        ValidateDeviceFormats(attachmentDesc.m_formatFallbacks);
    }

    PassAttachment::PassAttachment(const PassBufferAttachmentDesc& attachmentDesc)
        : m_name(attachmentDesc.m_name)
        , m_descriptor(attachmentDesc.m_bufferDescriptor, attachmentDesc.m_bufferViewDescriptor)
        , m_lifetime(attachmentDesc.m_lifetime)
    {
    }

    // The source bindings are copied as pointers, so the clone follows the same sources as the
    // original. The path is not carried over: the clone needs its own ComputePathName before its
    // id is asked for.
    Ptr<PassAttachment> PassAttachment::Clone() const
    {
        Ptr<PassAttachment> clone = new PassAttachment();
        clone->m_name = m_name;
        clone->m_descriptor = m_descriptor;
        clone->m_lifetime = m_lifetime;
        clone->m_formatSource = m_formatSource;
        clone->m_multisampleSource = m_multisampleSource;
        clone->m_sizeSource = m_sizeSource;
        clone->m_sizeMultipliers = m_sizeMultipliers;
        clone->m_arraySizeSource = m_arraySizeSource;
        clone->m_generateFullMipChain = m_generateFullMipChain;
        return clone;
    }

    void PassAttachment::ComputePathName(const VQ::Name& passPath)
    {
        m_path = ConcatPassName(passPath, m_name);
    }

    VQ::Name PassAttachment::GetAttachmentId() const
    {
        // Only warns: without a path the caller still gets the empty name back.
        VQ_Warning("PassSystem", !m_path.IsEmpty(),
            "PassAttachment::GetAttachmentId(): Trying to get AttachmentId without a valid path. Make sure you call ComputePathName.");
        return m_path;
    }

    VQ::RHI::TransientImageDescriptor PassAttachment::GetTransientImageDescriptor() const
    {
        VQ_Assert(m_lifetime == VQ::RHI::AttachmentLifetimeType::Transient,
            "Error, building a transient image descriptor from non-transient pass attachment with path: %s", m_path.GetCStr());
        VQ_Assert(GetAttachmentType() == VQ::RHI::AttachmentType::Image,
            "Error, building a transient image descriptor for an attachment that is not an image: %s", m_path.GetCStr());
        return VQ::RHI::TransientImageDescriptor(
            GetAttachmentId(), m_descriptor.m_imageDescriptor, VQ::RHI::HardwareQueueClassMask::All, nullptr);
    }

    VQ::RHI::TransientBufferDescriptor PassAttachment::GetTransientBufferDescriptor() const
    {
        VQ_Assert(m_lifetime == VQ::RHI::AttachmentLifetimeType::Transient,
            "Error, building a transient buffer descriptor from non-transient pass attachment with path: %s", m_path.GetCStr());
        VQ_Assert(GetAttachmentType() == VQ::RHI::AttachmentType::Buffer,
            "Error, building a transient buffer descriptor for an attachment that is not a buffer: %s", m_path.GetCStr());
        return VQ::RHI::TransientBufferDescriptor(GetAttachmentId(), m_descriptor.m_bufferDescriptor);
    }

    // Replaces the requested format with the one ValidateFormat settles on, given the fallbacks
    // and the needed capabilities.
    void PassAttachment::ValidateDeviceFormats(const VQStd::vector<VQ::RHI::Format>& formatFallbacks, VQ::RHI::FormatCapabilities capabilities)
    {
        if (GetAttachmentType() != VQ::RHI::AttachmentType::Image)
        {
            return;
        }
        // Held in a local so that the pointer from c_str() stays valid for the whole call below.
        const VQStd::string location = VQStd::string("PassAttachment [") + m_name.GetCStr() + "]";
        m_descriptor.m_imageDescriptor.m_format =
            VQ::RHI::ValidateFormat(m_descriptor.m_imageDescriptor.m_format, location.c_str(), formatFallbacks, capabilities);
    }

    // Null covers an unset binding, a binding with no attachment yet and a buffer alike. The
    // update methods then leave the value they already have in place.
    PassAttachment* PassAttachment::GetSourceImage(const PassAttachmentBinding* binding)
    {
        if (binding && binding->m_attachment && binding->m_attachment->GetAttachmentType() == VQ::RHI::AttachmentType::Image)
        {
            return binding->m_attachment.get();
        }
        return nullptr;
    }

    bool PassAttachment::IsImage() const
    {
        // The buffer descriptor shares the image descriptor's bytes: an image update of a buffer would rewrite it.
        return GetAttachmentType() == VQ::RHI::AttachmentType::Image;
    }

    void PassAttachment::Update(bool updateImportedAttachments)
    {
        if (GetAttachmentType() != VQ::RHI::AttachmentType::Image)
        {
            return;
        }
        // Attachments that are not transient keep their descriptor unless the caller asks for them
        // to be updated too.
        if (m_lifetime != VQ::RHI::AttachmentLifetimeType::Transient && !updateImportedAttachments)
        {
            return;
        }
        UpdateImageFormat();
        UpdateImageMultisampleState();
        UpdateImageSize();
        UpdateImageArraySize();
        // Has to come after the size update, since the level count is worked out from the new
        // width and height.
        UpdateMipLevels();
    }

    void PassAttachment::UpdateMipLevels()
    {
        if (!m_generateFullMipChain)
        {
            return;
        }
        VQ::RHI::ImageDescriptor& image = m_descriptor.m_imageDescriptor;
        const uint32_t largest = std::max(image.m_size.m_width, image.m_size.m_height);
        // An empty image still has its one level.
        const double levels = largest > 0 ? std::floor(std::log2(static_cast<double>(largest))) + 1.0 : 1.0;
        // For 1920 x 1080 the larger side gives log2 of about 10.9, floored to 10, plus 1: 11
        // levels, from 1920 down to 1.
        image.m_mipLevels = static_cast<uint16_t>(levels);
    }

    void PassAttachment::UpdateImageFormat()
    {
        if (!IsImage())
        {
            return;
        }
        // Set here means the chain of sources has led back to this image. Returning ends what
        // would be endless recursion; the flag stays set, as the outer call that set it also
        // clears it.
        if (m_settingFlags.m_updatingFormat)
        {
            VQ_Assert(false, "PassAttachment::UpdateImageFormat: Error: Circular reference detected");
            return;
        }
        m_settingFlags.m_updatingFormat = true;
        // The pipeline's settings win over a source binding. With neither, the format from the
        // description stands.
        if (m_settingFlags.m_getFormatFromPipeline && m_renderPipelineSource)
        {
            m_descriptor.m_imageDescriptor.m_format = m_renderPipelineSource->GetRenderSettings().m_format;
        }
        else if (PassAttachment* source = GetSourceImage(m_formatSource))
        {
            // The source is brought up to date first, otherwise this image would copy a format
            // left from before the source's own change.
            source->UpdateImageFormat();
            m_descriptor.m_imageDescriptor.m_format = source->m_descriptor.m_imageDescriptor.m_format;
        }
        m_settingFlags.m_updatingFormat = false;
    }

    // Cycles count per property: one image may take its multisample state from another that takes
    // its format from the first.
    void PassAttachment::UpdateImageMultisampleState()
    {
        if (!IsImage())
        {
            return;
        }
        if (m_settingFlags.m_updatingMultisampleState)
        {
            VQ_Assert(false, "PassAttachment::UpdateMultisampleState: Error: Circular reference detected");
            return;
        }
        m_settingFlags.m_updatingMultisampleState = true;
        if (m_settingFlags.m_getMultisampleStateFromPipeline && m_renderPipelineSource)
        {
            m_descriptor.m_imageDescriptor.m_multisampleState = m_renderPipelineSource->GetRenderSettings().m_multisampleState;
        }
        else if (PassAttachment* source = GetSourceImage(m_multisampleSource))
        {
            source->UpdateImageMultisampleState();
            m_descriptor.m_imageDescriptor.m_multisampleState = source->m_descriptor.m_imageDescriptor.m_multisampleState;
        }
        m_settingFlags.m_updatingMultisampleState = false;
    }

    void PassAttachment::UpdateImageSize()
    {
        if (!IsImage())
        {
            return;
        }
        if (m_settingFlags.m_updatingSize)
        {
            VQ_Assert(false, "PassAttachment::UpdateImageSize: Error: Circular reference detected");
            return;
        }
        m_settingFlags.m_updatingSize = true;
        if (m_settingFlags.m_getSizeFromPipeline && m_renderPipelineSource)
        {
            m_descriptor.m_imageDescriptor.m_size = m_renderPipelineSource->GetRenderSettings().m_size;
        }
        else if (PassAttachment* source = GetSourceImage(m_sizeSource))
        {
            source->UpdateImageSize();
            // The multipliers apply to a source image's size, not to the pipeline's above. They
            // start from the source's size each time, so repeated updates do not compound, but a
            // chain does: if two images each halve their source, a width of 1920 becomes 960, then
            // 480.
            m_descriptor.m_imageDescriptor.m_size = m_sizeMultipliers.ApplyModifiers(source->m_descriptor.m_imageDescriptor.m_size);
        }
        m_settingFlags.m_updatingSize = false;
    }

    void PassAttachment::UpdateImageArraySize()
    {
        if (!IsImage())
        {
            return;
        }
        if (m_settingFlags.m_updatingArraySize)
        {
            VQ_Assert(false, "PassAttachment::UpdateImageArraySize: Error: Circular reference detected");
            return;
        }
        m_settingFlags.m_updatingArraySize = true;
        // Unlike the other three properties, the array size has no pipeline setting to come from,
        // only a source binding.
        if (PassAttachment* source = GetSourceImage(m_arraySizeSource))
        {
            source->UpdateImageArraySize();
            m_descriptor.m_imageDescriptor.m_arraySize = source->m_descriptor.m_imageDescriptor.m_arraySize;
        }
        m_settingFlags.m_updatingArraySize = false;
    }

    // Flags are only ever added here, so the descriptor gathers the uses of the bindings it is
    // attached to, and the resource made from it can serve them together.
    void PassAttachment::OnAttached(const PassAttachmentBinding& binding)
    {
        // The slot type gives the starting access, which is then adjusted to how the scope uses
        // the attachment.
        const VQ::RHI::ScopeAttachmentAccess access = VQ::RHI::AdjustAccessBasedOnUsage(
            GetAttachmentAccess(binding.m_slotType), binding.m_scopeAttachmentUsage);
        if (GetAttachmentType() == VQ::RHI::AttachmentType::Image)
        {
            m_descriptor.m_imageDescriptor.m_bindFlags |= VQ::RHI::GetImageBindFlags(binding.m_scopeAttachmentUsage, access);
        }
        else if (GetAttachmentType() == VQ::RHI::AttachmentType::Buffer)
        {
            using VQ::RHI::BufferBindFlags;
            constexpr BufferBindFlags fixedUses = BufferBindFlags::InputAssembly | BufferBindFlags::DynamicInputAssembly | BufferBindFlags::Constant;
            // Vertex, index and constant buffers keep the use they were made for.
            if ((m_descriptor.m_bufferDescriptor.m_bindFlags & fixedUses) == BufferBindFlags::None)
            {
                // Reached only when none of the three fixed uses is set; a buffer made with the
                // Constant flag, for example, skips this and keeps its flags unchanged.
                m_descriptor.m_bufferDescriptor.m_bindFlags |= VQ::RHI::GetBufferBindFlags(binding.m_scopeAttachmentUsage, access);
            }
        }
    }
} // namespace VQ::RPI

#include <Lumora/RPI.Public/Pass/Specific/DownsampleSinglePassLuminancePass.h>

#include <Lumora/RPI.Public/Buffer/BufferSystemInterface.h>

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/RHIUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/string/string.h>

#include <algorithm>
#include <bit>
#include <limits>

namespace VQ::RPI
{
    Ptr<DownsampleSinglePassLuminancePass> DownsampleSinglePassLuminancePass::Create(const PassDescriptor& descriptor)
    {
        const VQ::RHI::Ptr<VQ::RHI::Device> device = VQ::RHI::GetRHIDevice();
        if (!device)
        {
            VQ_Error("DownsampleSinglePassMipChainPass", false,
                "[DownsampleSinglePassMipChainPass '%s']: cannot be created without a device", descriptor.m_name.GetCStr());
            return nullptr;
        }
        const VQ::Name supervariant = device->GetFeatures().m_waveOperation ? VQ::Name() : VQ::Name("NoWave");
        return new DownsampleSinglePassLuminancePass(descriptor, supervariant);
    }

    DownsampleSinglePassLuminancePass::DownsampleSinglePassLuminancePass(const PassDescriptor& descriptor, const VQ::Name& supervariantName)
        : ComputePass(descriptor, supervariantName)
        , m_supervariantName(supervariantName)
    {
        BuildGlobalAtomicBuffer();
    }

    void DownsampleSinglePassLuminancePass::BuildGlobalAtomicBuffer()
    {
        const uint32_t zero = 0;
        CommonBufferDescriptor descriptor;
        descriptor.m_bufferName = "DownsampleSinglePassMipChainPass GlobalAtomic";
        descriptor.m_poolType = CommonBufferPoolType::ReadWrite;
        descriptor.m_elementSize = sizeof(uint32_t);
        descriptor.m_elementFormat = VQ::RHI::Format::Unknown;
        descriptor.m_byteCount = sizeof(uint32_t);
        descriptor.m_bufferData = &zero;
        descriptor.m_isUniqueName = false;
        if (BufferSystemInterface* bufferSystem = BufferSystemInterface::Get())
        {
            m_counterBuffer = bufferSystem->CreateBufferFromCommonPool(descriptor);
        }
        VQ_Assert(m_counterBuffer, "DownsampleSinglePassMipChainPass Building Global Atomic Buffer failed.");
    }

    void DownsampleSinglePassLuminancePass::GetDestinationInfo()
    {
        if (GetInputCount() == 0)
        {
            VQ_Error("DownsampleSinglePassMipChainPass", false, "[DownsampleSinglePassMipChainPass '%s']: must have an input",
                GetPathName().GetCStr());
            return;
        }
        const Ptr<PassAttachment>& attachment = GetInputBinding(0).m_attachment;
        if (!attachment)
        {
            return;
        }
        m_inputWidth = 0;
        m_inputHeight = 0;
        if (attachment->GetAttachmentType() == VQ::RHI::AttachmentType::Image)
        {
            const VQ::RHI::Size& size = attachment->m_descriptor.m_imageDescriptor.m_size;
            m_inputWidth = size.m_width;
            m_inputHeight = size.m_height;
        }
        else
        {
            // A template may bind a buffer here: its descriptor's bytes read as an image's would give the pass a size
            // of chance and dispatch that many tiles over memory that is no image. Left sizeless, it dispatches none.
            VQ_Error("DownsampleSinglePassMipChainPass", false,
                "[DownsampleSinglePassMipChainPass '%s']: slot %s is used as an image but holds no image", GetPathName().GetCStr(),
                GetInputBinding(0).m_name.GetCStr());
        }
        // Counted from the integer: a float rounds a side one below a power of two (2^21 - 1 and up) up to it, and
        // its logarithm gave one mip more than the image has.
        const uint32_t largest = std::max(m_inputWidth, m_inputHeight);
        const uint32_t chain = largest > 0 ? static_cast<uint32_t>(std::bit_width(largest)) : 1;
        // The group has views for no more than the first mips: told of more, the shader walked on past the last view
        // into descriptors never bound. The mips past it stay unwritten, and a reader of the last mip asks for the
        // count the shader was given, not the one the input would have.
        m_destinationMipLevelCount = std::min(chain, MaxDestinationMips);
        if (chain <= MaxDestinationMips)
        {
            m_clampedWidth = 0;
            m_clampedHeight = 0;
        }
        else if (m_clampedWidth != m_inputWidth || m_clampedHeight != m_inputHeight)
        {
            // Once for each size: every rebuild of the same input finds the same limit.
            m_clampedWidth = m_inputWidth;
            m_clampedHeight = m_inputHeight;
            VQ_Warning("DownsampleSinglePassMipChainPass", false,
                "[DownsampleSinglePassMipChainPass '%s']: input %u x %u has %u mips, more than the %u the shader can write; "
                "mips past %u are not written",
                GetPathName().GetCStr(), m_inputWidth, m_inputHeight, chain, MaxDestinationMips, MaxDestinationMips - 1);
        }
    }

    void DownsampleSinglePassLuminancePass::CalculateSpdThreadDimensionAndMips()
    {
        // Counted in 64 bits: a side within 63 texels of 2^32 wrapped round to no tiles. The dispatch asks for 256
        // threads across per tile and the shader is told the tile count, both in 32 bits; an input past either is
        // larger than one dispatch covers, and a count that wrapped would cover a few tiles of it, or none.
        const uint64_t tilesX = (uint64_t(m_inputWidth) + 63) / 64;
        const uint64_t tilesY = (uint64_t(m_inputHeight) + 63) / 64;
        constexpr uint64_t Limit = std::numeric_limits<uint32_t>::max();
        if (tilesX * ThreadsPerTile > Limit || tilesX * tilesY > Limit)
        {
            VQ_Error("DownsampleSinglePassMipChainPass", false,
                "[DownsampleSinglePassMipChainPass '%s']: input %u x %u is larger than one dispatch covers; no tile is dispatched",
                GetPathName().GetCStr(), m_inputWidth, m_inputHeight);
            m_threadGroupCountX = 0;
            m_threadGroupCountY = 0;
        }
        else
        {
            m_threadGroupCountX = static_cast<uint32_t>(tilesX);
            m_threadGroupCountY = static_cast<uint32_t>(tilesY);
        }
        const uint32_t largest = std::max(m_inputWidth, m_inputHeight);
        const bool powerOfTwo = m_destinationMipLevelCount > 0 && m_destinationMipLevelCount <= 32 &&
            (uint64_t(1) << (m_destinationMipLevelCount - 1)) == largest;
        m_reductionMipLevelCount = powerOfTwo ? m_destinationMipLevelCount - 1 : m_destinationMipLevelCount;
    }

    void DownsampleSinglePassLuminancePass::BuildPassAttachment()
    {
        m_mip6ImageDescriptor = VQ::RHI::ImageDescriptor::Create2D(
            VQ::RHI::ImageBindFlags::ShaderReadWrite, m_threadGroupCountX, m_threadGroupCountY, VQ::RHI::Format::R32G32B32A32_FLOAT);

        m_mip6Attachment = new PassAttachment();
        m_mip6Attachment->m_name = VQ::Name("Mip6");
        m_mip6Attachment->ComputePathName(GetPathName());
        m_mip6Attachment->m_lifetime = VQ::RHI::AttachmentLifetimeType::Transient;
        m_mip6Attachment->m_descriptor = VQ::RHI::UnifiedAttachmentDescriptor(m_mip6ImageDescriptor);
        m_mip6Attachment->m_ownerPass = this;
        m_ownedAttachments.push_back(m_mip6Attachment);

        PassAttachmentBinding mip6;
        mip6.m_name = VQ::Name("Mip6");
        mip6.m_shaderInputName = m_mip6InputName;
        mip6.m_slotType = PassSlotType::InputOutput;
        mip6.m_scopeAttachmentUsage = VQ::RHI::ScopeAttachmentUsage::Shader;
        mip6.SetAttachment(m_mip6Attachment);
        AddAttachmentBinding(mip6);

        VQ::RHI::BufferDescriptor counter;
        counter.m_byteCount = sizeof(uint32_t);
        counter.m_alignment = sizeof(uint32_t);
        counter.m_bindFlags = VQ::RHI::BufferBindFlags::ShaderReadWrite;
        m_counterAttachment = new PassAttachment();
        m_counterAttachment->m_name = VQ::Name("GlobalAtomic");
        m_counterAttachment->ComputePathName(GetPathName());
        m_counterAttachment->m_lifetime = VQ::RHI::AttachmentLifetimeType::Imported;
        m_counterAttachment->m_descriptor = VQ::RHI::UnifiedAttachmentDescriptor(counter);
        m_counterAttachment->m_importedResource = VQ::Data::Instance<VQ::Data::InstanceData>(m_counterBuffer.get());
        m_counterAttachment->m_ownerPass = this;
        m_ownedAttachments.push_back(m_counterAttachment);

        PassAttachmentBinding globalAtomic;
        globalAtomic.m_name = VQ::Name("GlobalAtomic");
        globalAtomic.m_shaderInputName = m_counterInputName;
        globalAtomic.m_slotType = PassSlotType::InputOutput;
        globalAtomic.m_scopeAttachmentUsage = VQ::RHI::ScopeAttachmentUsage::Shader;
        globalAtomic.SetAttachment(m_counterAttachment);
        AddAttachmentBinding(globalAtomic);
    }

    void DownsampleSinglePassLuminancePass::ResetInternal()
    {
        m_indicesFound = false;
        m_indicesGroup = nullptr;
        m_spdMipLevelCountIndex.Reset();
        m_destinationMipLevelCountIndex.Reset();
        m_numWorkGroupsIndex.Reset();
        m_imageSizeIndex.Reset();
        m_imageDestinationIndex.Reset();
        m_mip6Index.Reset();
        m_globalAtomicIndex.Reset();
        ComputePass::ResetInternal();
    }

    void DownsampleSinglePassLuminancePass::BuildInternal()
    {
        // A counter the pool refused when the pass was made is asked for again: kept null, the pass would import
        // no counter for good, though the pool has room by now.
        if (!m_counterBuffer)
        {
            BuildGlobalAtomicBuffer();
        }
        GetDestinationInfo();
        CalculateSpdThreadDimensionAndMips();
        BuildPassAttachment();
        ComputePass::BuildInternal();
    }

    void DownsampleSinglePassLuminancePass::FrameBeginInternal(FramePrepareParams params)
    {
        SetConstants();
        ComputePass::FrameBeginInternal(params);
    }

    void DownsampleSinglePassLuminancePass::InitializeIndices()
    {
        if (!m_shaderResourceGroup)
        {
            return;
        }
        m_spdMipLevelCountIndex = m_shaderResourceGroup->FindShaderInputConstantIndex(VQ::Name("m_spdMipLevelCount"));
        m_destinationMipLevelCountIndex = m_shaderResourceGroup->FindShaderInputConstantIndex(VQ::Name("m_destinationMipLevelCount"));
        m_numWorkGroupsIndex = m_shaderResourceGroup->FindShaderInputConstantIndex(VQ::Name("m_numWorkGroups"));
        m_imageSizeIndex = m_shaderResourceGroup->FindShaderInputConstantIndex(VQ::Name("m_imageSize"));
        m_imageDestinationIndex = m_shaderResourceGroup->FindShaderInputImageIndex(VQ::Name("m_imageDestination"));
        m_mip6Index = m_shaderResourceGroup->FindShaderInputImageIndex(m_mip6InputName);
        m_globalAtomicIndex = m_shaderResourceGroup->FindShaderInputBufferIndex(m_counterInputName);
        m_indicesFound = true;
        m_indicesGroup = m_shaderResourceGroup;
    }

    void DownsampleSinglePassLuminancePass::SetConstants()
    {
        if (!m_indicesFound || m_indicesGroup != m_shaderResourceGroup)
        {
            InitializeIndices();
        }
        if (!m_shaderResourceGroup)
        {
            return;
        }
        const uint32_t imageSize[2] = { m_inputWidth, m_inputHeight };
        bool set = m_shaderResourceGroup->SetConstant(m_numWorkGroupsIndex, m_threadGroupCountX * m_threadGroupCountY);
        set = m_shaderResourceGroup->SetConstant(m_spdMipLevelCountIndex, m_reductionMipLevelCount) && set;
        set = m_shaderResourceGroup->SetConstant(m_destinationMipLevelCountIndex, m_destinationMipLevelCount) && set;
        set = m_shaderResourceGroup->SetConstantRaw(m_imageSizeIndex, imageSize, sizeof(imageSize)) && set;
        VQ_Assert(set, "DownsampleSinglePassMipChainPass failed to set constants.");
    }

    void DownsampleSinglePassLuminancePass::CompileResources(const VQ::RHI::FrameGraphCompileContext& context)
    {
        if (!m_shaderResourceGroup)
        {
            return;
        }
        SetTargetThreadCounts(m_threadGroupCountX * ThreadsPerTile, m_threadGroupCountY, 1);

        if (GetOutputCount() == 0 || !GetOutputBinding(0).m_attachment)
        {
            return;
        }
        const Ptr<PassAttachment>& output = GetOutputBinding(0).m_attachment;
        const VQ::RHI::Image* image = context.GetImage(output->GetAttachmentId());
        if (!image)
        {
            return;
        }
        // The mips of the image the frame holds, not those the attachment was described with at the build: an
        // imported image replaced since may have fewer, and views of the mips it lacks are views of nothing.
        const uint32_t mipCount = std::max<uint32_t>(image->GetDescriptor().m_mipLevels, 1);
        for (uint32_t index = 0; index < MaxDestinationMips; ++index)
        {
            // Elements past the last mip repeat it: the shader writes all thirteen.
            VQ::RHI::ImageViewDescriptor viewDescriptor;
            viewDescriptor.m_mipSliceMin = static_cast<uint16_t>(std::min(index, mipCount - 1));
            viewDescriptor.m_mipSliceMax = viewDescriptor.m_mipSliceMin;
            m_destinationViews[index] = image->GetImageView(viewDescriptor);
            m_shaderResourceGroup->SetImageView(m_imageDestinationIndex, m_destinationViews[index].get(), index);
        }
        if (m_mip6Attachment)
        {
            m_shaderResourceGroup->SetImageView(m_mip6Index, context.GetImageView(m_mip6Attachment->GetAttachmentId()), 0);
        }
        m_shaderResourceGroup->SetBuffer(m_globalAtomicIndex, m_counterBuffer, 0);
        ComputePass::CompileResources(context);
    }
} // namespace VQ::RPI

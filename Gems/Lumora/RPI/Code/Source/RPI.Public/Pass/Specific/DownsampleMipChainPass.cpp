#include <Lumora/RPI.Public/Pass/Specific/DownsampleMipChainPass.h>

#include <Lumora/RPI.Public/Pass/ComputePass.h>
#include <Lumora/RPI.Public/Pass/PassUtils.h>
#include <Lumora/RPI.Reflect/Pass/ComputePassData.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/string/string.h>

#include <algorithm>
#include <bit>

namespace VQ::RPI
{
    namespace
    {
        //! The levels of a full chain: one per halving of the largest side, down to one texel. An extent with a side
        //! of no texels has only its one level.
        uint32_t MipLevelLimit(uint32_t width, uint32_t height)
        {
            if (width == 0 || height == 0)
            {
                return 1;
            }
            return static_cast<uint32_t>(std::bit_width(std::max(width, height)));
        }
    } // namespace

    Ptr<DownsampleMipChainPass> DownsampleMipChainPass::Create(const PassDescriptor& descriptor)
    {
        return new DownsampleMipChainPass(descriptor);
    }

    DownsampleMipChainPass::DownsampleMipChainPass(const PassDescriptor& descriptor)
        : ParentPass(descriptor)
    {
        // The children are this pass's own, one per mip: the parent's creation from the template would remove them.
        m_flags.m_createChildren = false;
        const DownsampleMipChainPassData* passData = PassUtils::GetPassData<DownsampleMipChainPassData>(descriptor);
        if (!passData)
        {
            VQ_Error("PassSystem", false, "[DownsampleMipChainPass '%s']: Trying to construct without valid DownsampleMipChainPassData!",
                GetPathName().GetCStr());
            return;
        }
        m_passData = *passData;
        ShaderReloadNotificationBus::Handler::BusConnect(m_passData.m_shaderAsset.m_assetId);
    }

    DownsampleMipChainPass::~DownsampleMipChainPass()
    {
        ShaderReloadNotificationBus::Handler::BusDisconnect();
    }

    void DownsampleMipChainPass::ResetInternal()
    {
        RemoveChildren();
    }

    void DownsampleMipChainPass::GetInputInfo()
    {
        if (GetInputOutputCount() == 0)
        {
            VQ_Assert(false, "[DownsampleMipChainPass '%s']: must have an input/output", GetPathName().GetCStr());
            return;
        }
        const Ptr<PassAttachment>& attachment = GetInputOutputBinding(0).m_attachment;
        if (!attachment)
        {
            return;
        }
        // A template may bind a buffer here: its descriptor's bytes read as an image's gave an extent and a mip count
        // of chance, and children with views of mips of a buffer. It is followed as an image of one mip, which has none.
        uint32_t width = 0;
        uint32_t height = 0;
        uint16_t mipLevels = 1;
        if (attachment->GetAttachmentType() == VQ::RHI::AttachmentType::Image)
        {
            const VQ::RHI::ImageDescriptor& image = attachment->m_descriptor.m_imageDescriptor;
            width = image.m_size.m_width;
            height = image.m_size.m_height;
            mipLevels = image.m_mipLevels;
            m_holdsNoImage = false;
        }
        else
        {
            if (!m_holdsNoImage || GetPassState() == PassState::Building)
            {
                VQ_Error("PassSystem", false, "[DownsampleMipChainPass '%s']: slot %s is used as an image but holds no image",
                    GetPathName().GetCStr(), GetInputOutputBinding(0).m_name.GetCStr());
            }
            m_holdsNoImage = true;
        }
        if (mipLevels != m_mipLevelCount)
        {
            m_rebuildChildren = true;
        }
        // A resize can take the count past the extent or bring it back within it, which changes the children too.
        const uint32_t limit = MipLevelLimit(width, height);
        if ((mipLevels > limit) != (m_mipLevelCount > m_mipLevelLimit))
        {
            m_rebuildChildren = true;
        }
        m_mipLevelLimit = limit;
        if (width != m_inputWidth || height != m_inputHeight || m_rebuildChildren)
        {
            m_updateChildren = true;
        }
        m_inputWidth = width;
        m_inputHeight = height;
        m_mipLevelCount = mipLevels;
    }

    void DownsampleMipChainPass::BuildChildPasses()
    {
        // At frame begin, when the mip count changed, the children are replaced outside any build or reset: that is
        // this pass following its image, not a removal out of phase, and must not be reported as one at every change.
        const PassState state = GetPassState();
        RemoveChildren(state != PassState::Building && state != PassState::Resetting);

        PassDescriptor childDescriptor;
        auto childData = std::make_shared<ComputePassData>();
        childData->m_shaderAsset.m_filePath = m_passData.m_shaderAsset.m_filePath;
        childData->m_shaderAsset.m_assetId = m_passData.m_shaderAsset.m_assetId;
        childDescriptor.m_data = childData;

        // The children past the extent's last mip would write mips the image cannot have; a stored count of 65535
        // built as many compute passes. Only a whole chain is downsampled, so such a count gets none.
        if (m_mipLevelCount > m_mipLevelLimit)
        {
            VQ_Error("PassSystem", false, "[DownsampleMipChainPass '%s']: the image has %u mip levels, but one of %u x %u texels has at most %u; "
                "no mip is downsampled.", GetPathName().GetCStr(), static_cast<unsigned>(m_mipLevelCount), m_inputWidth, m_inputHeight,
                m_mipLevelLimit);
        }
        else if (GetInputOutputCount() > 0 && m_mipLevelCount > 1)
        {
            PassAttachmentBinding& parentBinding = GetInputOutputBinding(0);
            const Ptr<PassAttachment> attachment = parentBinding.m_attachment;
            for (uint16_t mip = 0; mip + 1 < m_mipLevelCount; ++mip)
            {
                childDescriptor.m_name = VQ::Name(VQStd::string::format("DownSample%d", static_cast<int>(mip)));
                Ptr<ComputePass> child = ComputePass::Create(childDescriptor);

                PassAttachmentBinding input;
                input.m_name = VQ::Name("Input");
                input.m_slotType = PassSlotType::Input;
                input.m_scopeAttachmentUsage = VQ::RHI::ScopeAttachmentUsage::Shader;
                input.m_connectedBinding = &parentBinding;
                VQ::RHI::ImageViewDescriptor inputView;
                inputView.m_mipSliceMin = mip;
                inputView.m_mipSliceMax = mip;
                input.m_unifiedScopeDesc.SetAsImage(inputView);
                input.SetAttachment(attachment);
                child->AddAttachmentBinding(input);

                PassAttachmentBinding output;
                output.m_name = VQ::Name("Output");
                output.m_slotType = PassSlotType::InputOutput;
                output.m_scopeAttachmentUsage = VQ::RHI::ScopeAttachmentUsage::Shader;
                output.m_connectedBinding = &parentBinding;
                VQ::RHI::ImageViewDescriptor outputView;
                outputView.m_mipSliceMin = static_cast<uint16_t>(mip + 1);
                outputView.m_mipSliceMax = static_cast<uint16_t>(mip + 1);
                output.m_unifiedScopeDesc.SetAsImage(outputView);
                output.SetAttachment(attachment);
                child->AddAttachmentBinding(output);

                // Children are also made again at frame begin, when the mip count changes, outside any build.
                AddChild(Ptr<Pass>(child.get()), true);
            }
        }
        m_rebuildChildren = false;
    }

    void DownsampleMipChainPass::UpdateChildren()
    {
        const uint32_t expected = m_mipLevelCount > 0 && m_mipLevelCount <= m_mipLevelLimit ? m_mipLevelCount - 1u : 0u;
        const auto children = GetChildren();
        if (children.size() != expected)
        {
            VQ_Assert(false, "[DownsampleMipChainPass '%s']: number of child passes (%d) does not match number of mips (%d)",
                GetPathName().GetCStr(), static_cast<int>(children.size()), static_cast<int>(expected));
        }
        uint32_t width = m_inputWidth;
        uint32_t height = m_inputHeight;
        for (const Ptr<Pass>& child : children)
        {
            // Half, rounded up, without the sum that wrapped the largest extent round to a mip of no threads.
            width -= width / 2;
            height -= height / 2;
            if (ComputePass* compute = VQ::RttiCast<ComputePass>(child.get()))
            {
                compute->SetTargetThreadCounts(width, height, 1);
            }
        }
        m_updateChildren = false;
    }

    void DownsampleMipChainPass::BuildInternal()
    {
        GetInputInfo();
        BuildChildPasses();
        UpdateChildren();
        ParentPass::BuildInternal();
    }

    void DownsampleMipChainPass::FrameBeginInternal(FramePrepareParams params)
    {
        GetInputInfo();
        const bool rebuilt = m_rebuildChildren;
        if (rebuilt)
        {
            BuildChildPasses();
        }
        if (m_updateChildren)
        {
            UpdateChildren();
        }
        // Children made just now are not built yet (adding them queued this pass for its next build):
        // they cannot render in this frame.
        if (!rebuilt)
        {
            ParentPass::FrameBeginInternal(params);
        }
    }

    void DownsampleMipChainPass::OnShaderReinitialized(const Shader&)
    {
        m_updateChildren = true;
    }

    void DownsampleMipChainPass::OnShaderAssetReinitialized(const VQ::Data::Asset<ShaderAsset>&)
    {
        m_updateChildren = true;
    }

    void DownsampleMipChainPass::OnShaderVariantReinitialized(const ShaderVariant&)
    {
        m_updateChildren = true;
    }
} // namespace VQ::RPI

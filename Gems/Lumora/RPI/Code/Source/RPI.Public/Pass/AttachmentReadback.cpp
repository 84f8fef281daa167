/*
 * Copies a buffer or image attachment into CPU memory and hands the bytes to a callback.
 * ReadPassAttachment arms a request and FrameBegin adds its scopes to a frame: the copy scope and,
 * for a multisampled image, a compute scope before it that spreads the samples over array layers.
 * CopyExecute starts a CPU wait on the fence the copy signals, and OnCopyFinished then unpacks the
 * mapped buffer, resets the readback and runs the callback. The state, the request number and the
 * bits of waiting devices are shared between the frame and the wait threads, so the order in which
 * they change matters.
 */
#include <Lumora/RPI.Public/Pass/AttachmentReadback.h>

#include <Lumora/RPI.Public/Buffer/Buffer.h>
#include <Lumora/RPI.Public/Buffer/BufferSystemInterface.h>
#include <Lumora/RPI.Public/Image/Image.h>
#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Public/PipelineUtils.h>
#include <Lumora/RPI.Public/Shader/Shader.h>
#include <Lumora/RPI.Public/Shader/ShaderVariant.h>

#include <Lumora/RHI/CommandList.h>
#include <Lumora/RHI/DeviceImage.h>
#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/FrameGraphCompileContext.h>
#include <Lumora/RHI/FrameGraphExecuteContext.h>
#include <Lumora/RHI/FrameGraphInterface.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/PipelineStateDescriptor.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/RHIUtils.h>
#include <Lumora/RHI/ScopeProducerFunction.h>
#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/TransientAttachmentDescriptors.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

#include <cstdint>
#include <cstring>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* DecomposeShaderPath = "shaders/decomposemsimage.vqshader";
        constexpr uint32_t DecomposeSrgBindingSlot = 1;

        // Falls back to one device when no RHI system is registered, so the loop over device
        // fences still has a range to walk.
        int DeviceCount()
        {
            VQ::RHI::RHISystemInterface* rhiSystem = VQ::RHI::RHISystemInterface::Get();
            return rhiSystem ? rhiSystem->GetDeviceCount() : 1;
        }

        bool HasDepthAspect(VQ::RHI::Format format)
        {
            return VQ::RHI::CheckBitsAny(VQ::RHI::GetImageAspectFlags(format), VQ::RHI::ImageAspectFlags::Depth);
        }

        //! A depth-stencil image is read through its depth aspect, every other image through its colour.
        VQ::RHI::ImageAspect ReadAspect(VQ::RHI::Format format)
        {
            return HasDepthAspect(format) ? VQ::RHI::ImageAspect::Depth : VQ::RHI::ImageAspect::Color;
        }

        // Narrows the view that the decompose shader reads to one aspect, by the same rule as
        // ReadAspect: of a depth-stencil image it shows the depth, and the stencil is not read
        // back.
        VQ::RHI::ImageViewDescriptor ReadView(VQ::RHI::Format format)
        {
            VQ::RHI::ImageViewDescriptor view;
            view.m_aspectFlags = HasDepthAspect(format) ? VQ::RHI::ImageAspectFlags::Depth : VQ::RHI::ImageAspectFlags::Color;
            return view;
        }
    } // namespace

    // Builds what outlives a single request: the fence, the decompose shader with its resource
    // group, and the copy scope. An early return leaves the state short of Idle, which is how
    // ReadPassAttachment knows to refuse requests.
    AttachmentReadback::AttachmentReadback(const VQ::RHI::ScopeId& scopeId)
        : m_dispatchItem(std::make_unique<VQ::RHI::DispatchItem>(DeviceCount()))
    {
        m_fence = new VQ::RHI::Fence();
        VQ_Assert(m_fence, "AttachmentReadback failed to create a fence");
        // The fence starts unsignalled, so the first CPU wait ends with the first copy and not at
        // once.
        const VQ::RHI::ResultCode fenceResult = m_fence->Init(VQ::RHI::MultiDevice::AllDevices, VQ::RHI::FenceState::Reset);
        VQ_Assert(fenceResult == VQ::RHI::ResultCode::Success, "AttachmentReadback failed to init fence");
        if (fenceResult != VQ::RHI::ResultCode::Success)
        {
            // The copy's end is heard only through the fence: a request read without it would never call back, and
            // every later one would be refused as still reading. Uninitialised, the readback refuses them all at once.
            VQ_Error("AttachmentReadback", false, "[AttachmentReadback]: Failed to init the fence of readback '%s'", scopeId.GetCStr());
            return;
        }

        m_decomposeShader = LoadCriticalShader(DecomposeShaderPath);
        if (!m_decomposeShader)
        {
            VQ_Error("PassSystem", false, "[AttachmentReadback]: Failed to load shader '%s'!", DecomposeShaderPath);
            return;
        }
        const VQ::RHI::ShaderResourceGroupLayout* layout = m_decomposeShader->FindShaderResourceGroupLayout(DecomposeSrgBindingSlot);
        if (layout)
        {
            m_decomposeSrg =
                ShaderResourceGroup::Create(m_decomposeShader->GetAsset(), m_decomposeShader->GetSupervariantIndex(), layout->GetName());
        }
        if (!m_decomposeSrg)
        {
            VQ_Error("PassSystem", false, "Failed to create SRG from shader asset '%s'", DecomposeShaderPath);
            return;
        }

        // The pipeline does not depend on the attachment, so it is built once here; a multisampled
        // request later sets just its views and its dispatch size.
        VQ::RHI::PipelineStateDescriptorForDispatch pipelineDescriptor;
        m_decomposeShader->GetVariant(RootShaderVariantStableId).ConfigurePipelineState(pipelineDescriptor);
        m_dispatchItem->SetPipelineState(m_decomposeShader->AcquirePipelineState(pipelineDescriptor));

        m_msImageIndex = m_decomposeSrg->FindShaderInputImageIndex(VQ::Name("m_msImage"));
        m_outputImageIndex = m_decomposeSrg->FindShaderInputImageIndex(VQ::Name("m_outputImage"));

        // The lambdas hold a plain this pointer, so a frame that has imported this producer must
        // not run it after the readback is destroyed.
        m_copyScopeProducer = std::make_shared<VQ::RHI::ScopeProducerFunctionNoData>(
            scopeId,
            [this](VQ::RHI::FrameGraphInterface frameGraph) { CopyPrepare(frameGraph); },
            [this](const VQ::RHI::FrameGraphCompileContext& context) { CopyCompile(context); },
            [this](const VQ::RHI::FrameGraphExecuteContext& context) { CopyExecute(context); },
            VQ::RHI::HardwareQueueClass::Graphics, -1);
        // Set last, because Idle promises that everything above exists: FrameBegin dereferences
        // the copy producer, and the decompose steps the resource group, without testing them.
        m_state = ReadbackState::Idle;
    }

    AttachmentReadback::AttachmentReadback() = default;

    AttachmentReadback::~AttachmentReadback()
    {
        // The fence is let go as it is: the GPU may have signalled it for a copy whose wait thread has not looked yet.
        // Reset under that thread, it would keep waiting, and whoever lets the fence go last would join it for good.
        ReleaseRequest();
        m_fence = nullptr;
        m_decomposeScopeProducer.reset();
        m_copyScopeProducer.reset();
        m_dispatchItem.reset();
        m_decomposeSrg = nullptr;
        m_decomposeShader = nullptr;
        m_callback = nullptr;
    }

    // Arms one request; nothing is recorded for the GPU yet. True means the request now waits for
    // FrameBegin, false means that no callback will come for it. A request that is armed but not
    // yet taken by a frame is replaced, while one in Reading is refused, because its copy and its
    // wait still use the items.
    bool AttachmentReadback::ReadPassAttachment(
        const PassAttachment* attachment, const VQ::Name& readbackName, const VQ::RHI::ImageSubresourceRange* mipsRange)
    {
        if (VQ::RHI::IsNullRHI())
        {
            return false;
        }
        if (m_state == ReadbackState::Reading || m_state == ReadbackState::Uninitialized)
        {
            VQ_Assert(false, "AttachmentsReadbackGroup is not ready to readback attachments.");
            return false;
        }
        // Clears what the last request left, moves the request number on and unsignals the fence.
        // It has to come before the fields below are filled in, since it would wipe them.
        Reset();
        if (!attachment ||
            (attachment->GetAttachmentType() != VQ::RHI::AttachmentType::Image &&
                attachment->GetAttachmentType() != VQ::RHI::AttachmentType::Buffer))
        {
            VQ_Assert(false, "ReadPassAttachment: attachment is not a buffer or an image");
            return false;
        }

        // From here on a refusal has to call Reset before it returns false; otherwise the state
        // would stay AttachmentSet and FrameBegin would import the copy scope for a half-filled
        // request.
        m_state = ReadbackState::AttachmentSet;
        m_attachmentId = attachment->GetAttachmentId();
        m_attachmentType = attachment->GetAttachmentType();
        // Without a name from the caller, an attachment called Color is read back as Color_RB. The
        // name goes to the readback buffers and into the result.
        m_readbackName = readbackName.IsEmpty() ? VQ::Name(VQStd::string(m_attachmentId.GetStringView()) + "_RB") : readbackName;
        m_copyAttachmentId = m_attachmentId;

        if (m_attachmentType == VQ::RHI::AttachmentType::Buffer)
        {
            // An imported buffer is measured by the resource itself; without one, the size comes
            // from the attachment's descriptor.
            const Buffer* importedBuffer = dynamic_cast<const Buffer*>(attachment->m_importedResource.get());
            m_bufferAttachmentByteSize =
                importedBuffer ? importedBuffer->GetBufferSize() : attachment->m_descriptor.m_bufferDescriptor.m_byteCount;
            // The copy and its view are sized in 32 bits: a larger buffer would be read short and passed for whole.
            if (m_bufferAttachmentByteSize > UINT32_MAX)
            {
                VQ_Warning("AttachmentReadback", false, "ReadPassAttachment: buffer %s of %llu bytes is too large to read back in one copy",
                    m_attachmentId.GetCStr(), static_cast<unsigned long long>(m_bufferAttachmentByteSize));
                Reset();
                // Reset does not touch the byte size, so the refused value is cleared by hand.
                m_bufferAttachmentByteSize = 0;
                return false;
            }
            // A buffer is read through a single item, which is why CopyCompile fills item 0 alone.
            m_readbackItems.emplace_back();
            return true;
        }

        const Image* importedImage = dynamic_cast<const Image*>(attachment->m_importedResource.get());
        // The imported image describes itself once it has an RHI image; before that, or for an
        // image that is not imported, the attachment's own descriptor has to serve. CopyExecute
        // replaces this value with the descriptor of the image it really copies.
        m_imageDescriptor = importedImage && importedImage->GetRHIImage() ? importedImage->GetDescriptor()
                                                                           : attachment->m_descriptor.m_imageDescriptor;
        // With no range given, mip 0 alone is read, and the result then holds a single mip.
        m_mipsRange = mipsRange ? *mipsRange : VQ::RHI::ImageSubresourceRange(0, 0, 0, 0xFFFF);
        if (!mipsRange)
        {
            m_mipsRange.m_mipSliceMin = 0;
            m_mipsRange.m_mipSliceMax = 0;
        }
        // Only the mips the image has are read: a range past its last one (the interface's "every mip" runs to 65535)
        // would give copies of mips that do not exist, whose buffers cannot be made, and fail the whole readback.
        const uint16_t lastMip = static_cast<uint16_t>(std::max<uint16_t>(m_imageDescriptor.m_mipLevels, 1) - 1);
        if (m_mipsRange.m_mipSliceMin > lastMip)
        {
            VQ_Warning("AttachmentReadback", false, "ReadPassAttachment: the range starts at mip %u, past the last mip %u of %s",
                unsigned(m_mipsRange.m_mipSliceMin), unsigned(lastMip), m_attachmentId.GetCStr());
            Reset();
            return false;
        }
        // A range that ends before it starts names no mip: armed, it would run a frame's copy scope for nothing and
        // only then fail, while the owner was told the request was taken.
        if (m_mipsRange.m_mipSliceMax < m_mipsRange.m_mipSliceMin)
        {
            VQ_Warning("AttachmentReadback", false, "ReadPassAttachment: the range of %s ends at mip %u, before its first mip %u",
                m_attachmentId.GetCStr(), unsigned(m_mipsRange.m_mipSliceMax), unsigned(m_mipsRange.m_mipSliceMin));
            Reset();
            return false;
        }
        // For an image of 10 mips, a range from 2 to 65535 ends at mip 9 and gives 8 items. The
        // clamp cannot put the end before the start, as a start past the last mip was refused
        // above.
        m_mipsRange.m_mipSliceMax = std::min(m_mipsRange.m_mipSliceMax, lastMip);
        // One item per mip in rising order: CopyExecute finds the mip of an item by adding its
        // index to m_mipSliceMin, so item 3 of a range that starts at 2 is mip 5.
        for (uint32_t mip = m_mipsRange.m_mipSliceMin; mip <= m_mipsRange.m_mipSliceMax; ++mip)
        {
            m_readbackItems.emplace_back();
        }

        if (m_imageDescriptor.m_multisampleState.m_samples > 1)
        {
            // A multisampled image is not copied directly. The copy source is redirected to an
            // intermediate image, Color_Decomposed for an attachment called Color, and the copy
            // scope needs no case of its own for it.
            m_copyAttachmentId = VQ::Name(VQStd::string(m_attachmentId.GetStringView()) + "_Decomposed");
            // Made anew for each request because the scope takes its id from the attachment. Its
            // mere presence is also what tells FrameBegin to create the intermediate image and run
            // the decompose step.
            m_decomposeScopeProducer = std::make_shared<VQ::RHI::ScopeProducerFunctionNoData>(
                m_copyAttachmentId,
                [this](VQ::RHI::FrameGraphInterface frameGraph) { DecomposePrepare(frameGraph); },
                [this](const VQ::RHI::FrameGraphCompileContext& context) { DecomposeCompile(context); },
                [this](const VQ::RHI::FrameGraphExecuteContext& context) { DecomposeExecute(context); },
                VQ::RHI::HardwareQueueClass::Graphics, -1);
        }
        return true;
    }

    // Moves an armed request into the frame being built. In other states it does nothing, so it
    // may be called each frame; without a frame graph builder the request stays armed for a later
    // call.
    void AttachmentReadback::FrameBegin(Pass::FramePrepareParams params)
    {
        if (m_state != ReadbackState::AttachmentSet || !params.m_frameGraphBuilder)
        {
            return;
        }
        VQ::RHI::FrameGraphBuilder& builder = *params.m_frameGraphBuilder;
        if (m_decomposeScopeProducer)
        {
            VQ::RHI::Format format = m_imageDescriptor.m_format;
            // The intermediate image is written by a compute shader and holds just the aspect that
            // was read, so a combined depth-stencil format is replaced by the format of its depth
            // part. Other formats are kept.
            if (VQ::RHI::GetImageAspectFlags(format) == VQ::RHI::ImageAspectFlags::DepthStencil)
            {
                format = FindFormatForAspect(format, VQ::RHI::ImageAspect::Depth);
            }
            VQ::RHI::TransientImageDescriptor transient;
            transient.m_attachmentId = m_copyAttachmentId;
            // One array layer per sample: an image with 4 samples becomes an ordinary array of 4
            // layers with the same width and height.
            transient.m_imageDescriptor = VQ::RHI::ImageDescriptor::Create2DArray(VQ::RHI::ImageBindFlags::ShaderReadWrite,
                m_imageDescriptor.m_size.m_width, m_imageDescriptor.m_size.m_height, m_imageDescriptor.m_multisampleState.m_samples, format);
            builder.GetAttachmentDatabase().CreateTransientImage(transient);
            builder.ImportScopeProducer(*m_decomposeScopeProducer);
        }
        // Imported after the decompose scope, whose output it copies when there is one.
        builder.ImportScopeProducer(*m_copyScopeProducer);
        // Marks the request as in flight: the next FrameBegin will not import it a second time,
        // and ReadPassAttachment refuses others until the completion or a Reset ends it.
        m_state = ReadbackState::Reading;
    }

    // An armed request still counts as ready, because a new call to ReadPassAttachment may replace
    // it until a frame has taken it.
    bool AttachmentReadback::IsReady() const
    {
        return m_state != ReadbackState::Uninitialized && m_state != ReadbackState::Reading;
    }

    bool AttachmentReadback::IsFinished() const
    {
        return m_state == ReadbackState::Succeeded || m_state == ReadbackState::Failed;
    }

    // Declares the read of the source and the write of the intermediate image; the copy scope in
    // turn declares a read of the same m_copyAttachmentId, and that shared id links the two
    // scopes.
    void AttachmentReadback::DecomposePrepare(VQ::RHI::FrameGraphInterface frameGraph)
    {
        frameGraph.UseAttachment(VQ::RHI::ImageScopeAttachmentDescriptor(m_attachmentId, ReadView(m_imageDescriptor.m_format)),
            VQ::RHI::ScopeAttachmentAccess::Read, VQ::RHI::ScopeAttachmentUsage::Shader, VQ::RHI::ScopeAttachmentStage::ComputeShader);
        frameGraph.UseAttachment(VQ::RHI::ImageScopeAttachmentDescriptor(m_copyAttachmentId), VQ::RHI::ScopeAttachmentAccess::Write,
            VQ::RHI::ScopeAttachmentUsage::Shader, VQ::RHI::ScopeAttachmentStage::ComputeShader);
    }

    void AttachmentReadback::DecomposeCompile(const VQ::RHI::FrameGraphCompileContext& context)
    {
        m_dispatchItem->SetArguments(VQ::RHI::DispatchArguments(VQ::RHI::DispatchDirect(m_imageDescriptor.m_size.m_width,
            m_imageDescriptor.m_size.m_height, m_imageDescriptor.m_arraySize, 16, 16, 1)));
        // The views are fetched here and not when the request is armed, because the intermediate
        // image is transient and is created for this frame. ReleaseRequest takes them out of the
        // group again.
        m_decomposeSrg->SetImageView(m_msImageIndex, context.GetImageView(m_attachmentId));
        m_decomposeSrg->SetImageView(m_outputImageIndex, context.GetImageView(m_copyAttachmentId), 0);
        m_decomposeSrg->Compile();
    }

    void AttachmentReadback::DecomposeExecute(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        if (const auto deviceSrg = m_decomposeSrg->GetRHIShaderResourceGroup()->GetDeviceShaderResourceGroup(context.GetDeviceIndex()))
        {
            context.GetCommandList()->SetShaderResourceGroupForDispatch(*deviceSrg);
        }
        if (const VQ::RHI::DeviceDispatchItem* item = m_dispatchItem->GetDeviceDispatchItem(context.GetDeviceIndex()))
        {
            context.GetCommandList()->Submit(*item, 0);
        }
    }

    // Declares what the copy scope reads and picks the buffer slot that CopyCompile, CopyExecute
    // and the completion of this copy will use.
    void AttachmentReadback::CopyPrepare(VQ::RHI::FrameGraphInterface frameGraph)
    {
        if (m_attachmentType == VQ::RHI::AttachmentType::Image)
        {
            frameGraph.UseCopyAttachment(VQ::RHI::ImageScopeAttachmentDescriptor(m_copyAttachmentId), VQ::RHI::ScopeAttachmentAccess::Read);
        }
        else
        {
            // The cast loses nothing, since ReadPassAttachment refused sizes above UINT32_MAX.
            frameGraph.UseCopyAttachment(VQ::RHI::BufferScopeAttachmentDescriptor(m_copyAttachmentId,
                                             VQ::RHI::BufferViewDescriptor::CreateRaw(0, static_cast<uint32_t>(m_bufferAttachmentByteSize))),
                VQ::RHI::ScopeAttachmentAccess::Read);
        }
        frameGraph.SetEstimatedItemCount(static_cast<uint32_t>(m_readbackItems.size()));
        // The fence is signalled once the work of this scope is done on the GPU, and that ends the
        // CPU waits started in CopyExecute.
        frameGraph.SignalFence(*m_fence);

        // Slots whose CPU copy has been made give their buffers back.
        for (uint32_t slot = 0; slot < BufferSlotCount; ++slot)
        {
            if (m_isReadbackComplete[slot])
            {
                m_isReadbackComplete[slot] = false;
                for (ReadbackItem& item : m_readbackItems)
                {
                    item.m_readbackBufferArray[slot] = nullptr;
                }
            }
        }
        // Moves on to the next slot and wraps after the last; with three slots the index would run
        // 0, 1, 2, 0. The completion gets the slot by value, so a later change of this index does
        // not mislead it.
        m_readbackBufferCurrentIndex = (m_readbackBufferCurrentIndex + 1) % BufferSlotCount;
    }

    // Makes a buffer the CPU can map, sized in bytes. Null is not reported here: CopyExecute
    // submits no copy for an item without a buffer, and CopyBufferData turns the gap into a failed
    // result.
    VQ::Data::Instance<Buffer> AttachmentReadback::CreateReadbackBuffer(uint64_t byteCount) const
    {
        BufferSystemInterface* bufferSystem = BufferSystemInterface::Get();
        if (!bufferSystem)
        {
            return nullptr;
        }
        CommonBufferDescriptor descriptor;
        descriptor.m_poolType = CommonBufferPoolType::ReadBack;
        descriptor.m_elementSize = 1;
        descriptor.m_bufferName = m_readbackName.GetStringView();
        descriptor.m_byteCount = byteCount;
        return bufferSystem->CreateBufferFromCommonPool(descriptor);
    }

    // A buffer copy is fully described after this step. An image copy gets just its source here,
    // because its size and row pitch come from the device's layout, which CopyExecute asks for.
    void AttachmentReadback::CopyCompile(const VQ::RHI::FrameGraphCompileContext& context)
    {
        const uint32_t slot = m_readbackBufferCurrentIndex;
        if (m_attachmentType == VQ::RHI::AttachmentType::Buffer)
        {
            const VQ::RHI::Buffer* source = context.GetBuffer(m_copyAttachmentId);
            // Returning early leaves the item without a readback buffer in this slot, so nothing
            // is submitted and the completion reports the request as failed.
            if (!source || m_readbackItems.empty())
            {
                VQ_Warning("AttachmentReadback", false, "Failed to find attachment buffer %s for copy to buffer", m_copyAttachmentId.GetCStr());
                return;
            }
            ReadbackItem& item = m_readbackItems[0];
            const uint64_t byteCount = source->GetDescriptor().m_byteCount;
            item.m_readbackBufferArray[slot] = CreateReadbackBuffer(byteCount);
            VQ::RHI::CopyBufferDescriptor copy;
            copy.m_sourceBuffer = source;
            copy.m_sourceOffset = 0;
            // A null destination does no harm: CopyExecute tests the same slot before it submits
            // the item.
            copy.m_destinationBuffer = item.m_readbackBufferArray[slot] ? item.m_readbackBufferArray[slot]->GetRHIBuffer() : nullptr;
            copy.m_destinationOffset = 0;
            copy.m_size = static_cast<uint32_t>(byteCount);
            item.m_copyItem = VQ::RHI::CopyItem(copy);
            return;
        }

        const VQ::RHI::Image* image = context.GetImage(m_copyAttachmentId);
        if (!image)
        {
            VQ_Warning("AttachmentReadback", false, "Failed to find attachment image %s for copy to buffer", m_copyAttachmentId.GetCStr());
            return;
        }
        for (ReadbackItem& item : m_readbackItems)
        {
            VQ::RHI::CopyImageToBufferDescriptor copy;
            copy.m_sourceImage = image;
            item.m_copyItem = VQ::RHI::CopyItem(copy);
        }
    }

    // Records the copies, then starts the CPU wait for this device. The wait is started even when
    // no copy could be recorded, because the completion behind it is what tells the owner how the
    // request ended.
    void AttachmentReadback::CopyExecute(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        const uint32_t slot = m_readbackBufferCurrentIndex;
        const int deviceIndex = context.GetDeviceIndex();
        for (size_t index = 0; index < m_readbackItems.size(); ++index)
        {
            ReadbackItem& item = m_readbackItems[index];
            if (m_attachmentType == VQ::RHI::AttachmentType::Image)
            {
                // The image part of a copy item is looked at just when its type says that it holds
                // one.
                const VQ::RHI::Image* image = item.m_copyItem.m_type == VQ::RHI::CopyItemType::ImageToBuffer
                    ? item.m_copyItem.m_imageToBuffer.m_sourceImage
                    : nullptr;
                const VQ::RHI::Ptr<VQ::RHI::DeviceImage> deviceImage = image ? image->GetDeviceImage(deviceIndex) : nullptr;
                if (!deviceImage)
                {
                    // No further copy is recorded, but the completion still is: finding no readback buffer, it ends
                    // the readback as failed and calls back. Left Reading, the readback never called back and refused
                    // every later request, so an owner waiting for its result waited for ever.
                    VQ_Warning("AttachmentReadback", false, "Failed to find attachment image %s for copy to buffer", m_copyAttachmentId.GetCStr());
                    break;
                }
                // From here the descriptor is that of the copied image, which for a multisampled
                // attachment is the intermediate one. It is fetched again for each mip, so the
                // aspect below is chosen from the full format and not from the one narrowed for
                // the mip before.
                m_imageDescriptor = image->GetDescriptor();
                const uint16_t mip = static_cast<uint16_t>(m_mipsRange.m_mipSliceMin + index);
                const VQ::RHI::ImageAspect aspect = ReadAspect(m_imageDescriptor.m_format);
                // One mip of array layer 0. For a decomposed image that layer is the first of
                // those created for the samples.
                VQ::RHI::ImageSubresourceRange range(mip, mip, 0, 0);
                range.m_aspectFlags = aspect == VQ::RHI::ImageAspect::Depth ? VQ::RHI::ImageAspectFlags::Depth : VQ::RHI::ImageAspectFlags::Color;

                // The layouts of the range are written from the first entry on: the entry of the requested mip is the first.
                VQStd::vector<VQ::RHI::DeviceImageSubresourceLayout> layouts(std::max<uint16_t>(m_imageDescriptor.m_mipLevels, 1));
                uint64_t totalSize = 0;
                deviceImage->GetSubresourceLayouts(range, layouts.data(), &totalSize);
                const VQ::RHI::DeviceImageSubresourceLayout& layout = layouts[0];

                // The total size follows the device's layout, with whatever padding its rows have,
                // so it can exceed the tight size of the mip.
                item.m_readbackBufferArray[slot] = CreateReadbackBuffer(totalSize);
                // Narrowed to the aspect that is copied, depth alone for a depth-stencil image.
                // CopyBufferData works out its tight rows from this format, and the result reports
                // it to the owner.
                m_imageDescriptor.m_format = FindFormatForAspect(m_imageDescriptor.m_format, aspect);
                // Kept on the item because the layout is local to this function, while the
                // completion needs the mip's size to unpack it and the owner gets both values with
                // the data.
                item.m_mipInfo.m_mipLevel = mip;
                item.m_mipInfo.m_size = layout.m_size;

                VQ::RHI::CopyImageToBufferDescriptor copy;
                copy.m_sourceImage = image;
                copy.m_sourceSubresource = VQ::RHI::ImageSubresource(mip, 0, aspect);
                copy.m_sourceOrigin = VQ::RHI::Origin(0, 0, 0);
                copy.m_sourceSize = layout.m_size;
                copy.m_destinationBuffer = item.m_readbackBufferArray[slot] ? item.m_readbackBufferArray[slot]->GetRHIBuffer() : nullptr;
                copy.m_destinationOffset = 0;
                // The device's row pitch; CopyBufferData reads it back from the copy item to step
                // through the mapped rows.
                copy.m_destinationBytesPerRow = layout.m_bytesPerRow;
                copy.m_destinationBytesPerImage = layout.m_bytesPerImage;
                copy.m_destinationFormat = m_imageDescriptor.m_format;
                item.m_copyItem = VQ::RHI::CopyItem(copy);
            }
            // Without a destination buffer there is nothing to copy into. The item is skipped, and
            // the completion finds the same empty slot and fails the request.
            if (item.m_readbackBufferArray[slot])
            {
                context.GetCommandList()->Submit(item.m_copyItem.GetDeviceCopyItem(deviceIndex), 0);
            }
        }

        // The number is taken now and travels with the wait, so a completion that arrives after a
        // Reset can tell that its request was given up.
        const uint64_t request = m_request.load();
        const VQ::RHI::Ptr<VQ::RHI::DeviceFence> deviceFence = m_fence->GetDeviceFence(deviceIndex);
        if (!deviceFence)
        {
            VQ_Error("AttachmentReadback", false, "No fence for device %d: the readback of %s cannot complete", deviceIndex,
                m_attachmentId.GetCStr());
            EndRequestAsFailed(request);
            return;
        }
        // The owner keeps the readback alive until its completion has run; a readback released earlier is left alone.
        std::weak_ptr<AttachmentReadback> weakSelf = weak_from_this();
        VQ_Assert(!weakSelf.expired(), "AttachmentReadback must be owned by a shared pointer to complete");
        const uint32_t deviceBit = 1u << deviceIndex;
        // Set before the wait starts, because the completion may run at once on its own thread and
        // clear the bit. Set afterwards, the bit could stay behind with no wait to clear it, and
        // ResetUnderCompletionLock would go on sparing this device's fence.
        m_devicesWaiting.fetch_or(deviceBit);
        const VQ::RHI::ResultCode waiting = deviceFence->WaitOnCpuAsync(
            [weakSelf, slot, deviceIndex, request]()
            {
                if (std::shared_ptr<AttachmentReadback> self = weakSelf.lock())
                {
                    self->OnCopyFinished(slot, deviceIndex, request);
                }
            });
        if (waiting != VQ::RHI::ResultCode::Success)
        {
            // No completion will run to clear the bit, so it is taken back here, before
            // EndRequestAsFailed resets the fences by these bits.
            m_devicesWaiting.fetch_and(~deviceBit);
            VQ_Error("AttachmentReadback", false, "The readback of %s cannot wait for its copy and ends as failed", m_attachmentId.GetCStr());
            EndRequestAsFailed(request);
        }
    }

    // Ends a request whose wait could not be started, with the same outcome for the owner as a
    // failed copy: a callback with the state Failed. A request that was given up or has already
    // ended is left alone, so it is not reported twice.
    void AttachmentReadback::EndRequestAsFailed(uint64_t request)
    {
        // Left reading, the readback would refuse every later request and the owner would wait for good.
        if (request != m_request.load() || m_state != ReadbackState::Reading)
        {
            return;
        }
        // Ended inside the frame, the callback runs on the render thread with no wait thread holding the readback:
        // an owner that lets it go there would free it under the callback's own bookkeeping.
        const std::shared_ptr<AttachmentReadback> self = weak_from_this().lock();
        m_state = ReadbackState::Failed;
        // Built after the state is set to Failed, which it copies, and before Reset, which clears
        // the items and the name it is made from.
        const ReadbackResult result = GetReadbackResult();
        Reset();
        RunCallback(result);
    }

    // Completes one copy, called by the wait on the device's fence. It unpacks the data and builds
    // the result under the completion lock, then runs the callback without it. If the request was
    // 5 when the copy was recorded and a Reset has made it 6, the completion drops its data and
    // calls nobody.
    void AttachmentReadback::OnCopyFinished(uint32_t slot, int deviceIndex, uint64_t request)
    {
        // The wait has seen the signal: from here on a reset of this device's fence strands nobody.
        m_devicesWaiting.fetch_and(~(1u << deviceIndex));
        ReadbackResult result;
        {
            // An owner's Reset meanwhile would free the items under the copy: it waits until the result is built.
            std::lock_guard<std::mutex> lock(m_completionMutex);
            // The owner gave this request up with Reset and may have armed another since: ending that one here would
            // lose it, and calling back would report a request that is not the one the owner waits for.
            if (request != m_request.load())
            {
                // That Reset left this device's fence signalled for this wait to see; it is unsignalled now, before
                // the next copy's wait, which joins this thread first, can start.
                if (const VQ::RHI::Ptr<VQ::RHI::DeviceFence> deviceFence = m_fence->GetDeviceFence(deviceIndex))
                {
                    deviceFence->Reset();
                }
                return;
            }
            if (m_state == ReadbackState::Reading)
            {
                m_state = CopyBufferData(slot, deviceIndex) ? ReadbackState::Succeeded : ReadbackState::Failed;
            }
            // Has to come before the reset, which clears the items. The data itself lives on,
            // since the result shares the ownership of the vectors.
            result = GetReadbackResult();
            // Reset itself would lock m_completionMutex a second time on this thread, which
            // std::mutex does not allow.
            ResetUnderCompletionLock();
        }
        // Outside the lock: the callback may reset the readback or arm it again.
        RunCallback(result);
    }

    // Waits while another thread is inside a callback, so when it returns the old one is no longer
    // running and the owner may free what it uses. A call from within the callback passes straight
    // through, because waiting there would mean waiting for itself.
    void AttachmentReadback::SetCallback(CallbackFunction callback)
    {
        std::unique_lock<std::mutex> lock(m_callbackMutex);
        const std::thread::id self = std::this_thread::get_id();
        // A default thread id stands for no callback running.
        m_callbackReturned.wait(lock, [&] { return m_callbackThread == std::thread::id() || m_callbackThread == self; });
        m_callback = std::move(callback);
    }

    // Runs the callback if there is one and notes its thread for as long as it runs, which is what
    // SetCallback and other completions wait on. With no callback set, the result is dropped.
    void AttachmentReadback::RunCallback(const ReadbackResult& result)
    {
        CallbackFunction callback;
        {
            std::unique_lock<std::mutex> lock(m_callbackMutex);
            // Completions of two slots may signal on two threads: one callback at a time.
            m_callbackReturned.wait(lock, [&] { return m_callbackThread == std::thread::id(); });
            if (!m_callback)
            {
                return;
            }
            // A copy runs, so that the callback may replace or clear itself from inside.
            callback = m_callback;
            m_callbackThread = std::this_thread::get_id();
        }
        // Called with the mutex released, because a callback that calls SetCallback would
        // otherwise lock it twice on the same thread.
        callback(result);
        {
            std::lock_guard<std::mutex> lock(m_callbackMutex);
            m_callbackThread = std::thread::id();
        }
        // Both SetCallback and another RunCallback may be waiting on this, so all of them are
        // woken to test their own condition.
        m_callbackReturned.notify_all();
    }

    // Moves each item's mapped readback buffer into a vector of its own. It stops at the first
    // item that cannot be read, and the whole request then counts as failed, even if earlier mips
    // were copied. The caller holds the completion lock, which keeps a Reset from clearing the
    // items meanwhile.
    bool AttachmentReadback::CopyBufferData(uint32_t slot, int deviceIndex)
    {
        for (ReadbackItem& item : m_readbackItems)
        {
            const VQ::Data::Instance<Buffer>& readbackBuffer = item.m_readbackBufferArray[slot];
            if (!readbackBuffer)
            {
                return false;
            }
            // A fresh vector each time, as one from an earlier result may still be held by the
            // owner.
            item.m_dataBuffer = std::make_shared<VQStd::vector<uint8_t>>();
            const uint64_t bufferSize = readbackBuffer->GetBufferSize();
            const VQStd::unordered_map<int, void*> mapped = readbackBuffer->Map(static_cast<size_t>(bufferSize), 0);
            const auto found = mapped.find(deviceIndex);
            // Mapping yields one pointer per device, and the copy ran on this device alone. If its
            // pointer is missing but others were mapped, they still have to be unmapped before
            // giving up.
            if (found == mapped.end() || !found->second)
            {
                if (!mapped.empty())
                {
                    readbackBuffer->Unmap();
                }
                return false;
            }
            const uint8_t* source = static_cast<const uint8_t*>(found->second);
            bool copied = true;
            if (m_attachmentType == VQ::RHI::AttachmentType::Buffer)
            {
                item.m_dataBuffer->resize(static_cast<size_t>(bufferSize));
                std::memcpy(item.m_dataBuffer->data(), source, static_cast<size_t>(bufferSize));
            }
            else
            {
                // The layout without padding between rows: this is the form the owner gets, while
                // the mapped source keeps the device's row pitch.
                const VQ::RHI::DeviceImageSubresourceLayout tight =
                    VQ::RHI::GetImageSubresourceLayout(item.m_mipInfo.m_size, m_imageDescriptor.m_format);
                // Depth counts for a 3D image alone; for the others a single slice is read.
                const uint32_t depth = m_imageDescriptor.m_dimension == VQ::RHI::ImageDimension::Image3D ? item.m_mipInfo.m_size.m_depth : 1;
                const uint64_t sourceRowPitch = item.m_copyItem.m_imageToBuffer.m_destinationBytesPerRow;
                // The slices of a 3D image are read as one run of rows, so 4 slices of 64 rows
                // make 256. The size test below counts the last row without its padding: 50 rows
                // at a pitch of 512 with 400 bytes used need 49 * 512 + 400 = 25488 bytes, not
                // 25600.
                const uint64_t rows = uint64_t(depth) * tight.m_rowCount;
                item.m_dataBuffer->resize(static_cast<size_t>(uint64_t(depth) * tight.m_bytesPerImage));
                // A device that reported a smaller buffer than its own row pitch needs is not read past its end.
                copied = rows == 0 || (rows - 1) * sourceRowPitch + tight.m_bytesPerRow <= bufferSize;
                for (uint64_t row = 0; copied && row < rows; ++row)
                {
                    // Drops the padding row by row: with 400 bytes used and a pitch of 512, row 2
                    // is read from byte 1024 and written to byte 800.
                    std::memcpy(item.m_dataBuffer->data() + row * tight.m_bytesPerRow, source + row * sourceRowPitch, tight.m_bytesPerRow);
                }
            }
            // Unmapped before the result of the size test is looked at, so the failing path does
            // not leave the buffer mapped.
            readbackBuffer->Unmap();
            if (!copied)
            {
                return false;
            }
            // Tells the next CopyPrepare that the CPU is done with this slot and its buffers may
            // be let go.
            m_isReadbackComplete[slot] = true;
        }
        return true;
    }

    // Gathers the outcome from the current fields, so it has to run before they are reset. With no
    // items it returns a bare failure, without name or data.
    AttachmentReadback::ReadbackResult AttachmentReadback::GetReadbackResult() const
    {
        ReadbackResult result;
        if (m_readbackItems.empty())
        {
            result.m_state = ReadbackState::Failed;
            return result;
        }
        result.m_state = m_state;
        result.m_attachmentType = m_attachmentType;
        // The first item serves both kinds: it is the whole buffer, or the first mip that was
        // asked for. If the copy failed early this pointer may be null, so the state has to be
        // looked at first.
        result.m_dataBuffer = m_readbackItems[0].m_dataBuffer;
        result.m_name = m_readbackName;
        result.m_userIdentifier = m_userIdentifier;
        result.m_imageDescriptor = m_imageDescriptor;
        // One array layer was copied, so the descriptor handed out must not promise more, whatever
        // the image has.
        result.m_imageDescriptor.m_arraySize = 1;
        if (m_attachmentType == VQ::RHI::AttachmentType::Image)
        {
            // Mips are listed in the order of the items, each with its own level and size; a range
            // that starts at mip 2 has mip 2 at index 0.
            for (const ReadbackItem& item : m_readbackItems)
            {
                result.m_mipDataBuffers.push_back({ item.m_dataBuffer, item.m_mipInfo });
            }
        }
        return result;
    }

    // Gives up the current request without a callback. It takes the completion lock, so it waits
    // for a completion that is busy unpacking, and must not be called by code that already holds
    // that lock.
    void AttachmentReadback::Reset()
    {
        std::lock_guard<std::mutex> lock(m_completionMutex);
        ResetUnderCompletionLock();
    }

    // The part of Reset that expects m_completionMutex to be held. It releases the request first,
    // then unsignals the fences that no wait is still watching, ready for the next copy.
    void AttachmentReadback::ResetUnderCompletionLock()
    {
        ReleaseRequest();
        // A readback built by the default constructor, or one being torn down, may have no fence
        // to reset.
        if (!m_fence)
        {
            return;
        }
        // A device fence whose wait has not seen its signal yet is left as it is: unsignalled under that wait, it
        // would keep it waiting for good, and the next copy's wait joins it first. That wait unsignals it itself.
        const uint32_t waiting = m_devicesWaiting.load();
        if (waiting == 0)
        {
            m_fence->Reset();
            return;
        }
        // Bit n stands for device n: with waiting at binary 10, the fence of device 0 is reset and
        // that of device 1 is left to its own completion, which finds its request number outdated
        // and resets it.
        for (int deviceIndex = 0; deviceIndex < DeviceCount(); ++deviceIndex)
        {
            const VQ::RHI::Ptr<VQ::RHI::DeviceFence> deviceFence = m_fence->GetDeviceFence(deviceIndex);
            if (deviceFence && (waiting & (1u << deviceIndex)) == 0)
            {
                deviceFence->Reset();
            }
        }
    }

    // Forgets the request but leaves the fence alone, which is why the destructor calls this and
    // not Reset. The callback and the user identifier are kept for the next request.
    void AttachmentReadback::ReleaseRequest()
    {
        // Makes the number held by a wait already under way outdated, so its completion will not
        // touch whatever is armed next.
        ++m_request;
        m_attachmentId = VQ::Name();
        m_readbackName = VQ::Name();
        m_copyAttachmentId = VQ::Name();
        m_readbackItems.clear();
        // A readback that was never set up must not become Idle here, or ReadPassAttachment would
        // accept requests it has no scope or shader for.
        m_state = m_state == ReadbackState::Uninitialized ? ReadbackState::Uninitialized : ReadbackState::Idle;
        // Left in place, it would make FrameBegin run the decompose step for a later request that
        // is not multisampled.
        m_decomposeScopeProducer.reset();
        if (m_decomposeSrg)
        {
            // Takes the views of the ended request out of the group, so it no longer refers to
            // images that belonged to that frame.
            m_decomposeSrg->SetImageView(m_msImageIndex, nullptr, 0);
            m_decomposeSrg->SetImageView(m_outputImageIndex, nullptr, 0);
        }
    }
} // namespace VQ::RPI

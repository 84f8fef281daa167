/*
 * Draws one image attachment of another pass as a rectangle over a pipeline's color output. The
 * image is not read directly: the previewed pass is handed a copy object, and this pass reads the
 * copy under its destination id. At frame begin the pass joins the frame graph if that id has an
 * image, loading the shader first if needed; it then declares the read and the color output,
 * rebuilds its draw data during resource compilation, and submits it. Setters do little more than
 * store values and raise flags, which those later steps act on, so the order of the frame steps
 * matters.
 */
#include <Lumora/RPI.Public/Pass/Specific/ImageAttachmentPreviewPass.h>

#include <Lumora/RPI.Public/Pass/AttachmentReadback.h>
#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/Pass/Specific/ImageAttachmentCopy.h>
#include <Lumora/RPI.Public/PipelineUtils.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Shader/ShaderVariant.h>

#include <Lumora/RHI/CommandList.h>
#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/ImageView.h>
#include <Lumora/RHI/PipelineState.h>
#include <Lumora/RHI.Reflect/RenderAttachmentLayoutBuilder.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/std/string/string.h>

#include <algorithm>
#include <limits>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* ShaderPath = "shaders/imagepreview.vqshader";
        // LoadShader finds the pass's resource group by this slot. A shader that declares no group
        // there leaves the pass without one, and nothing is drawn.
        constexpr uint32_t PassSrgBindingSlot = 4;
        // This table, the one below and the preview infos share one index, the image kind, so
        // their entries must stay in the order of Image2d and Image2dMs. The same number is the
        // item index at submission.
        constexpr const char* ImageTypeValues[ImageAttachmentPreviewPass::ImageKindCount] = { "ImageType::Image2d", "ImageType::Image2dMs" };
        constexpr const char* ImageInputNames[ImageAttachmentPreviewPass::ImageKindCount] = { "m_image", "m_msImage" };
        // The cast of -1 sets all the bits of the mask, so the items are not tied to particular
        // devices.
        constexpr VQ::RHI::MultiDevice::DeviceMask AllDevices = static_cast<VQ::RHI::MultiDevice::DeviceMask>(-1);

        //! The id the catalog knows the shader by, asked directly: the shader lookup reports every miss, and the
        //! catalog is asked each frame there is something to draw while the shader is missing.
        VQ::Data::AssetId CatalogShaderId()
        {
            // The id starts out invalid, and callers test IsValid before they rely on it.
            VQ::Data::AssetId id;
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(
                id, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath, ShaderPath, VQ::Data::AssetType(), false);
            return id;
        }
    } // namespace

    ImageAttachmentPreviewPass::ImageTypePreviewInfo::ImageTypePreviewInfo()
        : m_item(AllDevices)
        , m_geometryView(AllDevices)
    {
    }

    Ptr<ImageAttachmentPreviewPass> ImageAttachmentPreviewPass::Create(const PassDescriptor& descriptor)
    {
        return new ImageAttachmentPreviewPass(descriptor);
    }

    ImageAttachmentPreviewPass::ImageAttachmentPreviewPass(const PassDescriptor& descriptor)
        : Pass(descriptor)
    {
        // The scope takes the pass's path name as its id and runs on the graphics queue, which its
        // draws need.
        InitScope(VQ::RHI::ScopeId(GetPathName()), VQ::RHI::HardwareQueueClass::Graphics, -1);
    }

    ImageAttachmentPreviewPass::~ImageAttachmentPreviewPass()
    {
        // A reload must not be delivered to a pass that is being destroyed.
        VQ::Data::AssetBus::Handler::BusDisconnect();
    }

    // Starts the preview of one array slice. A null argument or an attachment that is not an image
    // leaves the current preview alone, but an attachment that is not among the pass's bindings
    // ends it, because the old preview is cleared before the search.
    void ImageAttachmentPreviewPass::PreviewImageAttachmentForPass(
        Pass* pass, const PassAttachment* attachment, RenderPipeline* outputPipeline, uint32_t arraySlice)
    {
        if (!pass || !attachment || attachment->GetAttachmentType() != VQ::RHI::AttachmentType::Image)
        {
            return;
        }
        // The copy keeps the slice in 16 bits, as images count theirs: a wider one cut to them would name a slice the
        // image has, and another slice would be previewed. The preview under way stays.
        if (arraySlice > std::numeric_limits<uint16_t>::max())
        {
            VQ_Warning("RPI", false, "array slice %u of attachment %s is past the slices any image has", arraySlice,
                attachment->GetAttachmentId().GetCStr());
            return;
        }
        // Clearing also drops the output attachment, so an output chosen with
        // SetOutputColorAttachment has to be set after this call to take effect.
        ClearPreviewAttachment();

        int bindingIndex = -1;
        const PassAttachmentBindingList& bindings = pass->GetAttachmentBindings();
        for (size_t index = 0; index < bindings.size(); ++index)
        {
            // Attachments are matched by address, not by name; if one is bound twice, the lower
            // index is taken.
            if (bindings[index].m_attachment.get() == attachment)
            {
                bindingIndex = static_cast<int>(index);
                break;
            }
        }
        const VQ::Name attachmentId = attachment->GetAttachmentId();
        if (bindingIndex < 0)
        {
            VQ_Warning("RPI", false, "failed to find the attachment %s", attachmentId.GetCStr());
            return;
        }

        m_imageAttachmentCopy = std::make_shared<ImageAttachmentCopy>();
        // Binding 2 of an attachment with id "Depth", previewed by a pass named "Preview", gives
        // "Depth_2_Preview". The id has to differ from the source's, since the copy leaves itself
        // out of a frame that already holds another image under its destination id.
        const VQ::Name destinationId(VQStd::string::format("%s_%d_%s", attachmentId.GetCStr(), bindingIndex, GetName().GetCStr()));
        m_imageAttachmentCopy->SetImageAttachment(attachmentId, destinationId);
        // The copy is shared: the previewed pass is given it to run, while this pass keeps a
        // reference so that it can reach the copied image at frame begin.
        pass->SetAttachmentCopy(m_imageAttachmentCopy);

        m_updateDrawData = true;
        m_imageAttachmentId = m_imageAttachmentCopy->GetDestinationAttachmentId();
        // The range check above makes this cast lossless: 65535 gets here, 65536 does not.
        m_imageAttachmentCopy->SetSourceArraySlice(static_cast<uint16_t>(arraySlice));

        if (m_outputColorAttachment)
        {
            return;
        }
        RenderPipeline* pipeline = outputPipeline ? outputPipeline : pass->GetRenderPipeline();
        // Returning here keeps the copy and its id but leaves no output, so no scope is added
        // until SetOutputColorAttachment supplies one.
        if (!pipeline || !pipeline->GetRootPass())
        {
            return;
        }
        ParentPass& root = *pipeline->GetRootPass();
        // The root's first output is preferred, and its first input/output binding is used when it
        // has no outputs. Either binding may hold no attachment, hence the test after both
        // branches.
        if (root.GetOutputCount() > 0)
        {
            m_outputColorAttachment = root.GetOutputBinding(0).m_attachment;
        }
        else if (root.GetInputOutputCount() > 0)
        {
            m_outputColorAttachment = root.GetInputOutputBinding(0).m_attachment;
        }
        if (!m_outputColorAttachment)
        {
            VQ_Warning("PassSystem", false, "ImageAttachmentPreviewPass couldn't find a color attachment on pipeline");
            return;
        }
        m_updateDrawData = true;
    }

    // Ends the preview: with an empty id and no output, FrameBeginInternal no longer adds the
    // scope. If a group is loaded, unbinding its images marks it changed, and the next frame begin
    // compiles it.
    void ImageAttachmentPreviewPass::ClearPreviewAttachment()
    {
        ClearDrawData();
        m_imageAttachmentCopy = nullptr;
        m_imageAttachmentId = VQ::Name();
        m_updateDrawData = true;
        m_outputColorAttachment = nullptr;
        m_drawnImageView = nullptr;
        m_drawnOutputView = nullptr;
    }

    void ImageAttachmentPreviewPass::SetOutputColorAttachment(Ptr<PassAttachment> attachment)
    {
        // The rectangle, the pipeline's format and its sample state are derived from the output,
        // so a new one makes the draw data stale. A null attachment keeps the pass out of the
        // frame graph.
        m_outputColorAttachment = std::move(attachment);
        m_updateDrawData = true;
    }

    // Position and size are fractions of the output image, not pixels. On a 1920x1080 output, a
    // position of (0.5, 0) and a size of (0.25, 0.25) put the left edge at 960 and ask for
    // 480x270.
    void ImageAttachmentPreviewPass::SetPreviewLocation(VQ::Vector2 position, VQ::Vector2 size, bool keepAspect)
    {
        m_position = position;
        m_size = size;
        m_keepAspectRatio = keepAspect;
    }

    void ImageAttachmentPreviewPass::SetColorTransformRange(float range[2])
    {
        // The ends may come in either order: { 0.8, 0.2 } is stored as { 0.2, 0.8 }. The pointer
        // must lead to two floats. The shader sees the new range once CompileResources writes it
        // to the group, which is why the flag is raised.
        m_attachmentColorTransformRange = { std::min(range[0], range[1]), std::max(range[0], range[1]) };
        m_updateDrawData = true;
    }

    bool ImageAttachmentPreviewPass::ReadbackOutput(std::shared_ptr<AttachmentReadback> readback)
    {
        // The test on the left guards the dereference on the right; with no output the answer is
        // false.
        return m_outputColorAttachment && ReadbackOwnAttachment(std::move(readback), *m_outputColorAttachment);
    }

    void ImageAttachmentPreviewPass::BuildInternal()
    {
        m_updateDrawData = true;
    }

    // Loads nothing itself but marks the shader for loading, which happens at the next frame begin
    // that has something to preview. Forgetting the failed id allows that same id to be tried
    // again.
    void ImageAttachmentPreviewPass::OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        if (asset.GetData())
        {
            m_updateDrawData = true;
            m_needsShaderLoad = true;
            m_failedShaderId = VQ::Data::AssetId();
        }
    }

    // Limits retries after a failed load. If the catalog had no id then, the first valid id it
    // returns is worth a try. If that load fails too, its id is remembered and this stays false
    // for it until a reload clears the memory, so a broken shader is not loaded again each frame.
    bool ImageAttachmentPreviewPass::ShaderMayHaveAppeared() const
    {
        const VQ::Data::AssetId id = CatalogShaderId();
        return id.IsValid() && id != m_failedShaderId;
    }

    void ImageAttachmentPreviewPass::LoadShader()
    {
        // Lowered before the outcome is known, so that a failure is not repeated each frame
        // through this flag; retries go through m_shaderMissing or a reload.
        m_needsShaderLoad = false;
        const VQ::Data::Asset<ShaderAsset> shaderAsset = FindShaderAsset(ShaderPath);
        if (!shaderAsset.IsReady())
        {
            // A shader the asset processor has not built yet, or a broken one, would otherwise never be loaded:
            // the pass would preview nothing for as long as it lives.
            if (!m_shaderMissing)
            {
                // m_shaderMissing is still false at the first failure, so a run of failures is
                // reported once.
                VQ_Error("PassSystem", false, "[ImageAttachmentsPreviewPass]: Failed to load shader '%s'!", ShaderPath);
            }
            m_shaderMissing = true;
            // The pass listens for the id that failed, if the catalog has one, so that a rebuilt
            // asset can trigger another load. Disconnecting first drops the id of an earlier
            // shader.
            m_failedShaderId = CatalogShaderId();
            VQ::Data::AssetBus::Handler::BusDisconnect();
            if (m_failedShaderId.IsValid())
            {
                VQ::Data::AssetBus::Handler::BusConnect(m_failedShaderId);
            }
            return;
        }
        m_shaderMissing = false;
        m_failedShaderId = VQ::Data::AssetId();
        m_shader = Shader::FindOrCreate(shaderAsset);
        if (!m_shader)
        {
            VQ_Error("PassSystem", false, "[ImageAttachmentsPreviewPass]: Failed to create shader instance from asset '%s'!", ShaderPath);
            return;
        }
        // A reloaded shader without the pass slot leaves no group of the last shader to be bound to its draws.
        m_passSrg = nullptr;
        if (const VQ::RHI::ShaderResourceGroupLayout* layout = m_shader->FindShaderResourceGroupLayout(PassSrgBindingSlot))
        {
            m_passSrg = ShaderResourceGroup::Create(shaderAsset, m_shader->GetSupervariantIndex(), layout->GetName());
            if (!m_passSrg)
            {
                VQ_Error("PassSystem", false, "Failed to create SRG from shader asset '%s'", ShaderPath);
                return;
            }
        }
        // Without the pass group nothing can be bound: the preview needs it to draw at all.
        if (m_passSrg)
        {
            for (uint32_t kind = 0; kind < ImageKindCount; ++kind)
            {
                // Input indices belong to the layout of the group just created, so they are looked
                // up again after each load.
                m_imageTypePreviewInfo[kind].m_imageInput = m_passSrg->FindShaderInputImageIndex(VQ::Name(ImageInputNames[kind]));
            }
            m_colorRangeMinMaxInput = m_passSrg->FindShaderInputConstantIndex(VQ::Name("m_colorRangeMinMax"));
        }

        ShaderOptionGroup options = m_shader->CreateShaderOptionGroup();
        VQ::RHI::InputStreamLayout inputStreamLayout;
        // No vertex streams are added: the vertex shader has to derive the corners from the vertex
        // index. Four vertices of a strip make the two triangles of the rectangle.
        inputStreamLayout.SetTopology(VQ::RHI::PrimitiveTopology::TriangleStrip);
        inputStreamLayout.Finalize();
        VQ::RHI::RenderAttachmentLayoutBuilder builder;
        // The format here is provisional. CompileResources overwrites it with the output's format
        // before it acquires a pipeline state.
        builder.AddSubpass()->RenderTargetAttachment(VQ::RHI::Format::R8G8B8A8_UNORM, VQ::Name());
        VQ::RHI::RenderAttachmentLayout attachmentLayout;
        builder.End(attachmentLayout);

        for (uint32_t kind = 0; kind < ImageKindCount; ++kind)
        {
            ImageTypePreviewInfo& info = m_imageTypePreviewInfo[kind];
            // One option group serves both kinds, so the variant and fallback key below must be
            // taken after this kind's value is set and before the next kind replaces it.
            options.SetValue(VQ::Name("o_imageType"), VQ::Name(ImageTypeValues[kind]));
            const ShaderVariant& variant = m_shader->GetVariant(options.GetShaderVariantId());
            variant.ConfigurePipelineState(info.m_pipelineStateDescriptor, options);
            // The attachment and input layouts are set after the variant has configured the
            // descriptor, so these are the values that stand.
            info.m_pipelineStateDescriptor.m_renderAttachmentConfiguration.m_renderAttachmentLayout = attachmentLayout;
            info.m_pipelineStateDescriptor.m_inputStreamLayout = inputStreamLayout;
            // Kept for each kind because they share one resource group: CompileResources writes
            // the key of the kind being drawn into it.
            info.m_shaderVariantKeyFallbackValue = options.GetShaderVariantKeyFallbackValue();
        }

        VQ::Data::AssetBus::Handler::BusDisconnect();
        // From here on a reload of the loaded asset reaches OnAssetReloaded; the disconnect above
        // drops whatever id was listened to before.
        VQ::Data::AssetBus::Handler::BusConnect(shaderAsset.GetId());
    }

    // Leaves both kinds with nothing to draw. While a shader load is pending there is nothing
    // worth unbinding, since LoadShader is about to replace the group and its input indices.
    void ImageAttachmentPreviewPass::ClearDrawData()
    {
        if (m_needsShaderLoad)
        {
            return;
        }
        for (ImageTypePreviewInfo& info : m_imageTypePreviewInfo)
        {
            if (m_passSrg)
            {
                m_passSrg->SetImageView(info.m_imageInput, nullptr, 0);
            }
            for (size_t device = 0; device < info.m_item.GetDeviceDrawItemCount(); ++device)
            {
                if (VQ::RHI::DeviceDrawItem* item = info.m_item.GetDeviceDrawItem(static_cast<int>(device)))
                {
                    // BuildCommandList skips an item without a pipeline state, so this alone keeps
                    // a stale item from being drawn.
                    item->m_pipelineState = nullptr;
                }
            }
            info.m_imageCount = 0;
        }
        // Bindings reach the device when the group is compiled. The flag records that this is due,
        // and whichever of FrameBeginInternal and CompileResources compiles the group lowers it.
        m_passSrgChanged = true;
    }

    // Adds the scope when there is an image to preview, an output and a frame graph builder.
    // Otherwise the pass stays out of the graph, and its later steps have no scope to run for.
    void ImageAttachmentPreviewPass::FrameBeginInternal(FramePrepareParams params)
    {
        if (!m_imageAttachmentId.IsEmpty() && m_outputColorAttachment && params.m_frameGraphBuilder)
        {
            VQ::RHI::FrameGraphAttachmentDatabase& database = params.m_frameGraphBuilder->GetAttachmentDatabase();
            bool previewable = database.IsAttachmentValid(m_imageAttachmentId);
            // The previewed pass has not started the copy this frame (yet): import its image ourselves.
            if (!previewable && m_imageAttachmentCopy && m_imageAttachmentCopy->GetDestinationImage())
            {
                // SetupFrameGraphDependencies asks the database to describe the attachment with
                // this id, so an image has to be registered under it before the scope is added.
                database.ImportImage(m_imageAttachmentCopy->GetDestinationAttachmentId(),
                    m_imageAttachmentCopy->GetDestinationImage()->GetRHIImage());
                previewable = true;
            }
            if (previewable)
            {
                // Loading waits until something can be previewed, and comes before the scope is
                // added so that CompileResources finds the pipeline descriptors and group ready in
                // the same frame. The catalog is asked just when an earlier load failed.
                if (m_needsShaderLoad || (m_shaderMissing && ShaderMayHaveAppeared()))
                {
                    LoadShader();
                }
                params.m_frameGraphBuilder->ImportScopeProducer(*this);
                // With the scope in the graph, compiling the group is left to CompileResources,
                // which may still change its bindings.
                return;
            }
        }
        // Nothing to draw this frame: a group whose images were just unbound is still compiled once.
        if (m_passSrgChanged && m_passSrg)
        {
            m_passSrg->Compile();
            m_passSrgChanged = false;
        }
    }

    void ImageAttachmentPreviewPass::SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph)
    {
        // The image's format decides which aspect the shader reads. A format with both depth and
        // stencil is viewed as depth, and a format without depth as color.
        const VQ::RHI::ImageDescriptor image = frameGraph.GetAttachmentDatabase().GetImageDescriptor(m_imageAttachmentId);
        VQ::RHI::ImageViewDescriptor view = VQ::RHI::ImageViewDescriptor::Create(VQ::RHI::Format::Unknown, 0, 0);
        view.m_aspectFlags = VQ::RHI::CheckBitsAny(VQ::RHI::GetImageAspectFlags(image.m_format), VQ::RHI::ImageAspectFlags::Depth)
            ? VQ::RHI::ImageAspectFlags::Depth
            : VQ::RHI::ImageAspectFlags::Color;
        frameGraph.UseAttachment(VQ::RHI::ImageScopeAttachmentDescriptor(m_imageAttachmentId, view), VQ::RHI::ScopeAttachmentAccess::Read,
            VQ::RHI::ScopeAttachmentUsage::Shader, VQ::RHI::ScopeAttachmentStage::FragmentShader);

        if (m_outputColorAttachment)
        {
            // A default load action: the preview is drawn over what the attachment holds.
            const VQ::RHI::ImageScopeAttachmentDescriptor output(m_outputColorAttachment->GetAttachmentId());
            frameGraph.UseColorAttachments(std::span<const VQ::RHI::ImageScopeAttachmentDescriptor>(&output, 1));
        }
        // One item for each image kind. BuildCommandList uses the item index as the kind, so the
        // count must cover both, although at most one of them has an image.
        frameGraph.SetEstimatedItemCount(2);
    }

    void ImageAttachmentPreviewPass::CompileResources(const VQ::RHI::FrameGraphCompileContext& context)
    {
        const VQ::RHI::ImageView* view = context.GetImageView(m_imageAttachmentId);
        const VQ::RHI::ImageView* outputView = m_outputColorAttachment ? context.GetImageView(m_outputColorAttachment->GetAttachmentId()) : nullptr;
        // The copy makes its image anew when its pass is initialised again or its source changes shape, and the output
        // follows its window: draw data made from the views of an earlier frame would bind an image nobody writes any
        // more, with the kind, rectangle and formats of that image.
        if (!m_updateDrawData && view == m_drawnImageView.get() && outputView == m_drawnOutputView.get())
        {
            return;
        }
        m_updateDrawData = false;
        // The views are remembered even when null. If this frame has no output view, one that
        // appears later differs from the stored null and triggers a rebuild.
        m_drawnImageView = view;
        m_drawnOutputView = outputView;
        // Both kinds are emptied before one is filled, so going from a single-sampled to a
        // multisampled source leaves no draw of the former behind.
        ClearDrawData();

        float aspectRatio = 1.0f;
        if (view)
        {
            const VQ::RHI::ImageDescriptor& image = static_cast<const VQ::RHI::Image&>(view->GetResource()).GetDescriptor();
            // The division is done in floats: 1920x1080 gives about 1.78, where integers would
            // give 1. Without a view the ratio stays 1.
            aspectRatio = static_cast<float>(image.m_size.m_width) / static_cast<float>(image.m_size.m_height);
            const uint16_t samples = image.m_multisampleState.m_samples;
            if (image.m_dimension == VQ::RHI::ImageDimension::Image2D && samples != 0)
            {
                // The sample count picks the kind: 1 goes to the plain image input, 4 to the
                // multisampled one. A count of zero was turned away above, along with images that
                // are not 2D.
                ImageTypePreviewInfo& info = m_imageTypePreviewInfo[samples == 1 ? Image2d : Image2dMs];
                if (m_passSrg)
                {
                    m_passSrg->SetShaderVariantKeyFallbackValue(info.m_shaderVariantKeyFallbackValue);
                    m_passSrg->SetImageView(info.m_imageInput, view, 0);
                    m_passSrg->SetConstantRaw(m_colorRangeMinMaxInput, m_attachmentColorTransformRange.data(),
                        static_cast<uint32_t>(sizeof(m_attachmentColorTransformRange)));
                }
                m_passSrgChanged = true;
                // Serves both as the mark that this kind has an image and as the instance count of
                // its draw.
                info.m_imageCount = 1;
            }
            else
            {
                VQ_Warning("RPI", false, "Image attachment [%s] with format %d is not supported", m_imageAttachmentId.GetCStr(),
                    static_cast<int>(image.m_format));
            }
        }
        else
        {
            VQ_Warning("RPI", false, "Image attachment [%s] doesn't have image view in current context", m_imageAttachmentId.GetCStr());
        }

        if (!outputView)
        {
            // The items keep the null pipeline states set by ClearDrawData, so nothing is
            // submitted without an output view.
            return;
        }
        const VQ::RHI::ImageDescriptor& outputImage = static_cast<const VQ::RHI::Image&>(outputView->GetResource()).GetDescriptor();
        // A view may reinterpret its image in another format. Rendering goes through the view, so
        // its override, when set, is the format the pipeline must match.
        const VQ::RHI::Format outputFormat = outputView->GetDescriptor().m_overrideFormat != VQ::RHI::Format::Unknown
            ? outputView->GetDescriptor().m_overrideFormat
            : outputImage.m_format;
        const float outputWidth = static_cast<float>(outputImage.m_size.m_width);
        const float outputHeight = static_cast<float>(outputImage.m_size.m_height);

        float width = m_size.GetX() * outputWidth;
        float height = m_size.GetY() * outputHeight;
        if (m_keepAspectRatio)
        {
            // Shrinks one side so that the image fits the requested box undistorted. For a 960x540
            // box, a square source (ratio 1) takes the second branch and becomes 540x540, while a
            // source of ratio 4 takes the first and becomes 960x240. The top left corner stays
            // put.
            if (width / height <= aspectRatio)
            {
                height = width / aspectRatio;
            }
            else
            {
                width = aspectRatio * height;
            }
        }
        const float left = m_position.GetX() * outputWidth;
        const float top = m_position.GetY() * outputHeight;
        m_viewport = VQ::RHI::Viewport(left, left + width, top, top + height, 0.0f, 1.0f);
        // The scissor covers the whole output rather than the rectangle: a preview placed partly
        // outside is cut at the output's edge.
        m_scissor = VQ::RHI::Scissor::CreateForSize(outputImage.m_size.m_width, outputImage.m_size.m_height);

        if (m_passSrgChanged && m_passSrg)
        {
            // Compiled after the image, range and fallback key are set, so one compile carries
            // them all.
            m_passSrg->Compile();
            m_passSrgChanged = false;
        }

        for (ImageTypePreviewInfo& info : m_imageTypePreviewInfo)
        {
            if (info.m_imageCount == 0)
            {
                continue;
            }
            // The format and sample state of the output are known here and not at shader load, and
            // the pipeline state has to agree with the target it draws to. They must be written
            // before the state is acquired below.
            info.m_pipelineStateDescriptor.m_renderAttachmentConfiguration.m_renderAttachmentLayout.m_attachmentFormats[0] = outputFormat;
            info.m_pipelineStateDescriptor.m_renderStates.m_multisampleState = outputImage.m_multisampleState;
            // Four vertices starting at 0, matching the triangle strip set up in LoadShader.
            info.m_geometryView.SetDrawArguments(VQ::RHI::DrawLinear(4, 0));
            // Without the pass group (a shader that declares none) the image is bound nowhere: drawn, the preview
            // would show whatever the shader's unbound inputs hold.
            const VQ::RHI::PipelineState* pipelineState =
                m_shader && m_passSrg ? m_shader->AcquirePipelineState(info.m_pipelineStateDescriptor) : nullptr;
            for (size_t device = 0; device < info.m_item.GetDeviceDrawItemCount(); ++device)
            {
                const int deviceIndex = static_cast<int>(device);
                VQ::RHI::DeviceDrawItem* item = info.m_item.GetDeviceDrawItem(deviceIndex);
                if (!item)
                {
                    continue;
                }
                item->m_drawInstanceArgs = VQ::RHI::DrawInstanceArguments(info.m_imageCount, 0);
                item->m_geometryView = info.m_geometryView.GetDeviceGeometryView(deviceIndex);
                // A null state is stored as it is; BuildCommandList then leaves the item out.
                item->m_pipelineState = pipelineState ? pipelineState->GetDevicePipelineState(deviceIndex).get() : nullptr;
            }
        }
    }

    void ImageAttachmentPreviewPass::BuildCommandList(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        VQ::RHI::CommandList* commandList = context.GetCommandList();
        commandList->SetViewports(std::span<const VQ::RHI::Viewport>(&m_viewport, 1));
        commandList->SetScissors(std::span<const VQ::RHI::Scissor>(&m_scissor, 1));
        if (m_passSrg)
        {
            if (const VQ::RHI::DeviceShaderResourceGroup* group =
                    m_passSrg->GetRHIShaderResourceGroup()->GetDeviceShaderResourceGroup(context.GetDeviceIndex()).get())
            {
                commandList->SetShaderResourceGroupForDraw(*group);
            }
        }
        // The range tells which of the scope's items this command list records. Its end is
        // exclusive: [0, 2) visits both kinds, [1, 2) the second alone. The extra bound keeps a
        // wider range from running past the array.
        const auto& range = commandList->GetSubmitRange();
        for (uint32_t index = range.m_startIndex; index < range.m_endIndex && index < ImageKindCount; ++index)
        {
            const ImageTypePreviewInfo& info = m_imageTypePreviewInfo[index];
            if (info.m_imageCount == 0)
            {
                continue;
            }
            // Without its shader, or its pipeline state, the kind has an image but nothing to draw it with.
            const VQ::RHI::DeviceDrawItem* item = info.m_item.GetDeviceDrawItem(context.GetDeviceIndex());
            if (item && item->m_pipelineState)
            {
                commandList->Submit(*item, index);
            }
        }
    }
} // namespace VQ::RPI

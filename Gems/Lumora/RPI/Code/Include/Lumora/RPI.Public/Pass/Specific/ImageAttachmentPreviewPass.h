#pragma once
// Shows any image attachment of any pass on screen while the frame renders,
// for debugging tools. An image attachment copy (owned here, fed by the
// previewed pass) copies one array slice of the attachment every frame; this
// pass draws that copy as a quad over the output colour attachment of a
// render pipeline, inside a rectangle given as fractions of the output size,
// with its colour range remapped, through one of two variants of
// "shaders/imagepreview.vqshader": single-sampled or multisampled 2D images.
// Other kinds of image are reported and not drawn. It has no slots: it finds
// the previewed and the output attachment itself. It is made directly with
// Create by the tool that wants it (not through the pass factory) and added
// to the pass tree like any pass. The shader is loaded on the first frame
// that has something to preview, and again after a reload of its asset.
// Everything runs on the pass system's and the frame graph's thread; the
// reload notification only sets two flags.

#include <Lumora/RPI.Public/Pass/Pass.h>
#include <Lumora/RPI.Public/Shader/Shader.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantKey.h>

#include <Lumora/RHI/DrawItem.h>
#include <Lumora/RHI/GeometryView.h>
#include <Lumora/RHI/ImageView.h>
#include <Lumora/RHI/PipelineStateDescriptor.h>
#include <Lumora/RHI/ScopeProducer.h>
#include <Lumora/RHI.Reflect/Scissor.h>
#include <Lumora/RHI.Reflect/Viewport.h>

#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Math/Vector2.h>

#include <array>
#include <memory>

namespace VQ::RPI
{
    class AttachmentReadback;
    class ImageAttachmentCopy;
    class RenderPipeline;

    class ImageAttachmentPreviewPass
        : public Pass
        , public VQ::RHI::ScopeProducer
        , private VQ::Data::AssetBus::Handler
    {
    public:
        VQ_RTTI(ImageAttachmentPreviewPass, "{E6076B8E-E840-4C22-89A8-32C73FEEEBF9}", Pass)
        VQ_CLASS_ALLOCATOR(ImageAttachmentPreviewPass, VQ::SystemAllocator)

        //! The kinds of image the pass draws, by their place among the image type infos.
        enum ImageKind : uint32_t
        {
            Image2d = 0,
            Image2dMs = 1,
            ImageKindCount
        };

        //! What is needed to draw one kind of image.
        struct ImageTypePreviewInfo
        {
            ImageTypePreviewInfo();

            VQ::RHI::ShaderInputImageIndex m_imageInput;
            VQ::RHI::PipelineStateDescriptorForDraw m_pipelineStateDescriptor;
            VQ::RHI::DrawItem m_item;
            VQ::RHI::GeometryView m_geometryView;
            ShaderVariantKey m_shaderVariantKeyFallbackValue;
            //! 1 while an image of this kind is bound, else 0.
            uint32_t m_imageCount = 0;
        };

        static Ptr<ImageAttachmentPreviewPass> Create(const PassDescriptor& descriptor);
        ~ImageAttachmentPreviewPass() override;

        // The pass's device; the scope's own device is ScopeProducer::GetDeviceIndex.
        using Pass::GetDeviceIndex;

        //! Previews the array slice of the attachment, which must be bound to one of the pass's bindings, in the
        //! output pipeline (the pass's own pipeline when null). A buffer attachment is ignored.
        void PreviewImageAttachmentForPass(Pass* pass, const PassAttachment* attachment, RenderPipeline* outputPipeline = nullptr,
            uint32_t arraySlice = 0);
        void ClearPreviewAttachment();
        void SetOutputColorAttachment(Ptr<PassAttachment> attachment);
        //! Takes effect the next time the draw data is rebuilt.
        void SetPreviewLocation(VQ::Vector2 position, VQ::Vector2 size, bool keepAspect = true);
        //! The smaller value becomes the minimum.
        void SetColorTransformRange(float range[2]);
        //! False without an output colour attachment or when the readback refuses it.
        bool ReadbackOutput(std::shared_ptr<AttachmentReadback> readback);

        const VQ::Name& GetImageAttachmentId() const { return m_imageAttachmentId; }
        const Ptr<PassAttachment>& GetOutputColorAttachment() const { return m_outputColorAttachment; }
        const std::shared_ptr<ImageAttachmentCopy>& GetImageAttachmentCopy() const { return m_imageAttachmentCopy; }
        const VQ::RHI::Viewport& GetViewport() const { return m_viewport; }
        const VQ::RHI::Scissor& GetScissor() const { return m_scissor; }
        const std::array<float, 2>& GetColorTransformRange() const { return m_attachmentColorTransformRange; }
        const ImageTypePreviewInfo& GetImageTypeInfo(ImageKind kind) const { return m_imageTypePreviewInfo[kind]; }

        // ScopeProducer
        void SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph) override;
        void CompileResources(const VQ::RHI::FrameGraphCompileContext& context) override;
        void BuildCommandList(const VQ::RHI::FrameGraphExecuteContext& context) override;

    protected:
        explicit ImageAttachmentPreviewPass(const PassDescriptor& descriptor);

        // Pass
        void BuildInternal() override;
        void FrameBeginInternal(FramePrepareParams params) override;

        // AssetEvents
        void OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset) override;

    private:
        void LoadShader();
        bool ShaderMayHaveAppeared() const;
        void ClearDrawData();

        VQ::Name m_imageAttachmentId;
        Ptr<PassAttachment> m_outputColorAttachment;
        VQ::RHI::ShaderInputConstantIndex m_colorRangeMinMaxInput;
        std::array<float, 2> m_attachmentColorTransformRange = { 0.0f, 1.0f };
        VQ::Data::Instance<Shader> m_shader;
        Ptr<ShaderResourceGroup> m_passSrg;
        bool m_passSrgChanged = false;
        std::array<ImageTypePreviewInfo, ImageKindCount> m_imageTypePreviewInfo;
        bool m_updateDrawData = false;
        //! The views of the previewed image and of the output that the draw data was made from.
        VQ::RHI::ConstPtr<VQ::RHI::ImageView> m_drawnImageView;
        VQ::RHI::ConstPtr<VQ::RHI::ImageView> m_drawnOutputView;
        bool m_needsShaderLoad = true;
        //! The shader could not be loaded, and that was reported: it is looked for again, quietly, once the catalog
        //! names an asset at its path other than the one that failed (which is listened to for its reload).
        bool m_shaderMissing = false;
        VQ::Data::AssetId m_failedShaderId;
        VQ::RHI::Viewport m_viewport = VQ::RHI::Viewport(0, 0, 0, 0);
        VQ::RHI::Scissor m_scissor;
        std::shared_ptr<ImageAttachmentCopy> m_imageAttachmentCopy;
        VQ::Vector2 m_position = VQ::Vector2(0.0f, 0.6f);
        VQ::Vector2 m_size = VQ::Vector2(0.4f, 0.4f);
        bool m_keepAspectRatio = true;
    };
} // namespace VQ::RPI

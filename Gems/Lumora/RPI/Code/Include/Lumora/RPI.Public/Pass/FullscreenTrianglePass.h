#pragma once
// A render pass that draws one triangle covering its whole output with one
// shader: three vertices and no buffers, placed by the vertex shader.
// Viewport and scissor follow the output's size every frame and shrink with
// the mip level rendered into. Made only through Create, which the pass
// factory registers by class name.

#include <Lumora/RPI.Public/Pass/PassDescriptor.h>
#include <Lumora/RPI.Public/Pass/RenderPass.h>
#include <Lumora/RPI.Public/PipelineState.h>
#include <Lumora/RPI.Public/Shader/Shader.h>
#include <Lumora/RPI.Public/Shader/ShaderReloadNotificationBus.h>

#include <Lumora/RHI.Reflect/Scissor.h>
#include <Lumora/RHI.Reflect/Viewport.h>
#include <Lumora/RHI/DrawItem.h>
#include <Lumora/RHI/GeometryView.h>

namespace VQ::RPI
{
    class FullscreenTrianglePass
        : public RenderPass
        , private ShaderReloadNotificationBus::Handler
    {
    public:
        VQ_RTTI(FullscreenTrianglePass, "{145FB7E7-FC26-4CBF-96CD-E2CA92A69F83}", RenderPass)
        VQ_CLASS_ALLOCATOR(FullscreenTrianglePass, VQ::SystemAllocator)

        static Ptr<FullscreenTrianglePass> Create(const PassDescriptor& descriptor);
        ~FullscreenTrianglePass() override;

        VQ::Data::Instance<Shader> GetShader() const { return m_shader; }
        const VQ::RHI::Viewport& GetViewport() const { return m_viewportState; }
        const VQ::RHI::Scissor& GetScissor() const { return m_scissorState; }
        const VQ::RHI::DrawItem& GetDrawItem() const { return m_item; }

        void UpdateShaderOptions(const ShaderOptionList& shaderOptions);
        void UpdateShaderOptions(const ShaderVariantId& shaderVariantId);

        // ScopeProducer
        void SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph) override;
        void CompileResources(const VQ::RHI::FrameGraphCompileContext& context) override;

    protected:
        explicit FullscreenTrianglePass(const PassDescriptor& descriptor);

        void LoadShader();
        void UpdateShaderOptionsCommon();
        void UpdateSrgs();
        void BuildDrawItem();

        void InitializeInternal() override;
        void FrameBeginInternal(FramePrepareParams params) override;
        void BuildCommandListInternal(const VQ::RHI::FrameGraphExecuteContext& context) override;

        // ShaderReloadNotifications
        void OnShaderReinitialized(const Shader& shader) override;
        void OnShaderAssetReinitialized(const VQ::Data::Asset<ShaderAsset>& shaderAsset) override;
        void OnShaderVariantReinitialized(const ShaderVariant& shaderVariant) override;

        VQ::RHI::Viewport m_viewportState;
        VQ::RHI::Scissor m_scissorState;
        VQ::Data::Instance<Shader> m_shader;
        PipelineStateForDraw m_pipelineStateForDraw;
        VQ::RHI::DrawItem m_item;
        VQ::RHI::GeometryView m_geometryView;
        uint32_t m_stencilRef = 0;
        Ptr<ShaderResourceGroup> m_drawShaderResourceGroup;
        PassDescriptor m_passDescriptor;
    };
} // namespace VQ::RPI

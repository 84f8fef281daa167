#pragma once
// A render pass whose scope dispatches rays once per frame. It compiles a
// ray-tracing pipeline state from the shaders its pass data names (ray
// generation, miss, closest hit, a closest hit for procedural geometry, and
// an intersection shader per procedural geometry type of the scene), keeps a
// shader table over the scene's geometry, and binds the ray-tracing global
// group (its pass group, slot 0), and, when the ray generation shader has
// them, the material-extension (3), ray-tracing scene (1), view (5) and scene
// (6) groups. The dispatch covers fixed thread counts, the size of an image
// slot, or arguments the GPU reads from a buffer slot of usage Indirect.
//
// Everything it traces comes from the scene's ray-tracing feature; without
// one the pass is disabled. On a machine without ray tracing it disables
// itself at construction. The pipeline state is rebuilt when one of the five
// shaders reloads and when the scene's procedural geometry types change; the
// shader table whenever the scene's ray-tracing revision changes; both when
// another ray-tracing feature replaces the scene's last one. A pass
// without pass data or pipeline state never dispatches. Made only through
// Create.

#include <RayTracing/RayTracingPassData.h>

#include <Lumora/RPI.Public/Pass/RenderPass.h>
#include <Lumora/RPI.Public/Shader/Shader.h>
#include <Lumora/RPI.Public/Shader/ShaderReloadNotificationBus.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>

#include <Lumora/RHI.Reflect/ShaderInputNameIndex.h>
#include <Lumora/RHI/DispatchRaysIndirectBuffer.h>
#include <Lumora/RHI/DispatchRaysItem.h>
#include <Lumora/RHI/IndirectBufferSignature.h>
#include <Lumora/RHI/IndirectBufferView.h>
#include <Lumora/RHI/PipelineState.h>
#include <Lumora/RHI/RayTracingBufferPools.h>
#include <Lumora/RHI/RayTracingPipelineState.h>
#include <Lumora/RHI/RayTracingShaderTable.h>

#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::Render
{
    class RayTracingFeatureProcessorInterface;

    class RayTracingPass
        : public VQ::RPI::RenderPass
        , private VQ::RPI::ShaderReloadNotificationBus::MultiHandler
    {
    public:
        VQ_RTTI(RayTracingPass, "{7A68A36E-956A-4258-93FE-38686042C4D9}", VQ::RPI::RenderPass)
        VQ_CLASS_ALLOCATOR(RayTracingPass, VQ::SystemAllocator)

        static VQ::RPI::Ptr<RayTracingPass> Create(const VQ::RPI::PassDescriptor& descriptor);
        ~RayTracingPass() override;

        //! Also false without a pipeline, a scene or the scene's ray-tracing feature.
        bool IsEnabled() const override;

        const VQ::RHI::DispatchRaysItem& GetDispatchRaysItem() const { return m_dispatchRaysItem; }
        const VQ::RHI::RayTracingPipelineState* GetRayTracingPipelineState() const { return m_rayTracingPipelineState.get(); }
        const VQ::RHI::RayTracingShaderTable* GetRayTracingShaderTable() const { return m_rayTracingShaderTable.get(); }
        const VQ::RHI::DispatchRaysIndirectBuffer* GetDispatchRaysIndirectBuffer() const { return m_dispatchRaysIndirectBuffer.get(); }
        const VQ::RPI::Ptr<VQ::RPI::ShaderResourceGroup>& GetMaterialExtensionSrg() const { return m_materialExtensionSrg; }

        // ScopeProducer
        void SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph) override;
        void CompileResources(const VQ::RHI::FrameGraphCompileContext& context) override;

    protected:
        explicit RayTracingPass(const VQ::RPI::PassDescriptor& descriptor);

        // Pass
        void BuildInternal() override;
        void FrameBeginInternal(FramePrepareParams params) override;
        void FrameEndInternal() override;

        // RenderPass
        void BuildCommandListInternal(const VQ::RHI::FrameGraphExecuteContext& context) override;

        // ShaderReloadNotifications: each rebuilds the pipeline state.
        void OnShaderReinitialized(const VQ::RPI::Shader& shader) override;
        void OnShaderAssetReinitialized(const VQ::Data::Asset<VQ::RPI::ShaderAsset>& shaderAsset) override;
        void OnShaderVariantReinitialized(const VQ::RPI::ShaderVariant& shaderVariant) override;

    private:
        //! One shader of the pipeline state and the roles it provides; roles it does not provide stay empty.
        struct RTShaderLib
        {
            VQ::Data::AssetId m_shaderAssetId;
            VQ::Data::Instance<VQ::RPI::Shader> m_shader;
            VQ::RHI::PipelineStateDescriptorForRayTracing m_pipelineStateDescriptor;
            VQ::Name m_rayGenerationShaderName;
            VQ::Name m_missShaderName;
            VQ::Name m_closestHitShaderName;
            VQ::Name m_closestHitProceduralShaderName;
        };
        static constexpr size_t MaxShaderLibraries = 4;
        using RTShaderLibs = VQStd::vector<RTShaderLib>;

        void CreatePipelineState();
        //! The library of the reference's shader, made on first use; null, after the report, when it cannot be loaded.
        RTShaderLib* FindOrAddShaderLibrary(RTShaderLibs& libraries, const VQ::RPI::AssetReference& reference, const VQ::Name& supervariantName);
        void ConnectReloads();
        void BuildIndirectDispatch();
        void BuildFullscreenDispatch();
        void CompileDispatchArguments(const VQ::RHI::FrameGraphCompileContext& context);
        void CompileShaderTable(RayTracingFeatureProcessorInterface& featureProcessor);
        void CompileShaderResourceGroups(const VQ::RHI::FrameGraphCompileContext& context, RayTracingFeatureProcessorInterface& featureProcessor);
        RayTracingFeatureProcessorInterface* GetRayTracingFeatureProcessor() const;

        VQ::RPI::PassDescriptor m_passDescriptor;
        const RayTracingPassData* m_passData = nullptr;

        VQ::Name m_fullscreenSizeSourceSlotName;
        bool m_fullscreenDispatch = false;
        VQ::RPI::PassAttachmentBinding* m_fullscreenSizeSourceBinding = nullptr;

        bool m_indirectDispatch = false;
        VQ::Name m_indirectDispatchBufferSlotName;
        VQ::RPI::PassAttachmentBinding* m_indirectDispatchBufferBinding = nullptr;
        VQ::RHI::Ptr<VQ::RHI::IndirectBufferSignature> m_indirectDispatchBufferSignature;
        VQ::RHI::IndirectBufferView m_indirectDispatchBufferView;
        VQ::RHI::Ptr<VQ::RHI::DispatchRaysIndirectBuffer> m_dispatchRaysIndirectBuffer;

        uint32_t m_rayTracingRevision = 0xFFFFFFFFu;
        //! Set whenever a shader table is built: the indirect buffer holds the records of the table it was built from.
        bool m_dispatchRaysIndirectBufferStale = true;
        uint32_t m_proceduralGeometryTypeRevision = 0;
        //! The pools of the feature processor the pipeline state and the shader table were built for.
        VQ::RHI::ConstPtr<VQ::RHI::RayTracingBufferPools> m_featureProcessorBufferPools;

        VQ::Data::Instance<VQ::RPI::Shader> m_rayGenerationShader;
        VQ::Data::Instance<VQ::RPI::Shader> m_missShader;
        VQ::Data::Instance<VQ::RPI::Shader> m_hitShader;
        VQ::Data::Instance<VQ::RPI::Shader> m_hitProceduralShader;
        // Never loaded: the fifth shader is only watched for reloads.
        VQ::Data::Instance<VQ::RPI::Shader> m_reloadWatchedShader;

        VQ::RHI::Ptr<VQ::RHI::RayTracingPipelineState> m_rayTracingPipelineState;
        VQ::RHI::ConstPtr<VQ::RHI::PipelineState> m_globalPipelineState;
        VQ::RHI::Ptr<VQ::RHI::RayTracingShaderTable> m_rayTracingShaderTable;

        VQStd::vector<const VQ::RHI::ShaderResourceGroup*> m_frameSrgs;
        bool m_requiresViewSrg = false;
        bool m_requiresSceneSrg = false;
        bool m_requiresRayTracingSceneSrg = false;
        bool m_requiresMaterialExtensionSrg = false;
        VQ::RPI::Ptr<VQ::RPI::ShaderResourceGroup> m_materialExtensionSrg;

        float m_maxRayLength = 1e27f;
        VQ::RHI::ShaderInputNameIndex m_maxRayLengthInputIndex = "m_maxRayLength";
        VQ::RHI::ShaderInputNameIndex m_fallbackPbrMaterialExtIndex = "m_fallbackPBRMaterialExt";

        VQ::RHI::DispatchRaysItem m_dispatchRaysItem;
        //! The dispatch item holds arguments set by this frame's compile.
        bool m_dispatchArgumentsCompiled = false;
    };
} // namespace VQ::Render

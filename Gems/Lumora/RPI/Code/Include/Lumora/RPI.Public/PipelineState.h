#pragma once
// A pipeline state for draws, built from three sources in a fixed division of
// labour: the shader variant gives the stages, the layout and the shader's
// render states; the output (a scene's draw list or a render pass) gives the
// render-attachment configuration and the multisample state; the caller
// gives the input stream layout and an overlay of render states. Finalize
// asks the shader for the matching RHI pipeline state.
//
// It follows hot reload of its shader, the shader's asset and its selected
// variant: the descriptor is configured again and, when the object had been
// finalised, finalised again at once.
//
// Lifecycle: unconfigured -> Init (dirty) -> output set (dirty) -> edits of
// the input layout or overlay (dirty) -> Finalize (clean). Any edit or variant
// change makes it dirty again. Shutdown returns to unconfigured.
//
// No lock: reloads arrive on the thread that reloads the shader, and the owner
// must not edit the object concurrently.

#include <Lumora/RPI.Public/Shader/Shader.h>
#include <Lumora/RPI.Public/Shader/ShaderReloadNotificationBus.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantKey.h>

#include <Lumora/RHI/DrawListTag.h>
#include <Lumora/RHI/PipelineState.h>
#include <Lumora/RHI/PipelineStateDescriptor.h>
#include <Lumora/RHI.Reflect/RenderStates.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <utility>

namespace VQ::RPI
{
    class Scene;
    class RenderPass;

    //! (option name, value name) pairs, applied in order.
    using ShaderOptionList = VQStd::vector<std::pair<VQ::Name, VQ::Name>>;

    //! The variant id of the shader's options with the list applied in order and every other option at its default.
    ShaderVariantId GetShaderVariantIdFromOptions(const Shader& shader, const ShaderOptionList& optionAndValues);

    class PipelineStateForDraw final
        : public VQStd::intrusive_base
        , public ShaderReloadNotificationBus::MultiHandler
    {
    public:
        VQ_CLASS_ALLOCATOR(PipelineStateForDraw, VQ::SystemAllocator)

        PipelineStateForDraw();
        //! Shares the shader and the last acquired state; the copy listens for the shader's reloads on its own.
        PipelineStateForDraw(const PipelineStateForDraw& rhs);
        PipelineStateForDraw& operator=(const PipelineStateForDraw&) = delete;
        ~PipelineStateForDraw() override;

        //! Without a list the root variant (zero id) is selected; with one, options not in it take their defaults.
        void Init(const VQ::Data::Instance<Shader>& shader, const ShaderOptionList* optionAndValues = nullptr);
        void Init(const VQ::Data::Instance<Shader>& shader, const ShaderVariantId& shaderVariantId);

        //! Selects another variant of the same shader; the variant rewrites the descriptor, keeping the output's multisample state.
        void UpdateShaderVaraintId(const ShaderVariantId& shaderVariantId);
        //! Configures the descriptor again from the current variant, keeping the output's multisample state.
        void RefreshShaderVariant();

        //! The output of the pipelines that render the draw list; the null tag stands for the shader's own.
        void SetOutputFromScene(const Scene* scene, RHI::DrawListTag overrideDrawListTag = RHI::DrawListTag());
        void SetOutputFromPass(RenderPass* renderPass);

        //! Does not mark the descriptor dirty: set the output or edit InputStreamLayout in the same step.
        void SetInputStreamLayout(const RHI::InputStreamLayout& inputStreamLayout);
        RHI::InputStreamLayout& InputStreamLayout();
        //! Members set here replace the shader's at Finalize.
        RHI::RenderStates& RenderStatesOverlay();
        //! The overlay as it stands, without marking the descriptor dirty; null while nothing was written to it.
        const RHI::RenderStates* GetRenderStatesOverlay() const { return m_hasOverlay ? &m_renderStatesOverlay : nullptr; }

        const RHI::PipelineStateDescriptorForDraw& ConstDescriptor() const { return m_descriptor; }
        const VQ::Data::Instance<Shader>& GetShader() const { return m_shader; }
        const ShaderVariantId& GetShaderVariantId() const { return m_shaderVariantId; }

        //! Acquires the state when dirty; null before Init, without output, or when the shader cannot make it.
        const RHI::PipelineState* Finalize();
        //! The last acquired state; asserts when the descriptor changed since.
        const RHI::PipelineState* GetRHIPipelineState() const;

        //! Writes the selected variant's key into the group when the variant needs the key fallback.
        bool UpdateSrgVariantFallback(VQ::Data::Instance<ShaderResourceGroup>& srg) const;

        void Shutdown();

    private:
        // ShaderReloadNotifications
        void OnShaderReinitialized(const Shader& shader) override;
        void OnShaderAssetReinitialized(const VQ::Data::Asset<ShaderAsset>& shaderAsset) override;
        void OnShaderVariantReinitialized(const ShaderVariant& shaderVariant) override;

        RHI::PipelineStateDescriptorForDraw m_descriptor;
        RHI::RenderStates m_renderStatesOverlay;
        VQ::Data::Instance<Shader> m_shader;
        const RHI::PipelineState* m_rhiPipelineState = nullptr;
        ShaderVariantId m_shaderVariantId;

        bool m_initDataFromShader : 1;
        bool m_hasOutputData : 1;
        bool m_dirty : 1;
        bool m_useKeyFallback : 1;
        bool m_hasOverlay : 1;
    };
} // namespace VQ::RPI

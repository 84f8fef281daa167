#pragma once
// A render pass whose scope records one compute dispatch per frame: one
// compute shader, the pass resource group, the shader's per-dispatch group
// and one dispatch item. The dispatch covers a fixed number of threads from
// the pass data, the size of an image slot re-read every frame, or group
// counts the GPU reads from a buffer slot of usage Indirect. The shader
// is reloaded when it, its asset or a variant is reinitialised. Made only
// through Create, which the pass factory registers by class name.

#include <Lumora/RPI.Public/Pass/RenderPass.h>
#include <Lumora/RPI.Public/Shader/Shader.h>
#include <Lumora/RPI.Public/Shader/ShaderReloadNotificationBus.h>

#include <Lumora/RHI/DispatchItem.h>
#include <Lumora/RHI/IndirectBufferSignature.h>
#include <Lumora/RHI/IndirectBufferView.h>

#include <functional>

namespace VQ::RPI
{
    class ComputePass
        : public RenderPass
        , private ShaderReloadNotificationBus::Handler
    {
    public:
        VQ_RTTI(ComputePass, "{B69FFAF8-79DB-4480-BA69-7A1431881AB9}", RenderPass)
        VQ_CLASS_ALLOCATOR(ComputePass, VQ::SystemAllocator)

        using ComputeShaderReloadedCallback = std::function<void(ComputePass*)>;

        static Ptr<ComputePass> Create(const PassDescriptor& descriptor);
        ~ComputePass() override;

        //! (Re)creates shader, resource groups, group size and pipeline state.
        void LoadShader(const VQ::Name& supervariantName = VQ::Name());

        //! For direct dispatch; a fullscreen pass overwrites the totals every frame.
        void SetTargetThreadCounts(uint32_t targetThreadCountX, uint32_t targetThreadCountY, uint32_t targetThreadCountZ);
        const VQ::RHI::DispatchItem& GetDispatchItem() const { return m_dispatchItem; }

        Ptr<ShaderResourceGroup> GetShaderResourceGroup() const { return m_shaderResourceGroup; }
        VQ::Data::Instance<Shader> GetShader() const { return m_shader; }
        void SetComputeShaderReloadedCallback(ComputeShaderReloadedCallback callback) { m_computeShaderReloadedCallback = std::move(callback); }

        void UpdateShaderOptions(const ShaderVariantId& shaderVariantId);

        // ScopeProducer
        void CompileResources(const VQ::RHI::FrameGraphCompileContext& context) override;

    protected:
        ComputePass(const PassDescriptor& descriptor, const VQ::Name& supervariantName);

        void BuildInternal() override;
        void BuildCommandListInternal(const VQ::RHI::FrameGraphExecuteContext& context) override;

        // ShaderReloadNotifications: every reload takes the supervariant the pass was made for.
        void OnShaderReinitialized(const Shader& shader) override;
        void OnShaderAssetReinitialized(const VQ::Data::Asset<ShaderAsset>& shaderAsset) override;
        void OnShaderVariantReinitialized(const ShaderVariant& shaderVariant) override;

        virtual void OnShaderReloadedInternal();

    private:
        //! Selects the argument buffer's binding and makes the signature of one dispatch command.
        void BuildIndirectDispatch();
        //! Points the dispatch at this frame's argument buffer.
        void CompileIndirectDispatch(const VQ::RHI::FrameGraphCompileContext& context);

    protected:
        VQ::Data::Instance<Shader> m_shader;
        Ptr<ShaderResourceGroup> m_drawSrg;
        VQ::RHI::DispatchItem m_dispatchItem;
        VQ::Name m_fullscreenSizeSourceSlotName;
        bool m_fullscreenDispatch = false;
        PassAttachmentBinding* m_fullscreenSizeSourceBinding = nullptr;
        bool m_indirectDispatch = false;
        VQ::Name m_indirectDispatchBufferSlotName;
        PassAttachmentBinding* m_indirectDispatchBufferBinding = nullptr;
        VQ::RHI::Ptr<VQ::RHI::IndirectBufferSignature> m_indirectDispatchBufferSignature;
        VQ::RHI::IndirectBufferView m_indirectDispatchBufferView;
        PassDescriptor m_passDescriptor;
        ComputeShaderReloadedCallback m_computeShaderReloadedCallback;
        //! While the callback runs: a reload it causes is not told again, or it would call itself without end.
        bool m_isTellingOfReload = false;

    private:
        //! The supervariant the pass was made for, which its reloads keep.
        VQ::Name m_supervariantName;
    };
} // namespace VQ::RPI

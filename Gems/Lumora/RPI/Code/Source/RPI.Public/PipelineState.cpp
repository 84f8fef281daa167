/*
 * Gathers what a draw needs for its pipeline state and acquires it from the shader on demand. The
 * shader variant, the output taken from a scene or a pass, and the input layout go into one
 * descriptor, while render state overrides are kept apart and merged in at the end. Changes mark
 * the object dirty, and Finalize turns the descriptor into a pipeline state once both a shader and
 * an output are set. The object also listens for reloads of its shader and then configures the
 * descriptor again, finalizing by itself if no change was pending.
 */
#include <Lumora/RPI.Public/Pass/RenderPass.h>
#include <Lumora/RPI.Public/PipelineState.h>
#include <Lumora/RPI.Public/Scene.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    ShaderVariantId GetShaderVariantIdFromOptions(const Shader& shader, const ShaderOptionList& optionAndValues)
    {
        ShaderOptionGroup options = shader.CreateShaderOptionGroup();
        // Gives each option a default first, so the list needs to name just the ones that differ.
        options.SetUnspecifiedToDefaultValues();
        for (const auto& [option, value] : optionAndValues)
        {
            // An unknown option or value is reported by the group; the rest of the list still applies.
            options.SetValue(option, value);
        }
        return options.GetShaderVariantId();
    }

    PipelineStateForDraw::PipelineStateForDraw()
        : m_renderStatesOverlay(RHI::GetInvalidRenderStates())
        , m_initDataFromShader(false)
        , m_hasOutputData(false)
        , m_dirty(false)
        , m_useKeyFallback(true)
        , m_hasOverlay(false)
    {
    }

    PipelineStateForDraw::PipelineStateForDraw(const PipelineStateForDraw& rhs)
        : VQStd::intrusive_base()
        , ShaderReloadNotificationBus::MultiHandler()
        , m_descriptor(rhs.m_descriptor)
        , m_renderStatesOverlay(rhs.m_renderStatesOverlay)
        , m_shader(rhs.m_shader)
        , m_rhiPipelineState(rhs.m_rhiPipelineState)
        , m_shaderVariantId(rhs.m_shaderVariantId)
        , m_initDataFromShader(rhs.m_initDataFromShader)
        , m_hasOutputData(rhs.m_hasOutputData)
        , m_dirty(rhs.m_dirty)
        , m_useKeyFallback(rhs.m_useKeyFallback)
        , m_hasOverlay(rhs.m_hasOverlay)
    {
        if (m_shader)
        {
            // A bus connection is not copied along with the members, so the copy has to connect
            // itself to hear of reloads.
            ShaderReloadNotificationBus::MultiHandler::BusConnect(m_shader->GetAsset().GetId());
        }
    }

    PipelineStateForDraw::~PipelineStateForDraw()
    {
        Shutdown();
    }

    void PipelineStateForDraw::Init(const VQ::Data::Instance<Shader>& shader, const ShaderOptionList* optionAndValues)
    {
        // A null shader is not dereferenced for its options; it goes on to the other overload,
        // which reports it. Without options the variant id is a default one.
        Init(shader, optionAndValues && shader ? GetShaderVariantIdFromOptions(*shader, *optionAndValues) : ShaderVariantId());
    }

    void PipelineStateForDraw::Init(const VQ::Data::Instance<Shader>& shader, const ShaderVariantId& shaderVariantId)
    {
        if (!shader)
        {
            VQ_Assert(false, "PipelineStateForDraw::Init() needs a shader");
            return;
        }
        m_rhiPipelineState = nullptr;
        // Must be set before the variant update, which refuses to work without a shader.
        m_shader = shader;
        UpdateShaderVaraintId(shaderVariantId);
        // Already listening at the id, the object stays where it is: an owner that initialises it again from inside
        // the reload being dispatched (a fullscreen pass does) would otherwise move it behind the other listeners,
        // and the dispatch would refresh it a second time.
        const VQ::Data::AssetId shaderAssetId = m_shader->GetAsset().GetId();
        if (!ShaderReloadNotificationBus::MultiHandler::BusIsConnectedId(shaderAssetId))
        {
            ShaderReloadNotificationBus::MultiHandler::BusDisconnect();
            ShaderReloadNotificationBus::MultiHandler::BusConnect(shaderAssetId);
        }
        m_initDataFromShader = true;
    }

    // Configures the descriptor for another variant of the current shader. The pipeline state
    // itself stays the old one until Finalize is called.
    void PipelineStateForDraw::UpdateShaderVaraintId(const ShaderVariantId& shaderVariantId)
    {
        if (!m_shader)
        {
            VQ_Assert(false, "PipelineStateForDraw::Init() need to be called once before UpdateShaderVaraintId()");
            return;
        }
        m_dirty = true;
        m_shaderVariantId = shaderVariantId;
        const ShaderVariant& variant = m_shader->GetVariant(m_shaderVariantId);
        m_useKeyFallback = variant.UseKeyFallback();
        // As on a refresh, the output decides the multisample state: the variant's render states would give a
        // sample count that need not match the targets the output was set from.
        const RHI::MultisampleState multisampleState = m_descriptor.m_renderStates.m_multisampleState;
        variant.ConfigurePipelineState(m_descriptor, m_shaderVariantId);
        // If the output was set with 4 samples and the variant's states say 1, the descriptor
        // stays at 4. Before an output is set, the variant's value stands until SetOutputFromScene
        // or SetOutputFromPass is called.
        if (m_hasOutputData)
        {
            m_descriptor.m_renderStates.m_multisampleState = multisampleState;
        }
    }

    // Shared by the reload handlers. The variant is fetched again by its id because a reload can
    // change what the shader returns for it.
    void PipelineStateForDraw::RefreshShaderVariant()
    {
        if (!m_shader)
        {
            return;
        }
        const ShaderVariant& variant = m_shader->GetVariant(m_shaderVariantId);
        m_useKeyFallback = variant.UseKeyFallback();
        // The output decides the multisample state, not the shader.
        const RHI::MultisampleState multisampleState = m_descriptor.m_renderStates.m_multisampleState;
        variant.ConfigurePipelineState(m_descriptor, m_shaderVariantId);
        if (m_hasOutputData)
        {
            m_descriptor.m_renderStates.m_multisampleState = multisampleState;
        }
        // A clean object has users who count on its pipeline state being current, so it is
        // finalized at once; setting the flag first gets Finalize past its early return. A dirty
        // object still awaits its owner's Finalize, which will use the refreshed descriptor.
        if (!m_dirty)
        {
            m_dirty = true;
            Finalize();
        }
    }

    void PipelineStateForDraw::SetOutputFromScene(const Scene* scene, RHI::DrawListTag overrideDrawListTag)
    {
        if (!scene)
        {
            VQ_Assert(false, "PipelineStateForDraw::SetOutputFromScene() needs a scene");
            return;
        }
        RHI::DrawListTag drawListTag = overrideDrawListTag;
        // An override tag wins; a null one falls back to the shader's own tag. With neither, the
        // scene is asked with a null tag.
        if (drawListTag.IsNull() && m_shader)
        {
            drawListTag = m_shader->GetDrawListTag();
        }
        // If the scene reports failure, the output counts as unset and Finalize gives null.
        m_hasOutputData = scene->ConfigurePipelineState(drawListTag, m_descriptor);
        m_dirty = true;
    }

    void PipelineStateForDraw::SetOutputFromPass(RenderPass* renderPass)
    {
        if (!renderPass)
        {
            VQ_Assert(false, "PipelineStateForDraw::SetOutputFromPass() needs a pass");
            return;
        }
        m_descriptor.m_renderAttachmentConfiguration = renderPass->GetRenderAttachmentConfiguration();
        m_descriptor.m_renderStates.m_multisampleState = renderPass->GetMultisampleState();
        m_hasOutputData = true;
        m_dirty = true;
    }

    void PipelineStateForDraw::SetInputStreamLayout(const RHI::InputStreamLayout& inputStreamLayout)
    {
        m_descriptor.m_inputStreamLayout = inputStreamLayout;
    }

    // The dirty flag is set when the reference is handed out, not when it is written to. Write
    // through it before the next Finalize, and ask again for later changes.
    RHI::InputStreamLayout& PipelineStateForDraw::InputStreamLayout()
    {
        m_dirty = true;
        return m_descriptor.m_inputStreamLayout;
    }

    // Asking for the overlay is enough to have it merged from then on. As with the input layout,
    // changes belong before the next Finalize.
    RHI::RenderStates& PipelineStateForDraw::RenderStatesOverlay()
    {
        m_hasOverlay = true;
        m_dirty = true;
        return m_renderStatesOverlay;
    }

    const RHI::PipelineState* PipelineStateForDraw::Finalize()
    {
        if (!m_dirty)
        {
            return m_rhiPipelineState;
        }
        VQ_Assert(m_initDataFromShader, "PipelineStateForDraw::Init() need to be called once before Finalize()");
        // Cleared first so that a failed attempt leaves null rather than a state for the old
        // descriptor.
        m_rhiPipelineState = nullptr;
        if (m_initDataFromShader && m_hasOutputData && m_shader)
        {
            // The overlay is merged into a copy, so m_descriptor keeps the shader's own states and
            // a later overlay change starts from those.
            RHI::PipelineStateDescriptorForDraw descriptor = m_descriptor;
            if (m_hasOverlay)
            {
                RHI::MergeStateInto(m_renderStatesOverlay, descriptor.m_renderStates);
            }
            m_rhiPipelineState = m_shader->AcquirePipelineState(descriptor);
        }
        // Cleared even if nothing was acquired, so further calls return null cheaply until a
        // change marks the object dirty again.
        m_dirty = false;
        return m_rhiPipelineState;
    }

    const RHI::PipelineState* PipelineStateForDraw::GetRHIPipelineState() const
    {
        VQ_Assert(!m_dirty, "The descriptor has been modified and Finalize() need to be called before get a proper PipelineState");
        return m_rhiPipelineState;
    }

    // Writes the variant key into the resource group when the variant in use relies on it to
    // select options. The result tells the caller whether the group was changed; a null group
    // gives false.
    bool PipelineStateForDraw::UpdateSrgVariantFallback(VQ::Data::Instance<ShaderResourceGroup>& srg) const
    {
        if (!m_useKeyFallback || !srg)
        {
            return false;
        }
        srg->SetShaderVariantKeyFallbackValue(m_shaderVariantId.m_key);
        return true;
    }

    void PipelineStateForDraw::Shutdown()
    {
        m_descriptor = RHI::PipelineStateDescriptorForDraw();
        m_shader = nullptr;
        m_rhiPipelineState = nullptr;
        m_shaderVariantId.m_key.reset();
        m_shaderVariantId.m_mask.reset();
        m_initDataFromShader = false;
        m_hasOutputData = false;
        // With the flag and the state both cleared, a later Finalize returns null at its early
        // exit instead of asserting over the missing Init.
        m_dirty = false;
        m_useKeyFallback = true;
        ShaderReloadNotificationBus::MultiHandler::BusDisconnect();
    }

    void PipelineStateForDraw::OnShaderReinitialized(const Shader&)
    {
        RefreshShaderVariant();
    }

    void PipelineStateForDraw::OnShaderAssetReinitialized(const VQ::Data::Asset<ShaderAsset>&)
    {
        RefreshShaderVariant();
    }

    void PipelineStateForDraw::OnShaderVariantReinitialized(const ShaderVariant& shaderVariant)
    {
        // A reload of a different variant of the same shader does not concern this object, so its
        // pipeline state stays.
        if (shaderVariant.GetShaderVariantId() == m_shaderVariantId)
        {
            RefreshShaderVariant();
        }
    }
} // namespace VQ::RPI

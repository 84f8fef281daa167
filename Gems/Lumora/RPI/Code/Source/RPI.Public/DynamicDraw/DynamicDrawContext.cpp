#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawContext.h>
#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawInterface.h>
#include <Lumora/RPI.Public/View.h>
#include <Lumora/RPI.Public/Pass/RasterPass.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Scene.h>

#include <Lumora/RHI/MultiDeviceObject.h>
#include <Lumora/RHI.Reflect/InputStreamLayoutBuilder.h>
#include <Lumora/RHI.Reflect/RenderStates.h>

#include <VqCore/Debug/Report.h>

#include <atomic>
#include <cstring>
#include <limits>

namespace VQ::RPI
{
    namespace
    {
        // Each warning is given at most once per run, whichever context meets it.
        std::atomic<bool> s_warnedUseShaderVariant{ false };
        std::atomic<bool> s_warnedSetShaderVariant{ false };
        std::atomic<bool> s_warnedDrawIndexed{ false };
        std::atomic<bool> s_warnedDrawLinear{ false };

        template<class Index>
        bool IndicesNameOnly(const void* indexData, uint32_t indexCount, uint32_t vertexCount)
        {
            for (uint32_t i = 0; i < indexCount; ++i)
            {
                Index index;
                // The caller's array need not be aligned for the index type.
                std::memcpy(&index, static_cast<const char*>(indexData) + size_t(i) * sizeof(Index), sizeof(Index));
                if (index >= vertexCount)
                {
                    VQ_Assert(false, "Failed to draw: index %u names vertex %u of the %u given", i, static_cast<uint32_t>(index), vertexCount);
                    return false;
                }
            }
            return true;
        }

        bool IsIndexFormat(RHI::IndexFormat format)
        {
            if (format == RHI::IndexFormat::Uint16 || format == RHI::IndexFormat::Uint32)
            {
                return true;
            }
            VQ_Assert(false, "Failed to draw: the index format %u names no format of indices", static_cast<uint32_t>(format));
            return false;
        }

        //! The back end reads each vertex an index names from the frame's shared scratch buffer, where one past the
        //! draw's own vertices lies in another draw's data or past the buffer. The format is one of the two.
        bool IndicesNameOnlyTheirVertices(const void* indexData, uint32_t indexCount, RHI::IndexFormat format, uint32_t vertexCount)
        {
            return format == RHI::IndexFormat::Uint16 ? IndicesNameOnly<uint16_t>(indexData, indexCount, vertexCount)
                                                      : IndicesNameOnly<uint32_t>(indexData, indexCount, vertexCount);
        }

        bool Has(DynamicDrawContext::DrawStateOptions options, DynamicDrawContext::DrawStateOptions flag)
        {
            return (static_cast<uint32_t>(options) & static_cast<uint32_t>(flag)) != 0;
        }

        template<class Key, class T>
        void Append(Key& key, const T& value)
        {
            static_assert(sizeof(T) == 4 || sizeof(T) == 16 || sizeof(T) == 44);
            VQ_Assert(key.m_size + sizeof(T) <= Key::Capacity, "the states key has room for every state once");
            std::memcpy(key.m_bytes.data() + key.m_size, &value, sizeof(T));
            key.m_size += static_cast<uint32_t>(sizeof(T));
        }

        constexpr const char* PerContextSrgName = "PerContextSrg";

        //! Calls back with every device item the draw item has, in device order.
        template<class Callback>
        void ForEachDeviceItem(RHI::DrawItem& drawItem, Callback&& callback)
        {
            for (int deviceIndex = 0; deviceIndex < 32; ++deviceIndex)
            {
                if (RHI::DeviceDrawItem* deviceItem = drawItem.GetDeviceDrawItem(deviceIndex))
                {
                    callback(deviceIndex, *deviceItem);
                }
            }
        }
    } // namespace

    bool DynamicDrawContext::StatesKey::operator==(const StatesKey& other) const
    {
        return m_size == other.m_size && std::memcmp(m_bytes.data(), other.m_bytes.data(), m_size) == 0;
    }

    size_t DynamicDrawContext::StatesKeyHash::operator()(const StatesKey& key) const
    {
        return static_cast<size_t>(TypeHash64(key.m_bytes.data(), key.m_size));
    }

    void DynamicDrawContext::MultiStates::UpdateKey(DrawStateOptions options)
    {
        if (!m_isDirty)
        {
            return;
        }
        StatesKey key;
        if (Has(options, DrawStateOptions::PrimitiveType))
        {
            Append(key, m_topology);
        }
        if (Has(options, DrawStateOptions::DepthState))
        {
            Append(key, m_depthState.m_enable);
            Append(key, m_depthState.m_func);
            Append(key, m_depthState.m_writeMask);
        }
        if (Has(options, DrawStateOptions::StencilState))
        {
            static_assert(sizeof(RHI::StencilState) == 11 * 4, "the stencil state is keyed as eleven words");
            Append(key, m_stencilState);
        }
        if (Has(options, DrawStateOptions::FaceCullMode))
        {
            Append(key, m_cullMode);
        }
        if (Has(options, DrawStateOptions::BlendMode))
        {
            // The write mask is part of the pipeline state as much as the blend terms: a draw that changes only
            // the mask needs a state of its own, not the one cached for the first mask.
            Append(key, m_blendState0.m_enable);
            Append(key, m_blendState0.m_writeMask);
            Append(key, m_blendState0.m_blendOp);
            Append(key, m_blendState0.m_blendSource);
            Append(key, m_blendState0.m_blendDest);
            Append(key, m_blendState0.m_blendAlphaOp);
            Append(key, m_blendState0.m_blendAlphaSource);
            Append(key, m_blendState0.m_blendAlphaDest);
        }
        if (Has(options, DrawStateOptions::ShaderVariant))
        {
            Append(key, m_shaderVariantId.m_key);
            Append(key, m_shaderVariantId.m_mask);
        }
        m_key = key;
        m_isDirty = false;
    }

    DynamicDrawContext::~DynamicDrawContext()
    {
        SceneNotificationBus::Handler::BusDisconnect();
    }

    // Configuration ------------------------------------------------------------------------------------------------

    void DynamicDrawContext::InitShader(VQ::Data::Asset<ShaderAsset> shaderAsset)
    {
        InitShader(Shader::FindOrCreate(shaderAsset));
    }

    void DynamicDrawContext::InitShader(VQ::Data::Instance<Shader> shader)
    {
        const bool refused = m_initialized;
        InitShaderWithVariant(shader, nullptr);
        // Only a context that reached a shader can switch variants; a refused call leaves the choice it was made with.
        if (!refused)
        {
            m_supportShaderVariants = m_shader != nullptr;
        }
    }

    void DynamicDrawContext::InitShaderWithVariant(VQ::Data::Asset<ShaderAsset> shaderAsset, const ShaderOptionList* optionAndValues)
    {
        InitShaderWithVariant(Shader::FindOrCreate(shaderAsset), optionAndValues);
    }

    void DynamicDrawContext::InitShaderWithVariant(VQ::Data::Instance<Shader> shader, const ShaderOptionList* optionAndValues)
    {
        // A ready context's draws were built for its configuration: changed now, its vertices would be read at another
        // size, and its pipeline state and draw list no longer the ones it was made ready with.
        if (m_initialized)
        {
            VQ_Assert(false, "Can't call InitShader after context was initialized (EndInit was called)");
            return;
        }
        if (!shader)
        {
            VQ_Error("RPI", false, "Initializing DynamicDrawContext with invalid shader");
            return;
        }
        m_supportShaderVariants = false;
        m_shader = shader;
        m_pipelineState = new PipelineStateForDraw();
        m_ownerOverlay.reset();
        m_pipelineState->Init(m_shader, optionAndValues);
        // The draws are written in the vertex format given before: a new pipeline state without it would read none.
        if (m_vertexLayout)
        {
            m_pipelineState->InputStreamLayout() = *m_vertexLayout;
        }
        // A tag taken from the last shader follows the new one: kept, the new shader's draws would go to the list of
        // passes made for the other. The owner's own tag stays whatever the shader.
        if (!m_drawListTagGiven)
        {
            m_drawListTag = m_shader->GetDrawListTag();
        }
        // A shader given again brings its own group or none: kept, the last shader's group would be bound to the draws of
        // one that does not declare it, and the owner would fill a layout the shader never reads.
        m_srgPerContext = nullptr;
        m_rhiSrgPerContext = nullptr;
        const VQ::Name perContextSrgName(PerContextSrgName);
        if (m_shader->FindShaderResourceGroupLayout(perContextSrgName))
        {
            m_srgPerContext = ShaderResourceGroup::Create(m_shader->GetAsset(), m_shader->GetSupervariantIndex(), perContextSrgName);
            m_rhiSrgPerContext = m_srgPerContext ? m_srgPerContext->GetRHIShaderResourceGroup() : nullptr;
        }
        m_drawSrgLayout = m_shader->FindShaderResourceGroupLayout(0u);
        m_hasShaderVariantKeyFallbackEntry = m_drawSrgLayout && m_drawSrgLayout->HasShaderVariantKeyFallbackEntry();
    }

    void DynamicDrawContext::InitVertexFormat(const VQStd::vector<VertexChannel>& vertexChannels)
    {
        if (m_initialized)
        {
            VQ_Assert(false, "Can't call InitVertexFormat after context was initialized (EndInit was called)");
            return;
        }
        VQ_Assert(m_pipelineState, "Can't call InitVertexFormat before InitShader is called with a valid shader");
        m_perVertexDataSize = 0;
        RHI::InputStreamLayoutBuilder builder;
        RHI::InputStreamLayoutBuilder::BufferDescriptorBuilder* buffer = builder.AddBuffer(RHI::StreamStepFunction::PerVertex, 1);
        for (const VertexChannel& channel : vertexChannels)
        {
            buffer->Channel(channel.m_channel, channel.m_format);
            m_perVertexDataSize += RHI::GetFormatSize(channel.m_format);
        }
        m_vertexLayout = builder.End();
        if (m_pipelineState)
        {
            m_pipelineState->InputStreamLayout() = *m_vertexLayout;
        }
    }

    void DynamicDrawContext::InitDrawListTag(RHI::DrawListTag drawListTag)
    {
        if (m_initialized)
        {
            VQ_Assert(false, "Can't call InitDrawListTag after context was initialized (EndInit was called)");
            return;
        }
        m_drawListTag = drawListTag;
        m_drawListTagGiven = !drawListTag.IsNull();
    }

    void DynamicDrawContext::CustomizePipelineState(const std::function<void(RHI::Ptr<PipelineStateForDraw>)>& updatePipelineState)
    {
        if (m_initialized)
        {
            VQ_Assert(false, "Can't call CustomizePipelineState after context was initialized (EndInit was called)");
            return;
        }
        if (!m_pipelineState)
        {
            VQ_Assert(false, "Can't call CustomizePipelineState before InitShader is called");
            return;
        }
        if (updatePipelineState)
        {
            // What the owner writes now is what a re-initialisation starts from. Forgotten before the owner's code
            // runs: it may drop the last reference to this context.
            m_ownerOverlay.reset();
            updatePipelineState(m_pipelineState);
        }
    }

    void DynamicDrawContext::AddDrawStateOptions(DrawStateOptions options)
    {
        if (m_initialized)
        {
            VQ_Assert(false, "Can't call AddDrawStateOptions after context was initialized (EndInit was called)");
            return;
        }
        m_drawStateOptions = m_drawStateOptions | options;
    }

    void DynamicDrawContext::EndInit()
    {
        m_endInitCalled = true;
        // A context made ready before is ready again only if this run succeeds: a new output that gives no pipeline
        // state must refuse draws, not record them with none.
        m_initialized = false;
        m_rhiPipelineState = nullptr;
        VQ_Warning("RPI", m_pipelineState, "Failed to initialize shader for DynamicDrawContext");
        VQ_Warning("RPI", !m_drawListTag.IsNull(), "DynamicDrawContext doesn't have a valid DrawListTag");
        if (!m_pipelineState || m_drawListTag.IsNull())
        {
            return;
        }

        switch (m_outputScope)
        {
        case DrawScope::Scene:
        case DrawScope::RenderPipeline:
            m_pipelineState->SetOutputFromScene(m_scene, m_drawListTag);
            break;
        case DrawScope::RasterPass:
            m_pipelineState->SetOutputFromPass(m_pass);
            break;
        case DrawScope::None:
            VQ_Assert(false, "DynamicDrawContext need to set output scope before end initialization");
            return;
        }

        // The states below start from the descriptor, so the pipeline state cached for them must not carry what the
        // last draw wrote into the overlay.
        if (m_ownerOverlay)
        {
            m_pipelineState->RenderStatesOverlay() = *m_ownerOverlay;
            m_ownerOverlay.reset();
        }
        m_rhiPipelineState = m_pipelineState->Finalize();
        if (!m_rhiPipelineState)
        {
            VQ_Warning("RPI", false, "Failed to initialize PipelineState for DynamicDrawContext");
            return;
        }
        m_initialized = true;

        // The states a draw starts from are those of the pipeline state just made: the shader's and the output's with
        // what the owner customised over them (the last draw's writes are gone from the overlay). Taken without the
        // owner's part, that state would be cached under states it does not have, and a draw asking for those would
        // be given the owner's instead.
        const RHI::PipelineStateDescriptorForDraw& descriptor = m_pipelineState->ConstDescriptor();
        RHI::RenderStates startStates = descriptor.m_renderStates;
        if (const RHI::RenderStates* overlay = m_pipelineState->GetRenderStatesOverlay())
        {
            RHI::MergeStateInto(*overlay, startStates);
        }
        m_currentStates.m_cullMode = startStates.m_rasterState.m_cullMode;
        m_currentStates.m_topology = descriptor.m_inputStreamLayout.GetTopology();
        m_currentStates.m_depthState = startStates.m_depthStencilState.m_depth;
        m_currentStates.m_stencilState = startStates.m_depthStencilState.m_stencil;
        m_currentStates.m_blendState0 = startStates.m_blendState.m_targets[0];
        m_currentStates.m_shaderVariantId = m_pipelineState->GetShaderVariantId();
        m_currentStates.m_isDirty = true;

        m_currentStates.UpdateKey(m_drawStateOptions);
        m_rhiPipelineState = m_pipelineState->GetRHIPipelineState();
        m_cachedRhiPipelineStates[m_currentStates.m_key] = m_rhiPipelineState;
    }

    // Output -------------------------------------------------------------------------------------------------------

    void DynamicDrawContext::ConnectToScene(Scene* scene)
    {
        // A context moved to another scene listens to that one alone; the handler takes one scene at a time.
        if (!SceneNotificationBus::Handler::BusIsConnectedId(scene->GetId()))
        {
            SceneNotificationBus::Handler::BusDisconnect();
        }
        SceneNotificationBus::Handler::BusConnect(scene->GetId());
    }

    void DynamicDrawContext::SetOutputScope(Scene* scene)
    {
        if (!scene)
        {
            VQ_Assert(false, "SetOutputScope was called with an invalid Scene");
            return;
        }
        m_outputScope = DrawScope::Scene;
        m_drawFilter = RHI::DrawFilterMaskDefaultValue;
        m_scene = scene;
        m_pass = nullptr;
        ConnectToScene(scene);
        ReInit();
    }

    void DynamicDrawContext::SetOutputScope(RenderPipeline* pipeline)
    {
        if (!pipeline)
        {
            return;
        }
        Scene* scene = pipeline->GetScene();
        if (!scene)
        {
            VQ_Error("DynamicDrawContext", false, "SetOutputScope called with a RenderPipeline without adding to a scene");
            return;
        }
        m_outputScope = DrawScope::RenderPipeline;
        m_scene = scene;
        m_pass = nullptr;
        m_drawFilter = pipeline->m_drawFilterMask;
        ConnectToScene(scene);
        ReInit();
    }

    void DynamicDrawContext::SetOutputScope(RasterPass* pass)
    {
        if (!pass)
        {
            VQ_Assert(false, "SetOutputScope was called with an invalid RasterPass");
            return;
        }
        m_outputScope = DrawScope::RasterPass;
        m_drawFilter = RHI::DrawFilterMaskDefaultValue;
        m_scene = nullptr;
        m_pass = pass;
        SceneNotificationBus::Handler::BusDisconnect();
        ReInit();
    }

    void DynamicDrawContext::ReInit()
    {
        if (!m_initialized)
        {
            return;
        }
        VQ_Warning("DynamicDrawContext", m_cachedDrawItems.empty(), "DynamicDrawContext::SetForScene should be called when there is no cached draw data");
        FrameEnd();
        m_cachedRhiPipelineStates.clear();
        EndInit();
    }

    void DynamicDrawContext::OnOutputSceneDestroyed(const Scene* scene)
    {
        if (scene && m_scene == scene)
        {
            DropOutput();
        }
    }

    void DynamicDrawContext::OnOutputPassDestroyed(const RasterPass* pass)
    {
        if (pass && m_pass == pass)
        {
            DropOutput();
        }
    }

    void DynamicDrawContext::DropOutput()
    {
        FrameEnd();
        SceneNotificationBus::Handler::BusDisconnect();
        m_scene = nullptr;
        m_pass = nullptr;
        m_outputScope = DrawScope::None;
        m_initialized = false;
        m_rhiPipelineState = nullptr;
        m_cachedRhiPipelineStates.clear();
    }

    void DynamicDrawContext::OnPipelineStateLookupRebuilt()
    {
        // A context its owner is still configuring is not made ready from here: once ready it refuses the rest of its
        // configuration. One whose own EndInit failed is tried again, as the new lookup may give it a pipeline state.
        if (!m_endInitCalled)
        {
            return;
        }
        m_cachedRhiPipelineStates.clear();
        EndInit();
    }

    // Per-draw states ----------------------------------------------------------------------------------------------

    bool DynamicDrawContext::HasDrawStateOptions(DrawStateOptions options) const
    {
        return (static_cast<uint32_t>(m_drawStateOptions) & static_cast<uint32_t>(options)) != 0;
    }

    bool DynamicDrawContext::Refuses(DrawStateOptions option, const char* warning) const
    {
        if (HasDrawStateOptions(option))
        {
            return false;
        }
        VQ_Warning("RHI", false, "%s", warning);
        return true;
    }

    void DynamicDrawContext::SetDepthState(RHI::DepthState depthState)
    {
        if (!Refuses(DrawStateOptions::DepthState, "Can't set SetDepthState if DrawVariation::DepthState wasn't enabled") &&
            m_currentStates.m_depthState != depthState)
        {
            m_currentStates.m_depthState = depthState;
            m_currentStates.m_isDirty = true;
        }
    }

    void DynamicDrawContext::SetStencilState(RHI::StencilState stencilState)
    {
        if (!Refuses(DrawStateOptions::StencilState, "Can't set SetStencilState if DrawVariation::StencilState wasn't enabled") &&
            m_currentStates.m_stencilState != stencilState)
        {
            m_currentStates.m_stencilState = stencilState;
            m_currentStates.m_isDirty = true;
        }
    }

    void DynamicDrawContext::SetCullMode(RHI::CullMode cullMode)
    {
        if (!Refuses(DrawStateOptions::FaceCullMode, "Can't set CullMode if DrawVariation::FaceCullMode wasn't enabled") &&
            m_currentStates.m_cullMode != cullMode)
        {
            m_currentStates.m_cullMode = cullMode;
            m_currentStates.m_isDirty = true;
        }
    }

    void DynamicDrawContext::SetTarget0BlendState(RHI::TargetBlendState blendState)
    {
        if (!Refuses(DrawStateOptions::BlendMode, "Can't set TargetBlendState if DrawVariation::BlendMode wasn't enabled") &&
            m_currentStates.m_blendState0 != blendState)
        {
            m_currentStates.m_blendState0 = blendState;
            m_currentStates.m_isDirty = true;
        }
    }

    void DynamicDrawContext::SetPrimitiveType(RHI::PrimitiveTopology topology)
    {
        if (!Refuses(DrawStateOptions::PrimitiveType, "Can't set PrimitiveTopology if DrawVariation::PrimitiveType wasn't enabled") &&
            m_currentStates.m_topology != topology)
        {
            m_currentStates.m_topology = topology;
            m_currentStates.m_isDirty = true;
        }
    }

    void DynamicDrawContext::SetShaderVariant(ShaderVariantId shaderVariantId)
    {
        if (!(m_initialized && m_supportShaderVariants))
        {
            if (!s_warnedSetShaderVariant.exchange(true))
            {
                VQ_Warning("DynamicDrawContext", false,
                    "%s DynamicDrawContext is not initialized or unable to support shader variants. Check if it was initialized with "
                    "InitShaderWithVariant.\n",
                    "SetShaderVariant");
            }
            return;
        }
        if (Refuses(DrawStateOptions::ShaderVariant, "Can't set SetShaderVariant if DrawVariation::ShaderVariant wasn't enabled"))
        {
            return;
        }
        if (!(m_currentStates.m_shaderVariantId == shaderVariantId))
        {
            m_currentStates.m_shaderVariantId.m_key = shaderVariantId.m_key;
            m_currentStates.m_shaderVariantId.m_mask = shaderVariantId.m_mask;
            m_currentStates.m_isDirty = true;
        }
    }

    ShaderVariantId DynamicDrawContext::UseShaderVariant(const ShaderOptionList& optionAndValues)
    {
        if (m_initialized && m_supportShaderVariants)
        {
            return GetShaderVariantIdFromOptions(*m_shader, optionAndValues);
        }
        if (!s_warnedUseShaderVariant.exchange(true))
        {
            VQ_Warning("DynamicDrawContext", false,
                "%s DynamicDrawContext is not initialized or unable to support shader variants. Check if it was initialized with "
                "InitShaderWithVariant",
                "UseShaderVariant");
        }
        return ShaderVariantId();
    }

    void DynamicDrawContext::SetScissor(RHI::Scissor scissor)
    {
        m_useScissor = true;
        m_scissor = scissor;
    }

    void DynamicDrawContext::SetViewport(RHI::Viewport viewport)
    {
        m_useViewport = true;
        m_viewport = viewport;
    }

    const RHI::PipelineState* DynamicDrawContext::GetCurrentPipelineState()
    {
        if (!m_currentStates.m_isDirty)
        {
            return m_rhiPipelineState;
        }
        m_currentStates.UpdateKey(m_drawStateOptions);
        if (auto cached = m_cachedRhiPipelineStates.find(m_currentStates.m_key); cached != m_cachedRhiPipelineStates.end())
        {
            m_rhiPipelineState = cached->second;
            return m_rhiPipelineState;
        }
        if (!m_pipelineState)
        {
            return nullptr;
        }

        if (HasDrawStateOptions(DrawStateOptions::PrimitiveType) &&
            m_pipelineState->ConstDescriptor().m_inputStreamLayout.GetTopology() != m_currentStates.m_topology)
        {
            RHI::InputStreamLayout& layout = m_pipelineState->InputStreamLayout();
            layout.SetTopology(m_currentStates.m_topology);
            layout.Finalize();
        }
        if (!m_ownerOverlay &&
            HasDrawStateOptions(DrawStateOptions::DepthState | DrawStateOptions::StencilState | DrawStateOptions::FaceCullMode |
                DrawStateOptions::BlendMode))
        {
            m_ownerOverlay = m_pipelineState->RenderStatesOverlay();
        }
        if (HasDrawStateOptions(DrawStateOptions::DepthState))
        {
            m_pipelineState->RenderStatesOverlay().m_depthStencilState.m_depth = m_currentStates.m_depthState;
        }
        if (HasDrawStateOptions(DrawStateOptions::StencilState))
        {
            m_pipelineState->RenderStatesOverlay().m_depthStencilState.m_stencil = m_currentStates.m_stencilState;
        }
        if (HasDrawStateOptions(DrawStateOptions::FaceCullMode))
        {
            m_pipelineState->RenderStatesOverlay().m_rasterState.m_cullMode = m_currentStates.m_cullMode;
        }
        if (HasDrawStateOptions(DrawStateOptions::BlendMode))
        {
            m_pipelineState->RenderStatesOverlay().m_blendState.m_targets[0] = m_currentStates.m_blendState0;
        }
        if (HasDrawStateOptions(DrawStateOptions::ShaderVariant))
        {
            m_pipelineState->UpdateShaderVaraintId(m_currentStates.m_shaderVariantId);
        }
        m_rhiPipelineState = m_pipelineState->Finalize();
        m_cachedRhiPipelineStates[m_currentStates.m_key] = m_rhiPipelineState;
        return m_rhiPipelineState;
    }

    // Recording ----------------------------------------------------------------------------------------------------

    void DynamicDrawContext::DrawIndexed(const void* vertexData, uint32_t vertexCount, const void* indexData, uint32_t indexCount,
        RHI::IndexFormat indexFormat, VQ::Data::Instance<ShaderResourceGroup> drawSrg)
    {
        RecordDraw(vertexData, vertexCount, indexData, indexCount, indexFormat, drawSrg, true);
    }

    void DynamicDrawContext::DrawLinear(const void* vertexData, uint32_t vertexCount, VQ::Data::Instance<ShaderResourceGroup> drawSrg)
    {
        RecordDraw(vertexData, vertexCount, nullptr, 0, RHI::IndexFormat::Uint16, drawSrg, false);
    }

    void DynamicDrawContext::RecordDraw(const void* vertexData, uint32_t vertexCount, const void* indexData, uint32_t indexCount,
        RHI::IndexFormat indexFormat, const VQ::Data::Instance<ShaderResourceGroup>& drawSrg, bool indexed)
    {
        if (!m_initialized)
        {
            std::atomic<bool>& warned = indexed ? s_warnedDrawIndexed : s_warnedDrawLinear;
            if (!warned.exchange(true))
            {
                VQ_Warning("DynamicDrawContext", false, "%s This function has been disabled because of failed initialization.\n",
                    indexed ? "DrawIndexed" : "DrawLinear");
            }
            return;
        }
        if (m_systemStopped)
        {
            if (!m_warnedSystemStopped)
            {
                m_warnedSystemStopped = true;
                VQ_Warning("DynamicDrawContext", false, "The dynamic draw system that made this context has stopped; it takes no more draws.");
            }
            return;
        }
        if (m_drawFinalized)
        {
            VQ_Assert(false, "Can't add draw calls after draw data was finalized");
            return;
        }
        if (m_drawSrgLayout && !drawSrg)
        {
            VQ_Assert(false, "drawSrg need to be provided since the shader requires it");
            return;
        }
        if (indexed && (vertexCount == 0 || !vertexData || !indexData || indexCount == 0))
        {
            VQ_Assert(false, "Failed to draw due to invalid index or vertex data");
            return;
        }
        if (!indexed && (vertexCount == 0 || !vertexData))
        {
            VQ_Assert(false, "Failed to draw due to invalid vertex data");
            return;
        }
        // A vertex of no bytes takes no scratch space, so the back end would read all of them, at a stride of 0, from
        // where the next draw's data goes.
        if (m_perVertexDataSize == 0)
        {
            VQ_Assert(false, "Failed to draw: the vertex format gives vertices of 0 bytes");
            return;
        }
        if (indexed && !IsIndexFormat(indexFormat))
        {
            return;
        }
        DynamicDrawInterface* dynamicDraw = DynamicDrawInterface::Get();
        if (!dynamicDraw)
        {
            return;
        }
        // Counted in 64 bits: a count whose bytes do not fit the allocator's 32-bit sizes cannot be served, as a
        // buffer too small for them cannot, and is dropped the same way rather than wrapped to a few bytes.
        const uint64_t vertexBytes = static_cast<uint64_t>(vertexCount) * m_perVertexDataSize;
        const uint64_t indexBytes = indexed ? static_cast<uint64_t>(indexCount) * RHI::GetIndexFormatSize(indexFormat) : 0;
        constexpr uint64_t MaxBytes = std::numeric_limits<uint32_t>::max();
        if (vertexBytes > MaxBytes || indexBytes > MaxBytes)
        {
            return;
        }
        if (indexed && !IndicesNameOnlyTheirVertices(indexData, indexCount, indexFormat, vertexCount))
        {
            return;
        }
        RHI::Ptr<DynamicBuffer> vertexBuffer = dynamicDraw->GetDynamicBuffer(static_cast<uint32_t>(vertexBytes), 4);
        if (!vertexBuffer)
        {
            return;
        }
        RHI::Ptr<DynamicBuffer> indexBuffer;
        if (indexed)
        {
            indexBuffer = dynamicDraw->GetDynamicBuffer(static_cast<uint32_t>(indexBytes), 4);
            if (!indexBuffer)
            {
                return;
            }
        }

        const int deviceCount = RHI::MultiDeviceObject::GetDeviceCount();
        const RHI::MultiDevice::DeviceMask allDevices = deviceCount >= 32 ? 0xFFFFFFFFu : ((1u << deviceCount) - 1u);
        RHI::DrawItem drawItem(0xFFFFFFFFu);
        RHI::GeometryView geometryView(allDevices);
        if (indexed)
        {
            geometryView.SetDrawArguments(RHI::DrawIndexed(indexCount, 0, 0));
        }
        else
        {
            geometryView.SetDrawArguments(RHI::DrawLinear(vertexCount, 0));
        }
        vertexBuffer->Write(vertexData, static_cast<uint32_t>(vertexBytes));
        geometryView.AddStreamBufferView(vertexBuffer->GetStreamBufferView(m_perVertexDataSize));
        if (indexed)
        {
            indexBuffer->Write(indexData, static_cast<uint32_t>(indexBytes));
            geometryView.SetIndexBufferView(indexBuffer->GetIndexBufferView(indexFormat));
        }

        const RHI::PipelineState* pipelineState = GetCurrentPipelineState();
        ForEachDeviceItem(drawItem,
            [&](int deviceIndex, RHI::DeviceDrawItem& deviceItem)
            {
                deviceItem.m_streamIndices.Reset();
                for (std::size_t stream = 0; stream < geometryView.GetStreamBufferViews().size(); ++stream)
                {
                    deviceItem.m_streamIndices.AddIndex(static_cast<uint8_t>(stream));
                }
                deviceItem.m_pipelineState = pipelineState ? pipelineState->GetDevicePipelineState(deviceIndex).get() : nullptr;
                if (drawSrg && drawSrg->GetRHIShaderResourceGroup())
                {
                    deviceItem.m_uniqueShaderResourceGroup = drawSrg->GetRHIShaderResourceGroup()->GetDeviceShaderResourceGroup(deviceIndex).get();
                }
                // The rectangles themselves are the draw's own, bound with its geometry view in FinalizeDrawList: the
                // context's would give every draw of the frame the last rectangle set.
                deviceItem.m_scissorsCount = m_useScissor ? 1 : 0;
                deviceItem.m_viewportsCount = m_useViewport ? 1 : 0;
                if (indexed)
                {
                    deviceItem.m_stencilRef = m_stencilRef;
                }
            });
        if (m_rhiSrgPerContext)
        {
            const RHI::ShaderResourceGroup* shared[] = { m_rhiSrgPerContext };
            drawItem.SetShaderResourceGroups(shared);
        }

        m_cachedGeometryViews.push_back(std::move(geometryView));
        DrawItemInfo& info = m_cachedDrawItems.emplace_back(std::move(drawItem));
        info.m_sortKey = m_sortKey;
        // Held at the largest key: past it the next key wrapped round to the smallest, and the draws an owner recorded
        // after asking for the last place were drawn first.
        if (m_sortKey < std::numeric_limits<DrawItemSortKey>::max())
        {
            ++m_sortKey;
        }
        info.m_geometryViewIndex = static_cast<uint32_t>(m_cachedGeometryViews.size() - 1);
        info.m_scissor = m_scissor;
        info.m_viewport = m_viewport;
        info.m_drawSrg = drawSrg;
    }

    VQ::Data::Instance<ShaderResourceGroup> DynamicDrawContext::NewDrawSrg()
    {
        // Without a system no frame end resets the pool's position: every call would add a group for a draw that is
        // refused anyway.
        if (!m_drawSrgLayout || m_systemStopped)
        {
            return nullptr;
        }
        VQ::Data::Instance<ShaderResourceGroup> drawSrg;
        if (m_nextDrawSrgIdx == m_cachedDrawSrg.size())
        {
            drawSrg = ShaderResourceGroup::Create(m_shader->GetAsset(), m_shader->GetSupervariantIndex(), m_drawSrgLayout->GetName());
            m_cachedDrawSrg.push_back(drawSrg);
        }
        else if (m_nextDrawSrgIdx < m_cachedDrawSrg.size())
        {
            // A place whose group could not be made is tried again: kept empty, its draw would be refused every frame.
            VQ::Data::Instance<ShaderResourceGroup>& pooled = m_cachedDrawSrg[m_nextDrawSrgIdx];
            if (!pooled)
            {
                pooled = ShaderResourceGroup::Create(m_shader->GetAsset(), m_shader->GetSupervariantIndex(), m_drawSrgLayout->GetName());
            }
            drawSrg = pooled;
        }
        else
        {
            VQ_Assert(false, "Unexpected next draw srg index");
        }
        ++m_nextDrawSrgIdx;
        if (drawSrg && m_hasShaderVariantKeyFallbackEntry)
        {
            if (m_supportShaderVariants)
            {
                drawSrg->SetShaderVariantKeyFallbackValue(m_currentStates.m_shaderVariantId.m_key);
            }
            else if (m_pipelineState)
            {
                m_pipelineState->UpdateSrgVariantFallback(drawSrg);
            }
        }
        return drawSrg;
    }

    void DynamicDrawContext::FinalizeDrawList()
    {
        if (m_drawFinalized)
        {
            return;
        }
        VQ_Assert(m_cachedDrawList.empty(), "m_cachedDrawList should be cleared ine the end of last frame ");
        // Geometry views and rectangles are bound only now: their vectors may have moved while draws were recorded.
        for (DrawItemInfo& info : m_cachedDrawItems)
        {
            if (info.m_geometryViewIndex != 0xFFFFFFFFu)
            {
                const RHI::GeometryView& geometryView = m_cachedGeometryViews[info.m_geometryViewIndex];
                ForEachDeviceItem(info.m_drawItem,
                    [&geometryView](int deviceIndex, RHI::DeviceDrawItem& deviceItem)
                    { deviceItem.m_geometryView = geometryView.GetDeviceGeometryView(deviceIndex); });
            }
            ForEachDeviceItem(info.m_drawItem,
                [&info](int, RHI::DeviceDrawItem& deviceItem)
                {
                    deviceItem.m_scissors = deviceItem.m_scissorsCount != 0 ? &info.m_scissor : nullptr;
                    deviceItem.m_viewports = deviceItem.m_viewportsCount != 0 ? &info.m_viewport : nullptr;
                });
            m_cachedDrawList.push_back({ &info.m_drawItem, info.m_sortKey, m_drawFilter, 0.0f });
        }
        m_drawFinalized = true;
    }

    void DynamicDrawContext::SubmitDrawList(const std::shared_ptr<View>& view)
    {
        if (!m_initialized || m_outputScope == DrawScope::RasterPass || !view || !view->HasDrawListTag(m_drawListTag))
        {
            return;
        }
        for (const RHI::DrawItemProperties& properties : m_cachedDrawList)
        {
            view->AddDrawItem(m_drawListTag, properties);
        }
    }

    void DynamicDrawContext::OnSystemStopped()
    {
        FrameEnd();
        m_systemStopped = true;
    }

    void DynamicDrawContext::FrameEnd()
    {
        m_sortKey = 0;
        m_cachedDrawItems.clear();
        m_cachedGeometryViews.clear();
        m_cachedDrawList.clear();
        m_nextDrawSrgIdx = 0;
        m_drawFinalized = false;
        for (const VQ::Data::Instance<ShaderResourceGroup>& srg : m_cachedDrawSrg)
        {
            if (srg)
            {
                srg->ResetViews();
            }
        }
    }
} // namespace VQ::RPI

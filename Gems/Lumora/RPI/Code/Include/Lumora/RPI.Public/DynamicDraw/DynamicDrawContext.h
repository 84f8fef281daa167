#pragma once
// The immediate-mode drawing object of the renderer pipeline. A feature
// (debug geometry, user-interface overlays) configures one once: shader,
// vertex format, draw list tag, which render states may vary from draw to
// draw, and where its output goes (a scene, a render pipeline or a raster
// pass); EndInit then makes it ready. Per-draw state changes cost nothing
// until the next draw, which looks the state combination up by a 64-bit hash
// in a cache of RHI pipeline states; a new combination is built once through
// the context's one PipelineStateForDraw.
//
// Configuration calls after EndInit still take effect but assert. A context
// whose shader is missing, whose tag is null or whose pipeline state cannot be
// acquired never becomes ready. A new output scope, or a rebuilt
// pipeline-state lookup of the output scene, runs EndInit again with an empty
// cache.
//
// Used from one thread at a time, the one that records its draws; the scene
// notification arrives on the thread that rebuilds the scene's lookup.

#include <Lumora/RPI.Public/PipelineState.h>
#include <Lumora/RPI.Public/SceneBus.h>
#include <Lumora/RPI.Public/Shader/Shader.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>

#include <Lumora/RHI/DrawItem.h>
#include <Lumora/RHI/DrawListTag.h>
#include <Lumora/RHI/GeometryView.h>
#include <Lumora/RHI/IndexBufferView.h>
#include <Lumora/RHI/PipelineState.h>
#include <Lumora/RHI.Reflect/InputStreamLayout.h>
#include <Lumora/RHI.Reflect/RenderStates.h>
#include <Lumora/RHI.Reflect/Scissor.h>
#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>
#include <Lumora/RHI.Reflect/Viewport.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/Utils/TypeHash.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace VQ::RPI
{
    class Scene;
    class RenderPipeline;
    class RasterPass;
    class View;

    class DynamicDrawContext final
        : public VQStd::intrusive_base
        , public SceneNotificationBus::Handler
    {
    public:
        VQ_RTTI(DynamicDrawContext, "{9F3B1C2E-7D4A-4B85-A6E0-2C5D8F1B3A74}")
        VQ_CLASS_ALLOCATOR(DynamicDrawContext, VQ::SystemAllocator)

        //! The states that may change from draw to draw.
        enum class DrawStateOptions : uint32_t
        {
            PrimitiveType = 1,
            DepthState = 2,
            StencilState = 4,
            FaceCullMode = 8,
            BlendMode = 16,
            ShaderVariant = 32
        };

        //! One vertex attribute: its semantic name, as the input-layout builder reads it, and its format.
        struct VertexChannel
        {
            VertexChannel() = default;
            VertexChannel(std::string channel, RHI::Format format)
                : m_channel(std::move(channel))
                , m_format(format)
            {
            }
            std::string m_channel;
            RHI::Format m_format = RHI::Format::Unknown;
        };

        enum class DrawScope : uint32_t
        {
            None = 0,
            Scene = 1,
            RenderPipeline = 2,
            RasterPass = 3
        };

        using DrawItemSortKey = int64_t;

        DynamicDrawContext() = default;
        ~DynamicDrawContext() override;
        DynamicDrawContext(const DynamicDrawContext&) = delete;
        DynamicDrawContext& operator=(const DynamicDrawContext&) = delete;

        // Configuration, before EndInit ------------------------------------------------------------------------

        //! Per-draw shader variants are allowed; the pipeline state starts from the root variant.
        void InitShader(VQ::Data::Asset<ShaderAsset> shaderAsset);
        void InitShader(VQ::Data::Instance<Shader> shader);
        //! The one variant the options select; per-draw variants are refused.
        void InitShaderWithVariant(VQ::Data::Asset<ShaderAsset> shaderAsset, const ShaderOptionList* optionAndValues);
        void InitShaderWithVariant(VQ::Data::Instance<Shader> shader, const ShaderOptionList* optionAndValues);
        //! One interleaved vertex of the channels in order.
        void InitVertexFormat(const VQStd::vector<VertexChannel>& vertexChannels);
        //! Wins over the shader's tag, whichever is given first.
        void InitDrawListTag(RHI::DrawListTag drawListTag);
        void CustomizePipelineState(const std::function<void(RHI::Ptr<PipelineStateForDraw>)>& updatePipelineState);
        void AddDrawStateOptions(DrawStateOptions options);
        void EndInit();

        // Output ------------------------------------------------------------------------------------------------

        void SetOutputScope(Scene* scene);
        void SetOutputScope(RenderPipeline* pipeline);
        void SetOutputScope(RasterPass* pass);
        //! Rebuilds an initialised context for its current output, dropping this frame's draws.
        void ReInit();

        // Per-draw states ---------------------------------------------------------------------------------------

        void SetDepthState(RHI::DepthState depthState);
        void SetStencilState(RHI::StencilState stencilState);
        void SetCullMode(RHI::CullMode cullMode);
        void SetTarget0BlendState(RHI::TargetBlendState blendState);
        void SetPrimitiveType(RHI::PrimitiveTopology topology);
        void SetShaderVariant(ShaderVariantId shaderVariantId);
        //! The variant id of the options (unspecified ones at their defaults); changes no state of the context.
        ShaderVariantId UseShaderVariant(const ShaderOptionList& optionAndValues);
        void SetScissor(RHI::Scissor scissor);
        void UnsetScissor() { m_useScissor = false; }
        void SetViewport(RHI::Viewport viewport);
        void UnsetViewport() { m_useViewport = false; }
        void SetStencilReference(uint8_t stencilRef) { m_stencilRef = stencilRef; }
        uint8_t GetStencilReference() const { return m_stencilRef; }
        void SetSortKey(DrawItemSortKey key) { m_sortKey = key; }
        DrawItemSortKey GetSortKey() const { return m_sortKey; }

        // Queries -----------------------------------------------------------------------------------------------

        bool IsReady() const { return m_initialized; }
        //! True when any of the flags is enabled.
        bool HasDrawStateOptions(DrawStateOptions options) const;
        uint32_t GetPerVertexDataSize() const { return m_perVertexDataSize; }
        bool IsVertexSizeValid(uint32_t vertexSize) const { return vertexSize == m_perVertexDataSize; }
        RHI::DrawListTag GetDrawListTag() const { return m_drawListTag; }
        VQ::Data::Instance<Shader> GetShader() const { return m_shader; }
        VQ::Data::Instance<ShaderResourceGroup> GetPerContextSrg() const { return m_srgPerContext; }
        DrawScope GetOutputScope() const { return m_outputScope; }
        RHI::DrawFilterMask GetDrawFilter() const { return m_drawFilter; }

        //! The pipeline state of the current states, built and cached on first use of a combination.
        const RHI::PipelineState* GetCurrentPipelineState();

        // Recording, every frame ------------------------------------------------------------------------------

        //! Copies vertex count x GetPerVertexDataSize bytes and the indices into this frame's scratch buffers and records
        //! one draw with the current states. Refused (reported) before EndInit, after FinalizeDrawList, without the draw
        //! group the shader needs, or without data; dropped silently when the frame's scratch memory is used up.
        void DrawIndexed(const void* vertexData, uint32_t vertexCount, const void* indexData, uint32_t indexCount,
            RHI::IndexFormat indexFormat, VQ::Data::Instance<ShaderResourceGroup> drawSrg = nullptr);
        //! As DrawIndexed without indices; the stencil reference is not applied.
        void DrawLinear(const void* vertexData, uint32_t vertexCount, VQ::Data::Instance<ShaderResourceGroup> drawSrg = nullptr);
        //! A per-draw group for the next draw, from a pool reused in the same order every frame; null without a draw group
        //! layout, and once the system that made the context has stopped.
        VQ::Data::Instance<ShaderResourceGroup> NewDrawSrg();

        //! Builds the frame's draw list once; no draw may be added afterwards this frame.
        void FinalizeDrawList();
        //! Adds the frame's draw list to the view, when the view renders the context's draw list and the output is no raster pass.
        void SubmitDrawList(const std::shared_ptr<View>& view);
        std::span<const RHI::DrawItemProperties> GetDrawList() const { return m_cachedDrawList; }
        Scene* GetOutputScene() const { return m_scene; }
        RasterPass* GetOutputPass() const { return m_pass; }

        //! Clears the frame's draws; the per-draw group pool stays.
        void FrameEnd();
        //! The output scene or pass is being destroyed: its draws go, and the context is no longer ready. A new one
        //! may later take the address, so the context must not go on naming it.
        void OnOutputSceneDestroyed(const Scene* scene);
        void OnOutputPassDestroyed(const RasterPass* pass);
        //! The system that made the context stopped and let it go: its frame ends, and it takes no more draws.
        void OnSystemStopped();

    private:
        //! The bytes of the states a context's options enable, in a fixed order: the pipeline cache's key. Keys
        //! are compared whole on a hit, so two combinations whose hashes collide never share a pipeline state.
        struct StatesKey
        {
            //! Room for every state at once: topology, depth, stencil, cull mode, blend and shader variant.
            static constexpr uint32_t Capacity = 128;
            std::array<u8, Capacity> m_bytes{};
            uint32_t m_size = 0;

            bool operator==(const StatesKey& other) const;
        };
        struct StatesKeyHash
        {
            size_t operator()(const StatesKey& key) const;
        };

        struct MultiStates
        {
            RHI::CullMode m_cullMode = RHI::CullMode::Back;
            RHI::DepthState m_depthState;
            RHI::StencilState m_stencilState;
            RHI::PrimitiveTopology m_topology = RHI::PrimitiveTopology::TriangleList;
            RHI::TargetBlendState m_blendState0;
            ShaderVariantId m_shaderVariantId;
            StatesKey m_key;
            bool m_isDirty = false;

            //! Keys only the states the options enable; an empty key when none is.
            void UpdateKey(DrawStateOptions options);
        };

        struct DrawItemInfo
        {
            explicit DrawItemInfo(RHI::DrawItem&& drawItem)
                : m_drawItem(std::move(drawItem))
            {
            }
            RHI::DrawItem m_drawItem;
            DrawItemSortKey m_sortKey = 0;
            uint32_t m_geometryViewIndex = 0xFFFFFFFFu;
            //! The rectangles of the draw's recording, which its device items point at once the list is final.
            RHI::Scissor m_scissor;
            RHI::Viewport m_viewport;
            //! The draw group its device items bind: the caller's reference may go before the frame's draws do.
            VQ::Data::Instance<ShaderResourceGroup> m_drawSrg;
        };

        // SceneNotification
        void OnPipelineStateLookupRebuilt() override;

        bool Refuses(DrawStateOptions option, const char* warning) const;
        //! The draw's vertices in a new geometry view; false when refused or out of scratch memory.
        void RecordDraw(const void* vertexData, uint32_t vertexCount, const void* indexData, uint32_t indexCount, RHI::IndexFormat indexFormat,
            const VQ::Data::Instance<ShaderResourceGroup>& drawSrg, bool indexed);
        void ConnectToScene(Scene* scene);
        void DropOutput();

        MultiStates m_currentStates;
        bool m_useScissor = false;
        RHI::Scissor m_scissor;
        bool m_useViewport = false;
        RHI::Viewport m_viewport;
        uint8_t m_stencilRef = 0;
        VQStd::unordered_map<StatesKey, const RHI::PipelineState*, StatesKeyHash> m_cachedRhiPipelineStates;
        const RHI::PipelineState* m_rhiPipelineState = nullptr;
        RHI::Ptr<PipelineStateForDraw> m_pipelineState;
        //! The builder's overlay as the owner left it, before draws wrote their states into it.
        std::optional<RHI::RenderStates> m_ownerOverlay;
        VQ::Data::Instance<ShaderResourceGroup> m_srgPerContext;
        RHI::ShaderResourceGroup* m_rhiSrgPerContext = nullptr;
        uint32_t m_perVertexDataSize = 0;
        //! The layout of m_perVertexDataSize-byte vertices last given, which every pipeline state of the context reads.
        std::optional<RHI::InputStreamLayout> m_vertexLayout;
        //! Owned by the shader's asset, which m_shader keeps alive.
        const RHI::ShaderResourceGroupLayout* m_drawSrgLayout = nullptr;
        bool m_hasShaderVariantKeyFallbackEntry = false;
        DrawStateOptions m_drawStateOptions = DrawStateOptions{ 0 };
        RHI::DrawListTag m_drawListTag;
        //! The tag was given by the owner, not taken from a shader.
        bool m_drawListTagGiven = false;
        Scene* m_scene = nullptr;
        RasterPass* m_pass = nullptr;
        DrawScope m_outputScope = DrawScope::None;
        RHI::DrawFilterMask m_drawFilter = RHI::DrawFilterMaskDefaultValue;
        VQStd::vector<RHI::GeometryView> m_cachedGeometryViews;
        VQStd::vector<VQ::Data::Instance<ShaderResourceGroup>> m_cachedDrawSrg;
        uint32_t m_nextDrawSrgIdx = 0;
        VQStd::vector<DrawItemInfo> m_cachedDrawItems;
        VQStd::vector<RHI::DrawItemProperties> m_cachedDrawList;
        bool m_supportShaderVariants = false;
        VQ::Data::Instance<Shader> m_shader;
        bool m_initialized = false;
        //! The owner has ended the configuration (EndInit ran, whether or not it succeeded).
        bool m_endInitCalled = false;
        DrawItemSortKey m_sortKey = 0;
        bool m_drawFinalized = false;
        //! No system ends this context's frames any more, so draws recorded into it would never be let go.
        bool m_systemStopped = false;
        bool m_warnedSystemStopped = false;
    };

    inline DynamicDrawContext::DrawStateOptions operator|(DynamicDrawContext::DrawStateOptions a, DynamicDrawContext::DrawStateOptions b)
    {
        return static_cast<DynamicDrawContext::DrawStateOptions>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
    }
} // namespace VQ::RPI

#pragma once
// A render pass that draws Dear ImGui into the attachments its template gives
// it. Every pass owns one ImGui context, made on its first initialisation,
// and shares one font-atlas texture with every other ImGui pass of the
// process. Two tick handlers end the previous ImGui frame before input runs
// (order 0) and begin the next one after it (order 750), so tick handlers of
// higher order draw into the new frame. Each frame the context's draw data,
// and draw data other code queues with RenderImguiDrawData, go to one
// per-frame vertex and index buffer and become one draw per ImGui command.
//
// Main thread only, like every pass; BuildCommandListInternal may run on a
// frame-graph worker and only reads the recorded draws. Every operation that
// touches the context makes it current and restores the previous context on
// every way out. A pass whose shader resource group could not be made keeps
// its context but records and binds nothing.

#include <ImGui/ImGuiDrawRecording.h>
#include <ImGui/ImGuiPassData.h>

#include <Lumora/RPI.Public/Buffer/Buffer.h>
#include <Lumora/RPI.Public/Image/StreamingImage.h>
#include <Lumora/RPI.Public/Pass/RenderPass.h>
#include <Lumora/RPI.Public/PipelineState.h>
#include <Lumora/RPI.Public/Shader/Shader.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>

#include <Lumora/RHI/GeometryView.h>
#include <Lumora/RHI/IndexBufferView.h>
#include <Lumora/RHI/StreamBufferView.h>
#include <Lumora/RHI.Reflect/Scissor.h>
#include <Lumora/RHI.Reflect/ShaderInputNameIndex.h>
#include <Lumora/RHI.Reflect/Viewport.h>

#include <VqFramework/Input/Events/InputChannelEventListener.h>
#include <VqFramework/Input/Events/InputTextEventListener.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/std/containers.h>

#include <imgui.h>

#include <array>

namespace VQ::Render
{
    class ImGuiPass
        : public VQ::RPI::RenderPass
        , public VqFramework::InputChannelEventListener
        , public VqFramework::InputTextEventListener
    {
    public:
        VQ_RTTI(ImGuiPass, "{44EC7CFB-860B-40C8-922D-D54F971E049F}", VQ::RPI::RenderPass)
        VQ_CLASS_ALLOCATOR(ImGuiPass, VQ::SystemAllocator)

        //! Both input listeners serve at this priority.
        static constexpr VQ::s32 InputPriority = 0x4FFFFFFA;
        static constexpr const char* ShaderPath = "Shaders/imgui/imgui.vqshader";
        static constexpr const char* FontAtlasName = "ImGuiFontAtlas";

        //! One recorded draw: its geometry (arguments and buffer views) and its scissor.
        struct DrawInfo
        {
            explicit DrawInfo(VQ::RHI::MultiDevice::DeviceMask deviceMask)
                : m_geometryView(deviceMask)
            {
            }
            VQ::RHI::GeometryView m_geometryView;
            VQ::RHI::DrawInstanceArguments m_instanceArguments;
            VQ::RHI::Scissor m_scissor;
        };

        class TickHandlerFrameStart : public VQ::TickBus::Handler
        {
        public:
            explicit TickHandlerFrameStart(ImGuiPass& imGuiPass);
            ~TickHandlerFrameStart() override { BusDisconnect(); }
            int GetTickOrder() override { return 750; }
            void OnTick(float deltaTime, VQ::ScriptTimePoint time) override;

        private:
            ImGuiPass& m_imGuiPass;
        };

        class TickHandlerFrameEnd : public VQ::TickBus::Handler
        {
        public:
            explicit TickHandlerFrameEnd(ImGuiPass& imGuiPass);
            ~TickHandlerFrameEnd() override { BusDisconnect(); }
            int GetTickOrder() override { return 0; }
            void OnTick(float deltaTime, VQ::ScriptTimePoint time) override;

        private:
            ImGuiPass& m_imGuiPass;
        };

        //! The pass factory's creator of this pass class.
        static VQ::RPI::Ptr<ImGuiPass> Create(const VQ::RPI::PassDescriptor& descriptor);

        ~ImGuiPass() override;

        //! Null before the first initialisation.
        ImGuiContext* GetContext() { return m_imguiContext; }

        //! Whether the pass registered itself as a default pass (it does so once, at its first initialisation), and
        //! its place among the passes that did: a system component that starts later finds them again in that order.
        bool IsDefaultImGuiPass() const { return m_isDefaultImGuiPass; }
        uint64_t GetDefaultPassOrder() const { return m_defaultPassOrder; }

        //! Queues a copy of the record (not of its draw lists, which must stay valid until the next compile) for
        //! the frame being made: what no compile took is dropped when the next frame starts.
        void RenderImguiDrawData(const ImDrawData& drawData);

        //! This frame's recorded draws.
        const VQStd::vector<DrawInfo>& GetDrawInfos() const { return m_drawInfos[m_currentDrawInfo]; }
        //! The font texture shared by every ImGui pass; null when it could not be made.
        const VQ::Data::Instance<VQ::RPI::StreamingImage>& GetFontAtlas() const { return m_fontAtlas; }
        const VQ::RHI::Viewport& GetViewport() const { return m_viewportState; }
        //! The group the shader reads the textures and the projection from; null when it could not be made.
        const VQ::Data::Instance<VQ::RPI::ShaderResourceGroup>& GetShaderResourceGroup() const { return m_resourceGroup; }

        // Input listeners
        bool OnInputTextEventFiltered(const VQStd::string& textUTF8) override;
        bool OnInputChannelEventFiltered(const VqFramework::InputChannel& inputChannel) override;

        // ScopeProducer
        void SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph) override;
        void CompileResources(const VQ::RHI::FrameGraphCompileContext& context) override;

    protected:
        explicit ImGuiPass(const VQ::RPI::PassDescriptor& descriptor);

        // Pass
        void InitializeInternal() override;
        void FrameBeginInternal(FramePrepareParams params) override;
        // RenderPass
        void BuildCommandListInternal(const VQ::RHI::FrameGraphExecuteContext& context) override;

    private:
        void InitializeImGui();
        //! Everything the shader gives: its group, the font texture, the instance buffer, and then the first frame and
        //! input. Stops at the first part that is missing and leaves the group unset.
        void InitializeShaderResources();
        //! Uploads the queued draw data; the number of draw commands, 0 when there is nothing to draw.
        uint32_t UpdateImGuiResources();
        //! Binds the font texture, reusing the one another pass made.
        void InitializeFontAtlas();
        //! Whether input reaches this pass: it is enabled and draws in a scene.
        bool TakesInput() const;

        ImGuiContext* m_imguiContext = nullptr;
        TickHandlerFrameStart m_tickHandlerFrameStart;
        TickHandlerFrameEnd m_tickHandlerFrameEnd;
        VQ::RHI::Ptr<VQ::RPI::PipelineStateForDraw> m_pipelineState;
        VQ::Data::Instance<VQ::RPI::Shader> m_shader;
        VQ::Data::Instance<VQ::RPI::ShaderResourceGroup> m_resourceGroup;
        VQ::RHI::ShaderInputNameIndex m_texturesIndex = "m_textures";
        VQ::RHI::ShaderInputNameIndex m_projectionMatrixIndex = "m_projectionMatrix";
        VQ::RHI::Viewport m_viewportState{ 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f };
        VQ::RHI::IndexBufferView m_indexBufferView;
        std::array<VQ::RHI::StreamBufferView, 2> m_streamBufferViews;
        std::array<VQStd::vector<DrawInfo>, 2> m_drawInfos;
        uint8_t m_currentDrawInfo = 0;
        VQ::Data::Instance<VQ::RPI::StreamingImage> m_fontAtlas;
        VQStd::vector<ImDrawData> m_drawData;
        bool m_isDefaultImGuiPass = false;
        uint64_t m_defaultPassOrder = 0;
        bool m_requestedAsDefaultImguiPass = false;
        float m_lastFrameMouseWheel = 0.0f;
        //! The modifier keys held now, one bit per key (see ImGuiInput::ApplyChannelEvent).
        uint8_t m_heldModifierKeys = 0;
        uint32_t m_viewportWidth = 0;
        uint32_t m_viewportHeight = 0;
        ImGuiTextureSlots m_textureSlots;
        VQ::Data::Instance<VQ::RPI::Buffer> m_instanceBuffer;
        VQ::RHI::StreamBufferView m_instanceBufferView;
        VQ::RPI::StreamingImage* m_fontTextureId = nullptr;
        bool m_initialized = false;
        //! This frame's draw data is in this frame's buffers.
        bool m_drawDataUploaded = false;
    };
} // namespace VQ::Render

#include <ImGui/ImGuiPass.h>

#include <ImGui/ImGuiContextScope.h>
#include <ImGui/ImGuiDrawRecording.h>
#include <ImGui/ImGuiPassInput.h>
#include <ImGui/ImGuiSystemBus.h>

#include <Lumora/RPI.Public/Buffer/BufferSystemInterface.h>
#include <Lumora/RPI.Public/DynamicDraw/DynamicBuffer.h>
#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawInterface.h>
#include <Lumora/RPI.Public/Image/ImageSystemInterface.h>
#include <Lumora/RPI.Public/Image/StreamingImagePool.h>
#include <Lumora/RPI.Public/Pass/PassUtils.h>
#include <Lumora/RPI.Public/PipelineUtils.h>
#include <Lumora/RPI.Public/RenderPipeline.h>

#include <Lumora/RHI/CommandList.h>
#include <Lumora/RHI/DrawItem.h>
#include <Lumora/RHI/FrameGraphExecuteContext.h>
#include <Lumora/RHI/FrameGraphInterface.h>
#include <Lumora/RHI.Reflect/InputStreamLayoutBuilder.h>

#include <VqFramework/Input/Buses/InputDeviceRequestBus.h>
#include <VqFramework/Input/Devices/Gamepad/InputDeviceGamepad.h>
#include <VqFramework/Input/Devices/InputDevice.h>
#include <VqFramework/Input/Devices/Touch/InputDeviceTouch.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Matrix4x4.h>

#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace VQ::Render
{
    namespace
    {
        //! The pixels between two viewport edges; 0 for an extent that is negative, not a number or past 32 bits,
        //! whose conversion to an integer would be undefined.
        uint32_t ViewportExtent(float minimum, float maximum)
        {
            const float extent = maximum - minimum;
            constexpr float Limit = 4294967296.0f; // 2^32, exactly a float
            return extent >= 0.0f && extent < Limit ? static_cast<uint32_t>(extent) : 0u;
        }

        constexpr const char* Window = "ImGuiPass";
        constexpr uint32_t VertexSize = sizeof(ImDrawVert);
        constexpr uint32_t IndexSize = sizeof(ImDrawIdx);
        static_assert(VertexSize == 20 && IndexSize == 2, "the ImGui shader reads 20-byte vertices and 16-bit indices");
        constexpr uint32_t InstanceCount = 16;
        constexpr uint32_t SrgBindingSlot = 4;

        bool IsDeviceSupported(const VqFramework::InputDeviceId& id)
        {
            const VqFramework::InputDevice* device = VqFramework::InputDeviceRequests::FindInputDevice(id);
            return device && device->IsSupported();
        }

        //! Copies bytes into every device's mapping of the dynamic buffer, at the offset.
        //! The font texture another pass made, or null. An image made from CPU data is filed under the instance id
        //! of the image asset built for it (whose asset id is the given one), not under the given id itself, so
        //! the name alone does not find it: the asset, alive while its image is, leads to the image.
        VQ::Data::Instance<VQ::RPI::StreamingImage> FindSharedFontAtlas()
        {
            if (!VQ::Data::InstanceDatabase<VQ::RPI::StreamingImage>::IsReady())
            {
                return nullptr;
            }
            auto& images = VQ::Data::InstanceDatabase<VQ::RPI::StreamingImage>::Instance();
            if (VQ::Data::Instance<VQ::RPI::StreamingImage> image = images.Find(VQ::Data::InstanceId::CreateName(ImGuiPass::FontAtlasName)))
            {
                return image;
            }
            if (!VQ::Data::AssetManager::IsReady())
            {
                return nullptr;
            }
            const VQ::Data::Asset<VQ::Data::AssetData> asset = VQ::Data::AssetManager::Instance().FindAsset(
                VQ::Data::AssetId(VQ::Uuid::CreateName(ImGuiPass::FontAtlasName), 0), VQ::Data::AssetLoadBehavior::NoLoad);
            if (!asset.GetData())
            {
                return nullptr;
            }
            return images.Find(VQ::Data::InstanceId::CreateFromAsset(asset));
        }

        void WriteAt(const VQ::RPI::DynamicBuffer& buffer, uint32_t offset, const void* data, uint32_t byteCount)
        {
            for (const auto& [device, address] : buffer.GetBufferAddress())
            {
                (void)device;
                std::memcpy(static_cast<uint8_t*>(address) + offset, data, byteCount);
            }
        }
    } // namespace

    ImGuiPass::TickHandlerFrameStart::TickHandlerFrameStart(ImGuiPass& imGuiPass)
        : m_imGuiPass(imGuiPass)
    {
        BusConnect();
    }

    void ImGuiPass::TickHandlerFrameStart::OnTick(float deltaTime, VQ::ScriptTimePoint)
    {
        // Before the first initialisation there is no context to begin a frame in.
        if (!m_imGuiPass.m_imguiContext)
        {
            return;
        }
        ImGuiContextScope scope(m_imGuiPass.m_imguiContext);
        // Without a font atlas (initialisation stopped early) ImGui cannot begin a frame.
        if (!ImGui::GetIO().Fonts->IsBuilt())
        {
            return;
        }
        // A pass initialised within this tick, after its frame end, began its first frame then: that is this tick's
        // frame, and a second begin would abort in ImGui.
        if (!m_imGuiPass.m_imguiContext->WithinFrameScope)
        {
            ImGui::NewFrame();
        }
        // After NewFrame: the frame that starts now runs with the delta time of the tick before it. A delta time that is
        // not a positive finite number (a paused clock ticks with 0) keeps the last one: ImGui aborts the next frame
        // otherwise.
        if (deltaTime > 0.0f && std::isfinite(deltaTime))
        {
            ImGui::GetIO().DeltaTime = deltaTime;
        }
    }

    ImGuiPass::TickHandlerFrameEnd::TickHandlerFrameEnd(ImGuiPass& imGuiPass)
        : m_imGuiPass(imGuiPass)
    {
        BusConnect();
    }

    void ImGuiPass::TickHandlerFrameEnd::OnTick(float, VQ::ScriptTimePoint)
    {
        // Draw data is handed in for one frame, and its lists are gone after it: what that frame's compile did not
        // take (the pass was disabled, or its pipeline not rendered) would otherwise be drawn from freed lists later.
        m_imGuiPass.m_drawData.clear();
        if (!m_imGuiPass.m_imguiContext)
        {
            return;
        }
        ImGuiContextScope scope(m_imGuiPass.m_imguiContext);
        // A pass whose initialisation stopped early never began a frame: there is none to end until the next start.
        if (m_imGuiPass.m_imguiContext->WithinFrameScope)
        {
            ImGui::EndFrame();
        }
    }

    VQ::RPI::Ptr<ImGuiPass> ImGuiPass::Create(const VQ::RPI::PassDescriptor& descriptor)
    {
        return new ImGuiPass(descriptor);
    }

    ImGuiPass::ImGuiPass(const VQ::RPI::PassDescriptor& descriptor)
        : VQ::RPI::RenderPass(descriptor)
        , VqFramework::InputChannelEventListener(InputPriority)
        , VqFramework::InputTextEventListener(InputPriority)
        , m_tickHandlerFrameStart(*this)
        , m_tickHandlerFrameEnd(*this)
    {
        if (const ImGuiPassData* data = VQ::RPI::PassUtils::GetPassData<ImGuiPassData>(descriptor))
        {
            m_requestedAsDefaultImguiPass = data->m_isDefaultPass;
        }
    }

    ImGuiPass::~ImGuiPass()
    {
        if (m_initialized)
        {
            // Also when the pass is no default pass: its context may have been made active by its place in the
            // hierarchy, and must not stay on the active stack once it is destroyed.
            ImGuiSystemRequestBus::Broadcast(&ImGuiSystemRequests::RemoveDefaultImGuiPass, this);
            ImGuiContext* previous = ImGui::GetCurrentContext();
            ImGui::SetCurrentContext(m_imguiContext);
            ImGui::DestroyContext(m_imguiContext);
            ImGui::SetCurrentContext(previous == m_imguiContext ? nullptr : previous);
            m_imguiContext = nullptr;
            VqFramework::InputTextEventListener::Disconnect();
            VqFramework::InputChannelEventListener::Disconnect();
        }
        m_instanceBuffer = nullptr;
        m_fontAtlas = nullptr;
        m_drawInfos = {};
        m_drawData.clear();
        m_textureSlots.Clear();
        m_shader = nullptr;
        m_resourceGroup = nullptr;
        m_pipelineState = nullptr;
        m_tickHandlerFrameStart.BusDisconnect();
        m_tickHandlerFrameEnd.BusDisconnect();
    }

    void ImGuiPass::RenderImguiDrawData(const ImDrawData& drawData)
    {
        m_drawData.push_back(drawData);
    }

    void ImGuiPass::InitializeInternal()
    {
        VQ::RPI::RenderPass::InitializeInternal();
        if (!m_initialized)
        {
            InitializeImGui();
            m_initialized = true;
        }
        else if (!m_resourceGroup)
        {
            // The shader was missing or unusable the last time: once it arrives, the pass draws without a new context.
            ImGuiContextScope scope(m_imguiContext);
            InitializeShaderResources();
        }
        // Every time: a rebuilt pass picks up new attachment formats without a second context.
        if (m_pipelineState && m_shader)
        {
            m_pipelineState->SetOutputFromPass(this);
            m_pipelineState->Finalize();
        }
    }

    void ImGuiPass::InitializeImGui()
    {
        if (m_requestedAsDefaultImguiPass)
        {
            static std::atomic<uint64_t> registrations{ 0 };
            m_isDefaultImGuiPass = true;
            m_defaultPassOrder = ++registrations;
            ImGuiSystemRequestBus::Broadcast(&ImGuiSystemRequests::PushDefaultImGuiPass, this);
        }

        ImGuiContextScope scope(nullptr);
        m_imguiContext = ImGui::CreateContext();
        ImGui::StyleColorsDark();

        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        for (int key = 0; key < ImGuiInput::KeyCount; ++key)
        {
            io.KeyMap[key] = key;
        }
        if (IsDeviceSupported(VqFramework::InputDeviceTouch::Id))
        {
            io.ConfigFlags |= ImGuiConfigFlags_IsTouchScreen;
        }
        if (IsDeviceSupported(VqFramework::InputDeviceGamepad::IdForIndex0))
        {
            io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
            io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
        }
        io.DisplaySize = ImVec2(1920.0f, 1080.0f);
        // Every draw is offset by its command's first vertex: with 16-bit indices ImGui can then split a list of
        // more than 65536 vertices instead of aborting when it renders one.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;

        m_pipelineState = new VQ::RPI::PipelineStateForDraw;
        VQ::RHI::InputStreamLayoutBuilder layoutBuilder;
        layoutBuilder.AddBuffer(VQ::RHI::StreamStepFunction::PerVertex, 1)
            ->Channel("POSITION", VQ::RHI::Format::R32G32_FLOAT)
            ->Channel("UV", VQ::RHI::Format::R32G32_FLOAT)
            ->Channel("COLOR", VQ::RHI::Format::R8G8B8A8_UNORM);
        layoutBuilder.AddBuffer(VQ::RHI::StreamStepFunction::PerInstance, 1)->Channel("INSTANCE_DATA", VQ::RHI::Format::R32_UINT);
        m_pipelineState->SetInputStreamLayout(layoutBuilder.End());

        InitializeShaderResources();
    }

    void ImGuiPass::InitializeShaderResources()
    {
        m_shader = VQ::RPI::LoadCriticalShader(ShaderPath);
        if (m_shader)
        {
            m_pipelineState->Init(m_shader);
        }

        const VQ::RHI::ShaderResourceGroupLayout* layout = m_shader ? m_shader->FindShaderResourceGroupLayout(SrgBindingSlot) : nullptr;
        if (!layout)
        {
            VQ_Error(Window, false, "Failed to get shader resource group layout");
            return;
        }
        m_resourceGroup = VQ::RPI::ShaderResourceGroup::Create(m_shader->GetAsset(), m_shader->GetSupervariantIndex(), layout->GetName());
        if (!m_resourceGroup)
        {
            VQ_Error(Window, false, "Failed to create shader resource group");
            return;
        }

        InitializeFontAtlas();

        const uint32_t instanceData[InstanceCount] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
        if (auto* bufferSystem = VQ::RPI::BufferSystemInterface::Get())
        {
            VQ::RPI::CommonBufferDescriptor descriptor;
            descriptor.m_bufferName = "InstanceBuffer";
            descriptor.m_isUniqueName = false;
            descriptor.m_poolType = VQ::RPI::CommonBufferPoolType::StaticInputAssembly;
            descriptor.m_elementSize = sizeof(uint32_t);
            descriptor.m_byteCount = sizeof(instanceData);
            descriptor.m_bufferData = instanceData;
            m_instanceBuffer = bufferSystem->CreateBufferFromCommonPool(descriptor);
        }
        if (m_instanceBuffer && m_instanceBuffer->GetRHIBuffer())
        {
            m_instanceBufferView = VQ::RHI::StreamBufferView(*m_instanceBuffer->GetRHIBuffer(), 0, sizeof(instanceData), sizeof(uint32_t));
        }

        ImGui::NewFrame();
        VqFramework::InputChannelEventListener::Connect();
        VqFramework::InputTextEventListener::Connect();
    }

    void ImGuiPass::InitializeFontAtlas()
    {
        ImGuiIO& io = ImGui::GetIO();
        m_fontAtlas = FindSharedFontAtlas();
        if (m_fontAtlas)
        {
            // The shared texture was made from the default font: give this atlas the same layout.
            io.Fonts->AddFontDefault();
            io.Fonts->Build();
        }
        else
        {
            unsigned char* pixels = nullptr;
            int width = 0;
            int height = 0;
            io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
            auto* imageSystem = VQ::RPI::ImageSystemInterface::Get();
            if (imageSystem && imageSystem->GetSystemStreamingPool() && pixels)
            {
                const VQ::RHI::Size size(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1);
                m_fontAtlas = VQ::RPI::StreamingImage::CreateFromCpuData(*imageSystem->GetSystemStreamingPool(), VQ::RHI::ImageDimension::Image2D,
                    size, VQ::RHI::Format::R8G8B8A8_UNORM_SRGB, pixels, static_cast<size_t>(width) * height * 4, VQ::Uuid::CreateName(FontAtlasName));
            }
            if (!m_fontAtlas)
            {
                VQ_Error(Window, false, "Failed to initialize the ImGui font image!");
            }
        }
        VQ::Data::Instance<VQ::RPI::Image> fontImage(m_fontAtlas.get());
        m_resourceGroup->SetImage(m_texturesIndex, fontImage, 0);
        io.Fonts->TexID = static_cast<ImTextureID>(m_fontAtlas.get());
        m_fontTextureId = m_fontAtlas.get();
    }

    void ImGuiPass::FrameBeginInternal(FramePrepareParams params)
    {
        {
            ImGuiContextScope scope(m_imguiContext);
            const VQ::RHI::Viewport& viewport = params.m_viewportState;
            m_viewportWidth = ViewportExtent(viewport.m_minX, viewport.m_maxX);
            m_viewportHeight = ViewportExtent(viewport.m_minY, viewport.m_maxY);
            if (m_imguiContext)
            {
                ImGui::GetIO().DisplaySize = ImVec2(std::max(1.0f, static_cast<float>(m_viewportWidth)), std::max(1.0f, static_cast<float>(m_viewportHeight)));
            }
            const float w = static_cast<float>(m_viewportWidth);
            const float h = static_cast<float>(m_viewportHeight);
            const VQ::Matrix4x4 projection = VQ::Matrix4x4::CreateFromRows(VQ::Vector4(2.0f / w, 0.0f, 0.0f, -1.0f),
                VQ::Vector4(0.0f, -2.0f / h, 0.0f, 1.0f), VQ::Vector4(0.0f, 0.0f, 0.5f, 0.5f), VQ::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
            if (m_resourceGroup)
            {
                const VQ::RHI::ShaderInputConstantIndex index = m_resourceGroup->FindShaderInputConstantIndex(VQ::Name("m_projectionMatrix"));
                if (index.IsValid())
                {
                    m_resourceGroup->SetConstantMatrixRows(index, projection, 4);
                }
            }
            m_viewportState = viewport;
        }
        VQ::RPI::RenderPass::FrameBeginInternal(params);
    }

    void ImGuiPass::SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph)
    {
        VQ::RPI::RenderPass::SetupFrameGraphDependencies(frameGraph);
        uint32_t drawCount = 0;
        m_drawDataUploaded = false;
        if (m_imguiContext)
        {
            ImGuiContextScope scope(m_imguiContext);
            // ImGui can only render a frame it began (rendering ends it); a pass whose set-up stopped early never
            // begins one, and then has its queued draw data only.
            const ImGuiContext& context = *m_imguiContext;
            if (ImGui::GetIO().Fonts->IsBuilt() && (context.WithinFrameScope || context.FrameCountEnded == context.FrameCount))
            {
                ImGui::Render();
            }
            drawCount = UpdateImGuiResources();
        }
        frameGraph.SetEstimatedItemCount(drawCount);
        // The other list still holds the previous frame's draws, which may be in flight.
        m_currentDrawInfo = static_cast<uint8_t>(1 - m_currentDrawInfo);
        m_drawInfos[m_currentDrawInfo].clear();
        m_drawInfos[m_currentDrawInfo].reserve(drawCount);
    }

    uint32_t ImGuiPass::UpdateImGuiResources()
    {
        if (ImDrawData* drawData = ImGui::GetDrawData())
        {
            m_drawData.push_back(*drawData);
        }
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        // Counted from the lists that are copied, not from the records' totals: a record handed in by other code
        // whose totals fall short of its lists would otherwise have them written past the end of the buffers.
        for (const ImDrawData& data : m_drawData)
        {
            for (int listIndex = 0; listIndex < data.CmdListsCount; ++listIndex)
            {
                vertexCount += static_cast<uint32_t>(data.CmdLists[listIndex]->VtxBuffer.Size);
                indexCount += static_cast<uint32_t>(data.CmdLists[listIndex]->IdxBuffer.Size);
            }
        }
        const uint32_t vertexBytes = vertexCount * VertexSize;
        const uint32_t indexBytes = indexCount * IndexSize;
        // Without a resource group (initialisation stopped early) nothing can be drawn.
        if (indexBytes == 0 || !m_resourceGroup)
        {
            return 0;
        }
        auto* dynamicDraw = VQ::RPI::DynamicDrawInterface::Get();
        if (!dynamicDraw)
        {
            return 0;
        }
        VQ::RHI::Ptr<VQ::RPI::DynamicBuffer> vertexBuffer = dynamicDraw->GetDynamicBuffer(vertexBytes, 4);
        VQ::RHI::Ptr<VQ::RPI::DynamicBuffer> indexBuffer = dynamicDraw->GetDynamicBuffer(indexBytes, 4);
        if (!vertexBuffer || !indexBuffer)
        {
            return 0;
        }
        uint32_t commandCount = 0;
        uint32_t vertexOffset = 0;
        uint32_t indexOffset = 0;
        for (const ImDrawData& data : m_drawData)
        {
            for (int listIndex = 0; listIndex < data.CmdListsCount; ++listIndex)
            {
                const ImDrawList* list = data.CmdLists[listIndex];
                const uint32_t listIndexBytes = static_cast<uint32_t>(list->IdxBuffer.Size) * IndexSize;
                const uint32_t listVertexBytes = static_cast<uint32_t>(list->VtxBuffer.Size) * VertexSize;
                WriteAt(*indexBuffer, indexOffset, list->IdxBuffer.Data, listIndexBytes);
                WriteAt(*vertexBuffer, vertexOffset, list->VtxBuffer.Data, listVertexBytes);
                indexOffset += listIndexBytes;
                vertexOffset += listVertexBytes;
                commandCount += static_cast<uint32_t>(list->CmdBuffer.Size);
            }
        }
        m_indexBufferView = indexBuffer->GetIndexBufferView(VQ::RHI::IndexFormat::Uint16);
        m_streamBufferViews[0] = vertexBuffer->GetStreamBufferView(VertexSize);
        m_streamBufferViews[1] = m_instanceBufferView;
        VQ::RHI::ValidateStreamBufferViews(m_pipelineState->ConstDescriptor().m_inputStreamLayout,
            std::span<const VQ::RHI::StreamBufferView>(m_streamBufferViews.data(), m_streamBufferViews.size()));
        m_drawDataUploaded = true;
        return commandCount;
    }

    void ImGuiPass::CompileResources(const VQ::RHI::FrameGraphCompileContext& context)
    {
        (void)context;
        m_textureSlots.Clear();
        // Draws are recorded only over this frame's uploaded buffers: without an upload the views still describe
        // the previous frame's.
        if (m_resourceGroup && m_drawDataUploaded)
        {
            const VQStd::vector<ImGuiDrawCommand> commands =
                RecordImGuiDrawCommands(m_drawData, static_cast<ImTextureID>(m_fontTextureId), m_viewportWidth, m_viewportHeight, m_textureSlots);
            VQStd::vector<DrawInfo>& drawInfos = m_drawInfos[m_currentDrawInfo];
            for (const ImGuiDrawCommand& command : commands)
            {
                DrawInfo& info = drawInfos.emplace_back(VQ::RHI::MultiDevice::AllDevices);
                info.m_geometryView.SetDrawArguments(
                    VQ::RHI::DrawIndexed(command.m_indexCount, command.m_indexOffset, static_cast<int32_t>(command.m_vertexOffset)));
                info.m_geometryView.SetIndexBufferView(m_indexBufferView);
                info.m_geometryView.AddStreamBufferView(m_streamBufferViews[0]);
                info.m_geometryView.AddStreamBufferView(m_streamBufferViews[1]);
                info.m_instanceArguments = VQ::RHI::DrawInstanceArguments(1, command.m_textureSlot);
                info.m_scissor = command.m_scissor;
            }
        }
        m_drawData.clear();

        if (m_imguiContext)
        {
            ImGuiContextScope scope(m_imguiContext);
            ImGui::GetIO().MouseWheel = m_lastFrameMouseWheel;
        }
        m_lastFrameMouseWheel = 0.0f;

        if (m_resourceGroup)
        {
            for (const auto& [texture, slot] : m_textureSlots.GetSlots())
            {
                VQ::Data::Instance<VQ::RPI::Image> image(static_cast<VQ::RPI::Image*>(texture));
                m_resourceGroup->SetImage(m_texturesIndex, image, slot);
            }
            m_resourceGroup->Compile();
        }
    }

    void ImGuiPass::BuildCommandListInternal(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        if (!m_resourceGroup || !m_pipelineState)
        {
            return;
        }
        VQ::RHI::CommandList* commandList = context.GetCommandList();
        const int deviceIndex = context.GetDeviceIndex();
        commandList->SetViewports(std::span<const VQ::RHI::Viewport>(&m_viewportState, 1));
        if (auto* group = m_resourceGroup->GetRHIShaderResourceGroup())
        {
            if (auto deviceGroup = group->GetDeviceShaderResourceGroup(deviceIndex))
            {
                commandList->SetShaderResourceGroupForDraw(*deviceGroup);
            }
        }
        const VQ::RHI::PipelineState* pipelineState = m_pipelineState->GetRHIPipelineState();
        const VQStd::vector<DrawInfo>& drawInfos = m_drawInfos[m_currentDrawInfo];
        const VQ::RHI::CommandList::SubmitRange& range = context.GetSubmitRange();
        for (uint32_t index = range.m_startIndex; index < range.m_endIndex && index < drawInfos.size(); ++index)
        {
            const DrawInfo& info = drawInfos[index];
            VQ::RHI::DeviceDrawItem item;
            item.m_geometryView = info.m_geometryView.GetDeviceGeometryView(deviceIndex);
            if (!item.m_geometryView)
            {
                VQ_Error("GeometryView", false, "No DeviceGeometryView found for device index %d\n", deviceIndex);
                continue;
            }
            for (uint8_t stream = 0; stream < info.m_geometryView.GetStreamBufferViews().size(); ++stream)
            {
                item.m_streamIndices.AddIndex(stream);
            }
            item.m_drawInstanceArgs = info.m_instanceArguments;
            item.m_pipelineState = pipelineState ? pipelineState->GetDevicePipelineState(deviceIndex).get() : nullptr;
            item.m_scissorsCount = 1;
            item.m_scissors = &info.m_scissor;
            commandList->Submit(item, index);
        }
    }

    bool ImGuiPass::TakesInput() const
    {
        const VQ::RPI::RenderPipeline* pipeline = GetRenderPipeline();
        return IsEnabled() && pipeline && pipeline->GetScene() && m_imguiContext;
    }

    bool ImGuiPass::OnInputChannelEventFiltered(const VqFramework::InputChannel& inputChannel)
    {
        if (!TakesInput())
        {
            // A release still lets go of what the context holds, unconsumed: a key or button let go while the pass
            // is off would otherwise stay held when it comes back.
            if (m_imguiContext && inputChannel.GetState() == VqFramework::InputChannel::State::Ended)
            {
                ImGuiContextScope scope(m_imguiContext);
                ImGuiInput::ApplyChannelEvent(ImGui::GetIO(), inputChannel, m_lastFrameMouseWheel, m_heldModifierKeys);
            }
            return false;
        }
        ImGuiContextScope scope(m_imguiContext);
        return ImGuiInput::ApplyChannelEvent(ImGui::GetIO(), inputChannel, m_lastFrameMouseWheel, m_heldModifierKeys);
    }

    bool ImGuiPass::OnInputTextEventFiltered(const VQStd::string& textUTF8)
    {
        // Text follows the keys: a pass that draws nothing would swallow what the text fields it left focused ask
        // for, and the application's own listeners would never see it.
        if (!TakesInput())
        {
            return false;
        }
        ImGuiContextScope scope(m_imguiContext);
        return ImGuiInput::ApplyTextEvent(ImGui::GetIO(), textUTF8);
    }
} // namespace VQ::Render

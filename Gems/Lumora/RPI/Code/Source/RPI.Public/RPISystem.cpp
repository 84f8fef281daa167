#include <Lumora/RPI.Public/RPISystem.h>
#include <Lumora/RPI.Public/GpuQuery/GpuQueryTypes.h>
#include <Lumora/RPI.Public/GpuQuery/PerformaceCollectionNotification.h>
#include <Lumora/RPI.Public/Model/ModelSystem.h>
#include <Lumora/RPI.Public/RPIBudget.h>
#include <Lumora/RPI.Public/Scene.h>
#include <Lumora/RPI.Public/Shader/LoadShaderAsset.h>
#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Asset/AssetInitBus.h>
#include <Lumora/RPI.Reflect/Asset/AssetReference.h>
#include <Lumora/RPI.Reflect/ResourcePoolAsset.h>
#include <Lumora/RPI.Reflect/System/AnyAsset.h>
#include <Lumora/RPI.Reflect/System/AssetAliases.h>
#include <Lumora/RPI.Reflect/System/PipelineRenderSettings.h>
#include <Lumora/RPI.Reflect/System/SceneDescriptor.h>

#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/RHIUtils.h>
#include <Lumora/RHI/XRRenderingInterface.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/Time/ITime.h>

#include <algorithm>
#include <cstdlib>

namespace VQ::RPI
{
    namespace
    {
        constexpr uint32_t ViewSrgSlot = 5;
        constexpr uint32_t SceneSrgSlot = 6;
        constexpr uint32_t BindlessSrgSlot = 7;

        //! The last "device-count" value: an int at the start of the text; 1 when absent or empty, and 1 with a warning
        //! when it holds no number or one beyond an int, which cut to its low bits would ask for another count.
        int DeviceCountFromCommandLine()
        {
            const VQStd::string value = VQ::RHI::GetCommandLineValue("device-count");
            if (value.empty())
            {
                return 1;
            }
            std::size_t consumed = 0;
            const VQ::NumberConversion::Checked<int> count = VQ::NumberConversion::ParseLeadingInteger<int>(value, consumed);
            if (!count.IsSuccess())
            {
                VQ_Warning("RPISystem", false, "device-count '%s' is refused (%s); one device is used", value.c_str(),
                    count.GetError().c_str());
                return 1;
            }
            return count.GetValue();
        }

        //! A generic product handler, registered with the asset manager as soon as it is made.
        template<class AssetT>
        std::unique_ptr<VQ::Data::AssetHandler> MakeRegisteredHandler()
        {
            auto handler = std::make_unique<AssetT>();
            handler->Register();
            return handler;
        }

        //! Calls each scene registered when the walk starts, in order, holding it for the walk. A call may register or
        //! unregister scenes (a one-shot scene takes itself out at its frame end): one unregistered meanwhile is not
        //! called, one registered meanwhile waits for the next walk.
        template<class Call>
        void ForEachRegisteredScene(const VQStd::vector<ScenePtr>& scenes, Call&& call)
        {
            const VQStd::vector<ScenePtr> walked = scenes;
            for (const ScenePtr& scene : walked)
            {
                if (std::find(scenes.begin(), scenes.end(), scene) != scenes.end())
                {
                    call(*scene);
                }
            }
        }
    } // namespace

    void RPISystem::Reflect(VQ::ReflectContext* context)
    {
        AssetReference::Reflect(context);
        BufferSystem::Reflect(context);
        ImageSystem::Reflect(context);
        MaterialSystem::Reflect(context);
        ModelSystem::Reflect(context);
        ShaderSystem::Reflect(context);
        PassSystem::Reflect(context);
        ResourcePoolAsset::Reflect(context);
        SceneDescriptor::Reflect(context);
        PipelineRenderSettings::Reflect(context);
        RenderPipelineDescriptor::Reflect(context);
        AssetAliases::Reflect(context);
        RPISystemDescriptor::Reflect(context);
        GpuQuerySystemDescriptor::Reflect(context);
        PipelineStatisticsResult::Reflect(context);
        PerformaceCollectionNotification::Reflect(context);
    }

    RPISystem::~RPISystem()
    {
        if (m_registered)
        {
            Shutdown();
        }
    }

    void RPISystem::Initialize(const RPISystemDescriptor& descriptor)
    {
        // A second start would make every system and handler again and, its own registration refused, forget it:
        // its Shutdown would then leave the registry pointing at it.
        if (m_registered)
        {
            VQ_Warning("RPISystem", false, "Initialize called on a running system; nothing changes");
            return;
        }
        // The model databases and the asset handlers are the process's: a second system would make them again
        // beside the running one's, and its Shutdown would take the running one's down.
        if (RPISystemInterface::Get() != nullptr)
        {
            VQ_Error("RPISystem", false, "Another pipeline system is already running; this one stays uninitialized");
            return;
        }
        m_rhiSystem.InitDevices(DeviceCountFromCommandLine());

        ImageSystem::GetAssetHandlers(m_systemAssetHandlers);
        BufferSystem::GetAssetHandlers(m_systemAssetHandlers);
        MaterialSystem::GetAssetHandlers(m_systemAssetHandlers);
        ModelSystem::GetAssetHandlers(m_systemAssetHandlers);
        PassSystem::GetAssetHandlers(m_systemAssetHandlers);
        ShaderSystem::GetAssetHandlers(m_systemAssetHandlers);
        m_systemAssetHandlers.push_back(MakeRegisteredHandler<AssetHandler<ResourcePoolAsset>>());
        m_systemAssetHandlers.push_back(MakeRegisteredHandler<AnyAssetHandler>());
        // The list owns its handlers: an application that ends the asset manager first must not have it delete them
        // under the list, which lets them go at Shutdown.
        for (const std::unique_ptr<VQ::Data::AssetHandler>& handler : m_systemAssetHandlers)
        {
            handler->MarkHeldByItsOwner();
        }

        ModelSystem::Init();
        m_shaderSystem.Init();
        m_passSystem.Init();
        m_featureProcessorFactory.Init();
        m_gpuQuerySystem.Init(descriptor.m_gpuQuerySystemDescriptor);

        const auto registered = VQ::Interface<RPISystemInterface>::Register(this);
        VQ_Assert(registered.IsSuccess(), "%s", registered.IsSuccess() ? "" : registered.GetError().c_str());
        m_registered = registered.IsSuccess();
        VQ::SystemTickBus::Handler::BusConnect();
        VQ::Debug::TraceMessageBus::Handler::BusConnect();
        m_descriptor = descriptor;
    }

    void RPISystem::Shutdown()
    {
        // The model databases are the process's, made by this system's Initialize: a system that did not start (one
        // refused beside a running system, say) leaves the running one's alone.
        const bool started = m_registered;
        // The scenes are the hosts' and were registered for this run: kept, the next run would tick them with the
        // services they were set up with gone, and refuse a host registering its scene again. They are let go first,
        // while those services still stand for a scene that ends here.
        {
            VQStd::vector<ScenePtr> forgotten;
            forgotten.swap(m_scenes);
        }
        m_viewportContextManager.Shutdown();
        m_viewSrgLayout = nullptr;
        m_sceneSrgLayout = nullptr;
        m_commonShaderAssetForSrgs.Release();
        VQ::SystemTickBus::Handler::BusDisconnect();
        VQ::Debug::TraceMessageBus::Handler::BusDisconnect();
        if (m_registered)
        {
            VQ::Interface<RPISystemInterface>::Unregister(this);
            m_registered = false;
        }
        m_featureProcessorFactory.Shutdown();
        m_passSystem.Shutdown();
        m_dynamicDrawSystem.Shutdown();
        if (started)
        {
            ModelSystem::Shutdown();
        }
        m_materialSystem.Shutdown();
        m_shaderSystem.Shutdown();
        m_bufferSystem.Shutdown();
        m_imageSystem.Shutdown();
        m_gpuQuerySystem.Shutdown();
        m_rhiSystem.Shutdown();
        // The services the system assets started are down: the ticks must not drive them, and a restart
        // must start them again.
        m_systemAssetsInitialized = false;

        const bool assetManagerReady = VQ::Data::AssetManager::IsReady();
        if (assetManagerReady)
        {
            VQ::Data::AssetManager::Instance().DispatchEvents();
            // Each handler leaves the manager in its base class's destructor, which runs after the product class's
            // own: a load job still releasing an asset would call into a handler half taken apart. Leaving first
            // waits for those jobs while every handler is whole.
            for (const std::unique_ptr<VQ::Data::AssetHandler>& handler : m_systemAssetHandlers)
            {
                VQ::Data::AssetManager::Instance().UnregisterHandler(handler.get());
            }
        }
        m_systemAssetHandlers.clear();
        if (assetManagerReady)
        {
            VQ::Data::AssetManager::Instance().DispatchEvents();
        }
    }

    bool RPISystem::CheckStartedForSystemAssets() const
    {
        // Without Initialize there are no devices, and beside a running system the services are that system's: the
        // asset services would start on nothing or be refused one by one, yet the ticks would drive them as if up.
        if (!m_registered)
        {
            VQ_Error("RPISystem", false, "InitializeSystemAssets needs a started system; nothing is started");
            return false;
        }
        return true;
    }

    void RPISystem::InitializeSystemAssets()
    {
        if (m_systemAssetsInitialized)
        {
            return;
        }
        if (!CheckStartedForSystemAssets())
        {
            return;
        }
        const char* path = m_descriptor.m_commonSrgsShaderAssetPath.c_str();
        m_commonShaderAssetForSrgs = LoadShaderAssetFromProductPath(path, AssetUtils::TraceLevel::Error);
        if (!m_commonShaderAssetForSrgs.IsReady())
        {
            VQ_Error("RPI system", false, "Failed to load RPI system asset %s", path);
            return;
        }
        m_sceneSrgLayout = m_commonShaderAssetForSrgs->FindShaderResourceGroupLayout(SceneSrgSlot);
        if (!m_sceneSrgLayout)
        {
            VQ_Error("RPISystem", false, "Failed to find SceneSrg by slot=<%u> from shader asset at path <%s>", SceneSrgSlot, path);
            return;
        }
        m_viewSrgLayout = m_commonShaderAssetForSrgs->FindShaderResourceGroupLayout(ViewSrgSlot);
        if (!m_viewSrgLayout)
        {
            VQ_Error("RPISystem", false, "Failed to find ViewSrg by slot=<%u> from shader asset at path <%s>", ViewSrgSlot, path);
            return;
        }
        const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> bindlessLayout =
            m_commonShaderAssetForSrgs->FindShaderResourceGroupLayout(BindlessSrgSlot);
        if (!bindlessLayout)
        {
            VQ_Error("RPISystem", false, "Failed to find BindlessSrg by slot=<%u> from shader asset at path <%s>", BindlessSrgSlot, path);
            return;
        }
        m_rhiSystem.Init(bindlessLayout);
        m_imageSystem.Init(m_descriptor.m_imageSystemDescriptor);
        m_bufferSystem.Init();
        m_dynamicDrawSystem.Init(m_descriptor.m_dynamicDrawSystemDescriptor);
        m_passSystem.InitPassTemplates();
        m_materialSystem.Init();
        m_systemAssetsInitialized = true;
        if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
        {
            VQ_Printf("RPI system", "System assets initialized\n");
        }
        InitXRSystem();
    }

    void RPISystem::InitializeSystemAssetsForTests()
    {
        if (m_systemAssetsInitialized)
        {
            VQ_Warning("RPISystem", false, "InitializeSystemAssets should only be called once'");
            return;
        }
        if (!CheckStartedForSystemAssets())
        {
            return;
        }
        m_rhiSystem.Init(nullptr);
        m_imageSystem.Init(m_descriptor.m_imageSystemDescriptor);
        m_bufferSystem.Init();
        m_materialSystem.Init();
        m_systemAssetsInitialized = true;
    }

    bool RPISystem::CheckSystemAssetsInitialized() const
    {
        VQ_Assert(m_systemAssetsInitialized, "InitializeSystemAssets() should be called once when asset catalog loaded'");
        return m_systemAssetsInitialized;
    }

    VQ::Data::Asset<ShaderAsset> RPISystem::GetCommonShaderAssetForSrgs() const
    {
        CheckSystemAssetsInitialized();
        return m_commonShaderAssetForSrgs;
    }

    VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> RPISystem::GetSceneSrgLayout() const
    {
        CheckSystemAssetsInitialized();
        return m_sceneSrgLayout;
    }

    VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> RPISystem::GetViewSrgLayout() const
    {
        CheckSystemAssetsInitialized();
        return m_viewSrgLayout;
    }

    // Scenes ------------------------------------------------------------------------------------------------------

    void RPISystem::RegisterScene(ScenePtr scene)
    {
        if (!scene)
        {
            VQ_Assert(false, "RegisterScene was given no scene");
            return;
        }
        for (const ScenePtr& registered : m_scenes)
        {
            if (registered == scene)
            {
                VQ_Assert(false, "Scene was already registered");
                return;
            }
            if (!scene->GetName().IsEmpty() && registered->GetName() == scene->GetName())
            {
                VQ_Warning("RPISystem", false, "There is a registered scene with same name [%s]", scene->GetName().GetCStr());
            }
        }
        m_scenes.push_back(std::move(scene));
    }

    void RPISystem::UnregisterScene(ScenePtr scene)
    {
        auto found = std::find(m_scenes.begin(), m_scenes.end(), scene);
        if (found == m_scenes.end())
        {
            VQ_Assert(false, "Can't unregister scene which wasn't registered");
            return;
        }
        m_scenes.erase(found);
    }

    ScenePtr RPISystem::GetDefaultScene() const
    {
        const VQ::Name main("Main");
        for (const ScenePtr& scene : m_scenes)
        {
            if (scene->GetName() == main)
            {
                return scene;
            }
        }
        return nullptr;
    }

    Scene* RPISystem::GetScene(const VQ::Uuid& sceneId) const
    {
        for (const ScenePtr& scene : m_scenes)
        {
            if (scene->GetId() == sceneId)
            {
                return scene.get();
            }
        }
        return nullptr;
    }

    Scene* RPISystem::GetSceneByName(const VQ::Name& name) const
    {
        for (const ScenePtr& scene : m_scenes)
        {
            if (scene->GetName() == name)
            {
                return scene.get();
            }
        }
        return nullptr;
    }

    RenderPipelinePtr RPISystem::GetRenderPipelineForWindow(NativeWindowHandle windowHandle)
    {
        for (const ScenePtr& scene : m_scenes)
        {
            if (RenderPipelinePtr pipeline = scene->FindRenderPipelineForWindow(windowHandle, ViewType::Default))
            {
                return pipeline;
            }
        }
        return nullptr;
    }

    // Ticks -------------------------------------------------------------------------------------------------------

    float RPISystem::GetCurrentTime() const
    {
        VQ::ITime* time = VQ::Interface<VQ::ITime>::Get();
        return time ? static_cast<float>(static_cast<double>(static_cast<int64_t>(time->GetRealElapsedTimeUs())) / 1000000.0) : 0.0f;
    }

    void RPISystem::OnSystemTick()
    {
        VQ_PROFILE_SCOPE(RPI, "RPISystem: OnSystemTick");
        m_imageSystem.Update();
    }

    bool RPISystem::OnPreAssert([[maybe_unused]] const char* fileName, [[maybe_unused]] int line, [[maybe_unused]] const char* func,
        [[maybe_unused]] const char* message)
    {
        return false;
    }

    void RPISystem::SimulationTick()
    {
        if (!m_systemAssetsInitialized || IsNullRenderer())
        {
            return;
        }
        VQ_PROFILE_SCOPE(RPI, "RPISystem: SimulationTick");
        AssetInitBus::Broadcast(&AssetInitEvents::PostLoadInit);
        m_currentSimulationTime = GetCurrentTime();
        ForEachRegisteredScene(m_scenes, [this](Scene& scene) { scene.Simulate(m_simulationJobPolicy, m_currentSimulationTime); });
    }

    void RPISystem::RenderTick()
    {
        if (!m_systemAssetsInitialized || IsNullRenderer())
        {
            m_dynamicDrawSystem.FrameEnd();
            return;
        }
        uint16_t activePipelines = 0;
        {
            VQ_PROFILE_SCOPE(RPI, "RPISystem: RenderTick");
            m_gpuQuerySystem.Update();
            ForEachRegisteredScene(m_scenes,
                [this, &activePipelines](Scene& scene)
                {
                    scene.PrepareRender(m_prepareRenderJobPolicy, m_currentSimulationTime);
                    activePipelines = static_cast<uint16_t>(activePipelines + scene.GetActiveRenderPipelines());
                });
        }
        m_rhiSystem.SetNumActiveRenderPipelines(activePipelines);
        m_rhiSystem.FrameUpdate(
            [this](VQ::RHI::FrameGraphBuilder& frameGraphBuilder)
            {
                if (m_frameGraphBuildSuspended)
                {
                    return;
                }
                m_passSystem.FrameUpdate(frameGraphBuilder);
                ForEachRegisteredScene(m_scenes, [](Scene& scene) { scene.UpdateSrgs(); });
                m_materialSystem.Compile();
            });
        {
            VQ_PROFILE_SCOPE(RPI, "RPISystem: FrameEnd");
            m_dynamicDrawSystem.FrameEnd();
            m_passSystem.FrameEnd();
            ForEachRegisteredScene(m_scenes, [](Scene& scene) { scene.OnFrameEnd(); });
        }
        ++m_renderTick;
    }

    VQ::Name RPISystem::GetRenderApiName() const
    {
        return VQ::RHI::Factory::Get().GetName();
    }

    void RPISystem::SetApplicationMultisampleState(const VQ::RHI::MultisampleState& multisampleState)
    {
        m_multisampleState = multisampleState;
        m_shaderSystem.SetSupervariantName(multisampleState.m_samples == 1 ? VQ::Name("NoMSAA") : VQ::Name());
        for (const ScenePtr& scene : m_scenes)
        {
            for (const RenderPipelinePtr& pipeline : scene->GetRenderPipelines())
            {
                pipeline->GetRenderSettings().m_multisampleState = multisampleState;
                pipeline->MarkPipelinePassChanges(PipelinePassChangeBits::MultisampleStateChanged);
            }
        }
    }

    // XR ----------------------------------------------------------------------------------------------------------

    void RPISystem::RegisterXRSystem(XRRenderingInterface* xrSystem)
    {
        VQ_Assert(!m_xrSystem, "XR System is already registered");
        if (xrSystem && m_rhiSystem.RegisterXRSystem(xrSystem->GetHardwareXRInterface()))
        {
            m_xrSystem = xrSystem;
        }
    }

    void RPISystem::UnregisterXRSystem()
    {
        if (!m_xrSystem)
        {
            VQ_Assert(false, "XR System is not registered");
            return;
        }
        m_rhiSystem.UnregisterXRSystem();
        m_xrSystem = nullptr;
    }

    void RPISystem::InitXRSystem()
    {
        VQ_Assert(m_systemAssetsInitialized, "IntXRSystem should not be called before the asset system is ready.");
        VQ::RHI::XRRenderingInterface* hardwareXr = m_xrSystem ? m_xrSystem->GetHardwareXRInterface() : nullptr;
        if (!hardwareXr)
        {
            return;
        }
        const VQ::RHI::Device* device = m_rhiSystem.GetDevice(0);
        const VQ::RHI::Ptr<VQ::RHI::XRDeviceDescriptor> deviceDescriptor =
            device ? device->BuildXRDeviceDescriptor() : VQ::RHI::Ptr<VQ::RHI::XRDeviceDescriptor>(new VQ::RHI::XRDeviceDescriptor());
        if (hardwareXr->InitXRDevice(*deviceDescriptor) != VQ::RHI::ResultCode::Success)
        {
            VQ_Error("RPISystem", false, "Failed to initialize XR device");
        }
        const VQ::RHI::Ptr<VQ::RHI::XRSessionDescriptor> sessionDescriptor(new VQ::RHI::XRSessionDescriptor());
        if (hardwareXr->InitXRSession(*sessionDescriptor) != VQ::RHI::ResultCode::Success)
        {
            VQ_Error("RPISystem", false, "Failed to initialize XR session");
        }
        if (hardwareXr->InitXRSwapChain() != VQ::RHI::ResultCode::Success)
        {
            VQ_Error("RPISystem", false, "Failed to initialize XR swapchain");
        }
    }
} // namespace VQ::RPI

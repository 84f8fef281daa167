#pragma once
// The root of the renderer pipeline. A host constructs it, calls Initialize
// with its start-up settings, InitializeSystemAssets once the asset catalog
// is loaded, SimulationTick and RenderTick once per frame, and Shutdown at
// the end. It owns the hardware-interface system, the pipeline's services
// (images, buffers, models, shaders, materials, passes, dynamic drawing,
// feature-processor factory, GPU queries, viewport contexts),
// the asset handlers of the renderer's products and the list of registered
// scenes, and publishes itself as RPISystemInterface from Initialize to
// Shutdown. Until the system assets are initialised (and always with the
// null renderer) the ticks do no scene work.
// Everything runs on the thread that ticks the host; the scenes fan their
// frame work out to workers and wait for it before a tick returns.
//
// No XR back end exists in this tree: a registered XR system's hardware side
// is brought up (device, session, swap chain) once the system assets are
// ready, and the default hardware side reports that it cannot.

#include <Lumora/RPI.Public/Buffer/BufferSystem.h>
#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawSystem.h>
#include <Lumora/RPI.Public/FeatureProcessorFactory.h>
#include <Lumora/RPI.Public/GpuQuery/GpuQuerySystem.h>
#include <Lumora/RPI.Public/Image/ImageSystem.h>
#include <Lumora/RPI.Public/Material/MaterialSystem.h>
#include <Lumora/RPI.Public/Pass/PassSystem.h>
#include <Lumora/RPI.Public/RPISystemInterface.h>
#include <Lumora/RPI.Public/Shader/ShaderSystem.h>
#include <Lumora/RPI.Public/ViewportContextManager.h>
#include <Lumora/RPI.Reflect/System/SystemDescriptors.h>

#include <Lumora/RHI/RHISystem.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Debug/TraceMessageBus.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class RPISystem final
        : public RPISystemInterface
        , public VQ::SystemTickBus::Handler
        , public VQ::Debug::TraceMessageBus::Handler
    {
    public:
        RPISystem() = default;
        //! Shuts a system down that is still registered, so that the registry does not keep pointing at it.
        ~RPISystem() override;
        RPISystem(const RPISystem&) = delete;
        RPISystem& operator=(const RPISystem&) = delete;

        //! Registers what the pipeline stores and reads (descriptors, assets, the services' types).
        static void Reflect(VQ::ReflectContext* context);

        //! Devices ("device-count" on the command line, 1 when absent), asset handlers, the asset-free
        //! services, the interface and the system tick.
        void Initialize(const RPISystemDescriptor& descriptor);
        //! Unregisters everything Initialize registered and deletes the handlers. Scenes stay registered.
        void Shutdown();
        //! For hosts without the common shader asset: the services that need no shader, and no layouts.
        void InitializeSystemAssetsForTests();

        //! The XR system is kept only when the hardware interface takes its hardware side.
        void RegisterXRSystem(XRRenderingInterface* xrSystem);
        void UnregisterXRSystem();
        //! Brings the registered XR system's hardware side up: device 0, a session, the swap chain, each step run
        //! whatever the one before answered and each failure reported. Called by InitializeSystemAssets.
        void InitXRSystem();

        //! The time system's real elapsed time in seconds; 0 without a time system.
        float GetCurrentTime() const;

        // RPISystemInterface
        void InitializeSystemAssets() override;
        bool IsInitialized() const override { return m_systemAssetsInitialized; }
        bool IsNullRenderer() const override { return m_descriptor.m_isNullRenderer; }
        void RegisterScene(ScenePtr scene) override;
        void UnregisterScene(ScenePtr scene) override;
        ScenePtr GetDefaultScene() const override;
        Scene* GetScene(const VQ::Uuid& sceneId) const override;
        Scene* GetSceneByName(const VQ::Name& name) const override;
        uint64_t GetNumScenes() const override { return m_scenes.size(); }
        RenderPipelinePtr GetRenderPipelineForWindow(NativeWindowHandle windowHandle) override;
        VQ::Data::Asset<ShaderAsset> GetCommonShaderAssetForSrgs() const override;
        VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> GetSceneSrgLayout() const override;
        VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> GetViewSrgLayout() const override;
        void SimulationTick() override;
        void RenderTick() override;
        void SetFrameGraphBuildSuspended(bool suspended) override { m_frameGraphBuildSuspended = suspended; }
        void SetSimulationJobPolicy(VQ::RHI::JobPolicy jobPolicy) override { m_simulationJobPolicy = jobPolicy; }
        VQ::RHI::JobPolicy GetSimulationJobPolicy() const override { return m_simulationJobPolicy; }
        void SetRenderPrepareJobPolicy(VQ::RHI::JobPolicy jobPolicy) override { m_prepareRenderJobPolicy = jobPolicy; }
        VQ::RHI::JobPolicy GetRenderPrepareJobPolicy() const override { return m_prepareRenderJobPolicy; }
        const RPISystemDescriptor& GetDescriptor() const override { return m_descriptor; }
        VQ::Name GetRenderApiName() const override;
        uint64_t GetCurrentTick() const override { return m_renderTick; }
        void SetApplicationMultisampleState(const VQ::RHI::MultisampleState& multisampleState) override;
        const VQ::RHI::MultisampleState& GetApplicationMultisampleState() const override { return m_multisampleState; }
        XRRenderingInterface* GetXRSystem() const override { return m_xrSystem; }

        VQ::RHI::RHISystem& GetRHISystem() { return m_rhiSystem; }

    private:
        // SystemTickBus
        void OnSystemTick() override;
        // TraceMessageBus
        bool OnPreAssert(const char* fileName, int line, const char* func, const char* message) override;

        //! Asserts when the system assets are not initialised; true when they are.
        bool CheckSystemAssetsInitialized() const;
        //! Reports, and answers false, when the system is not the running one its asset services would belong to.
        bool CheckStartedForSystemAssets() const;

        VQStd::vector<std::unique_ptr<VQ::Data::AssetHandler>> m_systemAssetHandlers;
        bool m_frameGraphBuildSuspended = false;
        VQ::RHI::RHISystem m_rhiSystem;
        MaterialSystem m_materialSystem;
        ShaderSystem m_shaderSystem;
        BufferSystem m_bufferSystem;
        ImageSystem m_imageSystem;
        PassSystem m_passSystem;
        DynamicDrawSystem m_dynamicDrawSystem;
        FeatureProcessorFactory m_featureProcessorFactory;
        GpuQuerySystem m_gpuQuerySystem;
        ViewportContextManager m_viewportContextManager;
        VQStd::vector<ScenePtr> m_scenes;
        VQ::RHI::JobPolicy m_simulationJobPolicy = VQ::RHI::JobPolicy::Serial;
        VQ::RHI::JobPolicy m_prepareRenderJobPolicy = VQ::RHI::JobPolicy::Serial;
        float m_currentSimulationTime = 0.0f;
        RPISystemDescriptor m_descriptor;
        VQ::Data::Asset<ShaderAsset> m_commonShaderAssetForSrgs;
        VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> m_sceneSrgLayout;
        VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> m_viewSrgLayout;
        bool m_systemAssetsInitialized = false;
        uint64_t m_renderTick = 0;
        VQ::RHI::MultisampleState m_multisampleState;
        XRRenderingInterface* m_xrSystem = nullptr;
        bool m_registered = false;
    };
} // namespace VQ::RPI

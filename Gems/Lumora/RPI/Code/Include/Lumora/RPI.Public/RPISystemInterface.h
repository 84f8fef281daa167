#pragma once
// The renderer pipeline system as the rest of the pipeline reaches it,
// through the interface registry: its start-up state, its scenes, the common
// shader asset whose layouts define the scene and view shader resource
// groups, those layouts, the per-frame ticks and their job policies, the
// application's multisample state and the registered XR system.
// Before the system's assets are initialised the asset is empty and the
// layouts are null (and asking for them is asserted).

#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/XR/XRRenderingInterface.h>
#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>
#include <Lumora/RPI.Reflect/System/SystemDescriptors.h>

#include <Lumora/RHI/FrameSchedulerDescriptor.h>
#include <Lumora/RHI.Reflect/MultisampleState.h>
#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <cstdint>
#include <memory>

namespace VQ::RPI
{
    class Scene;
    using ScenePtr = std::shared_ptr<Scene>;

    class RPISystemInterface
    {
    public:
        VQ_RTTI(RPISystemInterface, "{62E72C4F-A985-4001-9004-DE53029DBF11}");

        //! The registered system, or null.
        static RPISystemInterface* Get() { return VQ::Interface<RPISystemInterface>::Get(); }

        virtual ~RPISystemInterface() = default;

        //! Once the asset catalog is loaded: the common shader asset and the services that need assets.
        virtual void InitializeSystemAssets() = 0;
        virtual bool IsInitialized() const = 0;
        virtual bool IsNullRenderer() const = 0;
        //! A scene already registered is refused; a second scene of a name already used is warned about.
        virtual void RegisterScene(ScenePtr scene) = 0;
        virtual void UnregisterScene(ScenePtr scene) = 0;
        //! The first registered scene named "Main", or null.
        virtual ScenePtr GetDefaultScene() const = 0;
        virtual Scene* GetScene(const VQ::Uuid& sceneId) const = 0;
        virtual Scene* GetSceneByName(const VQ::Name& name) const = 0;
        virtual uint64_t GetNumScenes() const = 0;
        //! The first scene's pipeline that renders the window's mono view, or null.
        virtual RenderPipelinePtr GetRenderPipelineForWindow(NativeWindowHandle windowHandle) = 0;
        virtual VQ::Data::Asset<ShaderAsset> GetCommonShaderAssetForSrgs() const = 0;
        virtual VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> GetSceneSrgLayout() const = 0;
        virtual VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> GetViewSrgLayout() const = 0;
        virtual void SimulationTick() = 0;
        virtual void RenderTick() = 0;
        //! While suspended the render tick builds no frame graph.
        virtual void SetFrameGraphBuildSuspended(bool suspended) = 0;
        virtual void SetSimulationJobPolicy(VQ::RHI::JobPolicy jobPolicy) = 0;
        virtual VQ::RHI::JobPolicy GetSimulationJobPolicy() const = 0;
        virtual void SetRenderPrepareJobPolicy(VQ::RHI::JobPolicy jobPolicy) = 0;
        virtual VQ::RHI::JobPolicy GetRenderPrepareJobPolicy() const = 0;
        virtual const RPISystemDescriptor& GetDescriptor() const = 0;
        virtual VQ::Name GetRenderApiName() const = 0;
        //! Full render ticks so far.
        virtual uint64_t GetCurrentTick() const = 0;
        //! Stored, given to every pipeline of every scene, and choosing the shaders' supervariant.
        virtual void SetApplicationMultisampleState(const VQ::RHI::MultisampleState& multisampleState) = 0;
        virtual const VQ::RHI::MultisampleState& GetApplicationMultisampleState() const = 0;
        //! The registered XR system, or null.
        virtual XRRenderingInterface* GetXRSystem() const = 0;
    };
} // namespace VQ::RPI

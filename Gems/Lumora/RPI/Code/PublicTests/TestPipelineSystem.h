#pragma once
// The pipeline system as views and view groups see it, registered for the
// object's lifetime: a common shader asset with its view layout, and an XR
// system of a chosen number of eyes. Tests fill in what they need.

#include <Lumora/RPI.Public/RPISystemInterface.h>
#include <Lumora/RPI.Public/XR/XRRenderingInterface.h>

#include <vector>

namespace RpiTest
{
    class TestXRSystem final : public VQ::RPI::XRRenderingInterface
    {
    public:
        explicit TestXRSystem(uint32_t viewCount)
            : m_viewCount(viewCount)
        {
        }
        uint32_t GetXRViewCount() const override { return m_viewCount; }
        VQ::RHI::XRRenderingInterface* GetHardwareXRInterface() const override { return nullptr; }
        //! View i's swap chain is 100 + i by 50 + i texels of m_format.
        uint32_t GetSwapChainWidth(uint32_t viewIndex) const override { return 100 + viewIndex; }
        uint32_t GetSwapChainHeight(uint32_t viewIndex) const override { return 50 + viewIndex; }
        VQ::RHI::Format GetSwapChainFormat(uint32_t) const override { return m_format; }
        void AcquireSwapChainImage(uint32_t viewIndex) override { m_acquiredViews.push_back(viewIndex); }

        VQ::RHI::Format m_format = VQ::RHI::Format::R8G8B8A8_UNORM_SRGB;
        //! The view index of every frame's swap-chain image, in order.
        std::vector<uint32_t> m_acquiredViews;

    private:
        uint32_t m_viewCount;
    };

    //! Answers only what views and view groups ask; the rest does nothing and answers empty.
    class TestPipelineSystem final : public VQ::Interface<VQ::RPI::RPISystemInterface>::Registrar
    {
    public:
        void InitializeSystemAssets() override {}
        bool IsInitialized() const override { return true; }
        bool IsNullRenderer() const override { return false; }
        void RegisterScene(VQ::RPI::ScenePtr) override {}
        void UnregisterScene(VQ::RPI::ScenePtr) override {}
        VQ::RPI::ScenePtr GetDefaultScene() const override { return nullptr; }
        VQ::RPI::Scene* GetScene(const VQ::Uuid&) const override { return nullptr; }
        VQ::RPI::Scene* GetSceneByName(const VQ::Name&) const override { return nullptr; }
        uint64_t GetNumScenes() const override { return 0; }
        VQ::RPI::RenderPipelinePtr GetRenderPipelineForWindow(VQ::RPI::NativeWindowHandle) override { return nullptr; }
        void SimulationTick() override {}
        void RenderTick() override {}
        void SetFrameGraphBuildSuspended(bool) override {}
        void SetSimulationJobPolicy(VQ::RHI::JobPolicy) override {}
        VQ::RHI::JobPolicy GetSimulationJobPolicy() const override { return VQ::RHI::JobPolicy::Serial; }
        void SetRenderPrepareJobPolicy(VQ::RHI::JobPolicy) override {}
        VQ::RHI::JobPolicy GetRenderPrepareJobPolicy() const override { return VQ::RHI::JobPolicy::Serial; }
        const VQ::RPI::RPISystemDescriptor& GetDescriptor() const override { return m_descriptor; }
        VQ::Name GetRenderApiName() const override { return {}; }
        uint64_t GetCurrentTick() const override { return 0; }
        void SetApplicationMultisampleState(const VQ::RHI::MultisampleState&) override {}
        const VQ::RHI::MultisampleState& GetApplicationMultisampleState() const override { return m_multisampleState; }
        VQ::Data::Asset<VQ::RPI::ShaderAsset> GetCommonShaderAssetForSrgs() const override { return m_asset; }
        VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> GetSceneSrgLayout() const override { return m_sceneLayout; }
        VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> GetViewSrgLayout() const override { return m_viewLayout; }
        VQ::RPI::XRRenderingInterface* GetXRSystem() const override { return m_xrSystem; }

        VQ::Data::Asset<VQ::RPI::ShaderAsset> m_asset;
        VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> m_viewLayout;
        VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> m_sceneLayout;
        VQ::RPI::XRRenderingInterface* m_xrSystem = nullptr;
        VQ::RPI::RPISystemDescriptor m_descriptor;
        VQ::RHI::MultisampleState m_multisampleState;
    };
} // namespace RpiTest

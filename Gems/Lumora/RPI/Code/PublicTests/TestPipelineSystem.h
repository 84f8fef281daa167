#pragma once
// The pipeline system as views and view groups see it, registered for the
// object's lifetime: a common shader asset with its view layout, and an XR
// system of a chosen number of eyes. Tests fill in what they need.

#include <Lumora/RPI.Public/RPISystemInterface.h>
#include <Lumora/RPI.Public/XR/XRRenderingInterface.h>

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
        //! View i's swap chain is 100 + i by 50 + i texels of m_format.
        uint32_t GetSwapChainWidth(uint32_t viewIndex) const override { return 100 + viewIndex; }
        uint32_t GetSwapChainHeight(uint32_t viewIndex) const override { return 50 + viewIndex; }
        VQ::RHI::Format GetSwapChainFormat(uint32_t) const override { return m_format; }

        VQ::RHI::Format m_format = VQ::RHI::Format::R8G8B8A8_UNORM_SRGB;

    private:
        uint32_t m_viewCount;
    };

    class TestPipelineSystem final : public VQ::Interface<VQ::RPI::RPISystemInterface>::Registrar
    {
    public:
        VQ::Data::Asset<VQ::RPI::ShaderAsset> GetCommonShaderAssetForSrgs() const override { return m_asset; }
        VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> GetSceneSrgLayout() const override { return nullptr; }
        VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> GetViewSrgLayout() const override { return m_viewLayout; }
        VQ::RPI::XRRenderingInterface* GetXRSystem() const override { return m_xrSystem; }

        VQ::Data::Asset<VQ::RPI::ShaderAsset> m_asset;
        VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> m_viewLayout;
        VQ::RPI::XRRenderingInterface* m_xrSystem = nullptr;
    };
} // namespace RpiTest

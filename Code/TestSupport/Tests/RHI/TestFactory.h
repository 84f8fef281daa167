#pragma once
// The test back end's factory: every creator records "Factory.<creator>" in
// the call log and returns a new test object, or null when the creator was
// told to fail (any failing result). The factory does not register itself:
// TestRhiEnvironment does, as a back end would.

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/DeviceFeatures.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/FormatCapabilities.h>
#include <Lumora/RHI.Reflect/Format.h>

#include <string>
#include <utility>
#include <optional>
#include <vector>

namespace VqTest::Rhi
{
    class TestFactory : public VQ::RHI::Factory
    {
    public:
        //! One adapter per description, enumerated in this order.
        explicit TestFactory(std::vector<std::string> adapterDescriptions = { "Test Adapter 0" },
            std::string apiName = "Test", uint32_t apiUniqueIndex = 1);

        TestCallLog& Log() { return m_log; }
        //! What every device made from now on reports for the format when it is initialised.
        void SupportFormatOnNewDevices(VQ::RHI::Format format, VQ::RHI::FormatCapabilities capabilities)
        {
            m_newDeviceFormats.emplace_back(format, capabilities);
        }
        //! Device images made from now on report themselves streamable, as a back end with tiled or paged images would.
        void SetImagesStreamable(bool streamable) { m_imagesStreamable = streamable; }
        //! What every device made from now on reports as its features (query types, for one).
        void SetFeaturesOfNewDevices(const VQ::RHI::DeviceFeatures& features) { m_newDeviceFeatures = features; }

        VQ::Name GetName() override;
        VQ::RHI::APIType GetType() override { return 0x54455354u; }
        bool SupportsXR() const override { return m_supportsXR; }
        //! Whether the back end takes an XR system; it does not unless told.
        void SetSupportsXR(bool supportsXR) { m_supportsXR = supportsXR; }
        uint32_t GetAPIUniqueIndex() const override { return m_apiUniqueIndex; }
        VQStd::vector<VQ::RHI::Ptr<VQ::RHI::PhysicalDevice>> EnumeratePhysicalDevices() override;

        VQ::RHI::Ptr<VQ::RHI::DeviceBuffer> CreateBuffer() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceBufferView> CreateBufferView() override;
        VQ::RHI::Ptr<VQ::RHI::Device> CreateDevice() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceImage> CreateImage() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceImageView> CreateImageView() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceImagePool> CreateImagePool() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceStreamingImagePool> CreateStreamingImagePool() override;
        VQ::RHI::Ptr<VQ::RHI::DevicePipelineState> CreatePipelineState() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceIndirectBufferSignature> CreateIndirectBufferSignature() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceIndirectBufferWriter> CreateIndirectBufferWriter() override;
        VQ::RHI::Ptr<VQ::RHI::DevicePipelineLibrary> CreatePipelineLibrary() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceShaderResourceGroup> CreateShaderResourceGroup() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceBufferPool> CreateBufferPool() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceRayTracingBufferPools> CreateRayTracingBufferPools() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceRayTracingBlas> CreateRayTracingBlas() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceRayTracingClusterBlas> CreateRayTracingClusterBlas() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceRayTracingTlas> CreateRayTracingTlas() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceRayTracingCompactionQueryPool> CreateRayTracingCompactionQueryPool() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceRayTracingCompactionQuery> CreateRayTracingCompactionQuery() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceTransientAttachmentPool> CreateTransientAttachmentPool() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceSwapChain> CreateSwapChain() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceShaderResourceGroupPool> CreateShaderResourceGroupPool() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceRayTracingPipelineState> CreateRayTracingPipelineState() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceRayTracingShaderTable> CreateRayTracingShaderTable() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceDispatchRaysIndirectBuffer> CreateDispatchRaysIndirectBuffer() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceFence> CreateFence() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceQuery> CreateQuery() override;
        VQ::RHI::Ptr<VQ::RHI::DeviceQueryPool> CreateQueryPool() override;
        VQ::RHI::Ptr<VQ::RHI::Scope> CreateScope() override;
        VQ::RHI::Ptr<VQ::RHI::FrameGraphCompiler> CreateFrameGraphCompiler() override;
        VQ::RHI::Ptr<VQ::RHI::FrameGraphExecuter> CreateFrameGraphExecuter() override;

    private:
        //! Records the creator; true when it must hand out nothing.
        bool Fails(const char* creator);

        TestCallLog m_log;
        std::vector<std::pair<VQ::RHI::Format, VQ::RHI::FormatCapabilities>> m_newDeviceFormats;
        bool m_imagesStreamable = false;
        bool m_supportsXR = false;
        std::optional<VQ::RHI::DeviceFeatures> m_newDeviceFeatures;
        std::vector<std::string> m_adapterDescriptions;
        std::string m_apiName;
        uint32_t m_apiUniqueIndex;
    };
} // namespace VqTest::Rhi

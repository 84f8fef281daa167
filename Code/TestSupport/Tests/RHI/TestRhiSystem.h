#pragma once
// The test back end's RHI system: registered as the process's RHISystemInterface
// for its lifetime, with one device per adapter of the factory (created through
// the registered Factory and initialised with its index, as the real system
// does). Devices whose creation or initialisation fails are left out. It holds
// a draw-list tag registry and answers empty for the frame-scheduler queries.

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/DeviceRayTracingShaderTable.h>
#include <Lumora/RHI/PipelineStateCache.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <vector>

namespace VQ::RHI
{
    class FrameScheduler;
}

namespace VqTest::Rhi
{
    class TestRhiSystem final : public VQ::RHI::RHISystemInterface
    {
    public:
        TestRhiSystem();
        ~TestRhiSystem() override;
        TestRhiSystem(const TestRhiSystem&) = delete;
        TestRhiSystem& operator=(const TestRhiSystem&) = delete;

        VQ::RHI::Device* GetDevice(int deviceIndex) override;
        const VQ::RHI::Device* GetDevice(int deviceIndex) const override;
        int GetDeviceCount() const override { return static_cast<int>(m_devices.size()); }
        //! A device more on the adapter of the given one, as the real system virtualises devices; none for an index it lacks.
        VQStd::optional<int> AddVirtualDevice(int deviceIndex) override;
        //! None unless a test gives devices ray tracing.
        VQ::RHI::MultiDevice::DeviceMask GetRayTracingSupport() const override { return m_rayTracingSupport; }
        VQ::RHI::MultiDevice::DeviceMask GetRayTracingClusterAccelerationStructureSupport() const override { return 0; }
        VQ::RHI::DrawListTagRegistry* GetDrawListTagRegistry() override { return m_drawListTags.get(); }
        //! A fresh registry, as a renderer started anew has: tags taken from the one before are not in it.
        void SetDrawListTagRegistry(VQ::RHI::Ptr<VQ::RHI::DrawListTagRegistry> registry) { m_drawListTags = std::move(registry); }
        //! None unless a test gives one.
        VQ::RHI::PipelineStateCache* GetPipelineStateCache() override { return m_pipelineStateCache.get(); }
        void SetPipelineStateCache(VQStd::intrusive_ptr<VQ::RHI::PipelineStateCache> cache) { m_pipelineStateCache = std::move(cache); }
        void ModifyFrameSchedulerStatisticsFlags(VQ::RHI::FrameSchedulerStatisticsFlags, bool) override {}
        double GetCpuFrameTime() const override { return 0.0; }
        uint16_t GetNumActiveRenderPipelines() const override { return m_numActiveRenderPipelines; }
        const VQStd::unordered_map<int, VQ::RHI::TransientAttachmentPoolDescriptor>* GetTransientAttachmentPoolDescriptor() const override
        {
            return nullptr;
        }
        VQ::RHI::ConstPtr<VQ::RHI::PlatformLimitsDescriptor> GetPlatformLimitsDescriptor(int) const override { return {}; }
        //! Kept for the test to build, as the frame's compile step would; or, while a test names a frame scheduler,
        //! queued there, as the real system does.
        void QueueRayTracingShaderTableForBuild(VQ::RHI::DeviceRayTracingShaderTable* table) override;
        //! None unless a test gives one.
        VQ::RHI::XRRenderingInterface* GetXRSystem() const override { return m_xrSystem; }
        void SetXRSystem(VQ::RHI::XRRenderingInterface* xrSystem) { m_xrSystem = xrSystem; }
        //! Keeps the list of disabled tags, as the real system does.
        void SetDrawListTagEnabledByDefault(VQ::RHI::DrawListTag drawListTag, bool enabled) override;
        const VQStd::vector<VQ::RHI::DrawListTag>& GetDrawListTagsDisabledByDefault() const override { return m_disabledDrawListTags; }
        bool GpuMarkersEnabled() const override { return false; }
        //! False unless a test allows merging.
        bool CanMergeSubpasses() const override { return m_canMergeSubpasses; }

        std::vector<VQ::RHI::Ptr<VQ::RHI::DeviceRayTracingShaderTable>> m_queuedShaderTables;
        VQ::RHI::FrameScheduler* m_shaderTableScheduler = nullptr;
        uint16_t m_numActiveRenderPipelines = 0;
        VQ::RHI::MultiDevice::DeviceMask m_rayTracingSupport = 0;
        bool m_canMergeSubpasses = false;

    private:
        std::vector<VQ::RHI::Ptr<VQ::RHI::Device>> m_devices;
        VQ::RHI::Ptr<VQ::RHI::DrawListTagRegistry> m_drawListTags = VQ::RHI::DrawListTagRegistry::Create();
        VQStd::intrusive_ptr<VQ::RHI::PipelineStateCache> m_pipelineStateCache;
        VQStd::vector<VQ::RHI::DrawListTag> m_disabledDrawListTags;
        VQ::RHI::XRRenderingInterface* m_xrSystem = nullptr;
    };
} // namespace VqTest::Rhi

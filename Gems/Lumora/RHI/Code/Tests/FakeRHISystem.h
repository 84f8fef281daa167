/*
 * Calls without a real answer return null, zero, false or an empty value, and the setters do
 * nothing. The live answers are read from public members, so a test shapes them by changing those
 * members directly.
 */
#pragma once
// A stand-in for the hardware-interface system where a test needs one
// registered: it answers the draw-list tag registry, a device count and the
// tags disabled by default, registers itself as RHISystemInterface for its
// lifetime, and answers nothing else.

#include <Lumora/RHI/RHISystemInterface.h>

namespace RhiTest
{
    class FakeRHISystem : public VQ::Interface<VQ::RHI::RHISystemInterface>::Registrar
    {
    public:
        // Null for any index, although the device count is 1 by default: code under test may count
        // devices but must not use one.
        VQ::RHI::Device* GetDevice(int) override { return nullptr; }
        const VQ::RHI::Device* GetDevice(int) const override { return nullptr; }
        VQStd::optional<int> AddVirtualDevice(int) override { return {}; }
        int GetDeviceCount() const override { return m_deviceCount; }
        VQ::RHI::MultiDevice::DeviceMask GetRayTracingSupport() const override { return 0; }
        VQ::RHI::MultiDevice::DeviceMask GetRayTracingClusterAccelerationStructureSupport() const override { return 0; }
        // The pointer is borrowed from m_tags, which keeps the registry alive, so it should not be
        // held longer than this object.
        VQ::RHI::DrawListTagRegistry* GetDrawListTagRegistry() override { return m_tags.get(); }
        VQ::RHI::PipelineStateCache* GetPipelineStateCache() override { return nullptr; }
        void ModifyFrameSchedulerStatisticsFlags(VQ::RHI::FrameSchedulerStatisticsFlags, bool) override {}
        double GetCpuFrameTime() const override { return 0.0; }
        uint16_t GetNumActiveRenderPipelines() const override { return 0; }
        const VQStd::unordered_map<int, VQ::RHI::TransientAttachmentPoolDescriptor>* GetTransientAttachmentPoolDescriptor() const override
        {
            return nullptr;
        }
        VQStd::intrusive_ptr<const VQ::RHI::PlatformLimitsDescriptor> GetPlatformLimitsDescriptor(int) const override { return {}; }
        void QueueRayTracingShaderTableForBuild(VQ::RHI::DeviceRayTracingShaderTable*) override {}
        VQ::RHI::XRRenderingInterface* GetXRSystem() const override { return nullptr; }
        // Leaves m_disabledTags as it is; a test that needs disabled tags fills that list itself.
        void SetDrawListTagEnabledByDefault(VQ::RHI::DrawListTag, bool) override {}
        // Returns a reference to the member, so later changes to the list show through it.
        const VQStd::vector<VQ::RHI::DrawListTag>& GetDrawListTagsDisabledByDefault() const override { return m_disabledTags; }
        bool GpuMarkersEnabled() const override { return false; }
        bool CanMergeSubpasses() const override { return false; }

        int m_deviceCount = 1;
        VQStd::intrusive_ptr<VQ::RHI::DrawListTagRegistry> m_tags = VQ::RHI::DrawListTagRegistry::Create();
        VQStd::vector<VQ::RHI::DrawListTag> m_disabledTags;
    };
} // namespace RhiTest

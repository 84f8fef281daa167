#pragma once
// The root of the renderer's hardware interface. A host owns one and calls
// InitDevices once with the number of devices it wants, Init once with the
// bindless layout, and Shutdown at the end. In between the system owns the
// devices (index i at position i), the draw-list tag registry and the
// per-device set-up of the frame scheduler, and answers the two system
// interfaces, under which it is registered from InitDevices to Shutdown.
// Every API-specific object comes from the registered back-end factory.
// All calls come from the host's render thread; the system takes no locks.
//
// Device choice for one device: the "forceAdapter" command-line value picks
// the adapters whose description contains it (any letter case) and
// "adapterIndex" one of them; without a match the first discrete GPU is
// used, then the first nVidia or AMD adapter, then the first adapter. For
// several devices the first adapters are used in enumeration order, and
// missing ones are added as virtual devices over the existing ones.

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/DeviceRayTracingShaderTable.h>
#include <Lumora/RHI/FrameScheduler.h>
#include <Lumora/RHI/FrameSchedulerDescriptor.h>
#include <Lumora/RHI/PipelineStateCache.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

namespace VQ::RHI
{
    using FrameGraphCallback = VQStd::function<void(FrameGraphBuilder&)>;

    class RHISystem final
        : public RHISystemInterface
        , public RHIMemoryStatisticsInterface
    {
    public:
        RHISystem() = default;
        ~RHISystem() override;
        RHISystem(const RHISystem&) = delete;
        RHISystem& operator=(const RHISystem&) = delete;

        //! Registers the system and creates the devices; Fail when no device could be initialised.
        ResultCode InitDevices(int deviceCount);
        //! Second stage: bindless set-up (layout may be null), the tag registry, GPU markers and the frame scheduler's per-device set-up.
        void Init(const Ptr<ShaderResourceGroupLayout>& bindlessSrgLayout);
        //! Releases the devices, last first, and unregisters the system. Asked from inside a frame update (its
        //! callback or the frame's listeners), it is carried out when that frame update returns.
        void Shutdown();

        void SetNumActiveRenderPipelines(uint16_t count) { m_numActiveRenderPipelines = count; }

        //! Stores the XR system when the back end supports XR; false otherwise.
        bool RegisterXRSystem(XRRenderingInterface* xrSystem);
        void UnregisterXRSystem();

        //! One frame: the scheduler begins it, the callback and the frame-prepare listeners import their
        //! producers, the frame is compiled and, when that succeeded, executed; the frame always ends.
        void FrameUpdate(const FrameGraphCallback& frameGraphCallback);

        FrameScheduler& GetFrameScheduler() { return m_frameScheduler; }

        const FrameSchedulerDescriptor& GetFrameSchedulerDescriptor() const { return m_frameSchedulerDescriptor; }
        const FrameSchedulerCompileRequest& GetFrameSchedulerCompileRequest() const { return m_compileRequest; }

        // RHISystemInterface
        Device* GetDevice(int deviceIndex) override;
        const Device* GetDevice(int deviceIndex) const override;
        VQStd::optional<int> AddVirtualDevice(int deviceIndex) override;
        int GetDeviceCount() const override { return static_cast<int>(m_devices.size()); }
        MultiDevice::DeviceMask GetRayTracingSupport() const override;
        MultiDevice::DeviceMask GetRayTracingClusterAccelerationStructureSupport() const override;
        DrawListTagRegistry* GetDrawListTagRegistry() override { return m_drawListTagRegistry.get(); }
        //! Made by Init for every device, released by Shutdown; the frame loop compacts it once per frame.
        PipelineStateCache* GetPipelineStateCache() override { return m_pipelineStateCache.get(); }
        void ModifyFrameSchedulerStatisticsFlags(FrameSchedulerStatisticsFlags statisticsFlags, bool enableFlags) override;
        double GetCpuFrameTime() const override { return m_frameScheduler.GetCpuFrameTime(); }
        uint16_t GetNumActiveRenderPipelines() const override { return m_numActiveRenderPipelines; }
        const VQStd::unordered_map<int, TransientAttachmentPoolDescriptor>* GetTransientAttachmentPoolDescriptor() const override;
        ConstPtr<PlatformLimitsDescriptor> GetPlatformLimitsDescriptor(int deviceIndex) const override;
        void QueueRayTracingShaderTableForBuild(DeviceRayTracingShaderTable* rayTracingShaderTable) override;
        XRRenderingInterface* GetXRSystem() const override { return m_xrSystem; }
        void SetDrawListTagEnabledByDefault(DrawListTag drawListTag, bool enabled) override;
        const VQStd::vector<DrawListTag>& GetDrawListTagsDisabledByDefault() const override { return m_drawListTagsDisabledByDefault; }
        bool GpuMarkersEnabled() const override { return m_gpuMarkersEnabled; }
        bool CanMergeSubpasses() const override;

        // RHIMemoryStatisticsInterface
        VQStd::unordered_map<int, TransientAttachmentStatistics> GetTransientAttachmentStatistics() const override
        {
            return m_frameScheduler.GetTransientAttachmentStatistics();
        }
        const MemoryStatistics* GetMemoryStatistics() const override { return m_frameScheduler.GetMemoryStatistics(); }
        void WriteResourcePoolInfoToJson(const VQStd::vector<MemoryStatistics::Pool>& pools, rapidjson::Document& doc) const override;
        VQ::Outcome<void, VQStd::string> LoadResourcePoolInfoFromJson(VQStd::vector<MemoryStatistics::Pool>& pools,
            VQStd::vector<MemoryStatistics::Heap>& heaps, rapidjson::Document& doc, const VQStd::string& fileName) const override;
        void TriggerResourcePoolAllocInfoDump() const override;

    private:
        ResultCode InitInternalDevices(int deviceCount);
        VQStd::vector<Ptr<PhysicalDevice>> ChoosePhysicalDevices(const VQStd::vector<Ptr<PhysicalDevice>>& physicalDevices, int deviceCount) const;
        void Unregister();

        VQStd::vector<DrawListTag> m_drawListTagsDisabledByDefault;
        VQStd::vector<Ptr<Device>> m_devices;
        FrameScheduler m_frameScheduler;
        FrameSchedulerDescriptor m_frameSchedulerDescriptor;
        FrameSchedulerCompileRequest m_compileRequest;
        Ptr<DrawListTagRegistry> m_drawListTagRegistry;
        VQStd::intrusive_ptr<PipelineStateCache> m_pipelineStateCache;
        XRRenderingInterface* m_xrSystem = nullptr;
        uint16_t m_numActiveRenderPipelines = 0;
        bool m_gpuMarkersEnabled = false;
        bool m_registered = false;
        //! True while FrameUpdate runs: its callback and the frame's listeners run inside the frame it began.
        bool m_inFrameUpdate = false;
        //! A shutdown asked while FrameUpdate ran, carried out when it returns.
        bool m_shutdownPending = false;
        //! True while Shutdown runs: the shutdown listeners and the devices' shutdown steps run inside it.
        bool m_inShutdown = false;
    };
} // namespace VQ::RHI

#pragma once
// How renderer code reaches the hardware-interface system without holding it:
// RHISystemInterface (devices, tags, caches, frame-scheduler queries) and
// RHIMemoryStatisticsInterface (memory statistics and their JSON captures),
// both registered through VQ::Interface while the system runs, and the
// notification bus the system and its devices send on. Get() of either
// interface is null while no system is registered.

#include <Lumora/RHI/DrawListTag.h>
#include <Lumora/RHI/Ptr.h>
#include <Lumora/RHI/MemoryStatistics.h>
#include <Lumora/RHI/TransientAttachmentStatistics.h>

#include <Lumora/RHI.Reflect/Base.h>
#include <Lumora/RHI.Reflect/PlatformLimitsDescriptor.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <rapidjson/document.h>

#include <cstdint>

namespace VQ::RHI
{
    class Device;
    class DeviceRayTracingShaderTable;
    class FrameGraphBuilder;
    class PipelineStateCache;
    class XRRenderingInterface;
    enum class FrameSchedulerStatisticsFlags : uint32_t;

    class RHISystemInterface
    {
    public:
        VQ_RTTI(RHISystemInterface, "{B2B6B5D8-3F0F-4C5E-9E7B-2A4C8E1D6F03}");

        static RHISystemInterface* Get() { return VQ::Interface<RHISystemInterface>::Get(); }

        virtual ~RHISystemInterface() = default;

        //! The device of the index; null for a negative index or one not below the count.
        virtual Device* GetDevice(int deviceIndex) = 0;
        virtual const Device* GetDevice(int deviceIndex) const = 0;
        //! A further device over the same physical device as deviceIndex; its index, or nothing on failure.
        virtual VQStd::optional<int> AddVirtualDevice(int deviceIndex) = 0;
        virtual int GetDeviceCount() const = 0;
        virtual MultiDevice::DeviceMask GetRayTracingSupport() const = 0;
        virtual MultiDevice::DeviceMask GetRayTracingClusterAccelerationStructureSupport() const = 0;
        virtual DrawListTagRegistry* GetDrawListTagRegistry() = 0;
        virtual PipelineStateCache* GetPipelineStateCache() = 0;
        virtual void ModifyFrameSchedulerStatisticsFlags(FrameSchedulerStatisticsFlags statisticsFlags, bool enableFlags) = 0;
        virtual double GetCpuFrameTime() const = 0;
        virtual uint16_t GetNumActiveRenderPipelines() const = 0;
        virtual const VQStd::unordered_map<int, TransientAttachmentPoolDescriptor>* GetTransientAttachmentPoolDescriptor() const = 0;
        virtual ConstPtr<PlatformLimitsDescriptor> GetPlatformLimitsDescriptor(int deviceIndex) const = 0;
        virtual void QueueRayTracingShaderTableForBuild(DeviceRayTracingShaderTable* rayTracingShaderTable) = 0;
        virtual XRRenderingInterface* GetXRSystem() const = 0;
        virtual void SetDrawListTagEnabledByDefault(DrawListTag drawListTag, bool enabled) = 0;
        virtual const VQStd::vector<DrawListTag>& GetDrawListTagsDisabledByDefault() const = 0;
        virtual bool GpuMarkersEnabled() const = 0;
        virtual bool CanMergeSubpasses() const = 0;
    };

    class RHIMemoryStatisticsInterface
    {
    public:
        VQ_RTTI(RHIMemoryStatisticsInterface, "{4E1C8D27-93A6-4F0B-B5D2-7A68E3F19C05}");

        static RHIMemoryStatisticsInterface* Get() { return VQ::Interface<RHIMemoryStatisticsInterface>::Get(); }

        virtual ~RHIMemoryStatisticsInterface() = default;

        //! By device index.
        virtual VQStd::unordered_map<int, TransientAttachmentStatistics> GetTransientAttachmentStatistics() const = 0;
        //! The last compiled statistics, or null before any.
        virtual const MemoryStatistics* GetMemoryStatistics() const = 0;
        virtual void WriteResourcePoolInfoToJson(const VQStd::vector<MemoryStatistics::Pool>& pools, rapidjson::Document& doc) const = 0;
        virtual VQ::Outcome<void, VQStd::string> LoadResourcePoolInfoFromJson(VQStd::vector<MemoryStatistics::Pool>& pools,
            VQStd::vector<MemoryStatistics::Heap>& heaps, rapidjson::Document& doc, const VQStd::string& fileName) const = 0;
        virtual void TriggerResourcePoolAllocInfoDump() const = 0;
    };

    //! The system's notifications, one address, any number of handlers.
    class RHISystemNotificiationInterface : public VQ::EBusTraits
    {
    public:
        virtual ~RHISystemNotificiationInterface() = default;

        //! Once per frame, before the frame graph is compiled.
        virtual void OnFramePrepare(FrameGraphBuilder& frameGraphBuilder) { VQ_UNUSED(frameGraphBuilder); }
        //! Sent by a device that finds it was removed.
        virtual void OnDeviceRemoved(Device* device) { VQ_UNUSED(device); }
        //! Sent when the system starts shutting down, before its devices are released.
        virtual void OnRHISystemShutdown() {}
        //! The system has finished its second-stage initialisation.
        virtual void OnSystemInitialized() {}
    };
    using RHISystemNotificationBus = VQ::EBus<RHISystemNotificiationInterface>;
} // namespace VQ::RHI

#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/MemoryCaptures.h>
#include <Lumora/RHI/RHISystem.h>
#include <Lumora/RHI/RHIUtils.h>

#include <Lumora/RHI.Reflect/PhysicalDeviceDriverInfo.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Locale.h>
#include <Lumora/RHI/RHIBudget.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/StringFunc/AsciiCase.h>

#include <VqFramework/Device/DeviceAttributeRegistrarInterface.h>
#include <VqFramework/Device/DeviceAttributes.h>

#include <algorithm>
#include <cstdlib>

namespace VQ::RHI
{
    namespace
    {
        constexpr const char* Window = "RHISystem";
        // Bit i of a device mask stands for device i: a device past the mask's bits could never be addressed,
        // and the masks made from the device indices would shift past their width.
        constexpr int DeviceCountMax = 32;

        VQStd::string ToLower(VQStd::string text)
        {
            std::transform(text.begin(), text.end(), text.begin(), VQ::StringFunc::Ascii::ToLower);
            return text;
        }

        void ValidateDriver(const PhysicalDevice& physicalDevice)
        {
            PhysicalDeviceDriverValidator validator;
            const VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
            if (registry != nullptr && registry->GetObject(validator, "/ZENO/Lumora/RHI/PhysicalDeviceDriverInfo"))
            {
                validator.ValidateDriverVersion(physicalDevice.GetDescriptor());
            }
            else
            {
                VQ_Printf(Window, "Failed to get settings registry for GPU driver Info.");
            }
        }

        TransientAttachmentPoolDescriptor TransientPoolDescriptorFrom(const PlatformLimitsDescriptor& limits)
        {
            TransientAttachmentPoolDescriptor descriptor;
            descriptor.m_bufferBudgetInBytes = limits.m_transientAttachmentPoolBudgets.m_bufferBudgetInBytes;
            descriptor.m_imageBudgetInBytes = limits.m_transientAttachmentPoolBudgets.m_imageBudgetInBytes;
            descriptor.m_renderTargetBudgetInBytes = limits.m_transientAttachmentPoolBudgets.m_renderTargetBudgetInBytes;
            switch (limits.m_heapAllocationStrategy)
            {
            case HeapAllocationStrategy::Fixed:
                descriptor.m_heapParameters = HeapAllocationParameters();
                break;
            case HeapAllocationStrategy::Paging:
                descriptor.m_heapParameters = HeapAllocationParameters(limits.m_pagingParameters);
                break;
            case HeapAllocationStrategy::MemoryHint:
                descriptor.m_heapParameters = HeapAllocationParameters(limits.m_usageHintParameters);
                break;
            default:
                VQ_Assert(false, "UnSupported type");
                break;
            }
            return descriptor;
        }
    } // namespace

    RHISystem::~RHISystem()
    {
        // A host that never called Shutdown still must not leave a dangling registration.
        Unregister();
    }

    ResultCode RHISystem::InitDevices(int deviceCount)
    {
        // A second round would add the adapters again as further devices.
        if (!m_devices.empty())
        {
            VQ_Error(Window, false, "InitDevices called on a system that has its devices; nothing changes.");
            return ResultCode::InvalidOperation;
        }
        // A system that stayed registered after a failed attempt keeps that registration: registering again would
        // be refused and forgotten, and the stop would leave the registry pointing at the system.
        if (!m_registered)
        {
            const auto systemRegistered = VQ::Interface<RHISystemInterface>::Register(this);
            VQ_Error(Window, systemRegistered.IsSuccess(), "%s", systemRegistered.IsSuccess() ? "" : systemRegistered.GetError().c_str());
            const auto statisticsRegistered = VQ::Interface<RHIMemoryStatisticsInterface>::Register(this);
            VQ_Error(Window, statisticsRegistered.IsSuccess(), "%s", statisticsRegistered.IsSuccess() ? "" : statisticsRegistered.GetError().c_str());
            m_registered = systemRegistered.IsSuccess() || statisticsRegistered.IsSuccess();
            // Another system answers for the renderer: devices made here would be reached by nobody, and a start
            // reported as done would leave its host rendering through the other one. Left unregistered, the next
            // start tries again once the other has stopped.
            if (!systemRegistered.IsSuccess() || !statisticsRegistered.IsSuccess())
            {
                Unregister();
                return ResultCode::Fail;
            }
        }
        return InitInternalDevices(deviceCount);
    }

    VQStd::vector<Ptr<PhysicalDevice>> RHISystem::ChoosePhysicalDevices(
        const VQStd::vector<Ptr<PhysicalDevice>>& physicalDevices, int deviceCount) const
    {
        if (deviceCount >= 2)
        {
            VQ_Printf(Window, "\tUsing multiple devices\n");
            const size_t count = std::min(physicalDevices.size(), static_cast<size_t>(deviceCount));
            return VQStd::vector<Ptr<PhysicalDevice>>(physicalDevices.begin(), physicalDevices.begin() + count);
        }

        const VQStd::string preferredName = ToLower(GetCommandLineValue("forceAdapter"));
        const VQStd::string adapterIndexText = GetCommandLineValue("adapterIndex");
        const long adapterIndex = adapterIndexText.empty() ? 0 : static_cast<long>(VQ::Locale::ParseLongLong(adapterIndexText.c_str(), nullptr, 10));

        VQStd::vector<Ptr<PhysicalDevice>> matching;
        Ptr<PhysicalDevice> firstDiscrete;
        Ptr<PhysicalDevice> firstKnownVendor;
        for (const Ptr<PhysicalDevice>& physicalDevice : physicalDevices)
        {
            const PhysicalDeviceDescriptor& descriptor = physicalDevice->GetDescriptor();
            VQ_Printf(Window, "\tEnumerated physical device: %s\n", descriptor.m_description.c_str());
            if (!preferredName.empty() && ToLower(descriptor.m_description).find(preferredName) != VQStd::string::npos)
            {
                matching.push_back(physicalDevice);
            }
            if (!firstDiscrete && descriptor.m_type == PhysicalDeviceType::GpuDiscrete)
            {
                firstDiscrete = physicalDevice;
            }
            if (!firstKnownVendor && (descriptor.m_vendorId == VendorId::nVidia || descriptor.m_vendorId == VendorId::AMD))
            {
                firstKnownVendor = physicalDevice;
            }
        }
        VQ_Warning(Window, preferredName.empty() || !matching.empty(), "Specified adapter name not found: '%s'", preferredName.c_str());

        if (!matching.empty())
        {
            // An index beyond the matches falls back to the last one rather than reading past them.
            const size_t index = adapterIndex < 0 ? 0 : std::min(static_cast<size_t>(adapterIndex), matching.size() - 1);
            VQ_Warning(Window, static_cast<size_t>(std::max(adapterIndex, 0L)) < matching.size(),
                "adapterIndex %ld is beyond the %zu matching adapters; using the last of them", adapterIndex, matching.size());
            return { matching[index] };
        }
        if (firstDiscrete)
        {
            return { firstDiscrete };
        }
        if (firstKnownVendor)
        {
            return { firstKnownVendor };
        }
        return { physicalDevices.front() };
    }

    ResultCode RHISystem::InitInternalDevices(int deviceCount)
    {
        if (deviceCount > DeviceCountMax)
        {
            VQ_Warning(Window, false, "%d devices were asked for; a device mask holds %d, so %d are used.", deviceCount, DeviceCountMax,
                DeviceCountMax);
            deviceCount = DeviceCountMax;
        }
        if (!Factory::IsReady())
        {
            // Without a back end there is nothing to enumerate; the factory's accessor would hand out a null reference.
            VQ_Error(Window, false, "Failed to initialize RHI: no back-end factory is registered.");
            return ResultCode::Fail;
        }
        Factory& factory = Factory::Get();
        const VQStd::vector<Ptr<PhysicalDevice>> physicalDevices = factory.EnumeratePhysicalDevices();
        VQ_Printf(Window, "Initializing RHI...\n");
        if (physicalDevices.empty())
        {
            VQ_Printf(Window, "Unable to initialize RHI! No supported physical device found.\n");
            return ResultCode::Fail;
        }

        for (const Ptr<PhysicalDevice>& physicalDevice : ChoosePhysicalDevices(physicalDevices, deviceCount))
        {
            ValidateDriver(*physicalDevice);
            VQ_Printf(Window, "\tUsing physical device: %s\n", physicalDevice->GetDescriptor().m_description.c_str());
            Ptr<Device> device = factory.CreateDevice();
            if (device && device->Init(GetDeviceCount(), *physicalDevice) == ResultCode::Success)
            {
                m_devices.push_back(device);
            }
        }
        if (m_devices.empty())
        {
            VQ_Error(Window, false, "Failed to initialize RHI device.");
            return ResultCode::Fail;
        }

        for (int source = 0; GetDeviceCount() < deviceCount && source < GetDeviceCount(); ++source)
        {
            const VQStd::optional<int> added = AddVirtualDevice(source);
            if (added)
            {
                VQ_Printf(Window, "\tVirtualized device %d from device %d\n", *added, source);
            }
        }

        if (auto* registrar = VQ::Interface<VqFramework::DeviceAttributeRegistrarInterface>::Get())
        {
            VQStd::vector<VQStd::string_view> descriptions;
            for (const Ptr<Device>& device : m_devices)
            {
                descriptions.push_back(device->GetPhysicalDevice().GetDescriptor().m_description);
            }
            registrar->RegisterDeviceAttribute(VQStd::make_shared<VqFramework::DeviceAttributeGPUModel>(descriptions));
        }
        return ResultCode::Success;
    }

    VQStd::optional<int> RHISystem::AddVirtualDevice(int deviceIndex)
    {
        if (deviceIndex < 0 || deviceIndex >= GetDeviceCount())
        {
            VQ_Error(Window, false, "Invalid device index, cannot add virtual device");
            return {};
        }
        if (GetDeviceCount() >= DeviceCountMax)
        {
            VQ_Error(Window, false, "A device mask holds %d devices; no virtual device is added.", DeviceCountMax);
            return {};
        }
        if (m_frameScheduler.IsInitialized())
        {
            // The frame scheduler set its frames up for the devices it was started with: the next frame's begin would
            // walk a device it has nothing set up for.
            VQ_Error(Window, false, "A virtual device cannot be added once the system is initialized.");
            return {};
        }
        PhysicalDevice& physicalDevice = const_cast<PhysicalDevice&>(m_devices[deviceIndex]->GetPhysicalDevice());
        Ptr<Device> device = Factory::Get().CreateDevice();
        const int newIndex = GetDeviceCount();
        if (!device || device->Init(newIndex, physicalDevice) != ResultCode::Success)
        {
            VQ_Error(Window, false, "Failed to initialize virtual device");
            return {};
        }
        m_devices.push_back(device);
        return newIndex;
    }

    void RHISystem::Init(const Ptr<ShaderResourceGroupLayout>& bindlessSrgLayout)
    {
        if (bindlessSrgLayout)
        {
            bool allInitialized = true;
            for (const Ptr<Device>& device : m_devices)
            {
                allInitialized = device->InitBindlessSrg(*bindlessSrgLayout) == ResultCode::Success && allInitialized;
            }
            VQ_Assert(allInitialized, "Bindless SRG was not initialized.\n");
        }

        // Tags and pipeline libraries handed out by an earlier Init stay live in their users: a fresh registry
        // would give a live tag's index to another name, and a fresh cache would not know the libraries.
        if (!m_drawListTagRegistry)
        {
            m_drawListTagRegistry = DrawListTagRegistry::Create();
        }
        if (!m_pipelineStateCache)
        {
            m_pipelineStateCache = PipelineStateCache::Create(MultiDevice::AllDevices);
        }
        m_gpuMarkersEnabled = !QueryCommandLineOption("rhi-disable-gpu-markers");

        m_frameSchedulerDescriptor = {};
        for (int deviceIndex = 0; deviceIndex < GetDeviceCount(); ++deviceIndex)
        {
            const ConstPtr<PlatformLimitsDescriptor>& limits = m_devices[deviceIndex]->GetDescriptor().m_platformLimitsDescriptor;
            if (!limits)
            {
                VQ_Assert(false, "Device %d has no platform limits descriptor", deviceIndex);
                continue;
            }
            m_frameSchedulerDescriptor.m_transientAttachmentPoolDescriptors[deviceIndex] = TransientPoolDescriptorFrom(*limits);
            m_frameSchedulerDescriptor.m_platformLimitsDescriptors[deviceIndex] = limits;
        }

        if (m_frameScheduler.Init(MultiDevice::AllDevices, m_frameSchedulerDescriptor) != ResultCode::Success)
        {
            // Announced all the same, the listeners would set their rendering up on a system that has no frames to give.
            VQ_Error(Window, false, "Failed to initialize the frame scheduler.");
            return;
        }
        RHISystemNotificationBus::Broadcast(&RHISystemNotificiationInterface::OnSystemInitialized);
    }

    void RHISystem::FrameUpdate(const FrameGraphCallback& frameGraphCallback)
    {
        VQ_PROFILE_SCOPE(RHI, "RHISystem: FrameUpdate");
        if (m_inFrameUpdate)
        {
            // Called from the frame's own callback or listeners: the frame under way is its caller's, and ending it
            // here would leave that caller to compile a frame that no longer exists.
            VQ_Error(Window, false, "FrameUpdate called from inside a frame update; the call is ignored.");
            return;
        }
        m_inFrameUpdate = true;
        if (m_frameScheduler.BeginFrame() == ResultCode::Success)
        {
            if (frameGraphCallback)
            {
                frameGraphCallback(m_frameScheduler);
            }
            {
                VQ_PROFILE_SCOPE(RHI, "RHISystem: FrameUpdate: OnFramePrepare");
                RHISystemNotificationBus::Broadcast(&RHISystemNotificiationInterface::OnFramePrepare, m_frameScheduler);
            }
            const FrameScheduler::CompileOutcome outcome = m_frameScheduler.Compile(m_compileRequest);
            if (outcome.IsSuccess())
            {
                m_frameScheduler.Execute(JobPolicy::Serial);
            }
            else
            {
                VQ_Error("RHISystem", false, "Frame Scheduler Compilation Failure: %s", outcome.GetError().c_str());
            }
            if (m_pipelineStateCache)
            {
                m_pipelineStateCache->Compact();
            }
        }
        m_frameScheduler.EndFrame();
        m_inFrameUpdate = false;
        if (m_shutdownPending)
        {
            Shutdown();
        }
    }

    void RHISystem::Shutdown()
    {
        if (m_inFrameUpdate)
        {
            // The frame under way still walks the devices and the scheduler: taken down now, the frame would go on
            // over released devices and report its own compile as failed.
            m_shutdownPending = true;
            return;
        }
        if (m_inShutdown)
        {
            // Asked again by a listener or a device's shutdown step: the stop under way still holds the device it is
            // taking down, which a second stop would release under it, and it finishes the job.
            return;
        }
        m_inShutdown = true;
        m_shutdownPending = false;
        RHISystemNotificationBus::Broadcast(&RHISystemNotificiationInterface::OnRHISystemShutdown);
        m_frameScheduler.Shutdown();
        // Cached pipeline states hold their devices.
        m_pipelineStateCache = nullptr;
        while (!m_devices.empty())
        {
            Ptr<Device>& device = m_devices.back();
            device->PrepareForShutdown();
            VQ_Assert(device->GetUseCount() == 1,
                "The ref count for Device is %i but it should be 1 here to ensure all the resources are released", device->GetUseCount());
            m_devices.pop_back();
        }
        Unregister();
        m_inShutdown = false;
    }

    void RHISystem::Unregister()
    {
        if (!m_registered)
        {
            return;
        }
        if (VQ::Interface<RHIMemoryStatisticsInterface>::Get() == this)
        {
            VQ::Interface<RHIMemoryStatisticsInterface>::Unregister(this);
        }
        if (VQ::Interface<RHISystemInterface>::Get() == this)
        {
            VQ::Interface<RHISystemInterface>::Unregister(this);
        }
        m_registered = false;
    }

    bool RHISystem::RegisterXRSystem(XRRenderingInterface* xrSystem)
    {
        VQ_Assert(m_xrSystem == nullptr, "XR System is already registered");
        // The first stays: its owner still renders through it and will unregister it. Without a back end there is
        // no factory to ask, and its accessor would hand out a null reference.
        if (m_xrSystem || !Factory::IsReady() || !Factory::Get().SupportsXR())
        {
            return false;
        }
        m_xrSystem = xrSystem;
        return true;
    }

    void RHISystem::UnregisterXRSystem()
    {
        VQ_Assert(m_xrSystem != nullptr, "XR System is already null");
        m_xrSystem = nullptr;
    }

    Device* RHISystem::GetDevice(int deviceIndex)
    {
        return deviceIndex >= 0 && deviceIndex < GetDeviceCount() ? m_devices[deviceIndex].get() : nullptr;
    }

    const Device* RHISystem::GetDevice(int deviceIndex) const
    {
        return deviceIndex >= 0 && deviceIndex < GetDeviceCount() ? m_devices[deviceIndex].get() : nullptr;
    }

    MultiDevice::DeviceMask RHISystem::GetRayTracingSupport() const
    {
        MultiDevice::DeviceMask mask = 0;
        for (int i = 0; i < GetDeviceCount(); ++i)
        {
            mask |= m_devices[i]->GetFeatures().m_rayTracing ? (1u << i) : 0u;
        }
        return mask;
    }

    MultiDevice::DeviceMask RHISystem::GetRayTracingClusterAccelerationStructureSupport() const
    {
        MultiDevice::DeviceMask mask = 0;
        for (int i = 0; i < GetDeviceCount(); ++i)
        {
            mask |= m_devices[i]->GetFeatures().m_rayTracingClusterAccelerationStructure ? (1u << i) : 0u;
        }
        return mask;
    }

    void RHISystem::ModifyFrameSchedulerStatisticsFlags(FrameSchedulerStatisticsFlags statisticsFlags, bool enableFlags)
    {
        if (enableFlags)
        {
            m_compileRequest.m_statisticsFlags |= statisticsFlags;
        }
        else
        {
            m_compileRequest.m_statisticsFlags &= ~statisticsFlags;
        }
    }

    const VQStd::unordered_map<int, TransientAttachmentPoolDescriptor>* RHISystem::GetTransientAttachmentPoolDescriptor() const
    {
        return m_frameScheduler.GetTransientAttachmentPoolDescriptor();
    }

    ConstPtr<PlatformLimitsDescriptor> RHISystem::GetPlatformLimitsDescriptor(int deviceIndex) const
    {
        if (deviceIndex < 0 || deviceIndex >= GetDeviceCount())
        {
            VQ_Assert(false, "Invalid device index %d", deviceIndex);
            return {};
        }
        return m_devices[deviceIndex]->GetDescriptor().m_platformLimitsDescriptor;
    }

    void RHISystem::QueueRayTracingShaderTableForBuild(DeviceRayTracingShaderTable* rayTracingShaderTable)
    {
        m_frameScheduler.QueueRayTracingShaderTableForBuild(rayTracingShaderTable);
    }

    void RHISystem::SetDrawListTagEnabledByDefault(DrawListTag drawListTag, bool enabled)
    {
        if (enabled)
        {
            m_drawListTagsDisabledByDefault.erase(
                std::remove(m_drawListTagsDisabledByDefault.begin(), m_drawListTagsDisabledByDefault.end(), drawListTag),
                m_drawListTagsDisabledByDefault.end());
        }
        else
        {
            m_drawListTagsDisabledByDefault.push_back(drawListTag);
        }
    }

    bool RHISystem::CanMergeSubpasses() const
    {
        return !m_devices.empty() && m_devices.front()->GetFeatures().m_subpassMergeSupport != 0;
    }

    void RHISystem::WriteResourcePoolInfoToJson(const VQStd::vector<MemoryStatistics::Pool>& pools, rapidjson::Document& doc) const
    {
        WritePoolsToJson(pools, doc);
    }

    VQ::Outcome<void, VQStd::string> RHISystem::LoadResourcePoolInfoFromJson(VQStd::vector<MemoryStatistics::Pool>& pools,
        VQStd::vector<MemoryStatistics::Heap>& heaps, rapidjson::Document& doc, const VQStd::string& fileName) const
    {
        return LoadPoolsFromJson(pools, heaps, doc, fileName);
    }

    void RHISystem::TriggerResourcePoolAllocInfoDump() const
    {
        DumpPoolInfoToJson();
    }
} // namespace VQ::RHI

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/XRRenderingInterface.h>
#include <Lumora/RHI/MemoryStatisticsBus.h>
#include <Lumora/RHI/RHIBudget.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <span>
#include <string>

namespace VQ::RHI
{
    namespace
    {
        constexpr uint32_t BindlessResourceTypeCount = 5;
        constexpr uint32_t FixedBindlessArraySize = 100000;

        bool Contains(const VQ::Name& name, const char* text)
        {
            return name.GetStringView().find(text) != std::string_view::npos;
        }

        template<class Input>
        void MatchImage(const Input& input, int32_t value, BindlessSrgDescriptor& descriptor)
        {
            if (Contains(input.m_name, "m_Texture2D"))
            {
                descriptor.m_roTextureIndex = value;
            }
            else if (Contains(input.m_name, "m_RWTexture2D"))
            {
                descriptor.m_rwTextureIndex = value;
            }
            else if (Contains(input.m_name, "m_TextureCube"))
            {
                descriptor.m_roTextureCubeIndex = value;
            }
        }

        template<class Input>
        void MatchBuffer(const Input& input, int32_t value, BindlessSrgDescriptor& descriptor)
        {
            if (Contains(input.m_name, "m_ByteAddressBuffer"))
            {
                descriptor.m_roBufferIndex = value;
            }
            else if (Contains(input.m_name, "m_RWByteAddressBuffer"))
            {
                descriptor.m_rwBufferIndex = value;
            }
        }

        std::string& ThreadScopeName()
        {
            thread_local std::string s_name;
            return s_name;
        }

        VQStd::vector<std::string>& ThreadScopeList()
        {
            thread_local VQStd::vector<std::string> s_list;
            return s_list;
        }
    } // namespace

    Device::Device() = default;

    Device::~Device() = default;

    ResultCode Device::Init(int deviceIndex, PhysicalDevice& physicalDevice)
    {
        if (IsInitialized())
        {
            // Refused with validation off too: a second back-end initialisation over the live one leaks it.
            VQ_Error("Device", false, "Device is already initialized.");
            return ResultCode::InvalidOperation;
        }
        m_nearestSupportedFormats.fill(Format::Unknown);
        m_formatsCapabilities.fill(FormatCapabilities::None);
        m_physicalDevice = &physicalDevice;
        m_deviceIndex = deviceIndex;

        const ResultCode result = InitInternal(physicalDevice);
        if (result != ResultCode::Success)
        {
            m_physicalDevice = nullptr;
            m_deviceIndex = -1;
            return result;
        }
        FillFormatCapabilitiesInternal(m_formatsCapabilities);
        CalculateDepthStencilNearestSupportedFormats();
        FillRemainingSupportedFormats();
        const ResultCode postInitResult = PostInitInternal();
        if (postInitResult != ResultCode::Success)
        {
            // The caller is told the device failed: kept started, the device would refuse the caller's next Init
            // and hold the back end's device until it is let go.
            Shutdown();
        }
        return postInitResult;
    }

    void Device::CalculateDepthStencilNearestSupportedFormats()
    {
        static constexpr Format DepthFormats[] = { Format::D16_UNORM, Format::D32_FLOAT };
        static constexpr Format DepthStencilFormats[] = { Format::D16_UNORM_S8_UINT, Format::D24_UNORM_S8_UINT, Format::D32_FLOAT_S8X24_UINT };
        auto fallBack = [this](std::span<const Format> formats)
        {
            auto supported = [this](Format format)
            { return CheckBitsAny(m_formatsCapabilities[static_cast<size_t>(format)], FormatCapabilities::DepthStencil); };
            for (size_t i = 0; i < formats.size(); ++i)
            {
                Format& nearest = m_nearestSupportedFormats[static_cast<size_t>(formats[i])];
                // A larger supported format first, else the largest smaller one.
                for (size_t j = i; j < formats.size() && nearest == Format::Unknown; ++j)
                {
                    if (supported(formats[j]))
                    {
                        nearest = formats[j];
                    }
                }
                for (size_t j = i; j > 0 && nearest == Format::Unknown; --j)
                {
                    if (supported(formats[j - 1]))
                    {
                        nearest = formats[j - 1];
                    }
                }
            }
        };
        fallBack(DepthFormats);
        fallBack(DepthStencilFormats);
    }

    void Device::FillRemainingSupportedFormats()
    {
        for (size_t i = 0; i < m_nearestSupportedFormats.size(); ++i)
        {
            if (m_nearestSupportedFormats[i] == Format::Unknown)
            {
                m_nearestSupportedFormats[i] = static_cast<Format>(i);
            }
        }
    }

    const PhysicalDevice& Device::GetPhysicalDevice() const
    {
        return *m_physicalDevice;
    }

    FormatCapabilities Device::GetFormatCapabilities(Format format) const
    {
        const size_t index = static_cast<size_t>(format);
        return index < m_formatsCapabilities.size() ? m_formatsCapabilities[index] : FormatCapabilities::None;
    }

    ResultCode Device::InitBindlessSrg(const ShaderResourceGroupLayout& bindlessLayout)
    {
        BindlessSrgDescriptor descriptor;
        descriptor.m_bindlesSrgBindingSlot = static_cast<int32_t>(bindlessLayout.GetBindingSlot());

        if (m_features.m_unboundedArrays)
        {
            for (const auto& input : bindlessLayout.GetShaderInputListForImageUnboundedArrays())
            {
                MatchImage(input, static_cast<int32_t>(input.m_registerId), descriptor);
            }
            for (const auto& input : bindlessLayout.GetShaderInputListForBufferUnboundedArrays())
            {
                MatchBuffer(input, static_cast<int32_t>(input.m_registerId), descriptor);
            }
            VQ_Assert(bindlessLayout.GetGroupSizeForImageUnboundedArrays() + bindlessLayout.GetGroupSizeForBufferUnboundedArrays() ==
                    BindlessResourceTypeCount,
                "Number of resource types supported in the shader mismatches with the BindlessResourceType enum");
        }
        if (m_features.m_fixedSizeBindlessArrays)
        {
            for (const auto& input : bindlessLayout.GetShaderInputListForImages())
            {
                MatchImage(input, static_cast<int32_t>(input.m_registerId / FixedBindlessArraySize), descriptor);
                VQ_Assert(input.m_count == FixedBindlessArraySize, "The array size needs to match the limit");
            }
            for (const auto& input : bindlessLayout.GetShaderInputListForBuffers())
            {
                MatchBuffer(input, static_cast<int32_t>(input.m_registerId / FixedBindlessArraySize), descriptor);
                VQ_Assert(input.m_count == FixedBindlessArraySize, "The array size needs to match the limit");
            }
        }
        if (!m_features.m_unboundedArrays && !m_features.m_fixedSizeBindlessArrays)
        {
            return ResultCode::Success;
        }

        constexpr int32_t Invalid = BindlessSrgDescriptor::InvalidIndex;
        VQ_Assert(descriptor.m_roTextureIndex != Invalid, "Invalid register id index for bindless read only textures");
        VQ_Assert(descriptor.m_rwTextureIndex != Invalid, "Invalid register id index for bindless read write textures");
        VQ_Assert(descriptor.m_roTextureCubeIndex != Invalid, "Invalid register id index for bindless read only cube textures");
        VQ_Assert(descriptor.m_roBufferIndex != Invalid, "Invalid register id index for bindless read only buffers");
        VQ_Assert(descriptor.m_rwBufferIndex != Invalid, "Invalid register id index for bindless read write buffers");
        VQ_Assert(descriptor.m_bindlesSrgBindingSlot != Invalid, "Invalid binding slot id for bindless srg");
        return InitBindlessSrgInternal(descriptor);
    }

    Format Device::GetNearestSupportedFormat(Format requestedFormat, FormatCapabilities requestedCapabilities) const
    {
        const size_t index = static_cast<size_t>(requestedFormat);
        const Format nearest = index < m_nearestSupportedFormats.size() ? m_nearestSupportedFormats[index] : Format::Unknown;
        if (nearest == Format::Unknown)
        {
            VQ_Assert(false, "The requested format [%s] has not been added to the mapping of device supported formats.", ToString(requestedFormat));
            return Format::Unknown;
        }
        if (!CheckBitsAll(m_formatsCapabilities[static_cast<size_t>(nearest)], requestedCapabilities))
        {
            VQ_Assert(false, "The nearest found format [%s] does not support the requested format capabilities.", ToString(nearest));
            return Format::Unknown;
        }
        return nearest;
    }

    bool Device::EnterHook(bool& running, const char* operation)
    {
        if (running)
        {
            // Shutdown from inside the back end's shutdown is part of it: the outer call finishes the work.
            if (operation != nullptr)
            {
                VQ_Error("Device", false, "%s called from inside the back end's own %s; the call is refused.", operation, operation);
            }
            return false;
        }
        running = true;
        return true;
    }

    Ptr<Device> Device::KeepAlive()
    {
        // The hook may drop the last reference to the device (its owner letting a lost device go): the operation
        // still records on the device what the hook did once it returns. A device no reference holds is left as it is.
        return try_add_ref() ? Ptr<Device>(this, false) : Ptr<Device>();
    }

    void Device::Shutdown()
    {
        if (IsInitialized() && EnterHook(m_inShutdown, nullptr))
        {
            const Ptr<Device> self = KeepAlive();
            ShutdownInternal();
            m_inShutdown = false;
            m_physicalDevice = nullptr;
            m_deviceIndex = -1;
            // A frame open at shutdown ends with it; left set, a device initialised again refused every frame.
            m_isProcessingFrame = false;
        }
    }

    bool Device::ValidateIsInitialized() const
    {
        // With validation on or off: a device never started, or shut down, has no native device for its back end to
        // begin or end a frame on, wait on or report. The frame brackets below are rules of use, left to validation.
        if (!IsInitialized())
        {
            VQ_Error("Device", false, "Device is not initialized. This operation is invalid on an uninitialized device.");
            return false;
        }
        return true;
    }

    bool Device::ValidateIsInFrame() const
    {
        if (Validation::s_isEnabled && !m_isProcessingFrame)
        {
            VQ_Error("Device", false, "Device is not currently processing a frame. This operation is only allowed within a BeginFrame / EndFrame scope.");
            return false;
        }
        return true;
    }

    bool Device::ValidateIsNotInFrame() const
    {
        if (Validation::s_isEnabled && m_isProcessingFrame)
        {
            VQ_Error("Device", false,
                "Device is currently processing a frame. This operation is only allowed outside of a BeginFrame / EndFrame scope.");
            return false;
        }
        return true;
    }

    ResultCode Device::BeginFrame()
    {
        VQ_PROFILE_SCOPE(RHI, "Device: BeginFrame");
        if (!ValidateIsInitialized() || !ValidateIsNotInFrame())
        {
            return ResultCode::InvalidOperation;
        }
        if (!EnterHook(m_inBeginFrame, "BeginFrame"))
        {
            return ResultCode::InvalidOperation;
        }
        const Ptr<Device> self = KeepAlive();
        m_isProcessingFrame = true;
        const ResultCode result = BeginFrameInternal();
        m_inBeginFrame = false;
        return result;
    }

    ResultCode Device::EndFrame()
    {
        if (!ValidateIsInitialized() || !ValidateIsInFrame())
        {
            return ResultCode::InvalidOperation;
        }
        if (!EnterHook(m_inEndFrame, "EndFrame"))
        {
            return ResultCode::InvalidOperation;
        }
        const Ptr<Device> self = KeepAlive();
        VQ_PROFILE_SCOPE(RHI, "Device: EndFrame");
        EndFrameInternal();
        m_inEndFrame = false;
        m_isProcessingFrame = false;
        return ResultCode::Success;
    }

    ResultCode Device::WaitForIdle()
    {
        if (!ValidateIsInitialized() || !ValidateIsNotInFrame())
        {
            return ResultCode::InvalidOperation;
        }
        if (!EnterHook(m_inWaitForIdle, "WaitForIdle"))
        {
            return ResultCode::InvalidOperation;
        }
        const Ptr<Device> self = KeepAlive();
        WaitForIdleInternal();
        m_inWaitForIdle = false;
        return ResultCode::Success;
    }

    ResultCode Device::CompileMemoryStatistics(MemoryStatistics& statistics, MemoryStatisticsReportFlags reportFlags)
    {
        if (!ValidateIsInitialized() || !ValidateIsNotInFrame())
        {
            return ResultCode::InvalidOperation;
        }
        // Asked again by a listener of the report (or the back end's hook), the same listeners would be walked again
        // from inside their own answers, without end.
        if (!EnterHook(m_inCompileMemoryStatistics, "CompileMemoryStatistics"))
        {
            return ResultCode::InvalidOperation;
        }
        const Ptr<Device> self = KeepAlive();
        VQ_PROFILE_SCOPE(RHI, "Device: CompileMemoryStatistics");
        MemoryStatisticsBuilder builder;
        builder.Begin(statistics, reportFlags);
        CompileMemoryStatisticsInternal(builder);
        MemoryStatisticsEventBus::Event(this, &MemoryStatisticsEventInterface::ReportMemoryUsage, builder);
        builder.End();
        m_inCompileMemoryStatistics = false;
        return ResultCode::Success;
    }

    ResultCode Device::UpdateCpuTimingStatistics()
    {
        // As the other operations between frames: a device shut down has no native queues left to time.
        if (!ValidateIsInitialized() || !ValidateIsNotInFrame())
        {
            return ResultCode::InvalidOperation;
        }
        if (!EnterHook(m_inUpdateCpuTimingStatistics, "UpdateCpuTimingStatistics"))
        {
            return ResultCode::InvalidOperation;
        }
        const Ptr<Device> self = KeepAlive();
        UpdateCpuTimingStatisticsInternal();
        m_inUpdateCpuTimingStatistics = false;
        return ResultCode::Success;
    }

    void Device::SetLastExecutingScope(std::string_view scopeName)
    {
        std::lock_guard lock(m_scopeNameMutex);
        m_lastScopeName = scopeName;
        const uint32_t position = m_scopeNameCount.fetch_add(1);
        m_scopeNameRing[position % ExecutingScopeHistorySize] = scopeName;
    }

    std::string_view Device::GetLastExecutingScope() const
    {
        std::string& copy = ThreadScopeName();
        std::lock_guard lock(m_scopeNameMutex);
        copy = m_lastScopeName;
        return copy;
    }

    const VQStd::vector<std::string>& Device::GetRecentExecutingScopes() const
    {
        VQStd::vector<std::string>& list = ThreadScopeList();
        list.clear();
        std::lock_guard lock(m_scopeNameMutex);
        const uint32_t count = m_scopeNameCount.load();
        const size_t listed = std::min<size_t>(count, ExecutingScopeHistorySize);
        const size_t start = count <= ExecutingScopeHistorySize ? 0 : count % ExecutingScopeHistorySize;
        for (size_t i = 0; i < listed; ++i)
        {
            list.push_back(m_scopeNameRing[(start + i) % ExecutingScopeHistorySize]);
        }
        return list;
    }

    void Device::SetDeviceRemoved()
    {
        if (m_removed.exchange(true))
        {
            return;
        }
        Debug::ITrace& trace = Debug::ITrace::Instance();
        const bool verbose = trace.GetTraceLogLevel() >= 3;
        if (verbose)
        {
            const std::string lastScope(GetLastExecutingScope());
            const VQStd::vector<std::string> recent = GetRecentExecutingScopes();
            trace.Printf("Device", "========================= GPU Device Removed =========================\n");
            trace.Printf("Device", "Device index: %d\n", m_deviceIndex);
            trace.Printf("Device", "Last executing scope: %s\n", lastScope.empty() ? "<unknown>" : lastScope.c_str());
            trace.Printf("Device", "ForceCpuGpuInSync: %s\n", "disabled");
            trace.Printf("Device", "In-frame at removal: %s\n", m_isProcessingFrame ? "yes" : "no");
            if (recent.empty())
            {
                trace.Printf("Device", "Recent executing scopes: <none recorded>\n");
            }
            else
            {
                trace.Printf("Device", "Recent executing scopes (oldest -> newest, total=%u):\n", static_cast<unsigned>(recent.size()));
                for (size_t i = 0; i < recent.size(); ++i)
                {
                    trace.Printf("Device", "  [%zu] %s\n", i, recent[i].c_str());
                }
            }
            trace.Printf("Device", "CPU callstack at device removal:\n");
        }
        trace.PrintCallstack("", 3);
        if (verbose)
        {
            trace.Printf("Device", "======================= End of Device Removed =======================\n");
        }
        RHISystemNotificationBus::Broadcast(&RHISystemNotificiationInterface::OnDeviceRemoved, this);
    }

    Ptr<XRDeviceDescriptor> Device::BuildXRDeviceDescriptor() const
    {
        Ptr<XRDeviceDescriptor> descriptor(new XRDeviceDescriptor());
        descriptor->m_device = this;
        return descriptor;
    }
} // namespace VQ::RHI

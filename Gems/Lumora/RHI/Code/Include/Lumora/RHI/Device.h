#pragma once
// The renderer device of one device index. A back end's Factory creates it
// and the RHI system initialises it with its index and the physical device it
// drives; every device object keeps a counted reference to it. It holds what
// every back end shares: the initialisation order, the in-frame state between
// BeginFrame and EndFrame, the per-format capability table with the nearest
// supported format of each format, the record of recently executing scopes
// with the one-time device-removed report, and the bindless set-up.

#include <Lumora/RHI/DeviceFeatures.h>
#include <Lumora/RHI/FormatCapabilities.h>
#include <Lumora/RHI/MemoryStatisticsBuilder.h>
#include <Lumora/RHI/Object.h>
#include <Lumora/RHI/PhysicalDevice.h>
#include <Lumora/RHI/ResourcePoolDatabase.h>
#include <Lumora/RHI.Reflect/DeviceDescriptor.h>
#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/Handle.h>
#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <VqCore/std/containers.h>

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <string>
#include <string_view>

namespace VQ::RHI
{
    class ShaderResourceGroupLayout;
    struct BufferDescriptor;
    struct ImageDescriptor;

    //! What a resource needs inside a heap.
    struct ResourceMemoryRequirements
    {
        uint64_t m_alignmentInBytes = 0;
        uint64_t m_sizeInBytes = 0;
    };

    //! The registers of the bindless arrays that a back end binds; InvalidIndex until found.
    struct BindlessSrgDescriptor
    {
        static constexpr int32_t InvalidIndex = INT32_MAX;

        int32_t m_roTextureIndex = InvalidIndex;
        int32_t m_rwTextureIndex = InvalidIndex;
        int32_t m_roTextureCubeIndex = InvalidIndex;
        int32_t m_roBufferIndex = InvalidIndex;
        int32_t m_rwBufferIndex = InvalidIndex;
        int32_t m_bindlesSrgBindingSlot = InvalidIndex;
    };

    using FormatCapabilitiesList = std::array<FormatCapabilities, static_cast<size_t>(Format::Count)>;

    class XRDeviceDescriptor;

    class Device : public Object
    {
    public:
        VQ_RTTI(Device, "{C7E2B1E0-5A3D-4E0C-8D3A-6E7C1F2B9A40}", Object);

        //! Names of executing scopes the device keeps for the removal report.
        static constexpr size_t ExecutingScopeHistorySize = 256;

        ~Device() override;

        //! Binds the device to its index and adapter, lets the back end initialise and fill the
        //! format capabilities, then derives the nearest supported formats.
        ResultCode Init(int deviceIndex, PhysicalDevice& physicalDevice);

        bool IsInitialized() const { return m_physicalDevice != nullptr; }

        //! The index among the RHI system's devices; -1 until Init.
        int GetDeviceIndex() const { return m_deviceIndex; }
        //! What an XR back end is told of this device when the display starts up.
        Ptr<XRDeviceDescriptor> BuildXRDeviceDescriptor() const;

        //! The adapter; the null-pointer assertion is raised before Init.
        const PhysicalDevice& GetPhysicalDevice() const;

        //! The device's pools by kind; pools join it while they are initialised.
        ResourcePoolDatabase& GetResourcePoolDatabase() { return m_resourcePoolDatabase; }
        const ResourcePoolDatabase& GetResourcePoolDatabase() const { return m_resourcePoolDatabase; }

        void Shutdown() override;

        //! Set by the back end when it initialises the device.
        const DeviceDescriptor& GetDescriptor() const { return m_descriptor; }
        const DeviceFeatures& GetFeatures() const { return m_features; }

        //! Sets up bindless resources from the layout; Success without a back-end call when
        //! the device has neither bindless feature.
        ResultCode InitBindlessSrg(const ShaderResourceGroupLayout& bindlessLayout);

        FormatCapabilities GetFormatCapabilities(Format format) const;
        //! The format the device uses for the requested one with those capabilities; Unknown,
        //! with an assertion, when the device maps the format to none or the nearest lacks them.
        Format GetNearestSupportedFormat(Format requestedFormat, FormatCapabilities requestedCapabilities) const;

        //! The formats a swap chain of the window may use; without a back end's answer only R8G8B8A8_UNORM.
        virtual VQStd::vector<Format> GetValidSwapChainImageFormats(const Handle<uint64_t>& windowHandle) const
        {
            (void)windowHandle;
            return { Format::R8G8B8A8_UNORM };
        }

        //! A GPU timestamp of a queue of that class, in microseconds.
        virtual std::chrono::microseconds TimestampTicksToMicroseconds(uint64_t gpuTimestamp, HardwareQueueClass queueClass) const = 0;

        //! Answered by the back end for placements inside heaps.
        virtual ResourceMemoryRequirements GetImageMemoryRequirements(const ImageDescriptor& descriptor) = 0;
        virtual ResourceMemoryRequirements GetBufferMemoryRequirements(const BufferDescriptor& descriptor) = 0;

        //! Lets the back end finish its GPU work before the system releases the device.
        virtual void PrepareForShutdown() = 0;

        //! Refused (InvalidOperation) before Init, and inside a frame while validation is on.
        ResultCode BeginFrame();
        //! Refused before Init, and outside a frame while validation is on.
        ResultCode EndFrame();
        bool IsProcessingFrame() const { return m_isProcessingFrame; }
        //! Outside a frame only.
        ResultCode WaitForIdle();
        //! Restarts the record with the flags and lets the back end report into it; outside a frame only.
        ResultCode CompileMemoryStatistics(MemoryStatistics& statistics, MemoryStatisticsReportFlags reportFlags);
        ResultCode UpdateCpuTimingStatistics();
        //! Gives back the memory of shader resource groups released this frame.
        virtual ResultCode CompactSrgMemory() { return ResultCode::Success; }

        //! The back end names each scope as its queues execute it; the last 256 are kept.
        void SetLastExecutingScope(std::string_view scopeName);
        //! A copy owned by the calling thread, valid until it asks again.
        std::string_view GetLastExecutingScope() const;
        //! Oldest first; a list owned by the calling thread, valid until it asks again.
        const VQStd::vector<std::string>& GetRecentExecutingScopes() const;

        //! The GPU lost the device: reported once, with the recent scopes, and announced on the
        //! system's notification bus.
        void SetDeviceRemoved();
        bool WasDeviceRemoved() const { return m_removed.load(); }

        //! Checked with validation on or off; the two frame checks only with validation on.
        bool ValidateIsInitialized() const;
        bool ValidateIsInFrame() const;
        bool ValidateIsNotInFrame() const;

    protected:
        Device();

        //! Back-end initialisation of the native device.
        virtual ResultCode InitInternal(PhysicalDevice& physicalDevice) = 0;
        //! Releases the native device; runs once, when the device is shut down.
        virtual void ShutdownInternal() {}
        virtual ResultCode BeginFrameInternal() { return ResultCode::Success; }
        virtual void EndFrameInternal() {}
        virtual void WaitForIdleInternal() = 0;
        virtual void CompileMemoryStatisticsInternal(MemoryStatisticsBuilder& builder) { (void)builder; }
        virtual void UpdateCpuTimingStatisticsInternal() {}
        //! What the device can do with each format.
        virtual void FillFormatCapabilitiesInternal(FormatCapabilitiesList& formatsCapabilities) = 0;
        //! The back end's last initialisation step; its result is Init's.
        virtual ResultCode PostInitInternal() = 0;
        virtual ResultCode InitBindlessSrgInternal(const BindlessSrgDescriptor& bindlessSrgDescriptor)
        {
            (void)bindlessSrgDescriptor;
            return ResultCode::Success;
        }

        DeviceDescriptor m_descriptor;
        DeviceFeatures m_features;
        //! Per format, the format the device uses for it, and each format's capabilities.
        std::array<Format, static_cast<size_t>(Format::Count)> m_nearestSupportedFormats{};
        FormatCapabilitiesList m_formatsCapabilities{};

    private:
        void CalculateDepthStencilNearestSupportedFormats();
        void FillRemainingSupportedFormats();

        //! False when the operation is already running its back-end hook; reported unless operation is null (Shutdown).
        bool EnterHook(bool& running, const char* operation);
        //! A reference that keeps the device alive through a back-end hook, null when nothing counts references to it.
        Ptr<Device> KeepAlive();

        int m_deviceIndex = -1;
        bool m_isProcessingFrame = false;
        // The operations whose back-end hook is running: called again from there, the hook would call itself without end.
        bool m_inShutdown = false;
        bool m_inBeginFrame = false;
        bool m_inEndFrame = false;
        bool m_inWaitForIdle = false;
        bool m_inCompileMemoryStatistics = false;
        bool m_inUpdateCpuTimingStatistics = false;
        Ptr<PhysicalDevice> m_physicalDevice;
        ResourcePoolDatabase m_resourcePoolDatabase;

        std::atomic<bool> m_removed{ false };
        mutable std::mutex m_scopeNameMutex;
        std::string m_lastScopeName;
        std::array<std::string, ExecutingScopeHistorySize> m_scopeNameRing;
        std::atomic<uint32_t> m_scopeNameCount{ 0 };
    };
} // namespace VQ::RHI

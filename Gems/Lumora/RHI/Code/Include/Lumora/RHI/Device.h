#pragma once
// The renderer device of one device index. A back end's Factory creates it
// and the RHI system initialises it with its index and the physical device it
// drives; every device object keeps a counted reference to it. This is the
// part of the device that device objects and pools rely on.

#include <Lumora/RHI/DeviceFeatures.h>
#include <Lumora/RHI/FormatCapabilities.h>
#include <Lumora/RHI/MemoryStatisticsBuilder.h>
#include <Lumora/RHI/Object.h>
#include <Lumora/RHI/PhysicalDevice.h>
#include <Lumora/RHI/ResourcePoolDatabase.h>
#include <Lumora/RHI.Reflect/DeviceDescriptor.h>
#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <array>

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

    class Device : public Object
    {
    public:
        VQ_RTTI(Device, "{C7E2B1E0-5A3D-4E0C-8D3A-6E7C1F2B9A40}", Object);

        ~Device() override;

        //! Binds the device to its index and adapter once the back end's InitInternal succeeds.
        ResultCode Init(int deviceIndex, PhysicalDevice& physicalDevice);

        bool IsInitialized() const { return m_physicalDevice != nullptr; }

        //! The index among the RHI system's devices; -1 until Init.
        int GetDeviceIndex() const { return m_deviceIndex; }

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
        //! the device offers no unbounded arrays.
        ResultCode InitBindlessSrg(const ShaderResourceGroupLayout& bindlessLayout);

        //! The format the device uses for the requested one with those capabilities; Unknown,
        //! with an assertion, when the device maps the format to none or the nearest lacks them.
        Format GetNearestSupportedFormat(Format requestedFormat, FormatCapabilities requestedCapabilities) const;

        //! Answered by the back end for placements inside heaps.
        virtual ResourceMemoryRequirements GetImageMemoryRequirements(const ImageDescriptor& descriptor) = 0;
        virtual ResourceMemoryRequirements GetBufferMemoryRequirements(const BufferDescriptor& descriptor) = 0;

        //! Lets the back end finish its GPU work before the system releases the device.
        virtual void PrepareForShutdown() = 0;

        //! With validation on: refused (InvalidOperation) before Init and inside a frame.
        ResultCode BeginFrame();
        //! With validation on: refused before Init and outside a frame.
        ResultCode EndFrame();
        bool IsProcessingFrame() const { return m_isProcessingFrame; }
        //! Restarts the record with the flags and lets the back end report into it; outside a frame only.
        ResultCode CompileMemoryStatistics(MemoryStatistics& statistics, MemoryStatisticsReportFlags reportFlags);
        ResultCode UpdateCpuTimingStatistics();
        //! Gives back the memory of shader resource groups released this frame.
        virtual ResultCode CompactSRGMemory() { return ResultCode::Success; }

    protected:
        Device();

        //! Back-end initialisation of the native device.
        virtual ResultCode InitInternal(PhysicalDevice& physicalDevice) = 0;

        //! Releases the native device; runs once, when the device is shut down.
        virtual void ShutdownInternal() {}

        //! Back-end set-up of the bindless layout's unbounded arrays.
        virtual ResultCode BeginFrameInternal() { return ResultCode::Success; }
        virtual void EndFrameInternal() {}
        virtual void CompileMemoryStatisticsInternal(MemoryStatisticsBuilder& builder) { (void)builder; }
        virtual void UpdateCpuTimingStatisticsInternal() {}
        virtual ResultCode InitBindlessSrgInternal(const ShaderResourceGroupLayout& bindlessLayout)
        {
            (void)bindlessLayout;
            return ResultCode::Success;
        }

        DeviceDescriptor m_descriptor;
        DeviceFeatures m_features;
        //! Filled by the back end: per format, the format the device uses for it and that format's capabilities.
        std::array<Format, static_cast<size_t>(Format::Count)> m_nearestSupportedFormats{};
        std::array<FormatCapabilities, static_cast<size_t>(Format::Count)> m_formatsCapabilities{};

    private:
        bool ValidateIsInitialized() const;

        int m_deviceIndex = -1;
        bool m_isProcessingFrame = false;
        Ptr<PhysicalDevice> m_physicalDevice;
        ResourcePoolDatabase m_resourcePoolDatabase;
    };
} // namespace VQ::RHI

#include <Lumora/RHI/Device.h>

#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    Device::Device() = default;

    Device::~Device() = default;

    ResultCode Device::Init(int deviceIndex, PhysicalDevice& physicalDevice)
    {
        const ResultCode result = InitInternal(physicalDevice);
        if (result == ResultCode::Success)
        {
            m_deviceIndex = deviceIndex;
            m_physicalDevice = &physicalDevice;
        }
        return result;
    }

    const PhysicalDevice& Device::GetPhysicalDevice() const
    {
        return *m_physicalDevice;
    }

    ResultCode Device::InitBindlessSrg(const ShaderResourceGroupLayout& bindlessLayout)
    {
        return m_features.m_unboundedArrays ? InitBindlessSrgInternal(bindlessLayout) : ResultCode::Success;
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

    void Device::Shutdown()
    {
        if (IsInitialized())
        {
            ShutdownInternal();
            m_physicalDevice = nullptr;
            m_deviceIndex = -1;
        }
    }

    bool Device::ValidateIsInitialized() const
    {
        if (Validation::s_isEnabled && !IsInitialized())
        {
            VQ_Error("Device", false, "Device is not initialized. This operation is invalid on an uninitialized device.");
            return false;
        }
        return true;
    }

    ResultCode Device::BeginFrame()
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (Validation::s_isEnabled && m_isProcessingFrame)
        {
            VQ_Error("Device", false,
                "Device is currently processing a frame. This operation is only allowed outside of a BeginFrame / EndFrame scope.");
            return ResultCode::InvalidOperation;
        }
        m_isProcessingFrame = true;
        return BeginFrameInternal();
    }

    ResultCode Device::EndFrame()
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (Validation::s_isEnabled && !m_isProcessingFrame)
        {
            VQ_Error("Device", false, "Device is not currently processing a frame. This operation is only allowed within a BeginFrame / EndFrame scope.");
            return ResultCode::InvalidOperation;
        }
        EndFrameInternal();
        m_isProcessingFrame = false;
        return ResultCode::Success;
    }

    ResultCode Device::CompileMemoryStatistics(MemoryStatistics& statistics, MemoryStatisticsReportFlags reportFlags)
    {
        if (!ValidateIsInitialized() || (Validation::s_isEnabled && m_isProcessingFrame))
        {
            return ResultCode::InvalidOperation;
        }
        MemoryStatisticsBuilder builder;
        builder.Begin(statistics, reportFlags);
        CompileMemoryStatisticsInternal(builder);
        builder.End();
        return ResultCode::Success;
    }

    ResultCode Device::UpdateCpuTimingStatistics()
    {
        if (Validation::s_isEnabled && m_isProcessingFrame)
        {
            return ResultCode::InvalidOperation;
        }
        UpdateCpuTimingStatisticsInternal();
        return ResultCode::Success;
    }
} // namespace VQ::RHI

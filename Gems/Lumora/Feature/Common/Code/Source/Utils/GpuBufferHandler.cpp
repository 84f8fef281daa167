#include <Utils/GpuBufferHandler.h>

#include <Lumora/RPI.Public/Buffer/BufferSystemInterface.h>

#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

#include <VqCore/Debug/Report.h>

#include <limits>

namespace VQ::Render
{
    namespace
    {
        constexpr uint64_t MinimumPoolSize = 65536;
    } // namespace

    uint64_t GpuBufferHandler::GetPoolSize(uint64_t byteCount)
    {
        // Past the largest power of two that 64 bits hold no power of two holds the count, and the doubling would wrap
        // to 0 and never end: the count itself is then the least size that holds it, for the pool to refuse.
        constexpr uint64_t LargestPowerOfTwo = uint64_t(1) << 63;
        if (byteCount > LargestPowerOfTwo)
        {
            return byteCount;
        }
        uint64_t size = MinimumPoolSize;
        while (size < byteCount)
        {
            size <<= 1;
        }
        return size;
    }

    GpuBufferHandler::GpuBufferHandler(const Descriptor& descriptor)
    {
        m_elementSize = descriptor.m_elementFormat != VQ::RHI::Format::Unknown ? VQ::RHI::GetFormatSize(descriptor.m_elementFormat)
                                                                               : descriptor.m_elementSize;
        if (!descriptor.m_srgLayout)
        {
            VQ_Error("GpuBufferHandler", false, "Unable to find %s in %s shader resource group.", descriptor.m_bufferSrgName.c_str(), "");
            return;
        }
        const VQ::RHI::ShaderResourceGroupLayout& layout = *descriptor.m_srgLayout;
        m_bufferIndex = layout.FindShaderInputBufferIndex(VQ::Name(descriptor.m_bufferSrgName));
        VQ_Error("GpuBufferHandler", m_bufferIndex.IsValid(), "Unable to find %s in %s shader resource group.",
            descriptor.m_bufferSrgName.c_str(), layout.GetName().GetCStr());
        if (!descriptor.m_elementCountSrgName.empty())
        {
            m_elementCountIndex = layout.FindShaderInputConstantIndex(VQ::Name(descriptor.m_elementCountSrgName));
            VQ_Error("GpuBufferHandler", m_elementCountIndex.IsValid(), "Unable to find %s in %s shader resource group.",
                descriptor.m_elementCountSrgName.c_str(), layout.GetName().GetCStr());
        }
        if (!m_bufferIndex.IsValid())
        {
            return;
        }
        m_bufferName = descriptor.m_bufferName;
        m_elementFormat = descriptor.m_elementFormat;
        CreateBuffer();
    }

    bool GpuBufferHandler::CreateBuffer()
    {
        // Tried again on each upload while there is none: a pool that refused once (full, or not up yet) would
        // otherwise leave the handler without a buffer for good.
        if (m_buffer || !m_bufferIndex.IsValid())
        {
            return m_buffer != nullptr;
        }
        VQ::RPI::CommonBufferDescriptor bufferDescriptor;
        bufferDescriptor.m_bufferName = m_bufferName;
        bufferDescriptor.m_poolType = VQ::RPI::CommonBufferPoolType::ReadOnly;
        bufferDescriptor.m_elementSize = m_elementSize;
        bufferDescriptor.m_elementFormat = m_elementFormat;
        bufferDescriptor.m_byteCount = GetPoolSize(uint64_t(m_elementSize) * m_elementCount);
        if (VQ::RPI::BufferSystemInterface* bufferSystem = VQ::RPI::BufferSystemInterface::Get())
        {
            m_buffer = bufferSystem->CreateBufferFromCommonPool(bufferDescriptor);
        }
        return m_buffer != nullptr;
    }

    void GpuBufferHandler::Release()
    {
        m_buffer = nullptr;
        m_bufferIndex.Reset();
        m_elementCountIndex.Reset();
    }

    std::optional<uint32_t> GpuBufferHandler::PrepareUpload(uint32_t elementCount)
    {
        // The product in 64 bits: wrapped around in 32 it uploads a sliver and tells the shaders of elements that are not there.
        const uint64_t byteCount = uint64_t(elementCount) * m_elementSize;
        if (byteCount > std::numeric_limits<uint32_t>::max())
        {
            VQ_Error("GpuBufferHandler", false, "%u elements of %u bytes do not fit a buffer upload.", elementCount, m_elementSize);
            return std::nullopt;
        }
        if (m_buffer->GetBufferSize() < byteCount)
        {
            m_buffer->Resize(GetPoolSize(byteCount));
            // A refused size leaves the buffer as it was, with no room for these elements.
            if (m_buffer->GetBufferSize() < byteCount)
            {
                return std::nullopt;
            }
        }
        return static_cast<uint32_t>(byteCount);
    }

    bool GpuBufferHandler::Uploaded(uint32_t elementCount, bool uploaded)
    {
        // The shaders are told only of elements that reached the buffer.
        if (uploaded)
        {
            m_elementCount = elementCount;
        }
        return uploaded;
    }

    bool GpuBufferHandler::UpdateBuffer(uint32_t elementCount, const void* data)
    {
        if (!CreateBuffer())
        {
            return false;
        }
        const std::optional<uint32_t> byteCount = PrepareUpload(elementCount);
        return Uploaded(elementCount, byteCount && (*byteCount == 0 || m_buffer->UpdateData(data, *byteCount, 0)));
    }

    bool GpuBufferHandler::UpdateBuffer(const VQStd::unordered_map<int, const void*>& dataPerDevice, uint32_t elementCount)
    {
        if (!CreateBuffer())
        {
            return false;
        }
        const std::optional<uint32_t> byteCount = PrepareUpload(elementCount);
        return Uploaded(elementCount, byteCount && (*byteCount == 0 || m_buffer->UpdateData(dataPerDevice, *byteCount, 0)));
    }

    void GpuBufferHandler::UpdateSrg(VQ::RPI::ShaderResourceGroup* srg) const
    {
        if (!srg)
        {
            return;
        }
        if (m_bufferIndex.IsValid() && m_buffer)
        {
            srg->SetBufferView(m_bufferIndex, m_buffer->GetBufferView(), 0);
        }
        if (m_elementCountIndex.IsValid())
        {
            srg->SetConstant(m_elementCountIndex, m_elementCount);
        }
    }
} // namespace VQ::Render

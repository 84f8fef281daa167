#include <RHI/TestIndirectBuffers.h>

#include <Lumora/RHI/Device.h>

#include <string>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    ResultCode TestDeviceIndirectBufferSignature::InitInternal(Device& device, const DeviceIndirectBufferSignatureDescriptor& descriptor)
    {
        m_byteStride = 16 * static_cast<uint32_t>(descriptor.m_layout.GetCommands().size());
        return m_log.Record("IndirectSignature" + std::to_string(device.GetDeviceIndex()) + ".InitInternal");
    }
} // namespace VqTest::Rhi

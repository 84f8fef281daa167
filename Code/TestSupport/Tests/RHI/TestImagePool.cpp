#include <RHI/TestImagePool.h>

#include <Lumora/RHI/Device.h>

#include <string>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    ResultCode TestDeviceImagePool::InitInternal(Device& device, const ImagePoolDescriptor&)
    {
        m_deviceIndex = device.GetDeviceIndex();
        return m_log.Record("ImagePool" + std::to_string(m_deviceIndex) + ".InitInternal");
    }

    ResultCode TestDeviceImagePool::UpdateImageContentsInternal(const DeviceImageUpdateRequest& request)
    {
        m_lastUpdate = request;
        return m_log.Record("ImagePool" + std::to_string(m_deviceIndex) + ".UpdateImageContentsInternal");
    }

    ResultCode TestDeviceImagePool::InitImageInternal(const DeviceImageInitRequest&)
    {
        return m_log.Record("ImagePool" + std::to_string(m_deviceIndex) + ".InitImageInternal");
    }
} // namespace VqTest::Rhi

#pragma once
// The base of the device pools whose resources are buffers; the pool
// database lists them apart so the buffer pools of a device can be walked.
// While validation is on (and the back end is a real one) it counts open maps
// per buffer and per pool, so an unmatched unmap is caught before it reaches
// the back end and a frame can check that no buffer stays mapped.

#include <Lumora/RHI/DeviceResourcePool.h>

#include <Lumora/RHI.Reflect/BufferDescriptor.h>

#include <atomic>

namespace VQ::RHI
{
    class DeviceBuffer;

    class DeviceBufferPoolBase : public DeviceResourcePool
    {
    public:
        VQ_RTTI(DeviceBufferPoolBase, "{8E4B2F17-3C9A-4D05-B7E6-1F0A9C3D5B28}", DeviceResourcePool);

        //! Open maps over all buffers of the pool.
        uint32_t GetMapRefCount() const { return m_mapCount.load(); }

        //! The buffers go with the pool, and the maps they held open with them.
        void Shutdown() override;

    protected:
        DeviceBufferPoolBase() = default;

        //! Gives the buffer the descriptor and registers it through the function.
        ResultCode InitBuffer(DeviceBuffer* buffer, const BufferDescriptor& descriptor, const PlatformMethod& platformInitResourceMethod);

        //! Counts a map that gave data; one that gave none is reported and not counted, as nobody unmaps it.
        void ValidateBufferMap(DeviceBuffer& buffer, bool isDataValid);
        //! False, reported, when the buffer has no open map: the back end must not unmap it.
        bool ValidateBufferUnmap(DeviceBuffer& buffer);

        std::atomic<uint32_t> m_mapCount{ 0 };

    private:
        friend class DeviceBuffer;
        //! Takes the buffer's open maps off the pool's count.
        void ForgetOpenMaps(DeviceBuffer& buffer);
    };
} // namespace VQ::RHI

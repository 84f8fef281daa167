#pragma once
// A buffer on one device. This is the part that views and shader resource
// groups read: its descriptor, and (from DeviceResource) its pool, frame
// attachment and version. The buffer pool that creates it fills the
// descriptor; the memory is the back end's.

#include <Lumora/RHI/DeviceResource.h>

#include <Lumora/RHI.Reflect/BufferDescriptor.h>
#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>

#include <atomic>
#include <cstdint>
#include <limits>

namespace VQ::RHI
{
    class DeviceBufferView;

    class DeviceBuffer : public DeviceResource
    {
    public:
        VQ_RTTI(DeviceBuffer, "{B8E2D4F6-1A3C-4E57-9D0B-6C8F2A4E1D93}", DeviceResource);

        static constexpr uint64_t NoDeviceAddress = std::numeric_limits<uint64_t>::max();

        void SetDescriptor(const BufferDescriptor& descriptor) { m_descriptor = descriptor; }
        const BufferDescriptor& GetDescriptor() const { return m_descriptor; }
        HashValue64 GetHash() const { return m_descriptor.GetHash(HashValue64{ 0 }); }

        //! The cached view of the descriptor: shared when one exists, else made by the back end.
        Ptr<DeviceBufferView> GetBufferView(const BufferViewDescriptor& descriptor) const;

        //! One buffer entry in the builder's current pool: name, bind flags and byte count.
        void ReportMemoryUsage(MemoryStatisticsBuilder& builder) const override;

        //! The buffer's GPU address; NoDeviceAddress when the back end gives none.
        virtual uint64_t GetDeviceAddress() const { return NoDeviceAddress; }

        //! Open maps of this buffer, counted by its pool while validation is on.
        uint32_t GetMapRefCount() const { return m_mapCount.load(); }

        //! Maps still open leave its pool's count with it: nobody can unmap them any more.
        void Shutdown() override;

    protected:
        DeviceBuffer() = default;

    private:
        friend class DeviceBufferPoolBase;

        BufferDescriptor m_descriptor;
        std::atomic<uint32_t> m_mapCount{ 0 };
    };
} // namespace VQ::RHI

#pragma once
// The test back end's device transient attachment pool. Its hooks record
// "TransientPool<device index>.<Hook>" in the call log (activations and
// deactivations with the attachment id, Begin with "hint" or "no hint"). It
// backs each attachment id with one test image or buffer of the activated
// description, kept until the pool shuts down, and returns null for every
// activation while m_returnNothing is set. Like a native pool, it counts the
// deactivations it was given after recording them (m_deactivations).

#include <RHI/TestCallLog.h>
#include <RHI/TestImagesAndBuffers.h>

#include <Lumora/RHI/DeviceTransientAttachmentPool.h>

#include <map>
#include <string>
#include <vector>

namespace VqTest::Rhi
{
    class TestDeviceTransientAttachmentPool final : public VQ::RHI::DeviceTransientAttachmentPool
    {
    public:
        VQ_RTTI(TestDeviceTransientAttachmentPool, "{C81F2A6D-4B07-4E93-A5D8-17E3B9C0F264}", VQ::RHI::DeviceTransientAttachmentPool);

        explicit TestDeviceTransientAttachmentPool(TestCallLog& log)
            : m_log(log)
        {
        }
        //! Records "Destroyed.TransientPool<device index>".
        ~TestDeviceTransientAttachmentPool() override;

        VQ::RHI::DeviceImage* ActivateImage(const VQ::RHI::TransientImageDescriptor& descriptor) override;
        VQ::RHI::DeviceBuffer* ActivateBuffer(const VQ::RHI::TransientBufferDescriptor& descriptor) override;
        void DeactivateBuffer(const VQ::RHI::AttachmentId& attachmentId) override;
        void DeactivateImage(const VQ::RHI::AttachmentId& attachmentId) override;

        //! Counts the heaps' sizes as a back end does after placing them.
        void CollectHeaps(VQ::RHI::AliasedResourceTypeFlags typeMask, const std::vector<VQ::RHI::TransientAttachmentStatistics::Heap>& heaps)
        {
            CollectHeapStats(typeMask, heaps);
        }

        bool m_returnNothing = false;
        int m_deactivations = 0;

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::Device& device, const VQ::RHI::TransientAttachmentPoolDescriptor& descriptor) override;
        void BeginInternal(VQ::RHI::TransientAttachmentPoolCompileFlags flags, const VQ::RHI::TransientAttachmentStatistics::MemoryUsage* memoryHint) override;
        void EndInternal() override;
        void ShutdownInternal() override;

        void Record(const std::string& hook);

        TestCallLog& m_log;
        //! Kept from the start: the device is let go of before the pool is destroyed.
        int m_deviceIndex = -1;
        std::map<std::string, VQ::RHI::Ptr<TestDeviceImage>> m_images;
        std::map<std::string, VQ::RHI::Ptr<TestDeviceBuffer>> m_buffers;
    };
} // namespace VqTest::Rhi

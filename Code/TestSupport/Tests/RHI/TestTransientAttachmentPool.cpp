/*
 * Hands out test images and buffers by attachment id from two maps, logging each call on the way.
 * An entry is made on an id's first activation, reused with a new descriptor on later ones, and
 * dropped at shutdown. Deactivation leaves the maps alone.
 */
#include <RHI/TestResources.h>
#include <RHI/TestTransientAttachmentPool.h>

#include <Lumora/RHI/Device.h>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    TestDeviceTransientAttachmentPool::~TestDeviceTransientAttachmentPool()
    {
        // The index is still -1 if InitInternal never ran, and the record then ends in "?".
        m_log.Record("Destroyed.TransientPool" + (m_deviceIndex >= 0 ? std::to_string(m_deviceIndex) : std::string("?")));
    }

    void TestDeviceTransientAttachmentPool::Record(const std::string& hook)
    {
        m_log.Record(CallName("TransientPool", *this, hook.c_str()));
    }

    DeviceImage* TestDeviceTransientAttachmentPool::ActivateImage(const TransientImageDescriptor& descriptor)
    {
        const std::string id(descriptor.m_attachmentId.GetStringView());
        // Recorded before the refusal below, so a refused activation still shows in the log,
        // though it adds no map entry.
        Record("ActivateImage " + id);
        if (m_returnNothing)
        {
            return nullptr;
        }
        // Indexing the map inserts a null Ptr for a new id, which is filled just below. A second
        // activation of the id returns the same object, so its new descriptor is also seen through
        // pointers handed out earlier.
        Ptr<TestDeviceImage>& image = m_images[id];
        if (!image)
        {
            image = new TestDeviceImage();
        }
        image->SetDescriptor(descriptor.m_imageDescriptor);
        return image.get();
    }

    DeviceBuffer* TestDeviceTransientAttachmentPool::ActivateBuffer(const TransientBufferDescriptor& descriptor)
    {
        const std::string id(descriptor.m_attachmentId.GetStringView());
        Record("ActivateBuffer " + id);
        if (m_returnNothing)
        {
            return nullptr;
        }
        // Buffers have their own map, so an image and a buffer with equal ids do not collide.
        Ptr<TestDeviceBuffer>& buffer = m_buffers[id];
        if (!buffer)
        {
            buffer = new TestDeviceBuffer();
        }
        buffer->SetDescriptor(descriptor.m_bufferDescriptor);
        return buffer.get();
    }

    void TestDeviceTransientAttachmentPool::DeactivateBuffer(const AttachmentId& attachmentId)
    {
        Record("DeactivateBuffer " + std::string(attachmentId.GetStringView()));
        // Counts calls, not distinct attachments: the id is not checked against the map.
        ++m_deactivations;
    }

    void TestDeviceTransientAttachmentPool::DeactivateImage(const AttachmentId& attachmentId)
    {
        Record("DeactivateImage " + std::string(attachmentId.GetStringView()));
        ++m_deactivations;
    }

    ResultCode TestDeviceTransientAttachmentPool::InitInternal(Device& device, const TransientAttachmentPoolDescriptor&)
    {
        // Set before the record, so the index is known even when the log answers with a failure.
        m_deviceIndex = device.GetDeviceIndex();
        return m_log.Record("TransientPool" + std::to_string(device.GetDeviceIndex()) + ".InitInternal");
    }

    void TestDeviceTransientAttachmentPool::BeginInternal(TransientAttachmentPoolCompileFlags, const TransientAttachmentStatistics::MemoryUsage* memoryHint)
    {
        Record(memoryHint != nullptr ? "BeginInternal hint" : "BeginInternal no hint");
    }

    void TestDeviceTransientAttachmentPool::EndInternal()
    {
        Record("EndInternal");
    }

    void TestDeviceTransientAttachmentPool::ShutdownInternal()
    {
        Record("ShutdownInternal");
        // Releases the pool's references; a raw pointer from an activation outlives this only if
        // someone else holds a reference.
        m_images.clear();
        m_buffers.clear();
    }
} // namespace VqTest::Rhi

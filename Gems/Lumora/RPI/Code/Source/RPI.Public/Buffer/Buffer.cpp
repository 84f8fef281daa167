#include <Lumora/RPI.Public/Buffer/Buffer.h>

#include <Lumora/RPI.Public/Buffer/BufferSystemInterface.h>
#include <Lumora/RPI.Public/RPIBudget.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAssetHandler.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Lumora/RHI/BufferPool.h>
#include <Lumora/RHI/BufferPoolRequests.h>
#include <Lumora/RHI/DeviceFence.h>
#include <Lumora/RHI/MultiDeviceObject.h>

#include <VqCore/Debug/Report.h>

#include <cstring>
#include <limits>
#include <string>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* BufferWindow = "Buffer";
        constexpr const char* RpiBufferWindow = "RPI::Buffer";

        // The hardware interface leaves the making of buffer objects to their owners; this one belongs to the pipeline.
        class PipelineRhiBuffer final : public VQ::RHI::Buffer
        {
        public:
            PipelineRhiBuffer() = default;
        };

        //! The devices below the device count whose bit is set in the mask.
        template<class Callback>
        void ForEachDevice(VQ::RHI::MultiDevice::DeviceMask mask, Callback&& callback)
        {
            const int deviceCount = VQ::RHI::MultiDeviceObject::GetDeviceCount();
            for (int deviceIndex = 0; deviceIndex < deviceCount && deviceIndex < 32; ++deviceIndex)
            {
                if ((mask >> deviceIndex) & 1u)
                {
                    callback(deviceIndex);
                }
            }
        }
    } // namespace

    void Buffer::StreamUpload::ReleaseAsset()
    {
        std::lock_guard<std::mutex> lock(m_uploadMutex);
        m_bufferAsset.Reset();
    }

    VQ::Data::Instance<Buffer> Buffer::FindOrCreate(const VQ::Data::Asset<BufferAsset>& bufferAsset)
    {
        auto* database = VQ::Data::InstanceDatabase<Buffer>::TryInstance();
        if (!database)
        {
            return nullptr;
        }
        const VQ::Data::Asset<VQ::Data::AssetData> asset(bufferAsset.GetId(), bufferAsset.GetData(), bufferAsset.GetAutoLoadBehavior());
        return database->FindOrCreate(VQ::Data::InstanceId::CreateFromAsset(asset), asset);
    }

    VQ::Data::Instance<Buffer> Buffer::CreateInternal(BufferAsset& bufferAsset)
    {
        VQ::Data::Instance<Buffer> buffer(new Buffer());
        if (buffer->Init(bufferAsset) != VQ::RHI::ResultCode::Success)
        {
            return nullptr;
        }
        return buffer;
    }

    VQ::RHI::Ptr<VQ::RHI::Buffer> Buffer::NewRhiBuffer()
    {
        VQ::RHI::Ptr<VQ::RHI::Buffer> buffer(new PipelineRhiBuffer());
        VQ_Assert(buffer, "Failed to acquire an buffer instance from the RHI. Is the RHI initialized?");
        return buffer;
    }

    Buffer::Buffer()
        : m_rhiBuffer(NewRhiBuffer())
    {
    }

    Buffer::~Buffer()
    {
        WaitForUpload();
    }

    VQ::RHI::ResultCode Buffer::Init(BufferAsset& bufferAsset)
    {
        VQ_PROFILE_SCOPE(RPI, "Buffer: Init");
        m_rhiBufferPool = nullptr;

        // A named pool asset wins over a common pool type.
        if (!bufferAsset.GetPoolAsset().GetId().m_guid.IsNull())
        {
            m_bufferPool = BufferPool::FindOrCreate(bufferAsset.GetPoolAsset());
            if (!m_bufferPool)
            {
                VQ_Error(RpiBufferWindow, false, "Failed to acquire the buffer pool instance from asset.");
                return VQ::RHI::ResultCode::Fail;
            }
            m_rhiBufferPool = m_bufferPool->GetRHIPool();
        }
        else if (bufferAsset.GetCommonPoolType() != CommonBufferPoolType::Invalid)
        {
            // Held by the buffer system only, until its stop: after Init the pool is reached through the hardware
            // buffer, which the pool lets go of when it ends (see LivePool).
            if (BufferSystemInterface* system = BufferSystemInterface::Get())
            {
                m_rhiBufferPool = system->GetCommonBufferPool(bufferAsset.GetCommonPoolType()).get();
            }
        }
        if (!m_rhiBufferPool)
        {
            VQ_Error(RpiBufferWindow, false, "Failed to acquire the buffer pool.");
            return VQ::RHI::ResultCode::Fail;
        }

        m_bufferViewDescriptor = bufferAsset.GetBufferViewDescriptor();

        // The upload reads the descriptor's count of bytes from the asset's data.
        VQStd::string why;
        if (!CheckBufferAssetSizes(bufferAsset, why))
        {
            VQ_Error(BufferWindow, false, "Buffer::Init() refused the buffer asset: %s", why.c_str());
            return VQ::RHI::ResultCode::InvalidArgument;
        }

        const auto bytes = bufferAsset.GetBuffer();
        const bool inlineUpload = !bytes.empty() && bytes.size() <= InlineUploadLimit;

        VQ::RHI::BufferInitRequest request;
        request.m_buffer = m_rhiBuffer.get();
        request.m_descriptor = bufferAsset.GetBufferDescriptor();
        request.m_initialBytes = inlineUpload ? bytes.data() : nullptr;
        const VQ::RHI::ResultCode initResult = m_rhiBufferPool->InitBuffer(request);
        if (initResult != VQ::RHI::ResultCode::Success)
        {
            VQ_Error(BufferWindow, false, "Buffer::Init() failed to initialize RHI buffer. Error code: %d", static_cast<int>(initResult));
            return initResult;
        }

        InitBufferView();

        if (!bytes.empty() && !inlineUpload)
        {
            const VQ::RHI::ResultCode streamResult = StreamContents(bufferAsset);
            if (streamResult != VQ::RHI::ResultCode::Success)
            {
                return streamResult;
            }
        }

        m_rhiBuffer->SetName(VQ::Name(std::string_view(bufferAsset.GetName().c_str(), bufferAsset.GetName().size())));

        using VQ::RHI::BufferBindFlags;
        const BufferBindFlags written = BufferBindFlags::DynamicInputAssembly | BufferBindFlags::ShaderWrite | BufferBindFlags::CopyWrite;
        if ((m_rhiBuffer->GetDescriptor().m_bindFlags & written) != BufferBindFlags::None)
        {
            const auto uuid = bufferAsset.GetId().m_guid.ToFixedString(false, false);
            const std::string id = std::string(bufferAsset.GetName().c_str(), bufferAsset.GetName().size()) + "_" + uuid.c_str();
            m_attachmentId = VQ::Name(id);
        }
        return VQ::RHI::ResultCode::Success;
    }

    VQ::RHI::ResultCode Buffer::StreamContents(BufferAsset& bufferAsset)
    {
        VQ_PROFILE_SCOPE(RPI, "Stream Upload");
        auto upload = std::make_shared<StreamUpload>();
        // The asset's bytes are the stream's source: they must outlive the upload.
        upload->m_bufferAsset = VQ::Data::Asset<BufferAsset>(&bufferAsset, VQ::Data::AssetLoadBehavior::Default);

        VQ::RHI::Ptr<VQ::RHI::Fence> fence(new VQ::RHI::Fence());
        // The fence is the only word of the copy's end: without it nothing waits, and the asset's bytes would be let
        // go while the copy still reads them.
        const VQ::RHI::ResultCode fenceResult = fence->Init(m_rhiBufferPool->GetDeviceMask(), VQ::RHI::FenceState::Reset, false);
        if (fenceResult != VQ::RHI::ResultCode::Success)
        {
            VQ_Error(BufferWindow, false, "Buffer::Init() failed to create the fence of the stream upload. Error code: %d", static_cast<int>(fenceResult));
            return fenceResult;
        }

        VQ::RHI::BufferStreamRequest request;
        request.m_completionFence = fence.get();
        request.m_buffer = m_rhiBuffer.get();
        request.m_offset = 0;
        request.m_size = bufferAsset.GetBufferDescriptor().m_byteCount;
        request.m_source = bufferAsset.GetBuffer().data();
        const VQ::RHI::ResultCode result = m_rhiBufferPool->StreamBuffer(request);
        if (result != VQ::RHI::ResultCode::Success)
        {
            // The fence is never signalled: keep none, so that nothing waits on it.
            VQ_Error(BufferWindow, false, "Buffer::Init() failed to stream buffer contents to GPU.");
            return result;
        }

        const VQ::RHI::MultiDevice::DeviceMask mask = fence->GetDeviceMask();
        uint32_t deviceCount = 0;
        ForEachDevice(mask, [&deviceCount](int) { ++deviceCount; });
        upload->m_pendingUploadCount.store(deviceCount);
        m_upload = upload;
        m_streamFence = fence;
        ForEachDevice(mask,
            [&fence, &upload](int deviceIndex)
            {
                VQ::RHI::Ptr<VQ::RHI::DeviceFence> deviceFence = fence->GetDeviceObject<VQ::RHI::DeviceFence>(deviceIndex);
                if (!deviceFence)
                {
                    return;
                }
                // The callback holds the shared record, not the buffer, which may be gone by the time it runs.
                deviceFence->WaitOnCpuAsync(
                    [upload]()
                    {
                        if (upload->m_pendingUploadCount.fetch_sub(1) == 1)
                        {
                            upload->ReleaseAsset();
                        }
                    });
            });
        return VQ::RHI::ResultCode::Success;
    }

    bool Buffer::IsPureInputAssembly() const
    {
        const VQ::RHI::BufferBindFlags flags = m_rhiBuffer->GetDescriptor().m_bindFlags;
        return flags == VQ::RHI::BufferBindFlags::InputAssembly || flags == VQ::RHI::BufferBindFlags::DynamicInputAssembly;
    }

    void Buffer::InitBufferView()
    {
        if (IsPureInputAssembly())
        {
            return;
        }
        m_bufferView = m_rhiBuffer->GetBufferView(m_bufferViewDescriptor);
        VQ_Assert(m_bufferView, "Buffer::InitBufferView() failed to initialize RHI buffer view.");
    }

    const VQ::RHI::BufferView* Buffer::GetBufferView() const
    {
        if (IsPureInputAssembly())
        {
            VQ_Assert(false, "Input assembly buffer doesn't need a regular buffer view, it requires a stream or index buffer view.");
            return nullptr;
        }
        return m_bufferView.get();
    }

    uint64_t Buffer::GetBufferSize() const
    {
        return m_rhiBuffer->GetDescriptor().m_byteCount;
    }

    const VQ::Name& Buffer::GetAttachmentId() const
    {
        VQ_Assert(!m_attachmentId.IsEmpty(), "Read-only buffer doesn't need attachment id");
        return m_attachmentId;
    }

    VQStd::unordered_map<int, void*> Buffer::Map(size_t byteCount, uint64_t byteOffset)
    {
        // Compared without adding, so that an offset near the top of the range cannot wrap past the test.
        const uint64_t size = GetBufferSize();
        if (byteOffset > size || byteCount > size - byteOffset)
        {
            VQ_Error(BufferWindow, false, "Map out of range");
            return {};
        }
        VQ::RHI::BufferPool* pool = LivePool();
        if (!pool)
        {
            return {};
        }
        VQ::RHI::BufferMapResponse response;
        const VQ::RHI::ResultCode result = pool->MapBuffer(VQ::RHI::BufferMapRequest(*m_rhiBuffer, byteOffset, byteCount), response);
        if (result != VQ::RHI::ResultCode::Success)
        {
            VQ_Error(RpiBufferWindow, false, "Failed to update RHI buffer. Error code: %d", static_cast<int>(result));
            return {};
        }
        return response.m_mappedData;
    }

    void Buffer::Unmap()
    {
        if (VQ::RHI::BufferPool* pool = LivePool())
        {
            pool->UnmapBuffer(*m_rhiBuffer);
        }
    }

    bool Buffer::UpdateData(const void* sourceData, uint64_t byteCount, uint64_t bufferByteOffset)
    {
        if (byteCount == 0)
        {
            return true;
        }
        const auto mapped = Map(static_cast<size_t>(byteCount), bufferByteOffset);
        bool copied = false;
        for (const auto& [deviceIndex, address] : mapped)
        {
            if (address)
            {
                std::memcpy(address, sourceData, static_cast<size_t>(byteCount));
                copied = true;
            }
        }
        // A mapping that took nothing is closed all the same: left open, the buffer stays mapped for good.
        if (!mapped.empty())
        {
            Unmap();
        }
        return copied;
    }

    bool Buffer::UpdateData(VQStd::unordered_map<int, const void*> sourceData, uint64_t byteCount, uint64_t bufferByteOffset)
    {
        if (byteCount == 0)
        {
            return true;
        }
        const auto mapped = Map(static_cast<size_t>(byteCount), bufferByteOffset);
        bool copied = false;
        for (const auto& [deviceIndex, source] : sourceData)
        {
            const auto found = mapped.find(deviceIndex);
            if (found != mapped.end() && found->second && source)
            {
                std::memcpy(found->second, source, static_cast<size_t>(byteCount));
                copied = true;
            }
        }
        if (!mapped.empty())
        {
            Unmap();
        }
        return copied;
    }

    bool Buffer::Orphan()
    {
        VQ::RHI::BufferPool* pool = LivePool();
        if (!pool || pool->GetDescriptor().m_heapMemoryLevel != VQ::RHI::HeapMemoryLevel::Host)
        {
            return false;
        }
        return pool->OrphanBuffer(*m_rhiBuffer) == VQ::RHI::ResultCode::Success;
    }

    bool Buffer::OrphanAndUpdateData(const void* sourceData, uint64_t byteCount)
    {
        if (byteCount > GetBufferSize() || !Orphan())
        {
            return false;
        }
        return UpdateData(sourceData, byteCount, 0);
    }

    VQ::RHI::BufferPool* Buffer::LivePool() const
    {
        // A pool's end takes its hardware buffers off it; the pointer kept from Init would then name freed memory.
        VQ::RHI::ResourcePool* pool = m_rhiBuffer ? m_rhiBuffer->GetPool() : nullptr;
        return pool != nullptr && pool == m_rhiBufferPool ? m_rhiBufferPool : nullptr;
    }

    void Buffer::Resize(uint64_t byteCount)
    {
        VQ::RHI::BufferPool* pool = LivePool();
        if (!pool)
        {
            return;
        }
        // The view stores its element count in 32 bits: a larger count would wrap to a view over a sliver of the buffer.
        if (m_bufferViewDescriptor.m_elementSize != 0 && byteCount / m_bufferViewDescriptor.m_elementSize > std::numeric_limits<uint32_t>::max())
        {
            VQ_Error(BufferWindow, false, "Buffer::Resize() refused %llu bytes: more elements of %u bytes than a buffer view can count",
                static_cast<unsigned long long>(byteCount), m_bufferViewDescriptor.m_elementSize);
            return;
        }
        // The view keeps its first element: a size with no element past it leaves the view nothing to cover.
        const uint32_t elementSize = m_bufferViewDescriptor.m_elementSize;
        const uint64_t elementOffset = m_bufferViewDescriptor.m_elementOffset;
        if (elementSize != 0 && byteCount / elementSize <= elementOffset)
        {
            VQ_Error(BufferWindow, false, "Buffer::Resize() refused %llu bytes: its view starts at element %llu of %u bytes, past the buffer",
                static_cast<unsigned long long>(byteCount), static_cast<unsigned long long>(elementOffset), elementSize);
            return;
        }
        VQ::RHI::BufferDescriptor descriptor = m_rhiBuffer->GetDescriptor();
        descriptor.m_byteCount = byteCount;
        VQ::RHI::Ptr<VQ::RHI::Buffer> resized = NewRhiBuffer();
        VQ::RHI::BufferInitRequest request;
        request.m_buffer = resized.get();
        request.m_descriptor = descriptor;
        const VQ::RHI::ResultCode result = pool->InitBuffer(request);
        if (result != VQ::RHI::ResultCode::Success)
        {
            // The buffer keeps the hardware buffer it had, which its view still covers: a refused size must not leave
            // it with one that holds nothing and takes no writes.
            VQ_Error(BufferWindow, false, "Buffer::Resize() failed to resize buffer. Error code: %d", static_cast<int>(result));
            return;
        }
        // The GPU may still read the old buffer for the frames in flight: park it instead of waiting.
        m_retiredRhiBuffers[m_retiredBufferCount % m_retiredRhiBuffers.size()] = std::move(m_rhiBuffer);
        ++m_retiredBufferCount;
        m_rhiBuffer = std::move(resized);
        // A zero element size keeps the old count rather than dividing by it. The view runs from its first element
        // to the new end: counted from the buffer's start, a view that starts further in would end past it.
        if (elementSize != 0)
        {
            m_bufferViewDescriptor.m_elementCount = static_cast<uint32_t>(byteCount / elementSize - elementOffset);
        }
        InitBufferView();
    }

    void Buffer::WaitForUpload()
    {
        if (!m_streamFence)
        {
            return;
        }
        ForEachDevice(m_streamFence->GetDeviceMask(),
            [this](int deviceIndex)
            {
                if (VQ::RHI::Ptr<VQ::RHI::DeviceFence> deviceFence = m_streamFence->GetDeviceObject<VQ::RHI::DeviceFence>(deviceIndex))
                {
                    deviceFence->WaitOnCpu();
                }
            });
        if (m_upload)
        {
            m_upload->ReleaseAsset();
        }
    }
} // namespace VQ::RPI

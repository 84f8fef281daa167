#include <VqCore/Asset/AssetDataStream.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Streamer/IStreamer.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace VQ::Data
{
    IO::IStreamerTypes::RequestMemoryAllocatorResult DefaultRequestMemoryAllocator::Allocate(u64 minimalSize, u64 recommendedSize, u64 alignment)
    {
        const u64 size = std::max(minimalSize, recommendedSize);
        const u64 align = std::max<u64>(alignment, alignof(std::max_align_t));
        // Rounded up, a size this close to the largest would wrap round to a few bytes, handed out as the whole.
        if (size > std::numeric_limits<std::size_t>::max() - (align - 1))
        {
            return { nullptr, 0, 0 };
        }
        // aligned_alloc wants a size that is a multiple of the alignment.
        const u64 rounded = size == 0 ? align : ((size + align - 1) / align) * align;
        return { std::aligned_alloc(static_cast<std::size_t>(align), static_cast<std::size_t>(rounded)), size, 0 };
    }

    void DefaultRequestMemoryAllocator::Release(void* address)
    {
        std::free(address);
    }

    namespace
    {
        //! The read state whose completion this thread is running, so that a stream destroyed
        //! from inside its own completion callback does not wait for that completion.
        thread_local const void* t_completingReadState = nullptr;
    } // namespace

    AssetDataStream::AssetDataStream(IO::IStreamerTypes::RequestMemoryAllocator* allocator)
        : m_readState(std::make_shared<ReadState>())
        , m_bufferAllocator(allocator ? allocator : &m_defaultAllocator)
    {
    }

    AssetDataStream::~AssetDataStream()
    {
        CancelAndWaitForCompletions();
        if (m_isOpen)
        {
            Close();
        }
    }

    void AssetDataStream::CancelAndWaitForCompletions()
    {
        std::unique_lock<std::mutex> lock(m_readState->m_mutex);
        if (m_readState->m_curReadRequest)
        {
            if (IO::IStreamer* streamer = Interface<IO::IStreamer>::Get())
            {
                streamer->QueueRequest(streamer->Cancel(m_readState->m_curReadRequest));
            }
        }
        // The streamer finishes every request before it goes, canceled or not, so the wait ends.
        const int ownCompletion = t_completingReadState == m_readState.get() ? 1 : 0;
        m_readState->m_condition.wait(lock,
            [&]() { return m_readState->m_curReadRequest == nullptr && m_readState->m_runningCompletions <= ownCompletion; });
    }

    void AssetDataStream::Open(const Buffer& data)
    {
        if (m_isOpen)
        {
            VQ_Assert(false, "Attempting to open the stream when it is already open.");
            return;
        }
        OpenInternal(data.size(), "");
        if (!data.empty())
        {
            auto result = m_bufferAllocator->Allocate(data.size(), data.size(), 16);
            u8* buffer = static_cast<u8*>(result.m_address);
            if (buffer)
            {
                std::memcpy(buffer, data.data(), data.size());
            }
            m_buffer = buffer;
            m_loadedSize = buffer ? data.size() : 0;
        }
    }

    void AssetDataStream::Open(Buffer&& data)
    {
        if (m_isOpen)
        {
            VQ_Assert(false, "Attempting to open the stream when it is already open.");
            return;
        }
        OpenInternal(data.size(), "");
        m_readState->m_preloadedData = std::move(data);
        m_buffer = m_readState->m_preloadedData.data();
        m_loadedSize = m_readState->m_preloadedData.size();
    }

    void AssetDataStream::OpenInternal(u64 assetSize, const char* streamName)
    {
        m_bufferAllocator->LockAllocator();
        ClearInternalStateData();
        m_requestedSize = assetSize;
        m_filePath = streamName;
        m_isOpen = true;
    }

    void AssetDataStream::Open(const VQStd::string& filePath, u64 fileOffset, u64 assetSize, IO::IStreamerTypes::Deadline deadline,
        IO::IStreamerTypes::Priority priority, OnCompleteCallback loadCallback)
    {
        // A second open would drop the bytes (or the read) the stream already holds.
        if (m_isOpen || HasRequestInFlight())
        {
            VQ_Assert(!m_isOpen, "Attempting to open the stream when it is already open.");
            VQ_Assert(!HasRequestInFlight(), "Queueing an asset stream load while one is still in progress.");
            if (loadCallback)
            {
                loadCallback(IO::IStreamerTypes::RequestStatus::Failed);
            }
            return;
        }
        VQ_Assert(!filePath.empty(), "AssetDataStream::Open called without a valid file name.");

        OpenInternal(assetSize, filePath.c_str());
        m_fileOffset = fileOffset;

        // A completion that runs inside Open may end the stream: the waiters are woken through the state alone.
        const std::shared_ptr<ReadState> state = m_readState;
        if (assetSize == 0)
        {
            if (loadCallback)
            {
                loadCallback(IO::IStreamerTypes::RequestStatus::Completed);
            }
            state->m_condition.notify_all();
            return;
        }

        IO::IStreamer* streamer = Interface<IO::IStreamer>::Get();
        if (!streamer)
        {
            // Without a streamer nothing can be read: the load ends as a failed read.
            VQ_Error("AssetDataStream", false, "AssetDataStream failed to load %s", m_filePath.c_str());
            if (loadCallback)
            {
                loadCallback(IO::IStreamerTypes::RequestStatus::Failed);
            }
            state->m_condition.notify_all();
            return;
        }

        IO::FileRequestPtr request = streamer->Read(m_filePath, *m_bufferAllocator, assetSize, deadline, priority, fileOffset);
        {
            std::lock_guard<std::mutex> lock(m_readState->m_mutex);
            m_readState->m_curReadRequest = request;
        }
        m_curDeadline = deadline;
        m_curPriority = priority;
        streamer->SetRequestCompleteCallback(request,
            [this, state = m_readState, loadCallback](IO::FileRequestHandle handle)
            {
                {
                    std::lock_guard<std::mutex> lock(state->m_mutex);
                    ++state->m_runningCompletions;
                }
                const void* outerState = t_completingReadState;
                t_completingReadState = state.get();
                const IO::IStreamerTypes::RequestStatus status = OnReadComplete(handle, static_cast<bool>(loadCallback));
                // The callback may destroy this stream: from here on only the shared state is used.
                if (loadCallback)
                {
                    loadCallback(status);
                }
                t_completingReadState = outerState;
                std::lock_guard<std::mutex> lock(state->m_mutex);
                --state->m_runningCompletions;
                state->m_condition.notify_all();
            });
        streamer->QueueRequest(request);
    }

    IO::IStreamerTypes::RequestStatus AssetDataStream::OnReadComplete(IO::FileRequestHandle request, bool hasCallback)
    {
        IO::IStreamer* streamer = Interface<IO::IStreamer>::Get();
        void* buffer = nullptr;
        u64 loaded = 0;
        IO::IStreamerTypes::RequestStatus status = IO::IStreamerTypes::RequestStatus::Failed;
        if (streamer)
        {
            streamer->GetReadRequestResult(request, buffer, loaded, IO::IStreamerTypes::ClaimMemory::Yes);
            status = streamer->GetRequestStatus(request);
        }
        m_buffer = static_cast<const u8*>(buffer);
        // A failed or canceled read comes back with its buffer and the size asked for, but none of it was read:
        // the buffer is only kept to be given back.
        m_loadedSize = buffer && status == IO::IStreamerTypes::RequestStatus::Completed ? loaded : 0;

        VQ_Assert(buffer != nullptr || status != IO::IStreamerTypes::RequestStatus::Completed,
            "Streamer provided a null buffer in the file read callback for %s.", m_filePath.c_str());
        // A canceled or failed read is reported by its status, not as a short buffer.
        VQ_Error("AssetDataStream", m_loadedSize == m_requestedSize || status != IO::IStreamerTypes::RequestStatus::Completed, "Buffer for %s was expected to be %zu bytes, but is %zu bytes.",
            m_filePath.c_str(), static_cast<std::size_t>(m_requestedSize), static_cast<std::size_t>(m_loadedSize));

        if (!hasCallback)
        {
            VQ_Error("AssetDataStream", status == IO::IStreamerTypes::RequestStatus::Completed, "AssetDataStream failed to load %s",
                m_filePath.c_str());
        }
        // Waiters are woken once the callback has run too.
        std::lock_guard<std::mutex> lock(m_readState->m_mutex);
        m_readState->m_curReadRequest = nullptr;
        return status;
    }

    bool AssetDataStream::HasRequestInFlight() const
    {
        std::lock_guard<std::mutex> lock(m_readState->m_mutex);
        return m_readState->m_curReadRequest != nullptr;
    }

    void AssetDataStream::Reschedule(IO::IStreamerTypes::Deadline newDeadline, IO::IStreamerTypes::Priority newPriority)
    {
        IO::FileRequestPtr current;
        {
            // The read's completion clears it on a streamer thread.
            std::lock_guard<std::mutex> lock(m_readState->m_mutex);
            current = m_readState->m_curReadRequest;
        }
        if (!current)
        {
            return;
        }
        if (newDeadline >= m_curDeadline && newPriority <= m_curPriority)
        {
            return;
        }
        const auto deadline = std::min(newDeadline, m_curDeadline);
        const auto priority = std::max(newPriority, m_curPriority);
        if (IO::IStreamer* streamer = Interface<IO::IStreamer>::Get())
        {
            // Like a cancel, the reschedule only carries the change: left unqueued, it never reaches the read.
            streamer->QueueRequest(streamer->RescheduleRequest(current, deadline, priority));
        }
        m_curDeadline = deadline;
        m_curPriority = priority;
    }

    void AssetDataStream::RequestCancel()
    {
        std::lock_guard<std::mutex> lock(m_readState->m_mutex);
        if (m_readState->m_curReadRequest)
        {
            if (IO::IStreamer* streamer = Interface<IO::IStreamer>::Get())
            {
                // The cancel request only carries the cancellation; the read stays the request in flight until it completes.
                streamer->QueueRequest(streamer->Cancel(m_readState->m_curReadRequest));
            }
        }
    }

    void AssetDataStream::BlockUntilLoadComplete()
    {
        // The read is cleared before the load callback runs: a waiter let go then would find the
        // load done while what the callback records about it is not there yet. A wait from inside
        // that very callback does not wait for itself.
        std::unique_lock<std::mutex> lock(m_readState->m_mutex);
        const int ownCompletion = t_completingReadState == m_readState.get() ? 1 : 0;
        m_readState->m_condition.wait(lock,
            [&]() { return m_readState->m_curReadRequest == nullptr && m_readState->m_runningCompletions <= ownCompletion; });
    }

    bool AssetDataStream::IsOpen() const
    {
        return m_isOpen && m_loadedSize == m_requestedSize;
    }

    void AssetDataStream::Seek(IO::OffsetType bytes, SeekMode mode)
    {
        IO::OffsetType base = 0;
        switch (mode)
        {
        case SeekMode::Begin:
            break;
        case SeekMode::Current:
            base = static_cast<IO::OffsetType>(m_curOffset);
            break;
        case SeekMode::End:
            base = static_cast<IO::OffsetType>(m_loadedSize);
            break;
        default:
            bytes = 0;
            break;
        }
        // A loader may seek by a length read from the asset's own bytes: a sum past the largest offset
        // stays there, past the data, instead of wrapping round to a position behind the reader.
        IO::OffsetType target = 0;
        if (__builtin_add_overflow(base, bytes, &target))
        {
            target = bytes > 0 ? std::numeric_limits<IO::OffsetType>::max() : 0;
        }
        const u64 newOffset = target < 0 ? 0 : static_cast<u64>(target);
        if (newOffset < m_curOffset)
        {
            VQ_Assert(false,
                "Backwards seeking is not allowed in AssetDataStream, since previously-read data might be paged out of memory.  Current "
                "stream offset is %zu, requested offset is %zu.",
                static_cast<std::size_t>(m_curOffset), static_cast<std::size_t>(newOffset));
            return;
        }
        m_curOffset = newOffset;
    }

    IO::SizeType AssetDataStream::Read(IO::SizeType bytes, void* oBuffer)
    {
        if (m_curOffset >= m_loadedSize || !m_buffer)
        {
            return 0;
        }
        const u64 count = std::min<u64>(bytes, m_loadedSize - m_curOffset);
        std::memcpy(oBuffer, m_buffer + m_curOffset, static_cast<std::size_t>(count));
        m_curOffset += count;
        return count;
    }

    IO::SizeType AssetDataStream::Write(IO::SizeType, const void*)
    {
        VQ_Assert(false, "Writing is not supported in AssetDataStream.");
        return 0;
    }

    void AssetDataStream::Close()
    {
        VQ_Assert(m_isOpen, "Attempting to close a stream that hasn't been opened.");
        if (HasRequestInFlight())
        {
            // Its completion will still write the buffer and unlock nothing: the stream stays open.
            VQ_Assert(false, "Attempting to close a stream with a read request in flight.");
            return;
        }
        if (m_buffer && m_buffer != m_readState->m_preloadedData.data())
        {
            m_bufferAllocator->Release(const_cast<u8*>(m_buffer));
        }
        m_buffer = nullptr;
        if (m_isOpen)
        {
            m_bufferAllocator->UnlockAllocator();
        }
        ClearInternalStateData();
    }

    void AssetDataStream::ClearInternalStateData()
    {
        m_readState->m_preloadedData.clear();
        m_readState->m_preloadedData.shrink_to_fit();
        m_buffer = nullptr;
        m_requestedSize = 0;
        m_loadedSize = 0;
        m_curOffset = 0;
        m_filePath.clear();
        m_fileOffset = 0;
        m_isOpen = false;
    }
} // namespace VQ::Data

#pragma once
// The read-only stream an asset handler reads an asset's bytes from: either
// bytes already in memory, or a range of a file that the streamer reads into a
// buffer from a request memory allocator. It never seeks backwards, since the
// bytes behind the reader may already be paged out.

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/IO/Streamer/FileRequest.h>
#include <VqCore/IO/Streamer/IStreamerTypes.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace VQ::Data
{
    //! Hands out plain heap buffers; the stream's allocator when none is given.
    class DefaultRequestMemoryAllocator : public IO::IStreamerTypes::RequestMemoryAllocator
    {
    public:
        void LockAllocator() override {}
        void UnlockAllocator() override {}
        IO::IStreamerTypes::RequestMemoryAllocatorResult Allocate(u64 minimalSize, u64 recommendedSize, u64 alignment) override;
        void Release(void* address) override;
    };

    class AssetDataStream : public IO::GenericStream
    {
    public:
        using OnCompleteCallback = std::function<void(IO::IStreamerTypes::RequestStatus)>;
        using Buffer = VQStd::vector<u8>;

        explicit AssetDataStream(IO::IStreamerTypes::RequestMemoryAllocator* allocator = nullptr);
        //! A read still in flight is canceled and its completion waited for (it writes into
        //! this stream). Destroying the stream from inside its own completion callback is
        //! allowed: that completion no longer touches the stream once the callback returns.
        ~AssetDataStream() override;

        AssetDataStream(const AssetDataStream&) = delete;
        AssetDataStream& operator=(const AssetDataStream&) = delete;

        //! Every Open of an open stream is refused with an assertion and leaves the stream as
        //! it was; the file form then calls its callback with Failed, so no waiter hangs.
        void Open(const Buffer& data);
        void Open(Buffer&& data);
        void Open(const VQStd::string& filePath, u64 fileOffset, u64 assetSize, IO::IStreamerTypes::Deadline deadline,
            IO::IStreamerTypes::Priority priority, OnCompleteCallback loadCallback = {});

        void Reschedule(IO::IStreamerTypes::Deadline newDeadline, IO::IStreamerTypes::Priority newPriority);
        void RequestCancel();
        //! Returns once the read is done and its load callback has run.
        void BlockUntilLoadComplete();
        bool IsFullyLoaded() const { return m_loadedSize == m_requestedSize; }

        // GenericStream
        bool IsOpen() const override;
        bool CanSeek() const override { return false; }
        bool CanRead() const override { return true; }
        bool CanWrite() const override { return false; }
        void Seek(IO::OffsetType bytes, SeekMode mode) override;
        IO::SizeType Read(IO::SizeType bytes, void* oBuffer) override;
        IO::SizeType Write(IO::SizeType bytes, const void* iBuffer) override;
        IO::SizeType GetCurPos() const override { return m_curOffset; }
        IO::SizeType GetLength() const override { return m_requestedSize; }
        const char* GetFilename() const override { return m_filePath.c_str(); }
        //! Refused, with an assertion, while a read is in flight: its completion will still
        //! write the buffer. Cancel it (RequestCancel, BlockUntilLoadComplete) first.
        void Close() override;

        const void* GetData() const { return m_buffer; }
        u64 GetLoadedSize() const { return m_loadedSize; }
        IO::IStreamerTypes::Deadline GetCurrentDeadline() const { return m_curDeadline; }
        IO::IStreamerTypes::Priority GetCurrentPriority() const { return m_curPriority; }
        bool HasRequestInFlight() const;

    private:
        //! Shared with the completion of every read in flight, so that the completion can
        //! still signal after its callback has destroyed the stream.
        struct ReadState
        {
            Buffer m_preloadedData;
            IO::FileRequestPtr m_curReadRequest;
            //! Completions that have started and not yet finished with the stream; the
            //! destructor waits for them, since they write the stream's buffer.
            int m_runningCompletions = 0;
            mutable std::mutex m_mutex;
            std::condition_variable m_condition;
        };

        void OpenInternal(u64 assetSize, const char* streamName);
        void ClearInternalStateData();
        //! Takes the read's result into the stream and clears the request in flight.
        IO::IStreamerTypes::RequestStatus OnReadComplete(IO::FileRequestHandle request, bool hasCallback);
        //! Cancels the read in flight and waits until no completion uses this stream any more.
        void CancelAndWaitForCompletions();

        std::shared_ptr<ReadState> m_readState;
        IO::IStreamerTypes::RequestMemoryAllocator* m_bufferAllocator = nullptr;
        DefaultRequestMemoryAllocator m_defaultAllocator;
        VQStd::string m_filePath;
        u64 m_fileOffset = 0;
        u64 m_requestedSize = 0;
        const u8* m_buffer = nullptr;
        u64 m_loadedSize = 0;
        u64 m_curOffset = 0;
        IO::IStreamerTypes::Deadline m_curDeadline = IO::IStreamerTypes::s_noDeadline;
        IO::IStreamerTypes::Priority m_curPriority = 127;
        bool m_isOpen = false;
    };
} // namespace VQ::Data

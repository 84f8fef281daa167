#pragma once
// Pieces shared by the tests of the stream stack's stages: a stage that only
// records what it is handed, a streamer over a given stack, a blocking read
// and buffers whose address misses any alignment.

#include "IO/Streamer/StreamerTestHelpers.h"

#include <VqCore/IO/Streamer/Scheduler.h>
#include <VqCore/IO/Streamer/StreamStackEntry.h>
#include <VqCore/IO/Streamer/Streamer.h>

#include <atomic>
#include <fstream>
#include <vector>

namespace VqStreamerTest
{
    using Status = VQ::IO::IStreamerTypes::RequestStatus;

    //! Keeps every request queued on it, for the test to look at and complete.
    class RecordingStage : public VQ::IO::StreamStackEntry
    {
    public:
        RecordingStage()
            : StreamStackEntry("Recorder")
        {
        }
        void QueueRequest(VQ::IO::FileRequest* request) override { m_queued.push_back(request); }

        std::vector<VQ::IO::FileRequest*> m_queued;
    };

    //! A buffer of size bytes whose first byte sits one past a 4096-byte boundary.
    class UnalignedBuffer
    {
    public:
        explicit UnalignedBuffer(std::size_t size)
            : m_storage(size + 8192)
        {
            const auto base = reinterpret_cast<std::uintptr_t>(m_storage.data());
            m_data = m_storage.data() + ((4096 - base % 4096) % 4096) + 1;
        }
        unsigned char* data() { return m_data; }

    private:
        std::vector<unsigned char> m_storage;
        unsigned char* m_data;
    };

    class StreamStackFixture : public StreamerFixture
    {
    protected:
        void TearDown() override
        {
            m_streamer.reset();
            StreamerFixture::TearDown();
        }

        void StartStreamer(VQStd::shared_ptr<VQ::IO::StreamStackEntry> stack, VQ::u64 memoryAlignment = 16, VQ::u64 sizeAlignment = 16)
        {
            m_streamer = VQStd::make_unique<VQ::IO::Streamer>(VQStd::thread_desc{},
                VQStd::make_unique<VQ::IO::Scheduler>(std::move(stack), memoryAlignment, sizeAlignment, 1024 * 1024));
        }

        Status QueueAndWait(VQ::IO::FileRequestPtr& request)
        {
            std::atomic<bool> done{ false };
            std::atomic<Status> seen{ Status::Pending };
            m_streamer->SetRequestCompleteCallback(request,
                [&](VQ::IO::FileRequestHandle handle)
                {
                    seen = m_streamer->GetRequestStatus(handle);
                    done = true;
                });
            m_streamer->QueueRequest(request);
            EXPECT_TRUE(WaitFor([&] { return done.load(); }));
            return seen;
        }

        Status Read(const std::string& path, unsigned char* buffer, VQ::u64 size, VQ::u64 offset)
        {
            VQ::IO::FileRequestPtr read = m_streamer->Read(path, buffer, size, size, VQ::IO::IStreamerTypes::s_noDeadline, 0, offset);
            return QueueAndWait(read);
        }

        //! Whether buffer holds the file's bytes [offset, offset + size) as MakeFile wrote them.
        static bool HoldsFileBytes(const unsigned char* buffer, VQ::u64 offset, VQ::u64 size, int seed = 0)
        {
            for (VQ::u64 i = 0; i < size; ++i)
            {
                if (buffer[i] != ExpectedByte(offset + i, seed))
                {
                    return false;
                }
            }
            return true;
        }

        VQStd::unique_ptr<VQ::IO::Streamer> m_streamer;
    };
} // namespace VqStreamerTest

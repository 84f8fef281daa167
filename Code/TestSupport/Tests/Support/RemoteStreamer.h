#pragma once
// A streamer that reads through the asset processor first and the local drive
// below it, and the wait for one of its requests, for the tests of that stack.

#include <Tests/Support/WaitFor.h>

#include <VqFramework/IO/RemoteStorageDrive.h>

#include <VqCore/IO/HardwareInformation.h>
#include <VqCore/IO/Streamer/Scheduler.h>
#include <VqCore/IO/Streamer/StorageDrive.h>
#include <VqCore/IO/Streamer/Streamer.h>

#include <atomic>
#include <memory>
#include <optional>

namespace VqFrameworkTest
{
    //! The remote storage drive over the local one, as the stack configurations build them.
    inline VQStd::shared_ptr<VQ::IO::StreamStackEntry> MakeRemoteOverLocalStack()
    {
        VQ::IO::StorageDriveConfig local;
        VqFramework::RemoteStorageDriveConfig remote;
        const VQ::IO::HardwareInformation hardware;
        return remote.AddStreamStackEntry(hardware, local.AddStreamStackEntry(hardware, nullptr));
    }

    inline VQStd::unique_ptr<VQ::IO::Streamer> MakeStreamer(VQStd::shared_ptr<VQ::IO::StreamStackEntry> stack)
    {
        return VQStd::make_unique<VQ::IO::Streamer>(VQStd::thread_desc{}, VQStd::make_unique<VQ::IO::Scheduler>(std::move(stack), 8, 16, 1024 * 1024));
    }

    //! The status the request ended with; none when it did not end before the deadline.
    inline std::optional<VQ::IO::IStreamerTypes::RequestStatus> QueueAndWait(VQ::IO::IStreamer& streamer, VQ::IO::FileRequestPtr& request)
    {
        // Shared with the callback, which may still run after a wait that gave up.
        struct State
        {
            std::atomic<bool> m_done{ false };
            std::atomic<VQ::IO::IStreamerTypes::RequestStatus> m_status{ VQ::IO::IStreamerTypes::RequestStatus::Pending };
        };
        auto state = std::make_shared<State>();
        streamer.SetRequestCompleteCallback(request,
            [state, &streamer](VQ::IO::FileRequestHandle handle)
            {
                state->m_status = streamer.GetRequestStatus(handle);
                state->m_done = true;
            });
        streamer.QueueRequest(request);
        if (!WaitFor([&state]() { return state->m_done.load(); }))
        {
            return std::nullopt;
        }
        return state->m_status.load();
    }
} // namespace VqFrameworkTest

#pragma once
// Runs one request through the bottom stage of a stream stack to its end and
// tells what became of it, for the tests of the drives.

#include <VqCore/IO/Streamer/FileRequest.h>
#include <VqCore/IO/Streamer/StreamStackEntry.h>
#include <VqCore/IO/Streamer/StreamerContext.h>

#include <gtest/gtest.h>

#include <variant>

namespace VqStreamerTest
{
    //! A drive request run to its end; the request is finalized and recycled before answering.
    struct DriveOutcome
    {
        VQ::IO::IStreamerTypes::RequestStatus m_status = VQ::IO::IStreamerTypes::RequestStatus::Pending;
        bool m_found = false;
        VQ::u64 m_size = 0;
        int m_completions = 0;
    };

    inline DriveOutcome RunToEnd(VQ::IO::StreamStackEntry& drive, VQ::IO::StreamerContext& context, VQ::IO::FileRequest* request)
    {
        DriveOutcome outcome;
        request->SetCompletionCallback(
            [&outcome](VQ::IO::FileRequest& done)
            {
                ++outcome.m_completions;
                outcome.m_status = done.GetStatus();
                if (auto* exists = std::get_if<VQ::IO::Requests::FileExistsCheckData>(&done.GetCommand()))
                {
                    outcome.m_found = exists->m_found;
                }
                if (auto* meta = std::get_if<VQ::IO::Requests::FileMetaDataRetrievalData>(&done.GetCommand()))
                {
                    outcome.m_found = meta->m_found;
                    outcome.m_size = meta->m_fileSize;
                }
            });
        request->SetStatus(VQ::IO::IStreamerTypes::RequestStatus::Processing);
        drive.QueueRequest(request);
        while (drive.ExecuteRequests())
        {
        }
        EXPECT_TRUE(context.FinalizeCompletedRequests());
        return outcome;
    }
} // namespace VqStreamerTest

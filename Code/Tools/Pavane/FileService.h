#pragma once
// The stand-in asset processor's file service: it answers the peer's file
// access requests on the files of its served folders (the project and the
// cache), hands out non-zero handles and keeps each handle's position, the
// work itself done by the framework's local file IO. A path that leads out of
// the served folders is refused with the request's failure answer; the
// folders themselves cannot be removed or renamed.

#include <ServeRequest.h>
#include <ServedFolders.h>

#include <VqFramework/IO/LocalFileIO.h>
#include <VqFramework/Network/MessageFrame.h>

#include <cstdint>

namespace Pavane
{
    class FileService
    {
    public:
        //! The most bytes one read answers with; a longer read is answered short.
        static constexpr std::uint64_t MaxReadSize = 4u * 1024u * 1024u;

        using Outcome = RequestOutcome;

        explicit FileService(const ServedFolders& folders);

        //! Carries out a file access request; reply is called with the answer
        //! only when the request expects one (its serial is not 0).
        Outcome Handle(const VqFramework::MessageFrame::Header& header, const std::uint8_t* payload, const Reply& reply);

    private:
        const ServedFolders& m_folders;
        VQ::IO::LocalFileIO m_files;
    };
} // namespace Pavane

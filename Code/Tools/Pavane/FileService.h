#pragma once
// The stand-in asset processor's file service: it answers the peer's file
// access requests on the files of its served folders (the project and the
// cache), hands out non-zero handles and keeps each handle's position, the
// work itself done by the framework's local file IO. A path that leads out of
// the served folders is refused with the request's failure answer; the
// folders themselves cannot be removed or renamed. A handle acts only for the
// peer that opened it: named by any other, it is answered as a handle nobody
// opened, and the files a peer leaves open are closed when it goes.

#include <ServeRequest.h>
#include <ServedFolders.h>

#include <VqFramework/IO/LocalFileIO.h>
#include <VqFramework/Network/MessageFrame.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace Pavane
{
    class FileService
    {
    public:
        //! The most bytes one read answers with; a longer read is answered short.
        static constexpr std::uint64_t MaxReadSize = 4u * 1024u * 1024u;

        using Outcome = RequestOutcome;
        //! Who a request comes from: one peer's connection, named by whatever serves it for as long as it is served.
        using Peer = const void*;

        explicit FileService(const ServedFolders& folders);

        //! Carries out a file access request of the peer; reply is called with
        //! the answer only when the request expects one (its serial is not 0).
        Outcome Handle(Peer peer, const VqFramework::MessageFrame::Header& header, const std::uint8_t* payload, const Reply& reply);
        //! Closes the files the peer still holds open, once it is gone; its handles then name nothing.
        void ClosePeerFiles(Peer peer);

    private:
        //! The handle when the peer opened it; otherwise the invalid handle, which the file IO refuses as unknown.
        VQ::IO::HandleType OwnHandle(Peer peer, VQ::IO::HandleType handle) const;

        const ServedFolders& m_folders;
        VQ::IO::LocalFileIO m_files;
        mutable std::mutex m_ownerLock;
        std::unordered_map<VQ::IO::HandleType, Peer> m_owners;
    };
} // namespace Pavane

#pragma once

#include <VqNetworking/ConnectionLayer/IConnection.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/CallsUnderWay.h>

#include <vector>

namespace VqNetworking
{
    //! The walks under way over one connection set, each told when the set is destroyed. Walks on several threads
    //! (the heartbeat thread walks the set of a stalled interface while the application may walk it too) overlap
    //! and end in any order.
    using ConnectionWalks = VQ::CallsUnderWay;

    //! Calls the visitor with each connection of a map keyed by connection id.
    //! The visitor may delete connections, the one it visits included: the walk
    //! goes over the ids it started with and skips those that are gone. It may
    //! also destroy the interface that owns the set: the walk then ends at once,
    //! as the map is gone (and a new interface may have taken its memory).
    template<typename ConnectionMap, typename Visitor>
    void VisitRemainingConnections(ConnectionMap& connections, const Visitor& visitor, ConnectionWalks& walks)
    {
        const VQ::CallsUnderWay::Watch underWay(walks);

        std::vector<ConnectionId> ids;
        ids.reserve(connections.size());
        for (const auto& [id, connection] : connections)
        {
            ids.push_back(id);
        }
        for (const ConnectionId id : ids)
        {
            const auto found = connections.find(id);
            if (found == connections.end())
            {
                continue;
            }
            // An empty visitor is reported where it would be called, not thrown at a caller that does not
            // expect it (on a worker thread nothing would catch it).
            if (!visitor)
            {
                VQ_Assert(false, "Bad function call!");
                continue;
            }
            visitor(*found->second);
            if (underWay.Destroyed())
            {
                return;
            }
        }
    }
} // namespace VqNetworking

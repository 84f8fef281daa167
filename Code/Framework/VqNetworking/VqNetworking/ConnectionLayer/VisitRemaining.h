#pragma once

#include <VqNetworking/ConnectionLayer/IConnection.h>

#include <VqCore/Debug/Report.h>

#include <vector>

namespace VqNetworking
{
    //! Calls the visitor with each connection of a map keyed by connection id.
    //! The visitor may delete connections, the one it visits included: the walk
    //! goes over the ids it started with and skips those that are gone.
    template<typename ConnectionMap, typename Visitor>
    void VisitRemainingConnections(ConnectionMap& connections, const Visitor& visitor)
    {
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
        }
    }
} // namespace VqNetworking

#pragma once

#include <VqNetworking/ConnectionLayer/IConnection.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <vector>

namespace VqNetworking
{
    //! Calls the visitor with each connection of a map keyed by connection id.
    //! The visitor may delete connections, the one it visits included: the walk
    //! goes over the ids it started with and skips those that are gone. It may
    //! also destroy the interface that owns the set: the walk then ends at once,
    //! as the map is gone (and a new interface may have taken its memory).
    //! `setDestroyed` is the set's slot for its destruction watch.
    // GCC sees the watch's address left in the set on the way out after a visit destroyed it; the set is gone
    // then, and nothing reads it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
    template<typename ConnectionMap, typename Visitor>
    void VisitRemainingConnections(ConnectionMap& connections, const Visitor& visitor, bool*& setDestroyed)
    {
        const VQ::DestroyedWhileCalling watch(setDestroyed);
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
            if (watch.Destroyed())
            {
                return;
            }
        }
    }
#pragma GCC diagnostic pop
} // namespace VqNetworking

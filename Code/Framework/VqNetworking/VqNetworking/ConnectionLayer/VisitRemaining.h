#pragma once

#include <VqNetworking/ConnectionLayer/IConnection.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace VqNetworking
{
    //! The walks under way over one connection set, each told when the set is destroyed. Walks on several threads
    //! (the heartbeat thread walks the set of a stalled interface while the application may walk it too) overlap
    //! and end in any order, so each keeps a flag of its own here rather than a link in a chain.
    class ConnectionWalks
    {
    public:
        ConnectionWalks() = default;
        ConnectionWalks(const ConnectionWalks&) = delete;
        ConnectionWalks& operator=(const ConnectionWalks&) = delete;

        //! From the set's destructor: every walk under way ends after the visit it is in.
        void MarkDestroyed()
        {
            std::scoped_lock lock(m_mutex);
            for (bool* destroyed : m_destroyed)
            {
                *destroyed = true;
            }
        }
        void Enter(bool* destroyed)
        {
            std::scoped_lock lock(m_mutex);
            m_destroyed.push_back(destroyed);
        }
        void Leave(bool* destroyed)
        {
            std::scoped_lock lock(m_mutex);
            m_destroyed.erase(std::find(m_destroyed.begin(), m_destroyed.end(), destroyed));
        }

    private:
        std::mutex m_mutex;
        std::vector<bool*> m_destroyed;
    };

    //! Calls the visitor with each connection of a map keyed by connection id.
    //! The visitor may delete connections, the one it visits included: the walk
    //! goes over the ids it started with and skips those that are gone. It may
    //! also destroy the interface that owns the set: the walk then ends at once,
    //! as the map is gone (and a new interface may have taken its memory).
    template<typename ConnectionMap, typename Visitor>
    void VisitRemainingConnections(ConnectionMap& connections, const Visitor& visitor, ConnectionWalks& walks)
    {
        struct UnderWay
        {
            explicit UnderWay(ConnectionWalks& walks)
                : m_walks(walks)
            {
                m_walks.Enter(&m_destroyed);
            }
            ~UnderWay()
            {
                if (!m_destroyed)
                {
                    m_walks.Leave(&m_destroyed);
                }
            }
            UnderWay(const UnderWay&) = delete;
            UnderWay& operator=(const UnderWay&) = delete;
            ConnectionWalks& m_walks;
            bool m_destroyed = false;
        } underWay(walks);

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
            if (underWay.m_destroyed)
            {
                return;
            }
        }
    }
} // namespace VqNetworking

#pragma once

#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <memory>
#include <vector>

namespace VqNetworking
{
    //! Destroys the connections a set kept while its deletes were deferred. Destroying one may report to the
    //! listener, which may delete more (those go at once) or destroy the interface and the set with it: so each is
    //! taken off the list only as it goes, and the walk stops once the set is gone, whose clearing has then
    //! destroyed the rest while the interface still stood for their reports. `setDestroyed` is the set's slot
    //! for its destruction watch.
    // GCC sees the watch's address left in the set on the way out after a report destroyed it; the set is gone
    // then, and nothing reads it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
    template<class Connection>
    void DestroyDeferredConnections(std::vector<std::unique_ptr<Connection>>& deferred, bool*& setDestroyed)
    {
        const VQ::DestroyedWhileCalling watch(setDestroyed);
        while (!deferred.empty())
        {
            std::unique_ptr<Connection> next = std::move(deferred.front());
            deferred.erase(deferred.begin());
            next.reset();
            if (watch.Destroyed())
            {
                return;
            }
        }
    }
#pragma GCC diagnostic pop
} // namespace VqNetworking

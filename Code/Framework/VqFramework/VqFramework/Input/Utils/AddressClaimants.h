#pragma once
// Devices of one type may share an id (scripts build theirs at the id of the
// system's own), while some of their buses hold one handler per address: the
// first device to claim an address connects there and later ones wait; when
// the holder leaves, the one that has waited longest takes the address over.
// Main thread only, like the devices.

#include <algorithm>
#include <utility>
#include <vector>

namespace VqFramework::Internal
{
    template<class Claimant, class Address>
    class AddressClaimants
    {
    public:
        //! Joins the claimants of the address; true when nobody held it, so that the claimant connects there now.
        static bool Claim(Claimant& claimant, const Address& address)
        {
            const bool free = Find(address) == List().end();
            List().emplace_back(&claimant, address);
            return free;
        }

        //! Leaves the claimants; when the one leaving held the address, the one to connect there next, else null.
        static Claimant* Leave(Claimant& claimant, const Address& address, bool held)
        {
            std::vector<Entry>& list = List();
            list.erase(std::remove_if(list.begin(), list.end(), [&claimant](const Entry& entry) { return entry.first == &claimant; }), list.end());
            if (!held)
            {
                return nullptr;
            }
            const auto next = Find(address);
            return next == list.end() ? nullptr : next->first;
        }

    private:
        using Entry = std::pair<Claimant*, Address>;

        static std::vector<Entry>& List()
        {
            // Never destroyed: devices of static objects may leave after the end of main.
            static auto* const list = new std::vector<Entry>();
            return *list;
        }

        static typename std::vector<Entry>::iterator Find(const Address& address)
        {
            std::vector<Entry>& list = List();
            return std::find_if(list.begin(), list.end(), [&address](const Entry& entry) { return entry.second == address; });
        }
    };
} // namespace VqFramework::Internal

/*
 * Keeps a process-wide list of who asked for each text-entry address, in claim order, so that one
 * handler at a time is connected per id. A claim connects at once when the list has no entry for
 * the id, and otherwise only waits in it. A release takes the handler's entry out and, if it was
 * connected, connects the earliest claimant left.
 */
#include <VqFramework/Input/Utils/TextEntryAddress.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace VqFramework::Internal
{
    namespace
    {
        using Claimant = std::pair<InputTextEntryRequestBus::Handler*, InputDeviceId>;

        //! Every handler that claimed a text-entry address, in the order of its claim.
        std::vector<Claimant>& Claimants()
        {
            // Never destroyed: keyboards of static objects may leave after the end of main.
            static auto* const claimants = new std::vector<Claimant>();
            return *claimants;
        }

        std::vector<Claimant>::iterator FindClaimant(const InputDeviceId& id)
        {
            std::vector<Claimant>& claimants = Claimants();
            return std::find_if(claimants.begin(), claimants.end(), [&id](const Claimant& claimant) { return claimant.second == id; });
        }
    } // namespace

    void ClaimTextEntryAddress(InputTextEntryRequestBus::Handler& handler, const InputDeviceId& id)
    {
        // Looked up before the handler's own entry is added, which would otherwise make the
        // address seem taken.
        const bool addressFree = FindClaimant(id) == Claimants().end();
        Claimants().emplace_back(&handler, id);
        if (addressFree)
        {
            handler.BusConnect(id);
        }
    }

    void ReleaseTextEntryAddress(InputTextEntryRequestBus::Handler& handler)
    {
        std::vector<Claimant>& claimants = Claimants();
        const auto own = std::find_if(
            claimants.begin(), claimants.end(), [&handler](const Claimant& claimant) { return claimant.first == &handler; });
        if (own == claimants.end())
        {
            return;
        }
        // Copied, since erasing the entry ends the life of the id inside it.
        const InputDeviceId id = own->second;
        claimants.erase(own);
        const bool held = handler.BusIsConnected();
        handler.BusDisconnect(id);
        // With claims A, B, C at one id, releasing A connects B; releasing B while it still waits
        // connects nobody.
        if (held)
        {
            const auto next = FindClaimant(id);
            if (next != claimants.end())
            {
                next->first->BusConnect(id);
            }
        }
    }
} // namespace VqFramework::Internal

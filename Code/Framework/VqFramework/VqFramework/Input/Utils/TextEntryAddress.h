#pragma once
// The text-entry request address of a device id holds one handler, while devices may share an id: scripts
// build their keyboards at the id the system's own has. The first handler at an id keeps the address and later
// ones wait for it in creation order, instead of pushing the first off it for good; when the one holding it
// goes, the one that has waited longest answers there.

#include <VqFramework/Input/Buses/InputTextEntryRequestBus.h>
#include <VqFramework/Input/Devices/InputDeviceId.h>

namespace VqFramework::Internal
{
    //! Connects the handler at the id now if no handler is there, or once those that came before it have gone.
    void ClaimTextEntryAddress(InputTextEntryRequestBus::Handler& handler, const InputDeviceId& id);
    //! Disconnects the handler, or takes it off the wait, and hands an address it held to the next in line.
    void ReleaseTextEntryAddress(InputTextEntryRequestBus::Handler& handler);
} // namespace VqFramework::Internal

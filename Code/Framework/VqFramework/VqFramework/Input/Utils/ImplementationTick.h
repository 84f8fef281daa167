#pragma once
// A device's platform half may be replaced at any time (a listener of the events
// it sends during its tick may ask for it): the replacement then waits until the
// tick of the implementation it replaces is over, so that one is not destroyed
// while it still runs.

#include <VqCore/std/containers.h>

#include <utility>

namespace VqFramework::Internal
{
    template<class Implementation>
    void ReplaceImplementation(VQStd::unique_ptr<Implementation>& current, VQStd::unique_ptr<Implementation>& replacement, bool ticking,
        VQStd::unique_ptr<Implementation> implementation)
    {
        (ticking ? replacement : current) = std::move(implementation);
    }

    template<class Implementation>
    void TickImplementation(VQStd::unique_ptr<Implementation>& current, VQStd::unique_ptr<Implementation>& replacement, bool& ticking)
    {
        if (!current || ticking)
        {
            return;
        }
        ticking = true;
        current->TickInputDevice();
        ticking = false;
        if (replacement)
        {
            current = std::move(replacement);
        }
    }
} // namespace VqFramework::Internal

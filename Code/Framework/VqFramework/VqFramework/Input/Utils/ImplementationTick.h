#pragma once
// A device's platform half may be replaced at any time (a listener of the events
// it sends during its tick may ask for it): the replacement then waits until the
// tick of the implementation it replaces is over, so that one is not destroyed
// while it still runs.
//
// A listener may also destroy the device itself from inside that tick. The tick
// and the drain it runs live on, so the device's destructor marks the tick under
// way, and from then on nothing of the device, its channels or its platform half
// is touched again.

#include <VqCore/std/containers.h>

#include <utility>

namespace VqFramework::Internal
{
    //! One tick of a platform half under way on this thread, innermost first.
    struct ImplementationTick
    {
        const bool* m_ticking = nullptr;
        bool m_deviceGone = false;
        ImplementationTick* m_outer = nullptr;
    };

    inline thread_local ImplementationTick* t_innermostImplementationTick = nullptr;

    //! True once the device whose platform half ticks innermost on this thread was destroyed: the drain stops.
    inline bool DeviceGoneDuringTick()
    {
        return t_innermostImplementationTick && t_innermostImplementationTick->m_deviceGone;
    }

    //! Called first by a device's destructor, with its ticking flag: a tick of it under way learns it went.
    inline void MarkDeviceGone(const bool& ticking)
    {
        if (!ticking)
        {
            return;
        }
        for (ImplementationTick* tick = t_innermostImplementationTick; tick; tick = tick->m_outer)
        {
            if (tick->m_ticking == &ticking)
            {
                tick->m_deviceGone = true;
            }
        }
    }

    template<class Implementation>
    void ReplaceImplementation(VQStd::unique_ptr<Implementation>& current, VQStd::unique_ptr<Implementation>& replacement, bool ticking,
        VQStd::unique_ptr<Implementation> implementation)
    {
        (ticking ? replacement : current) = std::move(implementation);
    }

    //! Runs a call of the platform half (its tick, or a walk that may make it report) marked as under way, so that a
    //! replacement waits for its end and a listener that destroys the device stops it; false when the device is gone.
    template<class Implementation, class Call>
    bool RunImplementation(VQStd::unique_ptr<Implementation>& current, VQStd::unique_ptr<Implementation>& replacement, bool& ticking, Call&& call)
    {
        ImplementationTick tick;
        tick.m_ticking = &ticking;
        tick.m_outer = std::exchange(t_innermostImplementationTick, &tick);
        ticking = true;
        call(*current);
        t_innermostImplementationTick = tick.m_outer;
        if (tick.m_deviceGone)
        {
            return false;
        }
        ticking = false;
        if (replacement)
        {
            current = std::move(replacement);
        }
        return true;
    }

    //! Ticks the platform half; false when the device was destroyed inside the tick, and is gone.
    template<class Implementation>
    bool TickImplementation(VQStd::unique_ptr<Implementation>& current, VQStd::unique_ptr<Implementation>& replacement, bool& ticking)
    {
        if (!current || ticking)
        {
            return true;
        }
        return RunImplementation(current, replacement, ticking, [](Implementation& implementation) { implementation.TickInputDevice(); });
    }
} // namespace VqFramework::Internal

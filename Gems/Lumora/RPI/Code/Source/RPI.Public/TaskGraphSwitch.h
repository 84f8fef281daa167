#pragma once
// Whether the renderer's per-frame work runs as task graphs rather than jobs:
// the registered switch says so and an executor exists to run the graphs
// (without one, a submitted graph would never run and its wait never end).

#include <VqCore/Interface/Interface.h>
#include <VqCore/Task/TaskExecutor.h>
#include <VqCore/Task/TaskGraphActiveInterface.h>

namespace VQ::RPI
{
    inline bool IsTaskGraphActive(const VQ::TaskGraphActiveInterface* taskGraphSwitch = VQ::Interface<VQ::TaskGraphActiveInterface>::Get())
    {
        return taskGraphSwitch && taskGraphSwitch->IsTaskGraphActive() && VQ::TaskExecutor::Instance();
    }
} // namespace VQ::RPI

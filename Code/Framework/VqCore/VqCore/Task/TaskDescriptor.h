#pragma once
// Names a task for diagnostics and gives its priority level: 0 (highest) to 3.

#include <VqCore/base.h>

namespace VQ
{
    struct TaskDescriptor
    {
        static constexpr u8 DefaultPriority = 2;
        static constexpr u8 LowestPriority = 3;

        const char* m_taskName = "";
        const char* m_workGroupName = "";
        u8 m_priority = DefaultPriority;
    };
} // namespace VQ

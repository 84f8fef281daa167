#pragma once
// Answers whether clients that can use either should use task graphs rather
// than jobs; registered through VQ::Interface by the task-graph component.

#include <VqCore/RTTI/RTTI.h>

namespace VQ
{
    class TaskGraphActiveInterface
    {
    public:
        VQ_RTTI(TaskGraphActiveInterface, "{08118074-B139-4EF9-B8FD-29F1D6DC9233}")

        virtual ~TaskGraphActiveInterface() = default;
        virtual bool IsTaskGraphActive() const = 0;
    };
} // namespace VQ

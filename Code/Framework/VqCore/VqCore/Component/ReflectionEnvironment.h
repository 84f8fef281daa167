#pragma once
// The process's one reflection manager, held in the environment variable
// "ReflectionEnvironment" so that every module looks up the same manager by
// name. The component application keeps one reference to the variable while
// reflection exists.

#include <VqCore/Module/Environment.h>

#include <memory>

namespace VQ
{
    class ReflectionManager;

    class ReflectionEnvironment
    {
    public:
        //! Creates (or finds) the variable, with a new manager when the variable is new, and holds a reference to it.
        static void Init();
        //! Drops the held reference; the manager goes with the variable's last reference.
        static void Reset();
        //! The manager of the variable found by name; null when there is none.
        static ReflectionManager* GetReflectionManager();

    private:
        static EnvironmentVariable<std::unique_ptr<ReflectionManager>>& Held();
    };
} // namespace VQ

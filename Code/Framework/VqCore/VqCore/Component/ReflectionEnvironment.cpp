/*
 * Shares one reflection manager through a named environment variable: Init keeps a reference in
 * Held, Reset drops it, and look-ups go by name instead of through Held.
 */
#include <VqCore/Component/ReflectionEnvironment.h>

#include <VqCore/RTTI/ReflectionManager.h>

namespace VQ
{
    namespace
    {
        constexpr const char* ReflectionEnvironmentName = "ReflectionEnvironment";
    }

    EnvironmentVariable<std::unique_ptr<ReflectionManager>>& ReflectionEnvironment::Held()
    {
        static EnvironmentVariable<std::unique_ptr<ReflectionManager>> held;
        return held;
    }

    void ReflectionEnvironment::Init()
    {
        // The new manager is built before the call, even when the variable already exists.
        Held() = Environment::CreateVariable<std::unique_ptr<ReflectionManager>>(ReflectionEnvironmentName, std::make_unique<ReflectionManager>());
    }

    void ReflectionEnvironment::Reset() { Held().Reset(); }

    ReflectionManager* ReflectionEnvironment::GetReflectionManager()
    {
        EnvironmentVariable<std::unique_ptr<ReflectionManager>> variable =
            Environment::FindVariable<std::unique_ptr<ReflectionManager>>(ReflectionEnvironmentName);
        // The caller gets a plain pointer that does not keep the manager alive.
        return variable.IsConstructed() ? variable->get() : nullptr;
    }
} // namespace VQ

#pragma once
// A process-wide object of the asset browser kept in a named environment
// variable, so that every module sees the same one. Creating a second one
// and destroying one that is not there are usage errors, reported as
// assertions and otherwise ignored. Main thread only.

#include <VqCore/Debug/Report.h>
#include <VqCore/Module/Environment.h>

namespace VqToolsFramework::AssetBrowser
{
    template<class T>
    class EnvironmentInstance
    {
    public:
        template<class... Args>
        static void Create(const char* name, Args&&... args)
        {
            auto& variable = Attach(name, true);
            if (*variable)
            {
                VQ_Assert(false, "You may not Create instance twice.");
                return;
            }
            *variable = new T(std::forward<Args>(args)...);
        }

        static void Destroy(const char* name)
        {
            auto& variable = Attach(name, false);
            if (!variable.IsConstructed())
            {
                VQ_Assert(false, "Invalid call to DestroyInstance - no instance exists.");
                return;
            }
            if (!*variable)
            {
                VQ_Assert(false, "You can only call DestroyInstance if you have called CreateInstance.");
                return;
            }
            T* instance = *variable;
            *variable = nullptr;
            delete instance;
        }

        //! Null when there is none.
        static T* Get(const char* name)
        {
            auto& variable = Attach(name, false);
            return variable.IsConstructed() ? *variable : nullptr;
        }

    private:
        static VQ::EnvironmentVariable<T*>& Attach(const char* name, bool create)
        {
            static VQ::EnvironmentVariable<T*> s_variable;
            if (!s_variable.IsConstructed())
            {
                s_variable = create ? VQ::Environment::CreateVariable<T*>(name, nullptr) : VQ::Environment::FindVariable<T*>(name);
            }
            return s_variable;
        }
    };
} // namespace VqToolsFramework::AssetBrowser

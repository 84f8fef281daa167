#pragma once
// The one global allocator of a type, shared by every module of the process:
// it lives in an environment variable named after the allocator type
// ("SystemAllocator", "OSAllocator", a child allocator's own name), created
// and constructed by the first Get() (the constructor runs PostCreate, which
// registers the allocator with the manager).

#include <VqCore/Math/Uuid.h>
#include <VqCore/Module/Environment.h>

#include <new>
#include <type_traits>

namespace VQ
{
    namespace Internal
    {
        //! Named child allocators carry their own name; every other allocator
        //! type is named by its type identity, which it must declare itself.
        template<class Allocator>
        const char* AllocatorInstanceName()
        {
            if constexpr (requires { Allocator::ChildAllocatorName(); })
            {
                return Allocator::ChildAllocatorName();
            }
            else
            {
                static_assert(std::is_same_v<decltype(&Allocator::RTTI_GetType), Uuid (Allocator::*)() const>,
                    "A global allocator type declares its own type identity; a base's name would share its variable");
                return Allocator::RTTI_TypeName();
            }
        }
    } // namespace Internal

    template<class Allocator>
    class AllocatorInstance
    {
    public:
        static Allocator& Get() { return Instance(); }

    private:
        static Allocator& Instance()
        {
            // The handle is built in static storage and never released: the
            // allocator must outlive every container with static storage
            // duration, which may still return blocks to it while the process exits.
            static Allocator* const s_instance = []
            {
                using Handle = EnvironmentVariable<Allocator>;
                alignas(Handle) static unsigned char s_handleStorage[sizeof(Handle)];
                auto* handle = new (s_handleStorage) Handle(Environment::CreateVariableEx<Allocator>(
                    Internal::EnvironmentVariableNameToId(Internal::AllocatorInstanceName<Allocator>()), true, false));
                return &handle->Get();
            }();
            return *s_instance;
        }
    };
} // namespace VQ

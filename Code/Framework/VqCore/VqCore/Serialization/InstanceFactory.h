#pragma once
// The factory with which the serialize context creates and destroys values of
// a type T. U: T declares its own class allocator (operator new and delete);
// A: T is abstract and cannot be made. Otherwise storage of T's size and
// alignment comes from the system allocator and T is default-initialised in
// place. Stateless; one instance per type.

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/SerializeInterfaces.h>

#include <new>
#include <type_traits>

namespace VQ::Serialize
{
    template<class T>
    concept HasClassAllocator = requires(std::size_t size) { T::operator new(size); };

    template<class T, bool U = HasClassAllocator<T>, bool A = std::is_abstract_v<T>>
    class InstanceFactory : public IObjectFactory
    {
    public:
        void* Create(const char* name) override
        {
            if constexpr (A)
            {
                VQ_Assert(false, "Can't instantiate abstract classs %s", name ? name : "");
                return nullptr;
            }
            else if constexpr (U)
            {
                // Value-initialised: default instances of plain types are compared with, so they must be zero.
                return new T();
            }
            else
            {
                void* storage = AllocatorInstance<SystemAllocator>::Get().allocate(sizeof(T), alignof(T));
                return storage ? new (storage) T() : nullptr;
            }
        }

        void Destroy(void* instance) override
        {
            if (!instance)
            {
                return;
            }
            if constexpr (U || A)
            {
                delete static_cast<T*>(instance);
            }
            else
            {
                static_cast<T*>(instance)->~T();
                AllocatorInstance<SystemAllocator>::Get().deallocate(instance, sizeof(T), alignof(T));
            }
        }

        static InstanceFactory& GetInstance()
        {
            static InstanceFactory s_instance;
            return s_instance;
        }
    };
} // namespace VQ::Serialize

#pragma once
// The factory with which the serialize context creates and destroys values of
// a type: storage of the type's size and alignment from the system
// allocator, default-initialised in place. Stateless; one instance per type.

#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/SerializeInterfaces.h>

#include <new>

namespace VQ::Serialize
{
    template<class T>
    class InstanceFactory : public IObjectFactory
    {
    public:
        void* Create(const char* name) override
        {
            (void)name;
            void* storage = AllocatorInstance<SystemAllocator>::Get().allocate(sizeof(T), alignof(T));
            return storage ? new (storage) T : nullptr;
        }

        void Destroy(void* instance) override
        {
            if (instance)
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

#pragma once
// The factory with which the serialize context creates and destroys values of
// a type T. U: T declares its own class allocator (operator new and delete);
// A: T is abstract and cannot be made. Otherwise T is made by a plain
// new-expression: what the serializer creates for a pointer field is owned by
// that pointer from then on, and its owner (a raw pointer's destructor, a
// smart pointer, a counted object releasing itself) deletes it, so creation
// must be the matching new. Destroy deletes likewise, which also holds for an
// object the owner made itself and the serializer replaces. Stateless; one
// instance per type.

#include <VqCore/Debug/Report.h>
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
            else
            {
                // Value-initialised: default instances of plain types are compared with, so they must be zero.
                // With U set the new-expression goes to T's class allocator.
                return new T();
            }
        }

        void Destroy(void* instance) override
        {
            // Deleting null does nothing; a polymorphic T is destroyed through its virtual destructor.
            delete static_cast<T*>(instance);
        }

        static InstanceFactory& GetInstance()
        {
            static InstanceFactory s_instance;
            return s_instance;
        }
    };
} // namespace VQ::Serialize

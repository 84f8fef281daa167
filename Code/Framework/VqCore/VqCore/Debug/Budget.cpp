/*
 * Builds a budget around a name and an id: the one-argument constructor derives the id and
 * delegates to the other, which allocates the implementation object and announces the id to the
 * profiler proxy if one is registered.
 */
#include <VqCore/Debug/Budget.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Statistics/StatisticalProfilerProxy.h>

#include <cstring>
#include <new>

namespace VQ::Debug
{
    //! Reserved for a profiler back end; nothing lives here while profiling is off.
    struct Budget::BudgetImpl
    {
    };

    u32 Budget::NameToId(const char* name)
    {
        if (name == nullptr || *name == '\0')
        {
            return 0;
        }
        return static_cast<u32>(Crc32(name, std::strlen(name), true));
    }

    Budget::Budget(const char* name)
        : Budget(name, NameToId(name))
    {
    }

    Budget::Budget(const char* name, u32 crc)
        : m_name(name)
        , m_crc(crc)
    {
        void* memory = AllocatorInstance<SystemAllocator>::Get().allocate(sizeof(BudgetImpl), alignof(BudgetImpl));
        // A failed allocation leaves m_impl null; the budget still keeps its name and id, and the
        // destructor then has nothing to release.
        m_impl = memory ? new (memory) BudgetImpl() : nullptr;
        if (auto* proxy = Interface<Statistics::StatisticalProfilerProxy>::Get())
        {
            proxy->RegisterProfiler(m_crc);
        }
    }

    Budget::~Budget()
    {
        if (m_impl)
        {
            // Placement new built the object, so it is destroyed by hand before its memory goes
            // back with the same size and alignment.
            m_impl->~BudgetImpl();
            AllocatorInstance<SystemAllocator>::Get().deallocate(m_impl, sizeof(BudgetImpl), alignof(BudgetImpl));
        }
    }
} // namespace VQ::Debug

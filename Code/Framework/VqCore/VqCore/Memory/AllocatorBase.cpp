#include <VqCore/Memory/AllocatorBase.h>

namespace VQ
{
    AllocatorBase::AllocatorBase(bool enableProfiling)
        : m_isProfilingActive(enableProfiling)
    {
    }

    AllocatorBase::~AllocatorBase()
    {
        // An allocator destroyed without an explicit PreDestroy still drops its
        // debugging state; the derived part is gone, so no virtual call here.
        ReleaseDebugState();
    }

    void AllocatorBase::SetRecords(Debug::AllocationRecords* records)
    {
        m_records = records;
        // Guard sizes come from the records; with no records there is no guard.
        if (!records)
        {
            m_memoryGuardSize = 0;
        }
    }

    void AllocatorBase::PostCreate()
    {
        m_isReady = true;
    }

    void AllocatorBase::PreDestroy()
    {
        ReleaseDebugState();
    }

    void AllocatorBase::ReleaseDebugState()
    {
        m_records = nullptr;
        m_memoryGuardSize = 0;
        m_isReady = false;
    }
} // namespace VQ

#include <VqCore/Memory/AllocatorBase.h>

#include <VqCore/Debug/AllocationRecords.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorManager.h>

#include <new>

namespace VQ
{
    AllocatorBase::AllocatorBase(bool enableProfiling)
        : m_isProfilingActive(enableProfiling)
    {
    }

    AllocatorBase::~AllocatorBase()
    {
        PreDestroy();
    }

    void AllocatorBase::SetRecords(Debug::AllocationRecords* records)
    {
        m_records = records;
        m_memoryGuardSize = records ? records->MemoryGuardSize() : 0;
    }

    void AllocatorBase::DisableRegistration()
    {
        if (m_isReady)
        {
            VQ_Assert(false, "Allocator %s: DisableRegistration after PostCreate is refused", GetName());
            return;
        }
        m_registrationEnabled = false;
    }

    void AllocatorBase::PostCreate()
    {
        // Allocators run this from their constructors; a second call must not replace the records
        // (and every entry in them) or list the allocator again.
        if (m_isReady)
        {
            return;
        }
        const AllocatorDebugConfig config = GetDebugConfig();
        if (!config.m_excludeFromDebugging)
        {
            // The records' memory bypasses every allocator they could observe.
            void* storage = VQStd::stateless_allocator().allocate(sizeof(Debug::AllocationRecords), alignof(Debug::AllocationRecords));
            SetRecords(new (storage) Debug::AllocationRecords(static_cast<unsigned char>(config.m_stackRecordLevels & 0xFF),
                config.m_usesMemoryGuards, config.m_marksUnallocatedMemory, GetName()));
        }
        if (m_registrationEnabled)
        {
            AllocatorManager::Instance().RegisterAllocator(this);
        }
        m_isReady = true;
    }

    void AllocatorBase::PreDestroy()
    {
        // Also without registration of its own: the manager lists whatever it is handed, and an
        // allocator it still held after this one went would be read in every dump.
        if (AllocatorManager::IsReady())
        {
            AllocatorManager& manager = AllocatorManager::Instance();
            std::lock_guard<std::mutex> lock(manager.m_allocatorListMutex);
            manager.RemoveFromList(this);
        }
        if (Debug::AllocationRecords* records = m_records)
        {
            SetRecords(nullptr);
            records->~AllocationRecords();
            VQStd::stateless_allocator().deallocate(records);
        }
        m_isReady = false;
    }

    void AllocatorBase::ProfileAllocation(void* address, size_type byteSize, align_type alignment, int suppressStackRecord)
    {
        if (m_isProfilingActive.load(std::memory_order_relaxed) && m_records)
        {
            m_records->RegisterAllocation(address, byteSize, alignment, static_cast<unsigned int>(suppressStackRecord + 1));
        }
    }

    void AllocatorBase::ProfileDeallocation(void* address, size_type byteSize, align_type alignment, Debug::AllocationInfo* info)
    {
        if (m_isProfilingActive.load(std::memory_order_relaxed) && m_records)
        {
            m_records->UnregisterAllocation(address, byteSize, alignment, info);
        }
    }

    void AllocatorBase::ProfileReallocation(void* address, void* newAddress, size_type newByteSize, align_type newAlignment)
    {
        if (m_isProfilingActive.load(std::memory_order_relaxed) && m_records && newByteSize != 0)
        {
            m_records->RegisterReallocation(address, newAddress, newByteSize, newAlignment, 1);
        }
    }

    void AllocatorBase::ProfileResize(void* address, size_type newSize)
    {
        if (m_isProfilingActive.load(std::memory_order_relaxed) && m_records && newSize != 0)
        {
            m_records->ResizeAllocation(address, newSize);
        }
    }

    bool AllocatorBase::OnOutOfMemory(size_type byteSize, align_type alignment)
    {
        // A listener that needs memory while there is none runs out again from inside: handed that
        // shortage too, it would recurse until the stack ran out. Nobody is told of the nested one.
        thread_local bool listenerRunning = false;
        if (!AllocatorManager::IsReady() || listenerRunning)
        {
            return false;
        }
        listenerRunning = true;
        struct Reset
        {
            bool& m_flag;
            ~Reset() { m_flag = false; }
        } reset{ listenerRunning };
        return AllocatorManager::Instance().NotifyOutOfMemory(this, byteSize, alignment);
    }
} // namespace VQ

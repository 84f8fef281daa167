#pragma once
// What all concrete allocators share: the two-phase life (PostCreate after
// construction creates the allocation records and registers with the
// allocator manager; PreDestroy undoes both), the ready flag, the profiling
// switch with the hooks that feed the records, and the out-of-memory hook.

#include <VqCore/Memory/IAllocator.h>

#include <atomic>

namespace VQ
{
    namespace Debug
    {
        struct AllocationInfo;
    } // namespace Debug

    class AllocatorBase : public IAllocator
    {
    public:
        VQ_RTTI(AllocatorBase, "{E89B953E-FAB2-4BD0-A754-74AD5F8902F5}", IAllocator);

        AllocatorBase() = default;
        explicit AllocatorBase(bool enableProfiling);
        //! Runs PreDestroy, so an allocator destroyed without it still leaves
        //! the manager's list and frees its records.
        ~AllocatorBase() override;

        Debug::AllocationRecords* GetRecords() override { return m_records; }
        void SetRecords(Debug::AllocationRecords* records) override;
        bool IsReady() const override { return m_isReady; }
        void SetProfilingActive(bool active) override { m_isProfilingActive.store(active, std::memory_order_relaxed); }
        bool IsProfilingActive() const override { return m_isProfilingActive.load(std::memory_order_relaxed); }
        void PostCreate() override;
        //! Safe to call more than once.
        void PreDestroy() override;

        //! Keeps the allocator out of the manager's list; call before PostCreate. Refused (with an
        //! assertion) on a created allocator, which PreDestroy must still take out of the list.
        void DisableRegistration();
        bool IsRegistrationEnabled() const { return m_registrationEnabled; }

        //! Bytes schema allocators add to every non-zero request.
        size_type GetMemoryGuardSize() const { return m_memoryGuardSize; }

        // Hooks for allocator implementations; they do nothing unless
        // profiling is on and records exist.
        void ProfileAllocation(void* address, size_type byteSize, align_type alignment, int suppressStackRecord);
        void ProfileDeallocation(void* address, size_type byteSize, align_type alignment, Debug::AllocationInfo* info = nullptr);
        void ProfileReallocation(void* address, void* newAddress, size_type newByteSize, align_type newAlignment);
        void ProfileResize(void* address, size_type newSize);

        //! Hands the failure to the manager's listener; false when there is
        //! no manager or no listener. Retries nothing.
        bool OnOutOfMemory(size_type byteSize, align_type alignment);

    private:
        Debug::AllocationRecords* m_records = nullptr;
        size_type m_memoryGuardSize = 0;
        //! Switched by the allocator manager on one thread while allocations on others read it; a hook racing
        //! the switch records or does not, and nothing orders more than that.
        std::atomic<bool> m_isProfilingActive{ false };
        bool m_isReady = false;
        bool m_registrationEnabled = true;
    };
} // namespace VQ

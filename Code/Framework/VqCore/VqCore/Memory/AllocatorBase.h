#pragma once
// What all concrete allocators share: the two-phase life (PostCreate after
// construction, PreDestroy before destruction), the ready flag, the profiling
// switch, the registration switch and the allocation-records pointer.

#include <VqCore/Memory/IAllocator.h>

namespace VQ
{
    class AllocatorBase : public IAllocator
    {
    public:
        AllocatorBase() = default;
        explicit AllocatorBase(bool enableProfiling);
        ~AllocatorBase() override;

        Debug::AllocationRecords* GetRecords() override { return m_records; }
        void SetRecords(Debug::AllocationRecords* records) override;
        bool IsReady() const override { return m_isReady; }
        void SetProfilingActive(bool active) override { m_isProfilingActive = active; }
        bool IsProfilingActive() const override { return m_isProfilingActive; }
        void PostCreate() override;
        //! Safe to call more than once; the destructor calls it too.
        void PreDestroy() override;

        //! Keeps the allocator out of the manager's list; call before PostCreate.
        void DisableRegistration() { m_registrationEnabled = false; }
        bool IsRegistrationEnabled() const { return m_registrationEnabled; }

        //! Bytes schema allocators add to every non-zero request.
        size_type GetMemoryGuardSize() const { return m_memoryGuardSize; }

    private:
        void ReleaseDebugState();

        Debug::AllocationRecords* m_records = nullptr;
        size_type m_memoryGuardSize = 0;
        bool m_isProfilingActive = false;
        bool m_isReady = false;
        bool m_registrationEnabled = true;
    };
} // namespace VQ

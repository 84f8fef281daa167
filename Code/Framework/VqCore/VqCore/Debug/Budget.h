#pragma once
// Named profiling budgets that profile scopes and counters are charged to.
// Profiling is switched off at the root of this framework: every budget
// accessor answers null and the charging operations do nothing, so that the
// instrumented code compiles and runs unchanged at the cost of a pointer
// store. A profiler back end would give the budgets a life of their own.

#include <VqCore/base.h>

namespace VQ::Debug
{
    class Budget final
    {
    public:
        //! The id is the CRC-32 of the lower-cased name (0 for a null or empty name).
        explicit Budget(const char* name);
        //! `name` is not copied: it must outlive the budget.
        Budget(const char* name, u32 crc);
        ~Budget();

        Budget(const Budget&) = delete;
        Budget& operator=(const Budget&) = delete;

        void PerFrameReset() {}
        void BeginProfileRegion() {}
        void EndProfileRegion() {}
        void TrackAllocation(u64 bytes) { VQ_UNUSED(bytes); }
        void UntrackAllocation(u64 bytes) { VQ_UNUSED(bytes); }

        const char* Name() const { return m_name; }
        u32 Crc() const { return m_crc; }

        //! The id a budget of this name gets: the CRC-32 with only A-Z lowered.
        static u32 NameToId(const char* name);

    private:
        struct BudgetImpl;

        const char* m_name;
        const u32 m_crc;
        BudgetImpl* m_impl = nullptr;
    };
} // namespace VQ::Debug

//! Declares the accessor of a budget, `GetVqBudget<name>`. With profiling off it
//! answers null, so charging code can test the pointer and skip its work.
#define VQ_DECLARE_BUDGET(name)                                         \
    inline ::VQ::Debug::Budget* GetVqBudget##name() { return nullptr; }

// The budgets of the framework's own code.
VQ_DECLARE_BUDGET(Animation);
VQ_DECLARE_BUDGET(Audio);
VQ_DECLARE_BUDGET(VqCore);
VQ_DECLARE_BUDGET(Editor);
VQ_DECLARE_BUDGET(Entity);
VQ_DECLARE_BUDGET(Game);
VQ_DECLARE_BUDGET(System);
VQ_DECLARE_BUDGET(Physics);

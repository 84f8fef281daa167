#pragma once
// The process-wide registry of budgets. At most one tracker is registered
// through the interface registry; budgets live until Reset, which also sets
// every Budget* that GetBudget filled to null, so code that caches a budget
// sees null afterwards instead of a dangling pointer. A variable that goes
// before the tracker's Reset is handed back with ForgetBudget first: Reset
// would write into memory that is no longer the variable.

#include <VqCore/Debug/Budget.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

#include <mutex>

namespace VQ::Debug
{
    class BudgetTracker
    {
    public:
        VQ_TYPE_INFO(BudgetTracker, "{E14A746D-BFFE-4C02-90FB-4699B79864A5}")

        BudgetTracker() = default;
        ~BudgetTracker();
        BudgetTracker(const BudgetTracker&) = delete;
        BudgetTracker& operator=(const BudgetTracker&) = delete;

        //! False, changing nothing, when a tracker is already registered.
        bool Init();
        //! Unregisters the tracker, nulls every filled reference and destroys the budgets.
        void Reset();

        //! Points `budget` at the budget of that name, made with (name, crc) when new;
        //! a later call with another id finds the first budget. Only after a successful Init.
        void GetBudget(Budget*& budget, const char* budgetName, u32 crc);

        //! GetBudget of the registered tracker; without one `budget` stays as it is.
        static void GetBudgetFromEnvironment(Budget*& budget, const char* budgetName, u32 crc);

        //! Stops remembering the variable and sets it to null: Reset no longer writes into it. A variable
        //! GetBudget never filled is only set to null.
        void ForgetBudget(Budget*& budget);
        //! ForgetBudget of the registered tracker; without one the variable is only set to null.
        static void ForgetBudgetFromEnvironment(Budget*& budget);

    private:
        struct BudgetTrackerImpl;

        std::mutex m_mutex;
        BudgetTrackerImpl* m_impl = nullptr;
    };
} // namespace VQ::Debug

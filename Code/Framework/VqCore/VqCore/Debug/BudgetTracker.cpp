#include <VqCore/Debug/BudgetTracker.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace VQ::Debug
{
    namespace
    {
        //! 64-bit FNV-1a over the name's bytes.
        struct BudgetNameHash
        {
            std::size_t operator()(std::string_view name) const
            {
                u64 hash = 0xcbf29ce484222325ull;
                for (char c : name)
                {
                    hash ^= static_cast<unsigned char>(c);
                    hash *= 0x100000001b3ull;
                }
                return static_cast<std::size_t>(hash);
            }
        };

        template<class Outcome>
        void ReportFailure(const Outcome& outcome)
        {
            VQ_Assert(outcome.IsSuccess(), "%s", outcome.IsSuccess() ? "" : outcome.GetError().c_str());
        }
    } // namespace

    struct BudgetTracker::BudgetTrackerImpl
    {
        // Map nodes never move, so the budgets' addresses stay valid while the map grows.
        std::unordered_map<std::string_view, Budget, BudgetNameHash> m_budgets;
        std::unordered_set<Budget**> m_budgetReferences;
    };

    BudgetTracker::~BudgetTracker()
    {
        Reset();
    }

    bool BudgetTracker::Init()
    {
        std::lock_guard lock(m_mutex);
        if (m_impl != nullptr || Interface<BudgetTracker>::Get() != nullptr)
        {
            return false;
        }
        // The registration is what decides: a tracker on another thread may register between the look above
        // and this call, and then this one stays without registry data like any tracker that came second.
        if (!Interface<BudgetTracker>::Register(this).IsSuccess())
        {
            return false;
        }
        m_impl = new BudgetTrackerImpl();
        return true;
    }

    void BudgetTracker::Reset()
    {
        std::lock_guard lock(m_mutex);
        if (m_impl == nullptr)
        {
            return;
        }
        ReportFailure(Interface<BudgetTracker>::Unregister(this));
        for (Budget** reference : m_impl->m_budgetReferences)
        {
            *reference = nullptr;
        }
        delete m_impl;
        m_impl = nullptr;
    }

    void BudgetTracker::GetBudget(Budget*& budget, const char* budgetName, u32 crc)
    {
        std::unique_lock lock(m_mutex);
        if (m_impl == nullptr)
        {
            // Asserted once the lock is let go: the trace that is told may start the tracker or ask it.
            lock.unlock();
            VQ_Assert(false, "BudgetTracker::GetBudget called before Init");
            return;
        }
        m_impl->m_budgetReferences.insert(&budget);
        const std::string_view name = budgetName ? std::string_view(budgetName) : std::string_view();
        auto found = m_impl->m_budgets.find(name);
        if (found == m_impl->m_budgets.end())
        {
            found = m_impl->m_budgets.emplace(std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple(budgetName, crc)).first;
        }
        budget = &found->second;
    }

    void BudgetTracker::GetBudgetFromEnvironment(Budget*& budget, const char* budgetName, u32 crc)
    {
        if (BudgetTracker* tracker = Interface<BudgetTracker>::Get())
        {
            tracker->GetBudget(budget, budgetName, crc);
        }
    }

    void BudgetTracker::ForgetBudget(Budget*& budget)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_impl != nullptr)
            {
                m_impl->m_budgetReferences.erase(&budget);
            }
        }
        budget = nullptr;
    }

    void BudgetTracker::ForgetBudgetFromEnvironment(Budget*& budget)
    {
        if (BudgetTracker* tracker = Interface<BudgetTracker>::Get())
        {
            tracker->ForgetBudget(budget);
            return;
        }
        budget = nullptr;
    }
} // namespace VQ::Debug

#pragma once
// Profile scopes, regions, counters and events charged to budgets. Profiling is off in this
// framework: the hooks do nothing and cost a pointer store. The profiler
// interface and the capture commands are in ProfilerBus.h.
//
//   VQ_PROFILE_SCOPE(VqCore, "Process %s", name);

#include <VqCore/Debug/Budget.h>

#include <type_traits>

namespace VQ::Debug
{
    class ProfileScope
    {
    public:
        template<class... Args>
        ProfileScope(Budget* budget, const char* format, Args&&... args)
            : m_budget(budget)
        {
            VQ_UNUSED(format);
            (VQ_UNUSED(args), ...);
        }
        ~ProfileScope() {}

        ProfileScope(const ProfileScope&) = delete;
        ProfileScope& operator=(const ProfileScope&) = delete;

        template<class... Args>
        static void BeginRegion(Budget* budget, const char* format, Args&&... args)
        {
            VQ_UNUSED(budget);
            VQ_UNUSED(format);
            (VQ_UNUSED(args), ...);
        }
        static void EndRegion(Budget* budget) { VQ_UNUSED(budget); }

    private:
        Budget* m_budget;
    };

    namespace Profiler
    {
        template<class T>
        void ReportCounter(const Budget* budget, const wchar_t* counterName, const T& value)
        {
            static_assert(std::is_same_v<T, bool> || std::is_integral_v<T> || std::is_floating_point_v<T>,
                "Counters take bool, float, double and 8- to 64-bit integers");
            VQ_UNUSED(budget);
            VQ_UNUSED(counterName);
            VQ_UNUSED(value);
        }

        inline void ReportProfileEvent(const Budget* budget, const char* eventName)
        {
            VQ_UNUSED(budget);
            VQ_UNUSED(eventName);
        }
    } // namespace Profiler
} // namespace VQ::Debug

#define VQ_PROFILE_JOIN_INNER(a, b) a##b
#define VQ_PROFILE_JOIN(a, b) VQ_PROFILE_JOIN_INNER(a, b)

//! Charges the rest of the enclosing block to the budget `GetVqBudget<budget>()`.
#define VQ_PROFILE_SCOPE(budget, ...) \
    ::VQ::Debug::ProfileScope VQ_PROFILE_JOIN(vqProfileScope, __LINE__)(GetVqBudget##budget(), __VA_ARGS__)

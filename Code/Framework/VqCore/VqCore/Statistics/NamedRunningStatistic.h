#pragma once
// A running statistic with the name and the unit it is shown with.

#include <VqCore/Statistics/RunningStatistic.h>
#include <VqCore/std/string/string.h>

namespace VQ::Statistics
{
    class NamedRunningStatistic : public RunningStatistic
    {
    public:
        NamedRunningStatistic(VQStd::string name = "Unnamed", VQStd::string units = "")
            : m_name(std::move(name))
            , m_units(std::move(units))
        {
        }

        const VQStd::string& GetName() const { return m_name; }
        const VQStd::string& GetUnits() const { return m_units; }

    private:
        VQStd::string m_name;
        VQStd::string m_units;
    };
} // namespace VQ::Statistics

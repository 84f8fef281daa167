/*
 * Folds each sample into a running summary, so nothing but the current totals is stored, and the
 * variance and its root are worked out when asked for.
 */
#include <VqCore/Statistics/RunningStatistic.h>

#include <cmath>

namespace VQ::Statistics
{
    void RunningStatistic::Reset() { *this = RunningStatistic(); }

    void RunningStatistic::PushSample(double value)
    {
        const u64 count = ++m_numSamples;
        m_mostRecentSample = value;
        m_sum += value;
        if (count == 1)
        {
            // The fields start at 0, so the first sample must overwrite them.
            m_minimum = value;
            m_maximum = value;
            m_average = value;
            return;
        }
        if (value < m_minimum)
        {
            m_minimum = value;
        }
        else if (value > m_maximum)
        {
            m_maximum = value;
        }
        const double delta = value - m_average;
        const double average = m_average + delta / static_cast<double>(count);
        // Uses the distance to the mean before and after the update: after 2, a sample of 4 has
        // delta 2 and average 3, which adds (4 - 3) * 2 = 2.
        m_sumOfSquaredDeviations += (value - average) * delta;
        m_average = average;
    }

    double RunningStatistic::GetVariance(VarianceType type) const
    {
        // Also keeps the Sample divisor, the count less one, from being 0.
        if (m_numSamples < 2)
        {
            return 0.0;
        }
        const u64 divisor = type == VarianceType::Sample ? m_numSamples - 1 : m_numSamples;
        return m_sumOfSquaredDeviations / static_cast<double>(divisor);
    }

    double RunningStatistic::GetStdev(VarianceType type) const { return std::sqrt(GetVariance(type)); }
} // namespace VQ::Statistics

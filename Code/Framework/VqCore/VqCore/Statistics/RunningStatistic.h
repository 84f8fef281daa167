#pragma once
// Count, most recent, minimum, maximum, sum, mean and variance of a stream of
// samples in constant space. The mean and the squared deviations follow
// Welford's online update, which stays accurate over long streams where a
// running sum of squares would not. Not locked: its owner guards it.

#include <VqCore/base.h>

namespace VQ::Statistics
{
    enum class VarianceType
    {
        Population = 0, //!< divides by the count
        Sample = 1, //!< divides by the count less one
    };

    class RunningStatistic
    {
    public:
        virtual ~RunningStatistic() = default;

        void Reset();
        void PushSample(double value);

        u64 GetNumSamples() const { return m_numSamples; }
        double GetMostRecentSample() const { return m_mostRecentSample; }
        double GetMinimum() const { return m_minimum; }
        double GetMaximum() const { return m_maximum; }
        double GetSum() const { return m_sum; }
        double GetAverage() const { return m_average; }
        double GetSumOfSquaredDeviations() const { return m_sumOfSquaredDeviations; }

        //! 0 with fewer than two samples.
        double GetVariance(VarianceType type = VarianceType::Population) const;
        double GetStdev(VarianceType type = VarianceType::Population) const;

    private:
        u64 m_numSamples = 0;
        double m_mostRecentSample = 0.0;
        double m_minimum = 0.0;
        double m_maximum = 0.0;
        double m_sum = 0.0;
        double m_average = 0.0;
        double m_sumOfSquaredDeviations = 0.0;
    };
} // namespace VQ::Statistics
